/// @file scripted_rounds.h Whole rounds set up as a match sets them up (teams
/// in alliances, mines and drums by the scheme, the Manager's clocks) and
/// played on every object rule by a script of turns: each turn the worm in
/// play takes its plan's weapon, aims, fires and walks. Shared by the
/// end-to-end simulation tests and the frame-step benchmarks.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sim/core/bodies/manager.h"
#include "sim/core/frame_step.h"
#include "sim/core/input_message.h"
#include "sim/core/message_kinds.h"
#include "sim/objects/weapon_kinds.h"
#include "sim/objects/weapons.h"
#include "sim/objects/worm.h"
#include "sim/setup/weapon_table.h"
#include "sim/start/build_objects.h"
#include "support/setup_round_fixture.h"

namespace pvr::test {

/// What the worm in play does in one turn, in frames counted from the turn's
/// first frame with a worm in play.
struct TurnPlan {
  std::uint32_t weapon = 0;
  /// Frames of the up key (negative: the down key) before firing.
  std::int32_t aim = 0;
  /// The target point of a weapon that takes one, whole pixels from the
  /// worm (0, 0: none given).
  std::int32_t target_dx = 0;
  std::int32_t target_dy = 0;
  /// Frames the fire key is held (0: a press and a release).
  std::uint32_t hold = 0;
  /// Frames of walking before the weapon is taken (negative: left).
  std::int32_t walk = 0;
  /// Frames of the left and right keys after firing (a rope's swing), and
  /// the action key at its end.
  std::uint32_t swing = 0;
};

struct ScriptedRoundSpec {
  std::string name;
  std::uint32_t seed = 0x1234;
  std::int32_t width = 960;
  std::int32_t height = 320;
  /// Worms per team; two teams of two unless a round says otherwise (a count
  /// and a value: g++ 12 warns wrongly about a list here at -O1).
  std::vector<std::uint8_t> teams = std::vector<std::uint8_t>(2, 2);
  std::uint8_t alliances = 2;
  std::uint8_t mines_and_drums = 0;
  /// Option 446: 0 mines, 1 drums, else both.
  std::uint8_t object_kind = 2;
  std::uint16_t turn_seconds = 12;
  std::uint16_t round_seconds = 600;
  std::int32_t water_percent = 0;
  /// Pixels between spawn places.
  std::int32_t spawn_step = 37;
  /// Weapon 21's row sets a timed charge down (class 2, launcher 3): its
  /// gas carries poison 5, its blast strength 30.
  bool timed_charge_row = false;
  /// Weapon 51's strike drops worms (drop kind 1) instead of shots.
  bool strike_worm_row = false;
  /// Each worm's health at the start.
  std::uint8_t health = 100;
  /// Crates drop between turns (weapon, health and utility crates, at most
  /// five on the land at once).
  bool crates = false;
  /// Each team's next worm is drawn from its bag (worm selection mode 2).
  bool random_worm_order = false;
  /// Turns the round reaches within its frames.
  std::int32_t turns = 4;
  /// Played in turn order, from the first again after the last.
  std::vector<TurnPlan> plans;
};

// Option positions the rounds set.
inline constexpr std::size_t kScriptTurnTimeOption = 442;
inline constexpr std::size_t kScriptRetreatTimeOption = 438;
inline constexpr std::size_t kScriptRoundTimeOption = 440;
inline constexpr std::size_t kScriptReadyTimeOption = 470;
inline constexpr std::size_t kScriptWeaponCrateOption = 448;
inline constexpr std::size_t kScriptHealthCrateOption = 449;
inline constexpr std::size_t kScriptUtilityCrateOption = 450;
inline constexpr std::size_t kScriptCrateLimitOption = 496;
inline constexpr std::size_t kScriptWormSelectionOption = 429;

/// A floor with hills, a pit and a pillar: every 96 pixels a 24-pixel hill.
inline sim::setup::Level scripted_round_level(const SetupRoundSpec& spec) {
  sim::setup::Level level = setup_round_level(spec);
  const auto set = [&](std::int32_t x, std::int32_t y) {
    level.land.bits[static_cast<std::size_t>(y) * level.land.row_bytes + static_cast<std::size_t>(x) / 8] |=
        static_cast<std::uint8_t>(1u << (x & 7));
  };
  for (std::int32_t x = 0; x < spec.width; ++x) {
    const std::int32_t m = x % 96;
    const std::int32_t rise = (m < 48 ? m : 96 - m) / 2;
    for (std::int32_t y = spec.floor - rise; y < spec.floor; ++y) set(x, y);
  }
  // A pillar a third of the way across, reaching up to 120 pixels above
  // the floor, for ropes and shots to meet.
  for (std::int32_t x = spec.width / 3; x < spec.width / 3 + 12; ++x) {
    for (std::int32_t y = spec.floor - 120; y < spec.floor; ++y) set(x, y);
  }
  return level;
}

/// The shapes of the round's game data: besides the worm's, mine's and
/// drum's collision shapes, a small box for every other collision shape, a
/// square cut shape of each size (20 pixels for shape 0 down to 5 for shape
/// 15), the arrow's stamps, and a timing for every picture: each plays in about ten frames, but
/// those whose phase the worm sets itself (walking, flying and hanging),
/// which do not advance. Without timings a worm's pose never ends, and the
/// weapons that wait for it (strikes, the Dragon Ball, the bow) never fire.
inline sim::setup::LevelShapes scripted_round_shapes() {
  sim::setup::LevelShapes shapes = setup_round_shapes();
  for (auto& shape : shapes.collision) {
    if (!shape) shape = box_shape(6, 6, 3, 5);
  }
  for (std::size_t k = 0; k < shapes.cut.size(); ++k) {
    const auto w = static_cast<std::int32_t>(20 - k);
    shapes.cut[k] = box_shape(w, w, w / 2, w / 2);
  }
  // An 8 x 2 bar for each of the 32 pictures an arrow stamps where it sticks.
  shapes.full_images.assign(32, sim::TargetImage{8, 2, 1, {0xFF, 0xFF}, 1});
  for (std::uint32_t picture = 1; picture < 1024; ++picture) {
    const bool set_by_worm = picture == 137 || picture == 147 || picture == 148 || picture == 149;
    const std::uint32_t rate = set_by_worm ? 0 : 5 << 16;
    const std::size_t at = 16 * picture;
    for (std::size_t k = 0; k < 4; ++k) shapes.sprite_timing[at + k] = static_cast<std::uint8_t>(rate >> (8 * k));
    shapes.sprite_timing[at + 8] = 1;  // one frame
    shapes.sprite_timing[at + 12] = 1;
  }
  return shapes;
}

/// The round these settings describe, with its objects made.
inline sim::MatchState scripted_round(const ScriptedRoundSpec& round) {
  SetupRoundSpec spec;
  spec.seed = round.seed;
  spec.width = round.width;
  spec.height = round.height;
  spec.floor = round.height - 40;
  spec.water_percent = round.water_percent;
  spec.teams = round.teams;
  spec.alliances = round.alliances;
  spec.objects = round.mines_and_drums;
  spec.object_kind = round.object_kind;
  // Spawn places clear of the pillar.
  for (std::int32_t x = 24; x < spec.width - 16; x += round.spawn_step) {
    if (x + 8 < spec.width / 3 || x - 8 > spec.width / 3 + 12) spec.spawns.emplace_back(x, spec.floor - 30);
  }
  const auto u16 = [&](std::size_t at, std::uint16_t v) {
    spec.options.emplace_back(at, static_cast<std::uint8_t>(v));
    spec.options.emplace_back(at + 1, static_cast<std::uint8_t>(v >> 8));
  };
  u16(kScriptTurnTimeOption, round.turn_seconds);
  spec.options.emplace_back(kScriptRetreatTimeOption, 2);
  u16(kScriptRoundTimeOption, round.round_seconds);
  spec.options.emplace_back(kScriptReadyTimeOption, 0);
  spec.options.emplace_back(457, 1);
  for (std::size_t k = 0; k < 4; ++k) spec.options.emplace_back(604 + k, k == 0 ? 1 : 0);
  if (round.random_worm_order) spec.options.emplace_back(kScriptWormSelectionOption, 2);
  if (round.crates) {
    spec.options.emplace_back(kScriptWeaponCrateOption, 40);
    spec.options.emplace_back(kScriptHealthCrateOption, 30);
    spec.options.emplace_back(kScriptUtilityCrateOption, 30);
    u16(kScriptCrateLimitOption, 5);
  }
  sim::setup::SettingsRecord request = setup_round_request(spec);
  for (sim::setup::RequestTeam& team : request.block.teams) {
    for (sim::setup::WormEntry& worm : team.worms) {
      if (worm.health != 0) worm.health = round.health;
    }
  }
  // Every weapon without limit from the first turn; none of the utilities
  // that act by themselves at a turn's start.
  for (sim::setup::AllianceRow& row : request.block.alliance_rows) {
    row.ammo_counts.fill(-1);
    for (std::size_t w = 62; w < row.ammo_counts.size(); ++w) row.ammo_counts[w] = 0;
    row.delays.fill(0);
  }
  auto built = sim::setup::build_match(request, scripted_round_level(spec), scripted_round_shapes(), {0, 1});
  sim::setup::init_world(*built);
  (void)sim::setup::build_objects(*built);
  sim::MatchState state = std::move(built->state);
  if (round.timed_charge_row) {
    sim::WeaponEntry& row = state.weapons[21];
    row.words[sim::weapon_words::kClass] = 2;
    row.words[sim::weapon_words::kLauncher] = 3;
    row.words[15] = 0;
    row.words[16] = 0;
    row.words[17] = 5;
    row.words[18] = 30;
  }
  if (round.strike_worm_row) state.weapons[51].words[19] = 1;
  return state;
}

/// Plays the plans turn by turn: it watches the root's Manager for the start
/// of each turn and gives the inputs of the plan for the frame of the turn.
class TurnScript {
 public:
  explicit TurnScript(std::vector<TurnPlan> plans) : plans_(std::move(plans)) {}

