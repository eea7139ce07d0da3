/// @file panel_input.cpp The in-match menu's frame: its keys, the pointer
/// on its pages, and its claims on the pointer.
#include "game/panel_input/panel_input.h"

#include "controls/key_table.h"
#include "game/resources/match_resources.h"

namespace pvr::game {

namespace {

constexpr std::uint16_t kMenuWarningBeep = 120;
constexpr std::int32_t kMenuSoundPriority = 8;
/// The pointer's first two buttons.
constexpr std::uint32_t kMenuButtons = 3;

/// The menu's own keys (scancodes): the arrows walk a page's rows, Enter
/// chooses the row under the pointer, Y and N answer the question.
constexpr std::uint8_t kKeyY = 28;
constexpr std::uint8_t kKeyN = 17;
constexpr std::uint8_t kKeyRight = 79;
constexpr std::uint8_t kKeyLeft = 80;
constexpr std::uint8_t kKeyDown = 81;
constexpr std::uint8_t kKeyUp = 82;

bool key_pressed(controls::KeyState& keys, std::uint8_t scancode) {
  return controls::take_press(keys, {controls::DeviceKind::key, scancode});
}

/// The keys move the page's pointer as the mouse would and may press on
/// what lies under it; true when a key chose.
bool menu_keys(controls::KeyState& keys, TextBoards& boards, std::uint8_t page) {
  // Every key of the frame is asked, so that none waits for a later frame.
  const bool back = key_pressed(keys, kKeyLeft) | key_pressed(keys, kKeyUp);
  const bool on = key_pressed(keys, kKeyRight) | key_pressed(keys, kKeyDown);
  const bool enter = key_pressed(keys, controls::scancode::return_key) |
                     key_pressed(keys, controls::scancode::keypad_enter);
  const bool yes = key_pressed(keys, kKeyY);
  const bool no = key_pressed(keys, kKeyN);
  if (back) boards.step_pointer(page, -1);
  if (on) boards.step_pointer(page, 1);
  if (page == 2 && (yes || no)) return boards.point_at(page, yes ? 0 : 1);
  return enter;
}

/// The pointer on the open menu's page: the hit and what it asks.
void menu_pointer(PanelResult& result, match_engine::Engine& engine, controls::MatchInput& input,
                  controls::KeyState& keys, const MenuPages& pages, const PanelContext& context) {
  controls::PointerButtons& buttons = input.pointer_buttons();
  const controls::PointerButtons::Reading read = buttons.read(keys);
  static_cast<void>(keys.take_pointer_motion());
  TextBoards& boards = pages.boards;
  const bool chosen_by_key = menu_keys(keys, boards, engine.menu_level());
  const bool pressed = (read.buttons & 1u) != 0 || chosen_by_key;
  const MenuHit hit = engine.menu_level() == 1 ? boards.first_page_hit(read.dx, read.dy, pressed, pages.driver)
                                               : boards.confirm_page_hit(read.dx, read.dy, pressed);
  if (hit.take_buttons) buttons.consume(keys, kMenuButtons);
  if (hit.choice == MenuHit::slider) result.volume = boards.slider_value();
  if (hit.has_sound) result.sounds.push_back({hit.sound, 1, kMenuSoundPriority, 0x10000});
  switch (hit.choice) {
    case MenuHit::chosen_row:
      engine.menu_forward();
      break;
    case MenuHit::minimise:
      result.minimise = true;
      if (context.online) engine.menu_back();
      break;
    case MenuHit::no:
      engine.menu_back();
      break;
    case MenuHit::yes:
      if (hit.row == 0) {
        engine.request_message_58();
      } else if (hit.row == 1) {
        engine.draw_round();
      } else {
        engine.quit_round();
      }
      break;
    default:
      break;
  }
}

/// The first page as the menu opens, lit on its first entry: drawn anew,
/// the page has no entry under its pointer, and a step on from none lands
/// on the first.
void draw_first_page(match_engine::Engine& engine, const MenuPages& pages, const sim::setup::SettingsBlock& settings,
                     const PanelContext& context) {
  const match_engine::MenuEntries entries = engine.menu_entries();
  const FirstPage page{settings.options.u8(kHideStandingsOption) == 0, entries.first, entries.draw, context.volume};
  pages.boards.draw_first_page(engine.state(), settings, page, pages.phrases, pages.driver);
  pages.boards.step_pointer(1, 1);
}

/// The claims follow the menu: held while it is open, given back as it
/// closes.
void take_claims(PanelClaims& claims, match_engine::Engine& engine, controls::ClaimLists& lists) {
  if (engine.menu_level() != 0) {
    if (claims.pointer == -1) claims.pointer = lists.pointer_claims.acquire(kMenuClaimPriority);
    if (claims.worm == -1) claims.worm = lists.worm_claims.acquire(kMenuClaimPriority);
  } else {
    lists.pointer_claims.release(claims.pointer);
    lists.worm_claims.release(claims.worm);
    claims = {};
  }
}

}  // namespace

std::int32_t menu_volume_of_percent(std::int32_t percent) {
  return static_cast<std::int32_t>(static_cast<std::int64_t>(percent) * 65536 / 100);
}

std::int32_t percent_of_menu_volume(std::int32_t volume) {
  return static_cast<std::int32_t>((static_cast<std::int64_t>(volume) * 100 + 0x8000) >> 16);
}

std::optional<MenuPages> menu_pages(MatchResources* resources) {
  if (!resources) return std::nullopt;
  return MenuPages{resources->text_boards(), resources->text_driver(), resources->board_phrases()};
}

PanelResult panel_input(PanelClaims& claims, match_engine::Engine& engine, controls::MatchInput& input,
                        controls::KeyState& keys, MatchResources* resources, const sim::setup::SettingsBlock& settings,
                        const PanelContext& context) {
  return menu_frame(claims, engine, input, keys, menu_pages(resources), settings, context);
}

bool ask_about_row(PanelClaims& claims, match_engine::Engine& engine, controls::MatchInput& input,
                   const std::optional<MenuPages>& pages, const sim::setup::SettingsBlock& settings,
                   const PanelContext& context, std::int32_t row) {
  if (!pages) return false;
  engine.close_menu_if_barred();
  if (engine.menu_level() == 0) {
    if (!engine.open_menu()) return false;
    draw_first_page(engine, *pages, settings, context);
  } else if (engine.menu_level() == 2) {
    engine.menu_back();
  }
  if (!pages->boards.point_at(1, row) || pages->boards.first_page_hit(0, 0, true, pages->driver).choice !=
                                             MenuHit::chosen_row) {
    engine.menu_back();
    take_claims(claims, engine, input.claims());
    return false;
  }
  engine.menu_forward();
  take_claims(claims, engine, input.claims());
  return true;
}

PanelResult menu_frame(PanelClaims& claims, match_engine::Engine& engine, controls::MatchInput& input,
                       controls::KeyState& keys, const std::optional<MenuPages>& pages,
                       const sim::setup::SettingsBlock& settings, const PanelContext& context) {
  PanelResult result;
  engine.close_menu_if_barred();
  controls::ClaimLists& lists = input.claims();
  const bool free = lists.pointer_claims.rank(claims.pointer) == 0 && lists.worm_claims.rank(claims.worm) == 0;
  // Going back closes the first page; the same press must not open it again.
  bool went_back = false;
  if ((engine.menu_level() == 1 || engine.menu_level() == 2) && free) {
    if (input.pause_menu_pressed(keys) || input.menu_back_pressed(keys)) {
      engine.menu_back();
      went_back = true;
    } else if (pages) {
      menu_pointer(result, engine, input, keys, *pages, context);
    }
  }
  if (!went_back && engine.menu_level() == 0 && input.pause_menu_pressed(keys)) {
    if (!engine.open_menu()) {
      result.sounds.push_back({kMenuWarningBeep, 0, kMenuSoundPriority, 0x10000});
    } else if (pages) {
      draw_first_page(engine, *pages, settings, context);
    }
  }
  take_claims(claims, engine, lists);
  return result;
}

}  // namespace pvr::game
