/// @file weapon_panel_picture_test.cpp The weapon panel's picture: outlines,
/// icons, labels and captions in their fonts, checkers, tabs, errors, and the
/// overlay's slide and pointer sprites.
#include "renderer/match_view/panel/weapon_panel_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "panel_fixture.h"

namespace pvr::renderer::match_view {
namespace {

using controls::testing::kOne;
using controls::testing::panel_state;
using controls::testing::stock;

// Palette indices, handed out in this order from 10.
constexpr std::uint8_t kBlack = 10;
constexpr std::uint8_t kRed = 11;
constexpr std::uint8_t kBlue = 12;
constexpr std::uint8_t kGrey = 13;
constexpr std::uint8_t kWhite = 14;
constexpr std::uint8_t kDark = 15;
constexpr std::uint8_t kInk = 16;
constexpr std::uint8_t kGreen = 17;
constexpr std::uint8_t kNormalIcon = 40;
constexpr std::uint8_t kLitIcon = 41;
constexpr std::uint32_t kPanelImage = 0x80000002;

struct Drawn {
  std::int32_t font;
  std::int32_t x;
  std::int32_t y;
  std::string text;
  friend bool operator==(const Drawn&, const Drawn&) = default;
};

/// Writes each text as a 6-row block, 4 pixels a character: ink on even
/// columns and black between, so that dimming shows on both. Font 99 is
/// missing.
class RecordingText final : public PanelTextDriver {
 public:
  std::optional<PanelText> draw(std::int32_t font, IndexedSurface& target, std::int32_t x, std::int32_t y,
                                std::string_view text) const override {
    if ((font & 0xFFFF) == missing) return std::nullopt;
    drawn.push_back({font, x, y, std::string(text)});
    const auto width = static_cast<std::int32_t>(4 * text.size());
    const std::int32_t x0 = (font & kAlignRight) != 0 ? x - width : x;
    for (std::int32_t r = 0; r < 6; ++r) {
      for (std::int32_t c = 0; c < width; ++c) target.put(x0 + c, y + r, c % 2 == 0 ? kInk : kBlack);
    }
    return PanelText{static_cast<std::int32_t>(text.size()), width, 6};
  }
  mutable std::vector<Drawn> drawn;
  std::int32_t missing = 99;
};

/// A 28 x 28 icon of one value.
struct Icon {
  explicit Icon(std::uint8_t value) : pixels(28 * 28, value) {}
  PictureView view() const { return {28, 28, 28, pixels}; }
  std::vector<std::uint8_t> pixels;
};

class PanelPicture : public ::testing::Test {
 protected:
  PanelPicture() {
    for (const assets::Rgb c : {assets::Rgb{0, 0, 0},
                                {255, 0, 0},
                                {0, 0, 255},
                                {128, 128, 128},
                                {255, 255, 255},
                                {32, 32, 32},
                                {200, 200, 0},
                                {0, 255, 0}}) {
      palette.index_of(c);
    }
    state = panel_state(51, 2, {{0, 2, 0}, {0, 3, 1}});
    for (const std::int32_t w : {4, 6, 59, 62}) stock(state, 0, w, 1);
    stock(state, 0, 13, 4, 1, 2);   // delay 2
    stock(state, 0, 14, 4, 5, -1);  // delay -1, five left
    state.team(1).worm_count = 2;
    state.worm(1, 1).health() = 10;
    state.worm(1, 2).health() = 10;
    controls::testing::current_worm(state, 1, 1);
  }

  WeaponPanelPicture make_picture() {
    PanelArt art;
    art.colours = {0, kRed, kBlue, kGreen, 0, 0, 0, kGrey, kBlack, kWhite, 0};
    art.palette = &palette;
    for (const std::int32_t w : {4, 6, 13, 14, 59, 62}) {
      art.icons[static_cast<std::size_t>(w)] = {normal.view(), lit.view()};
    }
    art.utility_text = "Util";
    art.weapon_names.assign(71, "");
    art.weapon_names[13] = "Bat";
    art.weapon_names[14] = "Axe";
    art.caption_height = 10;
    return WeaponPanelPicture(std::move(art));
  }

  /// A panel of team 1, open, rebuilt, with may_pick as given.
  void open_panel(bool may_pick) {
    panel.reset(state, 0, false, 10);
    panel.show_team(state, 1);
    panel.set_may_pick(may_pick, false);
    panel.open(claims);
    panel.rebuild(state, 0, false);
    panel.hover_events.assign(1, controls::PanelEvent{});
  }

