/// @file scheme_file_test.cpp Scheme files: reading every version and
/// refusal, the extended options' checks and defaults, the version a block is
/// written in, and the conversion of legacy settings.
#include "assets/schemes/scheme_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>

#include "support/scheme_writer.h"

namespace pvr::assets {
namespace {

using pvr::test::scheme_body;
using pvr::test::scheme_file;

// Reads four little-endian bytes. The top byte is cast before its shift because a uint8_t promotes
// to int, and 0x80 or more shifted by 24 wouldn't fit there. Bytes 70 3D 00 00 give 0x3D70, or
// 15728.
std::uint32_t u32_at(const SchemeBlock& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
// Turns an offset within the extended options, the numbering ExtendedField uses, into an index of
// the whole block.
constexpr std::size_t E(std::size_t k) { return kExtendedAt + k; }
// Index of the last byte of a slot's four-byte weapon record. Slots 0 to 44 are the standard
// weapons and 45 to 63 the 19 super weapons, so P(57) belongs to super weapon 12. The legacy
// settings sit in these bytes of the super weapons.
constexpr std::size_t P(std::size_t slot) { return kWeaponSlotsAt + 4 * slot + 3; }

// The default extended bytes as the format gives them, at a few places.
void expect_default_extended(const SchemeBlock& b) {
  EXPECT_EQ(b[E(5)], 100);
  EXPECT_EQ(b[E(7)], 15);
  EXPECT_EQ(u32_at(b, E(8)), 15728U);
  EXPECT_EQ(u32_at(b, E(12)), 62914U);
  EXPECT_EQ(b[E(16)], 255);
  EXPECT_EQ(b[E(38)], 128);
  EXPECT_EQ(b[E(47)] | b[E(48)] << 8, 13106);
  EXPECT_EQ(u32_at(b, E(64)), 65536U);
  EXPECT_EQ(u32_at(b, E(91)), 65536U);
  EXPECT_EQ(b[E(106)], 7);
  EXPECT_EQ(b[E(109)], 1);
}

// Everything before the extended options stays zero, so a block from here holds no legacy setting
// until a test writes one.
SchemeBlock default_block() {
  SchemeBlock block{};
  fill_default_extended(block);
  return block;
}

// One file to read: data_bytes counts what follows the five-byte header, and an empty error means
// the read must succeed.
struct ReadCase {
  std::string name;
  std::uint8_t version;
  std::size_t data_bytes;
  std::optional<SchemeFileError> error;
};

class ReadScheme : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadScheme, ReadsOrRefusesByLength) {
  const ReadCase& c = GetParam();
  // Only the first 216 bytes get a pattern. The super weapon bytes stay zero because the read
  // below converts legacy settings, and a nonzero one there could change the block being compared.
  std::vector<std::uint8_t> body = scheme_body(std::min<std::size_t>(c.data_bytes, 216), 7);
  body.resize(c.data_bytes, 0);
  // Extended bytes present in the file carry their defaults.
  for (std::size_t k = 0; k < kExtendedSize && kExtendedAt + k < body.size(); ++k) {
    body[kExtendedAt + k] = default_extended_options()[k];
  }
  const auto read = read_scheme(scheme_file(c.version, body), true);
  if (c.error) {
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), *c.error);
    return;
  }
  ASSERT_TRUE(read.has_value()) << static_cast<int>(read.error());
  EXPECT_EQ(read->version, c.version);
  // Number of bytes that must come from the file. Version 1 stops at 216 even when 292 are
  // present; a version 3 body of 300 supplies 292 plus 8 extended bytes, and the reader fills in
  // the other 102.
  const std::size_t held = c.version == 1 ? 216 : std::min<std::size_t>(c.data_bytes, 402);
  EXPECT_TRUE(std::equal(read->block.begin(), read->block.begin() + held, body.begin()));
  // The max keeps the range valid: with 300 bytes held it's empty, while for version 1 it covers
  // 216 to 291, which must be zero.
  EXPECT_TRUE(std::all_of(read->block.begin() + held, read->block.begin() + std::max<std::size_t>(held, 292),
                          [](std::uint8_t b) { return b == 0; }));
  expect_default_extended(read->block);
}