  /// The inputs of the next step of the state.
  std::vector<sim::InputMessage> inputs(const sim::MatchState& state) {
    std::vector<sim::InputMessage> in;
    const sim::ObjectTree::Node& root = state.objects.at(state.objects.root_id());
    const auto* manager = std::get_if<sim::Manager>(&root.body);
    if (manager == nullptr || plans_.empty()) return in;
    const std::int32_t team = manager->current_team;
    const std::int32_t worm = manager->current_worm;
    if (team == 0 || worm == 0 || manager->turn_ended != 0) {
      in_turn_ = false;
      return in;
    }
    if (!in_turn_ || manager->turn_count != turn_) {
      in_turn_ = true;
      turn_ = manager->turn_count;
      start_ = state.frame_block.frame;
      plan_ = plans_[played_++ % plans_.size()];
    }
    const std::int64_t t = static_cast<std::int64_t>(state.frame_block.frame) - start_;
    const TurnPlan& p = plan_;
    const auto add = [&](std::uint32_t kind, std::vector<std::uint32_t> words = {}) {
      const auto length = static_cast<std::int32_t>(4 * words.size());
      in.push_back(sim::InputMessage{static_cast<std::int32_t>(kind), 0, std::move(words), length});
    };
    const auto u = [](std::int32_t v) { return static_cast<std::uint32_t>(v); };
    // A key names the team whose worm it moves.
    const auto key = [&](std::uint32_t kind) { add(kind, {u(team)}); };
    const std::int64_t walk = p.walk < 0 ? -p.walk : p.walk;
    const std::int64_t select = 20 + walk;
    if (t >= 10 && t < 10 + walk) key(p.walk < 0 ? sim::kinds::kKeyLeft : sim::kinds::kKeyRight);
    if (p.weapon == 0) return in;
    if (t == select) add(sim::kinds::kSelectWeapon, {u(team), u(worm), p.weapon, 1});
    if (t == select + 2 && (p.target_dx != 0 || p.target_dy != 0)) {
      const sim::ObjectId id = state.worm_object(team, worm);
      const sim::ObjectTree::Node* node = id == 0 ? nullptr : state.objects.find(id);
      if (node != nullptr) {
        const sim::Worm& body = std::get<sim::Worm>(node->body);
        const std::int32_t x = std::max(0, (body.entity.x >> 16) + p.target_dx);
        const std::int32_t y = std::max(0, (body.entity.y >> 16) + p.target_dy);
        add(sim::kinds::kTakeTarget, {u(team), u(worm), u(x) | (u(y) << 16), 1, 1});
      }
    }
    const std::int64_t aim = p.aim < 0 ? -p.aim : p.aim;
    if (t >= select + 5 && t < select + 5 + aim) key(p.aim < 0 ? sim::kinds::kKeyDown : sim::kinds::kKeyUp);
    const std::int64_t fire = select + 8 + aim;
    if (t == fire) key(sim::kinds::kKeyFire);
    if (t == fire + 1 + p.hold) key(sim::kinds::kKeyFireRelease);
    const std::int64_t swing_from = fire + 20 + p.hold;
    if (p.swing != 0 && t >= swing_from && t < swing_from + p.swing) {
      key(((t - swing_from) / 40) % 2 == 0 ? sim::kinds::kKeyRight : sim::kinds::kKeyLeft);
    }
    if (p.swing != 0 && t == swing_from + p.swing) key(sim::kinds::kKeyAction);
    return in;
  }

