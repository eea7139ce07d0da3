/// @file names_test.cpp The name tables of the audio and the menus.
#include "audio/names.h"

#include <gtest/gtest.h>

#include <set>

namespace pvr::audio {
namespace {

// With 126 rows, 126 different numbers, a lowest of 1 and a highest of 126, no number can be
// missing or doubled. Row order is separate from the numbering: 121 comes first, and 14 follows 1.
TEST(NameTables, EffectsAreEveryNumberOnceLoadingTickFirst) {
  const auto rows = effect_rows();
  ASSERT_EQ(rows.size(), 126u);
  std::set<std::uint16_t> numbers;
  for (const EffectRow& row : rows) numbers.insert(row.number);
  EXPECT_EQ(numbers.size(), 126u);
  EXPECT_EQ(*numbers.begin(), 1);
  EXPECT_EQ(*numbers.rbegin(), 126);
  EXPECT_EQ(rows[0].number, 121);
  EXPECT_EQ(rows[1].number, 1);
  EXPECT_EQ(rows[2].number, 14);
  EXPECT_EQ(rows[3].number, 15);

  const struct {
    std::uint16_t number;
    std::string_view name;
  } named[] = {{1, "Morse"},       {2, "CrowdPart1"},  {32, "UnderWaterLoop"}, {47, "Walk-Compress"},
               {116, "KeyClick"},  {117, "KeyErase"},  {119, "CursorSelect"},  {120, "WarningBeep"},
               {121, "LoadingTick"}, {126, "RocketPowerdown"}};
  // Looked up by effect number, not by row: 121 is in row 0 and 1 in row 1.
  for (const auto& n : named) EXPECT_EQ(effect_name(n.number), n.name) << n.number;
  EXPECT_EQ(effect_path(1), "data\\wav\\Effects\\Morse.wav");
  // 0 and 127 lie just outside the numbers in use and give no path instead of a wrong one.
  EXPECT_EQ(effect_path(0), std::nullopt);
  EXPECT_EQ(effect_path(127), std::nullopt);
}

// Alternatives for a line must sit in neighbouring rows. The 61 rows cover 54 lines, so 7 rows are
// further alternatives, and some line numbers, such as 21 and 54, have no row at all.
TEST(NameTables, SpeechRowsKeepAlternativesTogether) {
  const auto rows = speech_rows();
  ASSERT_EQ(rows.size(), 61u);
  std::set<std::uint8_t> seen;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // A line seen before must be the one just before.
    if (seen.contains(rows[i].line)) {
      // Row 0 can't get here because the set is still empty, so i - 1 is a valid index.
      EXPECT_EQ(rows[i - 1].line, rows[i].line) << rows[i].name;
    }
    seen.insert(rows[i].line);
    EXPECT_LT(rows[i].line, kSpeechLines);
  }
  EXPECT_EQ(seen.size(), 54u);
  EXPECT_FALSE(seen.contains(21));
  EXPECT_FALSE(seen.contains(54));
  EXPECT_EQ(rows[0].name, "Amazing");
  // These three names differ by a space or a letter and are separate rows, so the spelling must
  // not be tidied.
  EXPECT_EQ(rows[31].name, "OhDear");
  EXPECT_EQ(rows[32].name, "Oh Dear");
  EXPECT_EQ(rows[33].name, "OhDeer");
  EXPECT_EQ(rows[60].name, "YoullRegretThat");
}

TEST(NameTables, FrontendFiles) {
  const auto files = frontend_files();
  ASSERT_EQ(files.size(), 28u);
  EXPECT_EQ(files[0], "fesfx\\borderoff.wav");
  EXPECT_EQ(files[12], "fesfx\\increaseiconnumber.wav");
  EXPECT_EQ(files[23], "fesfx\\softclick.wav");
  EXPECT_EQ(files[24], "fesfx\\menu-loop.wav");
  EXPECT_EQ(files[25], "fesfx\\negative-soft.wav");
  EXPECT_EQ(files[26], "fesfx\\positive.wav");
  EXPECT_EQ(files[27], "fesfx\\cantclickhere.wav");
  // The sample sound takes the first number after the files, 28, so adding a file to the list must
  // move it as well.
  EXPECT_EQ(kSampleSound, files.size());
}

// Flags outside the table, such as -1 and 50, fall back to Simple and English. The fanfare and the
// speech bank are separate answers: flags 0 and 1 share a bank but not a fanfare.
TEST(NameTables, DefaultsOfAFlag) {
  const struct {
    std::int32_t flag;
    std::string_view fanfare;
    std::string_view bank;
  } cases[] = {{0, "Simple", "English"},   {1, "UK", "English"},         {2, "Argentina", "Hispanic"},
               {9, "Simple", "English"},   {12, "Denmark", "Danish-Pyrus"}, {23, "Psycho Laugh", "American"},
               {29, "Leichtenstein", "German"}, {44, "South Africa", "Africaan"}, {49, "USA", "American"},
               {50, "Simple", "English"},  {-1, "Simple", "English"}};
  for (const auto& c : cases) {
    EXPECT_EQ(fanfare_of_flag(c.flag), c.fanfare) << c.flag;
    EXPECT_EQ(speech_bank_of_flag(c.flag), c.bank) << c.flag;
  }
  EXPECT_EQ(fanfare_path(0), "user\\Fanfare\\Simple.wav");
  EXPECT_EQ(fanfare_path(36), "user\\Fanfare\\New Zealand.wav");
}

TEST(NameTables, SampleNamesAndPaths) {
  std::vector<ListedFile> files = {{"Hello.wav", 10}, {"Empty.wav", 0}, {"two.dots.wav", 4}, {"plain", 1}};
  // The file of size 0 is dropped, only the last extension is cut off, and a name without one is
  // kept whole.
  EXPECT_EQ(sample_names(files), (std::vector<std::string>{"Hello", "two.dots", "plain"}));
  for (int i = 0; i < 70; ++i) files.push_back({"n" + std::to_string(i) + ".wav", 1});
  const auto names = sample_names(files);
  ASSERT_EQ(names.size(), 57u);
  // The limit of 57 counts names kept, not files listed: 3 from above plus n0 to n53 make 57.
  // Counting the empty file would end at n52.
  EXPECT_EQ(names.back(), "n53");

  const std::vector<std::string> two = {"Hello", "Laugh"};
  EXPECT_EQ(speech_sample_path("English", two, 0), "user\\speech\\English\\Hello.wav");
  // An index past the end still yields a name from the list, here the one at index 1.
  EXPECT_EQ(speech_sample_path("English", two, 5), "user\\speech\\English\\Laugh.wav");
  // With no names there is nothing to choose, so the path is empty.
  EXPECT_EQ(speech_sample_path("English", {}, 5), "");
}

}  // namespace
}  // namespace pvr::audio
