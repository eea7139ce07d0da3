/// @file overlay_page.h A page the application opens over the others and
/// closes again by itself, such as the waiting overlays while a match
/// loads. Main thread only.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "rmlui/ui.h"

namespace pvr::app {

/// The waiting overlays' page names and documents below the program's
/// folder: "please-wait" opens as a modal page while a match of the classic
/// look loads, "loading-spinner" as an overlay while one of the modern look
/// does.
inline constexpr std::string_view kPleaseWaitPage = "please-wait";
inline constexpr std::string_view kPleaseWaitDocument = "pages/please-wait.rml";
inline constexpr std::string_view kLoadingSpinnerPage = "loading-spinner";
inline constexpr std::string_view kLoadingSpinnerDocument = "pages/loading-spinner.rml";

class OverlayPage {
 public:
  /// Not shown; touches neither the interface nor the file.
  OverlayPage(std::string name, std::filesystem::path path, rmlui::PageMode mode)
      : name_(std::move(name)), path_(std::move(path)), mode_(mode) {}

  /// Opens the page under its name in its mode, or closes it; nothing when
  /// it already is as asked. A page that doesn't load logs "the page {}
  /// doesn't show: {}" at warn level and stays hidden; it is tried again
  /// only at the first show after it was hidden again.
  void set_shown(rmlui::UI& ui, bool show);

  bool shown() const { return shown_; }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  std::filesystem::path path_;
  rmlui::PageMode mode_;
  bool shown_ = false;
  /// A show failed, and no hide came since.
  bool failed_ = false;
};

}  // namespace pvr::app
