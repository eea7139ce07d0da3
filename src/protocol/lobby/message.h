/// @file message.h Lobby messages: the frame payloads a host and its guests
/// exchange before and between rounds, their layout, numbers and fixed-width
/// texts.
///
/// A message is a u16 LE id, two zero bytes, then its fields at fixed
/// offsets: 32-bit numbers at multiples of 4, single bytes anywhere, fixed
/// NUL-padded texts of the game's 8-bit text, and records copied whole. The
/// chat message's NUL-ended text follows the id directly. A message of fixed
/// size is built zero-filled at its full size before its fields are
/// written; a message read may be longer than its decoder needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "utils/bytes.h"

namespace pvr::protocol::lobby {

/// A lobby message: one frame's payload.
using Message = utils::Bytes;

enum class MessageId : std::uint16_t {
  chat = 0,
  join_request = 4,
  join_details = 5,
  password = 6,
  password_asked = 7,
  details_asked = 8,
  wrong_password = 9,
  name_refused = 10,
  player_list = 11,
  team_place = 12,
  scheme = 13,
  player_joined = 14,
  ready = 15,
  team_removed = 16,
  option_round_time = 17,
  option_turn_time = 18,
  option_wins = 19,
  option_worm_select = 20,
  option_worm_energy = 21,
  colour_step = 22,
  handicap_step = 23,
  worms_step = 24,
  player_left = 25,
  add_team = 26,
  sent_away = 27,
  round_start = 28,
  option_placing_worms = 29,
  back_to_lobby = 30,
  builtin_scheme = 31,
  named_map = 32,
  map_data = 33,
  host_old_build = 34,
  leave = 35,
  answer_asked = 36,
  answer = 37,
  answer_list = 38,
  game_full = 39,
  leave_between_rounds = 40,
  leave_confirmed = 41,
  no_team_room = 42,
  map_piece = 43,
  round_over_last = 45,
  not_from_list = 46,
  version_refused = 47,
  unsupported_join = 48,
  round_over_more = 49,
  owner_colour_step = 50,
};

/// The u16 on the wire of a message id.
constexpr std::uint16_t id_of(MessageId id) { return static_cast<std::uint16_t>(id); }

/// What every message decoder reports. It checks the length its fixed fields
/// need first, then its numbers, then its texts; the first failure decides.
enum class MessageError : std::uint8_t {
  too_short = 0,
  out_of_range = 1,
  unterminated_text = 2,
};

std::string_view message_error_text(MessageError error);

/// A fixed text field: its width in the message, how many characters this
/// program writes into it, and how many bytes a reader looks for its NUL in
/// (from the field's start; may run one byte past the field).
struct TextField {
  std::size_t width;
  std::size_t limit;
  std::size_t window;
};

inline constexpr TextField kPlayerNameField{17, 16, 17};
inline constexpr TextField kGameKeyField{40, 39, 40};
inline constexpr TextField kRemarkField{40, 39, 41};
inline constexpr TextField kPasswordField{18, 16, 17};
inline constexpr TextField kTeamNameField{17, 17, 17};
inline constexpr TextField kTeamSoundsField{65, 65, 65};
/// The text part of the 34-byte map name field (byte 33 is its flag).
inline constexpr TextField kMapNameField{33, 32, 33};

/// Receivable messages hold at most this many bytes (the lobby's frame
/// maximum less the frame header).
inline constexpr std::size_t kMaxMessageBytes = 64996;

/// The id of a message of at least 2 bytes.
std::optional<std::uint16_t> read_message_id(utils::ByteView message);
/// The id alone (2 bytes).
Message make_bare_message(std::uint16_t id);
/// `size` zero bytes with the id at 0 (size at least 2).
Message make_sized_message(std::uint16_t id, std::size_t size);
/// id, 0, 0, u32 n.
Message make_number_message(std::uint16_t id, std::uint32_t n);
/// id, 0, 0, u32 team place, i32 step.
Message make_step(std::uint16_t id, std::uint32_t place, std::int32_t step);

/// The text at `offset`: the bytes up to a NUL found among the `width` + 1
/// bytes from there (fewer where the bytes end sooner); none without one.
std::optional<std::string> text_in_field(utils::ByteView bytes, std::size_t offset, std::size_t width);
/// The same text viewed in the bytes (no copy).
std::optional<std::string_view> text_view_in_field(utils::ByteView bytes, std::size_t offset, std::size_t width);
/// Reads a text field by its reading window.
std::optional<std::string> read_text(utils::ByteView bytes, std::size_t offset, TextField field);
/// Writes a text up to its first NUL and at most the field's limit at
/// `offset`; the rest of the field is left as it is (0 in a fresh message).
/// Nothing is written past the message's end.
void write_text(Message& message, std::size_t offset, std::string_view text, TextField field);
/// The NUL-ended text at `offset` of a player or team record, the window
/// running to the record's end; empty without a NUL.
std::string text_at(utils::ByteView record, std::size_t offset);

inline constexpr std::size_t kNameFieldBytes = 34;
/// The map name field: at most 32 characters NUL-padded to 33 bytes, then 1
/// when the flag is set, else 0.
utils::Bytes name_field(std::string_view text, bool flag);
/// A 32-byte name: the bytes up to the first NUL, or all 32 without one.
std::string name_text(utils::ByteView name);

/// The player-name rule: not empty, and no byte of 32 or below, ':', 127,
/// 149, 160, 164 or 181 to 190.
bool is_lobby_name(std::string_view name);

/// The u32 at the cursor, moving it on by 4. The caller has checked that 4
/// bytes remain; past the end it gives 0 and leaves the cursor.
std::uint32_t take_u32(utils::ByteView bytes, std::size_t& cursor);

}  // namespace pvr::protocol::lobby
