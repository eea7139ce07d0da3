/// @file match_art.cpp Building a match's art from its archives.
#include "game/resources/match_art.h"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "game/art/gfx_tables.h"
#include "game/art/named_picture.h"
#include "renderer/images/loading_screen.h"
#include "renderer/images/sky.h"

namespace pvr::game {
namespace {

/// Older logic versions draw from an archive this program doesn't read.
constexpr std::int32_t kFirstArtVersion = 33;
/// The one-sprite table's frame limit from this logic version on.
constexpr std::int32_t kBungeeLimitVersion = 8;
constexpr std::uint16_t kBungeeFrameLimit = 16;
/// A land whose reading left the theme bank at most this many colours is
/// drawn with the theme's soil, textured or not.
constexpr std::uint16_t kMostUntexturedColours = 64;
constexpr std::uint16_t kBlankSoilSize = 256;
/// The soil's transparent pixels with the version flag.
constexpr std::uint8_t kFlaggedSoilColour = 251;
/// Where "grass.img" holds the grass colour.
constexpr std::int64_t kGrassColourX = 128;

// Sprites loaded one at a time in build_match_art instead of from a sprite table: 620 comes from
// the water archive, 621 and 622 from the theme's, and those two are asked for only when the soil
// was read.
constexpr std::uint16_t kLayerSprite = 620;
constexpr std::uint16_t kBackSprite = 621;
constexpr std::uint16_t kDebrisSprite = 622;

// Places in the colour record, which counts its colours from 1; entry 0 holds none.
constexpr std::size_t kEntryRed = 1;
constexpr std::size_t kEntryYellow = 4;
constexpr std::size_t kEntryGrey = 7;
constexpr std::size_t kEntryBlack = 8;

/// The named colours when the archive has no "colours.img": the entry and
/// its colour, in the order they are asked for.
struct NamedColour {
  std::size_t entry;
  assets::Rgb colour;
};
// Entry 8 is asked for before entry 7, so sorting this list by entry would change the order in
// which the bank gets its requests.
constexpr std::array<NamedColour, 9> kFallbackColours{{
    {1, {255, 128, 128}},
    {2, {128, 128, 255}},
    {3, {128, 255, 128}},
    {4, {255, 255, 128}},
    {5, {255, 128, 255}},
    {6, {128, 255, 255}},
    {8, {0, 0, 0}},
    {7, {157, 157, 157}},
    {9, {255, 255, 255}},
}};

// Goes through the Gfx bank either way, so the record holds palette indices, not colours. Entries
// 0 and 10 keep the 0 they start with.
ColourRecord named_colours(const assets::DirArchive& sprites, assets::Palette& gfx) {
  ColourRecord colours{};
  if (const auto picture = read_named_picture(sprites, "colours.img", gfx)) {
    // The nine colours are the first nine pixels of the top row: entry 1 is pixel 0, and entry 8,
    // the black, is pixel 7.
    for (std::size_t entry = 1; entry <= 9; ++entry) colours[entry] = picture->pixel(static_cast<std::int64_t>(entry - 1), 0);
    return colours;
  }
  // 255 stands for a colour the bank couldn't give. It lies above the Gfx bank's last index, 110,
  // so the font loader's range check turns it into black.
  for (const NamedColour& named : kFallbackColours) colours[named.entry] = gfx.index_of(named.colour).value_or(255);
  return colours;
}

/// Clears the rows of a picture from row c on (all of them when c is negative).
void clear_rows_from(assets::ImgPicture& picture, std::int32_t c) {
  const std::int64_t first = std::max<std::int64_t>(c, 0);
  if (first >= picture.height) return;
  // Offsets count whole strides, so any padding at the end of a row is cleared with it.
  const std::uint64_t from = static_cast<std::uint64_t>(first) * picture.stride;
  // The end is held to the buffer's real size in case it is shorter than height times stride; the
  // start may then lie past the end, which the next test catches.
  const std::uint64_t to = std::min<std::uint64_t>(std::uint64_t{picture.height} * picture.stride, picture.pixels.size());
  if (from < to) std::fill(picture.pixels.begin() + static_cast<std::ptrdiff_t>(from),
                           picture.pixels.begin() + static_cast<std::ptrdiff_t>(to), std::uint8_t{0});
}

/// The land's bottom cut: the part below (100 - p) percent of its height is
/// cleared, p the land's bottom percentage.
void cut_land_bottom(assets::LandRecord& land) {
  const std::int32_t height = land.land.height;
  // Whole-number division rounds the cut row down: height 696 with a percentage of 10 gives 90 *
  // 696 / 100 = 626, so rows 626 to 695 are cleared. A percentage of 0 gives the height itself and
  // clears nothing.
  const std::int32_t cut = (100 - land.water_level) * height / 100;
  clear_rows_from(land.land, cut);
  if (land.solid_mask) clear_rows_from(*land.solid_mask, cut);
  if (land.land_mask) clear_rows_from(*land.land_mask, cut);
}

// Needs the theme bank and the named colours in place already. The land has to be read first,
// because its reading fills the theme bank whose colour count then decides where the soil comes
// from.
std::expected<void, ArtError> read_land_and_soil(MatchArt& art, const ArtSources& sources, const ArtOptions& options) {
  auto land = assets::read_land(sources.land, art.theme_bank);
  if (!land) return std::unexpected(LandArtError{0});
  art.land = std::move(*land);
  cut_land_bottom(art.land);

  SoilArt& soil = art.soil;
  // A land with carved places needs the theme whatever its colours. Without them the count
  // decides: 64 colours still take the theme's soil, 65 take the blank one.
  if (art.land.carved_places != 0 || art.theme_bank.handed_out_count <= kMostUntexturedColours) {
    if (!sources.theme) return std::unexpected(LandArtError{2});
    auto picture = read_named_picture(*sources.theme, "soil.img", art.theme_bank);
    auto grass = read_named_picture(*sources.theme, "grass.img", art.theme_bank);
    if (!picture || !grass) return std::unexpected(LandArtError{1});
    soil.read = true;
    soil.picture = std::move(*picture);
    soil.grass = grass->pixel(kGrassColourX, 0);
  } else {
    // soil.read stays false here, which later keeps build_match_art from touching the theme
    // archive for the back and debris sprites.
    soil.picture = blank_picture(kBlankSoilSize, kBlankSoilSize);
    soil.grass = art.colours[kEntryGrey];
  }
  // Comes after both branches, so a blank soil is treated like one read from the theme.
  if (options.version_flag) {
    const std::size_t rows = std::min<std::size_t>(soil.picture.pixels.size(), soil.picture.height * soil.picture.stride);
    for (std::size_t i = 0; i < rows; ++i)
      if (soil.picture.pixels[i] == 0) soil.picture.pixels[i] = kFlaggedSoilColour;
  }
  soil.spare = 0;
  soil.red = art.colours[kEntryRed];
  soil.yellow = art.colours[kEntryYellow];
  return {};
}

// 0 lies outside all three banks, which start at 1, 111 and 143, so it can't be mistaken for a
// colour found.
std::uint8_t nearest_or_zero(const assets::Palette& bank, assets::Rgb colour) {
  const auto found = bank.nearest(colour);
  return found ? found->index : 0;
}

// Every byte is a valid index: 255 starts at 765 and ends at 767, the last of the 768 bytes.
assets::Rgb palette_colour(std::span<const std::uint8_t, kArtPaletteBytes> palette, std::uint8_t index) {
  const std::size_t at = std::size_t{index} * 3;
  return {palette[at], palette[at + 1], palette[at + 2]};
}

/// The flag's inner 18 x 15 pixels in the Gfx bank's nearest colours, in a
/// frame of the colour record's black.
assets::ImgPicture team_flag(const TeamArtInput& team, const assets::Palette& gfx, std::int32_t frame) {
  assets::ImgPicture flag = blank_picture(kFlagWidth, kFlagHeight);
  for (std::size_t y = 0; y < kFlagHeight; ++y)
    std::fill_n(flag.pixels.begin() + static_cast<std::ptrdiff_t>(y * flag.stride), kFlagWidth,
                static_cast<std::uint8_t>(frame));
  // Covers rows 1 to 15 and columns 1 to 18, leaving the frame alone; the team's own border pixels
  // are ignored. The source is packed by width, the flag by stride, so the two offsets must stay
  // separate.
  for (std::size_t y = 1; y + 1 < kFlagHeight; ++y)
    for (std::size_t x = 1; x + 1 < kFlagWidth; ++x)
      flag.pixels[y * flag.stride + x] =
          nearest_or_zero(gfx, palette_colour(team.flag_palette, team.flag_pixels[y * kFlagWidth + x]));
  return flag;
}

/// The bank's colour of an index it has handed out; black for any other.
assets::Rgb handed_out_colour(const assets::Palette& bank, std::int32_t index) {
  // The range test has to come first, as it guards the lookup in the used list.
  if (index < bank.first || index > bank.last || !bank.used[static_cast<std::size_t>(index)]) return {};
  return bank.colours[static_cast<std::size_t>(index)];
}

TeamGraves team_graves(const TeamArtInput& team, const assets::Palette& gfx, const assets::Palette& water,
                       std::int32_t water_colour) {
  const assets::Rgb sea = handed_out_colour(water, water_colour);
  TeamGraves graves{blank_picture(kGraveWidth, kGraveHeight), blank_picture(kGraveWidth, kGraveHeight)};
  for (std::size_t y = 0; y < kGraveHeight; ++y) {
    for (std::size_t x = 0; x < kGraveWidth; ++x) {
      const std::uint8_t value = team.grave_pixels[y * kGraveWidth + x];
      // Index 0 is transparent: both pictures keep their blank pixel, and the grave palette's
      // colour 0 is never looked up.
      if (value == 0) continue;
      const assets::Rgb c = palette_colour(team.grave_palette, value);
      // Halfway between sea and grave, channel by channel and rounded down: 40 and 101 give 141 >>
      // 1 = 70. The sum is taken as int, so 255 + 255 doesn't wrap.
      const assets::Rgb under{static_cast<std::uint8_t>((sea.red + c.red) >> 1),
                              static_cast<std::uint8_t>((sea.green + c.green) >> 1),
                              static_cast<std::uint8_t>((sea.blue + c.blue) >> 1)};
      graves.grave.pixels[y * graves.grave.stride + x] = nearest_or_zero(gfx, c);
      graves.under_water.pixels[y * graves.under_water.stride + x] = nearest_or_zero(water, under);
    }
  }
  return graves;
}

// Only an error counts as failure; a load that returns false passes as success.
std::expected<void, ArtError> sprite_result(const std::expected<bool, renderer::SpriteLoadError>& loaded) {
  if (!loaded) return std::unexpected(loaded.error());
  return {};
}

}  // namespace

std::expected<MatchArt, ArtError> build_match_art(const ArtSources& sources, const ArtOptions& options,
                                                  const ArtProgress& progress) {
  // Flags and graves are stored by team number in arrays of six, so this check protects the loops
  // below. It also wins over the version check.
  if (sources.teams.size() > kArtTeams) return std::unexpected(ArchiveArtError{2});
  if (options.logic_version < kFirstArtVersion) return std::unexpected(ArchiveArtError{0});

  MatchArt art;
  art.sprites = std::make_unique<renderer::SpriteSet>();
  if (auto cdrom = renderer::load_cdrom_sprite_into(*art.sprites, sources.gfx, art.palette); !cdrom)
    return std::unexpected(cdrom.error());

  art.palette_slots = renderer::free_palette_slots();
  // When no banks come back, the art's own default banks stay in use, with the same index ranges.
  auto banks = renderer::take_palette_banks(art.palette_slots, true, options.logic_version);
  if (banks) {
    art.gfx_bank = (*banks)[0];
    art.water_bank = (*banks)[1];
    art.theme_bank = (*banks)[2];
  }

  // Fonts, soil and flags all take colours from this record, so it must be filled before them.
  art.colours = named_colours(sources.gfx, art.gfx_bank);
  if (auto fonts = load_match_fonts(art.fonts, sources.gfx, art.gfx_bank, art.colours, sources.fonts); !fonts)
    return std::unexpected(fonts.error());
  if (auto land = read_land_and_soil(art, sources, options); !land) return std::unexpected(land.error());

  for (std::size_t n = 0; n < kAimArrows; ++n)
    art.arrows[n] = read_named_picture(sources.gfx, fmt::format("arrow{:02}.img", n), art.gfx_bank);
  // Calling an empty std::function throws, so the wrapper lets callers pass no progress callback.
  const renderer::SpriteProgress step = [&progress] {
    if (progress) progress();
  };
  step();
  step();

  renderer::SpriteSet& sprites = *art.sprites;
  if (auto loaded = renderer::load_sprites(sprites, sources.gfx, gfx_sprite_table(), art.gfx_bank, 0, step); !loaded)
    return std::unexpected(loaded.error());
  const std::uint16_t bungee_limit = options.logic_version >= kBungeeLimitVersion ? kBungeeFrameLimit : 0;
  if (auto loaded = renderer::load_sprites(sprites, sources.gfx, one_sprite_table(), art.gfx_bank, bungee_limit, step);
      !loaded)
    return std::unexpected(loaded.error());
  if (auto loaded = renderer::load_sprites(sprites, sources.water, water_sprite_table(), art.water_bank, 0, step);
      !loaded)
    return std::unexpected(loaded.error());
  // Noted before the back and debris sprites can add colours to the theme bank: the sky gets the
  // count as the land and soil left it.
  const std::uint64_t theme_used = art.theme_bank.handed_out_count;

  if (art.soil.read) {
    // The soil is only read with a theme archive.
    const assets::DirArchive& theme = *sources.theme;
    if (auto back = sprite_result(renderer::load_device_sprite(sprites, kBackSprite, theme, "back.spr", art.theme_bank));
        !back)
      return std::unexpected(back.error());
    if (auto debris = sprite_result(renderer::load_sprite(sprites, kDebrisSprite, theme, "debris.spr", art.theme_bank, 0));
        !debris)
      return std::unexpected(debris.error());
  }
  if (auto layer = sprite_result(
          renderer::load_device_sprite(sprites, kLayerSprite, sources.water, "layer\\layer.spr|layer.spr", art.water_bank));
      !layer)
    return std::unexpected(layer.error());

  // The bottom cut cleared rows without changing the height, so the sky is made for the land's
  // full height. The theme may be null here.
  auto sky = renderer::make_sky(sources.theme, art.theme_bank, theme_used, static_cast<std::int32_t>(art.land.land.height));
  art.sky = {std::move(sky.made), std::move(sky.as_read)};

  const auto fill = read_named_picture(sources.water, "fill.img", art.water_bank);
  if (!fill) return std::unexpected(ArchiveArtError{1});
  // Must be known before the graves, which mix this colour into their under-water pictures.
  art.water_colour = fill->pixel(0, 0);

  art.weapon_icons = load_weapon_icons(sources.gfx, art.gfx_bank, options.logic_version);

  // Flags and graves only look up nearest colours and add none, so they wait until the weapon
  // icons, the last loader given the Gfx bank, are done.
  for (std::size_t t = 0; t < sources.teams.size(); ++t)
    art.team_flags[t] = team_flag(sources.teams[t], art.gfx_bank, art.colours[kEntryBlack]);
  for (std::size_t t = 0; t < sources.teams.size(); ++t)
    if (!sources.teams[t].no_own_grave)
      art.team_graves[t] = team_graves(sources.teams[t], art.gfx_bank, art.water_bank, art.water_colour);

  // Blend tables and palette come last, when the banks have handed out all their colours; a load
  // moved below this point could leave its colours out of both. Only handed-out indices are
  // copied, so the other palette entries stay as they were.
  art.blend = make_match_blend_tables(art.gfx_bank, art.water_bank, art.theme_bank, false);
  for (const assets::Palette* bank : {&art.gfx_bank, &art.water_bank, &art.theme_bank})
    copy_palette_entries(art.palette, handed_out_indices(*bank), palette_of(*bank));
  return art;
}

}  // namespace pvr::game
