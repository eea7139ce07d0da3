// Pins the outcome of the crowded physics scenario of the benchmark, so that
// a change to how collision tests find their candidates cannot change which
// hit counts.
#include <gtest/gtest.h>

#include <cstdint>

#include "falling_crates.h"
#include "sim/core/message.h"
#include "sim/objects/physics.h"

namespace pvr::sim {
namespace {

/// FNV-1a over the moving fields of every crate and the overlap marks.
std::uint64_t crates_digest(const MatchState& state) {
  std::uint64_t h = 0xCBF29CE484222325ull;
  const auto mix = [&h](std::int32_t v) {
    for (int k = 0; k < 4; ++k) {
      h = (h ^ (static_cast<std::uint32_t>(v) >> (8 * k) & 0xFF)) * 0x100000001B3ull;
    }
  };
  for (const ObjectId id : state.layers[11].ids) {
    const Entity& e = *entity_of(state, id);
    for (const std::int32_t v : {e.x, e.y, e.vx, e.vy, e.angle, e.spin, e.resting, e.contact, std::int32_t{e.overlapping}}) {
      mix(v);
    }
  }
  return h;
}

std::uint64_t digest_after(bool mutual, int frames) {
  MatchState state = test::falling_crates(mutual);
  StepContext context(state, nullptr);
  for (int f = 0; f < frames; ++f) {
    physics_pass(ObjectRef(context, state.objects.root_id()));
    ++state.frame_block.frame;
  }
  return crates_digest(state);
}

TEST(FallingCrates, OutcomeOfTheCrowdedRoundIsPinned) {
  const std::uint64_t alone = digest_after(false, 400);
  const std::uint64_t mutual = digest_after(true, 400);
  EXPECT_EQ(alone, 0xA6C820494597B981ull);
  EXPECT_EQ(mutual, 0xA9F234473DB6FEE9ull);
  // The crates do stop each other: their hits change the outcome.
  EXPECT_NE(alone, mutual);
}

}  // namespace
}  // namespace pvr::sim
