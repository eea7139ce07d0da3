/// @file weapon_panel.cpp The weapon panel's rows, grid, pointer and hover changes.
#include "controls/weapon_panel/weapon_panel.h"

#include <algorithm>
#include <cstdlib>

#include "sim/setup/weapon_table.h"

namespace pvr::controls {
namespace {

// Lays out the shown alliance's weapons as a grid with a tab row below, and keeps a pointer on it.
// reset picks the alliances; frame then advances the slide and, while open, rebuilds a dirty grid,
// reads the hovered weapon and applies the pending motion, in that order. Anything that changes
// what the grid shows sets dirty instead of touching the cells. Pointer changes end in
// move_pointer, which clamps them and queues the hover events, while rebuild empties that queue
// and puts the pointer back on the weapon it was on.
constexpr std::int32_t kFixedOne = 0x10000;
constexpr std::int32_t kHighestWeapon = 70;
/// Weapons from this id on are never picked from the panel.
constexpr std::int32_t kFirstUnpickable = 67;
// Pickable for a team only while two_worms_alive holds for it.
constexpr std::int32_t kPairedWeapon = 59;
constexpr std::int32_t kPlacedWeapon = 40;
constexpr std::int32_t kPlacingState = 100;

bool alliance_has_stock(std::int32_t alliance) { return alliance >= 0 && alliance < 6; }

// A count of 0 gives 0, not -1, so callers must check for an empty grid before they index with the
// result.
std::int32_t clamp_index(std::int32_t value, std::int32_t count) { return std::max(0, std::min(value, count - 1)); }

std::int32_t weapon_group(const sim::MatchState& state, std::int32_t weapon) {
  return state.weapons[static_cast<std::size_t>(weapon)].words[sim::setup::weapon_word::panel_row];
}

}  // namespace

std::int32_t team_alliance(const sim::MatchState& state, std::int32_t team_number) {
  if (team_number < 1 || team_number > 6) return -1;
  return state.settings.team_alliance(static_cast<std::size_t>(team_number - 1));
}

// With all_rows each alliance gets a row. Otherwise only alliances of the viewer's own teams do,
// and a viewer without a team keeps current_row at -1, which shows an empty grid.
void WeaponPanel::reset(const sim::MatchState& state, std::int32_t viewer, bool all_rows, std::int32_t caption) {
  *this = WeaponPanel{};
  caption_height = caption;
  const std::int32_t n = std::min<std::int32_t>(state.settings.alliance_count(), 6);
  if (all_rows) {
    for (std::int32_t i = 0; i < n; ++i) rows[static_cast<std::size_t>(i)] = i;
    row_count = n;
    current_row = 0;
    tabs = n > 1;
  } else {
    // Marking first removes duplicates and sorts: teams in alliances 2, 0 and 2 give the rows 0,
    // 2.
    std::array<bool, 6> marked{};
    const std::size_t teams = std::min<std::size_t>(state.settings.team_count(), 6);
    for (std::size_t t = 0; t < teams; ++t) {
      if (state.settings.team_player(t) != viewer) continue;
      current_row = 0;
      const std::uint8_t alliance = state.settings.team_alliance(t);
      if (alliance < 6) marked[alliance] = true;
    }
    for (std::int32_t a = 0; a < n; ++a) {
      if (marked[static_cast<std::size_t>(a)]) rows[static_cast<std::size_t>(row_count++)] = a;
    }
    tabs = state.settings.logic_version() >= 51 && row_count > 1;
  }
  dirty = true;
}

void WeaponPanel::frame(const sim::MatchState& state, std::int32_t viewer, bool all_rows, std::int32_t elapsed) {
  const std::int64_t gap = static_cast<std::int64_t>(slide_target) - slide;
  // A last step shorter than elapsed lands on the target instead of passing it: from 0xF000
  // towards 0x10000 with elapsed 0x2000, the slide becomes 0x10000.
  if (std::llabs(gap) > elapsed) {
    slide += gap > 0 ? elapsed : -elapsed;
  } else {
    slide = slide_target;
  }
  // The slide has already moved, so a closed panel still slides out.
  if (!opened) return;
  if (dirty) {
    rebuild(state, viewer, all_rows);
    dirty = false;
  }
  // Read after the rebuild, as the old cells may hold other weapons, and before the motion, which
  // therefore shows in hovered_weapon one frame later.
  hovered_weapon = weapon_under_pointer().weapon;
  if (blocked(state, hovered_weapon)) hovered_weapon = 0;
  apply_motion();
}

void WeaponPanel::rebuild(const sim::MatchState& state, std::int32_t viewer, bool all_rows) {
  // What the pointer is on before the grid changes.
  const PointedWeapon kept = weapon_under_pointer();
  // This and the values below use the old height, rows and cells, so they must be taken before the
  // layout is cleared.
  const bool was_on_tabs = tabs && pointer_on_tab_row();
  const std::int32_t tab_offset = pointer_y - (height - kTabHeight) * kFixedOne;
  const std::int32_t old_rows = row_total;
  const PanelCell old_cell = hit(pointer_x / kFixedOne, pointer_y / kFixedOne);

  left = 33;
  top = 0;
  columns = 0;
  row_total = 0;
  cells = {};
  groups = {};

  const std::int32_t alliance = shown_alliance();
  const bool fills =
      alliance_has_stock(alliance) && ((all_rows && viewer == 12) || state.player_in_alliance(viewer, alliance));
  if (fills) {
    const sim::WeaponStock& stock = state.teams.stocks[static_cast<std::size_t>(alliance)];
    // From logic version 406 on, a delay below -1 hides the weapon; a delay of -1 leaves it
    // visible, though blocked refuses it.
    const bool any_delay = state.settings.logic_version() < 406;
    for (std::int32_t g = 0; g < kRows; ++g) {
      // Indexed by row_total, not by group, so that groups without weapons leave no gap: weapons
      // in groups 0 and 3 alone fill rows 0 and 1, with groups holding 0, 3.
      auto& row = cells[static_cast<std::size_t>(row_total)];
      std::int32_t filled = 0;
      // Starts at 1 because 0 marks an empty cell. Weapons stand in id order, and those after the
      // fifth of a group are left out.
      for (std::int32_t w = 1; w <= kHighestWeapon && filled < kColumns; ++w) {
        const auto at = static_cast<std::size_t>(w);
        if (stock.ammo[at] == 0 || (!any_delay && stock.delay[at] < -1) || weapon_group(state, w) != g) continue;
        row[static_cast<std::size_t>(filled++)] = w;
      }
      if (filled > 0) groups[static_cast<std::size_t>(row_total++)] = g;
    }
  }
  columns = kColumns;
  for (std::int32_t i = 0; i < row_count; ++i) {
    // A row naming an alliance beyond the settings' count replaces the whole grid with 13 empty
    // rows, one for each group.
    if (rows[static_cast<std::size_t>(i)] >= state.settings.alliance_count()) {
      row_total = kRows;
      cells = {};
      for (std::int32_t g = 0; g < kRows; ++g) groups[static_cast<std::size_t>(g)] = g;
      break;
    }
  }
  max_x = std::min(left + 144, 256);
  // Four rows, a caption of 10 and tabs give 116 + 10 + 27 = 153 pixels.
  height = std::min(top + kCell * row_total + caption_height + (tabs ? 27 : 6), 480);

  // The one default event means the whole grid changed, so older hover events are dropped.
  // Clearing hovered_cell makes the next move_pointer report an arrival without a leave for a cell
  // that is gone.
  hover_events.assign(1, PanelEvent{});
  hovered_cell = PanelCell{};

  if (tabs && was_on_tabs) {
    // Keeps the depth inside the tab row when the height changes: 3 pixels below its top stays 3
    // pixels below.
    pointer_y = (height - kTabHeight) * kFixedOne + tab_offset;
    move_pointer(pointer_x, pointer_y);
    return;
  }
  // The pointer's place inside its old cell, whole pixels.
  const std::int32_t x = pointer_x / kFixedOne;
  const std::int32_t y = pointer_y / kFixedOne;
  // Offsets from the point cell_x and cell_y give, where both are 0: for column 1, x is 33 + 18 +
  // 29 = 80, and (80 - 33 + 2) % 29 - 20 = 0.
  std::int32_t xo = ((x - left + 2) % kCell) - 20;
  std::int32_t yo = ((y - top - 3) % kCell) - 22;
  std::int32_t yo_fixed = yo * kFixedOne;
  // Below the last old row the remainder would wrap to a row's top, so the distance under the grid
  // is used: with 4 old rows and y at 120, the offset is 120 - 116 + 5 = 9.
  if (y - top - 3 >= kCell * old_rows) yo_fixed = pointer_y - kCell * old_rows * kFixedOne + 5 * kFixedOne;
  std::int32_t column = kept.weapon != 0 ? kept.column : old_cell.column;
  std::int32_t row = old_cell.row == kTabRow ? 0 : old_cell.row;
  if (kept.weapon != 0) {
    bool found = false;
    for (std::int32_t r = 0; r < row_total && groups[static_cast<std::size_t>(r)] <= kept.group && !found; ++r) {
      if (groups[static_cast<std::size_t>(r)] != kept.group) continue;
      for (std::int32_t c = 0; c < kColumns; ++c) {
        if (cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] == kept.weapon) {
          row = r;
          column = c;
          found = true;
          break;
        }
      }
    }
    if (!found) {
      // The weapon is gone: take its group's row, or the first later group's, whose top edge the
      // pointer then gets. Past the last group, the clamp below picks the last row.
      row = 0;
      while (row < row_total && groups[static_cast<std::size_t>(row)] < kept.group) ++row;
      if (row < row_total && groups[static_cast<std::size_t>(row)] > kept.group) yo_fixed = -22 * kFixedOne;
      column = kept.column;
      if (row < row_total) {
        const auto& cells_of_row = cells[static_cast<std::size_t>(row)];
        // The weapons right of the lost one have moved left, so step over them to the first empty
        // cell, or the last column, and stand on its left edge. The pointer then doesn't slip onto
        // a neighbour that took the place.
        while (column >= 0 && column < columns - 1 && cells_of_row[static_cast<std::size_t>(column)] != 0) {
          ++column;
          xo = -20;
        }
      }
    }
  }
  column = clamp_index(column, columns);
  row = clamp_index(row, row_total);
  move_pointer(cell_x(column) * kFixedOne + xo * kFixedOne, cell_y(row) * kFixedOne + yo_fixed);
}

