/// @file font_engine.cpp Faces, sized fonts, shaping and atlases.
#include "rml/text/font_engine.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ft.h>
#include <hb.h>

#include <fmt/format.h>

#include "rml/base/log.h"
#include "utils/ascii.h"

namespace Rml::Text {

// Named, not anonymous: the engine's Impl holds these types.
namespace font_parts {

// Turns loaded font files into shaped words and textured quads. load_face records faces; font_for
// picks one by family and weight and returns an index that stands for that face at one pixel size,
// opened on first use. shape cuts text into words of positioned glyphs, add_quads renders missing
// glyphs into the font's atlas pages and emits their quads, and page_texture uploads a page whose
// content has changed. So page_texture belongs after add_quads for the same text. A negative index
// means no font, which metrics, shape and page_texture answer with an empty result.
constexpr int page_size = 512;
// Empty texels around a glyph, so that filtered sampling at a quad's edge meets transparency
// instead of the next glyph.
constexpr int glyph_padding = 1;

struct Face {
  Span<const byte> data;
  String family;
  Style::FontStyle style;
  int weight;
  bool fallback;
};

struct GlyphSlot {
  bool ink = false;  // false: nothing to draw (a space, or no room)
  int page = 0;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int left = 0;  // bearing from the pen to the bitmap's left
  int top = 0;   // bearing from the baseline up to the bitmap's top
};

// An atlas page, filled shelf by shelf from the top. The current shelf starts at shelf_y, is as
// tall as its tallest glyph so far and has its next free column at cursor_x.
struct Page {
  std::vector<byte> rgba = std::vector<byte>(static_cast<std::size_t>(page_size * page_size * 4), 0);
  int shelf_y = 0;
  int shelf_height = 0;
  int cursor_x = 0;
  int version = 0;  // counts the glyphs added
  struct Uploaded {
    RenderInterface* render;
    TextureHandle texture;
    int version;
  };
  std::vector<Uploaded> uploaded;  // one texture per render interface
};

struct Font {
  int face = 0;
  int size = 0;
  FT_Face ft = nullptr;
  hb_font_t* hb = nullptr;
  FontMetrics metrics;
  std::optional<ShapedText> ellipsis;  // shaped on first use
  // Keyed by the face's glyph index, not by character. Glyphs without ink are kept too, so a
  // failed load isn't repeated.
  std::map<std::uint32_t, GlyphSlot> glyphs;
  std::vector<Page> pages;
};

// Decodes one UTF-8 sequence at i; bad bytes read as U+FFFD, one at a time.
char32_t next_codepoint(std::string_view text, std::size_t& i) {
  const auto b = static_cast<unsigned char>(text[i]);
  // The lead byte's high bits give the length: 0xxxxxxx is 1, 110xxxxx 2, 1110xxxx 3 and 11110xxx
  // 4. A stray continuation byte gives 0 and reads as U+FFFD, as does a sequence cut off by the
  // end of the text.
  int length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || i + static_cast<std::size_t>(length) > text.size()) {
    ++i;
    return U'\uFFFD';
  }
  if (length == 1) {
    ++i;
    return b;
  }
  // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. E2 80 A6
  // gives 2, then 2 << 6 | 0 = 0x80, then 0x80 << 6 | 0x26 = 0x2026.
  char32_t value = b & (0x7F >> length);
  for (int k = 1; k < length; ++k) {
    const auto c = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
    if ((c & 0xC0) != 0x80) {
      // Step over the lead byte alone, so that the byte that broke the sequence is decoded afresh
      // and a plain letter there isn't lost.
      ++i;
      return U'\uFFFD';
    }
    value = (value << 6) | (c & 0x3F);
  }
  i += static_cast<std::size_t>(length);
  return value;
}

std::string_view trim_family(std::string_view name) {
  while (!name.empty() && (name.front() == ' ' || name.front() == '"' || name.front() == '\'')) name.remove_prefix(1);
  while (!name.empty() && (name.back() == ' ' || name.back() == '"' || name.back() == '\'')) name.remove_suffix(1);
  return name;
}

}  // namespace font_parts

