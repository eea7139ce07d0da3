/// @file match_state.h The whole state of one round in progress: one plain,
/// copyable value that the frame step advances and the engine copies.
///
/// Members are in the order of the outside game's state; regions that the
/// state image copies as bytes are laid out byte for byte (sizes fixed by
/// static_assert). Nothing in the state points outside it; the only pointers
/// into it are the object tree's own. Numbers are little-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#include "sim/core/object_tree.h"

namespace pvr::sim {

/// The settings summary that heads the state, read by byte position.
struct MatchSettings {
  static constexpr std::size_t kSize = 348;
  static constexpr std::size_t kTeamEntries = 100;
  static constexpr std::size_t kTeamEntrySize = 16;

  /// The empty value: all zero but each team entry's player byte (255).
  MatchSettings();

  std::array<std::uint8_t, kSize> bytes{};

  std::uint8_t byte(std::size_t n) const { return bytes.at(n); }
  std::uint16_t u16(std::size_t n) const;
  std::int32_t i32(std::size_t n) const;
  void set_byte(std::size_t n, std::uint8_t v) { bytes.at(n) = v; }
  void set_u16(std::size_t n, std::uint16_t v);
  void set_i32(std::size_t n, std::int32_t v);

  // The fields the core reads, by name.
  std::int32_t logic_version() const { return i32(0); }
  std::uint8_t rules_301() const { return byte(4); }
  std::uint8_t tracking() const { return byte(5); }
  std::uint8_t border() const { return byte(14); }
  std::uint16_t cursor_reach() const { return u16(16); }
  std::uint8_t targets_over_objects() const { return byte(18); }
  std::uint8_t cursor_limited() const { return byte(19); }
  std::uint8_t pixel_bug() const { return byte(20); }
  std::uint8_t ally_collision() const { return byte(21); }
  std::uint8_t enemy_collision() const { return byte(22); }
  std::uint8_t roof_rule() const { return byte(23); }
  std::uint8_t land_marks() const { return byte(24); }
  std::int32_t max_speed() const { return i32(28); }         ///< 16.16, 0 no limit
  std::int32_t line_speed_limit() const { return i32(32); }  ///< 16.16, 0 none
  std::int8_t game_level() const { return static_cast<std::int8_t>(byte(37)); }
  std::int32_t bounce_hold() const { return i32(40); }
  std::int32_t air_drag_cut() const { return i32(44); }  ///< 16.16
  std::uint8_t drag_for_worms() const { return byte(48); }
  std::int32_t wind_default() const { return i32(52); }  ///< 16.16
  std::uint8_t wind_for_worms() const { return byte(56); }
  std::uint8_t wind_field_mode() const { return byte(57); }
  std::uint8_t wind_centre_flag() const { return byte(58); }
  std::int32_t wind_field_strength() const { return i32(60); }
  std::int32_t friction() const { return i32(76); }  ///< 16.16, a new entity's
  // Read by the worm's rules.
  std::uint8_t fall_damage() const { return byte(10); }
  std::uint8_t damage_in_full() const { return byte(11); }
  std::uint8_t hit_restores_fall() const { return byte(12); }
  std::uint8_t walk_mode() const { return byte(25); }
  std::uint8_t extended_rules() const { return byte(64); }
  std::uint8_t rescue_from_water() const { return byte(65); }
  std::uint8_t replay_level() const { return byte(68); }
  std::uint8_t jetpack_stops() const { return byte(215); }
  std::uint8_t cure_scope() const { return byte(216); }
  std::uint8_t last_worm_crate() const { return byte(270); }
  // Read by the explosions and the weapons' rules.
  std::uint8_t debris_scale() const { return byte(13); }
  std::uint8_t free_rope_aim() const { return byte(36); }
  std::uint8_t aim_over_top() const { return byte(84); }
  std::uint8_t aim_jump_mode() const { return byte(85); }
  std::uint8_t power_bounces() const { return byte(86); }
  std::uint8_t free_aim() const { return byte(87); }
  std::uint8_t long_fuses() const { return byte(88); }
  std::uint8_t rope_refire() const { return byte(217); }
  std::uint8_t extra_shots() const { return byte(246); }
  std::uint8_t periodic_drops() const { return byte(73); }
  std::uint8_t crate_sheep_flag() const { return byte(74); }
  std::uint8_t aim_levelling() const { return byte(89); }
  std::uint8_t team_count() const { return byte(90); }
  std::uint8_t alliance_count() const { return byte(91); }
  /// The alliance that moves first, signed.
  std::int8_t first_alliance() const { return static_cast<std::int8_t>(byte(92)); }
  /// Alliance a's (0 to 5) starting team index among its teams, signed.
  std::int8_t first_team(std::size_t a) const { return static_cast<std::int8_t>(byte(93 + a)); }
  /// Team entry t (0 to 5): its session player, signed, negative for none.
  std::int8_t team_player(std::size_t t) const;
  std::uint8_t team_slot_alliance(std::size_t t) const { return team_byte(t, 1); }
  std::uint8_t team_slot_flag(std::size_t t) const { return team_byte(t, 2); }
  std::uint8_t team_alliance(std::size_t t) const { return team_byte(t, 3); }
  std::int32_t team_worm_count(std::size_t t) const { return i32(team_offset(t) + 4); }
  // Read by the turn flow, the teams and the end of a round.
  std::uint8_t freeze_stops_clock() const { return byte(6); }
  std::uint8_t end_at_round_time() const { return byte(7); }
  std::uint16_t replay_damage() const { return u16(66); }
  std::uint16_t turn_time() const { return u16(202); }  ///< seconds
  std::uint8_t retreat_time() const { return byte(204); }  ///< seconds
  std::uint8_t special_retreat_time() const { return byte(205); }  ///< seconds
  std::uint8_t retreat_at_time_out() const { return byte(206); }
  std::uint8_t shots_keep_turn() const { return byte(207); }
  std::uint8_t damage_keeps_turn() const { return byte(208); }
  std::uint8_t ready_time() const { return byte(209); }  ///< seconds
  std::uint8_t worm_selection() const { return byte(210); }
  std::uint8_t selection_in_sudden_death() const { return byte(211); }
  std::uint8_t keep_worm_selection() const { return byte(212); }
  std::uint8_t keep_ready_countdown() const { return byte(213); }
  std::uint8_t one_turn() const { return byte(214); }
  std::int32_t end_rule() const { return i32(220); }
  std::uint8_t exact_round_time() const { return byte(224); }
  std::uint8_t water_surge() const { return byte(225); }
  std::uint8_t water_rise() const { return byte(226); }
  std::int16_t sudden_death_health() const { return static_cast<std::int16_t>(u16(228)); }
  std::int32_t gravity() const { return i32(232); }
  std::uint8_t double_time_limit() const { return byte(236); }
  std::uint8_t counted_utilities() const { return byte(237); }
  std::uint16_t crate_limit() const { return u16(238); }
  std::uint8_t drops_per_try() const { return byte(240); }
  std::uint16_t scheme_event_count() const { return u16(344); }
  std::uint16_t scheme_setup_count() const { return u16(346); }
  /// Team entry t's (0 to 5) marker byte of worm w (0 to 7).
  std::uint8_t team_worm_marker(std::size_t t, std::size_t w) const { return team_byte(t, 8 + w); }
  /// The bits (alliance byte & 31) of the slot alliances of every team entry
  /// among the settings' team count whose player byte is p.
  std::int32_t player_alliances(std::int32_t p) const;
  std::uint16_t wind_value() const { return u16(272); }
  std::uint8_t fixed_wind() const { return byte(274); }
  std::uint8_t wind_bias() const { return byte(275); }
  std::uint8_t moving_hit_level() const { return byte(276); }
  std::uint8_t takes_part() const { return byte(277); }
  std::uint8_t host_announces() const { return byte(278); }
  std::uint8_t stop_on_last_player() const { return byte(279); }
  std::int32_t session_version() const { return i32(280); }
  std::int32_t session_revision() const { return i32(284); }
  std::uint8_t player_count() const { return byte(288); }
  std::int8_t own_player() const { return static_cast<std::int8_t>(byte(289)); }
  /// Player record j's (0 to 12) proposed logic version.
  std::int32_t proposed_logic(std::size_t j) const { return i32(292 + 4 * j); }

