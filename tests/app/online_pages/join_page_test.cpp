/// @file join_page_test.cpp The Join a game page: its model from scripted
/// lists and from a list whose server can't be reached, the selection and
/// the focus kept on the same game while the list moves, the page's event
/// readers, and a quiet page that makes no call.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/online_pages/join_page.h"
#include "network/socket.h"
#include "recording_surface.h"
#include "support/log_capture.h"
#include "support/progress_wait.h"

namespace pvr::test {
namespace {

using app::JoinPage;
using wormnet::GameRow;
using wormnet::ListStatus;
using wormnet::RoomRow;

/// A list whose rows and status the test sets.
struct ScriptedList {
  std::vector<GameRow> local;
  std::vector<RoomRow> rooms;
  // The status a test gets unless it sets one, which is why untouched lists read "Connecting to
  // WormNET…".
  ListStatus status = ListStatus::connecting;
  bool busy = false;
  std::int64_t retry_at = 0;
  std::int64_t read_at = -1;
  std::string client_text;
  std::int32_t refused_status = 0;
  wormnet::LanProblem lan_problem = wormnet::LanProblem::none;
  // Counts the page's steps of the list, so a test can tell that a hidden, idle page took none.
  int updates = 0;
  int restarts = 0;
};

// Gives the page a view of a list the test owns. It holds a reference, so a test can change the
// list after the page has made its source, and a source made later sees the same list.
class ScriptedSource final : public app::JoinSource {
 public:
  explicit ScriptedSource(ScriptedList& list) : list_(list) {}
  // The rows are copied here, the local games first and then each room's in order. A changed game
  // or room therefore reaches rows() at the next update, while the other readers look straight at
  // the list.
  void update(std::int64_t) override {
    ++list_.updates;
    rows_ = list_.local;
    for (const auto& room : list_.rooms) rows_.insert(rows_.end(), room.games.begin(), room.games.end());
  }
  void restart(std::int64_t) override { ++list_.restarts; }
  bool busy() const override { return list_.busy; }
  std::int64_t retry_at() const override { return list_.retry_at; }
  std::int64_t read_at() const override { return list_.read_at; }
  ListStatus status() const override { return list_.status; }
  const std::string& client_text() const override { return list_.client_text; }
  const std::vector<RoomRow>& rooms() const override { return list_.rooms; }
  const std::vector<GameRow>& rows() const override { return rows_; }
  std::size_t local_count() const override { return list_.local.size(); }
  std::int32_t refused_status() const override { return list_.refused_status; }
  wormnet::LanProblem lan_problem() const override { return list_.lan_problem; }

