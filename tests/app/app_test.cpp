#include "app/app.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace pvr::app {
namespace {

TEST(AppCreate, AVideoStartThatFailsSaysWhy) {
  // No display of any kind: the video subsystem can't start, and the error
  // is SDL's text, not the empty text of a later call.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEO_DRIVER");
  auto app = App::create({});
  ASSERT_FALSE(app);
  EXPECT_FALSE(app.error().empty());
}

}  // namespace
}  // namespace pvr::app