  friend bool operator==(const MatchSettings&, const MatchSettings&) = default;

 private:
  static std::size_t team_offset(std::size_t t) { return kTeamEntries + kTeamEntrySize * t; }
  std::uint8_t team_byte(std::size_t t, std::size_t k) const { return byte(team_offset(t) + k); }
};
static_assert(sizeof(MatchSettings) == MatchSettings::kSize);

/// One of the land's cursor target images: 1-bit rows, pixel (x, y) bit
/// x % 8 (from the least significant) of byte y x row_bytes + x / 8.
struct TargetImage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t row_bytes = 0;
  std::vector<std::uint8_t> pixels;
  std::uint8_t present = 0;
  friend bool operator==(const TargetImage&, const TargetImage&) = default;
};

/// A 1-bit picture: pixel (x, y) is bit x & 7 (from the least significant)
/// of byte y x row_bytes + x / 8; a byte past the vector reads 0.
struct LandBitmap {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t row_bytes = 0;
  std::vector<std::uint8_t> bits;
  /// Bit k is pixel (column + k, row) for k = 0..31; pixels outside the
  /// picture or past the vector read 0.
  std::uint32_t bits32(std::int64_t row, std::int64_t column) const;
  /// Clears pixel (x, y); nothing outside the rows, the row bytes or the
  /// vector.
  void clear_pixel(std::int32_t x, std::int32_t y);
  friend bool operator==(const LandBitmap&, const LandBitmap&) = default;
};

/// A collision or cut shape; uses_land: the land bitmap takes its place.
struct ShapeMask {
  std::uint8_t uses_land = 0;
  /// The pixel of the shape at the owner's position.
  std::int32_t origin_x = 0;
  std::int32_t origin_y = 0;
  LandBitmap bits;
  friend bool operator==(const ShapeMask&, const ShapeMask&) = default;
};

