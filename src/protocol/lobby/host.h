/// @file host.h The hosting side of the lobby protocol: the state of a
/// hosted game before, between and after its rounds, as its guests and the
/// host's own player see it.
///
/// The Host owns no socket and reads no clock. Its owner opens a join
/// exchange for each new connection (open_exchange; accept_guest seats one
/// in a slot at once instead), feeds what it reads into receive_exchange
/// until take_seated names the connection's slot and into receive after,
/// writes out what take_exchange_outgoing and take_outgoing give after
/// every turn, calls service at most every
/// 10 ms and ask_answers every 2000 ms while answers are pending, and turns
/// the host player's actions into calls. Every call that may act on time
/// takes the owner's "now" (milliseconds of the main loop's clock). The
/// owner closes a connection whose slot is free or gone once its outgoing
/// bytes are written. Main thread only.
///
/// What a guest can make it hold is bounded: 6 slots, kMaxExchanges join
/// exchanges of kMaxExchangeBytes each, 7 players, 6 places,
/// 100 chat lines, 100 refusals, one copy of the map for the pieces, the
/// framed stream's own bound per slot (a slot whose stream lost bytes is
/// gone) and kMaxOutgoing queued bytes per slot (past it the slot is gone).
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
#include "protocol/session/frame.h"

namespace pvr::protocol::lobby {

inline constexpr std::size_t kGuestSlots = 6;
/// The most chat lines and refusals kept; the oldest goes first.
inline constexpr std::size_t kMaxChatLines = 100;
inline constexpr std::size_t kMaxRefusals = 100;
/// A slot whose queued outgoing bytes would pass this is gone.
inline constexpr std::size_t kMaxOutgoing = 1 << 20;
/// A joining slot that receives no joining message for this long is gone.
inline constexpr std::int64_t kJoinWaitMs = 44'000;
/// A joining slot whose connection has sent no byte at all is gone sooner.
inline constexpr std::int64_t kSilentJoinWaitMs = 10'000;
/// A joining slot gives way to a guest that has sent its join (and waits for
/// a slot) once its own guest has owed the host answers this long in all:
/// its join request, its password, its details. The time the host itself
/// takes (a password waiting for its check) doesn't count, so a guest that
/// answers each question at once is never overtaken, while one that falls
/// silent holds its slot this long at most against the guests who wait.
inline constexpr std::int64_t kGiveWayAfterMs = 2'000;
/// The joining slots one address may hold at once. Loopback connections
/// (the WormNAT2 relay's guests among them) each count alone.
inline constexpr std::size_t kMaxJoiningPerAddress = 2;
/// The answer to a wrong password waits this long.
inline constexpr std::int64_t kWrongPasswordDelayMs = 2'000;
/// Once the game is guessed at (below), this long: a guesser then spends
/// its time waiting to be told rather than in the queue of passwords to
/// check, so that the queue a guest who knows the password finds stays
/// short. The checks' pace, not this wait, bounds the guessing.
inline constexpr std::int64_t kGuessedWrongDelayMs = 5'000;
/// This many wrong passwords from one address within kPasswordWindowMs lock
/// the address's join requests out for kPasswordLockMs (loopback excepted:
/// every relayed guest shares its address).
inline constexpr std::size_t kPasswordGuesses = 5;
inline constexpr std::int64_t kPasswordWindowMs = 600'000;
inline constexpr std::int64_t kPasswordLockMs = 600'000;
/// Past this many wrong passwords to the game, from any address, within
/// kGameGuessWindowMs, the game's passwords are checked one at a time, at
/// most one each kCheckIntervalMs, in the order they came, the right one
/// too: the game is guessed at no faster than that whatever the addresses
/// and connections, a guesser that hangs up before its turn learns nothing,
/// and the player who knows the password waits for the few passwords of the
/// other slots at most, a few seconds.
inline constexpr std::size_t kGameGuesses = 10;
inline constexpr std::int64_t kGameGuessWindowMs = 600'000;
inline constexpr std::int64_t kCheckIntervalMs = 500;
/// Join exchanges run beside the slots, each as soon as its connection
/// comes: a connection takes a slot only once it has answered every question
/// (its request, the password where one is asked, its details), so strangers
/// who stay silent hold no place. Each costs its owner a descriptor; at this
/// many the oldest that owes an answer gives way to a new one.
inline constexpr std::size_t kMaxExchanges = 512;
/// The most bytes an exchange takes from its connection in all: a request,
/// a password and details fit many times over. One that sends more is gone.
inline constexpr std::size_t kMaxExchangeBytes = 4096;
/// The most chat messages relayed from one slot in a second; further ones
/// of that second are dropped.
inline constexpr std::uint32_t kMaxRelayedPerSecond = 20;
/// The most state changes (ready, add_team, team_removed, answer) taken from
/// one slot in a second; a slot that sends more is gone, never half-heard.
inline constexpr std::uint32_t kMaxChangesPerSecond = 20;

/// The map a hosted game uses.
struct LobbyMap {
  /// The 34-byte map name field (name_field).
  std::array<std::byte, kNameFieldBytes> name{};
  /// Non-zero for a named library map.
  std::uint8_t kind = 0;
  /// The map file.
  utils::Bytes data;
  /// The lowest guest version that can take data; -4 stands for 322.
  std::int32_t need = -1;
  /// Sent instead of data to a guest below the need; may be empty.
  utils::Bytes fallback;
};

/// What the hosting side hands the Host.
struct LobbySettings {
  std::string name;
  ExtensionSource extension_source;
  std::uint32_t mark = 1;
  std::uint8_t trailer = 0;
  /// "extern", or the game's WormNET id in decimal.
  std::string game_key = "extern";
  std::uint8_t key_required = 0;
  std::optional<std::string> password;
  /// The most players, the host included.
  std::uint64_t player_limit = 7;
  /// Worm count of a team put in a place; 0 and 0xFFFFFFFF read as 3.
  std::uint32_t team_worms = 3;
  std::int32_t scheme_number = -1;
  std::uint8_t scheme_edited = 0;
  assets::SchemeBlock scheme_block{};
  /// The lowest guest version that can play the scheme; -4 stands for 322.
  std::int32_t scheme_need = -7;
  LobbyMap map;
};

enum class HostPhase : std::uint8_t { lobby = 0, playing = 1, between_rounds = 2, match_over = 3, ended = 4 };

enum class SlotState : std::uint8_t {
  free = 0,
  connected = 1,       ///< a join_request is expected
  password_asked = 2,  ///< a password is expected
  accepted = 3,        ///< its join_details are expected
  in_lobby = 4,
  gone = 5,            ///< its connection is to be closed
};

enum class RefusalKind : std::uint8_t {
  full = 0,
  not_from_list = 1,
  bad_name = 2,
  name_taken = 3,
  bad_details = 4,
  wrong_password = 5,
  too_old = 6,
  /// Not a join's refusal: a player in the lobby sent state changes faster
  /// than kMaxChangesPerSecond and was let go.
  flooded = 7,
};

struct Refusal {
  std::string name;
  /// Network byte order: the first octet in the lowest byte.
  std::uint32_t address = 0;
  RefusalKind kind = RefusalKind::full;
  /// "a.b.c.d".
  std::string dotted_address() const;
};

/// One guest connection.
struct GuestSlot {
  SlotState state = SlotState::free;
  session::FramedStream stream;
  utils::Bytes outgoing;
  /// Network byte order: the first octet in the lowest byte.
  std::uint32_t address = 0;
  /// -4 without a version block, -3 for a block below 16,000,000.
  std::int32_t version = 0;
  std::int32_t player = -1;
  std::string name;
  /// The next map byte to send in pieces; -1 for none.
  std::int64_t map_position = -1;
  bool ended = false;
  bool left_notice = false;
  /// When the slot last got a joining message (or was accepted).
  std::int64_t joining_since = 0;
  /// When the answer to a wrong password goes out; the slot waits till then.
  std::optional<std::int64_t> answer_due;
  /// A password waiting for its turn to be checked (none inside: no NUL in
  /// its field), and when it came; the slot waits till then.
  std::optional<std::optional<std::string>> held_password;
  std::int64_t held_since = 0;
  /// How long the guest owed the host an answer before owing_since, and
  /// since when it owes one now; none while the host is the one to answer
  /// (its password held or found wrong).
  std::int64_t owed_ms = 0;
  std::optional<std::int64_t> owing_since;
  /// Some byte has come from the connection.
  bool heard = false;
  /// The chat messages and the state changes taken in the second that
  /// started at relay_second.
  std::int64_t relay_second = 0;
  std::uint32_t relayed = 0;
  std::uint32_t changes = 0;
};

/// A join exchange opened for a new connection, and the one that gave way to
/// it (its connection is to be closed at once).
struct OpenedExchange {
  std::size_t id = 0;
  std::optional<std::size_t> gave_way;
  friend bool operator==(const OpenedExchange&, const OpenedExchange&) = default;
};

/// A join exchange that has taken a slot: its connection is that slot's now.
struct SeatedExchange {
  std::size_t id = 0;
  std::size_t slot = 0;
  friend bool operator==(const SeatedExchange&, const SeatedExchange&) = default;
};

/// A slot given to a joining connection, and the framed bytes its former
/// connection is to be sent before it is closed (empty: closed without a
/// word, or there was none).
struct Seat {
  std::size_t slot = 0;
  utils::Bytes farewell;
  friend bool operator==(const Seat&, const Seat&) = default;
};

struct PlaceTeam {
  std::size_t place = 0;
  LobbyTeam team{};
};

/// A guest player below what the round needs.
struct BehindPlayer {
  std::uint64_t player = 0;
  bool below_map = false;
  bool below_scheme = false;
  friend bool operator==(const BehindPlayer&, const BehindPlayer&) = default;
};

struct RoundCheck {
  /// 1 every present player is ready; -1 the host is alone and not ready;
  /// 0 otherwise, and always 0 when no place is filled.
  std::int32_t readiness = 0;
  /// The logic version the round would use.
  std::int32_t version = 0;
  std::vector<BehindPlayer> behind;
  bool mixed = false;
};

/// The bytes a connection sent begin with a whole join_request frame.
bool holds_join_request(utils::ByteView received);

class Host {
 public:
  Host(LobbySettings settings, const SchemeSource& schemes);

