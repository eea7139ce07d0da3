/// @file hosted_lobby.cpp The hosted game's lobby runtime and the rows of the
/// lobby page.
#include "wormnet/hosted_lobby.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "filesystem/text.h"
#include "network/endpoint.h"
#include "protocol/lobby/chat.h"
#include "protocol/lobby/message.h"
#include "wormnet/game_text.h"

namespace pvr::wormnet {

namespace {

using protocol::lobby::HostPhase;
using protocol::lobby::kGuestSlots;
using protocol::lobby::SlotState;

// The limit counts bytes of the converted game text, not the UTF-8 that was typed.
constexpr std::size_t kMaxSaid = 500;
// The highest index into the Host's players() that this code reads; index 0 is the hosting player
// and guests begin at 1. Indices that come from team or check records are compared with it before
// they are used.
constexpr std::size_t kMaxPlayerIndex = 12;

/// The password in the game's text, or false when it can't be carried: a
/// password changed on its way would let others in.
bool prepare_password(HostingOptions& options) {
  // The flag follows the password alone, so whatever the caller put in has_password is overwritten
  // on both paths.
  if (!options.settings.password) {
    options.has_password = 0;
    return true;
  }
  options.has_password = 1;
  const auto converted = filesystem::game_text_from_utf8(*options.settings.password);
  if (!converted || std::find(converted->begin(), converted->end(), std::byte{0}) != converted->end()) return false;
  // The converted bytes replace the UTF-8 in the caller's options. Everything that copies the
  // settings later therefore gets the password in the game's text, and converting it a second time
  // would be wrong.
  options.settings.password = std::string(reinterpret_cast<const char*>(converted->data()), converted->size());
  return true;
}

// Changes options as well as reading them: the password has to be converted, and has_password set,
// before HostSockets is built from them.
HostSockets open_sockets(HostingOptions& options, std::int64_t now) {
  if (!prepare_password(options)) return HostSockets::failed(options, OpeningFailure::bad_password);
  return HostSockets(options, now);
}

// Looks a team up by its place number, which is not its index in teams(). It returns a copy, so
// the value still shows the old state after the Host has changed the team.
std::optional<protocol::lobby::LobbyTeam> place_copy(const protocol::lobby::Host& host, std::size_t place) {
  for (const protocol::lobby::PlaceTeam& filled : host.teams()) {
    if (filled.place == place) return filled.team;
  }
  return std::nullopt;
}

}  // namespace

// The sockets are built from options_, so options_ has to be initialised before sockets_. initial_
// is filled in the body because open_sockets may have rewritten the password by then; copied
// earlier, it would hold the UTF-8 form.
HostedLobby::HostedLobby(HostingOptions options, const protocol::lobby::SchemeSource& schemes, std::int64_t now)
    : schemes_(&schemes), options_(std::move(options)), sockets_(open_sockets(options_, now)) {
  initial_ = options_.settings;
}

// Needs open sockets, because game_id() is empty before that and would leave the Host without a
// key. The settings start from initial_, and only the name, the key and the key requirement are
// filled in here.
void HostedLobby::make_host() {
  protocol::lobby::LobbySettings settings = initial_;
  settings.name = sockets_.nick();
  settings.game_key = std::string(sockets_.game_id());
  settings.key_required = options_.listing ? 1 : 0;
  host_.reset();
  host_.emplace(std::move(settings), *schemes_);
}

// One step of the main loop. Input is read first, the Host's replies are sent next, and
// connections are closed last, so that a guest being let go has its final bytes handed over before
// its connection moves to closing_. While links_ has a round, it takes over the guests'
// connections and the lobby part is skipped.
void HostedLobby::tick(std::int64_t now) {
  sockets_.pump(now);
  // The Host is made in the first tick that finds the sockets open. closed_ keeps a closed lobby
  // from getting a new one. Without a Host, a tick only works on the connections still closing.
  if (!host_) {
    if (!closed_ && sockets_.state() == OpeningState::open) make_host();
    if (!host_) {
      finish_closing(now);
      return;
    }
  }
  accept_guests(now);
  if (links_.round()) {
    for (const std::size_t slot : links_.pump(connections_)) {
      host_->connection_ended(slot);
      connections_[slot].reset();
    }
    finish_closing(now);
    return;
  }
  for (std::size_t slot = 0; slot < kGuestSlots; ++slot) {
    auto& connection = connections_[slot];
    if (!connection) continue;
    const network::ConnectionState state = connection->poll();
    // What arrived is taken and handled before the state is judged, so bytes that came just ahead
    // of a disconnect are not lost.
    const utils::Bytes received = connection->take_received();
    // The match has started but links_ has no round yet: the bytes are kept for the round instead
    // of being read as lobby messages.
    if (host_->phase() == HostPhase::playing) {
      links_.buffer(slot, received);
    } else if (!received.empty()) {
      host_->receive(slot, received, now);
    }
    if (network::ended(state)) end_slot(slot);
  }
  // Answers are asked for at most once per kHeartbeatMs, and only while the Host still waits for
  // some.
  if (host_->answers_pending() && now >= heartbeat_) {
    heartbeat_ = now + kHeartbeatMs;
    host_->ask_answers();
  }
  send_outgoing();
  report_pending(now);
  end_overfull_guests();
  close_gone_guests(now);
  close_over_exchanges(now);
  if (host_->phase() == HostPhase::playing) links_.tick(*host_, connections_, options_.listing.has_value(), now);
  finish_closing(now);
}

// Drops the connection at once, without passing it to closing_. It serves guests that have
// disconnected or fallen too far behind, where waiting for unsent bytes has no use.
void HostedLobby::end_slot(std::size_t slot) {
  host_->connection_ended(slot);
  connections_[slot].reset();
}

// Exchanges already under way are read before new connections are taken, and seating comes last,
// so a guest whose request is accepted in either step gets its slot in the same tick.
void HostedLobby::accept_guests(std::int64_t now) {
  if (host_->phase() != HostPhase::lobby) {
    // Past the lobby no one joins: the connections close without a word.
    for (const Joining& joining : joining_) host_->end_exchange(joining.exchange);
    joining_.clear();
  } else {
    pump_joining(now);
  }
  for (int taken = 0; taken < kAcceptsPerTick; ++taken) {
    auto accepted = sockets_.accept();
    if (!accepted) break;
    // One the Host doesn't take (past the lobby, or its address has its
    // share of joins) goes out of scope here: closed without a word.
    const auto opened = host_->open_exchange(std::byteswap(accepted->address), now);
    if (!opened) continue;
    // The Host made room by giving up an older exchange. Erasing its entry here also destroys its
    // connection.
    if (opened->gave_way) {
      std::erase_if(joining_, [&](const Joining& joining) { return joining.exchange == *opened->gave_way; });
    }
    // A guest sends its request as soon as it is connected: it has mostly
    // come by now, and is answered in this tick.
    if (pump_joining(accepted->connection, opened->id, now) || host_->exchange(opened->id) == nullptr) {
      // A missing exchange means the details already took a slot. The connection must still enter
      // joining_, because seat_settled looks there for the one to move into that slot.
      joining_.push_back({opened->id, std::move(accepted->connection)});
    } else {
      host_->end_exchange(opened->id);
    }
  }
  seat_settled(now);
}

void HostedLobby::pump_joining(std::int64_t now) {
  for (auto joining = joining_.begin(); joining != joining_.end();) {
    // One that ended after its details took a slot is left to the slot, whose
    // poll sees the end.
    if (pump_joining(joining->connection, joining->exchange, now) || host_->exchange(joining->exchange) == nullptr) {
      ++joining;
      continue;
    }
    host_->end_exchange(joining->exchange);
    joining = joining_.erase(joining);
  }
}

// Returns false once the connection has ended, yet passes on its last bytes first. Those bytes can
// settle the exchange, which is why callers also ask whether the exchange still exists before they
// end it.
bool HostedLobby::pump_joining(network::Connection& connection, std::size_t id, std::int64_t now) {
  const network::ConnectionState state = connection.poll();
  const utils::Bytes received = connection.take_received();
  if (!received.empty()) host_->receive_exchange(id, received, now);
  return !network::ended(state);
}

// Moves each connection the Host has seated from joining_ to its slot, matched by exchange id.
// From then on the slot loop in tick reads it.
void HostedLobby::seat_settled(std::int64_t now) {
  for (const protocol::lobby::SeatedExchange& seated : host_->take_seated()) {
    const auto joining = std::find_if(joining_.begin(), joining_.end(),
                                      [&](const Joining& j) { return j.exchange == seated.id; });
    // No connection is left for this seat, so the Host is told that the slot ended; otherwise it
    // would keep a guest nobody can reach.
    if (joining == joining_.end()) {
      host_->connection_ended(seated.slot);
      continue;
    }
    // The slot can still hold its former guest's connection. It goes to closing_ to finish, since
    // the assignment below would cut it off.
    if (auto& former = connections_[seated.slot]) closing_.add(std::move(*former), now);
    connections_[seated.slot] = std::move(joining->connection);
    joining_.erase(joining);
  }
}

// Runs after send_outgoing in a tick, so a refusal is already with the connection when closing_
// takes it over.
void HostedLobby::close_over_exchanges(std::int64_t now) {
  for (auto joining = joining_.begin(); joining != joining_.end();) {
    if (!host_->exchange_over(joining->exchange)) {
      ++joining;
      continue;
    }
    // Refused or timed out: it reads its last word, if it has one, and goes.
    host_->end_exchange(joining->exchange);
    closing_.add(std::move(joining->connection), now);
    joining = joining_.erase(joining);
  }
}

void HostedLobby::send_outgoing() {
  for (Joining& joining : joining_) {
    const utils::Bytes bytes = host_->take_exchange_outgoing(joining.exchange);
    if (bytes.empty()) continue;
    joining.connection.send(bytes);
    joining.connection.poll();
  }
  for (std::size_t slot = 0; slot < kGuestSlots; ++slot) {
    // The bytes are taken even when the slot has no connection and are then dropped, so they can't
    // reach the next guest seated there.
    const utils::Bytes bytes = host_->take_outgoing(slot);
    auto& connection = connections_[slot];
    if (!connection || bytes.empty()) continue;
    connection->send(bytes);
    connection->poll();
  }
}

void HostedLobby::report_pending(std::int64_t now) {
  if (now < next_report_) return;
  // Counted from now and not from the previous due time, so a long pause leads to one report and
  // not a burst of late ones.
  next_report_ = now + kServiceIntervalMs;
  std::array<std::size_t, kGuestSlots> pending{};
  for (std::size_t slot = 0; slot < kGuestSlots; ++slot) {
    // Slots without a connection report 0 bytes.
    if (connections_[slot]) pending[slot] = static_cast<std::size_t>(connections_[slot]->unsent());
  }
  host_->service(pending, now);
  // service can settle exchanges and queue messages, so seating and sending are repeated here
  // instead of waiting for the next tick.
  seat_settled(now);
  send_outgoing();
}

void HostedLobby::end_overfull_guests() {
  for (std::size_t slot = 0; slot < kGuestSlots; ++slot) {
    // Exactly kMaxUnsent bytes are still allowed. The check follows send_outgoing, so this tick's
    // bytes are included.
    if (connections_[slot] && connections_[slot]->unsent() > kMaxUnsent) end_slot(slot);
  }
}

void HostedLobby::close_gone_guests(std::int64_t now) {
  for (std::size_t slot = 0; slot < kGuestSlots; ++slot) {
    auto& connection = connections_[slot];
    if (!connection) continue;
    const SlotState state = host_->slot(slot).state;
    // A connection whose slot the Host calls gone or free belongs to a guest the Host has let go.
    // Unlike in end_slot, it passes through closing_ to finish sending.
    if (state != SlotState::gone && state != SlotState::free) continue;
    closing_.add(std::move(*connection), now);
    // Moving out of an optional leaves it engaged, so without the reset the slot would still
    // appear connected.
    connection.reset();
  }
}

void HostedLobby::finish_closing(std::int64_t now) { closing_.poll(now); }

// Ends everything at once: guests, joiners and connections still closing are dropped without a
// last word. initial_ stays, so map_name and scheme still have an answer afterwards.
void HostedLobby::close() {
  links_.reset();
  rounds_played_ = 0;
  last_result_ = {};
  host_.reset();
  for (auto& connection : connections_) connection.reset();
  joining_.clear();
  closing_.clear();
  sockets_.close();
  closed_ = true;
}

// Lobby operations.

std::optional<std::size_t> HostedLobby::add_team(std::uint32_t team_number, utils::ByteView team_block) {
  // The range is checked before the cast to 8 bits, which would turn 256 into team 0.
  if (!host_ || team_number >= 256) return std::nullopt;
  const std::vector<protocol::lobby::PlaceTeam> before = host_->teams();
  if (!host_->add_team(static_cast<std::uint8_t>(team_number), team_block)) return std::nullopt;
  // Works out where the team went from the places filled before the call: with 0, 1 and 3 taken
  // the answer is 2. This relies on the Host filling the lowest free place.
  for (std::size_t place = 0;; ++place) {
    const bool filled = std::any_of(before.begin(), before.end(),
                                    [&](const protocol::lobby::PlaceTeam& team) { return team.place == place; });
    if (!filled) return place;
  }
}

bool HostedLobby::remove_team(std::size_t place) { return host_ && host_->remove_team(place); }

// Tells whether a step had an effect by comparing the team before and after it. The step runs even
// when the place is empty, but the result is then false; a team that vanished counts as changed.
bool HostedLobby::apply_step(std::size_t place, const std::function<void(protocol::lobby::Host&)>& step) {
  if (!host_) return false;
  const auto before = place_copy(*host_, place);
  step(*host_);
  if (!before) return false;
  const auto after = place_copy(*host_, place);
  return !after || *after != *before;
}

bool HostedLobby::step_colour(std::size_t place, int delta) {
  return apply_step(place, [&](protocol::lobby::Host& host) { host.step_colour(place, delta); });
}

bool HostedLobby::step_handicap(std::size_t place, int delta) {
  return apply_step(place, [&](protocol::lobby::Host& host) { host.step_handicap(place, delta); });
}

bool HostedLobby::step_worms(std::size_t place, int delta) {
  return apply_step(place, [&](protocol::lobby::Host& host) { host.step_worms(place, delta); });
}

// Compares names in the UTF-8 form the page shows. The search starts at 1 so that the hosting
// player can't be sent away, and of several equal names the lowest index goes.
bool HostedLobby::send_away(std::string_view name) {
  if (!host_ || host_->phase() != HostPhase::lobby) return false;
  for (std::size_t player = 1; player <= kMaxPlayerIndex; ++player) {
    const protocol::lobby::LobbyPlayer& record = host_->players()[player];
    if (!record.present() || utf8_text(record.name()) != name) continue;
    host_->send_away(player);
    return true;
  }
  return false;
}

void HostedLobby::say(std::string_view typed) {
  if (!host_) return;
  std::string text = to_game_text(typed);
  if (text.size() > kMaxSaid) text.resize(kMaxSaid);
  // Text for which chat_line gives no line is dropped silently.
  if (const auto line = protocol::lobby::chat_line(text, host_->players()[0].name())) host_->say(*line);
}

// True only if the hosting player's flag really changed, not merely because the request was made.
bool HostedLobby::toggle_ready() {
  if (!host_) return false;
  const bool before = host_->players()[0].ready();
  host_->toggle_ready();
  return host_->players()[0].ready() != before;
}

// The Host decides first; if it refuses, the sockets and links_ stay as they were. The cast keeps
// the bits of a negative value, so -1 becomes 4294967295.
bool HostedLobby::start(std::int32_t start_value) {
  if (!host_ || !host_->start_match(start_value)) return false;
  sockets_.start();
  links_.begin(static_cast<std::uint32_t>(start_value));
  return true;
}

// The start value comes from links_, which got it when the last round ended. links_ moves on only
// after the Host has agreed.
bool HostedLobby::next_round() {
  if (!host_ || !host_->start_next_round(static_cast<std::int32_t>(links_.next_start_value()))) return false;
  links_.begin_next(rounds_played_);
  return true;
}

// Does nothing unless a round is running, so a repeated call can't count a round twice once links_
// has let go of it.
void HostedLobby::round_over(RoundResult result, std::uint32_t next_start_value, std::int64_t now) {
  if (!links_.round() || !host_) return;
  links_.give_back(*host_, connections_, next_start_value);
  std::optional<std::uint8_t> winner;
  if (result.has_winner) winner = static_cast<std::uint8_t>(result.winner_colour);
  host_->round_over(result.outcome, winner, now);
  // A round that was sent back to the setup is not counted, and the previous result stays.
  if (result.outcome != game::RoundOutcome::back_to_setup) {
    last_result_ = result;
    ++rounds_played_;
  }
  // Gives guests a full interval before they are first asked for an answer.
  heartbeat_ = now + kHeartbeatMs;
  // The Host's news of the result is sent before guests it has let go are moved to closing_, so
  // they can still receive it.
  send_outgoing();
  close_gone_guests(now);
}

bool HostedLobby::back_to_lobby() {
  if (!host_ || !host_->back_to_lobby()) return false;
  rounds_played_ = 0;
  last_result_ = {};
  return true;
}

// Views.

std::vector<app::LobbyPlayerRow> players_from(const std::array<protocol::lobby::LobbyPlayer, protocol::lobby::kLobbyPlayers>& players,
                                              bool between, const std::vector<std::size_t>& lost,
                                              const std::vector<std::size_t>& left) {
  std::vector<app::LobbyPlayerRow> rows;
  for (std::size_t i = 0; i < players.size(); ++i) {
    const protocol::lobby::LobbyPlayer& record = players[i];
    if (!record.present()) continue;
    // The lists hold player indices and count only between rounds: with 3 in lost, row 3 is marked
    // while between is true and left unmarked otherwise.
    const auto listed = [&](const std::vector<std::size_t>& list) {
      return between && std::find(list.begin(), list.end(), i) != list.end();
    };
    rows.push_back({utf8_text(record.name()), i == 0, record.ready(), between && record.back(), listed(lost), listed(left)});
  }
  return rows;
}

std::vector<app::LobbyTeamRow> team_rows_from(const std::vector<protocol::lobby::PlaceTeam>& places,
                                              const std::array<protocol::lobby::LobbyPlayer, protocol::lobby::kLobbyPlayers>& players) {
  std::vector<app::LobbyTeamRow> rows;
  for (const protocol::lobby::PlaceTeam& place : places) {
    const protocol::lobby::LobbyTeam& team = place.team;
    // The owner number is part of the team's record, so it is checked before indexing: 13 gives an
    // empty owner name instead of a read past the known players.
    const std::string owner = team.owner() <= kMaxPlayerIndex ? utf8_text(players[team.owner()].name()) : std::string();
    // The place goes along because empty places are skipped, so a row's position can differ from
    // the place that the step and remove calls expect.
    rows.push_back({utf8_text(team.name()), owner, team.colour(), team.worms(), team.handicap(), team.wins(), place.place});
  }
  return rows;
}

std::vector<app::LobbyChatEntry> chat_entries_from(const std::deque<protocol::lobby::ChatLine>& chat,
                                                   std::string_view own_name) {
  std::vector<app::LobbyChatEntry> entries;
  for (const protocol::lobby::ChatLine& line : chat) {
    app::LobbyChatEntry entry;
    // System lines become 1, private ones 2 and all others 0. A private line from the own name
    // becomes 3 and also carries its recipient, so the page can tell sent from received.
    entry.kind = line.kind == "SYS" ? 1 : line.kind == "PRV" ? 2 : 0;
    if (entry.kind == 2 && line.from == own_name) {
      entry.kind = 3;
      entry.recipient = utf8_text(std::string_view(line.to).substr(0, protocol::lobby::kMaxChatName));
    }
    // A line is shown at most as long as the lobby's own lines are, so
    // that no text from a peer can hold up the page.
    entry.sender = utf8_text(std::string_view(line.from).substr(0, protocol::lobby::kMaxChatName));
    // The text is cut before conversion, so the limit counts game text bytes, and the UTF-8 result
    // may be longer.
    entry.text = utf8_text(std::string_view(line.text).substr(0, protocol::lobby::chat_text_limit(line)));
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::vector<app::LobbyPlayerRow> HostedLobby::players() const {
  if (!host_) return {};
  const bool between = host_->phase() == HostPhase::between_rounds || host_->phase() == HostPhase::match_over;
  // left_players(false) fills the lost marks and left_players(true) the left marks; swapping the
  // two would swap what the page shows.
  return players_from(host_->players(), between, host_->left_players(false), host_->left_players(true));
}

std::vector<app::LobbyTeamRow> HostedLobby::team_rows() const {
  if (!host_) return {};
  return team_rows_from(host_->teams(), host_->players());
}

std::vector<app::LobbyChatEntry> HostedLobby::chat_entries() const {
  if (!host_) return {};
  // The own name is passed unconverted, because chat lines are compared in the game's text.
  return chat_entries_from(host_->chat(), host_->players()[0].name());
}

app::StartCheck HostedLobby::start_check() const {
  app::StartCheck check;
  // Outside the lobby phase the check keeps its default values.
  if (!host_ || host_->phase() != HostPhase::lobby) return check;
  const protocol::lobby::RoundCheck round = host_->round_check();
  check.has_team = host_->team_count() != 0;
  check.everyone_ready = round.readiness != 0;
  for (const protocol::lobby::BehindPlayer& behind : round.behind) {
    if (behind.player > kMaxPlayerIndex) continue;
    check.problems.push_back({utf8_text(host_->players()[behind.player].name()), behind.below_map, behind.below_scheme});
  }
  check.version_mix = round.mixed;
  // Readiness, players who are behind and mixed versions decide this; has_team is reported beside
  // it and doesn't enter here.
  check.can_start = check.everyone_ready && check.problems.empty() && !check.version_mix;
  return check;
}

std::string HostedLobby::map_name() const {
  // Before there is a Host, and again after close, the settings the game was opened with answer
  // instead. A map of kind 0 gives an empty name.
  const protocol::lobby::LobbyMap& map = host_ ? host_->settings().map : initial_.map;
  return map.kind != 0 ? utf8_text(protocol::lobby::name_text(map.name)) : std::string();
}

LobbyScheme HostedLobby::scheme() const {
  const protocol::lobby::LobbySettings& settings = host_ ? host_->settings() : initial_;
  return {settings.scheme_number, settings.scheme_edited, settings.scheme_block, settings.scheme_need};
}

std::vector<RefusalRow> HostedLobby::take_refusals() {
  std::vector<RefusalRow> rows;
  if (!host_) return rows;
  for (const protocol::lobby::Refusal& refusal : host_->take_refusals()) {
    // The Host holds addresses byte-swapped, as accept_guests passed them in, so they are swapped
    // back for the text: 0x0501A8C0 becomes 0xC0A80105, which is 192.168.1.5.
    rows.push_back({utf8_text(refusal.name), network::ipv4_text(std::byteswap(refusal.address)), refusal.kind});
  }
  return rows;
}

std::vector<std::string> HostedLobby::too_old_names() const {
  std::vector<std::string> names;
  // Slow players are named only between rounds; in every other phase the list is empty.
  if (!host_ || host_->phase() != HostPhase::between_rounds) return names;
  for (const std::size_t player : host_->slow_players()) {
    if (player <= kMaxPlayerIndex) names.push_back(utf8_text(host_->players()[player].name()));
  }
  return names;
}

}  // namespace pvr::wormnet
