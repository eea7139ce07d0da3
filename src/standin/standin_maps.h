/// @file standin_maps.h The stand-in map library: a picture for every map of
/// the game's map library table, each an 8-bit IMG of 1920 x 696 whose
/// drawn pixels are land. Every map has a shape of its own (rolling hills,
/// islands, mesas, peaks, floating ledges, a valley under an arch, or for
/// the library's caverns a cave with a roof), its own colours and pattern,
/// and its name written across it in large letters of land.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "standin/type_face.h"
#include "utils/bytes.h"

namespace pvr::standin {

/// The size of a library map's picture.
inline constexpr int kLibraryMapWidth = 1920;
inline constexpr int kLibraryMapHeight = 696;

/// The picture of the library's map `index` (its row in the library table)
/// named `name`: a cavern (land all round a cave) when `cavern`, else
/// land under open sky; the letters are drawn with `face`.
utils::Bytes library_map_picture(std::size_t index, std::string_view name, bool cavern, TypeFace& face);

/// Every library map's picture by its path in the folder
/// ("Data/Image/{name}.img").
std::map<std::string, utils::Bytes> standin_library_maps(TypeFace& face);

}  // namespace pvr::standin
