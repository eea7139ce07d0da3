/// @file import.h Pictures players put in the game folder's "User\Import":
/// listing them, importing one as a 24-bit picture, and the size rule the
/// menus use to draw pictures at a lower resolution.
///
/// Decoding itself belongs to the platform layer; the caller hands in its
/// decoder, so that this library stays free of it.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/pictures/pictures.h"
#include "utils/bytes.h"

namespace pvr::assets {

/// A picture's format by its file name's ending.
enum class PictureType : std::uint8_t { bmp = 0, jpg = 1, pcx = 2, tga = 3 };

/// The type of ".bmp", ".jpg", ".pcx" or ".tga" in any letter case; none else.
std::optional<PictureType> picture_type_of_name(std::string_view name);

/// The picture files of "User\Import" (names in the system code page),
/// sorted byte by byte.
std::vector<std::string> list_import_pictures(const std::filesystem::path& folder);

/// An imported picture: width x height pixels, rows top to bottom.
struct ImportedPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<Rgb> pixels;
};

/// Turns a file's bytes of the given type into a 24-bit picture, or says why
/// not: the platform's pvr::sdl::decode_picture, whose picture types have the
/// same numbers, bound by the caller that links the platform layer.
using PictureDecoder = std::function<std::expected<RgbPicture, std::string>(pvr::utils::ByteView, PictureType)>;

/// Reads "User\Import\<name>" and decodes it. Fails with "{} can't be read"
/// or "{} can't be imported: {}", naming that game path.
std::expected<ImportedPicture, std::string> import_picture(const std::filesystem::path& folder, std::string_view name,
                                                           const PictureDecoder& decode);

/// A size at a lower resolution: scale = height / 540 (at least 1), each side
/// divided by it rounding up (at least 1).
struct LowResolutionSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t scale = 1;
  friend bool operator==(const LowResolutionSize&, const LowResolutionSize&) = default;
};
LowResolutionSize low_resolution_size(std::int32_t width, std::int32_t height);

}  // namespace pvr::assets
