/// @file named_picture.h IMG pictures read by name from a DIR archive.
#pragma once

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

}  // namespace pvr::game
