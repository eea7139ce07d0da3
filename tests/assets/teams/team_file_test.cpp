/// @file team_file_test.cpp The team file: parsing, writing back, the guarded
/// saves, counting a match, the lobby block and the imported BMP pictures.
#include "assets/teams/team_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <expected>
#include <filesystem>
#include <string>

#include "game/round/round_setup.h"
#include "assets/teams/team_extras.h"
#include "support/bmp_writer.h"
#include "support/file_size_limit.h"
#include "support/team_writer.h"
#include "support/temp_dir.h"

namespace pvr::assets {
namespace {

using pvr::test::team_file;
using pvr::test::team_record;
using pvr::test::TeamFileFixture;
using pvr::test::TeamFixture;
using pvr::utils::Bytes;

// Written with forward slashes for the disk; the error texts show the same path with backslashes.
constexpr std::string_view kPath = "User/Teams/WG.WGT";

// Turns the team descriptions into record bytes, in order.
std::vector<Bytes> records(std::initializer_list<TeamFixture> teams) {
  std::vector<Bytes> out;
  for (const auto& team : teams) out.push_back(team_record(team));
  return out;
}

// The grave bytes are chosen around the top bit. 0x85 has it, so Bravo's record carries a grave
// picture of its own; 0x7F is the highest value without it.
Bytes three_teams() {
  return team_file({.records = records({{.name = "Alpha", .grave = 3, .statistics = {1, 2, 3, 4, 5}, .seed = 1},
                                        {.name = "Bravo", .grave = 0x85, .seed = 2},
                                        {.name = "Charlie", .grave = 0x7F, .seed = 3}})});
}

// Reads at most 16 bytes of the name field.
std::string name_of(const WgtTeam& team) { return text_of_fixed16(team.name); }

TEST(TeamFileParse, ReadsTeamsAndWritesTheSameBytesBack) {
  const auto bytes = three_teams();
  // The header is 11 bytes and a plain record 2032. Bravo's own grave adds 1824, making 3856.
  ASSERT_EQ(bytes.size(), 11u + 2032 + 3856 + 2032);
  const auto parsed = parse_team_file(bytes);
  ASSERT_TRUE(parsed);
  EXPECT_TRUE(parsed->warnings.empty());
  ASSERT_EQ(parsed->data.teams.size(), 3u);
  EXPECT_EQ(parsed->data.header_byte_3, 7);
  EXPECT_EQ(name_of(parsed->data.teams[0]), "Alpha");
  EXPECT_EQ(name_of(parsed->data.teams[2]), "Charlie");
  EXPECT_FALSE(parsed->data.teams[0].has_own_grave);
  EXPECT_TRUE(parsed->data.teams[1].has_own_grave);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(parsed->data.teams[0].statistics[i].first, static_cast<int>(i + 1));
  // Writing has to give back every byte, as a save rewrites the whole file and would otherwise
  // lose data of teams nobody edited.
  EXPECT_EQ(write_team_file_bytes(parsed->data), bytes);
}

TEST(TeamFileParse, HeaderErrors) {
  using K = TeamFileErrorKind;
  // The first two letters are judged before the length, so "XG" is an older version although it's
  // just two bytes long. With "WG" in place, ten bytes are one short of the header. A wrong third
  // letter in a full header means it's no team file.
  const struct {
    Bytes bytes;
    TeamFileError error;
  } cases[] = {
      {pvr::utils::make_bytes({'W'}), {K::header_cut_short, 0}},
      {pvr::utils::make_bytes({'W', 'G', 'T', 0, 4, 0, 0, 0, 0, 0}), {K::header_cut_short, 0}},
      {pvr::utils::make_bytes({'W', 'A', 'T', 0, 4, 0, 0, 0, 0, 0, 0}), {K::older_version, 0}},
      {pvr::utils::make_bytes({'X', 'G'}), {K::older_version, 0}},
      {pvr::utils::make_bytes({'W', 'G', 'X', 0, 4, 0, 0, 0, 0, 0, 0}), {K::not_team_file, 0}},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_team_file(c.bytes);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error(), c.error) << c.bytes.size();
  }
}

TEST(TeamFileParse, ATeamCutShortFailsWithItsIndex) {
  const auto full = three_teams();
  using K = TeamFileErrorKind;
  // The grave byte is the 221st of a record. Once it's read with the top bit set, the next 1824
  // bytes belong to the grave, so a cut there is a grave error; before and after them it's a team
  // error. The index counts from 0.
  const struct {
    std::size_t size;
    TeamFileError error;
  } cases[] = {
      {11 + 5, {K::team_cut_short, 0}},                          // inside the first name
      {11 + 2031, {K::team_cut_short, 0}},                       // the last byte of the first team
      {11 + 2032 + 221, {K::grave_cut_short, 1}},                 // right after a grave byte with the top bit set
      {11 + 2032 + 221 + 1823, {K::grave_cut_short, 1}},          // inside the own grave
      {11 + 2032 + 221 + 1824, {K::team_cut_short, 1}},          // after the own grave
      {11 + 2032 + 3856 + 2032 - 1, {K::team_cut_short, 2}},     // the last team's last byte
  };
  for (const auto& c : cases) {
    const auto parsed = parse_team_file(std::span(full).first(c.size));
    ASSERT_FALSE(parsed) << c.size;
    EXPECT_EQ(parsed.error(), c.error) << c.size;
  }
}

TEST(TeamFileParse, WarningsForWhatTheProgramDoesNotKeep) {
  std::vector<Bytes> many;
  // The header claims 40 teams, but 32 records follow. Parsing stops after 32 with a warning and
  // doesn't report the 33rd as cut short.
  for (int i = 0; i < 32; ++i) many.push_back(team_record({.seed = static_cast<std::uint8_t>(i)}));
  const auto forty = parse_team_file(team_file({.count = 40, .records = many}));
  ASSERT_TRUE(forty);
  EXPECT_EQ(forty->data.teams.size(), 32u);
  EXPECT_EQ(forty->warnings, std::vector{TeamFileWarning::too_many_teams});

  // A negative count gives no teams and a warning, and isn't taken as a huge unsigned number.
  const auto negative = parse_team_file(team_file({.count = -1}));
  ASSERT_TRUE(negative);
  EXPECT_TRUE(negative->data.teams.empty());
  EXPECT_EQ(negative->warnings, std::vector{TeamFileWarning::negative_team_count});

  auto trailing = team_file({.records = records({{}})});
  trailing.push_back(std::byte{0});
  EXPECT_EQ(parse_team_file(trailing)->warnings, std::vector{TeamFileWarning::bytes_after_teams});

  // The pairs are a flag byte and a bit in it that maps to no flag. Such a bit raises the warning
  // and sets none of the 19 flags.
  for (const auto& [byte, bit] : {std::pair{0, 5}, {1, 7}, {2, 3}, {3, 2}, {4, 4}}) {
    TeamFileFixture fixture;
    fixture.flag_bytes[byte] = static_cast<std::uint8_t>(1 << bit);
    const auto parsed = parse_team_file(team_file(fixture));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->warnings, std::vector{TeamFileWarning::unknown_flag_bit}) << byte << " " << bit;
    EXPECT_EQ(parsed->data.flags, (std::array<bool, 19>{}));
  }
}