struct LandInfo {
  std::int32_t left_limit = 0;   ///< 16.16
  std::int32_t right_limit = 0;  ///< 16.16
  std::int32_t top_limit = 0;    ///< 16.16
  std::int32_t width = 0;        ///< pixels
  std::array<std::int32_t, 2> reach{};
  std::int32_t scheme_value = 0;
  std::uint8_t border = 0;  ///< the land has its 8-pixel border
  std::int32_t water_percent = 0;
  std::int32_t height = 0;  ///< pixels
  std::uint8_t object_collision_level = 0;
  std::uint8_t camera_byte = 0;
  /// The land does not take cuts.
  std::uint8_t indestructible = 0;
  std::array<std::uint8_t, 16384> sprite_timing{};
  /// Absent where the game data did not give the shape.
  std::array<std::optional<ShapeMask>, 42> collision_shapes{};
  std::array<std::optional<ShapeMask>, 16> cut_shapes{};
  std::vector<TargetImage> girder_images;
  std::vector<TargetImage> full_images;
  friend bool operator==(const LandInfo&, const LandInfo&) = default;
};

/// One row of the weapon table: 116 words.
struct WeaponEntry {
  std::array<std::int32_t, 116> words{};
  friend bool operator==(const WeaponEntry&, const WeaponEntry&) = default;
};
static_assert(sizeof(WeaponEntry) == 464);

inline constexpr std::size_t kWeaponCount = 71;

/// Hashed as the image's "frame block": 14 words.
struct FrameBlock {
  std::int32_t frame_constant = 2048;  ///< 1792 below logic version -1
  std::uint32_t frame = 0;             ///< frames completed in the round
  std::int32_t in_frame = 0;
  std::int32_t match_clock = 0;  ///< milliseconds
  std::int32_t play_clock = 0;   ///< milliseconds
  std::int32_t lose_control_twin = 0;
  std::int32_t water_level = 0;  ///< pixels
  std::int32_t deep_limit = 0;   ///< pixels
  std::int32_t start_water_level = 0;
  std::int32_t worm_select = 0;
  std::int32_t damage_factor = 1;
  std::int32_t gravity_percent = 100;
  std::int32_t max_team_health = 0;
  std::int32_t levelling_off = 0;
  friend bool operator==(const FrameBlock&, const FrameBlock&) = default;
};
static_assert(sizeof(FrameBlock) == 14 * 4);
static_assert(offsetof(FrameBlock, levelling_off) == 13 * 4);

/// The entity-handle registry; only the first `capacity` entries count.
struct HandleRegistry {
  static constexpr std::size_t kMaxHandles = 1024;
  /// 256 below logic version 60, else 1024.
  static std::uint32_t capacity_for(std::int32_t logic_version) { return logic_version < 60 ? 256 : 1024; }

  HandleRegistry() { depth.fill(-1); }

  std::array<std::uint32_t, kMaxHandles> free_handles{};
  std::uint32_t free_count = 0;
  std::array<std::uint32_t, kMaxHandles> live{};
  std::uint32_t live_count = 0;
  /// -1 for a handle not in use.
  std::array<std::int32_t, kMaxHandles> depth{};
  std::uint32_t capacity = kMaxHandles;
  friend bool operator==(const HandleRegistry&, const HandleRegistry&) = default;
};

struct ShuffleBag {
  std::array<std::int32_t, 100> values{};
  std::int32_t count = 0;
  friend bool operator==(const ShuffleBag&, const ShuffleBag&) = default;
};
static_assert(sizeof(ShuffleBag) == 404);

/// One worm of a team record: 39 words.
struct WormRecord {
  WormRecord() { words[0] = 100; }
  std::array<std::int32_t, 39> words{};
  /// The 24th word: the current health (non-positive: dead).
  std::int32_t& health() { return words[23]; }
  std::int32_t health() const { return words[23]; }
  /// The first word: the worm's state (100 being placed, 135 dead).
  std::int32_t& state() { return words[0]; }
  std::int32_t state() const { return words[0]; }
  /// The 22nd word: damage this turn, not yet shown.
  std::int32_t damage_this_turn() const { return words[21]; }
  /// The 23rd word: the health at the start.
  std::int32_t& start_health() { return words[22]; }
  /// The name lies from byte 120.
  static constexpr std::size_t kNameOffset = 120;
  // Words of the worm's own counters (counting from 0). The second word is
  // the teleport count; the others are placed in words no rule names.
  static constexpr std::size_t kTeleports = 1;
  static constexpr std::size_t kRopes = 2;
  static constexpr std::size_t kAnnounces = 3;
  static constexpr std::size_t kTurnSeconds = 7;
  static constexpr std::size_t kBeyondSides = 10;
  static constexpr std::size_t kAboveTop = 11;
  static constexpr std::size_t kPlaySeconds = 13;
  static constexpr std::size_t kBusy = 14;
  static constexpr std::size_t kTurnDamage = 21;
  std::int32_t& busy() { return words[kBusy]; }
  std::int32_t busy() const { return words[kBusy]; }
  friend bool operator==(const WormRecord&, const WormRecord&) = default;
};
static_assert(sizeof(WormRecord) == 39 * 4);

