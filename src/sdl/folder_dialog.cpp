/// @file folder_dialog.cpp The folder dialog over SDL's dialog functions.
#include "sdl/folder_dialog.h"

#include <SDL3/SDL.h>

#include "filesystem/text.h"
#include "sdl/basics.h"
#include "sdl/child_processes.h"
#include "sdl/events.h"

namespace pvr::sdl {

void show_sdl_folder_dialog(void* user_data, SDL_Window* parent, const char* default_folder) {
  // SDL may show the dialog through zenity, which goes when the program does.
  show_child_processes();
  SDL_ShowOpenFolderDialog(on_folder_chosen, user_data, parent, default_folder, false);
}

void on_folder_chosen(void* user_data, const char* const* file_list, int) {
  // Taken over at once, so that the reference is released on every path.
  std::unique_ptr<std::shared_ptr<FolderAnswers>> held(static_cast<std::shared_ptr<FolderAnswers>*>(user_data));
  FolderAnswer answer;
  if (file_list == nullptr) {
    answer = error_text();
  } else if (file_list[0] == nullptr) {
    answer = FolderCancelled{};
  } else {
    answer = pvr::filesystem::path_from_utf8(file_list[0]);
  }
  FolderAnswers& answers = **held;
  {
    std::lock_guard lock(answers.mutex);
    answers.open = false;
    answers.answer = std::move(answer);
  }
  // The answer is stored before the wake-up, so the woken main thread finds it.
  if (const std::uint32_t wake = wake_event_type(); wake != 0) {
    SDL_Event event{};
    event.type = wake;
    SDL_PushEvent(&event);
  }
}

FolderDialog::FolderDialog(ShowFolderDialog show) : answers_(std::make_shared<FolderAnswers>()), show_(show) {}

void FolderDialog::open(SDL_Window* parent, const std::filesystem::path& default_folder) {
  {
    std::lock_guard lock(answers_->mutex);
    if (answers_->open) return;
    answers_->open = true;
    answers_->answer.reset();
  }
  const std::string folder = pvr::filesystem::utf8_of_path(default_folder);
  auto* user_data = new std::shared_ptr<FolderAnswers>(answers_);
  show_(user_data, parent, folder.c_str());
}

std::optional<FolderAnswer> FolderDialog::take_answer() {
  std::lock_guard lock(answers_->mutex);
  return std::exchange(answers_->answer, std::nullopt);
}

}  // namespace pvr::sdl
