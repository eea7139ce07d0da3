/// @file form_test.cpp Text fields and range sliders: typing, the editing
/// keys, the clipboard, limits, masking, selections, line breaks, and
/// sliders moved by keys and by dragging.
#include <gtest/gtest.h>

#include "rml/event_recorder.h"
#include "rml/element_state.h"
#include "rml/toolkit_fixture.h"

namespace pvr::test {
namespace {

using namespace Rml::Input;

struct EditingSystem : LogSystem {
  void SetClipboardText(const Rml::String& text) override { clipboard = text; }
  void GetClipboardText(Rml::String& text) override { text = clipboard; }
  void ActivateKeyboard(Rml::Vector2f, float) override { ++activations; }
  void DeactivateKeyboard() override { ++deactivations; }
  std::string clipboard;
  int activations = 0;
  int deactivations = 0;
};

class FormTest : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    Rml::SetSystemInterface(&editing);
  }
  void TearDown() override {
    Rml::SetSystemInterface(&system);
    ToolkitTest::TearDown();
  }
  Rml::ElementFormControlInput* field(const std::string& markup) {
    document = show_body("input, textarea { width: 200px; height: 20px; } button { display: block; tab-index: auto; }",
                         markup + "<button id='after'/>");
    recorder.listen(document, {"change", "click"});
    auto* input = dynamic_cast<Rml::ElementFormControlInput*>(document->GetElementById("f"));
    EXPECT_NE(input, nullptr);
    EXPECT_TRUE(input->Focus());
    return input;
  }
  void key(KeyIdentifier k, int modifiers = 0) {
    context->ProcessKeyDown(k, modifiers);
    context->ProcessKeyUp(k, modifiers);
  }
  std::vector<std::string> changes() {
    std::vector<std::string> out;
    for (const auto& e : recorder.events) {
      if (e.type != "change") continue;
      const auto linebreak = e.parameters.find("linebreak");
      out.push_back(e.parameters.at("value").Get<std::string>() +
                    (linebreak != e.parameters.end() && linebreak->second.Get<bool>() ? "|" : ""));
    }
    recorder.events.clear();
    return out;
  }
  std::string shown(Rml::Element* e) { return e->GetInnerText(); }

  EditingSystem editing;
  EventRecorder recorder;
  Rml::ElementDocument* document = nullptr;
};

TEST_F(FormTest, TypingChangesTheValueOneChangeAPress) {
  auto* f = field("<input id='f' type='text'/>");
  EXPECT_EQ(editing.activations, 1);
  for (const char* c : {"a", "b", "c"}) context->ProcessTextInput(c);
  EXPECT_EQ(changes(), (std::vector<std::string>{"a", "ab", "abc"}));
  EXPECT_EQ(f->GetValue(), "abc");
  EXPECT_EQ(f->GetAttribute<std::string>("value", ""), "abc");
  EXPECT_EQ(shown(f), "abc");
  // Enter sends a line break without changing the value; Space types and
  // neither clicks.
  key(KI_RETURN);
  context->ProcessTextInput("\n");
  key(KI_SPACE);
  context->ProcessTextInput(" ");
  EXPECT_EQ(changes(), (std::vector<std::string>{"abc|", "abc "}));
  // The editing keys.
  key(KI_BACK);             // "abc"
  key(KI_LEFT);             // caret after "ab"
  key(KI_BACK);             // "ac"
  key(KI_HOME);
  key(KI_DELETE);           // "c"
  context->ProcessTextInput("\xC3\xA9");  // "éc"
  key(KI_RIGHT);
  key(KI_LEFT, KM_SHIFT);   // "c" selected
  context->ProcessTextInput("d");  // "éd"
  EXPECT_EQ(changes(), (std::vector<std::string>{"abc", "ac", "c", "\xC3\xA9" "c", "\xC3\xA9" "d"}));
  int start = -1, end = -1;
  f->GetSelection(&start, &end, nullptr);
  EXPECT_EQ(start, 2);  // in characters
  EXPECT_EQ(end, 2);
  // Keys that edit nothing change nothing; no click ever came.
  key(KI_DELETE);
  key(KI_RIGHT);
  EXPECT_TRUE(changes().empty());
  for (const auto& line : recorder.seen) EXPECT_EQ(line.rfind("click", 0), std::string::npos);
  // Tab leaves the field, which stops text input.
  key(KI_TAB);
  EXPECT_EQ(context->GetFocusElement()->GetId(), "after");
  EXPECT_EQ(editing.deactivations, 1);
}

