/// @file scheme_files.cpp The scheme files window and the scheme commands.
#include "app/scheme_pages/scheme_files.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

namespace pvr::app {

namespace {

using assets::SchemeFileNameError;

// Only the log gets this wording; the toast in save_chosen_scheme has its own.
constexpr std::string_view kNoFolderReason = "choose Vizid Ezezaridev's folder in Settings";

// The callers have just changed the page's values, so the interface is updated before the focus is
// asked for. A refused focus is only logged and doesn't change the command's result.
void focus_menu(rmlui::UI& ui, std::string_view id) {
  ui.update();
  if (!ui.focus(kMenuDocument, id)) spdlog::warn("Match setup's {} takes no focus", id);
}

// The typed text and the mode stay as they were, as opening the window sets what it needs. A
// caller shows the change with show_scheme_files.
void close_window(SchemeFilesWindow& window) {
  window.open = false;
  window.name_taken = false;
  window.name_refused = false;
  window.request.reset();
}

// A typed name that differs becomes the window's, and forgets what was said of the last one.
void take_name(SchemeFilesWindow& window, const std::optional<std::string>& text) {
  // An unchanged name must keep name_taken, since that is what turns a second save into a
  // confirmation. After "Abc" was found taken, saving "Abc" again confirms, while "Abd" clears the
  // mark and is checked afresh.
  if (!text || *text == window.typed) return;
  window.typed = *text;
  window.name_taken = false;
  window.name_refused = false;
  window.request.reset();
}

}  // namespace

// Changes only the window's own state and touches no file: the outcome names the command, focus or
// sound the caller is to carry out. An action that doesn't fit the window's state gives an empty
// outcome.
SchemeFilesOutcome SchemeFilesWindow::act(const SchemeFilesAction& action, const assets::SchemeInUse& scheme) {
  SchemeFilesOutcome outcome;
  const bool saving = open && mode == SchemeFilesMode::save;
  switch (action.kind) {
    case SchemeFilesKind::save_as:
      // Ignored while a window is open, so that a name being typed isn't replaced.
      if (open) break;
      open = true;
      mode = SchemeFilesMode::save;
      typed = scheme.shown_name() ? scheme_display_name(*scheme.shown_name()) : std::string();
      name_taken = false;
      name_refused = false;
      request.reset();
      outcome.focus = "scheme-name";
      break;
    case SchemeFilesKind::remove:
      // Only a scheme with a file name can be deleted.
      if (open || !scheme.file_name()) break;
      open = true;
      mode = SchemeFilesMode::remove;
      request.reset();
      // The focus starts on cancel, so a repeated press doesn't delete the file.
      outcome.focus = "delete-cancel";
      break;
    case SchemeFilesKind::name:
      if (saving) take_name(*this, action.text);
      break;
    case SchemeFilesKind::save: {
      if (!saving) break;
      // The save may carry newer text than the last name action. It is taken first because it can
      // clear name_taken, which the request below reads as the player's consent.
      take_name(*this, action.text);
      auto checked = assets::check_scheme_file_name(typed);
      if (checked) {
        // The request holds the checked name, which the functions below treat as system text,
        // while typed stays as the player wrote it. The first try for a name goes out unconfirmed.
        request = SchemeSaveRequest{std::move(*checked), name_taken};
        outcome.command = SchemeFilesCommand::save;
      } else {
        name_problem = checked.error();
        name_refused = true;
        request.reset();
        outcome.sound = sound::UiSound::refused;
      }
      break;
    }
    case SchemeFilesKind::delete_file:
      // The window stays open here; delete_chosen_scheme closes it.
      if (open && mode == SchemeFilesMode::remove) outcome.command = SchemeFilesCommand::remove;
      break;
    case SchemeFilesKind::cancel:
      if (!open) break;
      // The focus returns to the button that belongs to the window's mode.
      outcome.focus = mode == SchemeFilesMode::remove ? "delete-scheme" : "save-scheme";
      close_window(*this);
      break;
  }
  return outcome;
}

// The prefixes end in a colon, so "scheme:save-as" isn't taken for a save with text. All after the
// prefix is the name, further colons included. "scheme:save:" gives an empty name, while
// "scheme:save" gives none and keeps what was typed.
std::optional<SchemeFilesAction> parse_scheme_files_action(std::string_view text) {
  constexpr std::string_view kName = "scheme:name:";
  constexpr std::string_view kSave = "scheme:save:";
  if (text.starts_with(kName)) return SchemeFilesAction{SchemeFilesKind::name, std::string(text.substr(kName.size()))};
  if (text.starts_with(kSave)) return SchemeFilesAction{SchemeFilesKind::save, std::string(text.substr(kSave.size()))};
  if (text == "scheme:save") return SchemeFilesAction{SchemeFilesKind::save, std::nullopt};
  if (text == "scheme:save-as") return SchemeFilesAction{SchemeFilesKind::save_as, std::nullopt};
  if (text == "scheme:delete") return SchemeFilesAction{SchemeFilesKind::remove, std::nullopt};
  if (text == "scheme:delete-file") return SchemeFilesAction{SchemeFilesKind::delete_file, std::nullopt};
  if (text == "scheme:cancel") return SchemeFilesAction{SchemeFilesKind::cancel, std::nullopt};
  return std::nullopt;
}

std::string_view scheme_name_note(SchemeFileNameError problem) {
  switch (problem) {
    case SchemeFileNameError::empty:
      return "Type a name first.";
    case SchemeFileNameError::too_long:
      return "A name takes 32 characters at most.";
    case SchemeFileNameError::bad_character:
      return "A name can't hold \\ / : * ? \" < > |.";
    case SchemeFileNameError::device_name:
      return "Windows keeps that name for a device: choose another.";
    case SchemeFileNameError::builtin_copy:
      return "Names from {{01}} to {{13}} are the game's own schemes.";
    case SchemeFileNameError::not_in_code_page:
      return "This name has a letter the game can't use on this computer.";
    case SchemeFileNameError::builtin_name:
      return "One of the game's own schemes has that name: choose another.";
  }
  // Reached only by a value outside the cases above. Without a default case, a compiler that
  // checks enum switches can point out a case not handled.
  return "Type a name first.";
}

// A refused name is spoken of before a taken one, as it can't be saved at all.
std::string scheme_files_note(const SchemeFilesWindow& window) {
  if (window.name_refused) return std::string(scheme_name_note(window.name_problem));
  if (window.name_taken) return fmt::format("{} is saved already. Save over it?", window.typed);
  return "It goes in the game's Schemes folder, where Vizid Ezezaridev finds it too.";
}

// Each field is filled whatever the state, with blanks when no save is open, so nothing of an
// earlier window stays on the page.
rmlui::ModelContents scheme_files_fields(const SchemeFilesWindow& window) {
  const bool saving = window.open && window.mode == SchemeFilesMode::save;
  const bool over = saving && window.name_taken;
  rmlui::ModelContents fields;
  fields.emplace("scheme_window",
                 std::string(!window.open ? "" : window.mode == SchemeFilesMode::save ? "save" : "delete"));
  fields.emplace("save_name", saving ? window.typed : std::string());
  fields.emplace("save_note", saving ? scheme_files_note(window) : std::string());
  fields.emplace("save_refused", saving && (window.name_refused || window.name_taken));
  fields.emplace("save_button", std::string(over ? "SAVE OVER IT" : "SAVE"));
  fields.emplace("save_hint", std::string(over ? "Save over it" : "Save"));
  return fields;
}

void show_scheme_files(rmlui::UI& ui, const SchemeFilesWindow& window) {
  for (auto& [field, value] : scheme_files_fields(window)) {
    // A field that can't be set is logged, and the rest are still tried.
    if (auto set = ui.set_model_value(kMatchModel, field, std::move(value)); !set) {
      spdlog::error("Match setup can't show {}: {}", field, set.error());
    }
  }
}

rmlui::ModelContents scheme_delete_fields(const assets::SchemeInUse& scheme) {
  rmlui::ModelContents fields;
  fields.emplace("can_delete", scheme.file_name().has_value());
  fields.emplace("delete_name", scheme.file_name() ? scheme_display_name(*scheme.file_name()) : std::string());
  return fields;
}

// Text that can't be converted is returned byte for byte, so the result isn't sure to be UTF-8.
std::string scheme_display_name(std::string_view name) {
  if (auto utf8 = filesystem::utf8_from_system_text(name)) return *utf8;
  return std::string(name);
}

// False means only that the built-in schemes couldn't be had and nothing was stepped; passing over
// files still gives true. The caller must keep told between steps, or the same files would be
// announced again.
bool step_scheme(assets::SchemeInUse& scheme, const std::expected<assets::BuiltinSchemes, std::string>& builtins,
                 const filesystem::GameFolder& folder, bool backwards, const ToastSink& toast,
                 std::vector<std::string>& told) {
  if (!builtins) {
    spdlog::warn("the scheme isn't stepped: {}", builtins.error());
    return false;
  }
  // Listed anew for each step, so files added or removed since the last one are noticed.
  const std::vector<assets::UserScheme> files = assets::list_user_schemes(folder);
  // Each file passed over is told once, all of a step's in one toast.
  std::vector<std::string> names;
  std::string first_reason;
  for (const std::string& name : scheme.step(*builtins, backwards, files)) {
    std::string reason;
    for (const assets::UserScheme& file : files) {
      if (file.name == name) {
        if (!file.scheme) reason = file.scheme.error();
        break;
      }
    }
    spdlog::warn("the scheme {} is passed over: {}", name, reason);
    // The log line above comes at each pass, the toast only for names not told before.
    if (std::find(told.begin(), told.end(), name) != told.end()) continue;
    told.push_back(name);
    if (names.empty()) first_reason = reason;
    names.push_back(scheme_display_name(name));
  }
  // With two bad files of which one was told earlier, names holds one entry and this toast is
  // used. With two new ones the joined toast follows, which gives the first one's reason only.
  if (names.size() == 1) toast({"This scheme can't be used", names[0], toast_reason(first_reason)});
  if (names.size() > 1) {
    std::string joined = names[0];
    for (std::size_t i = 1; i < names.size(); ++i) joined += ", " + names[i];
    toast({"These schemes can't be used", joined,
           fmt::format("{} schemes don't read and are passed over. {}", names.size(), toast_reason(first_reason))});
  }
  return true;
}

// Needs a request made by the window's save action. The answer asked means nothing was written:
// the window now offers to save over the file, and the next save of the same name comes confirmed.
SchemeFileResult save_chosen_scheme(rmlui::UI& ui, SchemeFilesWindow& window, assets::SchemeInUse& scheme,
                                    const filesystem::GameFolder& folder, bool is_game_folder,
                                    const ToastSink& toast) {
  if (!window.request || window.request->name.empty()) return SchemeFileResult::nothing;
  const std::string name = window.request->name;
  const std::string shown = scheme_display_name(name);
  if (!is_game_folder) {
    spdlog::warn("the scheme {} isn't saved: {}", shown, kNoFolderReason);
    toast({"This scheme isn't saved", shown, "Choose Vizid Ezezaridev's folder in Settings to save schemes."});
    return SchemeFileResult::failed;
  }
  // Any file of the name is asked about, also one that doesn't read: it is
  // the player's, and saving would lose it.
  if (!window.request->confirmed && assets::user_scheme_exists(folder, name)) {
    // The unconfirmed request is dropped, so only a new press of save can go on.
    window.request.reset();
    window.name_taken = true;
    show_scheme_files(ui, window);
    return SchemeFileResult::asked;
  }
  // After a failure the window stays open with its name, and the scheme keeps its former file
  // name.
  if (auto saved = assets::save_user_scheme(folder, name, scheme); !saved) {
    spdlog::warn("the scheme {} isn't saved: {}", shown, saved.error());
    toast({"This scheme isn't saved", shown, toast_reason(saved.error())});
    return SchemeFileResult::failed;
  }
  spdlog::info("saved the scheme {}", shown);
  // From here on the scheme counts as that file, which also makes it one that can be deleted.
  scheme.set_file_name(name);
  close_window(window);
  show_scheme_files(ui, window);
  focus_menu(ui, "save-scheme");
  return SchemeFileResult::done;
}

SchemeFileResult delete_chosen_scheme(rmlui::UI& ui, SchemeFilesWindow& window, assets::SchemeInUse& scheme,
                                      const filesystem::GameFolder& folder, const ToastSink& toast) {
  if (!scheme.file_name()) return SchemeFileResult::nothing;
  // A copy, as the name is still needed for the messages once the scheme changes.
  const std::string name = *scheme.file_name();
  const std::string shown = scheme_display_name(name);
  auto deleted = assets::delete_user_scheme(folder, name);
  // The window closes whatever came of the deletion; each branch below then shows that.
  close_window(window);
  if (!deleted) {
    spdlog::warn("the scheme {} isn't deleted: {}", shown, deleted.error());
    toast({"This scheme isn't deleted", shown, toast_reason(deleted.error())});
    show_scheme_files(ui, window);
    focus_menu(ui, "delete-scheme");
    return SchemeFileResult::failed;
  }
  spdlog::info("deleted the scheme {}", shown);
  // Only after a successful deletion. With no file left the scheme can't be deleted again, so the
  // focus goes to the save button, while a failure returns it to the delete button.
  scheme.forget_file();
  show_scheme_files(ui, window);
  focus_menu(ui, "save-scheme");
  return SchemeFileResult::done;
}

}  // namespace pvr::app
