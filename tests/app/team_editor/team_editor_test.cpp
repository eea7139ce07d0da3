/// @file team_editor_test.cpp The edited team's record: the model of an
/// empty team, the name checks and fields, the weapon and gravestone steps,
/// the voice and fanfare lists, the action texts and the preview timer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/team_editor/team_editor.h"
#include "rmlui/support/headless_ui.h"

namespace pvr::app {
namespace {

std::string text_of(const rmlui::ModelContents& fields, std::string_view name) {
  return std::get<std::string>(fields.find(name)->second);
}

assets::WgtTeam empty_team() {
  assets::WgtTeam team;
  assets::clear_wgt_team(team);
  return team;
}

/// A team whose nine names are all set, so that only the names a case
/// changes can give a problem.
TeamEditor named_editor() {
  TeamEditor editor(empty_team(), 0);
  for (std::uint64_t i = 0; i < kNameCount; ++i) editor.set_name(i, "Name " + std::to_string(i));
  return editor;
}

std::vector<GraveEntry> graves_named(std::initializer_list<const char*> names) {
  std::vector<GraveEntry> graves;
  std::uint8_t shade = 1;
  for (const char* name : names) {
    GraveEntry entry{name, {}};
    entry.picture.pixels.fill(shade++);
    graves.push_back(entry);
  }
  return graves;
}

TEST(TeamEditor, TheModelStartsOnAnEmptyTeam) {
  const auto fields = editor_fields(TeamEditor(empty_team(), 0));
  EXPECT_EQ(text_of(fields, "weapon"), "Flame Thrower");
  EXPECT_EQ(text_of(fields, "grave"), "Gravestone 1");
  EXPECT_EQ(text_of(fields, "voice"), "");
  EXPECT_EQ(text_of(fields, "saved_name"), "");
  EXPECT_EQ(text_of(fields, "name_8"), "");
  EXPECT_FALSE(std::get<bool>(fields.at("is_new")));
  test::HeadlessUi headless;
  ASSERT_TRUE(headless.started()) << headless.start_error();
  ASSERT_TRUE(add_editor_model(headless.ui()));
  // The model holds the page's own fields beside the editor's.
  for (const char* field : {"about", "back", "problem"}) {
    EXPECT_TRUE(headless.ui().set_model_value(kEditorModel, field, std::string()).has_value()) << field;
  }
  for (const char* field : {"weapon_icon", "grave_icon", "asking", "in_match", "is_new"}) {
    EXPECT_TRUE(headless.ui().set_model_value(kEditorModel, field, true).has_value()) << field;
  }
}

TEST(TeamEditor, NamesAreCheckedInOrderAndStoredWhenTheGameCanHoldThem) {
  struct Case {
    std::uint64_t index;
    std::string text;
    std::string problem;
  };
  const std::vector<Case> cases = {
      {0, "", "The team has no name"},
      {3, "W\u4E16rm", "Worm 3's name has a character the game doesn't have"},
      {8, std::string(17, 'x'), "Worm 8's name is longer than 16 characters"},
      {8, std::string(16, 'x'), ""},
      {5, "Caf\u00E9", ""},
  };
  for (const Case& c : cases) {
    TeamEditor editor = named_editor();
    editor.set_name(c.index, c.text);
    EXPECT_EQ(check_team_names(editor), c.problem) << c.text;
    EXPECT_EQ(editor.names()[c.index], c.text);
    EXPECT_EQ(text_of(editor_fields(editor), "name_" + std::to_string(c.index)), c.text);
  }
  // The team's problem comes first; a name the game can't hold leaves the
  // record's last name.
  TeamEditor editor = named_editor();
  editor.set_name(2, "Ab");
  editor.set_name(2, "A\u4E16");
  editor.set_name(0, "");
  EXPECT_EQ(check_team_names(editor), "The team has no name");
  const std::array<std::uint8_t, 17> ab = {'A', 'b'};
  EXPECT_EQ(editor.edited().worm_names[1], ab);
  EXPECT_EQ(editor.edited().name, (std::array<std::uint8_t, 17>{}));
  // Index 9 is no name.
  const assets::WgtTeam before = editor.edited();
  editor.set_name(9, "Zed");
  EXPECT_EQ(editor.edited(), before);
  EXPECT_EQ(editor.names()[8], "Name 8");
  // The game's 8-bit text: "é" is one byte.
  editor.set_name(1, "\u00E9");
  EXPECT_EQ(editor.edited().worm_names[0][0], 0xE9);
}

TEST(TeamEditor, TheTeamWeaponStepsRoundItsEight) {
  struct Case {
    std::uint8_t from;
    bool backwards;
    std::uint8_t to;
    const char* shown;
  };
  for (const Case& c : {Case{7, false, 0, "Flame Thrower"}, Case{0, true, 7, "Super Sheep"}, Case{12, false, 0, ""},
                        Case{12, true, 0, ""}, Case{3, false, 4, ""}}) {
    assets::WgtTeam team = empty_team();
    team.special_weapon_byte = c.from;
    TeamEditor editor(team, 0);
    editor.step_weapon(c.backwards);
    EXPECT_EQ(editor.edited().special_weapon_byte, c.to) << int(c.from);
    if (*c.shown != 0) {
      EXPECT_EQ(text_of(editor_fields(editor), "weapon"), c.shown);
    }
  }
}

TEST(TeamEditor, GravestonesStepThroughTheBuiltInOnesAndTheListedOnes) {
  TeamEditor editor(empty_team(), 0);
  editor.use_grave_list(graves_named({"Anchor", "Bell", "Cross"}));
  for (int i = 0; i < 5; ++i) editor.step_grave(false);
  EXPECT_EQ(editor.edited().grave, 5);
  editor.step_grave(false);
  EXPECT_EQ(editor.edited().grave, 255);
  EXPECT_TRUE(editor.edited().has_own_grave);
  EXPECT_EQ(assets::text_of_fixed32(editor.edited().own_grave.name), "Anchor");
  EXPECT_EQ(editor.edited().own_grave.picture, editor.graves()[0].picture);
  EXPECT_EQ(text_of(editor_fields(editor), "grave"), "Anchor");
  editor.step_grave(false);
  editor.step_grave(false);
  EXPECT_EQ(text_of(editor_fields(editor), "grave"), "Cross");
  editor.step_grave(false);
  EXPECT_EQ(editor.edited().grave, 0);
  // Back to a built-in one, the record takes the kept gravestone: this
  // team had none.
  EXPECT_FALSE(editor.edited().has_own_grave);
  editor.step_grave(true);
  EXPECT_EQ(text_of(editor_fields(editor), "grave"), "Cross");

  // Without listed ones the sixth goes round to the first.
  assets::WgtTeam sixth = empty_team();
  sixth.grave = 5;
  TeamEditor plain(sixth, 0);
  plain.step_grave(false);
  EXPECT_EQ(plain.edited().grave, 0);
  // A byte of 9 shows as itself and steps as the sixth.
  assets::WgtTeam nine = empty_team();
  nine.grave = 9;
  TeamEditor odd(nine, 0);
  EXPECT_EQ(text_of(editor_fields(odd), "grave"), "Gravestone 10");
  odd.step_grave(true);
  EXPECT_EQ(odd.edited().grave, 4);
}

// A team's own gravestone that is listed takes its listed picture; one read
// from its file past the list's end stays; one that is gone gives way to
// Gravestone 1, its kept picture still there for the record.
TEST(TeamEditor, ATeamsOwnGravestoneGoneGivesWayToGravestoneOne) {
  assets::WgtTeam team = empty_team();
  team.grave = 255;
  team.has_own_grave = true;
  team.own_grave.name = assets::fixed32_of_text("Lost");
  team.own_grave.picture.pixels.fill(7);

  TeamEditor listed(team, 3);
  auto graves = graves_named({"Anchor", "Lost"});
  graves[1].picture.pixels.fill(9);
  EXPECT_FALSE(listed.use_grave_list(graves));
  EXPECT_EQ(listed.edited().grave, 255);
  EXPECT_EQ(listed.edited().own_grave.picture.pixels[0], 9);

  TeamEditor read(team, 3);
  EXPECT_FALSE(read.use_grave_list(graves_named({"Anchor"}), true));
  EXPECT_EQ(read.edited(), team);

  TeamEditor gone(team, 3);
  EXPECT_TRUE(gone.use_grave_list(graves_named({"Anchor"})));
  EXPECT_EQ(gone.edited().grave, 0);
  EXPECT_EQ(text_of(editor_fields(gone), "grave"), "Gravestone 1");
  EXPECT_EQ(assets::text_of_fixed32(gone.edited().own_grave.name), "");
  EXPECT_EQ(gone.edited().own_grave.picture, team.own_grave.picture);
  EXPECT_EQ(gone.kept_grave().grave.name, assets::fixed32_of_text(""));

  // A built-in gravestone needs no list.
  TeamEditor builtin(empty_team(), 0);
  EXPECT_FALSE(builtin.use_grave_list({}));
}

TEST(TeamEditor, VoicesAndFanfaresAreChosenInTheirLists) {
  const std::vector<ChoiceEntry> voices = {{"Brogue", true}, {"Cheery", true}, {"English", false}};
  const std::vector<ChoiceEntry> no_english = {{"Brogue", true}, {"Cheery", true}};
  assets::WgtTeam team = empty_team();
  team.speech_bank_name = assets::fixed32_of_text("Cheery");
  team.speech_bank_byte = 1;
  // A new team takes the default, else the first; the record follows.
  TeamEditor fresh = TeamEditor::new_team(team, 0);
  fresh.list_sounds(no_english, {});
  EXPECT_EQ(fresh.voices().chosen, 0u);
  EXPECT_EQ(assets::text_of_fixed32(fresh.edited().speech_bank_name), "Brogue");
  TeamEditor fresh_english = TeamEditor::new_team(team, 0);
  fresh_english.list_sounds(voices, {});
  EXPECT_EQ(fresh_english.voices().chosen, 2u);
  EXPECT_EQ(fresh_english.edited().speech_bank_byte, 0);
  // A saved team keeps its bank, listed or not, until the player steps it.
  TeamEditor saved(team, 0);
  saved.list_sounds(voices, {});
  EXPECT_EQ(saved.voices().chosen, 1u);
  EXPECT_EQ(saved.edited(), team);
  TeamEditor unlisted(team, 0);
  unlisted.list_sounds({}, {});
  EXPECT_FALSE(unlisted.voices().chosen);
  EXPECT_EQ(unlisted.edited(), team);
  unlisted.step_voice(false);
  EXPECT_EQ(unlisted.edited(), team);
  saved.step_voice(false);
  EXPECT_EQ(assets::text_of_fixed32(saved.edited().speech_bank_name), "English");
  EXPECT_EQ(saved.edited().speech_bank_byte, 0);
  EXPECT_EQ(saved.edited().fanfare_name, team.fanfare_name);
  saved.step_voice(false);
  EXPECT_EQ(assets::text_of_fixed32(saved.edited().speech_bank_name), "Brogue");
  saved.step_voice(true);
  saved.step_voice(true);
  EXPECT_EQ(assets::text_of_fixed32(saved.edited().speech_bank_name), "Cheery");
}

TEST(TeamEditor, AChoiceIsWrittenIntoItsField) {
  ChoiceList list{{{"Ab", true}}, 0};
  std::array<std::uint8_t, 32> field = assets::fixed32_of_text("English");
  std::uint8_t flag = 0;
  write_choice(list, field, flag);
  std::array<std::uint8_t, 32> expected = assets::fixed32_of_text("AbXlish");
  expected[2] = 0;
  EXPECT_EQ(field, expected);
  EXPECT_EQ(flag, 1);
  // A name of 40 bytes is cut at 32, with no NUL.
  list.entries[0] = {std::string(40, 'n'), false};
  write_choice(list, field, flag);
  EXPECT_EQ(field, assets::fixed32_of_text(std::string(32, 'n')));
  EXPECT_EQ(flag, 0);
  // No choice: the byte goes to 0 and the name stays.
  flag = 1;
  write_choice(ChoiceList{}, field, flag);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(field, assets::fixed32_of_text(std::string(32, 'n')));
}

TEST(TeamEditor, TheFlagFallsBackToTheDefaultOnlyWhenItIsMissing) {
  assets::WgtTeam team = empty_team();
  team.flag_name = assets::fixed32_of_text("Far Away");
  TeamEditor there(team, 0);
  EXPECT_FALSE(there.use_listed_flag(true, true));
  EXPECT_EQ(there.edited(), team);
  TeamEditor missing(team, 0);
  EXPECT_TRUE(missing.use_listed_flag(false, false));
  EXPECT_EQ(assets::text_of_fixed32(missing.edited().flag_name), "United Kingdom");
  EXPECT_EQ(missing.edited().flag_from_defaults, 1);
  EXPECT_TRUE(missing.no_listed_flag());
  EXPECT_FALSE(missing.use_listed_flag(false, true));
  EXPECT_FALSE(missing.no_listed_flag());
}

TEST(TeamEditor, ChoicesParse) {
  struct Case {
    const char* text;
    std::optional<EditorChoice> choice;
  };
  using K = EditorChoiceKind;
  const std::vector<Case> cases = {
      {"editor:name-0:Red", EditorChoice{K::name, 0, "Red", false}},
      {"editor:name-9:x", std::nullopt},
      {"editor:name-1", std::nullopt},
      {"editor:name-3:", EditorChoice{K::name, 3, "", false}},
      {"editor:name-2:a:b", EditorChoice{K::name, 2, "a:b", false}},
      {"editor:voice:down", EditorChoice{K::voice, 0, "", true}},
      {"editor:grave:up", EditorChoice{K::grave, 0, "", false}},
      {"editor:voice:sideways", std::nullopt},
      {"editor:Save", std::nullopt},
      {"editor:save", EditorChoice{K::save, 0, "", false}},
      {"editor:delete-team", EditorChoice{K::delete_team, 0, "", false}},
      {"editors:save", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_editor_choice(c.text), c.choice) << c.text;
}

TEST(TeamEditor, RandomNameActionsParse) {
  struct Case {
    const char* text;
    const char* focus;
    std::optional<std::vector<std::uint64_t>> worms;
  };
  using Worms = std::vector<std::uint64_t>;
  const std::vector<Case> cases = {
      {"editor:random-names", "", Worms{1, 2, 3, 4, 5, 6, 7, 8}},
      {"editor:random-name", "name-4", Worms{4}},
      {"editor:random-name", "name-0", std::nullopt},
      {"editor:random-name", "name-10", std::nullopt},
      {"editor:random-name-8", "", Worms{8}},
      {"editor:random-name-9", "name-2", std::nullopt},
      {"editor:random-name-", "", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_editor_action(c.text, c.focus), c.worms) << c.text << " " << c.focus;
}

TEST(TeamEditor, APreviewFallsDue500MsAfterTheLastChange) {
  MenuTeamEditor state;
  state.editor.emplace(empty_team(), 0);
  request_preview(state, kPreviewVoice);
  step_preview(state, 1000);
  step_preview(state, 1499);
  EXPECT_FALSE(state.due);
  // A second change restarts the wait.
  request_preview(state, kPreviewFanfare);
  step_preview(state, 1499);
  step_preview(state, 1998);
  EXPECT_FALSE(state.due);
  step_preview(state, 1999);
  EXPECT_EQ(state.due, kPreviewFanfare);
  state.due.reset();
  step_preview(state, 5000);
  EXPECT_FALSE(state.due);
  // Without an editor nothing waits.
  request_preview(state, kPreviewVoice);
  state.editor.reset();
  step_preview(state, 6000);
  EXPECT_FALSE(state.preview.requested);
  EXPECT_FALSE(state.due);
  // Only a voice step that changed the bank asks for the voice.
  assets::WgtTeam before = empty_team();
  assets::WgtTeam after = before;
  after.speech_bank_byte = 1;
  EXPECT_EQ(preview_change(before, after, EditorChoiceKind::voice), kPreviewVoice);
  EXPECT_EQ(preview_change(before, after, EditorChoiceKind::fanfare), std::nullopt);
  EXPECT_EQ(preview_change(before, before, EditorChoiceKind::voice), std::nullopt);
}

}  // namespace
}  // namespace pvr::app
