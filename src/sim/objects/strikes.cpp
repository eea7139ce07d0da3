/// @file strikes.cpp Strikes from the sky: the carrier's flight, its drops and the fall that sets its reach.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <variant>

#include "sim/core/camera.h"
#include "sim/objects/entities.h"
#include "sim/objects/mines.h"
#include "sim/objects/projectiles.h"
#include "sim/objects/weapon_kinds.h"
#include "sim/objects/weapon_seams.h"

namespace pvr::sim {

namespace {

constexpr std::int32_t kStrikeOne = 0x10000;
/// Where the strike words begin in a weapon entry.
constexpr std::size_t kStrikeSpecWord = 13;
/// The strike word holding a dropped shot's first-stage wind.
constexpr std::size_t kDropWindWord = 23;

std::int32_t strike_add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t strike_mul(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
std::int32_t strike_shl(std::int32_t a, int n) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) << n);
}

/// The least x >= 0 with l <= (a * x) mod m <= r, for 0 <= l <= r < m and
/// 0 <= a < m, or none. Each level swaps (a, m) for (m mod a, a), as
/// Euclid's algorithm does, so the depth is logarithmic in m.
std::optional<std::uint64_t> least_multiple_in(std::uint64_t a, std::uint64_t m, std::uint64_t l, std::uint64_t r) {
  if (l == 0) return 0;
  if (a == 0) return std::nullopt;
  const std::uint64_t x = (l + a - 1) / a;
  if (a * x <= r) return x;
  // No multiple of a lies in [l, r] without wrapping: find the fewest
  // wraps y for which one lies in [l + m y, r + m y].
  const std::optional<std::uint64_t> y = least_multiple_in(m % a, a, a - r % a, a - l % a);
  if (!y) return std::nullopt;
  return (l + m * *y + a - 1) / a;
}

/// The frame of the fall at which h (biased to unsigned order) first
/// reaches the target, among the frames k0 + 2^17 j, j >= 1, as the
/// fall repeats with period 2^(16 - t) in j (see strike_fall_travel).
std::optional<std::uint64_t> first_lap_hit(std::uint32_t h0, std::uint32_t step, int t, std::uint32_t target) {
  const int shift = 16 + t;
  const std::uint64_t period = std::uint64_t{1} << (16 - t);
  const std::uint32_t low_mask = (std::uint32_t{1} << shift) - 1;
  const std::uint64_t q = h0 >> shift;
  const std::uint64_t a = (step >> shift) % period;
  const std::uint64_t threshold = (target >> shift) + ((h0 & low_mask) >= (target & low_mask) ? 0 : 1);
  if (threshold >= period || q >= threshold) return std::nullopt;
  // (q + a j) mod period must lie in [threshold, period - 1].
  return least_multiple_in(a, period, threshold - q, period - 1 - q);
}

Strike& strike_of(ObjectRef self) { return std::get<Strike>(self.node().body); }

void start_strike(ObjectRef self) {
  MatchState& state = self.state();
  Strike& s = strike_of(self);
  const StrikeSpec& spec = s.spec;
  const ShotLaunch& launch = s.launch;
  s.x = strike_add(launch.target_x, -strike_shl(launch.vx, 10));
  s.y = kStrikeHeight;
  s.reach = strike_shl(strike_mul(spec.spacing, spec.drops), 16) / 2;
  const std::int32_t least_reach = strike_shl(strike_mul(4, spec.spacing) / 3, 16);
  if (spec.drop_kind == 2 && spec.drop_record[kDropWindWord - 7] != 0) {
    s.reach = least_reach;
  } else {
    std::int32_t travel = 0;
    if (launch.target_y > kStrikeHeight) {
      const std::optional<std::int32_t> fall =
          strike_fall_travel(state.world_water.gravity, strike_shl(spec.drop_speed, 16) / 25, launch.target_y);
      if (!fall) {
        note_quirk(state.quirk_codes, 0);
        kill_object(state, self.id());
        return;
      }
      travel = *fall;
    }
    s.reach = std::max(strike_add(s.reach, travel), least_reach);
  }
  if (spec.sound != 0) {
    const EventPlace place = spec.sound == 52
                                 ? EventPlace{.kind = EventPlace::kObject, .x = s.x, .y = s.y, .object = self.id()}
                                 : EventPlace{};
    self.context().emit(events::SoundPlay{SoundRef::effect(static_cast<std::uint16_t>(spec.sound)), 8, kStrikeOne,
                                          kStrikeOne, place});
  }
  state.set_lose_control_timer(12);
  if (spec.carrier != 0) return;
  const std::int32_t drops = spec.drops;
  const std::int32_t half_row = strike_shl(strike_mul(spec.spacing, drops), 16) / 2;
  for (std::int32_t i = 0; i < drops; ++i) {
    Strike& now = strike_of(self);
    now.x = strike_add(strike_add(launch.target_x, -half_row), strike_shl(strike_mul(spec.spacing, i), 16));
    release_drop(now, self);
  }
  kill_object(state, self.id());
}

void strike_frame(Strike& body, ObjectRef self) {
  MatchState& state = self.state();
  if (body.releasing == 0) {
    const std::int64_t off = static_cast<std::int64_t>(strike_add(body.x, -body.launch.target_x));
    if (std::abs(off) <= body.reach) body.releasing = 1;
    camera_reason(state, body.x, body.y, 7);
  }
  if (body.releasing == 1) {
    if (body.spec.drops > 0) {
      release_drop(body, self);
      Strike& s = strike_of(self);
      s.spec.drops -= 1;
    } else {
      const Strike& s = strike_of(self);
      const std::int64_t far_right = static_cast<std::int64_t>(state.land.width) * kStrikeOne + 1024 * kStrikeOne;
      if ((s.launch.vx < 0 && s.x < -1024 * kStrikeOne) || (s.launch.vx > 0 && s.x > far_right)) {
        if (state.holds_control()) state.set_lose_control_timer(12);
        kill_object(state, self.id());
        return;
      }
    }
  }
  Strike& s = strike_of(self);
  s.phase = strike_add(s.phase, 0x4000);
  s.x = strike_add(s.x, strike_mul(s.launch.vx, s.spec.spacing));
  state.set_lose_control_timer(12);
}

}  // namespace

