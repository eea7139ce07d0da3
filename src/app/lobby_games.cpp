/// @file lobby_games.cpp The hosted and the joined game.
#include "app/lobby_games.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <utility>

#include "app/match_setup/match_page.h"
#include "app/match_setup/match_roster.h"
#include "app/page_texts/page_texts.h"
#include "assets/maps/files/map_file.h"
#include "network/endpoint.h"
#include "sdl/basics.h"
#include "wormnet/game_text.h"
#include "wormnet/irc_lines.h"

namespace pvr::app {

namespace {

using protocol::lobby::CloseReason;
using protocol::lobby::GuestState;
using protocol::lobby::HostPhase;
using protocol::lobby::RefusalKind;

// Only the space character is trimmed; tabs stay. For "  Bob " the first letter is at 2 and the
// last at 4, so 4 - 2 + 1 = 3 characters are kept. The result points into the given text and lives
// no longer than it. Text of spaces alone gives an empty view.
std::string_view trim_spaces(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A negative winner_colour is passed on as it is, and the third value is then false.
wormnet::RoundResult result_of(const game::CountedOnlineRound& counted) {
  return {counted.outcome, counted.winner_colour, counted.winner_colour >= 0};
}

/// What a player who quit the round reads as the game goes.
constexpr std::string_view kQuitText = "You quit the match.";

// Every outcome but back_to_setup counts as an ended round. HostGame closes its game on that one,
// while JoinedGame only words its log line by it.
bool round_ended(const game::CountedOnlineRound& counted) {
  return counted.outcome != game::RoundOutcome::back_to_setup;
}

}  // namespace

// The lobby game.

std::optional<std::uint64_t> LobbyGame::add_team(std::uint8_t, const assets::WgtTeam&, rmlui::UI&) {
  // The base class takes no team and its other actions do nothing, so a kind of game overrides
  // just what it supports.
  return std::nullopt;
}
void LobbyGame::type(std::string_view) {}
void LobbyGame::say(std::string_view, rmlui::UI&) {}
void LobbyGame::ready(rmlui::UI&) {}
std::optional<ToastText> LobbyGame::round_over(const game::CountedOnlineRound&, rmlui::UI&) { return std::nullopt; }

std::optional<ToastText> LobbyGame::round_quit(rmlui::UI&) { return std::nullopt; }
std::optional<ToastText> LobbyGame::round_failed(std::string_view, rmlui::UI&) { return std::nullopt; }

// A name that is empty or only spaces becomes "Worm's game"; " Ann " becomes "Ann's game".
std::string default_game_name(std::string_view player_name) {
  const std::string_view trimmed = trim_spaces(player_name);
  return fmt::format("{}'s game", trimmed.empty() ? std::string_view("Worm") : trimmed);
}

// The texts speak of the refused player as "it" and are shown to the host. The switch has no
// default, which lets a compiler warn when a new kind has no text.
std::string refusal_text(RefusalKind kind, std::string_view refused_name, std::string_view host_name, bool in_room) {
  switch (kind) {
    case RefusalKind::full: return "The game is full.";
    case RefusalKind::not_from_list:
      return in_room ? "It didn't come from WormNET's list, where a game in a room takes its players from."
                     : "It asked for another game than this one.";
    case RefusalKind::bad_name: return "Its name is empty, or has a letter the game doesn't take.";
    // The host's own name is compared exactly, to tell a clash with the host from one with another
    // guest.
    case RefusalKind::name_taken:
      return refused_name == host_name ? "It has the same name as you." : "Another player in the game has that name.";
    case RefusalKind::bad_details: return "It sent a player the game doesn't take.";
    case RefusalKind::wrong_password: return "It gave the wrong password.";
    case RefusalKind::too_old: return "Its Vizid Ezezaridev is too old to join.";
    case RefusalKind::flooded: return "It sent changes faster than any player makes them.";
  }
  // Reached only by a value outside the listed kinds.
  return {};
}

// Limits the log to one line per address in each quiet time. Nothing means stay silent; a number
// means log, and tells how many refusals were left out since the last line. A first refusal gives
// 0; if three more follow within kQuietMs they give nothing, and the next one after it gives 3.
std::optional<std::uint64_t> RefusalLog::admit(std::string_view address, std::int64_t now) {
  auto seen = std::find_if(seen_.begin(), seen_.end(), [&](const Seen& s) { return s.address == address; });
  if (seen == seen_.end()) {
    // Entries are appended whenever they are logged, so the front is the address logged longest
    // ago. Dropping it keeps the list within kMaxAddresses, and its count of left out refusals
    // goes with it.
    if (seen_.size() == kMaxAddresses) seen_.pop_front();
    seen_.push_back({std::string(address), now, 0});
    return 0;
  }
  // A refusal exactly kQuietMs after the last logged one is logged again.
  if (now - seen->logged < kQuietMs) {
    ++seen->left_out;
    return std::nullopt;
  }
  const std::uint64_t left_out = seen->left_out;
  // The address is moved out before the entry is erased, and the entry goes to the back with a
  // fresh time and count, which keeps the list ordered by last logging.
  Seen again{std::move(seen->address), now, 0};
  seen_.erase(seen);
  seen_.push_back(std::move(again));
  return left_out;
}

// The hosted game.

HostGame::HostGame(pvr::startup::NetworkConfig network, bool wormnat2)
    : network_(std::move(network)), wormnat2_(wormnat2) {}

// Lobbies still closing are dropped first, then the current one. No close() is called here, so
// nothing is ticked to its end.
HostGame::~HostGame() {
  closing_.clear();
  lobby_.reset();
}

// The room is kept twice: channel_ as it was given, for the listing open() makes, and room_ as
// readable text for the page and the log. Both are set together, so open() may read channel_
// whenever room_ is set. No room means the local network.
void HostGame::choose_room(const std::optional<std::string>& room, std::string_view player_name, rmlui::UI& ui) {
  channel_ = room;
  room_ = room ? std::optional<std::string>(wormnet::irc_text(*room)) : std::nullopt;
  name_box_ = typed_name_ ? *typed_name_ : default_game_name(player_name);
  refresh_host_page(ui);
}

// The box keeps the text exactly as typed, while typed_name_ holds it trimmed. Spaces alone count
// as no name, so open() falls back to the default one.
void HostGame::set_name(std::string_view name) {
  name_box_ = std::string(name);
  const std::string_view trimmed = trim_spaces(name);
  typed_name_ = trimmed.empty() ? std::nullopt : std::optional<std::string>(trimmed);
}

void HostGame::set_password(std::string_view password) { password_box_ = std::string(password); }

void HostGame::set_wormnat2(bool on, rmlui::UI& ui) {
  wormnat2_ = on;
  refresh_host_page(ui);
}

void HostGame::refresh_host_page(PageSurface& surface) {
  show_host_page(surface, {room_, name_box_, password_box_, wormnat2_, network_.game_endpoint.port});
}

std::string HostGame::where_text() const { return room_ ? fmt::format("in {}", *room_) : "on the local network"; }

// Without a lobby or a host this answers HostPhase::lobby, so that value alone doesn't prove a
// host exists. Callers that go on to use the host check for it as well.
HostPhase HostGame::phase() const {
  const auto* host = lobby_ ? lobby_->host() : nullptr;
  return host != nullptr ? host->phase() : HostPhase::lobby;
}

// Builds the options from what the host page collected and starts a new hosted lobby. Opening goes
// on over later turns: update() ticks the lobby and reports whether it opened or failed.
void HostGame::open(std::string_view player_name, const std::filesystem::path& game_folder,
                    const assets::BuiltinSchemes& schemes, std::uint32_t random, rmlui::UI& ui) {
  // An earlier game goes to closing_ and finishes there while the new one opens. This comes before
  // game_name_ changes, as close() logs the old name.
  if (lobby_) close();
  game_name_ = typed_name_ ? *typed_name_ : default_game_name(player_name);

  wormnet::HostingOptions options;
  options.game_name = game_name_;
  options.player_name = std::string(player_name);
  options.has_password = 0;
  options.game_endpoint = network_.game_endpoint;
  // A game is either listed in a room or answered for on the local network, never both.
  if (room_) {
    wormnet::WormnetListing listing;
    listing.server_host = network_.wormnet_host;
    listing.server_port = network_.wormnet_port;
    if (wormnat2_) {
      listing.proxy = wormnet::ProxyServer{network_.wormnat_host, network_.wormnat_port};
    } else if (network_.host_lookup && network_.host_lookup->done()) {
      const auto addresses = network_.host_lookup->addresses();
      if (const auto address = network::first_public_address(addresses)) listing.own_address = network::ipv4_text(*address);
    }
    listing.room = *channel_;
    options.listing = std::move(listing);
  } else {
    options.lan = wormnet::LanAnswerConfig{network_.lan_endpoint, network_.lan_broadcast, network_.broadcast ? 1u : 0u};
  }
  schemes_->set_builtins(schemes);
  options.settings = initial_host_settings(*schemes_, sdl::random_bits());
  // The seed kept for the first round belongs to the map of these settings; start() uses it up.
  pending_seed_ = library_map_seed(options.settings.map, filesystem::GameFolder(game_folder), random);
  own_map_.reset();
  // Read before the options are moved into the lobby below.
  player_limit_ = options.settings.player_limit;
  if (!password_box_.empty()) {
    options.settings.password = password_box_;
  } else {
    options.settings.password.reset();
  }
  spdlog::info("the game {} opens {}{}", game_name_, where_text(), room_ && !wormnat2_ ? ", hosted directly" : "");
  lobby_ = std::make_unique<wormnet::HostedLobby>(std::move(options), *schemes_, now_);

  // The two flags let update() report an opening or a failure once for each game, so a new game
  // needs them cleared.
  opening_reported_ = false;
  failure_reported_ = false;
  chat_box_.clear();
  open_team_.reset();
  lobby_shown_.clear();
  refresh_lobby(ui);
}

// The lobby isn't destroyed at once: it moves to closing_, where update() ticks it until it says
// it is closed. lobby_ is empty afterwards, so a second call does nothing and the other methods
// see no game.
void HostGame::close() {
  if (!lobby_) return;
  spdlog::info("the game {} closes", game_name_);
  lobby_->close();
  closing_.push_back(std::move(lobby_));
}

// The game's turn. The time is stored first because the ticks, the refusal log and a lobby opened
// later all read now_.
std::optional<ToastText> HostGame::update(pvr::rmlui::UI& ui, bool keep_open, std::uint64_t now_ms) {
  now_ = static_cast<std::int64_t>(now_ms);
  if (lobby_ && !keep_open) close();
  if (!keep_open && closing_turns_ > 0) --closing_turns_;
  // Closing lobbies are ticked even when no game is open, or they would never finish and leave the
  // list.
  for (auto& closing : closing_) closing->tick(now_);
  std::erase_if(closing_, [](const auto& closing) { return closing->closed(); });
  if (!lobby_) return std::nullopt;
  lobby_->tick(now_);
  // The lobby page is left alone while a round is on.
  if (lobby_->round() == nullptr) refresh_lobby(ui);

  std::optional<ToastText> told = take_refusals();
  const wormnet::HostSockets& sockets = lobby_->sockets();
  if (sockets.state() == wormnet::OpeningState::open && !opening_reported_) {
    opening_reported_ = true;
    const std::string_view address = sockets.listed_address();
    spdlog::info("the game {} is open {}{}{}", game_name_, where_text(), address.empty() ? "" : " at ", address);
  }
  if (sockets.state() == wormnet::OpeningState::failed && !failure_reported_) {
    failure_reported_ = true;
    const std::string text = hosted_failure_text(sockets);
    spdlog::warn("the game {} didn't open: {}", game_name_, text);
    // Only one toast can be returned, so the failure takes the place of a refusal told in the same
    // turn.
    return ToastText{"Your game didn't open", game_name_, text};
  }
  return told;
}

// Takes the refusals gathered since the last turn. Each is offered to the log, which may leave it
// out, but the toast isn't limited that way: with several refusals in one turn the last one is
// shown.
std::optional<ToastText> HostGame::take_refusals() {
  std::optional<ToastText> told;
  const auto refusals = lobby_->take_refusals();
  if (refusals.empty()) return told;
  const auto players = lobby_->players();
  // The host is the first of the players; guest_names() relies on the same order.
  const std::string host_name = players.empty() ? std::string() : players.front().name;
  for (const wormnet::RefusalRow& refusal : refusals) {
    const std::string text = refusal_text(refusal.kind, refusal.name, host_name, room_.has_value());
    const std::string_view who = refusal.name.empty() ? std::string_view("a player") : std::string_view(refusal.name);
    const bool let_go = refusal.kind == RefusalKind::flooded;
    // admit() is called once per refusal, since it counts and changes its list. Here 0 is an
    // answer too: what is tested is whether there is a number, not its value.
    if (const auto left_out = refusal_log_.admit(refusal.address, now_); left_out && let_go) {
      spdlog::info("{} at {} was let go from the game {}: {}", who, refusal.address, game_name_, text);
    } else if (left_out) {
      if (*left_out == 0) {
        spdlog::info("{} at {} couldn't join the game {}: {}", who, refusal.address, game_name_, text);
      } else {
        spdlog::info("{} at {} couldn't join the game {}: {} ({} more refused from there were left out of the log)",
                     who, refusal.address, game_name_, text, *left_out);
      }
    }
    told = ToastText{let_go ? "A player was let go" : "A player couldn't join",
                     refusal.name.empty() ? refusal.address : refusal.name, text};
  }
  return told;
}

std::vector<LobbyTeamRow> HostGame::teams() const { return lobby_ ? lobby_->team_rows() : std::vector<LobbyTeamRow>{}; }

// Returns the row the team got, or nothing when there is no game or the lobby refuses the team.
std::optional<std::uint64_t> HostGame::add_team(std::uint8_t place, const assets::WgtTeam& team, rmlui::UI& ui) {
  if (!lobby_) return std::nullopt;
  const auto block = assets::team_block(team);
  // The view points into the local block, so it is good only for this call.
  const auto row = lobby_->add_team(place, utils::ByteView(reinterpret_cast<const std::byte*>(block.data()), block.size()));
  if (!row) {
    spdlog::debug("the game {} takes no team from place {} of the team file", game_name_, place);
    return std::nullopt;
  }
  refresh_lobby(ui);
  // The rows are read anew after the team went in, and the index is checked before its name is
  // logged.
  const auto rows = lobby_->team_rows();
  spdlog::info("the team {} goes into the game {}", *row < rows.size() ? rows[*row].team_name : std::string(),
               game_name_);
  return *row;
}

void HostGame::type(std::string_view text) { chat_box_ = std::string(text); }

// The box is emptied even when no game is open to take the line.
void HostGame::say(std::string_view text, rmlui::UI& ui) {
  chat_box_.clear();
  if (!lobby_) return;
  lobby_->say(text);
  refresh_lobby(ui);
}

void HostGame::ready(rmlui::UI& ui) {
  if (lobby_ && lobby_->toggle_ready()) refresh_lobby(ui);
}

const wormnet::OnlineRound* HostGame::round() const { return lobby_ ? lobby_->round() : nullptr; }

// The end of a match counts as well, not only the pause between two rounds.
bool HostGame::between_rounds() const {
  const auto* host = lobby_ ? lobby_->host() : nullptr;
  return host != nullptr && (host->phase() == HostPhase::between_rounds || host->phase() == HostPhase::match_over);
}

// Hands the result to the lobby. An ended round leaves the game open and tells nothing; one that
// went back to setup closes the whole game and gives a toast, whose reason round_failed() and
// round_quit() replace. Without a round in play it does nothing.
std::optional<ToastText> HostGame::round_over(const game::CountedOnlineRound& counted, rmlui::UI& ui) {
  if (!lobby_ || lobby_->round() == nullptr) return std::nullopt;
  lobby_->round_over(result_of(counted), static_cast<std::uint32_t>(counted.next_map_seed), now_);
  if (!round_ended(counted)) {
    spdlog::info("a round of the game {} didn't end", game_name_);
    const std::string name = game_name_;
    close();
    return ToastText{"Your game closed", name, "The match ended."};
  }
  spdlog::info("a round of the game {} is played", game_name_);
  refresh_lobby(ui);
  return std::nullopt;
}

// Goes through round_over() with a default result. Only if that closed the game is there a toast,
// and its general reason is then replaced by the error.
std::optional<ToastText> HostGame::round_failed(std::string_view error, rmlui::UI& ui) {
  const std::string name = game_name_;
  auto told = round_over(game::CountedOnlineRound{}, ui);
  if (told) {
    spdlog::info("the game {} closed as its round couldn't be played: {}", name, error);
    told->reason = std::string(error);
  }
  return told;
}

std::optional<ToastText> HostGame::round_quit(rmlui::UI& ui) {
  auto told = round_over(game::CountedOnlineRound{}, ui);
  if (told) told->reason = std::string(kQuitText);
  return told;
}

// Finds the opened team again by its name, because its row can change as teams come and go. It
// gives nothing outside the lobby phase or when the team is gone, which is what keeps the step and
// remove actions from touching another team. With equal names the first row wins.
std::optional<std::size_t> HostGame::open_team_row() const {
  if (!open_team_ || !lobby_ || phase() != HostPhase::lobby || lobby_->host() == nullptr) return std::nullopt;
  const auto rows = lobby_->team_rows();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].team_name == *open_team_) return i;
  }
  return std::nullopt;
}

