/// @file speech_bank_test.cpp Speech bank places from team records and the
/// check of a bank name.
#include "assets/teams/speech_bank.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pvr::assets {
namespace {

// The flag picks the folder, and the name ends at the first NUL. The "xy" after it stands for
// leftovers in a fixed field, which mustn't reach the name.
TEST(SpeechBankPlace, FolderByFlagNameUpToTheFirstNul) {
  const auto field = pvr::utils::make_bytes({'P', 'i', 'r', 'a', 't', 'e', 0, 'x', 'y'});
  EXPECT_EQ(make_speech_place(true, field), (SpeechBankPlace{"Data\\user\\speech", "Pirate"}));
  EXPECT_EQ(make_speech_place(false, field), (SpeechBankPlace{"user\\speech", "Pirate"}));
  // A field without NUL is taken whole.
  EXPECT_EQ(make_speech_place(false, pvr::utils::bytes_of("Robot")).name, "Robot");
  EXPECT_EQ(make_speech_place(false, {}).name, "");
}

TEST(SpeechBankPlace, PlainNames) {
  // Three dots are a plain name, unlike one or two, which mean folders. Bytes above 0x7F pass as
  // well, so a check for control characters mustn't treat them as negative.
  for (const std::string name : {"English", "Danish-Pyrus", "Oh Dear", "a.b", "...", "\xE9t\xE9"}) {
    EXPECT_TRUE(is_plain_bank_name(name)) << name;
  }
  // The last name is given its length, because the literal alone would end at the NUL.
  const std::vector<std::string> refused = {"",   ".",      "..",  "..\\..\\DATA", "a\\b", "a/b",
                                            "C:", "x\ty", "\x7F", "\x1F",          std::string("a\0b", 3)};
  for (const std::string& name : refused) {
    EXPECT_FALSE(is_plain_bank_name(name)) << name;
  }
}

TEST(SpeechBankError, Texts) {
  EXPECT_EQ(speech_bank_error_text(SpeechBankError::too_many_places), "more teams than WA's six");
  EXPECT_EQ(speech_bank_error_text(SpeechBankError::name_too_long), "a speech bank's name is too long for WA");
  // A value outside the enumeration gives its number.
  EXPECT_EQ(speech_bank_error_text(static_cast<SpeechBankError>(7)), "speech bank error 7");
}

}  // namespace
}  // namespace pvr::assets
