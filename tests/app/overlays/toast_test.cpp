/// @file toast_test.cpp The toast: its four seconds from the first update,
/// texts shown again or replaced, what its page shows, its failures, and
/// the capitalised reason.
#include <gtest/gtest.h>

#include <fstream>

#include "app/overlays/toast.h"
#include "overlay_fixtures.h"
#include "support/log_capture.h"

namespace pvr::test {
namespace {

using app::Toast;
using app::ToastText;

const ToastText kUnsaved{"This map isn't saved", "Islands", "Choose the game's folder in Settings to save maps."};
const ToastText kNoMatch{"This match doesn't start", "", "A match needs two teams or more."};

class ToastTest : public OverlayTest {
 protected:
  bool open() { return kit.element("toast") != nullptr; }
  /// After a frame the toast covers not the focused control, frames and
  /// paddings included: at the bottom unless that covers the focus.
  void expect_off(const char* id) {
    kit.frame();
    const auto shown = kit.ui().element_border_box(app::kToastPage, app::kToastBox);
    const auto focused = kit.ui().element_border_box("menu", id);
    ASSERT_TRUE(shown && focused);
    EXPECT_FALSE(rmlui::overlaps(*shown, *focused)) << "the toast covers " << id;
    EXPECT_EQ(shown->y > 360, std::string_view(id) == "high") << id;
  }
  /// A page with a control where the toast lies at the bottom, one at the
  /// top, and one whose padding alone meets the bottom toast's padding.
  void show_controls() {
    std::ofstream(dir.path() / "controls.rcss")
        << "body { width: 100%; height: 100%; } button { display: block; tab-index: auto; position: absolute; "
           "width: 400px; height: 40px; padding: 0 20px; } #low { left: 440px; bottom: 60px; } #high { left: 0; top: 0; } "
           "#edge { left: 915px; bottom: 60px; width: 300px; }";
    std::ofstream(dir.path() / "controls.rml")
        << "<rml><head><link type=\"text/rcss\" href=\"controls.rcss\"/></head><body>"
           "<button id=\"high\">HIGH</button><button id=\"low\">LOW</button><button id=\"edge\">EDGE</button>"
           "</body></rml>";
    ASSERT_TRUE(kit.ui().load_page("menu", dir.path() / "controls.rml", rmlui::PageMode::page));
  }
  Toast toast{program_page(app::kToastDocument)};
};

TEST_F(ToastTest, ClosesAtTheFirstUpdateFourSecondsAfterTheFirstUpdate) {
  toast.show(kit.ui(), kUnsaved);
  EXPECT_TRUE(toast.shown());
  EXPECT_EQ(toast.deadline(), std::nullopt);
  toast.update(kit.ui(), 10'000);
  EXPECT_EQ(toast.deadline(), 14'000u);
  for (const std::uint64_t now : {10'016u, 12'000u, 13'999u}) {
    toast.update(kit.ui(), now);
    EXPECT_TRUE(toast.shown()) << now;
  }
  EXPECT_TRUE(open());
  toast.update(kit.ui(), 14'250);
  EXPECT_FALSE(toast.shown());
  EXPECT_FALSE(open());
  // Hidden, updates do nothing; a new show starts from its own first update.
  toast.update(kit.ui(), 20'000);
  toast.show(kit.ui(), kUnsaved);
  toast.update(kit.ui(), 30'000);
  toast.update(kit.ui(), 33'999);
  EXPECT_TRUE(toast.shown());
  toast.update(kit.ui(), 34'000);
  EXPECT_FALSE(toast.shown());
}

TEST_F(ToastTest, TheSameTextsKeepTheDeadlineAndOthersStartAgainAtTheNextUpdate) {
  toast.show(kit.ui(), kUnsaved);
  toast.update(kit.ui(), 10'000);
  Rml::Element* page = kit.element("toast");
  toast.show(kit.ui(), kUnsaved);
  toast.update(kit.ui(), 12'000);
  EXPECT_EQ(toast.deadline(), 14'000u);
  EXPECT_EQ(kit.element("toast"), page) << "the same texts loaded the page again";

  // A text that differs by one byte is another toast.
  ToastText other = kUnsaved;
  other.name = "Islands ";
  toast.show(kit.ui(), other);
  EXPECT_EQ(toast.deadline(), std::nullopt);
  toast.update(kit.ui(), 13'000);
  EXPECT_EQ(toast.deadline(), 17'000u);
  toast.update(kit.ui(), 16'999);
  EXPECT_TRUE(toast.shown());
  EXPECT_EQ(toast.shown_text(), other);
  toast.update(kit.ui(), 17'000);
  EXPECT_FALSE(toast.shown());
}

TEST_F(ToastTest, ThePageShowsTheTextsAndNoEmptyName) {
  toast.show(kit.ui(), kUnsaved);
  kit.frame();
  EXPECT_EQ(shown_text(kit, "toast-heading"), kUnsaved.heading);
  EXPECT_EQ(shown_text(kit, "toast-name"), kUnsaved.name);
  EXPECT_EQ(shown_text(kit, "toast-reason"), kUnsaved.reason);
  toast.show(kit.ui(), kNoMatch);
  kit.frame();
  EXPECT_EQ(shown_text(kit, "toast-heading"), kNoMatch.heading);
  EXPECT_EQ(shown_text(kit, "toast-name"), "(hidden)");
  EXPECT_EQ(shown_text(kit, "toast-reason"), kNoMatch.reason);
  // Shown as an overlay: it takes no input from the pages below.
  EXPECT_TRUE(kit.ui().mode_open(rmlui::PageMode::overlay));
  EXPECT_FALSE(kit.ui().takes_input());
}

TEST_F(ToastTest, LiesWhereItCoversNoControlThatHasTheFocus) {
  ASSERT_NO_FATAL_FAILURE(show_controls());
  for (const char* id : {"high", "low", "edge"}) {
    ASSERT_TRUE(kit.ui().focus("menu", id));
    toast.show(kit.ui(), std::string_view(id) == "low" ? kNoMatch : kUnsaved);
    expect_off(id);
  }
}

// The focus can land on a control after the toast showed (a page shown
// again after a match that doesn't start gives its control the focus back):
// the next update moves the toast off it, and back once the focus leaves.
TEST_F(ToastTest, MovesOffAControlThatTakesTheFocusAfterItShowed) {
  ASSERT_NO_FATAL_FAILURE(show_controls());
  ASSERT_TRUE(kit.ui().focus("menu", "high"));
  toast.show(kit.ui(), kNoMatch);
  std::uint64_t now = 1000;
  for (const char* id : {"low", "high", "low"}) {
    ASSERT_TRUE(kit.ui().focus("menu", id));
    toast.update(kit.ui(), now += 100);
    expect_off(id);
  }
}

// A toast that tells the player to use a control lies off it, focused or
// not, and moves off it when the control moves under it.
TEST_F(ToastTest, LiesOffTheControlItNames) {
  ASSERT_NO_FATAL_FAILURE(show_controls());
  const auto off = [&](const char* id) {
    kit.frame();
    const auto shown = kit.ui().element_border_box(app::kToastPage, app::kToastBox);
    const auto named = kit.ui().element_border_box("menu", id);
    ASSERT_TRUE(shown && named);
    EXPECT_FALSE(rmlui::overlaps(*shown, *named)) << "the toast covers " << id;
  };
  toast.show(kit.ui(), kNoMatch, app::ToastTarget{"menu", "low"});
  ASSERT_NO_FATAL_FAILURE(off("low"));
  // The same texts naming another control are another toast.
  toast.show(kit.ui(), kNoMatch, app::ToastTarget{"menu", "high"});
  ASSERT_NO_FATAL_FAILURE(off("high"));
  // A control named that isn't there leaves the toast where it lies.
  toast.show(kit.ui(), kUnsaved, app::ToastTarget{"menu", "none"});
  kit.frame();
  const auto shown = kit.ui().element_border_box(app::kToastPage, app::kToastBox);
  ASSERT_TRUE(shown);
  EXPECT_GT(shown->y, 360);
}

TEST(ToastFailures, FieldsThatCantBeSetOrAPageThatDoesntLoadLeaveItHidden) {
  HeadlessUi kit;
  ASSERT_TRUE(kit.started()) << kit.start_error();
  TempDir dir;
  LogCapture log;
  Toast toast{program_page(app::kToastDocument)};
  toast.show(kit.ui(), kUnsaved);
  EXPECT_TRUE(log.has("error|the toast can't say heading: no data model toast")) << log.text();
  EXPECT_FALSE(toast.shown());
  EXPECT_EQ(kit.element("toast"), nullptr);
  toast.update(kit.ui(), 1'000);
  EXPECT_EQ(toast.deadline(), std::nullopt);

  ASSERT_TRUE(app::add_toast_model(kit.ui()));
  Toast missing{dir.path() / "toast.rml"};
  log.clear();
  missing.show(kit.ui(), kUnsaved);
  const std::string path = (dir.path() / "toast.rml").string();
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"error|RmlUi: the document " + path + " doesn't open",
                                                   "error|the toast doesn't show: RmlUi can't read the page " + path}));
  EXPECT_FALSE(missing.shown());
  missing.update(kit.ui(), 1'000);
  EXPECT_EQ(missing.deadline(), std::nullopt);

  // The next show tries again: with the model there, the real page shows.
  toast.show(kit.ui(), kUnsaved);
  EXPECT_TRUE(toast.shown());
  EXPECT_NE(kit.element("toast"), nullptr);
}

TEST(ToastReason, RaisesOnlyAFirstLetterFromAToZ) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"a match needs two teams or more: add them under Teams.", "A match needs two teams or more: add them under Teams."},
      {"z", "Z"},
      {"3 teams are too many", "3 teams are too many"},
      {"\xC3\x89ole isn't there", "\xC3\x89ole isn't there"},
      {"\xC3\xA9ole isn't there", "\xC3\xA9ole isn't there"},
      {"Already capital", "Already capital"},
      {"`quoted`", "`quoted`"},
      {"{braced}", "{braced}"},
      {"", ""},
  };
  for (const auto& [error, reason] : cases) EXPECT_EQ(app::toast_reason(error), reason) << error;
}

}  // namespace
}  // namespace pvr::test