using namespace font_parts;

struct FontEngine::Impl {
  FT_Library library = nullptr;
  std::vector<Face> faces;
  // Held by pointer so that a reference to a Font stays valid when open_font appends another, as
  // can happen while font_with or ellipsis holds one.
  std::vector<std::unique_ptr<Font>> fonts;
  std::map<std::pair<int, int>, int> font_index;  // (face, size) -> font
  std::set<String> unknown_families;              // logged once each
  // The texts shaped lately, by font and text, oldest first: a text that
  // moves to another element (a list that drops its first row) is not
  // shaped again.
  static constexpr std::size_t kShapedKept = 256;
  std::unordered_map<String, ShapedText> shaped_kept;
  std::deque<String> shaped_order;

  // Returns the index of a face at a pixel size, opening it at the first request. A failure gives
  // -1 and isn't recorded, so a later request tries again.
  int open_font(int face, int size) {
    const auto key = std::make_pair(face, size);
    if (const auto found = font_index.find(key); found != font_index.end()) return found->second;
    auto font = std::make_unique<Font>();
    font->face = face;
    font->size = size;
    const auto& data = faces[static_cast<std::size_t>(face)].data;
    if (FT_New_Memory_Face(library, data.data(), static_cast<FT_Long>(data.size()), 0, &font->ft) != 0 ||
        FT_Set_Pixel_Sizes(font->ft, 0, static_cast<FT_UInt>(size)) != 0) {
      if (font->ft != nullptr) FT_Done_Face(font->ft);
      return -1;
    }
    // The pixel size is set before this call because HarfBuzz takes its scale from the face's
    // current size. The HarfBuzz font holds a reference of its own to the FreeType face.
    font->hb = hb_ft_font_create_referenced(font->ft);
    // The same flags as in slot, so that layout uses the advances of the glyph images that are
    // drawn.
    hb_ft_font_set_load_flags(font->hb, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT);
    // FreeType gives 26.6 fixed point, 64 units to a pixel, with a negative descender: -320
    // becomes a descent of 5.0.
    font->metrics.ascent = static_cast<float>(font->ft->size->metrics.ascender) / 64.0f;
    font->metrics.descent = -static_cast<float>(font->ft->size->metrics.descender) / 64.0f;
    fonts.push_back(std::move(font));
    const int index = static_cast<int>(fonts.size()) - 1;
    font_index[key] = index;
    return index;
  }

  // The font that draws a character: the font itself when its face has the
  // glyph, else the first fallback face that has it, else the font itself
  // (which draws its face's missing-glyph shape).
  int font_with(int font, char32_t c) {
    Font& f = *fonts[static_cast<std::size_t>(font)];
    if (c == U' ' || c == U'\n' || FT_Get_Char_Index(f.ft, c) != 0) return font;
    for (std::size_t i = 0; i < faces.size(); ++i) {
      if (!faces[i].fallback || static_cast<int>(i) == f.face) continue;
      const int other = open_font(static_cast<int>(i), f.size);
      if (other >= 0 && FT_Get_Char_Index(fonts[static_cast<std::size_t>(other)]->ft, c) != 0) return other;
    }
    return font;
  }