  // Connections.

  /// In phase 0 the lowest free slot takes the connection; none otherwise.
  std::optional<std::size_t> accept_guest(std::uint32_t address, std::int64_t now);
  /// For a connection that has sent its join (holds_join_request) while no
  /// slot is free: as accept_guest, but a joining slot gives way when its
  /// password was found wrong (it only waits to be told), or when its guest
  /// has owed answers for kGiveWayAfterMs (Seat::farewell tells the former
  /// connection what to read before it is closed). Those found wrong go
  /// first, then those that sent no byte at all, then the one that has owed
  /// longest. A slot whose password waits for its check never gives way,
  /// nor does a guest in the lobby.
  std::optional<Seat> accept_joiner(std::uint32_t address, std::int64_t now);
  /// Every player's place is taken.
  bool full() const { return player_count_ >= settings_.player_limit; }
  /// The answer to a connection that sent its join while no slot could take
  /// it: game_full, framed, with its refusal noted under the request's name.
  utils::Bytes refuse_seatless(std::uint32_t address, utils::ByteView received);
  void receive(std::size_t slot, utils::ByteView bytes, std::int64_t now);

  // Join exchanges beside the slots (phase 0 only). Ids never name a slot.

  /// An exchange for a new connection; none past the lobby phase, when the
  /// address (loopback excepted) already has kMaxJoiningPerAddress joining,
  /// or when kMaxExchanges run and none can give way: the first that was
  /// found wrong (it only waits to be told) or else the oldest that owes an
  /// answer. One waiting for the host (its password held) never gives way.
  std::optional<OpenedExchange> open_exchange(std::uint32_t address, std::int64_t now);
  /// As receive, for an exchange. Its details, once right, take the lowest
  /// free slot (take_seated tells which); while none is free they wait.
  void receive_exchange(std::size_t id, utils::ByteView bytes, std::int64_t now);
  utils::Bytes take_exchange_outgoing(std::size_t id);
  /// The exchange ended without a slot (refused, timed out, broken) or is
  /// unknown: its connection is to be closed once its last bytes are taken.
  bool exchange_over(std::size_t id) const;
  /// Forgets the exchange: its connection ended or was closed. A password it
  /// held is never checked.
  void end_exchange(std::size_t id);
  /// The exchanges that took a slot since the last call, in order.
  std::vector<SeatedExchange> take_seated();
  const GuestSlot* exchange(std::size_t id) const;
  std::size_t exchange_count() const { return exchanges_.size(); }
  void connection_ended(std::size_t slot);
  utils::Bytes take_outgoing(std::size_t slot);
  /// For each slot, the bytes its connection still has to send.
  void service(const std::array<std::size_t, kGuestSlots>& pending, std::int64_t now);
  bool ask_answers();
  std::vector<Refusal> take_refusals();

