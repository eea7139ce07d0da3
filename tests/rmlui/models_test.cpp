/// @file models_test.cpp Data models through the interface layer: adding,
/// setting only what changed, reading rows past the end and list sizes,
/// and every misuse refused without a change.
#include <gtest/gtest.h>

#include "rmlui/support/headless_ui.h"
#include "support/log_capture.h"

namespace pvr::test {
namespace {

using rmlui::ModelContents;
using rmlui::ModelRow;
using rmlui::ModelValue;
using Rows = std::vector<ModelRow>;

// Exercises data models from the program's side and from the page's side. Every test starts with
// the model "replays" in place, because a page binds to a model when it is loaded. Values set
// through the interface can be read back at once, while the page follows at the next kit.frame().
// Tests compare the text of page elements, the captured log and the count of evaluations, which
// shows whether a call caused any work.
Rows three_rows() {
  return {{{"name", std::string("a")}, {"on", true}},
          {{"name", std::string("b")}, {"on", false}},
          {{"name", std::string("c")}, {"on", true}}};
}

// Built afresh on every call, so a test can hand over equal contents that are separate objects
// from those the model was given.
ModelContents replays() {
  return {{"lit", std::string("first")}, {"shown", true}, {"rows", three_rows()}, {"empty", Rows{}}};
}

class UiModels : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kit.started()) << kit.start_error();
    ASSERT_TRUE(kit.ui().add_model("replays", replays()));
  }
  // A missing element gives "(none)", which keeps it apart from an element whose text is empty.
  std::string text_of(std::string_view id) {
    Rml::Element* e = kit.element(id);
    return e == nullptr ? "(none)" : e->GetInnerText();
  }
  HeadlessUi kit;
};

TEST_F(UiModels, PagesReadValuesRowsPastTheEndAndSizes) {
  LogCapture log;
  ASSERT_TRUE(kit.load("m", "model.rml"));
  EXPECT_EQ(text_of("lit"), "first");
  EXPECT_TRUE(kit.element("shown")->IsVisible());
  // The page writes each row's name, then + if the row is on and - if it is off.
  EXPECT_EQ(text_of("list"), "a+b-c+");
  // The list has three rows: reading past its end gives empty text, and the log check below shows
  // that it isn't worth a warning.
  EXPECT_EQ(text_of("fifth"), "[]");
  EXPECT_EQ(text_of("count"), "3 0");
  EXPECT_EQ(log.text(), "");
  ASSERT_TRUE(kit.ui().set_model_value("replays", "shown", false));
  ASSERT_TRUE(kit.ui().set_model_value("replays", "lit", std::string("second")));
  Rows rows = three_rows();
  rows.pop_back();
  rows[0]["name"] = std::string("z");
  ASSERT_TRUE(kit.ui().set_model_value("replays", "rows", rows));
  // Reading gives what was set last, and nothing for an unknown name.
  ASSERT_NE(kit.ui().model_value("replays", "rows"), nullptr);
  EXPECT_EQ(*kit.ui().model_value("replays", "rows"), ModelValue(rows));
  // Still before the next frame: the model already answers with the new values, although the page
  // hasn't been updated.
  EXPECT_EQ(*kit.ui().model_value("replays", "shown"), ModelValue(false));
  EXPECT_EQ(kit.ui().model_value("replays", "nothing"), nullptr);
  EXPECT_EQ(kit.ui().model_value("nothing", "lit"), nullptr);
  kit.frame();
  EXPECT_EQ(text_of("lit"), "second");
  EXPECT_FALSE(kit.element("shown")->IsVisible());
  EXPECT_EQ(text_of("list"), "z+b-");
  EXPECT_EQ(text_of("count"), "2 0");
  EXPECT_EQ(log.text(), "");
}

TEST_F(UiModels, AnotherNameUnderAListIsLogged) {
  LogCapture log;
  ASSERT_TRUE(kit.load("l", "list_name.rml"));
  EXPECT_TRUE(log.has("warning|a page reads length of a list, which has rows and a size")) << log.text();
}

TEST_F(UiModels, SettingWhatAValueHoldsEvaluatesNothing) {
  ASSERT_TRUE(kit.load("m", "model.rml"));
  kit.frame();
  // Taken after a settled frame, so that the evaluations of loading the page aren't counted
  // against the calls below.
  const int before = kit.evaluations("replays");
  ASSERT_GT(before, 0);
  // These values equal the held ones but are new objects, so the model has to compare contents,
  // rows included, to see that nothing changed.
  for (const auto& [name, value] : replays()) {
    ASSERT_TRUE(kit.ui().set_model_value("replays", name, value)) << name;
  }
  kit.frame();
  EXPECT_EQ(kit.evaluations("replays"), before);
  // A change evaluates the views of that value only.
  ASSERT_TRUE(kit.ui().set_model_value("replays", "lit", std::string("other")));
  kit.frame();
  EXPECT_EQ(kit.evaluations("replays"), before + 1);
}