  // Returns a glyph's atlas slot, rendering it at the first request. The reference survives later
  // glyphs, since map nodes don't move.
  const GlyphSlot& slot(int font, std::uint32_t glyph) {
    Font& f = *fonts[static_cast<std::size_t>(font)];
    if (const auto found = f.glyphs.find(glyph); found != f.glyphs.end()) return found->second;
    GlyphSlot slot;
    if (FT_Load_Glyph(f.ft, glyph, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) == 0 &&
        FT_Render_Glyph(f.ft->glyph, FT_RENDER_MODE_NORMAL) == 0) {
      const FT_Bitmap& bitmap = f.ft->glyph->bitmap;
      const int width = static_cast<int>(bitmap.width);
      const int height = static_cast<int>(bitmap.rows);
      // With its padding the glyph has to fit an empty page, which place relies on. The copy below
      // expects one coverage byte a pixel, as in the gray mode; a glyph in another mode is kept
      // without ink.
      if (width > 0 && height > 0 && width + 2 * glyph_padding <= page_size && height + 2 * glyph_padding <= page_size &&
          bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
        place(f, slot, width + 2 * glyph_padding, height + 2 * glyph_padding);
        slot.ink = true;
        slot.width = width;
        slot.height = height;
        slot.left = f.ft->glyph->bitmap_left;
        slot.top = f.ft->glyph->bitmap_top;
        Page& page = f.pages[static_cast<std::size_t>(slot.page)];
        for (int row = 0; row < height; ++row) {
          const byte* source = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
          for (int column = 0; column < width; ++column) {
            const byte a = source[column];
            byte* p = &page.rgba[static_cast<std::size_t>(((slot.y + row) * page_size + slot.x + column) * 4)];
            p[0] = p[1] = p[2] = p[3] = a;  // white, premultiplied
          }
        }
        // Tells page_texture that textures made from this page are out of date.
        ++page.version;
      }
    }
    return f.glyphs.emplace(glyph, slot).first->second;
  }

  // Shelf packing: rows of glyphs, a new page when a page is full.
  static void place(Font& f, GlyphSlot& slot, int width, int height) {
    if (f.pages.empty()) f.pages.emplace_back();
    Page* page = &f.pages.back();
    // Width and height include the padding. With cursor_x at 500, a width of 14 would end at 514,
    // past 512, so a new shelf starts below this one's tallest glyph.
    if (page->cursor_x + width > page_size) {
      page->shelf_y += page->shelf_height;
      page->shelf_height = 0;
      page->cursor_x = 0;
    }
    // Also reached in mid-shelf, when a glyph taller than its neighbours would run past the
    // bottom. Room left on the old page stays unused.
    if (page->shelf_y + height > page_size) {
      f.pages.emplace_back();
      page = &f.pages.back();
    }
    slot.page = static_cast<int>(f.pages.size()) - 1;
    slot.x = page->cursor_x + glyph_padding;
    slot.y = page->shelf_y + glyph_padding;
    page->cursor_x += width;
    page->shelf_height = std::max(page->shelf_height, height);
  }
};

FontEngine::FontEngine() : impl_(std::make_unique<Impl>()) {
  if (FT_Init_FreeType(&impl_->library) != 0) {
    // With a null library load_face refuses, so there are no faces and font_for returns -1.
    impl_->library = nullptr;
    Log::Text(Log::LT_ERROR, "FreeType didn't start; no text is drawn");
  }
}

// HarfBuzz fonts go first, because giving back their FreeType faces needs the library alive. Atlas
// textures aren't touched here; release_textures does that.
FontEngine::~FontEngine() {
  for (auto& font : impl_->fonts) {
    hb_font_destroy(font->hb);  // releases the FreeType face with it
  }
  if (impl_->library != nullptr) FT_Done_FreeType(impl_->library);
}

bool FontEngine::load_face(Span<const byte> data, const String& family, Style::FontStyle style,
                           Style::FontWeight weight, bool fallback) {
  if (impl_->library == nullptr) return false;
  FT_Face face = nullptr;
  if (data.empty() ||
      FT_New_Memory_Face(impl_->library, data.data(), static_cast<FT_Long>(data.size()), 0, &face) != 0) {
    Log::Text(Log::LT_ERROR, fmt::format("a font face of {} bytes doesn't load", data.size()));
    return false;
  }
  Face record{data, family, style, static_cast<int>(weight), fallback};
  if (record.family.empty()) record.family = face->family_name != nullptr ? face->family_name : "";
  if (weight == Style::FontWeight::Auto) {
    // The table's weight counts when it lies in 100 to 900; otherwise the bold flag decides
    // between 700 and 400. The table belongs to the face, so it is read before FT_Done_Face.
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    record.weight = os2 != nullptr && os2->usWeightClass >= 100 && os2->usWeightClass <= 900
                        ? os2->usWeightClass
                        : ((face->style_flags & FT_STYLE_FLAG_BOLD) != 0 ? 700 : 400);
  }
  FT_Done_Face(face);
  impl_->faces.push_back(std::move(record));
  return true;
}

