/// @file page_models.cpp The stand-in page models and pictures.
#include "pages/support/page_models.h"

#include <fmt/format.h>

#include <array>
#include <tuple>
#include <cstdint>
#include <string_view>
#include <stdexcept>
#include <utility>

#include "app/lobby_page/lobby_page.h"
#include "app/lobby_page/lobby_views.h"

namespace pvr::test {

namespace {

using rmlui::ModelContents;
using rmlui::ModelRow;
using Rows = std::vector<ModelRow>;

// Builds fixed contents for the page models, so that pages can be shown and compared without the
// program behind them. One builder makes each larger model, and stand_in_models() gathers them
// once into a shared list. crowded_models() copies that list and swells five models with long
// texts and many rows. add_stand_in_models() must run on a UI before show_crowded_models(), which
// sets values and adds no model. sections_for() and classes_for() give what differs by page, and
// PageKit::load() applies them before it loads a document. Pictures are drawn by formula from a
// seed, so they come out the same on each run.
ModelContents sections() { return sections_for(app::MenuPage::match_setup); }

// Numbers the rows upwards from `first` and builds their actions and ids from that number, so
// lists shown together need ranges that don't overlap. The pad label follows the number's
// remainder by 3: row 19 gets "A", row 20 an empty label, row 21 "Left stick".
Rows control_rows(std::initializer_list<std::pair<const char*, const char*>> names, int first) {
  Rows rows;
  int n = first;
  for (const auto& [name, keys] : names) {
    // The view makes this compare the text; comparing two `const char*` would compare addresses. A
    // fixed row gets an empty keys_action but keeps its pad_action: "Next fuse or count" is row 6
    // in settings(), with "settings:controls:6:pad".
    const bool fixed = std::string_view(keys) == "1 to 5";
    rows.push_back({{"name", name},
                    {"keys", keys},
                    {"pad", n % 3 == 0 ? "Left stick" : (n % 3 == 1 ? "A" : "")},
                    {"keys_action", fixed ? std::string() : fmt::format("settings:controls:{}:keys", n)},
                    {"pad_action", fmt::format("settings:controls:{}:pad", n)},
                    {"keys_id", fmt::format("control-{}-keys", n)},
                    {"pad_id", fmt::format("control-{}-pad", n)},
                    {"keys_asked", false},
                    {"pad_asked", false}});
    ++n;
  }
  return rows;
}

// The control lists start at 0, 19, 25, 30 and 42, so rows 0 to 7, 19 to 20, 25 to 26, 30 to 31
// and 42 to 43 keep their ids apart. A longer list must still end before the next one starts.
// Among the values with `_less` and `_more` actions, ui_scale and screen have an empty `_less`,
// renderer an empty `_more`, and detail has both.
ModelContents settings() {
  return {
      {"game_folder", "/home/player/Games/Vizid Ezezaridev"},
      {"has_game_folder", true},
      {"game_missing", false},
      {"player_name", "Ada"},
      {"name_length", "15"},
      {"wormnet_name", "Ada"},
      {"wormnet_differs", false},
      {"reset_step", ""},
      {"unread_schemes", ""},
      {"type_folder", false},
      {"about", ""},
      {"fullscreen", false},
      {"vsync", true},
      {"modern_loading", true},
      {"cpu_draws", false},
      {"ui_scale", "AUTOMATIC"},
      {"ui_scale_less", ""},
      {"ui_scale_more", "settings:ui-scale:1x"},
      {"ui_scale_next", "settings:ui-scale:1x"},
      {"ui_scale_now", "1x"},
      {"ui_scale_capped", "3x needs a window of 1920 x 1440 or larger"},
      {"screen", "Screen 1"},
      {"screen_less", ""},
      {"screen_more", "settings:screen:Screen 2"},
      {"screen_next", "settings:screen:Screen 2"},
      {"renderer", "SDL VULKAN"},
      {"renderer_less", "settings:renderer:cpu"},
      {"renderer_more", ""},
      {"renderer_next", "settings:renderer:cpu"},
      {"renderer_now", "Vulkan"},
      {"renderer_kept", ""},
      {"renderer_restart", false},
      {"detail", "3"},
      {"detail_less", "settings:match:detail:2"},
      {"detail_more", "settings:match:detail:4"},
      {"detail_next", "settings:match:detail:4"},
      {"see_through_tags", true},
      {"replay_info", false},
      {"drop_shadow", true},
      {"full_volume", "100"},
      {"volume_step", "5"},
      {"ui_audio", "80"},
      {"ui_music", "60"},
      {"game_volume", "90"},
      {"game_music", "45"},
      {"in_background", false},
      {"match_controls", control_rows({{"Walk left", "Left"}, {"Walk right", "Right"}, {"Aim up", "Up"},
                                       {"Aim down", "Down"}, {"Jump", "Enter"}, {"Fire", "Space"},
                                       {"Next fuse or count", "1 to 5"}, {"Move the view", "Shift + arrows"}},
                                      0)},
      {"panel_controls", control_rows({{"Open the weapon panel", "Right mouse"}, {"Pick a weapon", "F1 to F12"}}, 19)},
      {"screen_controls", control_rows({{"Detail level", "Insert"}, {"Precise clocks", "Ctrl + C"}}, 25)},
      {"replay_controls", control_rows({{"Speed 1x", "1"}, {"Mark the frame", "M"}}, 30)},
      {"chat_controls", control_rows({{"Open the chat line", "Page Down"}, {"Fewer chat lines", "Page Up"}}, 42)},
      {"controls_asked", false},
      {"asked_pad", false},
      {"asked_stick", false},
      {"asked_held", false},
      {"asked_name", ""},
      {"taken_note", ""},
      {"swap_offer", ""},
  };
}

// Writes all nine pip fields whatever the numbers, so a row never lacks one. With 1 win of 3
// needed, pip_0 is "won", pip_1 and pip_2 are "left" and the other six are empty. A `needed`
// outside 1 to 9 turns the `pips` flag off but still fills the fields.
ModelRow pips(int wins, int needed) {
  ModelRow row{{"pips", needed >= 1 && needed <= 9}};
  for (int i = 0; i < 9; ++i) {
    // Wins are tested first, so wins beyond the number needed still read "won".
    row[fmt::format("pip_{}", i)] = std::string(i < wins ? "won" : (i < needed ? "left" : ""));
  }
  return row;
}

// The summary values are written by hand and must follow the rows: three teams go with "3 of 6",
// can_add true and no_teams false. crowd_match() starts from these rows and copies the last one,
// so the list must not become empty.
ModelContents match() {
  Rows teams;
  const std::array<std::tuple<const char*, const char*, int>, 3> placed{
      {{"Hedgehogs", "3 worms \xC2\xB7 no handicap", 0},
       {"The Moles", "4 worms \xC2\xB7 +25% energy", 1},
       {"Garden Gang", "2 worms \xC2\xB7 -25% energy", 2}}};
  for (std::size_t i = 0; i < placed.size(); ++i) {
    const auto& [name, line, colour] = placed[i];
    // With nothing needed, the pips are off and their fields empty, which agrees with the empty
    // `wins` and the false `winner` added next.
    ModelRow row = pips(0, 0);
    row.insert({{"name", name},
                {"line", line},
                {"colour", fmt::format("team-{}", colour)},
                {"action", fmt::format("team:{}:open", i)},
                {"open", false},
                {"down", "auto"},
                {"wins", ""},
                {"winner", false}});
    teams.push_back(std::move(row));
  }
  return {
      {"teams", teams},
      {"team_note", "3 of 6"},
      {"no_teams", false},
      {"can_add", true},
      {"team_open", false},
      {"add_down", "auto"},
      {"open_row", "auto"},
      {"open_name", ""},
      {"open_colour", ""},
      {"open_worms", ""},
      {"fewest_worms", false},
      {"most_worms", false},
      {"open_handicap", ""},
      {"between", false},
      {"match_over", false},
      {"start_text", "START THE GAME"},
      {"start_hint", "Start the game"},
      {"start_help", "The match starts with these teams, on this map, by this scheme."},
      {"start_action", "match:start"},
      {"start_long", false},
      {"lock_line", ""},
      {"title", "Match setup"},
      {"banner_title", ""},
      {"banner_line", ""},
      {"banner_score", ""},
      {"banner_score_note", ""},
      {"banner_colour", ""},
      {"match_note", ""},
      {"banner_won", false},
      {"scheme_name", "Intermediate"},
      {"scheme_builtin", true},
      {"turn_time", "45 s"},
      {"round_time", "15 min"},
      {"wins", "2"},
      {"worm_select", "Off"},
      {"worm_energy", "100"},
      {"placing_worms", "Automatic"},
      {"can_delete", false},
      {"delete_name", ""},
      {"scheme_window", ""},
      {"save_name", ""},
      {"save_note", ""},
      {"save_refused", false},
      {"save_button", "SAVE"},
      {"save_hint", "Save"},
      {"map_kind", "Random map"},
      {"map_name", ""},
      {"map_shown", true},
      {"map_failed", false},
      {"map_theme", "Farm"},
      {"map_places", "18 worm places"},
      {"about", ""},
  };
}

// Adds the four map values shared by mapedit() and library(). insert() leaves a key that is
// already there alone, so a builder that sets one of these itself keeps its own value. match()
// holds the same four values in its own list, so a change here needs one there if the pages are to
// show the same map.
ModelContents map_preview(ModelContents contents) {
  contents.insert({{"map_shown", true}, {"map_failed", false}, {"map_theme", "Farm"}, {"map_places", "18 worm places"}});
  return contents;
}

// The file rows form a chain by id: the first row's `up` is "none", each `down` names the next
// row, and the last one's `down` leaves the list for "#files-cancel". files_last names that last
// row again, so adding a row means changing the old last row's `down` and files_last too.
ModelContents mapedit() {
  return map_preview({
      {"shape", "Island 2"},
      {"colour", false},
      {"too_many_colours", false},
      {"unplayable_size", false},
      {"theme", "Construction"},  // the longest theme name
      {"bridges", "20 %"},
      {"objects", "40 %"},
      {"border", "Off"},
      {"files_window", ""},
      {"files_title", "Saved maps"},
      {"files_none", "No saved maps here."},
      {"files_place", "SavedLevels"},
      {"files_rows", Rows{{{"id", "saved-map-0"}, {"name", "Up a folder"}, {"kind", "up"},
                           {"action", "mapfiles:row:0"}, {"up", "none"}, {"down", "#saved-map-1"}},
                          {{"id", "saved-map-1"}, {"name", "Hill"}, {"kind", "map"},
                           {"action", "mapfiles:row:1"}, {"up", "#saved-map-0"}, {"down", "#files-cancel"}}}},
      {"files_empty", false},
      {"files_last", "#saved-map-1"},
      {"files_name", ""},
      {"files_note", ""},
      {"files_refused", false},
      {"files_button", "SAVE"},
      {"files_hint", "Save"},
      {"files_back", "Close"},
      {"files_question", ""},
      {"files_stretch", "STRETCH"},
      {"files_centre", "CENTRE"},
      {"files_delete", ""},
      {"files_work", ""},
      {"files_kinds", ""},
      {"map_name", "Hills"},
      {"about", ""},
  });
}

// count_note and chosen_line are fixed texts beside rows made from the name list, so "6 maps" must
// be changed by hand with the names. The second row, Beach Hut, is the chosen one.
ModelContents library() {
  Rows rows;
  const char* names[] = {"Alpine Pass", "Beach Hut", "Cave of Wonders", "Desert Dunes", "Farmyard", "Ice Caverns"};
  for (std::size_t i = 0; i < std::size(names); ++i) {
    // The cavern flag below comes from finding "Cave" anywhere in the name, so it is true for both
    // "Cave of Wonders" and "Ice Caverns". A new name with those letters becomes a cavern as well.
    const std::string_view name = names[i];
    rows.push_back({{"key", fmt::format("m{}", i)},
                    {"name", std::string(name)},
                    {"action", fmt::format("library:{}", i)},
                    {"cavern", name.find("Cave") != std::string_view::npos},
                    {"chosen", i == 1}});
  }
  return map_preview({{"rows", rows},
                      {"count_note", "6 maps"},
                      {"chosen_line", "The match's map"},
                      {"back_hint", "Back to Match setup"},
                      {"lit", ""}});
}

// The card repeats the first recording: its title, kind, date and action are typed again, and
// `lit` holds the same action. Reordering the entries or changing the first one means changing the
// card as well, or the page shows a card for another row than the lit one.
ModelContents replays() {
  Rows rows;
  const std::array<std::tuple<const char*, const char*, const char*, bool>, 5> entries{
      {{"Hedgehogs, The Moles against Garden Gang", "Offline", "2026-12-16 21.04.17", false},
       {"Ada against Bob", "Online", "2026-12-15 19.30.02", false},
       {"Practice", "Offline", "2026-12-12 10.11.45", false},
       {"3-way match", "Online", "2026-11-30 22.48.09", false},
       {"First steps", "", "2025-02-01 09.00.00", true}}};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& [title, kind, date, old] = entries[i];
    // An old recording's kind is blanked here, whatever its entry says. The fifth entry is the old
    // one, and old_note is true to go with it.
    rows.push_back({{"title", title},
                    {"kind", old ? "" : kind},
                    {"date", date},
                    {"action", fmt::format("replays:play:{}", i)},
                    {"old", old}});
  }
  // In card_teams the first two teams share the colour "team-0" and the third has "team-1", as the
  // title sets those two together against Garden Gang.
  return {
      {"listed", true},
      {"rows", rows},
      {"count_note", "5 recordings"},
      {"more", false},
      {"more_note", ""},
      {"old_note", true},
      {"play_hint", true},
      {"no_game", false},
      {"empty", false},
      {"lit", "replays:play:0"},
      {"card", true},
      {"card_title", "Hedgehogs, The Moles against Garden Gang"},
      {"card_when", "Offline \xC2\xB7 2026-12-16 21.04.17"},
      {"card_old", false},
      {"card_action", "replays:play:0"},
      {"card_back", "#replay-0"},
      {"place_note", "1 of 5"},
      {"row_right", "#card-play"},
      {"card_facts", true},
      {"card_teams", Rows{{{"name", "Hedgehogs"}, {"colour", "team-0"}, {"worms", "3 worms"}},
                          {{"name", "The Moles"}, {"colour", "team-0"}, {"worms", "4 worms"}},
                          {{"name", "Garden Gang"}, {"colour", "team-1"}, {"worms", "1 worm"}}}},
      {"card_length", "12:34"},
      {"card_made", "3.8.1"},
      {"card_map_box", true},
      {"card_map", true},
  };
}

// The rule table: key, field, name, group title, help, value.
struct Rule {
  // Written with hyphens. It becomes the card's key, and rules() puts one such key, "worm-energy",
  // into `about`.
  const char* key;
  // The same name with underscores. rules() uses it for the value and, with "_shown" added, for
  // the flag beside it.
  const char* field;
  const char* name;
  // The bare group title; rules() adds " OPTIONS" to it for the card.
  const char* group;
  const char* value;
};
// A row here is enough to give a rule its card, its value and its flag, as rules() builds all
// three from it. Six of the values (worm energy, wins, worm select, placing worms, round time and
// turn time) also stand in match(), and the two agree because both are written alike, not because
// one reads the other.
constexpr Rule rules_table[] = {
    {"worm-energy", "worm_energy", "Worm energy", "GAME", "100"},
    {"wins", "wins", "Wins needed", "GAME", "2"},
    {"worm-select", "worm_select", "Worm select", "GAME", "Off"},
    {"placing-worms", "placing_worms", "Placing worms", "GAME", "Automatic"},
    {"artillery-mode", "artillery_mode", "Artillery mode", "GAME", "Off"},
    {"stockpiling", "stockpiling", "Stockpiling", "GAME", "Off"},
    {"donor-cards", "donor_cards", "Donor cards", "GAME", "On"},
    {"fall-damage", "fall_damage", "Fall damage", "GAME", "On"},
    {"round-time", "round_time", "Round time", "TIME", "15 min"},
    {"turn-time", "turn_time", "Turn time", "TIME", "45 s"},
    {"retreat-time", "retreat_time", "Retreat time", "TIME", "3 s"},
    {"rope-retreat-time", "rope_retreat_time", "Rope retreat time", "TIME", "5 s"},
    {"hot-seat-delay", "hot_seat_delay", "Hot seat delay", "TIME", "5 s"},
    {"show-round-time", "show_round_time", "Show round time", "TIME", "On"},
    {"weapon-crates", "weapon_crates", "Weapon crates", "CRATES", "40 %"},
    {"health-crates", "health_crates", "Health crates", "CRATES", "40 %"},
    {"utility-crates", "utility_crates", "Utility crates", "CRATES", "20 %"},
    {"health-crate-energy", "health_crate_energy", "Health crate energy", "CRATES", "25 energy"},
    {"set-no-crate-chance", "set_no_crate_chance", "No-crate chance", "CRATES", "Automatic"},
    {"no-crate-chance", "no_crate_chance", "Chance", "CRATES", "0 %"},
    {"objects", "objects", "Objects", "OBJECTS", "Mines and oil drums"},
    {"object-count", "object_count", "How many", "OBJECTS", "8"},
    {"dud-mines", "dud_mines", "Dud mines", "OBJECTS", "On"},
    {"mine-fuse", "mine_fuse", "Mine fuse", "OBJECTS", "3 s"},
    {"sudden-death", "sudden_death", "Sudden death", "SUDDEN DEATH", "Nuclear test"},
    {"water-rise", "water_rise", "Water rise", "SUDDEN DEATH", "20 px a turn"},
    {"automatic-replays", "automatic_replays", "Automatic replays", "GENERAL", "On"},
};

// Turns each table row into one card and two fields: "turn-time" gives a card, turn_time with "45
// s" and turn_time_shown with true. The 27 rows so make 27 cards and 54 fields, beside the three
// set at the start. A table field must not be named "about", "group", "scheme_name" or "cards", or
// one value would replace the other.
ModelContents rules() {
  ModelContents contents{{"about", "worm-energy"}, {"group", "game"}, {"scheme_name", "Intermediate"}};
  Rows cards;
  for (const Rule& rule : rules_table) {
    cards.push_back({{"key", rule.key},
                     {"group", fmt::format("{} OPTIONS", rule.group)},
                     {"title", rule.name},
                     {"help", fmt::format("What {} does in a round.", rule.name)},
                     {"value", rule.value}});
    contents[rule.field] = std::string(rule.value);
    // The rule "no-crate-chance" is the one marked as not shown, beside a set_no_crate_chance of
    // "Automatic". It still gets its card and its value.
    contents[fmt::format("{}_shown", rule.field)] = std::string_view(rule.key) != "no-crate-chance";
  }
  contents["cards"] = std::move(cards);
  return contents;
}

// Derives all the numbers of a tile from one seed, each by another remainder, so tiles differ
// without a table of values. Seed 10 gives ammo "Infinite", power "1 of 5", delay "2 turns" and
// crates "4 of 5". The seed must not be negative, as the remainders would be negative too.
ModelRow weapon_tile(std::string id, std::string name, bool on, int seed) {
  // Runs from 0 to 10, where 10 stands for infinite and the rest are shown as they are.
  const int ammo = seed % 11;
  // Runs from 0 to 4 and is shown one higher, so power is never 0 of 5. Crates below run from 0 to
  // 5 and are shown unchanged.
  const int power = seed % 5;
  const int delay = seed % 4;
  const int crates = seed % 6;
  // `id` is copied, not moved, because the icon and the two actions below still build on it. The
  // icon's "picture:weapon-0" counts on add_stand_in_pictures() having added a picture named
  // "weapon-0". A tile that is off gets two empty actions.
  return {{"id", id},
          {"name", std::move(name)},
          {"icon", "picture:" + id},
          {"on", on},
          {"action", on ? "weapons:more:" + id : std::string()},
          {"less_action", on ? "weapons:less:" + id : std::string()},
          {"ammo", ammo == 10 ? std::string("Infinite") : fmt::format("{}", ammo)},
          {"power", fmt::format("{} of 5", power + 1)},
          {"delay", delay == 0 ? std::string("None") : fmt::format("{} turn{}", delay, delay == 1 ? "" : "s")},
          {"crates", fmt::format("{} of 5", crates)},
          {"ammo_tile", ammo == 10 ? std::string("\xE2\x88\x9E") : fmt::format("{}", ammo)},
          {"power_tile", fmt::format("{}", power + 1)},
          {"delay_tile", fmt::format("{}", delay)},
          {"crates_tile", fmt::format("{}", crates)}};
}

// The index makes the id, so the order fixes which picture each weapon gets. There are 39 names
// here and 19 in the next list, the same numbers that add_stand_in_pictures() uses for its loops;
// a longer list needs its loop raised too, or the new tiles have no picture.
constexpr const char* weapon_names[] = {
    "Bazooka", "Homing Missile", "Mortar", "Grenade", "Cluster Bomb", "Skunk", "Petrol Bomb", "Banana Bomb",
    "Handgun", "Shotgun", "Uzi", "Minigun", "Longbow", "Air Strike", "Napalm Strike", "Mine", "Fire Punch",
    "Dragon Ball", "Kamikaze", "Prod", "Battle Axe", "Blow Torch", "Pneumatic Drill", "Girder", "Ninja Rope",
    "Parachute", "Bungee", "Teleport", "Dynamite", "Sheep", "Baseball Bat", "Flame Thrower", "Homing Pigeon",
    "Mad Cow", "Holy Hand Grenade", "Old Woman", "Sheep Launcher", "Super Sheep", "Mole Bomb"};
constexpr const char* super_names[] = {
    "Freeze", "Super Banana Bomb", "Mine Strike", "Girder Starter Pack", "Earthquake", "Scales of Justice",
    "Ming Vase", "Carpet Bomb", "Magic Bullet", "Nuclear Test", "Select Worm", "Salvation Army", "Mole Squadron",
    "MB Bomb", "Concrete Donkey", "Suicide Bomber", "Sheep Strike", "Mail Strike", "Armageddon"};

// Both lists use weapon_tile(). The key "super_weapons" holds a rule's value, "On", while the
// tiles lie under "super_weapons_tiles", so the two must not be mixed up.
ModelContents weapons() {
  Rows tiles;
  for (std::size_t i = 0; i < std::size(weapon_names); ++i) {
    // Weapons 0 to 30 are on and the last eight, from Flame Thrower at 31, are off, so both looks
    // are on the page. The seed's step of 7 shares no factor with 11, 5, 4 or 6, so all four
    // values change from one tile to the next.
    tiles.push_back(weapon_tile(fmt::format("weapon-{}", i), weapon_names[i], i < 31, static_cast<int>(i * 7 + 3)));
  }
  Rows supers;
  for (std::size_t i = 0; i < std::size(super_names); ++i) {
    // The step of 5 leaves the remainder by 5 at 1, so each super weapon shows power "2 of 5"
    // while its ammo, delay and crates vary. The first has seed 1, which gives the singular "1
    // turn".
    supers.push_back(weapon_tile(fmt::format("super-{}", i), super_names[i], true, static_cast<int>(i * 5 + 1)));
  }
  return {{"show", "ammo"},
          {"about", "weapon-0"},
          {"lit_off", false},
          {"scheme_name", "Intermediate"},
          {"team_weapons", "Off"},
          {"super_weapons", "On"},
          {"weapons", tiles},
          {"super_weapons_tiles", supers},
          {"icons", true}};
}

// A taken team loses its action, and its line says why instead of naming the weapon; `weapon` is
// kept either way. The counts grow with the index: for i = 4 they are 6 won, 4 lost and 16 kills.
ModelRow saved_team(std::size_t i, const char* name, const char* weapon, bool taken, int points) {
  // points_text keeps the sign while info_points stops at 0, so -6 points become "-6 pts" in one
  // and "0" in the other.
  ModelRow row{{"key", fmt::format("t{}", i)},
               {"id", fmt::format("saved-{}", i)},
               {"name", name},
               {"line", taken ? std::string("Already in the match") : std::string(weapon)},
               {"taken", taken},
               {"action", taken ? std::string() : fmt::format("saved:{}", i)},
               {"weapon", weapon},
               {"points_text", fmt::format("{} pts", points)},
               {"info_points", fmt::format("{}", points < 0 ? 0 : points)},
               {"won", fmt::format("{}", i + 2)},
               {"drawn", "1"},
               {"lost", fmt::format("{}", i)},
               {"kills", fmt::format("{}", 3 * i + 4)},
               {"team_kills", "1"}};
  for (int w = 1; w <= 8; ++w) row[fmt::format("worm_{}", w)] = fmt::format("{} {}", name, w);
  return row;
}

// The three taken teams bear the names of the teams in match(), which is why the note speaks of 3
// places left out of its 6. `lit` is "t3", the key of the first team that isn't taken, and must
// follow if the rows move.
ModelContents saved() {
  return {{"rows", Rows{saved_team(0, "Hedgehogs", "Flame Thrower", true, 26), saved_team(1, "The Moles", "Mole Bomb", true, 14),
                        saved_team(2, "Garden Gang", "Old Woman", true, 8), saved_team(3, "Night Owls", "Super Sheep", false, 40),
                        saved_team(4, "Red Baron", "Homing Pigeon", false, -6)}},
          {"count_note", "5 saved teams \xC2\xB7 3 places left in the match"},
          {"none", false},
          {"problem", ""},
          {"file_fix", ""},
          {"file_fix_asked", false},
          {"file_fix_kept", ""},
          {"can_edit", true},
          {"new_row", true},
          {"store_full", false},
          {"in_lobby", false},
          {"lit", "t3"}};
}

// name_0 is the same text as saved_name, "Night Owls"; a different one would show the team as
// renamed.
ModelContents editor() {
  ModelContents contents{{"weapon", "Flame Thrower"}, {"grave", "Gravestone 2"}, {"voice", "English"},
                         {"fanfare", "Simple"},       {"problem", ""},             {"is_new", false},
                         {"saved_name", "Night Owls"}, {"about", "weapon"},         {"back", "Your teams"},
                         {"weapon_icon", true},       {"grave_icon", true},        {"asking", false},
                         {"in_match", false}};
  const char* names[] = {"Night Owls", "Hoot", "Barn", "Tawny", "Snowy", "Eagle", "Little", "Screech", "Pygmy"};
  // The loop includes 8, so the list above must hold at least nine names.
  for (int i = 0; i <= 8; ++i) contents[fmt::format("name_{}", i)] = std::string(names[i]);
  return contents;
}

// Nothing is worked out here: `usable` is true because it is written so, not because the three
// `has_` values after the folder are. A variant with something lacking has to change each value
// that depends on it.
ModelContents welcome() {
  return {{"has_folder", true},
          {"folder", "/home/player/.steam/steam/steamapps/common/Vizid Ezezaridev"},
          {"source", "STEAM"},
          {"card_title", "Found on this PC"},
          {"has_program", true},
          {"has_graphics", true},
          {"has_schemes", true},
          {"unread_schemes", ""},
          {"recordings", "12 recordings"},
          {"usable", true},
          {"choose_label", "CHOOSE ANOTHER FOLDER"},
          {"choose_hint", "Choose another folder"},
          {"missed", ""},
          {"typing", false}};
}

// One row shape serves both a room's heading and a game: a heading leaves name, host and country
// empty, and a game leaves title, topic, players and empty_note empty. `first` and `last` start
// false, because a row can't know its place; the callers set them once the list is complete.
ModelRow join_row(bool head, std::string title, std::string topic, std::string players, bool local,
                  std::string empty_note, std::string name, std::string host, std::string country, bool password) {
  return {{"head", head},       {"title", std::move(title)},   {"topic", std::move(topic)},
          {"players", std::move(players)}, {"local", local}, {"empty_note", std::move(empty_note)},
          {"name", std::move(name)}, {"host", std::move(host)}, {"country", std::move(country)},
          {"password", password}, {"first", false},         {"last", false}};
}

// Three headings and three games are mixed in one list, in the order shown. Friday fun is the row
// at index 1, the number used in "#join-row-1" and "join:game:1", while "1 of 3" counts games
// without the headings. A row put before it shifts that index.
ModelContents join() {
  Rows rows{join_row(true, "Local network", "", "", true, "", "", "", "", false),
            join_row(false, "", "", "", false, "", "Friday fun", "Hosted by Ada", "GB", false),
            join_row(true, "AnythingGoes", "Any scheme, any map", "14 players", false, "", "", "", "", false),
            join_row(false, "", "", "", false, "", "Ropers only", "Hosted by Bob", "DE", true),
            join_row(false, "", "", "", false, "", "Quick match", "Hosted by Cy", "FR", false),
            join_row(true, "Beginners", "", "1 player", false, "No games in this room right now.", "", "", "", false)};
  // Marked after the list is built, so the flags stay on the end rows when rows are added between
  // them.
  rows.front()["first"] = true;
  rows.back()["last"] = true;
  return {{"rows", rows},
          {"place_note", "1 of 3"},
          {"tray_note", ""},
          {"dot", "up"},
          {"status", "wormnet.example.invalid"},
          {"read_note", "Read 5 s ago"},
          {"read_hint", "Read the list again"},
          {"help", "Friday fun is a game on your local network."},
          {"join_up", "#join-row-1"},
          {"host_hint", false},
          {"can_join", true},
          {"join_action", "join:game:1"},
          {"lit", ""}};
}

ModelContents host() {
  return {{"room", "AnythingGoes"}, {"local", false}, {"name", "Friday fun"}, {"password", ""},
          {"wormnat2", true},       {"port", "17011"}, {"about", ""}};
}

ModelContents lobby() {
  // The application's own model, holding the host with Alice.
  ModelContents contents = app::lobby_model_contents();
  // Fields of the same name replace the model's entries and new names are added, so an entry that
  // the scene doesn't mention keeps the value it began with.
  for (auto& [name, value] : app::lobby_fields(host_with_alice_scene().view())) contents[name] = std::move(value);
  return contents;
}

// Draws land below a jagged line, row by row from the top, four bytes to a pixel and fully opaque.
// The height must be at least 3, as it is divided by 3 to make a divisor; the smallest height used
// here is 32.
rmlui::RgbaPicture shape(int width, int height, std::uint32_t seed) {
  rmlui::RgbaPicture picture{width, height, {}};
  picture.pixels.reserve(static_cast<std::size_t>(width * height * 4));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // A hill of land under a sky, shaped by the seed.
      const int ground = height / 2 + static_cast<int>((x * (seed % 7 + 3) + seed * 13) % (height / 3)) - height / 6;
      // The line stays within about a sixth of the height from the middle. At height 160 and seed
      // 3 it lies between rows 54 and 106: column 0 gives 80 + 39 - 26 = 93. Rows count downwards,
      // so a larger y is land.
      const bool land = y > ground;
      // The remainders keep the land colours within a byte: at most 169 red here, then 219 green
      // and 99 blue. Seed 3 gives 121, 179 and 97. The sky's blue runs from 90 to 149 and starts
      // again each 60 rows.
      const std::uint8_t r = land ? static_cast<std::uint8_t>(90 + seed * 37 % 80) : 40;
      const std::uint8_t g = land ? static_cast<std::uint8_t>(120 + seed * 53 % 100) : 60;
      const std::uint8_t b = land ? static_cast<std::uint8_t>(40 + seed * 19 % 60) : static_cast<std::uint8_t>(90 + y % 60);
      picture.pixels.insert(picture.pixels.end(), {r, g, b, 255});
    }
  }
  return picture;
}

}  // namespace