TEST(TeamFileParse, FlagBitsMapToTheirFlags) {
  // byte, bit, flag
  const int table[19][3] = {{0, 0, 3},  {0, 1, 4},  {0, 2, 5},  {0, 3, 6},  {0, 4, 7},  {1, 0, 8},  {1, 1, 10},
                            {1, 2, 11}, {1, 3, 12}, {1, 4, 9},  {2, 0, 2},  {2, 1, 0},  {2, 2, 1},  {3, 0, 13},
                            {3, 1, 14}, {4, 0, 15}, {4, 1, 16}, {4, 2, 17}, {4, 3, 18}};
  for (const auto& row : table) {
    // Sets a single bit per file, so two swapped flags can't hide each other, and writing back
    // checks the mapping in the other direction.
    TeamFileFixture fixture;
    fixture.flag_bytes[row[0]] = static_cast<std::uint8_t>(1 << row[1]);
    const auto bytes = team_file(fixture);
    const auto parsed = parse_team_file(bytes);
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(parsed->warnings.empty());
    std::array<bool, 19> expected{};
    expected[row[2]] = true;
    EXPECT_EQ(parsed->data.flags, expected) << row[2];
    EXPECT_EQ(write_team_file_bytes(parsed->data), bytes) << row[2];
  }
}

TEST(TeamFileWrite, HeaderByteFourIsFourAndGravesFollowTheTopBit) {
  TeamFileData data;
  // Byte 3 is kept as it was read, but byte 4 is written as 4 whatever the data holds.
  data.header_byte_3 = 9;
  data.header_byte_4 = 200;
  // This team's grave byte has the top bit, so a reader will expect 1824 more bytes. The writer
  // fills them with zeros; leaving them out would shift everything after them.
  WgtTeam no_picture;
  no_picture.grave = 0x80;  // a picture of its own announced, none in memory
  WgtTeam stale;
  stale.grave = 2;
  // The opposite case: a picture in memory, but a grave byte without the top bit. The picture
  // isn't written, so this record has the plain 2032 bytes.
  stale.has_own_grave = true;
  stale.own_grave.name.fill(0xAA);
  data.teams = {no_picture, stale};
  const auto bytes = write_team_file_bytes(data);
  ASSERT_TRUE(bytes);
  // 3856 bytes for the team with the announced picture and 2032 for the other.
  ASSERT_EQ(bytes->size(), 11u + 3856 + 2032);
  EXPECT_EQ((*bytes)[3], std::byte{9});
  EXPECT_EQ((*bytes)[4], std::byte{4});
  EXPECT_EQ((*bytes)[5], std::byte{2});
  for (std::size_t i = 0; i < 1824; ++i) ASSERT_EQ((*bytes)[11 + 221 + i], std::byte{0}) << i;

  // 33 teams give no bytes at all, not a shortened file; 32 is the most that can be written.
  data.teams.assign(33, WgtTeam{});
  EXPECT_FALSE(write_team_file_bytes(data));
  data.teams.resize(32);
  EXPECT_TRUE(write_team_file_bytes(data));
}

