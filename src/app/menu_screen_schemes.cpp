/// @file menu_screen_schemes.cpp The menu's scheme pages: the scheme pick,
/// the scheme files window on Match setup, the rules page's steps and
/// groups, the weapons page's steps, settings and lit weapon, their keys
/// (the ring of rule groups and the weapons page, the right stick's
/// settings) and the data each page shows before its document opens.
#include <spdlog/spdlog.h>

#include <variant>

#include "app/match_setup/match_page.h"
#include "app/menu_screen.h"
#include "app/scheme_pages/scheme_rules.h"

namespace pvr::app {

namespace {

using pvr::sound::UiSound;

constexpr std::uint8_t kLastRulesGroup = kRuleGroupCount - 1;

}  // namespace

// A scheme pick; the steps of Match setup's own scheme options come after it.
std::optional<MenuCommand> MenuScreen::scheme_pick_route(std::string_view action) {
  if (action != "scheme:pick:up" && action != "scheme:pick:down") return std::nullopt;
  schemes_.step = action == "scheme:pick:down" ? 1 : 0;
  return MenuCommand::step_scheme;
}

// The scheme files window's actions, on Match setup only, and every other
// action while the window is open.
std::optional<MenuCommand> MenuScreen::scheme_files_route(std::string_view action, pvr::rmlui::UI& ui) {
  const auto parsed = parse_scheme_files_action(action);
  if (!parsed) return schemes_.files.open ? std::optional(MenuCommand::none) : std::nullopt;
  if (place_.current != MenuPage::match_setup) return MenuCommand::none;
  return scheme_files_action(*parsed, ui);
}

MenuCommand MenuScreen::scheme_files_action(const SchemeFilesAction& action, pvr::rmlui::UI& ui) {
  const SchemeFilesOutcome outcome = schemes_.files.act(action, schemes_.scheme);
  if (outcome.sound) queue_sound(*outcome.sound);
  show_scheme_files(ui, schemes_.files);
  if (outcome.focus) {
    ui.update();
    if (!focus(ui, *outcome.focus)) spdlog::warn("Match setup's {} takes no focus", *outcome.focus);
  }
  switch (outcome.command) {
    case SchemeFilesCommand::save: return MenuCommand::save_scheme;
    case SchemeFilesCommand::remove: return MenuCommand::delete_scheme;
    case SchemeFilesCommand::none: break;
  }
  return MenuCommand::none;
}

// While the scheme files window is open on Match setup the back key is its
// cancel, and no other key is the menu's.
std::optional<bool> MenuScreen::scheme_files_key(bool back, bool done, pvr::rmlui::UI& ui) {
  if (!schemes_.files.open || place_.current != MenuPage::match_setup) return std::nullopt;
  if (!back) return false;
  if (done) scheme_files_action({SchemeFilesKind::cancel, std::nullopt}, ui);
  return true;
}

// A rule's option stepped up or down, wrapping at its ends.
std::optional<MenuCommand> MenuScreen::rule_route(std::string_view action, pvr::rmlui::UI& ui) {
  const auto rule = parse_rule_action(action);
  if (!rule) return std::nullopt;
  schemes_.scheme.step_option(static_cast<assets::SchemeOption>(rule->option), rule->down, false);
  show_scheme_rules(ui, schemes_.scheme, schemes_.rules_group);
  return MenuCommand::none;
}

// A group of the scheme's rules shown; from the weapons page the menu goes
// to the rules page first.
std::optional<MenuCommand> MenuScreen::rules_group_route(std::string_view action, pvr::rmlui::UI& ui) {
  const auto group = parse_rules_group_action(action);
  if (!group) return std::nullopt;
  if (place_.current == MenuPage::scheme_weapons) navigate({0, MenuActionKind::rules}, ui);
  if (place_.current == MenuPage::scheme_rules) show_rules_group(*group, ui);
  return MenuCommand::none;
}

// On the weapons page: a weapon's or a switch's step, or the setting shown.
std::optional<MenuCommand> MenuScreen::weapons_route(std::string_view action, pvr::rmlui::UI& ui) {
  if (place_.current != MenuPage::scheme_weapons) return std::nullopt;
  if (const auto step = parse_weapons_action(action, schemes_.lit_weapon)) {
    if (apply_weapons_action(schemes_.scheme, *step, schemes_.weapons_group)) {
      show_scheme_weapons(ui, schemes_.scheme, schemes_.weapons_group, schemes_.lit_weapon);
    } else {
      queue_sound(UiSound::refused);
    }
    return MenuCommand::none;
  }
  if (const auto setting = parse_weapon_value_action(action, schemes_.weapons_group)) {
    show_weapons_group(static_cast<std::uint8_t>(*setting), ui);
    return MenuCommand::none;
  }
  return std::nullopt;
}

void MenuScreen::show_rules_group(std::uint8_t group, pvr::rmlui::UI& ui) {
  schemes_.rules_group = group;
  show_scheme_rules(ui, schemes_.scheme, group);
  show_scheme_title(ui, group);
  ui.update();
  const std::string id = rule_element_id(group);
  if (!focus(ui, id)) spdlog::warn("the scheme's rules' {} takes no focus", id);
}

void MenuScreen::show_weapons_group(std::uint8_t group, pvr::rmlui::UI& ui) {
  schemes_.weapons_group = group;
  show_scheme_weapons(ui, schemes_.scheme, group, schemes_.lit_weapon);
}

void MenuScreen::light_weapon(pvr::rmlui::UI& ui) {
  if (place_.current != MenuPage::scheme_weapons) return;
  std::string lit = lit_weapon_id(focused_id(ui), schemes_.lit_weapon);
  if (lit == schemes_.lit_weapon) return;
  schemes_.lit_weapon = std::move(lit);
  light_scheme_weapon(ui, schemes_.scheme, schemes_.lit_weapon);
}

void MenuScreen::scheme_changed(pvr::rmlui::UI& ui) { show_match_scheme(ui, schemes_.scheme); }

// The rule groups 0 to 5 and the weapons page make a ring that q and e (and
// the triggers) walk.
bool MenuScreen::scheme_section_key(MenuAction action, pvr::rmlui::UI& ui) {
  const bool next = action.kind == MenuActionKind::next_section;
  if (!next && action.kind != MenuActionKind::previous_section) return false;
  if (place_.current == MenuPage::scheme_rules) {
    const std::uint8_t group = schemes_.rules_group;
    if ((next && group >= kLastRulesGroup) || (!next && group == 0)) {
      navigate({0, MenuActionKind::weapons}, ui);
    } else {
      show_rules_group(static_cast<std::uint8_t>(next ? group + 1 : group - 1), ui);
    }
  } else if (place_.current == MenuPage::scheme_weapons) {
    navigate({0, MenuActionKind::rules}, ui);
    if (place_.current == MenuPage::scheme_rules) show_rules_group(next ? 0 : kLastRulesGroup, ui);
  } else {
    return false;
  }
  queue_sound(UiSound::click);
  return true;
}

// The right stick's sides step the weapons page's setting around its four.
std::optional<bool> MenuScreen::weapons_pad_key(const pvr::controls::UiInput& input, pvr::rmlui::UI& ui) {
  const auto* pad = std::get_if<pvr::controls::ui_input::Pad>(&input);
  if (pad == nullptr) return std::nullopt;
  const bool back = pad->key == pvr::controls::PadKey::right_stick_left;
  if (!back && pad->key != pvr::controls::PadKey::right_stick_right) return std::nullopt;
  if (place_.current != MenuPage::scheme_weapons) return false;
  if (pad->down) {
    const std::size_t shown = schemes_.weapons_group;
    show_weapons_group(static_cast<std::uint8_t>((shown + (back ? kWeaponSettingCount - 1 : 1)) % kWeaponSettingCount),
                       ui);
    queue_sound(UiSound::click);
  }
  return true;
}

// Leaving Match setup for a scheme page starts it on its first group, with
// no weapon lit.
void MenuScreen::enter_scheme_page(MenuPage from, MenuPage to) {
  if (from != MenuPage::match_setup) return;
  if (to == MenuPage::scheme_rules) schemes_.rules_group = 0;
  if (to == MenuPage::scheme_weapons) {
    schemes_.weapons_group = 0;
    schemes_.lit_weapon.clear();
  }
}

void MenuScreen::refresh_scheme_page(MenuPage page, pvr::rmlui::UI& ui) const {
  if (page == MenuPage::match_setup) {
    show_scheme_files(ui, schemes_.files);
  } else if (page == MenuPage::scheme_rules) {
    show_scheme_rules(ui, schemes_.scheme, schemes_.rules_group);
  } else if (page == MenuPage::scheme_weapons) {
    show_scheme_weapons(ui, schemes_.scheme, schemes_.weapons_group, schemes_.lit_weapon);
  }
}

void MenuScreen::title_scheme_page(MenuPage page, pvr::rmlui::UI& ui) const {
  if (page == MenuPage::scheme_rules) show_scheme_title(ui, schemes_.rules_group);
  if (page == MenuPage::scheme_weapons) show_scheme_title(ui, std::nullopt);
}

}  // namespace pvr::app