// Works as a switch: choosing the team that is already open closes it and returns nothing, while
// another team takes its place and returns an id. A number that no row has changes nothing.
std::optional<std::string> HostGame::open_team(std::optional<std::uint64_t> team_number, rmlui::UI& ui) {
  if (!lobby_ || lobby_->host() == nullptr || phase() != HostPhase::lobby || !team_number) return std::nullopt;
  const auto rows = lobby_->team_rows();
  const auto row = std::find_if(rows.begin(), rows.end(),
                                [&](const LobbyTeamRow& r) { return r.team_number == *team_number; });
  if (row == rows.end()) return std::nullopt;
  if (open_team_ && row->team_name == *open_team_) {
    open_team_.reset();
    refresh_lobby(ui);
    return std::nullopt;
  }
  open_team_ = row->team_name;
  open_team_index_ = static_cast<std::uint64_t>(row - rows.begin());
  refresh_lobby(ui);
  return std::string("lobby-team-colour");
}

// The open row is turned into a team number for the lobby, and the page is refreshed only when the
// lobby accepted the step. The worms and handicap steps below work alike.
void HostGame::step_colour(std::int32_t step, rmlui::UI& ui) {
  if (const auto row = open_team_row()) {
    if (lobby_->step_colour(lobby_->team_rows()[*row].team_number, step)) refresh_lobby(ui);
  }
}
void HostGame::step_worms(std::int32_t step, rmlui::UI& ui) {
  if (const auto row = open_team_row()) {
    if (lobby_->step_worms(lobby_->team_rows()[*row].team_number, step)) refresh_lobby(ui);
  }
}
void HostGame::step_handicap(std::int32_t step, rmlui::UI& ui) {
  if (const auto row = open_team_row()) {
    if (lobby_->step_handicap(lobby_->team_rows()[*row].team_number, step)) refresh_lobby(ui);
  }
}