// Copies the four bytes, since the offset needn't be aligned for a 32-bit read. The caller makes
// sure four bytes are left at that offset.
std::uint32_t u32_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  std::uint32_t value = 0;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

// Checks the block against fixed offsets instead of a structure, so a moved field can't change
// both sides alike.
TEST(TeamBlock, FieldsSitAtTheirOffsets) {
  const auto parsed = parse_team_file(three_teams());
  ASSERT_TRUE(parsed);
  WgtTeam team = parsed->data.teams[1];  // with its own grave
  team.name.fill('N');  // a full 17-byte name: only 16 are sent
  const auto block = team_block(team);
  EXPECT_EQ(block[0], 1);
  // The name field takes 17 bytes in the block: 16 of the name and a zero, even if the team's own
  // field is full.
  EXPECT_EQ(block[16], 'N');
  EXPECT_EQ(block[17], 0);
  // The worm names follow at 18 with 17 bytes apiece. The last starts at 18 + 17 x 7 = 137 and its
  // zero is at 153, right before the computer level.
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_TRUE(std::equal(team.worm_names[i].begin(), team.worm_names[i].begin() + 16, block.begin() + 18 + 17 * i));
    EXPECT_EQ(block[34 + 17 * i], 0);
  }
  EXPECT_EQ(block[154], team.computer_level);
  // The 32 bytes of the bank name end at 186, and a zero closes them at 187. The fanfare, grave
  // and flag names are closed in the same way.
  EXPECT_TRUE(std::equal(team.speech_bank_name.begin(), team.speech_bank_name.end(), block.begin() + 155));
  EXPECT_EQ(block[187], 0);
  EXPECT_EQ(block[188], team.speech_bank_byte);
  EXPECT_TRUE(std::equal(team.fanfare_name.begin(), team.fanfare_name.end(), block.begin() + 189));
  EXPECT_EQ(block[221], 0);
  EXPECT_EQ(block[222], team.fanfare_byte);
  EXPECT_EQ(block[223], 0x85);
  EXPECT_TRUE(std::equal(team.own_grave.name.begin(), team.own_grave.name.end(), block.begin() + 224));
  EXPECT_EQ(block[256], 0);
  // The palette takes 1024 bytes, 257 to 1280, and the 24 x 32 pixels 768, 1281 to 2048. The
  // special weapon's byte follows directly.
  EXPECT_TRUE(std::equal(team.own_grave.picture.palette.begin(), team.own_grave.picture.palette.end(),
                         block.begin() + 257));
  EXPECT_TRUE(std::equal(team.own_grave.picture.pixels.begin(), team.own_grave.picture.pixels.end(),
                         block.begin() + 1281));
  EXPECT_EQ(block[2049], team.special_weapon_byte);
  EXPECT_EQ(block[2050], 0);
  EXPECT_EQ(block[2051], 0);
  // A statistic takes 12 bytes: its two numbers and a zero. Five of them fill 2052 to 2111.
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(u32_at(block, 2052 + 12 * i), static_cast<std::uint32_t>(team.statistics[i].first));
    EXPECT_EQ(u32_at(block, 2056 + 12 * i), static_cast<std::uint32_t>(team.statistics[i].second));
    EXPECT_EQ(u32_at(block, 2060 + 12 * i), 0u);
  }
  // A record takes 8 bytes, with its kind first and its value four bytes in. The 33 records end at
  // 2112 + 264 = 2376, where the flag's name begins.
  for (std::size_t i = 0; i < 33; ++i) {
    EXPECT_EQ(block[2112 + 8 * i], team.records[i].kind);
    EXPECT_EQ(u32_at(block, 2116 + 8 * i), static_cast<std::uint32_t>(team.records[i].value));
  }
  EXPECT_TRUE(std::equal(team.flag_name.begin(), team.flag_name.end(), block.begin() + 2376));
  EXPECT_EQ(block[2408], 0);
  EXPECT_EQ(block[2409], team.flag_from_defaults);
  EXPECT_TRUE(std::equal(team.flag.palette.begin(), team.flag.palette.end(), block.begin() + 2410));
  EXPECT_TRUE(std::equal(team.flag.pixels.begin(), team.flag.pixels.end(), block.begin() + 3434));
  // The flag's 20 x 17 = 340 pixels start at 3434, so the next byte is 3774.
  EXPECT_EQ(block[3774], team.flag_byte);
  EXPECT_EQ(block[3775], 0);
  // Sixteen numbers of four bytes lead from 3776 to 3840.
  for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(u32_at(block, 3776 + 4 * i), team.numbers[i]);
  EXPECT_TRUE(std::equal(team.bytes_a.begin(), team.bytes_a.end(), block.begin() + 3840));

  // Without an own grave its part of the block is zeros.
  team.has_own_grave = false;
  // The grave byte still has its top bit here, so the flag in memory decides, not the byte. The
  // offsets of the later fields don't move.
  const auto plain = team_block(team);
  EXPECT_TRUE(std::all_of(plain.begin() + 224, plain.begin() + 2049, [](std::uint8_t b) { return b == 0; }));
}

