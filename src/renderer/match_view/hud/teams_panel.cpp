/// @file teams_panel.cpp The teams' panel.
#include "renderer/match_view/hud/teams_panel.h"

#include <algorithm>
#include <stdexcept>

#include "sim/core/fixed_math.h"

namespace pvr::renderer::match_view {

namespace {

// 1.0 in 16.16, and so one pixel in the panel's coordinates.
constexpr std::int32_t kPanelOne = 0x10000;

// Takes 64 bits so that shifted products can be passed directly; only the low 16 bits of the pixel
// count survive, and negative counts keep their sign.
std::int32_t panel_pixels(std::int64_t n) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(n) << 16); }

/// A list's entry count, checked.
std::int32_t listed(const sim::Panel& list) {
  // Checked before the entries are indexed. The exception ends the whole panel and
  // `HudDrawers::draw` turns it into an error code.
  if (list.count < 0 || list.count > 6) throw std::out_of_range("a standings list holds more than six entries");
  return list.count;
}

// The entries of the outer list are alliance indices from 0, while those of an alliance's list are
// team numbers from 1.
const sim::Panel& alliance_list(const sim::TurnOrderPanel& panel, std::int32_t a) {
  if (a < 0 || a > 5) throw std::out_of_range("a standings list names an alliance list outside 0 to 5");
  return panel.alliance_panels[static_cast<std::size_t>(a)];
}

// One drawing of the panel. `draw_list` walks the outer list, calls itself for each alliance's
// teams and reaches `draw_row` for the single team. The object holds references to its arguments
// and a running row counter, so it serves one drawing and must not outlive them.
class PanelDrawing {
 public:
  PanelDrawing(const sim::TurnOrderPanel& panel, const TeamsPanelView& view, BarPaints& paints,
               TeamPanelPictures& pictures, DrawList& list)
      : panel_(panel), view_(view), paints_(paints), pictures_(pictures), list_(list), h_(view.row_height) {}

  // The 3 pixels separate the alliances: two teams with rows of 17 take 37. `teams_panel_height`
  // must use the same sum, or the panel is placed wrongly.
  std::int32_t block_height(const sim::Panel& alliance) const { return listed(alliance) * h_ + 3; }

  std::int32_t height_of(const sim::Panel& list, bool alliances, std::int32_t i) const {
    // The index can be a swap neighbour or a drop index instead of the loop's own, so it is
    // checked here before it is used.
    if (i < 0 || i > 5) throw std::out_of_range("a standings list's entry lies outside 0 to 5");
    if (!alliances) return h_;
    return block_height(alliance_list(panel_, list.entries[static_cast<std::size_t>(i)]));
  }

  // How far an alliance's gap has closed, in whole pixels: a row height of 17 at progress 0x8000
  // gives 8.
  std::int32_t gap_shift(const sim::Panel& alliance) const {
    return alliance.drop == 2 ? static_cast<std::int32_t>((std::int64_t{h_} * alliance.drop_progress) >> 16) : 0;
  }

  // Lays the entries out downwards from y. A swap takes precedence over a drop of state 1; in
  // state 2 the dropped entry is no longer drawn while the list moves down over its place.
  DrawResult draw_list(const sim::Panel& list, bool alliances, std::int32_t x, std::int32_t y,
                       std::int32_t& remaining) {
    const std::int32_t count = listed(list);
    std::int32_t yy = y;
    if (alliances) {
      // The alliances above a closing gap must move down with it, so all shifts are added up
      // front. Each alliance's own share is taken off again before it is drawn, because the nested
      // call adds that share itself.
      for (std::int32_t i = 0; i < count; ++i) {
        yy += panel_pixels(gap_shift(alliance_list(panel_, list.entries[static_cast<std::size_t>(i)])));
      }
    }
    if (list.drop == 2) {
      yy += panel_pixels((std::int64_t{height_of(list, alliances, list.drop_index)} * list.drop_progress) >> 16);
    }
    for (std::int32_t i = 0; i < count; ++i) {
      const std::int32_t entry = list.entries[static_cast<std::size_t>(i)];
      if (alliances) yy -= panel_pixels(gap_shift(alliance_list(panel_, entry)));
      std::int32_t ox = 0;
      std::int32_t oy = 0;
      if (list.swap >= 0) {
        const bool first = i == list.swap;
        const bool second = i == list.swap + 1;
        if (first || second) {
          // Each of the two travels the other's height, since alliances can differ in size: at
          // progress 1.0 the first stands below the second with no gap or overlap.
          const std::int32_t w = height_of(list, alliances, first ? i + 1 : i - 1);
          const std::int32_t travel = static_cast<std::int32_t>(std::int64_t{list.swap_progress} * w);
          oy = first ? travel : -travel;
          // Half the progress serves as the angle, so the sideways bow is zero at both ends and
          // widest at the middle of the swap. The two entries get opposite signs and pass each
          // other on different sides; the parity of the swap index decides which goes right.
          const std::int64_t sine = sim::fixed_sin(static_cast<std::uint32_t>(list.swap_progress / 2) & 0xFFFF);
          ox = static_cast<std::int32_t>((sine * panel_pixels(w)) >> 16);
          const bool odd = (list.swap % 2) != 0;
          if (first ? odd : !odd) ox = -ox;
        }
      } else if (list.drop == 1 && i == list.drop_index) {
        oy = static_cast<std::int32_t>(std::int64_t{remaining} * list.drop_progress);
      }
      // The dropped entry is skipped but its height is still counted below, so the entries after
      // it keep their places in the list.
      if (!(list.drop == 2 && i == list.drop_index)) {
        DrawResult drawn = alliances ? draw_list(alliance_list(panel_, entry), false, x + ox, yy + oy, remaining)
                                     : draw_row(entry, x + ox, yy + oy);
        if (!drawn) return drawn;
      }
      const std::int32_t v = height_of(list, alliances, i);
      remaining -= v;
      yy += panel_pixels(v);
    }
    return {};
  }