std::optional<std::string> HostGame::remove_team(rmlui::UI& ui) {
  const auto row = open_team_row();
  if (!row) return std::nullopt;
  // A copy, since the name is still logged after the team is gone.
  const LobbyTeamRow team = lobby_->team_rows()[*row];
  if (!lobby_->remove_team(team.team_number)) return std::nullopt;
  spdlog::info("the team {} leaves the game {}", team.team_name, game_name_);
  open_team_.reset();
  refresh_lobby(ui);
  // The id is made from the row's index before the removal: taking out row 1 gives the id of row
  // 1.
  return team_row_id(*row);
}

// The map can change only in the lobby phase. Its seed waits in pending_seed_ until start() hands
// it to the lobby.
void HostGame::choose_library_map(std::string_view name, std::uint32_t seed, rmlui::UI& ui) {
  auto* host = lobby_ ? lobby_->host() : nullptr;
  if (host == nullptr || host->phase() != HostPhase::lobby) return;
  host->set_map(library_map_choice(name));
  pending_seed_ = seed;
  spdlog::info("the game {} plays on the library's {}", game_name_, name);
  refresh_lobby(ui);
}

void HostGame::choose_own_map(const utils::Bytes& map, std::optional<std::uint32_t> seed, rmlui::UI& ui) {
  auto* host = lobby_ ? lobby_->host() : nullptr;
  if (host == nullptr || host->phase() != HostPhase::lobby) return;
  // The file is read before anything is changed, so a map that doesn't read leaves the chosen map
  // and seed as they were.
  const auto file = assets::read_map_file_for_land(map);
  if (!file) {
    spdlog::warn("the game {} keeps its map: the host's own doesn't read as a map file", game_name_);
    return;
  }
  // The version the map needs travels with its bytes to the host.
  const std::int32_t need = assets::needed_logic_version(*file);
  protocol::lobby::LobbyMap chosen;
  chosen.kind = 0;
  chosen.data = map;
  chosen.need = need;
  host->set_map(std::move(chosen));
  if (file->kind == 3) {
    spdlog::info("the game {} plays on the host's own picture map, for logic version {} and up", game_name_, need);
  } else {
    spdlog::info("the game {} plays on the host's own map seeded with {}, for logic version {} and up", game_name_,
                 file->level.land_seed, need);
  }
  // Without a seed the earlier pending one stands.
  if (seed) pending_seed_ = seed;
  own_map_ = map;
  refresh_lobby(ui);
}

