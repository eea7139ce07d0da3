/// @file weapon_panel.h The weapon panel's state: the alliances it may show,
/// the grid of the shown alliance's weapons by group, its own pointer, the
/// hovered weapon, its slide, and the hover changes its picture repaints.
/// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "controls/claim_list.h"
#include "sim/core/match_state.h"

namespace pvr::controls {

/// A cell of the grid; row 16 stands for the tab row.
struct PanelCell {
  std::int32_t column = -1;
  std::int32_t row = -1;
  friend bool operator==(const PanelCell&, const PanelCell&) = default;
};

inline constexpr std::int32_t kTabRow = 16;

/// One change for the panel's picture.
struct PanelEvent {
  enum Kind : std::uint8_t {
    rebuilt = 0,  ///< the whole grid changed
    hover = 1,    ///< the cell is now hovered (value 1) or no longer (0)
    arrived = 2,  ///< the pointer arrived on the cell
  };
  std::int32_t column = 0;
  std::int32_t row = 0;
  std::uint8_t value = 0;
  std::uint8_t kind = rebuilt;
  friend bool operator==(const PanelEvent&, const PanelEvent&) = default;
};

/// The weapon under the pointer, its row's group and the column; all 0 when
/// there is none.
struct PointedWeapon {
  std::int32_t weapon = 0;
  std::int32_t group = 0;
  std::int32_t column = 0;
  friend bool operator==(const PointedWeapon&, const PointedWeapon&) = default;
};

/// Positions are panel pixels (x to the right, y down) unless marked 16.16.
/// A shown alliance of -1 (no current row) has no stock: its grid is empty
/// and every weapon is blocked.
struct WeaponPanel {
  static constexpr std::int32_t kRows = 13;
  static constexpr std::int32_t kColumns = 5;
  static constexpr std::int32_t kCell = 29;
  /// The tab row's height at the panel's bottom.
  static constexpr std::int32_t kTabHeight = 23;

  std::int32_t current_row = -1;  ///< index into rows; -1 none
  std::array<std::int32_t, 6> rows{};
  std::int32_t row_count = 0;
  std::int32_t pending_dx = 0;  ///< 16.16
  std::int32_t pending_dy = 0;  ///< 16.16
  std::int32_t max_x = 0;
  std::int32_t height = 0;
  PanelCell hovered_cell;
  std::int32_t pointer_x = 0;  ///< 16.16
  std::int32_t pointer_y = 0;  ///< 16.16
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t caption_height = 0;
  std::int32_t columns = 0;
  std::int32_t row_total = 0;
  std::array<std::array<std::int32_t, kColumns>, kRows> cells{};
  std::array<std::int32_t, kRows> groups{};
  std::int32_t claim = -1;  ///< on the match input's pointer claims while open
  std::int32_t hovered_weapon = 0;
  bool tabs = false;
  std::int32_t team = 0;  ///< 1 to 6, 0 for the viewer's own browsing
  bool dirty = true;
  bool may_pick = false;
  std::int32_t slide = 0;         ///< 16.16, 0 hidden, 0x10000 fully in
  std::int32_t slide_target = 0;  ///< 0 or 0x10000
  bool opened = false;            ///< the panel is open
  std::vector<PanelEvent> hover_events;

  /// The first state, the rows the viewer may see, marked for a rebuild.
  void reset(const sim::MatchState& state, std::int32_t viewer, bool all_rows, std::int32_t caption);
  /// Once a display turn: slides by elapsed (16.16 steps), and while open
  /// rebuilds when marked, takes the hovered weapon and applies pending motion.
  void frame(const sim::MatchState& state, std::int32_t viewer, bool all_rows, std::int32_t elapsed);
  /// The grid of the current row's alliance; the pointer follows its weapon.
  void rebuild(const sim::MatchState& state, std::int32_t viewer, bool all_rows);
  /// Opens the panel, claiming the pointer with priority 4.
  void open(ClaimList& pointer_claims);
  void close(ClaimList& pointer_claims);
  /// Shows the team's alliance when it is one of the rows.
  void show_team(const sim::MatchState& state, std::int32_t team_number);
  void select_row(std::int32_t index);
  /// The alliance at current_row; -1 when current_row is outside 0..5.
  std::int32_t shown_alliance() const;
  std::int32_t row_alliance(std::int32_t index) const;
  bool team_may_pick(const sim::MatchState& state) const;
  void set_may_pick(bool value, bool mark);
  /// Whether the weapon may not be picked from the shown alliance's stock.
  bool blocked(const sim::MatchState& state, std::int32_t weapon) const;
  /// The cell under a point, clamped into the grid or the tab row.
  PanelCell hit(std::int32_t x, std::int32_t y) const;
  PointedWeapon weapon_under_pointer() const;
  /// -2 when the grid is empty or the pointer is off the tab row; else the
  /// tab under it, -1 past the last tab.
  std::int32_t tab_under_pointer() const;
  /// Clamps and moves the pointer (16.16), recording hover changes.
  void move_pointer(std::int32_t x, std::int32_t y);
  /// Each non-zero value (16.16) replaces the pending one.
  void set_motion(std::int32_t dx, std::int32_t dy);
  void apply_motion();
  /// To the neighbouring cell or tab; dx and dy are -1, 0 or 1.
  void move_by_keys(std::int32_t dx, std::int32_t dy);

  /// The pointer place of a weapon cell and of a tab, whole pixels.
  std::int32_t cell_x(std::int32_t column) const { return left + 18 + kCell * column; }
  std::int32_t cell_y(std::int32_t row) const { return top + 25 + kCell * row; }
  bool pointer_on_tab_row() const;
};

/// The team entry's alliance in the match settings (team 1 to 6); -1 for
/// any other number.
std::int32_t team_alliance(const sim::MatchState& state, std::int32_t team_number);

}  // namespace pvr::controls
