/// @file match_menu.cpp The in-match menu of a live match: its turn and what
/// its rows ask of the match (the window minimised, the volume changed), and
/// the quit question the window asks through it.
#include <optional>
#include <utility>

#include "game/match.h"
#include "game/match_internal.h"
#include "game/panel_input/panel_input.h"

namespace pvr::game {

PanelContext menu_context(const Match::Playing& p) {
  const sound::MatchSound* sound = p.heard.sound;
  return {p.online != nullptr, sound ? menu_volume_of_percent(sound->volume()) : 0x10000};
}

bool menu_turn(Match::Playing& p, controls::KeyState& keys) {
  // While the in-match menu is open no step runs: the menu's frame is what
  // asks about the turn's presses.
  const bool open_before = p.engine.menu_level() != 0;
  sound::MatchSound* sound = p.heard.sound;
  const PanelResult result =
      panel_input(p.panel_claims, p.engine, p.live->input(), keys, p.resources.get(), p.settings, menu_context(p));
  if (result.minimise) p.minimise_wanted = true;
  if (result.volume) {
    const std::int32_t percent = percent_of_menu_volume(*result.volume);
    p.volume_change = percent;
    if (sound) sound->set_volume(percent);
  }
  if (sound) {
    for (const SoundRequest& request : result.sounds) sound->play(request);
  }
  return open_before || p.engine.menu_level() != 0;
}

bool Match::take_minimise_wanted() { return std::exchange(playing_->minimise_wanted, false); }

std::optional<std::int32_t> Match::take_volume_change() {
  std::optional<std::int32_t> change = playing_->volume_change;
  playing_->volume_change.reset();
  return change;
}

bool Match::ask_to_quit() {
  Playing& p = *playing_;
  if (!p.live || p.end.ended || p.held) return false;
  if (!ask_about_row(p.panel_claims, p.engine, p.live->input(), menu_pages(p.resources.get()), p.settings,
                     menu_context(p), kQuitRow)) {
    return false;
  }
  p.quit_asked = true;
  return true;
}

std::optional<bool> Match::take_quit_answer() {
  Playing& p = *playing_;
  if (!p.quit_asked) return std::nullopt;
  if (p.engine.round_end().reason() != 0) {
    p.quit_asked = false;
    return true;
  }
  if (p.engine.menu_level() != 2 || p.end.ended) {
    p.quit_asked = false;
    return false;
  }
  return std::nullopt;
}

}  // namespace pvr::game