 private:
  std::vector<TurnPlan> plans_;
  TurnPlan plan_;
  std::size_t played_ = 0;
  bool in_turn_ = false;
  std::int32_t turn_ = 0;
  std::int64_t start_ = 0;
};

/// The rounds of the end-to-end suite: between them every object kind and
/// a weapon of every class.
inline std::vector<ScriptedRoundSpec> e2e_rounds() {
  std::vector<ScriptedRoundSpec> rounds;
  {
    ScriptedRoundSpec r;
    r.name = "shots";
    r.seed = 0x5107;
    r.turn_seconds = 5;
    r.plans = {{.weapon = 1, .aim = 10, .hold = 20}, {.weapon = 3, .aim = 20, .hold = 15},
               {.weapon = 4, .aim = 5, .hold = 15}, {.weapon = 6, .aim = 15, .hold = 10},
               {.weapon = 7, .aim = 10, .hold = 10}, {.weapon = 8, .hold = 10},
               {.weapon = 15, .aim = 20, .hold = 12}, {.weapon = 2, .target_dx = 150, .target_dy = 0, .hold = 20}};
    rounds.push_back(r);
  }
  {
    ScriptedRoundSpec r;
    r.name = "strikes";
    r.seed = 0x57F1;
    r.turn_seconds = 5;
    r.teams = {2, 2, 1};
    r.alliances = 3;
    r.health = 40;
    r.crates = true;
    r.strike_worm_row = true;
    r.plans = {{.weapon = 27, .target_dx = 120}, {.weapon = 51, .target_dx = 70}, {.weapon = 28, .target_dx = -100},
               {.weapon = 29, .target_dx = 90},  {.weapon = 30, .target_dx = -120}, {.weapon = 31, .target_dx = 60},
               {.weapon = 46, .target_dx = 100}, {.weapon = 50, .target_dx = -80}, {.weapon = 54, .target_dx = 110}};
    rounds.push_back(r);
  }
  {
    ScriptedRoundSpec r;
    r.name = "hazards";
    r.seed = 0x4A2D;
    r.turn_seconds = 5;
    r.mines_and_drums = 8;
    r.plans = {{.weapon = 42, .aim = 10, .hold = 15}, {.weapon = 43, .aim = 5, .hold = 15},
               {.weapon = 44, .aim = 10, .hold = 15}, {.weapon = 11, .hold = 10}, {.weapon = 12, .aim = 8, .hold = 10},
               {.weapon = 13, .hold = 10}, {.weapon = 15, .aim = 4, .hold = 12}};
    rounds.push_back(r);
  }
  {
    ScriptedRoundSpec r;
    r.name = "charges";
    r.seed = 0xC4A6;
    r.timed_charge_row = true;
    r.turns = 4;
    r.turn_seconds = 5;
    r.plans = {{.weapon = 22, .walk = -15}, {.weapon = 23, .hold = 5}, {.weapon = 24, .hold = 5},
               {.weapon = 47, .hold = 10}, {.weapon = 21, .walk = 20}};
    rounds.push_back(r);
  }
  {
    ScriptedRoundSpec r;
    r.name = "actions";
    r.seed = 0xAC71;
    r.turn_seconds = 5;
    r.teams = {3, 3};
    r.plans = {{.weapon = 16}, {.weapon = 17, .walk = 10}, {.weapon = 19}, {.weapon = 20}, {.weapon = 32},
               {.weapon = 33}, {.weapon = 35}, {.weapon = 9}, {.weapon = 10}, {.weapon = 55}, {.weapon = 56},
               {.weapon = 61, .hold = 10}, {.weapon = 18}, {.weapon = 37, .aim = 20, .swing = 100},
               {.weapon = 14, .aim = 3, .hold = 30}};
    rounds.push_back(r);
  }
  return rounds;
}

/// The busy round of the frame-step benchmarks: six teams of eight worms on
/// a 1920 x 696 land among 8 mines and 8 oil drums, shooting, setting fires
/// and swinging on ropes.
inline ScriptedRoundSpec busy_round() {
  ScriptedRoundSpec r;
  r.name = "busy";
  r.seed = 0xB057;
  r.width = 1920;
  r.height = 696;
  r.spawn_step = 24;
  r.teams.assign(6, 8);
  r.alliances = 6;
  r.mines_and_drums = 16;
  r.turn_seconds = 5;
  r.plans = {{.weapon = 3, .aim = 20, .hold = 15}, {.weapon = 37, .aim = 20, .swing = 120},
             {.weapon = 42, .aim = 10, .hold = 15}, {.weapon = 4, .aim = 5, .hold = 15},
             {.weapon = 37, .aim = 30, .swing = 80}, {.weapon = 1, .aim = 10, .hold = 20}};
  return r;
}

/// One frame of the script on every object rule.
inline void step_scripted(sim::MatchState& state, TurnScript& script, sim::MatchObserver* observer = nullptr) {
  const std::vector<sim::InputMessage> in = script.inputs(state);
  sim::step_frame(state, in, sim::StepOptions{}, observer, &sim::object_rules());
}

}  // namespace pvr::test
