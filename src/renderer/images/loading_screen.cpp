/// @file loading_screen.cpp Gfx sprites by id and the loading screen's disc.
#include "renderer/images/loading_screen.h"

#include <algorithm>

#include "game/art/gfx_tables.h"

namespace pvr::renderer {

// Reads single sprites and sets up the loading screen. read_gfx_sprite goes from table row to
// archive entry to bytes to frames and gives up at the first stage that yields nothing.
// load_cdrom_sprite makes a fresh set and palette and passes both to load_cdrom_sprite_into, which
// loads the disc as sprite 1. loading_screen_commands names the disc by that same number, so the
// two have to agree.
std::optional<GfxSprite> read_gfx_sprite(const assets::DirArchive& archive, std::uint32_t id) {
  const auto table = game::gfx_sprite_table();
  const auto row = std::ranges::find_if(table, [&](const SpriteRow& r) { return (r.id & 0xFFFF) == (id & 0xFFFF); });
  if (row == table.end()) return std::nullopt;
  const auto entry = assets::find_in_dir_or(archive, row->file, row->alternative);
  if (!entry) return std::nullopt;
  const auto bytes = archive.bytes_of(*entry);
  if (!bytes) return std::nullopt;
  assets::Palette palette(1, 255);
  auto file = assets::read_spr(*bytes, palette);
  if (!file || file->frames.empty()) return std::nullopt;
  return GfxSprite{std::move(*file), palette};
}

std::expected<void, SpriteLoadError> load_cdrom_sprite_into(SpriteSet& set, const assets::DirArchive& archive,
                                                            PaletteColours& palette) {
  palette[255] = {255, 255, 255};
  PaletteSlots slots = free_palette_slots();
  auto bank = take_palette_bank(slots, 254);
  if (auto loaded = load_sprite(set, 1, archive, "cdrom.spr", *bank, 0); !loaded) {
    return std::unexpected(loaded.error());
  }
  // Only indices the load handed out are copied, so the palette's other entries keep what they
  // held. A failed load returns before this, with just entry 255 changed.
  for (std::uint16_t i = 0; i < bank->handed_out_count; ++i) {
    const std::uint8_t index = bank->handed_out[i];
    palette[index] = bank->colours[index];
  }
  return {};
}

std::expected<CdromSprite, SpriteLoadError> load_cdrom_sprite(const assets::DirArchive& archive) {
  CdromSprite out{std::make_unique<SpriteSet>(), {}};
  if (auto loaded = load_cdrom_sprite_into(*out.set, archive, out.palette); !loaded) {
    return std::unexpected(loaded.error());
  }
  return out;
}

std::array<DrawCommand, 2> loading_screen_commands(std::int32_t width, std::int32_t height, std::int32_t time) {
  // The sprite's position is 16.16 fixed point, the fill's corners whole pixels.
  return {FillCommand{-width, -height, width / 2, height / 2, 0}, SpriteCommand{0, -48 * 65'536, 1, time}};
}

}  // namespace pvr::renderer
