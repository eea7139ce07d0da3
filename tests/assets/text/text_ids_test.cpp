/// @file text_ids_test.cpp The key table: its size, each key against its
/// transcription, spot checks and lookups.
#include "assets/text/text_ids.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>

namespace pvr::assets {
namespace {

TEST(TextIds, SpotKeysSitAtTheirIds) {
  EXPECT_EQ(text_id_name(0), "BLANK");
  EXPECT_EQ(text_id_name(38), "VOWELS");
  EXPECT_EQ(text_id_name(39), "CONSONANTS");
  EXPECT_EQ(text_id_name(599), "EVENTTEXT_55");
  EXPECT_EQ(text_id_name(806), "MISSIONSUCCESS_MESSAGE_2a");
  EXPECT_EQ(text_id_name(1000), "TEAMEDITOR_TXT_FLAG");
  EXPECT_EQ(text_id_name(1500), "NET_AUTOUPDATEGROUP");
  EXPECT_EQ(text_id_name(2103), "GLIB_AUDIO_STREAM_ERROR");
  // Ids run from 0 to 2103, so this one is just past the end and must give an empty name.
  EXPECT_EQ(text_id_name(2104), "");
}

// The whole table as transcribed from its source by
// tools/text-ids/text_id_table.py --cpp.
constexpr std::string_view kTranscribed[] = {
#include "text_id_keys.inc"
};

TEST(TextIds, EveryKeySitsAtTheIdOfItsTranscription) {
  // Has to stop the test on a mismatch, because the loop below indexes the transcription up to
  // kTextIdCount.
  ASSERT_EQ(std::size(kTranscribed), kTextIdCount);
  for (std::size_t id = 0; id < kTextIdCount; ++id) {
    EXPECT_EQ(text_id_name(static_cast<TextId>(id)), kTranscribed[id]) << id;
  }
}

TEST(TextIds, EveryKeyIsFoundAtItsOwnIdAndAllDiffer) {
  std::set<std::string_view> seen;
  for (std::size_t id = 0; id < kTextIdCount; ++id) {
    const auto key = text_id_name(static_cast<TextId>(id));
    ASSERT_GE(key.size(), 2u);
    ASSERT_LE(key.size(), 48u);
    // insert reports false for a key already in the set, so a duplicate is named right where it
    // occurs. The reverse lookup below would also fail for one of the two ids.
    EXPECT_TRUE(seen.insert(key).second) << key;
    EXPECT_EQ(text_id_of(key), id) << key;
  }
  EXPECT_EQ(seen.size(), kTextIdCount);
}

TEST(TextIds, LookupIsExact) {
  EXPECT_EQ(text_id_of("BLANK"), 0);
  EXPECT_EQ(text_id_of("GLIB_AUDIO_STREAM_ERROR"), 2103);
  EXPECT_EQ(text_id_of("MISSIONSUCCESS_MESSAGE_2a"), 806);
  // Differs from the key above only in the case of its last letter, so a lookup that folded case
  // would wrongly find id 806.
  EXPECT_FALSE(text_id_of("MISSIONSUCCESS_MESSAGE_2A"));
  // Near misses of a real key: other case, stray spaces, one letter short and one too many,
  // besides the empty string and a key sorting after the others.
  for (std::string_view missing : {"blank", "Blank", " BLANK", "BLANK ", "BLAN", "BLANKS", "", "ZZZ"}) {
    EXPECT_FALSE(text_id_of(missing)) << missing;
  }
}

}  // namespace
}  // namespace pvr::assets
