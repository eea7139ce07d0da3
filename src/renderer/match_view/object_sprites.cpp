/// @file object_sprites.cpp Projectiles, pointers, oil drums, gravestones,
/// mines, the worm's pieces and the view's shake.
#include "renderer/match_view/object_sprites.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "sim/core/fixed_math.h"

namespace pvr::renderer::match_view {

namespace {

// Turns view records into sprite and picture requests on a draw list, working in 16.16 fixed point
// with angles of 0x10000 to the turn. The worm's path runs from draw_worm_sprite into
// choose_worm_sprite, which settles position, phase, aim variant and mirroring before blend flags
// and layer are added. Functions that can meet a zero divisor or a failing text return an error
// code, and requests pushed before the failure stay on the list. Between calls, state lives in
// ViewShake, where hear counts and step consumes, and in the spin that draw_projectile's caller
// keeps.
constexpr std::int32_t kUnit = 0x10000;

// The product is formed in 64 bits, and the shift rounds down rather than towards zero, so a tiny
// negative product gives -1, not 0.
std::int32_t product_16(std::int64_t a, std::int64_t b) { return static_cast<std::int32_t>((a * b) >> 16); }

// False for frames 0 to 24, true for 25 to 49, and so on with a period of 50.
bool odd_blink(std::int32_t frames) { return (frames / 25) % 2 != 0; }

/// (frames x 65536) / 50 in 32-bit arithmetic.
std::int32_t frame_phase(std::int32_t frames) {
  // The shift is done unsigned so that large counts wrap instead of overflowing, but the division
  // is signed. Frame 25 gives 32768, half a unit; from frame 32768 the phase turns negative.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(frames) << 16) / 50;
}

// Masking also brings negative angles into one turn: -0x4000 becomes 0xC000.
std::int32_t angle_16(std::int32_t a) { return a & 0xFFFF; }

/// The base sprites whose up and down variants follow them, as runs.
struct AimRun {
  std::uint32_t from;
  // Inclusive, so a run of a single sprite has from equal to to.
  std::uint32_t to;
  // A step of 3 skips the two variants stored after each base: in the run from 179, sprites 179
  // and 182 match while 180 and 181 do not.
  std::uint32_t step;
};

// Matched against words with no bits above the low 16.
constexpr std::array<AimRun, 16> kAimRuns = {{{137, 137, 1},
                                              {143, 143, 1},
                                              {179, 218, 3},
                                              {226, 238, 3},
                                              {242, 275, 3},
                                              {280, 280, 1},
                                              {284, 284, 1},
                                              {289, 349, 3},
                                              {355, 355, 1},
                                              {358, 358, 1},
                                              {362, 371, 3},
                                              {375, 381, 3},
                                              {385, 475, 3},
                                              {482, 503, 3},
                                              {513, 591, 3},
                                              {685, 694, 3}}};
// Matched against the low 16 bits of words whose upper bits are exactly kSpriteAimSet.
constexpr std::array<AimRun, 17> kAimRunsSet = {{{301, 349, 3},
                                                 {358, 358, 1},
                                                 {362, 362, 1},
                                                 {388, 397, 3},
                                                 {409, 409, 1},
                                                 {412, 412, 1},
                                                 {418, 418, 1},
                                                 {430, 430, 1},
                                                 {436, 448, 3},
                                                 {469, 469, 1},
                                                 {475, 475, 1},
                                                 {482, 482, 1},
                                                 {488, 494, 3},
                                                 {500, 500, 1},
                                                 {503, 503, 1},
                                                 {691, 691, 1},
                                                 {694, 694, 1}}};

// The lower bound is tested first, so the unsigned d - r.from cannot wrap.
bool in_runs(std::span<const AimRun> runs, std::uint32_t d) {
  return std::ranges::any_of(runs, [d](const AimRun& r) { return d >= r.from && d <= r.to && (d - r.from) % r.step == 0; });
}

// A word with other upper bits matches neither table, so flags have to be added after this test,
// not before it.
bool in_aim_set(std::uint32_t d) {
  if (d == (d & 0xFFFF)) return in_runs(kAimRuns, d);
  if ((d & ~0xFFFFu) == kSpriteAimSet) return in_runs(kAimRunsSet, d & 0xFFFF);
  return false;
}

/// The walking offsets of a stride, 16.16.
constexpr std::array<std::int32_t, 15> kStride = {0x8000,  0x10000, 0x18000, 0x20000, 0x38000,
                                                  0x54000, 0x6C000, 0x80000, 0x84000, 0x88000,
                                                  0x8C000, 0x90000, 0x90000, 0x90000, 0x90000};

// Replaces the phase p for states 115, 128, 123 and 124 and hands it back unchanged for the rest.
// The error is 0 for a zero pose_word and 1 when the turning speed does not fit.
std::expected<std::int32_t, std::int32_t> rolling_phase(const WormView& v, std::int32_t p) {
  switch (v.state) {
    case 115:
    case 128: {
      if (v.pose_word == 0) return std::unexpected(0);
      const std::int64_t c = (static_cast<std::int64_t>(v.pose_word) * 411774) >> 16;
      const std::int64_t e = std::llabs(v.vy) / 3;
      // A third of the vertical speed takes over when it exceeds the horizontal speed, so a worm
      // dropping almost straight down still turns.
      const bool took_e = e > std::llabs(v.vx);
      const std::int64_t speed = took_e ? e : v.vx;
      if (c == 0) return std::unexpected(1);
      std::int64_t q = (speed << 16) / c;
      // With q inside 32 bits, its product with a fraction of at most one unit also fits once
      // shifted.
      if (q > std::numeric_limits<std::int32_t>::max() || q < std::numeric_limits<std::int32_t>::min()) {
        return std::unexpected(1);
      }
      // The vertical speed was taken without a sign, so the direction of the turn has to come from
      // vx.
      if (took_e && v.vx < 0) q = -q;
      const std::int32_t a = angle_16(v.angle + product_16(v.fraction, q));
      return a * v.facing;
    }
    case 123:
      // The subtraction follows the wrap, so the result runs from -0xBE00 to 0x41FF.
      return angle_16(-(v.angle * v.facing)) - 0xBE00;
    case 124:
      if (v.logic_version >= 8) return angle_16(v.angle * v.facing) + 0x8600;
      {
        // Under earlier logic versions the angle is held within 0x2000 of upright and that window
        // is stretched to a whole turn. An angle of 0 becomes 0x8000, then 0x2000 above the lower
        // limit, then a phase of 0x8000; the upper limit reaches 0x10000 and wraps to 0.
        const std::int32_t a = std::clamp(angle_16(v.angle - 0x8000), 0x6000, 0xA000);
        return angle_16(((a - 0x6000) * v.facing) << 2);
      }
    default:
      return p;
  }
}

}  // namespace

// Just counts; the amplitude changes in step, so several explosions between two steps add up
// there.
void ViewShake::hear(const sim::Event& event) {
  if (const auto* e = std::get_if<sim::events::ExplosionShown>(&event); e != nullptr && e->message_type == 28) {
    ++pending;
  }
}

void ViewShake::step(const std::optional<Levels>& m) {
  // The count is taken before the check for levels, so explosions heard while there is no Manager
  // are dropped rather than saved up.
  const std::int32_t n = std::exchange(pending, 0);
  if (!m) return;
  // The previous step's word counts too, so explosions still register on the step in which the
  // word falls to 0.
  if (last_word != 0 || m->word != 0) {
    for (std::int32_t i = 0; i < n; ++i) amplitude = std::clamp(amplitude + 8 * kUnit, 0, 32 * kUnit);
  }
  // Each step takes off about a tenth, and at least 1966 so that the sway really ends. A single
  // explosion from rest gives 8 units, 524288, and loses 52424 in the same step, leaving 471864.
  const std::int32_t b = std::max(std::abs(product_16(amplitude, -6553)), 1966);
  amplitude = amplitude > b ? amplitude - b : 0;
  const auto level = [this](std::int32_t last, std::int32_t now, std::int32_t target) {
    // Cuts the leftover sway when a level is about to leave 0 for a target below 3276, or to leave
    // 3276 downwards. It shows when the current level is 0, since the next line otherwise sets the
    // amplitude anew.
    if ((last < target && target < last + 3276 && last == 0) || (last > target && last == 3276)) amplitude = 0;
    if (now != 0) amplitude = 8 * now;
  };
  level(last_quake, m->quake, m->quake_target);
  // Runs after the earthquake, so a nonzero flash level replaces the amplitude the earthquake has
  // just set.
  level(last_flash, m->flash, m->flash_target);
  last_quake = m->quake;
  last_flash = m->flash;
  last_word = m->word;
}

void ViewShake::step(const sim::MatchState& state) {
  std::optional<Levels> levels;
  for (const auto& node : state.objects) {
    // The first live Manager without a parent supplies the levels. If none is found they stay
    // empty, and the step below merely clears the pending count.
    if (node.dead != 0 || node.parent != 0) continue;
    if (const auto* m = std::get_if<sim::Manager>(&node.body)) {
      // The earthquake's shake is the state's word beside the Manager.
      levels = Levels{state.quake_strength, m->quake_level, m->quake_target, m->flash_level, m->flash_target};
      break;
    }
  }
  step(levels);
}

// The angle advances by seven times 0x10000 in 50 frames, with the fraction filling in between
// frames. The sum and product are unsigned so that long matches wrap.
std::int32_t ViewShake::offset(std::int32_t frames, std::int32_t fraction) const {
  const auto t = static_cast<std::int32_t>((static_cast<std::uint32_t>(frames) << 16) + static_cast<std::uint32_t>(fraction));
  const auto a = static_cast<std::int32_t>(static_cast<std::uint32_t>(t) * 7u) / 50;
  return product_16(sim::fixed_cos(static_cast<std::uint32_t>(a)), amplitude);
}

// Whole seconds round up, so 2001 ms reads "3" and "0" is not shown while time remains. The
// precise form cuts off instead: 2345 ms reads "2.34".
std::string fuse_text(std::int32_t ms, bool precise) {
  if (!precise) return fmt::format("{}", (ms + 999) / 1000);
  return fmt::format("{}.{:02}", ms / 1000, (ms % 1000) / 10);
}

std::string mine_text(const MineView& v) {
  if (v.dud != 0) return "Dud";
  std::int32_t f = v.fuse;
  const bool negative = f < 0;
  // The replacement matters just for a negative fuse; if it is missing or negative too, the text
  // is "?".
  if (negative && v.replacement_fuse) f = *v.replacement_fuse;
  if (f < 0) return "?";
  // A replaced fuse does not come here and so is always shown with hundredths.
  if (!negative && v.label_value >= 0 && v.request_label >= 0 && v.active == 0) return fmt::format("{}", f / 1000);
  // Rounds up to the next 20 ms, so the hundredths are even: 2345 becomes 2364, which holds 118
  // steps of 20 ms and reads "2.36".
  const std::int32_t g = f + 19;
  return fmt::format("{}.{:02}", g / 1000, (g / 20) * 2 - (g / 1000) * 100);
}

DrawResult draw_projectile(const ProjectileView& v, std::int32_t& spin, LabelPictures& pictures, DrawList& list) {
  const SpritePair& active = v.second_stage != 0 ? v.second : v.first;
  // Each projectile owns two neighbouring layers, the even one for its label and the next for its
  // sprite.
  const std::int32_t lb = object_layer(5, 2 * v.order);
  const std::int32_t ls = lb + 1;
  // The precise setting shows any nonzero fuse; without it the label waits until the fuse falls
  // below the limit.
  if (v.fuse != 0 && (v.precise != 0 || v.fuse < v.fuse_shown_limit) && v.water == 0) {
    TextStyle style{fuse_text(v.fuse, v.precise != 0), 6, v.black, v.grey};
    if (v.fuse < 3000) {
      style.column = 0;
      style.frame = odd_blink(v.frames) ? v.white : v.grey;
    }
    // A failing label returns here, before the sprite has been pushed.
    if (auto drawn = draw_label(pictures, 0, style, lb, v.x - 18 * kUnit, v.y - 18 * kUnit, 0, list, 2, 1); !drawn) {
      return drawn;
    }
  }
  std::int32_t y = v.y;
  if (v.draw_mode == 3) {
    if (v.water != 0) {
      std::uint32_t d = water_sprite(active.sprite);
      if (v.facing < 0) d |= kSpriteMirrored;
      list.push(WorldSpriteRequest{ls, v.x, v.y, d, frame_phase(v.counter)});
      return {};
    }
    if (v.flight_kind == 1) {
      // The flight time is also stored in the caller's spin, so a later change of drawing carries
      // on from this angle.
      spin = v.flight_time;
      std::uint32_t d = (v.counter / 5) % 2 != 0 ? v.flight_sprites[0] : v.flight_sprites[1];
      if ((v.y >> 16) >= v.water_line) d = water_sprite(d);
      list.push(WorldSpriteRequest{ls, v.x, v.y, d, v.flight_time});
      return {};
    }
    // The offset is in whole units and may be negative, hence the unsigned shift. The label above
    // keeps the unshifted height.
    y += static_cast<std::int32_t>(static_cast<std::uint32_t>(v.y_offset) << 16);
  }
  // An override changes the picture, but the turning rule below still comes from the active pair.
  std::uint32_t d = v.override_on != 0 ? v.override_sprite : active.sprite;
  std::int32_t m = v.facing;
  switch (active.rule) {
    case 0: {
      if (v.fuse_length == 0) return std::unexpected(0);
      // Spin grows from 0 to 0xFFFF as the fuse runs out: 1500 left of 5000 gives q = 19660 and a
      // spin of 45876. The clamp covers a fuse longer than its length and the end value 0x10000.
      const std::int64_t q = (static_cast<std::int64_t>(v.fuse) << 16) / v.fuse_length;
      if (q > std::numeric_limits<std::int32_t>::max() || q < std::numeric_limits<std::int32_t>::min()) {
        return std::unexpected(0);
      }
      spin = static_cast<std::int32_t>(std::clamp<std::int64_t>(kUnit - q, 0, 0xFFFF));
      break;
    }
    case 1:
      // Adds the part of a step already elapsed, except for a resting or pinned projectile, which
      // would otherwise appear to jitter.
      spin = v.moving != 0 && v.pinned == 0 ? v.angle + product_16(v.fraction, v.spin) : v.angle;
      break;
    case 2:
      // At rest there is no direction, so the spin kept from the last call stands.
      if (v.vx != 0 || v.vy != 0) spin = angle_16(sim::fixed_atan2(v.vx, -v.vy));
      break;
    case 3:
      m = v.vx < 0 ? -1 : 1;
      // Four successive sprites serve rising horizontal speed, one for every two units: a speed of
      // 5 picks the third, and 6 or more the last.
      d += static_cast<std::uint32_t>(std::min<std::int64_t>((std::llabs(v.vx) / 2) >> 16, 3));
      break;
    default:
      break;
  }
  // A copy, so that zeroing the drawn phase in water does not erase the angle the caller keeps.
  std::int32_t p = spin;
  if (v.draw_mode == 4) {
    d = v.cycle != 0 ? v.cycle_sprites[static_cast<std::size_t>((v.counter / 3) % 3)] : v.single_sprite;
    // Taking vx without its sign lets left and right flight share sprites, with mirroring decided
    // by facing. The doubled angle can pass one turn, so the drawn phase is capped while spin
    // keeps the full value.
    spin = 2 * angle_16(sim::fixed_atan2(std::abs(v.vx), -v.vy));
    p = std::min(spin, 0xFFFF);
  }
  if (v.water != 0 || v.water_2 != 0) {
    d = water_sprite(d);
    p = 0;
  }
  if (m < 0) d |= kSpriteMirrored;
  list.push(WorldSpriteRequest{ls, v.x, y, d, p});
  return {};
}

namespace {

/// The pointer towards a point outside the land's bounds: the arrow, when
/// one is asked for, and the distance label.
struct PointerSpec {
  std::int32_t x, y, vx, vy;
  // There is no lower bound: objects below the land get no pointer.
  std::int32_t x0, x1, y0;
  std::int32_t logic_version;
  std::optional<std::uint32_t> arrow;
  std::int32_t arrow_layer;
  std::int32_t label_layer;
  std::int32_t store_kind;
  std::int32_t background, frame;
  // Error codes handed through draw_label to text_failure_code; they differ between projectile and
  // worm pointers.
  std::int32_t nonzero, zero;
};

DrawResult push_pointer(const PointerSpec& s, LabelPictures& pictures, DrawList& list) {
  // Holds the pointer 48 units inside the land. If the land is narrower than 96 units, the
  // right-hand limit wins.
  const std::int32_t px = std::min(std::max(s.x, s.x0 + 48 * kUnit), s.x1 - 48 * kUnit);
  const std::int32_t py = std::max(s.y, s.y0 + 48 * kUnit);
  if (s.arrow) {
    const std::int32_t phase = s.vx == 0 && s.vy == 0 ? 0 : 0x8000 - angle_16(sim::fixed_atan2(s.vx, -s.vy));
    list.push(WorldSpriteRequest{s.arrow_layer, px, py, *s.arrow, phase});
  }
  std::int32_t dx = s.x - px;
  std::int32_t dy = s.y - py;
  // Measured from the held point, not from the land's edge, so an object just past the edge is
  // already about 48 units away.
  const std::int32_t distance = sim::fixed_normalise(dx, dy, s.logic_version);
  std::int32_t ux = s.vx;
  std::int32_t uy = s.vy;
  // Called for its effect on ux and uy, which it scales in place; the returned length is not
  // needed. The label is then set back against the direction of flight.
  sim::fixed_normalise(ux, uy, s.logic_version);
  const TextStyle style{fmt::format("{}", (distance >> 16) / 10), 6, s.background, s.frame};
  return draw_label(pictures, s.store_kind, style, s.label_layer, px - 32 * ux, py - 32 * uy, 0, list, s.nonzero,
                    s.zero);
}

}  // namespace

DrawResult draw_pointer(const ProjectilePointerView& v, LabelPictures& pictures, DrawList& list) {
  if (!(v.x < v.x0 || v.x > v.x1 || v.y < v.y0)) return {};
  std::optional<std::uint32_t> arrow;
  // A projectile without a team gets the distance label but no arrow.
  if (v.team != 0) arrow = static_cast<std::uint32_t>(32 + v.team_colour);
  return push_pointer({v.x, v.y, v.vx, v.vy, v.x0, v.x1, v.y0, v.logic_version, arrow,
                       object_layer(5, 4 * v.order + 1), object_layer(13, 4 * v.order), 1, v.background, v.frame, 2,
                       1},
                      pictures, list);
}

DrawResult draw_pointer(const WormView& v, LabelPictures& pictures, DrawList& list) {
  // A worm must be more than 16 units outside before its pointer appears, while a projectile's
  // appears as soon as it crosses the bound.
  if (!(v.x < v.x0 - 16 * kUnit || v.x > v.x1 + 16 * kUnit || v.y < v.y0 - 16 * kUnit)) return {};
  return push_pointer({v.x, v.y, v.vx, v.vy, v.x0, v.x1, v.y0, v.logic_version,
                       static_cast<std::uint32_t>(32 + v.colour), object_layer(13, 4 * v.order + 1),
                       object_layer(13, 4 * v.order), 4, v.black, v.grey, 3, 2},
                      pictures, list);
}

DrawResult draw_oil_drum(const OilDrumView& v, DrawList& list) {
  if (v.damage_limit == 0) return std::unexpected(0);
  // Picks one of four sprites by quarters of the limit: damage 60 of 100 gives 2 and sprite 112.
  // Damage at or past the limit stays at 113.
  const std::int32_t k = (v.damage * 4) / v.damage_limit;
  std::uint32_t sprite = k < 4 ? static_cast<std::uint32_t>(110 + k) : 113u;
  if (v.water != 0) sprite = water_sprite(sprite);
  list.push(WorldSpriteRequest{object_layer(16, v.order + 1), v.x, v.y, sprite, frame_phase(v.frames)});
  return {};
}

void draw_gravestone(const GravestoneView& v, DrawList& list) {
  const std::int32_t layer = object_layer(20, v.order);
  if (v.grave != 0) {
    std::uint32_t sprite = static_cast<std::uint32_t>(13 + v.grave);
    // Mirrors when facing right, the opposite of the test in draw_projectile.
    if (v.facing > 0) sprite |= kSpriteMirrored;
    if (v.water != 0) sprite = water_sprite(sprite);
    list.push(WorldSpriteRequest{layer, v.x, v.y, sprite, v.time});
    return;
  }
  // Without a grave number the stone is a picture, which water_sprite cannot convert, so a
  // separate wet picture is chosen.
  const PicturePlacement& p = v.water != 0 ? v.wet : v.dry;
  list.push(WorldPictureRequest{layer, v.x, v.y - 12 * kUnit, p.image, p.width, p.height, 1});
}

DrawResult draw_mine(const MineView& v, LabelPictures& pictures, DrawList& list) {
  // Keeps the low 30 bits and extends their sign, so the top two bits of the fuse do not affect
  // the blinking.
  const std::int32_t fuse_30 = static_cast<std::int32_t>(static_cast<std::uint32_t>(v.fuse) << 2) >> 2;
  // An active mine changes sprite every 250 ms: 300 left shows 45, 200 left shows 47.
  std::uint32_t sprite = v.active != 0 && (fuse_30 / 250) % 2 != 0 ? 45u : 47u;
  if (v.water != 0 || v.water_2 != 0) sprite = water_sprite(sprite);
  const std::int32_t layer = object_layer(v.active != 0 ? 10 : 18, 2 * v.order + 1);
  // Here water alone stops the turning; water_2 changes the sprite but leaves the phase running.
  const std::int32_t phase = v.water != 0 ? 0 : v.angle + product_16(v.fraction, v.spin);
  list.push(WorldSpriteRequest{layer, v.x, v.y, sprite, phase});
  if (!labels_allowed(v.labels) || v.labels.precise == 0) return {};
  const TextStyle style{mine_text(v), 7, v.labels.background, v.labels.frame_colour};
  return draw_label(pictures, 0, style, object_layer(13, 2 * v.order + 512), v.x, v.y - 18 * kUnit, 0, list, 2, 1);
}

std::uint32_t aim_variant(std::uint32_t d, const WormView& v) {
  if (d == 140) {
    const std::int64_t a = v.target_aim;
    if (v.logic_version < 56) {
      // Rounds six times the aim to the nearest whole: 0x4000 gives 2 and sprite 142, 0x8000 gives
      // 3 and 140, 0xC000 is held at 4 and gives 141. The newer rule scales by 8, so its middle
      // band is narrower, from 0x7000 up to but not including 0x9000.
      const std::int64_t b = std::clamp<std::int64_t>((a * 6 + 0x8000) >> 16, 2, 4);
      return b == 4 ? d + 1 : b == 2 ? d + 2 : d;
    }
    const std::int64_t b = std::clamp<std::int64_t>((a * 8 + 0x8000) >> 16, 3, 5);
    return b == 5 ? d + 1 : b == 3 ? d + 2 : d;
  }
  if (in_aim_set(d) || ((d == 352 || d == (352 | kSpriteAimSet)) && v.logic_version > 92)) {
    if (v.words[2] == -1) return d + 1;
    if (v.words[2] == 1) return d + 2;
  }
  return d;
}

std::expected<WormSprite, std::int32_t> choose_worm_sprite(const WormView& v) {
  const auto& w = v.words;
  WormSprite s{static_cast<std::uint32_t>(w[13]), v.x, v.y, w[14]};
  if (v.state == 120) {
    // In this state words[9] decides the side instead of facing, and the return skips the aim
    // variants and the rolling phase.
    if (w[9] >= 0) s.sprite ^= kSpriteMirrored;
    return s;
  }
  if (v.state == 102 && s.sprite == 137) {
    s.x = w[8];
    if (w[12] != v.facing) {
      s.phase = angle_16(43690 - w[7]);
      // A 16-bit angle times 15, shifted down, lies between 0 and 14, which keeps both indices
      // inside kStride.
      const std::int32_t i = static_cast<std::int32_t>((static_cast<std::int64_t>(angle_16(w[7])) * 15) >> 16);
      const std::int32_t j = static_cast<std::int32_t>((static_cast<std::int64_t>(s.phase) * 15) >> 16);
      // Both angles contribute a stride: words[7] = 0 gives indices 0 and 9, so 0.5 + 8.5 = 9
      // units in the direction of words[12].
      s.x = w[8] + (kStride[static_cast<std::size_t>(i)] + kStride[static_cast<std::size_t>(j)]) * w[12];
    }
  }
  if (v.state == 113 && s.sprite == 140) s.x = w[8];
  // Folds the turn so that the phase climbs to 0x10000 at half a turn and falls back: 0x4000 and
  // 0xC000 both give 0x8000.
  if (s.sprite == 424) s.phase = 2 * (w[1] < 0x8000 ? w[1] : 0x10000 - w[1]);
  // Stretches the middle half of the range over the whole phase, with 0x4000 giving 0 and 0xC000
  // giving 0x10000.
  if (s.sprite == 516 || s.sprite == 552 || s.sprite == 555) s.phase = 2 * std::clamp(s.phase, 0x4000, 0xC000) - 0x8000;
  // Must follow the tests above, which name base sprites: 516 could already be 517 or 518
  // afterwards. It must also precede the mirror bit, which would keep the word from matching.
  s.sprite = aim_variant(s.sprite, v);
  if (s.sprite == 149) {
    // The sprite follows position, changing every 20 units in the order 149, 150, 151, 150. The
    // mask keeps k in range for negative positions as well.
    std::int32_t k = (((s.x + s.y) >> 16) / 20) & 3;
    if (k == 3) k = 1;
    s.sprite = static_cast<std::uint32_t>(149 + k);
  }
  if (v.facing > 0) s.sprite ^= kSpriteMirrored;
  const auto p = rolling_phase(v, s.phase);
  if (!p) return std::unexpected(p.error());
  s.phase = *p;
  return s;
}

void draw_jet_flames(const WormView& v, DrawList& list) {
  if (v.state != 120) return;
  const std::int64_t side = v.words[9];
  const std::int32_t layer = object_layer(13, 4 * v.order + 1);
  // Works out to -4 times words[9], and the next line to -2 times, so both flames sit opposite its
  // sign: 0x38000 places them 14 and 7 units to the left.
  const auto far = static_cast<std::int32_t>((side * 14 * 65536) / -229376);
  const auto near = static_cast<std::int32_t>((side * 7 * 65536) / -229376);
  list.push(WorldSpriteRequest{layer, v.x + far, v.y + 3 * kUnit, side > 0 ? 171u | kSpriteMirrored : 171u,
                               v.words[10]});
  list.push(WorldSpriteRequest{layer, v.x + near, v.y + 16 * kUnit, 172, v.words[11]});
}

DrawResult draw_worm_sprite(const WormView& v, DrawList& list) {
  const auto chosen = choose_worm_sprite(v);
  if (!chosen) return std::unexpected(chosen.error());
  std::uint32_t d = chosen->sprite;
  if (v.team_bit_3 != 0) d |= kSpriteFirstBlend;
  if (v.worm_flag != 0) d |= kSpriteRemapped;
  // These states are drawn in layer group 12 instead of 13.
  const bool low = (v.state >= 104 && v.state <= 114) || v.state == 116 || v.state == 117 || v.state == 138;
  list.push(WorldSpriteRequest{object_layer(low ? 12 : 13, 4 * v.order), chosen->x, chosen->y, d, chosen->phase});
  return {};
}

DrawResult draw_rising_label(const WormView& v, LabelPictures& pictures, DrawList& list) {
  if (v.rising == 0) return {};
  // Doubling before the second cap completes the rise halfway through the count, after which the
  // label rests 97 units above the worm. A words[16] of 0x4000 at fraction 0 gives half the rise,
  // 69.5 units.
  const std::int32_t r = std::min(2 * std::min(v.words[16] + product_16(v.fraction, 917), kUnit), kUnit);
  const TextStyle style{v.names[3], v.colour, v.black, v.grey};
  return draw_label(pictures, 4, style, object_layer(13, 4 * v.order + 259), v.x, v.y - 55 * r - 42 * kUnit, 0,
                    list, 3, 2);
}

// Foresees the next move of ease_pair_twentieth and adds the elapsed part of it, so the two step
// rules must stay alike or labels will jump at each tick. From 0 towards 0x10000 the step is 3276,
// so half a tick shows 1638.
std::int32_t eased_shown(const EasedPair& pair, std::int32_t fraction) {
  const std::int64_t d = static_cast<std::int64_t>(pair.target) - pair.current;
  std::int64_t step = d;
  if (std::llabs(d) > 524) {
    step = (d * 3276) >> 16;
    if (std::llabs(step) < 524) step = d < 0 ? -524 : 524;
  }
  return pair.current + product_16(fraction, step);
}

DrawResult draw_worm_labels(const WormView& v, LabelPictures& pictures, DrawList& list) {
  std::int32_t column = v.name_hiding == 1 ? 7 : v.colour;
  if (v.current != 0 && v.hold == 0 && odd_blink(v.frames)) column = 6;
  const std::int32_t frame = v.worm_flag != 0 && odd_blink(v.frames) ? v.third : v.grey;
  const std::uint32_t flags = v.see_through != 0 ? kSpriteSeeThrough : 0;
  const auto label = [&](std::string text, std::int32_t kind, std::int32_t layer_part, std::int32_t x,
                         std::int32_t y) {
    return draw_label(pictures, kind, TextStyle{std::move(text), column, v.black, frame},
                      object_layer(13, 4 * v.order + layer_part), x, y, flags, list, 3, 2);
  };
  std::int32_t yb = v.y;
  if (v.state == 120) {
    // This number does not depend on the label level, so it can appear while the worm's other
    // labels are hidden.
    if (v.words[15] != 0 && !(v.no_idle != 0 && (v.logic_version < 487 || v.current != 0))) {
      if (auto drawn = label(fmt::format("{}", v.words[15] >> 16), 2, 256, v.x, v.y - 25 * kUnit); !drawn) {
        return drawn;
      }
    }
    if (v.labels.target == kUnit) yb = v.y - 17 * kUnit;
  }
  if (v.labels.current == 0) return {};
  const std::int32_t level = eased_shown(v.labels, v.fraction);
  // Slides the labels in from above: level 0 puts them at -384 units and a full level at the worm.
  // For a worm at height 100, half a level gives -142.
  const std::int32_t u = product_16(level, static_cast<std::int64_t>(yb) + 384 * kUnit) - 384 * kUnit;
  if (v.team_out == 0 && v.unnamed == 0) {
    const std::string t1 = v.name_hiding > 0 ? "?" : v.names[0];
    const std::string t2 = v.name_hiding > 0 ? "?" : v.names[1];
    if (v.label_mode < 2) {
      // With label_flag set the third label is left out, so both names move down 17 units into its
      // place.
      if (auto drawn = label(t1, 0, 257, v.x, u - (v.label_flag != 0 ? 25 : 42) * kUnit); !drawn) return drawn;
    }
    if (v.label_mode <= 0) {
      if (auto drawn = label(t2, 1, 257, v.x, u - (v.label_flag != 0 ? 41 : 58) * kUnit); !drawn) return drawn;
    }
  }
  if (v.label_mode < 3 && v.label_flag == 0) {
    return label(v.names[2], 3, 256, v.x, u - (v.unnamed != 0 && v.team_out == 0 ? 40 : 25) * kUnit);
  }
  return {};
}

void draw_turn_arrow(const WormView& v, DrawList& list) {
  if (v.arrow.current == 0) return;
  const std::int32_t level = eased_shown(v.arrow, v.fraction);
  // The same slide as the labels', ending 80 units above the worm at full level.
  const std::int32_t y = product_16(level, static_cast<std::int64_t>(v.y) + 384 * kUnit) - 464 * kUnit;
  const auto sprite = static_cast<std::uint32_t>((v.state_flag != 0 ? 26 : 20) + v.colour);
  list.push(WorldSpriteRequest{object_layer(3, 0), v.x, y, sprite, frame_phase(v.frames)});
}

void draw_thought_cloud(const WormView& v, DrawList& list) {
  if (v.words[3] == 0) return;
  // The value 2 detaches the cloud, which then takes its position from words[5] and words[6]
  // instead of following the worm.
  const bool apart = v.words[3] == 2;
  const std::int32_t px = apart ? v.words[5] : v.x;
  const std::int32_t py = apart ? v.words[6] : v.y;
  list.push(WorldSpriteRequest{object_layer(13, 4 * v.order - 1), px + 8 * kUnit, py - 32 * kUnit, 136,
                               v.words[4]});
}

}  // namespace pvr::renderer::match_view