// One button with three meanings: the next round between rounds, back to the lobby after a match,
// and otherwise the start of the match. Each path stops without a refresh when the lobby refuses.
void HostGame::start(const std::filesystem::path& game_folder, std::uint32_t random, rmlui::UI& ui) {
  if (!lobby_) return;
  const HostPhase now_phase = phase();
  if (now_phase == HostPhase::between_rounds) {
    if (!lobby_->next_round()) return;
    // With one round played this logs round 2.
    spdlog::info("the game {} starts round {}", game_name_, lobby_->rounds_played() + 1);
  } else if (now_phase == HostPhase::match_over) {
    // back_to_lobby() refreshes the page itself, hence the return.
    back_to_lobby(game_folder, random, ui);
    return;
  } else {
    if (lobby_->host() == nullptr || !lobby_->start_check().can_start) return;
    // The map's own seed goes first, and the caller's random value serves only when there is none.
    // The cast keeps the bits, so 0xFFFFFFFF goes on as -1.
    const std::uint32_t value = pending_seed_.value_or(random);
    if (!lobby_->start(static_cast<std::int32_t>(value))) return;
    // Cleared only after a successful start, so a refused one can be tried again with the same
    // seed.
    pending_seed_.reset();
    spdlog::info("the game {} starts", game_name_);
  }
  refresh_lobby(ui);
}

