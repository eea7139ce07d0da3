/// @file floating_effects.cpp Making, moving and drawing the floating effects.
#include "renderer/match_view/effects/floating_effects.h"

#include <algorithm>
#include <cstring>

#include "renderer/match_view/effects/effect_random.h"
#include "sim/core/fixed_math.h"

namespace pvr::renderer::match_view {

namespace {

// Simulates and draws short-lived bubbles, flames, smoke puffs and rising texts in 16.16 fixed
// point, with y growing downwards. The makers append to effects_ and removed_ together, so both
// lists share their indices, and the counters follow what is live. step moves everything by one
// tick, marks what ended and then closes the gaps. draw changes nothing: it carries each effect
// forward by a fraction of a tick. The makers draw from the event's seed, while step draws from
// generator_.
constexpr std::uint32_t kBubbleSprite = 622;
constexpr std::uint32_t kFlameSprite = 84;
constexpr std::uint32_t kLightSmoke = 609;
constexpr std::uint32_t kMiddleSmoke = 610;
constexpr std::uint32_t kHeavySmoke = 611;
constexpr std::uint32_t kDarkSmoke = 615;
constexpr std::uint16_t kFlameInWaterSound = 55;
/// 0.3 as 16.16.
constexpr std::int32_t kBubbleLift = 19660;
constexpr std::int32_t kBubbleTime = 393;
constexpr std::int32_t kTextRise = 56360;

// Widens before negating, because the lowest 32-bit value has no positive counterpart in 32 bits.
std::int64_t magnitude(std::int32_t v) { return v < 0 ? -static_cast<std::int64_t>(v) : v; }

/// (v - 0.5 + (the other terms)) x factor, the form every drift rule takes.
std::int32_t drift(std::int64_t sum, std::int32_t factor) { return effect_mul(sum - kEffectHalf, factor); }

}  // namespace

bool FloatingEffects::add_bubble(std::int32_t x, std::int32_t y, std::int32_t vx, std::int32_t vy, std::int32_t n,
                                 std::int32_t level) {
  if (bubbles_ >= kBubbleLimit) return false;
  // Whole pixels are cut to 16 bits before the test. A bubble exactly at the level is accepted,
  // but step takes it away unless it has moved below the line.
  if (static_cast<std::int16_t>(y >> 16) < level) return false;
  // In 16.16, n = 1 gives 65536 (1.0) and n = 3 gives 144179 (2.2). step scales the lift by this,
  // so higher numbers rise faster.
  const auto size = static_cast<std::int32_t>((static_cast<std::int64_t>(6 * n + 4) << 16) / 10);
  effects_.emplace_back(Bubble{x, y, vx, vy, size, 0, kBubbleSprite + static_cast<std::uint32_t>(n)});
  removed_.push_back(false);
  ++bubbles_;
  return true;
}

bool FloatingEffects::add_flame(std::int32_t x, std::int32_t y, std::int32_t vx, std::int32_t vy, std::uint32_t sprite,
                                std::int32_t time_step) {
  if (flames_ >= kFlameLimit) return false;
  // The values follow the field order of Flame: the three zeros are trail, last and time.
  effects_.emplace_back(Flame{0, 0, 0, time_step, sprite, x, y, vx, vy});
  removed_.push_back(false);
  ++flames_;
  return true;
}

void FloatingEffects::add_puff(std::int32_t layer, std::int32_t x, std::int32_t y, std::int32_t vx, std::int32_t vy,
                               std::uint32_t sprite, std::int32_t time_step) {
  // Damping and lift keep the defaults of SmokePuff, so every puff made here slows and rises
  // alike.
  SmokePuff puff;
  puff.layer = layer;
  puff.x = x;
  puff.y = y;
  puff.vx = vx;
  puff.vy = vy;
  puff.time_step = time_step;
  puff.sprite = sprite;
  effects_.emplace_back(puff);
  removed_.push_back(false);
  // Puffs added without the limit count too, so a big explosion holds back limited smoke until
  // enough of its puffs have ended.
  ++puffs_;
}

bool FloatingEffects::add_puff_limited(std::int32_t layer, std::int32_t x, std::int32_t y, std::int32_t vx,
                                       std::int32_t vy, std::uint32_t sprite, std::int32_t time_step) {
  if (puffs_ >= kPuffLimit) return false;
  add_puff(layer, x, y, vx, vy, sprite, time_step);
  return true;
}

bool FloatingEffects::add_text(const sim::events::DamageLabel& event, std::uint32_t picture) {
  const sim::DamageLabelRecord& label = event.label;
  const std::int32_t style = label.team_colour;
  if (style < 0 || style > 9) return false;
  const auto* bytes = reinterpret_cast<const char*>(label.text.data());
  // Without a zero byte the search ends at the end of the array, so a label that fills it needs no
  // terminator.
  const std::size_t length = std::find(label.text.begin(), label.text.end(), std::uint8_t{0}) - label.text.begin();
  // The text starts at rest; its upward speed comes from step.
  RisingText text;
  text.text.assign(bytes, length);
  text.x = label.x;
  text.y = label.y;
  text.depth = label.depth;
  // Styles 0 to 7 are the team fonts of set 1, style 8 draws as style 0 and
  // style 9 has no font of its own: set 5's column 10.
  text.font_set = style == 9 ? 5 : 1;
  text.column = style == 9 ? 10 : style == 8 ? 0 : style;
  text.picture = picture;
  effects_.emplace_back(std::move(text));
  removed_.push_back(false);
  return true;
}

void FloatingEffects::add_flames(const sim::events::SmokeBurst& event) {
  // More than 24 could not live at once anyway, and a count of zero or less makes none.
  const std::int32_t count = std::min<std::int32_t>(event.count, kFlameLimit);
  const std::int64_t speed = event.d;
  std::uint32_t seed = event.second_random;
  for (std::int32_t i = 0; i < count; ++i) {
    // Each flame uses four draws even when add_flame refuses it, and the last one seeds the next
    // flame.
    const std::uint32_t r1 = effect_next(seed);
    const std::uint32_t r2 = effect_next(r1);
    const std::uint32_t r3 = effect_next(r2);
    const std::uint32_t r4 = effect_next(r3);
    seed = r4;
    const std::int32_t vx = effect_mul(speed, effect_fraction(r1) - kEffectHalf);
    // The factor runs from -1.5 to just under -0.5, so with a positive speed every flame starts
    // upwards, while vx goes up to half the speed either way.
    const std::int32_t vy = effect_mul(speed, effect_fraction(r2) - 3 * kEffectHalf);
    const std::uint32_t sprite = kFlameSprite | (effect_fraction(r3) < 0x8000 ? kSpriteMirrored : 0u);
    // Steps of 655 to 2293 bring the time to 1.0 in 101 down to 29 ticks, unless the water ends
    // the flame first.
    add_flame(event.a, event.b, vx, vy, sprite, effect_fraction(r4) / 40 + 655);
  }
}

void FloatingEffects::add_rings(const sim::events::CraterPicture& event) {
  const std::int32_t c = event.size;
  const std::int32_t d = c + 5;
  // A size the rings can't divide among (e <= 0) makes none, and a huge one
  // no more than a ring's worth of puffs each.
  const std::int32_t e = std::min(c / 10 + 3, kRingPuffLimit);
  if (e <= 0) return;
  const std::uint32_t sprite = c < 30 ? kLightSmoke : c < 45 ? kMiddleSmoke : kHeavySmoke;
  struct Ring {
    std::int32_t distance, speed, step_base;
  };
  // The divisions are whole: size 100 gives d = 105, so the rings start 1 pixel out at speeds 3
  // and 7. The second ring's smaller step base makes its puffs last longer, 41 to 67 ticks against
  // 29 to 41.
  const Ring rings[] = {{d / 60, d / 30, 1638}, {d / 100, d / 15, 983}};
  std::uint32_t seed = static_cast<std::uint32_t>(event.first);
  for (const Ring& ring : rings) {
    for (std::int32_t k = 0; k < e; ++k) {
      // Puffs sit 0x10000 / e apart, beginning half a gap in: with e = 8 the angles are 4096,
      // 12288 and so on. The 64-bit literals keep the product from overflowing.
      const auto a = static_cast<std::uint32_t>((0x8000LL + 0x10000LL * k) / e);
      const std::int32_t cos_a = sim::fixed_cos(a);
      const std::int32_t sin_a = sim::fixed_sin(a);
      // The seed isn't reset between the rings, so the second one goes on with the first one's
      // sequence.
      seed = effect_next(seed);
      add_puff(0x80001 + (k * e) % 32, event.x + ring.distance * cos_a, event.y + ring.distance * sin_a,
               ring.speed * cos_a, ring.speed * sin_a, sprite, effect_fraction(seed) / 100 + ring.step_base);
    }
  }
}

bool FloatingEffects::add_trail_bubble(const sim::events::Trail& event) {
  const std::uint32_t r = effect_next(event.second_random);
  // Gives bubble numbers 1 to 3, taken from the high half of the draw.
  return add_bubble(event.x, event.y, 0, 0, static_cast<std::int32_t>((r >> 16) % 3) + 1, event.water_level);
}

bool FloatingEffects::add_splash(const sim::events::Splash& event) {
  const std::uint32_t r = effect_next(event.second_random);
  // Kind 0 takes the low bits and the others the high half; kinds 0 and 1 reach bubble number 4,
  // the rest stop at 3.
  const std::int32_t n = event.kind == 0   ? static_cast<std::int32_t>(r % 4) + 1
                         : event.kind == 1 ? static_cast<std::int32_t>((r >> 16) % 4) + 1
                                           : static_cast<std::int32_t>((r >> 16) % 3) + 1;
  return add_bubble(event.x, event.y, event.value, 0, n, event.water_level);
}

void FloatingEffects::smoke_trail(std::int32_t layer, std::int32_t x, std::int32_t y, std::uint32_t sprite,
                                  std::int32_t count, std::uint32_t seed) {
  // Past the limit every further puff would be refused: stop there.
  for (std::int32_t i = 0; i < count && puffs_ < kPuffLimit; ++i) {
    const std::uint32_t r1 = effect_next(seed);
    const std::uint32_t r2 = effect_next(r1);
    const std::uint32_t r3 = effect_next(r2);
    seed = r3;
    // The puffs all start at one point and part through their speeds, up to half a pixel a tick on
    // each axis. A step of 524 to 851 lets them live 126 down to 78 ticks.
    add_puff_limited(layer, x, y, effect_fraction(r1) - kEffectHalf, effect_fraction(r2) - kEffectHalf, sprite,
                     effect_fraction(r3) / 200 + 524);
  }
}

void FloatingEffects::add_smoke(const sim::events::FlameParticles& event) {
  const std::uint32_t sprite = event.kind == 1 ? kLightSmoke : event.kind == 2 ? kMiddleSmoke : kDarkSmoke;
  smoke_trail(0x10FF00, event.x, event.y, sprite, event.count, event.second_random);
}

void FloatingEffects::add_smoke(const sim::events::DudMineShown& event) {
  smoke_trail(0x8FF00, event.x, event.y, kDarkSmoke, 10, event.second_random);
}

void FloatingEffects::remove(std::size_t index) {
  // A second call for the same index must not lower the counter again, as the unsigned count could
  // wrap and block its maker.
  if (removed_[index]) return;
  // The entry stays in the list until the end of step, so the indices of the walk hold.
  removed_[index] = true;
  std::visit(
      [this](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, Bubble>) --bubbles_;
        if constexpr (std::is_same_v<E, Flame>) --flames_;
        if constexpr (std::is_same_v<E, SmokePuff>) --puffs_;
      },
      effects_[index]);
}

