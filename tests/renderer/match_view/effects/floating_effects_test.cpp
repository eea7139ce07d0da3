/// @file floating_effects_test.cpp The floating effects' limits, their moves
/// (the flame's smoke trail and its sound in the water), the explosion rings
/// and the rising texts.
#include "renderer/match_view/effects/floating_effects.h"

#include <gtest/gtest.h>

#include <map>

#include "effects_fixture.h"
#include "renderer/match_view/effects/effect_random.h"

namespace pvr::renderer::match_view {
namespace {

// Checks a container that keeps bubbles, flames, smoke puffs and rising texts in one list, each
// kind with a limit or refusal rule of its own. The tests add effects, advance them with step, and
// read the result through the counters, the list or the requests that draw pushes. A step moves
// what is there, removes what has ended, lets a flame append puffs to the same list and returns
// the sounds to play. Positions are 16.16 fixed point, with y growing downwards, and random values
// come from effect_next, so expected numbers are rebuilt from the same seed.
std::vector<SmokePuff> puffs_of(const FloatingEffects& effects) {
  std::vector<SmokePuff> out;
  for (const auto& e : effects.effects()) {
    if (const auto* p = std::get_if<SmokePuff>(&e)) out.push_back(*p);
  }
  return out;
}

TEST(FloatingEffects, LimitsRefuseTheNextOne) {
  FloatingEffects effects;
  // The bubble sits at 100 pixels with a level of 50, deep enough to be accepted, so a refusal
  // here can come only from the count.
  for (int i = 0; i < 96; ++i) ASSERT_TRUE(effects.add_bubble(0, 100 * kPixel, 0, 0, 1, 50));
  EXPECT_FALSE(effects.add_bubble(0, 100 * kPixel, 0, 0, 1, 50));
  EXPECT_EQ(effects.bubbles(), 96u);

  // One burst of 30 makes 24 flames; a second burst adds none while they live.
  effects.add_flames({10 * kPixel, 10 * kPixel, 30, 4 * kPixel, 1234});
  // The 30 flames asked for are cut to 24 without an error, as add_flames gives no sign of how
  // many it made; the counter is the way to find out.
  EXPECT_EQ(effects.flames(), 24u);
  effects.add_flames({10 * kPixel, 10 * kPixel, 5, 4 * kPixel, 99});
  EXPECT_EQ(effects.flames(), 24u);

  for (int i = 0; i < 48; ++i) ASSERT_TRUE(effects.add_puff_limited(0, 0, 0, 0, 0, 615, 100));
  EXPECT_FALSE(effects.add_puff_limited(0, 0, 0, 0, 0, 615, 100));
  // Smoke trails stop at the limit; explosion rings don't count it.
  effects.add_smoke(sim::events::DudMineShown{0, 0, 7});
  EXPECT_EQ(effects.puffs(), 48u);
  // Size 5 gives 5 / 10 + 3 = 3 puffs per ring, and two rings make 6, so 48 becomes 54 although
  // the limit is already reached.
  effects.add_rings({1, 0, 0, 0, 5, -1});
  EXPECT_EQ(effects.puffs(), 54u);
}

TEST(FloatingEffects, BubblesStartOnlyBelowTheirLevel) {
  FloatingEffects effects;
  // The level is 20 pixels: a start at 19 is refused and one at exactly 20 is accepted, so the
  // comparison includes the level itself.
  EXPECT_FALSE(effects.add_splash({0, 19 * kPixel, 0, 0, 20, 5}));
  EXPECT_TRUE(effects.add_splash({0, 20 * kPixel, 3 * kPixel, 0, 20, 5}));
  // The leading 1 marks this trail as a bubble; its y of 5 pixels lies above the level of 20, so
  // it falls under the same rule as a splash.
  EXPECT_FALSE(effects.add_trail_bubble({1, 0, 5 * kPixel, 0, 0, 20, 5}));
  const auto& b = std::get<Bubble>(effects.effects().at(0));
  EXPECT_EQ(b.vx, 3 * kPixel);
  const std::int32_t n = static_cast<std::int32_t>(effect_next(5) % 4) + 1;  // kind 0 reads the low bits
  EXPECT_EQ(b.sprite, 622u + static_cast<std::uint32_t>(n));
  // The size grows with the sprite: n = 2 gives sprite 624 and (6 x 2 + 4) / 10 = 1.6 pixels. The
  // multiplication by kPixel comes before the division, which keeps the fraction.
  EXPECT_EQ(b.size, (6 * n + 4) * kPixel / 10);
}

TEST(FloatingEffects, FlameReachingTheWaterAsksOneSoundAndMakesNoSmoke) {
  FloatingEffects effects;
  // One step takes the flame from y 99 to 101, past the water line at 100. Its 40 pixels sideways
  // would be worth two puffs of trail, so the zero puffs below show that the water ends the flame
  // before its smoke is made.
  ASSERT_TRUE(effects.add_flame(0, 99 * kPixel, 40 * kPixel, 2 * kPixel, 84, 655));
  const auto sounds = effects.step(100, 0);
  ASSERT_EQ(sounds.size(), 1u);
  // The sound is placed where the flame arrived, at (40, 101), not where the step began.
  EXPECT_EQ(sounds[0], (EffectSound{55, 1, 2 * kPixel, kPixel, 40 * kPixel, 101 * kPixel}));
  EXPECT_EQ(effects.puffs(), 0u);
  EXPECT_TRUE(effects.effects().empty());
  EXPECT_EQ(effects.flames(), 0u);
}

TEST(FloatingEffects, FlameTrailCarriesItsRemainder) {
  FloatingEffects effects;
  ASSERT_TRUE(effects.add_flame(0, 0, 30 * kPixel, 0, 84, 655));
  EXPECT_TRUE(effects.step(1000, 0).empty());
  // 30 pixels a step is 1.5 of trail: one puff, half of one carried.
  EXPECT_EQ(std::get<Flame>(effects.effects().at(0)).trail, kPixel / 2);
  ASSERT_EQ(effects.puffs(), 1u);
  const SmokePuff puff = puffs_of(effects).at(0);
  EXPECT_EQ(puff.layer, 0x80065);
  EXPECT_EQ(puff.sprite, 615u);
  // Puffs are appended to the list while step is still walking it, so a new puff gets its first
  // move at once. A walk that fixed its end beforehand would leave the time at 0 here.
  EXPECT_EQ(puff.time, puff.time_step);  // made and moved in the same walk
  effects.step(1000, 0);
  // The second step adds 1.5 to the carried 0.5, which gives exactly two puffs and leaves nothing
  // over: 1 + 2 = 3.
  EXPECT_EQ(effects.puffs(), 3u);
  EXPECT_EQ(std::get<Flame>(effects.effects().at(0)).trail, 0);
}

TEST(FloatingEffects, ExplosionRingsBySize) {
  struct Case {
    std::int32_t size;
    std::size_t per_ring;
    std::uint32_t sprite;
  };
  // The count per ring is size / 10 + 3 in whole numbers: 29 gives 5, 30 gives 6, 100 gives 13.
  // The pairs 29 and 30 also stand on both sides of a sprite change.
  for (const Case c : {Case{0, 3, 609}, Case{29, 5, 609}, Case{30, 6, 610}, Case{45, 7, 611}, Case{100, 13, 611}}) {
    FloatingEffects effects;
    effects.add_rings({1, 50 * kPixel, 60 * kPixel, c.size, 77, -1});
    const auto puffs = puffs_of(effects);
    ASSERT_EQ(puffs.size(), 2 * c.per_ring) << c.size;
    for (const auto& p : puffs) EXPECT_EQ(p.sprite, c.sprite) << c.size;
    // The layer's low part is the index times the ring's count, kept below 32: for 3 per ring,
    // puff 1 lies on 0x80004.
    EXPECT_EQ(puffs[1].layer, 0x80001 + static_cast<std::int32_t>(c.per_ring) % 32) << c.size;
  }
  // Size 0: the integer divisions leave every puff still at the point.
  FloatingEffects still;
  still.add_rings({1, 50 * kPixel, 60 * kPixel, 0, 77, -1});
  for (const auto& p : puffs_of(still)) {
    EXPECT_EQ(p.x, 50 * kPixel);
    EXPECT_EQ(p.y, 60 * kPixel);
    EXPECT_EQ(p.vx, 0);
    EXPECT_EQ(p.vy, 0);
  }
  // Each ring has its own base for the time step, 1638 for the first and 983 for the second, so
  // the second lasts longer. Puff 3 opens the second ring and uses the fourth draw from seed 77,
  // one draw per puff.
  EXPECT_EQ(puffs_of(still)[0].time_step, effect_fraction(effect_next(77)) / 100 + 1638);
  EXPECT_EQ(puffs_of(still)[3].time_step,
            effect_fraction(effect_next(effect_next(effect_next(effect_next(77))))) / 100 + 983);
  // A size that leaves no puffs per ring makes none.
  FloatingEffects none;
  // -30 / 10 + 3 = 0 puffs per ring.
  none.add_rings({1, 0, 0, -30, 77, -1});
  EXPECT_TRUE(none.effects().empty());
}

// Builds an event with a fixed place and depth 3, the depth that the draw test finds again in the
// picture's layer. The text is copied whole, so it has to fit the event's array.
sim::events::DamageLabel label(std::string_view text, std::int32_t style) {
  sim::events::DamageLabel e;
  std::copy(text.begin(), text.end(), e.label.text.begin());
  e.label.x = 10 * kPixel;
  e.label.y = 200 * kPixel;
  e.label.team_colour = style;
  e.label.depth = 3;
  return e;
}

TEST(FloatingEffects, RisingTextsTakeTheirStylesFontAndColumn) {
  FloatingEffects effects;
  // Styles 10 and -1 lie just outside the accepted range; 9 below is its last value.
  EXPECT_FALSE(effects.add_text(label("12", 10), 0));
  EXPECT_FALSE(effects.add_text(label("12", -1), 0));
  ASSERT_TRUE(effects.add_text(label("ABCDEFGHIJKLMNOP", 3), 1));
  ASSERT_TRUE(effects.add_text(label("8", 8), 2));
  ASSERT_TRUE(effects.add_text(label("9", 9), 3));
  const auto& all = effects.effects();
  const auto& t = std::get<RisingText>(all[0]);
  EXPECT_EQ(t.text, "ABCDEFGHIJKLMNOP");
  // Style 3 keeps its number as the column of font set 1, while 8 and 9 are special: 8 goes to
  // column 0 of set 1, and 9 to column 10 of set 5.
  EXPECT_EQ(std::make_pair(t.font_set, t.column), std::make_pair(1, 3));
  EXPECT_EQ(std::make_pair(std::get<RisingText>(all[1]).font_set, std::get<RisingText>(all[1]).column),
            std::make_pair(1, 0));
  EXPECT_EQ(std::make_pair(std::get<RisingText>(all[2]).font_set, std::get<RisingText>(all[2]).column),
            std::make_pair(5, 10));
}

// Stands in for the maker of text pictures. It records the font set and text asked for under each
// id, and returns image 500 + id so that a test can tell which text a request belongs to. With
// fail set it still records the request, then returns error 4.
class FakePopups final : public RisingTextPictures {
 public:
  std::expected<TextPlacement, std::int32_t> draw(std::uint32_t id, std::int32_t set,
                                                  const RisingTextLook& look) override {
    asked[id] = {set, std::string(look.text)};
    if (fail) return std::unexpected(4);
    return TextPlacement{500 + id, 30, 10};
  }
  void drop(std::uint32_t id) override { asked.erase(id); }
  std::map<std::uint32_t, std::pair<std::int32_t, std::string>> asked;
  bool fail = false;
};

TEST(FloatingEffects, DrawShowsWhatLivesAndInterpolates) {
  FloatingEffects effects;
  ASSERT_TRUE(effects.add_bubble(0, 150 * kPixel, 0, -2 * kPixel, 2, 100));
  ASSERT_TRUE(effects.add_flame(0, 50 * kPixel, 2 * kPixel, 0, 84, kPixel / 2));
  effects.add_puff(0x123, 0, 0, 0, 0, 610, kPixel);  // gone after one step
  ASSERT_TRUE(effects.add_text(label("7", 1), 9));
  effects.step(100, 0);
  EXPECT_EQ(effects.puffs(), 0u);

  FakePopups popups;
  DrawList half;
  EXPECT_FALSE(effects.draw(kPixel / 2, 100, 8, 7, &popups, half));
  const auto sprites = pushed<WorldSpriteRequest>(half);
  ASSERT_EQ(sprites.size(), 2u);  // the bubble and the flame; the puff never again
  EXPECT_EQ(sprites[0].layer, 0x150000);
  EXPECT_EQ(sprites[1].layer, 0x90000);
  // After one step the flame's time is 0.5; half a frame on adds 0.5 x 0.5, giving 0.75. The
  // position is carried forward the same way, 2 pixels x 0.5 = 1.
  EXPECT_EQ(sprites[1].time, 3 * kPixel / 4);
  const auto& flame = std::get<Flame>(effects.effects()[1]);
  EXPECT_EQ(sprites[1].x, flame.x + kPixel);
  const auto texts = pushed<WorldPictureRequest>(half);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].layer, 0x150001 + 3);
  EXPECT_EQ(texts[0].image, 509u);
  EXPECT_EQ(popups.asked.at(9), std::make_pair(1, std::string("7")));

