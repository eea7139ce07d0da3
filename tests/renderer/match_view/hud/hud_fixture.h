/// @file hud_fixture.h A font driver of known glyph widths and text picture
/// stores that record what the HUD asks of them.
#pragma once

#include <algorithm>
#include <array>
#include <bitset>
#include <optional>
#include <string>
#include <vector>

#include "renderer/draw/draw_list.h"
#include "renderer/match_view/hud/hud_texts.h"

namespace pvr::renderer::match_view {

inline constexpr std::int32_t kPx = 0x10000;
/// A 16.16 position as the draw list keeps a screen picture's: whole pixels.
constexpr std::int32_t whole(std::int32_t v) { return v & ~0xFFFF; }
/// The colour roles' palette indices the tests' views use.
inline constexpr std::int32_t kRed = 1, kBlue = 2, kGrey = 7, kBlack = 8, kWhite = 9;

/// Every font present draws bytes 33 to 126 as solid glyphs 5 pixels wide
/// in the font's number as colour; a space takes 3 pixels; other bytes have
/// no glyph. Line heights are 10, font 15's 12.
class FixedFontDriver final : public TextDriver {
 public:
  static constexpr std::int32_t kGlyph = 5;
  static constexpr std::int32_t kSpace = 3;

  FixedFontDriver() { present.set(); }

  static std::int32_t height_of(std::uint32_t font) { return font == 15 ? 12 : 10; }
  static bool has_glyph(std::uint8_t b) { return b >= 33 && b <= 126; }
  bool has_font(std::uint32_t font) const { return font >= 1 && font <= 31 && present.test(font); }

  std::optional<DrawnText> draw(std::uint32_t font_word, IndexedSurface& target, std::int32_t x, std::int32_t y,
                                std::string_view text) const override {
    const std::uint32_t font = font_word & 0xFFFF;
    if (!has_font(font)) return std::nullopt;
    // A probe of an empty target only asks for the line height.
    if (target.width() > 0) draws.push_back({font, x, y, std::string(text)});
    const std::int32_t h = height_of(font);
    if (x < 0 || y < 0 || y + h > target.height()) return DrawnText{0, 0, h};
    std::int32_t advance = 0;
    std::int32_t count = 0;
    for (const char c : text) {
      if (c == '\0') break;
      const auto b = static_cast<std::uint8_t>(c);
      if (x + advance >= target.width()) break;
      if (!has_glyph(b)) {
        advance += kSpace;
      } else {
        if (x + advance + kGlyph + 2 > target.width()) break;
        target.fill(x + advance, y, x + advance + kGlyph, y + h, font);
        advance += kGlyph + 1;
      }
      ++count;
    }
    return DrawnText{count, advance, h};
  }

  std::optional<std::int32_t> advance(std::uint32_t font, std::uint8_t b) const override {
    if (!has_font(font)) return std::nullopt;
    if (b == 32 || b == 160) return kSpace;
    if (has_glyph(b)) return kGlyph + 1;
    return std::nullopt;
  }

  struct Drawn {
    std::uint32_t font;
    std::int32_t x, y;
    std::string text;
  };
  std::bitset<32> present;
  mutable std::vector<Drawn> draws;
};

/// One asked-for text of a store.
struct AskedText {
  std::int32_t index = 0;
  TextStyle style;
};

/// A rendered text as 6 pixels a byte by 10, image 100 + index.
inline RenderedText placed_text(std::int32_t index, const TextStyle& style) {
  return {100 + index, static_cast<std::int32_t>(style.text.size()) * 6, 10};
}

class RecordingTimerPictures final : public TurnTimerPictures {
 public:
  TextResult draw(std::uint8_t index, const TextStyle& style) override {
    asked.push_back({index, style});
    if (fail_at == index) return std::unexpected(TextRenderError::not_drawn);
    return placed_text(index, style);
  }
  IndexedSurface& glyph_sheet() override { return sheet; }
  std::int32_t sheet_id() const override { return 17; }
  std::vector<AskedText> asked;
  std::optional<std::int32_t> fail_at;
  IndexedSurface sheet{56, 42};
};

class RecordingBoardPictures final : public BoardPictures {
 public:
  TextResult draw(std::uint8_t index, const TextStyle& style) override {
    asked.push_back({index, style});
    if (fail) return std::unexpected(TextRenderError::bad_font_index);
    return placed_text(index, style);
  }
  void refresh(std::uint8_t index) override { refreshed.push_back(index); }
  std::vector<AskedText> asked;
  std::vector<std::int32_t> refreshed;
  bool fail = false;
};

class RecordingTeamPictures final : public TeamPanelPictures {
 public:
  explicit RecordingTeamPictures(std::int32_t row_height) {
    for (auto& p : pictures) p = IndexedSurface(128, row_height + 1);
  }
  TextResult draw(std::int32_t team, const TextStyle& style) override {
    asked.push_back({team, style});
    if (fail) return std::unexpected(TextRenderError::not_drawn);
    return RenderedText{200 + team, 40, 12};
  }
  IndexedSurface& team_picture(std::int32_t team) override { return pictures.at(static_cast<std::size_t>(team - 1)); }
  std::int32_t team_picture_id(std::int32_t team) const override { return 300 + team; }
  std::optional<PictureView> extra_picture(std::int32_t) const override { return std::nullopt; }
  std::vector<AskedText> asked;
  std::array<IndexedSurface, 6> pictures{IndexedSurface(0, 0), IndexedSurface(0, 0), IndexedSurface(0, 0),
                                         IndexedSurface(0, 0), IndexedSurface(0, 0), IndexedSurface(0, 0)};
  bool fail = false;
};

/// The requests of one kind in push order.
template <typename R>
std::vector<R> requests_of(const DrawList& list) {
  std::vector<R> out;
  for (const auto& r : list.requests()) {
    if (const auto* p = std::get_if<R>(&r)) out.push_back(*p);
  }
  return out;
}

}  // namespace pvr::renderer::match_view
