/// @file idle_lobby_test.cpp The idle hosted game hands the lobby page its
/// view: the page shows a closed game with nobody in it.
#include <gtest/gtest.h>

#include <string>

#include "app/lobby_games.h"
#include "pages/support/page_kit.h"
#include "rml/context.h"
#include "rml/element_document.h"

namespace pvr::test {
namespace {

TEST(IdleLobby, TheIdleHostedGameShowsAClosedGame) {
  PageKit kit;
  ASSERT_EQ(kit.error(), "");
  app::HostGame host({}, true);
  host.refresh_lobby(kit.ui());
  ASSERT_TRUE(kit.load(page_documents()[static_cast<std::size_t>(app::MenuPage::lobby)]).has_value());
  kit.headless().frame();
  Rml::Context& context = kit.headless().context();
  const std::string text = context.GetDocument(context.GetNumDocuments() - 1)->GetInnerText();
  EXPECT_NE(text.find("Closed."), std::string::npos) << text;
  EXPECT_NE(text.find("Back to Host a game"), std::string::npos);
  EXPECT_EQ(text.find("Alice"), std::string::npos);
}

}  // namespace
}  // namespace pvr::test
