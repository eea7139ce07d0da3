/// @file rules_test.cpp The scheme rules page: its actions, value texts,
/// steps, shown rules, title line and model.
#include <gtest/gtest.h>

#include <tuple>

#include <optional>
#include <string>
#include <utility>

#include "app/scheme_pages/scheme_rules.h"
#include "assets/schemes/scheme_options.h"
#include "scheme_fixtures.h"
#include "support/log_capture.h"

namespace pvr::app {
namespace {

using assets::SchemeBlock;
using assets::SchemeInUse;
using assets::SchemeOption;

// Both lookups throw, at() on a missing field and std::get on one of another type, so a misnamed
// or mistyped field fails the test instead of reading as empty text. The text is copied, so the
// fields may be a temporary.
std::string text_of(const rmlui::ModelContents& fields, const std::string& name) {
  return std::get<std::string>(fields.at(name));
}

// Reads a field that must hold a bool: a text field throws here and can't pass for false.
bool flag_of(const rmlui::ModelContents& fields, const std::string& name) { return std::get<bool>(fields.at(name)); }

// An action gives the rule's place in the table and whether it steps down: wins is rule 1,
// automatic-replays is rule 26, the last of the 27.
TEST(SchemeRules, ParsesRuleActionsExactly) {
  EXPECT_EQ(parse_rule_action("rule:wins:up"), (RuleAction{1, false}));
  EXPECT_EQ(parse_rule_action("rule:wins:down"), (RuleAction{1, true}));
  EXPECT_EQ(parse_rule_action("rule:automatic-replays:down"), (RuleAction{26, true}));
  // The whole string has to match. Another case, a missing or empty part, a part too many and a
  // leading space are each refused, not trimmed or guessed at.
  for (const char* refused : {"rule:wins:Up", "rule:wins", "rule:wins:", "rule:wins:up:x", "rule:Wins:up", "rule::up",
                              "rule:", "rules:wins:up", " rule:wins:up"}) {
    EXPECT_EQ(parse_rule_action(refused), std::nullopt) << refused;
  }
}

TEST(SchemeRules, ParsesGroupActionsAndNamesEachGroupsFirstRule) {
  EXPECT_EQ(parse_rules_group_action("rules:group:sudden-death"), 4);
  EXPECT_EQ(parse_rules_group_action("rules:group:game"), 0);
  // Weapons is a section of the title line but no rules group, since its page opens by
  // match:weapons, so the group parser refuses it.
  for (const char* refused : {"rules:group:weapons", "rules:group:", "rules:group:Game", "rules:group:game:"}) {
    EXPECT_EQ(parse_rules_group_action(refused), std::nullopt) << refused;
  }
  const std::pair<std::uint8_t, const char*> firsts[] = {{0, "rule-worm-energy"}, {1, "rule-round-time"},
                                                         {2, "rule-weapon-crates"}, {3, "rule-objects"},
                                                         {4, "rule-sudden-death"}, {5, "rule-automatic-replays"}};
  for (const auto& [group, id] : firsts) EXPECT_EQ(rule_element_id(group), id);
}

TEST(SchemeRules, ValueTexts) {
  struct Case {
    std::uint8_t option;
    std::int32_t value;
    const char* text;
  };
  // Values are what scheme_option_of_block gives, not the text's own number. Option 8 counts
  // seconds below zero and minutes from zero up, so -90 is "90 s" and 60 is "60 min". Options 1
  // and 25 hold a place in a list: 6 reads "9" for option 1, and 3 reads "45 px a turn" for option
  // 25.
  const Case cases[] = {
      {8, -90, "90 s"},    {8, 0, "0 min"},       {8, 60, "60 min"},       {9, -1, "Infinite"},
      {9, -128, "Infinite"}, {9, 45, "45 s"},     {1, 3, "3"},             {1, 6, "9"},
      {25, 0, "None"},     {25, 1, "5 px a turn"}, {25, 2, "20 px a turn"}, {25, 3, "45 px a turn"},
      {23, 4, "Random"},   {23, 2, "2 s"},        {20, 3, "Mines and oil drums"}, {24, 2, "Energy drops to 1"},
      {17, 75, "75 energy"}, {14, 40, "40 %"},    {2, 2, "Random"},        {3, 1, "Manual"},
      {5, 2, "Anti"},      {26, 1, "On"},         {18, 0, "Automatic"},    {0, 110, "110"},
  };
  // The option is a std::uint8_t, which a stream prints as a character, so it is cast to int for a
  // readable failure message.
  for (const Case& c : cases) EXPECT_EQ(rule_value_text(c.option, c.value), c.text) << int(c.option) << " " << c.value;
}

// The text an option shows after its byte is set and it is stepped.
std::string stepped(SchemeOption option, std::uint8_t byte, bool down) {
  SchemeBlock block{};
  block[assets::scheme_option_descriptor(option).byte] = byte;
  SchemeInUse scheme(-1, false, block);
  scheme.step_option(option, down, false);
  return rule_value_text(static_cast<std::uint8_t>(option), assets::scheme_option_of_block(scheme.block(), option));
}

// A stored value needn't be one of the listed ones. Worm energy 110 steps to the nearest listed
// value on either side, 150 up or 100 down, and a step up from 250 wraps round to 15.
TEST(SchemeRules, StepsFromStoredValuesAndWraps) {
  EXPECT_EQ(stepped(SchemeOption::wins, 4, false), "5");
  EXPECT_EQ(stepped(SchemeOption::worm_energy, 110, false), "150");
  EXPECT_EQ(stepped(SchemeOption::worm_energy, 110, true), "100");
  EXPECT_EQ(stepped(SchemeOption::worm_energy, 250, false), "15");
  // Time bytes are signed. -5 lies below the lowest listed turn time, -1, so a step up lands on -1
  // and still reads "Infinite", while a step down wraps to the top, "120 s".
  EXPECT_EQ(stepped(SchemeOption::turn_time, static_cast<std::uint8_t>(-5), false), "Infinite");
  EXPECT_EQ(stepped(SchemeOption::turn_time, static_cast<std::uint8_t>(-5), true), "120 s");
  EXPECT_EQ(stepped(SchemeOption::round_time, static_cast<std::uint8_t>(-120), true), "120 min");

  // Both -5 and -1 show as "Infinite", so the text can't prove that the step moved anything. The
  // byte itself is checked, cast back to signed because the block holds unsigned bytes.
  SchemeBlock block{};
  block[assets::scheme_option_descriptor(SchemeOption::turn_time).byte] = static_cast<std::uint8_t>(-5);
  SchemeInUse scheme(-1, false, block);
  scheme.step_option(SchemeOption::turn_time, false, false);
  EXPECT_EQ(static_cast<std::int8_t>(scheme.block()[assets::scheme_option_descriptor(SchemeOption::turn_time).byte]),
            -1);
}

// The panel beside the rows tells of a row from the page's opening on: of
// the row shown last while it is on the group's page, else of its first.
TEST(SchemeRules, ThePanelTellsOfTheShownRowOrElseTheFirst) {
  const SchemeInUse scheme(-1, false, SchemeBlock{});
  // An empty name gives the group's first rule. "wins" belongs to group 0, so it is kept there,
  // but on group 1 it falls back to round-time.
  const std::tuple<std::uint8_t, const char*, const char*> cases[] = {
      {0, "", "worm-energy"},        {1, "", "round-time"},   {2, "", "weapon-crates"},
      {3, "", "objects"},            {4, "", "sudden-death"}, {5, "", "automatic-replays"},
      {0, "wins", "wins"},           {1, "wins", "round-time"},
  };
  for (const auto& [group, about, first] : cases) {
    EXPECT_EQ(rules_about(scheme, group, about), first) << int{group} << " " << about;
  }
}

// A rule that depends on another is hidden while the other makes it meaningless, whatever group
// the page shows. The objects rule itself stays shown with no objects chosen, as it is the way to
// choose some again.
TEST(SchemeRules, ShowsOnlyTheRulesThatApply) {
  SchemeBlock block{};
  block[17] = 0;  // no objects
  block[10] = 0;  // sudden death: round ends
  auto fields = rules_fields(SchemeInUse(-1, false, block), 0);
  EXPECT_FALSE(flag_of(fields, "object_count_shown"));
  EXPECT_FALSE(flag_of(fields, "dud_mines_shown"));
  EXPECT_FALSE(flag_of(fields, "mine_fuse_shown"));
  EXPECT_FALSE(flag_of(fields, "water_rise_shown"));
  EXPECT_TRUE(flag_of(fields, "objects_shown"));

  // Oil drums have a count but neither a fuse nor duds, so just one of the three object details
  // comes back. Any water rise needs a sudden death other than the round's end.
  block[17] = 2;  // oil drums
  block[10] = 1;
  fields = rules_fields(SchemeInUse(-1, false, block), 3);
  EXPECT_TRUE(flag_of(fields, "object_count_shown"));
  EXPECT_FALSE(flag_of(fields, "dud_mines_shown"));
  EXPECT_FALSE(flag_of(fields, "mine_fuse_shown"));
  EXPECT_TRUE(flag_of(fields, "water_rise_shown"));
  EXPECT_EQ(text_of(fields, "group"), "objects");
  EXPECT_EQ(text_of(fields, "objects"), "Oil drums");
}

// Each byte is 255, or -1 where the option is signed. What is shown must still be a listed text:
// wins reads "9" and turn time reads "Infinite".
TEST(SchemeRules, OutOfRangeBytesShowListedValues) {
  SchemeBlock block;
  block.fill(0xFF);
  const auto fields = rules_fields(SchemeInUse(-1, false, block), 0);
  EXPECT_EQ(text_of(fields, "wins"), "9");
  EXPECT_EQ(text_of(fields, "stockpiling"), "Anti");
  EXPECT_EQ(text_of(fields, "sudden_death"), "Nothing");
  EXPECT_EQ(text_of(fields, "turn_time"), "Infinite");
  EXPECT_EQ(text_of(fields, "weapon_crates"), "100 %");
  EXPECT_EQ(text_of(fields, "water_rise"), "45 px a turn");
  SchemeInUse scheme(-1, false, block);
  // The step starts from the value shown, not from 255: stockpiling reads as its last value,
  // "Anti", so one step up wraps to "Off".
  scheme.step_option(SchemeOption::stockpiling, false, false);
  EXPECT_EQ(rule_value_text(5, assets::scheme_option_of_block(scheme.block(), SchemeOption::stockpiling)), "Off");
}

// The cards list all 27 rules even though group 5 alone is asked for, and a card's index is its
// rule's number: card 1 is wins, as in rule actions.
TEST(SchemeRules, CardsHoldEveryRuleInTableOrder) {
  SchemeBlock block{};
  block[24] = 4;
  const auto fields = rules_fields(SchemeInUse(-1, false, block), 5);
  const auto& cards = std::get<std::vector<rmlui::ModelRow>>(fields.at("cards"));
  // A fatal check, because the lines below index up to card 24.
  ASSERT_EQ(cards.size(), 27u);
  EXPECT_EQ(std::get<std::string>(cards[1].at("key")), "wins");
  // With byte 24 at 4 the wins rule shows 3, so cards and fields must carry the value's text and
  // not the stored byte.
  EXPECT_EQ(std::get<std::string>(cards[1].at("value")), "3");
  EXPECT_EQ(std::get<std::string>(cards[1].at("group")), "GAME OPTIONS");
  EXPECT_EQ(std::get<std::string>(cards[24].at("group")), "SUDDEN DEATH OPTIONS");
  EXPECT_EQ(std::get<std::string>(cards[19].at("title")), "Chance");
  EXPECT_EQ(text_of(fields, "wins"), "3");
  EXPECT_EQ(text_of(fields, "scheme_name"), "[ User defined ]");
  EXPECT_EQ(fields.count("about"), 0u);
}

TEST(SchemeRules, TitleLineMarksTheCurrentPage) {
  // Returns a copy of the rows, so they outlive the temporary fields each call passes in.
  auto rows_of = [](const rmlui::ModelContents& fields) {
    return std::get<std::vector<rmlui::ModelRow>>(fields.at("sections"));
  };
  // No group means the weapons page. It is the seventh section, after the six groups, and has an
  // action of its own.
  const auto weapons = rows_of(scheme_title_fields(std::nullopt));
  ASSERT_EQ(weapons.size(), 7u);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_FALSE(std::get<bool>(weapons[i].at("shown")));
  EXPECT_TRUE(std::get<bool>(weapons[6].at("shown")));
  EXPECT_EQ(std::get<std::string>(weapons[6].at("action")), "match:weapons");

  const auto time = rows_of(scheme_title_fields(1));
  // A section's index is its group's number, so group 1 marks row 1 and no other.
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(std::get<bool>(time[i].at("shown")), i == 1) << i;
  EXPECT_EQ(std::get<std::string>(time[4].at("action")), "rules:group:sudden-death");
  EXPECT_EQ(std::get<std::string>(time[4].at("title")), "SUDDEN DEATH");
  EXPECT_TRUE(std::get<bool>(scheme_title_fields(1).at("has_sections")));
}

TEST(SchemeRules, ModelShowsOnAPage) {
  test::HeadlessUi headless;
  ASSERT_TRUE(headless.started()) << headless.start_error();
  // The models have to exist before the page loads, because RmlUi binds a document to its data
  // models while loading it.
  ASSERT_TRUE(add_rules_model(headless.ui()));
  ASSERT_TRUE(headless.ui().add_model(kSectionsModel, scheme_title_fields(std::nullopt)));
  ASSERT_TRUE(headless.ui().load_page("rules", test::scheme_page("rules.rml"), rmlui::PageMode::page));
  headless.frame();

  SchemeBlock block{};
  block[24] = 4;
  test::LogCapture log;
  show_scheme_rules(headless.ui(), SchemeInUse(-1, false, block), 1);
  show_scheme_title(headless.ui(), 1);
  // Changed fields reach the elements on the next frame, so the texts are read only after it.
  headless.frame();
  EXPECT_EQ(log.text().find("error"), std::string::npos) << log.text();
  ASSERT_NE(headless.element("rule-wins"), nullptr);
  EXPECT_EQ(headless.element("rule-wins")->GetInnerText(), "3");
  ASSERT_NE(headless.element("title-shown"), nullptr);
  EXPECT_EQ(headless.element("title-shown")->GetInnerText(), "TIME");
}

// No model is added here, so setting a field fails. The log has to name the field that failed, and
// both calls must return normally. The reason after the colon is left out of the check.
TEST(SchemeRules, FieldsThatCantBeSetAreLoggedAndTheOthersStillSet) {
  test::HeadlessUi headless;
  ASSERT_TRUE(headless.started()) << headless.start_error();
  test::LogCapture log;
  show_scheme_rules(headless.ui(), SchemeInUse(-1, false, SchemeBlock{}), 0);
  show_scheme_title(headless.ui(), 0);
  EXPECT_NE(log.text().find("error|the scheme's rules can't show wins: "), std::string::npos) << log.text();
  EXPECT_NE(log.text().find("error|the title line can't show the scheme's sections: "), std::string::npos);
}

}  // namespace
}  // namespace pvr::app
