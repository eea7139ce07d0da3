/// @file standin_folder.cpp The stand-in game folder's files, drawn in code.
#include "standin/standin_folder.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <fstream>
#include <numbers>
#include <set>

#include "assets/maps/files/level_info.h"
#include "assets/pictures/pictures.h"
#include "assets/schemes/builtin_schemes.h"
#include "assets/teams/team_file.h"
#include "audio/names.h"
#include "filesystem/game_folder.h"
#include "game/art/gfx_tables.h"
#include "game/art/weapon_icons.h"
#include "standin/bmp_writer.h"
#include "standin/canvas.h"
#include "standin/img_writer.h"
#include "standin/names.h"
#include "standin/land_theme.h"
#include "standin/pe_writer.h"
#include "standin/scheme_writer.h"
#include "standin/standin_fonts.h"
#include "standin/standin_icons.h"
#include "standin/standin_maps.h"
#include "standin/standin_schemes.h"
#include "standin/standin_sounds.h"
#include "standin/standin_sprites.h"
#include "standin/standin_texts.h"
#include "standin/standin_team_art.h"
#include "standin/standin_themes.h"
#include "standin/type_face.h"

namespace pvr::standin {
namespace {

using assets::Rgb;

constexpr std::string_view kGfxFolder = "Data/Gfx";

/// An 8-bit picture drawn by a function of (x, y) giving colour numbers
/// 0..127 of the colours.
template <class Draw>
utils::Bytes drawn_img(std::uint16_t width, std::uint16_t height, const std::vector<Rgb>& colours, Draw draw) {
  std::vector<std::uint8_t> values(std::size_t{width} * height);
  for (std::uint16_t y = 0; y < height; ++y)
    for (std::uint16_t x = 0; x < width; ++x) values[std::size_t{y} * width + x] = draw(x, y);
  return write_packed_img(width, height, colours, values);
}

utils::Bytes canvas_img(const Canvas& canvas, const std::vector<Rgb>& colours) {
  return write_packed_img(static_cast<std::uint16_t>(canvas.width()), static_cast<std::uint16_t>(canvas.height()), colours,
                          canvas.pixels());
}

/// The masks' colours: what the simulation reads is where colour 1 is.
const std::vector<Rgb> kMaskInk{{0, 0, 0}, {230, 230, 230}};

bool in_ellipse(int x, int y, int x0, int y0, int x1, int y1) {
  // Centre and radii doubled so that the test stays in integers.
  const int cx = x0 + x1 - 1, cy = y0 + y1 - 1, rx = std::max(x1 - x0, 1), ry = std::max(y1 - y0, 1);
  const long dx = 2L * x - cx, dy = 2L * y - cy;
  return dx * dx * ry * ry + dy * dy * rx * rx <= long{rx} * rx * ry * ry;
}

/// A filled ellipse in each rectangle the shape makers cut from the mask
/// picture, and the top strip the cut shapes mirror.
utils::Bytes masks_img() {
  struct Rect {
    int x0, y0, x1, y1;
  };
  static constexpr Rect kRects[] = {
      {46, 36, 65, 54},   {45, 7, 52, 12},    {13, 10, 22, 26},   {0, 32, 24, 61},   {0, 0, 1, 1},
      {371, 9, 472, 27},  {485, 7, 505, 38},  {45, 7, 46, 8},     {200, 3, 219, 26}, {104, 8, 123, 34},
      {136, 8, 155, 27},  {165, 6, 188, 29},  {224, 0, 230, 6},   {224, 8, 229, 13}, {224, 16, 228, 20},
      {224, 24, 227, 27}, {256, 0, 288, 32},  {288, 0, 320, 32},  {320, 0, 352, 32},
  };
  return drawn_img(512, 64, kMaskInk, [](int x, int y) -> std::uint8_t {
    for (const Rect& r : kRects)
      if (x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1 && in_ellipse(x, y, r.x0, r.y0, r.x1, r.y1)) return 1;
    return 0;
  });
}

/// A line from the centre toward angle a (radians), `thick` pixels wide.
bool on_ray(int x, int y, int size, double a, double length, double thick) {
  const double cx = (size - 1) / 2.0, cy = (size - 1) / 2.0;
  const double dx = x - cx, dy = y - cy;
  const double along = dx * std::cos(a) + dy * std::sin(a);
  const double across = -dx * std::sin(a) + dy * std::cos(a);
  return along >= 0 && along <= length && std::abs(across) <= thick / 2;
}

/// Aim arrow n points at n / 32 of a full turn: a tapering shaft and a
/// round head, outlined.
utils::Bytes arrow_img(int n) {
  const double a = 2 * std::numbers::pi * n / 32;
  Canvas canvas(32, 32);
  canvas.line(15.5 + 3 * std::cos(a), 15.5 + 3 * std::sin(a), 15.5 + 11 * std::cos(a), 15.5 + 11 * std::sin(a), 3, kYellow);
  canvas.ellipse(16 + 12 * std::cos(a), 16 + 12 * std::sin(a), 3, 3, kRed);
  canvas.outline(kEdgeInk);
  return canvas_img(canvas, sprite_ink());
}

/// A girder bar turned by n eighths of a half turn: the shape the
/// simulation places, in steel with a darker edge.
utils::Bytes girder_img(int n, double length) {
  const auto size = static_cast<std::uint16_t>(length + 4);
  const double a = std::numbers::pi * n / 8;
  const std::vector<Rgb> steel{{120, 60, 30}, {205, 120, 60}};
  return drawn_img(size, size, steel, [=](int x, int y) -> std::uint8_t {
    if (!on_ray(x, y, size, a, length / 2, 6) && !on_ray(x, y, size, a + std::numbers::pi, length / 2, 6)) return 0;
    return on_ray(x, y, size, a, length / 2, 3) || on_ray(x, y, size, a + std::numbers::pi, length / 2, 3) ? 2 : 1;
  });
}

utils::Bytes stop_sign_img() {
  Canvas canvas(24, 24);
  std::vector<std::pair<double, double>> octagon;
  for (int i = 0; i < 8; ++i) {
    const double a = std::numbers::pi / 8 + std::numbers::pi / 4 * i;
    octagon.push_back({12 + 11 * std::cos(a), 12 + 11 * std::sin(a)});
  }
  canvas.polygon(octagon, kRed);
  canvas.rect(6, 10, 18, 14, kWhite);
  return canvas_img(canvas, sprite_ink());
}

std::vector<DirFile> sprite_archive(TypeFace& figures) {
  std::vector<DirFile> files;
  files.push_back({"cdrom.spr", standin_sprite("cdrom.spr", 1, sprite_ink())});
  for (const auto table : {game::gfx_sprite_table(), game::one_sprite_table()})
    for (const renderer::SpriteRow& row : table)
      files.push_back({std::string(row.file), standin_sprite(row.file, row.id, sprite_ink())});
  files.push_back({"masks.img", masks_img()});
  for (int n = 0; n < 32; ++n) files.push_back({fmt::format("arrow{:02}.img", n), arrow_img(n)});
  files.push_back({"stopsign.img", stop_sign_img()});
  for (int n = 0; n < 9; ++n) {
    files.push_back({fmt::format("grds{}.img", n), girder_img(n, 50)});
    files.push_back({fmt::format("grdl{}.img", n), girder_img(n, 100)});
  }
  // The wind bar's halves: rows of blue chevrons pointing left and right,
  // 96 x 13, as the bar copies up to 88 columns of 13 rows from one of the
  // first eight; the chevrons repeat every 8 columns, so the bar's moving
  // start column makes them run.
  for (const bool left : {true, false}) {
    Canvas wind(96, 13);
    wind.rect(0, 0, 96, 13, kSkyBlue);
    for (int x = 0; x < 96; ++x) {
      const int phase = x % 8;
      if (phase > 3) continue;
      const int reach = left ? 3 - phase : phase;
      wind.rect(x, 6 - 3 + reach, x + 1, 6 + 4 - reach, kBlue);
    }
    files.push_back({left ? "windl.img" : "windr.img", canvas_img(wind, sprite_ink())});
  }
  // Nine named colours in a row: red, blue, green, yellow, magenta, cyan,
  // grey, black, white; pixel value k is the file's colour k, counted from 1.
  const std::vector<Rgb> named{{255, 128, 128}, {128, 128, 255}, {128, 255, 128}, {255, 255, 128}, {255, 128, 255},
                               {128, 255, 255}, {157, 157, 157}, {0, 0, 0},       {255, 255, 255}};
  files.push_back({"colours.img", drawn_img(9, 1, named, [](int x, int) { return static_cast<std::uint8_t>(x + 1); })});
  const auto icons = game::weapon_icon_table();
  const std::vector<std::string> letters = weapon_icon_letters(icons);
  for (std::size_t k = 0; k < icons.size(); ++k) {
    files.push_back({fmt::format("lo\\{}.img", icons[k].icon), canvas_img(weapon_icon_canvas(32, icons[k].icon, letters[k], &figures), sprite_ink())});
    files.push_back({fmt::format("hi\\{}.img", icons[k].icon), canvas_img(weapon_icon_canvas(64, icons[k].icon, letters[k], &figures), sprite_ink())});
  }
  return files;
}

std::vector<DirFile> water_archive() {
  std::vector<DirFile> files;
  for (const renderer::SpriteRow& row : game::water_sprite_table())
    files.push_back({std::string(row.file), standin_sprite(row.file, row.id, water_ink())});
  files.push_back({"layer.spr", wave_layer_sprite(water_ink())});
  files.push_back({"fill.img", drawn_img(8, 8, {{30, 60, 160}}, [](int, int) -> std::uint8_t { return 1; })});
  return files;
}

assets::WgtTeam standin_team(std::size_t n) {
  static constexpr std::array<std::array<std::string_view, 8>, 4> kWorms{{
      {"Spout", "Lid", "Handle", "Brew", "Steam", "Kettle", "Whistle", "Copper"},
      {"Hoot", "Talon", "Feather", "Moon", "Dusk", "Owlet", "Perch", "Night"},
      {"Pebble", "Fern", "Lichen", "Boulder", "Clover", "Sprout", "Thistle", "Mossy"},
      {"Ray", "Noon", "Dawn", "Blaze", "Flare", "Gleam", "Sunny", "Chase"},
  }};
  assets::WgtTeam team;
  assets::clear_wgt_team(team);
  const auto put = [](auto& field, std::string_view text) {
    std::fill(field.begin(), field.end(), std::uint8_t{0});
    std::copy_n(text.begin(), std::min(text.size(), field.size() - 1), field.begin());
  };
  put(team.name, kStandinTeams[n]);
  for (std::size_t w = 0; w < 8; ++w) put(team.worm_names[w], kWorms[n][w]);
  put(team.speech_bank_name, n % 2 == 0 ? "English" : "Russian");
  put(team.fanfare_name, "Simple");
  team.grave = static_cast<std::uint8_t>(1 + n);
  // A few matches behind each: lost, won, drawn, kills and team kills, and
  // a team weapon of its own.
  static constexpr std::array<std::array<std::int32_t, 5>, 4> kRecords{
      {{1, 3, 0, 9, 1}, {2, 2, 1, 7, 0}, {3, 1, 1, 4, 2}, {0, 0, 0, 0, 0}}};
  for (std::size_t s = 0; s < 5; ++s) team.statistics[s].first = kRecords[n][s];
  team.special_weapon_byte = static_cast<std::uint8_t>(n * 2);
  return team;
}

// A computer team, which the teams pages don't list.
assets::WgtTeam standin_computer_team() {
  assets::WgtTeam team = standin_team(0);
  std::fill(team.name.begin(), team.name.end(), std::uint8_t{0});
  std::copy_n(kStandinComputerTeam.begin(), kStandinComputerTeam.size(), team.name.begin());
  team.statistics = {};
  team.computer_level = 3;
  return team;
}

utils::Bytes standin_team_file() {
  assets::TeamFileData data;
  for (std::size_t n = 0; n < kStandinTeams.size(); ++n) data.teams.push_back(standin_team(n));
  data.teams.push_back(standin_computer_team());
  // Five teams always fit in the file.
  return assets::write_team_file_bytes(data).value_or(utils::Bytes{});
}

constexpr std::string_view kMarkerText =
    "This folder is stand-in data, not the outside game's files.\r\n"
    "It was written by pvr-fixture-folder: every picture, font, sound and scheme in it\r\n"
    "is drawn, rendered or made by the program's own code, so that the program can be\r\n"
    "tried and tested without a copy of the game. Point the program at an installed\r\n"
    "copy of the game to play with the game's own art.\r\n";

// A saved map of the editor's own kind: the 40 bytes of a generated level.
utils::Bytes saved_level(std::uint32_t land_seed, std::uint32_t cavern, std::uint32_t shape) {
  assets::LevelInfo level;
  level.land_seed = land_seed;
  level.object_seed = land_seed * 7 + 1;
  level.cavern = cavern;
  level.shape = shape;
  level.objects_percent = 44;
  level.bridges_percent = 22;
  const auto bytes = assets::write_level_info(level);
  return utils::Bytes(bytes.begin(), bytes.end());
}

// A 1000 x 600 picture to import, an 8-bit BMP: sky bands over two green
// hills, a size the map editor asks how to fit.
utils::Bytes import_picture_bmp() {
  constexpr std::int32_t kWidth = 1000;
  constexpr std::int32_t kHeight = 600;
  BmpFixture picture;
  picture.width = kWidth;
  picture.height = kHeight;
  picture.colours = {{40, 80, 160}, {90, 140, 210}, {60, 150, 60}, {30, 100, 40}};
  picture.colours.resize(256);
  std::vector<std::vector<std::uint8_t>> rows(kHeight, std::vector<std::uint8_t>(kWidth));
  for (std::int32_t row = 0; row < kHeight; ++row) {
    for (std::int32_t x = 0; x < kWidth; ++x) {
      const double hill = 380 + 90 * std::sin(x / 120.0) + 40 * std::sin(x / 37.0);
      std::uint8_t index = row < 200 ? 0 : 1;
      if (row > hill) index = (x / 50 + row / 50) % 2 == 0 ? 2 : 3;
      rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(x)] = index;
    }
  }
  picture.pixel_data = bmp_rows(8, kWidth, rows);
  return write_bmp(picture);
}

utils::Bytes text_file(std::string_view text) {
  utils::Bytes out(text.size());
  std::ranges::transform(text, out.begin(), [](char c) { return static_cast<std::byte>(c); });
  return out;
}

}  // namespace

