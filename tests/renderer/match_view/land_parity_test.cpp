/// @file land_parity_test.cpp A scripted round of land changes applied to
/// the simulation's land by its own code (the border of set-up, stamped
/// target pictures) and by the crater and shape rules written out beside
/// it, and to the view's land by its events: the collision mask must equal
/// the simulation's land bitmap, byte for byte, after every change. A whole
/// round of turns played on every object rule keeps the two equal after
/// every frame, through the craters of its blasts.
#include <gtest/gtest.h>

#include "land_fixture.h"
#include "renderer/match_view/display_land.h"
#include "sim/core/frame_step.h"
#include "sim/core/message_kinds.h"
#include "sim/objects/services.h"
#include "sim/setup/build_match.h"
#include "sim/setup/version_flags.h"
#include "support/scripted_rounds.h"
#include "support/weapon_round.h"

namespace pvr::renderer::match_view {
namespace {

/// A target picture of w x h: 1-bit for the simulation, and the same
/// pixels as an 8-bit picture (colour 40) for the view.
struct Stamp {
  Stamp(std::int32_t w, std::int32_t h, bool (*set)(std::int32_t, std::int32_t)) {
    image.width = w;
    image.height = h;
    image.row_bytes = (w + 7) / 8;
    image.pixels.assign(static_cast<std::size_t>(image.row_bytes * h), 0);
    image.present = 1;
    pixels.assign(static_cast<std::size_t>(w * h), 0);
    for (std::int32_t y = 0; y < h; ++y) {
      for (std::int32_t x = 0; x < w; ++x) {
        if (!set(x, y)) continue;
        image.pixels[static_cast<std::size_t>(y * image.row_bytes + x / 8)] |= static_cast<std::uint8_t>(1u << (x & 7));
        pixels[static_cast<std::size_t>(y * w + x)] = 40;
      }
    }
  }
  PictureView view() const { return {image.width, image.height, image.width, pixels}; }
  sim::TargetImage image;
  std::vector<std::uint8_t> pixels;
};

std::vector<std::uint8_t> collision_bytes(const DisplayLand& land) {
  const CollisionView v = land.collision_view();
  return {v.bytes.begin(), v.bytes.end()};
}

/// The view's art of a state's land: land pixels in colour 7, soil
/// everywhere.
void art_of(test::LandFixture& f, const sim::LandBitmap& bits) {
  f.ones = bits.bits;
  f.art.collision_mask.bytes = f.ones;
  for (std::uint32_t y = 0; y < bits.height; ++y) {
    for (std::uint32_t x = 0; x < bits.width; ++x) {
      const bool land = (bits.bits[y * bits.row_bytes + x / 8] >> (x & 7) & 1) != 0;
      f.pixels[y * bits.width + x] = land ? 7 : 0;
    }
  }
}

TEST(LandParity, ViewsCollisionMaskFollowsTheSimulationsLandThroughAScriptedRound) {
  for (const bool border : {true, false}) {
    constexpr std::int32_t w = 301;
    constexpr std::int32_t h = 160;
    test::LandFixture f(w, h);
    // Land in the lower half only, so that the border and the stamps show.
    for (std::int32_t y = 0; y < h / 2; ++y) {
      std::fill_n(f.ones.begin() + y * mask_row_bytes(w), mask_row_bytes(w), std::uint8_t{0});
    }
    sim::setup::BuiltMatch built;
    sim::MatchState& state = built.state;
    state.land.width = w;
    state.land.height = h;
    state.land.border = 1;  // a cavern: the top band at least
    state.land_bitmap = f.sim_land();
    state.border_lines = {0, 0, w, h};
    built.settings.options.set_u8(sim::setup::kBorderOption, border ? 1 : 0);
    state.settings = sim::setup::summarise_settings(built.settings);
    state.settings.set_i32(0, 6);  // logic version
    sim::setup::add_border(built);
    state.world_water.water_line = h;

    DisplayLand land(f.art, state);
    ASSERT_EQ(collision_bytes(land), state.land_bitmap.bits) << "after the border";
    const Rect clip{static_cast<std::int32_t>(state.border_lines[0]), static_cast<std::int32_t>(state.border_lines[1]),
                    static_cast<std::int32_t>(state.border_lines[2]), static_cast<std::int32_t>(state.border_lines[3])};

    const Stamp girder(31, 7, [](std::int32_t x, std::int32_t y) { return (x + y) % 4 != 0; });
    const Stamp odd(5, 9, [](std::int32_t x, std::int32_t) { return x != 2; });
    struct Change {
      char what;  // c crater, s stamp
      std::int32_t a;
      std::int32_t x;
      std::int32_t y;
    };
    const std::vector<Change> round = {{'s', 0, 40, 30},   {'c', 60, 45, 90},  {'s', 1, 150, 3},  {'c', 150, 150, 120},
                                       {'s', 0, 298, 158}, {'c', 20, 299, 80}, {'c', 0, 0, 0},    {'s', 1, 150, 120},
                                       {'c', 90, 150, 122}, {'s', 0, -5, 60},  {'c', 300, 100, 159}};
    for (const Change& c : round) {
      if (c.what == 's') {
        const Stamp& stamp = c.a == 0 ? girder : odd;
        sim::stamp_target(state, stamp.image, c.x, c.y);
        ASSERT_TRUE(land.land_picture(stamp.view(), c.x, c.y));
      } else {
        test::sim_cut_crater(state.land_bitmap, clip, 6, c.a, c.x, c.y);
        sim::events::ExplosionShown e;
        e.x = c.x << 16;
        e.y = c.y << 16;
        e.factored_strength = c.a;
        land.hear(e);
      }
      ASSERT_EQ(collision_bytes(land), state.land_bitmap.bits) << c.what << " at " << c.x << ", " << c.y;
    }
  }
}

/// Hands every event of a step to the view's land.
class LandListener final : public sim::MatchObserver {
 public:
  explicit LandListener(DisplayLand& land) : land_(land) {}
  void on_message(sim::ObjectId, const sim::Message&) override {}
  void on_event(const sim::Event& event) override {
    if (std::holds_alternative<sim::events::ExplosionShown>(event)) ++blasts;
    land_.hear(event);
  }
  void on_command(const sim::InputMessage&) override {}
  std::size_t blasts = 0;

