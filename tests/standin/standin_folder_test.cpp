/// @file standin_folder_test.cpp The stand-in folder is the same bytes every
/// time (its files hashed against a golden list: a change to the stand-in
/// art is a change of that list, made with PVR_UPDATE_GOLDEN=1), and it is
/// data a person can read and play: fonts that measure and draw as text,
/// sprites of shapes of their own, playable built-in schemes, sounds, a
/// team file and a marker that says what the folder is.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "assets/pictures/img.h"
#include "assets/pictures/palette.h"
#include "assets/pictures/weapon_icons.h"
#include "assets/pictures/spr.h"
#include "assets/schemes/builtin_schemes.h"
#include "assets/schemes/scheme_folder.h"
#include "assets/schemes/scheme_options.h"
#include "assets/teams/team_file.h"
#include "assets/text/font.h"
#include "assets/text/language.h"
#include "assets/text/text_ids.h"
#include "audio/wav.h"
#include "game/art/gfx_tables.h"
#include "filesystem/game_folder.h"
#include "standin/dir_writer.h"
#include "standin/standin_folder.h"
#include "standin/standin_icons.h"
#include "standin/standin_schemes.h"
#include "support/temp_dir.h"

namespace pvr::standin {
namespace {

const StandinFolder& folder() {
  static const StandinFolder made = [] {
    auto contents = standin_folder();
    if (!contents) throw std::runtime_error(contents.error());
    return std::move(*contents);
  }();
  return made;
}

/// Every file as it lands in the folder: the archives written, by path.
std::map<std::string, utils::Bytes> written_files() {
  std::map<std::string, utils::Bytes> out = folder().files;
  for (const auto& [path, files] : folder().archives) out[path] = write_dir_archive(files);
  return out;
}

std::uint64_t fnv1a(utils::ByteView bytes) {
  std::uint64_t h = 14695981039346656037ull;
  for (const std::byte b : bytes) h = (h ^ std::to_integer<std::uint8_t>(b)) * 1099511628211ull;
  return h;
}

const DirFile& in_archive(std::string_view archive, std::string_view name) {
  for (const DirFile& file : folder().archives.at(std::string(archive)))
    if (file.name == name) return file;
  throw std::runtime_error(fmt::format("{} has no {}", archive, name));
}

TEST(StandinFolder, FilesMatchTheirGoldenHashes) {
  std::ostringstream list;
  std::uint64_t total = 0;
  for (const auto& [path, bytes] : written_files()) {
    list << fmt::format("{:016x} {:9} {}\n", fnv1a(bytes), bytes.size(), path);
    total += bytes.size();
  }
  EXPECT_LT(total, 20u << 20) << "the folder is meant to stay small";
  const char* source = std::getenv("PVR_SOURCE_DIR");
  const auto golden = std::filesystem::path(source != nullptr ? source : ".") / "tests/standin/data/folder_hashes.txt";
  if (std::getenv("PVR_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(golden) << list.str();
    return;
  }
  std::ifstream in(golden);
  ASSERT_TRUE(in) << golden << " is missing";
  std::stringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(list.str(), expected.str()) << "the stand-in folder changed: rerun with PVR_UPDATE_GOLDEN=1 when that is meant";
}

TEST(StandinFolder, MakingItTwiceGivesTheSameBytes) {
  const auto again = standin_folder();
  ASSERT_TRUE(again.has_value()) << again.error();
  EXPECT_TRUE(again->files == folder().files);
  ASSERT_EQ(again->archives.size(), folder().archives.size());
  for (const auto& [path, files] : folder().archives) {
    const auto& other = again->archives.at(path);
    ASSERT_EQ(other.size(), files.size()) << path;
    for (std::size_t i = 0; i < files.size(); ++i) EXPECT_TRUE(other[i].data == files[i].data) << path << " " << files[i].name;
  }
}

TEST(StandinFolder, MissingFontsAreNamed) {
  const auto made = standin_folder("/nonexistent-fonts");
  ASSERT_FALSE(made.has_value());
  EXPECT_NE(made.error().find("/nonexistent-fonts"), std::string::npos) << made.error();
}

/// The fonts of the sprite archive, read as the match reads them.
std::vector<std::pair<std::string, assets::Font>> fonts() {
  std::vector<std::pair<std::string, assets::Font>> out;
  assets::Palette palette(1, 255);
  for (const game::FontFile& row : game::fnt_font_table()) {
    auto font = assets::read_fnt(in_archive("Data/Gfx/Gfx0.dir", row.file).data, palette);
    EXPECT_TRUE(font.has_value()) << row.file;
    if (font) out.emplace_back(std::string(row.file), std::move(*font));
  }
  return out;
}

std::int32_t width_of(const assets::Font& font, std::string_view text) { return font.layout(text, 0, 10000, false).width; }

TEST(StandinFolder, FontsMeasureAndDrawAsText) {
  const auto all = fonts();
  ASSERT_EQ(all.size(), 28u);
  for (const auto& [name, font] : all) {
    SCOPED_TRACE(name);
    EXPECT_LT(width_of(font, "Wii"), width_of(font, "WWW"));
    // Every printable ASCII character and the accented letters have glyphs.
    for (int c = 33; c <= 126; ++c) EXPECT_TRUE(font.glyph_of(static_cast<std::uint8_t>(c)).has_value()) << c;
    for (const std::uint8_t c : {0xC9, 0xE9, 0xF1, 0xFC, 0xDF}) EXPECT_TRUE(font.glyph_of(c).has_value()) << int(c);
    // The ten digits draw ten different pictures: the timer and the health
    // figures read.
    std::set<std::vector<std::uint8_t>> digits;
    for (char d = '0'; d <= '9'; ++d) digits.insert(font.pixels.at(*font.glyph_of(static_cast<std::uint8_t>(d))));
    EXPECT_EQ(digits.size(), 10u);
  }
}

TEST(StandinFolder, ExtensionFontsAddTheirCharacters) {
  const std::string characters(reinterpret_cast<const char*>(game::fex_characters().data()), game::fex_characters().size());
  for (const std::uint8_t id : {1, 9, 17}) {
    auto font = std::move(fonts().at(id - 1).second);
    const auto path = *game::fex_font_path(id);
    std::string slashed(path);
    std::ranges::replace(slashed, '\\', '/');
    const auto fex = assets::read_fex(folder().files.at(slashed), font.height, characters);
    ASSERT_TRUE(fex.has_value()) << slashed;
    assets::Palette palette(1, 255);
    ASSERT_TRUE(font.add_fex_glyphs(*fex, assets::fex_colours(palette, {255, 255, 255})).has_value()) << slashed;
    EXPECT_TRUE(font.glyph_of(0x80).has_value());  // the euro sign
  }
}

TEST(StandinFolder, SpritesReadAndDiffer) {
  // Every sprite of the tables reads, and the things a round shows are each
  // a picture of their own.
  std::map<std::string, std::vector<std::uint8_t>> first_frames;
  for (const auto table : {game::gfx_sprite_table(), game::one_sprite_table()}) {
    for (const renderer::SpriteRow& row : table) {
      assets::Palette palette(1, 255);
      const auto sprite = assets::read_spr(in_archive("Data/Gfx/Gfx0.dir", row.file).data, palette);
      ASSERT_TRUE(sprite.has_value()) << row.file;
      for (std::uint64_t f = 0; f < sprite->frames.size(); ++f) {
        const auto frame = assets::decode_spr_frame(*sprite, f);
        ASSERT_TRUE(frame.has_value()) << row.file << " frame " << f;
        if (f == 0) first_frames[std::string(row.file)] = frame->pixels;
      }
    }
  }
  const std::vector<std::string> distinct{"wwalk.spr",  "wbaz.spr",    "missile.spr", "grenade.spr", "cluster.spr",
                                          "clustlet.spr", "airmisl.spr", "wcrate1.spr", "mcrate1.spr", "ucrate1.spr",
                                          "mineon.spr", "oildrum1.spr", "grave1.spr",  "crshairr.spr", "circle50.spr",
                                          "exfoom.spr", "smklt50.spr",  "clouds.spr",  "banana.spr",  "sheepwlk.spr"};
  std::set<std::vector<std::uint8_t>> pictures;
  for (const std::string& name : distinct) pictures.insert(first_frames.at(name));
  EXPECT_EQ(pictures.size(), distinct.size());
}

TEST(StandinFolder, EveryThemesSoilIsAWholeTileOfDarkColours) {
  // A crater repeats the soil as 256 x 256 tiles: a smaller picture leaves
  // empty squares in them, and the soil is a shade of the land, never black.
  std::size_t themes = 0;
  for (const auto& [path, files] : folder().archives) {
    if (!path.starts_with("Data/Level/")) continue;
    ++themes;
    assets::Palette palette(1, 255);
    const auto read = assets::read_img(in_archive(path, "soil.img").data, palette, true, 1u << 20);
    ASSERT_TRUE(read.has_value()) << path;
    const assets::ImgPicture& soil = read->picture;
    EXPECT_EQ(soil.width, 256) << path;
    EXPECT_EQ(soil.height, 256) << path;
    std::set<std::uint8_t> used;
    for (std::uint16_t y = 0; y < soil.height; ++y) {
      for (std::uint16_t x = 0; x < soil.width; ++x) used.insert(soil.pixel(x, y));
    }
    EXPECT_FALSE(used.contains(0)) << path << " has empty soil pixels";
    for (const std::uint8_t index : used) {
      const assets::Rgb c = palette.colours[index];
      EXPECT_NE(c.red + c.green + c.blue, 0) << path << " has black soil";
    }
  }
  EXPECT_GT(themes, 0u);
}

// The match menu's boards draw the pointer sprite with its cell's centre 10
// pixels right of and below the pointer's hot spot: the arrow's tip (its
// drawn pixel nearest the top left corner) lies there.
TEST(StandinFolder, ThePointerSpritesTipIsTheirHotSpot) {
  for (const char* name : {"cursorr.spr", "cursorb.spr", "cursorg.spr", "cursory.spr", "cursorp.spr", "cursorc.spr"}) {
    SCOPED_TRACE(name);
    assets::Palette palette(1, 255);
    const auto sprite = assets::read_spr(in_archive("Data/Gfx/Gfx0.dir", name).data, palette);
    ASSERT_TRUE(sprite.has_value());
    const auto frame = assets::decode_spr_frame(*sprite, 0);
    ASSERT_TRUE(frame.has_value());
    std::optional<std::pair<std::int32_t, std::int32_t>> tip;
    for (std::uint32_t y = 0; y < frame->height; ++y) {
      for (std::uint32_t x = 0; x < frame->width; ++x) {
        if (frame->pixels[y * frame->width + x] == 0) continue;
        const auto cell = std::pair{sprite->frames[0].left + static_cast<std::int32_t>(x),
                                    sprite->frames[0].top + static_cast<std::int32_t>(y)};
        if (!tip || cell.first + cell.second < tip->first + tip->second) tip = cell;
      }
    }
    ASSERT_TRUE(tip.has_value());
    EXPECT_EQ(*tip, std::pair(sprite->width / 2 - 10, sprite->height / 2 - 10));
  }
}

TEST(StandinFolder, WaExeHoldsEveryWeaponIcon) {
  const utils::Bytes& exe = folder().files.at("WA.exe");
  for (std::size_t slot = 0; slot < 39; ++slot) EXPECT_TRUE(assets::standard_weapon_icon(exe, slot)) << slot;
  for (std::size_t index = 0; index < 19; ++index) EXPECT_TRUE(assets::super_weapon_icon(exe, index)) << index;
  const auto icon = assets::standard_weapon_icon(exe, 0);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->pixels[3], 0) << "the corner is see-through";
  EXPECT_EQ(icon->pixels[(16 * 32 + 16) * 4 + 3], 255) << "the middle is drawn";
}

TEST(StandinFolder, WaExesWeaponIconsAreTilesWithTheirLetters) {
  // The letters are those of the weapon panel's pictures, each icon's own,
  // a capital first.
  const std::vector<std::string> letters = weapon_icon_letters(game::weapon_icon_table());
  EXPECT_EQ(std::set<std::string>(letters.begin(), letters.end()).size(), letters.size());
  for (const std::string& l : letters) EXPECT_TRUE(std::isupper(static_cast<unsigned char>(l[0]))) << l;
  const auto sheep = std::ranges::find(game::weapon_icon_table(), std::string_view("sheep"), &game::WeaponIconRow::icon);
  EXPECT_EQ(letters[static_cast<std::size_t>(sheep - game::weapon_icon_table().begin())], "She");

  const utils::Bytes& exe = folder().files.at("WA.exe");
  std::set<std::vector<std::uint8_t>> pictures;
  for (std::size_t slot = 0; slot < 39; ++slot) {
    const auto icon = assets::standard_weapon_icon(exe, slot);
    ASSERT_TRUE(icon) << slot;
    pictures.insert(icon->pixels);
    // White letter strokes across the tile's lower middle.
    std::size_t white = 0;
    for (std::size_t y = 14; y < 28; ++y)
      for (std::size_t x = 4; x < 28; ++x) {
        const std::uint8_t* p = &icon->pixels[(y * 32 + x) * 4];
        white += p[0] > 240 && p[1] > 240 && p[2] > 240 ? 1 : 0;
      }
    EXPECT_GT(white, 20u) << slot;
  }
  EXPECT_EQ(pictures.size(), 39u) << "every weapon's icon is a picture of its own";
}

// A folder written with the fonts of another folder (the program's own, as
// a player's copy runs it) letters WA.exe's icons from those fonts as it
// does the weapon panel's pictures, not from the fonts it was built beside.
TEST(StandinFolder, WaExesWeaponIconsTakeTheirLettersFromTheFontsGiven) {
  test::TempDir fonts;
  // The figure font's file holds the text font: its letters are drawn otherwise.
  std::filesystem::copy_file(default_font_folder() / "Nunito-Bold.ttf", fonts.path() / "Nunito-Bold.ttf");
  std::filesystem::copy_file(default_font_folder() / "LilitaOne-Regular.ttf", fonts.path() / "LilitaOne-Regular.ttf");
  std::filesystem::copy_file(default_font_folder() / "Nunito-Bold.ttf", fonts.path() / "JetBrainsMono-Bold.ttf");
  const auto other = standin_folder(fonts.path());
  ASSERT_TRUE(other.has_value()) << other.error();
  const utils::Bytes& exe = other->files.at("WA.exe");
  const utils::Bytes& usual = folder().files.at("WA.exe");
  std::size_t differing = 0;
  for (std::size_t slot = 0; slot < 39; ++slot) {
    const auto icon = assets::standard_weapon_icon(exe, slot);
    const auto usual_icon = assets::standard_weapon_icon(usual, slot);
    ASSERT_TRUE(icon && usual_icon) << slot;
    differing += icon->pixels != usual_icon->pixels ? 1 : 0;
  }
  EXPECT_EQ(differing, 39u) << "every icon's letters come from the fonts given";
}

TEST(StandinFolder, DataImageHoldsAPictureOfEveryLibraryMap) {
  std::set<std::string> pictured;
  for (const auto& [path, bytes] : folder().files)
    if (path.starts_with("Data/Image/")) pictured.insert(path);
  std::set<std::string> listed;
  for (const assets::MapLibraryName& map : assets::map_library_names()) {
    const std::string path = fmt::format("Data/Image/{}.img", map.name);
    listed.insert(path);
    SCOPED_TRACE(path);
    // As the library's land maker reads it: without alignment, 8 bits.
    assets::Palette palette(1, 255);
    const auto picture = assets::read_img(folder().files.at(path), palette, false, 16777216);
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->picture.bits, 8);
    EXPECT_EQ(picture->picture.width, 1920);
    EXPECT_EQ(picture->picture.height, 696);
    // A cavern's roof runs along the top; an island map has sky there.
    std::size_t top = 0;
    for (std::uint16_t x = 0; x < 1920; ++x) top += picture->picture.pixel(x, 0) != 0 ? 1 : 0;
    EXPECT_EQ(top, map.flag != 0 ? 1920u : 0u);
  }
  EXPECT_EQ(pictured, listed);
}

TEST(StandinFolder, EnglishHasOurWordsForEveryTextOfTheMatch) {
  const auto parsed = assets::parse_language(folder().files.at("Data/User/Languages/3.8.1/English.txt"));
  ASSERT_TRUE(parsed.has_value()) << assets::language_error_text(parsed.error());
  const assets::Language english = assets::index_language(*parsed);
  const auto holds_a_key = [](std::string_view text) {
    for (assets::TextId id = 0; id < assets::kTextIdCount; ++id)
      if (const std::string_view key = assets::text_id_name(id); key.size() > 3 && text.find(key) != std::string_view::npos) return true;
    return false;
  };
  std::size_t texts = 0;
  for (assets::TextId id = 0; id < assets::kTextIdCount; ++id) {
    const std::string_view key = assets::text_id_name(id);
    if (!key.starts_with("GAME_") && key != "VOWELS" && key != "CONSONANTS" && key != "ERROR_L") continue;
    SCOPED_TRACE(key);
    ++texts;
    EXPECT_NE(english.offsets[id], 0u) << "no text";
    const std::string_view text = assets::text_of(id, &english, nullptr);
    EXPECT_FALSE(holds_a_key(text)) << text;
    // A list of commentary has a few lines to choose from.
    if (key.ends_with("_COMMENTS")) {
      EXPECT_GE(assets::split_variants(text).size(), 2u) << text;
    }
  }
  EXPECT_EQ(texts, 219u);
}

// The commentary fits every case the match shows it in: a round's win also
// comes on time with every worm still in, and the last minutes' line comes
// at each turn's start from three minutes left to the end.
TEST(StandinFolder, CommentsFitEveryCaseTheyAreShownIn) {
  const auto parsed = assets::parse_language(folder().files.at("Data/User/Languages/3.8.1/English.txt"));
  ASSERT_TRUE(parsed.has_value()) << assets::language_error_text(parsed.error());
  const assets::Language english = assets::index_language(*parsed);
  struct Case {
    std::string_view key;
    std::string_view every_line_says;
    std::vector<std::string_view> no_line_says;
  };
  const Case cases[] = {
      {"GAME_TEAM_WIN_COMMENTS", "", {"standing", "last", "left", "survive"}},
      {"GAME_LESS_THAN_3_TO_GO_COMMENTS", "three minutes", {"nearly", "almost", "long"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    std::optional<assets::TextId> id;
    for (assets::TextId i = 0; i < assets::kTextIdCount; ++i)
      if (assets::text_id_name(i) == c.key) id = i;
    ASSERT_TRUE(id);
    for (const std::string_view line : assets::split_variants(assets::text_of(*id, &english, nullptr))) {
      EXPECT_NE(line.find(c.every_line_says), std::string_view::npos) << line;
      for (const std::string_view word : c.no_line_says) EXPECT_EQ(line.find(word), std::string_view::npos) << line;
    }
  }
}

TEST(StandinFolder, SavedSchemesHoldOneThatReadsAndOneThatDoesnt) {
  test::TempDir dir;
  for (const char* name : {"Long Fuse.wsc", "Damaged.wsc"}) {
    dir.write(std::string("User/Schemes/") + name, folder().files.at(std::string("User/Schemes/") + name));
  }
  const filesystem::GameFolder game(dir.path());
  EXPECT_TRUE(assets::read_user_scheme(game, "Long Fuse"));
  EXPECT_FALSE(assets::read_user_scheme(game, "Damaged"));
}

TEST(StandinFolder, BuiltinSchemesArePlayable) {
  const auto schemes = assets::builtin_schemes_of(folder().files.at("WA.exe"));
  ASSERT_TRUE(schemes.has_value());
  for (std::int32_t n = 1; n <= 17; ++n) {
    SCOPED_TRACE(n);
    const assets::SchemeBlock block = assets::builtin_scheme_block(*schemes, n);
    using enum assets::SchemeOption;
    EXPECT_GE(assets::scheme_option_of_block(block, turn_time), 20);
    EXPECT_LE(assets::scheme_option_of_block(block, turn_time), 90);
    EXPECT_GE(assets::scheme_option_of_block(block, round_time), 5);
    EXPECT_GE(assets::scheme_option_of_block(block, worm_energy), 100);
    EXPECT_EQ(block[28], 0) << "worms are mortal";
    EXPECT_EQ(block[29], 0) << "the land craters";
    EXPECT_EQ(assets::scheme_option_of_block(block, artillery_mode), n == 6 ? 1 : 0);
    // The common weapons: Bazooka, Grenade, Cluster Bomb, Shotgun and Air
    // Strike have ammunition; the first four are there from the first turn.
    for (const std::size_t slot : {0, 3, 4, 9, 13}) EXPECT_GT(assets::weapon_setting_value(block, slot, 0), 0) << slot;
    for (const std::size_t slot : {0, 3, 4, 9}) EXPECT_EQ(assets::weapon_setting_value(block, slot, 2), 0) << slot;
    EXPECT_LE(assets::weapon_setting_value(block, 13, 2), 2);
  }
  // Where the names say so, the schemes differ.
  const auto byte_of = [&](std::int32_t n, std::size_t at) { return assets::builtin_scheme_block(*schemes, n)[at]; };
  EXPECT_GT(byte_of(1, 22), byte_of(3, 22)) << "Beginner's turns are longer than Pro's";
  EXPECT_GT(byte_of(1, 21), byte_of(2, 21)) << "Beginner's worms are healthier than Intermediate's";
  EXPECT_EQ(byte_of(13, 20), 1) << "Strategic places its worms";
  EXPECT_GT(byte_of(14, 11), byte_of(2, 11)) << "the water rises faster in Sudden Sinking";
  EXPECT_EQ(byte_of(17, 35), 1) << "Full Wormage has the super weapons";
}

TEST(StandinFolder, SoundsArePcmAndNotSilent) {
  std::size_t sounds = 0;
  for (const auto& [path, bytes] : folder().files) {
    if (!path.ends_with(".wav")) continue;
    ++sounds;
    SCOPED_TRACE(path);
    const auto wav = audio::read_wav(bytes, audio::WavReading::frontend);
    ASSERT_TRUE(wav.has_value());
    EXPECT_EQ(wav->fmt.format, 1);
    EXPECT_EQ(wav->fmt.bits, 16);
    EXPECT_LE(wav->data.size(), 2u * 22050 * 5) << "a few seconds at most";
    bool loud = false;
    for (std::size_t i = 0; i + 1 < wav->data.size() && !loud; i += 2) {
      const auto s = static_cast<std::int16_t>(std::to_integer<std::uint16_t>(wav->data[i]) | std::to_integer<std::uint16_t>(wav->data[i + 1]) << 8);
      loud = s > 2000 || s < -2000;
    }
    EXPECT_TRUE(loud);
  }
  EXPECT_GT(sounds, 200u);
  const auto music = audio::read_wav(folder().files.at("fesfx/menu-loop.wav"), audio::WavReading::frontend);
  ASSERT_TRUE(music.has_value());
  EXPECT_GE(music->data.size(), 2u * 22050 * 2) << "the menu music lasts a few seconds";
}

TEST(StandinFolder, HoldsTeamsAndItsMarker) {
  const auto parsed = assets::parse_team_file(folder().files.at("User/Teams/WG.WGT"));
  ASSERT_TRUE(parsed.has_value());
  ASSERT_EQ(parsed->data.teams.size(), kStandinTeams.size() + 1);
  for (std::size_t t = 0; t < kStandinTeams.size(); ++t) {
    EXPECT_EQ(assets::text_of_fixed16(parsed->data.teams[t].name), kStandinTeams[t]);
    EXPECT_GE(parsed->data.teams[t].computer_skill(), 0) << t;
  }
  const assets::WgtTeam& computer = parsed->data.teams.back();
  EXPECT_EQ(assets::text_of_fixed16(computer.name), kStandinComputerTeam);
  EXPECT_LT(computer.computer_skill(), 0);
  EXPECT_TRUE(parsed->warnings.empty());
  const utils::Bytes& marker = folder().files.at(std::string(kMarkerFile));
  const std::string text(reinterpret_cast<const char*>(marker.data()), marker.size());
  EXPECT_NE(text.find("stand-in data"), std::string::npos);
}

}  // namespace
}  // namespace pvr::standin