struct TeamRecord {
  /// 16 bytes of the game's 8-bit text, a terminating zero, 3 spare bytes.
  std::array<std::uint8_t, 20> name{};
  std::int32_t start_health = 0;
  std::array<WormRecord, 8> worms{};
  std::int32_t reported = 0;
  std::int32_t from_request = 0;
  /// The team's utility bits, the flags word the view reads: bit 0 Low
  /// Gravity, 1 Fast Walk, 2 Laser Sight, 3 Invisibility, 4 Damage x2, 5 the
  /// crate spy; the low byte lists the team's utility icons.
  std::int32_t cleared_a = 0;
  std::int32_t out = 0;
  std::int32_t player = 0;  ///< negative for none
  std::int32_t active = 0;
  std::int32_t worm_count = 0;
  std::int32_t cleared_b = 0;
  /// Also the index of the team's stock row.
  std::int32_t alliance = 0;
  friend bool operator==(const TeamRecord&, const TeamRecord&) = default;
};
static_assert(sizeof(TeamRecord) == 1308);
static_assert(offsetof(TeamRecord, alliance) == 1304);

/// 71 ammo counts then 71 delays, by weapon id.
struct WeaponStock {
  std::array<std::int32_t, kWeaponCount> ammo{};
  std::array<std::int32_t, kWeaponCount> delay{};
  friend bool operator==(const WeaponStock&, const WeaponStock&) = default;
};
static_assert(sizeof(WeaponStock) == 568);

/// The "team region" of the image.
struct TeamRegion {
  std::array<std::int32_t, 2> header{};
  std::array<TeamRecord, 6> records{};
  std::int32_t team_count = 0;
  std::array<WeaponStock, 6> stocks{};
  std::int32_t alliance_count = 0;
  std::int32_t set_up_value = 0;
  std::int32_t delay_gate = 0;
  friend bool operator==(const TeamRegion&, const TeamRegion&) = default;
};
static_assert(std::is_standard_layout_v<TeamRegion>);
static_assert(offsetof(TeamRegion, records) == 8);
static_assert(offsetof(TeamRegion, stocks) == 8 + 6 * 1308 + 4);
static_assert(sizeof(TeamRegion) == 8 + 6 * 1308 + 4 + 6 * 568 + 12);

struct WorldWater {
  std::int32_t water_line = 0;  ///< whole pixels
  std::int32_t gravity = 0;     ///< 16.16 per frame
  std::int32_t wind = 0;        ///< 16.16 per frame
  friend bool operator==(const WorldWater&, const WorldWater&) = default;
};

struct TrackedPair {
  std::uint16_t first = 0;   ///< team x 16 + worm
  std::uint16_t second = 0;  ///< team x 16 + worm
  std::uint32_t hit_frame = 0;
  friend bool operator==(const TrackedPair&, const TrackedPair&) = default;
};
static_assert(sizeof(TrackedPair) == 8);

struct PlaceEntry {
  std::int32_t value = 0;
  std::int32_t weight = 0;
  friend bool operator==(const PlaceEntry&, const PlaceEntry&) = default;
};

/// Weighted places; for spawn places the value is (x << 16) + y.
struct PlaceList {
  /// The most entries a list keeps.
  static constexpr std::size_t kMaxEntries = 600;
  std::vector<PlaceEntry> entries;

  /// Appends {value, 1} unless the list is full or holds the value.
  void add(std::int32_t value);
  /// The last entry's value; none when empty.
  std::optional<std::int32_t> last() const;
  /// The first entry's value; none when empty.
  std::optional<std::int32_t> first() const;
  /// The weighted pick by the draw's low 16 bits: the first entry whose
  /// running weight sum A has (draw & 0xFFFF) < A x 65536 / S, S the sum of
  /// all weights; none when empty or when no entry is reached.
  std::optional<std::int32_t> pick(std::uint32_t draw) const;
  /// Removes the first entry with the value; false when there is none.
  bool remove(std::int32_t value);
  std::size_t size() const { return entries.size(); }
  friend bool operator==(const PlaceList&, const PlaceList&) = default;
};

/// A box of 16.16 positions the camera should show; unused until its
/// first point.
struct CameraBox {
  std::uint32_t used = 0;
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  /// An unused box becomes the point; a used one grows to hold it.
  void extend(std::int32_t x, std::int32_t y);
  friend bool operator==(const CameraBox&, const CameraBox&) = default;
};
static_assert(sizeof(CameraBox) == 20);

struct CollisionCache {
  std::uint32_t object = 0;
  std::int32_t shape = 0;
  std::int32_t layers = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const CollisionCache&, const CollisionCache&) = default;
};

/// One panel of the standings: the root's entries are alliance panels 0 to
/// 5, an alliance panel's are team numbers 1 to 6. 16.16 progress values.
struct Panel {
  std::int32_t count = 0;
  std::array<std::int32_t, 6> entries{};
  /// The entry that swaps with the next one, -1 none.
  std::int32_t swap = 0;
  std::int32_t swap_progress = 0;
  /// 0 at rest, 1 an entry rises out of the strip, 2 it falls.
  std::int32_t drop = 0;
  /// The entry that leaves, -1 none.
  std::int32_t drop_index = 0;
  std::int32_t drop_progress = 0;
  std::int32_t drop_velocity = 0;
  /// 1: a falling entry leaves at its first touch of the floor.
  std::int32_t skip_bounce = 0;
  friend bool operator==(const Panel&, const Panel&) = default;
};
static_assert(sizeof(Panel) == 56);