  // x is the middle of the flag; the name ends 12 pixels to its left and the bar starts 12 to its
  // right, or 2 without a flag.
  DrawResult draw_row(std::int32_t team, std::int32_t x, std::int32_t y) {
    if (team < 1 || team > 6) throw std::out_of_range("a standings list names a team outside 1 to 6");
    const TeamPanelEntry& e = view_.entries[static_cast<std::size_t>(team - 1)];
    const std::int32_t yc = y + panel_pixels(h_ / 2);
    // An active team alternates every 25 frames: frames 0 to 24 are plain, 25 to 49 use colour 6
    // for the name and white for the bar.
    const bool blink = e.active && (view_.frames / 25) % 2 != 0;
    // All pictures of one row share a layer, and each further row gets one lower: 256, 255 and so
    // on.
    const std::int32_t layer = 256 - counter_;
    if (!e.unnamed && view_.names_shown) {
      const auto name =
          pictures_.draw(team, TextStyle{e.name, blink ? 6 : e.colour_index, view_.black, view_.grey, kPanelOne});
      if (!name) return std::unexpected(text_error_code(name.error()));
      // The position is the picture's middle: a name 50 wide is centred at x - 37 and so ends at x
      // - 12.
      const std::int32_t cx = x - static_cast<std::int32_t>((std::int64_t{name->width} * 65536 + panel_pixels(24)) / 2);
      list_.push(ScreenPictureRequest{layer, cx, yc, static_cast<std::uint32_t>(name->image_id), 0, name->width,
                                      name->height, 0});
    }
    // A level of 1.0 is 100 pixels, plus 4 for the frame: 0.5 makes the box 54 wide, and 0 leaves
    // the 4 of the frame.
    std::int32_t n = static_cast<std::int32_t>((std::int64_t{e.level} * 100) >> 16) + 4;
    BarPaint& paint = paints_[static_cast<std::size_t>(team - 1)];
    // The box is painted only when its width or blink differs from the record, which lasts between
    // frames. The records must match what the team pictures hold, or an outdated box stays on
    // show.
    if (paint.width != n || paint.blink != blink) {
      paint_bar_box(pictures_.team_picture(team), view_.grey, blink ? view_.white : e.colour, view_.black, n, h_ + 1);
      paint = {n, blink};
    }
    const auto bar = static_cast<std::uint32_t>(pictures_.team_picture_id(team));
    std::int32_t d = e.flag_shown ? 20 : 0;
    // Boxes wider than 128 are pushed in slices. With a flag and n = 150 the slices are 128 and 22
    // wide, centred at x + 76 and x + 151, so the second starts where the first ends.
    for (std::int32_t k = 0; n > 0 && k < h_ + 1; ++k, n -= 128, d += 256) {
      const std::int32_t m = std::min(n, 128);
      const std::int32_t cx = x + static_cast<std::int32_t>((std::int64_t{d + m} * 65536 + panel_pixels(4)) / 2);
      list_.push(ScreenPictureRequest{layer, cx, yc - k * 0x8000, bar, k, m, h_ + 1, 0});
    }
    if (e.flag_shown && !e.unnamed) list_.push(ScreenPictureRequest{layer, x, yc, e.flag_image, 0, 20, 17, 0});
    ++counter_;
    return {};
  }

 private:
  const sim::TurnOrderPanel& panel_;
  const TeamsPanelView& view_;
  BarPaints& paints_;
  TeamPanelPictures& pictures_;
  DrawList& list_;
  std::int32_t h_;
  std::int32_t counter_ = 0;
};

}  // namespace