  // A flame whose time reaches 1.0 by the frame is already hidden.
  DrawList whole;
  popups.fail = true;
  // The popups' error comes back as draw's own result, and the failed text pushes no picture, yet
  // the bubble's sprite is still in the list.
  EXPECT_EQ(effects.draw(kPixel, 100, 8, 7, &popups, whole), 4);
  EXPECT_EQ(pushed<WorldSpriteRequest>(whole).size(), 1u);
  EXPECT_TRUE(pushed<WorldPictureRequest>(whole).empty());
}

TEST(FloatingEffects, BubblesRiseAndBurstAtTheSurface) {
  FloatingEffects effects(42);
  ASSERT_TRUE(effects.add_bubble(0, 101 * kPixel, 0, -2 * kPixel, 1, 0));
  effects.step(100, 0);  // at 99: above the water line, gone
  EXPECT_TRUE(effects.effects().empty());
  EXPECT_EQ(effects.bubbles(), 0u);
  // The step takes one random draw for the bubble even though it bursts in that step, so the
  // generator's sequence depends on how many bubbles were walked.
  EXPECT_EQ(effects.generator(), effect_next(42));
  EXPECT_TRUE(effects.add_bubble(0, 101 * kPixel, 0, 0, 1, 0));  // room again
}

}  // namespace
}  // namespace pvr::renderer::match_view