// Built on the first call and shared by all later ones, so callers must not count on changing it;
// crowded_models() takes a copy for that reason. "sections" starts with those of the match setup
// page, and PageKit::load() sets the right ones for the page it loads.
const std::vector<StandInModel>& stand_in_models() {
  static const std::vector<StandInModel> models{
      {"sections", sections()}, {"settings", settings()}, {"match", match()},    {"mapedit", mapedit()},
      {"library", library()},   {"replays", replays()},   {"rules", rules()},    {"weapons", weapons()},
      {"saved", saved()},       {"editor", editor()},     {"welcome", welcome()}, {"join", join()},
      {"host", host()},         {"lobby", lobby()},
      {"toast", {{"heading", "This map isn't saved"}, {"name", "Hill"},
                 {"reason", "Choose Vizid Ezezaridev's folder in Settings to save maps."}}},
      {"version", {{"version", "0.1.0"}, {"version_number", "1"}, {"wa_known", true}, {"wa_version", "3.8.1"}}},
  };
  return models;
}

namespace {

// A text of the length from words of a peer's sentence.
std::string words_of_length(std::size_t length) {
  // Plain ASCII words, so a length in bytes is also a length in characters and a cut can't split a
  // character.
  static constexpr std::string_view words[] = {"the", "rope", "swings", "over", "Mountain", "Pass", "and",
                                               "everybody", "watches", "a", "sheep", "fly"};
  std::string text;
  // Stops as soon as the text is long enough, so the resize below cuts and never pads. For 120 the
  // text reaches 117 after "everybody" and 125 after "watches", and the cut leaves it ending in
  // "wa". A cut may also fall right after a space, and a length of 0 gives an empty text.
  for (std::size_t i = 0; text.size() < length; ++i) {
    if (!text.empty()) text += ' ';
    text += words[i % std::size(words)];
  }
  text.resize(length);
  return text;
}


// The reference points into the given list, so it holds only while that list doesn't grow. An
// unknown name throws, so renaming a model stops the test instead of leaving that model uncrowded.
ModelContents& model_named(std::vector<StandInModel>& models, std::string_view name) {
  for (auto& model : models) {
    if (model.name == name) return model.contents;
  }
  throw std::logic_error("no stand-in model of that name");
}

void crowd_match(ModelContents& match) {
  // Works on a copy of the rows, which is put back whole at the end. A missing "teams" entry or
  // one that doesn't hold rows throws here.
  Rows teams = std::get<Rows>(match.at("teams"));
  const std::string long_name = "Wormington Hedgehogs XI";
  while (teams.size() < 6) {
    ModelRow row = teams.back();
    row["name"] = long_name;
    row["colour"] = fmt::format("team-{}", teams.size());
    row["action"] = fmt::format("team:{}:open", teams.size());
    teams.push_back(std::move(row));
  }
  match["teams"] = std::move(teams);
  match["team_note"] = std::string("6 of 6");
  match["can_add"] = false;
  match["scheme_name"] = std::string("A scheme with a long name of many words");
}

// Makes 61 rows, the folder row 0 and 60 more, linked up and down by id as in mapedit(). The
// number 60 stands in the loop's end, in the test for the last row and in files_last, and the
// three must change together.
void crowd_mapedit(ModelContents& mapedit) {
  Rows rows{{{"id", "saved-map-0"}, {"name", "Up a folder"}, {"kind", "up"}, {"action", "mapfiles:row:0"},
             {"up", "none"}, {"down", "#saved-map-1"}}};
  for (int i = 1; i <= 60; ++i) {
    // Every seventh name is 120 characters long and every ninth row is a folder. The two would
    // first meet at 63, past the end, so no folder here has a long name.
    rows.push_back({{"id", fmt::format("saved-map-{}", i)},
                    {"name", i % 7 == 0 ? words_of_length(120) : fmt::format("Saved map {}", i)},
                    {"kind", i % 9 == 0 ? "folder" : "map"},
                    {"action", fmt::format("mapfiles:row:{}", i)},
                    {"up", fmt::format("#saved-map-{}", i - 1)},
                    {"down", i == 60 ? std::string("#files-cancel") : fmt::format("#saved-map-{}", i + 1)}});
  }
  mapedit["files_rows"] = std::move(rows);
  mapedit["files_window"] = std::string("list");
  mapedit["files_last"] = std::string("#saved-map-60");
}

// Row 0 gets a long title, as 0 divides by 5, and card_title is made by the same call, so the card
// still carries the first row's title. The count is typed again in count_note and place_note and
// must follow the loop's end.
void crowd_replays(ModelContents& replays) {
  Rows rows;
  for (int i = 0; i < 300; ++i) {
    rows.push_back({{"title", i % 5 == 0 ? words_of_length(200) : fmt::format("Round {} of a match", i)},
                    {"kind", i % 2 == 0 ? "Offline" : "Online"},
                    {"date", "2026-12-16 21.04.17"},
                    {"action", fmt::format("replays:play:{}", i)},
                    {"old", i % 11 == 0}});
  }
  replays["rows"] = std::move(rows);
  replays["count_note"] = std::string("300 recordings");
  replays["card_title"] = words_of_length(200);
  replays["place_note"] = std::string("1 of 300");
}

// The list comes to 277 rows: one heading for the local network, 256 rooms and 20 games.
// place_note repeats that total by hand.
void crowd_join(ModelContents& join) {
  // 256 rooms, the local network first, and 20 games among them.
  Rows rows{join_row(true, "Local network", "", "", true, "", "", "", "", false)};
  int games = 0;
  for (int room = 0; room < 256; ++room) {
    const bool topic = room % 3 == 0;
    // A third of the rooms have a topic of 483 characters. The note about no games falls on rooms
    // 1, 5, 9 and so on, which are never multiples of 12, so no room that gets games below also
    // says it has none.
    rows.push_back(join_row(true, fmt::format("Room{}", room), topic ? words_of_length(483) : "",
                            fmt::format("{} players", room * 7 % 120), false,
                            room % 4 == 1 ? "No games in this room right now." : "", "", "", "", false));
    // Two games go under each twelfth room, so Room0 to Room108 take the 20. `games` counts across
    // rooms and picks the name's length, 29 or 64 characters by turns, and a password for every
    // third game.
    if (games < 20 && room % 12 == 0) {
      for (int g = 0; g < 2 && games < 20; ++g, ++games) {
        rows.push_back(join_row(false, "", "", "", false, "", words_of_length(games % 2 == 0 ? 29 : 64),
                                "Hosted by " + words_of_length(20), "GB", games % 3 == 0));
      }
    }
  }
  // The flags must be set before the list is moved into the model, as `rows` can't be relied on
  // after that.
  rows.front()["first"] = true;
  rows.back()["last"] = true;
  join["rows"] = std::move(rows);
  join["place_note"] = std::string("1 of 277");
  // A room topic may hold one unbroken word, an address, wider than the panel.
  join["help"] = words_of_length(360) + " " + std::string(120, 'w');
}

// Makes 100 chat lines of 500 characters, and turns no_chat off to agree with them.
void crowd_lobby(ModelContents& lobby) {
  Rows lines;
  for (int i = 0; i < 100; ++i) {
    std::string text = words_of_length(500);
    // A peer may send one unbroken word as long as a line allows.
    if (i % 10 == 3) text = std::string(500, 'w');
    lines.push_back({{"kind", i % 7 == 0 ? "action" : (i % 9 == 0 ? "private" : "everyone")},
                     {"from", i % 7 == 0 ? std::string() : words_of_length(15)},
                     {"to", std::string()},
                     {"text", std::move(text)}});
  }
  lobby["chat_lines"] = std::move(lines);
  lobby["no_chat"] = false;
}

}  // namespace

