/// @file standin_folder.cpp The stand-in game folder's files, drawn in code.
#include "support/standin_folder.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <numbers>
#include <stdexcept>

#include "assets/pictures/pictures.h"
#include "assets/schemes/builtin_schemes.h"
#include "audio/names.h"
#include "filesystem/game_folder.h"
#include "game/art/gfx_tables.h"
#include "support/font_writer.h"
#include "support/img_writer.h"
#include "support/land_theme.h"
#include "support/map_folder.h"
#include "support/pe_writer.h"
#include "support/scheme_writer.h"
#include "support/spr_writer.h"
#include "support/sprite_fixtures.h"
#include "support/wav_writer.h"

namespace pvr::test {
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

const std::vector<Rgb> kInk{{0, 0, 0}, {230, 230, 230}, {200, 40, 40}, {40, 90, 200}};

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
  return drawn_img(512, 64, kInk, [](int x, int y) -> std::uint8_t {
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

/// Arrow n points at n / 32 of a full turn: a shaft and a round head.
utils::Bytes arrow_img(int n) {
  const double a = 2 * std::numbers::pi * n / 32;
  return drawn_img(32, 32, kInk, [a](int x, int y) -> std::uint8_t {
    const double hx = 15.5 + 12 * std::cos(a), hy = 15.5 + 12 * std::sin(a);
    if ((x - hx) * (x - hx) + (y - hy) * (y - hy) <= 9) return 2;
    return on_ray(x, y, 32, a, 12, 3) ? 1 : 0;
  });
}

/// A girder bar turned by n eighths of a half turn.
utils::Bytes girder_img(int n, double length) {
  const auto size = static_cast<std::uint16_t>(length + 4);
  const double a = std::numbers::pi * n / 8;
  return drawn_img(size, size, kInk, [=](int x, int y) -> std::uint8_t {
    return on_ray(x, y, size, a, length / 2, 6) || on_ray(x, y, size, a + std::numbers::pi, length / 2, 6) ? 2 : 0;
  });
}

utils::Bytes disc_img(std::uint16_t size, std::uint8_t colour) {
  return drawn_img(size, size, kInk, [=](int x, int y) -> std::uint8_t {
    return in_ellipse(x, y, 0, 0, size, size) ? colour : 0;
  });
}

/// A flat picture of one colour (the file's first, pixel value 1).
utils::Bytes flat_img(std::uint16_t width, std::uint16_t height, Rgb colour) {
  return drawn_img(width, height, {colour}, [](int, int) -> std::uint8_t { return 1; });
}

/// The weapon icon names, by the icon table's rows.
constexpr std::array<std::string_view, 68> kIconNames{
    "cow",      "pigeon",   "sbanana",  "airstrke", "minestrk", "banana",   "dragball", "mine",     "minigun",
    "shpstrke", "mbbomb",   "nuke",     "tamborin", "girder",   "mingvase", "carpet",   "bullet",   "hgrenade",
    "donkey",   "oldwoman", "postal",   "firestrk", "mortar",   "sprsheep", "aqua",     "thrower",  "axe",
    "launch",   "quake",    "freeze",   "select",   "girders",  "scales",   "skunk",    "mole",     "suicide",
    "jetpack",  "molestrk", "armagedn", "longbow",  "dynamite", "bungee",   "prod",     "parachut", "handgun",
    "skipgo",   "surender", "baseball", "bazooka",  "cluster",  "drill",    "firepnch", "grenade",  "hmissile",
    "kamikaze", "petrolbm", "rope",     "shotgun",  "teleport", "uzi",      "blwtorch", "sheep",    "cratespy",
    "speed",    "laser",    "damagex2", "invisibl", "gravity"};

/// Sprite id k: 1 to 3 frames of 16 x 16, a rate and flags from its id.
utils::Bytes sprite_of(std::uint32_t id) {
  SprFixture fixture = frames_sprite(static_cast<std::uint16_t>(1 + id % 3), 16, 16,
                                     static_cast<std::uint16_t>(id % 4 == 0 ? 1 : (id % 4 == 1 ? 2 : 0)));
  fixture.sprite_value = 0x10000u * (1 + id % 3);
  return write_spr(fixture);
}

void add_sprites(std::vector<DirFile>& files, std::span<const renderer::SpriteRow> rows) {
  for (const renderer::SpriteRow& row : rows) files.push_back({std::string(row.file), sprite_of(row.id)});
}

/// A font whose printable ASCII characters are bars of its height.
utils::Bytes font_of(std::uint64_t id) {
  const std::uint16_t height = id <= 8 ? 9 : id <= 16 ? 12 : id <= 23 ? 16 : 20;
  std::vector<std::pair<char, std::uint16_t>> widths;
  for (char c = ' '; c <= '~'; ++c) widths.push_back({c, static_cast<std::uint16_t>(height / 2 + c % 3)});
  FntFixture fixture = simple_fnt(height, widths);
  fixture.colours = {{255, 255, 255}, {static_cast<std::uint8_t>(40 * (id % 6)), 128, 255}};
  return write_fnt(fixture);
}

/// 60 cells of height x height brightness, each a filled square.
utils::Bytes fex_of(std::uint16_t height) {
  std::vector<utils::Bytes> cells;
  for (int k = 0; k < 60; ++k) {
    utils::Bytes cell(std::size_t{height} * height, std::byte{0});
    for (std::uint16_t y = 1; y + 1 < height; ++y)
      for (std::uint16_t x = 1; x < height / 2 + 1; ++x) cell[std::size_t{y} * height + x] = std::byte{255};
    cells.push_back(std::move(cell));
  }
  return write_fex(height, cells);
}

std::vector<DirFile> sprite_archive() {
  std::vector<DirFile> files;
  files.push_back({"cdrom.spr", sprite_of(1)});
  add_sprites(files, game::gfx_sprite_table());
  add_sprites(files, game::one_sprite_table());
  files.push_back({"masks.img", masks_img()});
  for (int n = 0; n < 32; ++n) files.push_back({fmt::format("arrow{:02}.img", n), arrow_img(n)});
  files.push_back({"stopsign.img", disc_img(24, 2)});
  for (int n = 0; n < 9; ++n) {
    files.push_back({fmt::format("grds{}.img", n), girder_img(n, 50)});
    files.push_back({fmt::format("grdl{}.img", n), girder_img(n, 100)});
  }
  files.push_back({"windl.img", drawn_img(48, 12, kInk, [](int x, int) -> std::uint8_t { return x < 24 ? 3 : 0; })});
  files.push_back({"windr.img", drawn_img(48, 12, kInk, [](int x, int) -> std::uint8_t { return x >= 24 ? 3 : 0; })});
  // Nine named colours in a row: red, blue, green, yellow, magenta, cyan,
  // grey, black, white; pixel value k is the file's colour k, counted from 1.
  const std::vector<Rgb> named{{255, 128, 128}, {128, 128, 255}, {128, 255, 128}, {255, 255, 128}, {255, 128, 255},
                               {128, 255, 255}, {157, 157, 157}, {0, 0, 0},       {255, 255, 255}};
  files.push_back({"colours.img", drawn_img(9, 1, named, [](int x, int) { return static_cast<std::uint8_t>(x + 1); })});
  for (std::size_t k = 0; k < kIconNames.size(); ++k) {
    const Rgb colour{static_cast<std::uint8_t>(60 + k * 2), 120, static_cast<std::uint8_t>(200 - k)};
    files.push_back({fmt::format("lo\\{}.img", kIconNames[k]), flat_img(32, 32, colour)});
    files.push_back({fmt::format("hi\\{}.img", kIconNames[k]), flat_img(64, 64, colour)});
  }
  for (const game::FontFile& font : game::fnt_font_table()) files.push_back({std::string(font.file), font_of(font.id)});
  return files;
}

std::vector<DirFile> water_archive() {
  std::vector<DirFile> files;
  add_sprites(files, game::water_sprite_table());
  files.push_back({"layer.spr", sprite_of(620)});
  files.push_back({"fill.img", flat_img(8, 8, {30, 60, 160})});
  return files;
}

std::vector<DirFile> theme_archive() {
  std::vector<DirFile> files = land_theme_archive_files(land_theme_files());
  files.push_back({"soil.img", drawn_img(64, 64, {{0, 0, 0}, {120, 80, 40}, {90, 60, 30}},
                                         [](int x, int y) { return static_cast<std::uint8_t>(1 + ((x / 8 + y / 8) % 2)); })});
  files.push_back({"gradient.img", drawn_img(4, 64, {{0, 0, 0}, {20, 20, 80}, {60, 60, 140}, {120, 120, 200}},
                                             [](int, int y) { return static_cast<std::uint8_t>(1 + y / 22); })});
  files.push_back({"back.spr", sprite_of(621)});
  files.push_back({"debris.spr", sprite_of(622)});
  return files;
}

/// 20 ms of a tone whose pitch follows the number.
utils::Bytes tone(std::uint32_t number) {
  std::vector<std::int16_t> samples(441);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<std::int16_t>(((i * (number + 3)) % 64 < 32) ? 3000 : -3000);
  return wav16(22050, 1, samples);
}

void put_speech_bank(StandinFolder& folder, std::string_view bank, std::uint32_t pitch) {
  for (const audio::SpeechRow& row : audio::speech_rows())
    folder.files[fmt::format("Data/user/speech/{}/{}.wav", bank, row.name)] = tone(pitch + row.line);
}

std::string slashed(std::string_view path) {
  std::string out(path);
  std::ranges::replace(out, '\\', '/');
  return out;
}

}  // namespace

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

void StandinFolder::write(const std::filesystem::path& folder) const {
  // Through the game folder, so that "data" and "Data" are one folder as
  // the game's lookups see them.
  std::filesystem::create_directories(folder);
  const filesystem::GameFolder game(folder);
  auto put = [&](const std::string& relative, utils::ByteView bytes) {
    std::string game_path = relative;
    std::ranges::replace(game_path, '/', '\\');
    const auto target = game.path_of(game_path, true);
    if (!target) throw std::runtime_error("the stand-in folder has a bad path: " + relative);
    const std::filesystem::path& path = *target;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("the stand-in folder can't be written at " + path.string());
  };
  for (const auto& [path, files] : archives) put(path, write_dir_archive(files));
  for (const auto& [path, bytes] : files) put(path, bytes);
}

StandinFolder standin_folder() {
  StandinFolder folder;
  const std::vector<DirFile> sprites = sprite_archive();
  for (const std::string_view name : {"Gfx.dir", "Gfx0.dir", "Gfx1.dir"})
    folder.archives[fmt::format("{}/{}", kGfxFolder, name)] = sprites;
  folder.archives[fmt::format("{}/Water.dir", kGfxFolder)] = water_archive();

  const std::vector<DirFile> theme = theme_archive();
  for (const std::string_view name : assets::theme_names()) {
    folder.archives[fmt::format("Data/Level/{}/Level.dir", name)] = theme;
    folder.archives[fmt::format("Data/Custom/{}/Level.dir", name)] = theme;
  }
  // "Data\Custom\Snow" is also the library maps' "Data\custom\snow".
  const utils::Bytes picture = library_picture();
  for (const std::string_view name : kStandinMaps) folder.files[fmt::format("Data/Image/{}.img", name)] = picture;

  for (std::uint8_t id = 1; id <= 23; ++id) {
    const auto path = game::fex_font_path(id);
    if (path && !folder.files.contains(slashed(*path)))
      folder.files[slashed(*path)] = fex_of(id <= 8 ? 9 : id <= 16 ? 12 : 16);
  }

  std::vector<PeResource> resources = builtin_scheme_resources();
  resources.push_back({.type = 16, .type_name = {}, .id = 1, .language = 0x409, .data = version_resource(3, 8, 1, 0)});
  folder.files["WA.exe"] = write_pe(resources).bytes;

  for (const audio::EffectRow& row : audio::effect_rows())
    folder.files[fmt::format("{}/{}.wav", slashed(audio::kEffectsFolder), row.name)] = tone(row.number);
  for (std::uint16_t n = 0; n < audio::frontend_files().size(); ++n)
    folder.files[slashed(audio::frontend_files()[n])] = tone(200 + n);
  put_speech_bank(folder, "English", 10);
  put_speech_bank(folder, "Russian", 40);
  folder.files[slashed(audio::fanfare_path(0))] = tone(90);
  return folder;
}

void write_standin_folder(const std::filesystem::path& folder) { standin_folder().write(folder); }

}  // namespace pvr::test
