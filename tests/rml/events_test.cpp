/// @file events_test.cpp Events through documents: the three phases, keys,
/// the pointer, the focus and its navigation, and scrolling.
#include <gtest/gtest.h>

#include "rml/event_recorder.h"
#include "rml/toolkit_fixture.h"

namespace pvr::test {
namespace {

using Rml::Input::KeyIdentifier;

class EventsTest : public ToolkitTest {
 protected:
  bool key(KeyIdentifier k, int modifiers = 0) {
    const bool unused = context->ProcessKeyDown(k, modifiers);
    context->ProcessKeyUp(k, modifiers);
    context->Update();
    return unused;
  }
  std::string focused() const {
    Rml::Element* e = context->GetFocusElement();
    return e == nullptr ? "(none)" : e->GetId();
  }
  // Listeners outlive the documents, which the fixture's tear-down destroys.
  EventRecorder recorder;
  std::vector<std::unique_ptr<Rml::EventListener>> listeners;
  static constexpr const char* kButtons =
      "button { display: block; tab-index: auto; height: 20px; width: 100px; } ";
};

TEST_F(EventsTest, PhasesRunCaptureTargetBubbleAndStopPropagationEndsThem) {
  auto* document = show_body(kButtons, "<div id='outer'><button id='b'>go</button></div>");
  struct Named : Rml::EventListener {
    Named(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
    void ProcessEvent(Rml::Event& e) override {
      log_.push_back(name_ + ":" + std::to_string(static_cast<int>(e.GetPhase())));
      if (name_ == stop) e.StopPropagation();
    }
    std::vector<std::string>& log_;
    std::string name_;
    std::string stop;
  };
  std::vector<std::string> log;
  const auto named = [&](const char* name) -> Named& {
    listeners.push_back(std::make_unique<Named>(log, name));
    return static_cast<Named&>(*listeners.back());
  };
  Named& doc_capture = named("doc-capture");
  Named& doc_bubble = named("doc-bubble");
  Named& outer = named("outer");
  Named& target = named("target");
  document->AddEventListener("keydown", &doc_capture, true);
  document->AddEventListener("keydown", &doc_bubble);
  document->GetElementById("outer")->AddEventListener("keydown", &outer);
  document->GetElementById("b")->AddEventListener("keydown", &target);
  ASSERT_TRUE(document->GetElementById("b")->Focus());
  EXPECT_TRUE(key(Rml::Input::KI_Q));
  EXPECT_EQ(log, (std::vector<std::string>{"doc-capture:1", "target:2", "outer:4", "doc-bubble:4"}));

  // A capture listener that stops the key keeps it from the target, and the
  // toolkit's own handling (here Tab moving the focus) doesn't happen.
  log.clear();
  doc_capture.stop = "doc-capture";
  EXPECT_FALSE(key(Rml::Input::KI_TAB));
  EXPECT_EQ(log, (std::vector<std::string>{"doc-capture:1"}));
  EXPECT_EQ(focused(), "b");

  // Removed listeners hear nothing.
  log.clear();
  document->RemoveEventListener("keydown", &doc_capture, true);
  document->GetElementById("b")->RemoveEventListener("keydown", &target);
  key(Rml::Input::KI_Q);
  EXPECT_EQ(log, (std::vector<std::string>{"outer:4", "doc-bubble:4"}));
}

TEST_F(EventsTest, ReturnAndSpaceClickAFocusedButtonAfterTheKey) {
  auto* document = show_body(kButtons, "<button id='b'>go</button>");
  recorder.listen(document, {"keydown", "click"});
  ASSERT_TRUE(document->GetElementById("b")->Focus(true));
  key(Rml::Input::KI_RETURN);
  key(Rml::Input::KI_SPACE);
  key(Rml::Input::KI_NUMPADENTER);
  key(Rml::Input::KI_Q);
  EXPECT_EQ(recorder.seen, (std::vector<std::string>{"keydown b", "click b", "keydown b", "click b", "keydown b",
                                                     "click b", "keydown b"}));
  EXPECT_EQ(recorder.events[0].parameters.at("key_identifier").Get<int>(), Rml::Input::KI_RETURN);
  // A keydown stopped by a listener gives no click.
  recorder.seen.clear();
  recorder.stops = "keydown";
  key(Rml::Input::KI_RETURN);
  EXPECT_EQ(recorder.seen, (std::vector<std::string>{"keydown b"}));
}

TEST_F(EventsTest, FocusMovesWithBlurAndFocusEventsAndCanBeRefused) {
  auto* document = show_body(kButtons + std::string(".gone { display: none; }"),
                             "<button id='a'/><button id='b' autofocus=''/><button id='c' class='gone'/>"
                             "<button id='d' disabled=''/>");
  // Show's automatic focus took the autofocus element.
  EXPECT_EQ(focused(), "b");
  EXPECT_TRUE(document->GetElementById("b")->IsPseudoClassSet("focus"));
  recorder.listen(document, {"focus", "blur"}, true);
  ASSERT_TRUE(document->GetElementById("a")->Focus(true));
  EXPECT_EQ(recorder.seen, (std::vector<std::string>{"blur b", "focus a"}));
  EXPECT_FALSE(document->GetElementById("b")->IsPseudoClassSet("focus"));
  EXPECT_TRUE(document->GetElementById("a")->IsPseudoClassSet("focus-visible"));
  EXPECT_FALSE(document->GetElementById("c")->Focus());
  EXPECT_FALSE(document->GetElementById("d")->Focus());
  EXPECT_EQ(focused(), "a");

  // A modal document keeps the focus until it closes; one shown without a
  // focus change leaves it where it is.
  auto* modal = context->LoadDocumentFromMemory("<rml><body><p id='m' style='tab-index: auto'>wait</p></body></rml>");
  modal->Show(Rml::ModalFlag::Modal, Rml::FocusFlag::Auto);
  EXPECT_EQ(context->GetFocusElement(), modal);
  EXPECT_FALSE(document->GetElementById("a")->Focus());
  auto* overlay = context->LoadDocumentFromMemory("<rml><body><p id='o'>toast</p></body></rml>");
  overlay->Show(Rml::ModalFlag::None, Rml::FocusFlag::None);
  EXPECT_EQ(context->GetFocusElement(), modal);
  modal->Close();
  EXPECT_EQ(context->GetFocusElement(), nullptr);
  EXPECT_TRUE(document->GetElementById("a")->Focus());
  // A hidden document takes no focus, and a shown one again with Keep gets
  // back what it had.
  document->Hide();
  EXPECT_FALSE(document->GetElementById("b")->Focus());
  document->Show(Rml::ModalFlag::None, Rml::FocusFlag::Keep);
  EXPECT_EQ(focused(), "a");
}

TEST_F(EventsTest, TabGoesInDocumentOrderAndWraps) {
  show_body(kButtons, "<button id='a'/><p id='plain'>x</p><div><button id='b'/></div><button id='c'/>");
  context->GetDocument(0)->GetElementById("a")->Focus();
  std::vector<std::string> order;
  for (int i = 0; i < 4; ++i) {
    key(Rml::Input::KI_TAB);
    order.push_back(focused());
  }
  key(Rml::Input::KI_TAB, Rml::Input::KM_SHIFT);
  order.push_back(focused());
  EXPECT_EQ(order, (std::vector<std::string>{"b", "c", "a", "b", "a"}));
  EXPECT_TRUE(context->GetFocusElement()->IsPseudoClassSet("focus-visible"));
}

TEST_F(EventsTest, SpatialNavigationObeysNavProperties) {
  // A grid of two rows of two, and one button far below.
  show_body(kButtons + std::string("div { display: flex; } #x { margin-top: 200px; }"),
            "<div><button id='a' style='nav-down: #x'/><button id='b'/></div>"
            "<div><button id='c' style='nav-down: none'/><button id='d' style='nav-left: auto; nav-up: auto'/></div>"
            "<button id='x' style='nav-up: auto'/>");
  struct Case {
    const char* from;
    KeyIdentifier key;
    const char* to;
  };
  const Case cases[] = {
      {"a", Rml::Input::KI_DOWN, "x"},   // an id
      {"c", Rml::Input::KI_DOWN, "c"},   // none
      {"b", Rml::Input::KI_DOWN, "b"},   // nav's default is none
      {"d", Rml::Input::KI_LEFT, "c"},   // auto: the nearest to the left
      {"d", Rml::Input::KI_UP, "b"},     // auto: straight up before diagonally
      {"x", Rml::Input::KI_UP, "c"},     // auto: the nearest row, then the nearest across
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(context->GetDocument(0)->GetElementById(c.from)->Focus());
    key(c.key);
    EXPECT_EQ(focused(), c.to) << c.from;
  }
  // An id that names nothing logs and keeps the focus.
  auto* a = context->GetDocument(0)->GetElementById("a");
  a->SetProperty("nav-down", "#nowhere");
  a->Focus();
  key(Rml::Input::KI_DOWN);
  EXPECT_EQ(focused(), "a");
  EXPECT_TRUE(system.logged("nowhere"));
}

// A narrow field at the left of a wide row's width lies straight below it:
// the arrows reach it before a row of the same width farther off.
TEST_F(EventsTest, SpatialNavigationTakesABoxAcrossFromItBeforeOneFartherOff) {
  show_body(kButtons + std::string("#wide, #low { width: 600px; } #narrow { margin-top: 10px; } "
                                   "#low { margin-top: 40px; } button { nav-up: auto; nav-down: auto; }"),
            "<button id='wide'/><button id='narrow'/><button id='low'/>");
  const std::pair<const char*, KeyIdentifier> moves[] = {{"wide", Rml::Input::KI_DOWN}, {"low", Rml::Input::KI_UP}};
  for (const auto& [from, k] : moves) {
    ASSERT_TRUE(context->GetDocument(0)->GetElementById(from)->Focus());
    key(k);
    EXPECT_EQ(focused(), "narrow") << from;
  }
}

TEST_F(EventsTest, PointerHoversPressesClicksAndSetsTheCursor) {
  struct Cursors : LogSystem {
    void SetMouseCursor(const Rml::String& name) override { names.push_back(name); }
    std::vector<std::string> names;
  } cursors;
  Rml::SetSystemInterface(&cursors);
  auto* document = show_body(kButtons + std::string("#b { cursor: pointer; } body { cursor: text; }"),
                             "<button id='a'/><button id='b'><span id='inner'>x</span></button>");
  frame();
  recorder.listen(document, {"mouseover", "mouseout", "mousedown", "click", "focus"});
  document->AddEventListener("focus", &recorder, true);
  EXPECT_TRUE(context->ProcessMouseMove(10, 10, 0));
  EXPECT_EQ(context->GetHoverElement()->GetId(), "a");
  context->ProcessMouseMove(5, 25, 0);
  EXPECT_TRUE(document->GetElementById("inner")->IsPseudoClassSet("hover") ||
              document->GetElementById("b")->IsPseudoClassSet("hover"));
  EXPECT_FALSE(document->GetElementById("a")->IsPseudoClassSet("hover"));
  context->ProcessMouseButtonDown(0, 0);
  context->ProcessMouseButtonUp(0, 0);
  // The press focused the button that holds the span (its navigation stop).
  EXPECT_EQ(focused(), "b");
  // A right press gives no click; a press and a release on different
  // elements neither.
  context->ProcessMouseButtonDown(1, 0);
  context->ProcessMouseButtonUp(1, 0);
  context->ProcessMouseButtonDown(0, 0);
  context->ProcessMouseMove(10, 300, 0);
  context->ProcessMouseButtonUp(0, 0);
  EXPECT_TRUE(context->ProcessMouseLeave());
  EXPECT_EQ(context->GetHoverElement(), nullptr);
  std::vector<std::string> types;
  for (const auto& e : recorder.events) types.push_back(e.type);
  EXPECT_EQ(types, (std::vector<std::string>{"mouseover", "mouseout", "mouseover", "focus", "mousedown", "click",
                                             "mousedown", "mousedown", "mouseout"}));
  EXPECT_EQ(recorder.events[4].parameters.at("button").Get<int>(), 0);
  EXPECT_EQ(recorder.events[6].parameters.at("button").Get<int>(), 1);
  // The body's cursor is inherited; below the body nothing is hovered.
  EXPECT_EQ(cursors.names, (std::vector<std::string>{"text", "pointer", ""}));
  Rml::SetSystemInterface(&system);
}

TEST_F(EventsTest, FocusingADeepRowScrollsItIntoViewAndTheWheelScrolls) {
  std::string rows;
  for (int i = 0; i < 300; ++i) rows += "<p id='row-" + std::to_string(i) + "'>row</p>";
  auto* document = show_body("#list { display: block; height: 200px; overflow-y: auto; } "
                             "p { display: block; height: 20px; tab-index: auto; }",
                             "<div id='list'>" + rows + "</div><p id='after'>after</p>");
  Rml::Element* list = document->GetElementById("list");
  EXPECT_FLOAT_EQ(list->GetScrollHeight(), 6000.0f);
  EXPECT_FLOAT_EQ(list->GetClientHeight(), 200.0f);
  Rml::Element* row = document->GetElementById("row-250");
  ASSERT_TRUE(row->Focus(true));
  row->ScrollIntoView({Rml::ScrollAlignment::CenterIfNeeded, Rml::ScrollAlignment::Nearest,
                       Rml::ScrollBehavior::Instant, Rml::ScrollParentage::All});
  // Centred: row 250 starts at 5000, so the list scrolls to 5000 + 10 - 100.
  EXPECT_FLOAT_EQ(list->GetScrollTop(), 4910.0f);
  const float top = row->GetAbsoluteTop() - list->GetAbsoluteTop();
  EXPECT_FLOAT_EQ(top, 90.0f);
  // Once in view, centring only when needed leaves it.
  row->ScrollIntoView({Rml::ScrollAlignment::CenterIfNeeded});
  EXPECT_FLOAT_EQ(list->GetScrollTop(), 4910.0f);
  // Arrow navigation to the next row scrolls to the nearest edge.
  for (int i = 0; i < 5; ++i) {
    row->SetProperty("nav-down", "auto");
    key(Rml::Input::KI_DOWN);
    row = context->GetFocusElement();
  }
  EXPECT_EQ(focused(), "row-255");
  // Row 255 ends at 5120, past the view's end at 5110: the list moves by 10.
  EXPECT_FLOAT_EQ(list->GetScrollTop(), 4920.0f);
  // The pointer over the list hit-tests the scrolled rows.
  frame();
  EXPECT_TRUE(context->ProcessMouseMove(10, 5, 0));
  EXPECT_EQ(context->GetHoverElement()->GetId(), "row-246");
  EXPECT_FALSE(context->ProcessMouseWheel({0, 1}, 0));
  EXPECT_GT(list->GetScrollTop(), 4920.0f);
  // The row the wheel brought under the unmoved pointer is hovered.
  ASSERT_NE(context->GetHoverElement(), nullptr);
  const std::string hovered = context->GetHoverElement()->GetId();
  EXPECT_NE(hovered, "row-246");
  EXPECT_TRUE(hovered.starts_with("row-")) << hovered;
  // Scrolling never passes the ends; a wheel that moves nothing is unused.
  list->SetScrollTop(1e9f);
  EXPECT_FLOAT_EQ(list->GetScrollTop(), 5800.0f);
  EXPECT_TRUE(context->ProcessMouseWheel({0, 1}, 0));
  list->SetScrollTop(-5);
  EXPECT_FLOAT_EQ(list->GetScrollTop(), 0.0f);
  // The painter draws the rows shifted by the scroll.
  list->SetScrollTop(100);
  render.clear();
  frame();
  EXPECT_FALSE(render.draws.empty());
}

}  // namespace
}  // namespace pvr::test