void HostGame::back_to_lobby(const std::filesystem::path& game_folder, std::uint32_t random, rmlui::UI& ui) {
  if (!lobby_ || !lobby_->back_to_lobby()) return;
  if (const auto* host = lobby_->host()) {
    // The last match used up the seed, so the map gets a new one for the next start.
    pending_seed_ = library_map_seed(host->settings().map, filesystem::GameFolder(game_folder), random);
  }
  spdlog::info("the game {} goes back to the lobby", game_name_);
  // Read before the refresh changes the page. If the focus was on the back button it moves to
  // START, after an update that lets the page take in its changes.
  const std::string focused = ui.focused_id("menu");
  refresh_lobby(ui);
  if (focused == "lobby-back") {
    ui.update();
    if (!ui.focus("menu", "lobby-start")) spdlog::warn("the lobby's START takes no focus");
  }
}

void HostGame::send_away(std::string_view player, rmlui::UI& ui) {
  if (!lobby_ || !lobby_->send_away(player)) return;
  spdlog::info("{} is sent away from the game {}", player, game_name_);
  refresh_lobby(ui);
}

// Counting starts at 1 to pass over the host. Outside the lobby phase the list is empty.
std::vector<std::string> HostGame::guest_names() const {
  if (!lobby_ || lobby_->host() == nullptr || phase() != HostPhase::lobby) return {};
  const auto players = lobby_->players();
  std::vector<std::string> names;
  for (std::size_t i = 1; i < players.size(); ++i) names.push_back(players[i].name);
  return names;
}