 private:
  ScriptedList& list_;
  std::vector<GameRow> rows_;
};

// Host and address are the same for each game made here, so games of one name differ by port
// alone.
GameRow local_game(std::string name, std::uint16_t port) {
  GameRow game;
  game.name = std::move(name);
  game.host = "Host";
  game.local = true;
  game.address = "127.0.0.1";
  game.port = port;
  return game;
}

// The search of the local network is off, so the test that runs the page on its own list doesn't
// depend on games found around it.
wormnet::JoinListConfig config_of(std::string host, std::uint16_t port = 80) {
  wormnet::JoinListConfig config;
  config.wormnet_host = std::move(host);
  config.wormnet_port = port;
  config.find_lan_games = false;
  return config;
}

// A missing name or a value of another type throws here, which fails the test instead of passing
// as an empty text.
std::string field(const rmlui::ModelRow& row, const char* name) { return std::get<std::string>(row.at(name)); }
bool flag(const rmlui::ModelRow& row, const char* name) { return std::get<bool>(row.at(name)); }

class JoinPageTest : public ::testing::Test {
 protected:
  // The factory uses list and made, which are initialised after page, so it may run only once the
  // fixture is complete. The tests reach it through the page's update.
  JoinPage page{config_of("127.0.0.1"), [this](const wormnet::JoinListConfig&) {
                  ++made;
                  return std::make_unique<ScriptedSource>(list);
                }};
  ScriptedList list;
  RecordingSurface surface;
  int made = 0;
};

TEST_F(JoinPageTest, StartsWithTheLocalNetworksHeaderAlone) {
  // The model is built from an empty view with no page or source. Its one row is a header that is
  // both the first and the last row.
  const auto model = app::join_model({});
  const auto& rows = std::get<std::vector<rmlui::ModelRow>>(model.at("rows"));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(flag(rows[0], "head"));
  EXPECT_TRUE(flag(rows[0], "local"));
  EXPECT_TRUE(flag(rows[0], "first"));
  EXPECT_TRUE(flag(rows[0], "last"));
  EXPECT_EQ(field(rows[0], "title"), "Local network");
  EXPECT_EQ(field(rows[0], "empty_note"), "No games on your local network right now.");
  EXPECT_EQ(std::get<std::string>(model.at("status")), "Connecting to WormNET\u2026");
  EXPECT_EQ(std::get<std::string>(model.at("help")), "Up and down move through the rooms and their games.");
  EXPECT_EQ(std::get<std::string>(model.at("dot")), "waiting");
  EXPECT_EQ(std::get<std::string>(model.at("join_up")), "#join-row-0");
}

TEST_F(JoinPageTest, ALocalNetworkThatCantBeSearchedSaysWhy) {
  LogCapture log;
  list.lan_problem = wormnet::LanProblem::no_route;
  page.update(surface, true, 0);
  const std::string why =
      "Your local network can't be searched: this computer has no network route to send the search on.";
  ASSERT_EQ(surface.rows().size(), 1u);
  EXPECT_EQ(field(surface.rows()[0], "empty_note"), why);
  // The problem is the same as a turn ago, so this update must add no second line to the log; the
  // count below checks that.
  page.update(surface, true, 1);
  const auto lines = log.lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "info|the local network can't be searched: "
                       "this computer has no network route to send the search on"),
            1)
      << log.text();

  // Another problem replaces the note in the same header, and its end brings the usual note back
  // and is logged as well.
  list.lan_problem = wormnet::LanProblem::not_sent;
  page.update(surface, true, 2);
  EXPECT_EQ(field(surface.rows()[0], "empty_note"),
            "Your local network can't be searched: this computer doesn't let the search out.");
  list.lan_problem = wormnet::LanProblem::none;
  page.update(surface, true, 3);
  EXPECT_EQ(field(surface.rows()[0], "empty_note"), "No games on your local network right now.");
  EXPECT_TRUE(log.has("info|the local network can be searched again"));
}

