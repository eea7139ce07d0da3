/// @file lobby_texts.cpp The lobby page's value texts, the round break's
/// lines and fields, the two sides' status and controls, and the rows.
#include "app/lobby_page/lobby_texts.h"

#include <fmt/format.h>

#include <algorithm>

#include "network/endpoint.h"

namespace pvr::app {

namespace {

using rmlui::ModelContents;
using rmlui::ModelRow;

// Team rows fill columns of three: in lobby_team_row, indexes 0 to 2 form the first column, beside
// the player rows, and index 3 begins the second. The "left" and "down" moves both rest on this
// number.
constexpr std::uint64_t kColumn = 3;
// The two marks are spelled out as UTF-8 bytes, so the texts come out the same whatever encoding
// the compiler assumes for the source.
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
constexpr std::string_view kMiddleDot = "\xC2\xB7";

/// The fields of `more` the map doesn't hold yet.
std::vector<std::string> names_where(std::span<const LobbyPlayerRow> players, bool (*keep)(const LobbyPlayerRow&)) {
  // Collects the names of the rows that `keep` accepts, in row order. `keep` is a plain function
  // pointer, so a lambda passed here can't capture anything.
  std::vector<std::string> names;
  for (const LobbyPlayerRow& player : players) {
    if (keep(player)) names.push_back(player.name);
  }
  return names;
}

// Looks at `back` alone: a row marked left or lost still counts as missing while its `back` is
// false. Both round lines, the guest's help and the "Back" chips depend on this list.
std::vector<std::string> not_back(std::span<const LobbyPlayerRow> players) {
  return names_where(players, [](const LobbyPlayerRow& p) { return !p.back; });
}

// Callers test that the list isn't empty first; without a name the sentence would have a gap.
std::string waiting_to_come_back(std::span<const std::string> names) {
  return fmt::format("Waiting for {} to come back", join_names(names, " and "));
}

// State 4 is a failed opening, for which host_status_line gives the reason; state 5 falls to its
// "Closed." text. Both turn the dot to "down" and the way back into "Back to Host a game".
bool opening_ended(const HostStatus& host) { return host.state == 4 || host.state == 5; }
// State 3 alone doesn't tell whether a game runs: with a phase other than 0 the game has started,
// with phase 0 the players are back in the lobby. So the phase is needed as well as the state
// before teams, map or start may be used.
bool lobby_live(const HostStatus& host) { return host.phase == 0 && (host.state == 2 || host.state == 3); }

// Finds the guest's own row by exact name; a nick that isn't among the rows counts as not ready.
bool own_ready(std::span<const LobbyPlayerRow> players, std::string_view nick) {
  return std::any_of(players.begin(), players.end(), [&](const LobbyPlayerRow& p) { return p.name == nick && p.ready; });
}

// Null when the view is a host's; host_of is the other half. Callers use the null pointer as the
// test for which side the view belongs to.
const GuestStatus* guest_of(const LobbyView& view) { return std::get_if<GuestStatus>(&view.status); }
const HostStatus* host_of(const LobbyView& view) { return std::get_if<HostStatus>(&view.status); }

/// The first `count` code points of a UTF-8 text.
std::string_view first_characters(std::string_view text, std::size_t count) {
  // Counts characters at their first byte and cuts only in front of one, so no character is split.
  // With "a…b" and a count of 2, the fifth byte, "b", finds two already seen, and the first four
  // bytes are returned.
  std::size_t seen = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    // Bytes of the form 10xxxxxx continue a character and aren't counted. The cast keeps the test
    // independent of whether char is signed.
    if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
    if (seen == count) return text.substr(0, at);
    ++seen;
  }
  // Reached when the text has no more than `count` characters: it comes back whole. Either way the
  // result points into the caller's text and must not outlive it.
  return text;
}

std::string host_status_line(const LobbyView& view, const HostStatus& host) {
  // Empty for a game without a room. Only the open state has words for that case, and it tests
  // view.room itself before using this name.
  const std::string_view room = view.room.value_or(std::string_view());
  switch (host.state) {
    case 0: return fmt::format("Reaching the WormNAT2 proxy{}", kEllipsis);
    case 1: return fmt::format("Listing the game in {}{}", room, kEllipsis);
    case 2:
      // The order matters: a local game has no room to name, and a proxy that left outweighs the
      // address, since the game still has its room and address but nobody can join by them.
      if (!view.room) return "Open on your local network";
      if (host.proxy_left) return "The WormNAT2 proxy left: nobody more can join.";
      if (!host.listed_address.empty()) {
        return listed_privately(host.listed_address)
                   ? fmt::format("Open in {} at {}: only your network can reach it", room, host.listed_address)
                   : fmt::format("Open in {} at {}", room, host.listed_address);
      }
      return fmt::format("Open in {}", room);
    // The phase tells a running game from a lobby the players came back to; both are state 3.
    case 3: return host.phase != 0 ? "The game started." : "Back in the lobby: nobody new can join";
    case 4: return hosting_failure_text(host.reason, host.wormnet_text, host.wormnet_status);
    default: return "Closed.";
  }
}

std::string host_help_line(const HostStatus& host) {
  // An ended opening is tested before anything else, so a proxy that left earlier doesn't promise
  // that the players stay in a game that is closed.
  if (opening_ended(host)) return "Back goes to Host a game, to try again.";
  if (host.state == 3) {
    return host.phase != 0 ? "Close the game to let the players go."
                           : "To let more players in, close the game and host it again.";
  }
  // Must come before the state 2 test, which would otherwise return an empty line for an open game
  // whose proxy left.
  if (host.proxy_left) return "The players in stay. To let more in, close the game and host it again.";
  if (host.state == 2) return {};
  return "The game opens on WormNET in a moment.";
}

std::string guest_status_line(const LobbyView& view, const GuestStatus& guest) {
  // Guest states fall in three ranges used throughout: 0 and 1 are joining, 2 to 4 are in the
  // game, 5 and up are over. The dot, the help line and the back hint in guest_view_fields split
  // at the same places.
  if (guest.state <= 1) {
    return guest.password_sent ? fmt::format("Sending the password to {}{}", view.name, kEllipsis)
                               : fmt::format("Joining {}{}", view.name, kEllipsis);
  }
  if (guest.state <= 4) {
    return view.room ? fmt::format("In the game, in {}", *view.room) : "In the game, on your local network";
  }
  // The stored number is turned back into a CloseReason only here, once the game is over for the
  // guest. A reason without a text gives an empty view, which reads as the guest's own leaving.
  const std::string_view failure = join_failure_text(static_cast<protocol::lobby::CloseReason>(guest.reason));
  return failure.empty() ? "You left the game." : std::string(failure);
}

std::string guest_help_line(const GuestStatus& guest) {
  if (guest.state <= 1) return "The game's host lets you in, or says why not.";
  if (guest.state <= 4) return "What the host and the players set shows here as they set it.";
  return "Back goes to the WormNET page.";
}

/// The ready button, the last player row points down at it, or at the
/// start or back button of a host between rounds.
std::string last_row_down(const LobbyView& view) {
  // The target must be a control that shows, so this asks the same function that decides on the
  // ready button.
  if (lobby_ready_shows(view)) return "#lobby-ready";
  // Getting here with a round break means the ready button is hidden: the match is over, or too
  // few sides are left. The first leads to the start button; in the second host_view_fields hides
  // that button, so the back button takes its place.
  if (view.hosting() && view.round_break) {
    return view.round_break->match_over || view.round_break->enough_sides ? "#lobby-start" : "#lobby-back";
  }
  return "none";
}

bool own_team(const LobbyView& view, const LobbyTeamRow& team) {
  // A host's view has no GuestStatus and so owns no team by this test. For a guest it holds in
  // state 2 only, and goes by the owner's name matching the nick.
  const GuestStatus* guest = guest_of(view);
  return guest != nullptr && guest->state == 2 && team.owner_name == guest->nick;
}

}  // namespace

