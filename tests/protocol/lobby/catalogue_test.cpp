/// @file catalogue_test.cpp Every lobby message's builder byte for byte and
/// every decoder's checks in their order.
#include "protocol/lobby/catalogue.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <string>
#include <vector>

namespace pvr::protocol::lobby {
namespace {
namespace catalogue_test {

using utils::Bytes;
using utils::ByteView;

// Holds the lobby messages' builders to fixed bytes and offsets, and their decoders to a set order
// of checks. decoder_cases() takes built or bare messages, cuts or alters copies of them, and
// pairs each with the error it must give, or with nullopt where decoding must succeed; one test
// then runs the whole table. The other tests compare raw layouts, pass built messages back through
// their decoders, and try the rules for game keys, steps and team colours.
Bytes text(std::string_view s) {
  const auto view = utils::bytes_of(s);
  return {view.begin(), view.end()};
}

// The range has to lie inside `bytes`, because moving an iterator past the end is undefined.
Bytes slice(const Bytes& bytes, std::size_t at, std::size_t count) {
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + count));
}

void put_u32(Bytes& bytes, std::size_t at, std::uint32_t value) { utils::store_u32(bytes, at, value); }

// The cases use this to overwrite a whole text field, the place of its NUL included. The range
// must already exist, as nothing is appended.
void fill(Bytes& bytes, std::size_t at, std::size_t count, std::uint8_t value) {
  std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), count, std::byte{value});
}

// Reduces a result to its error, with nullopt for success, so that decoders with different result
// types can share one table.
template <typename T>
std::optional<MessageError> error_of(const Decoded<T>& decoded) {
  if (decoded) return std::nullopt;
  return decoded.error();
}

/// A present, valid player record.
LobbyPlayer player(std::string_view name) {
  LobbyPlayer p{};
  // std::copy adds no NUL; the name ends because the bytes after it in the record are zero. The
  // name must therefore be shorter than its field.
  std::copy(name.begin(), name.end(), p.begin());
  p.set_mark(1);
  p[LobbyPlayer::kPresent] = 1;
  return p;
}

/// A valid team_place message.
Bytes team_place_message() {
  LobbyTeam team{};
  // These two bytes can't stay zero: a record that isn't present, or one with 0 worms, is refused.
  // The colour may stay 0 and the texts may stay empty.
  team[LobbyTeam::kPresent] = 1;
  team[LobbyTeam::kWorms] = 3;
  return make_team_place(2, team);
}

// An all-zero block is accepted, because each text in it is empty yet ends in a NUL.
Bytes add_team_message() { return make_add_team(1, 0, Bytes(kTeamBlockBytes, std::byte{0})); }

// One row of the table. `decode` hides the decoder's own result type, `expected` is nullopt when
// the message must be accepted, and `name` identifies the row when it fails.
struct DecoderCase {
  std::string name;
  std::function<std::optional<MessageError>(ByteView)> decode;
  Bytes message;
  std::optional<MessageError> expected;
};