TEST(WgtTeamFields, SmallOperations) {
  WgtTeam team;
  team.computer_level = 3;
  EXPECT_EQ(team.computer_skill(), -60);
  team.computer_level = 0;
  EXPECT_EQ(team.computer_skill(), 0);
  team.special_weapon_byte = 7;
  EXPECT_EQ(team.special_weapon(), 7);
  // 7 is the last special weapon; from 8 on there is none.
  team.special_weapon_byte = 8;
  EXPECT_EQ(team.special_weapon(), std::nullopt);
  // A text longer than the field is cut at 32 bytes, which leaves no NUL. Reading it back
  // therefore has to stop at the field's length, 32 or 16.
  const auto field = fixed32_of_text(std::string(40, 'x'));
  EXPECT_EQ(text_of_fixed32(field), std::string(32, 'x'));
  EXPECT_EQ(text_of_fixed16(field), std::string(16, 'x'));
  EXPECT_EQ(text_of_fixed32(fixed32_of_text("ab")), "ab");
  team.statistics[kKills] = {5, 6};
  EXPECT_EQ(team_statistic(team, kKills), (StatisticPair{5, 6}));
  // Clearing brings a team back to a newly made one, so no field may be left out.
  clear_wgt_team(team);
  EXPECT_EQ(team, WgtTeam{});
}

// Gives a test a temporary game folder, and reads the file back from the disk separately from the
// TeamFile under test. That way a difference between memory and disk shows.
class TeamFileOnDisk : public ::testing::Test {
 protected:
  pvr::test::TempDir dir;

  std::filesystem::path write(const Bytes& bytes) { return dir.write(kPath, bytes); }
  Bytes on_disk() { return pvr::test::read_file(dir.path() / kPath); }
  // A failed read is reported and an empty TeamFile returned, so the test goes on instead of using
  // a result that isn't there.
  TeamFile read() {
    auto file = read_team_file(dir.path());
    EXPECT_TRUE(file) << (file ? "" : file.error());
    return file ? std::move(*file) : TeamFile{};
  }
  // Parses the bytes on the disk anew, in file order. A file that doesn't parse gives no names, so
  // a comparison with a list of names fails.
  std::vector<std::string> names_on_disk() {
    std::vector<std::string> names;
    const auto parsed = parse_team_file(on_disk());
    if (parsed) {
      for (const auto& team : parsed->data.teams) names.push_back(name_of(team));
    }
    return names;
  }
};

TEST_F(TeamFileOnDisk, AMissingFileReadsEmptyAndIsNeverCreated) {
  // The header bytes take their defaults, 0 and 4, and bytes_as_read stays empty, which tells a
  // missing file from one that was read.
  auto file = read();
  EXPECT_TRUE(file.teams.empty());
  EXPECT_EQ(file.header_byte_3, 0);
  EXPECT_EQ(file.header_byte_4, 4);
  EXPECT_FALSE(file.bytes_as_read);
  EXPECT_TRUE(file.writable);
  // The file counts as writable, yet adding a team fails, because a save doesn't make a file that
  // wasn't there.
  EXPECT_EQ(file.add(WgtTeam{}).error(), "User\\Teams\\WG.WGT isn't there");
  // Not even the folder is made.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "User"));
}