std::string HostGame::map_name() const { return lobby_ ? lobby_->map_name() : std::string(); }

LobbyMap HostGame::map() const {
  LobbyMap map;
  if (!lobby_) return map;
  map.name = lobby_->map_name();
  map.bytes = own_map_;
  return map;
}

// The joined game.

JoinedGame::~JoinedGame() {
  left_.clear();
  lobby_.reset();
}

// Starts joining and returns at once; whether it worked shows in later turns of update(). A toast
// comes back only if the attempt couldn't even begin.
std::optional<ToastText> JoinedGame::join(const ListedGame& game, std::string_view player_name,
                                          const assets::BuiltinSchemes& schemes, std::uint32_t random,
                                          rmlui::UI& ui) {
  // An empty address stands for one that was too long. This is checked before leave(), so a game
  // already joined is kept.
  if (game.address.empty()) {
    spdlog::info("couldn't join the game {}: {}", game.name, "Its host's address is too long.");
    return ToastText{"You couldn't join", game.name, "Its host's address is too long."};
  }
  // Leaving comes before game_ is replaced, as leave() logs the name of the old game.
  if (lobby_) leave();
  game_ = game;
  schemes_->set_builtins(schemes);
  nick_ = wormnet::clean_nick(player_name);
  // These flags and texts belong to one attempt. Left over from the last game they would silence
  // its reports or word the end wrongly.
  in_lobby_once_ = false;
  password_reported_ = false;
  end_reported_ = false;
  end_text_.reset();
  pending_team_.clear();
  chat_box_.clear();
  password_box_.clear();
  lobby_shown_.clear();
  spdlog::info("joining the game {} of {} at {}:{} as {}", game_.name, game_.host, game_.address, game_.port, nick_);

  wormnet::JoinRequest request;
  request.host_address = game_.address;
  request.port = game_.port;
  request.nick = nick_;
  // A local game is asked for by a fixed word, a listed one by its number in decimal digits.
  request.game_key = game_.local ? std::string("extern") : fmt::format("{}", game_.game_id);
  // No password goes with the request; the player sends one through send_password() when the host
  // asks.
  request.password.reset();
  request.mark = 1;
  request.extension_source = protocol::lobby::ExtensionSource{0, true, 0, 0, 1, protocol::lobby::kStampBase};
  request.seed = random;
  lobby_ = std::make_unique<wormnet::JoinedLobby>(std::move(request), *schemes_, now_);
  refresh_lobby(ui);
  return std::nullopt;
}

