/// @file game_schemes_test.cpp The application's scheme source and a hosted
/// game's first settings.
#include "app/schemes/game_schemes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/standin_folder.h"
#include "support/temp_dir.h"

namespace pvr::app {
namespace {

// Builds the block expected of default_extended() without GameSchemes. The array starts zeroed, so
// any bytes past the end of the defaults stay 0, and the defaults must not be longer than
// kExtendedSize or the copy would run past the array.
std::array<std::uint8_t, assets::kExtendedSize> program_defaults() {
  std::array<std::uint8_t, assets::kExtendedSize> block{};
  const auto defaults = assets::default_extended_options();
  std::copy(defaults.begin(), defaults.end(), block.begin());
  return block;
}

TEST(GameSchemes, WithoutBuiltInSchemesNoneIsGivenButTheDefaultsAre) {
  const GameSchemes schemes;
  // The range goes past both ends: -1 is the number the settings use for no scheme, and 18 is
  // refused even when the built-ins are loaded.
  for (std::int32_t number = -1; number <= 18; ++number) EXPECT_EQ(schemes.builtin(number), std::nullopt) << number;
  EXPECT_EQ(schemes.default_extended(), program_defaults());
  const auto settings = initial_host_settings(schemes, 7);
  EXPECT_EQ(settings.scheme_number, -1);
  EXPECT_EQ(settings.scheme_block, assets::SchemeBlock{});
  EXPECT_EQ(settings.scheme_edited, 0);
  EXPECT_EQ(settings.scheme_need, -7);
}

TEST(GameSchemes, TheStandInFoldersBuiltInSchemesAreGivenByNumber) {
  const test::TempDir dir;
  test::write_standin_folder(dir.path());
  const auto builtins = filesystem::read_builtin_schemes(filesystem::GameFolder(dir.path()));
  ASSERT_TRUE(builtins.has_value());
  GameSchemes schemes;
  schemes.set_builtins(*builtins);
  // Loading the built-ins doesn't open the ends of the range: 0 and 18 still give nothing.
  EXPECT_EQ(schemes.builtin(0), std::nullopt);
  EXPECT_EQ(schemes.builtin(18), std::nullopt);
  ASSERT_TRUE(schemes.builtin(2).has_value());
  EXPECT_EQ(*schemes.builtin(2), assets::builtin_scheme_block(*builtins, 2));
  EXPECT_EQ(*schemes.builtin(17), assets::builtin_scheme_block(*builtins, 17));
  EXPECT_EQ(schemes.default_extended(), program_defaults());

  // With built-ins present the first settings start on scheme 2 and carry its block, where an
  // empty GameSchemes gives -1 and a zeroed block. The need is -7 either way.
  const auto settings = initial_host_settings(schemes, 0);
  EXPECT_EQ(settings.scheme_number, 2);
  EXPECT_EQ(settings.scheme_block, *schemes.builtin(2));
  EXPECT_EQ(settings.scheme_edited, 0);
  EXPECT_EQ(settings.scheme_need, -7);
  EXPECT_TRUE(schemes.check(settings.scheme_block));
}

TEST(GameSchemes, ABlockIsPlayableWhenItsExtendedOptionsKeepTheirRanges) {
  const GameSchemes schemes;
  // Only the extended options are filled in. The rest of the block stays zero, and the check
  // passes all the same.
  assets::SchemeBlock block{};
  assets::fill_default_extended(block);
  EXPECT_TRUE(schemes.check(block));
  const auto fields = assets::extended_fields();
  // The field must be one unsigned byte with a maximum below 255, so that maximum + 1 still fits
  // the byte. With a maximum of 255 the cast would wrap 256 to 0, which might be in range.
  const auto ranged = std::find_if(fields.begin(), fields.end(), [](const assets::ExtendedField& f) {
    return f.check == assets::ExtendedCheck::range && f.width == 1 && !f.is_signed && f.max < 255;
  });
  ASSERT_NE(ranged, fields.end());
  // A field's offset counts from the start of the extended options, so kExtendedAt is added to
  // reach its byte in the whole block.
  block[assets::kExtendedAt + ranged->offset] = static_cast<std::uint8_t>(ranged->max + 1);
  EXPECT_FALSE(schemes.check(block));
}

TEST(GameSchemes, TheDefaultSettingsAreAnOpenGameOfSevenWithoutAScheme) {
  const auto settings = default_lobby_settings();
  EXPECT_EQ(settings.name, "");
  EXPECT_EQ(settings.game_key, "extern");
  EXPECT_EQ(settings.key_required, 0);
  EXPECT_EQ(settings.password, std::nullopt);
  EXPECT_EQ(settings.player_limit, 7u);
  EXPECT_EQ(settings.team_worms, 3u);
  EXPECT_EQ(settings.mark, 1u);
  EXPECT_TRUE(settings.extension_source.has_byte_value);
  EXPECT_EQ(settings.extension_source.stamp_low, 1u);
  EXPECT_EQ(settings.map.kind, 0);
  EXPECT_TRUE(settings.map.data.empty());
  EXPECT_EQ(settings.map.need, -1);
}

TEST(GameSchemes, TheFirstMapIsARowOfTheLibraryByTheRandomBits) {
  const GameSchemes schemes;
  const auto names = assets::map_library_names();
  ASSERT_EQ(names.size(), 52u);
  // The bits wrap round the 52 rows: 52 picks the same row as 0, and 51 picks the last.
  EXPECT_EQ(initial_host_settings(schemes, 52).map.name, initial_host_settings(schemes, 0).map.name);
  const auto last = initial_host_settings(schemes, 51).map;
  EXPECT_EQ(protocol::lobby::name_text(last.name), names.back().name);
  EXPECT_EQ(last.kind, 1);
  EXPECT_EQ(last.need, -7);
  EXPECT_TRUE(last.data.empty());
  EXPECT_TRUE(last.fallback.empty());

  const std::set<std::string> caverns = {"Horny", "Tech", "Junk"};
  std::size_t flagged = 0;
  for (const auto& row : names) {
    const auto map = library_map_choice(row.name);
    EXPECT_EQ(protocol::lobby::name_text(map.name), row.name);
    const bool cavern = map.name[33] == std::byte{1};
    EXPECT_EQ(cavern, caverns.contains(std::string(row.name))) << row.name;
    flagged += cavern ? 1 : 0;
  }
  // The loop alone would pass if one of the three names were missing from the library; the count
  // shows that each is there.
  EXPECT_EQ(flagged, 3u);
}

TEST(GameSchemes, OnlyANamedMapDrawsItsSeedFromItsHoles) {
  const test::TempDir dir;
  const filesystem::GameFolder folder(dir.path());
  EXPECT_EQ(library_map_seed(protocol::lobby::LobbyMap{}, folder, 99), std::nullopt);
  // Without a hole table the number starts the land's search for worm
  // places at the first place; the random bits give its low bits.
  EXPECT_EQ(library_map_seed(library_map_choice("Tech"), folder, 99), 0x25D60FE5u - 99u * 0x11FA73Bu);
}

}  // namespace
}  // namespace pvr::app
