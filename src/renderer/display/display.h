/// @file display.h The display executor: a frame's draw commands run on a
/// raster, with sprites from a sprite source, pictures from an image source,
/// two colour tables with a tint, the checker phase, and the display's own
/// copies of the land (in tiles) and the sky (in 64-wide strips).
///
/// It talks only to the raster interface, so the same executor feeds the CPU
/// surface and the GPU recorder. A command that can't be drawn gives a
/// DisplayError for that command alone; what was drawn before stays and the
/// owner goes on with the next command. Main thread only.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <vector>

#include "renderer/draw/display_error.h"
#include "renderer/draw/draw_commands.h"
#include "renderer/images/image_set.h"
#include "renderer/pictures/blit.h"
#include "renderer/pictures/raster.h"
#include "renderer/sprites/sprite_set.h"

namespace pvr::renderer {

/// Flags of a picture command.
inline constexpr std::uint32_t picture_opaque = 1u << 20;
inline constexpr std::uint32_t picture_table_1 = 1u << 21;
inline constexpr std::uint32_t picture_table_2 = 1u << 26;
inline constexpr std::uint32_t picture_checkered_0 = 1u << 27;
inline constexpr std::uint32_t picture_checkered_1 = 1u << 28;

/// Flags of a sprite command's word (its low 16 bits are the sprite id).
inline constexpr std::uint32_t sprite_tiled = 1u << 16;
inline constexpr std::uint32_t sprite_mirrored_x = 1u << 18;
inline constexpr std::uint32_t sprite_mirrored_y = 1u << 19;
inline constexpr std::uint32_t sprite_table_1 = 1u << 21;
inline constexpr std::uint32_t sprite_tinted = 1u << 22;
inline constexpr std::uint32_t sprite_time_reversed = 1u << 23;
inline constexpr std::uint32_t sprite_turning = 1u << 24;
inline constexpr std::uint32_t sprite_time_folded = 1u << 25;
inline constexpr std::uint32_t sprite_table_2 = 1u << 26;
inline constexpr std::uint32_t sprite_checkered_0 = 1u << 27;
inline constexpr std::uint32_t sprite_checkered_1 = 1u << 28;

/// One tile of the land: tile width x tile height palette indices, 0 for no land.
struct LandTile {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t stride = 0;
  std::vector<std::uint8_t> bytes;
  PictureView view() const { return {width, height, stride, bytes}; }
};

/// The land's size and its grid of tiles.
struct LandGrid {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t tile_width = 0;
  std::int32_t tile_height = 0;
  std::int32_t columns = 0;
  std::int32_t rows = 0;
  friend bool operator==(const LandGrid&, const LandGrid&) = default;
};

/// One 64-wide strip of the sky, at most 1,024 rows.
struct SkyStrip {
  std::int32_t width = 64;
  std::int32_t rows = 0;
  std::int32_t stride = 64;
  std::vector<std::uint8_t> bytes;
  PictureView view() const { return {width, rows, stride, bytes}; }
};

using DisplayResult = std::expected<void, DisplayError>;

/// The time a sprite command's flags make of its time (reversed, then
/// folded), for sprite id id.
std::int32_t sprite_time(std::uint32_t id, std::uint32_t flags, std::int32_t time);

class Display {
 public:
  /// Origin (0, 0), both tables zero, tint 0, phase 0, no sky, no land. The
  /// raster and sources outlive the display.
  Display(Raster& raster, const SpriteSource& sprites, const ImageSource& images);

  /// Copies both tables and the tint index (the row of table 1 used for
  /// tinted sprites).
  void set_blend_tables(const ColourTable& table_1, const ColourTable& table_2, std::uint8_t tint);
  /// The origin in 16.16; whole pixels are kept.
  void set_origin(std::int32_t x, std::int32_t y);
  /// The raster's clip from 16.16, cut to the raster.
  void set_clip(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);
  /// The checker phase; the owner alternates it from frame to frame.
  void set_phase(std::int32_t phase) { phase_ = phase; }

  DisplayResult run(const DrawCommand& command);

  /// Cuts a land of this size into tiles of about a 30th of its width and a
  /// 12th of its height, all zero; display error 8 for a negative size.
  DisplayResult set_landscape(std::int32_t width, std::int32_t height);
  /// Copies the tiles that the changed rectangle touches from the land
  /// picture; display error 6 when the picture lacks bytes (tiles copied
  /// before keep their new bytes).
  DisplayResult update_landscape(const Rect& changed, const PictureView& land);
  DisplayResult draw_land(const LandCommand& command);
  DisplayResult draw_sky(const SkyCommand& command);

  std::int32_t origin_x() const { return origin_x_; }
  std::int32_t origin_y() const { return origin_y_; }
  const LandGrid& land() const { return land_; }
  const std::optional<std::vector<LandTile>>& tiles() const { return tiles_; }
  const std::vector<SkyStrip>& sky_strips() const { return strips_; }
  bool sky_filled() const { return filled_; }

 private:
  DisplayResult fill(const FillCommand& c);
  DisplayResult picture(const PictureCommand& c);
  DisplayResult sprite(const SpriteCommand& c);
  DisplayResult static_sprite(std::uint32_t id, std::uint32_t flags, std::int32_t t, std::int32_t x,
                              std::int32_t y);
  DisplayResult device_sprite(std::uint32_t id, std::uint32_t flags, std::int32_t t, std::int32_t x,
                              std::int32_t y);
  DisplayResult line(const LineCommand& c);
  DisplayResult outlined_line(const OutlinedLineCommand& c);
  DisplayResult dot(const DotCommand& c);
  DisplayResult fill_strips(const PictureView& sky);
  LinePoint placed(std::int32_t x, std::int32_t y) const;

  Raster* raster_;
  const SpriteSource* sprites_;
  const ImageSource* images_;
  std::int32_t origin_x_ = 0;
  std::int32_t origin_y_ = 0;
  std::unique_ptr<ColourTable> table_1_;
  std::unique_ptr<ColourTable> table_2_;
  std::uint8_t tint_ = 0;
  std::int32_t phase_ = 0;
  IndexedSurface scratch_;
  std::vector<SkyStrip> strips_;
  bool filled_ = false;
  LandGrid land_;
  std::optional<std::vector<LandTile>> tiles_;
};

}  // namespace pvr::renderer