TEST_F(FormTest, ClipboardSelectionAndLimits) {
  auto* f = field("<input id='f' maxlength='5' value='hello'/>");
  key(KI_A, KM_CTRL);
  key(KI_C, KM_CTRL);
  EXPECT_EQ(editing.clipboard, "hello");
  f->SetSelectionRange(1, 3);
  key(KI_X, KM_CTRL);
  EXPECT_EQ(editing.clipboard, "el");
  EXPECT_EQ(f->GetValue(), "hlo");
  // Pasting is cut to the room maxlength leaves.
  editing.clipboard = "WXYZ";
  key(KI_V, KM_CTRL);
  EXPECT_EQ(f->GetValue(), "hWXlo");
  EXPECT_EQ(changes(), (std::vector<std::string>{"hlo", "hWXlo"}));
  context->ProcessTextInput("!");
  EXPECT_TRUE(changes().empty());
  // A selection past the end puts the caret at the end.
  f->SetSelectionRange(99, 120);
  int start = 0, end = 0;
  std::string text = "x";
  f->GetSelection(&start, &end, &text);
  EXPECT_EQ(start, 5);
  EXPECT_EQ(end, 5);
  EXPECT_EQ(text, "");
  // A value set from outside is cut to maxlength too and sends no change.
  f->SetValue("abcdefgh");
  EXPECT_EQ(f->GetValue(), "abcde");
  EXPECT_TRUE(changes().empty());
}

TEST_F(FormTest, ThePointerPlacesTheCaret) {
  auto* f = field("<input id='f' value='abcdef'/>");
  frame();
  const Rml::Vector2f at = f->GetAbsoluteOffset();
  const auto press = [&](float x) {
    context->ProcessMouseMove(static_cast<int>(at.x + x), static_cast<int>(at.y + 5), 0);
    context->ProcessMouseButtonDown(0, 0);
    context->ProcessMouseButtonUp(0, 0);
  };
  press(0);
  context->ProcessTextInput("<");
  press(190);  // past the text's end
  context->ProcessTextInput(">");
  EXPECT_EQ(f->GetValue(), "<abcdef>");
  // Between the characters: somewhere inside, never at an end.
  press(20.0f);
  int start = 0;
  f->GetSelection(&start, nullptr, nullptr);
  EXPECT_GT(start, 0);
  EXPECT_LT(start, 8);
}

TEST_F(FormTest, TheCaretIsDrawnWhereTheFocusedFieldEdits) {
  auto* f = field("<textarea id='f'></textarea>");
  const auto vertices = [&] {
    render.clear();
    frame();
    std::size_t n = 0;
    for (const auto& d : render.draws) n += d.vertices;
    return n;
  };
  ASSERT_TRUE(f->caret_box());
  EXPECT_FLOAT_EQ(f->caret_box()->Left(), 0.0f);
  const std::size_t focused = vertices();
  context->ProcessTextInput("abc");
  frame();
  const float after_abc = f->caret_box()->Left();
  EXPECT_GT(after_abc, 0.0f);
  key(KI_LEFT);
  EXPECT_LT(f->caret_box()->Left(), after_abc);
  key(KI_END);
  context->ProcessTextInput("\nx");
  frame();
  EXPECT_FLOAT_EQ(f->caret_box()->Top(), f->GetComputedValues().line_height_pixels());
  // A selection over two lines has a box on each.
  EXPECT_TRUE(f->selection_boxes().empty());
  f->SetSelectionRange(1, 6);
  const auto boxes = f->selection_boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_GT(boxes[0].Left(), 0.0f);
  EXPECT_FLOAT_EQ(boxes[1].Left(), 0.0f);
  EXPECT_FLOAT_EQ(boxes[1].Top(), f->GetComputedValues().line_height_pixels());
  key(KI_TAB);
  EXPECT_FALSE(f->caret_box());
  EXPECT_TRUE(f->selection_boxes().empty());
  f->SetValue("");
  EXPECT_LT(vertices(), focused);
}