  // The host player.

  /// A chat line in chat-line form.
  void say(std::string_view line);
  bool may_toggle_ready() const;
  void toggle_ready();
  void send_away(std::size_t player);
  std::vector<std::size_t> left_players(bool with_notice) const;

  // Team places (phase 0 only).

  std::vector<PlaceTeam> teams() const;
  bool add_team(std::uint8_t team_number, utils::ByteView team_block);
  bool remove_team(std::size_t place);
  void step_colour(std::size_t place, std::int32_t step);
  void step_handicap(std::size_t place, std::int32_t step);
  void step_worms(std::size_t place, std::int32_t step);
  std::size_t alliance_count() const;

  // Map and scheme.

  void set_map(LobbyMap map);
  void send_map(std::size_t slot);
  void send_map_piece(std::size_t slot);
  void send_scheme(std::size_t slot);

  // Rounds.

  RoundCheck round_check() const;
  bool start_match(std::int32_t seed);
  bool start_next_round(std::int32_t seed);
  bool can_start_next() const;
  session::FramedStream take_stream(std::size_t slot);
  void give_back_stream(std::size_t slot, session::FramedStream stream);
  /// After the owner has given the streams back; phase 1 only.
  void round_over(game::RoundOutcome outcome, std::optional<std::uint8_t> winner_colour, std::int64_t now);
  void end_match();
  bool enough_sides() const;
  bool all_back() const;
  std::vector<std::size_t> slow_players() const;
  bool can_go_back() const;
  bool back_to_lobby();

