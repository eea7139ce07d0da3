/// @file weapons_test.cpp The scheme weapons page: tiles, texts, actions,
/// the lit element and the icons read from WA.exe.
#include <gtest/gtest.h>

#include <string>

#include "app/scheme_pages/scheme_weapons.h"
#include "assets/schemes/scheme_options.h"
#include "scheme_fixtures.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace pvr::app {
namespace {

using assets::SchemeBlock;
using assets::SchemeInUse;

// The block's byte for the team weapons switch: 0 shows as "Off" and 1 as "On".
constexpr std::size_t kTeamWeaponsByte = 34;

// Returns a reference into the fields, so they must outlive the row. A temporary will do only when
// the row is used up in the same statement, as with text() below. A missing list or row throws.
const rmlui::ModelRow& row_of(const rmlui::ModelContents& fields, const char* list, std::size_t i) {
  return std::get<std::vector<rmlui::ModelRow>>(fields.at(list)).at(i);
}

// Copies the text out, so the result stays good after the row is gone.
std::string text(const rmlui::ModelRow& row, const char* field) { return std::get<std::string>(row.at(field)); }

TEST(SchemeWeapons, TeamWeaponsOffLeaveTheirTilesWithoutActions) {
  SchemeBlock block{};
  block[kTeamWeaponsByte] = 0;
  SchemeInUse scheme(-1, false, block);
  const auto fields = weapons_fields(scheme, 0, "");
  // Of the 39 weapons, 31 to 38 are the team weapons. While these are off, their tiles have empty
  // actions, so pressing them does nothing; super weapons have a switch of their own and keep
  // theirs.
  for (std::size_t i = 0; i < 39; ++i) {
    const auto& row = row_of(fields, "weapons", i);
    EXPECT_EQ(std::get<bool>(row.at("on")), i <= 30) << i;
    EXPECT_EQ(text(row, "action").empty(), i > 30) << i;
    EXPECT_EQ(text(row, "less_action").empty(), i > 30) << i;
  }
  EXPECT_EQ(text(row_of(fields, "weapons", 4), "action"), "weapons:more:weapon-4");
  EXPECT_EQ(text(row_of(fields, "super_weapons_tiles", 3), "less_action"), "weapons:less:super-3");
  EXPECT_EQ(text(row_of(fields, "super_weapons_tiles", 3), "icon"), "picture:super-3");
  EXPECT_EQ(std::get<std::string>(fields.at("team_weapons")), "Off");

  // The parser doesn't know the scheme, so it takes the action for a tile that is off. It is
  // apply_weapons_action that turns it down, and then the block must not change.
  const auto refused = parse_weapons_action("weapons:more:weapon-31", "");
  ASSERT_TRUE(refused);
  const SchemeBlock before = scheme.block();
  EXPECT_FALSE(apply_weapons_action(scheme, *refused, 0));
  EXPECT_EQ(scheme.block(), before);

  // Tells the page that the lit tile is switched off: true for weapon-31, the first team weapon,
  // and false for weapon-30 just before it.
  EXPECT_TRUE(std::get<bool>(weapons_fields(scheme, 0, "weapon-31").at("lit_off")));
  EXPECT_FALSE(std::get<bool>(weapons_fields(scheme, 0, "super-3").at("lit_off")));
  EXPECT_FALSE(std::get<bool>(weapons_fields(scheme, 0, "weapon-30").at("lit_off")));
}

// An action names its tile or, without one, takes the lit element passed beside it. Tiles end at
// weapon-38 and super-18, and the last flag of a step is true for less.
TEST(SchemeWeapons, ParsesActions) {
  EXPECT_EQ(parse_weapons_action("weapons:more:weapon-38", ""), (WeaponsAction{WeaponStep{{38, false}, false}}));
  EXPECT_EQ(parse_weapons_action("weapons:more:super-18", ""), (WeaponsAction{WeaponStep{{18, true}, false}}));
  EXPECT_EQ(parse_weapons_action("weapons:less:weapon-0", ""), (WeaponsAction{WeaponStep{{0, false}, true}}));
  EXPECT_EQ(parse_weapons_action("weapons:more", "weapon-4"), (WeaponsAction{WeaponStep{{4, false}, false}}));
  EXPECT_EQ(parse_weapons_action("weapons:team", "weapon-4"), (WeaponsAction{WeaponsSwitch::team}));
  EXPECT_EQ(parse_weapons_action("weapons:super", ""), (WeaponsAction{WeaponsSwitch::super}));
  // A lit weapon is passed along here, so these also show that a malformed tile isn't replaced by
  // the lit one; "weapons:more:" is refused, though "weapons:more" would be taken.
  for (const char* refused : {"weapons:more:weapon-39", "weapons:more:super-19", "weapons:more:weapon-",
                              "weapons:more:weapon-+1", "weapons:more:Weapon-1", "weapons:more:weapon-1 ",
                              "weapons:moreweapon-1", "weapons:team:", "weapons:more:"}) {
    EXPECT_EQ(parse_weapons_action(refused, "weapon-4"), std::nullopt) << refused;
  }
  // The lit element can only stand in when it is a tile. A switch or an empty name gives no
  // action.
  EXPECT_EQ(parse_weapons_action("weapons:more", "team-weapons"), std::nullopt);
  EXPECT_EQ(parse_weapons_action("weapons:less", ""), std::nullopt);
  // The digits are read as a number, so leading zeros don't matter.
  EXPECT_EQ(parse_weapon_element_id("weapon-007"), (WeaponTile{7, false}));

  // The four settings go round in a ring: back from 0 comes to 3, and on from 3 comes to 0. Naming
  // one, as with delay, ignores the current setting.
  EXPECT_EQ(parse_weapon_value_action("weapons:previous-value", 0), 3u);
  EXPECT_EQ(parse_weapon_value_action("weapons:next-value", 3), 0u);
  EXPECT_EQ(parse_weapon_value_action("weapons:show:delay", 0), 2u);
  EXPECT_EQ(parse_weapon_value_action("weapons:show:Power", 0), std::nullopt);
  EXPECT_EQ(parse_weapon_value_action("weapons:show:", 0), std::nullopt);
}

TEST(SchemeWeapons, SettingTexts) {
  struct Case {
    std::size_t setting;
    std::int32_t value;
    const char* text;
    const char* tile;
  };
  // Setting 1 is stored from 0 but shown from 1, so 4 reads "5 of 5", while setting 3 is shown as
  // stored and 5 reads the same. In setting 0 the value 10 means Infinite. The tile has the short
  // form of each.
  const Case cases[] = {{0, 10, "Infinite", "\u221E"}, {0, 3, "3", "3"},      {1, 0, "1 of 5", "1"},
                        {1, 4, "5 of 5", "5"},         {2, 0, "None", "0"},   {2, 1, "1 turn", "1"},
                        {2, 2, "2 turns", "2"},        {3, 0, "0 of 5", "0"}, {3, 5, "5 of 5", "5"}};
  for (const Case& c : cases) {
    EXPECT_EQ(weapon_setting_text(c.setting, c.value), c.text);
    EXPECT_EQ(weapon_setting_tile(c.setting, c.value), c.tile);
  }
}

TEST(SchemeWeapons, OutOfRangeSettingsReadClampedAndStepFromThere) {
  SchemeBlock block{};
  // A weapon has four bytes in a row, ammo first and power second, so weapon 2's power is 4 * 2 +
  // 1 = 9 bytes into the slots. The 7 is past the highest power, 4.
  block[assets::kWeaponSlotsAt + 4 * 2 + 1] = 7;  // Mortar's power
  SchemeInUse scheme(3, false, block);
  EXPECT_EQ(text(row_of(weapons_fields(scheme, 1, ""), "weapons", 2), "power"), "5 of 5");
  // The step starts from the clamped 4 and wraps to 0, shown as "1 of 5"; it doesn't go on from 7.
  EXPECT_TRUE(apply_weapons_action(scheme, *parse_weapons_action("weapons:more", "weapon-2"), 1));
  EXPECT_EQ(text(row_of(weapons_fields(scheme, 1, ""), "weapons", 2), "power"), "1 of 5");
  // A changed scheme is no longer built-in scheme 3, so its number becomes -1.
  EXPECT_EQ(scheme.builtin_number(), -1);

  // Ammo from 9 up to Infinite and on to 0.
  block[assets::kWeaponSlotsAt] = 9;
  scheme = SchemeInUse(-1, false, block);
  // An action holds just the tile and the direction, so one can be applied again and again.
  const auto up = *parse_weapons_action("weapons:more:weapon-0", "");
  ASSERT_TRUE(apply_weapons_action(scheme, up, 0));
  EXPECT_EQ(text(row_of(weapons_fields(scheme, 0, ""), "weapons", 0), "ammo_tile"), "\u221E");
  ASSERT_TRUE(apply_weapons_action(scheme, up, 0));
  EXPECT_EQ(text(row_of(weapons_fields(scheme, 0, ""), "weapons", 0), "ammo"), "0");
}

// An empty focus keeps the last lit element, as nothing new was chosen. The focus on something
// that is neither a tile nor one of the three named controls puts the light out instead.
TEST(SchemeWeapons, LitIdKeepsTheLastForAnEmptyFocus) {
  EXPECT_EQ(lit_weapon_id("", "weapon-4"), "weapon-4");
  EXPECT_EQ(lit_weapon_id("super-18", "weapon-4"), "super-18");
  for (const char* named : {"team-weapons", "super-weapons", "weapon-show"}) EXPECT_EQ(lit_weapon_id(named, ""), named);
  for (const char* other : {"weapon-39", "back", "super-", "Team-weapons", "weapon-show "}) {
    EXPECT_EQ(lit_weapon_id(other, "weapon-4"), "") << other;
  }
}

// The 58 icons are the 39 weapons' and the 19 super weapons'. One missing icon is enough to show
// none, so a page never has a mix of tiles with and without pictures.
TEST(SchemeWeapons, IconsAreAllOrNothing) {
  {
    // In a block of its own, so that this user interface is gone before the next one starts.
    test::HeadlessUi headless;
    ASSERT_TRUE(headless.started()) << headless.start_error();
    ASSERT_TRUE(add_weapons_model(headless.ui()));
    ASSERT_TRUE(headless.ui().load_page("weapons", test::scheme_page("weapons.rml"), rmlui::PageMode::page));
    test::LogCapture log;
    const utils::Bytes exe = test::scheme_exe();
    EXPECT_EQ(read_weapon_icons(exe).size(), kWeaponIconCount);
    EXPECT_TRUE(show_weapon_icons(headless.ui(), exe));
    headless.frame();
    EXPECT_EQ(log.text(), "");
    EXPECT_TRUE(headless.ui().element_box("weapons", "icons"));
  }
  test::HeadlessUi headless;
  ASSERT_TRUE(headless.started()) << headless.start_error();
  ASSERT_TRUE(add_weapons_model(headless.ui()));
  ASSERT_TRUE(headless.ui().load_page("weapons", test::scheme_page("weapons.rml"), rmlui::PageMode::page));
  test::LogCapture log;
  EXPECT_FALSE(show_weapon_icons(headless.ui(), test::scheme_exe(1)));
  headless.frame();
  EXPECT_EQ(log.lines(), std::vector<std::string>{"warning|the scheme's weapons show no icons: 57 of 58 read from WA.exe"});
  EXPECT_FALSE(headless.ui().element_box("weapons", "icons"));

  // A damaged bitmap or an empty file counts the same.
  utils::Bytes damaged = test::scheme_exe();
  // Half of the file's bytes, so its start is intact but the data it points to is cut off.
  EXPECT_FALSE(show_weapon_icons(headless.ui(), utils::Bytes(damaged.begin(), damaged.begin() + damaged.size() / 2)));
  EXPECT_FALSE(show_weapon_icons(headless.ui(), {}));
}

// The result says whether the folder was read, not whether icons were found: the second folder has
// no WA.exe and still gives true. Only the last folder is remembered, so going back to the first
// reads it again. That makes four reads: first, second, first and the empty path.
TEST(SchemeWeapons, IconsAreReadAgainOnlyForAnotherFolder) {
  test::TempDir first;
  test::TempDir second;
  first.write("WA.exe", test::scheme_exe());
  test::HeadlessUi headless;
  ASSERT_TRUE(headless.started()) << headless.start_error();
  ASSERT_TRUE(add_weapons_model(headless.ui()));
  ShownWeaponIcons icons;
  test::LogCapture log;
  EXPECT_TRUE(icons.show_for(headless.ui(), filesystem::GameFolder(first.path())));
  EXPECT_FALSE(icons.show_for(headless.ui(), filesystem::GameFolder(first.path())));
  EXPECT_EQ(icons.reads(), 1u);
  EXPECT_TRUE(icons.show_for(headless.ui(), filesystem::GameFolder(second.path())));
  EXPECT_TRUE(icons.show_for(headless.ui(), filesystem::GameFolder(first.path())));
  EXPECT_TRUE(icons.show_for(headless.ui(), filesystem::GameFolder("")));
  // The empty path is remembered like any other folder, so asking again neither reads nor logs.
  EXPECT_FALSE(icons.show_for(headless.ui(), filesystem::GameFolder("")));
  EXPECT_EQ(icons.reads(), 4u);
  EXPECT_EQ(log.lines().size(), 2u) << log.text();  // the folder without WA.exe and the empty path
}

TEST(SchemeWeapons, ModelShowsTilesOnAPage) {
  test::HeadlessUi headless;
  ASSERT_TRUE(headless.started()) << headless.start_error();
  ASSERT_TRUE(add_weapons_model(headless.ui()));
  ASSERT_TRUE(headless.ui().load_page("weapons", test::scheme_page("weapons.rml"), rmlui::PageMode::page));
  SchemeBlock block{};
  block[assets::kWeaponSlotsAt] = 10;
  block[kTeamWeaponsByte] = 1;
  test::LogCapture log;
  show_scheme_weapons(headless.ui(), SchemeInUse(-1, false, block), 2, "weapon-0");
  // Moves the light to another tile after the page was filled; the empty log shows that both calls
  // found their fields.
  light_scheme_weapon(headless.ui(), SchemeInUse(-1, false, block), "weapon-1");
  headless.frame();
  EXPECT_EQ(log.text(), "");
  EXPECT_EQ(headless.element("show")->GetInnerText(), "delay");
  EXPECT_EQ(headless.element("team-weapons")->GetInnerText(), "On");
  // The infinity sign takes three bytes in UTF-8, so the first three bytes are the first tile's
  // whole text.
  EXPECT_EQ(headless.element("tiles")->GetInnerText().substr(0, 3), "\u221E");
  // One "1" for each of the 19 super weapons, which also checks how many tiles the page built.
  EXPECT_EQ(headless.element("supers")->GetInnerText(), std::string(19, '1'));
}

}  // namespace
}  // namespace pvr::app
