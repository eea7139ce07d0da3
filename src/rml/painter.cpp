/// @file painter.cpp Building elements' geometry and drawing documents in
/// stacking order, clipped by scissor regions.
#include <algorithm>
#include <cmath>
#include <optional>

#include "rml/core_state.h"
#include "rml/element_form.h"
#include "rml/element_state.h"
#include "rml/internal.h"
#include "rml/render/geometry.h"

namespace Rml::detail {

namespace {

using Part = GeometryPart;

// Draws a document by walking its elements recursively, compiling each one's geometry on demand
// and keeping the handles in the element's state. Painter::paint calls build when an element is
// marked dirty or was last built for another render interface; otherwise the stored handles are
// drawn again. Geometry is relative to the element's own origin and is placed by a translation at
// draw time, so moving or scrolling needs no rebuild. Opacity and colours are baked into the
// vertices, so changing them does. A handle of 0 means there is nothing to draw and is not stored.
CompiledGeometryHandle compile(RenderInterface& render, const Render::Mesh& mesh) {
  if (mesh.empty()) return 0;
  return render.CompileGeometry(mesh.vertices, mesh.indices);
}

void add_box(Render::Mesh& mesh, const Style::ComputedValues& s, Rectanglef border_box, const Layout::Node& node,
             float opacity) {
  const Rectanglef padding_box{{border_box.Left() + node.border.left, border_box.Top() + node.border.top},
                               {border_box.Right() - node.border.right, border_box.Bottom() - node.border.bottom}};
  const Render::Radii radii{s.border_radius[0], s.border_radius[1], s.border_radius[2], s.border_radius[3]};
  if (s.background_color.alpha > 0) {
    // The background fills the padding box, its corners inside the border.
    const auto outer = Render::fit_radii(border_box, radii);
    // Each inner corner shrinks by the thicker of its two adjoining borders, down to square. A
    // radius of 10 between a left border of 2 and a top border of 4 gives 6.
    const Render::Radii inner{std::max(0.0f, outer[0] - std::max(node.border.left, node.border.top)),
                              std::max(0.0f, outer[1] - std::max(node.border.right, node.border.top)),
                              std::max(0.0f, outer[2] - std::max(node.border.right, node.border.bottom)),
                              std::max(0.0f, outer[3] - std::max(node.border.left, node.border.bottom))};
    Render::add_fill(mesh, padding_box, inner, s.background_color.ToPremultiplied(opacity));
  }
  // Widths and colours both run top, right, bottom, left, so index i means the same side in each.
  // The border is added after the background and therefore lies over it.
  const Render::Sides widths{node.border.top, node.border.right, node.border.bottom, node.border.left};
  std::array<ColourbPremultiplied, 4> colours{};
  for (std::size_t i = 0; i < 4; ++i) colours[i] = s.border_colour[i].ToPremultiplied(opacity);
  Render::add_border(mesh, border_box, widths, radii, colours);
}

// How many of a word's glyphs (its pen at x) end before the cut of a line;
// a glyph ends where the next one starts, so marks stay with their base.
std::size_t shown_glyphs(std::span<const Text::ShapedGlyph> glyphs, float word_width, float x, float cut) {
  // The 0.01 absorbs float rounding, so a word ending exactly at the cut is kept whole. With
  // glyphs at 0, 6 and 12, a word width of 18, a pen at 10 and a cut at 24, the glyphs end at 16,
  // 22 and 28, so two are shown.
  if (x + word_width <= cut + 0.01f) return glyphs.size();
  for (std::size_t k = 0; k < glyphs.size(); ++k) {
    const float end = k + 1 < glyphs.size() ? glyphs[k + 1].x : word_width;
    if (x + end > cut + 0.01f) return k;
  }
  return glyphs.size();
}

void build(Element& element, RenderInterface& render, Text::FontEngine& fonts) {
  // Must come before geometry_render is overwritten, because the old handles have to go back to
  // the interface that compiled them.
  release_geometry(element);
  auto& state = element.state();
  state.geometry_render = &render;
  state.geometry_dirty = false;
  const auto& s = state.computed;
  const Layout::Node& node = state.node;
  const float opacity = state.opacity;
  if (node.kind == Layout::Node::Kind::Text) {
    // The dirty flag is already cleared here, so a text without a font counts as built and draws
    // nothing until it is marked again.
    if (state.font < 0) return;
    std::vector<Text::GlyphMesh> meshes;
    const auto colour = s.color.ToPremultiplied(opacity);
    for (const auto& fragment : node.fragments) {
      float x = fragment.position.x;
      for (int w = fragment.first_word; w < fragment.first_word + fragment.word_count; ++w) {
        const auto& word = state.shaped.words[static_cast<std::size_t>(w)];
        const std::span<const Text::ShapedGlyph> glyphs(state.shaped.glyphs.data() + word.first_glyph, word.glyph_count);
        const std::size_t shown = shown_glyphs(glyphs, word.width, x, fragment.cut);
        fonts.add_quads(glyphs.first(shown), {x, fragment.position.y}, colour, meshes);
        if (shown < glyphs.size()) {
          if (fragment.ellipsis) {
            // The ellipsis starts where the first hidden glyph would, but no later than the cut.
            // With a cut at 24, a hidden glyph at 22 puts it at 22, while a word starting at 30
            // puts it at 24.
            const float at = std::min(x + glyphs[shown].x, fragment.cut);
            fonts.add_quads(fonts.ellipsis(state.font).glyphs, {at, fragment.position.y}, colour, meshes);
          }
          // Ends this fragment only; the next one starts again with its own position and cut.
          break;
        }
        x += word.width + word.space;
      }
    }
    for (const auto& mesh : meshes) {
      const CompiledGeometryHandle handle = render.CompileGeometry(mesh.vertices, mesh.indices);
      // The font and page are stored rather than a texture, and paint asks the font engine for the
      // page's texture at each draw.
      if (handle != 0) state.geometry.push_back({handle, Part::Texture::Glyphs, mesh.font, mesh.page});
    }
    return;
  }
  Render::Mesh mesh;
  // An inline box split over lines gets a full background and border for each fragment. Without
  // fragments, one box covers the whole border size from the origin.
  if (!node.fragments.empty()) {
    for (const auto& f : node.fragments) add_box(mesh, s, Rectanglef::FromPositionSize(f.position, f.size), node, opacity);
  } else {
    add_box(mesh, s, Rectanglef::FromPositionSize({}, node.border_size()), node, opacity);
  }
  // Selection and caret boxes are relative to the content box, hence the shift by border and
  // padding. They join the same mesh after the background, so they are drawn over it.
  if (const auto* field = dynamic_cast<const ElementFormControlInput*>(&element)) {
    // The selection in the text's colour at a quarter, the caret in full.
    const Vector2f content_at{node.border.left + node.padding.left, node.border.top + node.padding.top};
    Colourb shade = s.color;
    shade.alpha = static_cast<byte>(shade.alpha / 4);
    for (const auto& box : field->selection_boxes()) {
      Render::add_fill(mesh, Rectanglef::FromPositionSize(content_at + box.Position(), box.Size()), {},
                       shade.ToPremultiplied(opacity));
    }
    if (const auto caret = field->caret_box()) {
      Render::add_fill(mesh, Rectanglef::FromPositionSize(content_at + caret->Position(), caret->Size()), {},
                       s.color.ToPremultiplied(opacity));
    }
  }
  if (const auto handle = compile(render, mesh)) state.geometry.push_back({handle});
  // The picture needs its own part because a part is drawn with a single texture. White vertices
  // leave its colours as they are, with only the opacity applied.
  if (node.kind == Layout::Node::Kind::Replaced && !state.image_source.empty()) {
    Render::Mesh picture;
    const Vector2f content_at{node.border.left + node.padding.left, node.border.top + node.padding.top};
    Render::add_textured_quad(picture, Rectanglef::FromPositionSize(content_at, node.content_size),
                              Colourb{255, 255, 255, 255}.ToPremultiplied(opacity));
    if (const auto handle = compile(render, picture)) state.geometry.push_back({handle, Part::Texture::Picture});
  }
}

// Carries one drawing pass. scissor_on and scissor mirror what was last sent to the render
// interface so that repeated clips cost no calls; this holds only if scissoring is off at the
// start and changed solely through set_clip.
struct Painter {
  RenderInterface& render;
  CoreState& core;
  Rectanglei viewport;
  bool scissor_on = false;
  Rectanglei scissor;

