/// @file shown_weapons_test.cpp Every weapon of the weapon panel picked in
/// this machine's team's turn of an offline match shown on the stand-in
/// folder, as a player picks them by their group keys, with the pointer
/// moved over the land between the frames: each is drawn with the pictures
/// it places or aims with, and no part of the match fails to draw.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/match.h"
#include "support/log_capture.h"
#include "support/offline_round.h"
#include "support/standin_game.h"

namespace pvr::game {
namespace {

/// The keys of the weapon groups 0 to 12: Grave, then F1 to F12.
constexpr std::uint8_t kGroupKeys[] = {53, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69};
constexpr std::int32_t kGirder = 34;
constexpr std::int32_t kGirderPack = 36;
constexpr std::int32_t kTeleport = 40;
constexpr std::int32_t kAirStrike = 27;
/// The scheme's byte that lets the super weapons in, and its weapons' four
/// settings each (ammunition, power, delay, crates), the 45 standard ones
/// then the 19 super weapons.
constexpr std::size_t kSuperWeaponsOption = 35;
constexpr std::size_t kFirstWeaponSetting = 36;
constexpr std::size_t kSchemeWeapons = 64;

TEST(ShownWeapons, EveryWeaponOfThePanelIsDrawnWithoutADisplayError) {
  static const test::StandinGame game;
  // Every weapon without end and from the first turn on, the super weapons
  // too: the panel offers them all.
  SetupChoices choices = test::offline_choices(game.schemes(), 5);
  choices.builtin_scheme = -1;
  choices.scheme[kSuperWeaponsOption] = 1;
  for (std::size_t slot = 0; slot < kSchemeWeapons; ++slot) {
    choices.scheme[kFirstWeaponSetting + 4 * slot] = 10;
    choices.scheme[kFirstWeaponSetting + 4 * slot + 2] = 0;
  }
  auto match = Match::offline(choices, nullptr, 0, game.path(), game.schemes(), controls::default_bindings(), {});
  ASSERT_TRUE(match.has_value()) << match.error();
  Match::Playing& p = match->playing();
  // A wall clock that doesn't move: each turn takes the frame it is due.
  p.wall_ns = [] { return std::uint64_t{0}; };
  match->draw_by(1);
  ASSERT_TRUE(match->show(640, 480, {}).has_value());
  match->end_fade_in();
  test::LogCapture log;
  controls::KeyState keys;
  std::uint64_t now = 1000;
  std::int32_t sway = 0;
  // A turn with the pointer moved a little, drawn as the screen draws it.
  const auto turn = [&] {
    keys.feed(controls::record::PointerMotion{(sway++ % 8) < 4 ? 9 : -9, 3});
    match->step(now += 20, keys);
    static_cast<void>(match->draw());
  };
  const auto team = [&]() -> const sim::Team* {
    const sim::MatchState& state = p.engine.state();
    const std::int32_t current = state.objects.manager_at(state.objects.root_id()).current_team;
    for (const auto& node : state.objects) {
      if (const auto* body = std::get_if<sim::Team>(&node.body); body != nullptr && body->team == current) return body;
    }
    return nullptr;
  };
  match->step(now, keys);
  for (int t = 0; t < 1000 && (team() == nullptr || team()->may_select == 0); ++t) turn();
  ASSERT_NE(team(), nullptr) << "no team's turn began";
  ASSERT_NE(team()->may_select, 0) << "the team may pick no weapon";

  const std::string failed = "the display doesn't draw a part of the match";
  std::set<std::int32_t> picked;
  for (const std::uint8_t key : kGroupKeys) {
    // A group key picks the group's next weapon, from its last back to its
    // first: the walk stops where it began.
    std::set<std::int32_t> in_group;
    for (int press = 0; press < 12; ++press) {
      keys.feed(controls::record::Key{key, true});
      turn();
      keys.feed(controls::record::Key{key, false});
      turn();
      ASSERT_NE(team(), nullptr);
      const std::int32_t weapon = team()->weapon;
      if (weapon == 0 || !in_group.insert(weapon).second) break;
      for (int frame = 0; frame < 6; ++frame) turn();
      ASSERT_FALSE(log.text().contains(failed)) << "weapon " << weapon << ":\n" << log.text();
    }
    picked.insert(in_group.begin(), in_group.end());
  }
  ASSERT_TRUE(match->end().ended == false) << "the walk outlived the round";
  for (const std::int32_t weapon : {kGirder, kGirderPack, kTeleport, kAirStrike}) {
    EXPECT_TRUE(picked.contains(weapon)) << "weapon " << weapon << " was never picked";
  }
  EXPECT_GE(picked.size(), 60u);
  EXPECT_FALSE(log.text().contains("display error")) << log.text();
}

}  // namespace
}  // namespace pvr::game
