/// @file guest.h The joining side of the lobby protocol: one player's stay in
/// a hosted game, from the connection until the player leaves, is refused or
/// removed, or the match ends.
///
/// The Guest owns no socket and reads no clock. Its runtime calls start_join
/// when the connection opens, feeds what it reads into receive, writes out
/// what take_outgoing gives, calls check_timeouts every turn, and hands the
/// stream to the round (take_stream) when the Guest closes with
/// round_started, giving it back with round_over. Main thread only.
///
/// What a host can make it hold is bounded: 13 players, 6 places, 100 chat
/// lines, kMaxMapBytes of map pieces, the framed stream's own bound (an
/// append it refuses closes the Guest with connection_lost) and kMaxOutgoing
/// queued bytes (past it the Guest closes with connection_lost too).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/schemes/scheme_file.h"
#include "game/round/round_outcome.h"
#include "protocol/lobby/catalogue.h"
#include "protocol/lobby/chat.h"
#include "protocol/lobby/extension.h"
#include "protocol/lobby/host.h"
#include "protocol/session/frame.h"

namespace pvr::protocol::lobby {

/// The longest map a guest assembles from pieces.
inline constexpr std::size_t kMaxMapBytes = 16'777'216;
/// No answer to the connection for this long closes with no_answer.
inline constexpr std::int64_t kConnectWaitMs = 40'000;
/// While joining, no message for this long closes with no_answer.
inline constexpr std::int64_t kJoiningWaitMs = 44'000;
/// The player has this long to type a password the host asked for.
inline constexpr std::int64_t kPasswordWaitMs = 30'000;
/// After the join, a host that sends nothing for this long is asked for an
/// answer (an empty frame of kind 3, which every peer answers), and again as
/// often while it stays silent; a host silent for kJoiningWaitMs closes the
/// Guest with no_answer, as while joining.
inline constexpr std::int64_t kProbeAfterMs = 10'000;
/// The most state changes (ready, add_team, team_removed, answer) the Guest
/// sends within any 1000 ms; past them a player's action does nothing until
/// the oldest of them is a second old. Under what the host takes
/// (kMaxChangesPerSecond), with room for the marks and answers the Guest
/// sends of itself and for bytes that reach the host bunched, so that a held
/// key or a fast hand never gets the player let go.
inline constexpr std::size_t kMaxOwnChangesPerSecond = 15;
static_assert(kMaxOwnChangesPerSecond + 5 <= kMaxChangesPerSecond);

enum class GuestState : std::uint8_t {
  connecting = 0,
  joining = 1,
  lobby = 2,
  between_rounds = 3,  ///< another round is to come
  match_over = 4,      ///< between rounds with the match over
  closed = 5,          ///< with a reason
};

enum class CloseReason : std::uint8_t {
  none = 0,
  left = 1,
  no_answer = 2,
  connection_lost = 3,
  no_password = 4,
  wrong_password = 5,
  name_refused = 6,
  full = 7,
  list_only = 8,
  version_refused = 9,
  old_host = 10,
  unreadable = 11,
  sent_away = 12,
  unusable_round = 13,
  round_started = 14,  ///< the stream is the round's; not an end of the stay
  match_ended = 15,
  match_over = 16,
};

/// What the joined game hands the Guest to join with.
struct GuestJoin {
  std::string name;
  /// "extern" for a game found on the local network, else its WormNET id.
  std::string game_key = "extern";
  /// Sent at once when the host asks; else the player is asked.
  std::optional<std::string> password;
  /// Sent as join_details byte 68.
  std::uint8_t mark = 1;
  ExtensionSource extension_source;
  /// Seeds the version block's filler.
  std::uint32_t seed = 0;
};

/// The round start the host announced.
struct GuestRoundStart {
  std::uint32_t seed = 0;
  std::int32_t version = 0;
  bool has_version = false;
  bool received = false;
};

class Guest {
 public:
  Guest(GuestJoin join, const SchemeSource& schemes, std::int64_t now);

  // The runtime.

  /// In state 0 only: the join_request goes out.
  void start_join(std::int64_t now);
  void connect_failed();
  void lose_connection();
  /// Not in states 0 and 5.
  void receive(utils::ByteView bytes, std::int64_t now);
  void check_timeouts(std::int64_t now);
  utils::Bytes take_outgoing();
  /// While closed with round_started, the stream for the round; a fresh one
  /// is left.
  session::FramedStream take_stream();
  /// The stream back after the round (closed with round_started only).
  void round_over(session::FramedStream stream, game::RoundOutcome outcome, std::optional<std::uint8_t> winner_colour,
                  std::int64_t now);

  // The player.

  /// While the player is asked for the password: when the time runs out.
  std::optional<std::int64_t> password_deadline() const;
  /// Up to its first NUL and 16 bytes; an empty text changes nothing.
  void give_password(std::string_view text);
  void leave();
  bool can_toggle_ready() const;
  bool send_ready();
  /// A line in chat-line form.
  void say(std::string_view line);
  void away();
  /// The player typed again.
  void end_away() { away_ = false; }
  /// From a team of the team file (its 3,856-byte block).
  bool add_team(std::uint8_t team_number, utils::ByteView team_block);
  bool take_back_team(std::size_t place);

  // Read access.

