/// @file panel_input.h The in-match menu's input, run once per display
/// frame of a live or online match: opening the menu on the pause key, the
/// pointer's clicks on its two pages turned into the engine's menu
/// operations, and what the menu asks of the application. Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "audio/director.h"
#include "controls/key_state.h"
#include "controls/match_input/match_input.h"
#include "game/resources/view_interfaces.h"
#include "match_engine/engine/engine.h"
#include "sim/setup/settings_record.h"

namespace pvr::game {

class MatchResources;

/// The menu's claims, one in each of the match input's pointer and worm
/// claim lists, so that the pointer, its buttons and the worm's keys belong
/// to the menu; -1 when not held. Held while the menu is open.
struct PanelClaims {
  std::int32_t pointer = -1;
  std::int32_t worm = -1;
  friend bool operator==(const PanelClaims&, const PanelClaims&) = default;
};

/// What the match tells the menu.
struct PanelContext {
  /// The match has an online round's session.
  bool online = false;
  /// The sound's volume, 16.16: 1.0 without a sound.
  std::int32_t volume = 0x10000;
};

/// A sound the menu plays: its id, fixed flag, priority and 16.16 volume.
using SoundRequest = audio::classic::UiSound;

/// What the menu asks of the match in a frame.
struct PanelResult {
  bool minimise = false;
  /// A volume the slider set, 16.16.
  std::optional<std::int32_t> volume;
  std::vector<SoundRequest> sounds;
};

/// The claims' priority while the menu is open.
inline constexpr std::int16_t kMenuClaimPriority = 6;
/// The settings' option that hides the teams' standings on the menu.
inline constexpr std::size_t kHideStandingsOption = 465;

/// The sound's volume percent as the menu's 16.16 volume (truncating).
std::int32_t menu_volume_of_percent(std::int32_t percent);
/// A 16.16 volume rounded to the nearest percent.
std::int32_t percent_of_menu_volume(std::int32_t volume);

/// The menu's pages as the match's resources hold them: the boards, the
/// font driver they are drawn with and the menu's nine phrases.
struct MenuPages {
  TextBoards& boards;
  const TextDriver& driver;
  std::span<const std::string> phrases;
};

/// The pages of the resources; none without them.
std::optional<MenuPages> menu_pages(MatchResources* resources);

/// The menu's frame: with the resources null (the art not loaded) the menu
/// still opens and closes by the keys, but no page is drawn and no pointer
/// is read. A claim acquired here counts from the next frame on.
PanelResult panel_input(PanelClaims& claims, match_engine::Engine& engine, controls::MatchInput& input,
                        controls::KeyState& keys, MatchResources* resources, const sim::setup::SettingsBlock& settings,
                        const PanelContext& context);
/// The first page's quit row: a close of the window asks about it.
inline constexpr std::int32_t kQuitRow = 2;

/// Opens the menu on its question about a first-page row, as a click on
/// that row would (the menu is opened first when it is closed); false when
/// the menu can't open now, the match has no pages or the page has no such
/// row. The claims are taken as the menu's frame takes them.
bool ask_about_row(PanelClaims& claims, match_engine::Engine& engine, controls::MatchInput& input,
                   const std::optional<MenuPages>& pages, const sim::setup::SettingsBlock& settings,
                   const PanelContext& context, std::int32_t row);

/// The same on the pages themselves; none for a match without its art.
PanelResult menu_frame(PanelClaims& claims, match_engine::Engine& engine, controls::MatchInput& input,
                       controls::KeyState& keys, const std::optional<MenuPages>& pages,
                       const sim::setup::SettingsBlock& settings, const PanelContext& context);

}  // namespace pvr::game
