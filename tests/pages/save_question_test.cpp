/// @file save_question_test.cpp The save windows' name fields: Enter sends
/// the name and keeps it in the field, so a window that then asks whether to
/// save over a saved file still shows it, its caret after it.
#include <gtest/gtest.h>

#include <string>

#include "controls/ui_input.h"
#include "pages/support/page_kit.h"
#include "rml/core.h"
#include "rml/element_form.h"
#include "rml/element_state.h"

namespace pvr::test {
namespace {

struct Case {
  app::MenuPage page;
  const char* model;
  const char* window_field;
  const char* name_field;
  const char* field_id;
};

TEST(SaveQuestion, TheNameFieldShowsItsNameAfterEnterAsksToSaveOver) {
  const Case cases[] = {
      {app::MenuPage::map_editor, "mapedit", "files_window", "files_name", "map-name"},
      {app::MenuPage::match_setup, "match", "scheme_window", "save_name", "scheme-name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field_id);
    PageKit kit({1280, 720}, Drawing::cpu);
    ASSERT_EQ(kit.error(), "");
    ASSERT_TRUE(kit.ui().set_model_value(c.model, c.window_field, std::string("save")));
    ASSERT_TRUE(kit.load(page_documents()[static_cast<std::size_t>(c.page)]).has_value());
    ASSERT_TRUE(kit.ui().focus("menu", c.field_id));
    kit.headless().frame();
    kit.ui().input(controls::ui_input::Text{"Hill"});
    // The program keeps the typed name in its model, as it does.
    ASSERT_TRUE(kit.ui().set_model_value(c.model, c.name_field, std::string("Hill")));
    kit.headless().frame();
    kit.ui().input(controls::ui_input::Key{controls::UiKey::enter, true});
    kit.ui().input(controls::ui_input::Key{controls::UiKey::enter, false});
    kit.headless().frame();
    const auto actions = kit.ui().take_actions();
    EXPECT_FALSE(actions.empty());
    auto* field = dynamic_cast<Rml::ElementFormControlInput*>(kit.headless().element(c.field_id));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetValue(), "Hill");
    ASSERT_EQ(field->GetNumChildren(), 1);
    Rml::Element* text = field->GetChild(0);
    EXPECT_EQ(static_cast<Rml::ElementText*>(text)->GetText(), "Hill");
    EXPECT_FALSE(text->state().geometry.empty());
  }
}

}  // namespace
}  // namespace pvr::test
