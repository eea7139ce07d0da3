/// @file standin_fonts.cpp Rendering the match fonts: each character drawn
/// through FreeType in the font's colour with a dark edge, so that names and
/// figures read on sky, land and water alike.
#include "standin/standin_fonts.h"

#include <algorithm>
#include <string_view>

#include "assets/pictures/pictures.h"
#include "game/art/gfx_tables.h"
#include "standin/canvas.h"
#include "standin/font_writer.h"
#include "standin/names.h"
#include "standin/type_face.h"

namespace pvr::standin {
namespace {

using assets::Rgb;

constexpr Rgb kEdge{24, 24, 32};

/// The fill colour a font's file name says.
Rgb font_colour(std::string_view file) {
  struct Named {
    std::string_view part;
    Rgb colour;
  };
  static constexpr Named kColours[] = {{"red", {255, 90, 80}},   {"blu", {110, 150, 255}}, {"grn", {100, 230, 100}},
                                       {"yel", {255, 230, 70}},  {"ppl", {225, 120, 255}}, {"cyn", {80, 230, 235}},
                                       {"wht2", {215, 215, 220}}, {"wht", {255, 255, 255}}};
  for (const Named& named : kColours)
    if (file.find(named.part) != std::string_view::npos) return named.colour;
  return {255, 255, 255};
}

Rgb between(Rgb a, Rgb b, int part_of_8) {
  const auto mix = [&](std::uint8_t x, std::uint8_t y) { return static_cast<std::uint8_t>((x * (8 - part_of_8) + y * part_of_8) / 8); };
  return {mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue)};
}

/// The bytes a ".fnt" holds glyphs for: the printable ASCII characters and
/// the Windows-1252 letters and signs the ".fex" files don't add.
std::vector<std::uint8_t> fnt_characters() {
  std::vector<std::uint8_t> out;
  for (int c = 33; c <= 126; ++c) out.push_back(static_cast<std::uint8_t>(c));
  for (const int c : {0x95, 0x9F, 0xA3, 0xA4}) out.push_back(static_cast<std::uint8_t>(c));
  for (int c = 0xC0; c <= 0xFF; ++c) out.push_back(static_cast<std::uint8_t>(c));
  return out;
}

/// A character's grey levels at a pen position on a canvas: 3 the body, 2
/// its soft edge, and the dark edge (1) around both.
void put_character(Canvas& canvas, const RenderedGlyph& glyph, int pen_x, int baseline) {
  for (int y = 0; y < glyph.height; ++y) {
    for (int x = 0; x < glyph.width; ++x) {
      const std::uint8_t g = glyph.grey[std::size_t(y) * glyph.width + x];
      if (g >= 120) canvas.set(pen_x + glyph.left + x, baseline - glyph.top + y, 3);
      else if (g >= 40) canvas.set(pen_x + glyph.left + x, baseline - glyph.top + y, 2);
    }
  }
}

/// A box for a character the font can't draw, so that it still shows.
RenderedGlyph box_glyph(int height) {
  RenderedGlyph glyph;
  glyph.width = std::max(3, height / 2);
  glyph.height = std::max(3, height * 2 / 3);
  glyph.top = glyph.height;
  glyph.left = 1;
  glyph.advance = glyph.width + 2;
  glyph.grey.assign(std::size_t(glyph.width) * glyph.height, 0);
  for (int y = 0; y < glyph.height; ++y)
    for (int x = 0; x < glyph.width; ++x)
      if (x == 0 || y == 0 || x == glyph.width - 1 || y == glyph.height - 1) glyph.grey[std::size_t(y) * glyph.width + x] = 255;
  return glyph;
}

RenderedGlyph glyph_or_box(const TypeFace& face, std::uint8_t byte, int height) {
  const auto code = unicode_of_cp1252(byte);
  if (byte == 0x0A || !code) return box_glyph(height);
  auto glyph = face.render(*code);
  return glyph ? std::move(*glyph) : box_glyph(height);
}

/// Sets the largest size at which a capital and a descender fit the line
/// with a row for the dark edge above and below; gives the baseline's row.
int fit_letters(TypeFace& face, int height) {
  for (int size = height * 2; size > 4; --size) {
    face.set_pixel_size(size);
    const auto capital = face.render(U'H');
    const auto descender = face.render(U'g');
    if (!capital || !descender) continue;
    const int below = descender->height - descender->top;
    if (capital->top + below + 2 <= height) return 1 + capital->top + (height - 2 - capital->top - below) / 2;
  }
  face.set_pixel_size(4);
  return height - 2;
}

/// Whether a byte is a figure: a digit or a sign that goes with digits.
bool is_figure(std::uint8_t byte) { return (byte >= '0' && byte <= '9') || std::string_view(":.,-+%/").find(static_cast<char>(byte)) != std::string_view::npos; }

/// A font of the text face; with a figure face, its figures are that face's.
utils::Bytes fnt_of(TypeFace& text_face, TypeFace* figure_face, int height, Rgb colour) {
  const int text_baseline = fit_letters(text_face, height);
  const int figure_baseline = figure_face != nullptr ? fit_letters(*figure_face, height) : text_baseline;
  FntFixture font;
  font.colours = {kEdge, between(kEdge, colour, 5), colour};
  font.height = static_cast<std::uint16_t>(height);
  for (const std::uint8_t byte : fnt_characters()) {
    const bool figure = figure_face != nullptr && is_figure(byte);
    const RenderedGlyph glyph = glyph_or_box(figure ? *figure_face : text_face, byte, height);
    const int baseline = figure ? figure_baseline : text_baseline;
    // The glyph box is the pen's advance less the pixel the layout puts
    // between glyphs; ink reaching past it widens it. The dark edge takes
    // what room the box has left.
    const int shift = std::max(0, -glyph.left);
    const int width = std::max({glyph.advance - 1, shift + glyph.left + glyph.width, 1});
    Canvas canvas(width, height);
    put_character(canvas, glyph, shift, baseline);
    canvas.outline(1);
    font.character_map[byte] = static_cast<std::uint8_t>(font.glyphs.size() + 1);
    font.glyphs.push_back({0, 0, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height),
                           static_cast<std::uint32_t>(font.pixel_data.size())});
    for (const std::uint8_t v : canvas.pixels()) font.pixel_data.push_back(std::byte{v});
  }
  while (font.pixel_data.size() % 4 != 0) font.pixel_data.push_back(std::byte{0});
  return write_fnt(font);
}

