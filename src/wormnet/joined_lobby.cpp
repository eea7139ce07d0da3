/// @file joined_lobby.cpp The joined game's lobby runtime, its round link and
/// the round's description.
#include "wormnet/joined_lobby.h"

#include <algorithm>
#include <utility>

#include "filesystem/text.h"
#include "protocol/lobby/chat.h"
#include "wormnet/game_text.h"

namespace pvr::wormnet {

namespace {

using protocol::lobby::CloseReason;
using protocol::lobby::GuestState;

/// A password exactly as the game's text holds it; none when a character
/// can't be carried (or the text holds a NUL, which would cut it).
std::optional<std::string> exact_game_text(std::string_view utf8) {
  // The NUL test comes after the conversion, on the bytes that would really be sent.
  const auto converted = filesystem::game_text_from_utf8(utf8);
  if (!converted || std::find(converted->begin(), converted->end(), std::byte{0}) != converted->end()) {
    return std::nullopt;
  }
  return std::string(reinterpret_cast<const char*>(converted->data()), converted->size());
}

/// The request with its nick in the game's text and its password as the
/// game carries it; `refused` tells of a password that can't be carried,
/// which is then left out (the host's ask goes to the player).
JoinRequest converted(JoinRequest request, bool& refused) {
  // From here on the request holds the nick in the game's text, and the join, the chat lines and
  // the round's description all use that form. Converting it a second time would be wrong.
  request.nick = to_game_text(request.nick);
  if (request.password) {
    request.password = exact_game_text(*request.password);
    // Written only when a password was given, so a request without one leaves the flag as it was.
    refused = !request.password.has_value();
  }
  return request;
}

protocol::lobby::GuestJoin guest_join(const JoinRequest& request) {
  protocol::lobby::GuestJoin join;
  join.name = request.nick;
  join.game_key = request.game_key;
  join.password = request.password;
  join.mark = request.mark;
  join.extension_source = request.extension_source;
  join.seed = request.seed;
  return join;
}

}  // namespace

RoundDescription describe_joined_round(const protocol::lobby::Guest& guest, std::string_view own_name, bool listed) {
  RoundDescription round = fresh_round_description();
  round.players = guest.players();
  for (const protocol::lobby::PlaceTeam& place : guest.teams()) {
    // The place comes from the Guest's list, so it is checked against the size of the
    // description's teams; one outside is skipped.
    if (place.place < round.teams.size()) round.teams[place.place] = place.team;
  }
  round.local_player = static_cast<std::int8_t>(guest.own_player());
  round.scheme_text.assign(reinterpret_cast<const std::byte*>(own_name.data()),
                           reinterpret_cast<const std::byte*>(own_name.data()) + own_name.size());
  round.scheme = guest.scheme_block();
  // The low byte is read as a signed number: 255 becomes -1, while 0 to 127 stay as they are.
  round.builtin_scheme = static_cast<std::int8_t>(static_cast<std::uint8_t>(guest.builtin_number() & 0xFF));
  round.map_name = guest.map_name();
  round.cavern_mark = guest.map_cavern() ? 1 : 0;
  round.map_file = guest.map_data();
  // Without a received start, the seed and version keep the values of the fresh description.
  if (guest.round_start().received) {
    // The Guest already took the host's version for a start without one.
    round.map_seed = static_cast<std::int32_t>(guest.round_start().seed);
    round.logic_version = guest.round_start().version;
  }
  round.option_a = listed ? 1 : 0;
  return round;
}

// Members are set up in the order the class declares them: the refusal flag, the request, the
// connection, the Guest. The last two read the already converted request_, so moving a declaration
// could make them read it too early.
JoinedLobby::JoinedLobby(JoinRequest request, const protocol::lobby::SchemeSource& schemes, std::int64_t now)
    : request_(converted(std::move(request), password_refused_)),
      connection_(std::in_place, std::string(request_.host_address), request_.port),
      guest_(guest_join(request_), schemes, now) {}

// One turn: poll the connection, hand its bytes to the Guest, report an end, check the timeouts,
// send what the Guest produced, then start a round or a close. While a round runs, its link is
// pumped instead and the Guest is left alone.
void JoinedLobby::tick(std::int64_t now) {
  // The Guest can be changed between ticks through guest(), so a round may already be waiting.
  // This comes before the connection test, so it is also picked up after the connection was
  // dropped.
  make_round_link();
  if (!connection_) return;
  const network::ConnectionState state = connection_->poll();
  // The join starts once, on the first tick that sees the connection open. The flag later tells a
  // lost connection from one that never opened.
  if (state == network::ConnectionState::open && !connected_reported_) {
    connected_reported_ = true;
    guest_.start_join(now);
  }
  if (round_) {
    // The Guest is not told of the end during the round; the flag keeps it until round_over.
    if (pump_link(*link_, *connection_, state)) connection_ended_ = true;
    return;
  }
  // Taken before the end is reported, so bytes that arrived along with a close still reach the
  // Guest first.
  const utils::Bytes received = connection_->take_received();
  if (!received.empty()) guest_.receive(received, now);
  // Back in the lobby a new match begins, so the count and the last result start afresh.
  if (guest_.state() == GuestState::lobby) {
    rounds_played_ = 0;
    last_result_ = {};
  }
  // The flag makes the report a single one, though the ended state is seen again on later ticks.
  if (network::ended(state) && !connection_ended_) {
    connection_ended_ = true;
    if (connected_reported_) {
      guest_.lose_connection();
    } else {
      guest_.connect_failed();
    }
  }
  guest_.check_timeouts(now);
  send_outgoing();
  if (connection_->unsent() > kMaxUnsent && guest_.state() != GuestState::closed) {
    // The host stopped reading: it is as good as gone.
    guest_.lose_connection();
    connection_.reset();
    return;
  }
  // The bytes received above may have started a round; the link then takes over the stream in this
  // same tick.
  make_round_link();
  // A Guest closed because its round started still needs the connection, so that reason is left
  // out.
  if (guest_.state() == GuestState::closed && guest_.reason() != CloseReason::round_started) start_closing(now);
  drop_stalled_close(now);
}

// Does nothing unless the Guest closed for a round start and no round exists yet, so tick can call
// it twice.
void JoinedLobby::make_round_link() {
  if (round_ || guest_.state() != GuestState::closed || guest_.reason() != CloseReason::round_started) return;
  link_ = std::make_unique<RoundLink>(guest_.take_stream());
  const bool listed = request_.game_key != "extern";
  OnlineRound round{describe_joined_round(guest_, request_.nick, listed), guest_.later_round() ? std::uint8_t{1} : std::uint8_t{0},
                    static_cast<std::uint32_t>(rounds_played_)};
  // The description holds a pointer into link_, so link_ must outlive round_; round_over clears
  // them in that order.
  round.description.links = {&link_->link()};
  round.description.round_index = rounds_played_;
  round_ = std::move(round);
}

void JoinedLobby::send_outgoing() {
  // The bytes are taken from the Guest even without a connection, and are then simply dropped.
  const utils::Bytes bytes = guest_.take_outgoing();
  if (connection_ && !bytes.empty()) connection_->send(bytes);
}

void JoinedLobby::start_closing(std::int64_t now) {
  // Later ticks call this again. Only the first call sets the deadline, or it would move along
  // with now and never be reached: a close begun at 20000 is dropped from 25000 on.
  if (closing_started_) return;
  closing_started_ = true;
  close_deadline_ = now + kCloseWaitMs;
  if (connection_) connection_->close();
}

void JoinedLobby::drop_stalled_close(std::int64_t now) {
  if (closing_started_ && connection_ && !network::ended(connection_->state()) && now >= close_deadline_) connection_.reset();
}

bool JoinedLobby::closed() const { return !connection_ || network::ended(connection_->state()); }

// Only tells the Guest and sends its last bytes. The connection is closed by a later tick, once it
// finds the Guest closed.
void JoinedLobby::leave() {
  guest_.leave();
  send_outgoing();
}

bool JoinedLobby::send_password(std::string_view text) {
  const auto password = exact_game_text(text);
  if (!password) return false;
  guest_.give_password(*password);
  send_outgoing();
  return true;
}

bool JoinedLobby::say(std::string_view typed) {
  std::string text = to_game_text(typed);
  // The limit counts bytes of the game's text, so the cut comes after the conversion.
  if (text.size() > kMaxSaid) text.resize(kMaxSaid);
  if (protocol::lobby::is_away_command(text)) {
    guest_.away();
    send_outgoing();
    // The Guest's state after the command is the answer, not the mere fact that the command was
    // typed.
    return guest_.is_away();
  }
  if (const auto line = protocol::lobby::chat_line(text, request_.nick)) guest_.say(*line);
  send_outgoing();
  return false;
}

bool JoinedLobby::add_team(std::uint32_t team_number, utils::ByteView team_block) {
  // The Guest takes the number as one byte; without this test 256 would turn into 0.
  if (team_number >= 256) return false;
  const bool added = guest_.add_team(static_cast<std::uint8_t>(team_number), team_block);
  send_outgoing();
  return added;
}

bool JoinedLobby::take_back_team(std::size_t place) {
  const bool taken = guest_.take_back_team(place);
  send_outgoing();
  return taken;
}

// Hands the stream from the round's link back to the Guest, so the lobby talk goes on over the
// same connection. Ignored when no round is running.
void JoinedLobby::round_over(RoundResult result, std::int64_t now) {
  if (!round_) return;
  round_.reset();
  // With a connection the link is released through it; without one only the stream is left to
  // take.
  protocol::session::FramedStream stream = connection_ ? link_->release(*connection_) : link_->link().take_stream();
  std::optional<std::uint8_t> winner;
  if (result.has_winner) winner = static_cast<std::uint8_t>(result.winner_colour);
  guest_.round_over(std::move(stream), result.outcome, winner, now);
  link_.reset();
  // A round that went back to the setup isn't counted and leaves the last result alone, so the
  // next round gets the same index.
  if (result.outcome != game::RoundOutcome::back_to_setup) {
    ++rounds_played_;
    last_result_ = result;
  }
  // An end seen during the round is reported only now, after the Guest has its stream back.
  if (connection_ended_ || !connection_) guest_.lose_connection();
  send_outgoing();
  if (guest_.state() == GuestState::closed) start_closing(now);
}

// Views.

std::vector<app::LobbyPlayerRow> JoinedLobby::players() const {
  // Both states lie after a round of the match, and the rows are built differently for them.
  const bool between = guest_.state() == GuestState::between_rounds || guest_.state() == GuestState::match_over;
  return players_from(guest_.players(), between, {}, {});
}

std::vector<app::LobbyTeamRow> JoinedLobby::team_rows() const { return team_rows_from(guest_.teams(), guest_.players()); }

std::vector<app::LobbyChatEntry> JoinedLobby::chat_entries() const {
  return chat_entries_from(guest_.chat(), request_.nick);
}

std::string JoinedLobby::map_name() const { return utf8_text(guest_.map_name()); }

std::optional<LobbyScheme> JoinedLobby::scheme() const {
  // None until the Guest knows the scheme, so a caller can tell "not known yet" from a real one.
  if (!guest_.scheme_known()) return std::nullopt;
  return LobbyScheme{guest_.builtin_number(), static_cast<std::uint8_t>(guest_.scheme_edited() ? 1 : 0),
                     guest_.scheme_block(), -7};
}

}  // namespace pvr::wormnet
