/// @file ui_test.cpp The interface layer's core: the scale rule, fonts,
/// pages and their focus, classes, element boxes, the input mapping and
/// page documents with faults.
#include <gtest/gtest.h>

#include <fstream>

#include "rmlui/support/headless_ui.h"
#include "support/log_capture.h"

namespace pvr::test {
namespace {

using controls::PadKey;
using controls::UiKey;
using rmlui::PageMode;
namespace in = controls::ui_input;

/// Records the keys that reach a document, with their modifiers; stops
/// them when asked, so that a passed key counts as consumed.
struct KeySpy : Rml::EventListener {
  struct Seen {
    int key;
    int ctrl;
    int shift;
    int alt;
    bool operator==(const Seen&) const = default;
  };
  void ProcessEvent(Rml::Event& event) override {
    // A missing key identifier reads as -1, which no toolkit key uses, so it can't pass for
    // KI_UNKNOWN, whose value is 0. The modifiers fall back to 0, the same as not held.
    seen.push_back({event.GetParameter<int>("key_identifier", -1), event.GetParameter<int>("ctrl_key", 0),
                    event.GetParameter<int>("shift_key", 0), event.GetParameter<int>("alt_key", 0)});
    // The tests attach the spy to the document for the capture phase, so a stop here keeps the key
    // from going on to the focused element below it.
    if (stop) event.StopPropagation();
  }
  std::vector<Seen> seen;
  bool stop = false;
};

// The log lines and error texts carry paths as UTF-8. C++20 makes u8string() a string of char8_t,
// which doesn't convert to std::string, so its units are copied one by one.
std::string page_path(std::string_view file) {
  const std::u8string text = (HeadlessUi::pages() / file).u8string();
  return std::string(text.begin(), text.end());
}

// Without a setting the scale is the window's height over 720, 1080 / 720 = 1.5, and not less than
// 1: 360 / 720 would be 0.5 but 1.0 is expected. A set scale is cut where the window is too small
// for it. At 1280x720 the asked 2.0 becomes 1.5, which leaves 720 / 1.5 = 480 units of height, and
// at 800x600 the asked 3.0 becomes 1.25, again 600 / 1.25 = 480.
TEST(UiScale, FollowsTheRuleForEveryWindowAndSetting) {
  struct Case {
    sdl::PixelSize size;
    rmlui::ScaleSetting setting;
    float scale;
  };
  const Case cases[] = {
      {{1280, 720}, {}, 1.0f},           {{1920, 1080}, {}, 1.5f},          {{1280, 720}, {2.0f, true}, 1.5f},
      {{2560, 1440}, {2.0f, true}, 2.0f}, {{640, 360}, {}, 1.0f},            {{3840, 1080}, {1.5f, true}, 1.5f},
      {{800, 600}, {3.0f, true}, 1.25f},  {{1280, 720}, {1.0f, true}, 1.0f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(rmlui::scale_for(c.setting, c.size), c.scale) << c.size.width << "x" << c.size.height;
  }
  HeadlessUi kit({1280, 720});
  ASSERT_TRUE(kit.started()) << kit.start_error();
  EXPECT_FLOAT_EQ(kit.ui().scale(), 1.0f);
  // A new setting applies at once to the current window, without a resize, and passes through the
  // same limit as in the table: 2.0 becomes 1.5.
  kit.ui().set_scale({2.0f, true});
  EXPECT_FLOAT_EQ(kit.ui().scale(), 1.5f);
  // The setting survives resizes.
  kit.ui().resize({2560, 1440});
  // The asked 2.0 comes back in the larger window, so the setting must be kept as it was given and
  // not as the 1.5 it had been cut to.
  EXPECT_FLOAT_EQ(kit.ui().scale(), 2.0f);
  kit.ui().resize({640, 360});
  // The limit doesn't push a set scale below 1 either: 360 / 480 would be 0.75.
  EXPECT_FLOAT_EQ(kit.ui().scale(), 1.0f);
  // A default setting returns to the scale that follows the window, here 1080 / 720.
  kit.ui().set_scale({});
  kit.ui().resize({1920, 1080});
  EXPECT_FLOAT_EQ(kit.ui().scale(), 1.5f);
}

// Counts the geometry the toolkit compiles through the recording renderer. An unchanged count
// after a frame shows that nothing was laid out and built anew. The kit's default size has to be
// 1280x720 for the first resize to be one to the same size.
TEST(UiScale, AResizeToTheSameSizeChangesNothing) {
  HeadlessUi kit;
  ASSERT_TRUE(kit.load("b", "buttons.rml"));
  // The first frame builds the page's geometry, so it has to come before the count is taken.
  kit.frame();
  const int compiled = kit.recording()->counts.compiled;
  kit.ui().resize({1280, 720});
  kit.frame();
  EXPECT_EQ(kit.recording()->counts.compiled, compiled);
  // A change of the width alone is enough to build geometry again.
  kit.ui().resize({1200, 720});
  kit.frame();
  EXPECT_GT(kit.recording()->counts.compiled, compiled);
}

TEST(UiStart, OnlyOneUiRunsAndItsStartIsLogged) {
  // The capture has to exist before the kit, as the line it looks for is logged while the kit
  // starts.
  LogCapture log;
  HeadlessUi kit;
  ASSERT_TRUE(kit.started()) << kit.start_error();
  EXPECT_TRUE(kit.start_error().empty()) << kit.start_error();
  EXPECT_TRUE(log.has("info|RmlUi " + Rml::GetVersion() + ", 1x MSAA")) << log.text();
  RecordingRenderInterface other;
  // The second start gets a renderer and a platform of its own, so what stops it is the interface
  // already running and not a shared object.
  auto second = rmlui::start_ui(other, std::make_unique<FakePlatform>(), {10, 10});
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), "RmlUi didn't start");
  // The running one is untouched.
  ASSERT_TRUE(kit.load("b", "buttons.rml"));
  EXPECT_EQ(kit.ui().focused_id("b"), "first");
}

TEST(UiFonts, BadFilesFailAndTheLoadedFontsStay) {
  HeadlessUi kit;
  ASSERT_TRUE(kit.started()) << kit.start_error();
  // The process id keeps test processes that run at the same time out of each other's folder.
  const auto folder = std::filesystem::temp_directory_path() / ("pvr_rmlui_fonts_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  // Opening and closing the stream leaves a file of zero bytes. It is reported like a missing one,
  // while a file with bytes that aren't a font gets the other message below.
  std::ofstream(folder / "empty.ttf").close();
  std::ofstream(folder / "text.ttf") << "this is not a font at all\n";
  const auto text = [](const std::filesystem::path& p) {
    const std::u8string u = p.u8string();
    return std::string(u.begin(), u.end());
  };
  EXPECT_EQ(kit.ui().load_font(folder / "missing.ttf").error(), "no font in " + text(folder / "missing.ttf"));
  EXPECT_EQ(kit.ui().load_font(folder / "empty.ttf").error(), "no font in " + text(folder / "empty.ttf"));
  EXPECT_EQ(kit.ui().load_font(folder / "text.ttf").error(),
            "RmlUi can't read the font in " + text(folder / "text.ttf"));
  std::filesystem::remove_all(folder);
  // The three good fonts still shape the page's texts.
  ASSERT_TRUE(kit.load("b", "buttons.rml"));
  // Clearing the record first means that the textures counted below come from this frame and not
  // from the page's load or the failed fonts.
  kit.recording()->clear();
  kit.frame();
  EXPECT_GT(kit.recording()->counts.generated, 0);  // glyph atlases
}

class UiPages : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test's body, so the tests can use the kit
  // without asking again whether it started.
  void SetUp() override { ASSERT_TRUE(kit.started()) << kit.start_error(); }
  // Finds a page's document through the id of an element in it, and gives null when no open page
  // has that id. Callers that go on to use the document need the page to be open.
  Rml::ElementDocument* document_of(std::string_view id) {
    Rml::Element* e = kit.element(id);
    return e == nullptr ? nullptr : e->GetOwnerDocument();
  }
  HeadlessUi kit;
};

// Loads page b over page a, then loads b again under the same name. The focus must go to the new
// b, and closing b must hand it back to the element of a that had it before, across the reload.
TEST_F(UiPages, ReloadingAnOpenNameClosesTheOldPageAndGivesTheFocusBack) {
  ASSERT_TRUE(kit.load("a", "second.rml"));
  EXPECT_EQ(kit.ui().focused_id("a"), "two");  // autofocus
  ASSERT_TRUE(kit.load("b", "buttons.rml"));
  EXPECT_EQ(kit.ui().focused_id("b"), "first");  // open-focus
  EXPECT_EQ(kit.ui().focused_id("a"), "");
  // The old pointer serves for a comparison only. The document behind it is closed by the reload
  // and mustn't be read afterwards.
  Rml::ElementDocument* old = document_of("first");
  ASSERT_TRUE(kit.load("b", "buttons.rml"));
  EXPECT_NE(document_of("first"), old);
  // The two are a and the new b; an old b still open would make three.
  EXPECT_EQ(kit.context().GetNumDocuments(), 2);
  EXPECT_EQ(kit.ui().focused_id("b"), "first");
  kit.ui().close_page("b");
  EXPECT_EQ(kit.ui().focused_id("a"), "two");
  EXPECT_FALSE(kit.ui().takes_input() && kit.ui().mode_open(PageMode::modal));
  // The focus stays where it is when it wasn't on the closed page.
  ASSERT_TRUE(kit.load("b", "buttons.rml"));
  // Closing an unknown name does nothing, and closing a page that lies beneath the focused one
  // leaves the focus alone.
  kit.ui().close_page("nothing");
  kit.ui().close_page("a");
  EXPECT_EQ(kit.ui().focused_id("b"), "first");
  EXPECT_TRUE(kit.ui().takes_input());
  kit.ui().close_page("b");
  EXPECT_FALSE(kit.ui().takes_input());
}

// Stacks one page of each mode and follows the focus, the pointer and the actions through them.
// Both kinds of covering page stay apart here: an overlay leaves the focus with the page below, a
// modal page takes it.
TEST_F(UiPages, AnOverlayNeverTakesTheFocusAndLiesOverAModalPage) {
  ASSERT_TRUE(kit.load("a", "second.rml"));
  ASSERT_TRUE(kit.load("toast", "overlay.rml", PageMode::overlay));
  EXPECT_EQ(kit.ui().focused_id("a"), "two");
  EXPECT_TRUE(kit.ui().mode_open(PageMode::overlay));
  // No hover focusing on an overlay.
  ASSERT_TRUE(kit.hover("toast", "toast"));
  EXPECT_EQ(kit.ui().focused_id("a"), "two");
  EXPECT_EQ(kit.ui().focused_id("toast"), "");
  ASSERT_TRUE(kit.load("wait", "modal.rml", PageMode::modal));
  EXPECT_TRUE(kit.ui().mode_open(PageMode::modal));
  // The order of the layers comes from the mode and not from the order of opening: the modal page
  // is opened last and still gets 3, below the overlay's 4.
  EXPECT_EQ(document_of("one")->GetComputedValues().z_index.value, 2);
  EXPECT_EQ(document_of("wait")->GetComputedValues().z_index.value, 3);
  EXPECT_EQ(document_of("toast")->GetComputedValues().z_index.value, 4);
  // The modal page keeps the focus and the pointer from the page below.
  EXPECT_FALSE(kit.ui().focus("a", "one"));
  // The click itself goes through, but it reaches no control of the covered page, so no action
  // follows.
  EXPECT_TRUE(kit.click("a", "one"));
  EXPECT_TRUE(kit.ui().take_actions().empty());
  ASSERT_TRUE(kit.click("wait", "wait"));
  // Taking the actions also empties the list. The next check, after the click on the toast,
  // expects that click's action alone.
  EXPECT_EQ(kit.ui().take_actions(), std::vector<std::string>{"wait:ok"});
  // The overlay above it still takes its clicks.
  ASSERT_TRUE(kit.click("toast", "toast"));
  EXPECT_EQ(kit.ui().take_actions(), std::vector<std::string>{"toast:close"});
  kit.ui().close_page("a");
  kit.ui().close_page("wait");
  // With only the overlay left, input isn't claimed, and what the interface doesn't use can go on
  // to others.
  EXPECT_FALSE(kit.ui().takes_input());
  EXPECT_FALSE(kit.ui().input(in::PointerLeft{}));
}

TEST_F(UiPages, AnOpenFocusThatFailsIsLoggedAndThePageOpens) {
  LogCapture log;
  ASSERT_TRUE(kit.load("m", "open_focus_missing.rml"));
  // The warning gives the path of the document, not the name m under which the page was opened.
  EXPECT_TRUE(log.has("warning|the page " + page_path("open_focus_missing.rml") +
                      " names no element nothing to take the focus"))
      << log.text();
  ASSERT_TRUE(kit.load("r", "open_focus_refuses.rml"));
  EXPECT_TRUE(log.has("warning|the element hidden the page " + page_path("open_focus_refuses.rml") +
                      " names can't take the focus"))
      << log.text();
  EXPECT_TRUE(kit.ui().takes_input());
  EXPECT_NE(kit.element("shown"), nullptr);
  // The page still opens with a control focused: its first one shown.
  EXPECT_EQ(kit.ui().focused_id("r"), "shown");
}

// A page that names no control to focus opens on the first shown stop of
// its content, not its bar's; a press beside the stops keeps the focus
// where the keys had it.
TEST_F(UiPages, APageOpensOnItsContentsFirstStopAndAPressBesideTheStopsKeepsTheFocus) {
  ASSERT_TRUE(kit.load("f", "first_stop.rml"));
  EXPECT_EQ(kit.ui().focused_id("f"), "page-stop");
  // Moves the focus off the stop the page opened on. If the press on the title reset the focus, it
  // would show up as page-stop instead of passing unnoticed.
  ASSERT_TRUE(kit.ui().focus("f", "other-stop"));
  ASSERT_TRUE(kit.click("f", "title"));
  EXPECT_EQ(kit.ui().focused_id("f"), "other-stop");
  // The bar's button is passed over when the page opens, but it is a stop like the others once it
  // is pressed.
  ASSERT_TRUE(kit.click("f", "bar-button"));
  EXPECT_EQ(kit.ui().focused_id("f"), "bar-button");
}

// A load under a name in use must replace the old page only after the new document has been read.
// Here the read fails, so the old page has to keep its focus and still accept new focus calls.
TEST_F(UiPages, AFailedLoadLeavesTheOpenPageOfThatName) {
  ASSERT_TRUE(kit.load("a", "second.rml"));
  const auto failed = kit.load("a", "no_such_page.rml");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "RmlUi can't read the page " + page_path("no_such_page.rml"));
  EXPECT_EQ(kit.ui().focused_id("a"), "two");
  EXPECT_TRUE(kit.ui().focus("a", "one"));
  EXPECT_EQ(kit.ui().focused_id("a"), "one");
  // An unknown element and an unknown page are both answered with false, and the focused id of an
  // unknown page is empty, the same as for a page without the focus.
  EXPECT_FALSE(kit.ui().focus("a", "nothing"));
  EXPECT_FALSE(kit.ui().focus("nothing", "one"));
  EXPECT_EQ(kit.ui().focused_id("nothing"), "");
}

