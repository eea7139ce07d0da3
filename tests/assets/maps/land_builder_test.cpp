/// @file land_builder_test.cpp Whole land builds from a synthetic builder_theme
/// archive, every way a build fails, random levels, and land from map
/// pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "assets/maps/land_builder.h"
#include "assets/maps/land_file.h"
#include "assets/maps/land_objects.h"
#include "assets/maps/land_picture.h"
#include "support/dir_writer.h"
#include "support/img_writer.h"
#include "support/land_theme.h"

namespace pvr::assets {
namespace {

using test::DirFile;
using test::text_bytes;

// Builds whole lands from a small synthetic theme and checks them by reading the bytes back with
// read_land. The theme files and their archive are made once, on first use, and shared unchanged
// by the tests; theme_with makes archives that differ from them by a few files. Failures are
// compared as LandError values, so the kind and mostly the detail text are part of what is tested.
// Further tests run the generator's steps by hand to check its cell counts, pin the levels drawn
// from given seeds, and turn pictures into land.
const test::LandThemeFiles& builder_files() {
  static const test::LandThemeFiles f = test::land_theme_files();
  return f;
}

// The entries are written to archive bytes and parsed again, so the builder gets an archive from
// the real reader.
DirArchive builder_archive_of(const std::vector<DirFile>& entries) {
  auto archive = read_dir_archive(test::write_dir_archive(entries));
  EXPECT_TRUE(archive);
  return std::move(*archive);
}

// The static lives until the program ends, so tests may keep references to it. Its initialisation
// is thread-safe, and the threads below only read it.
const DirArchive& builder_theme() {
  static const DirArchive archive = builder_archive_of(test::land_theme_archive_files(builder_files()));
  return archive;
}

// Starting parameters that tests change one at a time. With 100 percent, (100 x 32) / 100 asks for
// 32 objects and 32 bridges. The object seed is derived but different: seed 1234 gives 8639.
LandParams island(std::int32_t seed) {
  LandParams p;
  p.theme_path = "data\\Level\\Test";
  p.water_path = "data\\water\\blue";
  p.logic_version = -1;
  p.seed = seed;
  p.object_seed = seed * 7 + 1;
  p.objects_percent = 100;
  p.bridges_percent = 100;
  p.spawn_places = 18;
  return p;
}

/// The builder_theme's builder_files without one and with others replaced.
DirArchive theme_with(const std::vector<std::string>& without, const std::vector<DirFile>& replaced = {}) {
  std::vector<DirFile> entries;
  for (const DirFile& f : test::land_theme_archive_files(builder_files())) {
    // Leaving out comes before replacing, so a name in both lists is dropped.
    if (std::find(without.begin(), without.end(), f.name) != without.end()) continue;
    bool swapped = false;
    // Replacements are matched against names the theme already has, and take the old entry's
    // position. A name the theme lacks is not added.
    for (const DirFile& r : replaced) {
      if (r.name == f.name) {
        entries.push_back(r);
        swapped = true;
      }
    }
    if (!swapped) entries.push_back(f);
  }
  return builder_archive_of(entries);
}

TEST(LandBuilder, BuildsAReadableLandTheSameEveryTimeAndThread) {
  const LandParams params = island(1234);
  const auto first = build_land(params, builder_theme());
  ASSERT_TRUE(first) << first.error().detail;
  utils::Bytes a;
  utils::Bytes b;
  // Each thread fills its own buffer, read after the joins. A failed build becomes empty bytes,
  // which then differ from the first land instead of being dereferenced.
  std::thread one([&] { a = build_land(params, builder_theme()).value_or(utils::Bytes{}); });
  std::thread two([&] { b = build_land(params, builder_theme()).value_or(utils::Bytes{}); });
  one.join();
  two.join();
  EXPECT_TRUE(a == *first);
  EXPECT_TRUE(b == *first);

  Palette palette(1, 255);
  const auto record = read_land(*first, palette);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->width, 1920u);
  EXPECT_EQ(record->height, 696u);
  EXPECT_EQ(record->carved_places, 18u);
  EXPECT_EQ(record->spawns.size(), 18u);
  EXPECT_EQ(record->theme_path, params.theme_path);
  EXPECT_EQ(record->water_path, params.water_path);
  ASSERT_TRUE(record->solid_mask && record->land_mask);
  // Spawns come out ordered from left to right; equal x values are allowed.
  for (std::size_t i = 1; i < record->spawns.size(); ++i) EXPECT_LE(record->spawns[i - 1].x, record->spawns[i].x);