std::vector<DecoderCase> decoder_cases() {
  std::vector<DecoderCase> cases;
  // `decode` is a template parameter, so plain functions and lambdas both fit. The stored lambda
  // captures it by value, because the rows are run after this function has returned.
  const auto add = [&](std::string name, auto decode, Bytes message, std::optional<MessageError> expected) {
    cases.push_back({std::move(name), [decode](ByteView m) { return error_of(decode(m)); }, std::move(message), expected});
  };
  // Takes its message by value, so the caller's good copy stays whole for later cases.
  const auto shorter = [](Bytes m) {
    m.pop_back();
    return m;
  };
  using E = MessageError;

  // details_asked: below 8 bytes no version and no error.
  add("details_asked of 4 bytes", read_details_asked, make_sized_message(8, 4), std::nullopt);
  // 59 is the lowest version a request for details may carry.
  add("details_asked of 58", read_details_asked, make_details_asked(58), E::out_of_range);
  add("details_asked of 59", read_details_asked, make_details_asked(59), std::nullopt);

  const Bytes join = make_join_request("Bob", "extern", make_version_block(1));
  // The full request has 124 bytes and a shorter form has 84. Lengths between them, such as 123
  // and 100 here, are refused rather than read as the shorter form.
  add("join_request one short", read_join_request, shorter(join), E::too_short);
  add("join_request of 100", read_join_request, slice(join, 0, 100), E::too_short);
  add("join_request of 83", read_join_request, slice(join, 0, 83), E::too_short);
  add("join_request of 84", read_join_request, slice(join, 0, 84), std::nullopt);
  Bytes no_name = join;
  // Bytes 2 to 18 are the whole name field. Here a missing NUL is accepted, unlike in
  // player_joined further down.
  fill(no_name, 2, 17, 'x');
  add("join_request without a NUL in its name", read_join_request, no_name, std::nullopt);

  const Bytes details = make_join_details("Bob", {}, 1, "", 0);
  add("join_details one short", read_join_details, shorter(details), E::too_short);
  add("password one short", read_password, shorter(make_password("pw")), E::too_short);

  // Builds a good list and then overwrites one byte; `at` 0 means change nothing. The receiver's
  // index is at 4 and the 120-byte records start at 8, so 13 of them end at 8 + 13 * 120 = 1568,
  // where the player count stands. The team count is at 1570.
  const auto list = [](std::size_t at, std::uint8_t value) {
    std::array<LobbyPlayer, kLobbyPlayers> players{};
    players[0] = player("Host");
    players[1] = player("Bob");
    Bytes m = make_player_list(1, players, 2, 0);
    if (at != 0) m[at] = std::byte{value};
    return m;
  };
  // Binds 500 as the second argument, since the table's decoders take only the message.
  const auto read_list = [](ByteView m) { return read_player_list(m, 500); };
  add("player_list one short", read_list, shorter(list(0, 0)), E::too_short);
  add("player_list good", read_list, list(0, 0), std::nullopt);
  // The receiver's index may be neither 0 nor 13, the values on either side of 1 to 12.
  add("player_list index 0", read_list, list(4, 0), E::out_of_range);
  add("player_list index 13", read_list, list(4, 13), E::out_of_range);
  add("player_list count 0", read_list, list(1568, 0), E::out_of_range);
  add("player_list count 14", read_list, list(1568, 14), E::out_of_range);
  add("player_list 7 teams", read_list, list(1570, 7), E::out_of_range);
  // Marks the otherwise empty twelfth record as present, which is enough to have the list refused.
  add("player_list twelfth record ready 2", read_list, list(8 + 11 * 120 + LobbyPlayer::kPresent, 1), E::out_of_range);
  {
    Bytes m = list(0, 0);
    const std::size_t twelfth = 8 + 11 * 120;
    // Copies in a valid record first, so that the ready byte set next is the only thing wrong. The
    // temporary player lives until the end of this statement, which keeps its view valid during
    // the copy.
    std::copy_n(player("Zed").view().begin(), 120, m.begin() + twelfth);
    m[twelfth + LobbyPlayer::kReady] = std::byte{2};
    add("player_list twelfth record ready 2 (present)", read_list, m, E::out_of_range);
    // Three things are wrong in the message that is sent: its length, its count and a record. The
    // length must be the one reported.
    Bytes both = list(1568, 0);
    both[twelfth + LobbyPlayer::kReady] = std::byte{2};
    add("player_list count and record both wrong", read_list, shorter(both), E::too_short);
    Bytes blank = list(0, 0);
    // Byte 8 + 120 is the first letter of the second player's name. A blank there is refused at
    // 500 but accepted at 120, so the name rule depends on the version passed in.
    blank[8 + 120] = std::byte{' '};
    add("player_list name with a blank at 500", read_list, blank, E::out_of_range);
    add("player_list name with a blank at 120", [](ByteView v) { return read_player_list(v, 120); }, blank, std::nullopt);
  }

  const Bytes place = team_place_message();
  const auto changed = [](Bytes m, std::size_t at, std::uint8_t value) {
    m[at] = std::byte{value};
    return m;
  };
  add("team_place one short", read_team_place, shorter(place), E::too_short);
  add("team_place good", read_team_place, place, std::nullopt);
  // The place is at byte 4 and the team record starts at byte 8, so `8 + 152` below means byte 152
  // of the record. Places and colours run from 0 to 5, which makes 6 the first value refused.
  add("team_place place 6", read_team_place, changed(place, 4, 6), E::out_of_range);
  add("team_place not present", read_team_place, changed(place, 8 + 292, 0), E::out_of_range);
  add("team_place colour 6", read_team_place, changed(place, 8 + 1, 6), E::out_of_range);
  add("team_place worms 0", read_team_place, changed(place, 8 + 152, 0), E::out_of_range);
  add("team_place worms 9", read_team_place, changed(place, 8 + 152, 9), E::out_of_range);
  add("team_place byte 154 of 2", read_team_place, changed(place, 8 + 154, 2), E::out_of_range);
  {
    // The three texts lie back to back in the record: 3 + 17 = 20 and 20 + 65 = 85. The zero after
    // a filled field belongs to the next field, so a decoder must look for the NUL within the
    // field's own length.
    Bytes name = place;
    fill(name, 8 + 3, 17, 'a');
    add("team_place name without NUL", read_team_place, name, E::unterminated_text);
    Bytes bank = place;
    fill(bank, 8 + 20, 65, 'a');
    add("team_place sound bank without NUL", read_team_place, bank, E::unterminated_text);
    Bytes fanfare = place;
    fill(fanfare, 8 + 85, 65, 'a');
    add("team_place fanfare without NUL", read_team_place, fanfare, E::unterminated_text);
    // Both the place and the name are wrong here; the number has to be reported before the text.
    add("team_place range before text", read_team_place, changed(name, 4, 6), E::out_of_range);
  }

  add("scheme of 227", read_scheme, make_sized_message(13, 227), E::too_short);
  add("scheme of 228", read_scheme, make_sized_message(13, 228), std::nullopt);

  const Bytes joined = make_player_joined("Bob", {}, 1, 2, "", 0);
  // The 41-byte remark starts at 70 and ends at 111. A message cut exactly there still decodes,
  // and one byte less is too short.
  add("player_joined of 110", read_player_joined, slice(joined, 0, 110), E::too_short);
  add("player_joined of 111", read_player_joined, slice(joined, 0, 111), std::nullopt);
  {
    Bytes name = joined;
    fill(name, 2, 17, 'a');
    add("player_joined name without NUL", read_player_joined, name, E::unterminated_text);
    Bytes remark = joined;
    fill(remark, 70, 41, 'a');
    add("player_joined remark without NUL", read_player_joined, remark, E::unterminated_text);
  }

  add("ready one short", read_ready, shorter(make_ready(1, 0)), E::too_short);
  add("team_removed of 4", read_team_removed, make_sized_message(16, 4), E::too_short);
  {
    Bytes removed = make_team_removed("Reds");
    fill(removed, 4, 18, 'a');
    add("team_removed name without NUL", read_team_removed, removed, E::unterminated_text);
  }
  add("option of 4", read_option, make_sized_message(17, 4), E::too_short);
  add("step one short", read_step, shorter(make_step(22, 0, 1)), E::too_short);
  // As in team_place, 6 is the first place out of range.
  add("step place 6", read_step, make_step(22, 6, 1), E::out_of_range);
  add("player_left one short", read_player_left, shorter(make_player_left(1)), E::too_short);
  // Only 1 to 12 may leave: 0 and 13 are refused, and 12 is the last value accepted.
  add("player_left 0", read_player_left, make_player_left(0), E::out_of_range);
  add("player_left 13", read_player_left, make_player_left(13), E::out_of_range);
  add("player_left 12", read_player_left, make_player_left(12), std::nullopt);

  const Bytes team = add_team_message();
  add("add_team one short", read_add_team, shorter(team), E::too_short);
  add("add_team good", read_add_team, team, std::nullopt);
  // Offsets count from the start of the message, not of the block. Each fill covers the full
  // field, so no NUL is left inside it.
  for (const auto& [at, count, what] : std::vector<std::tuple<std::size_t, std::size_t, std::string>>{
           {8, 17, "name"}, {162, 65, "sound bank"}, {228, 65, "fanfare"}}) {
    Bytes m = team;
    fill(m, at, count, 'a');
    add("add_team " + what + " without NUL", read_add_team, m, E::unterminated_text);
  }

  const auto start = [](ByteView m) { return read_round_start(m, 500); };
  // Without a version the message has 12 bytes. Whether that is enough depends on the host's
  // version, given as the second argument: 500 demands the longer form, 1 doesn't.
  add("round_start of 12 to a host of 500", start, make_round_start(7, false, 0), E::too_short);
  add("round_start of 12 to a host of 1", [](ByteView m) { return read_round_start(m, 1); },
      make_round_start(7, false, 0), std::nullopt);
  // The version in the message may not exceed the one passed in, so 501 fails against 500. At the
  // lower end -5 fails, while -4 is accepted in a later test.
  add("round_start with 501", start, make_round_start(7, true, 501), E::out_of_range);
  add("round_start with -5", start, make_round_start(7, true, -5), E::out_of_range);

  add("builtin_scheme one short", read_builtin_scheme, shorter(make_builtin_scheme(2)), E::too_short);
  // Valid numbers run from 1 to 17, so 0 and 18 are the nearest values outside.
  add("builtin_scheme 0", read_builtin_scheme, make_builtin_scheme(0), E::out_of_range);
  add("builtin_scheme 18", read_builtin_scheme, make_builtin_scheme(18), E::out_of_range);
  add("builtin_scheme 17", read_builtin_scheme, make_builtin_scheme(17), std::nullopt);

  const Bytes named = make_named_map(name_field("Tech", true));
  add("named_map one short", read_named_map, shorter(named), E::too_short);
  {
    Bytes m = named;
    // Covers the 33 bytes of the name and stops before the flag byte that follows it in the field.
    fill(m, 2, 33, 'a');
    add("named_map name without NUL", read_named_map, m, E::unterminated_text);
  }

  const Bytes data = make_map_data(Bytes(10, std::byte{7}));
  // The 8-byte header must be complete before its length, at byte 4, can be read.
  add("map_data of 7", read_map_data, slice(data, 0, 7), E::too_short);
  add("map_data one short of its length", read_map_data, shorter(data), E::too_short);
  {
    Bytes top = shorter(data);
    // The top bit makes the length negative as a signed number. The message is one byte short as
    // well, so this shows that the length's range is judged before the bytes that follow are
    // counted.
    put_u32(top, 4, 0x80000000u);
    add("map_data length with its top bit, and short", read_map_data, top, E::out_of_range);
  }

  // The final resize sets the message's size apart from `n`, so a header can promise more bytes
  // than are there.
  const auto piece = [](std::uint32_t total, std::uint32_t offset, std::size_t n, std::size_t size) {
    Bytes m = make_map_piece(total, offset, Bytes(n, std::byte{1}));
    m.resize(size);
    return m;
  };
  add("map_piece of 15", read_map_piece, make_sized_message(43, 15), E::too_short);
  // Both limits are met exactly: 9,000 + 1,000 = 10,000 fills the total, and the 16-byte header
  // plus 1,000 gives 1,016.
  add("map_piece 9,000 + 1,000 of 10,000 at 1,016", read_map_piece, piece(10000, 9000, 1000, 1016), std::nullopt);
  add("map_piece at 1,015", read_map_piece, piece(10000, 9000, 1000, 1015), E::too_short);
  add("map_piece offset 9,001", read_map_piece, piece(10000, 9001, 1000, 1016), E::out_of_range);
  // 9,001 + 1,000 passes the total by one and the last byte is missing too; the range error must
  // win.
  add("map_piece offset 9,001 and short", read_map_piece, piece(10000, 9001, 1000, 1015), E::out_of_range);
  add("map_piece total below n", read_map_piece, piece(999, 0, 1000, 1016), E::out_of_range);
  {
    Bytes negative = piece(10000, 0, 0, 16);
    // Byte 12 holds n, and all bits set is -1 as a signed number. Read as unsigned it would be a
    // huge count and not a negative one.
    put_u32(negative, 12, 0xFFFFFFFFu);
    add("map_piece negative n", read_map_piece, negative, E::out_of_range);
  }

  add("answer_list one short", read_answer_list, make_sized_message(38, 15), E::too_short);
  add("answer one short", read_player_index, make_sized_message(37, 7), E::too_short);
  return cases;
}

