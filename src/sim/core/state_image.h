/// @file state_image.h The byte form of a round's state: the hashed string
/// the sync checksum reads and the unhashed rest a snapshot needs to bring
/// the state back, with the checksum, the read-back and the instant replay's
/// restore. It is the format of the engine's snapshots.
///
/// Both strings are made of blocks, each begun at a multiple of 4 of its
/// string's length (0xFF bytes pad up to it); marker bytes between blocks
/// stand unaligned. Every number is little-endian.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "sim/core/match_state.h"
#include "sim/core/message.h"
#include "utils/bytes.h"

namespace pvr::sim {

class MatchObserver;

struct StateImage {
  /// The checksum's input.
  pvr::utils::Bytes hashed;
  /// The blocks the checksum leaves out.
  pvr::utils::Bytes unhashed;
  friend bool operator==(const StateImage&, const StateImage&) = default;
};

/// One block of an image, described only when the caller asks.
struct ImageBlock {
  /// Where the block begins in its string (a multiple of 4).
  std::uint64_t offset = 0;
  /// The declared size, also where a logic version writes fewer bytes.
  std::uint64_t size = 0;
  /// The string it lies in.
  bool hashed = true;
  std::string name;
  /// "match", "world" or the object's name.
  std::string owner;
  friend bool operator==(const ImageBlock&, const ImageBlock&) = default;
};

/// Why an image did not read back.
struct ImageReadError {
  /// 0 the logic version is below -1; 1 a string ended early; 2 bytes are
  /// left after the last block; 3 a marker byte differs; 4 a child starts
  /// with no child's game class; 5 an Entity's layer is 32 or more; 6 a list
  /// position is 65,536 or more; 7 a line's step count is outside 0 to 64;
  /// 8 objects nest deeper than 8 levels below the root.
  std::int32_t code = 0;
  /// The read position in the hashed string when the failure was met.
  std::uint64_t position = 0;
  /// The class byte of codes 4 and 8, else 0.
  std::uint8_t byte = 0;
  friend bool operator==(const ImageReadError&, const ImageReadError&) = default;
};

/// The image of a state; with a list, one descriptor per block in the
/// order the blocks are begun. Throws std::out_of_range ("no such object")
/// when the tree is empty or a child id has no node.
StateImage build_state_image(const MatchState& state, std::vector<ImageBlock>* blocks = nullptr);

/// A new state with the given settings summary and what the image carries;
/// objects get new ids from 1 in the order they are read.
std::expected<MatchState, ImageReadError> read_state_image(const StateImage& image, const MatchSettings& settings);

/// h = rotate-left(h, 3) + b over the bytes, from 0.
std::uint32_t hash_bytes(pvr::utils::ByteView bytes);

/// The pixel bytes of a picture as the checksum reads them.
struct BitmapView {
  pvr::utils::ByteView pixels;
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::uint64_t row_bytes = 0;
  std::uint32_t bits_per_pixel = 1;
};
/// The sum of the rows' hashes, each row's first width x bits / 8 bytes;
/// a byte past the pixels reads 0.
std::uint32_t hash_rows(const BitmapView& bitmap);

/// The sum of the land rows' hash and the hashed string's hash.
std::uint32_t state_checksum(const MatchState& state);

/// The status block's sync snapshot is taken and its frame is now.
bool sync_snapshot_due(const MatchState& state);

/// Reads the snapshot back with the state's own settings and keeps the
/// state's land, session, bitmaps, places, status block and notes; on a
/// failure the state is left as it was.
std::expected<void, ImageReadError> restore_for_instant_replay(MatchState& state, const StateImage& snapshot);

/// Tells the observer again the lasting sounds of the objects, children
/// before their parents: each live shot's flight sound, through the object
/// rules' hook. A null observer is told nothing, and without the rules
/// nothing is told.
void reannounce_objects(const MatchState& state, MatchObserver* observer, const KindRules* rules = nullptr);

}  // namespace pvr::sim