std::vector<EffectSound> FloatingEffects::step(std::int32_t water_line, std::int32_t gravity) {
  std::vector<EffectSound> sounds;
  // The end is read again after each effect: the puffs a flame makes are
  // moved in the same walk.
  for (std::size_t i = 0; i < effects_.size(); ++i) {
    if (auto* b = std::get_if<Bubble>(&effects_[i])) {
      // Each effect moves with the speed of the last tick before that speed changes, which is the
      // same motion draw foresees between ticks.
      b->x += b->vx;
      b->y += b->vy;
      generator_ = effect_next(generator_);
      const std::uint32_t s = generator_;
      // One draw serves both axes, high half for x and low half for y. Less the 0.5 in drift, it
      // pushes evenly to both sides.
      b->vx = drift(static_cast<std::int64_t>(b->vx) + (s >> 16), kEffectDrag);
      // With size 1.0 the lift of 0.3 and the drag of 0.8 settle at about -1.2 pixels a tick on
      // average, since v = 0.8 x (v - 0.3).
      b->vy =
          drift(static_cast<std::int64_t>(b->vy) - effect_mul(kBubbleLift, b->size) + effect_fraction(s), kEffectDrag);
      if ((b->y >> 16) > water_line) {
        // Time has no end test here: a bubble lives until it reaches the water line, whatever its
        // age.
        b->time += kBubbleTime;
      } else {
        remove(i);
      }
    } else if (auto* f = std::get_if<Flame>(&effects_[i])) {
      f->x += f->vx;
      f->y += f->vy;
      f->vy += gravity;
      f->time += f->time_step;
      // Age is tested before water, so a flame that runs out on the tick it touches the water goes
      // without a sound.
      if (f->time >= kEffectOne) {
        remove(i);
      } else if ((f->y >> 16) >= water_line) {
        remove(i);
        sounds.push_back({kFlameInWaterSound, 1, 2 * kEffectOne, kEffectOne, f->x, f->y});
      } else {
        // A twentieth of the speed is saved up each tick and every full 1.0 buys a puff: at |vx| +
        // |vy| = 5.0 that is one puff every four ticks.
        f->last = static_cast<std::int32_t>((magnitude(f->vx) + magnitude(f->vy)) / 20);
        f->trail += f->last;
        const Flame flame = *f;  // add_puff may move the list
        std::int32_t trail = flame.trail;
        while (trail >= kEffectOne) {
          generator_ = effect_next(generator_);
          // The picture steps down as the flame ages: 615 in the first third of its time, then
          // 614, then 613.
          const auto sprite =
              static_cast<std::uint32_t>(kDarkSmoke - ((3 * static_cast<std::int64_t>(flame.time)) >> 16));
          const std::int32_t time_step = effect_fraction(generator_) / 100 + 1638;
          if (puffs_ < kPuffLimit) add_puff(0x80065, flame.x, flame.y, 0, 0, sprite, time_step);
          // The trail is spent even when the puff limit refuses the puff, so held-back smoke
          // doesn't burst out later.
          trail -= kEffectOne;
        }
        // Looks the flame up again, because f may point into storage the list has left.
        std::get<Flame>(effects_[i]).trail = trail;
      }
    } else if (auto* p = std::get_if<SmokePuff>(&effects_[i])) {
      p->x += p->vx;
      p->y += p->vy;
      generator_ = effect_next(generator_);
      const std::uint32_t s = generator_;
      p->vx = drift(static_cast<std::int64_t>(s >> 16) + p->vx, p->damping);
      p->vy = drift(static_cast<std::int64_t>(effect_fraction(s)) + p->lift + p->vy, p->damping);
      p->time += p->time_step;
      if (p->time >= kEffectOne) remove(i);
    } else if (auto* t = std::get_if<RisingText>(&effects_[i])) {
      t->x += t->vx;
      t->y += t->vy;
      generator_ = effect_next(generator_);
      const std::uint32_t s = generator_;
      t->vx = drift(static_cast<std::int64_t>(t->vx) + (s >> 16), kEffectDrag);
      // The rise is 0.86 and the random part averages 0.5, so the net pull is about 0.36 upwards
      // and the speed settles near -1.44 pixels a tick.
      t->vy = effect_mul(static_cast<std::int64_t>(t->vy) + effect_fraction(s) - kTextRise, kEffectDrag);
      if ((t->y >> 16) <= water_line) remove(i);
    }
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < effects_.size(); ++i) {
    if (removed_[i]) continue;
    // Moving forward in order keeps the drawing order of the survivors. The test avoids moving an
    // element onto itself, which could lose a text's string.
    if (kept != i) effects_[kept] = std::move(effects_[i]);
    ++kept;
  }
  effects_.resize(kept);
  removed_.assign(kept, false);
  return sounds;
}