TEST(LobbyCatalogue, EachDecoderChecksLengthThenNumbersThenTexts) {
  for (const DecoderCase& c : decoder_cases()) {
    // EXPECT, not ASSERT, so one failing row doesn't hide the rows after it.
    EXPECT_EQ(c.decode(c.message), c.expected) << c.name;
  }
}

TEST(LobbyCatalogue, JoinRequestIsLaidOutByteForByte) {
  const VersionBlock block = make_version_block(1);
  const Bytes message = make_join_request("ABCDEFGHIJKLMNOPQRST", "extern", block);
  ASSERT_EQ(message.size(), 124u);
  EXPECT_EQ(slice(message, 0, 4), utils::make_bytes({4, 0, 'A', 'B'}));
  // The 20-letter name is cut to 16 letters, which leaves the 17th byte of the field for the NUL.
  EXPECT_EQ(slice(message, 2, 17), text(std::string("ABCDEFGHIJKLMNOP") + '\0'));
  EXPECT_EQ(slice(message, 19, 7), text(std::string("extern") + '\0'));
  EXPECT_EQ(slice(message, 25, 35), Bytes(35, std::byte{0}));
  // Three numbers, low byte first: 0x00F425F4 is 16,000,500, given twice, and 0x01036834 is
  // 17,000,500.
  EXPECT_EQ(slice(message, 60, 12), utils::make_bytes({0xF4, 0x25, 0xF4, 0x00, 0xF4, 0x25, 0xF4, 0x00, 0x34, 0x68, 0x03, 0x01}));
  // The other 13 numbers vary with the argument of make_version_block(), so they are only held to
  // a lower bound and compared with the block itself.
  for (std::size_t i = 3; i < 16; ++i) {
    EXPECT_GT(utils::get_u32(message, 60 + 4 * i), 2'000'000u) << i;
    EXPECT_EQ(utils::get_u32(message, 60 + 4 * i), block[i]);
  }
  EXPECT_GT(block[15], 10'000'000u);

  const Bytes bob = make_join_request("Bob", "extern", block);
  // The checksum stops at byte 72 = 60 + 3 * 4, just before the numbers that vary, so it pins only
  // the fixed part.
  EXPECT_EQ(crc32(0, reinterpret_cast<const Bytef*>(bob.data()), 72), 0x4F013907u);

  // The same argument must give the same block again, or the expected bytes couldn't be repeated;
  // different arguments must differ from byte 72 on.
  EXPECT_EQ(make_version_block(7), make_version_block(7));
  EXPECT_NE(slice(make_join_request("", "", make_version_block(0)), 72, 52),
            slice(make_join_request("", "", make_version_block(1)), 72, 52));
}

