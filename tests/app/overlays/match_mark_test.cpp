/// @file match_mark_test.cpp The match mark: WA.exe's version as text, the
/// version fields read once for each game folder, the page following the
/// wanted flag, and a page that doesn't load told once.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/overlays/match_mark.h"
#include "filesystem/text.h"
#include "overlay_fixtures.h"
#include "support/counting_folder.h"
#include "support/log_capture.h"

namespace pvr::test {
namespace {

using app::MatchMark;

/// A page that shows both version fields whatever their values.
constexpr std::string_view kProbe = R"(<rml><body data-model="version">
<p id="probe">{{wa_known ? 'known' : 'unknown'}}|{{wa_version}}</p></body></rml>)";

class MatchMarkTest : public OverlayTest {
 protected:
  void SetUp() override {
    OverlayTest::SetUp();
    ASSERT_TRUE(kit.ui().load_page("probe", dir.write_text("probe.rml", kProbe), rmlui::PageMode::page));
  }
  /// What the version fields hold now.
  std::string fields() {
    kit.frame();
    return shown_text(kit, "probe");
  }
  std::filesystem::path game(std::string_view name, std::uint16_t part) {
    dir.write(std::string(name) + "/WA.exe", wa_exe(3, 8, 1, part));
    return dir.path() / name;
  }
  MatchMark mark{program_page(app::kMatchMarkDocument)};
};

TEST(WaVersionText, NamesThreePartsAndAFourthThatIsntZero) {
  TempDir dir;
  struct Case {
    std::string_view file;
    std::uint16_t major, minor, build, part;
    std::string_view text;
  };
  const Case cases[] = {
      {"WA.exe", 3, 8, 1, 0, "3.8.1"},
      {"WA.exe", 3, 8, 1, 4, "3.8.1.4"},
      {"wa.EXE", 3, 7, 2, 1, "3.7.2.1"},
      {"WA.exe", 0, 0, 0, 0, "0.0.0"},
      {"WA.exe", 65535, 10, 200, 65535, "65535.10.200.65535"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string folder = "game" + std::to_string(n++);
    dir.write(folder + "/" + std::string(c.file), wa_exe(c.major, c.minor, c.build, c.part));
    EXPECT_EQ(app::wa_version_text(dir.path() / folder), c.text) << c.text;
  }
}

TEST(WaVersionText, AMissingFileOrVersionIsNoneWithAnInfoLine) {
  TempDir dir;
  LogCapture log;
  dir.make_folder("empty");
  EXPECT_EQ(app::wa_version_text(dir.path() / "empty"), std::nullopt);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"info|the match's mark names no WA version: " +
                                                  filesystem::utf8_of_path(dir.path() / "empty") + " has no WA.exe"});
  // A folder in place of the file is no file either.
  dir.make_folder("folder/WA.exe");
  log.clear();
  EXPECT_EQ(app::wa_version_text(dir.path() / "folder"), std::nullopt);
  EXPECT_EQ(log.lines().size(), 1u);

  const PeResource no_version[] = {{10, "", 1, 0x409, utils::Bytes(8)}};
  dir.write("plain/WA.exe", write_pe(no_version).bytes);
  dir.write("text/WA.exe", utils::Bytes(64));
  log.clear();
  EXPECT_EQ(app::wa_version_text(dir.path() / "plain"), std::nullopt);
  EXPECT_EQ(app::wa_version_text(dir.path() / "text"), std::nullopt);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"info|the match's mark names no WA version: WA.exe's version doesn't read (5)",
                                                   "info|the match's mark names no WA version: WA.exe's version doesn't read (0)"}));
}

TEST(SameFolder, ComparesElementsWithEitherSeparator) {
  EXPECT_TRUE(app::same_folder("/games/wa", "/games/wa"));
  EXPECT_TRUE(app::same_folder("/games/wa", "\\games\\wa"));
  EXPECT_TRUE(app::same_folder("C:\\Games\\WA", "C:/Games/WA"));
  EXPECT_TRUE(app::same_folder("/games//wa", "/games/wa"));
  EXPECT_FALSE(app::same_folder("/games/wa", "/games/WA"));
  EXPECT_FALSE(app::same_folder("/games/wa", "/games/wa2"));
  EXPECT_FALSE(app::same_folder("/games/wa", "/games"));
}

TEST_F(MatchMarkTest, TheFirstWantedTurnReadsTheVersionAndOpensThePage) {
  const auto folder = game("game", 0);
  EXPECT_EQ(fields(), "unknown|");
  mark.update(kit.ui(), false, folder);
  EXPECT_EQ(mark.version_folder(), std::nullopt);
  EXPECT_FALSE(mark.shown());
  mark.update(kit.ui(), true, folder);
  EXPECT_EQ(mark.version_folder(), folder);
  EXPECT_TRUE(mark.shown());
  EXPECT_EQ(fields(), "known|3.8.1");
  EXPECT_EQ(shown_text(kit, "match-mark-wa"), "WA 3.8.1");
  EXPECT_EQ(shown_text(kit, "match-mark-program"), "PELLIVAR 1.2.0");
  // An overlay: the probe page keeps the input.
  EXPECT_TRUE(kit.ui().mode_open(rmlui::PageMode::overlay));
}

