/// @file builtin_schemes_test.cpp Built-in schemes and the version of a
/// written WA.exe, widening and described blocks, and the name tables.
#include "assets/schemes/builtin_schemes.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "assets/archives/resources.h"
#include "filesystem/game_folder.h"
#include "support/pe_writer.h"
#include "support/scheme_writer.h"
#include "support/temp_dir.h"

namespace pvr::assets {
namespace {

using pvr::test::builtin_scheme_resources;
using pvr::test::PeResource;
using pvr::test::scheme_body;

// Gives one resource list that serves both the scheme reads and exe_version. The scheme resources
// come first and in scheme order, so scheme n sits at index n - 1; tests that damage or remove one
// scheme rely on that. The version entry therefore has to be appended, not inserted at the front.
std::vector<PeResource> exe_resources() {
  auto resources = builtin_scheme_resources();
  resources.push_back({16, "", 1, 0x409, pvr::test::version_resource(3, 8, 1, 0)});
  return resources;
}

// Dereferences the result without checking it, so it suits only the undamaged resource list. Tests
// that expect a failure call builtin_schemes_of themselves and keep the error.
BuiltinSchemes fixture_schemes() { return *builtin_schemes_of(pvr::test::write_pe(exe_resources()).bytes); }

TEST(BuiltinSchemes, ReadsAllSeventeenFromTheProgram) {
  // The same resources are laid out in both image forms write_pe can produce, and the schemes and
  // version must come out alike from each.
  for (bool plus : {false, true}) {
    const auto image = pvr::test::write_pe(exe_resources(), plus);
    const auto schemes = builtin_schemes_of(image.bytes);
    ASSERT_TRUE(schemes.has_value());
    for (int n = 1; n <= 17; ++n) {
      // Schemes 5 and 17 are the two stored as version 2 with a 292-byte body; the other fifteen
      // are version 1 with 216. The comparison covers the whole file, header included, so a wrong
      // version byte fails as well as a wrong body.
      const auto expected = pvr::test::scheme_file(n == 5 || n == 17 ? 2 : 1,
                                                   scheme_body(n == 5 || n == 17 ? 292 : 216, n));
      EXPECT_EQ(schemes->schemes[n - 1], expected) << n;
    }
    EXPECT_EQ(exe_version(image.bytes), (ExeVersion{3, 8, 1, 0}));
  }
}

TEST(BuiltinSchemes, FirstFailingRowStopsTheRead) {
  auto resources = exe_resources();
  // An intact version 1 scheme is 5 header bytes plus 216, or 221, so a single extra byte is
  // enough to refuse it. Schemes 1 to 6 are still good, which is why the error must carry number
  // 7.
  resources[6].data.push_back(std::byte{0});  // scheme 7: 222 bytes
  auto failed = builtin_schemes_of(pvr::test::write_pe(resources).bytes);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().kind, BuiltinSchemesErrorKind::bad_scheme);
  EXPECT_EQ(failed.error().detail, 5);
  EXPECT_EQ(failed.error().scheme_number, 7);

  resources = exe_resources();
  // Nine good schemes precede the gap, so the read gets as far as number 10. A lookup failure puts
  // the ResourceError value into detail, unlike the bad_scheme case above.
  resources.erase(resources.begin() + 9);  // scheme 10 (resource 334) missing
  failed = builtin_schemes_of(pvr::test::write_pe(resources).bytes);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().kind, BuiltinSchemesErrorKind::lookup_failed);
  EXPECT_EQ(failed.error().detail, static_cast<std::uint8_t>(ResourceError::not_found));
  EXPECT_EQ(failed.error().scheme_number, 10);

  // Two bytes can't hold the image headers, so the very first lookup fails and the error names
  // scheme 1, not 0.
  failed = builtin_schemes_of(pvr::utils::make_bytes({'M', 'Z'}));
  EXPECT_EQ(failed.error().detail, static_cast<std::uint8_t>(ResourceError::cut_short));
  EXPECT_EQ(failed.error().scheme_number, 1);
}

TEST(BuiltinSchemes, CheckTakesOnlyTheTwoExactForms) {
  const auto v1 = pvr::test::scheme_file(1, scheme_body(216, 1));
  const auto v2 = pvr::test::scheme_file(2, scheme_body(292, 1));
  EXPECT_TRUE(check_builtin_scheme(v1));
  EXPECT_TRUE(check_builtin_scheme(v2));
  // Version and length have to match as a pair: 216 bytes are right for version 1 and 292 for
  // version 2, but version 2 with 216 is refused. Version 3 is refused even at a length version 2
  // would accept.
  EXPECT_FALSE(check_builtin_scheme(pvr::test::scheme_file(2, scheme_body(216, 1))));
  EXPECT_FALSE(check_builtin_scheme(pvr::test::scheme_file(3, scheme_body(292, 1))));
  // Five bytes are a complete header with no body behind it.
  EXPECT_FALSE(check_builtin_scheme(pvr::utils::ByteView(v1).first(5)));
  auto other = v1;
  other[0] = std::byte{'X'};
  EXPECT_FALSE(check_builtin_scheme(other));
}

