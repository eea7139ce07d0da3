/// @file core_state.h The toolkit's one state between Initialise and Shutdown.
#pragma once

#include <memory>
#include <utility>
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
  /// Documents' sheets as read, by the texts and sources they were read
  /// from, so that pages sharing a sheet read it once; the newest last.
  std::vector<std::pair<String, std::shared_ptr<const Style::StyleSheet>>> sheets;
  std::vector<std::unique_ptr<Context>> contexts;
};

/// The state; null outside Initialise and Shutdown.
CoreState* core();

}  // namespace Rml::detail
