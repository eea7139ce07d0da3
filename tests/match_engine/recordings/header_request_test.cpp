/// @file header_request_test.cpp A recording's header and the match request
/// converted both ways: the refusals, the fields that differ between the
/// two, and generated requests that write, read and write again to the same
/// bytes.
#include "match_engine/recordings/header_request.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "assets/schemes/scheme_file.h"
#include "protocol/header_writer.h"
#include "support/wagame_fixture.h"

namespace pvr::match_engine {
namespace {

namespace wagame = pvr::protocol::wagame;
using pvr::sim::setup::MatchRequest;
using pvr::test::FixtureHeader;
using pvr::test::FixturePlayer;
using pvr::test::FixtureTeam;
using pvr::utils::Bytes;

// Passed to every conversion back to a request in these tests, and default-constructed, so no test
// here sets up schemes of its own.
const pvr::assets::BuiltinSchemes kSchemes{};
// The first number comes back as the request's game version once it is XORed with
// kGameVersionMask. The second is compared only in the header itself.
constexpr std::array<std::uint32_t, 2> kPair = {0x01020304, 0x05060708};

// Writes the fixture as bytes and parses them with the real reader, so each test starts from a
// header that has been through the file format. A refusal is a non-fatal failure and gives a
// default header. The streamed error() is evaluated only when the check fails, which matters
// because an expected that holds a value has no error to read.
wagame::RecordingHeader read_fixture(const FixtureHeader& fixture) {
  auto header = wagame::read_recording_header(pvr::test::write_header_block(fixture), fixture.file_version);
  EXPECT_TRUE(header.has_value()) << int(header.error());
  return header.value_or(wagame::RecordingHeader{});
}

std::expected<MatchRequest, SetupError> request_of(const FixtureHeader& fixture) {
  return match_from_recording_header(read_fixture(fixture), {}, kSchemes);
}

// Each refusal has to win over the ones after it. The first fixture has the same file version 10
// and stream version 2 that give kNoBuiltinNumber in the second, so it gets kAlternativeHeader
// only if the header kind is checked first.
TEST(MatchFromRecordingHeader, RefusesInThePartsOrder) {
  FixtureHeader alternative;
  alternative.header_kind = 2;
  alternative.file_version = 10;
  alternative.stream_version = 2;
  EXPECT_EQ(request_of(alternative).error(), kAlternativeHeader);

  FixtureHeader old;
  old.file_version = 10;
  old.stream_version = 2;
  EXPECT_EQ(request_of(old).error(), kNoBuiltinNumber);

  FixtureHeader computer;
  // The second field is the team's player. The value -40 there is what gets refused as a computer
  // team.
  computer.teams[1] = FixtureTeam{1, -40, 1, "Bots", 4};
  EXPECT_EQ(request_of(computer).error(), kComputerTeam);
}

TEST(MatchFromRecordingHeader, TakesTheHeadersFieldsAsThePartSays) {
  FixtureHeader fixture;
  // The header holds the 100 item first, while the request must hold the 200 item first.
  fixture.times = {{100, 1}, {200, 0}};
  // One header byte feeds two request fields: 3 has to come out as class flag 1 and class level 2.
  fixture.class_byte = 3;
  fixture.players[1] = FixturePlayer{4, "Second"};
  fixture.local_player = 1;
  // The header stores the version XORed with the mask. XOR undoes itself, so 144 ^ mask is read
  // back as 144.
  fixture.game_version_pair = {144 ^ wagame::kGameVersionMask, 9};
  // 255 read as a signed byte is -1, and with that value the request carries no builtin scheme
  // bytes.
  fixture.builtin_scheme = 255;
  fixture.map_seed = 0xCAFE;
  fixture.teams[3] = FixtureTeam{5, 2, 3, "Third", 6};
  const auto request = request_of(fixture);
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->time_list, (std::vector<wagame::TimeItem>{{200, 0}, {100, 1}}));
  EXPECT_EQ(request->class_flag, 1);
  EXPECT_EQ(request->class_level, 2);
  EXPECT_EQ(request->from_recording, 1);
  EXPECT_EQ(request->game_version, 144);
  EXPECT_EQ(request->builtin_scheme, -1);
  EXPECT_TRUE(request->builtin_scheme_bytes.empty());
  EXPECT_EQ(request->local_player, 1);
  EXPECT_TRUE(request->players[1].present);
  EXPECT_EQ(pvr::utils::text_of(request->players[1].name), "Second");
  EXPECT_FALSE(request->players[2].present);
  EXPECT_EQ(request->map_seed, 0xCAFEu);
  ASSERT_TRUE(request->teams[3].present);
  EXPECT_EQ(request->teams[3].player, 2);
  EXPECT_EQ(request->teams[3].colour, 3);
  EXPECT_EQ(request->teams[3].worms, 6);
  EXPECT_EQ(request->map, pvr::sim::setup::RecordingMap{});
}

// The local player made up for an old header depends on whether the header lists players: 0 with
// none, -1 once there is one. The missing game version becomes -1.
TEST(MatchFromRecordingHeader, MakesUpWhatAnOldHeaderLacks) {
  // File version 8: no local player byte, no game version pair.
  FixtureHeader fixture;
  fixture.file_version = 8;
  fixture.players = {};
  const auto alone = request_of(fixture);
  ASSERT_TRUE(alone.has_value());
  EXPECT_EQ(alone->local_player, 0);
  EXPECT_EQ(alone->game_version, -1);
  // Even a default player fills the slot. That alone turns the made-up local player from 0 to -1.
  fixture.players[0] = FixturePlayer{};
  EXPECT_EQ(request_of(fixture)->local_player, -1);
}

// Some fields don't come from the request. A class flag of 0 is written as 1, the two time items
// give way to one item with the start time passed in, and the version pair is the argument's. The
// second half takes the header through bytes and back, to show that the request read from it
// states the same.
TEST(MakeRecordingHeader, StatesWhatAWrittenHeaderAlwaysStates) {
  MatchRequest request;
  request.logic_version = 300;
  request.class_level = 2;
  request.class_flag = 0;
  request.builtin_scheme = 4;
  request.players[0].present = true;
  request.players[1].present = true;
  pvr::assets::fill_default_extended(request.scheme);
  request.teams[0].present = true;
  // Names are a variant of raw bytes and byte strings. This request has logic version 300, and
  // from 10 on the generator below uses the byte string form too.
  request.teams[0].team_name = Bytes{};
  request.teams[0].worm_names.fill(Bytes{});
  request.teams[0].worms = 1;
  request.time_list = {{1, 0}, {2, 0}};
  const wagame::RecordingHeader header = make_recording_header(request, 1'700'000'000, kPair);
  EXPECT_EQ(header.class_flag, 1);
  EXPECT_EQ(header.class_level, 2);
  EXPECT_EQ(header.times, (std::vector<wagame::TimeItem>{{1'700'000'000, 0}}));
  EXPECT_EQ(header.game_version_pair, (wagame::GameVersionPair{kPair[0], kPair[1]}));

  const auto bytes = wagame::write_recording_header(header);
  ASSERT_TRUE(bytes.has_value()) << int(bytes.error());
  // The reader is told the file version instead of finding it in the bytes, and 20 is what the
  // request then reports.
  const auto back = wagame::read_recording_header(*bytes, 20);
  ASSERT_TRUE(back.has_value()) << int(back.error());
  const auto again = match_from_recording_header(*back, {}, kSchemes);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->from_recording, 1);
  EXPECT_EQ(again->file_version, 20);
  EXPECT_EQ(again->stream_version, 20);
  EXPECT_EQ(again->builtin_scheme, 4);
  EXPECT_EQ(again->time_list, (std::vector<wagame::TimeItem>{{1'700'000'000, 0}}));
  EXPECT_EQ(again->game_version, static_cast<std::int32_t>(kPair[0] ^ wagame::kGameVersionMask));
}

// A carry-over row has 144 bytes: byte 0 is the starting team, byte 143 the stock flag, and the
// stocks lie between them. The flag argument decides whether stocks are written at all.
TEST(MakeRecordingHeader, WritesTheCarryOverAsTheSchemeAllows) {
  pvr::sim::setup::CarryOver carry;
  carry.value = 0;
  carry.rows.resize(2);
  // A value of 0 means there are no rounds to write, even though two rows exist.
  EXPECT_FALSE(header_carry_over(carry, true).rounds.has_value());

  carry.value = 3;
  carry.rows[0].fill(std::byte{7});
  const auto without = header_carry_over(carry, false);
  ASSERT_TRUE(without.rounds.has_value());
  EXPECT_EQ(without.rounds->rows[0].starting_team, 7);
  EXPECT_FALSE(without.rounds->rows[0].stock_flag.has_value());
  // Without stocks only the starting team survives. Bytes 1 and 143, the two ends of what was left
  // out, come back as 0 although the row was filled with 7.
  const auto back = carry_over_from_header(without);
  EXPECT_EQ(back.rows[0][0], std::byte{7});
  EXPECT_EQ(back.rows[0][1], std::byte{0});
  EXPECT_EQ(back.rows[0][143], std::byte{0});

  const auto with = header_carry_over(carry, true);
  // The flag is written as 0 or 1, so the row's 7 becomes 1. Row 1 is all zeros, which gives flag
  // 0 and no stocks.
  EXPECT_EQ(with.rounds->rows[0].stock_flag, 1);
  EXPECT_EQ(carry_over_from_header(with).rows[0][1], std::byte{7});
  EXPECT_EQ(with.rounds->rows[1].stock_flag, 0);
  EXPECT_FALSE(with.rounds->rows[1].stocks.has_value());
}

/// Generates requests that a header carries whole: human teams within the
/// header's ranges, players as the header's checks want them, a carry-over
/// of one row per alliance.
class RequestGenerator {
 public:
  // A fixed seed repeats the same requests from run to run. The standard leaves
  // uniform_int_distribution's method to the library, so another standard library may give other
  // requests for the same seed.
  explicit RequestGenerator(std::uint32_t seed) : random_(seed) {}

  // The order of the steps matters. Names depend on the logic version, the player count on the
  // class level, and the carry-over's ranges on the teams and colours already chosen. An added or
  // moved draw also changes every value drawn after it.
  MatchRequest next() {
    MatchRequest r;
    static constexpr std::array<std::int32_t, 6> kLogic = {-1, 0, 1, 9, 10, 500};
    // Half the requests take a value at an edge: 9 and 10 lie on either side of the change in name
    // form, and -1 to 1 is the range in which the carry-over option may be set.
    r.logic_version = chance(2) ? kLogic[static_cast<std::size_t>(pick(0, 5))] : pick(-4, 500);
    r.class_level = static_cast<std::uint8_t>(chance(2) ? 0 : pick(1, 2));
    r.builtin_scheme = static_cast<std::int8_t>(chance(2) ? -1 : pick(1, 17));
    for (std::size_t i = 0; i < 292; ++i) r.scheme[i] = byte();
    pvr::assets::fill_default_extended(r.scheme);
    // Byte 310 is an on-off option: set, it makes a version 3 scheme.
    if (chance(4)) r.scheme[310] = 1;
    // Bytes 8 and 9 were filled at random above and are cut to 0 or 1 here. Byte 9 decides below
    // whether the carry-over option is drawn, and byte 8 whether the test compares the carry-over.
    r.scheme[8] = static_cast<std::uint8_t>(chance(2) ? 0 : 1);
    r.scheme[9] = static_cast<std::uint8_t>(chance(2) ? 0 : 1);
    r.scheme_extras = {byte(), byte()};
    r.scheme_text = bytes(pick(0, 40));
    // minstd_rand returns 1 to 2147483646, so the seed is never 0 and its top bit is never set.
    r.map_seed = static_cast<std::uint32_t>(random_());
    const int players = r.class_level != 0 ? pick(2, 13) : pick(0, 13);
    for (int i = 0; i < players; ++i) {
      // Slot 0 is filled first and later draws land in 1 to 12, where two may hit the same slot.
      // Thirteen draws can therefore fill fewer than 13 slots, but two or more always fill at
      // least two, which a class level other than 0 relies on.
      auto& p = r.players[static_cast<std::size_t>(i == 0 ? 0 : pick(1, 12))];
      p.present = true;
      p.name = bytes(pick(0, 16));
      p.version_text = bytes(pick(0, 48));
      p.third_text = bytes(pick(0, 40));
      p.number = static_cast<std::int16_t>(pick(-32768, 32767));
      p.value = byte();
      p.game_version = static_cast<std::int32_t>(random_());
      p.extra = byte();
    }
    std::vector<std::int8_t> present;
    for (std::size_t i = 0; i < r.players.size(); ++i) {
      if (r.players[i].present) present.push_back(static_cast<std::int8_t>(i));
    }
    // The local player must be one of the present players, or 0 when there are none.
    r.local_player = present.empty() ? 0 : present[static_cast<std::size_t>(pick(0, int(present.size()) - 1))];
    std::set<std::uint8_t> colours;
    std::size_t teams = 0;
    for (std::size_t i = 0; i < r.teams.size(); ++i) {
      // Slot 5 is filled if the five before it stayed empty. At least one team therefore exists,
      // and the ranges ending at the team or colour count minus 1 below are never empty.
      if (!(chance(2) || (i == 5 && teams == 0))) continue;
      r.teams[i] = team(r.logic_version);
      colours.insert(r.teams[i].colour);
      ++teams;
    }
    // The value starts at 1 because 0 would drop the rounds. Teams coloured 2, 2 and 4, for
    // example, make two alliances: two rows, a starting alliance of 0 or 1, and starting teams
    // from 0 to 2.
    if (chance(2)) {
      r.carry_over.value = static_cast<std::uint16_t>(pick(1, 0xFFFF));
      r.carry_over.starting_alliance = static_cast<std::uint8_t>(pick(0, int(colours.size()) - 1));
      for (std::size_t i = 0; i < colours.size(); ++i) {
        auto& row = r.carry_over.rows.emplace_back();
        for (auto& b : row) b = std::byte{byte()};
        row[0] = std::byte{static_cast<std::uint8_t>(pick(0, int(teams) - 1))};
        // The header keeps this flag as 0 or 1 only, so a random byte such as 7 would not come
        // back equal.
        row[143] = std::byte{static_cast<std::uint8_t>(pick(0, 1))};
        // A row that wasn't filled carries no stocks.
        if (row[143] == std::byte{0}) std::fill(row.begin() + 1, row.end(), std::byte{0});
      }
      // In other requests the option keeps its default, so that the comparison of the whole
      // carry-over can hold.
      if (r.logic_version >= -1 && r.logic_version <= 1 && r.scheme[9] != 0) {
        r.carry_over.option = static_cast<std::uint8_t>(pick(0, 1));
      }
    }
    return r;
  }

 private:
  // Both ends are included, and low must not be above high.
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool chance(int one_in) { return pick(1, one_in) == 1; }
  std::uint8_t byte() { return static_cast<std::uint8_t>(pick(0, 255)); }
  // Zero bytes are drawn too, so the player texts also prove that nothing is cut at a NUL on the
  // way.
  Bytes bytes(int count) {
    Bytes out(static_cast<std::size_t>(count));
    for (auto& b : out) b = std::byte{byte()};
    return out;
  }
  // Below logic version 10 a name is a raw field of fixed size, random to its last byte. From 10
  // on it is a string of 0 to 16 bytes.
  pvr::sim::setup::ShortName name(std::int32_t logic_version) {
    if (logic_version < 10) {
      pvr::sim::setup::RawName raw{};
      for (auto& b : raw) b = std::byte{byte()};
      return raw;
    }
    return bytes(pick(0, 16));
  }
  // The player is drawn from 0 to 12, so it is never negative as a computer team's is. It need not
  // be one of the players present.
  pvr::sim::setup::TeamSlot team(std::int32_t logic_version) {
    pvr::sim::setup::TeamSlot t;
    t.present = true;
    t.player = static_cast<std::int8_t>(pick(0, 12));
    t.colour = static_cast<std::uint8_t>(pick(0, 5));
    t.wins = byte();
    t.team_name = name(logic_version);
    for (auto& worm : t.worm_names) worm = name(logic_version);
    t.speech_flag = static_cast<std::uint8_t>(pick(0, 1));
    t.speech_bank = bytes(pick(0, 64));
    t.fanfare_flag = byte();
    t.fanfare = bytes(pick(0, 64));
    t.worms = static_cast<std::int8_t>(pick(1, 8));
    t.handicap = static_cast<std::int8_t>(byte());
    t.no_stock = byte();
    t.place_id = byte();
    t.special_weapon = byte();
    t.grave = static_cast<std::int8_t>(byte());
    for (auto& b : t.flag_palette) b = std::byte{byte()};
    for (auto& b : t.grave_picture) b = std::byte{byte()};
    return t;
  }

  std::minstd_rand random_;
};

// Equal bytes alone would miss a field that both writes drop in the same way, so the request read
// back is also compared with the generated one. Each ASSERT guards the value that the next step
// dereferences.
TEST(HeaderRequest, GeneratedRequestsWriteReadAndWriteToTheSameBytes) {
  RequestGenerator generator(515);
  for (int i = 0; i < 400; ++i) {
    const MatchRequest request = generator.next();
    // The start time and the version pair come from the arguments, so both writes of a request
    // must be given the same ones for the bytes to match.
    const auto first = wagame::write_recording_header(make_recording_header(request, 1'600'000'000u + i, kPair));
    ASSERT_TRUE(first.has_value()) << "request " << i << ": refusal " << int(first.error());
    const auto header = wagame::read_recording_header(*first, 20);
    ASSERT_TRUE(header.has_value()) << "request " << i << ": reader code " << int(header.error());
    const auto again = match_from_recording_header(*header, {}, kSchemes);
    ASSERT_TRUE(again.has_value()) << "request " << i;
    const auto second = wagame::write_recording_header(make_recording_header(*again, 1'600'000'000u + i, kPair));
    ASSERT_TRUE(second.has_value());
    ASSERT_EQ(*second, *first) << "request " << i;
    // What the header carries whole comes back as it was.
    EXPECT_EQ(again->teams, request.teams) << "request " << i;
    EXPECT_EQ(again->players, request.players) << "request " << i;
    EXPECT_EQ(again->local_player, request.local_player);
    EXPECT_EQ(again->logic_version, request.logic_version);
    EXPECT_EQ(again->class_level, request.class_level);
    EXPECT_EQ(again->builtin_scheme, request.builtin_scheme);
    EXPECT_EQ(again->map_seed, request.map_seed);
    EXPECT_EQ(again->scheme_text, request.scheme_text);
    // With value 0 the header has no rounds from which the rows could come back. With scheme byte
    // 8 at 0 only the byte comparison above covers the carry-over.
    if (request.scheme[8] != 0 && request.carry_over.value != 0) {
      EXPECT_EQ(again->carry_over, request.carry_over) << "request " << i;
    }
  }
}

}  // namespace
}  // namespace pvr::match_engine