TEST(BuiltinSchemes, FolderWithoutProgramIsKindTwo) {
  pvr::test::TempDir dir;
  const pvr::filesystem::GameFolder folder(dir.path());
  auto read = pvr::filesystem::read_builtin_schemes(folder);
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().kind, BuiltinSchemesErrorKind::no_wa_exe);
  EXPECT_EQ(read.error().detail, 5);
  // Scheme number 0 tells this failure from those of a scheme, whose numbers start at 1: no
  // resource was looked up yet.
  EXPECT_EQ(read.error().scheme_number, 0);
  // The mixed-case name must be found too, and by the same GameFolder object, which was made while
  // the folder was still empty. A listing taken once at construction would fail here.
  dir.write("wa.EXE", pvr::test::write_pe(exe_resources()).bytes);
  read = pvr::filesystem::read_builtin_schemes(folder);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->schemes, fixture_schemes().schemes);
}

TEST(BuiltinSchemeBlock, WidensWithUtilitiesKeptOnlyForFullWormage) {
  const BuiltinSchemes schemes = fixture_schemes();
  const auto block_1 = builtin_scheme_block(schemes, 1);
  const auto body_1 = scheme_body(216, 1);
  EXPECT_TRUE(std::equal(body_1.begin(), body_1.begin() + 192, block_1.begin()));
  // Scheme 1 has 216 body bytes, yet only the first 192 survive. The last 24 are zeroed together
  // with the 76 bytes up to 292 that a version 1 body doesn't have.
  EXPECT_TRUE(std::all_of(block_1.begin() + 192, block_1.begin() + 292, [](std::uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::equal(block_1.begin() + 292, block_1.end(), default_extended_options().begin()));

  const auto block_17 = builtin_scheme_block(schemes, 17);
  const auto body_17 = scheme_body(292, 17);
  EXPECT_TRUE(std::equal(body_17.begin(), body_17.begin() + 216, block_17.begin()));
  // Guards the comparison above: if the fixture's bytes 192 to 215 were all zero, keeping them and
  // clearing them would look the same.
  EXPECT_TRUE(std::any_of(block_17.begin() + 192, block_17.begin() + 216, [](std::uint8_t b) { return b != 0; }));

  const auto block_2 = builtin_scheme_block(schemes, 2);
  // Numbers outside 1 to 17 fall back to scheme 2 instead of failing. The pointer comparison
  // further down also shows that builtin_scheme_bytes refers to the bytes held in schemes, so that
  // object must outlive the result.
  EXPECT_EQ(builtin_scheme_block(schemes, 0), block_2);
  EXPECT_EQ(builtin_scheme_block(schemes, 18), block_2);
  EXPECT_EQ(builtin_scheme_bytes(schemes, -3).data(), schemes.schemes[1].data());
  // No schemes at all widen to zeros with the default extended options.
  const auto empty = builtin_scheme_block(BuiltinSchemes{}, 4);
  EXPECT_TRUE(std::all_of(empty.begin(), empty.begin() + 292, [](std::uint8_t b) { return b == 0; }));
}

TEST(DescribedSchemeBlock, BuiltinNumberVersionAndDescribedBytes) {
  const BuiltinSchemes schemes = fixture_schemes();
  std::vector<std::uint8_t> described(216, 0x02);
  const pvr::utils::ByteView view(reinterpret_cast<const std::byte*>(described.data()), described.size());

  auto block = described_scheme_block(schemes, 5, 1, view);
  auto expected = builtin_scheme_block(schemes, 5);
  // Only the first 216 bytes are replaced. Scheme 5 has a 292-byte body, so its bytes 216 to 291
  // must still show through behind the described ones.
  std::fill_n(expected.begin(), 216, 0x02);
  EXPECT_EQ(block, expected);

  SchemeBlock plain{};
  std::fill_n(plain.begin(), 216, 0x02);
  fill_default_extended(plain);
  EXPECT_EQ(described_scheme_block(schemes, std::nullopt, 1, view), plain);
  // A negative number counts as no built-in scheme and starts from zeros, whereas
  // builtin_scheme_block would turn it into scheme 2.
  EXPECT_EQ(described_scheme_block(schemes, -1, 1, view), plain);

  // Version 3 with a built-in number: the default extended block over it,
  // then the described bytes (here all 402 and more) over everything.
  std::vector<std::byte> whole(500, std::byte{0x07});
  // The described bytes are 98 longer than the 402-byte block; the surplus must be dropped, not
  // written past the end.
  block = described_scheme_block(schemes, 3, 3, whole);
  EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](std::uint8_t b) { return b == 0x07; }));
}