std::filesystem::path default_font_folder() { return PVR_STANDIN_FONTS; }

bool is_standin_folder(const std::filesystem::path& game_folder) {
  const auto marker = filesystem::GameFolder(game_folder).find(kMarkerFile);
  std::error_code error;
  return marker && std::filesystem::is_regular_file(*marker, error);
}

bool StandinFolder::remove_from(std::string_view archive, std::string_view name) {
  const auto it = archives.find(std::string(archive));
  if (it == archives.end()) return false;
  return std::erase_if(it->second, [&](const DirFile& file) { return file.name == name; }) != 0;
}

void StandinFolder::put_in(std::string_view archive, std::string_view name, utils::Bytes data) {
  auto& files = archives[std::string(archive)];
  for (DirFile& file : files) {
    if (file.name == name) {
      file.data = std::move(data);
      return;
    }
  }
  files.push_back({std::string(name), std::move(data)});
}

std::expected<void, std::string> StandinFolder::write(const std::filesystem::path& folder) const {
  // Through the game folder, so that "data" and "Data" are one folder as
  // the game's lookups see them.
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return std::unexpected(fmt::format("{} can't be made: {}", folder.string(), error.message()));
  const filesystem::GameFolder game(folder);
  const auto put = [&](const std::string& relative, utils::ByteView bytes) -> std::expected<void, std::string> {
    std::string game_path = relative;
    std::ranges::replace(game_path, '/', '\\');
    const auto target = game.path_of(game_path, true);
    if (!target) return std::unexpected("the stand-in folder has a bad path: " + relative);
    const std::filesystem::path& path = *target;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) return std::unexpected(path.string() + " can't be written");
    return {};
  };
  for (const auto& [path, files] : archives)
    if (auto written = put(path, write_dir_archive(files)); !written) return written;
  for (const auto& [path, bytes] : files)
    if (auto written = put(path, bytes); !written) return written;
  return {};
}

