/// @file catalogue.cpp The lobby messages' builders and decoders.
#include "protocol/lobby/catalogue.h"

#include <algorithm>
#include <cstring>

namespace pvr::protocol::lobby {

namespace {

using utils::ByteView;
using utils::Bytes;

/// The filler's bounds: numbers 3 to 14, then 15. The outside game's client
/// fixes its own; these are this program's, each a fixed number well below
/// what the sum with its base may reach.
constexpr std::array<std::uint32_t, 13> kFillerBounds = {
    1'000'003, 1'000'033, 1'000'037, 1'000'039, 1'000'081, 1'000'099, 1'000'117,
    1'000'121, 1'000'133, 1'000'151, 1'000'159, 1'000'171, 1'000'003,
};
// An entry is a remainder plus its base, so numbers 3 to 14 lie between 2,000,000 and 3,000,170,
// and number 15 between 10,000,000 and 11,000,002.
constexpr std::uint32_t kFillerBase = 2'000'000;
constexpr std::uint32_t kLastFillerBase = 10'000'000;

// The field starts at offset 4 of the team_removed message, so its 17 bytes end at 21, inside the
// 22-byte message.
constexpr TextField kTeamRemovedField{17, 16, 17};

/// Copies count bytes between two byte ranges, as far as both hold them.
void copy_bytes(std::span<std::byte> to, std::size_t to_offset, ByteView from, std::size_t from_offset,
                std::size_t count) {
  // Both offsets must lie inside their ranges before the subtractions below, which would otherwise
  // wrap round to huge counts. An offset just at the end also returns here, as there is nothing to
  // copy.
  if (to_offset >= to.size() || from_offset >= from.size()) return;
  count = std::min({count, to.size() - to_offset, from.size() - from_offset});
  std::memcpy(to.data() + to_offset, from.data() + from_offset, count);
}

// A byte past the end reads as 0 instead of failing, which lets make_add_team and
// lobby_team_from_add_team work from a short block.
std::uint8_t byte_at(ByteView bytes, std::size_t offset) {
  return offset < bytes.size() ? std::to_integer<std::uint8_t>(bytes[offset]) : 0;
}

// Keeps the bit pattern, so 0xFFFFFFFF reads as -1. It makes no length test of its own, in
// contrast to byte_at; the decoders check the message size before they call it.
std::int32_t i32_at(ByteView bytes, std::size_t offset) { return static_cast<std::int32_t>(utils::get_u32(bytes, offset)); }

/// The NUL-ended text of a field, needed: unterminated_text without a NUL.
Decoded<std::string> needed_text(ByteView bytes, std::size_t offset, std::size_t characters) {
  auto text = text_in_field(bytes, offset, characters);
  if (!text) return std::unexpected(MessageError::unterminated_text);
  return *std::move(text);
}

std::unexpected<MessageError> fail(MessageError error) { return std::unexpected(error); }

/// The add_team ranges a team block fills: {message offset, block offset, count}.
struct Range {
  // In both tables this is an offset into the add_team message. The other offset, block, means the
  // team block in kAddTeamFromBlock but the LobbyTeam record in kTeamFromAddTeam, and the two
  // tables are copied in opposite directions.
  std::size_t message;
  std::size_t block;
  std::size_t count;
};
// Message bytes 294 and 296 to 299 are left out on purpose: make_add_team fills them itself with
// the team number and the widened weapon byte. A range added here must not cover them, or must be
// reconciled with those writes.
constexpr std::array<Range, 11> kAddTeamFromBlock = {{
    {8, 1, 17},
    {25, 18, 136},
    {161, 223, 1},
    {162, 155, 65},
    {227, 188, 1},
    {228, 189, 65},
    {293, 222, 1},
    {300, 2410, 1024},
    {1324, 3434, 340},
    {1664, 257, 1024},
    {2688, 1281, 768},
}};

/// The team record ranges an add_team message fills: {message offset, record offset, count}.
constexpr std::array<Range, 13> kTeamFromAddTeam = {{
    {8, 3, 17},
    {25, 155, 136},
    {161, 294, 1},
    {162, 20, 65},
    {227, 150, 1},
    {228, 85, 65},
    {293, 151, 1},
    {294, 291, 1},
    {296, 293, 1},
    {300, 295, 1024},
    {1324, 1319, 340},
    {1664, 1659, 1024},
    {2688, 2683, 768},
}};

}  // namespace

// The same seed gives the same block, since nothing but the seed and kOwnVersion goes into it. The
// first three entries carry the version on fixed bases, and these are the ones read_join_request
// hands back.
VersionBlock make_version_block(std::uint32_t seed) {
  VersionBlock block{};
  const auto own = static_cast<std::uint32_t>(kOwnVersion);
  block[0] = 16'000'000 + own;
  block[1] = 16'000'000 + own;
  block[2] = 17'000'000 + own;
  std::uint32_t s = seed;
  // kFillerBounds is indexed with i - 3 and has 13 entries, so the block may hold at most 16
  // numbers; a longer VersionBlock needs more bounds.
  for (std::size_t i = 3; i < block.size(); ++i) {
    // Two steps of a linear congruential generator for each entry. The arithmetic must stay
    // unsigned 32-bit, because the wrap at 2^32 is part of the sequence.
    const std::uint32_t s1 = s * 214013u + 2531011u;
    const std::uint32_t s2 = s1 * 214013u + 2531011u;
    s = s2;
    // Joins 15 bits of each step: those of s1 stay at bits 16 to 30, those of s2 move down to bits
    // 0 to 14. With seed 0, s1 is 2,531,011 and contributes 2,490,368, s2 contributes 7,719, so
    // random is 2,498,087; modulo 1,000,003 plus the base, entry 3 becomes 2,498,081.
    const std::uint32_t random = (s1 & 0x7FFF0000u) | ((s2 >> 16) & 0x7FFFu);
    block[i] = random % kFillerBounds[i - 3] + (i == 15 ? kLastFillerBase : kFillerBase);
  }
  return block;
}

Message make_join_request(std::string_view name, std::string_view game_key, const VersionBlock& block) {
  Message message = make_sized_message(id_of(MessageId::join_request), kJoinRequestBytes);
  write_text(message, 2, name, kPlayerNameField);
  write_text(message, 19, game_key, kGameKeyField);
  // The numbers follow each other from offset 60, four bytes apiece, so the three versions stand
  // at 60, 64 and 68, where read_join_request expects them.
  for (std::size_t i = 0; i < block.size(); ++i) utils::store_u32(message, 60 + 4 * i, block[i]);
  return message;
}

Message make_join_details(std::string_view name, ByteView extension, std::uint8_t mark, std::string_view remark,
                          std::uint8_t trailer) {
  Message message = make_sized_message(id_of(MessageId::join_details), kJoinDetailsBytes);
  write_text(message, 2, name, kPlayerNameField);
  // The extension goes through write_text here, as a 49-byte field ending just before the mark at
  // 68, while make_player_joined copies it as up to 48 raw bytes.
  write_text(message, 19, utils::text_of(extension), TextField{49, 48, 49});
  message[68] = std::byte{mark};
  write_text(message, 69, remark, kRemarkField);
  message[109] = std::byte{trailer};
  return message;
}

Message make_password(std::string_view password) {
  Message message = make_sized_message(id_of(MessageId::password), kPasswordBytes);
  write_text(message, 2, password, kPasswordField);
  return message;
}

// The version isn't checked here, but read_details_asked refuses numbers below 59, so a smaller
// one produces a message this program's own reader rejects.
Message make_details_asked(std::int32_t version) {
  return make_number_message(id_of(MessageId::details_asked), static_cast<std::uint32_t>(version));
}

// The receiver and both counts are stored as given. read_player_list accepts a receiver of 1 to
// 12, 1 to 13 players and at most 6 teams, so the caller has to keep to those ranges.
Message make_player_list(std::uint32_t receiver, const std::array<LobbyPlayer, kLobbyPlayers>& players,
                         std::uint8_t player_count, std::uint8_t team_count) {
  Message message = make_sized_message(id_of(MessageId::player_list), kPlayerListBytes);
  utils::store_u32(message, 4, receiver);
  for (std::size_t i = 0; i < players.size(); ++i) copy_bytes(message, 8 + i * kLobbyPlayerBytes, players[i].view(), 0, kLobbyPlayerBytes);
  message[1568] = std::byte{player_count};
  message[1570] = std::byte{team_count};
  return message;
}

// The place and the record go out unchecked; read_team_place refuses a place of 6 or more and a
// record that isn't marked present.
Message make_team_place(std::uint32_t place, const LobbyTeam& team) {
  Message message = make_sized_message(id_of(MessageId::team_place), kTeamPlaceBytes);
  utils::store_u32(message, 4, place);
  copy_bytes(message, 8, team.view(), 0, kLobbyTeamBytes);
  return message;
}

Message make_scheme(std::int32_t number, bool changed, const assets::SchemeBlock& block) {
  Message message = make_sized_message(id_of(MessageId::scheme), kFullSchemeBytes);
  utils::store_u32(message, 4, static_cast<std::uint32_t>(number));
  message[8] = std::byte{changed ? std::uint8_t{1} : std::uint8_t{0}};
  // The scheme starts at the odd offset 9, straight after the changed flag, and copy_bytes cuts it
  // at the end of the message if it were longer than the space there.
  copy_bytes(message, 9, std::as_bytes(std::span(block)), 0, block.size());
  return message;
}

// Close to the join_details layout, but the slot byte at 69 pushes the remark to 70 and the
// trailer to 110, one further than in make_join_details. The offsets of the two can't be shared.
Message make_player_joined(std::string_view name, ByteView extension, std::uint8_t mark, std::uint8_t slot,
                           std::string_view remark, std::uint8_t trailer) {
  Message message = make_sized_message(id_of(MessageId::player_joined), kPlayerJoinedBytes);
  write_text(message, 2, name, kPlayerNameField);
  // Covers bytes 19 to 66. A shorter extension fills what it has and leaves the remaining bytes as
  // make_sized_message made them; byte 67 isn't written.
  copy_bytes(message, 19, extension, 0, 48);
  message[68] = std::byte{mark};
  message[69] = std::byte{slot};
  write_text(message, 70, remark, kRemarkField);
  message[110] = std::byte{trailer};
  return message;
}

// The state comes before the player, both in the arguments and on the wire; both are plain u32
// values, so swapping them compiles without complaint.
Message make_ready(std::uint32_t ready, std::uint32_t player) {
  Message message = make_sized_message(id_of(MessageId::ready), 12);
  utils::store_u32(message, 4, ready);
  utils::store_u32(message, 8, player);
  return message;
}

Message make_team_removed(std::string_view team_name) {
  Message message = make_sized_message(id_of(MessageId::team_removed), 22);
  write_text(message, 4, team_name, kTeamRemovedField);
  return message;
}

Message make_player_left(std::uint32_t player) { return make_number_message(id_of(MessageId::player_left), player); }

// Builds the message that lobby_team_from_add_team later turns into a record. A team block shorter
// than the ranges is accepted: copy_bytes cuts or skips what isn't there and the message keeps its
// full size.
Message make_add_team(std::uint32_t owner, std::uint8_t team_number, ByteView team_block) {
  Message message = make_sized_message(id_of(MessageId::add_team), kAddTeamBytes);
  utils::store_u32(message, 4, owner);
  for (const Range& range : kAddTeamFromBlock) copy_bytes(message, range.message, team_block, range.block, range.count);
  message[294] = std::byte{team_number};
  // Sign-extended on the way to 32 bits, so a block byte of 0xFF is stored as 0xFFFFFFFF and not
  // as 255. Going through std::int8_t first is what does this; widening the unsigned byte directly
  // would lose the sign.
  const auto weapon = static_cast<std::int8_t>(byte_at(team_block, 2049));
  utils::store_u32(message, 296, static_cast<std::uint32_t>(static_cast<std::int32_t>(weapon)));
  return message;
}

Message make_round_start(std::uint32_t seed, bool with_version, std::int32_t version) {
  // The short form ends after the seed and four untouched bytes. read_round_start accepts it for
  // host versions below 2 and demands 16 bytes from 2 on.
  Message message = make_sized_message(id_of(MessageId::round_start), with_version ? 16 : 12);
  utils::store_u32(message, 4, seed);
  if (with_version) {
    utils::store_u32(message, 8, kRoundStartTag);
    utils::store_u32(message, 12, static_cast<std::uint32_t>(version));
  }
  return message;
}

// read_builtin_scheme takes numbers from 1 to 17; the range isn't enforced here.
Message make_builtin_scheme(std::uint32_t number) { return make_number_message(id_of(MessageId::builtin_scheme), number); }

Message make_named_map(ByteView name_field) {
  Message message = make_sized_message(id_of(MessageId::named_map), 2 + kNameFieldBytes);
  // The field is copied raw, including whatever follows its NUL. It needs a NUL within the name's
  // window, since read_named_map refuses it otherwise.
  copy_bytes(message, 2, name_field, 0, kNameFieldBytes);
  return message;
}

Message make_map_data(ByteView map) {
  Message message = make_sized_message(id_of(MessageId::map_data), 8 + map.size());
  // The length is stored in 32 bits and read_map_data refuses one with the top bit set, so a map
  // must stay below 2 GiB. An empty map gives an 8-byte message with length 0, which reads back as
  // no bytes.
  utils::store_u32(message, 4, static_cast<std::uint32_t>(map.size()));
  copy_bytes(message, 8, map, 0, map.size());
  return message;
}

// total is the size of the whole map and offset the position of this piece in it. view_map_piece
// refuses a piece that would reach past total, so the caller must cut the last one to what
// remains.
Message make_map_piece(std::uint32_t total, std::uint32_t offset, ByteView piece) {
  Message message = make_sized_message(id_of(MessageId::map_piece), 16 + piece.size());
  utils::store_u32(message, 4, total);
  utils::store_u32(message, 8, offset);
  utils::store_u32(message, 12, static_cast<std::uint32_t>(piece.size()));
  copy_bytes(message, 16, piece, 0, piece.size());
  return message;
}

Message make_answer_list(const std::array<std::uint8_t, kLobbyPlayers>& back) {
  Message message = make_sized_message(id_of(MessageId::answer_list), 16);
  // The entries start at 2, directly behind the message id, without the gap up to offset 4 that
  // the messages with u32 fields have.
  for (std::size_t i = 0; i < back.size(); ++i) message[2 + i] = std::byte{back[i]};
  return message;
}

Decoded<std::optional<std::int32_t>> read_details_asked(ByteView message) {
  // Made in place: a copied empty optional trips g++ 12's maybe-uninitialized.
  Decoded<std::optional<std::int32_t>> version(std::in_place);
  // A message too short to hold the number is a success with an empty optional, not an error.
  // Callers therefore have three outcomes to handle: an error, no version named, and a version of
  // at least 59.
  if (message.size() < 8) return version;
  const std::int32_t number = i32_at(message, 4);
  if (number < 59) return fail(MessageError::out_of_range);
  version->emplace(number);
  return version;
}

Decoded<JoinRequest> read_join_request(ByteView message) {
  // Two forms pass: at least the full size, or exactly the old size. A length between the two is
  // refused, because it would be a cut-off full request and not an old one.
  if (message.size() < kJoinRequestBytes && message.size() != kOldJoinRequestBytes) return fail(MessageError::too_short);
  JoinRequest request;
  request.name = read_text(message, 2, kPlayerNameField);
  // The key is kept raw, with any bytes behind its NUL; same_game_key stops at the NUL when it
  // compares.
  std::memcpy(request.key.data(), message.data() + 19, kGameKeyBytes);
  // An old request ends before these offsets, so its version stays empty, and that is how a caller
  // tells the two forms apart.
  if (message.size() >= kJoinRequestBytes) {
    request.version = std::array<std::uint32_t, 3>{utils::get_u32(message, 60), utils::get_u32(message, 64),
                                                   utils::get_u32(message, 68)};
  }
  return request;
}

Decoded<JoinDetails> read_join_details(ByteView message) {
  if (message.size() < kJoinDetailsBytes) return fail(MessageError::too_short);
  JoinDetails details;
  details.name = read_text(message, 2, kPlayerNameField);
  // Takes 48 of the 49 bytes the builder's field covers; byte 67 is passed over.
  std::memcpy(details.extension.data(), message.data() + 19, 48);
  details.mark = byte_at(message, 68);
  details.remark = read_text(message, 69, kRemarkField);
  details.trailer = byte_at(message, 109);
  return details;
}

Decoded<std::optional<std::string>> read_password(ByteView message) {
  if (message.size() < kPasswordBytes) return fail(MessageError::too_short);
  return read_text(message, 2, kPasswordField);
}

Decoded<PlayerList> read_player_list(ByteView message, std::int32_t host_version) {
  if (message.size() < kPlayerListBytes) return fail(MessageError::too_short);
  PlayerList list;
  list.receiver = utils::get_u32(message, 4);
  list.player_count = byte_at(message, 1568);
  list.byte_1569 = byte_at(message, 1569);
  list.team_count = byte_at(message, 1570);
  // The receiver ends at 12 although 13 players are allowed, and 0 is refused as a receiver. A
  // team count of 0 is valid, a player count of 0 isn't.
  if (list.receiver < 1 || list.receiver > 12 || list.player_count < 1 || list.player_count > 13 || list.team_count > 6) {
    return fail(MessageError::out_of_range);
  }
  // The check covers the whole array, not just the first player_count records, so one invalid
  // record in an unused slot refuses the list. What counts as valid depends on the host's version.
  for (std::size_t i = 0; i < kLobbyPlayers; ++i) {
    std::memcpy(list.players[i].data(), message.data() + 8 + i * kLobbyPlayerBytes, kLobbyPlayerBytes);
    if (!list.players[i].is_valid(host_version)) return fail(MessageError::out_of_range);
  }
  return list;
}

Decoded<TeamPlace> read_team_place(ByteView message) {
  if (message.size() < kTeamPlaceBytes) return fail(MessageError::too_short);
  TeamPlace place;
  place.place = utils::get_u32(message, 4);
  std::memcpy(place.team.data(), message.data() + 8, kLobbyTeamBytes);
  const LobbyTeam& team = place.team;
  // The place is unsigned, so the single comparison also refuses values that would be negative as
  // signed numbers. The present byte must be exactly 1; a vacant record isn't accepted in this
  // message. Colours run from 0 to 5 and worms from 1 to 8.
  if (place.place >= 6 || team[LobbyTeam::kPresent] != 1 || team.colour() >= 6 || team.worms() < 1 ||
      team.worms() > 8 || team[LobbyTeam::kByte154] > 1) {
    return fail(MessageError::out_of_range);
  }
  const auto record = team.view();
  // The texts are tested for their NUL but not copied out, as they remain in the record; later
  // readers of the record can then count on finding an end.
  if (!text_view_in_field(record, LobbyTeam::kName, 16) || !text_view_in_field(record, LobbyTeam::kSoundBank, 64) ||
      !text_view_in_field(record, LobbyTeam::kFanfare, 64)) {
    return fail(MessageError::unterminated_text);
  }
  return place;
}

Decoded<SchemeMessage> read_scheme(ByteView message) {
  if (message.size() < kSchemeMinimumBytes) return fail(MessageError::too_short);
  SchemeMessage scheme;
  scheme.number = i32_at(message, 4);
  scheme.changed = byte_at(message, 8);
  // Everything behind the 9-byte head is taken, however long, so the size of bytes varies with the
  // sender. length counts the head too and is therefore 9 more than bytes.size().
  // kSchemeMinimumBytes has to stay at 9 or above for this range to be valid.
  scheme.bytes.assign(message.begin() + 9, message.end());
  scheme.length = message.size();
  return scheme;
}

Decoded<PlayerJoined> read_player_joined(ByteView message) {
  // 111 bytes, because the last one read is the trailer at 110.
  if (message.size() < 111) return fail(MessageError::too_short);
  PlayerJoined joined;
  // A missing NUL in the name or remark refuses the message here, with the name tested first;
  // read_join_details leaves the same two texts to read_text.
  auto name = needed_text(message, 2, kPlayerNameField.window - 1);
  if (!name) return fail(name.error());
  auto remark = needed_text(message, 70, kRemarkField.window - 1);
  if (!remark) return fail(remark.error());
  joined.name = *std::move(name);
  joined.remark = *std::move(remark);
  std::memcpy(joined.extension.data(), message.data() + 19, 48);
  joined.mark = byte_at(message, 68);
  joined.slot = byte_at(message, 69);
  joined.trailer = byte_at(message, 110);
  return joined;
}

Decoded<Ready> read_ready(ByteView message) {
  if (message.size() < 12) return fail(MessageError::too_short);
  return Ready{utils::get_u32(message, 4), utils::get_u32(message, 8)};
}

Decoded<std::string> read_team_removed(ByteView message) {
  // Five bytes are the least that reach the first byte of the name at offset 4. The builder's 22
  // bytes aren't demanded, so the outcome for a shorter message rests on the search for the NUL.
  if (message.size() < 5) return fail(MessageError::too_short);
  return needed_text(message, 4, kTeamRemovedField.window - 1);
}

Decoded<std::uint8_t> read_option(ByteView message) {
  if (message.size() < 5) return fail(MessageError::too_short);
  // The value is handed on without a range check, as this decoder serves several options and
  // doesn't know which one it reads; option_byte_of tells them apart by message id.
  return byte_at(message, 4);
}

// Nullopt also answers whether an id belongs to an option message at all, so a new option needs
// its case here before it is recognised.
std::optional<std::size_t> option_byte_of(std::uint16_t message_id) {
  switch (static_cast<MessageId>(message_id)) {
    case MessageId::option_round_time: return 23;
    case MessageId::option_turn_time: return 22;
    case MessageId::option_wins: return 24;
    case MessageId::option_worm_select: return 9;
    case MessageId::option_worm_energy: return 21;
    case MessageId::option_placing_worms: return 20;
    default: return std::nullopt;
  }
}

Decoded<Step> read_step(ByteView message) {
  if (message.size() < 12) return fail(MessageError::too_short);
  const Step step{utils::get_u32(message, 4), i32_at(message, 8)};
  // The place is limited to 0 to 5 but the step may be any signed number; stepped_colour and
  // stepped_handicap bring their results back into range.
  if (step.place >= 6) return fail(MessageError::out_of_range);
  return step;
}

Decoded<std::uint32_t> read_player_left(ByteView message) {
  if (message.size() < 8) return fail(MessageError::too_short);
  const std::uint32_t player = utils::get_u32(message, 4);
  if (player < 1 || player > 12) return fail(MessageError::out_of_range);
  return player;
}

Decoded<AddTeam> read_add_team(ByteView message) {
  if (message.size() < kAddTeamBytes) return fail(MessageError::too_short);
  auto name = needed_text(message, 8, 16);
  if (!name) return fail(name.error());
  // Like the name, these two texts need a NUL, but they are left inside the copied message, where
  // kTeamFromAddTeam picks them up by the same offsets 162 and 228.
  if (!text_view_in_field(message, 162, 64) || !text_view_in_field(message, 228, 64)) {
    return fail(MessageError::unterminated_text);
  }
  AddTeam team;
  team.owner = utils::get_u32(message, 4);
  team.name = *std::move(name);
  // Exactly kAddTeamBytes are kept and anything longer is dropped, so the stored copy has a fixed
  // size whatever was sent.
  team.message.assign(message.begin(), message.begin() + kAddTeamBytes);
  return team;
}

Decoded<RoundStart> read_round_start(ByteView message, std::int32_t host_version) {
  const std::size_t minimum = host_version < 2 ? 12 : 16;
  if (message.size() < minimum) return fail(MessageError::too_short);
  RoundStart start{utils::get_u32(message, 4), std::nullopt};
  // The length is tested before the tag because a 12-byte message has no version at 12. A long
  // message with another value at 8 is still valid and simply yields no version; the range of -4
  // to 500 applies once the tag matches.
  if (message.size() >= 16 && utils::get_u32(message, 8) == kRoundStartTag) {
    const std::int32_t version = i32_at(message, 12);
    if (version < -4 || version > 500) return fail(MessageError::out_of_range);
    start.version = version;
  }
  return start;
}

Decoded<std::uint32_t> read_builtin_scheme(ByteView message) {
  if (message.size() < 8) return fail(MessageError::too_short);
  const std::uint32_t number = utils::get_u32(message, 4);
  if (number < 1 || number > 17) return fail(MessageError::out_of_range);
  return number;
}

Decoded<NamedMap> read_named_map(ByteView message) {
  if (message.size() < 2 + kNameFieldBytes) return fail(MessageError::too_short);
  // The name is decoded first so that a field without a NUL fails before anything is stored. The
  // result then holds both the readable name and the raw field, including the bytes behind the
  // NUL.
  auto name = needed_text(message, 2, kMapNameField.window - 1);
  if (!name) return fail(name.error());
  NamedMap map;
  std::memcpy(map.field.data(), message.data() + 2, kNameFieldBytes);
  map.name = *std::move(name);
  return map;
}

Decoded<Bytes> read_map_data(ByteView message) {
  if (message.size() < 8) return fail(MessageError::too_short);
  const std::uint32_t length = utils::get_u32(message, 4);
  // A length with the top bit set would be negative as a signed number and is reported as
  // out_of_range, not as a message that is too short.
  if ((length & 0x80000000u) != 0) return fail(MessageError::out_of_range);
  // Subtracting 8 from a size known to be at least 8 can't wrap. Surplus bytes are ignored: a
  // 120-byte message with length 100 passes, since 112 is enough, and the last 12 bytes are
  // dropped.
  if (message.size() - 8 < length) return fail(MessageError::too_short);
  return Bytes(message.begin() + 8, message.begin() + 8 + length);
}

// The result points into the message and owns nothing, so it must not outlive the buffer behind
// it. read_map_piece makes the same checks through this function and copies the bytes.
Decoded<MapPieceView> view_map_piece(ByteView message) {
  if (message.size() < 16) return fail(MessageError::too_short);
  const std::uint32_t total = utils::get_u32(message, 4);
  const std::uint32_t offset = utils::get_u32(message, 8);
  const std::int32_t count = i32_at(message, 12);
  if (count < 0) return fail(MessageError::out_of_range);
  const auto n = static_cast<std::uint32_t>(count);
  // total < n is tested first so that total - n can't wrap, and comparing against the difference
  // avoids an overflow in offset + n. With a total of 1000 and 100 bytes, offset 900 is the last
  // one accepted and 901 is refused.
  if (total < n || offset > total - n) return fail(MessageError::out_of_range);
  if (message.size() - 16 < n) return fail(MessageError::too_short);
  return MapPieceView{total, offset, message.subspan(16, n)};
}

Decoded<MapPiece> read_map_piece(ByteView message) {
  const auto piece = view_map_piece(message);
  if (!piece) return fail(piece.error());
  return MapPiece{piece->total, piece->offset, Bytes(piece->bytes.begin(), piece->bytes.end())};
}

Decoded<std::array<std::uint8_t, kLobbyPlayers>> read_answer_list(ByteView message) {
  if (message.size() < 16) return fail(MessageError::too_short);
  std::array<std::uint8_t, kLobbyPlayers> back{};
  for (std::size_t i = 0; i < back.size(); ++i) back[i] = byte_at(message, 2 + i);
  return back;
}

Decoded<std::uint32_t> read_player_index(ByteView message) {
  if (message.size() < 8) return fail(MessageError::too_short);
  // The number is returned unchecked, whereas read_player_left limits its own to 1 to 12; a caller
  // using it as an index has to test the range.
  return utils::get_u32(message, 4);
}

bool same_game_key(std::span<const std::byte, kGameKeyBytes> key, std::string_view text) {
  for (std::size_t i = 0; i < kGameKeyBytes; ++i) {
    const auto ours = std::to_integer<std::uint8_t>(key[i]);
    // Positions past the end of the text count as NUL, so a shorter text matches a key that ends
    // at the same place.
    const auto theirs = i < text.size() ? static_cast<std::uint8_t>(text[i]) : std::uint8_t{0};
    if (ours != theirs) return false;
    // Equal bytes that are both 0 end the comparison, so whatever the key holds behind its NUL
    // doesn't matter: a key of "abc", NUL and leftovers equals the text "abc". If no NUL turns up,
    // the first kGameKeyBytes characters decide.
    if (ours == 0) return true;
  }
  return true;
}

// Colour and worm count come from the caller, not from the message. The record starts zeroed, so a
// byte that neither the table nor an assignment covers stays 0.
LobbyTeam lobby_team_from_add_team(ByteView add_team, std::uint8_t colour, std::uint8_t worms) {
  LobbyTeam team{};
  // A writable view of the record itself, so the copies below land directly in team.
  const auto record = std::as_writable_bytes(std::span(team));
  team[LobbyTeam::kOwner] = byte_at(add_team, 4);
  team[LobbyTeam::kColour] = colour;
  for (const Range& range : kTeamFromAddTeam) copy_bytes(record, range.block, add_team, range.message, range.count);
  team[LobbyTeam::kWorms] = worms;
  team[LobbyTeam::kPresent] = 1;
  return team;
}

std::string team_block_name(ByteView team_block) {
  std::string name;
  // Starts at 1, where kAddTeamFromBlock also takes the name from. It stops at a NUL, after 16
  // characters or at the end of the block, so an empty block gives an empty name.
  for (std::size_t i = 1; i < team_block.size() && name.size() < 16; ++i) {
    const auto c = std::to_integer<char>(team_block[i]);
    if (c == '\0') break;
    name.push_back(c);
  }
  return name;
}

std::uint8_t stepped_colour(std::uint8_t colour, std::int32_t step) {
  // Summed in 64 bits because the step comes from a message and may be close to the 32-bit limits.
  // Leaving the range lands on the opposite end however far the step goes: colour 4 with step 5
  // gives 0, not a remainder.
  const std::int64_t value = std::int64_t{colour} + step;
  if (value < 0) return 5;
  if (value > 5) return 0;
  return static_cast<std::uint8_t>(value);
}

std::uint8_t colour_for_owner(const std::array<LobbyTeam, kTeamPlaces>& places, std::uint8_t owner) {
  // An owner who already has a team present gets that team's colour again, so this search must run
  // before the one for a free colour.
  for (const LobbyTeam& team : places) {
    if (team.present() && team.owner() == owner) return team.colour();
  }
  // Takes the lowest colour no present team uses: with 0, 1 and 3 taken, a new owner gets 2. If
  // all six are in use, the function falls back to 0, so the result isn't guaranteed to be unique.
  for (std::uint8_t colour = 0; colour < 6; ++colour) {
    if (std::none_of(places.begin(), places.end(),
                     [colour](const LobbyTeam& t) { return t.present() && t.colour() == colour; })) {
      return colour;
    }
  }
  return 0;
}

std::int8_t stepped_handicap(std::int8_t handicap, std::int32_t step) {
  // The same wrap as in stepped_colour over the values -1, 0 and 1: a handicap of 1 with step 1
  // makes 2 and becomes -1, while -1 with step -1 becomes 1.
  const std::int64_t value = std::int64_t{handicap} + step;
  if (value < -1) return 1;
  if (value > 1) return -1;
  return static_cast<std::int8_t>(value);
}

}  // namespace pvr::protocol::lobby