TEST_F(MatchMarkTest, TheVersionIsReadAgainOnlyForAnotherFolder) {
  const auto folder = game("game", 0);
  mark.update(kit.ui(), true, folder);
  Rml::Element* page = kit.element("match-mark");
  // The file changes under the same folder: not read again, and the page
  // isn't loaded again either.
  game("game", 4);
  mark.update(kit.ui(), true, folder);
  EXPECT_EQ(fields(), "known|3.8.1");
  EXPECT_EQ(kit.element("match-mark"), page);
  // The same folder spelled with backslashes is the same folder.
  std::string slashed = folder.string();
  std::ranges::replace(slashed, '/', '\\');
  mark.update(kit.ui(), true, slashed);
  EXPECT_EQ(fields(), "known|3.8.1");
  // Hidden and shown again with the same folder: the page opens, the file
  // stays unread.
  mark.update(kit.ui(), false, folder);
  EXPECT_FALSE(mark.shown());
  EXPECT_EQ(kit.element("match-mark"), nullptr);
  mark.update(kit.ui(), true, folder);
  EXPECT_TRUE(mark.shown());
  EXPECT_EQ(fields(), "known|3.8.1");
  // Another folder while shown is read on that turn.
  const auto other = game("other", 4);
  mark.update(kit.ui(), true, other);
  EXPECT_EQ(fields(), "known|3.8.1.4");
  EXPECT_EQ(mark.version_folder(), other);
}

TEST_F(MatchMarkTest, AFolderChangedWhileNotWantedIsReadWhenWanted) {
  LogCapture log;
  mark.update(kit.ui(), true, game("game", 4));
  mark.update(kit.ui(), false, game("game", 4));
  dir.make_folder("empty");
  for (int turn = 0; turn < 3; ++turn) mark.update(kit.ui(), false, dir.path() / "empty");
  EXPECT_EQ(mark.version_folder(), dir.path() / "game");
  EXPECT_EQ(fields(), "known|3.8.1.4");
  EXPECT_EQ(log.text(), "") << "a folder was read while the mark wasn't wanted";
  mark.update(kit.ui(), true, dir.path() / "empty");
  EXPECT_EQ(fields(), "unknown|");
  EXPECT_EQ(shown_text(kit, "match-mark-wa"), "(hidden)");
  EXPECT_EQ(log.lines(), std::vector<std::string>{"info|the match's mark names no WA version: " +
                                                  filesystem::utf8_of_path(dir.path() / "empty") + " has no WA.exe"});
  EXPECT_TRUE(mark.shown());
}

