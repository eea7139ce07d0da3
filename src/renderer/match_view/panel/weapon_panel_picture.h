/// @file weapon_panel_picture.h The weapon panel as one 8-bit picture: a
/// grid of weapon icons with a key label before each row, a caption naming
/// the hovered weapon, coloured tabs when several alliances are listed. It
/// is repainted piecewise from the panel's hover changes once a turn, and
/// every frame its overlay places it at the view's bottom right, sliding in
/// from the right, with the panel's pointer over it. Made on the loading
/// thread; used on the main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/pictures/palette.h"
#include "controls/claim_list.h"
#include "controls/weapon_panel/weapon_panel.h"
#include "renderer/draw/draw_list.h"
#include "renderer/match_view/panel_overlay.h"
#include "renderer/pictures/surface.h"
#include "sim/core/match_state.h"

namespace pvr::renderer::match_view {

/// What a text draw gives: how far the layout got, the advance and the
/// font's line height.
struct PanelText {
  std::int32_t count = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

/// The text drawing the panel's picture uses of the match's text driver.
class PanelTextDriver {
 public:
  virtual ~PanelTextDriver() = default;
  /// Draws the game's 8-bit text with the font (low 16 bits; 0x20000 asks
  /// for right alignment, x then being the right edge) at whole pixels; none
  /// when the font is missing.
  virtual std::optional<PanelText> draw(std::int32_t font, IndexedSurface& target, std::int32_t x, std::int32_t y,
                                        std::string_view text) const = 0;
};

inline constexpr std::int32_t kPanelWeapons = 71;
/// The match fonts the picture writes with.
inline constexpr std::int32_t kFontLabelLit = 7;  ///< small white
inline constexpr std::int32_t kFontLabel = 8;     ///< small white 2
inline constexpr std::int32_t kFontDelayed = 9;   ///< standard red
inline constexpr std::int32_t kFontCaption = 15;  ///< standard white
inline constexpr std::int32_t kAlignRight = 0x20000;

/// A weapon's normal and lit icon; either may be absent.
struct IconPair {
  std::optional<PictureView> normal;
  std::optional<PictureView> lit;
};

/// What the picture is made from.
struct PanelArt {
  std::array<std::int32_t, 11> colours{};  ///< palette indices by colour role
  const assets::Palette* palette = nullptr;
  std::array<IconPair, kPanelWeapons> icons{};
  std::string utility_text;
  std::vector<std::string> weapon_names;
  /// Font 15's line height, 0 without it; the panel's reset takes the same.
  std::int32_t caption_height = 0;
};

/// What a repaint paints from, made at the start of one that has events.
struct PanelPictureView {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t caption_height = 0;
  std::int32_t columns = 0;
  std::int32_t row_total = 0;
  std::array<std::array<std::int32_t, 5>, 13> cells{};
  std::array<std::int32_t, 13> groups{};
  bool tabs = false;
  std::int32_t current_row = -1;
  std::array<std::int32_t, 6> tab_colours{};
  std::int32_t tab_count = 0;
  bool may_pick = false;
  std::array<std::uint8_t, kPanelWeapons> blocked{};
  std::string_view name;  ///< the caption's weapon
  std::int32_t delay = 0;
  std::int32_t ammo = 0;
};

/// Error bytes of the painters.
enum class PanelError : std::uint8_t {
  no_text = 0,        ///< the driver drew no label or caption
  no_tab_colour = 1,  ///< a tab's alliance has no colour
  no_label = 2,       ///< a row's group is outside 0 to 12
  bad_weapon = 3,     ///< a cell holds an id outside 0 to 70
  missing_icon = 4,   ///< the icon to blit is absent
  blit_failed = 5,
};

struct PaintResult {
  std::uint8_t error = 0;
  bool ok = true;
};

struct RepaintResult {
  std::uint8_t error = 0;
  bool failed = false;
};

class WeaponPanelPicture {
 public:
  static constexpr std::int32_t kSurfaceWidth = 256;
  static constexpr std::int32_t kSurfaceHeight = 480;

  explicit WeaponPanelPicture(PanelArt art);

  /// Once a turn: paints what the panel's hover events name (taking them),
  /// copies the pointer claims and refreshes the overlay. Reports the first
  /// painter's error; the later events are still painted.
  RepaintResult repaint(const sim::MatchState& state, controls::WeaponPanel& panel,
                        const controls::ClaimList& pointer_claims, const PanelTextDriver& driver);
  /// None until the first repaint; else the overlay with the image id.
  std::optional<PanelOverlay> overlay(std::uint32_t image) const;

  // The painters, on the surface with the current view.
  PaintResult paint_panel(const PanelTextDriver& driver);
  PaintResult paint_cell(std::int32_t column, std::int32_t row, bool highlighted, const PanelTextDriver& driver);
  PaintResult paint_row_label(std::int32_t row, std::int32_t y, std::int32_t font, std::uint8_t& colour_run,
                              const PanelTextDriver& driver);
  PaintResult paint_caption(std::int32_t column, std::int32_t row, const PanelTextDriver& driver);

  const IndexedSurface& surface() const { return surface_; }
  PictureView picture() const { return surface_.view(); }
  /// The panel's slide target at the last repaint, 16.16.
  std::int32_t shown_target() const { return shown_target_; }
  std::uint8_t dark_grey() const { return dark_grey_; }
  const PanelPictureView& view() const { return view_; }

 private:
  void make_view(const sim::MatchState& state, const controls::WeaponPanel& panel);
  void take_caption(const sim::MatchState& state, const controls::WeaponPanel& panel, std::int32_t column,
                    std::int32_t row);
  std::uint32_t role(std::int32_t r) const { return static_cast<std::uint32_t>(colours_[static_cast<std::size_t>(r)]); }
  bool in_grid(std::int32_t column, std::int32_t row) const;
  void checker(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::int32_t ox, std::int32_t oy,
               std::uint32_t colour);
  void dim_label(std::int32_t y, const PanelText& text, std::uint8_t& colour_run);
  void dim_caption_band();
  void outline(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::uint32_t colour);
  std::int32_t caption_top() const;

  std::array<std::int32_t, 11> colours_{};
  std::array<std::int32_t, 10> role_list_{};
  std::uint8_t dark_grey_ = 0;
  std::array<std::string, 13> row_labels_;
  std::array<IconPair, kPanelWeapons> icons_{};
  std::array<std::uint8_t, 256> colour_class_{};
  bool select_worm_super_ = false;
  std::vector<std::string> weapon_names_;
  std::int32_t caption_height_ = 0;
  std::array<std::int32_t, 6> alliance_colours_{};
  IndexedSurface surface_;
  PanelPictureView view_;
  PanelOverlay overlay_;
  bool painted_ = false;
  std::vector<std::int32_t> claim_ids_;
  std::int32_t shown_target_ = 0;
};

}  // namespace pvr::renderer::match_view
