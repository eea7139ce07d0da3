/// @file match_archives_test.cpp Opening a match's archives from a game
/// folder, the land check and its texts, the font files, and the teams'
/// pictures seen in the settings record.
#include "game/resources/match_archives.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/maps/land_file.h"
#include "sim/setup/make_match_request.h"
#include "support/dir_writer.h"
#include "support/land_theme.h"
#include "support/match_request_fixture.h"
#include "support/temp_dir.h"

namespace pvr::game {
namespace {

using test::text_bytes;
using utils::Bytes;

// Checks how a match's files are opened and handed on. Most tests lay out a small game folder in a
// temporary directory, write a tiny land file, and pass both to open_match_archives, which gives
// either the opened archives or an error text. Bad lands come from a whole one, cut or patched so
// that a chosen part stops reading. The later tests follow the views onward, from the opened value
// into the art sources and from a settings record into the team inputs. Views own nothing, so the
// tests compare addresses and keep the owner alive beside them.
constexpr std::string_view kSml = "Data\\Gfx\\FontExt\\sml2.fex";
constexpr std::string_view kStd = "Data\\Gfx\\FontExt\\std2.fex";
constexpr std::string_view kMed = "Data\\Gfx\\FontExt\\med2.fex";

// The one entry's content is its own name, so finding that name later tells which archive was
// opened.
Bytes archive_with(std::string_view name) { return test::write_dir_archive({{std::string(name), text_bytes(name)}}); }

// A 16 x 4 land with two colours and its masks, naming a theme folder.
Bytes land_file(std::string theme_path) {
  assets::ImgPicture land;
  land.bits = 8;
  land.format = 8;
  land.width = 16;
  land.height = 4;
  land.stride = 16;
  // Four rows of 16 bytes and 32 spare bytes after them make a buffer of 96 bytes.
  land.pixels.assign(16 * 4 + 32, 0);
  // Only the bottom row, which starts at 3 * 16 = 48, is filled: its left eight pixels with 1 and
  // its right eight with 2.
  for (std::size_t x = 0; x < 16; ++x) land.pixels[3 * 16 + x] = x < 8 ? 1 : 2;
  assets::ImgPicture mask = land;
  // The mask keeps the land's width and height but has one bit a pixel: 16 pixels take 2 bytes,
  // padded to a row of 4.
  mask.bits = 1;
  mask.format = 1;
  mask.stride = 4;
  mask.pixels.assign(4 * 4 + 32, 0);
  assets::LandRecord record;
  record.water_level = 10;
  record.spawns = {{2, 1}, {12, 1}};
  record.land = land;
  record.solid_mask = mask;
  record.land_mask = mask;
  record.theme_path = std::move(theme_path);
  record.water_path = "data\\Water";
  assets::Palette palette(1, 255);
  // The colours are asked for in the order of the pixel values 1 and 2 above, as the palette hands
  // out indices from 1.
  palette.index_of({90, 60, 30});
  palette.index_of({20, 140, 40});
  auto file = assets::write_land_file(record, palette);
  EXPECT_TRUE(file.has_value());
  // EXPECT records a failure and carries on, so a failed write still needs something to return,
  // here empty bytes.
  return file.value_or(Bytes{});
}

// Where the land picture and the first mask start in a land file.
std::size_t land_picture_at(const Bytes& file) { return 32 + 8 * utils::get_u32(file, 28); }
// A picture holds its own length 4 bytes after its start, so start plus length is the place just
// past it, where the first mask begins. With land_file's two spawn places of 8 bytes each, the
// picture itself starts at 32 + 16 = 48.
std::size_t first_mask_at(const Bytes& file) {
  return land_picture_at(file) + utils::get_u32(file, land_picture_at(file) + 4);
}

// Takes the bytes by value, so the caller's whole file stays intact for the next case. The size
// must not exceed the file's, as resize would then add zeros instead of cutting.
Bytes cut(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

// A game folder with the Gfx0 and Water archives, the forest theme's archive
// and the three extra-glyph files, each archive holding one file named for it.
struct GameFolderFixture {
  test::TempDir dir;
  GameFolderFixture() {
    dir.write("Data/Gfx/Gfx0.dir", archive_with("gfx0.txt"));
    dir.write("Data/Gfx/Water.dir", archive_with("water.txt"));
    dir.write("Data/Level/Forest/Level.dir", archive_with("forest.txt"));
    dir.write("Data/Gfx/FontExt/sml2.fex", text_bytes("sml"));
    dir.write("Data/Gfx/FontExt/std2.fex", text_bytes("std"));
    dir.write("Data/Gfx/FontExt/med2.fex", text_bytes("med"));
  }
  filesystem::GameFolder folder() const { return filesystem::GameFolder(dir.path()); }
};

bool holds(const assets::DirArchive& archive, std::string_view name) {
  return assets::find_in_dir(archive, name).has_value();
}

TEST(MatchArchives, OpensTheArchivesTakesTheLandAndViewsTheFontsThroughAMove) {
  GameFolderFixture game;
  Bytes land = land_file("data\\Level\\Forest");
  // The land is moved into the call below, so a copy is kept to compare the result with.
  const Bytes original = land;
  auto opened = open_match_archives(game.folder(), std::move(land));
  ASSERT_TRUE(opened.has_value()) << opened.error();
  EXPECT_TRUE(land.empty());

  // Moving the result on matters here: the font views were made before this move and must still
  // see the files afterwards.
  const MatchArchives archives = std::move(*opened);
  EXPECT_TRUE(holds(archives.gfx, "gfx0.txt"));
  EXPECT_TRUE(holds(archives.water, "water.txt"));
  ASSERT_TRUE(archives.theme.has_value());
  EXPECT_TRUE(holds(*archives.theme, "forest.txt"));
  EXPECT_EQ(archives.land, original);

  ASSERT_EQ(archives.font_files.size(), 3u);
  ASSERT_EQ(archives.font_views.size(), 3u);
  const std::string_view paths[] = {kSml, kStd, kMed};
  const std::string_view texts[] = {"sml", "std", "med"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(archives.font_files[i].path, paths[i]);
    EXPECT_EQ(archives.font_files[i].bytes, text_bytes(texts[i]));
    // The views see the files the moved value holds.
    EXPECT_EQ(archives.font_views[i].path.data(), archives.font_files[i].path.data());
    // Equal addresses are asked for, not just equal contents: a moved vector hands over its
    // buffer, so the bytes stay where the views point.
    EXPECT_EQ(archives.font_views[i].bytes.data(), archives.font_files[i].bytes.data());
    EXPECT_EQ(archives.font_views[i].bytes.size(), 3u);
  }
}

TEST(MatchArchives, FailsOnAMissingArchiveBeforeTheLandAndNamesWhatIsWrongWithTheLand) {
  const Bytes good = land_file("data\\Level\\Forest");
  Bytes many_spawns = good;
  // The spawn count is a little-endian number at byte 28. 400 is 0x190, so this byte becomes 0x90
  // and the next 0x01; the two above are already zero, since the real count is 2.
  many_spawns[28] = std::byte(400 & 0xFF);
  many_spawns[29] = std::byte(400 >> 8);
  struct Case {
    std::string_view what;
    std::vector<std::string_view> remove;
    Bytes land;
    std::string error;
  };
  // The first two cases pair a missing archive with a land cut to 10 bytes, and the archive's
  // error must win, which shows that the land is read after both. The two spawn places fill bytes
  // 32 to 47, so a cut at 30 falls inside the count and one at 36 inside the first place. The cuts
  // at the picture and at the first mask end the file exactly where that part should start.
  const Case cases[] = {
      {"no Gfx0, a bad land", {"Data/Gfx/Gfx0.dir"}, cut(good, 10), "DATA\\Gfx\\Gfx0.dir doesn't open"},
      {"no Water after Gfx0, a bad land", {"Data/Gfx/Water.dir"}, cut(good, 10), "DATA\\Gfx\\Water.dir doesn't open"},
      {"header cut", {}, cut(good, 30), "the land doesn't read: its header is cut short"},
      {"spawn place cut", {}, cut(good, 36), "the land doesn't read: its header is cut short"},
      {"400 spawn places", {}, many_spawns, "the land doesn't read: it has too many spawn points"},
      {"no land picture", {}, cut(good, land_picture_at(good)), "the land doesn't read: its picture doesn't read"},
      {"no masks", {}, cut(good, first_mask_at(good)), "the land doesn't read: a mask of it doesn't read"},
      {"cut inside a name", {}, cut(good, good.size() - 1), "the land doesn't read: it is cut short"},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh folder, so a file removed for one is back for the next.
    GameFolderFixture game;
    for (const std::string_view file : c.remove) std::filesystem::remove(game.dir.path() / file);
    const auto opened = open_match_archives(game.folder(), c.land);
    ASSERT_FALSE(opened.has_value()) << c.what;
    EXPECT_EQ(opened.error(), c.error) << c.what;
  }
}

TEST(MatchArchives, AThemeWithoutItsArchiveIsNoFailure) {
  GameFolderFixture game;
  // Desert becomes a folder with no Level.dir in it, while Nowhere has no folder at all; both must
  // leave the theme empty and still open the rest.
  game.dir.make_folder("Data/Level/Desert");
  for (const std::string_view theme : {"data\\Level\\Desert", "data\\Level\\Nowhere"}) {
    const auto opened = open_match_archives(game.folder(), land_file(std::string(theme)));
    ASSERT_TRUE(opened.has_value()) << theme;
    EXPECT_FALSE(opened->theme.has_value()) << theme;
    EXPECT_TRUE(holds(opened->gfx, "gfx0.txt"));
  }
}

TEST(MatchArchives, ListsEachFontFileThatReadsOnceInTheOrderFirstMet) {
  struct Case {
    std::vector<std::string_view> missing;
    std::vector<std::string_view> listed;
  };
  // Whichever files are gone, the others close up without a gap and keep the order sml, std, med.
  // With none left both lists are empty and opening still succeeds.
  const Case cases[] = {
      {{"sml2.fex", "med2.fex"}, {kStd}},
      {{"sml2.fex", "std2.fex", "med2.fex"}, {}},
      {{"std2.fex"}, {kSml, kMed}},
  };
  for (const Case& c : cases) {
    GameFolderFixture game;
    for (const std::string_view name : c.missing) {
      std::filesystem::remove(game.dir.path() / "Data/Gfx/FontExt" / name);
    }
    const auto opened = open_match_archives(game.folder(), land_file("data\\Level\\Forest"));
    ASSERT_TRUE(opened.has_value());
    std::vector<std::string_view> files, views;
    for (const auto& file : opened->font_files) files.push_back(file.path);
    for (const auto& view : opened->font_views) views.push_back(view.path);
    EXPECT_EQ(files, c.listed);
    EXPECT_EQ(views, c.listed);
  }
}

TEST(MatchArchives, ArtSourcesViewTheArchivesWithTheSwitchSet) {
  GameFolderFixture game;
  const auto opened = open_match_archives(game.folder(), land_file("data\\Level\\Forest"));
  ASSERT_TRUE(opened.has_value());
  const sim::setup::SettingsRecord record = [] {
    auto r = sim::setup::clear_request();
    r.block.team_count = 2;
    return r;
  }();
  const auto teams = team_art_inputs(record);
  const ArtSources sources = opened->art_sources(teams);
  // Addresses are compared to prove that the sources refer to the opened value's own archives and
  // not to copies, so opened has to outlive sources.
  EXPECT_EQ(&sources.gfx, &opened->gfx);
  EXPECT_EQ(&sources.water, &opened->water);
  EXPECT_EQ(sources.theme, &*opened->theme);
  EXPECT_TRUE(sources.gfx_switch);
  EXPECT_EQ(sources.land.data(), opened->land.data());
  EXPECT_EQ(sources.land.size(), opened->land.size());
  EXPECT_EQ(sources.fonts.data(), opened->font_views.data());
  EXPECT_EQ(sources.fonts.size(), 3u);
  EXPECT_EQ(sources.teams.data(), teams.data());
  EXPECT_EQ(sources.teams.size(), 2u);

  const auto themeless = open_match_archives(game.folder(), land_file("data\\Level\\Nowhere"));
  ASSERT_TRUE(themeless.has_value());
  // A missing theme comes through as a null pointer, so code that uses the sources has to test it
  // first.
  EXPECT_EQ(themeless->art_sources({}).theme, nullptr);
}

TEST(TeamArtInputs, ViewTheFirstSixTeamsPicturesInTheRecord) {
  // Pairs of a record's team count and the inputs expected from it: 8 teams still give only 6.
  const std::pair<int, int> cases[] = {{0, 0}, {2, 2}, {6, 6}, {8, 6}};
  for (const auto& [count, sources] : cases) {
    auto record = sim::setup::clear_request();
    record.block.team_count = static_cast<std::uint8_t>(count);
    const auto teams = team_art_inputs(record);
    ASSERT_EQ(teams.size(), static_cast<std::size_t>(sources)) << count;
    for (std::size_t i = 0; i < teams.size(); ++i) {
      const sim::setup::RequestTeam& team = record.block.teams[i];
      // The lettering crosses over: the flag's pixels in art_a go with the palette in colours_b,
      // and the grave's in art_b with colours_a.
      EXPECT_EQ(teams[i].flag_pixels.data(), team.art_a.data());
      EXPECT_EQ(teams[i].flag_palette.data(), team.colours_b.data());
      EXPECT_EQ(teams[i].grave_pixels.data(), team.art_b.data());
      EXPECT_EQ(teams[i].grave_palette.data(), team.colours_a.data());
    }
  }
}

TEST(TeamArtInputs, CarryEachTeamsOwnFlagAndTellWhoHasNoGraveOfItsOwn) {
  auto request = test::offline_record(2, 2);
  request.teams[0].grave = -1;  // its own grave picture
  request.teams[1].grave = 3;   // a built-in grave
  request.teams[0].flag_picture[0] = std::byte(7);
  // 339 is the last pixel of a 20 x 17 flag, and 767 below the last of a 24 x 32 grave, so these
  // values arrive only if the pictures are carried to their ends.
  request.teams[1].flag_picture[339] = std::byte(9);
  request.teams[0].grave_picture[767] = std::byte(5);
  // The request's palette has 4 bytes an entry and the record's 3. The third byte of entry 255 is
  // at 4 * 255 + 2 = 1022 here and must turn up at 3 * 255 + 2 = 767.
  request.teams[1].flag_palette[4 * 255 + 2] = std::byte(200);
  const auto record = sim::setup::make_match_request(request);
  ASSERT_TRUE(record.has_value());
  const auto teams = team_art_inputs(*record);
  ASSERT_EQ(teams.size(), 2u);
  EXPECT_FALSE(teams[0].no_own_grave);
  EXPECT_TRUE(teams[1].no_own_grave);
  EXPECT_EQ(teams[0].flag_pixels[0], 7);
  EXPECT_EQ(teams[1].flag_pixels[339], 9);
  EXPECT_EQ(teams[0].grave_pixels[767], 5);
  EXPECT_EQ(teams[1].flag_palette[3 * 255 + 2], 200);
}

}  // namespace
}  // namespace pvr::game