void merge_fields(ModelContents& fields, ModelContents more) {
  // Fields already present win: try_emplace neither overwrites them nor moves from the new value.
  // A caller that wants its own value kept must therefore put it in before merging.
  for (auto& [name, value] : more) fields.try_emplace(name, std::move(value));
}

std::string_view join_failure_text(protocol::lobby::CloseReason reason) {
  using R = protocol::lobby::CloseReason;
  // Each text is a literal, so the returned view stays valid. A reason not listed gives an empty
  // view, which guest_status_line replaces with "You left the game."
  switch (reason) {
    case R::no_answer: return "The game didn't answer.";
    case R::connection_lost: return "The game closed, or the connection to it broke.";
    case R::no_password: return "No password was given in time.";
    case R::wrong_password: return "The password was wrong.";
    case R::name_refused: return "A player there has your name, or the game doesn't take it.";
    case R::full: return "The game is full.";
    case R::list_only: return "It takes its players from WormNET's list only.";
    case R::version_refused: return "The game runs a version this one can't join.";
    case R::old_host: return "Its host is an old build this one can't join.";
    case R::unreadable: return "It sent something this one couldn't read.";
    case R::sent_away: return "The host removed you from the game.";
    case R::unusable_round: return "It started with something this one couldn't take.";
    case R::round_started: return "The game started.";
    case R::match_ended:
    case R::match_over: return "The match ended.";
    default: return {};
  }
}

std::string_view handicap_mark(std::int32_t handicap) {
  // Only the sign counts: -1 and -3 both give "-25%", and 0 gives no mark.
  if (handicap < 0) return "-25%";
  if (handicap > 0) return "+25%";
  return {};
}

// Ends in a verb so that callers can go on with "too old to go back…". One name gives "game is",
// two give "games are". An empty list would also give "games are" with no owner, so callers check
// for names first.
std::string games_phrase(std::span<const std::string> names) {
  const auto owners = possessives(names);
  return fmt::format("{} {}", join_names(owners, " and "), names.size() == 1 ? "game is" : "games are");
}