TEST(LobbyCatalogue, JoinRequestReadsItsVersionOnlyInTheLongForm) {
  const Bytes message = make_join_request("Bob", "1234", make_version_block(3));
  const auto read = read_join_request(message);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->name, "Bob");
  EXPECT_TRUE(same_game_key(read->key, "1234"));
  EXPECT_EQ(read->version, (std::array<std::uint32_t, 3>{16'000'500, 16'000'500, 17'000'500}));
  // The first 84 bytes still contain the three version numbers at 60 to 71, yet the short form
  // must report no version.
  const auto old = read_join_request(slice(message, 0, 84));
  ASSERT_TRUE(old);
  EXPECT_EQ(old->version, std::nullopt);
}

TEST(LobbyCatalogue, DetailsAskedAndRoundStartReadTheirNumbers) {
  EXPECT_EQ(read_details_asked(make_details_asked(500)).value(), 500);
  // Success with an empty value: a 4-byte request is valid and simply names no version.
  EXPECT_EQ(read_details_asked(make_sized_message(8, 4)).value(), std::nullopt);

  // The seed is at 4, low byte first, then four tag bytes at 8 and the version at 12, where 0xF4,
  // 0x01 is 500.
  EXPECT_EQ(make_round_start(0x12345678, true, 500),
            utils::make_bytes({0x1C, 0, 0, 0, 0x78, 0x56, 0x34, 0x12, 0x47, 0x53, 0x41, 0x57, 0xF4, 0x01, 0, 0}));
  const auto old = read_round_start(make_round_start(0x12345678, false, 0), 1);
  ASSERT_TRUE(old);
  EXPECT_EQ(old->seed, 0x12345678u);
  EXPECT_EQ(old->version, std::nullopt);
  EXPECT_EQ(read_round_start(make_round_start(9, true, -4), 500)->version, -4);
  // With its tag intact, 501 would be refused against 500. Breaking the tag makes the decoder
  // ignore the version and return the seed alone.
  Bytes untagged = make_round_start(9, true, 501);
  untagged[8] = std::byte{'X'};
  const auto seed_only = read_round_start(untagged, 500);
  ASSERT_TRUE(seed_only);
  EXPECT_EQ(seed_only->seed, 9u);
  EXPECT_EQ(seed_only->version, std::nullopt);
}