TEST_F(UiModels, MisuseGivesItsErrorAndChangesNothing) {
  ASSERT_TRUE(kit.load("m", "model.rml"));
  struct Case {
    const char* model;
    const char* value;
    ModelValue set;
    const char* error;
  };
  // In the last two cases a valid field comes before the bad one, in an earlier row or in the same
  // row. All names must therefore be checked before anything is stored: the list has to read
  // "a+b-c+" afterwards, without a trace of "q".
  const Case cases[] = {
      {"nothing", "lit", std::string("x"), "no data model nothing"},
      {"replays", "nothing", std::string("x"), "the data model replays has no value nothing"},
      {"replays", "lit", true, "the data model replays's value lit is of another type"},
      {"replays", "shown", std::string("yes"), "the data model replays's value shown is of another type"},
      {"replays", "rows", false, "the data model replays's value rows is of another type"},
      {"replays", "rows", Rows{{{"1a", true}}}, "RmlUi can't name a field 1a in the rows of rows in the data model replays"},
      {"replays", "rows", Rows{{{"name", std::string("q")}}, {{"", true}}},
       "RmlUi can't name a field  in the rows of rows in the data model replays"},
      {"replays", "rows", Rows{{{"a_1", true}, {"b-c", true}}},
       "RmlUi can't name a field b-c in the rows of rows in the data model replays"},
  };
  const int before = kit.evaluations("replays");
  for (const Case& c : cases) {
    const auto result = kit.ui().set_model_value(c.model, c.value, c.set);
    ASSERT_FALSE(result) << c.error;
    EXPECT_EQ(result.error(), c.error);
  }
  kit.frame();
  EXPECT_EQ(kit.evaluations("replays"), before);
  EXPECT_EQ(*kit.ui().model_value("replays", "lit"), ModelValue(std::string("first")));
  EXPECT_EQ(text_of("lit"), "first");
  EXPECT_EQ(text_of("list"), "a+b-c+");
  // A name of letters, digits and '_' that starts with a letter is a name.
  ASSERT_TRUE(kit.ui().set_model_value("replays", "rows", Rows{{{"a_1", true}, {"name", std::string("n")}}}));
  kit.frame();
  // The row has no field "on", and the page shows it as off.
  EXPECT_EQ(text_of("list"), "n-");
}

TEST_F(UiModels, AFailedAddLeavesNoModel) {
  struct Case {
    const char* name;
    ModelContents contents;
    const char* error;
  };
  const Case cases[] = {
      {"replays", {{"x", true}}, "a data model replays is there already"},
      {"bad", {{"rows", Rows{{{"1a", true}}}}}, "RmlUi can't name a field 1a in the rows of rows in the data model bad"},
      {"bad", {{"rows", Rows{{{"", true}}}}}, "RmlUi can't name a field  in the rows of rows in the data model bad"},
      {"bad", {{"ok", true}, {"not a name", true}}, "RmlUi can't name a value not a name in the data model bad"},
      {"", {{"ok", true}}, "RmlUi made no data model "},
  };
  // Three cases use the name "bad" in turn. Had one left its model behind, the next would fail
  // with "is there already" instead of its own error.
  for (const Case& c : cases) {
    const auto result = kit.ui().add_model(c.name, c.contents);
    ASSERT_FALSE(result) << c.error;
    EXPECT_EQ(result.error(), c.error);
  }
  // No model "bad" stayed: it is added afresh, and nothing of the refused ones is in it.
  EXPECT_EQ(kit.ui().set_model_value("bad", "ok", true).error(), "no data model bad");
  ASSERT_TRUE(kit.ui().add_model("bad", {{"ok", true}, {"rows", Rows{{{"a_1", true}}}}}));
  EXPECT_TRUE(kit.ui().set_model_value("bad", "ok", false));
  // The refused second add of "replays" must not have merged its value x into the existing model.
  EXPECT_EQ(kit.ui().set_model_value("replays", "x", true).error(), "the data model replays has no value x");
}

// Loading succeeds and the frame runs although the bindings lead nowhere; the element stays empty
// and the log gets a warning.
TEST_F(UiModels, BindingsToNothingAndLoopsOverTextsAreWarningsOnly) {
  LogCapture log;
  ASSERT_TRUE(kit.load("u", "unbound.rml"));
  kit.frame();
  EXPECT_EQ(text_of("nothing"), "");
  EXPECT_NE(log.text().find("warning|RmlUi: "), std::string::npos) << log.text();
}

}  // namespace
}  // namespace pvr::test