// Without a scheme the number is 0, and that 0 goes on into the match length text and the round
// summary.
std::int32_t lobby_wins(const LobbyView& view) { return view.scheme ? assets::scheme_wins(view.scheme->block()) : 0; }

std::string lobby_match_length_text(const LobbyView& view) { return match_length_text(lobby_wins(view)); }

std::string hosting_failure_text(std::uint8_t reason, std::string_view wormnet_text, std::int32_t wormnet_status) {
  // A number without a case gives an empty text. kPasswordRefused is a case beside the plain
  // numbers, so it must differ from 1 to 9 or the switch won't compile.
  switch (reason) {
    case 1: return "Another program has the game's port.";
    case 2: return "Another program on this computer already answers the local network's game lists.";
    case 3: return "Can't reach the WormNAT2 proxy.";
    case 4: return "The WormNAT2 proxy gave the game no port.";
    case 5: return "The WormNAT2 proxy didn't answer in time.";
    case 6: return "Can't reach WormNET.";
    case 7:
      // WormNET's words come from the server: a long reply is cut.
      if (!wormnet_text.empty()) return std::string(first_characters(wormnet_text, kWormnetWordsShown));
      // Used only when the server sent no words: a status other than 0 still gets its own text,
      // and 0 leaves the general sentence.
      return wormnet_status != 0 ? wormnet_refused_text(wormnet_status) : std::string("WormNET didn't list the game.");
    case 8: return "WormNET didn't list the game in time.";
    case 9: return "This computer has no address WormNET can list the game at.";
    case kPasswordRefused: return "The password has a character the game can't send.";
    default: return {};
  }
}

// Joins what the break knows of the match with the wins needed, which come from the view's scheme.
// The banner and the team rows' standings both use this summary, so they agree.
RoundSummary lobby_round_summary(const RoundBreak& round_break, const LobbyView& view) {
  RoundSummary summary;
  summary.rounds = round_break.rounds;
  summary.match_over = round_break.match_over;
  summary.winner_colour = round_break.winner_colour;
  summary.wins_needed = lobby_wins(view);
  return summary;
}

std::vector<RoundTeam> lobby_round_teams(const LobbyView& view) {
  std::vector<RoundTeam> teams;
  teams.reserve(view.teams.size());
  // Keeps the order of view.teams; teams that share a colour stay separate entries.
  for (const LobbyTeamRow& team : view.teams) teams.push_back({team.team_name, team.owner_name, team.colour, team.wins});
  return teams;
}

LeaveTexts leave_dialog_texts(bool hosting, bool match_over, std::uint64_t players) {
  // The host's going ends the game for everyone, so the number of players matters only to a guest.
  if (hosting) {
    return {"Close the game?",
            match_over ? "Every player leaves the game." : "The match ends here, and every player leaves the game.",
            "CLOSE THE GAME"};
  }
  // Of two players, the host is left with no one to play the match with.
  const char* goes_on =
      players > 2 ? "The match plays on without you." : "The match ends here: the host has no one left to play.";
  return {"Leave the game?", match_over ? "The others go back to the lobby without you." : goes_on, "LEAVE THE GAME"};
}

ModelContents round_fields(const LobbyView& view) {
  ModelContents fields;
  const auto& b = view.round_break;
  // The same value decides which half runs below, so the page's "between" and its banner fields
  // change together.
  fields.emplace("between", b.has_value());
  if (!b) {
    // Closing a lobby that guests are in sends them away: the host's way
    // back asks first, in the words of a match that is over.
    if (view.hosting() && view.players.size() > 1) {
      LeaveTexts leave = leave_dialog_texts(true, true, view.players.size());
      fields.emplace("leave_title", std::move(leave.title));
      fields.emplace("leave_line", std::move(leave.line));
      fields.emplace("leave_text", std::move(leave.text));
    }
    // Runs after the block above on purpose: emplace keeps a field that exists, so the host's
    // leave texts survive and only missing ones become empty. "lock_line" is empty either way.
    for (const char* name : {"leave_title", "leave_line", "leave_text", "lock_line"}) fields.emplace(name, std::string());
    fields.emplace(kBannerTitleField, std::string("Lobby"));
    // The banner's fields are emptied rather than left out, so that a banner from the last match
    // doesn't stay when the break ends: the refresh compares and sets only fields it is given.
    for (const std::string_view name : {kBannerHeadField, kBannerLineField, kBannerScoreField, kBannerScoreNoteField,
                                        kBannerColourField, kMatchNoteField}) {
      fields.emplace(name, std::string());
    }
    fields.emplace(kBannerWonField, false);
    return fields;
  }
  LeaveTexts leave = leave_dialog_texts(view.hosting(), b->match_over, view.players.size());
  fields.emplace("leave_title", std::move(leave.title));
  fields.emplace("leave_line", std::move(leave.line));
  fields.emplace("leave_text", std::move(leave.text));
  fields.emplace("lock_line", std::string(b->match_over
                                              ? "Teams, scheme and map open again in the lobby."
                                              : "Teams, scheme and map stay as they are until the match is over."));
  // Merged last, so the fields set above would win over a banner field of the same name.
  merge_fields(fields, banner_fields(lobby_round_summary(*b, view), lobby_round_teams(view)));
  return fields;
}

