/// @file page_events_test.cpp Page events on the fixture pages: presses,
/// keys, clicks, typed text, sliders, focus-shows, lights, hover focusing,
/// the hint keys and the caret.
#include <gtest/gtest.h>

#include "rmlui/support/headless_ui.h"
#include "support/log_capture.h"

namespace pvr::test {
namespace {

using controls::UiKey;
using rmlui::PageMode;
using sound::UiSound;
using Actions = std::vector<std::string>;
using Sounds = std::vector<UiSound>;

class PageEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kit.started()) << kit.start_error();
    ASSERT_TRUE(kit.ui().add_model("replays", {{"lit", std::string()}}));
    ASSERT_TRUE(kit.load("b", "buttons.rml"));
    kit.frame();
    forget();
  }
  void forget() {
    kit.ui().take_actions();
    kit.ui().take_sounds();
    kit.ui().take_shown();
  }
  /// Focuses an element as the menu does, then forgets what that queued.
  void focus(std::string_view id) {
    ASSERT_TRUE(kit.ui().focus("b", id)) << id;
    kit.frame();
    forget();
  }
  std::string value_of(std::string_view id) {
    return dynamic_cast<Rml::ElementFormControl*>(kit.element(id))->GetValue();
  }
  Actions actions() { return kit.ui().take_actions(); }
  Sounds sounds() { return kit.ui().take_sounds(); }
  HeadlessUi kit;
};

// A row that steps a value both ways takes a click by the sides of its
// value's middle: on the left arrow, beside it or on the label steps down;
// on the right arrow or beside it steps up.
TEST_F(PageEventsTest, ASteppingRowsClickStepsByTheSideOfItsValue) {
  ASSERT_TRUE(kit.load("s", "stepping_row.rml"));
  kit.frame();
  forget();
  const auto box = [&](std::string_view id) { return *kit.ui().element_box("s", id); };
  const auto middle_y = static_cast<float>(box("option").y + box("option").height / 2);
  const auto left_of = [&](std::string_view id) { return static_cast<float>(box(id).x) - 3; };
  const auto right_of = [&](std::string_view id) { return static_cast<float>(box(id).x + box(id).width) + 3; };
  const std::pair<const char*, float> cases[] = {
      {"step:down", static_cast<float>(box("less").x + box("less").width / 2)},
      {"step:down", left_of("less")},
      {"step:down", static_cast<float>(box("label").x) + 5},
      {"step:up", right_of("more")},
      {"step:up", static_cast<float>(box("more").x + box("more").width / 2)},
      {"step:up", right_of("value") - 4},
  };
  for (const auto& [wanted, x] : cases) {
    SCOPED_TRACE(x);
    kit.click_at(x, middle_y);
    EXPECT_EQ(actions(), Actions{wanted});
    forget();
  }
}

// A switch shows its value with no arrows beside it: a click anywhere on
// it, its label too, takes its action.
TEST_F(PageEventsTest, ASwitchTakesAClickAnywhereOnIt) {
  ASSERT_TRUE(kit.load("s", "stepping_row.rml"));
  kit.frame();
  forget();
  const auto box = [&](std::string_view id) { return *kit.ui().element_box("s", id); };
  const auto middle_y = static_cast<float>(box("switch").y + box("switch").height / 2);
  for (const float x : {static_cast<float>(box("switch-label").x) + 5,
                        static_cast<float>(box("switch-value").x + box("switch-value").width / 2)}) {
    SCOPED_TRACE(x);
    kit.click_at(x, middle_y);
    EXPECT_EQ(actions(), Actions{"switch:on"});
    forget();
  }
}

// The pointer told again where it stands, after the page moved under it:
// the hover follows what lies there now, the focus stays where the keys
// put it. The pointer's next move takes the focus again.
TEST_F(PageEventsTest, AStillPointerMovesNoFocusWhenThePageMovesUnderIt) {
  ASSERT_TRUE(kit.load("p", "under_pointer.rml"));
  kit.frame();
  const auto box = *kit.ui().element_box("p", "middle");
  const float x = static_cast<float>(box.x + box.width / 2);
  const float y = static_cast<float>(box.y + box.height / 2);
  kit.move_to(x, y);
  EXPECT_EQ(kit.ui().focused_id("p"), "middle");
  kit.press(UiKey::down);
  ASSERT_EQ(kit.ui().focused_id("p"), "bottom");
  kit.ui().set_class("shifted", true);
  kit.frame();
  kit.move_to(x, y);
  EXPECT_TRUE(kit.element("top")->IsPseudoClassSet("hover"));
  EXPECT_EQ(kit.ui().focused_id("p"), "bottom");
  kit.move_to(x + 1, y);
  EXPECT_EQ(kit.ui().focused_id("p"), "top");
}

