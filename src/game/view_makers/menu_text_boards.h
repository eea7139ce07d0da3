/// @file menu_text_boards.h The match menu's boards as the match's resources
/// hold them: the menu board's and the confirmation board's pictures, and
/// the boards themselves for the match's menu: drawing its first page and
/// answering the pointer on its pages.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "game/resources/view_interfaces.h"
#include "renderer/match_view/hud/menu_boards.h"

namespace pvr::game {

class MenuTextBoards final : public TextBoards {
 public:
  /// The background, menu lines, confirmation lines and highlight colours,
  /// and the start volume (16.16).
  MenuTextBoards(const std::array<std::int32_t, 4>& colours, std::int32_t volume)
      : boards_(colours[0], colours[1], colours[2], colours[3], volume) {}

  renderer::PictureView first_picture() const override { return boards_.menu_picture().view(); }
  renderer::PictureView second_picture() const override { return boards_.confirm_picture().view(); }
  void draw_first_page(const sim::MatchState& state, const sim::setup::SettingsBlock& settings, const FirstPage& page,
                       std::span<const std::string> phrases, const TextDriver& driver) override;
  std::int32_t slider_value() const override { return boards_.volume(); }
  MenuHit first_page_hit(std::int32_t dx, std::int32_t dy, bool pressed, const TextDriver& driver) override;
  MenuHit confirm_page_hit(std::int32_t dx, std::int32_t dy, bool pressed) override;
  void step_pointer(std::uint8_t page, std::int32_t step) override { boards_.step_pointer(page, step); }
  bool point_at(std::uint8_t page, std::int32_t id) override { return boards_.point_at(page, id); }
  renderer::match_view::MenuBoards& boards() { return boards_; }
  const renderer::match_view::MenuBoards& boards() const { return boards_; }

 private:
  renderer::match_view::MenuBoards boards_;
  /// The phrases the first page was last drawn with; the confirm page is
  /// drawn with them too.
  renderer::match_view::BoardWords words_;
};

/// The teams' standings as the settings block names them, with the state's
/// health of each team still in the round, in team order.
std::vector<renderer::match_view::StandingRow> standing_rows_of(const sim::MatchState& state,
                                                                const sim::setup::SettingsBlock& settings);

}  // namespace pvr::game
