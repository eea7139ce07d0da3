/// @file named_picture.cpp Reading IMG pictures by name.
#include "game/art/named_picture.h"

namespace pvr::game {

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

}  // namespace pvr::game
