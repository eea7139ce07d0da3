/// @file map_preview.h The 480 x 160 RGBA preview of built land that Match
/// setup, the lobby pages and the recordings list show.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "assets/maps/land_file.h"
#include "assets/maps/land_of_map.h"
#include "assets/pictures/palette.h"
#include "utils/bytes.h"

namespace pvr::game {

inline constexpr std::int32_t kPreviewWidth = 480;
inline constexpr std::int32_t kPreviewHeight = 160;

/// A preview picture: width x height RGBA pixels (4 bytes a pixel, rows top
/// to bottom). Previews are always 480 x 160; a pixel no land covers is
/// (0, 0, 0, 0).
struct MapPicture {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> pixels;
  friend bool operator==(const MapPicture&, const MapPicture&) = default;
};

/// The preview of land file bytes; the land file's read error when they
/// don't read as one.
std::expected<MapPicture, assets::LandReadError> map_preview(utils::ByteView land);

/// The preview of a read land whose land picture's indices belong to the
/// palette. The part above the water is scaled down, keeping its shape, to
/// fit the preview, centred across and standing on the bottom; each preview
/// pixel averages the colours of the land in its box of source pixels and
/// is as opaque as the share of the box that is land (the solid mask's when
/// the land has one, else the land picture's). Water levels above 100 (read
/// unsigned) count as 100.
MapPicture map_preview_of_land(const assets::LandRecord& land, const assets::Palette& palette);

/// The preview of a picture map file's land built with these options, made
/// while its picture is read: each row goes into the preview as it is
/// decoded, so the cost is the preview's and a row's, whatever the
/// picture's size. The land is the picture as drawn (the spawn holes a
/// build may carve into it are left out); none when the file doesn't read
/// as a picture map.
std::optional<MapPicture> picture_map_preview(utils::ByteView map_file, const assets::LandOptions& options);

}  // namespace pvr::game