TEST_F(PageEventsTest, SoundNamesAreTheFourOfTheTable) {
  EXPECT_EQ(rmlui::sound_named("click"), UiSound::click);
  EXPECT_EQ(rmlui::sound_named("refused"), UiSound::refused);
  EXPECT_EQ(rmlui::sound_named("yes"), UiSound::yes);
  EXPECT_EQ(rmlui::sound_named("no"), UiSound::no);
  EXPECT_EQ(rmlui::sound_named("Click"), std::nullopt);
  EXPECT_EQ(rmlui::sound_named(""), std::nullopt);
}

TEST_F(PageEventsTest, RightAndMiddlePressesUseTheirActions) {
  ASSERT_TRUE(kit.hover("b", "first"));
  forget();
  // No "alternate-action": nothing, not even a sound.
  ASSERT_TRUE(kit.click("b", "first", 1));
  EXPECT_EQ(actions(), Actions{});
  EXPECT_EQ(sounds(), Sounds{});
  ASSERT_TRUE(kit.hover("b", "second"));
  forget();
  ASSERT_TRUE(kit.click("b", "second", 1));
  EXPECT_EQ(actions(), Actions{"second:alternate"});
  EXPECT_EQ(sounds(), Sounds{UiSound::yes});
  ASSERT_TRUE(kit.hover("b", "middle"));
  forget();
  // Always "click", whatever the element's "sound".
  ASSERT_TRUE(kit.click("b", "middle", 2));
  EXPECT_EQ(actions(), Actions{"middle:press"});
  EXPECT_EQ(sounds(), Sounds{UiSound::click});
  EXPECT_EQ(kit.ui().focused_id("b"), "middle");
}

TEST_F(PageEventsTest, AMiddlePressWithAnActionGoesNoFurther) {
  kit.ui().close_page("b");
  ASSERT_TRUE(kit.load("o", "overlay.rml", PageMode::overlay));
  const auto at = kit.centre("o", "toast");
  ASSERT_TRUE(at);
  kit.move_to(at->first, at->second);
  EXPECT_TRUE(kit.button(2, true, at->first, at->second));
  EXPECT_FALSE(kit.button(2, false, at->first, at->second));
  EXPECT_FALSE(kit.button(0, true, at->first, at->second));
  EXPECT_EQ(actions(), Actions{"toast:middle"});
}

TEST_F(PageEventsTest, StepsSwallowTheirKeys) {
  focus("stepper");
  kit.press(UiKey::left);
  EXPECT_EQ(actions(), Actions{});
  EXPECT_EQ(sounds(), Sounds{});
  EXPECT_EQ(kit.ui().focused_id("b"), "stepper");
  kit.press(UiKey::right);
  EXPECT_EQ(actions(), Actions{"step:right"});
  EXPECT_EQ(sounds(), Sounds{UiSound::click});
  EXPECT_EQ(kit.ui().focused_id("b"), "stepper");
}

TEST_F(PageEventsTest, ReturnOnAButtonSoundsAtTheKeyAndActsAtTheClick) {
  focus("first");
  kit.key(UiKey::enter, true);
  EXPECT_EQ(sounds(), Sounds{UiSound::click});
  EXPECT_EQ(actions(), Actions{"tab:first"});
  kit.key(UiKey::enter, false);
  focus("second");
  kit.press(UiKey::space);
  EXPECT_EQ(sounds(), Sounds{UiSound::yes});
  EXPECT_EQ(actions(), Actions{"tab:second"});
}

TEST_F(PageEventsTest, AHeldKeyPressesOnceAndAMultiLineFieldTypesItsRepeats) {
  // Held for 5 s at 25 repeats a second.
  for (const UiKey key : {UiKey::enter, UiKey::space}) {
    focus("first");
    kit.key(key, true);
    for (int repeat = 0; repeat < 125; ++repeat) kit.key(key, true, true);
    kit.key(key, false);
    EXPECT_EQ(actions(), Actions{"tab:first"}) << static_cast<int>(key);
    EXPECT_EQ(sounds(), Sounds{UiSound::click}) << static_cast<int>(key);
  }
  focus("keep");
  kit.type("hi");
  kit.key(UiKey::enter, true);
  for (int repeat = 0; repeat < 10; ++repeat) kit.key(UiKey::enter, true, true);
  kit.key(UiKey::enter, false);
  EXPECT_EQ(actions(), Actions{"keep:send:hi"});
  focus("notes");
  kit.type("a");
  kit.key(UiKey::enter, true);
  kit.key(UiKey::enter, true, true);
  kit.key(UiKey::enter, true, true);
  kit.key(UiKey::enter, false);
  EXPECT_EQ(value_of("notes"), "a\n\n\n");
}

