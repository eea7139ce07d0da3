/// @file display_landscape.h Keeps the display's tiles of the land in step
/// with the view's land: its size once, then every changed rectangle,
/// batched between frames, and the pictures the simulation lands.
#pragma once

#include <cstdint>
#include <vector>

#include "renderer/display/display.h"
#include "renderer/images/image_set.h"
#include "renderer/match_view/display_land.h"
#include "sim/core/event.h"
#include "sim/core/match_state.h"

namespace pvr::renderer::match_view {

/// The fixed images a landing of source 0 takes: kLandedImages + n for
/// n = 0 to 18.
inline constexpr std::uint32_t kLandedImages = 0x80000018;

class DisplayLandscape {
 public:
  /// The most rectangles that wait for the next frame.
  static constexpr std::size_t kPendingLimit = 256;

  /// Makes the land, gives the display its size and sends the whole land.
  /// The art, the images and the display outlive the landscape.
  DisplayLandscape(const LandArt& art, const ImageSource& images, const sim::MatchState& state, Display& display);

  /// After every step: the water, then the step's rectangles join the
  /// pending ones (sent at once whenever 256 are waiting).
  void step(const sim::MatchState& state);
  /// Every event: craters and cuts, then landed pictures.
  void hear(const sim::Event& event);
  /// Once per frame: sends what is pending.
  void flush();

  const DisplayLand& land() const { return land_; }
  DisplayLand& land() { return land_; }
  std::size_t pending() const { return pending_.size(); }

 private:
  void send(const std::vector<Rect>& rects);
  void warn_once(const std::string& text);

  const LandArt* art_;
  const ImageSource* images_;
  Display* display_;
  DisplayLand land_;
  bool logged_ = false;
  std::vector<Rect> pending_;
};

}  // namespace pvr::renderer::match_view
