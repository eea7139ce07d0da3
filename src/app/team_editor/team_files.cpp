/// @file team_files.cpp The team editor's lists, pictures, samples and
/// records, read through the game folder.
#include "app/team_editor/team_files.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <climits>
#include <system_error>
#include <utility>

#include "assets/archives/dir_archive.h"
#include "assets/pictures/bmp.h"
#include "assets/pictures/spr.h"
#include "audio/names.h"
#include "audio/wav.h"
#include "renderer/images/loading_screen.h"

namespace pvr::app {

namespace {

namespace fs = std::filesystem;
using pvr::filesystem::EntryKind;
using pvr::filesystem::GameFolder;

/// Team pictures are small: a flag's file has 1,418 bytes, a gravestone's
/// 1,846; a file claiming more than this isn't one.
constexpr std::uintmax_t kPictureReadLimit = 64 * 1024;
/// The icons and the palette file are 8-bit pictures of 68 x 68 or so.
constexpr std::uintmax_t kIconReadLimit = 1024 * 1024;
/// A sample is read whole to be played.
constexpr std::uintmax_t kSampleReadLimit = 32 * 1024 * 1024;

// Only the letters A to Z are folded, so "Tomb.BMP" ends with ".bmp" whatever the locale, and
// other bytes must match exactly. The length test comes first because the subtraction would wrap
// for a shorter name.
bool ascii_ends_with(std::string_view name, std::string_view ending) {
  if (name.size() < ending.size()) return false;
  return std::ranges::equal(name.substr(name.size() - ending.size()), ending, [](char a, char b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(a) == lower(b);
  });
}

/// The name without its extension when it has it and is short enough.
std::optional<std::string> listed_name(std::string_view file, std::string_view extension) {
  if (!ascii_ends_with(file, extension)) return std::nullopt;
  const std::string_view name = file.substr(0, file.size() - extension.size());
  // The length is measured without the extension, as the record stores the name.
  if (name.size() > kMaxListedName) return std::nullopt;
  return std::string(name);
}

// A file that can't be read within the limit gives nothing, and the list functions then skip it
// rather than fail.
std::optional<pvr::utils::Bytes> read_listed(const GameFolder::ListedEntry& entry, std::uintmax_t limit) {
  auto bytes = pvr::filesystem::read_file_bounded(entry.path, limit);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

std::vector<ChoiceEntry> list_sound_names(const GameFolder& folder, std::string_view data_folder,
                                          std::string_view user_folder, EntryKind kind) {
  std::vector<ChoiceEntry> listed;
  // The data folder is read first, so its entries stand before the user's. The flag set here is
  // what write_choice later stores as the record's byte, 1 for the data folder and 0 for the
  // user's.
  for (const auto& [path, in_data] : {std::pair{data_folder, true}, std::pair{user_folder, false}}) {
    for (const std::string& name : folder.entries(path, kind)) {
      if (kind == EntryKind::files) {
        if (auto cut = listed_name(name, ".wav")) listed.push_back({std::move(*cut), in_data});
      } else if (name.size() <= kMaxListedName) {
        listed.push_back({name, in_data});
      }
    }
  }
  return listed;
}

// The sound is parsed only as a check, and the caller gets the file's bytes as read. A file that
// isn't a usable WAV counts the same as a missing one.
std::optional<pvr::utils::Bytes> read_sample(const GameFolder& folder, const std::string& path) {
  auto bytes = folder.read_whole(path, kSampleReadLimit);
  if (!bytes || !audio::read_wav(*bytes, audio::WavReading::bank)) return std::nullopt;
  return bytes;
}


TeamPicture transparent_picture(std::int32_t width, std::int32_t height) {
  TeamPicture picture{width, height, {}};
  // Each pixel takes four bytes: red, green, blue and alpha. All zeros is fully transparent, so
  // pixels that are never put stay see-through.
  picture.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
  return picture;
}

void put_pixel(TeamPicture& picture, std::int32_t x, std::int32_t y, std::uint8_t r, std::uint8_t g,
               std::uint8_t b) {
  // Pixels outside the picture are dropped, so builtin_grave can place a sprite that reaches past
  // the canvas, even at negative positions.
  if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) return;
  // Rows follow each other from the top: in a picture 64 wide, the pixel at x 2, y 1 starts at
  // byte (64 + 2) * 4 = 264.
  const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                          static_cast<std::size_t>(x)) * 4;
  picture.pixels[at] = r;
  picture.pixels[at + 1] = g;
  picture.pixels[at + 2] = b;
  picture.pixels[at + 3] = 255;
}

std::optional<TeamPicture> builtin_grave(const assets::DirArchive& archive, std::uint8_t grave) {
  // The built-in gravestones are consecutive sprites, so gravestone 0 is sprite 14 and gravestone
  // 5 is sprite 19.
  const auto sprite = renderer::read_gfx_sprite(archive, 14u + grave);
  if (!sprite) return std::nullopt;
  const auto frame = assets::decode_spr_frame(sprite->file, 0);
  if (!frame) return std::nullopt;
  // The record of frame 0 is read only after that frame was decoded, so it is there.
  const assets::SprFrameRecord& edges = sprite->file.frames[0];
  // The middle of the sprite's full width goes to the middle of the canvas. With a left edge of 10
  // and a sprite width of 60, the frame starts 20 pixels left of the canvas's middle.
  const std::int32_t x0 = edges.left - sprite->file.width / 2 + kGraveCanvasWidth / 2;
  // The frame's bottom edge goes to the canvas's bottom: with top 20 and bottom 50, it starts 30
  // rows above the canvas's end.
  const std::int32_t y0 = edges.top - edges.bottom + kGraveCanvasHeight;
  TeamPicture picture = transparent_picture(kGraveCanvasWidth, kGraveCanvasHeight);
  for (std::uint32_t y = 0; y < frame->height; ++y) {
    for (std::uint32_t x = 0; x < frame->width; ++x) {
      const std::uint8_t index = frame->pixels[y * frame->width + x];
      // Colour 0 is the see-through one, so its pixels stay transparent.
      if (index == 0) continue;
      const assets::Rgb colour = sprite->palette.colours[index];
      put_pixel(picture, x0 + static_cast<std::int32_t>(x), y0 + static_cast<std::int32_t>(y), colour.red,
                colour.green, colour.blue);
    }
  }
  return picture;
}

}  // namespace