// A guest that is already closed isn't told to leave again. Either way the lobby moves to left_,
// where update() ticks it until it is closed.
void JoinedGame::leave() {
  if (!lobby_) return;
  if (lobby_->guest().state() != GuestState::closed) {
    spdlog::info("leaving the game {}", game_.name);
    lobby_->leave();
  }
  left_.push_back(std::move(lobby_));
}

// Ticks the games being left, then the current one, and reports each change of the guest once. The
// flags it sets are cleared by join().
std::optional<ToastText> JoinedGame::update(pvr::rmlui::UI& ui, bool keep_open, std::uint64_t now_ms) {
  now_ = static_cast<std::int64_t>(now_ms);
  if (lobby_ && !keep_open) leave();
  for (auto& left : left_) left->tick(now_);
  std::erase_if(left_, [](const auto& left) { return left->closed(); });
  if (!lobby_) return std::nullopt;
  lobby_->tick(now_);
  if (lobby_->round() == nullptr) refresh_lobby(ui);

  const protocol::lobby::Guest& guest = lobby_->guest();
  if (guest.state() == GuestState::joining && guest.password_asked() && !password_reported_) {
    password_reported_ = true;
    spdlog::info("the game {} asks for its password", game_.name);
  }
  if (guest.state() == GuestState::lobby && !in_lobby_once_) {
    in_lobby_once_ = true;
    spdlog::info("in the game {} of {}", game_.name, game_.host);
  }
  // A pending team below 0 means the request is settled. The name is kept until then only to log a
  // refusal; an accepted team needs no line here.
  if (!pending_team_.empty() && guest.pending_team() < 0) {
    if (guest.add_failed()) spdlog::info("the game {} didn't take the team {}", game_.name, pending_team_);
    pending_team_.clear();
  }
  // A guest also closes when a round starts, which is no end of the game and so isn't told. A text
  // set by round_failed() or round_quit() goes before the one for the close reason, and
  // in_lobby_once_ decides between "out of" and "couldn't join".
  if (guest.state() == GuestState::closed && guest.reason() != CloseReason::round_started && !end_reported_) {
    end_reported_ = true;
    const std::string text = end_text_ ? *end_text_ : joined_end_text(guest.reason());
    spdlog::info("{} the game {}: {}", in_lobby_once_ ? "out of" : "couldn't join", game_.name, text);
    return ToastText{in_lobby_once_ ? "You're out of the game" : "You couldn't join", game_.name, text};
  }
  return std::nullopt;
}

std::vector<LobbyTeamRow> JoinedGame::teams() const {
  return lobby_ ? lobby_->team_rows() : std::vector<LobbyTeamRow>{};
}

// Sends the team to the host and returns the number of rows there were before, as the index where
// a new last row would go. That is no acceptance yet: the outcome arrives later and update()
// settles pending_team_. Computer teams are turned down before anything is sent.
std::optional<std::uint64_t> JoinedGame::add_team(std::uint8_t place, const assets::WgtTeam& team, rmlui::UI& ui) {
  if (is_computer_team(team)) {
    spdlog::debug("the game {} takes no computer team from place {} of the team file", game_.name, place);
    return std::nullopt;
  }
  const std::uint64_t before = lobby_ ? lobby_->team_rows().size() : 0;
  if (lobby_) {
    const auto block = assets::team_block(team);
    if (lobby_->add_team(place, utils::ByteView(reinterpret_cast<const std::byte*>(block.data()), block.size()))) {
      pending_team_ = team_name_text(team);
      spdlog::info("the team {} goes to the game {}", pending_team_, game_.name);
      refresh_lobby(ui);
      return before;
    }
  }
  spdlog::debug("the game {} takes no team from place {} of the team file now", game_.name, place);
  return std::nullopt;
}

void JoinedGame::type(std::string_view text) {
  // Unchanged text is no typing. say() puts the away notice in the box itself, and without this
  // test that notice coming back here would end the away state.
  if (text == chat_box_) return;
  chat_box_ = std::string(text);
  if (lobby_ && lobby_->guest().is_away()) {
    lobby_->guest().end_away();
    spdlog::info("back in the game {}", game_.name);
  }
}

// The box is emptied first, then filled with the notice if the line made the player away.
void JoinedGame::say(std::string_view text, rmlui::UI& ui) {
  chat_box_.clear();
  if (lobby_ && lobby_->say(text)) {
    spdlog::info("away in the game {}", game_.name);
    chat_box_ = "You're away: you are ready whenever the host is. Type here to come back.";
  }
  refresh_lobby(ui);
}