bool FontEngine::has_faces() const { return !impl_->faces.empty(); }

int FontEngine::font_for(const String& families, Style::FontWeight weight, float size) {
  if (impl_->faces.empty()) return -1;
  // Sizes round to whole pixels within 1 to 1024: 15.5 opens 16, and 0.2 opens 1.
  const int pixels = std::clamp(static_cast<int>(std::lround(size)), 1, 1024);
  const int wanted = weight == Style::FontWeight::Auto ? 400 : static_cast<int>(weight);
  std::string_view list = families;
  int chosen = -1;
  while (chosen < 0 && !list.empty()) {
    const auto comma = list.find(',');
    const auto name = trim_family(list.substr(0, comma));
    int best_distance = 1 << 20;
    for (std::size_t i = 0; i < impl_->faces.size(); ++i) {
      const auto& face = impl_->faces[i];
      if (!pvr::utils::equals_ignoring_ascii_case(face.family, name)) continue;
      const int distance = std::abs(face.weight - wanted);
      // Strictly less, so the face loaded first wins a tie: for 500, faces of 400 and 600 are both
      // 100 away. Fallback faces can match by name too.
      if (distance < best_distance) {
        best_distance = distance;
        chosen = static_cast<int>(i);
      }
    }
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  if (chosen < 0) {
    // The first face that is not a fallback one, else the first of all.
    const auto first = std::find_if(impl_->faces.begin(), impl_->faces.end(), [](const Face& f) { return !f.fallback; });
    chosen = static_cast<int>(first == impl_->faces.end() ? 0 : first - impl_->faces.begin());
    if (impl_->unknown_families.insert(families).second) {
      Log::Text(Log::LT_WARNING, fmt::format("no font face of the family '{}'; {} is used", families,
                                             impl_->faces[static_cast<std::size_t>(chosen)].family));
    }
  }
  return impl_->open_font(chosen, pixels);
}

FontMetrics FontEngine::metrics(int font) const {
  if (font < 0) return {};
  return impl_->fonts[static_cast<std::size_t>(font)]->metrics;
}

const ShapedText& FontEngine::ellipsis(int font) {
  static const ShapedText none;
  if (font < 0) return none;
  // This goes round the cache in shape, whose entries get dropped. The ellipsis is kept as long as
  // its font, so a reference to it can be returned.
  auto& kept = impl_->fonts[static_cast<std::size_t>(font)]->ellipsis;
  if (!kept) kept = shape_now(font, "\u2026");
  return *kept;
}

float FontEngine::ellipsis_width(int font) {
  const ShapedText& shaped = ellipsis(font);
  return shaped.words.empty() ? 0.0f : shaped.words.front().width;
}

ShapedText FontEngine::shape(int font, std::string_view text) {
  if (font < 0 || text.empty()) return {};
  String key = fmt::format("{}:{}", font, text);
  if (const auto kept = impl_->shaped_kept.find(key); kept != impl_->shaped_kept.end()) return kept->second;
  ShapedText shaped = shape_now(font, text);
  // At 256 entries the oldest goes before the new one is added. A hit doesn't renew a text's
  // place, and callers hold copies, so dropping an entry doesn't affect them.
  if (impl_->shaped_order.size() >= Impl::kShapedKept) {
    impl_->shaped_kept.erase(impl_->shaped_order.front());
    impl_->shaped_order.pop_front();
  }
  impl_->shaped_kept.emplace(key, shaped);
  impl_->shaped_order.push_back(std::move(key));
  return shaped;
}

// Works in three steps: split the text into runs by the font that draws each character, let
// HarfBuzz place the glyphs of each run, then walk the placed glyphs along one pen line and cut
// them into words.
ShapedText FontEngine::shape_now(int font, std::string_view text) {
  ShapedText shaped;
  // Runs of characters that one font draws.
  struct Run {
    int font;
    std::size_t begin;
    std::size_t end;
  };
  std::vector<Run> runs;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t at = i;
    const int f = impl_->font_with(font, next_codepoint(text, i));
    if (!runs.empty() && runs.back().font == f) {
      runs.back().end = i;
    } else {
      runs.push_back({f, at, i});
    }
  }
  // Pen position at each byte where a glyph cluster starts.
  struct Placed {
    int font;
    std::uint32_t glyph;
    std::size_t cluster;
    float x;
    float y;
    float advance;
  };
  std::vector<Placed> placed;
  hb_buffer_t* buffer = hb_buffer_create();
  for (const auto& run : runs) {
    hb_buffer_clear_contents(buffer);
    // The whole text goes in with the run as a window, so HarfBuzz sees the neighbouring
    // characters and reports clusters as byte offsets into text, which the word step below looks
    // up.
    hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), static_cast<unsigned>(run.begin),
                       static_cast<int>(run.end - run.begin));
    // Set for each run, since clearing the buffer drops it. The guess that follows fills in what
    // is still unset, so the direction stays left to right.
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(impl_->fonts[static_cast<std::size_t>(run.font)]->hb, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    for (unsigned g = 0; g < count; ++g) {
      // After shaping, codepoint holds a glyph index. The y offset changes sign because HarfBuzz
      // counts upwards and the screen downwards.
      placed.push_back({run.font, infos[g].codepoint, infos[g].cluster,
                        static_cast<float>(positions[g].x_offset) / 64.0f,
                        -static_cast<float>(positions[g].y_offset) / 64.0f,
                        static_cast<float>(positions[g].x_advance) / 64.0f});
    }
  }
  hb_buffer_destroy(buffer);

  // Words: ink up to the first space, spaces up to the next ink or newline.
  float pen = 0.0f;
  ShapedWord word;
  float word_start = 0.0f;
  bool in_space = false;
  const auto finish = [&](bool line_break) {
    word.line_break = line_break;
    word.glyph_count = static_cast<std::uint32_t>(shaped.glyphs.size()) - word.first_glyph;
    if (!in_space) word.width = pen - word_start;
    word.space = pen - word_start - word.width;
    shaped.words.push_back(word);
    word = ShapedWord{};
    word.first_glyph = static_cast<std::uint32_t>(shaped.glyphs.size());
    word_start = pen;
    in_space = false;
  };
  for (const auto& p : placed) {
    // The cluster's first byte is enough: in UTF-8 a byte equal to a space or newline is that
    // character and not part of a longer one.
    const char c = text[p.cluster];
    if (c == '\n') {
      // The pen doesn't move for a newline, so two in a row give an empty word with a line break.
      finish(true);
      continue;
    }
    const bool space = c == ' ';
    if (!space && in_space) finish(false);
    if (space && !in_space) {
      word.width = pen - word_start;
      in_space = true;
    }
    if (!space) shaped.glyphs.push_back({p.font, p.glyph, pen - word_start + p.x, p.y});
    pen += p.advance;
  }
  // Closes what is left over. Text that ends in a newline gets no extra empty word, yet the result
  // has at least one word.
  if (pen > word_start || shaped.glyphs.size() > word.first_glyph || shaped.words.empty()) finish(false);
  return shaped;
}

