/// @file match_art_test.cpp Building a match's art from the stand-in
/// folder's archives: what loads with everything present, each failure and
/// its cause, and the picture rules (named colours, the bottom cut, the
/// soil, flags and graves, fonts without an extension file).
#include "game/resources/match_art.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "art_fixture.h"
#include "game/art/gfx_tables.h"
#include "support/img_writer.h"
#include "support/land_theme.h"

namespace pvr::game {
namespace {

using art_test::ArtInputs;
using art_test::inputs_of;
using art_test::art_land;
using art_test::LandShape;

// Builds a match's art from archives held in memory and checks what comes out. One test folder is
// made on first use and shared; a test that needs a file missing or broken changes a copy of it,
// joins it with a land as inputs, and passes them to build, which runs build_match_art and counts
// its progress calls. The result is either the art or an error whose type tells which part failed.
// Expected pixels are worked out from the fixtures' known palettes and patterns. Team inputs only
// view their record, so the record must outlive them.
const test::StandinFolder& standin() {
  static const test::StandinFolder folder = test::standin_folder();
  return folder;
}

constexpr std::string_view kGfx0 = "Data/Gfx/Gfx0.dir";
constexpr std::string_view kWater = "Data/Gfx/Water.dir";
constexpr std::string_view kForest = "Data/Level/Forest/Level.dir";

// Keeps the result beside the number of progress calls, which is counted for failed builds too.
struct Built {
  std::expected<MatchArt, ArtError> art;
  int steps = 0;
};

// The error put in first only fills the expected until the call's result replaces it. The callback
// counts straight into the value being returned, so it must not be called after build_match_art is
// done.
Built build(const ArtInputs& in, ArtOptions options = {.logic_version = 500}) {
  Built built{std::unexpected(ArtError{}), 0};
  built.art = build_match_art(in.sources(), options, [&] { ++built.steps; });
  return built;
}

// The teams set here look into the record, so pass a named record that lives until the build is
// over, not a temporary.
ArtInputs with_teams(ArtInputs in, const sim::setup::SettingsRecord& record) {
  in.teams = team_art_inputs(record);
  return in;
}

TEST(BuildMatchArt, LoadsWholeFromTheStandinFolderAndCountsEveryStep) {
  const auto record = art_test::art_record(2, 500);
  const Built built = build(with_teams(inputs_of(standin(), art_land({})), record));
  ASSERT_TRUE(built.art.has_value());
  // An exact figure: loading something more or less, or reporting progress at other points,
  // changes it.
  EXPECT_EQ(built.steps, 694);
  const MatchArt& art = *built.art;

  // "colours.img" is the first picture of the Gfx bank: its nine colours
  // take indices 1 to 9 in its order.
  EXPECT_EQ(art.colours, (ColourRecord{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0}));
  // Font ids start at 1 and the array at 0, so id 28 is fonts[27]. Ids 29 to 31 have a slot but
  // stay empty.
  for (std::size_t id = 1; id <= 31; ++id) EXPECT_EQ(art.fonts[id - 1].has_value(), id <= 28) << id;
  // 0xBF is a glyph the extension files add. Fonts 24 to 28 load without it, which is no failure.
  for (std::size_t id = 1; id <= 28; ++id)
    EXPECT_EQ(art.fonts[id - 1]->glyph_of(0xBF).has_value(), id <= 23) << id;
  EXPECT_TRUE(art.fonts[27]->glyph_of('.').has_value());

  const renderer::SpriteSet& sprites = *art.sprites;
  for (const std::uint32_t id : {1u, 2u, 146u, 623u, 622u}) EXPECT_EQ(sprites.kind(id), renderer::SpriteKind::static_sprite) << id;
  for (const std::uint32_t id : {620u, 621u}) EXPECT_EQ(sprites.kind(id), renderer::SpriteKind::device_sprite) << id;
  EXPECT_TRUE(art.soil.read);
  EXPECT_EQ(art.soil.picture.width, 256);
  // The soil's colours are entries of the colour record and not new palette indices, so they
  // follow wherever the named colours land.
  EXPECT_EQ(art.soil.red, art.colours[1]);
  EXPECT_EQ(art.soil.yellow, art.colours[4]);
  EXPECT_TRUE(std::ranges::all_of(art.arrows, [](const auto& arrow) { return arrow.has_value(); }));
  EXPECT_TRUE(art.sky[0].has_value());
  EXPECT_TRUE(art.weapon_icons.stop_sign && art.weapon_icons.wind_left && art.weapon_icons.wind_right);
  EXPECT_TRUE(art.blend != nullptr);

  // The water colour is "fill.img"'s one colour, in the water bank.
  EXPECT_GE(art.water_colour, 111);
  // With the line above this pins the water colour to the 32 indices 111 to 142. The palette has
  // to hold fill.img's colour at that very index.
  EXPECT_LE(art.water_colour, 142);
  EXPECT_EQ(art.palette[static_cast<std::size_t>(art.water_colour)], (assets::Rgb{30, 60, 160}));
  // Black at 0 and white at 255 are the palette's fixed ends. White also appears at index 9, as
  // the last of the nine named colours.
  EXPECT_EQ(art.palette[0], (assets::Rgb{0, 0, 0}));
  EXPECT_EQ(art.palette[255], (assets::Rgb{255, 255, 255}));
  EXPECT_EQ(art.palette[1], (assets::Rgb{255, 128, 128}));
  EXPECT_EQ(art.palette[9], (assets::Rgb{255, 255, 255}));
  // The record has two teams, so the slots after them must stay empty rather than hold blank
  // pictures.
  for (std::size_t t = 0; t < kArtTeams; ++t) {
    EXPECT_EQ(art.team_flags[t].has_value(), t < 2) << t;
    EXPECT_EQ(art.team_graves[t].has_value(), t < 2) << t;
  }
}

/// The stand-in folder with changes, its archives read in memory.
ArtInputs changed_inputs(const std::function<void(test::StandinFolder&)>& change, utils::Bytes land,
                         bool theme = true) {
  // The shared folder is const and serves the other tests too, so changes go into a copy. An empty
  // change function is allowed and leaves the copy as it is.
  test::StandinFolder folder = standin();
  if (change) change(folder);
  return inputs_of(folder, std::move(land), theme);
}

TEST(BuildMatchArt, EachFailureComesOutForItsCause) {
  auto seven = changed_inputs(nullptr, art_land({}));
  const auto record = art_test::art_record(6, 500);
  seven.teams = team_art_inputs(record);
  // team_art_inputs stops at six teams, so the seventh has to be added by hand to reach the check
  // on their number.
  seven.teams.push_back(seven.teams.front());

  struct Case {
    std::string_view what;
    ArtInputs in;
    std::int32_t version;
    ArtError error;
  };
  std::vector<Case> cases;
  // This case has two faults, seven teams and version 32, and expects the team error. The next has
  // only the version fault, so together they fix the order of the two checks.
  cases.push_back({"seven teams, before the version", std::move(seven), 32, ArchiveArtError{2}});
  cases.push_back({"logic version 32", changed_inputs(nullptr, art_land({})), 32, ArchiveArtError{0}});
  cases.push_back({"no fill.img",
                   changed_inputs([](test::StandinFolder& f) { f.remove_from(kWater, "fill.img"); }, art_land({})),
                   500, ArchiveArtError{1}});
  utils::Bytes cut_land = art_land({});
  cut_land.resize(40);
  cases.push_back({"a land that doesn't read", changed_inputs(nullptr, cut_land), 500, LandArtError{0}});
  cases.push_back({"no grass.img",
                   changed_inputs([](test::StandinFolder& f) { f.remove_from(kForest, "grass.img"); }, art_land({})),
                   500, LandArtError{1}});
  // The last argument leaves out the theme archive. A textured land can't do without it, and the
  // cause differs from that of a theme archive which is there but lacks grass.img.
  cases.push_back({"a textured land without its theme archive",
                   changed_inputs(nullptr, art_land({.colours = 80, .textured = 6}), false), 500, LandArtError{2}});
  // Taking the row from the sprite table gives both the file to spoil and the id the error must
  // name, so the case holds whatever that row contains.
  const renderer::SpriteRow& row = gfx_sprite_table()[5];
  cases.push_back({"a sprite that doesn't read",
                   changed_inputs([&](test::StandinFolder& f) { f.put_in(kGfx0, row.file, test::text_bytes("?")); },
                                  art_land({})),
                   500, renderer::SpriteLoadError{.id = static_cast<std::uint16_t>(row.id), .code = 0, .stage = 1}});
  // An extension file holds no height of its own: glyphs lower than the
  // font's leave its last cells missing.
  cases.push_back({"extra glyphs lower than their font's",
                   changed_inputs(
                       [](test::StandinFolder& f) {
                         // The std2 file gets the contents of sml2. Font 9 is the first that takes
                         // its extra glyphs from std2, so it is the one the error names.
                         f.files["Data/Gfx/FontExt/std2.fex"] = f.files.at("Data/Gfx/FontExt/sml2.fex");
                       },
                       art_land({})),
                   500, FontLoadError{.font = 9, .code = 11, .stage = 1}});
  for (const Case& c : cases) {
    const Built built = build(c.in, {.logic_version = c.version});
    ASSERT_FALSE(built.art.has_value()) << c.what;
    EXPECT_EQ(built.art.error().index(), c.error.index()) << c.what;
    // A sprite error is compared by id and stage only, leaving its code open; the other errors
    // must match in full.
    if (std::holds_alternative<renderer::SpriteLoadError>(c.error)) {
      EXPECT_EQ(std::get<renderer::SpriteLoadError>(built.art.error()).id, row.id) << c.what;
      EXPECT_EQ(std::get<renderer::SpriteLoadError>(built.art.error()).stage, 1) << c.what;
    } else {
      EXPECT_EQ(built.art.error(), c.error) << c.what;
    }
  }
}

TEST(BuildMatchArt, WithoutColoursImgTheNamedColoursTakeTheGfxBanksFirstIndicesInTheOrderAsked) {
  // With the picture gone, indices go out in the order the colours are asked for, and entry 8 of
  // the record is asked for before entry 7. So colours[8] gets index 7, black, and colours[7] gets
  // index 8, the grey 157, 157, 157.
  const auto in = changed_inputs([](test::StandinFolder& f) { f.remove_from(kGfx0, "colours.img"); }, art_land({}));
  const Built built = build(in);
  ASSERT_TRUE(built.art.has_value());
  EXPECT_EQ(built.art->colours, (ColourRecord{0, 1, 2, 3, 4, 5, 6, 8, 7, 9, 0}));
  EXPECT_EQ(built.art->palette[7], (assets::Rgb{0, 0, 0}));
  EXPECT_EQ(built.art->palette[8], (assets::Rgb{157, 157, 157}));
}

TEST(BuildMatchArt, TheBottomCutClearsTheLandAndItsMasksBelowItsRow) {
  // Eight rows: the cut's row is (100 - p) * 8 / 100.
  const std::pair<std::int32_t, std::int32_t> cases[] = {{0, 8}, {25, 6}, {50, 4}, {99, 0}, {100, 0}, {150, 0}, {-30, 8}};
  // For 25 the cut is 75 * 8 / 100 = 6, and for 99 it is 8 / 100, which rounds down to 0. Values
  // out of range are held to the picture: 150 gives -4 and becomes 0, and -30 gives 10 and becomes
  // 8.
  for (const auto& [percent, cut] : cases) {
    const Built built = build(inputs_of(standin(), art_land({.bottom_percent = percent})));
    ASSERT_TRUE(built.art.has_value()) << percent;
    const assets::LandRecord& land = built.art->land;
    for (std::uint16_t y = 0; y < 8; ++y) {
      const bool kept = y < cut;
      EXPECT_EQ(land.land.pixel(3, y) != 0, kept) << percent << " row " << y;
      EXPECT_EQ(land.solid_mask->pixel(3, y) != 0, kept) << percent << " row " << y;
      EXPECT_EQ(land.land_mask->pixel(15, y) != 0, kept) << percent << " row " << y;
    }
  }
}

utils::Bytes soil_with_holes() {
  std::vector<std::uint8_t> values(16 * 16);
  // Every fourth value is a hole. As the width of 16 divides by 4, the holes stand in columns 0,
  // 4, 8 and 12 of each row, which is why the test below looks at (0, 0) and (4, 3) for holes and
  // at (1, 0) for soil.
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = i % 4 == 0 ? 0 : 1;
  return test::write_packed_img(16, 16, {{0, 0, 0}, {120, 80, 40}}, values);
}

TEST(BuildMatchArt, TheSoilIsTheThemesForATexturedOrFewColouredLandElseBlankWithGreyGrass) {
  struct Case {
    std::string_view what;
    LandShape land;
    bool flag;
    bool read;
  };
  // Either few colours or a texture is enough for the theme's soil; 65 colours without a texture
  // gets the blank one. The version flag doesn't change that choice, only the value of the holes.
  const Case cases[] = {
      {"few colours", {.colours = 2}, false, true},
      {"many colours, textured", {.colours = 80, .textured = 3}, false, true},
      {"65 colours, untextured", {.colours = 65}, false, false},
      {"few colours, version flag", {.colours = 2}, true, true},
      {"65 colours, version flag", {.colours = 65}, true, false},
  };
  for (const Case& c : cases) {
    const auto in = changed_inputs([](test::StandinFolder& f) { f.put_in(kForest, "soil.img", soil_with_holes()); },
                                   art_land(c.land));
    const Built built = build(in, {.logic_version = 500, .version_flag = c.flag});
    ASSERT_TRUE(built.art.has_value()) << c.what;
    const MatchArt& art = *built.art;
    const SoilArt& soil = art.soil;
    EXPECT_EQ(soil.read, c.read) << c.what;
    // The soil put into the theme is 16 wide and the blank one 256, so the width tells which was
    // used.
    EXPECT_EQ(soil.picture.width, c.read ? 16 : 256) << c.what;
    EXPECT_EQ(soil.spare, 0) << c.what;
    // Sprites 621 and 622 depend on the soil: without one that was read they must not exist at
    // all.
    const auto kind = c.read ? renderer::SpriteKind::device_sprite : renderer::SpriteKind::none;
    EXPECT_EQ(art.sprites->kind(621), kind) << c.what;
    EXPECT_EQ(art.sprites->kind(622) != renderer::SpriteKind::none, c.read) << c.what;
    if (c.read) {
      EXPECT_NE(soil.grass, 0) << c.what;
    } else {
      // With no soil to take a grass colour from, entry 7 of the colour record, the grey, is used.
      EXPECT_EQ(soil.grass, art.colours[7]) << c.what;
    }
    // The soil's holes (the blank soil is all holes) become 251 with the flag.
    const std::uint8_t hole = c.flag ? 251 : 0;
    EXPECT_EQ(soil.picture.pixel(0, 0), hole) << c.what;
    EXPECT_EQ(soil.picture.pixel(4, 3), hole) << c.what;
    if (c.read) {
      EXPECT_NE(soil.picture.pixel(1, 0), hole) << c.what;
    }
  }
}

TEST(BuildMatchArt, AFlagsOuterRingIsTheFrameColourAndAGravesPixelZeroStaysZero) {
  auto record = art_test::art_record(3, 500);
  // Team 1 has no grave of its own; team 2's flag ring holds a colour of
  // its own that the frame must hide.
  record.block.teams[1].slot_value_plus_one = 2;
  // Covers the flag's top row with a value found nowhere else in the pattern, so a frame that is
  // not drawn over it would show.
  for (std::size_t x = 0; x < kFlagWidth; ++x) record.block.teams[2].art_a[x] = 200;
  const Built built = build(with_teams(inputs_of(standin(), art_land({})), record));
  ASSERT_TRUE(built.art.has_value());
  const MatchArt& art = *built.art;
  const std::int32_t frame = art.colours[8];

  for (std::size_t t = 0; t < 3; ++t) {
    ASSERT_TRUE(art.team_flags[t]) << t;
    const assets::ImgPicture& flag = *art.team_flags[t];
    EXPECT_EQ(flag.width, 20);
    EXPECT_EQ(flag.height, 17);
    for (std::uint16_t x = 0; x < 20; ++x) {
      EXPECT_EQ(flag.pixel(x, 0), frame) << t;
      EXPECT_EQ(flag.pixel(x, 16), frame) << t;
    }
    for (std::uint16_t y = 0; y < 17; ++y) {
      EXPECT_EQ(flag.pixel(0, y), frame) << t;
      EXPECT_EQ(flag.pixel(19, y), frame) << t;
    }
    // Inside, the Gfx bank's nearest colour to the flag palette's colour.
    for (std::uint16_t y = 1; y < 16; ++y)
      for (std::uint16_t x = 1; x < 19; ++x) {
        // The fixture's palette gives value v the colour (40v, 80, 200 - 40v), so 1 is (40, 80,
        // 160) and 2 is (80, 80, 120). The expected pixel is worked out from that colour, as
        // indices in the record's palette mean nothing in the match's.
        const std::uint8_t value = record.block.teams[t].art_a[y * 20 + x];
        const assets::Rgb colour{static_cast<std::uint8_t>(40 * value), 80, static_cast<std::uint8_t>(200 - 40 * value)};
        ASSERT_EQ(flag.pixel(x, y), art.gfx_bank.nearest(colour)->index) << t << " at " << x << ", " << y;
      }
  }

  EXPECT_FALSE(art.team_graves[1]);
  for (const std::size_t t : {0u, 2u}) {
    ASSERT_TRUE(art.team_graves[t]) << t;
    const TeamGraves& graves = *art.team_graves[t];
    // The water bank's colours are looked up by palette index, the same number that water_colour
    // holds, with no offset for where the bank starts.
    const assets::Rgb sea = art.water_bank.colours[static_cast<std::size_t>(art.water_colour)];
    for (std::uint16_t y = 0; y < 32; ++y)
      for (std::uint16_t x = 0; x < 24; ++x) {
        // The fixture's graves have 0 in the even columns. It means see-through, so it must stay 0
        // in both pictures and not turn into the index nearest to its palette colour.
        if (x % 2 == 0) {
          ASSERT_EQ(graves.grave.pixel(x, y), 0) << x << ", " << y;
          ASSERT_EQ(graves.under_water.pixel(x, y), 0) << x << ", " << y;
          continue;
        }
        const int v = 1 + y % 2;
        const assets::Rgb c{static_cast<std::uint8_t>(40 * v), 80, static_cast<std::uint8_t>(200 - 40 * v)};
        // The grave under water is the average of its colour and the sea's. With the sea at (30,
        // 60, 160), the colour (40, 80, 160) of the even rows becomes (35, 70, 160). The sums are
        // made as int, so they can't overflow a byte before the shift.
        const assets::Rgb under{static_cast<std::uint8_t>((sea.red + c.red) >> 1),
                                static_cast<std::uint8_t>((sea.green + c.green) >> 1),
                                static_cast<std::uint8_t>((sea.blue + c.blue) >> 1)};
        ASSERT_EQ(graves.grave.pixel(x, y), art.gfx_bank.nearest(c)->index) << x << ", " << y;
        // The two pictures take their indices from different banks: the grave from the Gfx bank,
        // the one under water from the water bank.
        ASSERT_EQ(graves.under_water.pixel(x, y), art.water_bank.nearest(under)->index) << x << ", " << y;
      }
  }
}

TEST(BuildMatchArt, FontsWithoutTheirExtensionFileLoadWithTheirOwnGlyphsOnly) {
  const auto in = changed_inputs([](test::StandinFolder& f) { f.files.erase("Data/Gfx/FontExt/std2.fex"); }, art_land({}));
  const Built built = build(in);
  ASSERT_TRUE(built.art.has_value());
  for (std::size_t id = 1; id <= 28; ++id) {
    ASSERT_TRUE(built.art->fonts[id - 1]) << id;
    // Of the fonts that normally have 0xBF, only 9 to 16 lose it, as they are the ones that use
    // std2. Fonts 24 to 28 never had it.
    const bool extended = id <= 8 || (id >= 17 && id <= 23);
    EXPECT_EQ(built.art->fonts[id - 1]->glyph_of(0xBF).has_value(), extended) << id;
    EXPECT_TRUE(built.art->fonts[id - 1]->glyph_of('A').has_value()) << id;
  }
}

}  // namespace
}  // namespace pvr::game