void WeaponPanel::open(ClaimList& pointer_claims) {
  opened = true;
  // Opening an open panel keeps the claim it holds; a second one would leave the first unreleased.
  if (claim == -1) claim = pointer_claims.acquire(4);
  slide_target = kFixedOne;
}

void WeaponPanel::close(ClaimList& pointer_claims) {
  opened = false;
  pointer_claims.release(claim);
  claim = -1;
  slide_target = 0;
}

// The team is stored even when its alliance has no row; the shown row then stays as it was.
void WeaponPanel::show_team(const sim::MatchState& state, std::int32_t team_number) {
  team = team_number;
  if (team_number == 0) return;
  const std::int32_t alliance = team_alliance(state, team_number);
  for (std::int32_t i = 0; i < row_count; ++i) {
    if (rows[static_cast<std::size_t>(i)] != alliance) continue;
    if (current_row != i) dirty = true;
    current_row = i;
    return;
  }
}

void WeaponPanel::select_row(std::int32_t index) {
  current_row = index;
  dirty = true;
}

std::int32_t WeaponPanel::shown_alliance() const { return row_alliance(current_row); }

std::int32_t WeaponPanel::row_alliance(std::int32_t index) const {
  if (index < 0 || index > 5) return -1;
  return rows[static_cast<std::size_t>(index)];
}

