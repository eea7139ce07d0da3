/// @file weather.h The view's weather: the debris falling before and behind
/// the land, the water's wave colours and phase, the timing of the bubbles
/// that rise from the bottom of the water, and the wind bar of the HUD.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>

#include "renderer/draw/draw_list.h"
#include "renderer/pictures/surface.h"

namespace pvr::renderer::match_view {

struct Debris {
  std::int32_t x = 0, y = 0;
  std::int32_t vx = 0, vy = 0;
  /// 1/3, 2/3 or 1.0.
  std::int32_t depth_factor = 0;
  std::int32_t time = 0;
  std::int32_t time_step = 0;
  friend bool operator==(const Debris&, const Debris&) = default;
};

/// A bubble the weather asks the floating effects for, at the water line.
struct AmbientBubble {
  std::int32_t x = 0, y = 0;
  std::int32_t n = 0;
  friend bool operator==(const AmbientBubble&, const AmbientBubble&) = default;
};

/// The failures of the weather, as the frame reports them.
enum class WeatherError : std::int32_t {
  no_water = 0,     ///< made with a water line of -256
  no_bubbles = 1,   ///< stepped with a bubble width of -512
  depth_scale = 2,  ///< pushed at a view depth whose scale doesn't fit
};

struct Weather {
  static constexpr std::int32_t kDebrisLimit = 200;
  static constexpr std::int32_t kCavernDebris = 66;
  static constexpr std::size_t kWaveColours = 20;

  std::array<Debris, kDebrisLimit> debris{};
  std::int32_t debris_count = 0;
  std::array<std::int32_t, kWaveColours> wave_colours{};
  std::int32_t wave_colour_count = 0;
  std::uint32_t generator = 0x87654321u;
  std::int32_t step_counter = 0;
  /// 16 bits kept in 32.
  std::uint32_t wave_phase = 0;
  bool valid = false;

  /// The x range is 16.16, the water line whole pixels; the wave bytes are
  /// the match's water colour bytes.
  static std::expected<Weather, WeatherError> make(bool has_debris, bool cavern, std::int32_t x_from, std::int32_t x_to,
                                                   std::int32_t water_line, std::span<const std::uint8_t> wave_bytes);
  /// Once per step; every eighth step may ask for a bubble. A bubble width
  /// of -512 fails every eighth step, after the rest of the step is done.
  std::expected<std::optional<AmbientBubble>, WeatherError> step(std::int32_t wind, std::int32_t bubble_width,
                                                                 std::int32_t detail, std::int32_t water_line,
                                                                 std::int32_t world_bottom, std::int32_t x_from,
                                                                 std::int32_t x_to);
  /// Pushes the debris away from an explosion of `size` at (x, y), seen at
  /// `view_depth` from a camera at `camera_x` with the parallax origin
  /// `origin_x` (all 16.16).
  std::expected<void, WeatherError> push(std::int32_t size, std::int32_t x, std::int32_t y, std::int32_t view_depth,
                                         std::int32_t camera_x, std::int32_t origin_x, std::int32_t logic_version);
  void draw(std::int32_t fraction, std::int32_t debris_depth, bool fallout, DrawList& list) const;
};

/// What the wind bar is drawn from each frame.
struct WindBar {
  std::int32_t wind = 0;            ///< 16.16
  std::int32_t animation_time = 0;  ///< 16.16
  std::int32_t show_level = 0x10000;
  std::int32_t view_width = 0;
  std::int32_t view_height = 0;
  std::int32_t background = 0;
  std::int32_t centre_line = 0;
  PictureView left;
  PictureView right;
  std::uint32_t image = 0;
};

/// The bar's frame: filled, bordered, with a centre column and rounded
/// corners. Once per match.
void draw_wind_bar_frame(IndexedSurface& bar, std::int32_t fill, std::int32_t border);
/// Paints the bar's fill for the wind into its picture and pushes the
/// picture; a failed copy of a fill picture pushes nothing.
std::expected<void, std::int32_t> draw_wind_bar(IndexedSurface& bar, const WindBar& wind, DrawList& list);

}  // namespace pvr::renderer::match_view
