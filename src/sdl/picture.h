/// @file picture.h Imported BMP, JPG, PCX and TGA pictures decoded to 24-bit
/// RGB, with a header probe that refuses oversized pictures first.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "assets/pictures/pictures.h"
#include "utils/bytes.h"

namespace pvr::sdl {

/// What the file name says the picture is.
enum class PictureType : std::uint8_t { bmp = 0, jpg = 1, pcx = 2, tga = 3 };

/// The most pixels a picture may have (768 MiB of RGB).
inline constexpr std::uint64_t kMaxPicturePixels = 0x10000000;

/// The picture's pixels, rows top to bottom, three bytes each; alpha is
/// dropped, not blended. Errors: "the file is empty", "the file isn't a BMP,
/// JPG, PCX or TGA", "the picture is too large", "there is no memory for a
/// picture this large", or SDL's own text.
std::expected<pvr::assets::RgbPicture, std::string> decode_picture(pvr::utils::ByteView bytes, PictureType type);

/// Width x height from the file's header: TGA by its type, the others by
/// their first bytes (BMP, JPEG, PCX, and PNG); none when the header isn't
/// there or is cut short.
std::optional<std::uint64_t> picture_pixel_count(pvr::utils::ByteView bytes, PictureType type);
std::optional<std::uint64_t> bmp_pixel_count(pvr::utils::ByteView bytes);
std::optional<std::uint64_t> jpeg_pixel_count(pvr::utils::ByteView bytes);
std::optional<std::uint64_t> pcx_pixel_count(pvr::utils::ByteView bytes);

}  // namespace pvr::sdl
