/// @file snapshots.cpp The sync checksum, the sync snapshot's time and the
/// instant replay's restore from a snapshot.
#include <algorithm>
#include <bit>
#include <utility>

#include "sim/core/message.h"
#include "sim/core/state_image.h"

namespace pvr::sim {

// Reduces a match to one sync checksum and puts a match back to an earlier image for an instant
// replay. The checksum adds a row hash of the land bitmap to a byte hash of the state image's
// hashed string; both use the same rotate-and-add loop, where bytes 1, 2 give rotl(1, 3) + 2 = 10.
// The restore reads an image into a new MatchState, carries over from the live state what the
// image leaves out, replaces the live state and then recounts its active teams.
std::uint32_t hash_bytes(pvr::utils::ByteView bytes) {
  std::uint32_t h = 0;
  for (const std::byte b : bytes) h = std::rotl(h, 3) + std::to_integer<std::uint32_t>(b);
  return h;
}

// Each row is hashed from 0 and the row hashes are added with 32-bit wrap, so bytes between
// per_row and row_bytes do not count and swapping two rows leaves the sum unchanged.
std::uint32_t hash_rows(const BitmapView& bitmap) {
  if (bitmap.width <= 0 || bitmap.height <= 0) return 0;
  // Whole bytes only: 1,920 pixels at 1 bit give 240 bytes, while 12 pixels give 1 and the last 4
  // bits go unhashed.
  const std::uint64_t per_row = static_cast<std::uint64_t>(bitmap.width) * bitmap.bits_per_pixel / 8;
  const std::size_t size = bitmap.pixels.size();
  std::uint32_t sum = 0;
  for (std::uint64_t r = 0; r < static_cast<std::uint64_t>(bitmap.height); ++r) {
    const std::uint64_t begin = r * bitmap.row_bytes;
    std::uint32_t h = 0;
    // begin < size must be tested first, since size - begin is unsigned and would wrap for a row
    // that starts past the pixels.
    if (begin < size && per_row <= size - begin) {
      h = hash_bytes(bitmap.pixels.subspan(begin, per_row));
    } else {
      // A row past the pixels: its missing bytes read 0.
      for (std::uint64_t i = 0; i < per_row; ++i) {
        const std::uint64_t at = begin + i;
        h = std::rotl(h, 3) + (at < size ? std::to_integer<std::uint32_t>(bitmap.pixels[at]) : 0u);
      }
    }
    sum += h;
  }
  return sum;
}

std::uint32_t state_checksum(const MatchState& state) {
  const StateImage image = build_state_image(state);
  const LandBitmap& land = state.land_bitmap;
  const BitmapView view{std::as_bytes(std::span(land.bits)), static_cast<std::int32_t>(land.width),
                        static_cast<std::int32_t>(land.height), land.row_bytes, 1};
  // Only the hashed string counts; a difference in image.unhashed cannot change the checksum.
  return hash_rows(view) + hash_bytes(image.hashed);
}

bool sync_snapshot_due(const MatchState& state) {
  return state.status.sync_snapshot_taken != 0 &&
         static_cast<std::uint32_t>(state.status.sync_snapshot_frame) == state.frame_block.frame;
}

namespace {

std::int32_t drowning_worms(const MatchState& state) {
  std::int32_t count = 0;
  for (const ObjectTree::Node& node : state.objects) {
    if (const Worm* worm = std::get_if<Worm>(&node.body); worm != nullptr && worm->drowning_counted != 0) ++count;
  }
  return count;
}

}  // namespace

std::expected<void, ImageReadError> restore_for_instant_replay(MatchState& state, const StateImage& snapshot) {
  // The image is decoded before anything leaves the live state, so a read error returns with the
  // match untouched.
  auto read = read_state_image(snapshot, state.settings);
  if (!read) return std::unexpected(read.error());
  MatchState& back = *read;
  // Taken while both object trees still exist. With 1 counted worm in the snapshot and 3 live the
  // change is -2, which turns a carried-over drowning_worms of 5 into 3.
  const std::int32_t drowning_change = drowning_worms(back) - drowning_worms(state);

  // What the image does not carry stays the live state's: the current state
  // is replaced, so its members move over.
  back.land = std::move(state.land);
  back.weapons = state.weapons;
  back.session = state.session;
  back.replay_rules = state.replay_rules;
  back.announce_rules = state.announce_rules;
  back.stock_logic = state.stock_logic;
  back.local_player = state.local_player;
  back.rules_68 = state.rules_68;
  back.eightfold_standing = state.eightfold_standing;
  back.effect_lines = state.effect_lines;
  back.variant_3_rules = state.variant_3_rules;
  back.plain_texts = state.plain_texts;
  back.weapon59_super = state.weapon59_super;
  back.version_57_72 = state.version_57_72;
  back.host_teamless = state.host_teamless;
  back.mode_33 = state.mode_33;
  back.rules_109 = state.rules_109;
  back.rules_104 = state.rules_104;
  back.single_super_sheep = state.single_super_sheep;
  back.still_gas = state.still_gas;
  back.rules_369 = state.rules_369;
  back.no_control_hold = state.no_control_hold;
  back.language = state.language;
  back.second_language = state.second_language;
  back.old_player_mark = state.old_player_mark;
  back.short_round_rule = state.short_round_rule;
  back.result_layout = state.result_layout;
  back.mode_33_value = state.mode_33_value;
  back.player_game_versions = state.player_game_versions;
  back.land_bitmap = std::move(state.land_bitmap);
  back.solid_bitmap = std::move(state.solid_bitmap);
  back.border_lines = state.border_lines;
  back.bitmap_flag = state.bitmap_flag;
  back.places = std::move(state.places);
  back.land_change_used = state.land_change_used;
  back.land_change_armed = state.land_change_armed;
  back.land_change_over = state.land_change_over;
  back.camera_hold = state.camera_hold;
  back.quake_strength = state.quake_strength;
  back.quake_team = state.quake_team;
  back.mine_limit = state.mine_limit;
  back.fire_limit = state.fire_limit;
  back.mine_duds = state.mine_duds;
  back.fire_burn_cost = state.fire_burn_cost;
  back.fire_turn_cost = state.fire_turn_cost;
  back.status = std::move(state.status);
  back.fidelity_notes = std::move(state.fidelity_notes);
  back.quirk_codes = std::move(state.quirk_codes);

  StatusBlock& status = back.status;
  // The status block came over from the live state, so its cache and id lists were built on the
  // tree being replaced; they start empty.
  status.collision_cache = CollisionCache{};
  status.mine_ids.clear();
  status.fire_ids.clear();
  status.drowning_worms += drowning_change;
  // From here on back and the reference status are moved from, which is why the recount takes a
  // new reference from state.
  state = std::move(back);

  StatusBlock& s = state.status;
  // Recounted from the restored team records, because the moved status still holds the live
  // match's counts. The two last-team fields keep their earlier values when no team is active.
  s.active_teams = 0;
  s.active_with_player = 0;
  s.active_local = 0;
  s.active_remote = 0;
  const std::int32_t teams = std::min<std::int32_t>(state.teams.team_count, 6);
  for (std::int32_t t = 1; t <= teams; ++t) {
    const TeamRecord& team = state.team(t);
    if (team.active == 0) continue;
    ++s.active_teams;
    s.active_last_team = t;
    s.active_last_player = team.player;
    if (team.player >= 0) {
      ++s.active_with_player;
      if (static_cast<std::uint32_t>(team.player) == state.local_player) {
        ++s.active_local;
      } else {
        ++s.active_remote;
      }
    }
  }
  s.camera_focus = 14;
  return {};
}

namespace {

void reannounce(const MatchState& state, ObjectId id, MatchObserver* observer) {
  const ObjectTree::Node& node = state.objects.at(id);
  for (const ObjectId child : node.children.ids) {
    if (child != 0) reannounce(state, child, observer);
  }
  // A live projectile's flight sound is started again once projectiles
  // carry it; no other kind has a lasting sound to tell.
  (void)observer;
}

}  // namespace

void reannounce_objects(const MatchState& state, MatchObserver* observer) {
  if (state.objects.empty()) return;
  reannounce(state, state.objects.root_id(), observer);
}

}  // namespace pvr::sim