TEST_F(TeamFileOnDisk, ReadingTextsNameTheGamePath) {
  const auto full = three_teams();
  // Where the start isn't that of a team file, the text depends on what's there: letters, zeros or
  // other bytes. Teams are counted from 1, so index 1 reads "team 2", and a cut grave gives the
  // same text as a cut team. 2364 is 11 + 2032 + 221 + 100.
  const struct {
    Bytes bytes;
    std::string_view text;
  } cases[] = {
      {pvr::utils::make_bytes({'W', 'G', 'T', 0, 4, 0, 0, 0, 0, 0}),
       "User\\Teams\\WG.WGT can't be read: its header is cut short"},
      {pvr::utils::make_bytes({'W', 'W', 'T'}), "User\\Teams\\WG.WGT can't be read: it holds text, not teams"},
      {pvr::utils::make_bytes({0, 0, 0, 0}), "User\\Teams\\WG.WGT can't be read: it holds only zero bytes"},
      {pvr::utils::make_bytes({0x7F, 0x01, 0xFE}), "User\\Teams\\WG.WGT can't be read: it doesn't begin as a team file does"},
      {pvr::utils::make_bytes({'W', 'G', 'A', 0, 4, 0, 0, 0, 0, 0, 0}),
       "User\\Teams\\WG.WGT can't be read: it isn't a team file"},
      {Bytes(full.begin(), full.begin() + 100),
       "User\\Teams\\WG.WGT can't be read: team 1 of 3 is cut short: the file ends after 100 bytes"},
      {Bytes(full.begin(), full.begin() + 11 + 2032 + 221 + 100),
       "User\\Teams\\WG.WGT can't be read: team 2 of 3 is cut short: the file ends after 2364 bytes"},
  };
  for (const auto& c : cases) {
    write(c.bytes);
    const auto file = read_team_file(dir.path());
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error(), c.text);
  }
}

TEST_F(TeamFileOnDisk, AFileThatIsThereButDoesNotReadIsAnErrorNotAnEmptyFile) {
  // Reading /proc/self/mem from its start fails for every user, root too.
  dir.make_folder("User/Teams");
  std::filesystem::create_symlink("/proc/self/mem", dir.path() / kPath);
  const auto unreadable = read_team_file(dir.path());
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error(),
            "User\\Teams\\WG.WGT can't be read: " + std::make_error_code(std::errc::io_error).message());
  // Removes the link and not what it points to, so a folder can take its place for the second
  // case.
  std::filesystem::remove(dir.path() / kPath);
  dir.make_folder(kPath);
  EXPECT_FALSE(read_team_file(dir.path()));
}

TEST_F(TeamFileOnDisk, FindsTheFileWhateverItsLetterCase) {
  dir.write("user/TEAMS/wg.wgt", three_teams());
  auto file = read();
  EXPECT_EQ(file.teams.size(), 3u);
  // After reading, a team's id is its position in the file.
  EXPECT_EQ(file.ids, (std::vector<std::uint8_t>{0, 1, 2}));
  ASSERT_TRUE(file.remove(0));
  // The save goes to the file that was found, in its own letter case. Without Alpha there are 11 +
  // 3856 + 2032 bytes left.
  EXPECT_EQ(pvr::test::read_file(dir.path() / "user/TEAMS/wg.wgt").size(), 11u + 3856 + 2032);
}

TEST_F(TeamFileOnDisk, AddTakesTheSmallestFreeIdAndItsPlace) {
  write(team_file({.records = records({{.name = "A"}, {.name = "B"}, {.name = "C"}, {.name = "D"}})}));
  auto file = read();
  // remove takes a position, not an id. The other teams keep their ids, so a gap opens at 2.
  ASSERT_TRUE(file.remove(2));
  EXPECT_EQ(file.ids, (std::vector<std::uint8_t>{0, 1, 3}));
  WgtTeam added;
  added.name = {'N', 'e', 'w'};
  // The new team takes the free id 2 and goes between 1 and 3, since the ids stay in rising order
  // along with the teams.
  ASSERT_TRUE(file.add(added));
  EXPECT_EQ(file.ids, (std::vector<std::uint8_t>{0, 1, 2, 3}));
  EXPECT_EQ(names_on_disk(), (std::vector<std::string>{"A", "B", "New", "D"}));
  // A save renews the remembered bytes. Otherwise the next one would take the program's own change
  // for someone else's.
  EXPECT_EQ(file.bytes_as_read, on_disk());

  ASSERT_TRUE(file.replace(0, added));
  EXPECT_EQ(names_on_disk(), (std::vector<std::string>{"New", "B", "New", "D"}));
  // With four teams, 4 is the first position past the end.
  EXPECT_EQ(file.replace(4, added).error(), "User\\Teams\\WG.WGT has no team there");
  EXPECT_EQ(file.remove(4).error(), "User\\Teams\\WG.WGT has no team there");

  // set_team changes memory alone, so the disk still has "B" below. Position 9 is past the end and
  // has to do no harm.
  file.set_team(1, added);
  file.set_team(9, added);
  EXPECT_EQ(name_of(file.teams[1]), "New");
  EXPECT_EQ(names_on_disk()[1], "B");
}

