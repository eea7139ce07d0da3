/// @file sprite_effects.cpp The event sprite effects' makers, step and draw.
#include "renderer/match_view/effects/sprite_effects.h"

#include "renderer/match_view/effects/effect_random.h"

namespace pvr::renderer::match_view {

namespace {

// Turns simulation events into sprites that fly and age for a short time. sprite_effects_of builds
// a batch from one event without touching any state, and hear copies that batch into the fixed
// array of live effects. step moves and ages them and drops those whose time reached their end;
// draw places them a fraction of a tick ahead. Places, speeds and times are 16.16, and the
// randomness comes from the events, so equal events make equal effects.
constexpr std::int32_t kTenth = 6553;
constexpr std::int32_t kTwentieth = 3276;
constexpr std::int32_t kFiftieth = 1310;
constexpr std::int32_t kTwentyFifth = 2621;
constexpr std::int32_t kLayer8 = 0x80000;
constexpr std::int32_t kLayer14 = 0xE0000;

SpriteEffect effect_at(std::int32_t layer, std::int32_t x, std::int32_t y, std::int32_t time_step,
                       std::uint32_t sprite) {
  // Speed, acceleration and end keep the type's defaults; makers that need others set them on the
  // result.
  SpriteEffect e;
  e.layer = layer;
  e.x = x;
  e.y = y;
  e.time_step = time_step;
  e.sprite = sprite;
  return e;
}

/// The kamikaze's puff: a drifting cloud up to four pixels off the point.
SpriteEffect kamikaze_puff(std::int32_t layer, std::int32_t offset, std::int32_t x, std::int32_t y,
                           std::uint32_t seed) {
  // The draws are used from last to first: r4 and r3 place the puff, r2 and r1 give its speed.
  // Changing the order changes the picture a seed gives.
  const std::uint32_t r1 = effect_next(seed);
  const std::uint32_t r2 = effect_next(r1);
  const std::uint32_t r3 = effect_next(r2);
  const std::uint32_t r4 = effect_next(r3);
  // The random part runs from 0 to 4 pixels right and down. An offset of 2.0 centres it on the
  // point, and an offset of 0 leaves it to one side.
  SpriteEffect e =
      effect_at(layer, x + 4 * effect_fraction(r4) - offset, y + 4 * effect_fraction(r3) - offset, kFiftieth, 80);
  e.vx = effect_fraction(r2) - kEffectHalf;
  e.vy = effect_fraction(r1) - kEffectHalf;
  return e;
}

void explosion(const sim::events::CraterPicture& ev, SpriteEffectBatch& out) {
  if (ev.kind == 1) {
    const std::int32_t z = ev.size;
    // Size 50 is class 1 and shows sprites 601 and 605 at the same place, the second ageing half
    // as fast.
    const std::uint32_t size_class = z < 40 ? 0 : z < 60 ? 1 : z < 80 ? 2 : 3;
    out.add(effect_at(kLayer8, ev.x, ev.y, kTenth, 600 + size_class));
    out.add(effect_at(kLayer8, ev.x, ev.y, kTwentieth, 604 + size_class));
    // The third sprite needs a size of at least 40, and -1 in second means there is none.
    if (z >= 40 && ev.second != -1) {
      out.add(effect_at(kLayer8, ev.x, ev.y, kTwentyFifth, 596 + static_cast<std::uint32_t>(ev.second)));
    }
  } else if (ev.kind == 2) {
    out.add(effect_at(kLayer8, ev.x, ev.y, kFiftieth, 116));
  } else if (ev.kind >= 3 && ev.kind <= 5) {
    out.add(effect_at(kLayer8, ev.x, ev.y, kTenth, 114));
  }
}

/// A line of sparks across the direction, two direction-lengths apart,
/// flying along it. The values are x, y, dx, dy, speed, half count, scatter
/// flag, second-sprite flag, a word the view doesn't read, gravity, seed
/// and seed addend.
void spark_line(const sim::events::Dirt& ev, SpriteEffectBatch& out) {
  const auto& v = ev.values;
  const std::int32_t x = v[0], y = v[1], dx = v[2], dy = v[3], speed = v[4], n = v[5];
  const bool scatter = v[6] != 0;
  const bool second = v[7] != 0;
  const std::int32_t gravity = v[9];
  auto s = static_cast<std::uint32_t>(v[10]);
  const auto k = static_cast<std::uint32_t>(v[11]);
  if (n < 0) return;
  // Speed counts in tenths of a pixel on top of a base of 2.0: 30 gives 5.0 pixels a tick along
  // the direction. The product is made in 64 bits, since speed x 65536 soon leaves 32.
  const auto push = static_cast<std::int32_t>(static_cast<std::int64_t>(speed) * 65536 / 10 + 2 * kEffectOne);
  const auto step = [&] {
    // The addend goes in before every draw, so the sequence depends on both the seed and k.
    s = effect_next(s + k);
    return s;
  };
  // Makes 2n + 1 sparks, centred on the point. The 64-bit index can't overflow at the largest n,
  // and a full batch ends the loop early.
  for (std::int64_t i = -static_cast<std::int64_t>(n); i <= n && out.count < kSpriteEffectLimit; ++i) {
    std::int32_t j1 = 0, j2 = 0;
    // Scatter takes two more draws per spark, five instead of three, so the flag also changes the
    // numbers used for ageing and place.
    if (scatter) {
      j1 = 2 * effect_fraction(step()) - kEffectOne;
      j2 = 2 * effect_fraction(step()) - kEffectOne;
    }
    const std::int32_t time_step = effect_fraction(step()) / 100 + (scatter ? 1966 : 3276);
    const std::int32_t a = effect_fraction(step());
    const std::int32_t b = effect_fraction(step());
    const auto across = static_cast<std::int32_t>(i);
    // (-dy, dx) lies across the direction: with dx = 1.0, dy = 0 and n = 1 the sparks sit at y
    // offsets -2, 0 and 2, each moved by up to half a pixel.
    SpriteEffect e = effect_at(kLayer8, x + b - kEffectHalf - 2 * across * dy, y + 2 * across * dx + a - kEffectHalf,
                               time_step, second ? 119 : 118);
    e.vx = effect_mul(dx, push) + j2;
    e.vy = effect_mul(dy, push) + j1;
    e.ay = gravity;
    out.add(e);
  }
}

}  // namespace

SpriteEffectBatch sprite_effects_of(const sim::Event& event) {
  namespace ev = sim::events;
  SpriteEffectBatch out;
  std::visit(
      [&out](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, ev::FallImpactShown>) {
          out.add(effect_at(kLayer14, e.x, e.y + 7 * kEffectOne, kTenth, e.marked != 0 ? 119 : 118));
        } else if constexpr (std::is_same_v<E, ev::Teleported>) {
          out.add(effect_at(kLayer8, e.x, e.y, kTenth, 600));
        } else if constexpr (std::is_same_v<E, ev::WeaponRain>) {
          out.add(effect_at(kEffectOne, e.x, e.y, kTenth, 600));
        } else if constexpr (std::is_same_v<E, ev::TargetShown>) {
          out.add(effect_at(0, e.x, e.y, kTwentieth, static_cast<std::uint32_t>(8 + e.colour)));
        } else if constexpr (std::is_same_v<E, ev::StrikeShown>) {
          out.add(effect_at(kLayer8, e.x, e.y, kTenth, static_cast<std::uint32_t>(e.effect)));
        } else if constexpr (std::is_same_v<E, ev::ShotEvent67>) {
          out.add(kamikaze_puff(kLayer8, 0, e.x, e.y, e.random));
        } else if constexpr (std::is_same_v<E, ev::ShotFuseShown>) {
          out.add(kamikaze_puff(kLayer14, 2 * kEffectOne, e.x, e.y, e.random));
        } else if constexpr (std::is_same_v<E, ev::SkidSound>) {
          if (e.channel != 0) {
            out.add(effect_at(kLayer14 - 1, e.x, e.y + 8 * kEffectOne, kTwentyFifth, 132));
          } else {
            // A twentieth of the level per tick towards an end at the level itself gives about 20
            // ticks, whatever the level. The division rounds down, so 65536 advances by 3276 and
            // takes 21 from zero.
            SpriteEffect s = effect_at(kLayer14, e.x, e.y + 7 * kEffectOne, e.level / 20, 507);
            s.end = e.level;
            out.add(s);
          }
        } else if constexpr (std::is_same_v<E, ev::WeaponFired>) {
          const std::uint32_t r1 = effect_next(e.second_random);
          const std::uint32_t r2 = effect_next(r1);
          SpriteEffect s = effect_at(kLayer8, e.x, e.y, kTenth,
                                     (e.shotgun != 0 ? 117u : 115u) | (e.facing > 0 ? kSpriteMirrored : 0u));
          // The factor lies between -1.5 and -0.5, so the sprite flies against the facing, and the
          // same range in vy sends it upwards at first.
          s.vx = (effect_fraction(r2) - 3 * kEffectHalf) * e.facing;
          s.vy = effect_fraction(r1) - 3 * kEffectHalf;
          s.ay = e.gravity;
          // With an end of 10.0 and a step of 6553, time takes 101 ticks from zero and passes 1.0
          // on the way, so the sprite's time isn't bounded by 1.0 here.
          s.end = 10 * kEffectOne;
          out.add(s);
        } else if constexpr (std::is_same_v<E, ev::Trail>) {
          // Leaves the visitor alone: the batch is still returned, empty.
          if (e.kind != 0) return;
          const std::uint32_t r1 = effect_next(e.second_random);
          const std::uint32_t r2 = effect_next(r1);
          // second scales the ageing as a percentage of 5242: 50 gives 2621, which doubles the
          // life that 100 gives.
          SpriteEffect s =
              effect_at(kLayer8, e.x, e.y, static_cast<std::int32_t>(static_cast<std::int64_t>(e.second) * 5242 / 100),
                        static_cast<std::uint32_t>(e.first));
          s.vx = effect_fraction(r2) - kEffectHalf;
          s.vy = effect_fraction(r1) - kEffectHalf;
          out.add(s);
        } else if constexpr (std::is_same_v<E, ev::Dirt>) {
          spark_line(e, out);
        } else if constexpr (std::is_same_v<E, ev::CraterPicture>) {
          explosion(e, out);
        }
      },
      event);
  return out;
}

