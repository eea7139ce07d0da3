/// @file weapon_panel_maker_test.cpp The weapon panel's picture as the
/// resources hold it: drawn in the match's fonts, its first failure logged once.
#include "game/view_makers/weapon_panel_maker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/view_makers/match_view_makers.h"
#include "panel_fixture.h"
#include "support/font_writer.h"
#include "support/log_capture.h"

namespace pvr::game {
namespace {

// The fixture sets up an opened and rebuilt panel, one small font and one icon of a single colour,
// so that the tests can foretell pixels of the picture. The constructor fills the members that
// make() later hands to the maker.
class PanelPiece : public ::testing::Test {
 protected:
  PanelPiece() {
    state = controls::testing::panel_state(51, 1, {{0, 0, 0}});
    controls::testing::stock(state, 0, 4, 1);
    const auto bytes = test::write_fnt(test::simple_fnt(7, {{'F', 3}, {'1', 2}, {'x', 2}}));
    auto read = assets::read_fnt(bytes, palette);
    EXPECT_TRUE(read.has_value());
    font = std::move(*read);
    // The list counts from zero, so font 8 sits at index 7. The other entries stay null, which the
    // failure test relies on when it asks for font 15.
    fonts[7] = &font;  // font 8 only
    names.assign(kWeaponCount, "");
    icon.width = 28;
    icon.height = 28;
    icon.stride = 28;
    icon.pixels.assign(28 * 28, 40);
    // Both pictures of the pair are the same 28 x 28 square of colour 40, so an icon pixel can be
    // told by its value.
    icons[4] = {icon, icon};
    panel.reset(state, 0, false, 7);
    panel.open(claims);
    panel.rebuild(state, 0, false);
  }

  std::unique_ptr<WeaponPanel> make() {
    return match_view_makers().make_weapon_panel({colours, palette, palette, palette, icons, "Util", names, 7});
  }

  sim::MatchState state;
  assets::Palette palette{1, 250};
  assets::Font font;
  FontList fonts{};
  std::vector<std::string> names;
  assets::ImgPicture icon;
  std::array<IconPair, kWeaponCount> icons{};
  ColourRecord colours{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0};
  controls::WeaponPanel panel;
  controls::ClaimList claims;
};

TEST_F(PanelPiece, DrawsItsLabelsInTheMatchsFonts) {
  const auto picture = make();
  const auto driver = match_view_makers().make_text_driver(fonts);
  test::LogCapture log;
  panel.hover_events.assign(1, controls::PanelEvent{});
  picture->repaint(state, panel, claims, *driver);
  const renderer::PictureView view = picture->view();
  ASSERT_EQ(view.width, 256);
  const auto glyph = font.glyph_of('F');
  ASSERT_TRUE(glyph);
  // "F1" at (6, 4): the glyph of 'F' copied opaque, then '1' after a gap.
  for (std::int32_t r = 0; r < 7; ++r) {
    // The glyph is 3 wide and 7 high with its rows packed, so pixel (c, r) is at r * 3 + c in the
    // font. The picture's rows are a stride apart: its pixel is at (6 + c, 4 + r).
    for (std::int32_t c = 0; c < 3; ++c) {
      EXPECT_EQ(view.bytes[static_cast<std::size_t>((4 + r) * view.stride + 6 + c)],
                font.pixels[*glyph][static_cast<std::size_t>(r * 3 + c)]);
    }
  }
  EXPECT_EQ(view.bytes[static_cast<std::size_t>(4 * view.stride + 33)], 40);  // the icon
  EXPECT_TRUE(log.text().empty());
  ASSERT_TRUE(picture->overlay(0x80000002));
  EXPECT_EQ(picture->overlay(0x80000002)->image, 0x80000002u);
  EXPECT_EQ(picture->shown_target(), 0x10000);
}

TEST_F(PanelPiece, LogsItsFirstFailureOnce) {
  const auto picture = make();
  const auto driver = match_view_makers().make_text_driver(fonts);
  test::LogCapture log;
  for (int turn = 0; turn < 2; ++turn) {
    // A caption in font 15, which the match lacks.
    panel.hover_events.push_back({0, 0, 0, controls::PanelEvent::arrived});
    picture->repaint(state, panel, claims, *driver);
  }
  // Both repaints meet an event they can't draw, but the list holds one line, so the second
  // failure has to stay silent.
  EXPECT_EQ(log.lines(),
            std::vector<std::string>{"warning|the weapon panel's picture isn't all drawn (panel error 0)"});
}

}  // namespace
}  // namespace pvr::game