std::vector<GraveEntry> list_graves(const GameFolder& folder) {
  std::vector<GraveEntry> listed;
  for (const auto& entry : folder.listed_entries(kGravesFolder, EntryKind::files)) {
    // The limit counts the gravestones taken, so files that were skipped don't use up places. A
    // team's gravestone may lie beyond it, which is why use_grave_list is also told whether the
    // team's own file was read.
    if (listed.size() >= kMaxListedGraves) break;
    auto name = listed_name(entry.name, ".bmp");
    if (!name) continue;
    const auto bytes = read_listed(entry, kPictureReadLimit);
    if (!bytes) continue;
    auto grave = assets::read_grave_bmp(*bytes);
    if (!grave) continue;
    // The picture is kept with the name so that step_grave can write both into the record without
    // reading the file again.
    listed.push_back({std::move(*name), grave->picture});
  }
  return listed;
}

std::vector<ChoiceEntry> list_flags(const GameFolder& folder) {
  std::vector<ChoiceEntry> listed;
  for (const auto& [path, in_default] : {std::pair{kDefaultFlagsFolder, true}, std::pair{kFlagsFolder, false}}) {
    for (const auto& entry : folder.listed_entries(path, EntryKind::files)) {
      // The limit covers both folders together, and the default folder comes first, so the user's
      // flags are the ones cut off. Returning here leaves both loops.
      if (listed.size() >= kMaxListedFlags) return listed;
      auto name = listed_name(entry.name, ".bmp");
      if (!name) continue;
      const auto bytes = read_listed(entry, kPictureReadLimit);
      // The flag is parsed only to prove that the file is one; its picture is read again by
      // read_team_flag when needed.
      if (!bytes || !assets::read_flag_bmp(*bytes)) continue;
      listed.push_back({std::move(*name), in_default});
    }
  }
  return listed;
}

std::vector<ChoiceEntry> list_fanfares(const GameFolder& folder) {
  return list_sound_names(folder, "Data\\User\\Fanfare", "User\\Fanfare", EntryKind::files);
}

// A voice is a folder of samples where a fanfare is a single file. The samples aren't looked at
// here, so a folder without any can be listed too, and load_team_speech then gives nothing for it.
std::vector<ChoiceEntry> list_voices(const GameFolder& folder) {
  return list_sound_names(folder, "Data\\User\\Speech", "User\\Speech", EntryKind::folders);
}

