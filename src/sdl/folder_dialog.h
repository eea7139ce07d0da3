/// @file folder_dialog.h The platform's folder dialog, shown without
/// blocking; its answer reaches the main thread through a shared record.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

struct SDL_Window;

namespace pvr::sdl {

struct FolderCancelled {
  friend bool operator==(const FolderCancelled&, const FolderCancelled&) = default;
};
/// 0 the chosen folder, 1 cancelled, 2 failed with SDL's error text.
using FolderAnswer = std::variant<std::filesystem::path, FolderCancelled, std::string>;

/// Shared between the main thread and the dialog's thread; the mutex guards
/// both fields.
struct FolderAnswers {
  std::mutex mutex;
  bool open = false;
  std::optional<FolderAnswer> answer;
};

/// Shows a folder dialog. The user data is a heap-held
/// std::shared_ptr<FolderAnswers> that on_folder_chosen releases.
using ShowFolderDialog = void (*)(void* user_data, SDL_Window* parent, const char* default_folder);
/// SDL's own folder dialog, one folder only.
void show_sdl_folder_dialog(void* user_data, SDL_Window* parent, const char* default_folder);

/// SDL's dialog callback, on a thread SDL chooses: stores the answer, then
/// pushes the wake-up event so that a waiting main loop returns.
void on_folder_chosen(void* user_data, const char* const* file_list, int filter);

/// At most one folder dialog at a time. Main thread only.
class FolderDialog {
 public:
  explicit FolderDialog(ShowFolderDialog show = show_sdl_folder_dialog);

  /// Shows the dialog unless one is showing; drops an answer not yet taken.
  void open(SDL_Window* parent, const std::filesystem::path& default_folder);
  /// The answer that came, taken out; none when none has come.
  std::optional<FolderAnswer> take_answer();

 private:
  std::shared_ptr<FolderAnswers> answers_;
  ShowFolderDialog show_;
};

}  // namespace pvr::sdl
