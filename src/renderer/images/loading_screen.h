/// @file loading_screen.h One Gfx sprite by id, and the loading screen's
/// spinning disc ("cdrom.spr") with the two commands that draw the screen.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>

#include "assets/archives/dir_archive.h"
#include "assets/pictures/palette.h"
#include "assets/pictures/spr.h"
#include "renderer/draw/draw_commands.h"
#include "renderer/sprites/sprite_set.h"

namespace pvr::renderer {

/// 256 colours in index order.
using PaletteColours = std::array<assets::Rgb, 256>;

struct GfxSprite {
  assets::SpriteFile file;
  assets::Palette palette;  ///< handing out 1 to 255, holding the file's colours
};

/// The Gfx table's sprite of an id (compared in their low 16 bits) read
/// through a fresh palette; none when the id has no row, its file is absent
/// or outside the archive, or it doesn't read or has no frames.
std::optional<GfxSprite> read_gfx_sprite(const assets::DirArchive& archive, std::uint32_t id);

struct CdromSprite {
  std::unique_ptr<SpriteSet> set;  ///< sprite 1 when the archive has "cdrom.spr"
  PaletteColours palette{};        ///< black, 255 white, the disc's colours at the indices they took
};

/// The disc as sprite 1 of a new set, through one bank of indices 1 to 254.
std::expected<CdromSprite, SpriteLoadError> load_cdrom_sprite(const assets::DirArchive& archive);

/// The same into a given set and palette (whose colour 255 becomes white).
std::expected<void, SpriteLoadError> load_cdrom_sprite_into(SpriteSet& set, const assets::DirArchive& archive,
                                                            PaletteColours& palette);

/// For a display whose origin is the screen's centre: the whole screen black,
/// then the disc 48 pixels above the centre at the time.
std::array<DrawCommand, 2> loading_screen_commands(std::int32_t width, std::int32_t height, std::int32_t time);

}  // namespace pvr::renderer