  // Bridges and objects are in the solid mask where the land mask has no land.
  std::size_t extra = 0;
  for (int y = 0; y < 696; ++y) {
    // Adds 1 for each pixel that is solid but absent from the land mask.
    for (int x = 0; x < 1920; ++x) extra += record->solid_mask->pixel(x, y) != 0 && record->land_mask->pixel(x, y) == 0;
  }
  EXPECT_GT(extra, 0u);

  LandParams other = params;
  // Only the object seed changes, so any difference in the bytes comes from that seed and not from
  // the outline's.
  other.object_seed += 1;
  const auto moved = build_land(other, builder_theme());
  ASSERT_TRUE(moved);
  EXPECT_FALSE(*moved == *first);
}

TEST(LandBuilder, EveryFailure) {
  // One row short of 256, to be refused although the picture itself can be read.
  const utils::Bytes small_texture = test::land_theme_picture(256, 255, std::vector<std::uint8_t>(256 * 255, 1));
  // Makes fresh parameters for each case, so no change carries over into the next one.
  const auto params_with = [](auto change) {
    LandParams p = island(99);
    change(p);
    return p;
  };
  const auto none = [](LandParams&) {};
  const DirArchive missing_text = theme_with({"text.img"});
  const DirArchive small_text = theme_with({}, {{"text.img", small_texture}});
  const DirArchive bad_text = theme_with({}, {{"text.img", text_bytes("junk")}});
  const DirArchive missing_grass = theme_with({"grass.img"});
  // Only the right end is missing, yet the case expects the error to name bridge.img. The detail
  // is not always the missing file's name: a lost index.txt gives an empty one, and a lost
  // rock.img gives "rock".
  const DirArchive missing_end = theme_with({"bridge-r.img"});
  const DirArchive missing_index = theme_with({"index.txt"});
  const DirArchive missing_object = theme_with({"rock.img"});
  std::vector<DirFile> zero_weights;
  // All eight objects have to be replaced; one left with a weight could still be picked and the
  // build would go through.
  for (const char* name : {"tree", "bush", "rock", "icicle", "vine", "ledge", "sign", "crate"}) {
    zero_weights.push_back({std::string(name) + ".inf", text_bytes("0 0 0 0 0 3")});
  }
  const DirArchive weightless = theme_with({}, zero_weights);
  const struct {
    const char* what;
    // A reference, so the archives must outlive the table. That is why each one is a named local
    // above it and not a temporary.
    const DirArchive& archive;
    LandParams params;
    LandError error;
  } cases[] = {
      {"302 spawn places", builder_theme(), params_with([](LandParams& p) { p.spawn_places = 302; }),
       {LandErrorKind::too_many_spawns, "", {}}},
      {"no text.img", missing_text, params_with(none), {LandErrorKind::theme_file, "text.img", {}}},
      {"small text.img", small_text, params_with(none), {LandErrorKind::theme_file, "text.img", {}}},
      {"bad text.img", bad_text, params_with(none), {LandErrorKind::theme_file, "text.img", {}}},
      {"no grass.img", missing_grass, params_with(none), {LandErrorKind::theme_file, "grass.img", {}}},
      {"no bridge end", missing_end, params_with(none), {LandErrorKind::theme_file, "bridge.img", {}}},
      {"no index.txt", missing_index, params_with(none), {LandErrorKind::theme_file, "", {}}},
      {"no object picture", missing_object, params_with(none), {LandErrorKind::theme_file, "rock", {}}},
      {"weightless objects", weightless, params_with(none), {LandErrorKind::theme_file, "index.txt", {}}},
      {"outline too long", builder_theme(), params_with([](LandParams& p) { p.max_points = 10; }),
       {LandErrorKind::too_many_points, "", {}}},
      {"name too long", builder_theme(), params_with([](LandParams& p) { p.water_path = std::string(256, 'w'); }),
       {LandErrorKind::write_failed, "", static_cast<std::uint8_t>(LandWriteError::name_too_long)}},
  };
  for (const auto& c : cases) {
    const auto result = build_land(c.params, c.archive);
    // The error can be read only from a failed result, so a build that succeeds ends the test
    // here.
    ASSERT_FALSE(result) << c.what;
    // Compares the whole error: kind, detail and the code that says why writing failed.
    EXPECT_EQ(result.error(), c.error) << c.what << ": " << result.error().detail;
  }
}

TEST(LandBuilder, CountsDecideWhatTheThemeMustHave) {
  // (3 x 32) / 100 is 0 bridges and needs no bridge pieces; 4 gives one.
  const DirArchive no_bridges = theme_with({"bridge-l.img", "bridge-r.img"});
  LandParams p = island(5);
  // (3 x 32) / 100 is 96 / 100, cut to 0, while 4 percent gives 128 / 100 = 1. The archive is the
  // same for both builds, so the count alone decides whether the missing ends matter.
  p.bridges_percent = 3;
  EXPECT_TRUE(build_land(p, no_bridges));
  p.bridges_percent = 4;
  EXPECT_EQ(build_land(p, no_bridges).error().detail, "bridge.img");
  // Weightless objects pass while none are wanted: (3 x 32) / 100 is 0.
  LandParams q = island(5);
  q.objects_percent = 3;
  // The bridge pieces must be here, as q still asks for 100 percent bridges. Without them the
  // build would fail before showing anything about the objects.
  const DirArchive only_tree = builder_archive_of({{"text.img", builder_files().texture},
                                           {"grass.img", builder_files().grass},
                                           {"bridge.img", builder_files().girder},
                                           {"bridge-l.img", builder_files().bridge_left},
                                           {"bridge-r.img", builder_files().bridge_right},
                                           {"index.txt", text_bytes("tree")},
                                           {"tree.inf", text_bytes("0 0 0 0 0 3")},
                                           {"tree.img", builder_files().objects[1].data}});
  EXPECT_TRUE(build_land(q, only_tree));
  q.objects_percent = 4;
  EXPECT_EQ(build_land(q, only_tree).error().detail, "index.txt");
}

TEST(LandBuilder, SpawnCountsAtTheEdges) {
  // 301 is the highest count accepted, 302 being refused above. Zero and negative counts still
  // give a land.
  for (const std::int32_t wanted : {301, 0, -5}) {
    LandParams p = island(77);
    p.spawn_places = wanted;
    EXPECT_TRUE(build_land(p, builder_theme())) << wanted;
  }
}

TEST(LandBuilder, CavernsAndClampedShapes) {
  LandParams p = island(31);
  // Both values are beyond their range and are taken as the highest allowed, cavern 1 and shape 3.
  // The second build asks for exactly those, so the bytes must be equal.
  p.cavern = 5;
  p.shape = 9;
  p.water_level = 30;
  const auto clamped = build_land(p, builder_theme());
  p.cavern = 1;
  p.shape = 3;
  const auto plain = build_land(p, builder_theme());
  ASSERT_TRUE(clamped && plain);
  EXPECT_TRUE(*clamped == *plain);
  Palette palette(1, 255);
  const auto record = read_land(*plain, palette);
  ASSERT_TRUE(record);
  // The record holds the cavern value 1, and the water level passes through as given.
  EXPECT_EQ(record->cavern, 1u);
  EXPECT_EQ(record->water_level, 30);
}

TEST(LandBuilder, OnADrawing) {
  DrawnPicture drawing;
  drawing.width = 1920;
  drawing.height = 696;
  drawing.pixels.assign(1920 * 696, 0);
  for (int y = 300; y < 696; ++y) {
    // Columns go in blocks of 300, and odd blocks are open above row 500. At x = 400 the block is
    // 1, so land starts at row 500; at x = 700 it is 2 and land starts at row 300.
    for (int x = 100; x < 1800; ++x) drawing.pixels[y * 1920 + x] = ((x / 300) & 1) != 0 && y < 500 ? 0 : 1;
  }
  LandParams p = island(8);
  const auto land = build_land_on_drawing(p, builder_theme(), drawing);
  ASSERT_TRUE(land) << land.error().detail;
  Palette palette(1, 255);
  const auto record = read_land(*land, palette);
  ASSERT_TRUE(record);
  // Column 50 lies left of the drawn land, which starts at column 100, so it must stay empty at a
  // depth where the drawing has land elsewhere.
  EXPECT_EQ(record->land_mask->pixel(50, 600), 0);
  EXPECT_EQ(record->land_mask->pixel(150, 650), 1);  // the drawing, not an outline

  DrawnPicture short_one = drawing;
  short_one.height = 695;
  // The pixels shrink along with the height, so this drawing agrees with itself and is refused for
  // its size alone.
  short_one.pixels.resize(1920 * 695);
  EXPECT_EQ(build_land_on_drawing(p, builder_theme(), short_one).error(),
            (LandError{LandErrorKind::drawing_size, "not 1920 x 696", {}}));
  DrawnPicture lying = drawing;
  // Now the stated size is right but one pixel is missing, which is reported as the same kind of
  // error.
  lying.pixels.pop_back();
  EXPECT_EQ(build_land_on_drawing(p, builder_theme(), lying).error().kind, LandErrorKind::drawing_size);
}

// The builder counts again only the cells marked after the bridge phase
// counted them all: every other cell must still hold its land's count.
TEST(LandBuilder, BridgesAndObjectsLeaveTheirUnmarkedCellsCounted) {
  Palette palette(1, 255);
  // The texture, the pieces and the objects are loaded into one palette, so a colour index means
  // the same in all of them.
  const auto texture = load_theme_picture(builder_theme(), "text.img", palette);
  const auto pieces = load_theme_pieces(builder_theme(), kGeneratedCarvedPlaces, palette);
  const auto objects = load_land_objects(builder_theme(), palette);
  ASSERT_TRUE(texture && pieces && objects);
  // One even and two odd seeds. The low bit selects the cavern form below, so both forms are run;
  // -9 & 1 is 1 as well.
  for (const std::int32_t seed : {1234, 77, -9}) {
    LandGenerator g = make_land_generator(kLandWidth, kLandHeight, seed & 1, 0);
    seed_outline(g, seed);
    ASSERT_TRUE(make_outline(g, shape_polygon(seed & 1, 1), (seed & 1) != 0, kMaxOutlinePoints));
    // The generator keeps pointers to the texture and the pieces. These are loaded outside the
    // loop and so outlive each g and its copy.
    g.texture = &*texture;
    g.grass = &*pieces->grass;
    g.bridge_left = &*pieces->bridge_left;
    g.bridge_middle = &*pieces->bridge_middle;
    g.bridge_right = &*pieces->bridge_right;
    g.objects = *objects;
    // The qualifier is needed because the local variable texture hides the function of that name.
    assets::texture(g);
    grass_edges(g, -1);
    // The masks are copied before bridges and objects are placed, so that the land mask holds the
    // bare land without them.
    copy_masks(g);
    // The seed is set anew before the bridges, so their draws do not depend on how many the
    // outline and the grass used. The cast wraps -9 to 4,294,967,287.
    g.seed = static_cast<std::uint32_t>(seed);
    place_bridges(g, 32);
    place_objects(g, 32);
    ASSERT_TRUE(bridge_pieces_in_their_cells(g));
    // Values above kCellFull are marks. Without at least one, count_marked_cells would have
    // nothing to do and the comparison below would say little.
    EXPECT_TRUE(std::any_of(g.cells.pixels.begin(), g.cells.pixels.end(), [](std::uint8_t v) { return v > kCellFull; }))
        << seed;
    // The copy has its whole map counted afresh, while g has just its marked cells counted. An
    // unmarked cell that went stale would therefore differ between the two.
    LandGenerator counted = g;
    count_cells(counted, 0, 0, kCellColumns, kCellRows);
    count_marked_cells(g);
    EXPECT_TRUE(g.cells.pixels == counted.cells.pixels) << seed;
  }
}

TEST(RandomLevel, FromTheSeed) {
  // These values pin what seed 0 gives. A change in how the level is drawn would turn the same
  // seed into another level, and would show here.
  const RandomLevel zero = random_level({0, 42}, "data");
  EXPECT_EQ(zero.theme, 12);
  EXPECT_EQ(zero.params.theme_path, "data\\Level\\Fruit");
  EXPECT_EQ(zero.params.water_path, "data\\water\\blue");
  EXPECT_EQ(zero.params.logic_version, -1);
  EXPECT_EQ(zero.params.water_level, 0);
  EXPECT_EQ(zero.params.seed, 0);
  EXPECT_EQ(zero.params.object_seed, 2498087);
  EXPECT_EQ(zero.params.cavern, 0);
  EXPECT_EQ(zero.params.shape, 2);
  EXPECT_EQ(zero.params.objects_percent, 95);
  EXPECT_EQ(zero.params.bridges_percent, 95);
  EXPECT_EQ(zero.params.spawn_places, 32);
  EXPECT_EQ(zero.params.max_points, 2048u);
  // A separate value from params.seed, which stays the 0 passed in.
  EXPECT_EQ(zero.seed, 554064663);
  // The second number matters as well as the seed: with seed 0, 42 gives theme 12, while 43 and -4
  // both give 25.
  EXPECT_EQ(random_level({0, 43}, "data").theme, 25);
  EXPECT_EQ(random_level({0, -4}, "data").theme, 25);
  EXPECT_EQ(random_level({1234, 42}, "data").theme, 14);
  EXPECT_EQ(random_level({1234, 43}, "data").params.theme_path, "data\\Level\\-Forest");

  // With 42 as the second number, theme 26 must not come up for any of the 3000 seeds; with 43 it
  // has to come up at least once.
  bool newer_draws_26 = false;
  for (std::int32_t s = 0; s < 3000; ++s) {
    const std::int32_t older = random_level({s, 42}, "d").theme;
    EXPECT_NE(older, 26);
    EXPECT_LE(older, 28);
    // Once 26 has been seen, the short circuit skips further draws for the newer number.
    newer_draws_26 = newer_draws_26 || random_level({s, 43}, "d").theme == 26;
  }
  EXPECT_TRUE(newer_draws_26);
}

/// A picture map of the given size: land in the lower half in colour 1 of
/// a palette of count colours.
PngPicture picture_map(std::uint32_t w, std::uint32_t h, std::uint16_t count = 4) {
  PngPicture p;
  p.width = w;
  p.height = h;
  p.colour_count = count;
  for (std::uint16_t i = 0; i < count; ++i) p.palette[i] = Rgb{static_cast<std::uint8_t>(i), 100, 50};
  p.pixels.assign(static_cast<std::size_t>(w) * h, 0);
  for (std::uint32_t y = h / 2; y < h; ++y) {
    // Stripes 64 pixels wide alternate between colours 1 and 2: x = 5 gives 1, and x = 70 gives 1
    // + 1 = 2.
    for (std::uint32_t x = 0; x < w; ++x) p.pixels[y * w + x] = static_cast<std::uint8_t>(1 + (x / 64) % 2);
  }
  return p;
}

PictureLandParams picture_params() {
  PictureLandParams p;
  p.theme_path = "data\\Custom\\Test";
  p.water_path = "data\\water\\blue";
  p.seed = 3;
  p.spawn_places = 8;
  p.carved_places = 8;
  return p;
}

TEST(PictureLand, SizesColoursAndSpawnCounts) {
  // The accepted and refused values sit next to each other: 640 against 632 and 641, 32 against 24
  // and 33, 255 colours against 256, 301 spawns against 302. The carved count has a limit of its
  // own, tried with the spawn count at -1.
  const struct {
    std::uint32_t w, h;
    std::uint16_t colours;
    std::int32_t spawns;
    std::uint16_t carved;
    // Empty means that the land must build.
    std::optional<LandErrorKind> error;
  } cases[] = {
      {640, 32, 4, 0, 0, std::nullopt},
      {632, 32, 4, 0, 0, LandErrorKind::picture_size},
      {641, 32, 4, 0, 0, LandErrorKind::picture_size},
      {640, 24, 4, 0, 0, LandErrorKind::picture_size},
      {640, 33, 4, 0, 0, LandErrorKind::picture_size},
      {32512, 32, 4, 0, 0, LandErrorKind::picture_size},
      {640, 32, 255, 0, 0, std::nullopt},
      {640, 32, 256, 0, 0, LandErrorKind::too_many_colours},
      {640, 32, 4, 302, 0, LandErrorKind::too_many_spawns},
      {640, 32, 4, -1, 302, LandErrorKind::too_many_spawns},
      {640, 32, 4, 301, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    PictureLandParams params = picture_params();
    params.spawn_places = c.spawns;
    params.carved_places = c.carved;
    const PngPicture picture = picture_map(c.w, c.h, c.colours);
    const auto land = land_from_picture(picture, params, builder_theme());
    // Turns the result into an optional error kind, so success and failure go through one
    // comparison.
    EXPECT_EQ(land ? std::nullopt : std::optional(land.error().kind), c.error) << c.w << " x " << c.h;
  }
  PngPicture lying = picture_map(640, 32);
  // The stated size is valid but the pixels no longer fill it, so the picture is refused before
  // any land is made.
  lying.pixels.pop_back();
  EXPECT_EQ(land_from_picture(lying, picture_params(), builder_theme()).error().kind, LandErrorKind::picture_size);
}

TEST(PictureLand, PictureMapCopiesItsLandIntoTheLandMask) {
  const PngPicture picture = picture_map(1024, 512);
  const auto land = land_from_picture(picture, picture_params(), builder_theme());
  ASSERT_TRUE(land) << land.error().detail;
  Palette palette(1, 255);
  const auto record = read_land(*land, palette);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->width, 1024u);
  EXPECT_EQ(record->carved_places, 8u);
  EXPECT_EQ(record->theme_path, "data\\Custom\\Test");
  EXPECT_FALSE(record->spawns.empty());
  // Away from the places, the land mask is the land.
  EXPECT_EQ(record->land_mask->pixel(5, 500), 1);
  EXPECT_EQ(record->land_mask->pixel(5, 10), 0);
  // Two colours of the picture, each its own index.
  EXPECT_NE(record->land.pixel(5, 500), record->land.pixel(70, 500));
}

TEST(PictureLand, LibraryMapsLandMaskIsBlankButForCarvedHoles) {
  std::vector<std::uint8_t> values(1024 * 512, 0);
  for (int y = 256; y < 512; ++y) {
    // Land fills the lower half, rows 256 to 511, with the one value 3; the upper half stays 0.
    for (int x = 0; x < 1024; ++x) values[y * 1024 + x] = 3;
  }
  test::ImgFixture fixture;
  fixture.colours = {{200, 10, 10}, {10, 200, 10}, {10, 10, 200}};
  fixture.width = 1024;
  fixture.height = 512;
  fixture.align = false;
  for (const auto v : values) fixture.pixel_data.push_back(static_cast<std::byte>(v));
  const utils::Bytes img = test::write_img(fixture);

  PictureLandParams params = picture_params();
  // No places are carved, so the land mask can be expected blank over the whole map.
  params.carved_places = 0;
  const auto plain = land_from_library_picture(img, params, builder_theme());
  ASSERT_TRUE(plain) << plain.error().detail;
  Palette palette(1, 255);
  const auto record = read_land(*plain, palette);
  ASSERT_TRUE(record);
  for (int y = 0; y < 512; ++y) {
    // ASSERT stops at the first wrong pixel; a wrong mask could otherwise report up to 524,288
    // failures.
    for (int x = 0; x < 1024; ++x) ASSERT_EQ(record->land_mask->pixel(x, y), 0);
  }
  // The land is there all the same, in the solid mask. A picture map, by contrast, has its land in
  // the land mask too.
  EXPECT_EQ(record->solid_mask->pixel(5, 500), 1);

  // Bytes that are no picture at all give the same error kind as a picture of the wrong size.
  EXPECT_EQ(land_from_library_picture(text_bytes("junk"), params, builder_theme()).error().kind, LandErrorKind::picture_size);
  params.spawn_places = 302;
  EXPECT_EQ(land_from_library_picture(img, params, builder_theme()).error().kind, LandErrorKind::too_many_spawns);
}

}  // namespace
}  // namespace pvr::assets
