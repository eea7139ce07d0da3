/// @file recording_header_test.cpp Reading header blocks by file version,
/// with every fault a crafted block can reach.
#include "protocol/recording_header.h"

#include <gtest/gtest.h>

#include <functional>

#include "assets/schemes/scheme_file.h"
#include "support/wagame_fixture.h"

namespace pvr::protocol::wagame {
namespace {

using pvr::test::FixtureHeader;
using pvr::test::FixturePlayer;
using pvr::test::FixtureTeam;
using pvr::test::write_header_block;

// Writes the fixture and reads it back with the same file version. The block doesn't carry that
// version, so the reader has to be told it; a test of a mismatch calls read_recording_header
// directly.
std::expected<RecordingHeader, HeaderError> read(const FixtureHeader& fixture) {
  return read_recording_header(write_header_block(fixture), fixture.file_version);
}

/// A version-3 scheme's options: the first 292 bytes zero, then the given
/// number of extended bytes from the defaults.
std::vector<std::uint8_t> v3_options(std::size_t extended) {
  // The result is 292 + extended bytes long. The count must not exceed the number of default
  // bytes, or the copy runs past their end; the largest used here is 110, which gives 402.
  std::vector<std::uint8_t> options(292, 0);
  const auto defaults = pvr::assets::default_extended_options();
  options.insert(options.end(), defaults.begin(), defaults.begin() + static_cast<std::ptrdiff_t>(extended));
  return options;
}

// The stored scheme size is five more than the option bytes: v3_scheme(0) has size 297,
// v3_scheme(1) 298 and v3_scheme(110) 407. The function returns a whole new fixture, so a case
// that assigns it must do so before its other changes, or they are lost.
FixtureHeader v3_scheme(std::size_t extended) {
  FixtureHeader h;
  h.scheme_version = 3;
  h.scheme_options = v3_options(extended);
  return h;
}

TEST(RecordingHeader, ReadsAVersion20Block) {
  FixtureHeader fixture;
  // A continuation of 1 or 2 means another time follows, and 0 ends the list. With both non-zero
  // values used, the reader has to go on after either.
  fixture.times = {{100, 1}, {200, 2}, {300, 0}};
  fixture.players[2] = FixturePlayer{7, "Third"};
  fixture.teams[3] = FixtureTeam{2, -3, 1, "Bots", 8};
  fixture.game_version_pair = {0x11223344, 0x55667788};
  fixture.trailing = {1, 2, 3};
  const auto header = read(fixture);
  // GoogleTest evaluates the streamed text only when the check fails, so error() is not called on
  // a header that was read.
  ASSERT_TRUE(header.has_value()) << int(header.error());
  EXPECT_EQ(header->file_version, 20);
  EXPECT_EQ(header->class_flag, 0);
  EXPECT_EQ(header->stream_version, 20);
  EXPECT_EQ(header->times, (std::vector<TimeItem>{{100, 1}, {200, 2}, {300, 0}}));
  EXPECT_EQ(header->logic_version, 100);
  EXPECT_EQ(header->header_kind, 1);
  // The terms are the leading u16, the class byte, the stream version, three times of five bytes
  // (a u32 and its continuation), the logic version and the header kind: 25 bytes in all. The
  // scheme comes after the prefix and is not counted.
  EXPECT_EQ(header->prefix_length, 2u + 1 + 2 + 3 * 5 + 4 + 1);
  // Header kind 1 gives a HeaderSetup. If the variant held the other set-up, std::get would throw
  // and the test would fail here.
  const auto& setup = std::get<HeaderSetup>(header->setup);
  EXPECT_EQ(setup.builtin_scheme, 1);
  EXPECT_EQ(setup.scheme_version, 2);
  EXPECT_EQ(setup.scheme_options.size(), 292u);
  EXPECT_EQ(setup.map_seed, 12345u);
  EXPECT_EQ(pvr::utils::text_of(setup.scheme_text), "Intermediate");
  EXPECT_EQ(setup.local_player, 0);
  ASSERT_TRUE(setup.players[2].has_value());
  EXPECT_EQ(setup.players[2]->code, 7);
  EXPECT_EQ(pvr::utils::text_of(setup.players[2]->name), "Third");
  EXPECT_FALSE(setup.players[1].has_value());
  // The pair is kept as stored; taking the mask off is left to unmasked_game_version.
  EXPECT_EQ(header->game_version_pair, (GameVersionPair{0x11223344, 0x55667788}));
  ASSERT_TRUE(header->teams[3].has_value());
  EXPECT_EQ(header->teams[3]->code, 2);
  EXPECT_EQ(header->teams[3]->owner, -3);
  EXPECT_EQ(header->teams[3]->colour, 1);
  EXPECT_EQ(header->teams[3]->worms, 8);
  EXPECT_EQ(pvr::utils::text_of(std::get<pvr::utils::Bytes>(header->teams[3]->team_name)), "Bots");
  // Index 7 is the eighth and last worm, so the names are read to the end of the list.
  EXPECT_EQ(pvr::utils::text_of(std::get<pvr::utils::Bytes>(header->teams[3]->worm_names[7])), "Worm 8");
  EXPECT_TRUE(header->teams[3]->fanfare_flag.has_value());
  EXPECT_FALSE(header->teams[1].has_value());
  EXPECT_EQ(setup.carry_over.value, 0);
  // Bytes left over after the header's last field are handed back and are no fault.
  EXPECT_EQ(header->trailing, pvr::utils::make_bytes({1, 2, 3}));
}

// These versions have no stream version of their own, so version 5 reports the file's. Its prefix
// is the four-byte logic version and the header kind, five bytes. Version 8 adds one four-byte
// time, which makes nine.
TEST(RecordingHeader, OldFileVersionsStartWithTheLogicVersion) {
  FixtureHeader v5;
  v5.file_version = 5;
  const auto five = read(v5);
  ASSERT_TRUE(five.has_value()) << int(five.error());
  EXPECT_EQ(five->stream_version, 5);
  EXPECT_EQ(five->class_flag, 0);
  EXPECT_TRUE(five->times.empty());
  EXPECT_EQ(five->prefix_length, 5u);
  EXPECT_FALSE(std::get<HeaderSetup>(five->setup).local_player.has_value());
  EXPECT_FALSE(five->game_version_pair.has_value());

  FixtureHeader v8;
  v8.file_version = 8;
  const auto eight = read(v8);
  ASSERT_TRUE(eight.has_value()) << int(eight.error());
  EXPECT_EQ(eight->class_flag, 1);
  // At version 8 the time has no continuation byte in the block, as the prefix of nine bytes
  // shows, so the reader fills in 0, the value that ends a list.
  EXPECT_EQ(eight->times, (std::vector<TimeItem>{{1'600'000'000u, 0}}));
  EXPECT_EQ(eight->prefix_length, 9u);
  EXPECT_FALSE(eight->teams[0]->fanfare_flag.has_value());
}

// The byte means different things by version. At 20 it is 0 for no class, or else the level plus
// one: 3 gives flag 1 and level 2. At 12 and 17 the flag is 1 whatever the byte, and the byte is
// the level itself. At 11 it has no say, so even 9 gives level 0.
TEST(RecordingHeader, ClassByteByFileVersion) {
  const struct {
    std::uint16_t file_version;
    std::uint8_t class_byte;
    std::uint8_t flag;
    std::uint8_t level;
  } cases[] = {{20, 0, 0, 0}, {20, 1, 1, 0}, {20, 2, 1, 1}, {20, 3, 1, 2}, {12, 0, 1, 0}, {17, 1, 1, 1}, {11, 9, 1, 0}};
  for (const auto& c : cases) {
    FixtureHeader h;
    h.file_version = c.file_version;
    // The stream version may not be above the file's. Left at the fixture's 20, it would make the
    // version 17 case fail with bad_stream_version before its class could be checked.
    h.stream_version = c.file_version;
    h.class_byte = c.class_byte;
    // A class level above 0 needs two players.
    h.players[1] = FixturePlayer{};
    const auto header = read(h);
    ASSERT_TRUE(header.has_value()) << c.file_version << "/" << int{c.class_byte} << ": " << int(header.error());
    EXPECT_EQ(header->class_flag, c.flag) << c.file_version << "/" << int{c.class_byte};
    EXPECT_EQ(header->class_level, c.level) << c.file_version << "/" << int{c.class_byte};
    // recording_class() folds both fields into one number: 0 without the flag, otherwise the level
    // plus one. Version 20 with byte 3 gives 3, and version 12 with byte 0 gives 1.
    EXPECT_EQ(header->recording_class(), c.flag == 0 ? 0 : c.level + 1);
  }
}

// One way to spoil a fixture that otherwise reads. The change gets the whole fixture, since some
// faults show only when several fields are set together.
struct FaultCase {
  const char* label;
  std::function<void(FixtureHeader&)> change;
  HeaderError expected;
};

// The reader stops at the first fault it meets, so each change has to leave everything before its
// own field readable. That is why the class cases lower the stream version along with the file's,
// and why the oversized scheme begins as a full one with 110 extended bytes. The absent team comes
// last of its group: with a bad local player as well, the local player is reported.
TEST(RecordingHeader, EachFaultGivesItsCode) {
  const FaultCase cases[] = {
      {"leading u16 not 0", [](FixtureHeader& h) { h.leading = 1; }, HeaderError::leading_not_zero},
      {"class byte 4 at version 20", [](FixtureHeader& h) { h.class_byte = 4; }, HeaderError::bad_class},
      {"class byte 3 at version 17",
       [](FixtureHeader& h) { h.file_version = h.stream_version = 17; h.class_byte = 3; }, HeaderError::bad_class},
      {"stream version 0", [](FixtureHeader& h) { h.stream_version = 0; }, HeaderError::bad_stream_version},
      {"stream version above the file's",
       [](FixtureHeader& h) { h.file_version = 15; h.stream_version = 16; }, HeaderError::bad_stream_version},
      {"continuation 3", [](FixtureHeader& h) { h.times = {{1, 1}, {2, 3}}; }, HeaderError::bad_continuation},
      {"logic version -5", [](FixtureHeader& h) { h.logic_version = -5; }, HeaderError::bad_logic_version},
      {"logic version 501", [](FixtureHeader& h) { h.logic_version = 501; }, HeaderError::bad_logic_version},
      {"header kind 0", [](FixtureHeader& h) { h.header_kind = 0; }, HeaderError::bad_header_kind},
      {"header kind 4", [](FixtureHeader& h) { h.header_kind = 4; }, HeaderError::bad_header_kind},
      {"scheme magic", [](FixtureHeader& h) { h.scheme_magic = "SCHN"; }, HeaderError::bad_scheme_magic},
      {"scheme version 4", [](FixtureHeader& h) { h.scheme_version = 4; }, HeaderError::bad_scheme_version},
      {"version 2 scheme of size 296", [](FixtureHeader& h) { h.scheme_size = 296; }, HeaderError::bad_scheme_size},
      {"version 1 scheme of size 297", [](FixtureHeader& h) { h.scheme_version = 1; h.scheme_size = 297; },
       HeaderError::bad_scheme_size},
      {"version 3 scheme without a size",
       [](FixtureHeader& h) { h = v3_scheme(10); h.file_version = 20; h.stream_version = 19; },
       HeaderError::scheme_size_missing},
      {"version 3 scheme of size 297", [](FixtureHeader& h) { h = v3_scheme(0); h.scheme_size = 297; },
       HeaderError::scheme_too_small},
      {"version 3 scheme of size 408", [](FixtureHeader& h) { h = v3_scheme(110); h.scheme_options.push_back(0); },
       HeaderError::scheme_too_large},
      {"extended bytes 292 to 295 not 0", [](FixtureHeader& h) { h = v3_scheme(110); h.scheme_options[295] = 1; },
       HeaderError::bad_extended_options},
      {"extended byte 398 of 0", [](FixtureHeader& h) { h = v3_scheme(110); h.scheme_options[398] = 0; },
       HeaderError::bad_extended_options},
      {"extended byte 326 of 1", [](FixtureHeader& h) { h = v3_scheme(110); h.scheme_options[326] = 1; },
       HeaderError::bad_extended_options},
      {"extended i32 383 below its range",
       [](FixtureHeader& h) {
         // The full 110 extended bytes are needed for offsets 383 to 386 to exist. Read low byte
         // first, the four bytes set here are 0xBFFFFFFF, or -1,073,741,825, one less than minus
         // two to the power 30.
         h = v3_scheme(110);
         h.scheme_options[383] = 0xFF; h.scheme_options[384] = 0xFF; h.scheme_options[385] = 0xFF;
         h.scheme_options[386] = 0xBF;
       },
       HeaderError::bad_extended_options},
      {"scheme text of 41 bytes", [](FixtureHeader& h) { h.scheme_text = std::string(41, 'x'); },
       HeaderError::text_too_long},
      {"player name of 17 bytes", [](FixtureHeader& h) { h.players[0]->name = std::string(17, 'x'); },
       HeaderError::text_too_long},
      {"team name of 17 bytes at logic 10",
       [](FixtureHeader& h) { h.logic_version = 10; h.teams[0]->name = std::string(17, 'x'); },
       HeaderError::text_too_long},
      {"class level with one player", [](FixtureHeader& h) { h.class_byte = 2; }, HeaderError::too_few_players},
      {"player 0 absent", [](FixtureHeader& h) { h.players[0].reset(); h.players[1] = FixturePlayer{}; h.local_player = 1; },
       HeaderError::player_zero_absent},
      {"local player absent", [](FixtureHeader& h) { h.local_player = 3; }, HeaderError::bad_local_player},
      {"local player past the places", [](FixtureHeader& h) { h.local_player = 200; }, HeaderError::bad_local_player},
      {"local player 1 with no players", [](FixtureHeader& h) { h.players[0].reset(); h.local_player = 1; },
       HeaderError::bad_local_player},
      {"team owner 13", [](FixtureHeader& h) { h.teams[0]->owner = 13; }, HeaderError::bad_team_owner},
      {"team owner -101", [](FixtureHeader& h) { h.teams[0]->owner = -101; }, HeaderError::bad_team_owner},
      {"team colour 6", [](FixtureHeader& h) { h.teams[0]->colour = 6; }, HeaderError::bad_team_colour},
      {"no worms", [](FixtureHeader& h) { h.teams[0]->worms = 0; }, HeaderError::bad_team_worms},
      {"nine worms", [](FixtureHeader& h) { h.teams[0]->worms = 9; }, HeaderError::bad_team_worms},
      {"no team", [](FixtureHeader& h) { h.teams[0].reset(); }, HeaderError::no_team},
      {"an earlier fault beats no team", [](FixtureHeader& h) { h.teams[0].reset(); h.local_player = 3; },
       HeaderError::bad_local_player},
      {"starting alliance not below the count",
       [](FixtureHeader& h) { h.carry_over = 1; h.starting_alliance = 1; h.carry_rows = {{0, 0}}; },
       HeaderError::bad_starting_alliance},
      {"starting team not below the count",
       [](FixtureHeader& h) { h.carry_over = 1; h.carry_rows = {{1, 0}}; }, HeaderError::bad_starting_team},
      {"carry-over cut short",
       [](FixtureHeader& h) { h.carry_over = 1; h.teams[1] = FixtureTeam{}; h.teams[1]->colour = 2; h.carry_rows = {{0, 0}}; },
       HeaderError::cut_short},
      {"last flag 2",
       [](FixtureHeader& h) {
         // The last flag is read after the carry-over rows, so these have to pass first. One team
         // makes one row, and its starting team 0 is below the count of one.
         h.logic_version = 0;
         h.scheme_options.assign(292, 0);
         h.scheme_options[9] = 1;
         h.carry_over = 1;
         h.carry_rows = {{0, 0}};
         h.last_flag = 2;
       },
       HeaderError::bad_last_flag},
      {"alternative part: 14 texts",
       [](FixtureHeader& h) { h.header_kind = 2; h.alt_texts.assign(14, "x"); }, HeaderError::too_many_texts},
      {"alternative part: a text of 17 bytes",
       [](FixtureHeader& h) { h.header_kind = 2; h.alt_texts = {std::string(17, 'x')}; }, HeaderError::text_too_long},
      {"alternative part: an item's third field 71",
       [](FixtureHeader& h) { h.header_kind = 3; h.alt_item_c = 71; }, HeaderError::bad_item_field},
      {"alternative part: 129 tagged values",
       [](FixtureHeader& h) { h.header_kind = 2; h.alt_values.assign(129, {0, {}}); }, HeaderError::list_too_long},
      {"alternative part: a tagged length of 128",
       [](FixtureHeader& h) {
         // A value tagged 7 starts with its own length byte. All 128 bytes it promises are there,
         // 129 with the length, so the refusal comes from the limit and not from a block cut
         // short.
         h.header_kind = 2;
         std::vector<std::uint8_t> payload(129, 0);
         payload[0] = 128;
         h.alt_values = {{7, payload}};
       },
       HeaderError::text_too_long},
      {"alternative part: a row short", [](FixtureHeader& h) { h.header_kind = 2; h.alt_rows = 0; },
       HeaderError::cut_short},
  };
  for (const auto& c : cases) {
    // A fresh fixture for each case keeps one change from leaking into the next.
    FixtureHeader fixture;
    c.change(fixture);
    const auto header = read(fixture);
    // This must come before error(), which may not be called on an expected that holds a value. A
    // failure here ends the test, so the cases after it are not run; the label says where it
    // stopped.
    ASSERT_FALSE(header.has_value()) << c.label;
    EXPECT_EQ(header.error(), c.expected) << c.label << ": got " << int(header.error());
  }
}

// Many of these are the near side of a limit in the fault table: logic version -4 passes and -5
// fails, 500 passes and 501 fails, owner -100 passes and -101 fails. When a limit moves, change
// both tables. The 17-byte team name passes at logic 9 because names are raw there, while from 10
// the length limit applies.
TEST(RecordingHeader, EdgesThatPass) {
  const struct {
    const char* label;
    std::function<void(FixtureHeader&)> change;
  } cases[] = {
      {"logic version -4", [](FixtureHeader& h) { h.logic_version = -4; }},
      {"logic version 500", [](FixtureHeader& h) { h.logic_version = 500; }},
      {"stream version equal to the file's", [](FixtureHeader& h) { h.file_version = h.stream_version = 14; }},
      {"team owner -100", [](FixtureHeader& h) { h.teams[0]->owner = -100; }},
      {"17-byte raw team name at logic 9", [](FixtureHeader& h) { h.logic_version = 9; h.teams[0]->name = std::string(17, 'x'); }},
      {"no players and local 0", [](FixtureHeader& h) { h.players[0].reset(); }},
      {"version 3 scheme of size 298", [](FixtureHeader& h) { h = v3_scheme(1); }},
      {"version 3 scheme of size 407", [](FixtureHeader& h) { h = v3_scheme(110); }},
      {"version 1 scheme", [](FixtureHeader& h) { h.scheme_version = 1; }},
      {"six teams", [](FixtureHeader& h) { for (auto& t : h.teams) t = FixtureTeam{}; }},
  };
  for (const auto& c : cases) {
    FixtureHeader fixture;
    c.change(fixture);
    const auto header = read(fixture);
    // An EXPECT and not an ASSERT, so a row that fails doesn't hide the ones after it.
    EXPECT_TRUE(header.has_value()) << c.label << ": got " << int(header.error());
  }
}

// One extended byte was stored, so 292 + 1 come back. The reader doesn't fill the options up to
// the full 402 with defaults.
TEST(RecordingHeader, AVersion3SchemeKeepsTheOptionBytesAsStored) {
  const auto header = read(v3_scheme(1));
  ASSERT_TRUE(header.has_value()) << int(header.error());
  EXPECT_EQ(std::get<HeaderSetup>(header->setup).scheme_options.size(), 293u);
}

TEST(RecordingHeader, ACutAnywhereGivesCode0NotAnotherCode) {
  // Cuts inside the last team slot: the read fails there, so "no team" never
  // shows up; every other cut point gives the same.
  const auto block = write_header_block(FixtureHeader{});
  // Size 0 is included, so an empty block counts as cut short too. The full size is left out
  // because it reads. The test needs a fixture without trailing bytes: a cut among those would
  // still leave a whole header.
  for (std::size_t size = 0; size < block.size(); ++size) {
    const auto header = read_recording_header(pvr::utils::ByteView(block).first(size), 20);
    ASSERT_FALSE(header.has_value()) << size;
    EXPECT_EQ(header.error(), HeaderError::cut_short) << size;
  }
}

// There is a row for each team colour, not for each team: teams 0 and 1 share a colour and team 2
// has its own, so three teams give two rows. The starting alliance must be below that two, and 1
// is. A row's starting team is held against the number of teams, so 2 passes in the second row
// with three teams.
TEST(RecordingHeader, CarryOverRowsAndStocks) {
  FixtureHeader h;
  h.logic_version = 1;
  h.scheme_options.assign(292, 0);
  h.scheme_options[8] = 1;
  h.scheme_options[9] = 1;
  h.teams[1] = FixtureTeam{};
  h.teams[2] = FixtureTeam{};
  // The second colour is what calls for the second row. Without it the reader would take one row,
  // and a starting alliance of 1 would be refused.
  h.teams[2]->colour = 3;
  h.carry_over = 2;
  h.starting_alliance = 1;
  h.carry_rows = {{1, 1}, {2, 0}};
  h.last_flag = 1;
  const auto header = read(h);
  ASSERT_TRUE(header.has_value()) << int(header.error());
  const auto& carry = std::get<HeaderSetup>(header->setup).carry_over;
  EXPECT_EQ(carry.value, 2);
  ASSERT_TRUE(carry.rounds.has_value());
  EXPECT_EQ(carry.rounds->starting_alliance, 1);
  ASSERT_EQ(carry.rounds->rows.size(), 2u);
  EXPECT_EQ(carry.rounds->rows[0].starting_team, 1);
  // The row's second number is its stock flag: 1 brings stocks with it, and 0 leaves them out and
  // the next field follows at once.
  EXPECT_TRUE(carry.rounds->rows[0].stocks.has_value());
  EXPECT_EQ(carry.rounds->rows[1].stock_flag, 0);
  EXPECT_FALSE(carry.rounds->rows[1].stocks.has_value());
  EXPECT_EQ(carry.rounds->last_flag, 1);
  // Nothing is left over, so the reader took exactly the bytes written for the rows, the stocks
  // and the last flag.
  EXPECT_TRUE(header->trailing.empty());
}

// Version 141 and the other two have different layouts: 141 has a version byte and no extra field
// in its items, while 144 and the unknown version -1 have the extra field and no version byte.
TEST(RecordingHeader, AlternativeSetUpFollowsTheGameVersion) {
  for (std::int64_t version : {std::int64_t{-1}, std::int64_t{141}, std::int64_t{144}}) {
    FixtureHeader h;
    h.header_kind = 2;
    h.alt_lead = 9;
    h.alt_texts = {"one", "two"};
    // The tag decides how a payload is read. Tag 7 starts with a length byte, which is dropped, so
    // {2, 'a', 'b'} comes back as "ab". Tag 14 takes four bytes, and tag 99 is written with none.
    h.alt_values = {{1, {1, 0, 2, 0, 3}}, {7, {2, 'a', 'b'}}, {14, {1, 2, 3, 4}}, {99, {}}};
    h.alt_game_version = version;
    // The header stores the version XORed with the mask, and the same XOR brings it back. Setting
    // the pair from the loop's version keeps it in step with alt_game_version.
    h.game_version_pair = {static_cast<std::uint32_t>(version) ^ kGameVersionMask, 0};
    h.trailing = {5};
    if (version == -1) {
      // No pair in the header at all: stream version 15.
      h.file_version = h.stream_version = 15;
      h.alt_item_g = 1;
    }
    const auto header = read(h);
    ASSERT_TRUE(header.has_value()) << version << ": " << int(header.error());
    const auto& alt = std::get<HeaderAltSetup>(header->setup);
    EXPECT_EQ(alt.lead, 9);
    EXPECT_EQ(alt.value, 0x01020304u);
    EXPECT_EQ(alt.texts.size(), 2u);
    // Group 5, item 7 lies deep in the list, so a field misread in an earlier item would already
    // have shifted this one.
    EXPECT_EQ(alt.groups[5].items[7].extra.has_value(), version != 141);
    EXPECT_EQ(alt.version_byte.has_value(), version == 141);
    ASSERT_EQ(alt.values.size(), 4u);
    EXPECT_EQ(alt.values[1].payload, pvr::utils::make_bytes({'a', 'b'}));
    EXPECT_EQ(alt.values[2].payload.size(), 4u);
    EXPECT_EQ(alt.rows.size(), 1u);
    // The single trailing byte is a check on the whole layout: one optional field too many or too
    // few, and something other than 5 would be left over.
    EXPECT_EQ(header->trailing, pvr::utils::make_bytes({5}));
    // For -1 the pair is absent, and unmasked_game_version gives -1 for that instead of a stored
    // number.
    EXPECT_EQ(unmasked_game_version(header->game_version_pair), version);
  }
}

// The block is a good version 20 one throughout, so the refusals rest on the version number passed
// in. Version 1 has a code of its own, apart from 0 and 21, and read_header_prefix refuses it as
// well.
TEST(RecordingHeader, FileVersionOutsideTwoToTwenty) {
  const auto block = write_header_block(FixtureHeader{});
  EXPECT_EQ(read_recording_header(block, 0).error(), HeaderError::bad_file_version);
  EXPECT_EQ(read_recording_header(block, 21).error(), HeaderError::bad_file_version);
  EXPECT_EQ(read_recording_header(block, 1).error(), HeaderError::file_version_one);
  EXPECT_EQ(read_header_prefix(block, 1).error(), HeaderError::file_version_one);
}

TEST(RecordingHeader, ReportedNumbers) {
  // The codes are taken by number, so the order of HeaderError matters: a value put in the middle
  // shifts those after it and gives them the wrong reported number. A code added at the end needs
  // this bound raised to be covered.
  for (int code = 0; code <= 29; ++code) {
    const auto error = static_cast<HeaderError>(code);
    const int expected = (code == 1 || code == 5 || code == 8 || code == 10 || code == 12 || code == 28) ? -3
                         : code == 29                                                                     ? -9
                                                                                                          : -2;
    EXPECT_EQ(header_error_code(error), expected) << code;
  }
}

TEST(RecordingHeader, FramesImpliedAndLogicTooOld) {
  // A new RecordingHeader has class flag 0, which the first check relies on.
  RecordingHeader h;
  EXPECT_FALSE(frames_implied(h, 20));
  h.class_flag = 1;
  EXPECT_TRUE(frames_implied(h, 20));
  // At level 0 the frames are implied even with 20 as the second argument, but at level 1 that
  // holds at 12 and no longer at 13.
  h.class_level = 1;
  EXPECT_FALSE(frames_implied(h, 13));
  EXPECT_TRUE(frames_implied(h, 12));
  // The limit lies between the two: 33 is the lowest logic version that is not too old.
  EXPECT_TRUE(logic_too_old(32));
  EXPECT_FALSE(logic_too_old(33));
}

}  // namespace
}  // namespace pvr::protocol::wagame
