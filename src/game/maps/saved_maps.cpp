/// @file saved_maps.cpp Listing, loading, saving and deleting the player's saved maps.
#include "game/maps/saved_maps.h"

#include <algorithm>
#include <array>
#include <limits>

#include <fmt/format.h>

#include "assets/maps/files/map_file.h"
#include "assets/maps/saved_map_files.h"
#include "filesystem/game_folder.h"
#include "sdl/basics.h"
#include "utils/ascii.h"

namespace pvr::game {
namespace {

// Builds backslash game paths from sub-folder names and a file name, and hands them to a
// GameFolder made afresh in each call, so nothing is kept between calls. Listing gives the names
// that loading and deleting take back. Loading picks a reader by the name's extension and answers
// with a new editor, while saving picks the format by whether the editor holds a picture. Loading,
// saving and deleting report a failure as a sentence that names the path.
constexpr std::string_view kSavedMapsFolder = "User\\SavedLevels";
constexpr std::string_view kCaptureFolder = "Capture";
constexpr std::size_t kMapNameLimit = 255;
// ".bit" is in this list but not among the names is_saved_map_name accepts, so a ".bit" file
// doesn't show in the saved maps list.
constexpr std::array<std::string_view, 5> kMapNameExtensions = {".lev", ".bit", ".png", ".img", ".cus"};

/// The game path as the player reads it.
std::string shown_path(std::string_view path) {
  // A path that doesn't convert to UTF-8 is shown as it stands, so a message still names its file.
  return filesystem::utf8_from_system_text(path).value_or(std::string(path));
}

// This sentence is for a file whose bytes can't be got at all. cut_short is for a level or ".cus"
// file whose reader fails, and not_a_map_picture for the picture formats.
std::string cant_be_read(std::string_view path) { return fmt::format("{} can't be read", shown_path(path)); }
std::string cut_short(std::string_view path) {
  return fmt::format("{} can't be read: it is cut short", shown_path(path));
}
std::string not_a_map_picture(std::string_view path) {
  return fmt::format("{} can't be loaded: it isn't a map picture", shown_path(path));
}

bool ends_with(std::string_view name, std::string_view suffix) {
  return utils::ends_with_ignoring_ascii_case(name, suffix);
}

// Makes the editor from the level alone, where the other formats start from a copy of the current
// editor. The folder is needed only to find the file's modified time.
std::expected<LoadedMap, std::string> load_lev(const filesystem::GameFolder& folder, std::string_view path,
                                               utils::ByteView bytes) {
  auto level = assets::read_lev_file(bytes);
  if (!level) return std::unexpected(cut_short(path));
  // Old level files number their themes by when they were made.
  std::uint64_t time = std::numeric_limits<std::uint64_t>::max();
  // The largest time stands when the file has no path on disk or its time can't be read, so such a
  // level is numbered as the latest possible file.
  if (const auto disk = folder.path_of(path, false)) time = sdl::file_modified_time(*disk).value_or(time);
  level->theme_code = assets::theme_code(assets::dated_theme_index(level->theme_code, time));
  // save_map clears the same field before it writes, so the file's value is neither taken into the
  // editor nor written back.
  level->last_field = 0;
  return LoadedMap{.editor = MapEditor(MapChoice{*level}), .warnings = {}};
}

}  // namespace

// No folders give "User\SavedLevels" without a closing backslash; "A" and "B" give
// "User\SavedLevels\A\B".
std::string saved_maps_folder(std::span<const std::string> folders) {
  std::string path(kSavedMapsFolder);
  for (const std::string& name : folders) path += "\\" + name;
  return path;
}

std::string saved_map_path(std::span<const std::string> folders, std::string_view file_name) {
  return fmt::format("{}\\{}", saved_maps_folder(folders), file_name);
}

std::string saved_map_file_name(std::string_view name, const MapEditor& editor) {
  return fmt::format("{}{}", name, editor.picture() ? ".PNG" : ".LEV");
}

std::expected<std::string, filesystem::FileNameError> check_map_name(std::string_view typed) {
  return filesystem::check_file_name(typed, kMapNameExtensions, kMapNameLimit);
}

// A ".dat" file also needs "land" at the front: "LAND2.DAT" is listed, "other.dat" isn't.
// load_saved_map looks at the ending alone.
bool is_saved_map_name(std::string_view name) {
  if (utils::starts_with_ignoring_ascii_case(name, "land") && ends_with(name, ".dat")) return true;
  return ends_with(name, ".lev") || ends_with(name, ".png") || ends_with(name, ".cus") || ends_with(name, ".img");
}

std::vector<SavedMapRow> list_saved_maps(const std::filesystem::path& game_folder,
                                         std::span<const std::string> folders) {
  const filesystem::GameFolder folder(game_folder);
  const std::string path = saved_maps_folder(folders);
  std::vector<SavedMapRow> rows;
  if (!folders.empty()) rows.push_back({SavedMapRowKind::up, {}});

  // 0 at the top, 1 in a sub-folder, where the up row comes first. It is an index because
  // push_back may move the rows and leave an iterator dangling.
  const std::size_t first_folder = rows.size();
  for (std::string& name : folder.entries(path, filesystem::EntryKind::folders)) {
    if (filesystem::listable_name(name)) rows.push_back({SavedMapRowKind::folder, std::move(name)});
  }
  if (folders.empty()) {
    const auto capture = std::ranges::find_if(rows.begin() + static_cast<std::ptrdiff_t>(first_folder), rows.end(),
                                              [](const SavedMapRow& row) {
                                                return utils::equals_ignoring_ascii_case(row.name, kCaptureFolder);
                                              });
    // Rotating moves one row and keeps the order of the rest: Alpha, Beta, Capture, Delta become
    // Capture, Alpha, Beta, Delta. A swap would put Alpha after Beta. It runs before the files are
    // added, so only folders are searched.
    if (capture != rows.end()) std::rotate(rows.begin() + static_cast<std::ptrdiff_t>(first_folder), capture, capture + 1);
  }

  for (std::string& name : folder.entries(path, filesystem::EntryKind::files)) {
    if (filesystem::listable_name(name) && is_saved_map_name(name)) rows.push_back({SavedMapRowKind::map, std::move(name)});
  }
  return rows;
}

std::expected<LoadedMap, std::string> load_saved_map(const std::filesystem::path& game_folder,
                                                     std::span<const std::string> folders,
                                                     std::string_view file_name, const MapEditor& current) {
  const filesystem::GameFolder folder(game_folder);
  const std::string path = saved_map_path(folders, file_name);
  const auto bytes = folder.read_whole(path);
  if (!bytes) return std::unexpected(cant_be_read(path));

  if (ends_with(file_name, ".lev")) return load_lev(folder, path, *bytes);
  if (ends_with(file_name, ".cus")) {
    const auto cus = assets::read_cus_map(*bytes);
    if (!cus) return std::unexpected(cut_short(path));
    // The copy is made once the file has read, and the current editor is never changed, so a
    // failed load leaves the player's map as it was.
    LoadedMap loaded{.editor = current, .warnings = {}};
    loaded.editor.take_cus(cus->level, cus->picture);
    return loaded;
  }
  if (ends_with(file_name, ".img") || ends_with(file_name, ".dat")) {
    const auto picture = ends_with(file_name, ".img")
                             ? assets::read_img_picture(*bytes, assets::kSavedMapPixelLimit)
                             : assets::read_land_picture(*bytes, assets::kSavedMapPixelLimit);
    if (!picture) return std::unexpected(not_a_map_picture(path));
    LoadedMap loaded{.editor = current, .warnings = {}};
    loaded.editor.take_picture_level(*picture);
    return loaded;
  }
  // A name that none of the tests above took ends here, whatever its extension, and is refused
  // when its bytes don't read as a PNG.
  auto picture = assets::read_png_map(*bytes, editor_png_options());
  if (!picture) return std::unexpected(not_a_map_picture(path));
  // The file's compressed rows are kept when it read without a warning.
  const utils::ByteView stored = picture->warnings.empty() ? utils::ByteView(*bytes) : utils::ByteView{};
  // The warnings move out only after the line above has asked whether there were any. A moved-from
  // vector has no promised contents, so it is cleared before the editor takes the picture.
  LoadedMap loaded{.editor = current, .warnings = std::move(picture->warnings)};
  picture->warnings.clear();
  loaded.editor.take_png(*picture, stored);
  return loaded;
}

std::expected<void, std::string> save_map(const std::filesystem::path& game_folder, std::string_view name,
                                          const MapEditor& editor, SaveMode mode) {
  // The empty folder list puts the file at the top, whichever sub-folder the list was showing.
  const std::string path = saved_map_path({}, saved_map_file_name(name, editor));
  if (editor.too_many_colours()) {
    return std::unexpected(
        fmt::format("{} isn't saved: the map has more than {} colours", shown_path(path), kMapEditorColourLimit));
  }
  // The sentence reads the size through picture(), so unplayable_size must hold only for an editor
  // with a picture.
  if (editor.unplayable_size()) {
    return std::unexpected(fmt::format("{} isn't saved: no match plays a map of {} x {}", shown_path(path),
                                       editor.picture()->width, editor.picture()->height));
  }
  const filesystem::GameFolder folder(game_folder);
  // With SaveMode::replace the lookup is skipped. Otherwise a file already there is reported in
  // the same form as a failed write.
  if (mode == SaveMode::keep_existing && folder.find(path)) {
    return std::unexpected(
        filesystem::file_error_text(shown_path(path), "written", std::make_error_code(std::errc::file_exists)));
  }
  utils::Bytes bytes;
  // The extension was chosen by picture() and the bytes are chosen by png_bytes(). The two must
  // agree, or a level would be written under ".PNG".
  if (auto png = editor.png_bytes()) {
    bytes = std::move(*png);
  } else {
    assets::LevelInfo level = editor.level();
    level.last_field = 0;
    const auto fields = assets::write_level_info(level);
    bytes.assign(fields.begin(), fields.end());
  }
  if (const auto written = folder.write(path, bytes); !written) {
    return std::unexpected(filesystem::file_error_text(shown_path(path), "written", written.error()));
  }
  return {};
}

// Builds its path as save_map does, so the answer depends on the editor: for "Hill" it looks for
// "Hill.PNG" with a picture and "Hill.LEV" without, and not for the other.
bool saved_map_exists(const std::filesystem::path& game_folder, std::string_view name, const MapEditor& editor) {
  // Any file of the name counts, also one that doesn't read: it is the
  // player's, and saving would lose it.
  return filesystem::GameFolder(game_folder).find(saved_map_path({}, saved_map_file_name(name, editor))).has_value();
}

// Takes the sub-folders and the full file name with its extension, where save_map takes a bare
// name and writes at the top.
std::expected<void, std::string> delete_saved_map(const std::filesystem::path& game_folder,
                                                  std::span<const std::string> folders, std::string_view file_name) {
  const std::string path = saved_map_path(folders, file_name);
  if (const auto removed = filesystem::GameFolder(game_folder).remove_file(path); !removed) {
    return std::unexpected(filesystem::file_error_text(shown_path(path), "deleted", removed.error()));
  }
  return {};
}

}  // namespace pvr::game
