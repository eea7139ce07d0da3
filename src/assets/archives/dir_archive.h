/// @file dir_archive.h DIR archives: many files in one, found by name through
/// a 1024-bucket hash directory stored in the file.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "utils/bytes.h"

namespace pvr::filesystem {
class GameFolder;
}

namespace pvr::assets {

inline constexpr std::size_t dir_bucket_count = 1024;

/// One file of an archive. The name views the archive's own bytes.
struct DirEntry {
  std::string_view name;
  std::uint32_t data_offset = 0;
  std::uint32_t data_size = 0;
  std::uint16_t bucket = 0;
};

/// A parsed archive. It owns the file's bytes and its entries view them, so
/// it may be moved (the buffer stays put) but never copied.
class DirArchive {
 public:
  DirArchive() = default;
  DirArchive(DirArchive&&) = default;
  DirArchive& operator=(DirArchive&&) = default;
  DirArchive(const DirArchive&) = delete;
  DirArchive& operator=(const DirArchive&) = delete;

  /// The entry's bytes inside the archive; none when they pass its end.
  std::optional<utils::ByteView> bytes_of(const DirEntry& entry) const;

  utils::Bytes bytes;
  std::uint32_t size = 0;              ///< the header's S: where the directory ends
  std::uint32_t directory_offset = 0;  ///< the header's D
  std::vector<DirEntry> entries;       ///< in bucket order, each chain in chain order
  /// The i-th holds the number of entries in buckets 0 to i.
  std::array<std::uint64_t, dir_bucket_count> bucket_ends{};
};

enum class DirError : std::uint8_t {
  header_cut_short = 0,
  bad_magic = 1,
  bad_size = 2,
  directory_too_short = 3,
  entry_outside = 4,
  name_unended = 5,
  entry_twice = 6,
};

/// The bucket of a name (as given: callers fold it first).
std::uint16_t dir_name_hash(std::string_view name);

/// Parses an archive, checking its whole directory once.
std::expected<DirArchive, DirError> read_dir_archive(utils::Bytes bytes);
/// Finds a name, folded to lower case; '|' separates alternatives tried in order.
std::optional<DirEntry> find_in_dir(const DirArchive& archive, std::string_view name);
/// find_in_dir of name, then of second when that finds nothing and second isn't empty.
std::optional<DirEntry> find_in_dir_or(const DirArchive& archive, std::string_view name,
                                       std::string_view second);
/// Reads and parses an archive of the game folder; none when either fails.
std::optional<DirArchive> open_dir_archive(const filesystem::GameFolder& folder, std::string_view game_path);

}  // namespace pvr::assets
