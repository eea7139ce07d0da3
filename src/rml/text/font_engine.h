/// @file font_engine.h Font faces through FreeType, shaping through
/// HarfBuzz, and glyph atlases handed to the render interface as textures.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "rml/base/interfaces.h"
#include "rml/style/style_types.h"

namespace Rml::Text {

/// One glyph of shaped text: the font it comes from, its index in that font
/// and its pen position relative to its word's start.
struct ShapedGlyph {
  int font = 0;
  std::uint32_t glyph = 0;
  float x = 0.0f;
  float y = 0.0f;
};

/// A run of text up to a break opportunity, with the glyphs it draws.
struct ShapedWord {
  float width = 0.0f;
  float space = 0.0f;
  bool line_break = false;
  std::uint32_t first_glyph = 0;
  std::uint32_t glyph_count = 0;
};

struct ShapedText {
  std::vector<ShapedWord> words;
  std::vector<ShapedGlyph> glyphs;
};

struct FontMetrics {
  float ascent = 0.0f;
  float descent = 0.0f;
};

/// Vertices and indices of one atlas page's glyph quads.
struct GlyphMesh {
  int font = 0;
  int page = 0;
  std::vector<Vertex> vertices;
  std::vector<int> indices;
};

/// The loaded faces and their sized fonts. A font is a face at a whole
/// pixel size; every font has its own atlas pages.
class FontEngine {
 public:
  FontEngine();
  ~FontEngine();
  FontEngine(const FontEngine&) = delete;
  FontEngine& operator=(const FontEngine&) = delete;

  /// Adds a face read from memory that must stay alive while the engine
  /// does. An empty family takes the face's own name; Auto weight the face's
  /// own. A fallback face lends its glyphs to text in faces that lack them.
  bool load_face(Span<const byte> data, const String& family, Style::FontStyle style, Style::FontWeight weight,
                 bool fallback);
  bool has_faces() const;

  /// The font for a family list ("A, B"), a weight and a size in pixels:
  /// the first family loaded, the nearest weight. -1 when no face is loaded.
  int font_for(const String& families, Style::FontWeight weight, float size);
  FontMetrics metrics(int font) const;

  /// Shapes text whose whitespace was already processed (see
  /// process_whitespace): words split after spaces and at newlines.
  ShapedText shape(int font, std::string_view text);
  /// The ellipsis "…" shaped in a font (once per font), drawn where a line
  /// that overflows its box is cut; and its advance.
  const ShapedText& ellipsis(int font);
  float ellipsis_width(int font);

  /// Appends the quads of glyphs to the meshes of their pages, the first
  /// glyph's pen at pen (rounded to whole pixels).
  void add_quads(std::span<const ShapedGlyph> glyphs, Vector2f pen, ColourbPremultiplied colour,
                 std::vector<GlyphMesh>& meshes);
  /// The texture of an atlas page, generated again when glyphs were added.
  TextureHandle page_texture(int font, int page, RenderInterface& render);
  /// Releases every atlas texture (the next use generates them again).
  void release_textures(RenderInterface& render);

 private:
  ShapedText shape_now(int font, std::string_view text);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

/// Whitespace as a white-space mode treats it: collapsed runs of spaces,
/// tabs and newlines for normal and nowrap; newlines kept for pre-line;
/// everything kept for pre and pre-wrap (tabs as spaces).
String process_whitespace(std::string_view text, Style::WhiteSpace mode);

}  // namespace Rml::Text
