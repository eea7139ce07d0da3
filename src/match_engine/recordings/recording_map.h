/// @file recording_map.h The map block of a recording: a whole map file, a
/// seed the land is generated from again, or the name of a map of the game's
/// library; read into a RecordingMap, written back, and turned into the
/// descriptor the land is built from. Pure functions; nothing is kept.
#pragma once

#include <expected>

#include "game/maps/descriptor/map_descriptor.h"
#include "match_engine/recordings/setup_error.h"
#include "sim/setup/match_request.h"
#include "utils/bytes.h"

namespace pvr::match_engine {

std::expected<pvr::sim::setup::RecordingMap, SetupError> read_recording_map(pvr::utils::ByteView block);
/// The block of a map: its kind and seed, then the number (kinds -3 and -4)
/// or the name up to its first NUL (kind -2).
pvr::utils::Bytes recording_map_bytes(const pvr::sim::setup::RecordingMap& map);
/// The descriptor of a block: the map file it holds, a random map (seed and
/// logic version filled in later from the round's settings), or a library
/// map by name (looked up later).
std::expected<pvr::game::MapDescriptor, SetupError> read_map_descriptor(pvr::utils::ByteView block);

}  // namespace pvr::match_engine
