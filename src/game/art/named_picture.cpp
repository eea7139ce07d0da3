/// @file named_picture.cpp Reading IMG pictures by name; blank pictures.
#include "game/art/named_picture.h"

namespace pvr::game {

// Reads one picture by name from an archive into the caller's palette, or builds an empty one of a
// given size. For reading, the lookup, the byte range and the decoding must succeed in turn.
std::optional<assets::ImgPicture> read_named_picture(const assets::DirArchive& archive, std::string_view name,
                                                     assets::Palette& palette) {
  const auto entry = assets::find_in_dir(archive, name);
  if (!entry) return std::nullopt;
  const auto bytes = archive.bytes_of(*entry);
  if (!bytes) return std::nullopt;
  auto read = assets::read_img(*bytes, palette, true, assets::img_archive_limit);
  if (!read) return std::nullopt;
  return std::move(read->picture);
}

assets::ImgPicture blank_picture(std::uint16_t width, std::uint16_t height) {
  constexpr std::size_t kSpareBytes = 32;
  assets::ImgPicture picture;
  picture.format = 8;
  picture.bits = 8;
  picture.width = width;
  picture.height = height;
  // A width of 181 gives a stride of 184. The 64-bit arithmetic keeps stride * height from
  // overflowing at the largest sizes.
  picture.stride = (std::uint64_t{width} + 3) / 4 * 4;
  picture.pixels.assign(picture.stride * height + kSpareBytes, 0);
  return picture;
}

}  // namespace pvr::game
