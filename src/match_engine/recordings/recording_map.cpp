/// @file recording_map.cpp Reading and writing the map block.
#include "match_engine/recordings/recording_map.h"

#include <algorithm>

#include "assets/maps/files/map_file.h"

namespace pvr::match_engine {

using pvr::sim::setup::RecordingMap;
using pvr::utils::Bytes;
using pvr::utils::ByteView;

namespace {

// The kind is the block's first 32-bit number. Values of 1 and above mean a whole map file, so the
// other kinds are negative.
constexpr std::int32_t kSeedOnly = -1;
constexpr std::int32_t kLibrary = -2;
constexpr std::int32_t kMission = -3;
constexpr std::int32_t kTraining = -4;
// The name follows two 4-byte fields, the kind at 0 and the seed at 4.
constexpr std::size_t kNameAt = 8;
constexpr std::size_t kMaxNameBytes = 32;

/// The name's bytes up to its first NUL.
ByteView name_until_nul(ByteView name) {
  // Without a NUL the search stops at the end and the whole name is kept.
  const auto nul = std::find(name.begin(), name.end(), std::byte{0});
  return name.first(static_cast<std::size_t>(nul - name.begin()));
}

}  // namespace

std::expected<RecordingMap, SetupError> read_recording_map(ByteView block) {
  const auto kind = pvr::utils::load_i32(block, 0);
  if (!kind) return std::unexpected(kShorterThanKind);
  RecordingMap map;
  map.kind = *kind;
  // The block is a map file here, so no seed is read from it and only the kind is set.
  if (map.kind >= 1) return map;
  const auto seed = pvr::utils::load_i32(block, 4);
  if (!seed) return std::unexpected(kShorterThanSeed);
  map.seed = *seed;
  if (map.kind == kLibrary) {
    // A library block holds at most 8 + 32 = 40 bytes. The seed read above has already shown that
    // it has at least 8, so the copy starts in range and an 8-byte block gives an empty name.
    if (block.size() > kNameAt + kMaxNameBytes) return std::unexpected(kNameTooLong);
    map.name.assign(block.begin() + kNameAt, block.end());
  } else if (map.kind == kMission || map.kind == kTraining) {
    const auto number = pvr::utils::load_i32(block, 8);
    if (!number) return std::unexpected(kShorterThanNumber);
    map.number = *number;
  }
  return map;
}

Bytes recording_map_bytes(const RecordingMap& map) {
  pvr::utils::ByteWriter out;
  out.i32(map.kind).i32(map.seed);
  if (map.kind == kMission || map.kind == kTraining) {
    out.i32(map.number);
  } else if (map.kind == kLibrary) {
    // Bytes after the first NUL aren't written, so a padded name comes back shorter than the block
    // it was read from.
    out.bytes(name_until_nul(map.name));
  }
  return out.take();
}

std::expected<pvr::game::MapDescriptor, SetupError> read_map_descriptor(ByteView block) {
  const auto kind = pvr::utils::load_i32(block, 0);
  if (!kind) return std::unexpected(kShorterThanKind);
  if (*kind >= 1) {
    // Gets the whole block, its first four bytes included; any read failure is reported as the one
    // error below.
    auto file = pvr::assets::read_map_file_for_land(block);
    if (!file) return std::unexpected(kReplayThemeRefused);
    return pvr::game::MapDescriptor(std::in_place_index<0>, std::move(*file));
  }
  switch (*kind) {
    case kSeedOnly:
      // The seed and logic version come from the round's settings when the
      // land is built.
      return pvr::game::RandomMap{0, 0};
    case kLibrary: {
      const auto map = read_recording_map(block);
      if (!map) return std::unexpected(map.error());
      pvr::game::LibraryMap library;
      // A view into map->name, so `map` must outlive its use.
      const ByteView name = name_until_nul(map->name);
      std::transform(name.begin(), name.end(), std::back_inserter(library.name),
                     [](std::byte b) { return static_cast<char>(b); });
      return library;
    }
    case kMission:
    case kTraining:
      // Refused by kind alone, before the number is looked at.
      return std::unexpected(kMissionMap);
    default:
      // Reached by kind 0 and by kinds below -4, which read_recording_map accepts.
      return std::unexpected(kKindOutOfRange);
  }
}

}  // namespace pvr::match_engine