TEST_F(TeamFileOnDisk, ThirtyTwoTeamsAreTheMost) {
  std::vector<Bytes> many;
  for (int i = 0; i < 32; ++i) many.push_back(team_record({.seed = static_cast<std::uint8_t>(i)}));
  write(team_file({.records = many}));
  const auto bytes = on_disk();
  auto file = read();
  EXPECT_EQ(file.add(WgtTeam{}).error(), "User\\Teams\\WG.WGT holds 32 teams, the most the game keeps");
  // Goes around the check in add by handing save 33 teams directly. The writer gives no bytes for
  // them, so the save fails before the file is opened.
  auto data = file.data();
  data.teams.emplace_back();
  EXPECT_EQ(file.save(data, file.ids).error(), "User\\Teams\\WG.WGT can't be written");
  // After a failed save, both the disk and the teams in memory are as before.
  EXPECT_EQ(on_disk(), bytes);
  EXPECT_EQ(file.teams.size(), 32u);
}

TEST_F(TeamFileOnDisk, FilesReadWithWarningsAreNeverWritten) {
  TeamFileFixture fixture{.records = records({{.name = "A"}})};
  // Bit 5 of the first flag byte maps to no flag. The team reads, but a save would drop the bit,
  // so the file is marked as not writable.
  fixture.flag_bytes[0] = 1 << 5;
  const auto bytes = team_file(fixture);
  write(bytes);
  auto file = read();
  EXPECT_FALSE(file.writable);
  EXPECT_EQ(file.teams.size(), 1u);
  EXPECT_EQ(file.remove(0).error(), "User\\Teams\\WG.WGT holds more than the game keeps as it saves");
  EXPECT_EQ(on_disk(), bytes);
  // The refused removal is not kept in memory either.
  EXPECT_EQ(file.teams.size(), 1u);
}

TEST_F(TeamFileOnDisk, AFileChangedOnDiskIsNotOverwritten) {
  write(three_teams());
  auto file = read();
  const auto other = team_file({.records = records({{.name = "Other"}})});
  // Replaces the file behind the TeamFile's back, as another program could. Before writing, the
  // save compares the disk with the bytes it read.
  write(other);
  EXPECT_EQ(file.remove(0).error(), "User\\Teams\\WG.WGT changed since it was read");
  // Remembers that the disk differs, while the teams in memory stay as they were read.
  EXPECT_TRUE(file.changed_on_disk);
  EXPECT_EQ(file.teams.size(), 3u);
  EXPECT_EQ(on_disk(), other);

  // A file that has gone counts as changed as well, and the save doesn't bring it back.
  std::filesystem::remove(dir.path() / kPath);
  EXPECT_EQ(file.remove(0).error(), "User\\Teams\\WG.WGT changed since it was read");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / kPath));
}

TEST_F(TeamFileOnDisk, AFailedWriteGivesTheFileErrorAndKeepsTheFile) {
  const auto bytes = three_teams();
  write(bytes);
  auto file = read();
  // Declared outside the inner block, so the result outlives the limit. The limit has to end
  // before the checks, as it holds for other files too.
  std::expected<void, std::string> saved;
  {
    // Writes past a few bytes fail, for root too.
    const pvr::test::FileSizeLimit limit(8);
    saved = file.remove(0);
  }
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "User\\Teams\\WG.WGT can't be written: File too large");
  // The old file is still complete, although the write failed partway.
  EXPECT_EQ(on_disk(), bytes);
  EXPECT_EQ(file.teams.size(), 3u);
  // The remembered bytes still match the disk, so a later save can go ahead, and the failure isn't
  // mistaken for a change from outside.
  EXPECT_EQ(file.bytes_as_read, bytes);
  EXPECT_FALSE(file.changed_on_disk);
}

// Makes a present team for a round. The name is copied without a length check, so it has to fit
// the field.
pvr::game::RoundTeamEntry entry(std::string_view name, std::int8_t player, std::int8_t wins, std::int8_t id) {
  pvr::game::RoundTeamEntry e;
  e.present = true;
  e.player = player;
  e.round_wins = wins;
  std::copy(name.begin(), name.end(), e.name.begin());
  e.team_id = id;
  return e;
}

