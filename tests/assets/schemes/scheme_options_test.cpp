/// @file scheme_options_test.cpp Shown values and steps of scheme options,
/// weapon settings, which options apply, and the lobby's options.
#include "assets/schemes/scheme_options.h"

#include <gtest/gtest.h>

#include <string>

namespace pvr::assets {
namespace {

using O = SchemeOption;

// One step to try. Both byte and expected are stored bytes, not the values a player sees.
struct StepCase {
  O option;
  std::uint8_t byte;
  bool backwards;
  bool clamp;
  std::uint8_t expected;
};

// Calls the step without a block: stored byte in, stored byte out. With clamp set, a step past
// either end returns the byte as it came, so worm energy 10 stays 10 although it lies below the
// first step, 15.
TEST(SchemeOptions, StepsByValueKind) {
  // 120 isn't a step of worm energy, so it moves to a neighbour: 150 forwards, 100 backwards. For
  // set_no_crate_chance, byte 255 is position 0 and other bytes position 1, hence 40 forwards
  // wraps to 255 but stays 40 when clamped. Object count 245 is 4 x 61 + 1: the count part wraps
  // from 61 to 3 and the choice 1 is kept, giving 4 x 3 + 1 = 13.
  const StepCase cases[] = {
      // Numbers move to the neighbouring step, wrapping or clamping.
      {O::worm_energy, 120, false, false, 150},
      {O::worm_energy, 120, true, false, 100},
      {O::worm_energy, 250, false, false, 15},
      {O::worm_energy, 250, false, true, 250},
      {O::worm_energy, 10, true, false, 250},
      {O::worm_energy, 10, true, true, 10},
      {O::worm_energy, 100, false, false, 150},
      // Signed numbers: turn time 255 reads -1.
      {O::turn_time, 255, false, false, 15},
      {O::turn_time, 255, true, false, 120},
      {O::round_time, 0, true, false, static_cast<std::uint8_t>(-30)},
      {O::round_time, static_cast<std::uint8_t>(-120), true, false, 120},
      // Choices step by position.
      {O::wins, 4, false, false, 5},
      {O::wins, 9, false, false, 0},
      {O::wins, 9, false, true, 9},
      {O::wins, 0, true, false, 9},
      {O::wins, 0, true, true, 0},
      {O::sudden_death, 200, false, false, 0},
      // Percentages.
      {O::weapon_crates, 45, false, false, 50},
      {O::weapon_crates, 45, true, false, 30},
      {O::weapon_crates, 100, false, false, 0},
      {O::weapon_crates, 0, true, true, 0},
      // No-crate chance: automatic stays automatic; the set option toggles it.
      {O::no_crate_chance, 255, false, false, 255},
      {O::no_crate_chance, 40, false, false, 50},
      {O::set_no_crate_chance, 255, false, false, 0},
      {O::set_no_crate_chance, 40, false, false, 255},
      {O::set_no_crate_chance, 40, false, true, 40},
      {O::set_no_crate_chance, 255, true, true, 255},
      // Objects: byte 17 packs choice and count.
      {O::objects, 5, false, false, 0},
      {O::objects, 45, false, false, 46},
      {O::objects, 0, true, false, 5},
      {O::object_count, 0, false, false, 44},
      {O::object_count, 44, true, false, 0},
      {O::object_count, 1, true, false, 37},
      {O::object_count, 245, false, false, 13},  // count 59 wraps to count 1
      {O::object_count, 245, false, true, 245},
      // Mine fuse: the shown value steps; bytes 0-4 are written.
      {O::mine_fuse, 4, false, false, 0},
      {O::mine_fuse, 9, false, false, 4},
      {O::mine_fuse, 9, true, false, 2},
      // Kinds above 26 are automatic replays.
      {static_cast<O>(200), 0, false, false, 1},
  };
  for (const StepCase& c : cases) {
    EXPECT_EQ(scheme_option_step(c.option, c.byte, c.backwards, c.clamp), c.expected)
        << scheme_option_key(c.option) << " byte " << int{c.byte} << (c.backwards ? " back" : " fwd")
        << (c.clamp ? " clamp" : "");
  }
}

// One stored byte and the number shown for it. The shown number is wider and signed, as it can be
// as low as -120.
struct ValueCase {
  O option;
  std::uint8_t byte;
  std::int32_t shown;
};

TEST(SchemeOptions, ShownValues) {
  // Byte 136 is 136 - 256 = -120 as a signed byte. The object count comes from the byte divided by
  // 4: up to 31 it shows the quotient less 2 (44 / 4 = 11 shows 9), from 32 it rises by 5 (45
  // shows 95), and from 46 by 10 (61 shows 250). Quotients 0 and 62 show 8.
  const ValueCase cases[] = {
      {O::wins, 4, 3},          {O::wins, 9, 6},          {O::worm_energy, 120, 120}, {O::turn_time, 255, -1},
      {O::round_time, 136, -120}, {O::weapon_crates, 45, 40}, {O::no_crate_chance, 255, 100},
      {O::set_no_crate_chance, 255, 0}, {O::set_no_crate_chance, 0, 1}, {O::objects, 5, 3}, {O::objects, 45, 1},
      {O::object_count, 0, 8},  {O::object_count, 5, 8},    {O::object_count, 44, 9},   {O::object_count, 3, 8},
      {O::object_count, 4 * 31 + 1, 29}, {O::object_count, 4 * 32, 30}, {O::object_count, 4 * 45, 95},
      {O::object_count, 4 * 46, 100}, {O::object_count, 4 * 61, 250}, {O::object_count, 4 * 62, 8},
      {O::mine_fuse, 4, 4},     {O::mine_fuse, 9, 3},       {O::mine_fuse, 3, 3},
  };
  for (const ValueCase& c : cases) {
    EXPECT_EQ(scheme_option_value(c.option, c.byte), c.shown) << scheme_option_key(c.option) << " " << int{c.byte};
  }
}

TEST(SchemeOptions, BlockBytesKeysAndGroups) {
  SchemeBlock block{};
  // Bytes 312 and 21 are where the no-crate chance and the worm energy sit in the block.
  block[312] = 30;
  block[21] = 150;
  EXPECT_EQ(scheme_option_of_block(block, O::no_crate_chance), 30);
  // Two options share byte 312. A chance of 30 makes the set option read 1; stepping that forwards
  // wraps to automatic and overwrites the chance with 255.
  EXPECT_EQ(scheme_option_of_block(block, O::set_no_crate_chance), 1);
  EXPECT_EQ(scheme_option_set_step(block, O::set_no_crate_chance, false, false), 255);
  EXPECT_EQ(block[312], 255);
  // The step writes the new byte into the block and returns it too.
  EXPECT_EQ(scheme_option_set_step(block, O::worm_energy, false, false), 200);
  EXPECT_EQ(block[21], 200);
  EXPECT_EQ(scheme_option_key(O::rope_retreat_time), "rope-retreat-time");
  // A number past the last option, 26, is treated as automatic replays, as in the step and group
  // functions.
  EXPECT_EQ(scheme_option_key(static_cast<O>(27)), "automatic-replays");
  // Tests the first and last option of the groups, where a shifted boundary would show. Option 99
  // falls into the last group.
  const std::pair<int, int> groups[] = {{0, 0}, {7, 0}, {8, 1}, {13, 1}, {14, 2}, {19, 2},
                                        {20, 3}, {23, 3}, {24, 4}, {25, 4}, {26, 5}, {99, 5}};
  for (auto [kind, group] : groups) EXPECT_EQ(scheme_option_group(static_cast<O>(kind)), group) << kind;
}

TEST(SchemeOptions, WhichOptionsApply) {
  SchemeBlock block{};
  // Changes byte 17 of the shared block before asking, so its last value is still there for the
  // checks after the lambda calls.
  const auto applies = [&](O option, std::uint8_t b17) {
    block[17] = b17;
    return scheme_option_applies(block, option);
  };
  // The count applies when the choice in byte 17 includes objects. Bytes 0 and 44 (4 x 11 + 0)
  // choose none, while 1, 5 and 46 choose some.
  EXPECT_FALSE(applies(O::object_count, 0));
  EXPECT_TRUE(applies(O::object_count, 1));
  EXPECT_TRUE(applies(O::object_count, 5));
  EXPECT_FALSE(applies(O::object_count, 44));  // count 9, no objects
  EXPECT_TRUE(applies(O::object_count, 46));
  // Dud mines and the mine fuse need mines. Choice 2, alone or as 46 = 44 + 2, has none; 45, 47
  // and the small byte 5 include them.
  EXPECT_FALSE(applies(O::dud_mines, 2));
  EXPECT_TRUE(applies(O::dud_mines, 5));
  EXPECT_FALSE(applies(O::mine_fuse, 46));  // oil drums only
  EXPECT_TRUE(applies(O::mine_fuse, 47));
  EXPECT_TRUE(applies(O::mine_fuse, 45));
  // Byte 255 means the chance is automatic, which leaves no number to set. A chance of 0 is still
  // a number, so the option applies.
  block[312] = 255;
  EXPECT_FALSE(scheme_option_applies(block, O::no_crate_chance));
  block[312] = 0;
  EXPECT_TRUE(scheme_option_applies(block, O::no_crate_chance));
  // The water rise depends on byte 10: it doesn't apply at 0 and does at 1.
  EXPECT_FALSE(scheme_option_applies(block, O::water_rise));
  block[10] = 1;
  EXPECT_TRUE(scheme_option_applies(block, O::water_rise));
  EXPECT_TRUE(scheme_option_applies(block, O::wins));
}

// Lobby options read and step by the rules of the scheme options with the same names. A number
// outside the enumeration falls back to byte 20, the one for placing worms.
TEST(LobbyOptions, MapToTheirBytesAndSchemeOptions) {
  const std::pair<LobbyOption, std::uint16_t> bytes[] = {
      {LobbyOption::turn_time, 22},  {LobbyOption::round_time, 23},  {LobbyOption::wins, 24},
      {LobbyOption::worm_select, 9}, {LobbyOption::worm_energy, 21}, {LobbyOption::placing_worms, 20},
      {static_cast<LobbyOption>(9), 20}};
  for (auto [option, byte] : bytes) EXPECT_EQ(lobby_option_byte(option), byte);
  EXPECT_EQ(lobby_option_value(LobbyOption::turn_time, 255), -1);
  EXPECT_EQ(lobby_option_step(LobbyOption::turn_time, 255, false, false), 15);
  EXPECT_EQ(lobby_option_value(LobbyOption::wins, 4), 3);
  EXPECT_EQ(lobby_option_step(LobbyOption::worm_energy, 120, true, false), 100);
}

TEST(WeaponSettings, ShownValuesClampByKind) {
  SchemeBlock block{};
  // A slot has four one-byte settings, so slot 40, setting 3 lies 163 bytes past the start of the
  // slots.
  const auto at = [](std::size_t slot, std::size_t setting) { return kWeaponSlotsAt + 4 * slot + setting; };
  // The first three settings are read as signed, so a large byte is negative and shows 0; the
  // fourth is unsigned, so 200 shows its maximum, 5.
  block[at(0, 0)] = 0xFF;  // -1: shows 0
  block[at(1, 0)] = 12;
  block[at(2, 1)] = 200;  // negative as a signed byte: shows 0
  block[at(3, 3)] = 200;  // unsigned: shows 5
  block[at(40, 0)] = 0xFF;
  block[at(40, 3)] = 200;
  EXPECT_EQ(weapon_setting_value(block, 0, 0), 0);
  EXPECT_EQ(weapon_setting_value(block, 1, 0), 10);
  EXPECT_EQ(weapon_setting_value(block, 2, 1), 0);
  EXPECT_EQ(weapon_setting_value(block, 3, 3), 5);
  EXPECT_EQ(weapon_setting_value(block, 40, 0), -1);  // utilities show the raw byte
  EXPECT_EQ(weapon_setting_value(block, 40, 3), 200);
  // Super weapons follow the 45 ordinary slots, so super weapon 2 is slot 47. Its 30 is cut to the
  // maximum of 9.
  block[at(45 + 2, 2)] = 30;
  EXPECT_EQ(super_weapon_setting_value(block, 2, 2), 9);
  EXPECT_EQ(weapon_setting_max(0), 10);
  EXPECT_EQ(weapon_setting_max(1), 4);
  EXPECT_EQ(weapon_setting_max(2), 9);
  EXPECT_EQ(weapon_setting_max(3), 5);
  // The block has 45 ordinary weapons and 19 super weapons with four settings, so these are the
  // first indexes past each end.
  EXPECT_THROW(weapon_setting_max(4), std::out_of_range);
  EXPECT_THROW(weapon_setting_value(block, 45, 0), std::out_of_range);
  EXPECT_THROW(super_weapon_setting_value(block, 19, 0), std::out_of_range);
}

TEST(WeaponSettings, StepsStoreTheClampedIndex) {
  SchemeBlock block{};
  const auto at = [](std::size_t slot, std::size_t setting) { return kWeaponSlotsAt + 4 * slot + setting; };
  block[at(1, 0)] = 12;  // shows 10: forwards wraps to 0, clamped stays 10
  EXPECT_EQ(weapon_setting_step(block, 1, 0, false, true), 10);
  EXPECT_EQ(weapon_setting_step(block, 1, 0, false, false), 0);
  EXPECT_EQ(block[at(1, 0)], 0);
  // Backwards from the 0 stored just before wraps to the maximum, 10.
  EXPECT_EQ(weapon_setting_step(block, 1, 0, true, false), 10);
  block[at(40, 1)] = 77;  // utilities don't step
  EXPECT_EQ(weapon_setting_step(block, 40, 1, false, false), 77);
  EXPECT_EQ(block[at(40, 1)], 77);
  // The last setting of the last super weapon: 45 + 18 gives slot 63. Its 0 wraps backwards to 5.
  EXPECT_EQ(super_weapon_setting_step(block, 18, 3, true, false), 5);
  EXPECT_EQ(block[at(63, 3)], 5);
}

TEST(WeaponSettings, ListingTogglesAndWins) {
  SchemeBlock block{};
  // In a zeroed block the list ends at weapon 30. With team and super weapons switched on it
  // reaches 38, and 39 stays out.
  EXPECT_TRUE(scheme_weapon_listed(block, 30));
  EXPECT_FALSE(scheme_weapon_listed(block, 31));
  EXPECT_FALSE(super_weapons_on(block));
  toggle_team_weapons(block);
  toggle_super_weapons(block);
  EXPECT_TRUE(team_weapons_on(block));
  EXPECT_TRUE(super_weapons_on(block));
  EXPECT_TRUE(scheme_weapon_listed(block, 38));
  EXPECT_FALSE(scheme_weapon_listed(block, 39));
  // A nonzero byte counts as on, so the toggle writes 0 for 7 too and doesn't flip single bits.
  block[34] = 7;
  toggle_team_weapons(block);
  EXPECT_EQ(block[34], 0);
  // 131 is negative as a signed byte and counts as no wins.
  block[24] = 131;
  EXPECT_EQ(scheme_wins(block), 0);
  block[24] = 3;
  EXPECT_EQ(scheme_wins(block), 3);
}

}  // namespace
}  // namespace pvr::assets