ModelContents start_button_fields(const std::optional<RoundBreak>& round_break,
                                  std::span<const LobbyPlayerRow> players) {
  ModelContents fields;
  // Both halves fill the same eight fields, so a change between lobby and round break resets each
  // one. guest_view_fields always asks for this half, whatever its round break.
  if (!round_break) {
    fields.emplace("start_text", std::string("START THE GAME"));
    fields.emplace("start_hint", std::string("Start the game"));
    fields.emplace("start_help", std::string("Starts the game once it can: the line above says what it waits for."));
    fields.emplace("start_up", std::string("auto"));
    fields.emplace("start_long", false);
    fields.emplace("back_shows", false);
    fields.emplace("back_on", false);
    fields.emplace("back_help", std::string());
    return fields;
  }
  const RoundBreak& b = *round_break;
  // `rounds` counts those played, so after 2 the button says "START ROUND 3". The cast makes the
  // addition in 64 bits.
  const std::int64_t next = static_cast<std::int64_t>(b.rounds) + 1;
  if (b.match_over) {
    fields.emplace("start_text", std::string("BACK TO THE LOBBY"));
    fields.emplace("start_hint", std::string("Back to the lobby"));
    fields.emplace("start_help",
                   std::string("Takes everyone back to the lobby for a new match, once everyone is back."));
    // Moving up from the button leads to the last player row: with three players that is
    // "#player-2". The empty list is caught first because size() - 1 would wrap round to a huge
    // index.
    fields.emplace("start_up", players.empty() ? std::string("none") : "#" + player_row_id(players.size() - 1));
  } else {
    fields.emplace("start_text", fmt::format("START ROUND {}", next));
    fields.emplace("start_hint", fmt::format("Start round {}", next));
    fields.emplace("start_help", fmt::format("Starts round {} once everyone is back and ready.", next));
    fields.emplace("start_up", std::string("auto"));
  }
  fields.emplace("start_long", b.match_over);
  // After the match the start button itself is the way back, so a separate back button shows only
  // while the match can still go on.
  fields.emplace("back_shows", !b.match_over);
  fields.emplace("back_on", b.back_allowed);
  fields.emplace("back_help", back_to_lobby_help(b));
  return fields;
}

std::string back_to_lobby_help(const RoundBreak& round_break) {
  // The order gives the firmest answer: allowed now, then barred for the rest of the match by
  // players' old games, then only waiting for someone to come back.
  if (round_break.back_allowed) {
    return "Ends the match here and takes everyone back to the lobby, every team's wins cleared.";
  }
  if (!round_break.too_old.empty()) {
    return fmt::format("{} too old to go back to the lobby between rounds: the match plays to its end.",
                       games_phrase(round_break.too_old));
  }
  return "Ends the match here and takes everyone back to the lobby, once everyone is back.";
}

std::string host_round_help(const RoundBreak& round_break) {
  if (round_break.match_over) return "Takes everyone back to the lobby for a new match.";
  if (round_break.enough_sides) {
    return fmt::format("Starts round {} once everyone is back and ready.",
                       static_cast<std::int64_t>(round_break.rounds) + 1);
  }
  // Left for a match that isn't over but can't have another round. The added sentence appears only
  // when the way back is open.
  return fmt::format("Teams of one colour play as allies, and too few sides have teams left for another round.{}",
                     round_break.back_allowed ? " Back to the lobby starts a new match." : "");
}

std::string host_round_line(const RoundBreak& round_break, std::span<const LobbyPlayerRow> players) {
  // Missing players come first because every later line claims, or takes for granted, that
  // everyone is back.
  if (const auto missing = not_back(players); !missing.empty()) return waiting_to_come_back(missing);
  if (round_break.match_over) return "Everyone is back";
  // Of the lines with enough sides, this one is for when no game is too old; the next adds the old
  // games' owners to the same text, and so needs `too_old` not to be empty.
  if (round_break.enough_sides && round_break.too_old.empty()) return everyone_back_line(players);
  if (round_break.enough_sides) {
    return fmt::format("{}. {} too old to go back to the lobby between rounds", everyone_back_line(players),
                       games_phrase(round_break.too_old));
  }
  return fmt::format("Too few sides are left for round {}", static_cast<std::int64_t>(round_break.rounds) + 1);
}

