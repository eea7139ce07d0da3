/// @file wagame_container_test.cpp Splitting and joining recording files.
#include "protocol/wagame_container.h"

#include <gtest/gtest.h>

#include "support/wagame_fixture.h"

namespace pvr::protocol::wagame {
namespace {

using pvr::test::write_wagame_file;
using pvr::utils::Bytes;
using pvr::utils::make_bytes;

struct ContainerFault {
  const char* label;
  Bytes file;
  ContainerError expected;
};

// Takes its own copy, so one file can be cut at several places. The size must not exceed the
// file's, since resize would then add zeros instead of cutting.
Bytes cut(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

TEST(WagameContainer, RefusesEachFaultWithItsKind) {
  const Bytes map = make_bytes({1, 2, 3});
  const Bytes header = make_bytes({9});
  // The file is 16 bytes: 4 for letters and version, 4 for the map length, 3 of map, 4 for the
  // header length and 1 of header. Behind the map length lie 8 bytes, so the length is set to 9,
  // which fits its low byte.
  Bytes map_one_over = write_wagame_file(20, map, header, {});
  // The map length says one byte more than the rest of the file holds.
  map_one_over[4] = std::byte{static_cast<std::uint8_t>(map_one_over.size() - 8 + 1)};
  const Bytes with_header = write_wagame_file(20, map, make_bytes({1, 2, 3, 4}), {});
  // The order of the checks shows in the version 1 cases: an empty or cut map is reported before
  // the version. Version 1 thus passes the range test that refuses 0 and 21, and gets its own
  // error only after the map was found whole.
  const ContainerFault cases[] = {
      {"empty", {}, ContainerError::not_wagame},
      {"three bytes", make_bytes({0x57, 0x41, 0x14}), ContainerError::not_wagame},
      {"letters swapped", make_bytes({0x41, 0x57, 0x14, 0x00, 1, 0, 0, 0, 0}), ContainerError::not_wagame},
      {"version 21", make_bytes({0x57, 0x41, 0x15, 0x00}), ContainerError::bad_version},
      {"version 0", make_bytes({0x57, 0x41, 0x00, 0x00}), ContainerError::bad_version},
      {"version 65535", make_bytes({0x57, 0x41, 0xFF, 0xFF}), ContainerError::bad_version},
      {"no room for the map length", make_bytes({0x57, 0x41, 0x14, 0x00}), ContainerError::map_cut_short},
      {"map one byte over", map_one_over, ContainerError::map_cut_short},
      {"map empty", write_wagame_file(20, {}, header, {}), ContainerError::map_empty},
      {"version 1", write_wagame_file(1, map, header, {}), ContainerError::version_one},
      {"version 1, map empty", write_wagame_file(1, {}, header, {}), ContainerError::map_empty},
      {"version 1, map cut short", cut(write_wagame_file(1, map, header, {}), 9), ContainerError::map_cut_short},
      {"no room for the header length", cut(with_header, 4 + 4 + 3 + 3), ContainerError::header_cut_short},
      {"header cut short", cut(with_header, with_header.size() - 1), ContainerError::header_cut_short},
      {"header empty", write_wagame_file(20, map, {}, {}), ContainerError::header_empty},
  };
  for (const auto& c : cases) {
    const auto result = read_wagame_container(c.file);
    // Reading the error of a result that has a value is not allowed, so a wrongly accepted file
    // ends the test here and names its case.
    ASSERT_FALSE(result.has_value()) << c.label;
    EXPECT_EQ(result.error(), c.expected) << c.label;
  }
}

// These are the ends of the accepted range; 1 and 21 are refused in the test above.
TEST(WagameContainer, VersionsTwoAndTwentyPassTheVersionTest) {
  for (std::uint16_t version : {2, 20}) {
    const auto result = read_wagame_container(write_wagame_file(version, make_bytes({1}), make_bytes({2}), {}));
    ASSERT_TRUE(result.has_value()) << version;
    EXPECT_EQ(result->file_version, version);
  }
}

// The body has no length of its own and is whatever follows the header block. An empty one is
// therefore valid, unlike an empty map or header.
TEST(WagameContainer, SplitsIntoItsPartsAndAnEmptyBodyIsNoFault) {
  const auto empty_body = read_wagame_container(write_wagame_file(20, make_bytes({1, 2}), make_bytes({3}), {}));
  ASSERT_TRUE(empty_body.has_value());
  EXPECT_EQ(empty_body->map_block, make_bytes({1, 2}));
  EXPECT_EQ(empty_body->header_block, make_bytes({3}));
  EXPECT_TRUE(empty_body->body.empty());

  const auto with_body =
      read_wagame_container(write_wagame_file(13, make_bytes({1}), make_bytes({2, 3, 4}), make_bytes({5, 6, 7})));
  ASSERT_TRUE(with_body.has_value());
  EXPECT_EQ(with_body->file_version, 13);
  EXPECT_EQ(with_body->header_block, make_bytes({2, 3, 4}));
  EXPECT_EQ(with_body->body, make_bytes({5, 6, 7}));
}

TEST(WagameContainer, JoinThenSplitGivesBackTheSameParts) {
  WagameContainer container;
  container.file_version = 20;
  // 300 doesn't fit in one byte, so the map length needs its second byte, 0x2C then 0x01.
  container.map_block = Bytes(300, std::byte{0xAB});
  container.header_block = make_bytes({0, 0, 1, 2, 3});
  container.body = make_bytes({2, 2, 9, 1, 0, 0, 0});
  const Bytes file = write_wagame_container(container);
  // Compared with the fixture's bytes as well, because a round trip alone would hide a mistake
  // shared by the writer and the reader.
  EXPECT_EQ(file, write_wagame_file(20, container.map_block, container.header_block, container.body));
  const auto back = read_wagame_container(file);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, container);
}

TEST(WagameContainer, RefusesAFileAboveTheCapAsTooLarge) {
  Bytes file = write_wagame_file(20, make_bytes({1}), make_bytes({2}), {});
  // The added zeros fall behind the header and would count as body, so the size is the one thing
  // wrong with this file.
  file.resize(kRecordingFileCap + 1);
  const auto result = read_wagame_container(file);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), ContainerError::too_large);
}

// Several kinds share a number: -2 covers four of them and -1 both empty blocks. The number alone
// can't be turned back into the kind.
TEST(WagameContainer, ReportsEachKindUnderItsNumber) {
  const std::pair<ContainerError, int> cases[] = {
      {ContainerError::not_wagame, -2},       {ContainerError::bad_version, -3},
      {ContainerError::map_cut_short, -2},    {ContainerError::map_empty, -1},
      {ContainerError::version_one, -9},      {ContainerError::header_cut_short, -2},
      {ContainerError::header_empty, -1},     {ContainerError::too_large, -2},
  };
  for (const auto& [error, number] : cases) EXPECT_EQ(container_error_code(error), number);
}

}  // namespace
}  // namespace pvr::protocol::wagame