// One page is opened before the classes are set, one after, and one after a class was taken away
// again. So the interface has to change the open documents and also remember the current set for
// later ones.
TEST_F(UiPages, GlobalClassesReachEveryPageOpenAndLater) {
  ASSERT_TRUE(kit.load("a", "second.rml"));
  kit.ui().set_class("wide", true);
  kit.ui().set_class("dark", true);
  ASSERT_TRUE(kit.load("b", "buttons.rml"));
  EXPECT_TRUE(document_of("one")->IsClassSet("wide"));
  EXPECT_TRUE(document_of("first")->IsClassSet("wide"));
  EXPECT_TRUE(document_of("first")->IsClassSet("dark"));
  kit.ui().set_class("wide", false);
  EXPECT_FALSE(document_of("one")->IsClassSet("wide"));
  EXPECT_FALSE(document_of("first")->IsClassSet("wide"));
  // The late page shows that a removed class is forgotten: it gets dark but not wide.
  ASSERT_TRUE(kit.load("c", "modal.rml"));
  EXPECT_FALSE(document_of("wait")->IsClassSet("wide"));
  EXPECT_TRUE(document_of("wait")->IsClassSet("dark"));
}

TEST_F(UiPages, ElementBoxesRoundHalvesAwayFromZeroAndHideUnderDisplayNone) {
  ASSERT_TRUE(kit.load("box", "box.rml"));
  EXPECT_EQ(kit.ui().element_box("box", "half"), (rmlui::ElementBox{11, 21, 30, 10}));
  EXPECT_EQ(kit.ui().element_box("box", "negative"), (rmlui::ElementBox{-3, 100, 6, 5}));
  EXPECT_EQ(kit.ui().element_box("box", "padded"), (rmlui::ElementBox{105, 205, 40, 20}));
  // Something not displayed, an unknown id and an unknown page all give no box, so a caller can't
  // tell these cases apart by the result.
  EXPECT_EQ(kit.ui().element_box("box", "inside"), std::nullopt);
  EXPECT_EQ(kit.ui().element_box("box", "gone"), std::nullopt);
  EXPECT_EQ(kit.ui().element_box("box", "nothing"), std::nullopt);
  EXPECT_EQ(kit.ui().element_box("nothing", "half"), std::nullopt);
}