TEST(ExeVersion, RefusesWhatIsNoVersionBlock) {
  // Wraps the data as the image's only resource, so each refusal below comes from the version
  // block itself and not from the lookup.
  const auto with_version = [](pvr::utils::Bytes data) {
    return pvr::test::write_pe(std::vector<PeResource>{{16, "", 1, 0x409, std::move(data)}}).bytes;
  };
  auto good = pvr::test::version_resource(1, 2, 3, 4);
  EXPECT_EQ(exe_version(with_version(good)), (ExeVersion{1, 2, 3, 4}));
  auto wrong_letter = good;
  // The UTF-16 key VS_VERSION_INFO starts at byte 6, after three 16-bit header words. Its last
  // letter, index 14, is at 6 + 28 = 34, so a check that stopped short of the full key would miss
  // this change.
  wrong_letter[6 + 2 * 14] = std::byte{'P'};
  EXPECT_EQ(exe_version(with_version(wrong_letter)).error(), ExeVersionError::bad_version_resource);
  auto short_value = good;
  // The word at offset 2 is the value's length; the fixed version information takes 52 bytes, so
  // 51 is one too few.
  pvr::utils::store_u16(short_value, 2, 51);
  EXPECT_EQ(exe_version(with_version(short_value)).error(), ExeVersionError::bad_version_resource);
  auto no_terminator = good;
  // Fifteen two-byte letters from byte 6 end at 36, where the key's terminating zero belongs.
  no_terminator[36] = std::byte{'X'};
  EXPECT_EQ(exe_version(with_version(no_terminator)).error(), ExeVersionError::bad_version_resource);
  auto bad_signature = good;
  // The value is aligned to four bytes and so starts at 40, with its signature first.
  bad_signature[40] = std::byte{0};
  EXPECT_EQ(exe_version(with_version(bad_signature)).error(), ExeVersionError::bad_version_resource);
  auto cut = good;
  // The value runs from 40 to 40 + 52 = 92, so 91 bytes lack just its last one.
  cut.resize(91);
  EXPECT_EQ(exe_version(with_version(cut)).error(), ExeVersionError::bad_version_resource);
  // With no version resource present, the lookup's own error is passed on through
  // exe_version_error instead of bad_version_resource.
  EXPECT_EQ(exe_version(pvr::test::write_pe(builtin_scheme_resources()).bytes).error(),
            exe_version_error(ResourceError::not_found));
}

TEST(NameTables, CountsAndSpotRows) {
  ASSERT_EQ(builtin_scheme_table().size(), 17U);
  for (std::size_t i = 0; i < 17; ++i) EXPECT_EQ(builtin_scheme_table()[i].number, static_cast<int>(i + 1));
  EXPECT_EQ(builtin_scheme_row(14).key, "SCHM_SUDDENSINKING");
  EXPECT_EQ(builtin_scheme_row(14).resource_id, 10058);
  // An unknown number gives the row of scheme 2, the same fallback the scheme blocks use.
  EXPECT_EQ(builtin_scheme_row(99).number, 2);
  ASSERT_EQ(builtin_scheme_names().size(), 13U);
  EXPECT_EQ(builtin_scheme_name("SCHM_FULL"), "Full Wormage");
  EXPECT_EQ(builtin_scheme_name("SCHM_NONE"), std::nullopt);
  // Every place 1-13 names the row of the shown-names table at that place.
  for (const BuiltinSchemeRow& row : builtin_scheme_table()) {
    // Places count from 1, and 0 marks a row without a shown name, as there are 17 rows but 13
    // names. Without this test, place 0 would index before the first name.
    if (row.place != 0) {
      EXPECT_EQ(builtin_scheme_names()[row.place - 1].key, row.key);
    }
  }
  const auto maps = map_library_names();
  ASSERT_EQ(maps.size(), 52U);
  EXPECT_EQ(maps.front().name, "ArtClass");
  EXPECT_EQ(maps.back().name, "Wormore");
  EXPECT_EQ(maps[25].name, "MPSLogo");
  EXPECT_EQ(std::ranges::count(maps, 1U, &MapLibraryName::flag), 3);
  EXPECT_EQ(maps[43].name, "Tech");
  EXPECT_EQ(maps[43].flag, 1U);
  const auto themes = theme_names();
  ASSERT_EQ(themes.size(), 29U);
  EXPECT_EQ(themes[0], "-Beach");
  EXPECT_EQ(themes[7], "Construction");
  EXPECT_EQ(themes[28], "Urban");
}

}  // namespace
}  // namespace pvr::assets