std::string everyone_back_line(std::span<const LobbyPlayerRow> players) {
  // Splits everyone but the host into ready and waiting. With Ann ready and Bob not, the line is
  // "Everyone is back. Ann is ready, Bob isn't".
  const auto ready = names_where(players, [](const LobbyPlayerRow& p) { return !p.host && p.ready; });
  const auto waiting = names_where(players, [](const LobbyPlayerRow& p) { return !p.host && !p.ready; });
  // No other player is left, so there is nobody to report on, and the host's own readiness isn't
  // mentioned.
  if (ready.empty() && waiting.empty()) return "Everyone is back";
  if (waiting.empty()) {
    // The host's own state matters only once all the others are ready; until then the line names
    // the others and leaves the host out.
    const bool host_ready =
        std::any_of(players.begin(), players.end(), [](const LobbyPlayerRow& p) { return p.host && p.ready; });
    return host_ready ? "Everyone is back and ready" : "Everyone else is ready. Ready when you are";
  }
  const std::string_view isnt = waiting.size() == 1 ? "isn't" : "aren't";
  // Without this case the longer sentence below would begin with an empty list of ready players.
  if (ready.empty()) return fmt::format("Everyone is back. {} {} ready yet", join_names(waiting, " and "), isnt);
  return fmt::format("Everyone is back. {} {} ready, {} {}", join_names(ready, " and "),
                     ready.size() == 1 ? "is" : "are", join_names(waiting, " and "), isnt);
}

std::string guest_round_help(const RoundBreak& round_break, std::span<const LobbyPlayerRow> players) {
  if (round_break.match_over) return "The host takes everyone back to the lobby for a new match.";
  // Uses the same test as guest_round_line, so the help speaks of pressing ready only when the
  // line no longer waits for a player.
  if (not_back(players).empty()) {
    return fmt::format("Say you're ready for round {}. The host starts it.",
                       static_cast<std::int64_t>(round_break.rounds) + 1);
  }
  return "Ready opens once everyone is back from the round.";
}

std::string guest_round_line(const RoundBreak& round_break, const LobbyView& view, const GuestStatus& guest,
                             std::span<const LobbyPlayerRow> players) {
  const std::int64_t next = static_cast<std::int64_t>(round_break.rounds) + 1;
  if (const auto missing = not_back(players); !missing.empty()) return waiting_to_come_back(missing);
  if (round_break.match_over) return "Waiting for the host";
  // Comes before the guest's own ready test: a host who has already started must not be shown as
  // someone still to wait for.
  if (guest.host_waits) return fmt::format("{} started round {}. Press Ready to go", view.host_name, next);
  if (own_ready(players, guest.nick)) return fmt::format("Waiting for the host to start round {}", next);
  return "Everyone is back. Ready when you are";
}

PlayerState player_state_text(const LobbyPlayerRow& player, const LobbyView& view, bool all_back) {
  if (view.round_break) {
    // A row can carry several flags, so the most final is asked first: a player who left isn't
    // shown as "Coming back".
    if (player.left) return {"Left", "left"};
    if (player.lost) return {"Connection lost", "lost"};
    if (!player.back) return {"Coming back", "coming"};
    // Ready or not ready means something only when another round can follow and nobody is missing;
    // until then a returned player is just "Back". Otherwise control falls out to the ready texts
    // below.
    if (view.round_break->match_over || !all_back) return {"Back", "back"};
  }
  return player.ready ? PlayerState{"Ready", "ready"} : PlayerState{"Not ready", ""};
}

bool lobby_ready_shows(const LobbyView& view) {
  const auto& b = view.round_break;
  // In the lobby a host always has the button. In a break it shows only if another round can be
  // played, so it goes after the match or with too few sides.
  if (view.hosting()) return !b || (!b->match_over && b->enough_sides);
  if (b) return !b->match_over;
  // The pointer isn't tested: a view whose hosting() is false must hold a GuestStatus.
  return guest_of(view)->state == 2;
}

std::int64_t seconds_left(std::int64_t ms) {
  // Rounded up without overflow near the largest time.
  return ms >= 0 ? ms / 1000 + (ms % 1000 != 0 ? 1 : 0) : (ms + 999) / 1000;
}

bool listed_privately(std::string_view listed_address) {
  // An address that can't be read counts as not private; the dereference happens only after a
  // successful read.
  const auto address = network::read_ipv4(listed_address);
  return address && network::is_private_address(*address);
}