void FontEngine::add_quads(std::span<const ShapedGlyph> glyphs, Vector2f pen, ColourbPremultiplied colour,
                           std::vector<GlyphMesh>& meshes) {
  // Pen and glyph offsets are rounded so that quads cover whole pixels and show the atlas texels
  // one to one.
  const float origin_x = std::round(pen.x);
  const float origin_y = std::round(pen.y);
  constexpr float texel = 1.0f / static_cast<float>(page_size);
  for (const auto& g : glyphs) {
    const GlyphSlot& s = impl_->slot(g.font, g.glyph);
    if (!s.ink) continue;
    // One mesh for each font and page, since a draw takes a single texture. Meshes from earlier
    // calls are extended.
    auto mesh = std::find_if(meshes.begin(), meshes.end(),
                             [&](const GlyphMesh& m) { return m.font == g.font && m.page == s.page; });
    if (mesh == meshes.end()) {
      meshes.push_back({g.font, s.page, {}, {}});
      mesh = std::prev(meshes.end());
    }
    const float x0 = origin_x + std::round(g.x) + static_cast<float>(s.left);
    // top counts upwards while y grows downwards: a baseline at 100 and a top of 12 put the upper
    // edge at 88, and a height of 15 puts the lower one at 103.
    const float y0 = origin_y + std::round(g.y) - static_cast<float>(s.top);
    const float x1 = x0 + static_cast<float>(s.width);
    const float y1 = y0 + static_cast<float>(s.height);
    const float u0 = static_cast<float>(s.x) * texel;
    const float v0 = static_cast<float>(s.y) * texel;
    const float u1 = static_cast<float>(s.x + s.width) * texel;
    const float v1 = static_cast<float>(s.y + s.height) * texel;
    const int base = static_cast<int>(mesh->vertices.size());
    mesh->vertices.push_back({{x0, y0}, colour, {u0, v0}});
    mesh->vertices.push_back({{x1, y0}, colour, {u1, v0}});
    mesh->vertices.push_back({{x1, y1}, colour, {u1, v1}});
    mesh->vertices.push_back({{x0, y1}, colour, {u0, v1}});
    mesh->indices.insert(mesh->indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
}

TextureHandle FontEngine::page_texture(int font, int page, RenderInterface& render) {
  if (font < 0 || static_cast<std::size_t>(font) >= impl_->fonts.size()) return 0;
  auto& pages = impl_->fonts[static_cast<std::size_t>(font)]->pages;
  if (page < 0 || static_cast<std::size_t>(page) >= pages.size()) return 0;
  Page& p = pages[static_cast<std::size_t>(page)];
  auto found = std::find_if(p.uploaded.begin(), p.uploaded.end(),
                            [&](const Page::Uploaded& u) { return u.render == &render; });
  if (found == p.uploaded.end()) {
    // Page versions start at 0, so -1 forces the first upload.
    p.uploaded.push_back({&render, 0, -1});
    found = std::prev(p.uploaded.end());
  }
  // A texture of 0 means that the last upload failed, and it is tried again here. The handle can
  // change between calls, so callers have to ask for it anew.
  if (found->version != p.version || found->texture == 0) {
    if (found->texture != 0) render.ReleaseTexture(found->texture);
    found->texture = render.GenerateTexture(p.rgba, {page_size, page_size});
    found->version = p.version;
  }
  return found->texture;
}

void FontEngine::release_textures(RenderInterface& render) {
  for (auto& font : impl_->fonts) {
    for (auto& page : font->pages) {
      std::erase_if(page.uploaded, [&](const Page::Uploaded& u) {
        if (u.render != &render) return false;
        if (u.texture != 0) render.ReleaseTexture(u.texture);
        return true;
      });
    }
  }
}

String process_whitespace(std::string_view text, Style::WhiteSpace mode) {
  using Style::WhiteSpace;
  const bool keep_spaces = mode == WhiteSpace::Pre || mode == WhiteSpace::Prewrap;
  const bool keep_newlines = keep_spaces || mode == WhiteSpace::Preline;
  String out;
  out.reserve(text.size());
  bool space = false;
  for (const char c : text) {
    const bool white = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
    // Dropped in every mode, so that a CR LF pair counts as one newline.
    if (c == '\r') continue;
    if (c == '\n' && keep_newlines) {
      // In pre-line mode the spaces before a newline are taken back here, and the flag set below
      // swallows those after it: "a", two spaces, newline, space, "b" leaves a bare newline
      // between the letters.
      if (!keep_spaces) {
        while (!out.empty() && out.back() == ' ') out.pop_back();
      }
      out += '\n';
      space = true;
      continue;
    }
    if (white) {
      if (keep_spaces) {
        out += ' ';
      } else if (!space) {
        out += ' ';
        space = true;
      }
      continue;
    }
    out += c;
    space = false;
  }
  return out;
}

}  // namespace Rml::Text