TEST_F(PageEventsTest, AnUnknownSoundIsLoggedAndQueuesNothing) {
  LogCapture log;
  focus("odd-sound");
  kit.press(UiKey::enter);
  EXPECT_EQ(sounds(), Sounds{});
  EXPECT_TRUE(log.has("warning|a page names the sound trumpet, which is none")) << log.text();
}

TEST_F(PageEventsTest, TypingSendsTheWholeValueAtEveryChange) {
  ASSERT_TRUE(kit.click("b", "say"));
  EXPECT_EQ(sounds(), Sounds{});  // focusing a text field makes no sound
  EXPECT_TRUE(kit.ui().text_focused());
  forget();
  kit.type("a");
  kit.type("b");
  kit.type("c");
  EXPECT_EQ(actions(), (Actions{"lobby:say:a", "lobby:say:ab", "lobby:say:abc"}));
  kit.press(UiKey::backspace);
  EXPECT_EQ(actions(), Actions{"lobby:say:ab"});
  EXPECT_EQ(sounds(), Sounds{});
}

TEST_F(PageEventsTest, EnterSendsAFieldOnceAndEmptiesItUnlessItKeeps) {
  focus("chat");
  kit.type("hello");
  EXPECT_EQ(actions(), Actions{});  // no "action" on it
  kit.press(UiKey::enter);
  EXPECT_EQ(actions(), Actions{"chat:send:hello"});
  EXPECT_EQ(value_of("chat"), "");
  kit.press(UiKey::enter);
  EXPECT_EQ(actions(), Actions{});
  focus("keep");
  kit.type("hi");
  kit.press(UiKey::enter);
  EXPECT_EQ(actions(), Actions{"keep:send:hi"});
  EXPECT_EQ(value_of("keep"), "hi");
}

TEST_F(PageEventsTest, AFocusMoveSoundsBeforeTheInputsOtherSounds) {
  focus("first");
  kit.press(UiKey::down);
  EXPECT_EQ(kit.ui().focused_id("b"), "second");
  EXPECT_EQ(sounds(), Sounds{UiSound::soft_click});
  focus("first");
  ASSERT_TRUE(kit.click("b", "second"));
  EXPECT_EQ(sounds(), (Sounds{UiSound::soft_click, UiSound::yes}));
  EXPECT_EQ(actions(), Actions{"tab:second"});
  // No sound when the focus doesn't move, or moves into a text field.
  ASSERT_TRUE(kit.click("b", "second"));
  EXPECT_EQ(sounds(), Sounds{UiSound::yes});
  ASSERT_TRUE(kit.click("b", "say"));
  EXPECT_EQ(sounds(), Sounds{});
}

TEST_F(PageEventsTest, FocusShowsSetModelValuesOrSayWhyNot) {
  LogCapture log;
  focus("bad-shows");
  EXPECT_TRUE(log.has("warning|a page's focus-shows a=b.c names no model's value")) << log.text();
  focus("missing-shows");
  EXPECT_TRUE(log.has("warning|a page's focus-shows replays.nothing=1 sets nothing: the data model replays has no "
                      "value nothing"))
      << log.text();
  ASSERT_TRUE(kit.ui().focus("b", "shows"));
  EXPECT_EQ(kit.ui().take_shown(), (std::vector<rmlui::ShownValue>{{"replays", "lit", "x=y.z"}}));
  // The value is set: setting it again changes nothing.
  const int before = kit.evaluations("replays");
  EXPECT_TRUE(kit.ui().set_model_value("replays", "lit", std::string("x=y.z")));
  ASSERT_TRUE(kit.ui().focus("b", "first"));
  EXPECT_EQ(kit.ui().take_shown(), (std::vector<rmlui::ShownValue>{{"replays", "lit", "off"}}));
  EXPECT_EQ(kit.evaluations("replays"), before);
}

TEST_F(PageEventsTest, AFocusedAncestorWithFocusLightsIsLit) {
  Rml::Element* row = kit.element("row");
  EXPECT_TRUE(row->IsClassSet("lit"));  // "first" has the focus
  focus("stepper");
  EXPECT_FALSE(row->IsClassSet("lit"));
  focus("middle");
  EXPECT_TRUE(row->IsClassSet("lit"));
}