bool flags_hold_team_flag(std::span<const ChoiceEntry> flags, const assets::WgtTeam& record) {
  const std::string name = assets::text_of_fixed32(record.flag_name);
  return std::ranges::any_of(flags, [&](const ChoiceEntry& entry) {
    // The name and the folder must both match, since the two folders can hold flags of the same
    // name. A from-defaults byte other than 0 and 1, such as the 255 of team_record_to_save,
    // matches no entry.
    return entry.name == name && (entry.flag ? 1 : 0) == record.flag_from_defaults;
  });
}

// The position counts from the first custom gravestone; the same one stands six places later in
// the ring of step_grave, after the built-in ones.
std::optional<std::size_t> find_team_grave(std::span<const GraveEntry> graves, const assets::WgtTeam& record) {
  if ((record.grave & 0x80) == 0 || !record.has_own_grave) return std::nullopt;
  const std::string name = assets::text_of_fixed32(record.own_grave.name);
  for (std::size_t k = 0; k < graves.size(); ++k) {
    if (graves[k].name == name) return k;
  }
  return std::nullopt;
}

std::string team_flag_path(const assets::WgtTeam& record) {
  // Any from-defaults byte but 0 means the default folder, 255 included.
  return fmt::format("{}\\{}.bmp", record.flag_from_defaults != 0 ? kDefaultFlagsFolder : kFlagsFolder,
                     assets::text_of_fixed32(record.flag_name));
}

// The picture comes from the file, not from the copy in the record. A missing file, one over the
// limit and one that isn't a flag all give nothing, and the callers then keep the picture they
// have.
std::optional<assets::FlagPicture> read_team_flag(const GameFolder& folder, const assets::WgtTeam& record) {
  const auto bytes = folder.read_whole(team_flag_path(record), kPictureReadLimit);
  if (!bytes) return std::nullopt;
  auto flag = assets::read_flag_bmp(*bytes);
  if (!flag) return std::nullopt;
  return flag->picture;
}

std::optional<assets::GravePicture> read_named_grave(const GameFolder& folder, std::string_view name) {
  const auto bytes = folder.read_whole(fmt::format("{}\\{}.bmp", kGravesFolder, name), kPictureReadLimit);
  if (!bytes) return std::nullopt;
  auto grave = assets::read_grave_bmp(*bytes);
  if (!grave) return std::nullopt;
  return grave->picture;
}

BuiltinGravePictures team_pictures(const GameFolder& folder) {
  BuiltinGravePictures pictures;
  const auto archive = assets::open_dir_archive(folder, "DATA\\Gfx\\Gfx0.dir");
  // Without the archive every built-in picture stays empty.
  if (!archive) return pictures;
  // Each gravestone is read on its own, so one that fails leaves only its own place empty.
  for (std::uint8_t g = 0; g < kBuiltinGraves; ++g) pictures[g] = builtin_grave(*archive, g);
  return pictures;
}

std::optional<TeamPicture> team_grave_picture(const BuiltinGravePictures& builtin, const assets::WgtTeam& record) {
  if ((record.grave & 0x80) == 0) {
    // Bytes 6 to 127 name no built-in gravestone. Without this check they would index past the
    // pictures.
    if (record.grave >= kBuiltinGraves) return std::nullopt;
    return builtin[record.grave];
  }
  if (!record.has_own_grave) return std::nullopt;
  const assets::GravePicture& own = record.own_grave.picture;
  TeamPicture picture = transparent_picture(kGraveCanvasWidth, kGraveCanvasHeight);
  for (std::size_t y = 0; y < assets::GravePicture::height; ++y) {
    for (std::size_t x = 0; x < assets::GravePicture::width; ++x) {
      const std::uint8_t index = own.pixels[y * assets::GravePicture::width + x];
      if (index == 0) continue;
      // The palette has four bytes a colour, of which the first three are used: colour 5 is read
      // from bytes 20, 21 and 22.
      const std::size_t c = static_cast<std::size_t>(index) * 4;
      // The gravestone's picture is set 3 pixels in from the canvas's left edge and 1 down from
      // its top.
      put_pixel(picture, static_cast<std::int32_t>(x) + 3, static_cast<std::int32_t>(y) + 1, own.palette[c],
                own.palette[c + 1], own.palette[c + 2]);
    }
  }
  return picture;
}

