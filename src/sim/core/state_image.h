/// @file state_image.h The byte form of a round's state: the hashed string
/// the sync checksum reads and the unhashed rest a snapshot needs to bring
/// the state back. It is the format of the engine's snapshots.
#pragma once

#include "utils/bytes.h"

namespace pvr::sim {

struct StateImage {
  /// The checksum's input.
  pvr::utils::Bytes hashed;
  /// The blocks the checksum leaves out.
  pvr::utils::Bytes unhashed;
  friend bool operator==(const StateImage&, const StateImage&) = default;
};

}  // namespace pvr::sim