// A value set from outside (a program that empties the field) moves the
// drawn caret with it: the field's geometry is built again.
TEST_F(FormTest, AValueSetFromOutsideRedrawsTheCaret) {
  auto* f = field("<input id='f' type='text'/>");
  context->ProcessTextInput("Hill");
  frame();
  ASSERT_FALSE(f->state().geometry.empty());
  const auto drawn = f->state().geometry.front().handle;
  f->SetValue("");
  frame();
  EXPECT_FLOAT_EQ(f->caret_box()->Left(), 0.0f);
  ASSERT_FALSE(f->state().geometry.empty());
  EXPECT_NE(f->state().geometry.front().handle, drawn);
}

TEST_F(FormTest, PasswordsShowMaskedAndNeverCopy) {
  auto* f = field("<input id='f' type='password' value='s3cr'/>");
  EXPECT_EQ(shown(f), "****");
  EXPECT_EQ(f->GetValue(), "s3cr");
  key(KI_A, KM_CTRL);
  key(KI_C, KM_CTRL);
  key(KI_X, KM_CTRL);
  EXPECT_EQ(editing.clipboard, "");
  EXPECT_EQ(f->GetValue(), "s3cr");
}

TEST_F(FormTest, TextAreasStartFromTheirMarkupAndTypeLineBreaks) {
  auto* f = field("<textarea id='f'>one {{ two }}</textarea>");
  EXPECT_EQ(f->GetValue(), "one {{ two }}");
  f->SetSelectionRange(100, 100);
  key(KI_RETURN);  // the key alone types nothing
  context->ProcessTextInput("\n");
  context->ProcessTextInput("x");
  EXPECT_EQ(changes(), (std::vector<std::string>{"one {{ two }}\n|", "one {{ two }}\nx"}));
  EXPECT_EQ(shown(f), "one {{ two }}\nx");
}

TEST_F(FormTest, UpAndDownMoveBetweenTheLinesOfATextArea) {
  auto* f = field("<textarea id='f' style='nav-up: #after'>abcd\nx\n\xC3\xA9" "fgh</textarea>");
  f->SetSelectionRange(3, 3);  // "abc|d"
  struct Step {
    KeyIdentifier key;
    int caret;  // in characters; -1: the focus left the field
  };
  const Step steps[] = {{KI_DOWN, 6}, {KI_DOWN, 8}, {KI_RIGHT, 9}, {KI_UP, 6}, {KI_UP, 1}, {KI_UP, -1}};
  for (const auto& step : steps) {
    key(step.key);
    if (step.caret < 0) {
      EXPECT_EQ(context->GetFocusElement()->GetId(), "after");
      continue;
    }
    int caret = 0;
    f->GetSelection(nullptr, &caret, nullptr);
    EXPECT_EQ(caret, step.caret);
  }
}

TEST_F(FormTest, RangesStepByKeysAndFollowTheDrag) {
  auto* f = field("<input id='f' type='range' min='0' max='10' step='2' value='4'/>");
  key(KI_RIGHT);
  key(KI_RIGHT);
  key(KI_RIGHT);
  key(KI_RIGHT);  // at the end already
  key(KI_LEFT);
  EXPECT_EQ(changes(), (std::vector<std::string>{"6", "8", "10", "8"}));
  EXPECT_EQ(f->GetValue(), "8");
  // Press at the left quarter, drag to the right end, release.
  frame();
  const Rml::Vector2f at = f->GetAbsoluteOffset();
  context->ProcessMouseMove(static_cast<int>(at.x + 50), static_cast<int>(at.y + 5), 0);
  context->ProcessMouseButtonDown(0, 0);
  context->ProcessMouseMove(static_cast<int>(at.x + 400), static_cast<int>(at.y + 5), 0);
  context->ProcessMouseButtonUp(0, 0);
  EXPECT_EQ(changes(), (std::vector<std::string>{"2", "10"}));
  // Up and Down stay spatial navigation.
  EXPECT_EQ(context->GetFocusElement(), f);
}

}  // namespace
}  // namespace pvr::test