// The icon file gives only colour numbers here; the colours themselves come from the palette of
// speech.bmp. If either file is missing or has the wrong form there is no picture.
std::optional<TeamPicture> team_weapon_picture(const GameFolder& folder, std::uint8_t weapon) {
  const auto palette_bytes = folder.read_whole("Graphics\\CreateTeam\\speech.bmp", kIconReadLimit);
  if (!palette_bytes) return std::nullopt;
  const auto palette = assets::read_bmp(*palette_bytes, false);
  // All 256 colours are required, so that a one-byte colour number from the icon is within the
  // palette.
  if (!palette || palette->palette.size() != 256) return std::nullopt;
  const auto icon_bytes =
      folder.read_whole(fmt::format("Graphics\\CreateTeam\\Specials\\sw{}.bmp", weapon + 1), kIconReadLimit);
  if (!icon_bytes) return std::nullopt;
  const auto icon = assets::read_bmp(*icon_bytes, true);
  // index_at computes positions from the fixed file size, so a picture of another size would be
  // read at the wrong place or past its end.
  if (!icon || icon->width != kWeaponFileSize || icon->height != kWeaponFileSize) return std::nullopt;
  constexpr std::int32_t n = kWeaponIconSize;
  // The file has a margin that isn't shown: the icon's pixel 0, 0 is the file's pixel 2, 2.
  const auto index_at = [&](std::int32_t x, std::int32_t y) {
    return icon->pixels[static_cast<std::size_t>(y + 2) * kWeaponFileSize + static_cast<std::size_t>(x + 2)];
  };
  // The background: colour 0 joined to the icon's border through colour 0.
  std::vector<bool> background(static_cast<std::size_t>(n * n), false);
  std::vector<std::pair<std::int32_t, std::int32_t>> todo;
  const auto seed = [&](std::int32_t x, std::int32_t y) {
    if (x < 0 || y < 0 || x >= n || y >= n) return;
    const std::size_t at = static_cast<std::size_t>(y * n + x);
    // A pixel is marked when it is put on the list, not when it is taken off, so it gets there
    // once at most and the filling ends.
    if (background[at] || index_at(x, y) != 0) return;
    background[at] = true;
    todo.emplace_back(x, y);
  };
  // The filling starts from all four edges. The corners are tried twice, which the mark makes
  // harmless.
  for (std::int32_t i = 0; i < n; ++i) {
    seed(i, 0);
    seed(i, n - 1);
    seed(0, i);
    seed(n - 1, i);
  }
  while (!todo.empty()) {
    // The pair is copied, since pop_back destroys the entry it came from.
    const auto [x, y] = todo.back();
    todo.pop_back();
    // Only the four direct neighbours are tried, so the background doesn't slip diagonally through
    // an outline.
    seed(x - 1, y);
    seed(x + 1, y);
    seed(x, y - 1);
    seed(x, y + 1);
  }
  TeamPicture picture = transparent_picture(n, n);
  for (std::int32_t y = 0; y < n; ++y) {
    for (std::int32_t x = 0; x < n; ++x) {
      // The mark decides, not the colour number: colour 0 enclosed by the icon's drawing is
      // painted in its palette colour, while colour 0 joined to the edge stays transparent.
      if (background[static_cast<std::size_t>(y * n + x)]) continue;
      const assets::Rgb colour = palette->palette[index_at(x, y)];
      put_pixel(picture, x, y, colour.red, colour.green, colour.blue);
    }
  }
  return picture;
}

void show_team_icons(pvr::rmlui::UI& ui, const GameFolder& folder, const BuiltinGravePictures& builtin,
                     const assets::WgtTeam& record) {
  const auto weapon = record.special_weapon();
  show_team_picture(ui, kTeamWeaponPicture, kWeaponIconField,
                    weapon ? team_weapon_picture(folder, *weapon) : std::nullopt);
  show_team_picture(ui, kTeamGravePicture, kGraveIconField, team_grave_picture(builtin, record));
}

void show_team_picture(pvr::rmlui::UI& ui, std::string_view picture_name, std::string_view field_name,
                       std::optional<TeamPicture> picture) {
  bool shown = false;
  if (picture) {
    if (auto added = ui.add_picture(picture_name, std::move(*picture)); added) {
      shown = true;
    } else {
      spdlog::error("the Team editor can't show {}: {}", picture_name, added.error());
    }
  }
  spdlog::debug("the Team editor {} {}", shown ? "shows" : "has no", picture_name);
  // The field is set after the picture was added, so the page isn't told to show an icon that
  // doesn't exist yet. It is set to false as well, which hides the icon of the team shown before.
  if (auto set = ui.set_model_value(kEditorModel, field_name, shown); !set) {
    spdlog::error("the Team editor can't show {}: {}", field_name, set.error());
  }
}