  // Read access.

  const LobbySettings& settings() const { return settings_; }
  const std::array<LobbyPlayer, kLobbyPlayers>& players() const { return players_; }
  const std::array<LobbyTeam, kTeamPlaces>& places() const { return places_; }
  const std::deque<ChatLine>& chat() const { return chat_; }
  const GuestSlot& slot(std::size_t index) const { return slots_.at(index); }
  HostPhase phase() const { return phase_; }
  bool answers_pending() const { return answers_pending_; }
  std::uint64_t player_count() const { return player_count_; }
  std::uint64_t team_count() const { return team_count_; }
  std::int32_t round_version() const { return round_version_; }
  /// The map bytes being sent in pieces.
  const utils::Bytes& map_piece_buffer() const { return map_pieces_; }

 private:
  struct Exchange {
    std::size_t id = 0;
    GuestSlot guest;
    std::size_t received = 0;
    /// Right details that wait for a slot to free.
    std::optional<Message> held_details;
  };

  struct AddressRecord {
    std::uint32_t address = 0;
    std::deque<std::int64_t> wrong;
    std::int64_t locked_until = 0;
    bool lock_noted = false;
  };

  /// A slot, or an exchange by its id; none for an id not (or no longer) kept.
  GuestSlot* guest_of(std::size_t key);
  Exchange* exchange_of(std::size_t id);
  /// The slot an exchange took during this call, else the key itself.
  std::size_t settled(std::size_t key) const;
  /// Moves an exchange with right details into the lowest free slot; none
  /// when no slot is free, and the details wait.
  std::optional<std::size_t> settle(std::size_t id, const Message& details);
  void service_exchanges(std::int64_t now);
  void take_bytes(std::size_t key, utils::ByteView bytes, std::int64_t now);
  void read_frames(std::size_t slot, std::int64_t now);
  void dispatch(std::size_t slot, const Message& message, std::int64_t now);
  void on_join_request(std::size_t slot, const Message& message, std::int64_t now);
  void on_password(std::size_t slot, const Message& message, std::int64_t now);
  void on_join_details(std::size_t slot, const Message& message);
  void accept_join(std::size_t slot);
  void admit(std::size_t slot, const JoinDetails& details, const utils::Bytes& extension, std::size_t index);
  void on_chat(std::size_t slot, const Message& message);
  void on_ready(std::size_t slot, const Message& message);
  void on_answer(std::size_t slot, const Message& message);
  void on_add_team(std::size_t slot, const Message& message);
  void on_team_removed(std::size_t slot, const Message& message);
  void start_relay_second(std::size_t slot, std::int64_t now);
  std::size_t joining_from(std::uint32_t address) const;
  void answer_password(std::size_t slot, const std::optional<std::string>& given, std::int64_t now);
  void check_held_passwords(std::int64_t now);
  bool gives_way(const GuestSlot& guest, std::int64_t now) const;