// The lengths lie on both sides of each limit. Version 1 takes 216 or exactly 292, version 2 only
// 292, and version 3 anything from 292 to 402. Version9 has no data at all, so the version must be
// judged before the length. The names become test names and need to stay unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadScheme,
    ::testing::Values(ReadCase{"V1Short", 1, 215, SchemeFileError::cut_short}, ReadCase{"V1", 1, 216, {}},
                      ReadCase{"V1OneMore", 1, 217, SchemeFileError::left_over},
                      ReadCase{"V1OfVersion2Length", 1, 292, {}},
                      ReadCase{"V1Longer", 1, 293, SchemeFileError::left_over},
                      ReadCase{"V2Short", 2, 291, SchemeFileError::cut_short}, ReadCase{"V2", 2, 292, {}},
                      ReadCase{"V2OneMore", 2, 293, SchemeFileError::left_over},
                      ReadCase{"V3Short", 3, 291, SchemeFileError::cut_short},
                      ReadCase{"V3NoExtended", 3, 292, {}}, ReadCase{"V3Part", 3, 300, {}},
                      ReadCase{"V3Whole", 3, 402, {}},
                      ReadCase{"V3OneMore", 3, 403, SchemeFileError::left_over},
                      ReadCase{"Version0", 0, 292, SchemeFileError::bad_version},
                      ReadCase{"Version4", 4, 292, SchemeFileError::bad_version},
                      ReadCase{"Version9", 9, 0, SchemeFileError::bad_version}),
    [](const auto& info) { return info.param.name; });

TEST(ReadScheme, RefusesWhatIsNoSchemeFile) {
  const auto file = scheme_file(2, scheme_body(292, 1));
  // Four bytes are one short of the header, so this fails before the signature is compared; the
  // changed fourth byte below then has a full-length file behind it.
  EXPECT_EQ(read_scheme(pvr::utils::ByteView(file).first(4), false).error(), SchemeFileError::too_short);
  auto other = file;
  other[3] = std::byte{'N'};
  EXPECT_EQ(read_scheme(other, false).error(), SchemeFileError::not_scheme);
}

TEST(ReadScheme, ChecksExtendedOptionsEvenOfAShortFile) {
  std::vector<std::uint8_t> body = scheme_body(216, 3);
  // Keeps 35 extended bytes, offsets 0 to 34, which makes the byte under test the last one in the
  // file. That field takes 0 or 255 and nothing between, so 7 is refused and 255 passes.
  body.resize(kExtendedAt + 35, 0);
  std::copy_n(default_extended_options().begin(), 35, body.begin() + kExtendedAt);
  body[kExtendedAt + 34] = 7;
  EXPECT_EQ(read_scheme(scheme_file(3, body), false).error(), SchemeFileError::out_of_range);
  body[kExtendedAt + 34] = 255;
  ASSERT_TRUE(read_scheme(scheme_file(3, body), false).has_value());
  // A file too short for the weapons but with an out-of-range byte among
  // them is still refused for the range: the check comes first.
  std::vector<std::uint8_t> short_body(100, 0);
  // A body of 100 bytes ends well before the extended options, so there is no extended byte to
  // judge and the length decides the error.
  EXPECT_EQ(read_scheme(scheme_file(3, short_body), false).error(), SchemeFileError::cut_short);
}

TEST(ExtendedOptions, SeventyThreeFieldsCoverTheBytesWithValidDefaults) {
  const auto fields = extended_fields();
  ASSERT_EQ(fields.size(), 73U);
  std::size_t next = 0;
  for (const ExtendedField& f : fields) {
    // Each field must start where the one before it ended, so a gap, an overlap or a row out of
    // order fails here. The final sum must then be the full 110 bytes.
    EXPECT_EQ(f.offset, next);
    EXPECT_TRUE(f.width == 1 || f.width == 2 || f.width == 4);
    next = f.offset + f.width;
  }
  EXPECT_EQ(next, kExtendedSize);
  EXPECT_EQ(check_extended_ranges(default_extended_options()), std::nullopt);
  expect_default_extended(default_block());
}

