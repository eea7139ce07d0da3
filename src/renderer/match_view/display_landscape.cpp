/// @file display_landscape.cpp Rectangles to the display, pictures to the land.
#include "renderer/match_view/display_landscape.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <utility>

namespace pvr::renderer::match_view {

// Keeps a display's copy of the land in step with the view's own land. The constructor sends the
// size and the first rectangles; afterwards hear changes the land, step moves the changed
// rectangles into pending_, and flush sends them. What hear changes stays inside land_ until the
// next step, so a flush straight after hear doesn't show it.
DisplayLandscape::DisplayLandscape(const LandArt& art, const ImageSource& images, const sim::MatchState& state,
                                   Display& display)
    : art_(&art), images_(&images), display_(&display), land_(art, state) {
  if (!land_.damaged_shapes().empty()) {
    // Damaged game art: the match goes on without the shapes.
    spdlog::warn("a landscape cut shape has fewer bytes than its rows need: the land isn't cut with it");
  }
  const auto& s = land_.surface();
  if (auto sized = display_->set_landscape(s.width(), s.height()); !sized) {
    warn_once(fmt::format("the display's landscape doesn't take the land (display error {})",
                          static_cast<std::int32_t>(sized.error())));
  }
  send(land_.take_dirty());
}

void DisplayLandscape::warn_once(const std::string& text) {
  // One flag serves the size, update and landing failures, so the first of them silences the rest.
  if (logged_) return;
  logged_ = true;
  spdlog::warn("{}", text);
}

void DisplayLandscape::send(const std::vector<Rect>& rects) {
  const PictureView surface = land_.surface().view();
  for (const Rect& r : rects) {
    if (auto sent = display_->update_landscape(r, surface); !sent) {
      warn_once(fmt::format("the display's landscape doesn't take the land (display error {})",
                            static_cast<std::int32_t>(sent.error())));
    }
  }
}

void DisplayLandscape::step(const sim::MatchState& state) {
  land_.follow_water(state);
  for (const Rect& r : land_.take_dirty()) {
    // The check comes before the push, so pending_ never holds more than 256 rectangles.
    if (pending_.size() >= kPendingLimit) flush();
    pending_.push_back(r);
  }
}

void DisplayLandscape::hear(const sim::Event& event) {
  land_.hear(event);
  const auto* landed = std::get_if<sim::events::TargetStamped>(&event);
  if (landed == nullptr || landed->picture < 0) return;
  std::optional<PictureView> picture;
  if (landed->kind == 0) {
    // Pictures 0 to 18 become 0x80000018 to 0x8000002A; the sum is made unsigned and then cast to
    // the signed id.
    if (landed->picture < 19) picture = images_->image(static_cast<std::int32_t>(kLandedImages + static_cast<std::uint32_t>(landed->picture)));
  } else if (landed->picture < static_cast<std::int32_t>(kLandPictures)) {
    picture = art_->pictures[static_cast<std::size_t>(landed->picture)];
  }
  if (!picture) return;
  if (!land_.land_picture(*picture, landed->x, landed->y)) {
    warn_once(fmt::format("a picture landed at {}, {} doesn't fit its rows: the land is left as it was", landed->x,
                          landed->y));
  }
}

// Rectangles carry no pixels: send reads the surface now, so a rectangle queued several steps ago
// shows the land as it is at the flush.
void DisplayLandscape::flush() { send(std::exchange(pending_, {})); }

}  // namespace pvr::renderer::match_view