/// The standings: the root panel, the alliance of each alliance panel and
/// the alliance panels.
struct TurnOrderPanel {
  Panel panel;
  std::array<std::int32_t, 6> panel_alliance{};
  std::array<Panel, 6> alliance_panels{};
  friend bool operator==(const TurnOrderPanel&, const TurnOrderPanel&) = default;
};

/// The on-screen message board: a ring of 20 slots of which 19 can be
/// queued. State 0 idle, 1 fading in, 2 holding, 3 fading out.
struct BoardState {
  static constexpr std::int32_t kSlots = 20;
  std::int32_t head = 0;
  std::int32_t tail = 0;
  std::int32_t state = 0;
  std::int32_t hold = 0;  ///< ms shown so far
  std::int32_t fade = 0;  ///< 16.16
  std::array<std::int32_t, kSlots> long_hold{};
  friend bool operator==(const BoardState&, const BoardState&) = default;
};

/// One input kept for a sync replay; 108 is stored as 2.
struct ReplayLogEntry {
  std::int32_t offset = 0;
  std::int32_t kind = 0;
  std::vector<std::uint32_t> words;
  std::int32_t length = 0;
  friend bool operator==(const ReplayLogEntry&, const ReplayLogEntry&) = default;
};

inline constexpr std::size_t kPlayerCount = 13;

// The values set-up gives the settings that the rules name but whose bytes
// this program does not know; each is this program's own choice.
/// Mine slots: a scheme asks for at most 250 objects (all of them may be
/// mines), and those set-up places must never make room for each other;
/// 50 more are for the mines a round's weapons lay before the earliest
/// mine makes room.
inline constexpr std::int32_t kMineSlots = 300;
/// Fire slots: enough for a few spreading fires at once (twelve flames of a
/// bounce, each spreading into two), while the earliest fire makes room past
/// that, so that the flames' cost per frame stays bounded.
inline constexpr std::int32_t kFireSlots = 64;
/// A steady fire burns an object at most once every 100 to 227 ms (5 to 11
/// frames, about 8): losing 8 times its decay each time, a steady fire
/// that keeps burning lives about its lifetime, as a loose fire does.
inline constexpr std::int32_t kFireBurnCost = 8;
/// Half of a fire's full life (0xFFFF) at each change of turns: a steady
/// fire outlives the turn it was lit in and the next one, never a whole
/// round.
inline constexpr std::int32_t kFireTurnCost = 0x8000;

struct TeamLeaving {
  std::array<std::uint8_t, 6> marks{};  ///< teams 1 to 6
  std::int8_t team = 0;                 ///< the marked team, 0 when none
  friend bool operator==(const TeamLeaving&, const TeamLeaving&) = default;
};

struct SessionChange {
  std::int8_t state = 0;  ///< 0 none, 1 pending, -1 given up
  std::array<std::uint8_t, kPlayerCount> saved_in_match{};
  std::int32_t last_frame = -1;
  friend bool operator==(const SessionChange&, const SessionChange&) = default;
};

/// The status and sync block; not part of the state image.
struct StatusBlock {
  std::int32_t lose_control_timer = 0;
  std::int32_t drowning_worms = 0;
  std::int32_t replay_wanted = 0;
  std::int32_t queued_team_reaction = 0;
  std::uint8_t announce_pending = 0;
  std::uint8_t aim_levelled = 0;
  std::int32_t sudden_death_begun = 0;
  std::int32_t crate_count = 0;
  std::int32_t weapon_load = 0;
  std::int32_t spare_a = 0;
  /// Set to 6 when a start of round finds no drop point on a bordered land
  /// below logic version 43; nothing reads it.
  std::int32_t error_mark = 0;
  std::uint32_t placement_random = 0;
  std::vector<ObjectId> mine_ids;
  std::vector<ObjectId> fire_ids;
  /// Counts the fires made; each fire keeps its low byte.
  std::int32_t fire_serial = 0;
  CollisionCache collision_cache;
  std::int32_t camera_focus = -1;
  CameraBox camera_set_box;
  std::array<CameraBox, 14> camera_reason_boxes{};
  std::int32_t cursor_x = 0;  ///< 16.16
  std::int32_t cursor_y = 0;  ///< 16.16
  TurnOrderPanel turn_order;
  BoardState board;
  std::int32_t sync_computer_turn = 0;
  std::int32_t sync_snapshot_frame = 0;
  std::int32_t sync_ready = 0;
  std::int32_t sync_snapshot_taken = 0;
  std::int32_t sync_replay_requested = 0;
  std::int32_t sync_replaying = 0;
  std::int32_t sync_replay_slowdown_over = 0;
  std::int32_t extra_tick_mark = 0;
  std::int32_t extra_ticks = 0;
  std::int32_t spare_b = 0;
  std::int32_t replay_log_write = 0;
  std::int32_t replay_log_read = 0;
  std::vector<ReplayLogEntry> replay_log;
  std::int32_t active_teams = 0;
  std::int32_t active_with_player = 0;
  std::int32_t active_local = 0;
  std::int32_t active_remote = 0;
  std::int32_t active_last_team = 0;
  std::int32_t active_last_player = 0;
  std::array<std::int32_t, kPlayerCount> player_left{};
  std::array<std::uint8_t, kPlayerCount> player_in_match{};
  std::array<std::uint8_t, kPlayerCount> player_connected{};
  std::array<std::uint8_t, kPlayerCount> player_leave_noted{};
  std::uint8_t spare_c = 0;
  std::array<std::int32_t, kPlayerCount> host_mark{};
  std::int8_t host = -1;
  TeamLeaving team_leaving;
  SessionChange session_change;
  friend bool operator==(const StatusBlock&, const StatusBlock&) = default;
};

