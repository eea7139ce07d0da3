/// @file welcome_page.cpp The welcome page's fields and its folder decision.
#include "app/settings_pages/welcome_page.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <utility>

#include "filesystem/text.h"

namespace pvr::app {

namespace {

bool has_schemes(const startup::GameFolderCheck& check) { return check.schemes.has_value(); }

}  // namespace

startup::GameFolderCheck WelcomeCandidate::no_folder_check() {
  startup::GameFolderCheck check;
  check.schemes = std::unexpected(assets::BuiltinSchemesError{assets::BuiltinSchemesErrorKind::no_wa_exe, 5, 0});
  return check;
}

bool WelcomeCandidate::usable() const { return folder.has_value() && check.has_archive && has_schemes(check); }

WelcomeCandidate steam_candidate(const std::optional<std::filesystem::path>& found) {
  WelcomeCandidate candidate;
  if (found) {
    candidate.folder = *found;
    candidate.check = startup::check_game_folder(*found);
  }
  return candidate;
}

std::expected<void, std::string> add_welcome_model(rmlui::UI& ui) {
  rmlui::ModelContents fields = welcome_fields({});
  fields[std::string(kWelcomeTyping)] = false;
  return ui.add_model(kWelcomeModel, std::move(fields));
}

std::string welcome_card_title(const WelcomeCandidate& candidate) {
  if (!candidate.folder) return "Not found on this PC";
  if (candidate.source == 0) return "Found on this PC";
  if (!candidate.check.has_archive) return "The folder you chose has no game files";
  if (!has_schemes(candidate.check)) return "PELLIVAR can't use the folder you chose";
  return "The folder you chose";
}

std::string welcome_missed_text(const std::filesystem::path& path, const startup::GameFolderCheck& check) {
  const std::string shown = filesystem::utf8_of_path(path);
  if (!check.has_archive) return fmt::format("{} has no game files.", shown);
  return fmt::format("{} can't be used. {}", shown,
                     check.schemes ? std::string() : startup::builtin_schemes_error_text(check.schemes.error()));
}

std::string unread_schemes_text(const startup::GameFolderCheck& check) {
  if (!check.has_archive || check.schemes) return {};
  return startup::builtin_schemes_error_text(check.schemes.error());
}

rmlui::ModelContents welcome_fields(const WelcomeCandidate& candidate) {
  const bool folder = candidate.folder.has_value();
  const auto& check = candidate.check;
  return {
      {"has_folder", folder},
      {"folder", folder ? filesystem::utf8_of_path(*candidate.folder) : std::string()},
      {"source", std::string(candidate.source == 1 ? "CHOSEN" : "STEAM")},
      {"card_title", welcome_card_title(candidate)},
      {"has_program", check.has_exe},
      {"has_graphics", check.has_archive},
      {"has_schemes", has_schemes(check)},
      {"unread_schemes", folder ? unread_schemes_text(check) : std::string()},
      {"recordings", fmt::format("{} recording{}", check.recordings, check.recordings == 1 ? "" : "s")},
      {"usable", candidate.usable()},
      {"choose_label", std::string(folder ? "CHOOSE ANOTHER FOLDER" : "CHOOSE THE FOLDER")},
      {"choose_hint", std::string(folder ? "Choose another folder" : "Choose the folder")},
      {"missed", candidate.missed ? welcome_missed_text(candidate.missed->path, candidate.missed->check)
                                  : std::string()},
  };
}

void show_welcome(rmlui::UI& ui, const WelcomeCandidate& candidate,
                  const std::function<bool(std::string_view)>& focus) {
  for (const auto& [name, value] : welcome_fields(candidate)) {
    if (auto set = ui.set_model_value(kWelcomeModel, name, value); !set) {
      spdlog::error("the Welcome page can't show {}: {}", name, set.error());
    }
  }
  ui.update();
  if (!focus(candidate.usable() ? kUseFolderId : kChooseFolderId)) {
    spdlog::warn("the Welcome page's button takes no focus");
  }
}

void show_welcome_typing(rmlui::UI& ui, bool typing) {
  if (auto set = ui.set_model_value(kWelcomeModel, kWelcomeTyping, typing); !set) {
    spdlog::error("the Welcome page can't show {}: {}", kWelcomeTyping, set.error());
  }
}

WelcomeDecision check_welcome_folder(const WelcomeCandidate& candidate, const std::filesystem::path& chosen) {
  startup::GameFolderCheck check = startup::check_game_folder(chosen);
  if (check.has_archive && has_schemes(check)) return {true, candidate};
  if (candidate.usable()) {
    WelcomeCandidate kept = candidate;
    kept.missed = MissedFolder{chosen, std::move(check)};
    return {false, std::move(kept)};
  }
  WelcomeCandidate offered;
  offered.folder = chosen;
  offered.source = 1;
  offered.check = std::move(check);
  return {false, std::move(offered)};
}

}  // namespace pvr::app