TEST(LobbyCatalogue, GameKeysCompareUpToTheirNul) {
  std::array<std::byte, kGameKeyBytes> key{};
  for (std::size_t i = 0; i < 4; ++i) key[i] = std::byte{static_cast<std::uint8_t>('1' + i)};
  // A key ends at its first NUL and the whole text must match, so neither a longer text nor a mere
  // prefix will do.
  EXPECT_TRUE(same_game_key(key, "1234"));
  EXPECT_FALSE(same_game_key(key, "12345"));
  EXPECT_FALSE(same_game_key(key, "123"));
  EXPECT_FALSE(same_game_key(key, ""));
  // This key has no NUL at all. The comparison then covers 40 characters: 45 sevens match because
  // the surplus is ignored, and 39 are too few.
  std::array<std::byte, kGameKeyBytes> full{};
  full.fill(std::byte{'7'});
  EXPECT_TRUE(same_game_key(full, std::string(40, '7')));
  EXPECT_TRUE(same_game_key(full, std::string(45, '7')));
  EXPECT_FALSE(same_game_key(full, std::string(39, '7')));
  EXPECT_TRUE(same_game_key(std::array<std::byte, kGameKeyBytes>{}, ""));
}

TEST(LobbyCatalogue, AddTeamAndItsTeamRecordCopyTheBlockAsMapped) {
  Bytes block(kTeamBlockBytes);
  // The step of 7 makes neighbouring bytes differ, and the pattern repeats only after 251 bytes,
  // so a copy shifted by a few bytes can't pass unnoticed. Byte 0 is 3, byte 1 is 10 and byte 36
  // is 255 - 251 = 4.
  for (std::size_t k = 0; k < block.size(); ++k) block[k] = std::byte{static_cast<std::uint8_t>((k * 7 + 3) % 251)};
  const Bytes message = make_add_team(4, 9, block);
  ASSERT_EQ(message.size(), kAddTeamBytes);
  EXPECT_EQ(utils::get_u32(message, 4), 4u);
  EXPECT_EQ(message[294], std::byte{9});
  EXPECT_EQ(message[295], std::byte{0});
  // Block byte 2049 is widened to 32 bits as a signed value. With this pattern it is 39, since
  // 2049 * 7 + 3 = 14,346 leaves 39 after division by 251.
  EXPECT_EQ(static_cast<std::int32_t>(utils::get_u32(message, 296)),
            static_cast<std::int8_t>(std::to_integer<std::uint8_t>(block[2049])));

  const LobbyTeam team = lobby_team_from_add_team(message, 5, 7);
  // Record byte -> block byte, by the two tables composed.
  std::vector<std::optional<std::size_t>> source(kLobbyTeamBytes);
  // Records where a run of record bytes comes from. Record bytes that no call covers stay nullopt
  // and are expected to be 0.
  const auto map = [&](std::size_t record, std::size_t from, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) source[record + i] = from + i;
  };
  map(3, 1, 17);
  map(155, 18, 136);
  map(294, 223, 1);
  // The block ranges overlap: 155 to 219 feed this text and 189 to 253 feed the one at record byte
  // 85, so block bytes 189 to 219 appear twice in the record.
  map(20, 155, 65);
  map(150, 188, 1);
  map(85, 189, 65);
  map(151, 222, 1);
  map(293, 2049, 1);
  map(295, 2410, 1024);
  map(1319, 3434, 340);
  map(1659, 257, 1024);
  map(2683, 1281, 768);
  for (std::size_t i = 0; i < kLobbyTeamBytes; ++i) {
    std::uint8_t expected = 0;
    if (source[i]) expected = std::to_integer<std::uint8_t>(block[*source[i]]);
    // These five fields come last so that they win over a copied byte. Owner 4 and team number 9
    // come from the message, colour 5 and worms 7 from the call's arguments. ASSERT below stops at
    // the first mismatch, as one shifted range would otherwise fail for hundreds of bytes.
    if (i == LobbyTeam::kOwner) expected = 4;
    if (i == LobbyTeam::kColour) expected = 5;
    if (i == LobbyTeam::kWorms) expected = 7;
    if (i == LobbyTeam::kTeamNumber) expected = 9;
    if (i == LobbyTeam::kPresent) expected = 1;
    ASSERT_EQ(team[i], expected) << "record byte " << i;
  }
}