std::string host_start_line(const HostStatus& host, std::span<const LobbyPlayerRow> players) {
  const StartCheck& check = host.check;
  // The tests run from the most basic obstacle to the least, and the first that holds gives the
  // whole line. Outside a live lobby nothing is waited for and the line is empty.
  if (!lobby_live(host)) return {};
  if (!check.has_team) return "Waiting for a team";
  // Whether someone is missing comes from the check, but the names come from the rows, so the two
  // must describe the same moment. The host appears as "you".
  if (!check.everyone_ready) {
    std::vector<std::string> waiting;
    for (const LobbyPlayerRow& player : players) {
      if (!player.ready) waiting.push_back(player.host ? std::string("you") : player.name);
    }
    return fmt::format("Waiting for {}", join_names(waiting, " and "));
  }
  if (!check.problems.empty()) {
    std::string line;
    for (const StartProblem& problem : check.problems) {
      if (!line.empty()) line += ", ";
      // Each problem gives one phrase. With both flags it names the map and the scheme; otherwise
      // the map flag chooses, and a problem without it reads as the scheme's.
      line += problem.map && problem.scheme ? fmt::format("{} can't play this map or this scheme", problem.name)
                                            : fmt::format("{} can't play this {}", problem.name,
                                                          problem.map ? "map" : "scheme");
    }
    return line;
  }
  if (check.version_mix) return "A player of version 3.6.28 can't play with older versions";
  // Reached only when the check already counts everyone as ready, so a lone player who hasn't
  // pressed ready can still start.
  if (players.size() == 1 && !players.front().ready) return "You can start on your own";
  return "Everyone is ready";
}

ModelContents host_view_fields(const LobbyView& view, const HostStatus& host,
                               std::span<const LobbyPlayerRow> players) {
  const auto& b = view.round_break;
  const bool live = lobby_live(host);
  // Players who left keep their row but aren't counted: four rows with one left give "3 here". The
  // guest's note counts all rows.
  const auto here = std::count_if(players.begin(), players.end(), [](const LobbyPlayerRow& p) { return !p.left; });
  ModelContents fields;
  fields.emplace("count_note", opening_ended(host) ? std::string()
                               : b                 ? fmt::format("{} here", here)
                                                   : fmt::format("{} here, up to {}", here, host.player_limit));
  fields.emplace("dot", std::string(opening_ended(host) || host.proxy_left        ? "down"
                                    : host.state == 2 || host.state == 3 ? "up"
                                                                         : "waiting"));
  fields.emplace("status", host_status_line(view, host));
  fields.emplace("help", b ? host_round_help(*b) : host_help_line(host));
  // Narrower than the "up" dot: a lobby in state 3 is still up, but nobody new can find and join
  // it.
  fields.emplace("findable", host.state == 2 && !host.proxy_left);
  fields.emplace("direct", !host.listed_address.empty());
  fields.emplace("listed_privately", listed_privately(host.listed_address));
  fields.emplace("back_hint", std::string(opening_ended(host) ? "Back to Host a game" : "Close the game"));
  fields.emplace("hosting", true);
  fields.emplace("map_action", std::string(live && !b ? "lobby:map" : ""));
  // Hidden only between rounds with too few sides left; last_row_down relies on the same condition
  // when it picks the back button.
  fields.emplace("start_shows", !b || b->match_over || b->enough_sides);
  fields.emplace("typed", std::string(host.typed));
  // Takes the host's row to be the first one, and tests that it is; with another player in front,
  // the host reads as not ready.
  fields.emplace("ready_on", !players.empty() && players.front().host && players.front().ready);
  fields.emplace("ready_takes", b ? b->ready_allowed : live && host.check.has_team);
  fields.emplace("ready_flash", false);
  // After the match the start button takes everyone back, so it follows `back_allowed`; between
  // rounds it follows `start_allowed`, and in the lobby the check.
  fields.emplace("start_on", b ? (b->match_over ? b->back_allowed : b->start_allowed) : live && host.check.can_start);
  fields.emplace("start_line", b ? host_round_line(*b, players) : host_start_line(host, players));
  // These fields mean something to a guest only. They are set all the same, because both sides
  // fill the same set of fields and a value from an earlier guest view must not remain.
  fields.emplace("asks_password", false);
  fields.emplace("password", std::string());
  fields.emplace("password_time", std::string());
  fields.emplace("password_sent", false);
  fields.emplace("country", std::string());
  merge_fields(fields, start_button_fields(b, players));
  return fields;
}

ModelContents guest_view_fields(const LobbyView& view, const GuestStatus& guest,
                                std::span<const LobbyPlayerRow> players) {
  const auto& b = view.round_break;
  ModelContents fields;
  fields.emplace("count_note", guest.state >= 5 || players.empty() ? std::string()
                                                                   : fmt::format("{} here", players.size()));
  fields.emplace("dot", std::string(guest.state <= 1 ? "waiting" : guest.state <= 4 ? "up" : "down"));
  fields.emplace("status", guest_status_line(view, guest));
  fields.emplace("help", b ? guest_round_help(*b, players) : guest_help_line(guest));
  fields.emplace("findable", false);
  fields.emplace("direct", false);
  fields.emplace("listed_privately", false);
  // An ended game is tested first, so a password question still flagged then doesn't turn the hint
  // into "Cancel".
  fields.emplace("back_hint", std::string(guest.state >= 5        ? "Back to WormNET"
                                          : guest.asks_password ? "Cancel"
                                                                : "Leave the game"));
  fields.emplace("hosting", false);
  fields.emplace("map_action", std::string());
  fields.emplace("start_shows", false);
  fields.emplace("typed", std::string(guest.typed));
  // A guest's row can be anywhere in the list, so it is found by name, where the host's is taken
  // from the front.
  fields.emplace("ready_on", own_ready(players, guest.nick));
  fields.emplace("ready_takes", guest.ready_allowed);
  fields.emplace("ready_flash", guest.host_waits);
  fields.emplace("start_on", false);
  fields.emplace("start_line", b                  ? guest_round_line(*b, view, guest, players)
                               : guest.host_waits ? std::string("The host started, and waits for you to be ready")
                                                  : std::string());
  fields.emplace("asks_password", guest.asks_password);
  fields.emplace("password", std::string(guest.password));
  // No time given means no countdown, as opposed to 0, which shows "0 s left".
  fields.emplace("password_time", guest.password_left
                                      ? fmt::format("{} s left", seconds_left(*guest.password_left))
                                      : std::string());
  fields.emplace("password_sent", guest.password_sent);
  fields.emplace("country", std::string(guest.country));
  // A guest has no start button, but its fields must still exist in the model; the texts for no
  // round break fill them.
  merge_fields(fields, start_button_fields(std::nullopt, players));
  return fields;
}