// Holds the same models in the same order as stand_in_models(), as the five functions replace
// values in place. The other eleven models are left as they were.
const std::vector<StandInModel>& crowded_models() {
  static const std::vector<StandInModel> models = [] {
    std::vector<StandInModel> all = stand_in_models();
    crowd_match(model_named(all, "match"));
    crowd_mapedit(model_named(all, "mapedit"));
    crowd_replays(model_named(all, "replays"));
    crowd_join(model_named(all, "join"));
    crowd_lobby(model_named(all, "lobby"));
    return all;
  }();
  return models;
}

// Returns an empty text when all went well, else the first error, with the values set before it
// left in place. This also sets "sections" to those of the match setup page, so it belongs before
// PageKit::load(), which puts the page's own back.
std::string show_crowded_models(rmlui::UI& ui) {
  for (const auto& model : crowded_models()) {
    for (const auto& [name, value] : model.contents) {
      if (auto set = ui.set_model_value(model.name, name, value); !set) return set.error();
    }
  }
  return {};
}

// Lists the sections of a page and marks the one shown. An overlay has no page and is treated as
// the game page. A page that fits no branch gets an empty list with has_sections false, which also
// clears the sections left by a page loaded before.
rmlui::ModelContents sections_for(std::optional<app::MenuPage> page) {
  using app::MenuPage;
  using Entry = std::tuple<const char*, const char*, bool>;
  std::vector<Entry> entries;
  const MenuPage shown = page.value_or(MenuPage::game);
  if (app::tab_of(shown) == app::MenuTab::settings) {
    entries = {{"GENERAL", "section:general", shown == MenuPage::settings_general},
               {"DISPLAY", "section:display", shown == MenuPage::settings_display},
               {"MATCH", "section:match", shown == MenuPage::settings_match},
               {"SOUND", "section:sound", shown == MenuPage::settings_sound},
               {"CONTROLS", "section:controls", shown == MenuPage::settings_controls}};
  } else if (shown == MenuPage::match_setup) {
    // Match setup is one page with three windows, so the page can't tell which is shown; SCHEME is
    // fixed as the one.
    entries = {{"MAP", "match:window:map", false}, {"SCHEME", "match:window:scheme", true},
               {"TEAMS", "match:window:teams", false}};
  } else if (shown == MenuPage::scheme_rules || shown == MenuPage::scheme_weapons) {
    // The rules and weapons pages share one list of seven: the rules page marks GAME, the weapons
    // page WEAPONS, and the groups between stay unmarked.
    const bool rules = shown == MenuPage::scheme_rules;
    entries = {{"GAME", "rules:group:game", rules},       {"TIME", "rules:group:time", false},
               {"CRATES", "rules:group:crates", false},   {"OBJECTS", "rules:group:objects", false},
               {"SUDDEN DEATH", "rules:group:sudden-death", false}, {"GENERAL", "rules:group:general", false},
               {"WEAPONS", "match:weapons", !rules}};
  }
  Rows rows;
  for (const auto& [title, action, on] : entries) rows.push_back({{"title", title}, {"action", action}, {"shown", on}});
  // Asked before the rows are moved out in the next line; afterwards the list could no longer
  // tell.
  const bool any = !rows.empty();
  return {{"sections", std::move(rows)}, {"has_sections", any}};
}

