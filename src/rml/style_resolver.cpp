/// @file style_resolver.cpp Selector matching and the cascade over the tree.
#include <algorithm>

#include "rml/core_state.h"
#include "rml/element_state.h"
#include "rml/internal.h"

namespace Rml::detail {

namespace {

bool matches_compound(const Style::Compound& compound, const Element& element) {
  // Text nodes match no selector, not even "*"; visit hands them their parent's values instead.
  if (element.GetTagName() == "#text") return false;
  if (!compound.tag.empty() && compound.tag != element.GetTagName()) return false;
  if (!compound.id.empty() && compound.id != element.GetId()) return false;
  for (const auto& c : compound.classes) {
    if (!element.IsClassSet(c)) return false;
  }
  for (const auto& a : compound.attributes) {
    if (!element.HasAttribute(a)) return false;
  }
  for (const auto& p : compound.pseudo_classes) {
    if (!element.IsPseudoClassSet(p)) return false;
  }
  return true;
}

// Compound index matches element, and the compounds before it match its
// ancestors as the combinators say.
bool matches_from(const Style::Selector& selector, std::size_t index, const Element& element) {
  // Works from the subject leftwards, so most elements fail on the first compound without a walk
  // up the tree.
  if (!matches_compound(selector.compounds[index], element)) return false;
  if (index == 0) return true;
  // child[index - 1] describes the link between compounds index - 1 and index.
  const bool child = selector.child[index - 1];
  for (const Element* parent = element.GetParentNode(); parent != nullptr; parent = parent->GetParentNode()) {
    // A failure further left does not end the search. For "a > b c", if the nearest b around c is
    // not a child of a, the walk goes on and may find an outer b that is.
    if (matches_from(selector, index - 1, *parent)) return true;
    if (child) return false;
  }
  return false;
}

// Geometry-only properties: a change to these needs no new layout.
Style::ComputedValues layout_part(Style::ComputedValues v) {
  // Resetting these fields on both sides leaves a comparison that sees just the others. A field
  // not reset here counts as affecting layout.
  v.border_colour = {};
  v.color = {};
  v.background_color = {};
  v.opacity = 1.0f;
  v.visibility = Style::Visibility::Visible;
  v.pointer_events = Style::PointerEvents::Auto;
  v.cursor.clear();
  v.tab_index_value = Style::TabIndex::None;
  v.nav = {};
  v.z_index = {};
  v.border_radius = {};
  return v;
}

// The state of one restyle pass. The vectors are members so that their memory is reused from
// element to element; their pointers lead into the sheet and the elements, which must not change
// while compute uses them.
struct Restyler {
  ElementDocument& document;
  const Style::StyleSheet& sheet;
  float dp_ratio;
  bool layout_changed = false;
  std::vector<const Style::Rule*> candidates;
  std::vector<const Style::Rule*> matched;
  std::vector<const Style::Declaration*> declarations;

  Style::ComputedValues compute(Element& element, const Style::ComputedValues* parent) {
    matched.clear();
    // Candidates are chosen by one part of the rightmost compound, so each still needs the full
    // match.
    sheet.candidates(element.GetTagName(), element.GetId(), element.classes(), candidates);
    for (const auto* rule : candidates) {
      if (matches_from(rule->selector, rule->selector.compounds.size() - 1, element)) matched.push_back(rule);
    }
    // Lowest specificity first, ties by sheet position: "div" (1) comes before "div.a" (101)
    // wherever they stand in the sheet.
    std::stable_sort(matched.begin(), matched.end(), [](const Style::Rule* a, const Style::Rule* b) {
      return a->selector.specificity != b->selector.specificity ? a->selector.specificity < b->selector.specificity
                                                                : a->order < b->order;
    });
    declarations.clear();
    for (const auto* rule : matched) {
      for (const auto& d : *rule->declarations) declarations.push_back(&d);
    }
    // The element's own declarations follow those of the sheet, whatever the specificity of the
    // rules.
    for (const auto& d : element.state().own_declarations) declarations.push_back(&d);
    for (const auto& d : element.state().property_declarations) declarations.push_back(&d);
    Style::ComputedValues values = Style::initial_values(parent);
    // The root has no parent to take a font size from and gets 12.
    Style::UnitContext units{dp_ratio, parent != nullptr ? parent->font_size : 12.0f};
    Style::apply_declarations(values, declarations, units);
    return values;
  }

  // Settles an element before its children, because they compute from its finished values. With
  // force set, it recomputes even an element that is not marked dirty.
  void visit(Element& element, const Style::ComputedValues* parent, float parent_opacity, bool force) {
    auto& state = element.state();
    bool changed = false;
    if (element.GetTagName() == "#text") {
      // Text takes its parent's style whole.
      if (force || state.style_dirty) {
        changed = parent != nullptr && !(state.computed == *parent);
        if (parent != nullptr) state.computed = *parent;
      }
    } else if (force || state.style_dirty) {
      Style::ComputedValues values = compute(element, parent);
      changed = !(values == state.computed);
      if (changed) {
        // Must be compared before the move below replaces the old values.
        if (!(layout_part(values) == layout_part(state.computed))) layout_changed = true;
        state.computed = std::move(values);
      }
    }
    // Opacity multiplies down the tree: 0.5 inside 0.5 gives 0.25. It can therefore change through
    // an ancestor while the element's own values stay the same, which is why it is compared
    // separately.
    const float opacity = parent_opacity * state.computed.opacity;
    if (changed || opacity != state.opacity) {
      state.opacity = opacity;
      state.geometry_dirty = true;
    }
    // A negative font means none has been looked up yet, so the lookup runs even when the style
    // did not change.
    if (changed || state.font < 0) {
      if (auto* c = core()) {
        const int font = c->fonts.font_for(state.computed.font_family, state.computed.font_weight,
                                           state.computed.font_size);
        if (font != state.font) layout_changed = true;
        state.font = font;
      }
    }
    // Descendant selectors may match differently below a changed element.
    const bool children_force = force || changed || state.style_dirty;
    // Cleared only after children_force has read it.
    state.style_dirty = false;
    // Children are visited even when nothing changed here, since one further down may be dirty by
    // itself.
    for (int i = 0; i < element.GetNumChildren(); ++i) {
      visit(*element.GetChild(i), &state.computed, opacity, children_force);
    }
  }
};

}  // namespace

bool matches(const Style::Selector& selector, const Element& element) {
  // The emptiness test comes first because size() - 1 would wrap around for a selector without
  // compounds.
  return !selector.compounds.empty() && matches_from(selector, selector.compounds.size() - 1, element);
}

void restyle(ElementDocument& document, float dp_ratio) {
  Restyler restyler{document, document.GetStyleSheet(), dp_ratio, false, {}, {}, {}};
  restyler.visit(document, nullptr, 1.0f, document.restyle_all());
  // Layout is marked once, after the whole tree has been visited.
  if (restyler.layout_changed) document.mark_layout_dirty();
}

}  // namespace Rml::detail