// Opens the page as an overlay and puts a spy on its document. A page or modal page claims all
// input, which would hide whether a key was used, so the results of input are only telling with an
// overlay.
class UiInputMapping : public UiPages {
 protected:
  void SetUp() override {
    UiPages::SetUp();
    // An overlay only: what the toolkit consumed is all that counts.
    ASSERT_TRUE(kit.load("o", "second.rml", PageMode::overlay));
    // An overlay doesn't take the focus by itself, and RmlUi sends keys to the focused element, so
    // without this call the spy's document would see none.
    ASSERT_TRUE(kit.ui().focus("o", "one"));
    document_of("one")->AddEventListener("keydown", &spy, true);
  }
  // The spy is a member of this class and is destroyed before the kit, which belongs to the base
  // class. Detaching it here keeps the document from holding a listener that is gone.
  void TearDown() override { document_of("one")->RemoveEventListener("keydown", &spy, true); }
  KeySpy spy;
};

// Pins the numbers of the interface keys to the toolkit's keys, so reordering the enumeration
// fails here. Keys without a counterpart, such as 23, or 200 from outside the table, are still
// passed on, as KI_UNKNOWN.
TEST_F(UiInputMapping, EveryInterfaceKeyReachesItsToolkitKey) {
  using namespace Rml::Input;
  const std::pair<int, int> table[] = {
      {0, KI_UP},      {1, KI_DOWN},   {2, KI_LEFT},    {3, KI_RIGHT},  {4, KI_HOME},   {5, KI_END},
      {6, KI_PRIOR},   {7, KI_NEXT},   {8, KI_RETURN},  {9, KI_TAB},    {10, KI_SPACE}, {11, KI_BACK},
      {12, KI_DELETE}, {13, KI_ESCAPE}, {14, KI_A},     {15, KI_C},     {16, KI_V},     {17, KI_X},
      {18, KI_Q},      {19, KI_E},     {20, KI_F5},     {21, KI_F6},    {22, KI_F7},    {23, KI_UNKNOWN},
      {200, KI_UNKNOWN},
  };
  spy.stop = true;  // nothing moves the focus away
  for (const auto& [ui_key, toolkit] : table) {
    spy.seen.clear();
    EXPECT_TRUE(kit.key(static_cast<UiKey>(ui_key), true)) << ui_key;
    ASSERT_EQ(spy.seen.size(), 1u) << ui_key;
    EXPECT_EQ(spy.seen[0].key, toolkit) << ui_key;
  }
}

