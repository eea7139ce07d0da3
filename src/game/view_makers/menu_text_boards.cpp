/// @file menu_text_boards.cpp The match menu's pages drawn from the state
/// and the settings block, and the pointer's hits on them.
#include "game/view_makers/menu_text_boards.h"

#include <algorithm>
#include <cstddef>

namespace pvr::game {

namespace {

// Turns the match state and settings into the menu's first page, and pointer positions into menu
// hits. Drawing keeps the page's words in words_, and the first page's hit test reads them again,
// so a page must be drawn before its hits match what is shown.
MenuHit menu_hit_of(const renderer::match_view::BoardAction& action) {
  return {action.kind, action.value, action.taken, action.sound, action.play_sound};
}

}  // namespace

std::vector<renderer::match_view::StandingRow> standing_rows_of(const sim::MatchState& state,
                                                                const sim::setup::SettingsBlock& settings) {
  std::vector<renderer::match_view::StandingRow> rows;
  // The smaller count wins, held to 0 to 6 so that neither team array is overrun: 4 teams in the
  // state and 3 in the settings give 3 rows, and a negative count gives none.
  const std::int32_t teams = std::clamp(std::min<std::int32_t>(state.teams.team_count, settings.team_count), 0, 6);
  for (std::int32_t i = 0; i < teams; ++i) {
    const sim::setup::RequestTeam& team = settings.teams[static_cast<std::size_t>(i)];
    const sim::TeamRecord& record = state.teams.records[static_cast<std::size_t>(i)];
    renderer::match_view::StandingRow row;
    // The name ends at its first NUL, or fills the whole array when there is none.
    const auto end = std::ranges::find(team.name, std::uint8_t{0});
    row.name.assign(team.name.begin(), end);
    row.colour = team.slot_alliance;
    row.wins = team.wins;
    // A team marked out keeps its row, name and wins, but none of its worms' health is added.
    if (record.out == 0) {
      const std::int32_t worms = std::clamp(record.worm_count, 0, 8);
      for (std::int32_t w = 0; w < worms; ++w) row.health += record.worms[static_cast<std::size_t>(w)].health();
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

void MenuTextBoards::draw_first_page(const sim::MatchState& state, const sim::setup::SettingsBlock& settings,
                                     const FirstPage& page, std::span<const std::string> phrases,
                                     const TextDriver& driver) {
  // Clearing first keeps an earlier, longer phrase list from leaving old words behind. Phrases
  // beyond the array's size are dropped.
  words_ = {};
  std::copy_n(phrases.begin(), std::min(phrases.size(), words_.words.size()), words_.words.begin());
  boards_.set_volume(page.volume);
  const renderer::match_view::MenuOptions options{page.list_teams, standing_rows_of(state, settings),
                                                  page.offer_first, page.offer_draw};
  boards_.draw_menu_board(options, words_, driver);
}

// The position is tested against the words of the last drawn first page, so the driver should be
// the one used for drawing it.
MenuHit MenuTextBoards::first_page_hit(std::int32_t dx, std::int32_t dy, bool pressed, const TextDriver& driver) {
  return menu_hit_of(boards_.click_menu_board(dx, dy, pressed, words_, driver));
}

MenuHit MenuTextBoards::confirm_page_hit(std::int32_t dx, std::int32_t dy, bool pressed) {
  return menu_hit_of(boards_.click_confirm_board(dx, dy, pressed));
}

}  // namespace pvr::game