bool WeaponPanel::team_may_pick(const sim::MatchState& state) const {
  return may_pick && team != 0 && shown_alliance() == team_alliance(state, team);
}

void WeaponPanel::set_may_pick(bool value, bool mark) {
  if (value == may_pick) return;
  may_pick = value;
  if (mark) dirty = true;
}

bool WeaponPanel::blocked(const sim::MatchState& state, std::int32_t weapon) const {
  const std::int32_t alliance = shown_alliance();
  // No shown alliance, no stock to pick from.
  if (!alliance_has_stock(alliance) || weapon < 0 || weapon > kHighestWeapon) return true;
  const auto at = static_cast<std::size_t>(weapon);
  // Any delay other than 0 blocks, negative ones included.
  if (state.teams.stocks[static_cast<std::size_t>(alliance)].delay[at] != 0 || weapon >= kFirstUnpickable) return true;
  // Browsing without a team skips the worm checks below.
  if (team == 0) return false;
  if (team < 1 || team > 6) return true;
  if (weapon == kPairedWeapon && !state.two_worms_alive(team)) return true;
  // The team records keep no used-weapon mask, so the once-a-round rule of
  // the old worm actions never blocks here.
  if (weapon == kPlacedWeapon) return false;
  const std::int32_t worm = state.team(team).active;
  if (worm < 1 || worm > 8) return true;
  return state.worm(team, worm).state() == kPlacingState;
}

// The tab row is tested first, since the grid's clamp would turn a point there into the last row.
// Tabs start 30 pixels further left than cells: with left at 33, x 44 is tab 1 but still column 0.
PanelCell WeaponPanel::hit(std::int32_t x, std::int32_t y) const {
  if (tabs && y >= height - kTabHeight) return {std::max(0, std::min((x - left + 32) / kCell, 5)), kTabRow};
  return {clamp_index((x - left + 2) / kCell, columns), clamp_index((y - top - 3) / kCell, row_total)};
}