TEST_F(PageEventsTest, HintKeysUseTheHintButtonsAndInFieldOnlyInAField) {
  focus("first");
  kit.press(UiKey::f5);
  EXPECT_EQ(actions(), Actions{"hint:extra"});
  EXPECT_EQ(sounds(), Sounds{UiSound::click});
  kit.press(UiKey::f6);
  EXPECT_EQ(actions(), Actions{"hint:alternate"});
  EXPECT_EQ(sounds(), Sounds{UiSound::refused});
  EXPECT_EQ(kit.ui().focused_id("b"), "first");
  // A text field has the focus: only buttons with "in-field" work.
  focus("say");
  kit.press(UiKey::f7);
  EXPECT_EQ(actions(), Actions{});
  kit.ui().close_page("b");
  ASSERT_TRUE(kit.load("f", "in_field.rml"));
  ASSERT_TRUE(kit.ui().text_focused());
  forget();
  kit.press(UiKey::f7);
  EXPECT_EQ(actions(), Actions{"hint:menu"});
  kit.press(UiKey::f5);
  EXPECT_EQ(actions(), Actions{});
  EXPECT_TRUE(kit.ui().text_focused());
}

// A hint shows only where its keys act on the focus, read from what carries
// the keys out: Left Right where the focus steps a value, a hint button
// with "acts-on" (and its key) only on a control of that class.
TEST_F(PageEventsTest, AHintShowsAndActsOnlyWhereItsKeysActOnTheFocus) {
  ASSERT_TRUE(kit.load("h", "acting_hints.rml"));
  kit.frame();
  forget();
  const auto shown = [&](std::string_view id) { return kit.element(id)->IsVisible(true); };
  struct Case {
    const char* focus;
    bool steps;
    bool names;
  };
  for (const Case& c : {Case{"plain", false, false}, Case{"stepper", true, false}, Case{"off-stepper", false, false},
                        Case{"slider", true, false}, Case{"named", false, true}, Case{"other", false, false}}) {
    SCOPED_TRACE(c.focus);
    ASSERT_TRUE(kit.ui().focus("h", c.focus));
    kit.frame();
    forget();
    EXPECT_EQ(shown("step-hint"), c.steps);
    EXPECT_EQ(shown("name-hint"), c.names);
    kit.press(UiKey::f5);
    EXPECT_EQ(actions(), c.names ? Actions{"hint:name"} : Actions{});
  }
}

TEST_F(PageEventsTest, HoverMovesTheFocusAndAnArrowBringsBackWhatThePointerTook) {
  ASSERT_TRUE(kit.hover("b", "second"));
  EXPECT_EQ(kit.ui().focused_id("b"), "second");
  // Never into a text field: the focus leaves with the pointer.
  ASSERT_TRUE(kit.hover("b", "say"));
  EXPECT_EQ(kit.ui().focused_id("b"), "");
  EXPECT_FALSE(kit.ui().text_focused());
  kit.press(UiKey::down);
  EXPECT_EQ(kit.ui().focused_id("b"), "second");
  kit.press(UiKey::down);
  EXPECT_EQ(kit.ui().focused_id("b"), "middle");
}

TEST_F(PageEventsTest, TheCaretGoesToTheEnd) {
  focus("say");
  kit.type("hello");
  kit.press(UiKey::home);
  auto* say = dynamic_cast<Rml::ElementFormControlInput*>(kit.element("say"));
  int caret = -1;
  say->GetSelection(nullptr, &caret, nullptr);
  ASSERT_EQ(caret, 0);
  kit.ui().caret_to_end();
  kit.ui().update();
  say->GetSelection(nullptr, &caret, nullptr);
  EXPECT_EQ(caret, 5);
}

TEST_F(PageEventsTest, SlidersSendTheirNewValueByKeyAndByDrag) {
  focus("volume");
  kit.press(UiKey::right);
  EXPECT_EQ(actions(), Actions{"settings:volume:55"});
  kit.press(UiKey::left);
  kit.press(UiKey::left);
  EXPECT_EQ(actions(), (Actions{"settings:volume:50", "settings:volume:45"}));
  EXPECT_EQ(sounds(), Sounds{});
  const auto box = kit.ui().element_box("b", "volume");
  ASSERT_TRUE(box);
  const float y = static_cast<float>(box->y) + static_cast<float>(box->height) / 2;
  kit.move_to(static_cast<float>(box->x) + 1, y);
  kit.button(0, true, static_cast<float>(box->x) + 1, y);
  kit.move_to(static_cast<float>(box->x + box->width) - 1, y);
  kit.button(0, false, static_cast<float>(box->x + box->width) - 1, y);
  EXPECT_EQ(actions(), (Actions{"settings:volume:0", "settings:volume:100"}));
  EXPECT_EQ(kit.element("volume")->GetAttribute<std::string>("value", ""), "100");
}

}  // namespace
}  // namespace pvr::test
