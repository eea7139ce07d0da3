/// @file menu_text_boards.h The match menu's boards as the match's resources
/// hold them: the menu board's and the confirmation board's pictures, and
/// the boards themselves for the match's menu.
#pragma once

#include <array>
#include <cstdint>

#include "game/resources/match_view_parts.h"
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
  renderer::match_view::MenuBoards& boards() { return boards_; }
  const renderer::match_view::MenuBoards& boards() const { return boards_; }

 private:
  renderer::match_view::MenuBoards boards_;
};

}  // namespace pvr::game
