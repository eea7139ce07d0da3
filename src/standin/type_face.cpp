/// @file type_face.cpp Rendering characters through FreeType.
#include "standin/type_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>

namespace pvr::standin {

// Opens a font, sets its size and copies characters out of FreeType as grey levels. FreeType keeps
// the current size and the last loaded glyph inside the face, so set_pixel_size must come before
// ascent, descent or render, and copies of a TypeFace share one face and so one size. render_line
// adds up what render gives for each byte.
struct TypeFace::Handles {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~Handles() {
    // The face goes first, because FT_Done_FreeType also destroys the faces its library still
    // owns.
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
  }
};

std::expected<TypeFace, std::string> TypeFace::open(const std::filesystem::path& file) {
  auto handles = std::make_shared<Handles>();
  if (FT_Init_FreeType(&handles->library) != 0) return std::unexpected("FreeType doesn't start");
  if (FT_New_Face(handles->library, file.c_str(), 0, &handles->face) != 0) {
    std::error_code error;
    // Only a sure absence counts as missing; when the check itself fails, the other text is given.
    if (!std::filesystem::exists(file, error) && !error) return std::unexpected(file.string() + " is missing");
    return std::unexpected(file.string() + " isn't a font that opens");
  }
  return TypeFace(std::move(handles));
}

void TypeFace::set_pixel_size(int pixels) { FT_Set_Pixel_Sizes(handles_->face, 0, static_cast<FT_UInt>(pixels)); }

// FreeType measures in 64ths of a pixel; adding 63 rounds up, so 641 becomes 704 >> 6 = 11.
int TypeFace::ascent() const { return static_cast<int>((handles_->face->size->metrics.ascender + 63) >> 6); }

// The descender is negative below the baseline, hence the sign change before rounding up.
int TypeFace::descent() const { return static_cast<int>((-handles_->face->size->metrics.descender + 63) >> 6); }

std::optional<RenderedGlyph> TypeFace::render(char32_t code) const {
  FT_Face face = handles_->face;
  const FT_UInt index = FT_Get_Char_Index(face, code);
  // Index 0 is the font's missing-glyph box, which must not pass for the character.
  if (index == 0) return std::nullopt;
  // Hinted to the pixel grid, grey levels: the same bytes on every machine
  // for the same font file and FreeType release.
  if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) != 0) return std::nullopt;
  if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return std::nullopt;
  const FT_Bitmap& bitmap = face->glyph->bitmap;
  RenderedGlyph glyph;
  glyph.width = static_cast<int>(bitmap.width);
  glyph.height = static_cast<int>(bitmap.rows);
  glyph.left = face->glyph->bitmap_left;
  glyph.top = face->glyph->bitmap_top;
  // Adding 32, half a pixel, rounds to the nearest: 600 gives 632 >> 6 = 9.
  glyph.advance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
  glyph.grey.resize(std::size_t(glyph.width) * glyph.height);
  for (int y = 0; y < glyph.height; ++y)
    for (int x = 0; x < glyph.width; ++x)
      glyph.grey[std::size_t(y) * glyph.width + x] = bitmap.buffer[y * bitmap.pitch + x];
  return glyph;
}

std::optional<char32_t> unicode_of_cp1252(std::uint8_t byte) {
  static constexpr std::array<char32_t, 32> kHigh{
      0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  // Outside 0x80 to 0x9F the byte is its own code point; inside, 0x80 gives 0x20AC and 0x81 meets
  // a zero, so none.
  if (byte < 0x80 || byte >= 0xA0) return byte;
  const char32_t code = kHigh[byte - 0x80];
  if (code == 0) return std::nullopt;
  return code;
}

RenderedLine render_line(const TypeFace& face, std::string_view text) {
  RenderedLine line;
  for (const char c : text) {
    // Without the unsigned cast, bytes from 0x80 up could turn negative and become huge code
    // points.
    if (auto g = face.render(static_cast<unsigned char>(c))) {
      line.width += g->advance;
      line.glyphs.push_back(std::move(*g));
    }
  }
  return line;
}

}  // namespace pvr::standin
