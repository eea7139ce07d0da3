/// @file overlay_page.cpp Showing and hiding an overlay page.
#include "app/overlays/overlay_page.h"

#include <spdlog/spdlog.h>

namespace pvr::app {

void OverlayPage::set_shown(rmlui::UI& ui, bool show) {
  if (!show) {
    failed_ = false;
    if (!shown_) return;
    ui.close_page(name_);
    shown_ = false;
    return;
  }
  // The application asks every turn while the page should show: a page that
  // failed waits for a hide, so that it warns once, not every turn.
  if (shown_ || failed_) return;
  if (auto loaded = ui.load_page(name_, path_, mode_); !loaded) {
    spdlog::warn("the page {} doesn't show: {}", name_, loaded.error());
    failed_ = true;
    return;
  }
  shown_ = true;
}

}  // namespace pvr::app