TEST(ExtendedOptions, DefaultBlockByteForByte) {
  // The 110 default bytes, ten to a row, as the fields' defaults lay them
  // out little-endian.
  constexpr std::uint8_t kExpected[kExtendedSize] = {
      0x00, 0x00, 0x00, 0x00, 0x00, 0x64, 0x00, 0x0F, 0x70, 0x3D,  // 0
      0x00, 0x00, 0xC2, 0xF5, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00,  // 10
      0xFF, 0x05, 0x00, 0x01, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00,  // 20
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x80,  // 30
      0x80, 0x01, 0x00, 0x00, 0x00, 0x80, 0x00, 0x32, 0x33, 0x1E,  // 40
      0xC8, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x10, 0x00,  // 50
      0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x01, 0x00, 0x80, 0x80,  // 60
      0x01, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,  // 70
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 80
      0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 90
      0x00, 0x80, 0x00, 0x00, 0x01, 0x00, 0x07, 0x00, 0x00, 0x01,  // 100
  };
  const auto defaults = default_extended_options();
  // Catches a wrong default or a shifted field that the spot checks don't reach. For instance, the
  // two-byte field at 47 has 32 33 there, which is 0x3332 or 13106.
  for (std::size_t k = 0; k < kExtendedSize; ++k) EXPECT_EQ(defaults[k], kExpected[k]) << "offset " << k;
}

struct FieldCase {
  std::uint8_t offset;
  std::uint32_t value;  // written little-endian over the field's width
  bool passes;
};

// Writes the value over one field of the default extended bytes and checks
// the whole: nothing fails, or that field does.
void expect_check(const FieldCase& c) {
  // Works on a copy in which every other field keeps a valid default, so a reported offset can
  // only come from the field that was changed.
  auto extended = std::vector<std::uint8_t>(default_extended_options().begin(), default_extended_options().end());
  const auto field = std::ranges::find(extended_fields(), c.offset, &ExtendedField::offset);
  // An offset inside a field instead of at its start finds nothing; stopping here prevents field
  // from being dereferenced at the end of the table.
  ASSERT_NE(field, extended_fields().end()) << "offset " << int{c.offset};
  // Writes just as many bytes as the field has and drops the rest of the value: 0xFFFFFFFF becomes
  // 0xFF in a one-byte field and 0xFFFF in a two-byte one.
  for (std::size_t i = 0; i < field->width; ++i) extended[c.offset + i] = static_cast<std::uint8_t>(c.value >> (8 * i));
  const auto failed = check_extended_ranges(extended);
  if (c.passes) {
    EXPECT_EQ(failed, std::nullopt) << "offset " << int{c.offset} << " value " << c.value;
  } else {
    EXPECT_EQ(failed, c.offset) << "offset " << int{c.offset} << " value " << c.value;
  }
}

TEST(ExtendedOptions, EachCheckKindAtItsEdges) {
  // Signed fields are given as their bit patterns. At 73, 0xFF is -1 and passes while 0xFE is -2
  // and fails; at 91 the limits are plus and minus 0x40000000, so 0xC0000000 is the lowest value
  // allowed.
  const FieldCase cases[] = {
      {0, 1, false},          {8, 0, false},          {8, 13107200, true},    {8, 13107201, false},
      {12, 167117, false},    {18, 1, true},          {18, 2, false},         {25, 3, true},
      {25, 4, false},         {34, 255, true},        {34, 7, false},         {34, 1, false},
      {38, 128, true},        {38, 1, true},          {38, 2, false},         {49, 0, false},
      {50, 0, false},         {52, 0x7FFFFFFF, true}, {52, 0x80000000, false}, {64, 4095, false},
      {64, 8388608, true},    {73, 0xFF, true},       {73, 0xFE, false},      {73, 2, false},
      {91, 0xC0000000, true}, {91, 0xBFFFFFFF, false}, {91, 0x40000001, false}, {104, 0xFF, true},
      {104, 3, false},        {106, 0, false},        {106, 8, false},        {109, 0, true},
      {4, 0xFF, true},
  };
  for (const FieldCase& c : cases) expect_check(c);
  // Too few bytes fail at the first field that doesn't fit.
  EXPECT_EQ(check_extended_ranges(default_extended_options().first(50)), 50);
}

