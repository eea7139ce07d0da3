/// @file scheme_rules.h The scheme rules page: its rule and group tables,
/// the data model "rules", the value texts, its action texts, and the scheme
/// pages' title line in the model "sections". Main thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "assets/schemes/scheme_in_use.h"
#include "rmlui/ui.h"

namespace pvr::app {

inline constexpr std::string_view kRulesModel = "rules";
inline constexpr std::string_view kSectionsModel = "sections";

/// One rule of the page: its option number, the key of its actions and
/// element id, its model field, its shown name and its help text.
struct RuleRow {
  std::uint8_t option;
  std::string_view key;
  std::string_view field;
  std::string_view name;
  std::string_view help;
};

/// One group of rules: its key (in actions and the `group` field) and title.
struct RuleGroupRow {
  std::uint8_t number;
  std::string_view key;
  std::string_view title;
};

inline constexpr std::size_t kRuleGroupCount = 6;

/// The 27 rules in option order.
const std::array<RuleRow, assets::kSchemeOptionCount>& rule_table();
/// The six groups in order.
const std::array<RuleGroupRow, kRuleGroupCount>& rule_group_table();

/// The text of an option's value as scheme_option_value gives it.
std::string rule_value_text(std::uint8_t option, std::int32_t value);

/// Every field of the model but `about`, for the scheme and the group.
rmlui::ModelContents rules_fields(const assets::SchemeInUse& scheme, std::uint8_t group);
/// Adds the model "rules" for a scheme of all-zero bytes and group 0, with
/// `about` empty. Called once at start-up.
std::expected<void, std::string> add_rules_model(rmlui::UI& ui);
/// Sets every field of rules_fields; a field that can't be set is logged and
/// the others are still set.
/// The rule the panel beside the rows tells of: the one named when it is a
/// row the group's page shows, else the page's first row (empty when the
/// group shows none).
std::string rules_about(const assets::SchemeInUse& scheme, std::uint8_t group, std::string_view about);
void show_scheme_rules(rmlui::UI& ui, const assets::SchemeInUse& scheme, std::uint8_t group);

/// The title line of the scheme pages: a group for the rules page with that
/// group, none for the weapons page.
rmlui::ModelContents scheme_title_fields(std::optional<std::uint8_t> group);
void show_scheme_title(rmlui::UI& ui, std::optional<std::uint8_t> group);

/// A step of one rule: "rule:" with a rule's key, ':' and "up" or "down".
struct RuleAction {
  std::uint8_t option;
  bool down;
  friend bool operator==(const RuleAction&, const RuleAction&) = default;
};
std::optional<RuleAction> parse_rule_action(std::string_view text);
/// "rules:group:" with a group's key: that group's number.
std::optional<std::uint8_t> parse_rules_group_action(std::string_view text);
/// "rule-" with the key of the group's first rule; a group past the last
/// counts as the last.
std::string rule_element_id(std::uint8_t group);

}  // namespace pvr::app