void JoinedGame::ready(rmlui::UI& ui) {
  if (lobby_ && lobby_->guest().send_ready()) refresh_lobby(ui);
}

const wormnet::OnlineRound* JoinedGame::round() const { return lobby_ ? lobby_->round() : nullptr; }

bool JoinedGame::between_rounds() const {
  if (!lobby_) return false;
  const GuestState state = lobby_->guest().state();
  return state == GuestState::between_rounds || state == GuestState::match_over;
}

// Unlike the hosted game, this one isn't closed here when the round didn't end. If the guest
// closes, update() tells it.
std::optional<ToastText> JoinedGame::round_over(const game::CountedOnlineRound& counted, rmlui::UI& ui) {
  if (!lobby_ || lobby_->round() == nullptr) return std::nullopt;
  lobby_->round_over(result_of(counted), now_);
  spdlog::info("a round of the game {} {}", game_.name, round_ended(counted) ? "is played" : "didn't end");
  refresh_lobby(ui);
  return std::nullopt;
}

std::optional<ToastText> JoinedGame::round_failed(std::string_view error, rmlui::UI& ui) {
  if (!lobby_ || lobby_->round() == nullptr) return std::nullopt;
  // Kept for update(), which shows it in place of the close reason should the guest close. Nothing
  // is told here, so the player reads it once.
  end_text_ = std::string(error);
  lobby_->round_over({}, now_);
  spdlog::info("a round of the game {} didn't end", game_.name);
  refresh_lobby(ui);
  return std::nullopt;
}

std::optional<ToastText> JoinedGame::round_quit(rmlui::UI& ui) {
  if (!lobby_ || lobby_->round() == nullptr) return std::nullopt;
  // The same path as a failed round, with the quit text as the reason.
  end_text_ = std::string(kQuitText);
  lobby_->round_over({}, now_);
  spdlog::info("a round of the game {} didn't end: this player quit it", game_.name);
  refresh_lobby(ui);
  return std::nullopt;
}

void JoinedGame::set_password(std::string_view text) { password_box_ = std::string(text); }

// Sends only while the guest is joining and the host has asked. The box is emptied once the
// password is taken, so it has to be typed anew if the host asks again.
std::optional<ToastText> JoinedGame::send_password(rmlui::UI& ui) {
  if (!lobby_) return std::nullopt;
  const protocol::lobby::Guest& guest = lobby_->guest();
  if (guest.state() != GuestState::joining || !guest.password_asked()) return std::nullopt;
  if (!lobby_->send_password(password_box_)) {
    // A password the game's text can't carry is not sent; the box keeps it.
    const std::string reason = hosted_failure_reason_password();
    spdlog::info("the password doesn't go to the game {}: {}", game_.name, reason);
    refresh_lobby(ui);
    return ToastText{"You couldn't send the password", game_.name, reason};
  }
  password_box_.clear();
  // Logged only once the guest no longer counts the password as asked for.
  if (!lobby_->guest().password_asked()) spdlog::info("the password goes to the game {}", game_.name);
  refresh_lobby(ui);
  return std::nullopt;
}

void JoinedGame::take_back_team(std::uint64_t team_number, rmlui::UI& ui) {
  if (!lobby_) return;
  // The rows are a copy, so the name can still be logged after the team is taken back.
  const auto rows = lobby_->team_rows();
  const auto row = std::find_if(rows.begin(), rows.end(),
                                [&](const LobbyTeamRow& r) { return r.team_number == team_number; });
  if (row == rows.end() || !lobby_->take_back_team(static_cast<std::size_t>(team_number))) return;
  spdlog::info("the team {} leaves the game {}", row->team_name, game_.name);
  refresh_lobby(ui);
}

// The time left is measured from the last update(), so it moves once per turn. With a deadline of
// 5000 it is 1000 at 4000 and 0 at 5200; without the lower bound the -200 would become a huge
// unsigned number. Without a deadline ms_left keeps its default.
PasswordState JoinedGame::password_countdown() const {
  PasswordState state;
  if (!lobby_) return state;
  const protocol::lobby::Guest& guest = lobby_->guest();
  state.asked = guest.state() == GuestState::joining && guest.password_asked();
  if (const auto deadline = guest.password_deadline()) {
    state.ms_left = static_cast<std::uint64_t>(std::max<std::int64_t>(0, *deadline - now_));
  }
  return state;
}

}  // namespace pvr::app