utils::Bytes standin_exe(std::vector<PeResource> schemes, const std::filesystem::path& fonts) {
  std::vector<PeResource> resources = std::move(schemes);
  for (PeResource& icon : standin_weapon_icon_resources(fonts)) resources.push_back(std::move(icon));
  resources.push_back({.type = 16, .type_name = {}, .id = 1, .language = 0x409, .data = version_resource(3, 8, 1, 0)});
  return write_pe(resources).bytes;
}

std::expected<StandinFolder, std::string> standin_folder(const std::filesystem::path& fonts) {
  auto rendered = standin_fonts(fonts);
  if (!rendered) return std::unexpected(rendered.error());
  auto figures = TypeFace::open(fonts / kFigureFontFile);
  if (!figures) return std::unexpected(figures.error());
  auto letters = TypeFace::open(fonts / kTextFontFile);
  if (!letters) return std::unexpected(letters.error());

  StandinFolder folder;
  std::vector<DirFile> sprites = sprite_archive(*figures);
  sprites.insert(sprites.end(), rendered->fnt.begin(), rendered->fnt.end());
  for (const std::string_view name : {"Gfx.dir", "Gfx0.dir", "Gfx1.dir"})
    folder.archives[fmt::format("{}/{}", kGfxFolder, name)] = sprites;
  folder.archives[fmt::format("{}/Water.dir", kGfxFolder)] = water_archive();
  for (auto& [path, bytes] : rendered->fex) folder.files[path] = std::move(bytes);

  std::map<ThemeLook, std::vector<DirFile>> looks;
  for (const ThemeLook look : {ThemeLook::soil, ThemeLook::rock, ThemeLook::snow}) looks[look] = standin_theme_archive(look);
  for (const std::string_view name : assets::theme_names()) {
    const std::vector<DirFile>& theme = looks.at(theme_look(name));
    folder.archives[fmt::format("Data/Level/{}/Level.dir", name)] = theme;
    folder.archives[fmt::format("Data/Custom/{}/Level.dir", name)] = theme;
  }
  for (auto& [path, bytes] : standin_library_maps(*letters)) folder.files[path] = std::move(bytes);

  // The scheme pages' icons take their letters from the same fonts as the
  // weapon panel's: a folder written with fonts from elsewhere has both.
  folder.files["WA.exe"] = standin_exe(standin_scheme_resources(), fonts);
  // One saved scheme that reads and one cut short, so that stepping through
  // the schemes meets both.
  folder.files["User/Schemes/Long Fuse.wsc"] = scheme_file(1, scheme_body(216, 101));
  utils::Bytes cut = scheme_file(1, scheme_body(216, 102));
  cut.resize(40);
  folder.files["User/Schemes/Damaged.wsc"] = std::move(cut);

  for (const audio::EffectRow& row : audio::effect_rows())
    folder.files[fmt::format("{}/{}.wav", slashed(audio::kEffectsFolder), row.name)] = effect_sound(row.name);
  for (const std::string_view file : audio::frontend_files()) folder.files[slashed(file)] = frontend_sound(file);
  for (const auto& [bank, pitch] : {std::pair{"English", 130}, {"Russian", 175}})
    for (const audio::SpeechRow& row : audio::speech_rows())
      folder.files[fmt::format("Data/user/speech/{}/{}.wav", bank, row.name)] = speech_sound(row.line, pitch);
  folder.files[slashed(audio::fanfare_path(0))] = fanfare_sound();

  for (auto& [path, bytes] : standin_team_art()) folder.files[path] = std::move(bytes);
  folder.files[slashed(assets::kTeamFilePath)] = standin_team_file();
  folder.files[std::string(kMarkerFile)] = text_file(kMarkerText);
  // A saved map at the top of the saved levels and one in a sub-folder, and
  // a picture to import.
  folder.files["User/SavedLevels/Stand-in hills.lev"] = saved_level(1234, 0, 1);
  folder.files["User/SavedLevels/Caves/Deep cave.lev"] = saved_level(4321, 1, 2);
  folder.files["User/Import/Hills.bmp"] = import_picture_bmp();
  // The match's language folder ("DATA\User\Languages\3.8.1").
  folder.files["Data/User/Languages/3.8.1/English.txt"] = text_file(english_language());
  return folder;
}

std::expected<void, std::string> write_standin_folder(const std::filesystem::path& folder, const std::filesystem::path& fonts) {
  auto contents = standin_folder(fonts);
  if (!contents) return std::unexpected(contents.error());
  return contents->write(folder);
}

}  // namespace pvr::standin
