/// @file classic_bank_test.cpp A match's bank loaded from a fixture game
/// folder: effects under their numbers, speech lines with their alternatives
/// and the default place, shared samples, and the checks of the places.
#include "audio/classic_bank.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "audio/wav.h"
#include "filesystem/game_folder.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/wav_writer.h"

namespace pvr::audio {
namespace {

using pvr::assets::SpeechBankError;
using pvr::assets::SpeechBankPlace;

const SpeechBankPlace kDefault{"user\\speech", "English"};

// A game folder whose files are one-sample sounds, each sample telling
// which file it came from; the reader counts what it is asked for.
class ClassicBankTest : public ::testing::Test {
 protected:
  void add(const std::string& relative, std::int16_t mark) {
    folder_.write(relative, pvr::test::wav16(11025, 1, std::vector<std::int16_t>{mark, mark}));
  }
  void add_bytes(const std::string& relative, const pvr::utils::Bytes& bytes) { folder_.write(relative, bytes); }

  std::expected<ClassicBank, SpeechBankError> load(const std::vector<SpeechBankPlace>& places,
                                                   const SpeechBankPlace& default_place = kDefault) {
    steps = 0;
    asked.clear();
    const pvr::filesystem::GameFolder game(folder_.path());
    const FileReader reader = [this, game](std::string_view path) {
      asked.emplace_back(path);
      return game.read_whole(path);
    };
    return ClassicBank::load(reader, places, default_place, [this] { ++steps; });
  }

  bool was_asked(std::string_view path) const {
    return std::find(asked.begin(), asked.end(), path) != asked.end();
  }
  int times_asked(std::string_view path) const {
    return static_cast<int>(std::count(asked.begin(), asked.end(), path));
  }
  static std::int16_t mark_of(const ClassicBank& bank, std::uint16_t number) {
    const Sound* sound = bank.sound(number);
    return sound == nullptr || sound->samples.empty() ? std::int16_t{-1} : sound->samples[0];
  }
  static std::int16_t line_mark(const ClassicBank& bank, std::uint8_t team, std::uint8_t line) {
    const auto number = bank.resolve(SpeechLine{team, line});
    return number ? mark_of(bank, *number) : std::int16_t{-1};
  }

