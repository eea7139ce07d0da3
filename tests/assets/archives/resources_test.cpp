/// @file resources_test.cpp The resource walker on written PE32 and PE32+
/// files, found resources and every way a file is refused.
#include "assets/archives/resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "support/pe_writer.h"

namespace pvr::assets {
namespace {

using pvr::test::PeImage;
using pvr::test::PeResource;
using pvr::utils::Bytes;
using pvr::utils::store_u16;
using pvr::utils::store_u32;

std::string text_from(pvr::utils::ByteView bytes) { return std::string(pvr::utils::text_of(bytes)); }

// bytes_of(s) is called once for each end of the range; both views look at the same characters, so
// the iterators belong together. A literal arrives through std::string_view without its closing
// zero: "default" gives 7 bytes.
Bytes data(std::string_view s) { return Bytes(pvr::utils::bytes_of(s).begin(), pvr::utils::bytes_of(s).end()); }

// The fields are type number, type name, resource number, language and bytes; an empty name makes
// the type a numbered one. The damage cases below depend on the order: they follow the first entry
// of the tables and expect to meet "SCHEMES" there. Type 2 number 7 exists in two languages, 0x407
// before 0x409.
std::vector<PeResource> sample_resources() {
  return {
      {0, "SCHEMES", 10051, 0x409, data("beginner")},
      {0, "SCHEMES", 10052, 0x409, data("default")},
      {16, "", 1, 0x409, data("version")},
      {2, "", 7, 0x407, data("german")},
      {2, "", 7, 0x409, data("english")},
  };
}

// The parameter becomes the second argument of write_pe: true writes a PE32+ file, false a PE32
// one. The two forms have optional headers of different length, so the directory table sits at a
// different offset in each.
class FoundResources : public ::testing::TestWithParam<bool> {};

TEST_P(FoundResources, FindsNamedAndNumberedTypesWithFirstLanguage) {
  const auto resources = sample_resources();
  // The image has to outlive what exe_resource returns, since the results are views into
  // image.bytes.
  const PeImage image = pvr::test::write_pe(resources, GetParam());
  const auto scheme = exe_resource(image.bytes, "schemes", 10052);
  ASSERT_TRUE(scheme.has_value());
  EXPECT_EQ(text_from(*scheme), "default");
  // The view lies inside the given bytes: no copy is made.
  EXPECT_GE(scheme->data(), image.bytes.data());
  EXPECT_LE(scheme->data() + scheme->size(), image.bytes.data() + image.bytes.size());
  EXPECT_EQ(text_from(*exe_resource(image.bytes, "SCHEMES", 10051)), "beginner");
  EXPECT_EQ(text_from(*exe_resource(image.bytes, 16, 1)), "version");
  // The lookup is given no language. Both entries match type 2 and number 7, and 0x407 comes
  // first, so the answer is "german".
  EXPECT_EQ(text_from(*exe_resource(image.bytes, 2, 7)), "german");
}

TEST_P(FoundResources, MissingTypeOrNumberIsNotFound) {
  const PeImage image = pvr::test::write_pe(sample_resources(), GetParam());
  EXPECT_EQ(exe_resource(image.bytes, "SCHEMES", 1).error(), ResourceError::not_found);
  // A stored name that merely begins with the wanted text is no match, so the comparison has to
  // cover the full length.
  EXPECT_EQ(exe_resource(image.bytes, "SCHEME", 10051).error(), ResourceError::not_found);
  EXPECT_EQ(exe_resource(image.bytes, 3, 1).error(), ResourceError::not_found);
  // Type 16 exists but holds number 1 alone, so this lookup fails one level deeper than the one
  // for type 3 and must give the same error.
  EXPECT_EQ(exe_resource(image.bytes, 16, 2).error(), ResourceError::not_found);
}

INSTANTIATE_TEST_SUITE_P(BothForms, FoundResources, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Pe32Plus" : "Pe32"; });

TEST(Resources, NameWithUnitAbove7FNeverMatches) {
  // The stored name "SCHEMES" with its 'E' turned into U+00C9 (which folds to
  // nothing): neither the plain nor a Latin-1 spelling finds it.
  PeImage image = pvr::test::write_pe(sample_resources());
  // Resource names are stored as UTF-16, so a zero byte follows each letter. The length 14 is
  // spelled out because a view built from the literal alone would end at the first zero, after one
  // character.
  const auto stored = std::string_view("S\0C\0H\0E\0M\0E\0S\0", 14);
  auto at = std::search(image.bytes.begin(), image.bytes.end(), pvr::utils::bytes_of(stored).begin(),
                        pvr::utils::bytes_of(stored).end());
  // Without a match the iterator is the end of the buffer and the store below would write past it,
  // so the test has to stop here.
  ASSERT_NE(at, image.bytes.end());
  // S, C and H take bytes 0 to 5, so byte 6 starts the first 'E'. The 16-bit store turns 45 00
  // into C9 00.
  store_u16(image.bytes, static_cast<std::size_t>(at - image.bytes.begin()) + 6, 0xC9);
  EXPECT_EQ(exe_resource(image.bytes, "SCHEMES", 10051).error(), ResourceError::not_found);
  // The escape ends at 'M', which is no hex digit, so the key has seven characters with the byte
  // 0xC9 as the fourth.
  EXPECT_EQ(exe_resource(image.bytes, "SCH\xC9MES", 10051).error(), ResourceError::not_found);
}

// One way to spoil a written file. The name becomes part of the test's name, so it must be unique
// and free of spaces and punctuation; apply changes the image in place before the lookup.
struct Damage {
  std::string name;
  std::function<void(PeImage&)> apply;
  ResourceError expected;
};

class DamagedFiles : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedFiles, GiveTheirError) {
  // The image is built anew for each case, so a case may overwrite or cut it without affecting
  // another.
  PeImage image = pvr::test::write_pe(sample_resources());
  GetParam().apply(image);
  const auto found = exe_resource(image.bytes, "SCHEMES", 10051);
  ASSERT_FALSE(found.has_value());
  EXPECT_EQ(found.error(), GetParam().expected);
}

// resize would pad with zeros if the size were above the present one, so callers have to give a
// size inside the file.
void cut(PeImage& image, std::size_t size) { image.bytes.resize(size); }
// Offsets stored in the resource tables count from the start of the resource area; this turns one
// into an index into image.bytes.
std::size_t area(const PeImage& image, std::size_t offset) { return image.resource_offset + offset; }

// The file header starts 4 bytes after pe_offset and the optional header 24 bytes after it. The
// directory entries follow their 4-byte count, 8 bytes apiece, so the third one, for resources,
// has its address at +20 and its size at +24. A size of 14 is too small for the root table's
// 16-byte header, whose counts end at byte 16. The first root entry has its name at 16 and its
// target at 20.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedFiles,
    ::testing::Values(
        Damage{"OneByte", [](PeImage& i) { cut(i, 1); }, ResourceError::not_pe},
        Damage{"NoMz", [](PeImage& i) { store_u16(i.bytes, 0, 0x4D5A); }, ResourceError::not_pe},
        Damage{"MzOnly", [](PeImage& i) { cut(i, 2); }, ResourceError::cut_short},
        Damage{"PeOffsetPastEnd", [](PeImage& i) { store_u32(i.bytes, 0x3C, 0x10000); }, ResourceError::cut_short},
        Damage{"NoPeSignature", [](PeImage& i) { store_u32(i.bytes, 0x3C, 0x40); }, ResourceError::not_pe},
        Damage{"SignatureCut", [](PeImage& i) { cut(i, i.pe_offset + 3); }, ResourceError::not_pe},
        Damage{"FileHeaderCut", [](PeImage& i) { cut(i, i.pe_offset + 10); }, ResourceError::cut_short},
        Damage{"MagicCut", [](PeImage& i) { cut(i, i.pe_offset + 25); }, ResourceError::cut_short},
        Damage{"Magic107", [](PeImage& i) { store_u16(i.bytes, i.pe_offset + 24, 0x107); },
               ResourceError::unknown_optional_header},
        Damage{"CountCut", [](PeImage& i) { cut(i, i.directory_count_offset + 2); }, ResourceError::cut_short},
        Damage{"TwoDirectories", [](PeImage& i) { store_u32(i.bytes, i.directory_count_offset, 2); },
               ResourceError::no_resources},
        Damage{"TableSizeCut", [](PeImage& i) { cut(i, i.directory_count_offset + 26); }, ResourceError::cut_short},
        Damage{"SectionHeaderPastEnd", [](PeImage& i) { store_u16(i.bytes, i.pe_offset + 6, 60000); },
               ResourceError::cut_short},
        Damage{"TableSizeZero", [](PeImage& i) { store_u32(i.bytes, i.directory_count_offset + 24, 0); },
               ResourceError::no_resources},
        Damage{"TableUnmapped", [](PeImage& i) { store_u32(i.bytes, i.directory_count_offset + 20, 0x9000); },
               ResourceError::no_resources},
        Damage{"SectionCutOff", [](PeImage& i) { cut(i, i.resource_offset + 8); }, ResourceError::no_resources},
        Damage{"RootCountsOutside", [](PeImage& i) { store_u32(i.bytes, i.directory_count_offset + 24, 14); },
               ResourceError::bad_directory},
        Damage{"TypeTargetIsLeaf",
               [](PeImage& i) { store_u32(i.bytes, area(i, 16 + 4), pvr::utils::get_u32(i.bytes, area(i, 20)) & 0xFFFF); },
               ResourceError::bad_directory},
        Damage{"NamedEntryWithoutTopBit", [](PeImage& i) { store_u32(i.bytes, area(i, 16), 5); },
               ResourceError::bad_directory},
        Damage{"NameOutsideArea", [](PeImage& i) { store_u32(i.bytes, area(i, 16), 0x8000FFF0U); },
               ResourceError::bad_directory},
        Damage{"NoLanguageEntry",
               [](PeImage& i) {
                 // The id table of the first type's first id.
                 const std::uint32_t type_table = pvr::utils::get_u32(i.bytes, area(i, 20)) & 0x7FFFFFFF;
                 // A table is a 16-byte header followed by 8-byte entries, so +20 is the first
                 // entry's target. Its top bit marks a further table and is masked off to leave
                 // the offset.
                 const std::uint32_t id_table = pvr::utils::get_u32(i.bytes, area(i, type_table + 20)) & 0x7FFFFFFF;
                 // The count of numbered entries is at +14 of the header. Languages are numbered,
                 // so zero leaves the table with none to take.
                 store_u16(i.bytes, area(i, id_table + 14), 0);
               },
               ResourceError::bad_directory},
        Damage{"LanguageTargetIsTable",
               [](PeImage& i) {
                 const std::uint32_t type_table = pvr::utils::get_u32(i.bytes, area(i, 20)) & 0x7FFFFFFF;
                 const std::uint32_t id_table = pvr::utils::get_u32(i.bytes, area(i, type_table + 20)) & 0x7FFFFFFF;
                 // At the language level the target must be a data entry; the set top bit declares
                 // it a table instead.
                 store_u32(i.bytes, area(i, id_table + 20), 0x80000000U);
               },
               ResourceError::bad_directory},
        Damage{"DataEntryOutsideArea",
               [](PeImage& i) {
                 const std::uint32_t type_table = pvr::utils::get_u32(i.bytes, area(i, 20)) & 0x7FFFFFFF;
                 const std::uint32_t id_table = pvr::utils::get_u32(i.bytes, area(i, type_table + 20)) & 0x7FFFFFFF;
                 // A data entry takes 16 bytes and this offset leaves room for 4.
                 store_u32(i.bytes, area(i, id_table + 20), i.resource_size - 4);
               },
               ResourceError::bad_directory},
        Damage{"DataInVirtualTail",
               [](PeImage& i) {
                 // Raw data ends at the section's raw size; the section's
                 // virtual size is made larger, but that tail holds no bytes.
                 const std::uint32_t raw = pvr::utils::get_u32(i.bytes, i.section_table_offset + 16);
                 store_u32(i.bytes, i.section_table_offset + 8, raw + 0x1000);
                 // The data address now lies 16 bytes past the raw data yet inside the enlarged
                 // virtual size, so a check against the virtual size alone would let it through.
                 store_u32(i.bytes, i.data_entry_offsets[0], i.resource_rva + raw + 16);
               },
               ResourceError::data_outside_sections},
        Damage{"DataLongerThanSection",
               [](PeImage& i) { store_u32(i.bytes, i.data_entry_offsets[0] + 4, 0x10000); },
               ResourceError::data_outside_sections}),
    [](const auto& info) { return info.param.name; });

TEST(Resources, TypeKeyNotGivenTakesNothingByName) {
  // A key given with a number but no name looks among the numbered entries
  // only: the named "SCHEMES" type is never taken for number 0.
  const PeImage image = pvr::test::write_pe(sample_resources());
  // Number 10051 does exist under "SCHEMES", so not_found can come from the type key alone.
  EXPECT_EQ(exe_resource(image.bytes, ResourceKey{0, {}, true}, 10051).error(), ResourceError::not_found);
}

}  // namespace
}  // namespace pvr::assets
