/// @file recording_card_test.cpp The Replays page's peek at a recording's head
/// and its card of a whole recording.
#include "protocol/recording_card.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/temp_dir.h"
#include "support/wagame_fixture.h"

namespace pvr::protocol::wagame {
namespace {

using pvr::test::FixtureHeader;
using pvr::test::FixtureTeam;
using pvr::utils::Bytes;

// Its eight bytes also fix where later fields stand: LongHeader-style edits below find the header
// block's length at 8 + kMap.size(), which is offset 16.
const Bytes kMap = pvr::utils::make_bytes({0xFE, 0xFF, 0xFF, 0xFF, 7, 0, 0, 0});

/// A body of frame messages (kind 2, one byte each).
Bytes frames(std::size_t count) { return Bytes(count, std::byte{2}); }

// The file version comes from the header fixture, so the number in the file's own prefix and the
// layout of the header block agree. A test that needs them to differ has to call write_wagame_file
// itself.
Bytes recording(const FixtureHeader& header, const Bytes& body) {
  return pvr::test::write_wagame_file(header.file_version, kMap, pvr::test::write_header_block(header), body);
}

// The same header goes behind an 8-byte map and then a 5000-byte one, so the version is found by
// stepping over the map's stored length and not at a fixed offset.
TEST(PeekRecordingLogic, ReadsTheLogicVersionFromTheHead) {
  pvr::test::TempDir dir;
  FixtureHeader header;
  header.logic_version = 321;
  EXPECT_EQ(peek_recording_logic(dir.write("a.WAgame", recording(header, frames(10)))), 321);
  // The map block is skipped unread, whatever it holds.
  const Bytes odd_map(5000, std::byte{0xEE});
  EXPECT_EQ(peek_recording_logic(dir.write("b.WAgame", pvr::test::write_wagame_file(
                                                           20, odd_map, pvr::test::write_header_block(header), {}))),
            321);
}

TEST(PeekRecordingLogic, GivesNothingForWhatDoesNotRead) {
  pvr::test::TempDir dir;
  FixtureHeader header;
  // Each damaged file below starts as a copy of this one and differs in one thing, so a refusal
  // can be put down to that change.
  const Bytes good = recording(header, {});
  EXPECT_EQ(peek_recording_logic(dir.path() / "missing.WAgame"), std::nullopt);

  Bytes magic = good;
  magic[0] = std::byte{0x41};
  magic[1] = std::byte{0x57};
  EXPECT_EQ(peek_recording_logic(dir.write("magic.WAgame", magic)), std::nullopt);

  // A header block length past the file's size, though the prefix reads.
  Bytes long_header = good;
  // The length field stands at offset 16, after 8 bytes of prefix and the 8 of kMap. The value
  // stored is the file's size plus one, the smallest that is larger than the file.
  pvr::utils::store_u32(long_header, 8 + kMap.size(), static_cast<std::uint32_t>(good.size() + 1));
  EXPECT_EQ(peek_recording_logic(dir.write("long.WAgame", long_header)), std::nullopt);

  // File version 1: the prefix refuses it.
  FixtureHeader one;
  one.file_version = 1;
  // This line also puts one.WAgame on disk for the card check below it, so the two must stay in
  // this order.
  EXPECT_EQ(peek_recording_logic(dir.write("one.WAgame", recording(one, {}))), std::nullopt);
  EXPECT_FALSE(recording_card(dir.path() / "one.WAgame").valid);

  // Ten bytes end inside the map, before the header length at offset 16 can be read.
  EXPECT_EQ(peek_recording_logic(dir.write("short.WAgame", Bytes(good.begin(), good.begin() + 10))), std::nullopt);
}

// A frame lasts 20 ms, so 3000 frames give 60,000 ms. The teams sit in places 0 and 4, and the
// card lists them one after the other with the empty places left out. Of each team it keeps name,
// colour and worm count, in that order: {1, 0, 3, "Reds", 5} becomes {"Reds", 3, 5}.
TEST(RecordingCard, CountsTheFramesOfABodyThatDecodesToItsEnd) {
  pvr::test::TempDir dir;
  FixtureHeader header;
  header.logic_version = 400;
  header.teams[0] = FixtureTeam{1, 0, 3, "Reds", 5};
  header.teams[4] = FixtureTeam{2, 0, 1, "Blues", 8};
  const RecordingCard card = recording_card(dir.write("a.WAgame", recording(header, frames(3000))));
  ASSERT_TRUE(card.valid);
  EXPECT_EQ(card.logic_version, 400);
  EXPECT_TRUE(card.length_counted);
  EXPECT_EQ(card.length_ms, 60'000u);
  EXPECT_EQ(card.teams, (std::vector<CardTeam>{{"Reds", 3, 5}, {"Blues", 1, 8}}));

  // An empty body is decoded to its end at once, so its length of 0 is a counted one.
  // length_counted tells it apart from a length that is not known.
  const RecordingCard empty = recording_card(dir.write("b.WAgame", recording(header, {})));
  EXPECT_TRUE(empty.length_counted);
  EXPECT_EQ(empty.length_ms, 0u);
}

// A body that can't be counted costs the card its length and nothing else: it stays valid and
// still gives the team and the logic version from the header.
TEST(RecordingCard, GivesNoLengthWhereTheBodyIsNotCounted) {
  pvr::test::TempDir dir;
  FixtureHeader header;
  // Frame 5 is a kind the recording's context doesn't allow.
  Bytes body = frames(10);
  // Index 4 is the fifth message. The four good frames before it don't become a length of 80 ms,
  // because a part count is not reported as one.
  body[4] = std::byte{0xFF};
  const RecordingCard broken = recording_card(dir.write("broken.WAgame", recording(header, body)));
  ASSERT_TRUE(broken.valid);
  EXPECT_FALSE(broken.length_counted);
  EXPECT_EQ(broken.teams.size(), 1u);
  EXPECT_EQ(broken.logic_version, header.logic_version);

  // Class 1: the heard play adds the frames itself.
  header.class_byte = 1;
  const RecordingCard implied = recording_card(dir.write("class.WAgame", recording(header, frames(50))));
  ASSERT_TRUE(implied.valid);
  EXPECT_FALSE(implied.length_counted);
}

// The second number is 7 in both of the first two files and the first differs by a single bit, so
// the first number alone decides between them.
TEST(RecordingCard, TellsTheOutsideGamesVersionFromTheStoredPair) {
  pvr::test::TempDir dir;
  FixtureHeader header;
  header.game_version_pair = {kMaskedGameVersion381, 7};
  EXPECT_TRUE(recording_card(dir.write("a.WAgame", recording(header, {}))).made_with_381);
  header.game_version_pair = {kMaskedGameVersion381 ^ 1u, 7};
  EXPECT_FALSE(recording_card(dir.write("b.WAgame", recording(header, {}))).made_with_381);
  // Below stream version 16 there is no pair: another version.
  header.stream_version = 15;
  // The value would match if it were read, so the false result has to come from the stream
  // version.
  header.game_version_pair = {kMaskedGameVersion381, 0};
  const RecordingCard old = recording_card(dir.write("c.WAgame", recording(header, {})));
  ASSERT_TRUE(old.valid);
  EXPECT_FALSE(old.made_with_381);
}

// The name is 16 bytes long. A reader that kept the last byte for a terminator would lose the
// exclamation mark.
TEST(RecordingCard, NamesRawTeamNamesFromAllTheirBytes) {
  pvr::test::TempDir dir;
  FixtureHeader header;
  header.logic_version = 9;
  header.teams[0] = FixtureTeam{1, 0, 0, "Sixteen letters!", 2};
  const RecordingCard card = recording_card(dir.write("a.WAgame", recording(header, {})));
  ASSERT_TRUE(card.valid);
  ASSERT_EQ(card.teams.size(), 1u);
  EXPECT_EQ(card.teams[0].name, "Sixteen letters!");
}

// Both reads share one stream. The first takes four bytes and leaves "ef", so the request for
// three finds two and gives nothing, not a short result.
TEST(ReadStreamBytes, GivesExactlyTheCountOrNothing) {
  std::istringstream in(std::string("abcdef"));
  EXPECT_EQ(read_stream_bytes(in, 4), pvr::utils::make_bytes({'a', 'b', 'c', 'd'}));
  EXPECT_EQ(read_stream_bytes(in, 3), std::nullopt);
}

}  // namespace
}  // namespace pvr::protocol::wagame
