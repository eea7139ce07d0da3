/// @file gfx_tables.h The fixed tables that tie sprite numbers and font
/// numbers to the SPR and font files of the game's DIR archives.
///
/// The simulation measures animations by sprite number and the match view
/// draws by sprite number, so both load the same file behind each number.
/// Together the three sprite tables give every id from 2 to 696 except 620,
/// 621 and 622 exactly once; id 1 is the loading screen's "cdrom.spr", 620 to
/// 622 are the water's layer and the theme's two sprites.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "renderer/sprites/sprite_set.h"

namespace pvr::game {

/// The Gfx sprites (629 rows), read from the sprite archive, in load order
/// (which also decides the order in which their colours take indices).
std::span<const renderer::SpriteRow> gfx_sprite_table();
/// The bungee sprite alone (1 row): callers give it a frame limit of 16 from
/// logic version 8 on.
std::span<const renderer::SpriteRow> one_sprite_table();
/// The water archive's sprites (62 rows).
std::span<const renderer::SpriteRow> water_sprite_table();

struct FontFile {
  std::uint64_t id = 0;
  std::string_view file;
};

/// The 28 bitmap fonts by font id.
std::span<const FontFile> fnt_font_table();
/// The extra-glyph file of font ids 1 to 23; none for any other id.
std::optional<std::string_view> fex_file_of(std::uint64_t font_id);
/// The game path of the extra-glyph file of a font number (1 to 23); none
/// for 0 and for 24 and up. The same table as fex_file_of; the texts are
/// constants of the program.
std::optional<std::string_view> fex_font_path(std::uint8_t font_number);
/// The colour record entry (1 to 9) that the extra glyphs of font ids 1 to 23
/// are shaded in; none for any other id.
std::optional<std::int32_t> fex_colour_of(std::uint64_t font_id);
/// The 60 characters, as bytes of the game's 8-bit text, that an extra-glyph
/// file's glyphs stand for, in glyph order.
std::span<const std::uint8_t> fex_characters();

}  // namespace pvr::game
