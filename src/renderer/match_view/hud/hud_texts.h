/// @file hud_texts.h What the HUD draws its texts with: the match's text
/// picture stores of the turn timer, the board and the teams' panel, the
/// font driver, and the line measuring the boards place their items by.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "renderer/draw/draw_list.h"
#include "renderer/match_view/text/match_text_pictures.h"
#include "renderer/match_view/text/text_driver.h"
#include "renderer/match_view/text/text_picture.h"

namespace pvr::renderer::match_view {

/// The width of the bytes up to the first NUL, a byte without a glyph
/// measured as a space, and the font's line height, as measure_text gives
/// them, through any driver; none without the font.
std::optional<TextSize> measure_line(const TextDriver& driver, std::int32_t font, std::string_view text);

/// A store's error as the HUD's drawers report it.
constexpr std::int32_t text_error_code(TextRenderError error) { return static_cast<std::int32_t>(error); }

}  // namespace pvr::renderer::match_view
