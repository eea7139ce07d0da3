/// @file recording_map_picture.h The preview picture of a recording's map,
/// which the recordings list shows beside each recording.
///
/// A recording names its map only by a map file, a seed or a library map's
/// name, so its land is built again exactly as its match would build it.
/// Reads only the recording and the game folder and keeps nothing: the
/// recordings list runs it on a worker thread with copies of its inputs.
#pragma once

#include <filesystem>
#include <optional>

#include "assets/schemes/builtin_schemes.h"
#include "game/maps/map_preview.h"

namespace pvr::game {

/// The 480 x 160 preview of the land a recording's match is played on;
/// none when the recording doesn't read (missing, past the size cap, not a
/// recording, a header or map block that doesn't decode) or its land
/// doesn't build from the game folder (a library map it lacks, say).
/// Writes nothing.
std::optional<MapPicture> recording_map_picture(const std::filesystem::path& recording,
                                                const std::filesystem::path& game_folder,
                                                const assets::BuiltinSchemes& schemes);

}  // namespace pvr::game
