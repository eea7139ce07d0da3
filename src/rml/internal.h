/// @file internal.h The steps of an update and a render, shared by the
/// context and the element tree.
#pragma once

#include "rml/element_document.h"
#include "rml/style/style_sheet.h"

namespace Rml::detail {

/// Whether a selector matches an element.
bool matches(const Style::Selector& selector, const Element& element);

/// Computes the style of the elements whose style is out of date (and what
/// depends on it); marks the document for layout when a change moves boxes.
void restyle(ElementDocument& document, float dp_ratio);

/// Lays the document out in the context's area and marks the geometry of
/// elements whose boxes changed.
void layout_document(ElementDocument& document, Vector2i dimensions);

/// Renders a document, compiling the geometry that is out of date.
void render_document(ElementDocument& document, RenderInterface& render, Vector2i dimensions);

/// A new element of a tag, of the class that tag makes.
ElementPtr make_element(const String& tag);
/// A copy of an element, its attributes and its descendants.
ElementPtr clone_element(Element& element);

/// Builds the elements of a markup text into a new document.
std::unique_ptr<ElementDocument> build_document(Context* context, const String& rml, const String& source_url);

}  // namespace Rml::detail
