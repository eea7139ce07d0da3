/// @file named_picture.h IMG pictures read by name from a DIR archive, and
/// blank pictures of a size.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "assets/archives/dir_archive.h"
#include "assets/pictures/img.h"
#include "assets/pictures/palette.h"

namespace pvr::game {

/// The picture of a file name ('|' separates alternatives tried in order),
/// its colours taken from the palette, pixels aligned to 4 bytes and at most
/// 16,777,216 bytes of them. Any failure gives none.
std::optional<assets::ImgPicture> read_named_picture(const assets::DirArchive& archive, std::string_view name,
                                                     assets::Palette& palette);

/// An 8-bit picture of the size, all 0: rows of the width rounded up to a
/// multiple of 4, and 32 spare zero bytes after them, as the IMG reader
/// lays its pictures out.
assets::ImgPicture blank_picture(std::uint16_t width, std::uint16_t height);

}  // namespace pvr::game
