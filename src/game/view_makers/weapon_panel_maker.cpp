/// @file weapon_panel_maker.cpp The weapon panel's picture behind the resources' seam.
#include "game/view_makers/weapon_panel_maker.h"

#include <spdlog/spdlog.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pvr::game {
namespace {

using renderer::match_view::PanelText;

// A missing picture stays empty instead of turning into a blank view. The view borrows the
// picture's pixels, so the pictures behind the panel's inputs must stay in place as long as the
// panel does.
std::optional<renderer::PictureView> panel_icon_view(const std::optional<assets::ImgPicture>& picture) {
  if (!picture) return std::nullopt;
  return renderer::PictureView{picture->width, picture->height, static_cast<std::int32_t>(picture->stride),
                               picture->pixels};
}

/// The match's text driver as the panel's picture draws with it.
class FontPanelText final : public renderer::match_view::PanelTextDriver {
 public:
  explicit FontPanelText(const TextDriver& driver) : driver_(driver) {}

  // Passes the call on to the match's driver with the font as an unsigned number. The driver's
  // error is dropped here: a failed text reaches the panel's picture only as an empty result.
  std::optional<PanelText> draw(std::int32_t font, renderer::IndexedSurface& target, std::int32_t x, std::int32_t y,
                                std::string_view text) const override {
    const auto drawn = driver_.draw(static_cast<std::uint32_t>(font), target, x, y, text);
    if (!drawn) return std::nullopt;
    return PanelText{drawn->count, drawn->width, drawn->height};
  }

 private:
  const TextDriver& driver_;
};

class PanelPicturePiece final : public WeaponPanel {
 public:
  explicit PanelPicturePiece(renderer::match_view::PanelArt art) : picture_(std::move(art)) {}

  renderer::PictureView view() const override { return picture_.picture(); }

  void repaint(const sim::MatchState& state, controls::WeaponPanel& panel, const controls::ClaimList& pointer_claims,
               const TextDriver& driver) override {
    // The adapter lives for this one repaint and only refers to the driver, so nothing may hold on
    // to it afterwards.
    const FontPanelText text(driver);
    const renderer::match_view::RepaintResult result = picture_.repaint(state, panel, pointer_claims, text);
    // A failing panel could fail on each repaint, so only its first failure is logged.
    if (result.failed && !failure_logged_) {
      failure_logged_ = true;
      spdlog::warn("the weapon panel's picture isn't all drawn (panel error {})", result.error);
    }
  }

  std::optional<renderer::match_view::PanelOverlay> overlay(std::uint32_t image) const override {
    return picture_.overlay(image);
  }
  std::int32_t shown_target() const override { return picture_.shown_target(); }

 private:
  renderer::match_view::WeaponPanelPicture picture_;
  bool failure_logged_ = false;
};

}  // namespace

std::unique_ptr<WeaponPanel> make_weapon_panel_maker(const WeaponPanelInputs& inputs) {
  renderer::match_view::PanelArt art;
  art.colours = inputs.colours;
  // Held by address, not copied: the palette behind the inputs must outlive the returned panel.
  art.palette = &inputs.gfx;
  // Stops at the shorter of the two lists, so surplus icons are ignored and unfilled places keep
  // their default.
  for (std::size_t w = 0; w < art.icons.size() && w < inputs.icons.size(); ++w) {
    art.icons[w] = {panel_icon_view(inputs.icons[w].lo), panel_icon_view(inputs.icons[w].hi)};
  }
  art.utility_text = inputs.util_phrase;
  art.weapon_names.assign(inputs.weapon_names.begin(), inputs.weapon_names.end());
  art.caption_height = inputs.font_height;
  return std::make_unique<PanelPicturePiece>(std::move(art));
}

}  // namespace pvr::game