TEST_F(TeamFileOnDisk, CountingAMatchAddsWinsLossesAndKillsOfThisMachinesTeams) {
  write(team_file({.records = records({{.name = "A", .statistics = {1, 1, 1, 1, 1}},
                                       {.name = "B", .statistics = {0, 0, 0, 0, 0}},
                                       {.name = "C", .statistics = {0, 0, 0, 0, 0}},
                                       {.name = "D", .statistics = {0x7FFFFFFF, 0, 0, 0, 0}}})}));
  auto file = read();
  // Leaves a gap in the ids, so ids and positions differ: C has id 2 but position 1. Counting by
  // position would hit the wrong team.
  ASSERT_TRUE(file.remove(1));  // ids 0, 2, 3 for A, C, D
  pvr::game::RoundSetup setup;
  setup.scheme_block[24] = 2;  // two wins make a match
  setup.local_player = 1;
  setup.teams[0] = entry("C", 1, 2, 2);    // won, this machine
  setup.teams[1] = entry("A", -1, 1, 0);   // lost, nobody's: counted here
  setup.teams[2] = entry("D", 0, 5, 3);    // another machine's team
  setup.teams[3] = entry("D", 1, 0, 3);    // lost: the count wraps
  setup.teams[4] = entry("X", 1, 3, 32);   // no such id
  setup.teams[5] = entry("Y", 1, 3, 1);    // the id of a removed team
  // One pair of kills and team kills per place in the round, in the order of setup.teams.
  const std::array<TeamTally, 6> tallies = {{{3, 1}, {4, 2}, {100, 100}, {7, 0}, {9, 9}, {9, 9}}};
  ASSERT_TRUE(file.count_match(setup, tallies));

  const auto parsed = parse_team_file(on_disk());
  ASSERT_TRUE(parsed);
  ASSERT_EQ(parsed->data.teams.size(), 3u);
  const auto& a = parsed->data.teams[0].statistics;
  const auto& c = parsed->data.teams[1].statistics;
  const auto& d = parsed->data.teams[2].statistics;
  // A has one win of the two needed and player -1, so it counts here as a loss: 1 + 1. Its kills
  // come from place 1's pair, {4, 2}.
  EXPECT_EQ(a[kLost].first, 2);
  EXPECT_EQ(a[kWon].first, 1);
  EXPECT_EQ(a[kKills].first, 1 + 4);
  EXPECT_EQ(a[kTeamKills].first, 1 + 2);
  EXPECT_EQ(a[kDrawn].first, 1);
  // C reached the two wins needed, so it gains a win and no loss.
  EXPECT_EQ(c[kWon].first, 1);
  EXPECT_EQ(c[kLost].first, 0);
  EXPECT_EQ(c[kKills].first, 3);
  EXPECT_EQ(c[kTeamKills].first, 1);
  // D's entry 3 is found by name at place 2, whose tally is counted.
  EXPECT_EQ(d[kLost].first, static_cast<std::int32_t>(0x80000000u));
  // Two entries are named D. The search by name stops at place 2, so its 100 is added once and the
  // 7 of place 3 isn't used.
  EXPECT_EQ(d[kKills].first, 100);
  // The places with ids 32 and 1 match no team in the file and change nothing; the ids stay as
  // they were.
  EXPECT_EQ(file.ids, (std::vector<std::uint8_t>{0, 2, 3}));
}

// An id of 32 in a round is passed over, but the file's own ids have to lie between 0 and 31, so
// one in the file throws.
TEST(TeamFileCount, AnIdOfThirtyTwoIsAProgrammingError) {
  TeamFile file;
  file.teams.resize(1);
  file.ids = {32};
  const std::array<TeamTally, 6> tallies{};
  EXPECT_THROW((void)file.count_match(pvr::game::RoundSetup{}, tallies), std::out_of_range);
}

// BMP flags and graves.

// A 20 x 17 flag BMP with 256 colours {red i / 2, green 255 - i, blue i};
// pixel data as stored (bottom row first, rows of 20 bytes need no padding).
pvr::test::BmpFixture flag_fixture() {
  pvr::test::BmpFixture bmp;
  bmp.width = 20;
  bmp.height = 17;
  // Red repeats for pairs of colours, but green and blue differ throughout. The 256 colours are
  // therefore distinct and none merge.
  for (int i = 0; i < 256; ++i) {
    bmp.colours.push_back({static_cast<std::uint8_t>(i / 2), static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i)});
  }
  // 251 isn't a multiple of the row length, so the rows differ, and a wrong row order or width
  // shows up in the pixels.
  for (int i = 0; i < 20 * 17; ++i) bmp.pixel_data.push_back(static_cast<std::byte>(i % 251));
  return bmp;
}

TEST(TeamBmp, ReadsPaletteAndRowsBottomUp) {
  const auto flag = read_flag_bmp(pvr::test::write_bmp(flag_fixture()));
  ASSERT_TRUE(flag);
  EXPECT_EQ(flag->fewer_colours, 0);
  // Palette: blue, green, red in the file; red, green, blue, 0 in the picture.
  EXPECT_EQ(flag->picture.palette[4 * 10], 5);
  EXPECT_EQ(flag->picture.palette[4 * 10 + 1], 245);
  EXPECT_EQ(flag->picture.palette[4 * 10 + 2], 10);
  EXPECT_EQ(flag->picture.palette[4 * 10 + 3], 0);
  // The file's first row is the picture's last.
  EXPECT_EQ(flag->picture.pixels[16 * 20 + 3], 3);
  // The top row is the last one stored, from byte 320 on, and 320 % 251 is 69.
  EXPECT_EQ(flag->picture.pixels[0], (16 * 20) % 251);

  pvr::test::BmpFixture grave;
  grave.width = 24;
  grave.height = 32;
  grave.colours = {{3, 2, 1}, {6, 5, 4}};
  grave.pixel_data.assign(24 * 32, std::byte{0});
  grave.pixel_data[0] = std::byte{1};
  auto bytes = pvr::test::write_bmp(grave);
  // With two colours the file has 54 + 8 + 768 = 830 bytes, fewer than the 54 + 1024 = 1078 that
  // the palette is read from.
  bytes.resize(1100);  // at least the 256 colours the palette is read as
  const auto picture = read_grave_bmp(bytes);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->fewer_colours, 1);
  EXPECT_EQ(picture->picture.pixels[31 * 24], 1);
  EXPECT_EQ(picture->picture.palette[4], 6);
  // The same bytes are a good grave of 24 x 32, but a flag has to be 20 x 17.
  EXPECT_EQ(read_flag_bmp(bytes).error(), TeamBmpError::wrong_size);
}

