/// @file scheme_files.h Match setup's scheme files window (saving the scheme
/// in use under a typed name, deleting its file) with its fields in the
/// model "match", and the scheme commands: stepping the scheme in use over
/// the built-in schemes and the saved files, saving and deleting. Main
/// thread only.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/overlays/toast.h"
#include "assets/schemes/builtin_schemes.h"
#include "assets/schemes/scheme_folder.h"
#include "assets/schemes/scheme_in_use.h"
#include "filesystem/game_folder.h"
#include "rmlui/ui.h"
#include "sound/menu_sound.h"

namespace pvr::app {

inline constexpr std::string_view kMatchModel = "match";
/// The document the window's focus moves lie on.
inline constexpr std::string_view kMenuDocument = "menu";

/// Where a toast goes (the application shows it on its toast).
using ToastSink = std::function<void(const ToastText&)>;

enum class SchemeFilesMode : std::uint8_t { save = 0, remove = 1 };

/// A checked name the window asks to save under, and whether the player
/// already confirmed saving over a file of that name.
struct SchemeSaveRequest {
  std::string name;  ///< system code page
  bool confirmed = false;
  friend bool operator==(const SchemeSaveRequest&, const SchemeSaveRequest&) = default;
};

enum class SchemeFilesKind : std::uint8_t { save_as = 0, remove = 1, name = 2, save = 3, delete_file = 4, cancel = 5 };

struct SchemeFilesAction {
  SchemeFilesKind kind = SchemeFilesKind::save_as;
  std::optional<std::string> text;
  friend bool operator==(const SchemeFilesAction&, const SchemeFilesAction&) = default;
};

/// What the menu does after the window took an action.
enum class SchemeFilesCommand : std::uint8_t { none = 0, save = 1, remove = 2 };

struct SchemeFilesOutcome {
  SchemeFilesCommand command = SchemeFilesCommand::none;
  std::optional<sound::UiSound> sound;
  std::optional<std::string> focus;  ///< an element of the document "menu"
};

class SchemeFilesWindow {
 public:
  SchemeFilesMode mode = SchemeFilesMode::save;
  std::string typed;  ///< UTF-8
  bool name_taken = false;
  assets::SchemeFileNameError name_problem = assets::SchemeFileNameError::empty;
  bool name_refused = false;
  bool open = false;
  std::optional<SchemeSaveRequest> request;

  /// Runs an action with the scheme in use; an action the window's state
  /// doesn't allow changes nothing and gives no command.
  SchemeFilesOutcome act(const SchemeFilesAction& action, const assets::SchemeInUse& scheme);
};

std::optional<SchemeFilesAction> parse_scheme_files_action(std::string_view text);
/// The note a refused name shows.
std::string_view scheme_name_note(assets::SchemeFileNameError problem);
std::string scheme_files_note(const SchemeFilesWindow& window);
rmlui::ModelContents scheme_files_fields(const SchemeFilesWindow& window);
void show_scheme_files(rmlui::UI& ui, const SchemeFilesWindow& window);
/// `can_delete` and `delete_name` of the scheme in use.
rmlui::ModelContents scheme_delete_fields(const assets::SchemeInUse& scheme);

/// A name of the system code page in UTF-8, or its raw bytes when it
/// doesn't convert.
std::string scheme_display_name(std::string_view name);

/// Steps the scheme in use to the next (or previous) built-in scheme or
/// file of "User\Schemes", passing over the files that don't read with a
/// warning each; the files not in `told` are told in one toast and added
/// to it, so that each is told once. Without built-in schemes nothing
/// changes. Gives whether the scheme was stepped.
bool step_scheme(assets::SchemeInUse& scheme, const std::expected<assets::BuiltinSchemes, std::string>& builtins,
                 const filesystem::GameFolder& folder, bool backwards, const ToastSink& toast,
                 std::vector<std::string>& told);

/// What a save or a delete did to the scheme in use.
enum class SchemeFileResult : std::uint8_t { nothing = 0, asked = 1, done = 2, failed = 3 };

/// Saves the scheme in use under the window's request: asks first when a
/// file of that name is there and the player didn't confirm; on success the
/// scheme is that file's, and the window closes with "save-scheme" focused.
SchemeFileResult save_chosen_scheme(rmlui::UI& ui, SchemeFilesWindow& window, assets::SchemeInUse& scheme,
                                    const filesystem::GameFolder& folder, bool is_game_folder,
                                    const ToastSink& toast);
/// Deletes the file of the scheme in use: on success the scheme forgets it,
/// the window closes and "save-scheme" is focused; on failure the window
/// closes and "delete-scheme" is focused.
SchemeFileResult delete_chosen_scheme(rmlui::UI& ui, SchemeFilesWindow& window, assets::SchemeInUse& scheme,
                                      const filesystem::GameFolder& folder, const ToastSink& toast);

}  // namespace pvr::app
