/// @file toast.h The toast: a short-lived notice over whatever the window
/// shows that tells the player that something failed, with its data model
/// "toast". Main thread only.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "rmlui/ui.h"

namespace pvr::app {

/// The toast's document below the program's folder, the page name it opens
/// under, and its model with its fields.
inline constexpr std::string_view kToastDocument = "pages/toast.rml";
inline constexpr std::string_view kToastPage = "toast";
inline constexpr std::string_view kToastModel = "toast";
inline constexpr std::string_view kToastHeading = "heading";
inline constexpr std::string_view kToastName = "name";
inline constexpr std::string_view kToastReason = "reason";
/// The toast's box, and the class that lifts it to the top of the screen
/// when at the bottom it would cover the control that has the focus.
inline constexpr std::string_view kToastBox = "toast";
inline constexpr std::string_view kToastHigh = "toast-high";

/// How long a toast stays, counted from the first update after it showed.
inline constexpr std::uint64_t kToastLifeMs = 4000;

/// What one toast says (UTF-8): a short capitalised heading ("This map isn't
/// saved"), the name of the thing concerned (or empty) and a sentence saying
/// why or what to do.
struct ToastText {
  std::string heading;
  std::string name;
  std::string reason;
  friend bool operator==(const ToastText&, const ToastText&) = default;
};

/// A control a toast tells the player to use, which it must not cover: the
/// element of that id on the page of that name.
struct ToastTarget {
  std::string page;
  std::string id;
  friend bool operator==(const ToastTarget&, const ToastTarget&) = default;
};

/// The reason a toast gives for an error text: the text with its first
/// character raised to upper case when it is a letter from a to z ("a match
/// needs..." gives "A match needs..."); a digit, a capital or a byte above
/// 127 first stays as it is.
std::string toast_reason(std::string_view error);

/// Adds the model "toast" with its three texts empty; the error is the
/// interface layer's. Called once at start-up, before any toast shows.
std::expected<void, std::string> add_toast_model(rmlui::UI& ui);

/// The toast's record: its page document, what it shows and when it closes.
class Toast {
 public:
  /// Not shown; touches neither the interface nor the file.
  explicit Toast(std::filesystem::path path) : path_(std::move(path)) {}

  /// Shows the texts: the same texts as the shown toast change nothing (it
  /// keeps its deadline); other texts replace it and start a new four
  /// seconds at the next update. A model field that can't be set logs "the
  /// toast can't say {}: {}", a page that doesn't load "the toast doesn't
  /// show: {}"; either way the toast's state stays as it was and the next
  /// show tries again. A toast that names a control lies off it too.
  void show(rmlui::UI& ui, const ToastText& text, std::optional<ToastTarget> target = std::nullopt);
  /// Once per turn with the millisecond clock: the first update after a show
  /// fixes the deadline four seconds later; an update at or after it closes
  /// the page. A shown toast moves off a control that took the focus since,
  /// and off the control it names where that moved.
  void update(rmlui::UI& ui, std::uint64_t now_ms);

  bool shown() const { return shown_; }
  const ToastText& shown_text() const { return shown_text_; }
  /// The closing time, once the first update after the show fixed it.
  std::optional<std::uint64_t> deadline() const;

 private:
  /// The boxes it must not cover: the focused control's and its target's.
  struct Avoided {
    std::optional<rmlui::ElementBox> focused;
    std::optional<rmlui::ElementBox> target;
    friend bool operator==(const Avoided&, const Avoided&) = default;
  };

  /// Lies at the bottom, or at the top where the bottom covers the control
  /// that has the focus or the one it names and the top covers less of
  /// them; measured again only when their boxes changed.
  void place(rmlui::UI& ui);

  std::filesystem::path path_;
  ToastText shown_text_;
  std::optional<ToastTarget> target_;
  bool placed_ = false;
  Avoided placed_for_;  ///< the boxes it was placed for
  bool shown_ = false;
  std::uint64_t deadline_ = 0;
  bool deadline_set_ = false;
};

}  // namespace pvr::app