// The two records order the modifiers differently. The key's last three flags are shift, control
// and alt, while the spy lists control, shift and alt, so the first input with shift alone is
// expected as 0, 1, 0.
TEST_F(UiInputMapping, ModifiersArePassedAsTheirBits) {
  spy.stop = true;
  kit.ui().input(in::Key{UiKey::a, true, false, true, false, false});
  kit.ui().input(in::Key{UiKey::a, true, false, false, true, false});
  kit.ui().input(in::Key{UiKey::a, true, false, false, false, true});
  kit.ui().input(in::Key{UiKey::a, true, false, true, true, true});
  EXPECT_EQ(spy.seen, (std::vector<KeySpy::Seen>{{Rml::Input::KI_A, 0, 1, 0},
                                                  {Rml::Input::KI_A, 1, 0, 0},
                                                  {Rml::Input::KI_A, 0, 0, 1},
                                                  {Rml::Input::KI_A, 1, 1, 1}}));
}

// Pad keys differ from interface keys: one without a toolkit key isn't sent as KI_UNKNOWN but
// dropped, and the input reports false for the press and the release alike.
TEST_F(UiInputMapping, PadKeysWithoutAToolkitKeyAndRepeatedHintKeysAreNotPassed) {
  using namespace Rml::Input;
  spy.stop = true;
  const std::pair<int, int> passed[] = {{0, KI_UP},  {1, KI_DOWN}, {2, KI_LEFT}, {3, KI_RIGHT},
                                        {4, KI_RETURN}, {10, KI_F5}, {11, KI_F6}, {12, KI_F7}};
  for (const auto& [pad, toolkit] : passed) {
    spy.seen.clear();
    EXPECT_TRUE(kit.pad(static_cast<PadKey>(pad), true)) << pad;
    ASSERT_EQ(spy.seen.size(), 1u) << pad;
    EXPECT_EQ(spy.seen[0].key, toolkit);
  }
  spy.seen.clear();
  for (const int pad : {5, 6, 7, 8, 9, 13, 14, 15}) {
    EXPECT_FALSE(kit.pad(static_cast<PadKey>(pad), true)) << pad;
    EXPECT_FALSE(kit.pad(static_cast<PadKey>(pad), false)) << pad;
  }
  // A held F5, F6 or F7 acts once, on its first press. The repeats are dropped before the toolkit
  // sees them, as the empty record shows.
  for (const UiKey key : {UiKey::f5, UiKey::f6, UiKey::f7}) EXPECT_FALSE(kit.key(key, true, true));
  EXPECT_TRUE(spy.seen.empty());
  // Other keys repeat.
  EXPECT_TRUE(kit.key(UiKey::down, true, true));
  EXPECT_EQ(spy.seen.size(), 1u);
}

