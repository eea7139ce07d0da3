/// @file weapon_panel_picture.cpp The weapon panel's painters.
#include "renderer/match_view/panel/weapon_panel_picture.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "renderer/pictures/blit.h"

namespace pvr::renderer::match_view {
namespace {

// Colour roles.
constexpr std::int32_t kPanelRed = 1;
constexpr std::int32_t kPanelBlue = 2;
constexpr std::int32_t kPanelGrey = 7;
constexpr std::int32_t kPanelBlack = 8;
constexpr std::int32_t kPanelWhite = 9;

// The pitch of the grid, made of one grid line, one empty pixel, a 26 pixel outline box and one
// more empty pixel. Column 0 has its line at x 30, its box at 32 to 57 and the next line at 59.
constexpr std::int32_t kPanelCell = 29;
constexpr std::int32_t kIconSize = 24;
constexpr std::int32_t kPanelTabRow = controls::kTabRow;

constexpr PaintResult paint_ok{};
constexpr PaintResult paint_error(PanelError error) { return {static_cast<std::uint8_t>(error), false}; }

// Picks the weapons whose highlighted cell gets a red outline. Weapon 59 depends on the match
// state, so the caller passes in what make_view read from it.
bool is_super_panel_weapon(std::int32_t w, bool super_59) {
  switch (w) {
    case 10:
    case 19:
    case 29:
    case 30:
    case 31:
    case 36:
    case 41:
    case 42:
    case 45:
    case 46:
    case 49:
    case 50:
    case 51:
    case 54:
    case 55:
    case 56:
    case 60:
    case 61:
      return true;
    case 59:
      return super_59;
    default:
      return false;
  }
}

}  // namespace

WeaponPanelPicture::WeaponPanelPicture(PanelArt art)
    : colours_(art.colours),
      icons_(std::move(art.icons)),
      weapon_names_(std::move(art.weapon_names)),
      caption_height_(art.caption_height),
      surface_(kSurfaceWidth, kSurfaceHeight) {
  // Shifted by one: entry 0 holds colours_[1]. Tab colours index this list directly, so a tab
  // colour of 0 is valid and -1 means none.
  for (std::size_t k = 0; k < role_list_.size(); ++k) role_list_[k] = colours_[k + 1];
  if (art.palette != nullptr) {
    if (const auto near = art.palette->nearest(assets::Rgb{32, 32, 32})) dark_grey_ = near->index;
    for (std::int32_t i = art.palette->first; i <= art.palette->last; ++i) {
      const auto at = static_cast<std::size_t>(i);
      if (!art.palette->used[at]) continue;
      // Class 1 is pure black and class 2 is another used colour. dim_label reads these classes to
      // tell the dark pixels of a label from its lettering.
      colour_class_[at] = art.palette->colours[at] == assets::Rgb{0, 0, 0} ? 1 : 2;
    }
  }
  row_labels_[0] = std::move(art.utility_text);
  for (std::size_t g = 1; g < row_labels_.size(); ++g) row_labels_[g] = fmt::format("F{}", g);
  alliance_colours_.fill(-1);
}

// Applies the queued panel events in order to the kept surface, then refreshes the overlay data.
// The overlay part also runs without events, because the slide and the pointer can change while
// the picture does not.
RepaintResult WeaponPanelPicture::repaint(const sim::MatchState& state, controls::WeaponPanel& panel,
                                          const controls::ClaimList& pointer_claims, const PanelTextDriver& driver) {
  RepaintResult result;
  // Takes the queue and leaves it empty, so an event is painted once.
  const std::vector<controls::PanelEvent> events = std::exchange(panel.hover_events, {});
  if (!events.empty()) {
    // One view serves the whole batch. It must exist before the loop, since the painters read
    // view_ and not the panel.
    make_view(state, panel);
    for (const controls::PanelEvent& event : events) {
      PaintResult painted;
      switch (event.kind) {
        case controls::PanelEvent::rebuilt:
          painted = paint_panel(driver);
          break;
        case controls::PanelEvent::hover:
          painted = paint_cell(event.column, event.row, event.value != 0, driver);
          break;
        case controls::PanelEvent::arrived:
          // Must come before paint_caption, which takes the name, delay and ammo from view_.
          take_caption(state, panel, event.column, event.row);
          painted = paint_caption(event.column, event.row, driver);
          break;
        default:
          break;
      }
      // The first error is the one reported. Later events are still painted, so one bad cell does
      // not hold back the rest.
      if (!painted.ok && !result.failed) result = {painted.error, true};
    }
  }
  // Turns the id to rank lookup around into a list of ids by rank. If id 3 has rank 0, then
  // claim_ids_[0] becomes 3; a rank that no id holds stays -1.
  claim_ids_.assign(pointer_claims.size(), -1);
  for (std::int32_t id = 0; id < static_cast<std::int32_t>(controls::ClaimList::capacity); ++id) {
    const std::int32_t rank = pointer_claims.rank(id);
    if (rank >= 0 && static_cast<std::size_t>(rank) < claim_ids_.size())
      claim_ids_[static_cast<std::size_t>(rank)] = id;
  }
  shown_target_ = panel.slide_target;
  std::uint8_t team_colour = 0;
  // Panel teams count from 1 and settings slots from 0. A team outside 1 to 6 keeps colour 0.
  if (panel.team >= 1 && panel.team <= 6) {
    team_colour = state.settings.team_slot_alliance(static_cast<std::size_t>(panel.team - 1));
  }
  overlay_ =
      PanelOverlay{panel.slide,     panel.max_x,     panel.height, 0,          0,          0, panel.claim, claim_ids_,
                   panel.pointer_x, panel.pointer_y, panel.opened, panel.team, team_colour};
  painted_ = true;
  return result;
}

// Returns nothing until the first repaint has filled the overlay. The image id is set on a copy,
// so the stored overlay does not depend on it.
std::optional<PanelOverlay> WeaponPanelPicture::overlay(std::uint32_t image) const {
  if (!painted_) return std::nullopt;
  PanelOverlay shown = overlay_;
  shown.image = image;
  return shown;
}

// Copies what the painters need from the panel and the match into view_. This replaces the whole
// view, so a caption's name, delay and ammo must be taken again by take_caption afterwards.
void WeaponPanelPicture::make_view(const sim::MatchState& state, const controls::WeaponPanel& panel) {
  PanelPictureView v;
  v.width = panel.max_x;
  v.height = panel.height;
  v.caption_height = caption_height_;
  v.columns = panel.columns;
  v.row_total = panel.row_total;
  v.cells = panel.cells;
  v.groups = panel.groups;
  v.tabs = panel.tabs;
  v.current_row = panel.current_row;
  v.tab_count = std::min(std::max(panel.row_count, 0), 6);
  v.may_pick = panel.team_may_pick(state);
  select_worm_super_ = state.weapon59_super != 0;
  alliance_colours_.fill(-1);
  const std::size_t teams = std::min<std::size_t>(state.settings.team_count(), 6);
  for (std::size_t t = 0; t < teams; ++t) {
    const std::uint8_t alliance = state.settings.team_alliance(t);
    // When several teams share an alliance, the last of them sets its colour.
    if (alliance < 6) alliance_colours_[alliance] = state.settings.team_slot_alliance(t);
  }
  // A tab whose alliance is out of range or has no team keeps -1, which makes paint_panel stop
  // with no_tab_colour.
  v.tab_colours.fill(-1);
  for (std::int32_t i = 0; i < v.tab_count; ++i) {
    const std::int32_t alliance = panel.row_alliance(i);
    if (alliance >= 0 && alliance <= 5) {
      v.tab_colours[static_cast<std::size_t>(i)] = alliance_colours_[static_cast<std::size_t>(alliance)];
    }
  }
  const std::int32_t shown = panel.shown_alliance();
  if (shown < 0 || shown > 5) {
    // No stock shown: nothing may be picked.
    v.blocked.fill(1);
  } else {
    for (const auto& row : v.cells) {
      for (const std::int32_t w : row) {
        // Weapon 0 marks an empty cell and is not looked up. Weapons that are in no cell are not
        // asked about either.
        if (w >= 1 && w <= 70) v.blocked[static_cast<std::size_t>(w)] = panel.blocked(state, w) ? 1 : 0;
      }
    }
  }
  view_ = v;
}

// Loads the caption values of the cell into view_. A position outside the grid counts as weapon 0,
// and without a shown alliance delay and ammo stay 0, so no numbers are printed.
void WeaponPanelPicture::take_caption(const sim::MatchState& state, const controls::WeaponPanel& panel,
                                      std::int32_t column, std::int32_t row) {
  std::int32_t w = 0;
  if (column >= 0 && column < std::min(view_.columns, 5) && row >= 0 && row < view_.row_total && row < 13) {
    w = view_.cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
  }
  view_.name = w >= 0 && static_cast<std::size_t>(w) < weapon_names_.size()
                   ? std::string_view(weapon_names_[static_cast<std::size_t>(w)])
                   : std::string_view();
  view_.delay = 0;
  view_.ammo = 0;
  const std::int32_t alliance = panel.shown_alliance();
  if (alliance >= 0 && alliance <= 5 && w >= 0 && w < kPanelWeapons) {
    const sim::WeaponStock& stock = state.teams.stocks[static_cast<std::size_t>(alliance)];
    view_.delay = stock.delay[static_cast<std::size_t>(w)];
    view_.ammo = stock.ammo[static_cast<std::size_t>(w)];
  }
}

// Besides the view's own row and column counts, this checks the fixed limits of 13 rows and 5
// columns, so a true result makes the cell lookup valid.
bool WeaponPanelPicture::in_grid(std::int32_t column, std::int32_t row) const {
  return column >= 0 && row >= 0 && column < view_.columns && row < view_.row_total && row < 13 && column <= 4;
}

// The caption sits above the tab strip, or 21 pixels lower when there is none. With height 300 and
// caption height 12 the top is 264 with tabs and 285 without.
std::int32_t WeaponPanelPicture::caption_top() const {
  return view_.height + (view_.tabs ? 0 : 21) - view_.caption_height - 24;
}

// Colours every second pixel of a box whose edges are both included. The pixel at (ox, oy) is left
// alone and its direct neighbours are coloured; callers pass the origin to keep the pattern in
// step between passes.
void WeaponPanelPicture::checker(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::int32_t ox,
                                 std::int32_t oy, std::uint32_t colour) {
  for (std::int32_t y = y0; y <= y1; ++y) {
    for (std::int32_t x = x0; x <= x1; ++x) {
      if ((((x - ox) ^ (y - oy)) & 1) != 0) surface_.put(x, y, colour);
    }
  }
}

// The corners given are part of the box, while the line calls take an end one past the last pixel,
// hence the + 1.
void WeaponPanelPicture::outline(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                                 std::uint32_t colour) {
  surface_.hline(x0, x1 + 1, y0, colour);
  surface_.hline(x0, x1 + 1, y1, colour);
  surface_.vline(x0, y0, y1 + 1, colour);
  surface_.vline(x1, y0, y1 + 1, colour);
}

// Dims the black pixels of a drawn label and keeps its lettering. It visits the same half of the
// pixels as the checker in paint_row_label: x 7, 9, 11 in the label's first line, then 6, 8, 10. A
// pixel of class 0 follows the last classed pixel, and colour_run carries that on to the caller's
// next label.
void WeaponPanelPicture::dim_label(std::int32_t y, const PanelText& text, std::uint8_t& colour_run) {
  for (std::int32_t r = 0; r < text.height; ++r) {
    for (std::int32_t x = 6; x < 6 + text.width; ++x) {
      if (((x ^ r) & 1) == 0 || x >= surface_.width() || y + r < 0 || y + r >= surface_.height()) continue;
      const std::uint8_t k = colour_class_[surface_.at(x, y + r)];
      if (k != 0) colour_run = k;
      if (colour_run == 1) surface_.put(x, y + r, dark_grey_);
    }
  }
}

void WeaponPanelPicture::dim_caption_band() {
  const std::int32_t yc = caption_top();
  checker(3, yc, view_.width - 4, yc + view_.caption_height - 1, 0, yc, dark_grey_);
}

// Paints the panel from the back forward: black ground, tabs, cells and labels, then the grid
// lines and frame. A failure returns at once and leaves the later steps undone.
PaintResult WeaponPanelPicture::paint_panel(const PanelTextDriver& driver) {
  const std::int32_t w = view_.width;
  const std::int32_t h = view_.height;
  const std::uint32_t black = role(kPanelBlack);
  const std::uint32_t grey = role(kPanelGrey);
  surface_.fill(0, 0, w, h, black);
  // The corners get index 0 and keep it, because the frame lines below start at 1 and end before
  // the last pixel.
  for (const auto& [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}}) surface_.put(x, y, 0);
  if (view_.tabs) {
    for (std::int32_t i = 0; i < view_.tab_count; ++i) {
      const std::int32_t c = view_.tab_colours[static_cast<std::size_t>(i)];
      if (c < 0 || c > 9) return paint_error(PanelError::no_tab_colour);
      const auto colour = static_cast<std::uint32_t>(role_list_[static_cast<std::size_t>(c)]);
      if (i == view_.current_row) {
        // The current tab's block is 22 by 13 pixels; the others are 3 pixels smaller on each
        // side, 16 by 7.
        surface_.fill(kPanelCell * i + 5, h - 18, kPanelCell * i + 27, h - 5, colour);
      } else {
        surface_.fill(kPanelCell * i + 8, h - 15, kPanelCell * i + 24, h - 8, colour);
      }
    }
  }
  std::uint8_t colour_run = 2;
  for (std::int32_t i = 0; i < view_.row_total; ++i) {
    for (std::int32_t j = 0; j < view_.columns; ++j) {
      if (const PaintResult cell = paint_cell(j, i, false, driver); !cell.ok) return cell;
    }
    // paint_cell leaves an empty cell before it reaches the label, so a row of empty cells gets
    // its label from here.
    if (const PaintResult label = paint_row_label(i, kPanelCell * i + 4, kFontLabel, colour_run, driver); !label.ok) {
      return label;
    }
  }
  // Runs one past the last row to draw the line that closes the grid.
  for (std::int32_t i = 0; i <= view_.row_total; ++i) surface_.hline(1, w - 1, kPanelCell * i + 1, grey);
  for (std::int32_t j = 0; j < view_.columns; ++j) {
    surface_.vline(kPanelCell * j + 30, 1, kPanelCell * view_.row_total + 2, grey);
  }
  for (const std::int32_t y : {0, 1, h - 2, h - 1}) surface_.hline(1, w - 1, y, grey);
  for (const std::int32_t x : {0, 1, w - 2, w - 1}) surface_.vline(x, 1, h - 1, grey);
  for (const auto& [x, y] : {std::pair{2, 2}, {w - 3, 2}, {2, h - 3}, {w - 3, h - 3}}) surface_.put(x, y, grey);
  if (view_.tabs) {
    for (std::int32_t j = 0; j < view_.columns; ++j) surface_.vline(kPanelCell * j + 30, h - 21, h - 1, grey);
    surface_.hline(1, w - 1, h - 23, grey);
    surface_.hline(1, w - 1, h - 22, grey);
  }
  return paint_ok;
}