TEST(TeamBmp, EqualColoursMergeIntoTheFirst) {
  auto bmp = flag_fixture();
  bmp.colours.resize(16);
  // Colour 9 becomes the same as colour 4, so pixels of 9 have to turn into 4.
  bmp.colours[9] = bmp.colours[4];
  bmp.pixel_data.assign(340, std::byte{9});
  // A colour after the merged one keeps its number: 10 doesn't move down to 9. As the first byte
  // stored, it ends up at the start of the bottom row.
  bmp.pixel_data[0] = std::byte{10};
  auto bytes = pvr::test::write_bmp(bmp);
  // 1078 is the 54 bytes of headers and 256 entries of 4 bytes. Sixteen colours and 340 pixels
  // alone would end at 458.
  bytes.resize(1078);  // the colour table is read as 256 entries whatever the count
  const auto flag = read_flag_bmp(bytes);
  ASSERT_TRUE(flag);
  EXPECT_EQ(flag->fewer_colours, 1);
  EXPECT_EQ(flag->picture.pixels[0], 4);
  EXPECT_EQ(flag->picture.pixels[16 * 20], 10);
}

TEST(TeamBmp, Errors) {
  const auto good = pvr::test::write_bmp(flag_fixture());
  // Overwrites bytes of a copy from the given offset on. The rest stays valid, so a case fails for
  // its one changed field.
  const auto changed = [&](std::size_t at, std::initializer_list<std::uint8_t> values) {
    auto bytes = good;
    for (const auto v : values) bytes[at++] = static_cast<std::byte>(v);
    return bytes;
  };
  auto sixteen = flag_fixture();
  sixteen.colours.resize(16);
  auto sixteen_bytes = pvr::test::write_bmp(sixteen);
  // One byte less than the palette needs.
  sixteen_bytes.resize(1077);
  auto beyond = sixteen;
  // With 16 colours the highest pixel is 15. The file is then padded to 1078 bytes, so that it
  // passes the length check and the pixel is what fails.
  beyond.pixel_data[100] = std::byte{16};
  auto beyond_bytes = pvr::test::write_bmp(beyond);
  beyond_bytes.resize(1078);
  using E = TeamBmpError;
  // The header fields are stored low byte first: {1, 1} is 257, and EF FF FF FF is -17. The good
  // file's pixel offset is 1078, or 0x436, so 0x37 in its low byte points one byte too far. 53
  // bytes are one short of the two headers.
  const struct {
    Bytes bytes;
    TeamBmpError error;
  } cases[] = {
      {Bytes(good.begin(), good.begin() + 53), E::not_bmp},
      {changed(0, {'B', 'A'}), E::not_bmp},
      {changed(14, {41}), E::unexpected_header},                    // header size
      {changed(26, {2}), E::unexpected_header},                     // planes
      {changed(46, {1, 1}), E::unexpected_header},                  // 257 colours
      {changed(10, {0x37}), E::unexpected_header},                  // pixel offset not right after the table
      {changed(30, {1}), E::compressed},                     // compressed
      {changed(28, {4}), E::not_8_bits},                     // 4 bits per pixel
      {changed(22, {0xEF, 0xFF, 0xFF, 0xFF}), E::top_row_first},  // height -17: top row first
      {changed(18, {21}), E::wrong_size},                    // width
      {changed(22, {16}), E::wrong_size},                    // height
      {sixteen_bytes, E::shorter_than_palette},
      {Bytes(good.begin(), good.end() - 1), E::pixels_cut_short},
      {beyond_bytes, E::pixel_beyond_palette},
  };
  for (const auto& c : cases) {
    const auto flag = read_flag_bmp(c.bytes);
    ASSERT_FALSE(flag) << team_bmp_error_text(c.error);
    EXPECT_EQ(flag.error(), c.error);
  }
}

}  // namespace
}  // namespace pvr::assets
