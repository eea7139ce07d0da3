/// @file sdl_platform_test.cpp The toolkit's system interface on the SDL
/// platform of a real window: cursors, text input and the clipboard.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include "rmlui/system.h"
#include "sdl/basics.h"
#include "support/log_capture.h"

// Mesa, X11 and D-Bus keep allocations until the process ends and unload
// themselves before the leak check, which then can't tell whose they are.
extern "C" int __lsan_is_turned_off() { return 1; }

namespace pvr::test {
namespace {

TEST(SdlPlatform, CursorsTextInputAndTheClipboardWorkOnAWindow) {
  sdl::VideoSubsystem video;
  ASSERT_TRUE(video.started()) << "no display: " << sdl::error_text();
  ASSERT_NE(sdl::video_driver(), "dummy");
  auto window = sdl::create_window("PELLIVAR", 320, 240, false, false, {});
  ASSERT_TRUE(window.has_value()) << window.error();
  ASSERT_TRUE(sdl::show_window(*window).has_value());

  rmlui::SdlPlatform bare(window->get());
  EXPECT_EQ(bare.show_cursor(sdl::CursorKind::wait).error(), "the cursor wasn't made");

  LogCapture log;
  {
    rmlui::System system(std::make_unique<rmlui::SdlPlatform>(window->get()));
    for (const char* name : {"pointer", "text", "rmlui-scroll-idle", "resize", "cross", "unavailable", "wait", "x"}) {
      system.SetMouseCursor(name);
    }
    system.SetMouseCursor("pointer");
    system.ActivateKeyboard({301, 101}, 31);
    EXPECT_TRUE(sdl::text_input_active(*window));
    SDL_Rect area{};
    int cursor = -1;
    ASSERT_TRUE(SDL_GetTextInputArea(window->get(), &area, &cursor));
    EXPECT_EQ(area.x, 301);
    EXPECT_EQ(area.h, 31);
    system.ActivateKeyboard({10, 20}, 12);  // already active: only the area moves
    EXPECT_TRUE(sdl::text_input_active(*window));
    system.DeactivateKeyboard();
    EXPECT_FALSE(sdl::text_input_active(*window));
    system.SetClipboardText("gr\xC3\xBC\xC3\x9F dich");
    Rml::String text;
    system.GetClipboardText(text);
    EXPECT_EQ(text, "gr\xC3\xBC\xC3\x9F dich");
  }
  EXPECT_EQ(log.text(), "");
}

}  // namespace
}  // namespace pvr::test