TEST_F(UiPages, EnterInATextAreaPressesTheKeyAndTypesALineBreak) {
  ASSERT_TRUE(kit.load("b", "buttons.rml"));
  ASSERT_TRUE(kit.ui().focus("b", "notes"));
  // This spy doesn't stop the keys, because Enter has to go on to the text area for the line break
  // to appear.
  KeySpy spy;
  document_of("notes")->AddEventListener("keydown", &spy, true);
  kit.type("ab");
  kit.press(UiKey::enter);
  kit.type("c");
  // Typed text arrives as text and not as key presses, so Enter is the one keydown among the three
  // inputs.
  ASSERT_EQ(spy.seen.size(), 1u);
  EXPECT_EQ(spy.seen[0].key, Rml::Input::KI_RETURN);
  auto* notes = dynamic_cast<Rml::ElementFormControl*>(kit.element("notes"));
  EXPECT_EQ(notes->GetValue(), "ab\nc");
  EXPECT_TRUE(kit.ui().text_focused());
  // The spy is local and the kit outlives it, so it has to be detached before the test returns.
  document_of("notes")->RemoveEventListener("keydown", &spy, true);
}

TEST_F(UiPages, APageOrModalPageTakesEveryInputEvenThePointerLeaving) {
  ASSERT_TRUE(kit.load("o", "overlay.rml", PageMode::overlay));
  EXPECT_FALSE(kit.ui().input(in::PointerLeft{}));
  EXPECT_FALSE(kit.ui().input(in::PointerMove{5, 5}));
  ASSERT_TRUE(kit.load("w", "modal.rml", PageMode::modal));
  // Nothing in the page reacts to the pointer leaving. The input counts as taken because a modal
  // page is open.
  EXPECT_TRUE(kit.ui().input(in::PointerLeft{}));
  // Closes the modal page first, so that the next results come from the plain page alone.
  kit.ui().close_page("w");
  ASSERT_TRUE(kit.load("a", "second.rml"));
  EXPECT_TRUE(kit.ui().input(in::PointerLeft{}));
  EXPECT_TRUE(kit.ui().input(in::Pad{PadKey::east, true}));
}

