/// @file type_face.h A TrueType font opened through FreeType, rendering one
/// character at a time into grey levels, for the stand-in fonts and the
/// letters on the stand-in pictures.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pvr::standin {

/// One rendered character: `grey` holds width x height levels 0..255, rows
/// top to bottom; `left` is the pen's offset to its first column and `top`
/// the height of its first row above the baseline.
struct RenderedGlyph {
  int width = 0;
  int height = 0;
  int left = 0;
  int top = 0;
  int advance = 0;  ///< whole pixels the pen moves
  std::vector<std::uint8_t> grey;
};

class TypeFace {
 public:
  /// Opens a font file; the text says why it can't be: "{file} is missing",
  /// or "{file} isn't a font that opens" (a file FreeType refuses).
  static std::expected<TypeFace, std::string> open(const std::filesystem::path& file);

  /// Sets the size of the characters rendered next, in pixels per em.
  void set_pixel_size(int pixels);
  /// Whole rows above and below the baseline at the size set.
  int ascent() const;
  int descent() const;
  /// The character (a Unicode code point) at the size set; none when the
  /// face has no glyph for it.
  std::optional<RenderedGlyph> render(char32_t code) const;

 private:
  struct Handles;
  explicit TypeFace(std::shared_ptr<Handles> handles) : handles_(std::move(handles)) {}
  std::shared_ptr<Handles> handles_;
};

/// A line of text rendered at the face's size: its glyphs and the pixels
/// the pen moves over them all.
struct RenderedLine {
  std::vector<RenderedGlyph> glyphs;
  int width = 0;
};

/// The characters of `text`, each byte one character (those the face
/// lacks left out).
RenderedLine render_line(const TypeFace& face, std::string_view text);

/// The Unicode character of a byte of the game's 8-bit text (Windows-1252);
/// none for the five bytes the code page leaves out.
std::optional<char32_t> unicode_of_cp1252(std::uint8_t byte);

}  // namespace pvr::standin