/// Where reserve_board_line put a line; ok is false when the ring was full.
struct BoardSlot {
  std::int32_t slot = 0;
  bool ok = false;
  friend bool operator==(const BoardSlot&, const BoardSlot&) = default;
};

/// The engine's options for one step; these are the defaults after a step.
struct StepOptions {
  std::uint8_t team_replay_request = 0;
  std::uint8_t replay_request = 0;
  std::uint8_t slowdown_end = 0;
  std::uint8_t slowdown_over = 0;
  std::uint8_t may_end_replay = 1;
  std::int32_t ticks = 1;
  std::uint8_t no_tick = 0;
  std::int32_t cursor_x = 0;  ///< 16.16
  std::int32_t cursor_y = 0;  ///< 16.16
  std::uint8_t cursor_given = 0;
  std::uint64_t stop_index = 0;
  std::uint8_t stop_at_index = 0;
  friend bool operator==(const StepOptions&, const StepOptions&) = default;
};

inline constexpr std::string_view kWormRecordReadNote = "a worm record read outside the bags and the team records";

class MatchState {
 public:
  static constexpr std::uint32_t kRandomMultiplier = 1664525;
  static constexpr std::uint32_t kRandomIncrement = 1013904223;
  static constexpr std::size_t kLayerCount = 32;
  static constexpr std::size_t kTrackedCount = 50;
  /// The land-change budget is over once its count passes this.
  static constexpr std::int32_t kLandChangeLimit = 0x60000;

  MatchSettings settings;
  LandInfo land;
  std::array<WeaponEntry, kWeaponCount> weapons{};
  // The session block and values after the weapon table.
  std::array<std::uint8_t, 376> session{};
  /// Gates the sync-replay and instant-replay requests.
  std::uint8_t replay_rules = 0;
  /// Gates the turn-start event, the pending team-out inputs, the absent-team
  /// declarations and weapon 66 at set-up.
  std::uint8_t announce_rules = 0;
  /// The logic version as the stock rows were filled.
  std::int32_t stock_logic = 0;
  /// The session player whose teams are local.
  std::uint32_t local_player = 0;
  // Version flags that set-up derives, in their order.
  std::uint8_t rules_68 = 0;
  /// Team standings count health eightfold.
  std::uint8_t eightfold_standing = 0;
  /// Weapon rain and its sister event post an empty board line.
  std::uint8_t effect_lines = 0;
  std::uint8_t variant_3_rules = 0;
  /// Board texts whose name starts with '!' keep their own text.
  std::uint8_t plain_texts = 0;
  std::uint8_t weapon59_super = 0;
  std::array<std::uint8_t, kPlayerCount> version_57_72{};
  std::uint8_t host_teamless = 0;
  std::int8_t mode_33 = 0;  ///< -1, 0 or 1
  std::uint8_t rules_109 = 0;
  std::uint8_t rules_104 = 0;
  /// One of the two Super Sheep rows is withheld at round start.
  std::uint8_t single_super_sheep = 0;
  std::uint8_t still_gas = 0;
  std::uint8_t rules_369 = 0;
  std::uint8_t no_control_hold = 0;
  /// 0 to 8: the language of the round's board-text table.
  std::uint8_t language = 0;
  std::uint8_t second_language = 0;
  /// Per team: 1 when it speaks with the "Russian" speech bank (set by
  /// match loading).
  std::array<std::uint8_t, 6> team_speech{};
  std::array<std::uint8_t, kPlayerCount> old_player_mark{};
  /// A short round does not count.
  std::uint8_t short_round_rule = 0;
  std::uint8_t result_layout = 0;  ///< 0 to 8
  std::int32_t mode_33_value = 0;
  /// Each player record's game version, as set-up reads it from the request.
  std::array<std::int32_t, kPlayerCount> player_game_versions{};
  FrameBlock frame_block;
  HandleRegistry handles;
  /// Bag 8 is drawn from; bag 9 keeps what was drawn until 8 is refilled.
  std::array<ShuffleBag, 10> bags{};
  // The rest of the random block.
  std::int32_t crate_sheep_option = 0;
  std::int32_t god_mode = 0;
  std::int32_t fall_mark = 0;
  std::array<std::int32_t, 3> random_cleared{};
  std::uint32_t main_random = 0;
  std::uint32_t second_random = 0;
  std::int32_t outcome = 0;
  /// The standings' team bars (16.16 fractions of max_team_health), team t
  /// at t - 1: the shown bars, then their targets.
  std::array<std::int32_t, 12> random_tail{};
  TeamRegion teams;
  std::array<std::uint8_t, 24> weapon_drop_flags{};
  WorldWater world_water;
  /// settle_speed, gravity_settle and rest_limit, 16.16 each.
  std::array<std::uint8_t, 12> world_settling{};
  IdList entities;
  std::array<IdList, kLayerCount> layers{};
  ObjectTree objects;
  std::uint32_t frame_time_scale = 0;
  std::array<TrackedPair, kTrackedCount> tracked{};
  std::uint8_t tracking = 0;
  LandBitmap land_bitmap;
  LandBitmap solid_bitmap;
  /// Left, top, right and bottom border lines: the rectangle (whole
  /// pixels, right and bottom exclusive) inside which land is cut.
  std::array<std::uint32_t, 4> border_lines{};
  std::uint8_t bitmap_flag = 0;
  PlaceList places;
  std::int32_t land_change_used = 0;
  std::uint8_t land_change_armed = 0;
  std::uint8_t land_change_over = 0;
  /// While non-zero (an earthquake or a weapon rain runs) no camera reason
  /// box changes.
  std::int32_t camera_hold = 0;
  /// The earthquake's shake, 16.16; 0 while none runs.
  std::int32_t quake_strength = 0;
  /// The team whose earthquake it is; 0 none.
  std::int32_t quake_team = 0;
  /// The slots of the mine list (status.mine_ids), set-up's kMineSlots:
  /// the settings give it, but not at a byte this program knows.
  std::int32_t mine_limit = 0;
  /// The slots of the fire list (status.fire_ids), set-up's kFireSlots; the
  /// mines' dud switch; the life a steady fire loses by burning (times its
  /// decay, set-up's kFireBurnCost) and at a change of turns (set-up's
  /// kFireTurnCost). Like mine_limit, settings at bytes this program does
  /// not know; a state not made by set-up has 0 of each.
  std::int32_t fire_limit = 0;
  std::uint8_t mine_duds = 0;
  std::int32_t fire_burn_cost = 0;
  std::int32_t fire_turn_cost = 0;
  // Switches of the shots that the settings give, but not at a byte this
  // program knows: set-up leaves them at 0, so bouncing shots take the
  // settings' friction, shots never rest, and explosions move only the shots
  // that the wind moves.
  std::uint8_t friction_override = 0;
  std::int32_t friction_percent = 0;
  std::uint8_t shots_may_rest = 0;
  std::uint8_t blasts_move_all_shots = 0;
  // Crate switches that the settings and the session values give, but not
  // at a place this program knows: set-up leaves them at 0, so crates keep
  // their mark word and a taken crate sounds the team's speech line alone.
  std::uint8_t crate_mark = 0;
  std::array<std::uint8_t, 6> crate_sound_mode{};
  StatusBlock status;
  StepOptions step_options;
  /// Each text once; the texts are string literals of the program.
  std::vector<std::string_view> fidelity_notes;
  /// Each code once: 0 strikes, 1 a worm weapon action, 2 projectiles.
  std::vector<std::uint8_t> quirk_codes;