TEST(LobbyCatalogue, BuildersRoundTripThroughTheirDecoders) {
  std::array<LobbyPlayer, kLobbyPlayers> players{};
  players[0] = player("Host");
  // Leaves records 1 and 2 empty, so the list must keep each player at its own index rather than
  // close the gap.
  players[3] = player("Bob");
  const auto list = read_player_list(make_player_list(3, players, 2, 1), 500);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->receiver, 3u);
  EXPECT_EQ(list->players, players);
  EXPECT_EQ(list->player_count, 2);
  EXPECT_EQ(list->team_count, 1);

  const Bytes extension = text("EXT");
  const auto details = read_join_details(make_join_details("Bob", extension, 7, "hi", 9));
  ASSERT_TRUE(details);
  EXPECT_EQ(details->name, "Bob");
  EXPECT_EQ(details->mark, 7);
  EXPECT_EQ(details->remark, "hi");
  EXPECT_EQ(details->trailer, 9);
  // The extension is shorter than its field: its three bytes arrive unchanged and the next one
  // reads as zero.
  EXPECT_EQ(details->extension[2], std::byte{'T'});
  EXPECT_EQ(details->extension[3], std::byte{0});

  const auto joined = read_player_joined(make_player_joined("Bob", extension, 7, 4, "hi", 9));
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->name, "Bob");
  EXPECT_EQ(joined->slot, 4);
  EXPECT_EQ(joined->remark, "hi");

  // 19 letters go in and 16 come back, so the builder shortens a long password without an error.
  EXPECT_EQ(read_password(make_password("ABCDEFGHIJKLMNOPQRS")).value(), "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(read_team_removed(make_team_removed("Reds")).value(), "Reds");
  EXPECT_EQ(read_step(make_step(24, 5, -1)).value().step, -1);
  EXPECT_EQ(read_map_data(make_map_data(text("land"))).value(), text("land"));
  // The last piece of a map: 6 + 4 = 10 reaches the total exactly.
  const auto piece = read_map_piece(make_map_piece(10, 6, text("land")));
  ASSERT_TRUE(piece);
  EXPECT_EQ(piece->total, 10u);
  EXPECT_EQ(piece->offset, 6u);
  EXPECT_EQ(piece->bytes, text("land"));
  std::array<std::uint8_t, kLobbyPlayers> back{};
  // The first and last answers show the layout: they start at byte 2, so index 12 lands at 2 + 12
  // = 14.
  back[0] = 1;
  back[12] = 1;
  const Bytes answers = make_answer_list(back);
  EXPECT_EQ(answers[2], std::byte{1});
  EXPECT_EQ(answers[14], std::byte{1});
  EXPECT_EQ(read_answer_list(answers).value(), back);
  const auto named = read_named_map(make_named_map(name_field("Tech", true)));
  ASSERT_TRUE(named);
  EXPECT_EQ(named->name, "Tech");
  EXPECT_EQ(named->field[33], std::byte{1});
  // The option's byte isn't derived from the message kind by a fixed distance: 17 gives 23 but 29
  // gives 20. Kind 22, used for a step in the cases above, has none.
  EXPECT_EQ(option_byte_of(17), 23u);
  EXPECT_EQ(option_byte_of(29), 20u);
  EXPECT_EQ(option_byte_of(22), std::nullopt);
  assets::SchemeBlock block{};
  // Marks byte 401 of the block, which must come back as the last byte read, so a scheme cut short
  // would show.
  block[401] = 9;
  const auto scheme = read_scheme(make_scheme(2, true, block));
  ASSERT_TRUE(scheme);
  EXPECT_EQ(scheme->number, 2);
  EXPECT_EQ(scheme->changed, 1);
  EXPECT_EQ(scheme->length, 411u);
  EXPECT_EQ(scheme->bytes.back(), std::byte{9});
}

