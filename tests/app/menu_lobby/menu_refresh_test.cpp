/// @file menu_refresh_test.cpp A page's data set on its models before its
/// document opens, and its title line after: the scheme pages show the
/// menu's scheme and their own title line when they open.
#include <gtest/gtest.h>

#include "app/scheme_pages/scheme_rules.h"
#include "rml/context.h"
#include "rml/element_document.h"
#include "scripted_lobby.h"

namespace pvr::test {
namespace {

using app::MenuPage;

class MenuRefresh : public MenuOnKit {
 protected:
  /// The text of the document the menu shows.
  std::string shown_text() {
    Rml::Context& context = kit.headless().context();
    std::string text;
    for (int i = 0; i < context.GetNumDocuments(); ++i) text += context.GetDocument(i)->GetInnerText();
    return text;
  }
};

TEST_F(MenuRefresh, TheSchemePagesOpenWithTheirTitleLine) {
  menu->run_action("game:play", ui());
  ASSERT_EQ(menu->page(), MenuPage::match_setup);
  // The kit's title line is Match setup's until a scheme page shows its own.
  menu->run_action("match:rules", ui());
  ASSERT_EQ(menu->page(), MenuPage::scheme_rules);
  ui().update();
  const std::string rules = shown_text();
  for (const auto& group : app::rule_group_table()) EXPECT_NE(rules.find(group.title), std::string::npos) << group.title;
  EXPECT_EQ(rules.find("TEAMS"), std::string::npos);

  menu->run_action("match:weapons", ui());
  ASSERT_EQ(menu->page(), MenuPage::scheme_weapons);
  ui().update();
  const std::string weapons = shown_text();
  EXPECT_NE(weapons.find("WEAPONS"), std::string::npos);
  EXPECT_NE(weapons.find(app::rule_group_table()[0].title), std::string::npos);
}

}  // namespace
}  // namespace pvr::test