  // The three generators; each draw returns the new 32-bit state.
  /// (state + frame counter) x 1664525 + 1013904223.
  std::uint32_t draw_main_random();
  /// state x 1664525 + 1013904223.
  std::uint32_t draw_second_random();
  /// state x 1664525 + 1013904223, on the status block's generator.
  std::uint32_t draw_placement_random();

  /// The words of world_settling.
  std::int32_t settle_speed() const;
  std::int32_t rest_limit() const;

  /// Team t (1 to 6) and its worm w (1 to 8); other numbers throw
  /// std::out_of_range.
  TeamRecord& team(std::int32_t t);
  const TeamRecord& team(std::int32_t t) const;
  WormRecord& worm(std::int32_t t, std::int32_t w);
  const WormRecord& worm(std::int32_t t, std::int32_t w) const;
  /// The alliance word of team t, which indexes its stock row: team 0 reads
  /// the team region's second header word, and any t outside 0 to 5 reads
  /// team 6's.
  std::int32_t stock_row(std::int32_t t) const;
  /// The stock row of stock_row(t); a row outside 0 to 5 throws
  /// std::out_of_range.
  WeaponStock& stock(std::int32_t t);
  const WeaponStock& stock(std::int32_t t) const;
  /// Team t's ammo of a weapon (0 to 70; others throw std::out_of_range):
  /// 0 while the weapon's delay is running, unless the delay gate is set and
  /// either `stock_logic` is below 484 or the weapon is 40; 0 for weapon 59
  /// from `stock_logic` -2 on while the team has at most one living worm;
  /// otherwise the row's count (negative: unlimited).
  std::int32_t ammo(std::int32_t t, std::int32_t weapon) const;

