/// @file round_effects.cpp The round-wide step, in its order: the water
/// rise, the weapon rain, the earthquake and the flash, and the Scales of
/// Justice. Divisions truncate toward zero; arithmetic wraps at 32 bits.
#include "sim/core/round_effects.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "sim/core/board.h"
#include "sim/core/match_state.h"

namespace pvr::sim {

namespace {

constexpr std::string_view kQuakeLengthNote = "a division WA.exe faults on (the earthquake's length)";
constexpr std::string_view kFlashLengthNote = "a division WA.exe faults on (the flash's length)";
constexpr std::string_view kWaterLengthNote = "a division WA.exe faults on (the water's rise)";
constexpr std::string_view kNoAllianceNote =
    "a division WA.exe faults on (the Scales of Justice with no living alliance)";

/// How far a level moves in one frame.
constexpr std::int32_t kLevelStep = 3276;
/// The lose-control timers' value while an effect runs.
constexpr std::int32_t kEffectHold = 12;

/// An eased level (the earthquake's or the flash's): its words in the
/// Manager, the two observer channels and the note for a length of 0.
struct EffectLevel {
  std::int32_t& progress;
  std::int32_t& target;
  std::int32_t& level;
  std::int32_t seconds;
  std::int32_t channel_a;
  std::int32_t channel_b;
  std::string_view length_note;
};

/// Steps a running effect's progress by one frame of its s x 50 frames;
/// false (noted) for a length of 0. The progress ends at -1.
bool advance_progress(MatchState& state, std::int32_t& progress, std::int32_t seconds, std::string_view note) {
  const std::int32_t frames = seconds * 50;
  if (frames == 0) {
    note_fidelity(state.fidelity_notes, note);
    return false;
  }
  progress += 0x10000 / frames;
  if (progress >= 0x10000) progress = -1;
  return true;
}

/// The level rule; true when the level was updated and told.
bool step_effect_level(ObjectRef self, const EffectLevel& effect) {
  MatchState& state = self.state();
  if (effect.progress < 0) {
    effect.target = 0;
  } else {
    state.set_lose_control_timer(kEffectHold);
    const std::int32_t p = effect.progress;
    // A triangle over the effect's length that peaks at 1.2 in its middle.
    effect.target = (p < 0x8000 ? 2 * p : 0x20000 - 2 * p) + 0x3333;
    if (!advance_progress(state, effect.progress, effect.seconds, effect.length_note)) return false;
  }
  std::int32_t& v = effect.level;
  if (v < effect.target) {
    if (v + kLevelStep <= effect.target) v += kLevelStep;
  } else if (v > effect.target) {
    v -= kLevelStep;
  }
  v = std::clamp(v, 0, 0x10000);
  self.tell_effect_level(v, effect.channel_a, effect.channel_b);
  return true;
}

void step_earthquake(Manager& body, ObjectRef self) {
  if (step_effect_level(self, {body.quake_progress, body.quake_target, body.quake_level, body.quake_seconds, 1, 2,
                               kQuakeLengthNote})) {
    self.state().quake_strength = static_cast<std::int32_t>(static_cast<std::uint32_t>(body.quake_level) << 3);
  }
}

void step_flash(Manager& body, ObjectRef self) {
  step_effect_level(self, {body.flash_progress, body.flash_target, body.flash_level, body.flash_seconds, 3, 4,
                           kFlashLengthNote});
}

/// Clears row y of the land bitmap over its width: nothing outside the rows,
/// the row's bytes or the vector.
void clear_land_row(LandBitmap& bitmap, std::int32_t y) {
  if (y < 0 || static_cast<std::uint32_t>(y) >= bitmap.height) return;
  const std::uint64_t start = static_cast<std::uint64_t>(y) * bitmap.row_bytes;
  for (std::uint32_t x = 0; x < bitmap.width; x += 8) {
    const std::uint64_t column = x / 8;
    const std::uint64_t at = start + column;
    if (column >= bitmap.row_bytes || at >= bitmap.bits.size()) return;
    const std::uint32_t pixels = std::min<std::uint32_t>(8, bitmap.width - x);
    const auto keep = static_cast<std::uint8_t>(pixels == 8 ? 0 : 0xFF << pixels);
    bitmap.bits[at] = static_cast<std::uint8_t>(bitmap.bits[at] & keep);
  }
}

/// The health of team index t's (0 to 5) first min(max(worm count, 0), 8)
/// worms; 0 for a team that is out.
std::int32_t scales_team_health(const TeamRecord& team) {
  if (team.out != 0) return 0;
  std::int32_t health = 0;
  for (std::int32_t w = 0; w < std::clamp(team.worm_count, 0, 8); ++w) {
    health += team.worms[static_cast<std::size_t>(w)].health();
  }
  return health;
}

/// Shares `share` over the team's living worms, telling each loss: each gets
/// share / living, and the remainder is spread by a running count that adds
/// it at every living worm and gives that worm one more whenever the count
/// reaches the number living (the count then keeps what is left over).
void share_over_worms(ObjectRef self, std::int32_t team_number, TeamRecord& team, std::int32_t share,
                      std::int32_t spare) {
  const std::int32_t count = std::clamp(team.worm_count, 0, 8);
  std::int32_t living = 0;
  for (std::int32_t w = 0; w < count; ++w) {
    if (team.worms[static_cast<std::size_t>(w)].health() > 0) ++living;
  }
  if (living == 0) return;
  const std::int32_t each = share / living;
  const std::int32_t rest = share % living;
  std::int32_t carried = 0;
  for (std::int32_t w = 0; w < count; ++w) {
    WormRecord& worm = team.worms[static_cast<std::size_t>(w)];
    const std::int32_t old = worm.health();
    if (old <= 0) continue;
    carried += rest;
    std::int32_t health = each;
    if (carried >= living) {
      health = each + 1;
      carried %= living;
    }
    worm.health() = health;
    if (health < old) {
      const std::int32_t loss = old - health;
      self.context().emit(events::HealthShown{team_number, w + 1, loss, 1});
      std::array<std::uint32_t, kRootPayloadWords> buffer{};
      buffer[0] = static_cast<std::uint32_t>(team_number);
      buffer[1] = static_cast<std::uint32_t>(w + 1);
      buffer[2] = static_cast<std::uint32_t>(loss);
      buffer[3] = 1;
      Message message;
      message.type = kinds::kHealthLost;
      message.sender = self.id();
      message.payload = buffer;
      message.length = static_cast<std::int32_t>(kRootPayloadWords * 4);
      message.spare = spare;
      const ObjectId manager = self.tree().find_by_tag(0, kClassManager);
      if (manager != 0) self.context().deliver_message(manager, message);
    }
  }
}

}  // namespace

void Manager::step_effects(Manager& body, ObjectRef self) {
  step_standings(body, self);
  step_water_rise(body, self.state());
  step_weapon_rain(body, self);
  step_earthquake(body, self);
  step_board(body, self.state());
  step_flash(body, self);
}

void Manager::step_water_rise(Manager& body, MatchState& state) {
  if (body.water_progress < 0) return;
  // The line of this frame in whole pixels: the 16.16 rise times the 16.16
  // progress, as a 64-bit product.
  const auto moved =
      static_cast<std::int32_t>((static_cast<std::int64_t>(body.water_to - body.water_from) * body.water_progress) >> 16);
  const std::int32_t line = (body.water_from + moved) >> 16;
  std::int32_t& level = state.frame_block.water_level;
  while (level > line) {
    level -= 1;
    state.note_land_change(0, level, static_cast<std::int32_t>(state.land_bitmap.width), level + 1);
    clear_land_row(state.land_bitmap, level);
  }
  state.world_water.water_line = level;
  state.frame_block.deep_limit = deep_limit_under(level, state.land.top_limit, state.settings.logic_version());
  if (!advance_progress(state, body.water_progress, body.water_seconds, kWaterLengthNote)) return;
  state.set_lose_control_timer(kEffectHold);
}

void Manager::step_weapon_rain(Manager& body, ObjectRef self) {
  if (const KindRules* rules = self.context().rules; rules != nullptr && rules->weapon_rain != nullptr) {
    rules->weapon_rain(body, self);
  }
}

void apply_scales_of_justice(ObjectRef root) {
  MatchState& state = root.state();
  const MatchSettings& settings = state.settings;
  const std::int32_t logic = settings.logic_version();
  const std::size_t teams = std::min<std::size_t>(settings.team_count(), 6);
  std::array<std::int32_t, 6> health{};
  // Alliance bytes run to 255: the living-team counts keep a slot for each.
  std::array<std::int32_t, 256> living{};
  std::int32_t total = 0;
  std::int32_t alliances = 0;
  for (std::size_t t = 0; t < teams; ++t) {
    health[t] = scales_team_health(state.teams.records[t]);
    if (health[t] <= 0) continue;
    const std::uint8_t a = settings.team_alliance(t);
    if (living[a]++ == 0) ++alliances;
    total += health[t];
  }
  const std::int32_t divisor = logic < 44 ? settings.alliance_count() : alliances;
  if (divisor == 0) {
    note_fidelity(state.fidelity_notes, kNoAllianceNote);
    return;
  }
  const std::int32_t share = total / divisor;
  const std::int32_t visited = logic >= 44 && logic <= 56 ? alliances : settings.alliance_count();
  for (std::int32_t a = 0; a < visited && a < static_cast<std::int32_t>(living.size()); ++a) {
    const std::int32_t c = living[static_cast<std::size_t>(a)];
    if (c <= 0) continue;
    const std::int32_t each = share / c;
    const std::int32_t rest = share % c;
    std::int32_t carried = 0;
    for (std::size_t t = 0; t < teams; ++t) {
      if (health[t] <= 0 || settings.team_alliance(t) != a) continue;
      carried += rest;
      std::int32_t team_share = each;
      if (carried >= c) {
        team_share = each + 1;
        carried %= c;
      }
      share_over_worms(root, static_cast<std::int32_t>(t + 1), state.teams.records[t], team_share, share);
    }
  }
}

}  // namespace pvr::sim