TEST_F(JoinPageTest, StatusTextsOfReadAndRefusedLists) {
  LogCapture log;
  list.status = ListStatus::read;
  list.read_at = 10'000;
  // 15'500 less 10'000 is 5'500 ms, shown as 5 s: the age is rounded down.
  page.update(surface, true, 15'500);
  EXPECT_TRUE(log.has("info|the games to join are read from 127.0.0.1"));
  EXPECT_EQ(surface.text("read_note"), "Read 5 s ago");
  EXPECT_EQ(surface.text("status"), "127.0.0.1");
  EXPECT_EQ(surface.text("dot"), "up");
  EXPECT_EQ(surface.text("tray_note"), "");

  list.status = ListStatus::refused_with_words;
  // The server's words reach the surface with their markup characters unchanged; the model doesn't
  // escape them.
  list.client_text = "<b>Not today</b>";
  page.update(surface, true, 15'500);
  EXPECT_EQ(surface.text("status"), "<b>Not today</b>");
  list.client_text.clear();
  page.update(surface, true, 15'500);
  EXPECT_EQ(surface.text("status"), "WormNET refused this connection.");
  // The status is still refused_with_words here: with no words to show, a request status other
  // than 0 is told in place of the general refusal.
  list.refused_status = 400;
  page.update(surface, true, 15'500);
  EXPECT_EQ(surface.text("status"), "The WormNET server refused the request (400).");
  // refused_status is still 400, yet the text now follows the new status, so the number counts
  // only where the status is a refusal.
  list.status = ListStatus::lists_failed;
  page.update(surface, true, 15'500);
  EXPECT_EQ(surface.text("status"), "The games couldn't be listed.");
  EXPECT_EQ(surface.text("dot"), "down");
  list.status = ListStatus::nick_refused;
  // The name appears in the status text. Should the page make its source anew for it, the new one
  // reads the same list and so the same status.
  page.set_player_name("Bob");
  page.update(surface, true, 15'500);
  EXPECT_EQ(surface.text("status"), "WormNET didn't accept the name Bob.");
}

TEST(JoinPageList, AFailedPassCountsDownToTheNextWithoutShowingZero) {
  // A server that takes the connection and never answers: each pass runs
  // until its time limit.
  auto listener = network::open_listening({0x7F000001, 0});
  // The listener asked for port 0, which lets the system pick a free one, so the port to connect
  // to is read back from it below.
  ASSERT_TRUE(listener);
  LogCapture log;
  // No factory is passed, so the page makes its own list and this test goes through a real
  // connection.
  JoinPage page(config_of("127.0.0.1", listener->local_endpoint()->port));
  RecordingSurface surface;
  page.update(surface, true, 1'000);
  EXPECT_EQ(surface.text("dot"), "waiting");
  // The page takes its time from the caller, so the test can name the moment of the time limit
  // instead of waiting for it.
  const std::int64_t failed_at = 1'000 + wormnet::WormnetClient::kPassTimeLimit;
  // The update is repeated at one fixed time until the failure shows. Keeping the time still makes
  // the countdown below exact: the next pass is due at failed_at + 60'000.
  ASSERT_TRUE(eventually([&] {
    page.update(surface, true, failed_at);
    return surface.text("dot") == "down";
  }));
  EXPECT_EQ(surface.text("read_hint"), "Try again now");
  EXPECT_EQ(surface.text("status"), "Can't reach WormNET.");
  EXPECT_EQ(surface.text("tray_note"),
            "Games on your local network still show up here. Games from WormNET appear as soon as the server answers.");
  EXPECT_EQ(surface.text("read_note"), "Trying again in 60 s");
  EXPECT_TRUE(log.has("info|the games to join were read, 0 listed: Can't reach WormNET."));
  // 60'000 less 59'001 leaves 999 ms, rounded up to 1 s. Rounding down would show 0 s here.
  page.update(surface, true, failed_at + 59'001);
  EXPECT_EQ(surface.text("read_note"), "Trying again in 1 s");
  // Nothing is left to count, so the note changes its wording rather than say 0 s.
  page.update(surface, true, failed_at + 60'000);
  EXPECT_EQ(surface.text("read_note"), "Trying again\u2026");
}

TEST_F(JoinPageTest, OneLocalGameTakesTheFocusFromTheTab) {
  // The name looks like markup and a data binding; it must come out in the row and the help as the
  // same plain text.
  list.local = {local_game("<div>{{rows}}", 17011)};
  page.update(surface, true, 0);
  const auto& rows = surface.rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(flag(rows[0], "first"));
  EXPECT_EQ(field(rows[0], "empty_note"), "");
  EXPECT_TRUE(flag(rows[1], "last"));
  EXPECT_EQ(field(rows[1], "name"), "<div>{{rows}}");
  EXPECT_EQ(field(rows[1], "host"), "Hosted by Host");
  // The page appeared with the focus on its tab: the game takes it.
  EXPECT_EQ(surface.focused, "join-row-1");
  EXPECT_EQ(surface.text("place_note"), "1 of 1");
  EXPECT_EQ(surface.text("help"), "<div>{{rows}} is a game on your local network.");
  EXPECT_EQ(surface.text("join_action"), "join:game:1");
  EXPECT_TRUE(surface.flag("can_join"));
  // Rows count the headers too: row 0 is the local network's header and row 1 its first game.
  EXPECT_EQ(page.game_at(1)->port, 17011);
  EXPECT_FALSE(page.game_at(0));
  // The outer optional says that the row is a header, the inner one names its room. The local
  // network is a header without a room, so the outer is set and the inner is empty.
  EXPECT_EQ(page.room_at(0), std::optional<std::optional<std::string>>(std::optional<std::string>()));

  // On a header the place note counts the games below it, where on a game it gave the position
  // among them.
  page.select(0);
  page.update(surface, true, 0);
  EXPECT_EQ(surface.text("place_note"), "1 game");
  EXPECT_EQ(surface.text("help"), "Games on your local network.");
  EXPECT_TRUE(surface.flag("host_hint"));
}

TEST_F(JoinPageTest, RoomHeadersCountTheirPlayers) {
  RoomRow one{"#One", "Topic", 1, {}, true, "#One"};
  // A room named in the game's 8-bit text: shown in UTF-8, hosted in by its
  // own bytes.
  RoomRow none{"#Zürich", "", 0, {}, false, "#Z\xFCrich"};
  // With the local network's header at row 0, the two rooms are rows 1 and 2.
  list.rooms = {one, none};
  page.update(surface, true, 0);
  const auto& rows = surface.rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(field(rows[1], "players"), "1 player");
  // Both rooms list no games; the flag after the games tells a room that was read and is empty
  // from one that couldn't be read.
  EXPECT_EQ(field(rows[1], "empty_note"), "No games in this room right now.");
  EXPECT_EQ(field(rows[2], "title"), "#Zürich");
  EXPECT_EQ(field(rows[2], "players"), "0 players");
  EXPECT_EQ(field(rows[2], "empty_note"), "This room's games couldn't be read.");
  page.select(1);
  page.update(surface, true, 0);
  EXPECT_EQ(surface.text("help"), "#One: Topic");
  EXPECT_EQ(page.room_at(2), std::optional<std::optional<std::string>>(std::string("#Z\xFCrich")));
}

TEST_F(JoinPageTest, FocusFollowsTheRememberedGame) {
  // Shown with no games: the focus stays on the tab.
  page.update(surface, true, 0);
  EXPECT_EQ(surface.focused, "tab-game");
  EXPECT_FALSE(page.selection());
  // Five games of one name take rows 1 to 5 with ports 1 to 5, so only the port can show which
  // game the selection is on.
  for (std::uint16_t port = 1; port <= 5; ++port) list.local.push_back(local_game("g", port));
  page.update(surface, true, 0);
  EXPECT_EQ(surface.focused, "join-row-1") << "the first game listed takes the focus";

  // The focused game at row 4 moves to row 6.
  surface.focused = "join-row-4";
  // The surface's focus is a plain value in the test, so the page has to be told of the selection
  // separately.
  page.select(4);
  // Two games put in front move port 4 from row 4 to row 6. Keeping the row number instead would
  // leave the selection on port 2.
  list.local.insert(list.local.begin(), {local_game("n", 100), local_game("n", 101)});
  surface.calls.clear();
  page.update(surface, true, 0);
  EXPECT_EQ(surface.focused, "join-row-6");
  EXPECT_EQ(page.selection()->row, 6u);
  EXPECT_EQ(page.selection()->game->port, 4);

  // Focus on row 5; the list shrinks to 3 entries without that game.
  surface.focused = "join-row-5";
  page.select(5);
  // Row 5 held port 3, which is now gone. The header and two games end at row 2, so the selection
  // falls back to that last row, port 201.
  list.local = {local_game("a", 200), local_game("b", 201)};
  page.update(surface, true, 0);
  EXPECT_EQ(surface.focused, "join-row-2");
  EXPECT_EQ(page.selection()->game->port, 201);
}

TEST_F(JoinPageTest, LitRowsAndEventTexts) {
  for (std::uint16_t port = 1; port <= 4; ++port) list.local.push_back(local_game("g", port));
  // The focus starts away from the tab, so the page doesn't hand it to the first game and the test
  // chooses the selection itself.
  surface.focused = "join-read";
  page.update(surface, true, 0);
  page.select_lit("3");
  EXPECT_EQ(page.selection()->row, 3u);
  page.select_lit("03");
  EXPECT_EQ(page.selection()->row, 3u);
  // Row 1 is set first so that the next two have something to disturb: an empty text and row 9,
  // past the last row 4, must both leave it alone.
  page.select_lit("1");
  page.select_lit("");
  page.select_lit("9");
  EXPECT_EQ(page.selection()->row, 1u);

  EXPECT_EQ(app::parse_join_game("join:game:12"), 12u);
  EXPECT_EQ(app::parse_join_host("join:host:0"), 0u);
  EXPECT_EQ(app::parse_row_id("join-row-7"), 7u);
  // The number must be digits up to the end of the text, without sign or space, and must fit: the
  // last one is beyond 64 bits and is refused rather than wrapped.
  for (const char* bad : {"join:game:", "join:game:x", "join:game:-1", "join:game: 1", "join:game:99999999999999999999"}) {
    EXPECT_FALSE(app::parse_join_game(bad)) << bad;
  }
  EXPECT_FALSE(page.game_at(0)) << "a header is no game";
  EXPECT_FALSE(page.room_at(2)) << "a game is no header";
}

TEST_F(JoinPageTest, ANewNickMakesTheListAnew) {
  // Setting the name makes no list by itself; the factory runs in the update that follows, once.
  page.set_player_name("Bob");
  page.update(surface, true, 0);
  EXPECT_EQ(made, 1);
  page.set_player_name("Bob!");
  page.update(surface, true, 0);
  EXPECT_EQ(made, 1) << "\"Bob!\" cleans to the same nick";
  page.set_player_name("Alice");
  // A name with another nick drops the old list at once, before the next update makes the new one.
  EXPECT_FALSE(page.has_list());
  page.update(surface, true, 0);
  EXPECT_EQ(made, 2);
}

TEST_F(JoinPageTest, AQuietPageMakesNoCallAndAPassEndIsLogged) {
  list.local = {local_game("g", 1)};
  surface.focused = "join-read";
  page.update(surface, true, 0);
  // The first update sets the whole model, so its calls are cleared to leave those of an unchanged
  // turn, which must be none.
  surface.calls.clear();
  page.update(surface, true, 0);
  EXPECT_TRUE(surface.calls.empty());

  // One game's name changes: the rows and nothing else.
  list.local[0].name = "h";
  page.update(surface, true, 0);
  EXPECT_EQ(surface.calls, (std::vector<std::string>{"join.rows"}));

  LogCapture log;
  // A busy list is stepped even while the page is hidden, so a pass under way can finish. Its end
  // is seen as busy going from true to false across two updates, and is logged with the number of
  // rows.
  list.busy = true;
  page.update(surface, false, 0);
  list.busy = false;
  page.update(surface, false, 0);
  EXPECT_TRUE(log.has("info|the games to join were read, 1 listed: Connecting to WormNET\u2026"));
  // Hidden and idle, the list isn't stepped, and a read asked for while
  // hidden is dropped.
  const int updates = list.updates;
  page.read_again();
  page.update(surface, false, 0);
  EXPECT_EQ(list.updates, updates);
  EXPECT_EQ(list.restarts, 0);
}

TEST_F(JoinPageTest, ATurnWithTheListUnchangedKeepsItsRows) {
  list.local = {local_game("g", 1), local_game("h", 2)};
  surface.focused = "join-read";
  page.update(surface, true, 0);
  surface.calls.clear();
  // Going to the header changes the texts that depend on the selection, but the rows don't carry
  // it, so they aren't sent again.
  page.select(0);
  page.update(surface, true, 0);
  EXPECT_EQ(surface.calls, (std::vector<std::string>{"join.help", "join.host_hint", "join.join_up"}));
  page.update(surface, true, 0);
  // The page's kept rows must equal those of a model built from scratch. That one has no selection
  // while the page is on row 0, which shows that the rows don't depend on it.
  EXPECT_EQ(page.given().at("rows"), app::join_model({list.local, {}, {}, std::nullopt}).at("rows"));
  // The second local game is row 2, after the header. Its new name must get past the kept rows and
  // send them again.
  list.local[1].name = "i";
  surface.calls.clear();
  page.update(surface, true, 0);
  EXPECT_EQ(surface.calls, (std::vector<std::string>{"join.rows"}));
  EXPECT_EQ(field(surface.rows()[2], "name"), "i");
}

TEST_F(JoinPageTest, ARefusedValueIsLoggedAndTheOthersSet) {
  LogCapture log;
  // The refusal of one value must not end the turn: the status, which is set as well, still has to
  // arrive.
  surface.refused = {"help"};
  page.update(surface, true, 0);
  EXPECT_TRUE(log.has("error|the WormNET page can't show help: refused"));
  EXPECT_EQ(surface.text("status"), "Connecting to WormNET\u2026");
}

}  // namespace
}  // namespace pvr::test