  std::uint8_t at(const WeaponPanelPicture& p, std::int32_t x, std::int32_t y) { return p.surface().at(x, y); }
  /// Cell (j, i)'s outline's top-left pixel and its icon's first pixels.
  static std::int32_t ox(std::int32_t j) { return 29 * j + 32; }
  static std::int32_t oy(std::int32_t i) { return 29 * i + 3; }

  void hover(std::int32_t j, std::int32_t i) {
    panel.hover_events.push_back({j, i, 1, controls::PanelEvent::hover});
    panel.hover_events.push_back({j, i, 0, controls::PanelEvent::arrived});
  }

  assets::Palette palette{10, 60};
  Icon normal{kNormalIcon};
  Icon lit{kLitIcon};
  sim::MatchState state;
  controls::WeaponPanel panel;
  controls::ClaimList claims;
  RecordingText text;
};

TEST_F(PanelPicture, WholePanelHasItsBorderGridLabelsAndTabs) {
  WeaponPanelPicture picture = make_picture();
  open_panel(true);
  ASSERT_TRUE(panel.tabs);
  ASSERT_EQ(panel.row_total, 2);  // groups 1 and 4
  const RepaintResult result = picture.repaint(state, panel, claims, text);
  EXPECT_FALSE(result.failed);
  EXPECT_TRUE(panel.hover_events.empty());
  const std::int32_t w = panel.max_x;
  const std::int32_t h = panel.height;
  EXPECT_EQ(w, 177);
  EXPECT_EQ(h, 2 * 29 + 10 + 27);
  for (const auto& [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}}) EXPECT_EQ(at(picture, x, y), 0);
  for (const auto& [x, y] : {std::pair{1, 0},
                             {0, 1},
                             {2, 2},
                             {w - 3, h - 3},
                             {w - 2, h / 2},
                             {30, 29 + 1},
                             {59, 40},
                             {10, h - 23},
                             {59, h - 10}}) {
    EXPECT_EQ(at(picture, x, y), kGrey) << x << "," << y;
  }
  EXPECT_EQ(at(picture, 3, 3), kBlack);
  EXPECT_EQ(at(picture, ox(0), oy(0)), kBlack);  // an outline, not highlighted
  EXPECT_EQ(at(picture, ox(0) + 1, oy(0) + 1), kNormalIcon);
  // Tab 0 is the current row's: its large patch in team 1's colour (entry 2, role 3).
  EXPECT_EQ(at(picture, 5, h - 18), kGreen);
  EXPECT_EQ(at(picture, 29 + 5, h - 18), kBlack);  // tab 1's small patch starts further in
  EXPECT_EQ(at(picture, 29 + 8, h - 15), 0);       // team 2's colour, role 4, is 0 here
  // One label per row in font 8, then again with each cell's own label.
  ASSERT_FALSE(text.drawn.empty());
  EXPECT_EQ(text.drawn.front(), (Drawn{kFontLabel, 6, 4, "F1"}));
  EXPECT_NE(std::find(text.drawn.begin(), text.drawn.end(), Drawn{kFontLabel, 6, 33, "F4"}), text.drawn.end());
  ASSERT_TRUE(picture.overlay(kPanelImage));
  EXPECT_EQ(picture.overlay(kPanelImage)->width, w);
  EXPECT_EQ(picture.shown_target(), kOne);
}

TEST_F(PanelPicture, HighlightsOutlinesAndCaptions) {
  struct Case {
    const char* name;
    std::int32_t column;
    std::int32_t row;
    std::uint8_t outline;
    std::uint8_t icon;
    std::vector<Drawn> caption;
  };
  const std::int32_t yc = 2 * 29 + 3;
  const Drawn one_left{kFontCaption | kAlignRight, 177 - 5, yc, "x1"};
  // A delayed weapon is blocked: a grey outline over its normal icon, its
  // caption in red.
  const std::vector<Case> cases = {
      {"an empty slot", 4, 0, kGrey, 0, {}},
      {"a plain weapon", 0, 0, kWhite, kLitIcon, {{kFontCaption, 6, yc, ""}, one_left}},
      {"weapon 62 and above", 2, 0, kBlue, kLitIcon, {{kFontCaption, 6, yc, ""}, one_left}},
      {"a delay of 2", 0, 1, kGrey, kNormalIcon, {{kFontDelayed, 6, yc, "Bat(2)"}, one_left}},
      {"a delay of -1, five left",
       1,
       1,
       kGrey,
       kNormalIcon,
       {{kFontDelayed, 6, yc, "Axe"}, {kFontCaption | kAlignRight, 177 - 5, yc, "x5"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WeaponPanelPicture picture = make_picture();
    open_panel(true);
    stock(state, 0, 6, 1, 0);  // row 0: 4, 59, 62 and one empty slot
    panel.rebuild(state, 0, false);
    panel.hover_events.assign(1, controls::PanelEvent{});
    picture.repaint(state, panel, claims, text);
    text.drawn.clear();
    hover(c.column, c.row);
    EXPECT_FALSE(picture.repaint(state, panel, claims, text).failed);
    EXPECT_EQ(at(picture, ox(c.column), oy(c.row)), c.outline);
    EXPECT_EQ(at(picture, ox(c.column) + 25, oy(c.row) + 25), c.outline);
    if (c.icon != 0) {
      EXPECT_EQ(at(picture, ox(c.column) + 1, oy(c.row) + 1), c.icon);
      ASSERT_FALSE(text.drawn.empty());
      EXPECT_EQ(text.drawn.front(), (Drawn{kFontLabelLit, 6, oy(c.row) + 1, c.row == 0 ? "F1" : "F4"}));
      text.drawn.erase(text.drawn.begin());
    }
    EXPECT_EQ(text.drawn, c.caption);
  }
}

TEST_F(PanelPicture, BlockedWeaponsKeepTheirNormalIconUnderABlackChecker) {
  for (const bool highlighted : {false, true}) {
    SCOPED_TRACE(highlighted);
    WeaponPanelPicture picture = make_picture();
    open_panel(true);
    panel.hover_events.push_back({0, 1, static_cast<std::uint8_t>(highlighted), controls::PanelEvent::hover});
    picture.repaint(state, panel, claims, text);  // weapon 13 has a delay
    const std::int32_t x = ox(0) + 1;
    const std::int32_t y = oy(1) + 1;
    EXPECT_EQ(at(picture, x, y), kNormalIcon);
    EXPECT_EQ(at(picture, x + 1, y), kBlack);
    EXPECT_EQ(at(picture, x + 1, y + 1), kNormalIcon);
    EXPECT_EQ(at(picture, ox(0), oy(1)), highlighted ? kGrey : kBlack);
  }
}

TEST_F(PanelPicture, Weapon59IsSuperOnlyWhenTheStateSaysSo) {
  for (const std::uint8_t super : {0, 1}) {
    WeaponPanelPicture picture = make_picture();
    state.weapon59_super = super;
    open_panel(true);
    hover(2, 0);
    picture.repaint(state, panel, claims, text);
    ASSERT_EQ(panel.cells[0][2], 59);
    EXPECT_EQ(at(picture, ox(2), oy(0)), super ? kRed : kWhite);
  }
}

TEST_F(PanelPicture, APanelThatMayNotPickIsCheckeredButItsLabelsKeepTheirLettering) {
  WeaponPanelPicture picture = make_picture();
  open_panel(false);
  hover(1, 1);
  picture.repaint(state, panel, claims, text);
  ASSERT_EQ(picture.dark_grey(), kDark);
  // Icons under the dark-grey checker, on the odd pixels from the icon's corner.
  EXPECT_EQ(at(picture, ox(0) + 1, oy(0) + 1), kNormalIcon);
  EXPECT_EQ(at(picture, ox(0) + 2, oy(0) + 1), kDark);
  // The label strip: its lettering (even columns of the block) stays, its black background is checkered.
  EXPECT_EQ(at(picture, 6, 4), kInk);
  EXPECT_EQ(at(picture, 7, 4), kDark);
  EXPECT_EQ(at(picture, 3, 40), kBlack);  // (3 xor 7) even
  EXPECT_EQ(at(picture, 4, 40), kDark);
  // The caption band and its letters are checkered too.
  const std::int32_t yc = 2 * 29 + 3;
  EXPECT_EQ(at(picture, 6, yc), kInk);
  EXPECT_EQ(at(picture, 7, yc), kDark);
  EXPECT_EQ(at(picture, 8, yc + 1), kDark);
  EXPECT_EQ(at(picture, 100, yc), kBlack);
  EXPECT_EQ(at(picture, 101, yc), kDark);
}

TEST_F(PanelPicture, HoveringATabOutlinesItAndClearsTheCaption) {
  WeaponPanelPicture picture = make_picture();
  open_panel(true);
  hover(1, 1);
  picture.repaint(state, panel, claims, text);
  const std::int32_t h = panel.height;
  hover(1, controls::kTabRow);
  picture.repaint(state, panel, claims, text);
  EXPECT_EQ(at(picture, 29 + 3, h - 20), kWhite);
  EXPECT_EQ(at(picture, 29 + 28, h - 4), kWhite);
  EXPECT_EQ(at(picture, 6, 2 * 29 + 3), kBlack);  // the caption's text is gone
  panel.hover_events.push_back({1, controls::kTabRow, 0, controls::PanelEvent::hover});
  picture.repaint(state, panel, claims, text);
  EXPECT_EQ(at(picture, 29 + 3, h - 20), kBlack);
}

TEST_F(PanelPicture, TheFirstErrorIsReportedAndLaterEventsStillPaint) {
  WeaponPanelPicture picture = make_picture();
  open_panel(true);
  state.settings.set_byte(sim::MatchSettings::kTeamEntries + 3, 7);  // team 1's alliance has no colour now
  text.missing = kFontCaption;
  stock(state, 0, 14, 4, 0);
  hover(1, 0);  // a caption in the missing font
  RepaintResult result = picture.repaint(state, panel, claims, text);
  EXPECT_TRUE(result.failed);
  EXPECT_EQ(result.error, static_cast<std::uint8_t>(PanelError::no_tab_colour));
  EXPECT_EQ(at(picture, ox(1), oy(0)), kWhite);  // the hover after the failure was painted

  // A lit icon given without its normal one: blocked, the normal one is needed.
  PanelArt art;
  art.colours = {0, kRed, kBlue, kGreen, 0, 0, 0, kGrey, kBlack, kWhite, 0};
  art.icons[13].lit = lit.view();
  art.weapon_names.assign(71, "");
  WeaponPanelPicture sparse(std::move(art));
  state.settings.set_byte(sim::MatchSettings::kTeamEntries + 3, 0);
  open_panel(true);
  panel.hover_events.push_back({0, 1, 1, controls::PanelEvent::hover});
  result = sparse.repaint(state, panel, claims, text);
  EXPECT_EQ(result.error, static_cast<std::uint8_t>(PanelError::missing_icon));
}

TEST_F(PanelPicture, NoShownAllianceGivesAnEmptyGrid) {
  WeaponPanelPicture picture = make_picture();
  panel.reset(state, 12, false, 10);  // the viewer has no team: no current row
  panel.open(claims);
  panel.rebuild(state, 12, true);
  EXPECT_EQ(panel.row_total, 0);
  EXPECT_FALSE(picture.repaint(state, panel, claims, text).failed);
  EXPECT_EQ(picture.view().blocked[4], 1);
}

TEST(PanelOverlayDraw, SlidesInFromTheRightWithThePanelsPointer) {
  std::vector<std::int32_t> ids = {3, 15};
  PanelOverlay o{0x8000, 177, 100, kPanelImage, 640, 480, 3, ids, 10 * kOne, 20 * kOne, true, 0, 0};
  DrawList list;
  draw_weapon_panel(o, list);
  ASSERT_EQ(list.requests().size(), 3u);
  const auto& picture = std::get<ScreenPictureRequest>(list.requests()[0]);
  EXPECT_EQ(picture.layer, 2);
  // 103.5 pixels right of the resting place, which the list keeps in whole pixels.
  EXPECT_EQ(picture.x, (320 - 88 - 12 + 103) * kOne);
  EXPECT_EQ(picture.y, (240 - 49 - 24) * kOne);
  EXPECT_EQ(picture.image, kPanelImage);
  EXPECT_EQ(picture.width, 177);
  EXPECT_EQ(picture.bottom, 100);
  const auto& first = std::get<ScreenSpriteRequest>(list.requests()[1]);
  const auto& second = std::get<ScreenSpriteRequest>(list.requests()[2]);
  EXPECT_EQ(first.sprite, 37u | 0x08000000u);
  EXPECT_EQ(second.sprite, 32u | 0x10000000u);
  EXPECT_EQ(first.layer, 1);
  EXPECT_EQ(first.time, 0xA000);
  EXPECT_EQ(first.x, (320 - 177 - 2 + 10 + 103) * kOne);
  EXPECT_EQ(first.y, (240 - 100 - 14) * kOne + 20 * kOne);

  o.team = 2;
  o.team_colour = 4;
  DrawList team_list;
  draw_weapon_panel(o, team_list);
  ASSERT_EQ(team_list.requests().size(), 2u);
  EXPECT_EQ(std::get<ScreenSpriteRequest>(team_list.requests()[1]).sprite, 36u);

  // Another claim on top of the pointer claims: no pointer. Slid out: nothing.
  std::swap(ids[0], ids[1]);
  DrawList covered;
  draw_weapon_panel(o, covered);
  EXPECT_EQ(covered.requests().size(), 1u);
  o.slide = 0;
  DrawList hidden;
  draw_weapon_panel(o, hidden);
  EXPECT_TRUE(hidden.requests().empty());
}

}  // namespace
}  // namespace pvr::renderer::match_view