TEST(ExtendedOptions, EveryFieldHasItsCheck) {
  // The fields by check, each with values its check takes and refuses.
  struct Group {
    std::vector<std::uint8_t> offsets;
    std::vector<std::pair<std::uint32_t, bool>> values;
  };
  // These groups name 66 of the 73 fields. The other seven, at 0, 8, 64, 73, 91, 104 and 106, have
  // their edges in the test before. A new or moved field needs an entry in one of the two, as
  // nothing here counts them.
  const Group groups[] = {
      {{4, 5, 7, 16, 17, 20, 21, 24, 47, 95, 109}, {{0, true}, {0xFFFFFFFF, true}, {0x80, true}}},
      {{18, 19, 23, 27, 28, 29, 30, 31, 32, 35, 37, 41, 42, 43, 44, 46, 70, 71, 72, 75, 84, 89, 96, 97, 98, 99, 100,
        102, 103, 107, 108},
       {{0, true}, {1, true}, {2, false}, {128, false}, {255, false}}},
      {{38, 39, 40, 45, 68, 69, 101}, {{0, true}, {1, true}, {128, true}, {2, false}, {129, false}}},
      {{34}, {{0, true}, {255, true}, {1, false}, {254, false}}},
      {{25, 26, 90}, {{0, true}, {3, true}, {4, false}}},
      {{33, 36, 74}, {{0, true}, {2, true}, {3, false}}},
      {{52, 56, 60}, {{0, true}, {0x7FFFFFFF, true}, {0x80000000, false}}},
      {{76, 85}, {{0, true}, {65536, true}, {65537, false}}},
      {{80}, {{0, true}, {16384, true}, {16385, false}}},
      {{105}, {{0, true}, {5, true}, {6, false}}},
      {{12}, {{0, true}, {167116, true}, {167117, false}}},
      {{49}, {{1, true}, {255, true}, {0, false}}},
      {{50}, {{1, true}, {65535, true}, {0, false}}},
  };
  for (const Group& group : groups) {
    for (std::uint8_t offset : group.offsets) {
      for (auto [value, passes] : group.values) expect_check({offset, value, passes});
    }
  }
}

TEST(ExtendedOptions, SignedFieldsReadSignExtended) {
  std::vector<std::uint8_t> extended(kExtendedSize, 0);
  extended[5] = 0x9C;
  extended[6] = 0xFF;
  extended[73] = 0xFF;
  const auto field_at = [](std::uint8_t offset) { return *std::ranges::find(extended_fields(), offset, &ExtendedField::offset); };
  // Bytes 9C FF form 0xFF9C, which is -100 in a signed two-byte field. The field at 8 is the
  // contrast: its top byte is 0xFF as well, but the value stays 0xFF0000FF.
  EXPECT_EQ(read_extended_field(extended, field_at(5)), -100);
  EXPECT_EQ(read_extended_field(extended, field_at(73)), -1);
  extended[8] = 0xFF;
  extended[11] = 0xFF;
  EXPECT_EQ(read_extended_field(extended, field_at(8)), 0xFF0000FF);
}

TEST(WriteScheme, ChoosesTheOldestVersionThatHoldsTheBlock) {
  SchemeBlock block = default_block();
  const auto body = scheme_body(216, 11);
  std::copy(body.begin(), body.end(), block.begin());
  // This byte doesn't make the writer choose version 2, so the file stays at 5 + 216 = 221 bytes
  // and the value is lost on writing.
  block[kSuperWeaponsAt + 1] = 3;  // a super weapon's power byte alone
  EXPECT_EQ(write_scheme(block)->size(), 221U);
  EXPECT_EQ(scheme_file_version(block).version, 1);

  SchemeBlock v2 = block;
  // The delay byte of the last super weapon does need version 2, which adds the 19 four-byte
  // records: 5 + 216 + 76 = 297.
  v2[kSuperWeaponsAt + 4 * 18 + 2] = 1;  // Armageddon's delay
  EXPECT_EQ(scheme_file_version(v2).version, 2);
  EXPECT_EQ(write_scheme(v2)->size(), 297U);

  SchemeBlock v3 = block;
  // Extended bytes are written up to the last one that differs from its default. Offset 109 is the
  // final byte, with default 1, so changing it forces all 110 out.
  v3[E(109)] = 0;
  EXPECT_EQ(scheme_file_version(v3).version, 3);
  EXPECT_EQ(scheme_file_version(v3).extended_length, 110U);
  EXPECT_EQ(write_scheme(v3)->size(), 5U + 402U);

  SchemeBlock v3_short = block;
  // Here the last difference is at offset 4, so five extended bytes are enough and the body is 292
  // + 5 = 297. The reader restores the others from the defaults, which is why this short form
  // still reads back equal below.
  v3_short[E(4)] = 9;
  EXPECT_EQ(scheme_file_version(v3_short).extended_length, 5U);
  const auto bytes = write_scheme(v3_short);
  ASSERT_EQ(bytes->size(), 5U + 297U);
  EXPECT_EQ(std::to_integer<int>((*bytes)[4]), 3);
  SchemeBlock v1_back = block;
  // The expected block differs from the written one in this byte alone.
  v1_back[kSuperWeaponsAt + 1] = 0;  // version 1 doesn't hold the super weapons
  EXPECT_EQ(read_scheme(*write_scheme(block), false)->block, v1_back);
  for (const SchemeBlock& b : {v2, v3, v3_short}) {
    const auto back = read_scheme(*write_scheme(b), false);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->block, b);
  }
}

