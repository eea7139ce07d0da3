/// @file sprite_facts.cpp Filling the simulation's sprite fact slots.
#include "game/art/sprite_facts.h"

#include <optional>

#include "assets/pictures/spr.h"
#include "game/art/gfx_tables.h"

namespace pvr::game {

namespace {

/// Reads the file of an entry into the slot of id with a frame limit (0 for none).
std::expected<void, SpriteFactError> fill_slot(SpriteFacts& facts, std::uint16_t id, const assets::DirEntry& entry,
                                               const assets::DirArchive& archive, std::uint16_t limit) {
  // The slot is written only after both the byte range and the parsing have succeeded, so a
  // failure leaves its earlier content.
  const auto bytes = archive.bytes_of(entry);
  if (!bytes) return std::unexpected(SpriteFactError{id});
  // read_spr needs a palette to work with, but only numbers from the file are kept, so each call
  // uses one of its own and drops it.
  assets::Palette palette(1, 255);
  const auto file = assets::read_spr(*bytes, palette);
  if (!file) return std::unexpected(SpriteFactError{id});
  std::int32_t n = file->frame_count;
  // The limit can only shorten: 16 turns 40 frames into 16 but leaves 10 as they are. It has to
  // come before the doubling below, where 16 frames run back and forth make 31 steps.
  if (limit != 0 && limit < n) n = limit;
  const bool back_and_forth = (file->animation_flags & assets::spr_back_and_forth_flag) != 0;
  facts[id] = {static_cast<std::int32_t>(file->sprite_value), file->animation_flags & assets::spr_loop_flag,
               back_and_forth ? 2 * n - 1 : n, true};
  return {};
}

}  // namespace

std::expected<void, SpriteFactError> read_sprite_fact(SpriteFacts& facts, std::uint16_t id, std::string_view name,
                                                      const assets::DirArchive& archive) {
  // The range test comes before the lookup, so an id of 1024 or more is an error even when the
  // file is absent.
  if (id >= facts.size()) return std::unexpected(SpriteFactError{id});
  const auto entry = assets::find_in_dir(archive, name);
  if (!entry) return {};
  return fill_slot(facts, id, *entry, archive, 0);
}

std::expected<void, SpriteFactError> read_sprite_facts(SpriteFacts& facts, std::span<const renderer::SpriteRow> table,
                                                       const assets::DirArchive& archive, std::uint16_t limit) {
  for (const renderer::SpriteRow& row : table) {
    const auto id = static_cast<std::uint16_t>(row.id);
    if (id >= facts.size()) return std::unexpected(SpriteFactError{id});
    const auto entry = assets::find_in_dir_or(archive, row.file, row.alternative);
    // An absent file isn't an error: the slot keeps its content and the later rows are still read.
    if (!entry) continue;
    // A limit other than 0 wins over the row's own even when it is the larger of the two.
    if (auto filled = fill_slot(facts, id, *entry, archive, limit != 0 ? limit : row.frame_limit); !filled) {
      return filled;
    }
  }
  return {};
}

std::expected<SpriteFacts, SpriteFactError> load_sprite_facts(const assets::DirArchive& sprites,
                                                              const assets::DirArchive& water,
                                                              const assets::DirArchive* theme,
                                                              std::int32_t logic_version) {
  // The braces zero all slots, so an id that no file fills ends with present false.
  SpriteFacts facts{};
  if (auto r = read_sprite_fact(facts, 1, "cdrom.spr", sprites); !r) return std::unexpected(r.error());
  if (auto r = read_sprite_facts(facts, gfx_sprite_table(), sprites, 0); !r) return std::unexpected(r.error());
  // Below version 8 the 0 doesn't lift the limit: read_sprite_facts then falls back to the row's
  // own frame_limit.
  const std::uint16_t bungee_limit = logic_version >= 8 ? 16 : 0;
  if (auto r = read_sprite_facts(facts, one_sprite_table(), sprites, bungee_limit); !r) {
    return std::unexpected(r.error());
  }
  if (auto r = read_sprite_facts(facts, water_sprite_table(), water, 0); !r) return std::unexpected(r.error());
  if (theme != nullptr) {
    if (auto r = read_sprite_fact(facts, 622, "debris.spr", *theme); !r) return std::unexpected(r.error());
  }
  return facts;
}

}  // namespace pvr::game
