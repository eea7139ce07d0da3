/// @file panel_input.cpp The in-match menu's frame: its keys, the pointer
/// on its pages, and its claims on the pointer.
#include "game/panel_input/panel_input.h"

#include "game/resources/match_resources.h"

namespace pvr::game {

namespace {

constexpr std::uint16_t kMenuWarningBeep = 120;
constexpr std::int32_t kMenuSoundPriority = 8;
/// The pointer's first two buttons.
constexpr std::uint32_t kMenuButtons = 3;

/// The pointer on the open menu's page: the hit and what it asks.
void menu_pointer(PanelResult& result, match_engine::Engine& engine, controls::MatchInput& input,
                  controls::KeyState& keys, const MenuPages& pages, const PanelContext& context) {
  controls::PointerButtons& buttons = input.pointer_buttons();
  const controls::PointerButtons::Reading read = buttons.read(keys);
  static_cast<void>(keys.take_pointer_motion());
  const bool pressed = (read.buttons & 1u) != 0;
  TextBoards& boards = pages.boards;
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
      const match_engine::MenuEntries entries = engine.menu_entries();
      const FirstPage page{settings.options.u8(kHideStandingsOption) == 0, entries.first, entries.draw,
                           context.volume};
      pages->boards.draw_first_page(engine.state(), settings, page, pages->phrases, pages->driver);
    }
  }
  if (engine.menu_level() != 0) {
    if (claims.pointer == -1) claims.pointer = lists.pointer_claims.acquire(kMenuClaimPriority);
    if (claims.worm == -1) claims.worm = lists.worm_claims.acquire(kMenuClaimPriority);
  } else {
    lists.pointer_claims.release(claims.pointer);
    lists.worm_claims.release(claims.worm);
    claims = {};
  }
  return result;
}

}  // namespace pvr::game
