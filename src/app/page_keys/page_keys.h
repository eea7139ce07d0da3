/// @file page_keys.h The keyboard's key events on their way to the pages:
/// a repeat whose press's release went unreported mended into that release
/// and a new press, and the keys held as a match's screen was left kept
/// from the pages until they are released. Main thread only.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "sdl/events.h"

namespace pvr::app {

class PageKeys {
 public:
  /// Scancodes at or above this are never kept.
  static constexpr std::size_t kScancodes = 512;

  /// The key events a window's key event stands for, in order: the event
  /// itself, or for a repeat of a key other than the last pressed, its
  /// release and then its press (not a repeat).
  std::vector<sdl::events::Key> mend(const sdl::events::Key& key) { return presses_.mend(key); }
  /// The window lost the keyboard: the last press is forgotten, and the
  /// next repeat is a new press.
  void forget_press() { presses_.forget(); }
  /// The keys held (by scancode) as a match's screen is left: their
  /// repeats and their release reach no page, so the key that ended a
  /// round never starts the next; a press after the release does.
  void keep_held(std::span<const bool> held);
  /// Whether the (mended) key event is kept from the pages; the release
  /// of a kept key ends its keeping.
  bool kept(const sdl::events::Key& event);

 private:
  sdl::KeyPresses presses_;
  std::array<bool, kScancodes> kept_{};
};

}  // namespace pvr::app