std::optional<pvr::utils::Bytes> load_team_fanfare(const GameFolder& folder, const assets::WgtTeam& record) {
  const std::string path = fmt::format("{}\\{}.wav", record.fanfare_byte != 0 ? "Data\\User\\Fanfare" : "User\\Fanfare",
                                       assets::text_of_fixed32(record.fanfare_name));
  // A fanfare that is missing or isn't a usable WAV gives way to the default one from the data
  // folder, so the result is empty only when that fails too.
  if (auto own = read_sample(folder, path)) return own;
  return read_sample(folder, "Data\\" + audio::fanfare_path(0));
}

std::optional<pvr::utils::Bytes> load_team_speech(const GameFolder& folder, const assets::WgtTeam& record,
                                                  std::uint32_t sample) {
  const bool in_data = record.speech_bank_byte != 0;
  const std::string bank = assets::text_of_fixed32(record.speech_bank_name);
  const std::string bank_folder = fmt::format("{}\\{}", in_data ? "Data\\User\\Speech" : "User\\Speech", bank);
  std::vector<audio::ListedFile> files;
  for (const auto& entry : folder.listed_entries(bank_folder, EntryKind::files)) {
    if (!ascii_ends_with(entry.name, ".wav")) continue;
    std::error_code error;
    // The form with an error code doesn't throw. A file whose size can't be read stays in the list
    // with size 0.
    const std::uintmax_t size = fs::file_size(entry.path, error);
    // Larger sizes are cut to the greatest signed 32-bit number.
    files.push_back({entry.name, error ? 0 : std::min<std::uintmax_t>(size, INT32_MAX)});
  }
  const auto names = audio::sample_names(files);
  // Unlike the fanfare, a voice without samples has no replacement, and no sound is given.
  if (names.empty()) return std::nullopt;
  const std::string path = audio::speech_sample_path(bank, names, sample);
  // The sample's path doesn't name the data folder, so it is put in front for a bank that lies
  // there.
  return read_sample(folder, in_data ? "Data\\" + path : path);
}

assets::WgtTeam new_team_record(const GameFolder& folder) {
  assets::WgtTeam record;
  // The clearing must come before the fields below are set, or it would wipe them.
  assets::clear_wgt_team(record);
  record.speech_bank_name = assets::fixed32_of_text(audio::speech_bank_of_flag(0));
  record.speech_bank_byte = 1;
  record.fanfare_name = assets::fixed32_of_text(audio::fanfare_of_flag(0));
  record.fanfare_byte = 1;
  record.flag_name = assets::fixed32_of_text(kDefaultFlagName);
  record.flag_from_defaults = 1;
  // The flag's name and folder byte must be set by now, because read_team_flag builds the path
  // from them.
  if (auto flag = read_team_flag(folder, record)) record.flag = *flag;
  return record;
}

assets::WgtTeam team_record_to_save(const GameFolder& folder, const TeamEditor& editor) {
  // The changes below are made to a copy, so the editor's own record stays as it is.
  assets::WgtTeam record = editor.edited();
  // Since 255 isn't 0, the flag is still looked for in the default folder below.
  if (editor.no_listed_flag()) record.flag_from_defaults = 255;
  // A new team's flag picture is emptied first, so it is saved with one only if the file can be
  // read now. A saved team keeps the picture it has when the file can't be read.
  if (editor.is_new()) record.flag = {};
  if (auto flag = read_team_flag(folder, record)) record.flag = *flag;
  if ((record.grave & 0x80) != 0 && record.has_own_grave) {
    // The picture is taken fresh from the file, which may have changed since the list was made. If
    // it can't be read, the kept block's picture is used, or an empty one when that block isn't
    // present.
    if (auto grave = read_named_grave(folder, assets::text_of_fixed32(record.own_grave.name))) {
      record.own_grave.picture = *grave;
    } else {
      const GraveBlock& kept = editor.kept_grave();
      record.own_grave.picture = kept.present ? kept.grave.picture : assets::GravePicture{};
    }
  }
  return record;
}

}  // namespace pvr::app
