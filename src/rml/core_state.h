/// @file core_state.h The toolkit's one state between Initialise and Shutdown.
#pragma once

#include <memory>
#include <vector>

#include "rml/context.h"
#include "rml/render/texture_cache.h"
#include "rml/style/style_sheet.h"
#include "rml/text/font_engine.h"

namespace Rml::detail {

struct CoreState {
  Text::FontEngine fonts;
  Render::TextureCache textures;
  /// The toolkit's own defaults, before every document's sheets.
  Style::StyleSheet defaults;
  std::vector<std::unique_ptr<Context>> contexts;
};

/// The state; null outside Initialise and Shutdown.
CoreState* core();

}  // namespace Rml::detail
