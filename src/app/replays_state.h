/// @file replays_state.h What the application keeps of the Replays page:
/// the list read once a visit with its cards and lit recording, and the
/// recordings' map pictures built in the background.
#pragma once

#include "app/previews/map_previews.h"
#include "app/replays_page/replays_page.h"

namespace pvr::app {

struct AppReplays {
  ReplaysPage page;
  ReplayMaps maps;
};

}  // namespace pvr::app