 private:
  DisplayLand& land_;
};

/// A worm's turn of shots: a Bazooka aimed high, charged and fired, and its
/// crater; then the weapon again, fired flat into the floor.
std::vector<sim::InputMessage> shot_inputs_at(std::uint32_t frame) {
  namespace kinds = sim::kinds;
  std::vector<sim::InputMessage> inputs;
  const auto key = [&](std::uint32_t kind, std::vector<std::uint32_t> words = {}) {
    const auto length = static_cast<std::int32_t>(4 * words.size());
    inputs.push_back(sim::InputMessage{static_cast<std::int32_t>(kind), 0, std::move(words), length});
  };
  if (frame == 30) key(kinds::kSelectWeapon, {1, 1, 1, 1});
  if (frame >= 35 && frame < 115) key(kinds::kKeyUp);
  if (frame == 120) key(kinds::kKeyFire);
  if (frame == 140) key(kinds::kKeyFireRelease);
  return inputs;
}

TEST(LandParity, ViewsCollisionMaskFollowsAScriptedRoundWithExplosionsFrameByFrame) {
  sim::test::WormRoundSpec spec;
  spec.width = 320;
  spec.height = 128;
  spec.floor = 100;
  spec.hills = true;
  sim::MatchState state = sim::test::weapon_round(spec);
  const sim::LandBitmap& bits = state.land_bitmap;
  ASSERT_EQ(static_cast<std::int64_t>(bits.row_bytes), mask_row_bytes(static_cast<std::int32_t>(bits.width)));
  test::LandFixture f(static_cast<std::int32_t>(bits.width), static_cast<std::int32_t>(bits.height));
  art_of(f, bits);
  DisplayLand land(f.art, state);
  ASSERT_EQ(collision_bytes(land), bits.bits);
  LandListener listener(land);
  const std::vector<std::uint8_t> start = bits.bits;
  std::size_t changed_frames = 0;
  std::vector<std::uint8_t> before = bits.bits;
  for (std::uint32_t frame = 0; frame < 400; ++frame) {
    sim::step_frame(state, shot_inputs_at(frame), sim::StepOptions{}, &listener, &sim::test::kShotRules);
    ASSERT_EQ(collision_bytes(land), state.land_bitmap.bits) << "frame " << frame;
    if (state.land_bitmap.bits != before) ++changed_frames;
    before = state.land_bitmap.bits;
  }
  EXPECT_NE(state.land_bitmap.bits, start);
  EXPECT_GE(changed_frames, 1u);
}

/// The end-to-end round of mines and oil drums among fires: its turns set off
/// blasts of more than one strength all over the land.
pvr::test::ScriptedRoundSpec blasting_round() {
  for (pvr::test::ScriptedRoundSpec& r : pvr::test::e2e_rounds()) {
    if (r.name == "hazards") return r;
  }
  return {};
}

TEST(LandParity, ViewsCollisionMaskFollowsAWholeRoundOfTurnsFrameByFrame) {
  constexpr std::uint32_t frames = 3000;
  const pvr::test::ScriptedRoundSpec spec = blasting_round();
  ASSERT_FALSE(spec.plans.empty());
  sim::MatchState state = pvr::test::scripted_round(spec);
  const sim::LandBitmap& bits = state.land_bitmap;
  ASSERT_EQ(static_cast<std::int64_t>(bits.row_bytes), mask_row_bytes(static_cast<std::int32_t>(bits.width)));
  test::LandFixture f(static_cast<std::int32_t>(bits.width), static_cast<std::int32_t>(bits.height));
  art_of(f, bits);
  DisplayLand land(f.art, state);
  ASSERT_EQ(collision_bytes(land), bits.bits);
  LandListener listener(land);
  pvr::test::TurnScript script(spec.plans);
  std::size_t changed_frames = 0;
  std::vector<std::uint8_t> before = bits.bits;
  for (std::uint32_t frame = 0; frame < frames; ++frame) {
    pvr::test::step_scripted(state, script, &listener);
    land.follow_water(state);
    ASSERT_EQ(collision_bytes(land), state.land_bitmap.bits) << "frame " << frame;
    if (state.land_bitmap.bits != before) ++changed_frames;
    before = state.land_bitmap.bits;
  }
  // Several blasts changed the land, in more than one frame.
  EXPECT_GE(listener.blasts, 5u);
  EXPECT_GE(changed_frames, 3u);
}

}  // namespace
}  // namespace pvr::renderer::match_view
