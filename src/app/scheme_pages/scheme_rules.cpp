/// @file scheme_rules.cpp The scheme rules page's tables, texts, model and actions.
#include "app/scheme_pages/scheme_rules.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "assets/schemes/scheme_options.h"

namespace pvr::app {

namespace {

using assets::SchemeOption;

// Turns a scheme's block into the texts and flags the rules page shows, and turns the page's
// action texts back into option and group numbers. Both directions run over the same two constant
// tables, so a key written into an action or a card is the key the parsers and rules_about look
// up. add_rules_model puts the fields in place once, and show_scheme_rules later sets the same
// fields anew from the scheme. Nothing here changes a scheme: a parsed step is only handed back to
// the caller.
constexpr std::array<RuleRow, assets::kSchemeOptionCount> kRules{{
    {0, "worm-energy", "worm_energy", "Worm energy", "How much energy each worm starts with."},
    {1, "wins", "wins", "Wins needed", "How many rounds a team must win to take the match."},
    {2, "worm-select", "worm_select", "Worm select",
     "Off: the worms take turns in order. On: players choose the worm that moves each turn. Random: the game "
     "picks it."},
    {3, "placing-worms", "placing_worms", "Placing worms",
     "Whether players place their worms on the map as the match starts."},
    {4, "artillery-mode", "artillery_mode", "Artillery mode", "On: worms can aim and fire but not move."},
    {5, "stockpiling", "stockpiling", "Stockpiling",
     "On: weapons left at the end of a round add to the next round's. Anti: weapons used in a round are gone for "
     "the rest of the match."},
    {6, "donor-cards", "donor_cards", "Donor cards",
     "On: when a team is wiped out, its weapons drop in a crate the others can pick up."},
    {7, "fall-damage", "fall_damage", "Fall damage", "On: worms lose energy when they fall from a height."},
    {8, "round-time", "round_time", "Round time", "How long the match plays before sudden death starts."},
    {9, "turn-time", "turn_time", "Turn time", "How long each turn lasts."},
    {10, "retreat-time", "retreat_time", "Retreat time", "How long a worm has to get away after it fires."},
    {11, "rope-retreat-time", "rope_retreat_time", "Rope retreat time",
     "How long a worm has to get away after it fires from a ninja rope."},
    {12, "hot-seat-delay", "hot_seat_delay", "Hot seat delay",
     "How long the game waits before each turn, so the next player can take the controls."},
    {13, "show-round-time", "show_round_time", "Show round time", "Whether the round's time shows during the match."},
    {14, "weapon-crates", "weapon_crates", "Weapon crates",
     "How likely a crate that drops is a weapon crate, against the other kinds."},
    {15, "health-crates", "health_crates", "Health crates",
     "How likely a crate that drops is a health crate, against the other kinds."},
    {16, "utility-crates", "utility_crates", "Utility crates",
     "How likely a crate that drops is a utility crate, against the other kinds."},
    {17, "health-crate-energy", "health_crate_energy", "Health crate energy", "How much energy a health crate gives."},
    {18, "set-no-crate-chance", "set_no_crate_chance", "No-crate chance",
     "Automatic: the game decides how often no crate drops. Set: the chance below decides."},
    {19, "no-crate-chance", "no_crate_chance", "Chance", "How likely it is that no crate drops at the start of a turn."},
    {20, "objects", "objects", "Objects", "What lies on the map as the match starts: mines, oil drums or both."},
    {21, "object-count", "object_count", "How many", "How many objects lie on the map."},
    {22, "dud-mines", "dud_mines", "Dud mines", "On: some mines never go off."},
    {23, "mine-fuse", "mine_fuse", "Mine fuse", "How long a mine waits before it goes off once a worm comes near."},
    {24, "sudden-death", "sudden_death", "Sudden death",
     "What happens when the round time runs out. The water rises in every way but Round ends."},
    {25, "water-rise", "water_rise", "Water rise", "How far the water rises each turn in sudden death."},
    {26, "automatic-replays", "automatic_replays", "Automatic replays",
     "Whether the game shows a turn's best moments again after it."},
}};

// The position of a row has to equal its number, because rules_fields finds a row by indexing with
// a group number while the title line and the group parser go by the number field.
constexpr std::array<RuleGroupRow, kRuleGroupCount> kGroups{{
    {0, "game", "GAME"},
    {1, "time", "TIME"},
    {2, "crates", "CRATES"},
    {3, "objects", "OBJECTS"},
    {4, "sudden-death", "SUDDEN DEATH"},
    {5, "general", "GENERAL"},
}};

// Round counts by stored step: step 4 means 5 wins and step 6 means 9. rule_value_text clamps to 0
// through 6, so a change of length here needs that bound changed too.
constexpr std::array<std::int32_t, 7> kWins{0, 1, 2, 3, 5, 7, 9};
// No text can match both prefixes: the fifth character is ':' here and 's' in the group prefix, so
// the two parsers can be tried in either order.
constexpr std::string_view kRulePrefix = "rule:";
constexpr std::string_view kGroupPrefix = "rules:group:";

// The text of a value among a few named ones; a value past them names the last.
std::string named(std::int32_t value, std::initializer_list<std::string_view> names) {
  // With three names the last index is 2, so a value of 7 gives the third name and -1 the first.
  // The list must not be empty, or the clamp's upper bound would fall below its lower one.
  const auto last = static_cast<std::int32_t>(names.size()) - 1;
  return std::string(names.begin()[std::clamp(value, 0, last)]);
}

// Numbers past the table count as its last group, so 9 becomes 5. The functions that take a group
// from outside go through this to agree on which page is meant.
std::size_t group_index(std::uint8_t group) { return std::min<std::size_t>(group, kRuleGroupCount - 1); }

}  // namespace

const std::array<RuleRow, assets::kSchemeOptionCount>& rule_table() { return kRules; }
const std::array<RuleGroupRow, kRuleGroupCount>& rule_group_table() { return kGroups; }

// The case labels are the option numbers of kRules, so a row that is renumbered there needs its
// case moved here. Values outside a named or stepped range are clamped and never index past a
// table.
std::string rule_value_text(std::uint8_t option, std::int32_t value) {
  switch (option) {
    case 1:
      return fmt::format("{}", kWins[static_cast<std::size_t>(std::clamp(value, 0, 6))]);
    case 2:
      return named(value, {"Off", "On", "Random"});
    case 3:
      return named(value, {"Automatic", "Manual"});
    case 5:
      return named(value, {"Off", "On", "Anti"});
    case 4:
    case 6:
    case 7:
    case 13:
    case 22:
    case 26:
      return named(value, {"Off", "On"});
    case 8:
      // A negative round time counts seconds and the others count minutes: -30 shows "30 s" and 10
      // shows "10 min". Widening before the negation keeps the lowest 32-bit value from
      // overflowing.
      return value < 0 ? fmt::format("{} s", -static_cast<std::int64_t>(value)) : fmt::format("{} min", value);
    case 9:
      // Every negative turn time means no limit; zero still shows as "0 s".
      return value < 0 ? std::string("Infinite") : fmt::format("{} s", value);
    case 10:
    case 11:
    case 12:
      return fmt::format("{} s", value);
    case 14:
    case 15:
    case 16:
    case 19:
      return fmt::format("{} %", value);
    case 17:
      return fmt::format("{} energy", value);
    case 18:
      return named(value, {"Automatic", "Set"});
    case 20:
      return named(value, {"None", "Mines", "Oil drums", "Mines and oil drums"});
    case 23:
      // Here 4 stands for a random fuse and not for four seconds, while 3 and 5 do show as "3 s"
      // and "5 s".
      return value == 4 ? std::string("Random") : fmt::format("{} s", value);
    case 24:
      return named(value, {"Round ends", "Nuclear test", "Energy drops to 1", "Nothing"});
    case 25: {
      const std::int32_t v = std::clamp(value, 0, 3);
      // The rise grows with the square of the step: 1 gives 5 pixels, 2 gives 20 and 3 gives 45.
      return v == 0 ? std::string("None") : fmt::format("{} px a turn", 5 * v * v);
    }
    default:  // 0, 21 and anything past the table: the number itself
      return fmt::format("{}", value);
  }
}

// Every rule gets its value, its flag and its card whatever the group is; the group only decides
// the `group` field. A change of page therefore leaves the rules' own fields as they were for the
// same scheme.
rmlui::ModelContents rules_fields(const assets::SchemeInUse& scheme, std::uint8_t group) {
  rmlui::ModelContents fields;
  fields.emplace("group", std::string(kGroups[group_index(group)].key));
  fields.emplace("scheme_name", scheme.display_name());
  std::vector<rmlui::ModelRow> cards;
  cards.reserve(kRules.size());
  for (const RuleRow& rule : kRules) {
    const auto option = static_cast<SchemeOption>(rule.option);
    std::string value = rule_value_text(rule.option, assets::scheme_option_of_block(scheme.block(), option));
    // This index isn't clamped, so scheme_option_group has to stay below kRuleGroupCount for every
    // option of the table.
    const RuleGroupRow& row_group = kGroups[assets::scheme_option_group(option)];
    // The card's key is the same text rules_about gives for `about`, so a card can be matched to
    // the row being told of. Cards are made for rules that don't apply as well.
    cards.push_back({{"key", std::string(rule.key)},
                     {"group", fmt::format("{} OPTIONS", row_group.title)},
                     {"title", std::string(rule.name)},
                     {"help", std::string(rule.help)},
                     {"value", value}});
    // The move has to come after the card above has taken its copy of the text, or the card would
    // show an emptied value.
    fields.emplace(std::string(rule.field), std::move(value));
    // The flag's name is built from the field's, such as "mine_fuse_shown", so renaming a rule's
    // field renames both.
    fields.emplace(fmt::format("{}_shown", rule.field), assets::scheme_option_applies(scheme.block(), option));
  }
  fields.emplace("cards", std::move(cards));
  return fields;
}

// The start contents come from rules_fields itself, so the model holds every field that
// show_scheme_rules sets later. `about` is added by hand because rules_fields leaves it out.
std::expected<void, std::string> add_rules_model(rmlui::UI& ui) {
  auto fields = rules_fields(assets::SchemeInUse(-1, false, assets::SchemeBlock{}), 0);
  fields.emplace("about", std::string());
  return ui.add_model(kRulesModel, std::move(fields));
}

// One pass does both jobs: it returns at once when the named rule passes both filters, and
// meanwhile remembers the first rule that passed. A key of another group, or of a rule that
// doesn't apply, is never compared and so falls back to that first rule.
std::string rules_about(const assets::SchemeInUse& scheme, std::uint8_t group, std::string_view about) {
  std::optional<std::string_view> first;
  for (const RuleRow& rule : kRules) {
    const auto option = static_cast<SchemeOption>(rule.option);
    // Both sides are clamped alike, so a group of 9 picks the rows of the last group, the same one
    // rules_fields names in `group`.
    if (group_index(assets::scheme_option_group(option)) != group_index(group)) continue;
    if (!assets::scheme_option_applies(scheme.block(), option)) continue;
    if (rule.key == about) return std::string(about);
    if (!first) first = rule.key;
  }
  return std::string(first.value_or(std::string_view()));
}

void show_scheme_rules(rmlui::UI& ui, const assets::SchemeInUse& scheme, std::uint8_t group) {
  // The panel beside the rows tells of the row the pointer or the focus
  // last showed while it is on the page, else of the page's first row.
  const rmlui::ModelValue* shown = ui.model_value(kRulesModel, "about");
  // A missing value or one that isn't a string counts as no row named, which leads to the page's
  // first row.
  const std::string* about = shown != nullptr ? std::get_if<std::string>(shown) : nullptr;
  // rules_about returns a string of its own before the model is set, so the text behind the
  // pointer is no longer needed when the model replaces it.
  if (auto set = ui.set_model_value(kRulesModel, "about", rules_about(scheme, group, about ? *about : ""));
      !set) {
    spdlog::error("the scheme's rules can't show about: {}", set.error());
  }
  // The values are moved out of a temporary that lives as long as the loop. A field that fails is
  // logged and the loop goes on, so one bad field doesn't hold back the others.
  for (auto& [field, value] : rules_fields(scheme, group)) {
    if (auto set = ui.set_model_value(kRulesModel, field, std::move(value)); !set) {
      spdlog::error("the scheme's rules can't show {}: {}", field, set.error());
    }
  }
}

// Exactly one section is marked as shown: group 2 marks CRATES, a group past the last marks
// GENERAL, and no group marks WEAPONS.
rmlui::ModelContents scheme_title_fields(std::optional<std::uint8_t> group) {
  std::vector<rmlui::ModelRow> rows;
  rows.reserve(kGroups.size() + 1);
  for (const RuleGroupRow& row : kGroups) {
    rows.push_back({{"title", std::string(row.title)},
                    {"action", fmt::format("{}{}", kGroupPrefix, row.key)},
                    {"shown", group.has_value() && group_index(*group) == row.number}});
  }
  // The weapons page is no rule group, so its action has a prefix that neither parser of the rules
  // page accepts.
  rows.push_back({{"title", std::string("WEAPONS")}, {"action", std::string("match:weapons")}, {"shown", !group}});
  rmlui::ModelContents fields;
  fields.emplace("sections", std::move(rows));
  fields.emplace("has_sections", true);
  return fields;
}

void show_scheme_title(rmlui::UI& ui, std::optional<std::uint8_t> group) {
  for (auto& [field, value] : scheme_title_fields(group)) {
    if (auto set = ui.set_model_value(kSectionsModel, field, std::move(value)); !set) {
      spdlog::error("the title line can't show the scheme's {}: {}", field, set.error());
    }
  }
}

// For "rule:fall-damage:down" the rest is "fall-damage:down", split into the key of option 7 and a
// direction, which gives {7, true}. Unknown keys and directions give nothing.
std::optional<RuleAction> parse_rule_action(std::string_view text) {
  if (text.size() <= kRulePrefix.size() || !text.starts_with(kRulePrefix)) return std::nullopt;
  const std::string_view rest = text.substr(kRulePrefix.size());
  // The split is at the first colon, which works because no key holds one. In "rule:wins:up:x" the
  // direction becomes "up:x" and is refused.
  const std::size_t colon = rest.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view key = rest.substr(0, colon);
  const std::string_view direction = rest.substr(colon + 1);
  if (direction != "up" && direction != "down") return std::nullopt;
  for (const RuleRow& rule : kRules) {
    if (rule.key == key) return RuleAction{rule.option, direction == "down"};
  }
  return std::nullopt;
}

// "rules:group:crates" gives 2. The bare prefix leaves an empty key, which matches no row.
std::optional<std::uint8_t> parse_rules_group_action(std::string_view text) {
  if (!text.starts_with(kGroupPrefix)) return std::nullopt;
  const std::string_view key = text.substr(kGroupPrefix.size());
  for (const RuleGroupRow& row : kGroups) {
    if (row.key == key) return row.number;
  }
  return std::nullopt;
}

// Takes the first rule of the group in table order without asking whether it applies to a scheme,
// unlike rules_about, so the id can name a row that isn't shown.
std::string rule_element_id(std::uint8_t group) {
  const std::size_t wanted = group_index(group);
  for (const RuleRow& rule : kRules) {
    if (assets::scheme_option_group(static_cast<SchemeOption>(rule.option)) == wanted) {
      return fmt::format("rule-{}", rule.key);
    }
  }
  // Reached only when no rule of the table belongs to the group; the id then has no key.
  return std::string("rule-");
}

}  // namespace pvr::app
