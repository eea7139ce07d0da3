// The sweep's narrowed search against the plain walk of the layer lists:
// random crowds of shapes, layers, teams and rules, random boxes and
// places, including places outside the box, positions near the ends of the
// 32-bit range and shape origins whose offsets wrap.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <vector>

#include "round_fixture.h"
#include "sim/objects/collision.h"

namespace pvr::sim {
namespace {

using test::Round;

/// A shape of random size with random holes; widths cross word edges.
ShapeMask random_shape(std::mt19937& rng) {
  std::uniform_int_distribution<std::uint32_t> size(1, 40);
  const std::uint32_t w = size(rng);
  const std::uint32_t h = size(rng);
  ShapeMask s{0, static_cast<std::int32_t>(rng() % (w + 4)) - 2, static_cast<std::int32_t>(rng() % (h + 4)) - 2,
              test::filled_bitmap(w, h)};
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      if (rng() % 3 == 0) {
        test::set_pixel(s.bits, x, y, false);
      }
    }
  }
  return s;
}

TEST(HitSearch, AnswersAsThePlainWalk) {
  std::mt19937 rng(20261216);
  // A value in [low, high] clamped to the 32-bit range.
  const auto pick = [&rng](std::int64_t low, std::int64_t high) {
    const std::int64_t v = std::uniform_int_distribution<std::int64_t>(low, high)(rng);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
  };
  int hits = 0;
  for (int round_no = 0; round_no < 200; ++round_no) {
    Round round;
    for (std::uint32_t shape = 10; shape < 16; ++shape) {
      round.state.land.collision_shapes[shape] = random_shape(rng);
    }
    round.state.settings.set_byte(21, static_cast<std::uint8_t>(pick(0, 2)));
    round.state.settings.set_byte(22, static_cast<std::uint8_t>(pick(0, 2)));
    round.state.settings.set_byte(23, static_cast<std::uint8_t>(pick(0, 2)));
    round.state.land.border = static_cast<std::uint8_t>(pick(0, 1));
    round.state.team(2).alliance = pick(0, 1);
    // Without a solid landscape the roof rule stops on other entities of
    // its layer, near or far.
    round.entity(round.landscape).solid = pick(0, 1);
    // Near the ends of the range the offsets of the shapes wrap.
    const bool far = round_no % 4 == 3;
    const std::int64_t base = far ? std::int64_t{INT32_MAX} - 300 * kOne : 0;
    if (far) {
      // Origins whose difference wraps to a few pixels.
      round.state.land.collision_shapes[14]->origin_x = INT32_MAX - 5;
      round.state.land.collision_shapes[15]->origin_x = INT32_MIN + 5;
    }
    std::vector<ObjectId> ids{round.landscape};
    const std::uint32_t layers[] = {1, 2, 4, 9, 11};
    for (int k = 0; k < 40; ++k) {
      const std::uint32_t layer = layers[rng() % 5];
      // 9 and 16 are absent.
      const auto shape = static_cast<std::uint32_t>(far ? pick(14, 15) : pick(9, 16));
      // The team is drawn for worms only.
      const auto worm = [&] { return Worm{.tag = {}, .entity = {}, .team = static_cast<std::uint32_t>(pick(1, 2))}; };
      const ObjectId id = k % 4 == 0 ? round.add(worm(), layer, shape) : round.add(Crate{}, layer, shape);
      Entity& e = round.entity(id);
      e.x = pick(base - 20 * kOne, base + 280 * kOne);
      e.y = pick(-20 * kOne, 140 * kOne);
      e.solid = pick(0, 5) != 0 ? 1 : 0;
      e.collision_mask = static_cast<std::uint32_t>(rng()) & ((1u << 1) | (1u << 2) | (1u << 4) | (1u << 9) | (1u << 11));
      ids.push_back(id);
    }
    for (int t = 0; t < 30; ++t) {
      const ObjectId self = ids[1 + rng() % (ids.size() - 1)];
      Entity& e = round.entity(self);
      if (t % 5 == 0) {
        refresh_overlaps(round.state, self);  // marks from where it stands
      }
      const std::int32_t x0 = e.x;
      const std::int32_t y0 = e.y;
      const std::int32_t x1 = pick(std::int64_t{x0} - 30 * kOne, std::int64_t{x0} + 30 * kOne);
      const std::int32_t y1 = pick(std::int64_t{y0} - 30 * kOne, std::int64_t{y0} + 30 * kOne);
      HitSearch search(round.state, self, x0, y0, x1, y1);
      for (int p = 0; p < 40; ++p) {
        // Mostly inside the box; some places up to 8 pixels outside.
        const std::int64_t margin = p % 8 == 0 ? 8 * kOne : 0;
        std::int32_t x = pick(std::int64_t{std::min(x0, x1)} - margin, std::int64_t{std::max(x0, x1)} + margin);
        std::int32_t y = pick(std::int64_t{std::min(y0, y1)} - margin, std::int64_t{std::max(y0, y1)} + margin);
        if (p % 4 == 1) {  // the corners, where the box's bounds are tight
          x = p % 8 == 1 ? x0 : x1;
          y = p % 16 < 8 ? y0 : y1;
        }
        const ObjectId plain = entity_hits(round.state, self, x, y, e.shape, e.collision_mask);
        ASSERT_EQ(search.hits(x, y), plain) << round_no << " " << t << " " << p;
        hits += plain != 0 ? 1 : 0;
      }
    }
  }
  // The crowds are dense enough that many places are stopped, and some not.
  EXPECT_GT(hits, 200 * 30 * 40 / 10);
  EXPECT_LT(hits, 200 * 30 * 40 * 9 / 10);
}

}  // namespace
}  // namespace pvr::sim
