/// @file running_app_replay_seam.cpp Playing a listed recording.
#include "app/running_app.h"

namespace pvr::app {

// The recording plays on the match screen, which comes with the screens.
void RunningApp::play_replay(std::size_t) {}

}  // namespace pvr::app