  pvr::test::TempDir folder_;
  int steps = 0;
  std::vector<std::string> asked;
};

TEST_F(ClassicBankTest, EffectsGoToTheirNumbersWhateverTheLetterCase) {
  add("DATA/Wav/effects/morse.WAV", 1);
  add("DATA/Wav/effects/LOADINGTICK.wav", 121);
  add("DATA/Wav/effects/RocketPowerdown.wav", 126);
  add_bytes("DATA/Wav/effects/Fuse.wav", pvr::utils::make_bytes({1, 2, 3}));  // not a WAVE file
  const auto bank = load({});
  ASSERT_TRUE(bank.has_value());
  EXPECT_EQ(mark_of(*bank, 1), 1);
  EXPECT_EQ(mark_of(*bank, 121), 121);
  EXPECT_EQ(mark_of(*bank, 126), 126);
  EXPECT_EQ(bank->sound(66), nullptr);  // Fuse: unreadable, silent
  EXPECT_EQ(bank->sound(2), nullptr);   // missing
  EXPECT_EQ(bank->sound(0), nullptr);
  EXPECT_EQ(bank->sound(500), nullptr);
  // One step per effect, read in the stored order.
  EXPECT_EQ(steps, 126);
  ASSERT_EQ(asked.size(), 126u);
  EXPECT_EQ(asked[0], "data\\wav\\Effects\\LoadingTick.wav");
  EXPECT_EQ(asked[1], "data\\wav\\Effects\\Morse.wav");
  EXPECT_TRUE(bank->speech_tables().empty());
  EXPECT_EQ(bank->resolve(std::uint16_t{600}), 600);  // plain numbers pass through
}

TEST_F(ClassicBankTest, SpeechLinesTakeAlternativesThenTheDefaultPlace) {
  add("user/speech/Alpha/Amazing.wav", 101);
  add("user/speech/Alpha/OhDeer.wav", 133);   // the third name of line 33
  add("user/speech/English/Amazing.wav", 201);
  add("user/speech/English/Boring.wav", 202);
  add("user/speech/English/OhDear.wav", 231);
  add("user/speech/English/OhDeer.wav", 233);
  add("user/speech/English/TakeOver.wav", 248);
  const auto bank = load({{"user\\speech", "Alpha"}, {"user\\speech", "Bravo"}});
  ASSERT_TRUE(bank.has_value());
  ASSERT_EQ(bank->speech_tables().size(), 2u);

  // Alpha's own lines; the lines it lacks come from the default place.
  EXPECT_EQ(line_mark(*bank, 1, 1), 101);
  EXPECT_EQ(line_mark(*bank, 1, 33), 133);
  EXPECT_EQ(line_mark(*bank, 1, 2), 202);
  EXPECT_EQ(line_mark(*bank, 1, 48), 248);
  // Bravo has nothing: only the last alternative is tried in the default
  // place, so "OhDeer" and "TakeOver", never "OhDear" or "TakeCover".
  EXPECT_EQ(line_mark(*bank, 2, 1), 201);
  EXPECT_EQ(line_mark(*bank, 2, 33), 233);
  EXPECT_EQ(line_mark(*bank, 2, 48), 248);
  EXPECT_FALSE(was_asked("user\\speech\\English\\OhDear.wav"));
  EXPECT_FALSE(was_asked("user\\speech\\English\\TakeCover.wav"));
  EXPECT_TRUE(was_asked("user\\speech\\Bravo\\Oh Dear.wav"));
  EXPECT_EQ(line_mark(*bank, 2, 3), -1);  // nowhere: silent

  // Speech numbers start at 127 in load order; the default's Boring and
  // TakeOver are loaded once for both teams.
  ASSERT_FALSE(bank->samples().empty());
  EXPECT_EQ(bank->samples()[0].number, 127);
  EXPECT_EQ(bank->samples()[0].key, "Alpha\\Amazing.wav");
  EXPECT_EQ(bank->samples()[0].path, "user\\speech\\Alpha\\Amazing.wav");
  EXPECT_EQ(bank->resolve(SpeechLine{1, 2}), bank->resolve(SpeechLine{2, 2}));
  EXPECT_EQ(times_asked("user\\speech\\English\\Boring.wav"), 1);
  EXPECT_EQ(bank->samples().size(), 6u);
  // One step per effect and per line that got a sound.
  EXPECT_EQ(steps, 126 + 4 + 4);
}

TEST_F(ClassicBankTest, AWaveWithoutDataCountsAsFound) {
  add_bytes("user/speech/Alpha/OhDear.wav", pvr::test::riff_file({{"LIST", pvr::utils::make_bytes({'I', 'N', 'F', 'O'})}}));
  add("user/speech/Alpha/Oh Dear.wav", 2);
  add("user/speech/English/OhDeer.wav", 3);
  const auto bank = load({{"user\\speech", "Alpha"}});
  ASSERT_TRUE(bank.has_value());
  // The line has a number whose slot is empty; nothing else was tried.
  const std::uint16_t number = bank->speech_tables()[0][33];
  EXPECT_GE(number, 127);
  EXPECT_EQ(bank->sound(number), nullptr);
  EXPECT_EQ(bank->resolve(SpeechLine{1, 33}), number);
  EXPECT_FALSE(was_asked("user\\speech\\Alpha\\Oh Dear.wav"));
  EXPECT_FALSE(was_asked("user\\speech\\English\\OhDeer.wav"));
}

TEST_F(ClassicBankTest, TeamsWithOneBankShareTheirSamples) {
  add("Data/user/speech/Alpha/Amazing.wav", 1);
  add("Data/user/speech/Alpha/Victory.wav", 51);
  const SpeechBankPlace alpha{"Data\\user\\speech", "Alpha"};
  const auto bank = load({alpha, {"user\\speech", "Other"}, alpha});
  ASSERT_TRUE(bank.has_value());
  EXPECT_EQ(bank->speech_tables()[0], bank->speech_tables()[2]);
  EXPECT_EQ(line_mark(*bank, 3, 51), 51);
  EXPECT_EQ(times_asked("Data\\user\\speech\\Alpha\\Victory.wav"), 1);
}

TEST_F(ClassicBankTest, ResolveBounds) {
  add("user/speech/Alpha/Amazing.wav", 1);
  const auto bank = load({{"user\\speech", "Alpha"}});
  ASSERT_TRUE(bank.has_value());
  EXPECT_TRUE(bank->resolve(SpeechLine{1, 1}).has_value());
  EXPECT_FALSE(bank->resolve(SpeechLine{0, 1}).has_value());
  EXPECT_FALSE(bank->resolve(SpeechLine{2, 1}).has_value());
  EXPECT_FALSE(bank->resolve(SpeechLine{1, 60}).has_value());
  EXPECT_FALSE(bank->resolve(SpeechLine{1, 2}).has_value());  // no sound for the line
}

TEST_F(ClassicBankTest, PlaceChecksFailTheWholeLoad) {
  const SpeechBankPlace team{"user\\speech", "Alpha"};
  const auto seven = load(std::vector<SpeechBankPlace>(7, team));
  ASSERT_FALSE(seven.has_value());
  EXPECT_EQ(seven.error(), SpeechBankError::too_many_places);
  // No speech was read: only the effects.
  EXPECT_EQ(asked.size(), 126u);
  EXPECT_TRUE(load(std::vector<SpeechBankPlace>(6, team)).has_value());

  const struct {
    std::vector<SpeechBankPlace> places;
    SpeechBankPlace default_place;
  } too_long[] = {
      {{{"user\\speech", std::string(65, 'a')}}, kDefault},
      {{{std::string(129, 'f'), "Alpha"}}, kDefault},
      {{}, {"user\\speech", std::string(65, 'e')}},
  };
  for (const auto& c : too_long) {
    const auto bank = load(c.places, c.default_place);
    ASSERT_FALSE(bank.has_value());
    EXPECT_EQ(bank.error(), SpeechBankError::name_too_long);
  }
  EXPECT_TRUE(load({{"user\\speech", std::string(64, 'a')}, {std::string(128, 'f'), "Alpha"}}).has_value());
}

TEST_F(ClassicBankTest, ABankNameThatIsNoPlainFolderSpeaksWithTheDefault) {
  // Another player's team record may name anything; these would reach
  // outside the bank's own folder.
  add("user/speech/English/Amazing.wav", 7);
  add("user/speech/Secret/Amazing.wav", 66);
  add("user/Amazing.wav", 67);
  const std::vector<std::string> names = {"..\\Secret", "../Secret", "Eng/../Secret", "C:", "..", ".", "", "a\x01"};
  for (const std::string& name : names) {
    pvr::test::LogCapture log;
    const auto bank = load({{"user\\speech", name}});
    ASSERT_TRUE(bank.has_value()) << name;
    EXPECT_EQ(line_mark(*bank, 1, 1), 7) << name;
    for (const std::string& path : asked) EXPECT_EQ(path.find("speech\\" + name + "\\"), std::string::npos) << path;
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u) << name;
    EXPECT_TRUE(lines[0].starts_with("warning|speech bank \"")) << lines[0];
    EXPECT_TRUE(lines[0].ends_with("\" isn't a plain folder name; the team speaks with the default bank"))
        << lines[0];
  }
  // Control bytes are written out, not passed into the log.
  pvr::test::LogCapture log;
  ASSERT_TRUE(load({{"user\\speech", "x\ny"}}).has_value());
  EXPECT_TRUE(log.has("warning|speech bank \"x\\x0Ay\" isn't a plain folder name; the team speaks with the default bank"))
      << log.text();
}

}  // namespace
}  // namespace pvr::audio