  /// Sets team t's `active` (the worm in play, 0 none) and keeps the status
  /// block's active-team counters when it goes from 0 to non-zero or back.
  void set_team_active(std::int32_t t, std::int32_t value);
  /// Each of the two lose-control timers becomes n unless it is already
  /// below -n; returns -n.
  std::int32_t set_lose_control_timer(std::int32_t n);
  /// Whether the settings shield the sides of teams a and b from each
  /// other's mines: false when either is 0; else the collision rule of
  /// one alliance (ally) or of two (enemy) is above 2.
  bool side_blocks(std::int32_t a, std::int32_t b) const;
  /// Whether the weapon may come in a crate for team t: false when its ammo
  /// is negative (unlimited); else its delay is 0, or 1 while with_drop_flag
  /// is set and the alliance's weapon drop flag is set. A weapon outside
  /// 0..70 throws std::out_of_range.
  bool weapon_droppable(std::int32_t t, std::int32_t weapon, bool with_drop_flag) const;
  /// The 32-bit word at byte `at` of worm record (t, w), the numbers not
  /// checked: read only when its four bytes lie inside the shuffle bags or
  /// the team region, else noted and 0.
  std::int32_t read_worm_word(std::int32_t t, std::int32_t w, std::int64_t at);
  /// A team among the first min(team count, 6), not out, has one of its
  /// first worm-count worms (clamped 0..8) in state 100 (being placed).
  bool placing_worms() const;
  /// Worm (t, w)'s state is 128, 129, 130, 131, 133 or 137.
  bool worm_in_use_state(std::int32_t t, std::int32_t w) const;
  /// The rules changed the land's rectangle [x0, x1) x [y0, y1) (whole
  /// pixels): while the budget is armed and not over, its cost is counted,
  /// and the budget is over once the count passes 0x60000.
  void note_land_change(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);
  /// Cuts the round crater of an explosion size at whole pixel (x, y),
  /// inside the border lines:
  /// radius 6 to 100 for sizes up to 100, above that min(size, 200) (100
  /// below logic version 6); nothing while the land takes no cuts.
  void cut_crater(std::int32_t size, std::int32_t x, std::int32_t y);
  /// Cuts cut shape `index` (0 to 15) with its origin at whole pixel (x, y);
  /// false for an absent shape (noted) or while the land takes no cuts.
  bool cut_shape(std::int32_t index, std::int32_t x, std::int32_t y);
  /// The lose-control timer may be held: the session byte no_control_hold
  /// is 0.
  bool holds_control() const { return no_control_hold == 0; }
  /// Unless a sync replay runs: sync_ready = 1, sync_snapshot_taken = 0.
  void mark_sync_ready();
  /// One draw of shuffle bag pair p (bags 2p, the values left, and 2p + 1,
  /// the values drawn): the value left at (v as u16) mod the count left
  /// moves to the drawn bag and the last value left takes its place; an
  /// emptied bag is refilled with the drawn values in order. None, noted,
  /// for a pair past the bags, an empty bag or a count out of range.
  std::optional<std::int32_t> bag_draw(std::int32_t pair, std::uint32_t v);

  /// Worm w of team t, or null unless 1 <= t <= 6 and 1 <= w <= 8.
  WormRecord* find_worm(std::int32_t t, std::int32_t w);
  /// More than one of the team's first worm-count worms (count clamped to
  /// 0..8) has health above 0.
  bool two_worms_alive(std::int32_t t) const;
  /// One of the settings' first min(team count, 6) team entries has this
  /// session player and this alliance.
  bool player_in_alliance(std::int32_t player, std::int32_t alliance) const;
  /// The last live object tagged as worm w of team t, or 0.
  ObjectId worm_object(std::int32_t t, std::int32_t w) const;
  /// That object's Worm body: std::out_of_range when there is none,
  /// std::bad_variant_access when the node is not a worm.
  Worm& worm_body(std::int32_t t, std::int32_t w);

  /// The camera reason of a flying object at (x, y): 10 when its kind marks
  /// it as followed, else 5 inside the map's limits and 8 outside them.
  void follow_flyer(std::int32_t x, std::int32_t y, bool followed);

  /// No board line is queued.
  bool board_empty() const { return status.board.head == status.board.tail; }
  /// Queues a board line of this colour; with drop set the queued lines are
  /// dropped first. A full ring drops the new line.
  BoardSlot reserve_board_line(std::int32_t colour, bool drop);

  // The engine's session calls (players 0 to 12; others are ignored or
  // noted as each says).
  /// A player's session state code s (0 and 9 are never stored).
  void note_player_state(std::int32_t player, std::int32_t state);
  /// A player quit for a reason (-1, 0, 1, 2 or 4 act).
  void note_player_quit(std::int32_t player, std::int32_t reason);
  /// The player's leave is noted; negative players are ignored.
  void mark_player_left(std::int32_t player);
  /// The player that a message of this kind names in the top byte of its
  /// packed value, when the session (from version 12) and that player's
  /// reference player say it may quit.
  std::optional<std::int32_t> player_of_message(std::uint32_t value, std::int32_t kind);
  /// As player_of_message, for every session version.
  std::optional<std::int32_t> player_of_message_always(std::uint32_t value, std::int32_t kind);

  friend bool operator==(const MatchState&, const MatchState&) = default;
};

/// The Entity of a live or dead node of a moving kind; null for a missing
/// id and for kinds without one.
Entity* entity_of(MatchState& state, ObjectId id);
const Entity* entity_of(const MatchState& state, ObjectId id);

/// Appends the text unless an equal text is already noted.
void note_fidelity(std::vector<std::string_view>& notes, std::string_view text);
/// Appends the quirk code unless it is already there.
void note_quirk(std::vector<std::uint8_t>& codes, std::uint8_t code);

/// The y in pixels below which objects are lost, for a water line (pixels):
/// 160 pixels under the line but no higher than 768 pixels under the top
/// limit (16.16), and from logic version 287 kept within 16 bits.
std::int32_t deep_limit_under(std::int32_t water_level, std::int32_t top_limit, std::int32_t logic_version);

}  // namespace pvr::sim
