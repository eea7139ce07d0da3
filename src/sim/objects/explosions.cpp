/// @file explosions.cpp The common entity messages, blasts, land cuts, the
/// visual effects' draws and the landscape's answer to explosions.
#include "sim/objects/explosions.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>

#include "sim/core/fixed_math.h"
#include "sim/objects/collision.h"
#include "sim/objects/entities.h"
#include "sim/objects/services.h"
#include "sim/objects/worm_internal.h"

namespace pvr::sim {

namespace {

using worm_rules::word;

// Same bits read as signed, so coordinates and speeds below zero come through.
std::int32_t iword(const Message& message, std::size_t n) { return static_cast<std::int32_t>(word(message, n)); }

// Goes through unsigned because signed overflow is undefined in C++; 0x7FFFFFFF + 1 gives the
// lowest 32-bit value.
std::int32_t wrap_add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
// Keeps the low 32 bits of the product, so 0x10000 x 0x10000 gives 0.
std::int32_t wrap_mul(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// Must leave the generator where count single draws in this frame would, which is why the frame's
// share is passed as the added term.
void advance_main(MatchState& state, std::uint64_t count) {
  state.main_random =
      advance_random(state.main_random, state.frame_block.frame * MatchState::kRandomMultiplier, count);
}
// The second generator has no frame share, so its added term is 0.
void advance_second(MatchState& state, std::uint64_t count) {
  state.second_random = advance_random(state.second_random, 0, count);
}

// Reports damage as a percentage of the strength: 30 of 50 gives 3000 / 50 = 60. A zero strength
// is noted and nothing is sent. As the product already fits 32 bits, the range test can fail just
// for the lowest value divided by -1.
void report_share(ObjectRef self, std::int32_t damage, std::int32_t strength) {
  MatchState& state = self.state();
  const std::int64_t product = wrap_mul(damage, 100);
  if (strength == 0) {
    note_fidelity(state.fidelity_notes, kHitReportNote);
    return;
  }
  const std::int64_t share = product / strength;
  if (share < std::numeric_limits<std::int32_t>::min() || share > std::numeric_limits<std::int32_t>::max()) {
    note_fidelity(state.fidelity_notes, kHitReportNote);
    return;
  }
  worm_rules::post_to_class(self, kClassManager, kinds::kHitReport, {static_cast<std::uint32_t>(share)}, 4);
}

}  // namespace

// Takes one round per binary digit of count, so large jumps stay cheap. For count 3 the first
// round gives a and c, the second a^3 and c x a^2 + c x a + c, the same as three single steps. All
// arithmetic wraps modulo 2^32 as the generator does, and count 0 returns the state unchanged.
std::uint32_t advance_random(std::uint32_t state, std::uint32_t add, std::uint64_t count) {
  // x -> a x + c composed with itself by squaring; c takes the frame's share.
  std::uint32_t a = MatchState::kRandomMultiplier;
  std::uint32_t c = add + MatchState::kRandomIncrement;
  std::uint32_t total_a = 1;
  std::uint32_t total_c = 0;
  while (count != 0) {
    if ((count & 1) != 0) {
      total_a *= a;
      total_c = total_c * a + c;
    }
    // Has to come before a is squared, since the doubled step needs the old a.
    c = c * a + c;
    a *= a;
    count >>= 1;
  }
  return state * total_a + total_c;
}

void entity_message(ObjectRef self, Entity& entity, const Message& message) {
  switch (message.type) {
    case kinds::kFrameTick:
      return;
    case kinds::kPush:
      // A negative pin is released so that push will act; a positive one stays and push refuses
      // it.
      entity.pinned = std::max(entity.pinned, 0);
      push(self, self.id(), iword(message, 3), iword(message, 4), 0);
      return;
    case kinds::kExplosion: {
      entity.pinned = std::max(entity.pinned, 0);
      const std::int32_t strength = iword(message, 4);
      const std::int32_t d =
          blast_entity(self, entity, iword(message, 3), strength, iword(message, 1), iword(message, 2));
      // Damage adds up even when the entity is pinned and was not pushed, since blast_entity
      // returns it either way.
      entity.damage = wrap_add(entity.damage, d);
      // The report depends on the flag alone, so an explosion out of reach reports a share of 0.
      if (word(message, 5) != 0) report_share(self, d, strength);
      return;
    }
    default:
      self.broadcast_to_children(message);
      return;
  }
}

std::int32_t blast_entity(ObjectRef self, Entity& entity, std::int32_t push_percent, std::int32_t strength,
                          std::int32_t cx, std::int32_t cy) {
  MatchState& state = self.state();
  const std::int32_t scaled = wrap_mul(strength, state.frame_block.damage_factor);
  // Two pixels per unit of scaled strength plus four, in 16.16: a strength of 50 at factor 1
  // reaches 104 pixels. The sum can wrap to 0, which the next line stops before it becomes a
  // divisor.
  const std::int32_t reach =
      static_cast<std::int32_t>((static_cast<std::uint32_t>(scaled) << 17) + 0x40000u);
  if (reach == 0) return 0;
  std::int32_t dx = static_cast<std::int32_t>(static_cast<std::uint32_t>(entity.x) - static_cast<std::uint32_t>(cx));
  std::int32_t dy = static_cast<std::int32_t>(static_cast<std::uint32_t>(entity.y) - static_cast<std::uint32_t>(cy));
  // Returns the distance and turns dx and dy into the direction from the blast to the entity,
  // which share uses below.
  const std::int32_t dist = fixed_normalise(dx, dy, state.settings.logic_version());
  if (dist > reach) return 0;
  // Falls in a straight line from 0x10000 at the centre to 0 at the reach. At 52 of 104 pixels it
  // is 0x8000, and a strength of 50 then does 25 damage.
  const std::int64_t fall = (static_cast<std::int64_t>(reach - dist) << 16) / reach;
  const auto d = static_cast<std::int32_t>((fall * strength) >> 16);
  if (d == 0) return 0;
  // Speed along one axis, before push divides it by mass. Damage 25 along a full unit of 0x10000
  // gives 327680, or 5 pixels a frame; the blast factor and then the push percent scale that.
  const auto share = [&](std::int32_t unit) {
    const std::int32_t part = wrap_mul(d, unit) / 5;
    const auto pushed = static_cast<std::int32_t>((static_cast<std::int64_t>(entity.blast_factor) * part) >> 16);
    return wrap_mul(push_percent, pushed) / 100;
  };
  const std::int32_t px = share(dx);
  const std::int32_t py = share(dy);
  push(self, self.id(), px, py, 0);
  return d;
}

std::array<std::int32_t, 7> seven_words(const Message& message) {
  std::array<std::int32_t, 7> w{};
  for (std::size_t k = 0; k < w.size(); ++k) w[k] = iword(message, k);
  return w;
}

void entity_message_unreported(ObjectRef self, Entity& entity, const Message& message) {
  const std::array<std::int32_t, 7> w = seven_words(message);
  std::array<std::uint32_t, kRootPayloadWords> words{};
  std::transform(w.begin(), w.end(), words.begin(), [](std::int32_t v) { return static_cast<std::uint32_t>(v); });
  // Stops report_share in entity_message while leaving push and damage as they are.
  words[5] = 0;
  Message copy;
  copy.type = message.type;
  copy.sender = message.sender;
  copy.length = message.length;
  // The payload views the local array, so the copy must not be kept beyond this call.
  copy.payload = words;
  entity_message(self, entity, copy);
}

void silence_hit_report(const Message& message, const MatchState& state) {
  // The message is const, but its reply span still allows the write. It needs to run before the
  // object reads word 5 for the report.
  if (state.settings.logic_version() < 78 && message.reply.size() > 5) message.reply[5] = 0;
}

void send_explosion(ObjectRef self, std::span<const std::int32_t, 7> words, std::int32_t length) {
  const ObjectId manager = self.tree().find_by_tag(0, kClassManager);
  if (manager == 0) return;
  std::array<std::uint32_t, kRootPayloadWords> buffer{};
  std::transform(words.begin(), words.end(), buffer.begin(), [](std::int32_t w) { return static_cast<std::uint32_t>(w); });
  Message message;
  message.type = kinds::kExplosion;
  message.sender = self.id();
  message.payload = buffer;
  message.length = length;
  // Both spans view one buffer, so a 0 written to word 5 through reply is what entity_message
  // later reads from the payload.
  message.reply = buffer;
  self.context().deliver_message(manager, message);
}

void explode(ObjectRef self, std::int32_t x, std::int32_t y, std::int32_t push_percent, std::int32_t strength,
             std::int32_t report, std::int32_t extra) {
  // The leading 1 is the kind that landscape_message tests for its sound and crater_picture for
  // its extra draw.
  const std::array<std::int32_t, 7> words{1, x, y, push_percent, strength, report, extra};
  send_explosion(self, words, static_cast<std::int32_t>(kRootPayloadWords * 4));
}

bool cut_land(ObjectRef self, std::int32_t index, std::int32_t x, std::int32_t y) {
  if (!self.state().cut_shape(index, x, y)) return false;
  self.context().emit(events::LandCut{index, x, y});
  return true;
}

bool shape_meets_land(MatchState& state, std::int32_t index, std::int32_t x, std::int32_t y) {
  // The range test must stay in front of the lookup, which would otherwise index outside the list.
  const bool present = index >= 0 && static_cast<std::size_t>(index) < state.land.cut_shapes.size() &&
                       state.land.cut_shapes[static_cast<std::size_t>(index)].has_value();
  if (!present) {
    note_fidelity(state.fidelity_notes,
                  "a landscape cut shape the game data did not give, tested against the landscape");
    return false;
  }
  const ShapeMask& shape = *state.land.cut_shapes[static_cast<std::size_t>(index)];
  const LandBitmap& bits = shape.bits;
  for (std::uint32_t i = 0; i < bits.height; ++i) {
    for (std::uint32_t j = 0; j < bits.width; ++j) {
      // Pixels are packed lowest bit first: column 10 is bit 2 of byte 1 in its row.
      const std::uint64_t at = i * bits.row_bytes + j / 8;
      if (at >= bits.bits.size() || ((bits.bits[at] >> (j & 7)) & 1) == 0) continue;
      // The shape's origin is placed on (x, y): with x 100 and origin 8, column 10 tests land
      // column 102. Done in 64 bits so that a pixel outside the 32-bit range is skipped and not
      // wrapped onto the land.
      const std::int64_t lx = static_cast<std::int64_t>(x) + j - shape.origin_x;
      const std::int64_t ly = static_cast<std::int64_t>(y) + i - shape.origin_y;
      if (lx < std::numeric_limits<std::int32_t>::min() || lx > std::numeric_limits<std::int32_t>::max() ||
          ly < std::numeric_limits<std::int32_t>::min() || ly > std::numeric_limits<std::int32_t>::max()) {
        continue;
      }
      if (land_pixel(state, static_cast<std::int32_t>(lx), static_cast<std::int32_t>(ly))) return true;
    }
  }
  return false;
}

void dirt(ObjectRef self, std::int32_t a, std::int32_t x, std::int32_t y, std::int32_t fx, std::int32_t fy,
          bool new_rules) {
  MatchState& state = self.state();
  if (a <= 2) return;
  std::int32_t dx = static_cast<std::int32_t>(static_cast<std::uint32_t>(x) - static_cast<std::uint32_t>(fx));
  std::int32_t dy = static_cast<std::int32_t>(static_cast<std::uint32_t>(y) - static_cast<std::uint32_t>(fy));
  // A hit exactly at the source has no direction, so it makes neither event nor draws. Otherwise
  // dx and dy now hold the unit direction.
  if (fixed_normalise(dx, dy, state.settings.logic_version()) == 0) return;
  // Strength 60 gives 12 under the new rules at a debris scale of 100, and 3 under the old ones.
  const std::int32_t n = new_rules ? wrap_mul(a, state.settings.debris_scale()) / 500 : a / 20;
  // The flag that message 14 with the value 3 would set: the Manager passes
  // message 14 on to nothing, so it is never set.
  constexpr std::int32_t kMessage14Flag = 0;
  // Emitted before the generator moves, so the event carries the value from which the particles'
  // draws start.
  self.context().emit(events::Dirt{{x, y, dx, dy, a, n, new_rules ? 1 : 0, kMessage14Flag,
                                    static_cast<std::int32_t>(static_cast<std::uint16_t>(dx)),
                                    state.world_water.gravity, static_cast<std::int32_t>(state.main_random),
                                    static_cast<std::int32_t>(state.frame_block.frame)}});
  if (n < 0) return;
  // 2n + 1 particles; the draws are made at once, as many as they are.
  const std::uint64_t particles = 2 * static_cast<std::uint64_t>(n) + 1;
  // With n = 3 the old rules take 7 x 3 = 21 draws; with n = 12 the new ones take 25 x 5 = 125.
  // Even n = 0 has one particle. These counts decide every later main draw.
  advance_main(state, particles * (new_rules ? 5 : 3));
}

void dirt_by_version(ObjectRef self, std::int32_t a, std::int32_t x, std::int32_t y, std::int32_t fx,
                     std::int32_t fy) {
  dirt(self, a, x, y, fx, fy, self.state().settings.logic_version() >= -2);
}

void dirt_old(ObjectRef self, std::int32_t a, std::int32_t x, std::int32_t y, std::int32_t fx, std::int32_t fy) {
  dirt(self, a, x, y, fx, fy, false);
}

void sparks(ObjectRef self, std::int32_t x, std::int32_t y, std::int32_t c, std::int32_t spread,
            std::int32_t radius) {
  MatchState& state = self.state();
  const std::int32_t half = spread / 2;
  for (std::int32_t k = 0; k < 6; ++k) {
    // Spaces six angles evenly about c: a spread of 1000 gives c - 500, c - 300 and so on to c +
    // 500. The cast wraps round the 16-bit circle.
    const auto a = static_cast<std::uint16_t>(wrap_add(wrap_add(wrap_mul(k, spread) / 5, -half), c));
    const std::int32_t px = wrap_add(wrap_mul(radius, fixed_sin(a)), x) >> 16;
    const std::int32_t py =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(y) - static_cast<std::uint32_t>(wrap_mul(radius, fixed_cos(a)))) >>
        16;
    // A spark that misses the land draws nothing, so the land itself decides how far the main
    // generator advances.
    if (!land_pixel(state, px, py)) continue;
    // With this setting the spark must also fall on land of the solid bitmap. If the two bitmaps
    // differ in size, that test is noted and left out, and the spark still counts.
    if (state.settings.pixel_bug() != 0) {
      const LandBitmap& built = state.solid_bitmap;
      if (built.width == state.land_bitmap.width && built.height == state.land_bitmap.height) {
        const std::uint64_t at = static_cast<std::uint64_t>(py) * built.row_bytes + static_cast<std::uint64_t>(px) / 8;
        if (at >= built.bits.size() || ((built.bits[at] >> (px & 7)) & 1) == 0) continue;
      } else {
        note_fidelity(state.fidelity_notes, "the pixel bug's landscape as it was built, which this match lacks");
      }
    }
    const std::uint32_t g1 = state.draw_main_random();
    const std::uint32_t g2 = state.draw_main_random();
    self.context().emit(events::LandChanged{x, y, c, g1, g2, px, py});
  }
}

void smoke_burst(ObjectRef self, std::int32_t a, std::int32_t b, std::int32_t count, std::int32_t d) {
  MatchState& state = self.state();
  self.context().emit(events::SmokeBurst{a, b, count, d, state.second_random});
  // The guard keeps a negative count from turning into a huge unsigned number of steps.
  if (count > 0) advance_second(state, 4 * static_cast<std::uint64_t>(count));
}

void crater_picture(ObjectRef self, std::int32_t kind, std::int32_t x, std::int32_t y, std::int32_t size) {
  MatchState& state = self.state();
  // A size of 50 gives n = 8 and so 16 draws.
  const std::int32_t n = size / 10 + 3;
  const std::uint32_t s0 = state.second_random;
  if (n > 0) advance_second(state, 2 * static_cast<std::uint64_t>(n));
  std::int32_t v = -1;
  // The extra draw and the bag are used just for large craters of kind 1; in other cases v stays
  // -1 in the event.
  if (kind == 1 && size >= 40) {
    const std::uint32_t e = state.draw_second_random();
    v = state.bag_draw(4, e).value_or(-1);
  }
  self.context().emit(events::CraterPicture{kind, x, y, size, static_cast<std::int32_t>(s0), v});
}

void landscape_message(Landscape& body, const Message& message, ObjectRef self) {
  MatchState& state = self.state();
  switch (message.type) {
    case kinds::kFrameTick: {
      entity_message(self, body.entity, message);
      Landscape& land = body;
      // The shown wind moves 327 a frame and snaps when closer than that: from 0 to a target of
      // 1000 it shows 327, 654, 981, then 1000.
      const std::int32_t d = std::abs(wrap_add(land.wind_target, -land.wind_shown));
      if (d < 327) {
        land.wind_shown = land.wind_target;
      } else {
        land.wind_shown += land.wind_shown < land.wind_target ? 327 : -327;
      }
      return;
    }
    case kinds::kPassedOn:
    case kinds::kDisplayTick:
      return;
    case kinds::kExplosion:
    case kinds::kArcExplosion: {
      std::array<std::int32_t, 7> w{};
      for (std::size_t k = 0; k < w.size(); ++k) w[k] = iword(message, k);
      const std::int32_t s = state.frame_block.damage_factor;
      // Sent before any draw below, so it carries the second generator's value from before the
      // sound, smoke and picture use it.
      self.context().emit(events::ExplosionShown{w[0], w[1], w[2], w[3], w[4], w[5], w[6],
                                                 static_cast<std::int32_t>(message.type), state.second_random,
                                                 wrap_mul(w[4], s)});
      if (w[0] == 1) {
        const std::uint32_t r = state.draw_second_random();
        // Picks one of the three effects 69 to 71.
        play_sound_at_point(self, w[1], w[2], SoundRef::effect(static_cast<std::uint16_t>(69 + (r & 0xFF) % 3)), 7);
      } else if (w[0] == 3 || w[0] == 4 || w[0] == 5) {
        const std::uint32_t r = state.draw_second_random();
        // The draw is made in any case; one value in sixteen gives the sound.
        if ((r & 0xF) == 0) play_sound_at_point(self, w[1], w[2], SoundRef::effect(83), 6);
      }
      // The crater uses the strength times the damage factor, while smoke and picture below use
      // the plain strength.
      state.cut_crater(wrap_mul(w[4], s), w[1] >> 16, w[2] >> 16);
      // Smoke must come before the picture, as both draw from the second generator. Strength 50
      // gives count 8, hence 32 draws, and a last argument of 409602.
      smoke_burst(self, w[1], w[2], w[4] / 6,
                  static_cast<std::int32_t>(static_cast<std::uint32_t>(w[4]) << 16) / 8 + 2);
      crater_picture(self, w[0], w[1], w[2], w[4]);
      return;
    }
    case kinds::kWind:
      // Sets just the target; the shown wind follows in the frame ticks.
      body.wind_target = iword(message, 0);
      return;
    default:
      entity_message(self, body.entity, message);
      return;
  }
}

}  // namespace pvr::sim