  void set_clip(const std::optional<Rectanglei>& clip) {
    if (!clip) {
      if (scissor_on) render.EnableScissorRegion(false);
      scissor_on = false;
      return;
    }
    if (!scissor_on) render.EnableScissorRegion(true);
    // After scissoring was off, the rectangle is sent again even if it equals the remembered one.
    if (!scissor_on || scissor != *clip) render.SetScissorRegion(*clip);
    scissor_on = true;
    scissor = *clip;
  }

  static int z_of(const Element& e) {
    const auto& s = e.GetComputedValues();
    return s.z_index.is_auto ? 0 : s.z_index.value;
  }
  static bool positioned(const Element& e) {
    // A text node has its parent's style, so without the tag check the text of a positioned box
    // would count as positioned too.
    return e.GetTagName() != "#text" && e.GetComputedValues().position != Style::Position::Static;
  }

  // parent_at is the parent's origin with its scroll already subtracted. An element not laid out
  // is skipped with its subtree, whereas a hidden or fully transparent one skips only its own
  // geometry and still visits its children.
  void paint(Element& element, Vector2f parent_at, const std::optional<Rectanglei>& clip) {
    auto& state = element.state();
    if (!state.laid_out) return;
    const Vector2f at = parent_at + state.node.offset;
    const auto& s = state.computed;
    if (s.visibility == Style::Visibility::Visible && state.opacity > 0.0f) {
      if (state.geometry_dirty || state.geometry_render != &render) build(element, render, core.fonts);
      set_clip(clip);
      for (const auto& part : state.geometry) {
        TextureHandle texture = 0;
        if (part.texture == Part::Texture::Glyphs) texture = core.fonts.page_texture(part.font, part.page, render);
        if (part.texture == Part::Texture::Picture) texture = core.textures.get(render, state.image_source).handle;
        // Texture 0 is what plain boxes are drawn with, so a picture without a texture would show
        // as a white rectangle.
        if (part.texture == Part::Texture::Picture && texture == 0) continue;
        render.RenderGeometry(part.handle, at, texture);
      }
    }
    if (element.GetNumChildren() == 0) return;
    std::optional<Rectanglei> inner = clip;
    if (s.clips() && element.GetTagName() != "#text") {
      const Layout::Node& node = state.node;
      const Vector2f p0 = at + Vector2f{node.border.left, node.border.top};
      const Vector2f p1 = at + node.border_size() - Vector2f{node.border.right, node.border.bottom};
      // Edges are rounded rather than the size, so boxes that share an edge meet on the same
      // pixel: 10.4 to 20.6 becomes 10 to 21.
      Rectanglei box{{static_cast<int>(std::lround(p0.x)), static_cast<int>(std::lround(p0.y))},
                     {static_cast<int>(std::lround(p1.x)), static_cast<int>(std::lround(p1.y))}};
      // Clips only ever narrow on the way down, starting from the viewport when no ancestor clips.
      // If nothing is left, the children and the scroll bar are skipped.
      box = box.Intersect(clip.value_or(viewport));
      if (box.Empty()) return;
      inner = box;
    }
    // Scrolling moves the children alone; the element's own box and its scroll bar stay at its
    // unscrolled position.
    const Vector2f children_at = at - state.scroll;
    // Negative z-indices first, then the flow, then positioned elements by z-index.
    std::vector<Element*> positioned_children;
    for (int i = 0; i < element.GetNumChildren(); ++i) {
      Element* child = element.GetChild(i);
      if (positioned(*child)) positioned_children.push_back(child);
    }
    // Stable, so siblings with equal z-index keep document order. Sorting covers one parent's
    // children only: each child's subtree is painted whole before the next, and even negative ones
    // come after the parent's own box.
    std::stable_sort(positioned_children.begin(), positioned_children.end(),
                     [](const Element* a, const Element* b) { return z_of(*a) < z_of(*b); });
    for (Element* child : positioned_children) {
      if (z_of(*child) < 0) paint(*child, children_at, inner);
    }
    for (int i = 0; i < element.GetNumChildren(); ++i) {
      Element* child = element.GetChild(i);
      if (!positioned(*child)) paint(*child, children_at, inner);
    }
    for (Element* child : positioned_children) {
      if (z_of(*child) >= 0) paint(*child, children_at, inner);
    }
    // Comes last so that the bar lies over the children, and uses the clip that already includes
    // this box.
    scroll_mark(element, at, inner);
  }

