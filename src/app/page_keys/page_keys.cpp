/// @file page_keys.cpp The keys kept from the pages.
#include "app/page_keys/page_keys.h"

#include <algorithm>

namespace pvr::app {

// Marks the held scancodes, then holds back their events up to and including the release. Marks
// only add up: a key not held now keeps an earlier mark.
void PageKeys::keep_held(std::span<const bool> held) {
  const std::size_t count = std::min(held.size(), kept_.size());
  for (std::size_t code = 0; code < count; ++code) {
    if (held[code]) kept_[code] = true;
  }
}

bool PageKeys::kept(const sdl::events::Key& event) {
  if (event.scancode >= kept_.size()) return false;
  bool& kept = kept_[event.scancode];
  if (!kept) return false;
  // The release is still held back; only the press after it gets through.
  if (!event.down) kept = false;
  return true;
}

}  // namespace pvr::app
