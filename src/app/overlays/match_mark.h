/// @file match_mark.h The match mark: the overlay over the match screen
/// that names the version of the game folder's WA.exe, read once for each
/// game folder it is shown with. Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "rmlui/ui.h"

namespace pvr::app {

/// The match mark's document below the program's folder, and the page name
/// it opens under.
inline constexpr std::string_view kMatchMarkDocument = "pages/match-mark.rml";
inline constexpr std::string_view kMatchMarkPage = "match-mark";

/// The version of the folder's "WA.exe" as "{}.{}.{}" of the file version's
/// first three parts, with ".{}" and the fourth part when it is not 0
/// ("3.8.1", "3.8.1.4"). None, logged at info level, when the file doesn't
/// read ("the match's mark names no WA version: {} has no {}") or its
/// version doesn't ("the match's mark names no WA version: {}'s version
/// doesn't read ({})").
std::optional<std::string> wa_version_text(const std::filesystem::path& folder);

/// Whether two folders are the same under the standard path comparison,
/// element by element, with a backslash and a slash both separating
/// elements.
bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b);

/// The match mark's record: its page document, the game folder whose
/// version it last set, and whether its page is open. Destroying it leaves
/// the page to the interface layer.
class MatchMark {
 public:
  /// Not shown, no folder read; touches neither the interface nor a folder.
  explicit MatchMark(std::filesystem::path path) : path_(std::move(path)) {}

  /// Once per turn; wanted while the match screen's world is drawn on the
  /// GPU. On a wanted turn with another game folder than the last one read,
  /// sets `wa_known` and `wa_version` of the model "version" from its
  /// WA.exe (a field that can't be set logs "the match's mark can't name the
  /// WA version: {}"); then opens the page "match-mark" (mode overlay) when
  /// wanted, or closes it when not. A page that doesn't load logs "the
  /// match's mark doesn't show: {}" once; each later wanted turn tries it
  /// again without a line, until it loads or the game folder changes: the
  /// document is loaded again only when its file changed since the failure,
  /// so the toolkit's own line isn't repeated every turn either.
  void update(rmlui::UI& ui, bool wanted, const std::filesystem::path& folder);

  bool shown() const { return shown_; }
  /// The game folder whose version was last read; none before the first
  /// wanted turn.
  const std::optional<std::filesystem::path>& version_folder() const { return folder_; }

 private:
  std::filesystem::path path_;
  std::optional<std::filesystem::path> folder_;
  bool shown_ = false;
  /// What a page document's file looked like when it was read.
  struct DocumentState {
    bool present = false;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type written{};
    friend bool operator==(const DocumentState&, const DocumentState&) = default;
  };
  static DocumentState document_state(const std::filesystem::path& path);

  /// The file as it was when the page failed to load, after that failure
  /// was told; none once it loads or the folder changes.
  std::optional<DocumentState> failed_document_;
};

}  // namespace pvr::app