TEST(WriteScheme, RefusesABlockItsReaderWouldRefuse) {
  SchemeBlock block = default_block();
  block[E(0)] = 1;
  EXPECT_EQ(write_scheme(block).error(), SchemeFileError::out_of_range);
  // Puts the first field right again, so that the second refusal can only come from offset 34.
  block[E(0)] = 0;
  block[E(34)] = 7;
  EXPECT_EQ(write_scheme(block).error(), SchemeFileError::out_of_range);
}

TEST(WeaponIds, SlotsGiveTheSimulationsIds) {
  EXPECT_EQ(standard_weapon_id(0), 1);
  // The ids don't follow slot order, so they have to come from the lookup and can't be computed
  // from the slot. Both functions throw for the first index past their end, 45 and 19.
  EXPECT_EQ(standard_weapon_id(5), 48);
  EXPECT_EQ(standard_weapon_id(44), 67);
  EXPECT_EQ(super_weapon_id(0), 60);
  EXPECT_EQ(super_weapon_id(18), 56);
  EXPECT_THROW(standard_weapon_id(45), std::out_of_range);
  EXPECT_THROW(super_weapon_id(19), std::out_of_range);
}

TEST(GameVersionEra, TableRowsAndCycle) {
  ASSERT_EQ(game_version_era.size(), 501U);
  // The table is indexed by version code, 0 to 500, with era 0 for codes that have none. Of the
  // 280 codes with an era, 100 are below 232 and the other 180 from there on. The two counts catch
  // a shifted or lost row that the spot checks miss.
  EXPECT_EQ(std::ranges::count_if(game_version_era.begin(), game_version_era.begin() + 232,
                                  [](std::uint8_t e) { return e != 0; }),
            100);
  EXPECT_EQ(std::ranges::count_if(game_version_era, [](std::uint8_t e) { return e != 0; }), 280);
  const std::pair<int, int> rows[] = {{0, 0},    {13, 1},   {11, 2},   {12, 3},   {15, 4},   {73, 5},  {102, 6},
                                      {122, 7},  {225, 8},  {39, 10},  {40, 11},  {65, 12},  {69, 13}, {75, 14},
                                      {104, 15}, {124, 16}, {227, 17}, {226, 19}, {99, 20},  {228, 21}, {229, 22},
                                      {232, 9},  {233, 19}, {234, 18}, {235, 21}, {236, 22}, {237, 0}, {238, 0},
                                      {298, 21}, {300, 0}, {481, 22}, {482, 0},  {500, 0},  {14, 0}};
  for (auto [version, era] : rows) EXPECT_EQ(game_version_era[version], era) << version;
  // Levels don't rise with the era number: eras 5, 11 and 14 share level 5, era 6 shares level 6
  // with 15, and eras 10 and 19 are back at 0. Comparing era numbers directly would give the wrong
  // order.
  const std::pair<int, int> levels[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 5}, {11, 5}, {14, 5},
                                        {6, 6}, {15, 6}, {16, 7}, {17, 8}, {9, 9}, {18, 9}, {10, 0}, {19, 0}};
  for (auto [era, level] : levels) EXPECT_EQ(era_level(static_cast<std::uint8_t>(era)), level) << era;
}