std::optional<std::int32_t> FloatingEffects::draw(std::int32_t fraction, std::int32_t water_line,
                                                  std::int32_t background, std::int32_t frame,
                                                  RisingTextPictures* pictures, DrawList& list) const {
  std::optional<std::int32_t> failure;
  // At fraction 0x8000 a speed of 2.0 adds 1.0 to the place.
  const auto at = [fraction](std::int32_t p, std::int32_t v) { return p + effect_mul(fraction, v); };
  for (const FloatingEffect& effect : effects_) {
    if (const auto* b = std::get_if<Bubble>(&effect)) {
      const std::int32_t y = at(b->y, b->vy);
      // The foreseen place is tested, so a bubble vanishes in the frame in which it reaches the
      // water, though step removes it later.
      if ((y >> 16) > water_line) {
        list.push(WorldSpriteRequest{0x150000, at(b->x, b->vx), y, b->sprite, at(b->time, kBubbleTime)});
      }
    } else if (const auto* f = std::get_if<Flame>(&effect)) {
      const std::int32_t y = at(f->y, f->vy);
      const std::int32_t time = at(f->time, f->time_step);
      if (time < kEffectOne && (y >> 16) < water_line) {
        list.push(WorldSpriteRequest{0x90000, at(f->x, f->vx), y, f->sprite, time});
      }
    } else if (const auto* p = std::get_if<SmokePuff>(&effect)) {
      const std::int32_t time = at(p->time, p->time_step);
      if (time < kEffectOne) list.push(WorldSpriteRequest{p->layer, at(p->x, p->vx), at(p->y, p->vy), p->sprite, time});
    } else if (const auto* t = std::get_if<RisingText>(&effect)) {
      const std::int32_t y = at(t->y, t->vy);
      if ((y >> 16) <= water_line) continue;
      if (pictures == nullptr) {
        // Code 0 stands for having no picture store. It still fills the optional, so callers must
        // test for a value and not for a nonzero code.
        if (!failure) failure = 0;
        continue;
      }
      const auto placed =
          pictures->draw(t->picture, t->font_set, RisingTextLook{t->text, t->column, background, frame, kEffectOne});
      if (!placed) {
        // Later failures don't replace the first, and the remaining effects are still drawn.
        if (!failure) failure = placed.error();
        continue;
      }
      list.push(WorldPictureRequest{0x150001 + t->depth, at(t->x, t->vx), y, placed->image, placed->width,
                                    placed->height, 0});
    }
  }
  return failure;
}

}  // namespace pvr::renderer::match_view
