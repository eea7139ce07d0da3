/// @file sprite_facts.h The simulation's 1024 sprite fact slots, filled from
/// the SPR files behind the sprite tables' numbers.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>

#include "assets/archives/dir_archive.h"
#include "renderer/sprites/sprite_set.h"

namespace pvr::game {

/// What the simulation knows of one sprite; all zero when not loaded.
struct SpriteFact {
  std::int32_t header_value = 0;  ///< the 32-bit value the file stores after its palette
  std::int32_t wraps = 0;         ///< bit 0 of the file's animation flags
  /// The frame count after the frame limit, or twice that less one when the
  /// frames run forward and back (bit 1 of the flags).
  std::int32_t frame_steps = 0;
  bool present = false;
  friend bool operator==(const SpriteFact&, const SpriteFact&) = default;
};

using SpriteFacts = std::array<SpriteFact, 1024>;

/// A sprite file that is present but does not read (or lies outside its
/// archive), by sprite id.
struct SpriteFactError {
  std::uint16_t id = 0;
  friend bool operator==(const SpriteFactError&, const SpriteFactError&) = default;
};

/// Fills the slot of id from a named file; an absent file leaves it as it is.
std::expected<void, SpriteFactError> read_sprite_fact(SpriteFacts& facts, std::uint16_t id, std::string_view name,
                                                      const assets::DirArchive& archive);

/// Fills the slots of a table's rows (a row's alternative name when its first
/// is absent); a limit other than 0 replaces the rows' own.
std::expected<void, SpriteFactError> read_sprite_facts(SpriteFacts& facts, std::span<const renderer::SpriteRow> table,
                                                       const assets::DirArchive& archive, std::uint16_t limit);

/// Every slot of a match: "cdrom.spr" as 1, the Gfx and bungee tables from
/// the sprite archive, the water table from the water archive, and with a
/// theme archive its "debris.spr" as 622. The first failure ends it.
std::expected<SpriteFacts, SpriteFactError> load_sprite_facts(const assets::DirArchive& sprites,
                                                              const assets::DirArchive& water,
                                                              const assets::DirArchive* theme,
                                                              std::int32_t logic_version);

}  // namespace pvr::game
