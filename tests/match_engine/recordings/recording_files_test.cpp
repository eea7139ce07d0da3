/*
 * Checks how recordings are found and described by their file names, and how names for new ones
 * are made. Both directions share one shape: a date, a kind in brackets, the team or player names
 * and the extension. Names are built from seconds since 1970 in UTC, then shortened or numbered to
 * fit a length limit. That limit is counted in the system code page, which is global state, so the
 * test that changes it must set it back after each case.
 */
#include "match_engine/recordings/recording_files.h"

#include <gtest/gtest.h>

#include "filesystem/game_folder.h"
#include "support/temp_dir.h"

namespace pvr::match_engine {
namespace {

// The date loses its seconds and has its dot turned into a colon, and the brackets are taken off
// the tag. A name that doesn't match the date pattern exactly, such as one with a single-digit
// month, gets an empty date. The extension counts in any case, but must end the name and have
// something before it.
TEST(RecordingEntry, SplitsDateTagAndRest) {
  auto dated = recording_entry_of("/g/User/Games/2024-05-01 18.07.09 [Offline Round 2] Red Team, Blue Team.WAgame");
  EXPECT_EQ(dated.date, "2024-05-01 18:07");
  EXPECT_EQ(dated.tag, "Offline Round 2");
  EXPECT_EQ(dated.rest, "Red Team, Blue Team");
  auto plain = recording_entry_of("my match.WAgame");
  EXPECT_EQ(plain.date, "");
  EXPECT_EQ(plain.tag, "");
  EXPECT_EQ(plain.rest, "my match");
  EXPECT_EQ(recording_entry_of("2024-5-01 18.07.09 x.WAgame").date, "");
  auto bare = recording_entry_of("2024-05-01 18.07.09.WAGAME");
  EXPECT_EQ(bare.date, "2024-05-01 18:07");
  EXPECT_EQ(bare.tag, "");
  EXPECT_EQ(bare.rest, "");
  EXPECT_TRUE(is_recording_file("a.wagame"));
  EXPECT_FALSE(is_recording_file("x.wagame.txt"));
  EXPECT_FALSE(is_recording_file(".WAgame"));
}

// Plain byte order would put Beta before alpha, so the expected list shows that case is ignored.
// The text file and the folder with a recording's extension must both be left out, and a missing
// folder gives an empty list, not an error.
TEST(ListRecordings, DatedNewestFirstThenByNameIgnoringCase) {
  pvr::test::TempDir dir;
  for (auto name : {"gamma.WAgame", "alpha.wagame", "Beta.WAGAME", "2024-05-01 18.07.09 [Offline] A.WAgame",
                    "2024-06-01 10.00.00 [Online] B.WAgame", "notes.txt"}) {
    dir.write_text(std::string("user/games/") + name, "");
  }
  dir.make_folder("user/games/folder.WAgame");
  std::vector<std::string> rests;
  for (const auto& entry : list_recordings(dir.path().string())) rests.push_back(entry.rest);
  EXPECT_EQ(rests, (std::vector<std::string>{"B", "A", "alpha", "Beta", "gamma"}));
  EXPECT_TRUE(list_recordings("").empty());
  EXPECT_TRUE(list_recordings((dir.path() / "none").string()).empty());
}

TEST(RecordingFileName, NamesRoundsInUtc) {
  const std::vector<std::string> teams = {"Red Team", "Blue Team"};
  EXPECT_EQ(recording_file_name(1714586829, 0, teams, 0), "2024-05-01 18.07.09 [Offline] Red Team, Blue Team.WAgame");
  // This time is 812 seconds after the one above, which is 13 minutes and 32 seconds. Round 0
  // leaves the round out of the brackets.
  EXPECT_EQ(recording_file_name(1714587641, 0, teams, 2),
            "2024-05-01 18.20.41 [Offline Round 2] Red Team, Blue Team.WAgame");
  EXPECT_EQ(recording_file_name(0, 1, {}, 0), "1970-01-01 00.00.00 [Online] .WAgame");
  // Characters that a file name can't hold become underscores one for one, so the slash, colon and
  // question mark give A_B_ C_. Byte E9 comes out as é in UTF-8, and byte 85 as an underscore.
  const std::vector<std::string> odd = {"A/B: C?", "\xE9t\xE9\x85"};
  EXPECT_EQ(recording_file_name(0, 0, odd, 0), "1970-01-01 00.00.00 [Offline] A_B_ C_, \u00E9t\u00E9_.WAgame");
  EXPECT_THROW(recording_file_name(0, 2, {}, 0), std::invalid_argument);
}

TEST(FittingRecordingNames, KeepTheDateTheKindAndTheWholeNamesThatFit) {
  // "1970-01-01 00.00.00 [Online] " and ".WAgame" take 36 bytes; "Alice"
  // makes 41, ", Bob" 46 and ", \u00E9\u00E9" 52 in UTF-8 (50 in a Western
  // code page); " Round 1" adds 8 and " (2)" 4.
  const std::vector<std::string> names = {"Alice", "Bob", "\xE9\xE9"};
  const std::string all = "1970-01-01 00.00.00 [Online] Alice, Bob, \u00E9\u00E9.WAgame";
  struct Case {
    std::size_t limit;
    bool first_round;
    int copy;
    bool western;
    RecordingFileNames named;
  };
  // A name may be exactly as long as the limit, and the first round's two names must share one
  // list. At 52, Alice and Bob need 46 + 8 = 54, so only Alice stays with 49. At 60 with copy 12
  // they need 46 + 8 + 5 = 59 and both stay.
  const Case cases[] = {
      {52, false, 1, false, {all, std::nullopt}},
      {51, false, 1, false, {"1970-01-01 00.00.00 [Online] Alice, Bob.WAgame", std::nullopt}},
      {50, false, 1, true, {all, std::nullopt}},
      {45, false, 1, false, {"1970-01-01 00.00.00 [Online] Alice.WAgame", std::nullopt}},
      {40, false, 1, false, {"1970-01-01 00.00.00 [Online] .WAgame", std::nullopt}},
      // Too short even for the date and the kind: they stay, without names.
      {10, false, 1, false, {"1970-01-01 00.00.00 [Online] .WAgame", std::nullopt}},
      // The first round's later name fits too.
      {52, true, 1, false,
       {"1970-01-01 00.00.00 [Online] Alice.WAgame", "1970-01-01 00.00.00 [Online Round 1] Alice.WAgame"}},
      {52, false, 2, false, {"1970-01-01 00.00.00 [Online] Alice, Bob (2).WAgame", std::nullopt}},
      {60, true, 12, false,
       {"1970-01-01 00.00.00 [Online] Alice, Bob (12).WAgame",
        "1970-01-01 00.00.00 [Online Round 1] Alice, Bob (12).WAgame"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.limit << (c.first_round ? " first round" : "") << " copy " << c.copy
                                    << (c.western ? " western" : ""));
    if (c.western) pvr::filesystem::set_system_code_page(pvr::filesystem::CodePage::windows_1252);
    const auto named = fitting_recording_names(0, 1, names, 0, c.first_round, c.copy, c.limit);
    // Set back before the ASSERT below, which leaves the test on failure and would otherwise pass
    // the Western page on to later tests.
    pvr::filesystem::set_system_code_page(pvr::filesystem::CodePage::utf8);
    ASSERT_TRUE(named.has_value()) << named.error();
    EXPECT_EQ(*named, c.named);
  }
  // The number goes before the last extension only, and copy 1 adds none.
  EXPECT_EQ(recording_copy_name("a.b.WAgame", 3), "a.b (3).WAgame");
  EXPECT_EQ(recording_copy_name("a.WAgame", 1), "a.WAgame");
}

// 2000 is a leap year because 400 divides it, and 2100 is not. The third time is the last second
// of 28 February 2100, where a wrong leap rule would start to show.
TEST(UtcDateTime, FollowsTheGregorianCalendar) {
  EXPECT_EQ(utc_date_time(0), (DateTime{1970, 1, 1, 0, 0, 0}));
  EXPECT_EQ(utc_date_time(951'782'400), (DateTime{2000, 2, 29, 0, 0, 0}));
  EXPECT_EQ(utc_date_time(4'107'542'399), (DateTime{2100, 2, 28, 23, 59, 59}));
  EXPECT_FALSE(is_leap_year(2100));
  EXPECT_TRUE(is_leap_year(2000));
}

}  // namespace
}  // namespace pvr::match_engine
