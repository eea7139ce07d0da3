/// @file lobby_texts_test.cpp The lobby page's texts as tables of cases: the
/// value texts, the banners and standings of a round break, the team-row
/// actions, the round-break lines, the rows and the two sides' status and
/// controls.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "app/lobby_page/lobby_page.h"
#include "app/lobby_page/lobby_views.h"

namespace pvr::test {
namespace {

using rmlui::ModelContents;
using rmlui::ModelRow;

// A missing field or one of another kind comes back as a marker text, so a comparison fails with a
// readable message instead of an exception.
std::string text(const ModelContents& fields, std::string_view name) {
  const auto found = fields.find(name);
  if (found == fields.end()) return "(none)";
  const auto* value = std::get_if<std::string>(&found->second);
  return value != nullptr ? *value : "(not a text)";
}
// The name has to exist, since the end iterator would be dereferenced otherwise; a field that
// isn't a bool throws.
bool flag(const ModelContents& fields, std::string_view name) { return std::get<bool>(fields.find(name)->second); }
// The result refers into the given fields. With a temporary map it has to be used up or copied in
// the same statement, as the tests do with a plain auto; the loops below walk named maps for the
// same reason.
const std::vector<ModelRow>& rows(const ModelContents& fields, std::string_view name) {
  return std::get<std::vector<ModelRow>>(fields.find(name)->second);
}
// Bool cells read as "true" and "false", so a test can compare either kind of cell with a text.
std::string cell(const ModelRow& row, std::string_view name) {
  const auto found = row.find(name);
  if (found == row.end()) return "(none)";
  const auto* value = std::get_if<std::string>(&found->second);
  return value != nullptr ? *value : (std::get<bool>(found->second) ? "true" : "false");
}
ModelContents fields_of(const LobbyScene& scene) { return app::lobby_fields(scene.view()); }

TEST(LobbyTexts, ValueTexts) {
  using app::join_failure_text;
  using R = protocol::lobby::CloseReason;
  // Two close reasons share one text, while leaving by choice and the value 40 give an empty one.
  EXPECT_EQ(join_failure_text(R::match_ended), join_failure_text(R::match_over));
  EXPECT_EQ(join_failure_text(R::match_over), "The match ended.");
  EXPECT_EQ(join_failure_text(R::left), "");
  EXPECT_EQ(join_failure_text(static_cast<R>(40)), "");

  // 0xF6 is -10 as a signed byte and reads as 10 seconds, while 0 reads as whole minutes: the sign
  // picks the unit of the round time.
  const struct {
    assets::LobbyOption option;
    std::uint8_t byte;
    const char* text;
  } options[] = {
      {assets::LobbyOption::turn_time, 0xFF, "Infinite"},
      {assets::LobbyOption::round_time, 0xF6, "10 s"},
      {assets::LobbyOption::round_time, 0, "0 min"},
  };
  // The cast to int makes a failure print the byte as a number and not as a character.
  for (const auto& c : options) EXPECT_EQ(app::lobby_option_text(c.option, c.byte), c.text) << int(c.byte);
  std::vector<std::string> wins;
  // Each byte reads as the index of the last choice at or below it.
  for (const std::uint8_t byte : {0, 1, 2, 4, 6, 8, 200}) {
    wins.push_back(app::lobby_option_text(assets::LobbyOption::wins, byte));
  }
  EXPECT_EQ(wins, (std::vector<std::string>{"0", "1", "2", "3", "5", "7", "9"}));

  // A number just past the colours or below them gives an empty name, so callers can pass a colour
  // they got from elsewhere.
  EXPECT_EQ(app::colour_name(6), "");
  EXPECT_EQ(app::colour_name(-1), "");
  EXPECT_EQ(app::worms_text(1), "1 worm");
  EXPECT_EQ(app::worms_text(0), "0 worms");
  EXPECT_EQ(app::worms_text(2), "2 worms");
  const std::vector<std::string> one{"Bob"};
  const std::vector<std::string> two{"Bob", "Carl"};
  EXPECT_EQ(app::games_phrase(one), "Bob's game is");
  EXPECT_EQ(app::games_phrase(two), "Bob's and Carl's games are");
}

TEST(LobbyTexts, Banners) {
  using app::RoundSummary;
  using app::RoundTeam;
  // A team here is its name, owner, colour and wins. The two sides have one win each, so the draw
  // below has to name both as leading.
  const std::vector<RoundTeam> tied{{"Copper", "", 0, 1}, {"Owls", "", 1, 1}};
  // The summary reads as round 2, match not over, no winning colour (-1) and 3 wins needed. The
  // whole map is compared, so a field added to the banner fails here first, and the note names
  // round 2 + 1.
  const auto draw = app::banner_fields(RoundSummary{2, false, -1, 3, {}}, tied);
  const ModelContents want_draw{{"title", "Round 2 over"},       {"banner_title", "Round 2 was a draw"},
                                {"banner_line", "No team gets a win"}, {"banner_score", "Red and Blue lead, 1 win each"},
                                {"banner_score_note", "first to 3 wins"}, {"banner_colour", ""},
                                {"banner_won", false},               {"match_note", "Round 3 next"}};
  EXPECT_EQ(draw, want_draw);

  // Only the winning colour differs from the draw, yet the score changes from who leads to the
  // winner's own count, one win of the three needed.
  const auto won = app::banner_fields(RoundSummary{2, false, 0, 3, {}}, tied);
  EXPECT_EQ(text(won, "banner_title"), "Red won round 2");
  EXPECT_EQ(text(won, "banner_score"), "1 of 3");
  EXPECT_EQ(text(won, "banner_score_note"), "wins to take the match");
  EXPECT_EQ(text(won, "banner_colour"), "team-0");

  // Two teams of one colour form one side, so the line names both through side_text. With the
  // match over, the note counts the rounds played instead of naming the next one.
  const std::vector<RoundTeam> blue{{"Team A", "Bob", 1, 3}, {"Team B", "Bob", 1, 3}};
  const auto over = app::banner_fields(RoundSummary{3, true, 1, 3, {}}, blue);
  EXPECT_EQ(text(over, "banner_title"), "Blue won the match");
  EXPECT_EQ(text(over, "banner_line"), app::side_text(blue, 1) + ", took round 3");
  EXPECT_EQ(text(over, "match_note"), "3 rounds played");
  EXPECT_EQ(app::match_note(RoundSummary{1, true, 1, 3, {}}), "1 round played");

  // The cases differ in the owners: one owner of both teams is named once, two owners are both
  // named, and empty owners leave just the team names.
  const struct {
    std::vector<RoundTeam> teams;
    const char* side;
  } sides[] = {
      {{{"Team A", "Bob", 1, 0}, {"Team B", "Bob", 1, 0}}, "Team A and Team B, Bob's teams"},
      {{{"Team A", "Bob", 1, 0}, {"Team B", "Alice", 1, 0}}, "Team A and Team B, the teams of Bob and Alice"},
      {{{"Team A", "", 1, 0}, {"Team B", "", 1, 0}}, "Team A and Team B"},
      {{{"Team A", "Bob", 1, 0}}, "Team A, Bob's team"},
  };
  for (const auto& c : sides) EXPECT_EQ(app::side_text(c.teams, 1), c.side);
}

TEST(LobbyTexts, StandingsAndTeamActions) {
  const auto standing = app::standings_rows(app::RoundSummary{1, false, 0, 3, {}}, app::RoundTeam{"A", "", 0, 1});
  std::vector<std::string> pips;
  for (int i = 0; i < 9; ++i) pips.push_back(std::get<std::string>(standing.at("pip_" + std::to_string(i))));
  // One win of three needed gives one "won" and two "left"; the other six of the nine cells stay
  // empty.
  EXPECT_EQ(pips, (std::vector<std::string>{"won", "left", "left", "", "", "", "", "", ""}));
  // Ten needed wins don't fit the nine cells and zero leaves nothing to draw, so both turn the
  // pips off.
  for (const std::int32_t needed : {10, 0}) {
    const auto none = app::standings_rows(app::RoundSummary{1, false, 0, needed, {}}, app::RoundTeam{"A", "", 0, 1});
    EXPECT_FALSE(std::get<bool>(none.at("pips"))) << needed;
  }

  using K = app::TeamActionKind;
  // Opening carries a team's number, while colour and remove carry none and leave it 0. The last
  // member tells down from up.
  EXPECT_EQ(app::read_team_action("team:3:open"), (app::TeamAction{K::open, 3, false}));
  EXPECT_EQ(app::read_team_action("team:colour:down"), (app::TeamAction{K::colour, 0, true}));
  EXPECT_EQ(app::read_team_action("team:remove"), (app::TeamAction{K::remove, 0, false}));
  // In turn: an empty number, a letter for the number, a direction that is neither up nor down,
  // and a number in front of an action that takes none.
  for (const char* refused : {"team::open", "team:x:open", "team:colour:left", "team:3:colour:up"}) {
    EXPECT_FALSE(app::read_team_action(refused)) << refused;
  }
}

TEST(LobbyTexts, RoundBreaks) {
  LobbyScene scene = round_break_scene();
  // The second of the three bools marks who is ready, here just Bob. Ada, the host, isn't ready
  // either but isn't listed, because the line is about the players she waits for.
  scene.players = {player("Ada", true, false, true), player("Bob", false, true, true), player("Carl", false, false, true),
                   player("Dan", false, false, true)};
  EXPECT_EQ(text(fields_of(scene), "start_line"), "Everyone is back. Bob is ready, Carl and Dan aren't");

  // With no guest there is no one to report as ready, so the line stops after "Everyone is back".
  // Adding one ready guest turns it into a prompt to the host.
  scene.players = {player("Ada", true, false, true)};
  EXPECT_EQ(text(fields_of(scene), "start_line"), "Everyone is back");
  scene.players.push_back(player("Bob", false, true, true));
  EXPECT_EQ(text(fields_of(scene), "start_line"), "Everyone else is ready. Ready when you are");

  // Too few sides comes before readiness: Bob is still ready from the step above, yet the line now
  // says why no round can start.
  scene.round_break->enough_sides = false;
  for (const bool back_allowed : {true, false}) {
    // Permission to go back changes just the help text, which gains its last sentence; the start
    // line is the same both times.
    scene.round_break->back_allowed = back_allowed;
    const auto fields = fields_of(scene);
    EXPECT_EQ(text(fields, "start_line"), "Too few sides are left for round 2");
    EXPECT_EQ(text(fields, "help"), std::string("Teams of one colour play as allies, and too few sides have teams left "
                                                "for another round.") +
                                        (back_allowed ? " Back to the lobby starts a new match." : ""));
  }

  const auto over = fields_of(match_over_scene());
  // Once the match is over its teams aren't told to stay until it is.
  for (const char* side : {"left_places", "right_places"}) {
    for (const ModelRow& row : rows(over, side)) {
      // Empty places are skipped, since the tip about a team belongs to places that hold one. The
      // same team place has "round-team" as its tip during the break and "over-team" after the
      // match.
      if (cell(row, "filled") == "true") {
        EXPECT_EQ(cell(row, "about"), "over-team") << side;
      }
    }
  }
  const auto locked = fields_of(round_break_scene());
  for (const ModelRow& row : rows(locked, "left_places")) {
    if (cell(row, "filled") == "true") {
      EXPECT_EQ(cell(row, "about"), "round-team");
    }
  }
  for (const ModelRow& row : rows(over, "rows")) EXPECT_EQ(cell(row, "state"), "Back") << cell(row, "nick");
  // After the match the start button itself leads back to the lobby, so the separate way back is
  // hidden and the longer label needs the long form of the button.
  EXPECT_EQ(text(over, "start_text"), "BACK TO THE LOBBY");
  EXPECT_TRUE(flag(over, "start_long"));
  EXPECT_FALSE(flag(over, "back_shows"));

  const auto coming = fields_of(round_break_scene());
  // Carl is the one player still on the way, so the start line waits for him by name and his row
  // alone is checked for "Coming back".
  EXPECT_EQ(text(coming, "start_line"), "Waiting for Carl to come back");
  EXPECT_EQ(cell(rows(coming, "rows")[2], "state"), "Coming back");
  EXPECT_EQ(cell(rows(coming, "rows")[1], "state"), "Back");

  const auto lobby = fields_of(host_alone_scene());
  EXPECT_FALSE(flag(lobby, "between"));
  EXPECT_EQ(text(lobby, "title"), "Lobby");
  // An empty title means there is no question to ask: with no guest in, no one else is affected by
  // the host leaving.
  EXPECT_EQ(text(lobby, "leave_title"), "");
  // With a guest in, the host's way back asks before closing the game.
  const auto with_guest = fields_of(host_with_alice_scene());
  EXPECT_FALSE(flag(with_guest, "between"));
  EXPECT_EQ(text(with_guest, "leave_title"), "Close the game?");
  EXPECT_EQ(text(with_guest, "leave_line"), "Every player leaves the game.");
  EXPECT_EQ(text(with_guest, "leave_text"), "CLOSE THE GAME");
  EXPECT_EQ(text(with_guest, "lock_line"), "");
}

// The leave question says what leaving does: a guest's match plays on
// only where the host keeps someone to play it with.
TEST(LobbyTexts, TheLeaveQuestionSaysWhatLeavingDoes) {
  struct Case {
    bool hosting;
    bool match_over;
    std::uint64_t players;
    std::string_view line;
  };
  // The count includes the one who leaves: from 3 players two stay and the match can go on, from 2
  // just the host is left. Once the match is over the count no longer matters to a guest's text,
  // and a host who leaves ends the game for everyone.
  const std::vector<Case> cases{
      {false, false, 3, "The match plays on without you."},
      {false, false, 2, "The match ends here: the host has no one left to play."},
      {false, true, 2, "The others go back to the lobby without you."},
      {true, false, 2, "The match ends here, and every player leaves the game."},
      {true, true, 3, "Every player leaves the game."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(app::leave_dialog_texts(c.hosting, c.match_over, c.players).line, c.line) << c.players;
  }
}

TEST(LobbyTexts, Rows) {
  LobbyScene open = host_alone_scene();
  // Even with an empty player list the host must get a row, made from the scene's own host name.
  open.players.clear();
  // Plain auto copies the rows out before the temporary field map ends with the statement; a
  // reference here would dangle.
  const auto alone = rows(fields_of(open), "rows");
  ASSERT_EQ(alone.size(), 1u);
  EXPECT_EQ(cell(alone[0], "nick"), "Ada");
  EXPECT_EQ(cell(alone[0], "role"), "Host \xC2\xB7 you");
  EXPECT_EQ(cell(alone[0], "sound"), "refused");
  // The host can't remove themselves, so the row has no action and a press gives the "refused"
  // sound, whereas Alice's row below has both an action and a click.
  EXPECT_EQ(cell(alone[0], "action"), "");

  LobbyScene many = host_with_alice_scene();
  for (const char* name : {"Bob", "Carl", "Dan", "Eve"}) many.players.push_back(player(name));
  many.can_add = true;  // two teams and the add row: three team rows shown
  const auto players = rows(fields_of(many), "rows");
  ASSERT_EQ(players.size(), 6u);
  EXPECT_EQ(cell(players[0], "action"), "");
  EXPECT_EQ(cell(players[1], "action"), "lobby:ask-remove:Alice");
  EXPECT_EQ(cell(players[1], "sound"), "click");
  // The sixth player has no team row opposite, so moving right goes to the last of the three
  // shown, number 2.
  EXPECT_EQ(cell(players[5], "right"), "#team-2");
  // Outside the first phase a guest can't be removed from the row, so the action that was there a
  // moment ago must be empty.
  many.host().phase = 1;
  EXPECT_EQ(cell(rows(fields_of(many), "rows")[1], "action"), "");
  // With neither teams nor the add row there is nothing to land on at the right, so the way right
  // leads to the scheme instead.
  many.teams.clear();
  many.can_add = false;
  EXPECT_EQ(cell(rows(fields_of(many), "rows")[5], "right"), "#match-scheme");

  LobbyScene four = host_alone_scene();
  // A has the fewest worms and B the most. B also has colour 6, which has no name, and no owner.
  // The places fill the left side first, so D is the first on the right and the add row comes
  // right after it.
  four.teams = {team("A", "Ada", 0, 1), team("B", "", 6, 8), team("C", "Ada", 2), team("D", "Ada", 3)};
  four.host().open_team = 0;
  const auto fields = fields_of(four);
  const auto& right = rows(fields, "right_places");
  EXPECT_EQ(cell(right[1], "action"), "match:add-team");
  EXPECT_EQ(cell(right[1], "about"), "add-team");
  EXPECT_EQ(cell(right[2], "add"), "false");
  EXPECT_EQ(cell(rows(fields, "left_places")[1], "colour"), "");
  EXPECT_EQ(cell(rows(fields, "left_places")[0], "line"), "Ada \xC2\xB7 1 worm");
  EXPECT_TRUE(flag(fields, "fewest_worms"));
  // The two worm flags follow the team that is open: team 0 with 1 worm can't go lower, team 1
  // with 8 can't go higher.
  four.host().open_team = 1;
  EXPECT_TRUE(flag(fields_of(four), "most_worms"));

  const auto chat = rows(fields_of(host_with_alice_scene()), "chat_lines");
  EXPECT_EQ(cell(chat[1], "kind"), "action");
  // An action line has an empty sender cell, so its row differs from a normal line in more than
  // the kind.
  EXPECT_EQ(cell(chat[1], "from"), "");
  EXPECT_EQ(cell(chat[2], "kind"), "private");
}

TEST(LobbyTexts, StatusAndControls) {
  const auto alice = fields_of(host_with_alice_scene());
  EXPECT_EQ(text(alice, "start_line"), "Waiting for you and Alice");
  EXPECT_EQ(text(alice, "status"), "Open on your local network");
  EXPECT_EQ(text(alice, "count_note"), "2 here, up to 7");

  // The start line is checked step by step on one scene: alone and not ready, then ready, then
  // with problems, which win over readiness because Ada is still ready at the end.
  LobbyScene alone = host_alone_scene();
  EXPECT_EQ(text(fields_of(alone), "start_line"), "You can start on your own");
  alone.players[0].ready = true;
  EXPECT_EQ(text(fields_of(alone), "start_line"), "Everyone is ready");
  // The first bool is about the map and the second about the scheme, so Alice is told about the
  // map alone and Carl about both.
  alone.host().check.problems = {{"Alice", true, false}, {"Carl", true, true}};
  EXPECT_EQ(text(fields_of(alone), "start_line"),
            "Alice can't play this map, Carl can't play this map or this scheme");

  LobbyScene failed = host_alone_scene();
  failed.host().state = 4;
  failed.host().reason = 7;
  // The steps below show the order of the failure texts: the server's words first, then its status
  // number, then a general sentence when both are missing.
  failed.host().wormnet_text = "Bad nick";
  EXPECT_EQ(text(fields_of(failed), "status"), "Bad nick");
  failed.host().wormnet_text = "";
  EXPECT_EQ(text(fields_of(failed), "status"), "WormNET didn't list the game.");
  failed.host().wormnet_status = 400;
  EXPECT_EQ(text(fields_of(failed), "status"), "The WormNET server refused the request (400).");
  failed.host().wormnet_text = "Bad nick";
  EXPECT_EQ(text(fields_of(failed), "status"), "Bad nick") << "its words go first";
  // A refused password has its own text, which wins even though the server's words and the status
  // 400 are still set from the steps above.
  failed.host().reason = app::kPasswordRefused;
  EXPECT_EQ(text(fields_of(failed), "status"), "The password has a character the game can't send.");

  LobbyScene listed = listed_scene();
  auto fields = fields_of(listed);
  EXPECT_TRUE(flag(fields, "listed_privately"));
  EXPECT_EQ(text(fields, "status"), "Open in Harbour at 192.168.1.20: only your network can reach it");
  // The warning is for a bare private address. A public one, or a private one with a port, is
  // shown plainly and without the flag.
  for (const char* address : {"203.0.113.5", "192.168.1.20:17011"}) {
    listed.host().listed_address = address;
    fields = fields_of(listed);
    EXPECT_FALSE(flag(fields, "listed_privately")) << address;
    EXPECT_EQ(text(fields, "status"), fmt::format("Open in Harbour at {}", address));
  }

  const struct {
    std::int64_t ms;
    const char* text;
  } times[] = {{1, "1 s left"}, {3000, "3 s left"}, {0, "0 s left"}};
  // Times in whole seconds read as they are and 1 ms rounds up to 1 s, so 0 s appears when no time
  // is left.
  for (const auto& c : times) EXPECT_EQ(text(fields_of(joiner_password_scene(c.ms)), "password_time"), c.text);

  LobbyScene left = joiner_closed_scene();
  left.guest().reason = 1;
  EXPECT_EQ(text(fields_of(left), "status"), "You left the game.");

  LobbyScene back = host_with_alice_scene();
  // A host back in the lobby after a match can still choose a map, though the status says that the
  // game takes no new players.
  back.host().state = 3;
  fields = fields_of(back);
  EXPECT_EQ(text(fields, "map_action"), "lobby:map");
  EXPECT_EQ(text(fields, "status"), "Back in the lobby: nobody new can join");
}

TEST(LobbyTexts, TextsWithEllipsisAndDotAreUtf8) {
  LobbyScene proxy = host_alone_scene();
  // The host's steps are walked in order on one scene; the room is set before state 1 because the
  // listing text names it.
  proxy.host().state = 0;
  EXPECT_EQ(text(fields_of(proxy), "status"), "Reaching the WormNAT2 proxy\xE2\x80\xA6");
  proxy.room = "Harbour";
  proxy.host().state = 1;
  EXPECT_EQ(text(fields_of(proxy), "status"), "Listing the game in Harbour\xE2\x80\xA6");
  LobbyScene joining = joiner_password_scene();
  EXPECT_EQ(text(fields_of(joining), "status"), "Joining Friday fun\xE2\x80\xA6");
  // The same joining scene changes its status as soon as the password is sent. The bytes E2 80 A6
  // are the ellipsis and C2 B7 the middle dot, written out so the test doesn't depend on how the
  // compiler reads the source.
  joining.guest().password_sent = true;
  EXPECT_EQ(text(fields_of(joining), "status"), "Sending the password to Friday fun\xE2\x80\xA6");
  EXPECT_EQ(cell(rows(fields_of(host_alone_scene()), "left_places")[0], "line"), "Ada \xC2\xB7 4 worms");
}

}  // namespace
}  // namespace pvr::test
