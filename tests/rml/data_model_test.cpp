/// @file data_model_test.cpp Data models and the bindings of documents:
/// interpolation, conditions, loops, classes, attributes, properties and
/// values, what a dirty variable re-evaluates, and bad expressions.
#include <gtest/gtest.h>

#include <map>

#include "rml/data_expression.h"
#include "rml/toolkit_fixture.h"

namespace pvr::test {
namespace {

using Row = std::map<std::string, std::string, std::less<>>;

/// Rows of named texts: a row past the end reads every field as "".
struct FieldDefinition : Rml::VariableDefinition {
  FieldDefinition() : VariableDefinition(Rml::DataVariableType::Scalar) {}
  // A null pointer stands for a field of a row that isn't there. Returning true makes the empty
  // text a normal value and not a failed read.
  bool Get(void* ptr, Rml::Variant& v) override {
    v = ptr == nullptr ? std::string() : *static_cast<std::string*>(ptr);
    return true;
  }
};
struct RowDefinition : Rml::VariableDefinition {
  RowDefinition() : VariableDefinition(Rml::DataVariableType::Struct) {}
  // A missing row hands its null pointer on, so each name in it reads as an empty text. In a row
  // that exists, an unknown name gives an empty variable instead, which counts as a failed lookup.
  Rml::DataVariable Child(void* ptr, const Rml::DataAddressEntry& a) override {
    if (ptr == nullptr) return {&fields, nullptr};
    auto& row = *static_cast<Row*>(ptr);
    const auto found = row.find(a.name);
    return found == row.end() ? Rml::DataVariable() : Rml::DataVariable(&fields, &found->second);
  }
  FieldDefinition fields;
};
struct RowsDefinition : Rml::VariableDefinition {
  RowsDefinition() : VariableDefinition(Rml::DataVariableType::Array) {}
  int Size(void* ptr) override { return static_cast<int>(static_cast<std::vector<Row>*>(ptr)->size()); }
  // A negative index means the entry was reached by name, and "size" is the one name a list knows.
  // Another name, such as rows.other, gives an empty variable. An index past the end still gives a
  // row, with a null pointer that RowDefinition turns into empty texts.
  Rml::DataVariable Child(void* ptr, const Rml::DataAddressEntry& a) override {
    auto& rows = *static_cast<std::vector<Row>*>(ptr);
    if (a.index < 0) return a.name == "size" ? Rml::MakeLiteralIntVariable(Size(ptr)) : Rml::DataVariable();
    if (a.index >= static_cast<int>(rows.size())) return {&row, nullptr};
    return {&row, &rows[static_cast<std::size_t>(a.index)]};
  }
  // The variables returned by Child point at this member, so the definition has to stay in place
  // for as long as they are used.
  RowDefinition row;
};

class DataModelTest : public ToolkitTest {
 protected:
  // The base class has to run first, because it sets up the context in which the model is created.
  void SetUp() override {
    ToolkitTest::SetUp();
    auto constructor = context->CreateDataModel("m");
    ASSERT_TRUE(constructor);
    handle = constructor.GetModelHandle();
    // Each call of the bound function adds to a counter, which lets a test see how often a view
    // really read the variable.
    ASSERT_TRUE(constructor.BindFunc("title", [this](Rml::Variant& v) {
      ++title_reads;
      v = title;
    }));
    ASSERT_TRUE(constructor.BindFunc("flag", [this](Rml::Variant& v) {
      ++flag_reads;
      v = flag;
    }));
    ASSERT_TRUE(constructor.BindFunc("count", [this](Rml::Variant& v) { v = count; }));
    // The model gets the address of rows, so a test changes the list directly and then marks it
    // dirty.
    ASSERT_TRUE(constructor.BindCustomDataVariable("rows", Rml::DataVariable(&rows_definition, &rows)));
    // Taken and bad names are refused.
    EXPECT_FALSE(constructor.BindFunc("title", [](Rml::Variant&) {}));
    EXPECT_FALSE(constructor.BindFunc("2x", [](Rml::Variant&) {}));
    EXPECT_FALSE(context->CreateDataModel("m"));
    // Drops anything the refused calls above logged, so that a test sees only its own messages.
    system.problems.clear();
    system.lines.clear();
  }
  // The body goes into the markup unescaped, inside an element that names model m, so bindings in
  // it can use the variables bound in SetUp.
  Rml::ElementDocument* show_model(const std::string& body) {
    return show("<rml><head><style>p { display: block; }</style></head><body data-model='m'>" + body +
                "</body></rml>");
  }
  // An element that isn't found gives "(none)", so a check that expects an empty text fails
  // instead of passing by accident.
  std::string text_of(Rml::ElementDocument* document, const char* id) {
    Rml::Element* e = document->GetElementById(id);
    return e == nullptr ? "(none)" : e->GetInnerText();
  }