TEST_F(UiPages, FaultyDocumentsLoadWithWarningsAndOnlyAMissingFileFails) {
  // RmlUi binds a document's data when it loads it, so the model has to be there before the first
  // page.
  ASSERT_TRUE(kit.ui().add_model("replays", {{"lit", std::string("abc")}}));
  struct Case {
    const char* file;
    bool loads;
  };
  const Case cases[] = {{"not_xml.rml", true},       {"no_body.rml", true},   {"unknown.rml", true},
                        {"missing_sheet.rml", true}, {"bad_sheet.rml", true}, {"unbound.rml", true},
                        {"no_such_page.rml", false}};
  // The cases share the page name p, so each load replaces the page before it. The last load fails
  // and leaves the sixth page open, and the frame, keys and click then run on that one.
  for (const Case& c : cases) {
    LogCapture log;
    const auto loaded = kit.load("p", c.file);
    EXPECT_EQ(loaded.has_value(), c.loads) << c.file;
    kit.frame();
    for (int i = 0; i < 3; ++i) kit.press(UiKey::tab);
    kit.click_at(20, 20);
    // The toolkit's own complaints come through as its lines.
    for (const std::string& line : log.lines()) {
      // Any warning or error has to carry the toolkit's prefix. Other levels aren't looked at, and
      // a document without complaints passes too.
      if (line.starts_with("warning|") || line.starts_with("error|")) {
        EXPECT_NE(line.find("RmlUi: "), std::string::npos) << c.file << ": " << line;
      }
    }
    // This is the one case in which an error line is required and not merely allowed.
    if (std::string_view(c.file) == "missing_sheet.rml") {
      EXPECT_NE(log.text().find("error|RmlUi: "), std::string::npos);
    }
  }
}