/// The extension's cells: brightness 255 for a character's body, less for
/// its soft edge, a little for the dark edge around it.
utils::Bytes fex_of(TypeFace& face, int height) {
  const int baseline = fit_letters(face, height);
  std::vector<utils::Bytes> cells;
  for (const std::uint8_t byte : game::fex_characters()) {
    const RenderedGlyph glyph = glyph_or_box(face, byte, height);
    Canvas canvas(height, height);
    put_character(canvas, glyph, std::max(0, 1 - glyph.left), baseline);
    canvas.outline(1);
    utils::Bytes cell(std::size_t(height) * height);
    static constexpr std::uint8_t kLevel[] = {0, 40, 170, 255};
    for (std::size_t i = 0; i < cell.size(); ++i) cell[i] = std::byte{kLevel[canvas.pixels()[i]]};
    cells.push_back(std::move(cell));
  }
  return write_fex(static_cast<std::uint16_t>(height), cells);
}

}  // namespace

int standin_font_height(int id) {
  if (id <= 8) return 11;
  if (id <= 16) return 14;
  if (id <= 23) return 18;
  return 22;
}

std::expected<StandinFonts, std::string> standin_fonts(const std::filesystem::path& font_folder) {
  auto text = TypeFace::open(font_folder / kTextFontFile);
  if (!text) return std::unexpected(text.error());
  auto figures = TypeFace::open(font_folder / kFigureFontFile);
  if (!figures) return std::unexpected(figures.error());
  StandinFonts fonts;
  for (const game::FontFile& row : game::fnt_font_table()) {
    const int id = static_cast<int>(row.id);
    // The large number fonts and the digital clock draw their figures in
    // the figure face.
    fonts.fnt.push_back({std::string(row.file), fnt_of(*text, id >= 24 ? &*figures : nullptr, standin_font_height(id),
                                                       font_colour(row.file))});
  }
  for (std::uint8_t id = 1; id <= 23; ++id) {
    const auto path = game::fex_font_path(id);
    if (!path || fonts.fex.contains(slashed(*path))) continue;
    fonts.fex[slashed(*path)] = fex_of(*text, standin_font_height(id));
  }
  return fonts;
}

}  // namespace pvr::standin