std::vector<LobbyPlayerRow> lobby_row_players(const LobbyView& view) {
  const HostStatus* host = host_of(view);
  // A host sees a row of their own before the player list has anyone in it. Once the opening has
  // ended the empty list stays empty.
  if (host != nullptr && view.players.empty() && !opening_ended(*host)) {
    return {LobbyPlayerRow{std::string(view.host_name), true, false, false, false, false}};
  }
  return {view.players.begin(), view.players.end()};
}

// The one place row ids are made: the rows, the start button's "up" and the team rows' "left" all
// build their targets from it, so they have to agree.
std::string player_row_id(std::uint64_t index) { return fmt::format("player-{}", index); }

std::vector<rmlui::ModelRow> lobby_player_rows(const LobbyView& view, std::span<const LobbyPlayerRow> players,
                                               std::uint64_t team_rows_shown) {
  const HostStatus* host = host_of(view);
  const GuestStatus* guest = guest_of(view);
  const bool all_back = not_back(players).empty();
  const std::uint64_t last_team = team_rows_shown == 0 ? 0 : team_rows_shown - 1 < 4 ? team_rows_shown - 1 : 2;
  std::vector<ModelRow> rows;
  rows.reserve(players.size());
  for (std::uint64_t i = 0; i < players.size(); ++i) {
    const LobbyPlayerRow& player = players[i];
    // Row 0 can't be removed, nor can anyone while the phase isn't 0. The flag also picks the
    // sound and the help, so a row without an action says so in all three.
    const bool removable = i >= 1 && host != nullptr && host->phase == 0;
    std::string role;
    if (host != nullptr) {
      if (player.host) role = fmt::format("Host {} you", kMiddleDot);
    } else if (player.host) {
      // `guest` is used without a test further on, so a view without a HostStatus must hold a
      // GuestStatus. The host is tested first and keeps that label.
      role = "Host";
    } else if (player.name == guest->nick) {
      role = "You";
    }
    const PlayerState state = player_state_text(player, view, all_back);
    ModelRow row;
    row.emplace("id", player_row_id(i));
    // The name goes last because read_ask_remove_action takes what follows the prefix as the
    // player's name.
    row.emplace("action", removable ? "lobby:ask-remove:" + player.name : std::string());
    row.emplace("sound", std::string(removable ? "click" : "refused"));
    row.emplace("shows", std::string(removable ? "lobby.about=guest" : "lobby.about=player"));
    row.emplace("nick", player.name);
    row.emplace("role", std::move(role));
    row.emplace("state", std::string(state.state));
    row.emplace("chip", std::string(state.chip));
    row.emplace("right", team_rows_shown == 0 ? std::string("#match-scheme")
                                              : "#" + team_row_id(std::min(i, last_team)));
    // Inner rows leave the move to the layout; only the last row needs a named target outside the
    // list.
    row.emplace("down", i + 1 < players.size() ? std::string("auto") : last_row_down(view));
    rows.push_back(std::move(row));
  }
  return rows;
}