PaintResult WeaponPanelPicture::paint_cell(std::int32_t column, std::int32_t row, bool highlighted,
                                           const PanelTextDriver& driver) {
  const std::int32_t j = column;
  const std::int32_t i = row;
  // The tab row is not part of the weapon grid. A highlight only recolours the outline around a
  // tab, and positions beyond the tab count stay black.
  if (view_.tabs && i == kPanelTabRow) {
    if (j >= 0 && j <= 5) {
      const bool white = highlighted && j < view_.tab_count;
      outline(kPanelCell * j + 3, view_.height - 20, kPanelCell * j + 28, view_.height - 4,
              role(white ? kPanelWhite : kPanelBlack));
    }
    return paint_ok;
  }
  if (!in_grid(j, i)) return paint_ok;
  const std::int32_t w = view_.cells[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
  if (w < 0 || w >= kPanelWeapons) return paint_error(PanelError::bad_weapon);
  const bool blocked = view_.blocked[static_cast<std::size_t>(w)] != 0;
  std::int32_t line = kPanelBlack;
  if (highlighted) {
    // Checked first, so an empty or blocked cell is outlined in grey even when its weapon would
    // otherwise be red or blue.
    if (w == 0 || blocked) {
      line = kPanelGrey;
    } else if (is_super_panel_weapon(w, select_worm_super_)) {
      line = kPanelRed;
    } else if (w >= 62) {
      line = kPanelBlue;
    } else {
      line = kPanelWhite;
    }
  }
  // For column 2, row 1 this gives x0 90 and y0 32, so the outline covers 90 to 115 and 32 to 57.
  const std::int32_t x0 = kPanelCell * j + 32;
  const std::int32_t y0 = kPanelCell * i + 3;
  outline(x0, y0, x0 + 25, y0 + 25, role(line));
  if (w == 0) {
    if (!view_.may_pick) checker(x0, y0, x0 + 25, y0 + 25, x0 + 1, y0 + 1, dark_grey_);
    return paint_ok;
  }
  std::uint8_t colour_run = 2;
  // The label is repainted with the cell, so it lights up and goes dark together with the
  // highlight.
  if (const PaintResult label =
          paint_row_label(i, y0 + 1, highlighted ? kFontLabelLit : kFontLabel, colour_run, driver);
      !label.ok) {
    return label;
  }
  const IconPair& icons = icons_[static_cast<std::size_t>(w)];
  // A weapon without a picture for the wanted state is no error and leaves the icon area as it
  // was. A highlighted blocked cell passes on its lit icon but then shows the normal one, and
  // fails with missing_icon if that is absent.
  if (!(highlighted ? icons.lit : icons.normal)) return paint_ok;
  const std::optional<PictureView>& icon = highlighted && !blocked ? icons.lit : icons.normal;
  if (!icon) return paint_error(PanelError::missing_icon);
  PictureDraw draw;
  draw.x = x0 + 1;
  draw.y = y0 + 1;
  draw.width = kIconSize;
  draw.height = kIconSize;
  draw.source = *icon;
  draw.source_x = 4;
  draw.source_y = 4;
  draw.mode = draw_mode(DrawMode::opaque);
  if (!draw_picture(surface_, draw)) return paint_error(PanelError::blit_failed);
  if (!view_.may_pick) {
    // Without the right to pick, the dark grey pattern covers the outline too. A blocked weapon
    // gets a black pattern over the 24 by 24 icon alone, so its outline stays whole.
    checker(x0, y0, x0 + 25, y0 + 25, x0 + 1, y0 + 1, dark_grey_);
  } else if (blocked) {
    checker(x0 + 1, y0 + 1, x0 + kIconSize, y0 + kIconSize, x0 + 1, y0 + 1, role(kPanelBlack));
  }
  return paint_ok;
}

PaintResult WeaponPanelPicture::paint_row_label(std::int32_t row, std::int32_t y, std::int32_t font,
                                                std::uint8_t& colour_run, const PanelTextDriver& driver) {
  // The ground is dimmed before the text is drawn, and dim_label then restores the pattern where
  // the text covered it with black.
  if (!view_.may_pick) checker(3, y - 1, 28, y + 24, 0, y, dark_grey_);
  if (row < 0 || row >= 13) return paint_error(PanelError::no_label);
  const std::int32_t group = view_.groups[static_cast<std::size_t>(row)];
  if (group < 0 || group > 12) return paint_error(PanelError::no_label);
  const std::optional<PanelText> drawn =
      driver.draw(font, surface_, 6, y, row_labels_[static_cast<std::size_t>(group)]);
  if (!drawn) return paint_error(PanelError::no_text);
  if (!view_.may_pick) dim_label(y, *drawn, colour_run);
  return paint_ok;
}

PaintResult WeaponPanelPicture::paint_caption(std::int32_t column, std::int32_t row, const PanelTextDriver& driver) {
  const std::int32_t yc = caption_top();
  // Clearing comes before the early returns, so moving to a tab or an empty cell wipes the old
  // caption.
  surface_.fill(3, yc, view_.width - 3, yc + view_.caption_height, role(kPanelBlack));
  if (!view_.may_pick) dim_caption_band();
  if ((view_.tabs && row == kPanelTabRow) || !in_grid(column, row)) return paint_ok;
  if (view_.cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] == 0) return paint_ok;
  const std::int32_t font = view_.delay == 0 ? kFontCaption : kFontDelayed;
  // A delay of 3 is printed after the name as "(3)" in the delayed font.
  const std::string text = view_.delay > 0 ? fmt::format("{}({})", view_.name, view_.delay) : std::string(view_.name);
  if (!driver.draw(font, surface_, 6, yc, text)) return paint_error(PanelError::no_text);
  // Zero or negative ammo prints no count.
  if (view_.ammo > 0 &&
      !driver.draw(kFontCaption | kAlignRight, surface_, view_.width - 5, yc, fmt::format("x{}", view_.ammo))) {
    return paint_error(PanelError::no_text);
  }
  // The text was drawn over the first pattern, so the band is dimmed again to cover the lettering
  // as well.
  if (!view_.may_pick) dim_caption_band();
  return paint_ok;
}

}  // namespace pvr::renderer::match_view