bool WeaponPanel::pointer_on_tab_row() const {
  return hit(pointer_x / kFixedOne, pointer_y / kFixedOne).row == kTabRow;
}

PointedWeapon WeaponPanel::weapon_under_pointer() const {
  if (columns <= 0 || row_total <= 0 || pointer_on_tab_row()) return {};
  const PanelCell cell = hit(pointer_x / kFixedOne, pointer_y / kFixedOne);
  const auto r = static_cast<std::size_t>(cell.row);
  // Over an empty cell the weapon is 0 while group and column are still filled in, so test weapon
  // alone.
  return {cells[r][static_cast<std::size_t>(cell.column)], groups[r], cell.column};
}

std::int32_t WeaponPanel::tab_under_pointer() const {
  if (columns <= 0 || row_total <= 0 || !pointer_on_tab_row()) return -2;
  const std::int32_t tab = hit(pointer_x / kFixedOne, pointer_y / kFixedOne).column;
  return tab < row_count ? tab : -1;
}

void WeaponPanel::move_pointer(std::int32_t x, std::int32_t y) {
  pointer_x = static_cast<std::int32_t>(std::clamp<std::int64_t>(x, 0, static_cast<std::int64_t>(max_x) * kFixedOne));
  pointer_y = static_cast<std::int32_t>(std::clamp<std::int64_t>(y, 0, static_cast<std::int64_t>(height) * kFixedOne));
  const PanelCell cell = hit(pointer_x / kFixedOne, pointer_y / kFixedOne);
  // Moves inside one cell queue nothing; a change queues the leave, then the enter, then the
  // arrival.
  if (cell == hovered_cell) return;
  if (hovered_cell.row >= 0) hover_events.push_back({hovered_cell.column, hovered_cell.row, 0, PanelEvent::hover});
  hover_events.push_back({cell.column, cell.row, 1, PanelEvent::hover});
  hover_events.push_back({cell.column, cell.row, 0, PanelEvent::arrived});
  hovered_cell = cell;
}

void WeaponPanel::set_motion(std::int32_t dx, std::int32_t dy) {
  if (dx != 0) pending_dx = dx;
  if (dy != 0) pending_dy = dy;
}

// Runs only from an open panel's frame, so motion set while closed waits for the next opening.
void WeaponPanel::apply_motion() {
  if (pending_dx == 0 && pending_dy == 0) return;
  move_pointer(pointer_x + pending_dx, pointer_y + pending_dy);
  pending_dx = 0;
  pending_dy = 0;
}

void WeaponPanel::move_by_keys(std::int32_t dx, std::int32_t dy) {
  std::vector<std::int32_t> order;
  // The tab row follows the last grid row: with 3 rows the order is 0, 1, 2, 16, and a step down
  // from row 2 reaches the tabs.
  for (std::int32_t r = 0; r < row_total; ++r) order.push_back(r);
  if (tabs) order.push_back(kTabRow);
  if (order.empty()) return;
  std::int32_t position = 0;
  std::int32_t column = 0;
  const auto found = std::find(order.begin(), order.end(), hovered_cell.row);
  if (found != order.end()) {
    position = static_cast<std::int32_t>(found - order.begin()) + dy;
    column = hovered_cell.column + dx;
  }
  const std::int32_t target =
      order[static_cast<std::size_t>(clamp_index(position, static_cast<std::int32_t>(order.size())))];
  // Cells are filled from the left, so clamping to the count of weapons keeps the keys off empty
  // cells: from column 4 into a row of two, the column becomes 1.
  std::int32_t places = row_count;
  if (target != kTabRow) {
    const auto& row = cells[static_cast<std::size_t>(target)];
    places = static_cast<std::int32_t>(std::count_if(row.begin(), row.end(), [](std::int32_t w) { return w != 0; }));
  }
  column = clamp_index(column, places);
  if (target == kTabRow) {
    move_pointer((left - 18 + kCell * column) * kFixedOne, (height - 11) * kFixedOne);
  } else {
    move_pointer(cell_x(clamp_index(column, columns)) * kFixedOne, cell_y(clamp_index(target, row_total)) * kFixedOne);
  }
  // Taken at once, without the blocked check; the next frame of an open panel sets a blocked
  // weapon to 0.
  hovered_weapon = weapon_under_pointer().weapon;
}

}  // namespace pvr::controls