TEST(LobbyCatalogue, StepsWrapColourAndHandicap) {
  // Colours wrap within 0 to 5 and handicaps within -1 to 1, in both directions.
  EXPECT_EQ(stepped_colour(5, 1), 0);
  EXPECT_EQ(stepped_colour(0, -1), 5);
  EXPECT_EQ(stepped_colour(2, 1), 3);
  EXPECT_EQ(stepped_handicap(1, 1), -1);
  EXPECT_EQ(stepped_handicap(-1, -1), 1);
  EXPECT_EQ(stepped_handicap(0, -1), -1);
}

TEST(LobbyCatalogue, ANewTeamTakesItsOwnersColourElseTheLowestFree) {
  std::array<LobbyTeam, kTeamPlaces> places{};
  const auto place = [&](std::size_t at, std::uint8_t owner, std::uint8_t colour) {
    places[at][LobbyTeam::kPresent] = 1;
    places[at][LobbyTeam::kOwner] = owner;
    places[at][LobbyTeam::kColour] = colour;
  };
  // With no team placed, the lowest colour is free and is returned.
  EXPECT_EQ(colour_for_owner(places, 0), 0);
  place(1, 0, 3);
  place(2, 2, 0);
  EXPECT_EQ(colour_for_owner(places, 0), 3) << "the owner's first placed team";
  // Colours 3 and 0 are in use and owner 1 has no team yet, so the search from the bottom stops at
  // 1.
  EXPECT_EQ(colour_for_owner(places, 1), 1) << "the lowest colour nobody has";
  // Adds colours 1, 2, 4 and 5 to the 3 and 0 already placed. All six are then taken, and an owner
  // without a team gets 0 rather than an error.
  place(0, 4, 1);
  place(3, 5, 2);
  place(4, 6, 4);
  place(5, 7, 5);
  EXPECT_EQ(colour_for_owner(places, 1), 0) << "every colour taken";
}

}  // namespace catalogue_test
}  // namespace
}  // namespace pvr::protocol::lobby