rmlui::ModelRow lobby_team_row(std::uint64_t index, const LobbyTeamRow* team, const LobbyView& view,
                               std::uint64_t player_rows) {
  const HostStatus* host = host_of(view);
  const bool between = view.round_break.has_value();
  const std::uint64_t placed = view.teams.size();
  // Only the row right after the last team offers to add: with two teams that is index 2. It also
  // needs `can_add`, no round break and a free place.
  const bool add = index == placed && view.can_add && !between && placed < kTeamPlaces;
  const bool own = team != nullptr && own_team(view, *team);
  const bool editing = host != nullptr && !between && host->open_team.has_value();
  ModelRow row;
  row.emplace("id", team_row_id(index));
  row.emplace("filled", team != nullptr);
  row.emplace("add", add);
  // Between the rounds of a match teams are locked; once it is over they
  // open again in the lobby.
  const bool over = between && view.round_break->match_over;
  row.emplace("about",
              std::string(add ? "add-team" : over ? "over-team" : between ? "round-team" : own ? "own-team" : "team"));
  // `editing` comes first because it proves that the host and its open team exist before they are
  // read.
  row.emplace("open", editing && *host->open_team == index);
  std::string action;
  if (add) {
    // The empty row's action wins over the others. A host's click then opens a team under the same
    // state and phase test as lobby_live, while a guest can only take back an own team.
    action = "match:add-team";
  } else if (team != nullptr && host != nullptr && host->phase == 0 && (host->state == 2 || host->state == 3)) {
    action = "lobby:" + team_open_action(team->team_number);
  } else if (own) {
    action = fmt::format("lobby:take-back:{}", team->team_number);
  }
  row.emplace("action", std::move(action));
  row.emplace("name", team != nullptr ? team->team_name : std::string());
  std::string line;
  if (team != nullptr) {
    line = team->owner_name.empty() ? worms_text(team->worms)
                                    : fmt::format("{} {} {}", team->owner_name, kMiddleDot, worms_text(team->worms));
  }
  row.emplace("line", std::move(line));
  row.emplace("handicap", std::string(team != nullptr ? handicap_mark(team->handicap) : ""));
  // A colour number outside the team places gives an empty name instead of one such as "team-99",
  // which would match no place.
  row.emplace("colour", team != nullptr && team->colour < kTeamPlaces ? fmt::format("team-{}", team->colour) : std::string());
  // First-column rows lead to the player row at the same height, or to the last one when there are
  // fewer: with two players, index 2 gives min(1, 2), so "#player-1". Without players, size - 1
  // would wrap, hence the test before it.
  row.emplace("left", index >= kColumn   ? std::string("auto")
                      : player_rows == 0 ? std::string("none")
                                         : "#" + player_row_id(std::min(player_rows - 1, index)));
  const std::uint64_t next = index + 1;
  // Index 2 ends its column because 3 % 3 is 0; index 1 goes on to the next row only if a third
  // row shows. From the end of a column the move enters the open team's controls, if the host has
  // one open.
  row.emplace("down", next % kColumn != 0 && next < view.team_rows_shown() ? std::string("auto")
                      : editing                                         ? std::string("#lobby-team-colour")
                                                                        : std::string("none"));
  if (between && team != nullptr) {
    const RoundTeam round_team{team->team_name, team->owner_name, team->colour, team->wins};
    row.merge(standings_rows(lobby_round_summary(*view.round_break, view), round_team));
  } else {
    row.merge(standings_rows(std::nullopt, std::nullopt));
  }
  return row;
}

ModelContents open_team_fields(const LobbyView& view) {
  const HostStatus* host = host_of(view);
  // The open team is kept as an index, so it must still lie inside the list: after teams are taken
  // out it can point past the end. The tests before it make both dereferences valid.
  const bool open = host != nullptr && !view.round_break && host->open_team && *host->open_team < view.teams.size();
  ModelContents fields;
  fields.emplace("team_open", open);
  if (!open) {
    fields.emplace("open_row", std::string("auto"));
    // The closed form sets the same fields as the open one, so the last open team's values are
    // cleared.
    for (const char* name : {"open_name", "open_colour", "open_worms", "open_handicap"}) {
      fields.emplace(name, std::string());
    }
    fields.emplace("fewest_worms", false);
    fields.emplace("most_worms", false);
    return fields;
  }
  const LobbyTeamRow& team = view.teams[*host->open_team];
  fields.emplace("open_row", "#" + team_row_id(*host->open_team));
  fields.emplace("open_name", team.team_name);
  fields.emplace("open_colour", std::string(colour_name(team.colour)));
  fields.emplace("open_worms", fmt::format("{}", team.worms));
  // These mark the ends of the range 1 to 8: one worm sets the first flag, eight the second, and 2
  // to 7 neither.
  fields.emplace("fewest_worms", team.worms < 2);
  fields.emplace("most_worms", team.worms > 7);
  fields.emplace("open_handicap", std::string(handicap_choice_text(team.handicap)));
  return fields;
}

std::vector<rmlui::ModelRow> lobby_chat_rows(const LobbyView& view) {
  std::vector<ModelRow> rows;
  rows.reserve(view.chat.size());
  for (const LobbyChatEntry& entry : view.chat) {
    ModelRow row;
    // A kind other than 1, 2 or 3 is shown as a message to everyone, so an unknown number still
    // gives a usable row.
    row.emplace("kind", std::string(entry.kind == 1   ? "action"
                                    : entry.kind == 2 ? "private"
                                    : entry.kind == 3 ? "sent-private"
                                                      : "everyone"));
    // An action line leaves the sender field blank; the other kinds give the sender's name.
    row.emplace("from", entry.kind == 1 ? std::string() : entry.sender);
    row.emplace("to", entry.recipient);
    row.emplace("text", entry.text);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace pvr::app