bool SpriteEffects::add(const SpriteEffect& effect) {
  if (count_ >= kSpriteEffectLimit) return false;
  effects_[count_++] = effect;
  return true;
}

void SpriteEffects::hear(const sim::Event& event) {
  const SpriteEffectBatch made = sprite_effects_of(event);
  // The result of add is ignored: when the array fills up partway through a batch, the first
  // sprites stay and the rest are dropped.
  for (std::size_t i = 0; i < made.count; ++i) add(made.items[i]);
}

void SpriteEffects::step() {
  for (std::size_t i = 0; i < count_; ++i) {
    SpriteEffect& e = effects_[i];
    // The place moves by the old speed before acceleration changes it, so draw can foresee the
    // next place from the speed alone.
    e.x += e.vx;
    e.y += e.vy;
    e.vx += e.ax;
    e.vy += e.ay;
    e.time += e.time_step;
  }
  for (std::size_t i = 0; i < count_;) {
    if (effects_[i].time >= effects_[i].end) {
      // The last effect fills the gap and i stays, so the moved one is tested too. This changes
      // the order in which effects are drawn.
      effects_[i] = effects_[--count_];
    } else {
      ++i;
    }
  }
}

void SpriteEffects::draw(std::int32_t fraction, DrawList& list) const {
  for (std::size_t i = 0; i < count_; ++i) {
    const SpriteEffect& e = effects_[i];
    const std::int32_t t = e.time + effect_mul(fraction, e.time_step);
    // An effect that would end within this frame is skipped but stays in the array; step is what
    // removes it.
    if (t >= e.end) continue;
    list.push(
        WorldSpriteRequest{e.layer, e.x + effect_mul(fraction, e.vx), e.y + effect_mul(fraction, e.vy), e.sprite, t});
  }
}

}  // namespace pvr::renderer::match_view