TeamsPanelView make_teams_panel_view(const sim::MatchState& state, const sim::Manager& manager,
                                     const sim::setup::MatchRequest& request, const ViewInfo& view,
                                     const HudFades& fades, const TeamFlags& flags, std::int32_t row_height) {
  TeamsPanelView v;
  const std::int32_t teams = std::clamp(state.teams.team_count, 0, 6);
  for (std::int32_t t = 0; t < teams; ++t) {
    const auto i = static_cast<std::size_t>(t);
    const sim::TeamRecord& record = state.teams.records[i];
    TeamPanelEntry& e = v.entries[i];
    // The name ends at its first NUL or after 16 bytes, so a record without a NUL is still read
    // within bounds.
    const auto end = std::ranges::find(record.name, std::uint8_t{0});
    const auto length = std::min<std::ptrdiff_t>(end - record.name.begin(), 16);
    e.name.assign(reinterpret_cast<const char*>(record.name.data()), static_cast<std::size_t>(length));
    e.unnamed = false;
    const sim::setup::TeamSlot* slot = sim::setup::round_team(request, t + 1);
    e.colour_index = slot != nullptr ? slot->colour : 0;
    const std::int32_t role = e.colour_index + 1;
    // The colour role is one above the team's colour, so colour 3 uses role 4. Roles above 10 are
    // not looked up and give colour 0.
    e.colour = role <= 10 ? view.colours[static_cast<std::size_t>(role)] : 0;
    e.active = record.active != 0;
    // The bar's level in 16.16, one value for each team, which `draw_row` scales to pixels.
    e.level = state.random_tail[i];
    e.flag_image = flags[i].image;
    e.flag_shown = flags[i].shown;
  }
  v.row_height = row_height;
  v.frames = view.frames;
  v.names_shown = true;
  v.black = view.colours[kRoleBlack];
  v.grey = view.colours[kRoleGrey];
  v.white = view.colours[kRoleWhite];
  v.view_height = view.previous_hud_view_height;
  v.panel_level = manager.strip_level;
  v.energy_bars = fades.energy_bars;
  v.hud = fades.hud;
  return v;
}

std::int32_t teams_panel_height(const sim::TurnOrderPanel& panel, std::int32_t row_height) {
  std::int32_t height = 0;
  for (std::int32_t i = 0; i < listed(panel.panel); ++i) {
    height += listed(alliance_list(panel, panel.panel.entries[static_cast<std::size_t>(i)])) * row_height + 3;
  }
  return height;
}

// Either the strip level or the energy bars raise the panel, and the HUD's own level caps both.
// For a view 480 high and a panel of 57, f = 1.0 puts the top at 240 - 58 + 1 = 183, flush with
// the lower edge; f = 0 puts it at 241, just outside.
DrawResult draw_teams_panel(const sim::TurnOrderPanel& panel, const TeamsPanelView& view, BarPaints& paints,
                            TeamPanelPictures& pictures, DrawList& list) {
  const std::int32_t f = std::min(view.hud, std::max(view.panel_level, view.energy_bars));
  const std::int32_t height = teams_panel_height(panel, view.row_height);
  const std::int32_t y = panel_pixels(view.view_height / 2) -
                         static_cast<std::int32_t>(static_cast<std::int64_t>(f) * (height + 1)) + kPanelOne;
  std::int32_t remaining = height;
  PanelDrawing drawing(panel, view, paints, pictures, list);
  return drawing.draw_list(panel.panel, true, panel_pixels(8), y, remaining);
}

// Paints from the outside in, each step over the last: the ground in c, the frame in a, the inside
// in b. a rounds the frame's inner corners, c those of the inside, and 0 clears the outer ones.
// `draw_row` passes the width as d and the row height plus one as e.
void paint_bar_box(IndexedSurface& picture, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                   std::int32_t e) {
  const auto ca = static_cast<std::uint32_t>(a);
  const auto cc = static_cast<std::uint32_t>(c);
  picture.fill(0, 0, d, e, cc);
  picture.hline(1, d - 1, 0, ca);
  picture.hline(1, d - 1, e - 1, ca);
  picture.vline(0, 1, e - 1, ca);
  picture.vline(d - 1, 1, e - 1, ca);
  picture.put(1, 1, ca);
  picture.put(d - 2, 1, ca);
  picture.put(1, e - 2, ca);
  picture.put(d - 2, e - 2, ca);
  // At the least width of 4 this fill is empty, and the corner pixels after it fall on the ring
  // that already has colour c, so an empty bar shows no b.
  picture.fill(2, 2, d - 2, e - 2, static_cast<std::uint32_t>(b));
  picture.put(2, 2, cc);
  picture.put(d - 3, 2, cc);
  picture.put(2, e - 3, cc);
  picture.put(d - 3, e - 3, cc);
  picture.put(0, 0, 0);
  picture.put(d - 1, 0, 0);
  picture.put(0, e - 1, 0);
  picture.put(d - 1, e - 1, 0);
}

}  // namespace pvr::renderer::match_view
