/// @file welcome_page.h The welcome page's data model "welcome": the folder
/// it offers (found through Steam or chosen by the player), what that folder
/// holds and why it can or can't be used, and the decision on a folder the
/// player chose. Main thread only.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "rmlui/ui.h"
#include "startup/settings/folder_checks.h"

namespace pvr::app {

inline constexpr std::string_view kWelcomeModel = "welcome";
inline constexpr std::string_view kWelcomeTyping = "typing";
/// The page's buttons the program focuses.
inline constexpr std::string_view kUseFolderId = "use-folder";
inline constexpr std::string_view kChooseFolderId = "choose-folder";

/// A folder the player chose that can't be used, told while the candidate
/// stays.
struct MissedFolder {
  std::filesystem::path path;
  startup::GameFolderCheck check;
};

/// The folder the welcome page offers; there only while it is in use.
struct WelcomeCandidate {
  std::optional<std::filesystem::path> folder;
  std::uint8_t source = 0;  ///< 0 found through Steam, 1 chosen
  startup::GameFolderCheck check = no_folder_check();
  std::optional<MissedFolder> missed;

  /// A check that found nothing, whose schemes are missing for want of WA.exe.
  static startup::GameFolderCheck no_folder_check();
  /// The folder has the game's graphics and its built-in schemes.
  bool usable() const;
};

/// The candidate of the start-up: Steam's folder, or none.
WelcomeCandidate steam_candidate(const std::optional<std::filesystem::path>& found);

std::expected<void, std::string> add_welcome_model(rmlui::UI& ui);
/// Every field but `typing`.
rmlui::ModelContents welcome_fields(const WelcomeCandidate& candidate);
std::string welcome_card_title(const WelcomeCandidate& candidate);
std::string welcome_missed_text(const std::filesystem::path& path, const startup::GameFolderCheck& check);
std::string unread_schemes_text(const startup::GameFolderCheck& check);
/// Sets the fields, updates the interface and focuses the page's button
/// through the focus function (the menu's).
void show_welcome(rmlui::UI& ui, const WelcomeCandidate& candidate,
                  const std::function<bool(std::string_view)>& focus);
void show_welcome_typing(rmlui::UI& ui, bool typing);

struct WelcomeDecision {
  bool take = false;
  WelcomeCandidate candidate;
};
/// Takes a usable chosen folder; else keeps a usable candidate and tells the
/// miss, or offers the chosen folder.
WelcomeDecision check_welcome_folder(const WelcomeCandidate& candidate, const std::filesystem::path& chosen);

}  // namespace pvr::app
