/// @file core.h The interface toolkit: start-up, contexts, fonts and
/// textures. Including this header gives every public part of it.
#pragma once

#include "rml/base/interfaces.h"
#include "rml/base/log.h"
#include "rml/base/observer_ptr.h"
#include "rml/base/types.h"
#include "rml/base/variant.h"
#include "rml/context.h"
#include "rml/data_model.h"
#include "rml/element.h"
#include "rml/element_document.h"
#include "rml/element_form.h"
#include "rml/style/style_types.h"

namespace Rml {

/// Starts the toolkit; the interfaces should be set before. False when it
/// can't start (or is started already).
bool Initialise();
/// Destroys every context and releases every texture; the interfaces stay set.
void Shutdown();
/// The toolkit's version text.
String GetVersion();

/// A context named uniquely, using the given render interface or the one
/// set; null when the name is taken, the toolkit isn't started or there is
/// no render interface.
Context* CreateContext(const String& name, Vector2i dimensions, RenderInterface* render_interface = nullptr);
Context* GetContext(const String& name);
bool RemoveContext(const String& name);

/// Adds a font face from memory, which must stay alive until Shutdown. An
/// empty family takes the face's own; Auto weight the face's own. False (and
/// a log line) when the face doesn't read.
bool LoadFontFace(Span<const byte> data, const String& family, Style::FontStyle style,
                  Style::FontWeight weight = Style::FontWeight::Auto, bool fallback_face = false);

/// Releases the texture loaded for a source (the render interface's
/// ReleaseTexture); pages that show it load it again when they next need it.
/// False when no texture was loaded for it.
bool ReleaseTexture(const String& source, RenderInterface* render_interface = nullptr);
/// Releases every texture loaded from a source and every glyph texture.
void ReleaseTextures(RenderInterface* render_interface = nullptr);

}  // namespace Rml