TEST_F(UiPages, TenThousandNestedElementsLoad) {
  const auto file = std::filesystem::temp_directory_path() / ("pvr_rmlui_nested_" + std::to_string(::getpid()) + ".rml");
  {
    // The inner scope closes the stream, which writes out the rest of the text before the page is
    // read.
    std::ofstream out(file);
    out << "<rml><body>";
    for (int i = 0; i < 10000; ++i) out << "<div>";
    out << "deep";
    for (int i = 0; i < 10000; ++i) out << "</div>";
    out << "</body></rml>";
  }
  const auto loaded = kit.ui().load_page("deep", file, PageMode::page);
  // The file goes before the result is checked, so a failed load doesn't leave it behind.
  std::filesystem::remove(file);
  ASSERT_TRUE(loaded) << loaded.error();
  // Layout, the search for the next stop and the search for the element under the pointer each
  // have to cope with a tree 10000 levels deep, not just the parser.
  kit.frame();
  kit.press(UiKey::tab);
  kit.click_at(5, 5);
  kit.ui().close_page("deep");
  // RmlUi destroys closed documents in the context's next update, so this frame runs the teardown
  // of the deep tree as well.
  kit.frame();
}

}  // namespace
}  // namespace pvr::test

namespace pvr::test {
namespace {

TEST(UiPictures, TheCpuKitTakesPagePictures) {
  HeadlessUi kit({320, 240}, Drawing::cpu);
  ASSERT_TRUE(kit.started()) << kit.start_error();
  ASSERT_TRUE(kit.load("b", "buttons.rml"));
  // Reads one RGBA pixel from the middle of the element's height, 4 pixels in from its right edge,
  // where the background shows. The offset is (y * width + x) * 4: x 10 and y 2 in a picture 320
  // wide give 2600. The id must name a displayed element, since the box is used without a check.
  const auto pixel = [&](const RgbaPicture& picture, std::string_view id) {
    const auto box = kit.ui().element_box("b", id);
    const int x = box->x + box->width - 4;
    const int y = box->y + box->height / 2;
    const auto at = static_cast<std::size_t>((y * picture.width + x) * 4);
    return std::vector<std::uint8_t>(picture.pixels.begin() + static_cast<std::ptrdiff_t>(at),
                                     picture.pixels.begin() + static_cast<std::ptrdiff_t>(at + 4));
  };
  const RgbaPicture before = kit.picture();
  ASSERT_EQ(before.width, 320);
  EXPECT_EQ(pixel(before, "first"), (std::vector<std::uint8_t>{0x66, 0x66, 0xaa, 255}));
  EXPECT_EQ(pixel(before, "second"), (std::vector<std::uint8_t>{0x33, 0x33, 0x44, 255}));
  ASSERT_TRUE(kit.ui().focus("b", "second"));
  const RgbaPicture after = kit.picture();
  // The two colours have changed places, so the focus style left the first button as well as
  // reaching the second.
  EXPECT_EQ(pixel(after, "first"), (std::vector<std::uint8_t>{0x33, 0x33, 0x44, 255}));
  EXPECT_EQ(pixel(after, "second"), (std::vector<std::uint8_t>{0x66, 0x66, 0xaa, 255}));
}

}  // namespace
}  // namespace pvr::test