// Each class named here must also stand in the list that PageKit::load() clears, or it would stay
// on when the kit loads another page.
std::vector<std::string> classes_for(std::optional<app::MenuPage> page) {
  switch (page.value_or(app::MenuPage::game)) {
    // An overlay also arrives at this case through value_or, so the page itself is tested again:
    // the game page gets "staged", an overlay nothing.
    case app::MenuPage::game: return page ? std::vector<std::string>{"staged"} : std::vector<std::string>{};
    case app::MenuPage::replays: return {"replays-listed"};
    case app::MenuPage::lobby: return {"lobby-players"};
    default: return {};
  }
}

// Must come before PageKit::load(), which sets values in the "sections" model. The first failure
// ends it and its text is returned; PageKit then adds no pictures.
std::string add_stand_in_models(rmlui::UI& ui) {
  for (const auto& model : stand_in_models()) {
    if (auto added = ui.add_model(model.name, model.contents); !added) return added.error();
  }
  return {};
}

// Draws each picture under the name that the pages ask for, and returns the first error or an
// empty text.
std::string add_stand_in_pictures(rmlui::UI& ui) {
  std::vector<std::pair<std::string, rmlui::RgbaPicture>> pictures{
      {"match-map", shape(480, 160, 3)}, {"replay-map", shape(480, 160, 5)},
      {"team-weapon", shape(64, 64, 2)}, {"team-grave", shape(24, 32, 4)}};
  // The loops match the lengths of weapon_names and super_names, and the names match the tiles'
  // ids. The seeds run from 1 to 39 here and from 50 to 68 in the next loop, so no weapon and
  // super weapon share one.
  for (std::uint32_t i = 0; i < 39; ++i) pictures.emplace_back(fmt::format("weapon-{}", i), shape(32, 32, i + 1));
  for (std::uint32_t i = 0; i < 19; ++i) pictures.emplace_back(fmt::format("super-{}", i), shape(32, 32, i + 50));
  // Not const, so that the pixels can be moved into the call; the local list isn't used again.
  for (auto& [name, picture] : pictures) {
    if (auto added = ui.add_picture(name, std::move(picture)); !added) return added.error();
  }
  return {};
}

}  // namespace pvr::test
