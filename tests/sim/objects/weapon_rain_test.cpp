/// @file weapon_rain_test.cpp The weapon rain: one shot a frame at most, from
/// above the land, spaced by its interval and a random wait, and the notes
/// of a rain that cannot shoot.
#include <gtest/gtest.h>

#include <bit>

#include "sim/objects/turn_rules.h"
#include "weapon_fixture.h"

namespace pvr::sim {
namespace {

using test::WeaponFixture;

constexpr std::int32_t kRainWeapon = 5;

/// The fixture's Manager raining `shots` shots of a plain shot, 1 s apart
/// and more.
struct Rain {
  explicit Rain(std::int32_t shots, std::int32_t logic = 500) : f(spec_of(logic)) {
    const auto words = std::bit_cast<std::array<std::int32_t, sizeof(ShotSpec) / 4>>(WeaponFixture::plain_spec());
    std::copy(words.begin(), words.end(), f.state.weapons[kRainWeapon].words.begin() + 14);
    Manager& m = manager();
    m.rain_team = 2;
    m.rain_shots = shots;
    m.rain_delay = 0;
    m.rain_interval = 1000;
    m.rain_weapon = kRainWeapon;
    f.state.land.reach[1] = 50;
  }
  static test::WormRoundSpec spec_of(std::int32_t logic) {
    test::WormRoundSpec spec;
    spec.logic = logic;
    return spec;
  }
  Manager& manager() { return f.state.objects.manager_at(f.root()); }
  void step() { turn_rules::weapon_rain(manager(), f.root_ref()); }
  std::size_t shots() const { return f.state.objects.at(f.launcher()).children.ids.size(); }

  WeaponFixture f;
};

TEST(WeaponRain, ShotsFallFromAboveTheLandSpacedByTheirIntervalAndAWait) {
  Rain rain(2);
  rain.step();
  ASSERT_EQ(rain.shots(), 1u);
  EXPECT_EQ(rain.manager().rain_shots, 1);
  const auto drops = rain.f.log.events_of<events::WeaponRain>();
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0].y, -(50 << 16));
  const ObjectId first = rain.f.state.objects.at(rain.f.launcher()).children.ids.back();
  const Projectile& shot = rain.f.shot(first);
  EXPECT_EQ(shot.launch.team, 2);
  EXPECT_EQ(shot.launch.vy, 20 << 16);
  EXPECT_EQ(shot.launch.target_x, rain.f.state.land.width << 15);
  EXPECT_EQ(shot.launch.target_y, rain.f.state.land.height << 15);
  // The sideways speed and the launch point's offset come from one draw l
  // of -200 to 200: vx = l x 5 x 2.0 / 100, x = (g mod W - 50 l / 100) px.
  std::int32_t l = -200;
  while (l < 200 && l * 5 * 0x20000 / 100 != shot.launch.vx) ++l;
  ASSERT_EQ(l * 5 * 0x20000 / 100, shot.launch.vx);
  const std::int32_t g = (drops[0].x >> 16) + 50 * l / 100;
  EXPECT_GE(g, 0);
  EXPECT_LT(g, rain.f.state.land.width);

  // The next shot waits its interval and 0 to 99 ms more, 20 ms a frame.
  int frames = 0;
  while (rain.shots() < 2 && frames < 100) {
    rain.step();
    ++frames;
  }
  EXPECT_GE(frames, 50);
  EXPECT_LE(frames, 55);
  EXPECT_EQ(rain.manager().rain_shots, 0);
  for (int k = 0; k < 100; ++k) rain.step();
  EXPECT_EQ(rain.shots(), 2u);
}

TEST(WeaponRain, ARainThatCannotShootSkipsTheShotAndKeepsItsCount) {
  struct Case {
    const char* what;
    std::int32_t logic;
    std::string_view note;
    std::int32_t outcome;
  };
  for (const Case c : {Case{"load", 59, {}, 6}, Case{"load", 60, {}, 0},
                       Case{"launcher", 500, "a rain's shot without its launcher", 0},
                       Case{"weapon", 500, "a rain of a weapon past the table", 0},
                       Case{"width", 500, "a division WA.exe faults on (the rain's map width)", 0}}) {
    Rain rain(3, c.logic);
    const std::string_view what = c.what;
    if (what == "load") rain.f.state.status.weapon_load = 694;
    if (what == "launcher") {
      rain.f.state.objects.at(rain.f.launcher()).dead = 1;
      rain.f.state.objects.erase_dead();
    }
    if (what == "weapon") rain.manager().rain_weapon = 71;
    if (what == "width") rain.f.state.land.width = 0;
    const std::size_t objects = rain.f.state.objects.size();
    rain.step();
    EXPECT_EQ(rain.f.state.objects.size(), objects) << what;
    EXPECT_EQ(rain.manager().rain_shots, 3) << what;
    EXPECT_GT(rain.manager().rain_delay, 900) << what;
    EXPECT_EQ(rain.f.state.outcome, c.outcome) << what;
    if (!c.note.empty()) {
      EXPECT_EQ(rain.f.notes(c.note), 1u) << what;
    }
    EXPECT_TRUE(rain.f.log.events_of<events::WeaponRain>().empty()) << what;
  }
}

TEST(WeaponRain, TheFrameStepRainsThroughTheManager) {
  Rain rain(1);
  // Without the object rules the rain does nothing.
  StepContext bare(rain.f.state, nullptr);
  Manager::step_weapon_rain(rain.manager(), ObjectRef(bare, rain.f.root()));
  EXPECT_EQ(rain.manager().rain_shots, 1);
  StepContext rules(rain.f.state, nullptr, &object_rules());
  Manager::step_weapon_rain(rain.manager(), ObjectRef(rules, rain.f.root()));
  EXPECT_EQ(rain.manager().rain_shots, 0);
  EXPECT_EQ(rain.shots(), 1u);
}

}  // namespace
}  // namespace pvr::sim
