/// @file system_test.cpp The toolkit's system and file services through the
/// fake platform, and the pictures the program hands the pages.
#include <gtest/gtest.h>


#include "rmlui/support/headless_ui.h"
#include "rmlui/system.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace pvr::test {
namespace {

using controls::UiKey;
using sdl::CursorKind;

// Checks the services the toolkit gets from the program: log messages, cursors, clipboard, text
// input, files and pictures. Some tests call System, Files or the cursor lookup directly. Others
// work through pages, while a FakePlatform records the requests and fails them on demand and a
// LogCapture shows how each failure is reported. The picture tests look at the errors for bad
// sizes and, through TextureSpy, at the bytes that reach the renderer.
TEST(UiSystem, ToolkitMessagesReachTheLogAtTheirLevels) {
  rmlui::System system(std::make_unique<FakePlatform>());
  const std::pair<Rml::Log::Type, const char*> table[] = {
      {Rml::Log::LT_ERROR, "error|RmlUi: m"},     {Rml::Log::LT_ASSERT, "critical|RmlUi: m"},
      {Rml::Log::LT_WARNING, "warning|RmlUi: m"}, {Rml::Log::LT_DEBUG, "debug|RmlUi: m"},
      {Rml::Log::LT_ALWAYS, "info|RmlUi: m"},     {Rml::Log::LT_INFO, "info|RmlUi: m"},
  };
  for (const auto& [type, line] : table) {
    // A new capture for each row, so the exact comparison also catches a second line from the same
    // message.
    LogCapture log;
    // True tells RmlUi to carry on; false would ask it to break into the debugger.
    EXPECT_TRUE(system.LogMessage(type, "m"));
    EXPECT_EQ(log.lines(), std::vector<std::string>{line});
  }
}

TEST(UiSystem, CursorNamesPickTheirKinds) {
  const std::pair<const char*, CursorKind> table[] = {
      {"pointer", CursorKind::pointer},   {"text", CursorKind::text},          {"move", CursorKind::move},
      {"rmlui-scroll-idle", CursorKind::move}, {"rmlui-scroll-up", CursorKind::move}, {"resize", CursorKind::resize},
      {"cross", CursorKind::cross},       {"unavailable", CursorKind::unavailable}, {"wait", CursorKind::wait},
      {"", CursorKind::standard},         {"bogus", CursorKind::standard},     {"Pointer", CursorKind::standard},
  };
  // Names match by exact case, so "Pointer" falls back to the standard cursor just as "bogus"
  // does.
  for (const auto& [name, kind] : table) EXPECT_EQ(rmlui::cursor_kind_of(name), kind) << name;
}

class UiServices : public ::testing::Test {
 protected:
  // A fatal failure here keeps GoogleTest from running the test body, which would use a UI that
  // never started.
  void SetUp() override { ASSERT_TRUE(kit.started()) << kit.start_error(); }
  HeadlessUi kit;
};

TEST_F(UiServices, PagesShowTheCursorsTheirStylesAskFor) {
  ASSERT_TRUE(kit.load("c", "cursor.rml"));
  FakePlatform& platform = kit.platform();
  ASSERT_TRUE(kit.hover("c", "scroll"));
  EXPECT_EQ(platform.shown.back(), CursorKind::move);
  ASSERT_TRUE(kit.hover("c", "odd"));
  EXPECT_EQ(platform.shown.back(), CursorKind::standard);
  ASSERT_TRUE(kit.hover("c", "scroll"));
  EXPECT_EQ(platform.shown.back(), CursorKind::move);
  // Each cursor is made once, on first use.
  EXPECT_EQ(platform.made, (std::vector<CursorKind>{CursorKind::move, CursorKind::standard}));
  LogCapture log;
  platform.fail_cursor = "no cursors here";
  // Counted before the hover, to show that a cursor that can't be made isn't shown either.
  const std::size_t shown = platform.shown.size();
  ASSERT_TRUE(kit.hover("c", "text"));
  EXPECT_TRUE(log.has("debug|no text cursor: no cursors here")) << log.text();
  EXPECT_EQ(platform.shown.size(), shown);
  platform.fail_cursor.reset();
  // The move cursor was made earlier, so this hover gets as far as showing it. The message gives
  // the name from the style, not the kind.
  platform.fail_show = "it won't show";
  ASSERT_TRUE(kit.hover("c", "scroll"));
  EXPECT_TRUE(log.has("debug|the rmlui-scroll-idle cursor doesn't show: it won't show")) << log.text();
}

TEST_F(UiServices, TheClipboardAndTextInputGoThroughThePlatform) {
  ASSERT_TRUE(kit.load("b", "buttons.rml"));
  FakePlatform& platform = kit.platform();
  LogCapture log;
  platform.fail_start = "no input method";
  ASSERT_TRUE(kit.ui().focus("b", "say"));
  EXPECT_TRUE(log.has("warning|no text input: no input method")) << log.text();
  EXPECT_FALSE(platform.text_input);
  // The area reached the platform even though text input didn't start.
  ASSERT_TRUE(platform.area);
  platform.fail_start.reset();
  // A refused start isn't final: focusing the next field tries again. The count is 1 because the
  // fake leaves out refused starts.
  ASSERT_TRUE(kit.ui().focus("b", "chat"));
  EXPECT_TRUE(platform.text_input);
  EXPECT_EQ(platform.starts, 1);
  const auto box = kit.ui().element_box("b", "chat");
  EXPECT_FLOAT_EQ(platform.area->x, static_cast<float>(box->x));
  EXPECT_FLOAT_EQ(platform.area->y, static_cast<float>(box->y));
  kit.type("abc");
  // The last argument is ctrl: this selects the whole text and the next press copies it.
  kit.press(UiKey::a, false, true);
  kit.press(UiKey::c, false, true);
  EXPECT_EQ(platform.clipboard, "abc");
  platform.fail_copy = "the clipboard is gone";
  kit.press(UiKey::c, false, true);
  EXPECT_TRUE(log.has("warning|nothing copied: the clipboard is gone")) << log.text();
  platform.clipboard = "xyz";
  // The text is still selected, so the paste replaces it; without the selection the value would
  // hold "abc" as well.
  kit.press(UiKey::v, false, true);
  EXPECT_EQ(dynamic_cast<Rml::ElementFormControl*>(kit.element("chat"))->GetValue(), "xyz");
  platform.fail_stop = "it goes on";
  platform.fail_area = "no area";
  // Leaving the field for a button asks the platform to stop, and going back to a field asks for a
  // new area; both are refused here and only logged.
  ASSERT_TRUE(kit.ui().focus("b", "first"));
  EXPECT_TRUE(log.has("warning|text input goes on: it goes on")) << log.text();
  ASSERT_TRUE(kit.ui().focus("b", "say"));
  EXPECT_TRUE(log.has("debug|the input method's window stays where it was: no area")) << log.text();
}

TEST_F(UiServices, FilesCountHandlesFromOneAndSeekAndTell) {
  const auto sheet = HeadlessUi::pages() / "common.rcss";
  const std::string bytes = pvr::test::read_text(sheet);
  ASSERT_GT(bytes.size(), 20u);
  // Gives the path as UTF-8 bytes on every platform, where string() would use the native narrow
  // encoding on Windows.
  const auto text = [](const std::filesystem::path& p) {
    const std::u8string u = p.u8string();
    return std::string(u.begin(), u.end());
  };
  rmlui::Files files;
  const Rml::FileHandle first = files.Open(text(sheet));
  EXPECT_EQ(first, 1u);
  // A failed open gives 0 and uses up no number, so the next file gets 2.
  EXPECT_EQ(files.Open(text(HeadlessUi::pages() / "no_such.rcss")), 0u);
  const Rml::FileHandle second = files.Open(text(HeadlessUi::pages() / "buttons.rml"));
  EXPECT_EQ(second, 2u);
  EXPECT_EQ(files.Length(first), bytes.size());
  EXPECT_TRUE(files.Seek(first, 5, SEEK_SET));
  EXPECT_EQ(files.Tell(first), 5u);
  char read[4] = {};
  EXPECT_EQ(files.Read(read, 4, first), 4u);
  EXPECT_EQ(std::string(read, 4), bytes.substr(5, 4));
  // Three bytes before the end, so asking for four gives three and runs into the end of the file.
  EXPECT_TRUE(files.Seek(first, -3, SEEK_END));
  EXPECT_EQ(files.Read(read, 4, first), 3u);
  EXPECT_EQ(std::string(read, 3), bytes.substr(bytes.size() - 3));
  // After a short read the stream still seeks.
  EXPECT_TRUE(files.Seek(first, 2, SEEK_SET));
  EXPECT_TRUE(files.Seek(first, 2, SEEK_CUR));
  EXPECT_EQ(files.Tell(first), 4u);
  files.Close(first);
  files.Close(second);
  EXPECT_EQ(files.open_count(), 0u);
  // Numbers aren't used again after a close, so an old handle can't come to mean another file.
  EXPECT_EQ(files.Open(text(sheet)), 3u);
  // A page's linked sheet is read through them.
  ASSERT_TRUE(kit.load("b", "buttons.rml"));
  EXPECT_EQ(kit.ui().element_box("b", "first")->height, 22);
}

/// Keeps the bytes of every texture generated.
struct TextureSpy : RecordingRenderInterface {
  struct Made {
    Rml::Vector2i size;
    std::vector<Rml::byte> bytes;
  };
  Rml::TextureHandle GenerateTexture(Rml::Span<const Rml::byte> source, Rml::Vector2i size) override {
    // The span only views the caller's memory, so the bytes are copied. The call still goes on to
    // the base class, which keeps its own count of live textures.
    made.push_back({size, {source.begin(), source.end()}});
    return RecordingRenderInterface::GenerateTexture(source, size);
  }
  std::vector<Made> made;
};

// The byte count is separate from the size so that a case can make the two disagree; the value 7
// is mere filler.
rmlui::RgbaPicture picture_of(std::int32_t width, std::int32_t height, std::size_t bytes) {
  return {width, height, std::vector<std::uint8_t>(bytes, 7)};
}

TEST(UiPictures, PicturesOfTheWrongSizeAreRefused) {
  HeadlessUi kit;
  ASSERT_TRUE(kit.started());
  // The right size is 480 x 160 x 4 = 307200 bytes; the first case below is one byte short of it.
  EXPECT_TRUE(kit.ui().add_picture("map", picture_of(480, 160, 307200)));
  struct Case {
    std::int32_t width;
    std::int32_t height;
    std::size_t bytes;
    const char* error;
  };
  // Both sides must be positive and the bytes must be exactly width x height x 4. The sides -2 x
  // -2 also multiply out to 16, so the sign needs its own check. For the largest sides the product
  // is 2^64 - 2^34 + 4, which wraps to 4 in 32 bits, the very count given.
  const Case cases[] = {
      {480, 160, 307199, "the picture map is 480 x 160 with 307199 bytes"},
      {0, 4, 0, "the picture map is 0 x 4 with 0 bytes"},
      {4, 0, 0, "the picture map is 4 x 0 with 0 bytes"},
      {-2, -2, 16, "the picture map is -2 x -2 with 16 bytes"},
      {2, 2, 17, "the picture map is 2 x 2 with 17 bytes"},
      {2147483647, 2147483647, 4, "the picture map is 2147483647 x 2147483647 with 4 bytes"},
  };
  for (const Case& c : cases) {
    const auto added = kit.ui().add_picture("map", picture_of(c.width, c.height, c.bytes));
    ASSERT_FALSE(added) << c.error;
    EXPECT_EQ(added.error(), c.error);
  }
}

TEST(UiPictures, PagesShowPicturesPremultipliedAndLoadAReplacedOneAgain) {
  // Declared before the UI, so it outlives the UI that draws through it.
  TextureSpy spy;
  auto started = rmlui::start_ui(spy, std::make_unique<FakePlatform>(), {320, 200});
  ASSERT_TRUE(started) << started.error();
  rmlui::UI ui = std::move(*started);
  ASSERT_TRUE(ui.add_picture("map", {2, 1, {200, 100, 50, 0, 200, 100, 50, 128}}));
  LogCapture log;
  ASSERT_TRUE(ui.load_page("p", HeadlessUi::pages() / "picture.rml", rmlui::PageMode::page));
  ui.update();
  Rml::GetContext("main")->Render();
  ASSERT_EQ(spy.made.size(), 2u);
  EXPECT_EQ(spy.made[0].size, (Rml::Vector2i{2, 1}));
  // Each colour is scaled by alpha / 255: 200 x 128 / 255 is about 100.4 and is stored as 100,
  // while alpha 0 clears the whole pixel.
  EXPECT_EQ(spy.made[0].bytes, (std::vector<Rml::byte>{0, 0, 0, 0, 100, 50, 25, 128}));
  // An unknown name draws nothing and says nothing.
  EXPECT_EQ(spy.made[1].size, (Rml::Vector2i{1, 1}));
  EXPECT_EQ(spy.made[1].bytes, (std::vector<Rml::byte>{0, 0, 0, 0}));
  EXPECT_EQ(log.text(), "");
  // An unchanged page asks for nothing again; a replaced picture is loaded again.
  Rml::GetContext("main")->Render();
  EXPECT_EQ(spy.made.size(), 2u);
  // Three bytes are too few for one pixel. The refused picture leaves the old one in use, so the
  // next frame loads nothing.
  EXPECT_FALSE(ui.add_picture("map", {1, 1, {1, 2, 3}}));
  ui.update();
  Rml::GetContext("main")->Render();
  EXPECT_EQ(spy.made.size(), 2u);
  ASSERT_TRUE(ui.add_picture("map", {1, 1, {255, 255, 255, 255}}));
  ui.update();
  Rml::GetContext("main")->Render();
  ASSERT_EQ(spy.made.size(), 3u);
  EXPECT_EQ(spy.made[2].size, (Rml::Vector2i{1, 1}));
  EXPECT_EQ(spy.made[2].bytes, (std::vector<Rml::byte>{255, 255, 255, 255}));
  // Three textures were made but two live: the replaced map's was released, leaving the new map
  // and the empty pixel of the unknown name.
  EXPECT_EQ(spy.live_textures.size(), 2u);
}

}  // namespace
}  // namespace pvr::test