// The upkeep with nothing to do touches no file: WA.exe is opened once for
// its folder over 10,000 turns, shown, hidden, shown again and named with
// backslashes, and once more with its page document missing.
TEST_F(MatchMarkTest, WaExeIsReadOncePerFolderOverTenThousandTurns) {
  const auto folder = game("game", 0);
  CountingFolder counted(folder);
  ASSERT_TRUE(counted.watching());
  std::string slashed = folder.string();
  std::ranges::replace(slashed, '/', '\\');
  for (int turn = 0; turn < 10'000; ++turn) {
    const bool shown = turn % 1000 < 900;
    mark.update(kit.ui(), shown, turn % 2 == 0 ? folder : std::filesystem::path(slashed));
    ASSERT_EQ(mark.shown(), shown) << turn;
  }
  EXPECT_EQ(counted.opens("WA.exe"), 1u);
  EXPECT_EQ(fields(), "known|3.8.1");

  LogCapture log;
  MatchMark broken{dir.path() / "missing.rml"};
  for (int turn = 0; turn < 10'000; ++turn) broken.update(kit.ui(), turn % 100 < 90, folder);
  EXPECT_EQ(counted.opens("WA.exe"), 2u);
  EXPECT_FALSE(broken.shown());
  EXPECT_EQ(log.lines().size(), 2u) << log.text();
}

TEST_F(MatchMarkTest, AHiddenMarkClosesNothing) {
  ASSERT_TRUE(kit.ui().load_page("match-mark", dir.path() / "probe.rml", rmlui::PageMode::overlay));
  mark.update(kit.ui(), false, game("game", 0));
  EXPECT_TRUE(kit.ui().mode_open(rmlui::PageMode::overlay));
}

TEST_F(MatchMarkTest, APageThatDoesntLoadIsToldOnceAndTriedEachTurnWithoutALine) {
  const auto missing = dir.path() / "match-mark.rml";
  MatchMark broken{missing};
  dir.make_folder("empty");
  // The toolkit's own line, then ours.
  const std::vector<std::string> no_page{
      "error|RmlUi: the document " + missing.string() + " doesn't open",
      "error|the match's mark doesn't show: RmlUi can't read the page " + missing.string()};
  const std::string no_exe =
      "info|the match's mark names no WA version: " + filesystem::utf8_of_path(dir.path() / "empty") + " has no WA.exe";
  LogCapture log;
  for (int turn = 0; turn < 50; ++turn) broken.update(kit.ui(), true, dir.path() / "empty");
  EXPECT_FALSE(broken.shown());
  EXPECT_EQ(log.lines(), (std::vector<std::string>{no_exe, no_page[0], no_page[1]}));
  // Hidden and wanted again: still nothing to tell.
  broken.update(kit.ui(), false, dir.path() / "empty");
  broken.update(kit.ui(), true, dir.path() / "empty");
  EXPECT_EQ(log.lines().size(), 3u);
  // Another folder is read, and the page's failure told again.
  log.clear();
  const auto folder = game("game", 0);
  for (int turn = 0; turn < 5; ++turn) broken.update(kit.ui(), true, folder);
  EXPECT_EQ(log.lines(), no_page);
  EXPECT_EQ(fields(), "known|3.8.1");
  // Once the document is there it loads at the next wanted turn.
  copy_program_page(app::kMatchMarkDocument, missing);
  log.clear();
  broken.update(kit.ui(), true, folder);
  EXPECT_TRUE(broken.shown());
  kit.frame();
  EXPECT_EQ(shown_text(kit, "match-mark-wa"), "WA 3.8.1");
  // A failure after it loaded is told again.
  broken.update(kit.ui(), false, folder);
  std::filesystem::remove(missing);
  for (int turn = 0; turn < 5; ++turn) broken.update(kit.ui(), true, folder);
  EXPECT_EQ(log.lines(), no_page);
  EXPECT_FALSE(broken.shown());
}

TEST(MatchMarkFailures, FieldsThatCantBeSetAreToldAndThePageStillOpens) {
  HeadlessUi kit;
  ASSERT_TRUE(kit.started()) << kit.start_error();
  TempDir dir;
  dir.write("game/WA.exe", wa_exe(3, 8, 1, 0));
  LogCapture log;
  MatchMark mark{program_page(app::kMatchMarkDocument)};
  mark.update(kit.ui(), true, dir.path() / "game");
  mark.update(kit.ui(), true, dir.path() / "game");
  EXPECT_EQ(log.lines().front(), "error|the match's mark can't name the WA version: no data model version");
  EXPECT_EQ(std::ranges::count(log.lines(), log.lines().front()), 1);
  EXPECT_TRUE(mark.shown());
}

/// Where the match draws its HUD in a window of w x h when it isn't
/// zoomed (the match's view is the window): the wind bar at the bottom
/// right, the weapon panel above it at its tallest (thirteen rows with their
/// tabs) and widest (its whole picture), and the teams' bars and the turn's
/// timer along the bottom.
std::vector<rmlui::ElementBox> hud_boxes(std::int32_t w, std::int32_t h) {
  return {{w - 9 - 128, h - 3 - 32, 128, 32}, {w - 12 - 256, h - 24 - 420, 256, 420}, {0, h - 140, w, 140}};
}

TEST(MatchMarkPlace, OneLineClearOfTheMatchsHudAtEveryWindowSize) {
  TempDir dir;
  dir.write("game/WA.exe", wa_exe(3, 8, 1, 0));
  const sdl::PixelSize sizes[] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 720},
                                  {1366, 768}, {1920, 1080}, {2560, 1440}, {3840, 2160}};
  for (const sdl::PixelSize size : sizes) {
    const std::string where = std::to_string(size.width) + " x " + std::to_string(size.height);
    HeadlessUi kit(size);
    ASSERT_TRUE(kit.started()) << kit.start_error();
    ASSERT_TRUE(app::add_version_model(kit.ui(), "0.1.1 (abc123)", "0.1.1"));
    MatchMark mark{program_page(app::kMatchMarkDocument)};
    mark.update(kit.ui(), true, dir.path() / "game");
    kit.frame();
    const auto whole = kit.ui().element_box(app::kMatchMarkPage, "match-mark");
    const auto program = kit.ui().element_box(app::kMatchMarkPage, "match-mark-program");
    const auto wa = kit.ui().element_box(app::kMatchMarkPage, "match-mark-wa");
    ASSERT_TRUE(whole && program && wa) << where;
    EXPECT_EQ(wa->y, program->y) << where << ": the mark is one line";
    EXPECT_GT(wa->x, program->x) << where;
    EXPECT_LT(whole->height, 2 * program->height) << where;
    EXPECT_GE(whole->x, 0) << where;
    EXPECT_LE(whole->x + whole->width, size.width) << where;
    EXPECT_GE(whole->y, 0) << where;
    for (const rmlui::ElementBox& hud : hud_boxes(size.width, size.height)) {
      EXPECT_FALSE(rmlui::overlaps(*whole, hud)) << where << ": the mark at " << whole->x << ", " << whole->y << " ("
                                         << whole->width << " x " << whole->height << ") meets the HUD at "
                                         << hud.x << ", " << hud.y;
    }
  }
}

}  // namespace
}  // namespace pvr::test