TEST(LegacyConversion, NothingToConvertLeavesTheBlock) {
  SchemeBlock block = default_block();
  // P gives the fourth byte of a slot, so 3 less is the first byte of the same record.
  block[P(45) - 3] = 4;  // ammunition bytes are not legacy settings
  const SchemeBlock before = block;
  EXPECT_FALSE(convert_legacy_settings(block));
  EXPECT_EQ(block, before);
  // A version code whose era has no preset converts nothing either.
  block[P(55)] = 13;  // era 1
  // False means nothing was changed, although a version code was present; code 13 maps to era 1 in
  // the table.
  EXPECT_FALSE(convert_legacy_settings(block));
}

TEST(LegacyConversion, CrateBytesMoveIntoExtendedOptions) {
  SchemeBlock block = default_block();
  block[P(46)] = 255;
  block[P(47)] = 3;
  block[P(49)] = 0x3F;
  block[P(50)] = 7;
  block[P(53)] = 9;
  block[P(54)] = 4;
  block[P(56)] = 100;
  block[P(57)] = 0xFF;
  block[P(58)] = 0x03;
  block[P(59)] = 153;
  block[P(60)] = 255;
  block[P(61)] = 1;
  block[P(62)] = 10;
  block[P(63)] = 255;
  ASSERT_TRUE(convert_legacy_settings(block));
  // 255 is this option's default, and a setting of 255 becomes 254, so the converted value remains
  // distinct from the default. Lower settings carry over as they are, such as the 9 in the version
  // code test.
  EXPECT_EQ(block[E(16)], 254);
  EXPECT_EQ(u32_at(block, E(56)), 3U * 65536);
  // Several settings pack one option per bit. Offset 38 shows that conversion overwrites a default
  // that isn't zero: it starts at 128 and must end at 1.
  for (std::size_t k : {44, 29, 27, 100, 98, 38, 96, 97, 43, 42, 18, 31, 99}) EXPECT_EQ(block[E(k)], 1) << k;
  // This option's default is 1, so the 0 is a result of the conversion and not a byte left
  // untouched.
  EXPECT_EQ(block[E(41)], 0);
  EXPECT_EQ(block[E(105)], 2);
  // The setting 7 is scaled by 100 into a two-byte field, whose default is 200.
  EXPECT_EQ(block[E(50)] | block[E(51)] << 8, 700);
  EXPECT_EQ(block[E(21)] | block[E(22)] << 8, 9);
  EXPECT_EQ(block[E(95)], 4);
  EXPECT_EQ(u32_at(block, E(12)), 65536U);
  EXPECT_EQ(u32_at(block, E(80)), 6553U);
  EXPECT_EQ(block[E(84)], 1);
  EXPECT_EQ(u32_at(block, E(85)), 65536U);
  EXPECT_EQ(block[E(89)], 1);
  EXPECT_EQ(block[E(90)], 1);
  EXPECT_EQ(u32_at(block, E(91)), 54613U);
  EXPECT_EQ(u32_at(block, E(76)), 65536U);
  // The crate bytes are cleared; slot 58 keeps all but its bit 0.
  for (std::size_t slot : {46, 57, 47, 49, 50, 62, 63, 59, 60, 61, 53, 56, 54}) EXPECT_EQ(block[P(slot)], 0) << slot;
  // Only bit 0 of 0x03 is a setting here, so bit 1 must survive as 0x02.
  EXPECT_EQ(block[P(58)], 0x02);
}

TEST(LegacyConversion, WindByteForms) {
  // One byte yields both the kind at offset 90 and a signed 32-bit value at 91. The plain 10 gives
  // 54613, which is 10/12 of 65536 rounded down; the other three take the remaining forms, two of
  // them negative.
  const std::tuple<std::uint8_t, std::uint8_t, std::int32_t> cases[] = {
      {10, 1, 54613}, {0x50, 1, -256683}, {0xE3, 3, -22806528}, {0x85, 2, 40960}};
  for (auto [p62, kind, value] : cases) {
    SchemeBlock block = default_block();
    block[P(62)] = p62;
    ASSERT_TRUE(convert_legacy_settings(block));
    EXPECT_EQ(block[E(90)], kind) << int{p62};
    EXPECT_EQ(static_cast<std::int32_t>(u32_at(block, E(91))), value) << int{p62};
  }
}