  Rml::DataModelHandle handle;
  std::string title = "Title";
  bool flag = true;
  int count = 3;
  std::vector<Row> rows{{{"name", "one"}}, {{"name", "two"}}};
  RowsDefinition rows_definition;
  int title_reads = 0;
  int flag_reads = 0;
};

TEST_F(DataModelTest, BindingsShowTheModel) {
  auto* document = show_model(
      "<p id='t'>[{{ title }}] of {{ count + 1 }}</p>"
      "<p id='if' data-if='flag && count > 2'>shown</p>"
      "<p id='cls' data-class-on='!flag' data-attr-action=\"'go:' + count\" data-style-nav-down=\"flag ? '#t' : 'none'\"/>"
      "<p id='expr'>{{ count == 3 ? 'three' : 'other' }} {{ title != 'Title' || count >= 4 }} {{ (1 + 2) + 'x' }}</p>"
      "<div id='list'><p data-for='row, i : rows' id='row'>{{ i }}={{ row.name }}</p></div>"
      "<p id='size'>{{ rows.size }} {{ rows[5].name }}|</p>"
      "<input id='field' type='text' data-value='title'/>");
  context->Update();
  // With count at 3, count + 1 gives 4. The brackets around the title show that the text outside
  // the braces is kept as written.
  EXPECT_EQ(text_of(document, "t"), "[Title] of 4");
  EXPECT_NE(document->GetElementById("if")->GetComputedValues().display(), Rml::Style::Display::None);
  Rml::Element* cls = document->GetElementById("cls");
  EXPECT_FALSE(cls->IsClassSet("on"));
  EXPECT_EQ(cls->GetAttribute<std::string>("action", ""), "go:3");
  EXPECT_EQ(cls->GetComputedValues().nav_down().id, "t");
  // The first part picks 'three', the second is false because both of its sides are, and the third
  // adds 1 + 2 before joining the text, which gives 3x and not 12x.
  EXPECT_EQ(text_of(document, "expr"), "three false 3x");
  // The loop's index starts at 0, and the template element adds no text of its own to the list.
  EXPECT_EQ(text_of(document, "list"), "0=one1=two");
  // A row past the end reads as an empty text.
  EXPECT_EQ(text_of(document, "size"), "2 |");
  EXPECT_EQ(document->GetElementById("field")->GetAttribute<std::string>("value", ""), "Title");

  flag = false;
  rows.push_back({{"name", "three"}});
  // Changing the member isn't enough: the views are evaluated again only once their variable is
  // marked dirty.
  handle.DirtyVariable("flag");
  handle.DirtyVariable("rows");
  context->Update();
  EXPECT_EQ(document->GetElementById("if")->GetComputedValues().display(), Rml::Style::Display::None);
  EXPECT_TRUE(cls->IsClassSet("on"));
  EXPECT_EQ(cls->GetComputedValues().nav_down().type, Rml::Style::Nav::Type::None);
  EXPECT_EQ(text_of(document, "list"), "0=one1=two2=three");
  // With the first row gone, "two" moves to index 0 and is renamed, so the remaining elements must
  // show new indices and new texts. The third element has to go.
  rows.erase(rows.begin());
  rows[0]["name"] = "2nd";
  handle.DirtyVariable("rows");
  context->Update();
  EXPECT_EQ(text_of(document, "list"), "0=2nd1=three");
  EXPECT_EQ(text_of(document, "size"), "2 |");
  // Neither the read of rows[5] nor the list getting shorter may log a complaint, since both are
  // normal use.
  for (const auto& line : system.lines) EXPECT_EQ(line.find("data model"), std::string::npos) << line;
  for (const auto& line : system.lines) EXPECT_EQ(line.find("binding"), std::string::npos) << line;
}

TEST_F(DataModelTest, InterpolatedValuesArePlainText) {
  // The value holds a tag, a binding and an entity, and each would change the result if the value
  // were parsed as markup or interpolated a second time.
  title = "<b>{{ count }}</b> & &amp;";
  auto* document = show_model("<p id='t'>{{ title }}</p>");
  context->Update();
  EXPECT_EQ(text_of(document, "t"), "<b>{{ count }}</b> & &amp;");
  // One child, the text itself, proves that the tag in the title made no element.
  EXPECT_EQ(document->GetElementById("t")->GetNumChildren(), 1);
}

TEST_F(DataModelTest, DirtyVariableReevaluatesOnlyTheViewsThatReadIt) {
  auto* document = show_model("<p id='t'>{{ title }}</p><p id='f' data-if='flag'>x</p>");
  context->Update();
  EXPECT_EQ(title_reads, 1);
  EXPECT_EQ(flag_reads, 1);
  title = "New";
  handle.DirtyVariable("title");
  // The mark lasts until the next update, and marking one variable leaves the others alone.
  EXPECT_TRUE(handle.IsVariableDirty("title"));
  EXPECT_FALSE(handle.IsVariableDirty("flag"));
  context->Update();
  EXPECT_EQ(text_of(document, "t"), "New");
  EXPECT_EQ(title_reads, 2);
  EXPECT_EQ(flag_reads, 1);
  // An update with nothing dirty evaluates nothing.
  context->Update();
  // Title was read twice and flag once, so the sum stays at 3. Marking everything dirty then adds
  // one read of each and gives 5.
  EXPECT_EQ(title_reads + flag_reads, 3);
  handle.DirtyAllVariables();
  context->Update();
  EXPECT_EQ(title_reads + flag_reads, 5);
}

TEST_F(DataModelTest, MalformedBindingsLogAndShowNothing) {
  // Most of these break the grammar, such as a missing operand, bracket, quote or closing braces.
  // The last two can be parsed but name something the model doesn't have.
  const char* bad[] = {"{{ count + }}", "{{ (count }}", "{{ 'open }}", "{{ count ? 1 }}", "{{ a. }}",
                       "{{ rows[ }}", "{{ # }}", "{{ count", "{{ nowhere.deep }}", "{{ rows.other }}"};
  for (const char* text : bad) {
    system.problems.clear();
    auto* document = show_model(std::string("<p id='t'>") + text + "</p><p id='c' data-if='count +'>x</p>");
    context->Update();
    EXPECT_FALSE(system.problems.empty()) << text;
    EXPECT_EQ(text_of(document, "t"), "") << text;
    // A condition that can't be parsed hides its element instead of showing it.
    EXPECT_EQ(document->GetElementById("c")->GetComputedValues().display(), Rml::Style::Display::None);
    document->Close();
  }
  // A loop that names no list hides its template.
  show_model("<p id='row' data-for='row : '>x</p>");
  context->Update();
  EXPECT_TRUE(system.logged("row : "));
}

TEST_F(DataModelTest, ModelsAreRemovedAndDocumentsNamingNoneLog) {
  EXPECT_TRUE(context->RemoveDataModel("m"));
  EXPECT_FALSE(context->RemoveDataModel("m"));
  EXPECT_FALSE(context->GetDataModel("m"));
  show_model("<p>{{ title }}</p>");
  // No update runs before this check, so the message comes from showing the document itself.
  EXPECT_TRUE(system.logged("there is no data model m"));
}

TEST(DataExpression, ParsesAndEvaluatesOperators) {
  struct Case {
    const char* text;
    const char* value;
  };
  // Plus adds two numbers but joins as soon as one side is text, so 'a' + 1 gives a1. In the
  // nested choice the inner one belongs to the outer true branch: true leads to "false ? 1 : 2",
  // which gives 2.
  const Case cases[] = {
      {"1 + 2", "3"},        {"'a' + 1", "a1"},          {"1 < 2 && 2 <= 2", "true"}, {"!(1 == 1) || 3 > 4", "false"},
      {"2 >= 3 ? 'y' : 'n'", "n"}, {"true ? false ? 1 : 2 : 3", "2"}, {"'b' > 'a'", "true"}, {"1.5 + 1", "2.5"},
      {"-2 + 1", "-1"},      {"!0", "true"},             {"'x' != 'x'", "false"},
  };
  for (const auto& c : cases) {
    auto parsed = Rml::Data::parse_expression(c.text);
    ASSERT_TRUE(parsed) << c.text << ": " << parsed.error();
    // The cases use literals only, so the lookup can return an empty variable for any address.
    const auto value = Rml::Data::evaluate(*parsed, [](const Rml::Data::Address&) { return Rml::DataVariable(); });
    EXPECT_EQ(value.Get<std::string>(""), c.value) << c.text;
  }
  // Deep nesting is refused, not recursed into without end.
  EXPECT_FALSE(Rml::Data::parse_expression(std::string(1000, '(') + "1" + std::string(1000, ')')));
  // A chain of ! nests without any parentheses, so the depth limit has to count these operators as
  // well.
  EXPECT_FALSE(Rml::Data::parse_expression(std::string(1000, '!') + "1"));
}

}  // namespace
}  // namespace pvr::test
