/// @file join_page_test.cpp The Join a game page document with the join
/// model the application pushes: peers' game names, hosts, countries and
/// rooms' topics show as the very characters they sent, never as markup.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/online_pages/join_page.h"
#include "app/online_pages/page_surface.h"
#include "pages/support/page_kit.h"
#include "rml/core.h"
#include "support/log_capture.h"

namespace pvr::test {
namespace {

TEST(JoinPageDocument, PeersTextsShowAsWritten) {
  PageKit kit;
  ASSERT_EQ(kit.error(), "");
  const auto document = std::find_if(page_documents().begin(), page_documents().end(),
                                     [](const PageDocument& d) { return d.page == app::MenuPage::join_game; });
  ASSERT_NE(document, page_documents().end());
  ASSERT_TRUE(kit.load(*document).has_value());

  wormnet::GameRow game;
  // Each text would lose characters if it were taken as page source: a tag would vanish from the
  // inner text, and the braces would be read as a binding to the model's rows.
  game.name = "<div>";
  game.host = "{{rows}}";
  game.country = "<b>x</b>";
  game.local = true;
  game.address = "127.0.0.1";
  game.port = 17011;
  const std::vector<wormnet::GameRow> local = {game};
  const std::vector<wormnet::RoomRow> rooms = {{"#Room", "Owls & <i>Larks</i>", 1, {}, true, "#Room"}};
  app::UiSurface surface(kit.ui());
  rmlui::ModelContents given;
  // Capturing starts before the push, so that complaints raised while the rows are built or laid
  // out reach the check at the end.
  LogCapture log;
  app::push_join_model(surface, app::JoinView{local, rooms, {}, std::nullopt}, given);
  // The frame brings the pushed fields into the document; the rows are looked up only after it.
  kit.headless().frame();
  // A missing element gives "(none)", so the search fails with a readable message instead of
  // following a null pointer.
  const auto text_of = [&](std::string_view id) {
    Rml::Element* element = kit.headless().element(id);
    return element != nullptr ? element->GetInnerText() : std::string("(none)");
  };
  // Games and rooms share one numbering: the game is row 1 and the room row 2, so changing the
  // pushed lists can move these ids.
  const std::string row = text_of(app::row_id(1));
  EXPECT_NE(row.find("<div>"), std::string::npos) << row;
  EXPECT_NE(row.find("{{rows}}"), std::string::npos) << row;
  EXPECT_NE(row.find("<b>x</b>"), std::string::npos) << row;
  const std::string room = text_of(app::row_id(2));
  EXPECT_NE(room.find("Owls & <i>Larks</i>"), std::string::npos) << room;
  EXPECT_EQ(log.text(), "");
}

}  // namespace
}  // namespace pvr::test