std::optional<std::int32_t> strike_fall_travel(std::int32_t gravity, std::int32_t d, std::int32_t target_y) {
  // The outside game steps v += G, s += d, h += v from h = -208.0 until
  // h >= target_y, at most 2^(33 - t) times. After k steps h is
  // h0 + G k (k + 1) / 2 (mod 2^32). Steps up to 2^17 are taken one by
  // one. Beyond them, for k = k0 + 2^17 j the square term G 2^33 j^2 / 2
  // vanishes mod 2^32, so along each residue k0 the height grows by the
  // constant G 2^16 (2 k0 + 1) per lap, and the first lap that reaches
  // the target is the least solution of a linear congruence.
  const auto g = static_cast<std::uint32_t>(gravity);
  const int t = g == 0 ? 32 : std::countr_zero(g);
  const std::uint64_t bound = std::uint64_t{1} << (33 - t);
  constexpr std::uint64_t kStepped = std::uint64_t{1} << 17;
  const auto h_start = static_cast<std::uint32_t>(kStrikeHeight);
  const auto travel = [d](std::uint64_t k) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(k) * static_cast<std::uint32_t>(d));
  };
  const std::uint64_t stepped = bound <= kStepped ? bound : kStepped - 1;
  std::uint32_t v = 0;
  std::uint32_t h = h_start;
  for (std::uint64_t k = 1; k <= stepped; ++k) {
    v += g;
    h += v;
    if (static_cast<std::int32_t>(h) >= target_y) return travel(k);
  }
  if (bound <= kStepped) return std::nullopt;
  // Here t < 16: laps j = 1 .. 2^(16 - t) - 1 of each residue k0 < 2^17.
  const std::uint32_t target = static_cast<std::uint32_t>(target_y) ^ 0x80000000u;
  std::optional<std::uint64_t> best;
  v = 0;
  h = h_start;
  for (std::uint64_t k0 = 0; k0 < kStepped; ++k0) {
    if (k0 != 0) {
      v += g;
      h += v;
    }
    if (best && k0 + kStepped >= *best) break;
    const std::uint32_t step = g * 0x10000u * static_cast<std::uint32_t>(2 * k0 + 1);
    if (const std::optional<std::uint64_t> j = first_lap_hit(h ^ 0x80000000u, step, t, target)) {
      const std::uint64_t k = k0 + kStepped * *j;
      if (!best || k < *best) best = k;
    }
  }
  if (!best) return std::nullopt;
  return travel(*best);
}

void launch_strike(ObjectRef self, const WeaponEntry& entry, const ShotLaunch& launch) {
  MatchState& state = self.state();
  const ObjectId launcher = state.objects.find_by_tag(0, kClassObjectListener);
  if (launcher == 0) {
    note_fidelity(state.fidelity_notes, kStrikeNoLauncherNote);
    return;
  }
  std::array<std::int32_t, sizeof(StrikeSpec) / 4> words{};
  std::copy_n(entry.words.begin() + kStrikeSpecWord, words.size(), words.begin());
  Strike body;
  body.spec = std::bit_cast<StrikeSpec>(words);
  body.launch = launch;
  const ObjectId id = state.objects.add_child(launcher, body);
  if (const ObjectTree::Node* node = state.objects.find(id); node != nullptr && node->dead == 0) {
    start_strike(ObjectRef(self.context(), id));
  }
}

void strike_message(Strike& body, const Message& message, ObjectRef self) {
  if (message.type == kinds::kFrameTick) strike_frame(body, self);
}

void release_drop(const Strike& body, ObjectRef self) {
  MatchState& state = self.state();
  const StrikeSpec& spec = body.spec;
  ShotLaunch drop;
  drop.team = body.launch.team;
  drop.worm = body.launch.worm;
  drop.x = body.x;
  drop.y = body.y;
  drop.vx = strike_mul(body.launch.vx, spec.drop_speed) / 25;
  drop.target_x = body.launch.target_x;
  drop.target_y = body.launch.target_y;
  drop.bounce = body.launch.bounce;
  drop.fuse = body.launch.fuse;
  const ObjectId launcher = state.objects.find_by_tag(0, kClassObjectListener);
  if (launcher == 0) {
    note_fidelity(state.fidelity_notes, kStrikeDropNoLauncherNote);
    return;
  }
  switch (spec.drop_kind) {
    case 2: {
      std::array<std::int32_t, sizeof(ShotSpec) / 4> words{};
      std::copy_n(spec.drop_record.begin(), words.size(), words.begin());
      spawn_projectile(self, launcher, std::bit_cast<ShotSpec>(words), drop);
      return;
    }
    case 1:
      make_strike_worm(state, launcher, drop.team, drop.worm, drop.x, drop.y, drop.vx);
      return;
    case 0: {
      std::array<std::int32_t, sizeof(MineSpec) / 4> words{};
      std::copy_n(spec.drop_record.begin(), words.size(), words.begin());
      place_mine(self, launcher, std::bit_cast<MineSpec>(words), drop, false, true);
      return;
    }
    default:
      return;
  }
}

}  // namespace pvr::sim