TEST(LegacyConversion, VersionCodesApplyTheirErasPresets) {
  SchemeBlock block = default_block();
  // The version code is split over two bytes, slot 45 the high one and slot 55 the low one, so
  // this makes 0 * 256 + 40 = 40.
  block[P(45)] = 0;
  block[P(55)] = 40;  // era 11
  block[P(46)] = 9;   // also a setting, kept through the preset
  // Reads a file made from the block before the block itself is converted in place; after the next
  // line the version code would be gone.
  ASSERT_TRUE(read_scheme(scheme_file(2, std::span(block).first(292)), true).has_value());
  ASSERT_TRUE(convert_legacy_settings(block));
  EXPECT_EQ(block[E(33)], 2);
  EXPECT_EQ(block[E(34)], 255);
  EXPECT_EQ(block[E(32)], 1);
  EXPECT_EQ(block[E(16)], 9);
  for (std::size_t k : {35, 36, 37, 73, 30, 68}) EXPECT_EQ(block[E(k)], 1) << k;
  EXPECT_EQ(block[E(46)], 1);
  // Both halves of the code are cleared once its preset is applied, so a second conversion
  // wouldn't find it again.
  EXPECT_EQ(block[P(45)], 0);
  EXPECT_EQ(block[P(55)], 0);

  // Era 15 runs the whole chain 15, 14, 13, 12, 11, 10.
  SchemeBlock chain = default_block();
  chain[P(55)] = 88;
  ASSERT_TRUE(convert_legacy_settings(chain));
  EXPECT_EQ(chain[E(46)], 1);
  // The three values here replace defaults of 2097152, 1048576 and 327680, so each is proof of a
  // preset having run.
  EXPECT_EQ(u32_at(chain, E(52)), 0U);
  EXPECT_EQ(u32_at(chain, E(56)), 2097152U);
  EXPECT_EQ(u32_at(chain, E(60)), 655360U);
  EXPECT_EQ(chain[E(27)], 1);
  EXPECT_EQ(chain[E(29)], 1);
  EXPECT_EQ(chain[E(33)], 2);
  EXPECT_EQ(chain[E(32)], 1);
  // A converted block must still pass the range check, since write_scheme refuses one that
  // doesn't.
  EXPECT_EQ(check_extended_ranges(std::span(chain).subspan(kExtendedAt)), std::nullopt);

  // Era 19 (version 25), a version code above 300 (256 + 45 = 301) and era 21.
  SchemeBlock e19 = default_block();
  e19[P(55)] = 25;
  ASSERT_TRUE(convert_legacy_settings(e19));
  EXPECT_EQ(u32_at(e19, E(64)), 98304U);
  SchemeBlock high = default_block();
  high[P(45)] = 1;
  high[P(55)] = 45;
  // Code 301 converts nothing, and its bytes stay in the block, unlike those of a code whose
  // preset was applied.
  EXPECT_FALSE(convert_legacy_settings(high));
  EXPECT_EQ(high[P(45)], 1);
  SchemeBlock e21 = default_block();
  e21[P(45)] = 1;
  e21[P(55)] = 42;  // 298: era 21
  ASSERT_TRUE(convert_legacy_settings(e21));
  EXPECT_EQ(e21[E(25)], 1);
  EXPECT_EQ(e21[E(26)], 1);
  EXPECT_EQ(e21[E(30)], 1);
  EXPECT_EQ(e21[P(45)], 0);
}

TEST(LegacyConversion, ReadingConvertsOnlyWhenAsked) {
  SchemeBlock block = default_block();
  block[P(63)] = 255;
  // Only the first 292 bytes go into the file, so the extended options in both reads are the
  // reader's defaults, and the value at offset 76 can only come from the conversion.
  const auto file = scheme_file(2, std::span(block).first(292));
  EXPECT_EQ(read_scheme(file, false)->block[P(63)], 255);
  const auto converted = read_scheme(file, true);
  EXPECT_EQ(converted->block[P(63)], 0);
  EXPECT_EQ(u32_at(converted->block, E(76)), 65536U);
}

}  // namespace
}  // namespace pvr::assets