  GuestState state() const { return state_; }
  CloseReason reason() const { return reason_; }
  std::uint8_t join_step() const { return join_step_; }
  std::uint8_t password_step() const { return password_step_; }
  bool password_asked() const { return password_asked_; }
  bool password_sent() const { return password_sent_; }
  std::int32_t host_version() const { return host_version_; }
  bool host_variant() const { return host_variant_ != 0; }
  std::int32_t own_player() const { return own_player_; }
  const std::string& own_name() const { return own_name_; }
  const std::array<LobbyPlayer, kLobbyPlayers>& players() const { return players_; }
  const std::array<LobbyTeam, kTeamPlaces>& places() const { return places_; }
  std::vector<PlaceTeam> teams() const;
  const assets::SchemeBlock& scheme_block() const { return scheme_block_; }
  std::int32_t builtin_number() const { return builtin_number_; }
  bool scheme_edited() const { return scheme_edited_ != 0; }
  bool scheme_known() const { return scheme_known_; }
  bool scheme_usable() const { return scheme_usable_; }
  bool map_usable() const { return map_usable_; }
  const std::string& map_name() const { return map_name_; }
  bool map_cavern() const { return map_cavern_; }
  const utils::Bytes& map_data() const { return map_data_; }
  const utils::Bytes& piece_buffer() const { return pieces_; }
  std::int32_t next_piece() const { return next_piece_; }
  bool ready_request() const { return ready_request_; }
  std::int32_t pending_team() const { return pending_team_; }
  bool add_failed() const { return add_failed_; }
  bool start_pending() const { return start_pending_; }
  bool is_away() const { return away_; }
  bool later_round() const { return later_round_; }
  const GuestRoundStart& round_start() const { return round_start_; }
  const std::deque<ChatLine>& chat() const { return chat_; }

 private:
  void close(CloseReason reason);
  void send(utils::ByteView message);
  void queue(utils::ByteView frame);
  void read_frames(std::int64_t now);
  void on_joining_message(const Message& message);
  void on_lobby_message(std::uint16_t message_id, const Message& message);
  void on_between_rounds(std::uint16_t message_id, const Message& message);
  void on_match_over(std::uint16_t message_id, const Message& message);
  void on_common_message(std::uint16_t message_id, const Message& message);
  void send_password(std::string_view text);
  void take_scheme(const SchemeMessage& scheme, bool joining);
  void use_builtin_scheme(std::int32_t number);
  void on_step(std::uint16_t message_id, const Message& message);
  void on_player_joined(const Message& message);
  void on_team_added(const Message& message);
  void on_ready(const Message& message);
  void on_round_start(const Message& message);
  void on_named_map(const Message& message);
  void on_map_data(const Message& message);
  void on_map_piece(const Message& message);
  void on_answer_asked();
  void on_answer_list(const Message& message);
  void on_back_to_lobby();
  void on_player_left(const Message& message, bool clear_ready_after);
  void remove_player(std::size_t index);
  /// Notes the latest "now" the runtime handed over.
  void note_time(std::int64_t now);
  /// A state change goes out, its time kept.
  void send_change(utils::ByteView message);
  /// The player's own actions may still send a change: fewer than
  /// kMaxOwnChangesPerSecond went out in the last 1000 ms.
  bool may_change();
  /// Empties a place, lowering its owner's count of places.
  void empty_place(LobbyTeam& team);
  void keep_chat(ChatLine line);
  void clear_own_ready();
  void set_own_ready();
  void clear_ready();
  /// One byte of every player record set to 0.
  void clear_flag(std::size_t offset);
  bool own_ready() const;
  bool host_ready() const { return players_[0].ready(); }
  bool owner_present(std::int32_t owner) const;
  bool name_placed(std::string_view name) const;
  std::optional<std::size_t> first_free_place() const;
  /// The version the host player's extension record names; none without one.
  std::optional<std::int32_t> host_record_version() const;

  GuestJoin join_;
  std::string own_name_;
  const SchemeSource* schemes_;
  session::FramedStream stream_;
  utils::Bytes outgoing_;
  GuestState state_ = GuestState::connecting;
  CloseReason reason_ = CloseReason::none;
  std::uint8_t join_step_ = 2;
  std::int64_t created_ = 0;
  std::int64_t last_message_ = 0;
  /// When the host's last bytes came, and when it was last asked to answer.
  std::int64_t last_heard_ = 0;
  std::int64_t probed_at_ = 0;
  /// The latest "now", and when the changes of the last 1000 ms went out
  /// (at most kMaxChangesPerSecond are kept).
  std::int64_t now_ = 0;
  std::deque<std::int64_t> changes_sent_;
  std::uint8_t password_step_ = 0;
  bool password_asked_ = false;
  bool password_sent_ = false;
  std::int64_t asked_at_ = 0;
  std::int32_t host_version_ = kOwnVersion;
  std::uint8_t host_variant_ = 0;
  std::int32_t own_player_ = 0;
  std::array<LobbyPlayer, kLobbyPlayers> players_{};
  std::array<LobbyTeam, kTeamPlaces> places_{};
  assets::SchemeBlock scheme_block_{};
  std::int32_t builtin_number_ = -1;
  std::uint8_t scheme_edited_ = 0;
  bool scheme_known_ = false;
  bool scheme_usable_ = true;
  bool map_usable_ = true;
  std::string map_name_;
  bool map_cavern_ = false;
  utils::Bytes map_data_;
  utils::Bytes pieces_;
  bool piece_too_large_ = false;
  std::uint32_t piece_total_ = 0;
  std::int32_t next_piece_ = -1;
  bool ready_request_ = false;
  std::int32_t pending_team_ = -1;
  std::string pending_name_;
  bool add_failed_ = false;
  bool start_pending_ = false;
  bool away_ = false;
  bool later_round_ = false;
  GuestRoundStart round_start_;
  std::deque<ChatLine> chat_;
};

}  // namespace pvr::protocol::lobby
