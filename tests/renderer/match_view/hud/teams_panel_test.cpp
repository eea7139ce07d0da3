/// @file teams_panel_test.cpp The teams' panel: its geometry, bars, swaps
/// and drops, and its slide with the fades.
#include "renderer/match_view/hud/teams_panel.h"

#include <gtest/gtest.h>

#include "hud_fixture.h"
#include "sim/core/fixed_math.h"

namespace pvr::renderer::match_view {
namespace {

// Runs hand-built turn order states through the panel drawer and checks the requests it pushes. A
// `TurnOrderPanel` gives the order and any running swap or fall, a `TeamsPanelView` the looks and
// fades, and `draw` sorts the pushed pictures into names and bars. The `BarPaints` remember what
// was last painted, so drawing twice with the same ones also checks repainting. Positions are
// 16.16 pixels from the centre of the view, growing downwards, and give the centre of a picture.
constexpr std::int32_t kRow = 12;

/// Alliance 0 holds team 1, alliance 1 teams 2 and 3.
sim::TurnOrderPanel two_alliances() {
  sim::TurnOrderPanel p;
  // The outer list holds alliance indices from 0, the inner lists team numbers from 1. The -1 in
  // the third and sixth places means that no row is swapping and none is falling.
  p.panel = {2, {0, 1}, -1, 0, 0, -1, 0, 0, 0};
  p.alliance_panels[0] = {1, {1}, -1, 0, 0, -1, 0, 0, 0};
  p.alliance_panels[1] = {2, {2, 3}, -1, 0, 0, -1, 0, 0, 0};
  return p;
}

TeamsPanelView shown_panel() {
  TeamsPanelView v;
  for (std::int32_t t = 0; t < 6; ++t) {
    // Slot t belongs to team t + 1, so team 1 has column 0 and colour 20.
    auto& e = v.entries[static_cast<std::size_t>(t)];
    e.name = "team " + std::to_string(t + 1);
    e.colour_index = t;
    e.colour = 20 + t;
    e.level = kPx;
  }
  v.row_height = kRow;
  v.black = kBlack;
  v.grey = kGrey;
  v.white = kWhite;
  v.view_height = 400;
  v.energy_bars = kPx;
  v.hud = kPx;
  return v;
}

struct Drawn {
  DrawList list;
  std::vector<ScreenPictureRequest> names, bars;
};

Drawn draw(const sim::TurnOrderPanel& panel, const TeamsPanelView& view, RecordingTeamPictures& pictures,
           BarPaints& paints) {
  Drawn d;
  EXPECT_TRUE(draw_teams_panel(panel, view, paints, pictures, d.list));
  // Images 301 to 306 are taken as the bars; whatever else is pushed lands in `names`, a team's
  // flag included. Push order is kept within both lists.
  for (const auto& r : requests_of<ScreenPictureRequest>(d.list)) {
    (r.image >= 301 && r.image <= 306 ? d.bars : d.names).push_back(r);
  }
  return d;
}

TEST(TeamsPanel, AlliancesStackUpFromTheBottomEdge) {
  const auto panel = two_alliances();
  EXPECT_EQ(teams_panel_height(panel, kRow), 15 + 27);
  RecordingTeamPictures pictures(kRow);
  BarPaints paints{};
  const Drawn d = draw(panel, shown_panel(), pictures, paints);
  ASSERT_EQ(d.names.size(), 3u);
  // The top lies 42 pixels above the bottom edge (200); the second block
  // 15 below the top. Rows are centred.
  const std::int32_t top = 200 - 42;
  EXPECT_EQ(d.names[0].y, (top + 6) * kPx);
  EXPECT_EQ(d.names[1].y, (top + 15 + 6) * kPx);
  EXPECT_EQ(d.names[2].y, (top + 15 + 12 + 6) * kPx);
  // A name's right edge sits 12 pixels left of x = 8.
  EXPECT_EQ(d.names[0].x, 8 * kPx - (40 * kPx + 24 * kPx) / 2);
  // Later rows lie over earlier ones.
  EXPECT_EQ(d.names[0].layer, 256);
  EXPECT_EQ(d.names[2].layer, 254);
  EXPECT_EQ(pictures.asked[0].style, (TextStyle{"team 1", 0, kBlack, kGrey, kPx}));
}

TEST(TeamsPanel, TheFadesSlideThePanelBelowTheView) {
  // The rise is the level times the height plus one, counted from one pixel below the edge: at
  // full level 201 - 43 = 158. `energy_bars` or `panel_level` alone can raise the panel, but `hud`
  // at 0 keeps it down.
  const struct {
    std::int32_t energy_bars, panel_level, hud;
    std::int32_t top;
  } cases[] = {
      {0, 0, kPx, 201},  // off: just below the bottom edge
      {0, kPx, 0, 201},  // the HUD fade hides it whatever the simulation says
      {0, kPx, kPx, 158},
      {kPx / 2, 0, kPx, 0},  // half in: (42 + 1) / 2 = 21.5 up, plus one
  };
  for (const auto& c : cases) {
    TeamsPanelView v = shown_panel();
    v.energy_bars = c.energy_bars;
    v.panel_level = c.panel_level;
    v.hud = c.hud;
    RecordingTeamPictures pictures(kRow);
    BarPaints paints{};
    const Drawn d = draw(two_alliances(), v, pictures, paints);
    // The half case has its own formula and ignores its `top`: 200 - 21.5 + 1 + 6 = 185.5 pixels,
    // which `whole` then cuts. The other cases add half a row, 6, to the top.
    const std::int32_t expected =
        c.energy_bars == kPx / 2 ? whole(200 * kPx - (kPx / 2) * 43 + kPx + 6 * kPx) : (c.top + 6) * kPx;
    EXPECT_EQ(d.names[0].y, expected) << c.energy_bars << " " << c.panel_level << " " << c.hud;
  }
}

TEST(TeamsPanel, BarsLongerThan128PixelsGoOnInASecondPiece) {
  sim::TurnOrderPanel panel;
  panel.panel = {1, {0}, -1, 0, 0, -1, 0, 0, 0};
  panel.alliance_panels[0] = {1, {1}, -1, 0, 0, -1, 0, 0, 0};
  TeamsPanelView v = shown_panel();
  RecordingTeamPictures pictures(kRow);
  BarPaints paints{};
  Drawn d = draw(panel, v, pictures, paints);
  ASSERT_EQ(d.bars.size(), 1u);
  EXPECT_EQ(d.bars[0].width, 104);
  EXPECT_EQ(d.bars[0].x, 8 * kPx + (104 * kPx + 4 * kPx) / 2);
  EXPECT_EQ(paints[0].width, 104);

  v.entries[0].level = 0x14CCD;  // 1.3: 130 + 4 pixels
  v.entries[0].flag_shown = true;
  v.entries[0].flag_image = 0x80000006;
  d = draw(panel, v, pictures, paints);
  // 134 pixels split into 128 and 6. The flag moves the bar's left edge from 10 to 20, so the
  // first piece centres at 84, and the second, starting at 148, centres at 151.
  ASSERT_EQ(d.bars.size(), 2u);
  EXPECT_EQ(d.bars[0].width, 128);
  EXPECT_EQ(d.bars[0].top, 0);
  EXPECT_EQ(d.bars[0].x, 8 * kPx + (148 * kPx + 4 * kPx) / 2);
  EXPECT_EQ(d.bars[1].width, 6);
  EXPECT_EQ(d.bars[1].top, 1);
  EXPECT_EQ(d.bars[1].bottom, kRow + 1);
  EXPECT_EQ(d.bars[1].y, whole(d.bars[0].y - kPx / 2));  // half a pixel higher, cut
  EXPECT_EQ(d.bars[1].x, 8 * kPx + (282 * kPx + 4 * kPx) / 2);
  const auto flag = std::ranges::find_if(d.names, [](const auto& r) { return r.image == 0x80000006; });
  ASSERT_NE(flag, d.names.end());
  EXPECT_EQ(flag->width, 20);
  EXPECT_EQ(flag->bottom, 17);
}

TEST(TeamsPanel, TheBarPictureIsPaintedOnlyWhenItsWidthOrBlinkChanges) {
  sim::TurnOrderPanel panel;
  panel.panel = {1, {0}, -1, 0, 0, -1, 0, 0, 0};
  panel.alliance_panels[0] = {1, {1}, -1, 0, 0, -1, 0, 0, 0};
  TeamsPanelView v = shown_panel();
  v.entries[0].level = 0;  // a 4-pixel bar
  RecordingTeamPictures pictures(kRow);
  BarPaints paints{};
  draw(panel, v, pictures, paints);
  const IndexedSurface& bar = pictures.pictures[0];
  // A rounded box 4 x 13: transparent corners, border, dark inner corners.
  EXPECT_EQ(bar.at(0, 0), 0);
  EXPECT_EQ(bar.at(3, 12), 0);
  EXPECT_EQ(bar.at(1, 0), kGrey);
  EXPECT_EQ(bar.at(0, 1), kGrey);
  EXPECT_EQ(bar.at(1, 1), kGrey);
  EXPECT_EQ(bar.at(1, 2), kBlack);  // a dark inner corner
  EXPECT_EQ(bar.at(4, 5), 0);
  // A marker pixel tells a kept picture from a repainted one: with width and blink unchanged the
  // 99 survives, and the blink below paints over it.
  pictures.pictures[0].put(1, 6, 99);
  draw(panel, v, pictures, paints);
  EXPECT_EQ(bar.at(1, 6), 99);
  v.entries[0].active = true;
  v.frames = 25;  // a blinking row: white fill, white name column
  draw(panel, v, pictures, paints);
  EXPECT_TRUE(paints[0].blink);
  EXPECT_EQ(bar.at(1, 6), kBlack);
  EXPECT_EQ(pictures.asked.back().style.column, 6);

  // At 4 pixels wide, column 3 is already the right border. At 104 the team colour 20 shows at (3,
  // 3) and the border moves out to column 103.
  TeamsPanelView wide = shown_panel();
  RecordingTeamPictures wide_pictures(kRow);
  BarPaints wide_paints{};
  draw(panel, wide, wide_pictures, wide_paints);
  const IndexedSurface& full = wide_pictures.pictures[0];
  EXPECT_EQ(full.at(2, 2), kBlack);
  EXPECT_EQ(full.at(3, 3), 20);
  EXPECT_EQ(full.at(103, 6), kGrey);
  EXPECT_EQ(full.at(104, 6), 0);
}

TEST(TeamsPanel, SwappingRowsMeetHalfWayDisplacedSidewaysInOppositeDirections) {
  sim::TurnOrderPanel panel;
  panel.panel = {1, {0}, -1, 0, 0, -1, 0, 0, 0};
  panel.alliance_panels[0] = {2, {1, 2}, 0, 0x8000, 0, -1, 0, 0, 0};
  RecordingTeamPictures pictures(kRow);
  BarPaints paints{};
  const Drawn half = draw(panel, shown_panel(), pictures, paints);
  const std::int32_t rest_x = 8 * kPx - 32 * kPx;
  const std::int32_t top = 200 - (2 * kRow + 3);
  ASSERT_EQ(half.names.size(), 2u);
  EXPECT_EQ(half.names[0].y, (top + 6 + 6) * kPx);
  EXPECT_EQ(half.names[1].y, (top + 18 - 6) * kPx);
  // The angle is half the progress, so 0x8000 gives a quarter turn, sine 1.0, and a full row of 12
  // pixels sideways. At progress 0 and `kPx` the sine is 0 and the names are back at `rest_x`. The
  // product needs 64 bits, as 0x10000 times 12 pixels in 16.16 exceeds 32.
  const std::int64_t side = (std::int64_t{sim::fixed_sin(0x4000)} * (kRow * kPx)) >> 16;
  EXPECT_EQ(side, kRow * kPx);
  EXPECT_EQ(half.names[0].x, rest_x + side);
  EXPECT_EQ(half.names[1].x, rest_x - side);
  for (const std::int32_t progress : {0, kPx}) {
    panel.alliance_panels[0].swap_progress = progress;
    RecordingTeamPictures p(kRow);
    BarPaints q{};
    const Drawn d = draw(panel, shown_panel(), p, q);
    EXPECT_EQ(d.names[0].x, rest_x) << progress;
    EXPECT_EQ(d.names[1].x, rest_x) << progress;
  }
  // At the end each row stands in the other's place.
  RecordingTeamPictures p(kRow);
  BarPaints q{};
  // The panel still holds the loop's last `swap_progress`, `kPx`, so this draws a finished swap
  // whose list is not yet reordered.
  const Drawn end = draw(panel, shown_panel(), p, q);
  EXPECT_EQ(end.names[0].y, (top + 18) * kPx);
  EXPECT_EQ(end.names[1].y, (top + 6) * kPx);
}

TEST(TeamsPanel, AFallenRowIsLeftOutWhileItsGapCloses) {
  sim::TurnOrderPanel panel;
  panel.panel = {1, {0}, -1, 0, 0, -1, 0, 0, 0};
  panel.alliance_panels[0] = {3, {1, 2, 3}, -1, 0, 2, 1, 0x8000, 0, 0};
  RecordingTeamPictures pictures(kRow);
  BarPaints paints{};
  const Drawn d = draw(panel, shown_panel(), pictures, paints);
  ASSERT_EQ(d.names.size(), 2u);
  EXPECT_EQ(pictures.asked[0].index, 1);
  EXPECT_EQ(pictures.asked[1].index, 3);
  // The list moves down by half a row while the gap closes.
  const std::int32_t top = 200 - (3 * kRow + 3);
  // Both remaining rows go down 6 pixels, so they stay 24 apart with the empty row between them.
  EXPECT_EQ(d.names[0].y, (top + 6 + 6) * kPx);
  EXPECT_EQ(d.names[1].y, (top + 24 + 6 + 6) * kPx);
}

TEST(TeamsPanel, AnUnnamedTeamShowsOnlyItsBar) {
  sim::TurnOrderPanel panel;
  panel.panel = {1, {0}, -1, 0, 0, -1, 0, 0, 0};
  panel.alliance_panels[0] = {1, {1}, -1, 0, 0, -1, 0, 0, 0};
  TeamsPanelView v = shown_panel();
  v.entries[0].unnamed = true;
  v.entries[0].flag_shown = true;
  RecordingTeamPictures pictures(kRow);
  BarPaints paints{};
  const Drawn d = draw(panel, v, pictures, paints);
  // The flag is not pushed either, though `flag_shown` is set; it just shifts the bar, whose left
  // edge is at 20 instead of 10.
  EXPECT_TRUE(pictures.asked.empty());
  EXPECT_TRUE(d.names.empty());
  ASSERT_EQ(d.bars.size(), 1u);
  EXPECT_EQ(d.bars[0].x, 8 * kPx + (124 * kPx + 4 * kPx) / 2);  // still after the flag's place
}

TEST(TeamsPanel, ANameThatDoesNotRenderEndsThePanel) {
  RecordingTeamPictures pictures(kRow);
  pictures.fail = true;
  BarPaints paints{};
  DrawList list;
  const auto drawn = draw_teams_panel(two_alliances(), shown_panel(), paints, pictures, list);
  ASSERT_FALSE(drawn);
  EXPECT_EQ(drawn.error(), 1);
  // The first failing name stops the drawing, so the second team is not asked for. The name comes
  // before the row's bar is pushed, which is why the list stays empty.
  EXPECT_EQ(pictures.asked.size(), 1u);
  EXPECT_TRUE(list.requests().empty());
}

TEST(TeamsPanel, ListsNamingEntriesOutsideTheirRangeAreRefused) {
  auto panel = two_alliances();
  panel.alliance_panels[1].entries[1] = 7;
  RecordingTeamPictures pictures(kRow);
  BarPaints paints{};
  DrawList list;
  EXPECT_THROW((void)draw_teams_panel(panel, shown_panel(), paints, pictures, list), std::out_of_range);
  // A fresh panel, so that the outer count is the one thing out of range; the height must refuse
  // it without any drawing.
  panel = two_alliances();
  panel.panel.count = 7;
  EXPECT_THROW((void)teams_panel_height(panel, kRow), std::out_of_range);
}

}  // namespace
}  // namespace pvr::renderer::match_view
