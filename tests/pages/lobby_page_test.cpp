/// @file lobby_page_test.cpp The lobby page document with the lobby model
/// the application adds, refreshed from views: a player row that takes the
/// focus tells the help panel what it is, peers' texts show as the very
/// characters they wrote, and the round break shows its banner and pips.
#include <gtest/gtest.h>

#include <string>

#include "app/lobby_page/lobby_page.h"
#include "app/lobby_page/lobby_views.h"
#include "pages/support/page_kit.h"
#include "rml/core.h"
#include "support/log_capture.h"

namespace pvr::test {
namespace {

// Drives the lobby page through one PageKit per test. The fixture loads the document first; show()
// then hands a scene's view to the application's own show_lobby_page and runs a frame, and the
// tests read texts, boxes and set values back from the laid-out page. The kit and the shown
// contents belong to the fixture, which googletest makes anew for each test, so no scene carries
// over. The document is looked up by its MenuPage number, so the table must keep the order of that
// enumeration.
const PageDocument& lobby_document() { return page_documents()[static_cast<std::size_t>(app::MenuPage::lobby)]; }

class LobbyPage : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests can use the page without
  // checking the load again.
  void SetUp() override {
    ASSERT_EQ(kit.error(), "");
    ASSERT_TRUE(kit.load(lobby_document()).has_value());
  }
  // The frame comes last because the tests read texts and boxes straight after this call.
  void show(const LobbyScene& scene) {
    app::show_lobby_page(kit.ui(), scene.view(), shown);
    kit.headless().frame();
  }
  // An unknown id gives "(none)", so a text check fails with a readable message instead of reading
  // through a null element.
  std::string text_of(std::string_view id) {
    Rml::Element* element = kit.headless().element(id);
    return element != nullptr ? element->GetInnerText() : "(none)";
  }
  std::string all_text() { return kit.headless().element("tab-game")->GetOwnerDocument()->GetInnerText(); }
  PageKit kit;
  rmlui::ModelContents shown;
};

TEST_F(LobbyPage, APlayerRowThatTakesTheFocusSetsAbout) {
  show(host_with_alice_scene());
  // The result is dropped: the values checked below are to come from the focus move, not from the
  // first showing of the scene.
  kit.ui().take_shown();
  ASSERT_TRUE(kit.ui().focus("menu", "player-1"));
  kit.headless().frame();
  const auto set = kit.ui().take_shown();
  EXPECT_NE(std::find(set.begin(), set.end(), rmlui::ShownValue{"lobby", "about", "guest"}), set.end());
  ASSERT_TRUE(kit.ui().focus("menu", "player-0"));
  kit.headless().frame();
  const auto again = kit.ui().take_shown();
  EXPECT_NE(std::find(again.begin(), again.end(), rmlui::ShownValue{"lobby", "about", "player"}), again.end());
}

TEST_F(LobbyPage, AFullChatWrapsItsLongLinesWholeAndScrollsToItsNewest) {
  LobbyScene scene = host_with_alice_scene();
  const std::string long_line =
      "a line that goes on past the end of one row of the lobby's chat, so that it wraps onto the next";
  // The long lines go behind those the scene already has, so with n lines before, the newest is
  // chat-line-(n + 11).
  for (int i = 0; i < 12; ++i) scene.chat.push_back({0, "Alice", "", long_line});
  show(scene);
  const std::string last = "chat-line-" + std::to_string(scene.chat.size() - 1);
  ASSERT_TRUE(kit.ui().scroll_to_end("menu", "lobby-chat"));
  // The boxes are read only after a frame has followed the scrolling.
  kit.headless().frame();
  const auto chat = kit.ui().element_box("menu", "lobby-chat");
  const auto short_line = kit.ui().element_border_box("menu", "chat-line-0");
  const auto newest = kit.ui().element_border_box("menu", last);
  ASSERT_TRUE(chat && short_line && newest);
  // Every line keeps its rows of 14 px type, a long one both: the chat
  // scrolls instead of squeezing them.
  EXPECT_GE(short_line->height, 14);
  EXPECT_GE(newest->height, 28);
  // The newest line must lie inside the chat's box, with one pixel to spare at the bottom: a chat
  // at y 100 and 200 high allows a lower edge up to 301.
  EXPECT_GE(newest->y, chat->y);
  EXPECT_LE(newest->y + newest->height, chat->y + chat->height + 1);
}

TEST_F(LobbyPage, TheFocusedSchemeSaysWhichSchemeTheGamePlays) {
  show(host_with_alice_scene());
  ASSERT_TRUE(kit.ui().focus("menu", "match-scheme"));
  kit.headless().frame();
  kit.headless().frame();
  EXPECT_NE(all_text().find("A game hosted here plays the built-in scheme it opened with"), std::string::npos);
}

TEST_F(LobbyPage, PeersTextsShowAsWritten) {
  LobbyScene scene = host_with_alice_scene();
  // Each of the three texts would come out changed if it were read as markup or as a binding: a
  // tag, double braces around a real field's name, an ampersand.
  scene.players[1].name = "<b>x</b>";
  scene.chat = {{0, "Alice", "", "{{about}}"}};
  scene.teams[1].team_name = "Owls & Larks";
  // The capture starts after the page has loaded, so it holds only what showing this scene logs.
  LogCapture log;
  show(scene);
  EXPECT_NE(text_of("player-1").find("<b>x</b>"), std::string::npos) << text_of("player-1");
  EXPECT_NE(text_of("team-1").find("Owls & Larks"), std::string::npos) << text_of("team-1");
  EXPECT_NE(all_text().find("{{about}}"), std::string::npos);
  EXPECT_EQ(log.text(), "");
}

TEST_F(LobbyPage, ARoundBreakShowsItsBannerAndStandings) {
  LogCapture log;
  show(round_break_scene());
  const std::string page = all_text();
  EXPECT_NE(page.find("Red won round 1"), std::string::npos) << page;
  EXPECT_NE(page.find("Round 2 next"), std::string::npos);
  EXPECT_NE(page.find("Waiting for Carl to come back"), std::string::npos);
  EXPECT_NE(text_of("team-0").find("1 win"), std::string::npos) << text_of("team-0");
  EXPECT_EQ(log.text(), "");
}

}  // namespace
}  // namespace pvr::test