  // A box that scrolls and holds more than it shows says so: a thin bar
  // along its right edge inside its border, the part shown lit where it
  // lies, so a reader sees there is more above or below.
  void scroll_mark(Element& element, Vector2f at, const std::optional<Rectanglei>& clip) {
    const auto& state = element.state();
    const auto& s = state.computed;
    using Style::Overflow;
    if (s.overflow_y != Overflow::Auto && s.overflow_y != Overflow::Scroll) return;
    if (s.visibility != Style::Visibility::Visible || state.opacity <= 0.0f) return;
    const float shown = element.GetClientHeight();
    const float whole = element.GetScrollHeight();
    // Besides leaving out boxes too low for a bar, this makes whole - shown greater than 1, so the
    // division for the thumb's position below cannot be by zero.
    if (shown < 8.0f || whole <= shown + 1.0f) return;
    const Layout::Node& node = state.node;
    // A dark groove with a lit thumb reads over light and dark rows alike.
    const float width = Layout::kScrollMarkStrip - 2.0f;
    const float right = at.x + node.border_size().x - node.border.right - 1.0f;
    const float top = at.y + node.border.top + 1.0f;
    const float track = shown - 2.0f;
    // The thumb is to the track as the visible part is to the whole, with a minimum of 12. For 102
    // shown of 204, the track is 100 and the thumb 49; scrolled halfway, to 51, it moves by 24.5.
    const float thumb = std::max(12.0f, (track - 2.0f) * shown / whole);
    const float moved = (track - 2.0f - thumb) * std::clamp(state.scroll.y / (whole - shown), 0.0f, 1.0f);
    Render::Mesh mesh;
    const Render::Radii groove{width / 2, width / 2, width / 2, width / 2};
    const Render::Radii lit{width / 2 - 1, width / 2 - 1, width / 2 - 1, width / 2 - 1};
    Render::add_fill(mesh, Rectanglef::FromPositionSize({right - width, top}, {width, track}), groove,
                     Colourb{12, 20, 42, 230}.ToPremultiplied(state.opacity));
    Render::add_fill(mesh, Rectanglef::FromPositionSize({right - width + 1, top + 1 + moved}, {width - 2, thumb}), lit,
                     Colourb{255, 210, 63, 255}.ToPremultiplied(state.opacity));
    // This geometry lives for one draw and is not kept in the element's state, so the bar follows
    // the scroll position without a rebuild. Its vertices are already in document coordinates,
    // hence the empty translation.
    const auto handle = compile(render, mesh);
    if (handle == 0) return;
    // Painting the children may have left another clip in force, so this box's own is set again
    // before drawing.
    set_clip(clip);
    render.RenderGeometry(handle, {}, 0);
    render.ReleaseGeometry(handle);
  }
};

}  // namespace

// Only sets flags, through the whole subtree; the rebuilding happens when paint next reaches each
// visible element.
void mark_geometry_dirty(Element& element) {
  element.state().geometry_dirty = true;
  for (int i = 0; i < element.GetNumChildren(); ++i) mark_geometry_dirty(*element.GetChild(i));
}

// Hands the handles back to the interface that made them. The dirty flag is left alone, so outside
// build an element released this way draws nothing until it is marked dirty or painted through
// another interface.
void release_geometry(Element& element) {
  auto& state = element.state();
  for (const auto& part : state.geometry) {
    if (state.geometry_render != nullptr) state.geometry_render->ReleaseGeometry(part.handle);
  }
  state.geometry.clear();
}

void render_document(ElementDocument& document, RenderInterface& render, Vector2i dimensions) {
  auto* c = core();
  if (c == nullptr) return;
  // Starts with scissoring taken as off and no clip, so elements are drawn unclipped until an
  // ancestor clips; the viewport serves only as the bound for the first such clip.
  Painter painter{render, *c, {{0, 0}, dimensions}, false, {}};
  painter.paint(document, {}, std::nullopt);
  // Turns scissoring off if the last drawn element left it on, which also restores the state the
  // next call assumes.
  painter.set_clip(std::nullopt);
}

}  // namespace Rml::detail
