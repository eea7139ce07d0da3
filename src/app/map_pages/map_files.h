/// @file map_files.h The map editor's files window: the saved maps of
/// "User\SavedLevels" and its sub-folders to load or delete, the name the
/// edited map is saved under, the pictures of "User\Import" with the
/// question how a picture of another size fits the map; its action texts,
/// name notes and fields in the model "mapedit". Main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/pictures/pictures.h"
#include "filesystem/file_checks.h"
#include "rmlui/ui.h"

namespace pvr::app {

/// The colours an imported map picture is cut to.
inline constexpr int kImportedPictureColours = 64;

enum class FilesWindowMode : std::uint8_t { list = 0, save = 1, remove = 2, import = 3, fit = 4 };

enum class FilesEntryKind : std::uint8_t { up = 0, folder = 1, file = 2 };
struct FilesEntry {
  FilesEntryKind kind = FilesEntryKind::file;
  std::string name;  ///< system code page
  friend bool operator==(const FilesEntry&, const FilesEntry&) = default;
};

/// How a picture compares with a map of 1920 x 696.
enum class PictureFit : std::uint8_t { exact = 0, smaller = 1, larger = 2 };
PictureFit picture_fit(std::uint32_t width, std::uint32_t height);

enum class FilesKind : std::uint8_t {
  load = 0,
  save_as = 1,
  row = 2,
  remove = 3,
  name = 4,
  save = 5,
  delete_file = 6,
  cancel = 7,
  import = 8,
  stretch = 9,
  place = 10,
};
struct FilesAction {
  FilesKind kind = FilesKind::load;
  std::uint64_t row = 0;
  std::optional<std::string> text;
  friend bool operator==(const FilesAction&, const FilesAction&) = default;
};

/// What the window asks the menu to do after an action.
enum class FilesResult : std::uint8_t {
  nothing = 0,
  list = 1,
  load = 2,
  save = 3,
  remove = 4,
  list_pictures = 5,
};

class FilesWindow {
 public:
  FilesWindowMode mode = FilesWindowMode::list;
  bool open = false;
  std::vector<std::string> path;  ///< sub-folders entered, outermost first (system code page)
  std::vector<FilesEntry> entries;
  std::string chosen;  ///< system code page
  std::string typed;   ///< UTF-8
  /// The edited map's own name (UTF-8): the map loaded or saved, or the
  /// picture imported; empty for a map not saved yet. The save box starts
  /// with it.
  std::string map_name;
  bool name_taken = false;
  filesystem::FileNameError name_problem = filesystem::FileNameError::empty;
  bool name_refused = false;
  PictureFit fit = PictureFit::exact;
  bool place = false;
  /// 0 nothing pending, 1 the chosen picture is to be read, 2 it is read and
  /// is to become the map.
  std::uint8_t picture_step = 0;
  std::optional<assets::RgbPicture> picture;

  /// Every action is ignored while a picture step is pending; one the
  /// state doesn't allow changes nothing.
  FilesResult act(const FilesAction& action);
  void reset() { *this = FilesWindow{}; }
  void set_entries(std::vector<FilesEntry> listed) { entries = std::move(listed); }
  void mark_name_taken();
  void back_to_list();
  void close_keeping_name(std::string name);
  /// The edited map is a new one, of no name yet.
  void forget_map_name();
  /// The picture read for import, while open in import mode reading it: the
  /// question comes unless its size is the map's.
  void take_picture(assets::RgbPicture read);
  void picture_unread();
  void finish_picture();
};

std::optional<FilesAction> parse_map_files_action(std::string_view text);
std::string saved_map_element_id(std::uint64_t row);
std::optional<std::uint64_t> parse_saved_map_id(std::string_view text);
/// A name of the system code page in UTF-8, or unchanged when it doesn't convert.
std::string file_display_name(std::string_view name);
/// The map a file holds as the editor names it: the file's name in UTF-8
/// without its kind ("Circle.PNG" is the map Circle), as a map saved under
/// that name is named.
std::string map_name_of_file(std::string_view file_name);
/// The note of a refused map name.
std::string_view map_name_note(filesystem::FileNameError problem);
std::string map_files_note(const FilesWindow& window);
rmlui::ModelContents map_files_fields(const FilesWindow& window);
void show_map_files(rmlui::UI& ui, const FilesWindow& window);

}  // namespace pvr::app