  void send_to(std::size_t slot, utils::ByteView message);
  void send_to_all(utils::ByteView message);
  void send_to_others(utils::ByteView message, std::size_t slot);
  void queue(std::size_t slot, utils::ByteView frame);
  void refuse(std::size_t slot, MessageId id);
  void note_refusal(std::size_t slot, RefusalKind kind, std::string name);
  void keep_refusal(Refusal refusal);
  std::optional<std::size_t> seat(std::size_t slot, std::uint32_t address, std::int64_t now);
  void keep_chat(ChatLine line);
  void unready_host();
  void clear_ready();
  void send_answer_list();
  void remove_player(std::size_t index);
  void empty_place(std::size_t place);
  void free_slot(std::size_t slot);
  bool in_lobby(std::size_t slot) const;
  bool name_present(std::string_view name) const;
  std::optional<std::size_t> first_free_place() const;
  std::uint8_t worms_of_new_team() const;
  std::int32_t version_of(std::size_t player) const;
  std::optional<std::size_t> slot_of(std::size_t player) const;
  AddressRecord* address_record(std::uint32_t address);
  void note_wrong_password(std::uint32_t address, std::int64_t now);

  LobbySettings settings_;
  const SchemeSource* schemes_;
  std::array<GuestSlot, kGuestSlots> slots_{};
  std::array<LobbyPlayer, kLobbyPlayers> players_{};
  std::array<LobbyTeam, kTeamPlaces> places_{};
  std::uint64_t player_count_ = 1;
  std::uint64_t team_count_ = 0;
  std::deque<ChatLine> chat_;
  std::deque<Refusal> refusals_;
  utils::Bytes map_pieces_;
  HostPhase phase_ = HostPhase::lobby;
  std::int32_t round_version_ = 0;
  std::uint64_t colours_at_start_ = 0;
  bool answers_pending_ = false;
  /// Addresses that gave wrong passwords lately; at most kMaxAddressRecords.
  std::deque<AddressRecord> addresses_;
  /// When the game's wrong passwords of the last kGameGuessWindowMs came,
  /// from every address; at most kMaxGameGuessRecords.
  std::deque<std::int64_t> game_guesses_;
  /// When the next held password may be checked.
  std::int64_t next_check_ = 0;
  /// In the order they came; at most kMaxExchanges.
  std::deque<Exchange> exchanges_;
  std::size_t next_exchange_ = kGuestSlots;
  std::vector<SeatedExchange> seated_;
};

}  // namespace pvr::protocol::lobby
