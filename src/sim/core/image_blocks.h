/// @file image_blocks.h The blocks of the state image that each object kind
/// writes after its header and children, described once for the writer and
/// the reader: the class markers, the body ranges each block copies and the
/// logic versions that shorten a block.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

#include "sim/core/object_body.h"

namespace pvr::sim::image {

/// Bytes [from, to) of a block.
struct Run {
  // Offsets count from the start of the block and not of the body: {0, 96} in a block at body
  // offset 4 covers body bytes 4 to 99.
  std::uint16_t from = 0;
  std::uint16_t to = 0;
};
using Runs = std::span<const Run>;

/// The runs that cover a whole block of this size.
template <std::uint16_t Size>
inline constexpr std::array<Run, 1> kWhole{{{0, Size}}};

// Passed along with each block for the writer or reader to act on. In kind_data only the team's
// last 24 bytes are unhashed.
enum class Text : std::uint8_t { hashed, unhashed };

/// The game class each kind writes in its object header, by kind.
inline constexpr std::array<std::uint8_t, 18> kGameClass{6,  7,  10, 18, 28, 23, 21, 11, 15,
                                                          8,  30, 24, 12, 25, 17, 26, 9,  19};

// These return a view that owns nothing, so the ranges behind it must outlive the call. Blocks
// that are the same in every logic version use kWhole instead.
Runs random_block_runs(std::int32_t logic_version);
Runs manager_frame_runs(std::int32_t logic_version);
Runs team_block_runs(std::int32_t logic_version);
Runs worm_block_runs(std::int32_t logic_version);
Runs projectile_block_runs(std::int32_t logic_version);
Runs crate_block_runs(std::int32_t logic_version);
Runs mine_block_runs(std::int32_t logic_version);
Runs oil_drum_block_runs(std::int32_t logic_version);
Runs fire_block_runs(std::int32_t logic_version);
Runs gas_cloud_block_runs(std::int32_t logic_version);

/// The body's bytes, counted from its tag.
template <class Body>
auto* body_bytes(Body& body) {
  // Keeps the body's constness, so a writer can pass a const body while a reader gets bytes it can
  // fill.
  if constexpr (std::is_const_v<Body>) {
    return reinterpret_cast<const std::byte*>(&body);
  } else {
    return reinterpret_cast<std::byte*>(&body);
  }
}

/// The kind's data after its header and children, through the writer's or
/// the reader's operations: marker(byte), block(text, name, declared size,
/// bytes, runs), entity_section(entity, id), worm_unhashed(worm).
template <class Io, class Body>
void kind_data(Io& io, Body& body, ObjectId id, std::int32_t lv) {
  using B = std::remove_const_t<Body>;
  // The offsets below are literal positions in the body's memory layout. Moving or resizing a
  // field shifts what is copied, and only some kinds have assertions to catch it.
  auto* bytes = body_bytes(body);
  constexpr Text H = Text::hashed;
  constexpr Text U = Text::unhashed;
  // One branch is compiled for each kind, and its order of calls is the order in the image.
  // Because writer and reader both pass through here, a change to a marker, size or order alters
  // both sides together and no longer matches images already written.
  if constexpr (std::is_same_v<B, Manager>) {
    io.marker(2);
    io.marker(5);
    // The two blocks adjoin: 4 + 96 = 100, where the turn block starts, and that one ends at 100 +
    // 312 = 412.
    io.block(H, "manager frame block", 96, bytes + 4, manager_frame_runs(lv));
    io.marker(6);
    io.block(H, "manager turn block", 312, bytes + 100, kWhole<312>);
  } else if constexpr (std::is_same_v<B, Listener>) {
    // The block must end with the body: 2 + 100 = 102.
    static_assert(sizeof(Listener) == 102);
    io.marker(2);
    io.marker(7);
    io.block(H, "listener passes", 100, bytes + 2, kWhole<100>);
  } else if constexpr (std::is_same_v<B, Team>) {
    // 4 + 888 = 892 is where the unhashed part starts, and 892 + 24 = 916 is the least size that
    // holds both.
    static_assert(sizeof(Team) >= 916);
    io.marker(2);
    io.marker(10);
    io.block(H, "team block", 888, bytes + 4, team_block_runs(lv));
    io.block(U, "team unhashed", 24, bytes + 892, kWhole<24>);
  } else if constexpr (std::is_same_v<B, Worm>) {
    // The worm block runs from 208 to 208 + 584 = 792 and the animation from there to 1140. These
    // assertions pin both borders; what lies from remembered_x on is in neither block, and
    // worm_unhashed gets the whole body.
    static_assert(offsetof(Worm, team) == 208 && offsetof(Worm, animation) == 792);
    static_assert(offsetof(Worm, remembered_x) == 1140 && offsetof(Worm, place_restored) == 1148);
    io.entity_section(body.entity, id);
    io.marker(18);
    io.block(H, "worm block", 584, bytes + 208, worm_block_runs(lv));
    io.marker(32);
    io.block(H, "worm animation", 348, bytes + 792, kWhole<348>);
    io.worm_unhashed(body);
  } else if constexpr (std::is_same_v<B, Landscape>) {
    // Kinds with an entity write that section first, and their own block starts at body offset
    // 208. The others open with marker 2, and their block starts just after the tag, at offset 4,
    // or 2 for the listener.
    io.entity_section(body.entity, id);
    io.marker(28);
    io.block(H, "landscape block", 16, bytes + 208, kWhole<16>);
  } else if constexpr (std::is_same_v<B, Decor>) {
    io.marker(2);
    // In each branch the marker ahead of the kind's own block is its kGameClass value, 23 here;
    // the manager's 6 comes ahead of its second block. The two places must change together.
    io.marker(23);
    io.block(H, "decor block", 36, bytes + 4, kWhole<36>);
  } else if constexpr (std::is_same_v<B, Gravestone>) {
    io.entity_section(body.entity, id);
    io.marker(21);
    io.block(H, "gravestone block", 32, bytes + 208, kWhole<32>);
  } else if constexpr (std::is_same_v<B, Projectile>) {
    io.entity_section(body.entity, id);
    io.marker(11);
    // The declared size stays 728 for every logic version; only the runs decide which of those
    // bytes are copied.
    io.block(H, "projectile block", 728, bytes + 208, projectile_block_runs(lv));
  } else if constexpr (std::is_same_v<B, Crate>) {
    io.entity_section(body.entity, id);
    io.marker(15);
    io.block(H, "crate block", 940, bytes + 208, crate_block_runs(lv));
  } else if constexpr (std::is_same_v<B, Mine>) {
    io.entity_section(body.entity, id);
    io.marker(8);
    io.block(H, "mine block", 152, bytes + 208, mine_block_runs(lv));
  } else if constexpr (std::is_same_v<B, OilDrum>) {
    io.entity_section(body.entity, id);
    io.marker(30);
    io.block(H, "oil drum block", 24, bytes + 208, oil_drum_block_runs(lv));
  } else if constexpr (std::is_same_v<B, Fire>) {
    io.marker(2);
    io.marker(24);
    io.block(H, "fire block", 120, bytes + 4, fire_block_runs(lv));
  } else if constexpr (std::is_same_v<B, Arrow>) {
    io.entity_section(body.entity, id);
    io.marker(12);
    io.block(H, "arrow block", 76, bytes + 208, kWhole<76>);
  } else if constexpr (std::is_same_v<B, GasCloud>) {
    io.marker(2);
    io.marker(25);
    io.block(H, "gas cloud block", 56, bytes + 4, gas_cloud_block_runs(lv));
  } else if constexpr (std::is_same_v<B, Strike>) {
    io.marker(2);
    io.marker(17);
    io.block(H, "strike block", 468, bytes + 4, kWhole<468>);
  } else if constexpr (std::is_same_v<B, DragonBall>) {
    io.marker(2);
    io.marker(26);
    io.block(H, "Dragon Ball block", 84, bytes + 4, kWhole<84>);
  } else if constexpr (std::is_same_v<B, TimedCharge>) {
    io.entity_section(body.entity, id);
    io.marker(9);
    io.block(H, "timed charge block", 96, bytes + 208, kWhole<96>);
  } else if constexpr (std::is_same_v<B, StrikeWorm>) {
    io.entity_section(body.entity, id);
    io.marker(19);
    io.block(H, "strike worm block", 84, bytes + 208, kWhole<84>);
    io.marker(32);
    // Starts where the strike worm block ends, 208 + 84 = 292, and has the same marker 32 and size
    // 348 as the worm's animation.
    io.block(H, "strike worm animation", 348, bytes + 292, kWhole<348>);
  } else {
    // The condition depends on B, so it fails only when a kind without a branch is used. A new
    // kind needs its own branch above.
    static_assert(sizeof(B) == 0, "a kind without image blocks");
  }
}

}  // namespace pvr::sim::image
