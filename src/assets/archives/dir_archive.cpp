/// @file dir_archive.cpp Reading DIR archives and looking names up in them.
#include "assets/archives/dir_archive.h"

#include <algorithm>

#include "filesystem/game_folder.h"

namespace pvr::assets {
namespace {

// Parses an archive into a flat entry list, then answers name lookups from it. read_dir_archive
// walks the hash chains once, bucket by bucket, and records where each bucket's entries end, so a
// lookup hashes the folded name and scans just that slice. The entries and bucket_ends must
// therefore stay as the parser left them. Entry names view the archive's buffer, so a DirEntry is
// usable only while those bytes live.
constexpr std::uint32_t dir_magic = 0x1A524944;  // "DIR\x1A"
constexpr std::uint64_t bucket_heads_end = 4 + 4 * dir_bucket_count;  // 4100, from D

// The name must fit the 256-byte fold buffer, which find_in_dir ensures. Only the wanted name is
// folded; stored names are compared as they are, so one stored with capitals isn't found.
std::optional<DirEntry> find_one(const DirArchive& archive, std::string_view name) {
  std::array<char, 256> folded{};
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    folded[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  const std::string_view key(folded.data(), name.size());
  const std::uint16_t bucket = dir_name_hash(key);
  // The ends are running totals: with ends 2, 2, 5, bucket 1 is empty and bucket 2 holds entries 2
  // to 4.
  const std::uint64_t begin = bucket == 0 ? 0 : archive.bucket_ends[bucket - 1];
  const std::uint64_t end = archive.bucket_ends[bucket];
  for (std::uint64_t i = begin; i < end && i < archive.entries.size(); ++i) {
    if (archive.entries[i].name == key) return archive.entries[i];
  }
  return std::nullopt;
}

}  // namespace

std::uint16_t dir_name_hash(std::string_view name) {
  std::uint32_t h = 0;
  for (const char c : name) {
    // Rotates the 10-bit hash left by one, then adds the byte: "ab" gives 97, then 194 + 98 = 292.
    // The cast keeps bytes above 0x7F positive where char is signed.
    h = (((h << 1) | (h >> 9)) + static_cast<std::uint8_t>(c)) & 0x3FF;
  }
  return static_cast<std::uint16_t>(h);
}

std::optional<utils::ByteView> DirArchive::bytes_of(const DirEntry& entry) const {
  // The parser doesn't check data ranges, so they are checked here, in 64 bits so that offset plus
  // size can't wrap.
  const std::uint64_t end = std::uint64_t{entry.data_offset} + entry.data_size;
  if (end > bytes.size()) return std::nullopt;
  return utils::ByteView(bytes).subspan(entry.data_offset, entry.data_size);
}

std::expected<DirArchive, DirError> read_dir_archive(utils::Bytes bytes) {
  const utils::ByteView view(bytes);
  const auto magic = utils::load_u32(view, 0);
  const auto size = utils::load_u32(view, 4);
  const auto directory = utils::load_u32(view, 8);
  if (!magic || !size || !directory) return std::unexpected(DirError::header_cut_short);
  if (*magic != dir_magic) return std::unexpected(DirError::bad_magic);
  const std::uint64_t s = *size;
  const std::uint64_t d = *directory;
  // Keeps the subtraction below from wrapping. The buffer may be longer than S.
  if (d + 4 > s || s > bytes.size()) return std::unexpected(DirError::bad_size);
  const std::uint64_t area = s - d - 4;
  if (area < 4 * dir_bucket_count) return std::unexpected(DirError::directory_too_short);

  DirArchive archive;
  // One mark per byte of the directory area (from D + 4): a chain that loops,
  // or two chains that share an entry, reach a marked first byte.
  std::vector<bool> marks(area, false);
  for (std::size_t bucket = 0; bucket < dir_bucket_count; ++bucket) {
    std::uint64_t o = utils::get_u32(view, d + 4 + 4 * bucket);
    while (o != 0) {
      // 13 bytes are the three 4-byte fields and at least the name's ending zero. The lower bound
      // keeps entries off the bucket heads and o - 4 inside the marks.
      if (o < bucket_heads_end || d + o + 13 > s) return std::unexpected(DirError::entry_outside);
      const std::uint64_t start = d + o;
      if (marks[o - 4]) return std::unexpected(DirError::entry_twice);
      marks[o - 4] = true;
      const auto name_begin = view.begin() + static_cast<std::ptrdiff_t>(start + 12);
      const auto name_end = view.begin() + static_cast<std::ptrdiff_t>(s);
      const auto nul = std::find(name_begin, name_end, std::byte{0});
      if (nul == name_end) return std::unexpected(DirError::name_unended);
      archive.entries.push_back(DirEntry{
          .name = std::string_view(reinterpret_cast<const char*>(&*name_begin),
                                   static_cast<std::size_t>(nul - name_begin)),
          .data_offset = utils::get_u32(view, start + 4),
          .data_size = utils::get_u32(view, start + 8),
          .bucket = static_cast<std::uint16_t>(bucket),
      });
      // Offset 0 ends the chain. Each round marks a new byte, so the walk ends.
      o = utils::get_u32(view, start);
    }
    archive.bucket_ends[bucket] = archive.entries.size();
  }
  archive.size = *size;
  archive.directory_offset = *directory;
  // The entries view this buffer; moving the vector keeps it in place.
  archive.bytes = std::move(bytes);
  return archive;
}

std::optional<DirEntry> find_in_dir(const DirArchive& archive, std::string_view name) {
  name = name.substr(0, name.find('\0'));
  // The limit covers the whole list of alternatives, bars included.
  if (name.size() > 255) return std::nullopt;
  while (true) {
    const std::size_t bar = name.find('|');
    if (auto found = find_one(archive, name.substr(0, bar))) return found;
    if (bar == std::string_view::npos) return std::nullopt;
    name.remove_prefix(bar + 1);
  }
}

std::optional<DirEntry> find_in_dir_or(const DirArchive& archive, std::string_view name,
                                       std::string_view second) {
  if (auto found = find_in_dir(archive, name)) return found;
  if (second.empty()) return std::nullopt;
  return find_in_dir(archive, second);
}

std::optional<DirArchive> open_dir_archive(const filesystem::GameFolder& folder, std::string_view game_path) {
  auto bytes = folder.read_whole(game_path);
  if (!bytes) return std::nullopt;
  auto archive = read_dir_archive(std::move(*bytes));
  if (!archive) return std::nullopt;
  return std::move(*archive);
}

}  // namespace pvr::assets
