/// @file texture_cache.h Textures loaded from sources, once per source and
/// render interface, until a source is released.
#pragma once

#include <map>
#include <utility>

#include "rml/base/interfaces.h"

namespace Rml::Render {

class TextureCache {
 public:
  struct Entry {
    TextureHandle handle = 0;  ///< 0 when the source didn't load
    Vector2i size;
  };

  /// The texture of a source, loaded on first use. A source that doesn't
  /// load is logged once and gives handle 0 until it is released.
  const Entry& get(RenderInterface& render, const String& source);
  /// Whether the source is loaded (or tried) for the interface.
  bool has(RenderInterface& render, const String& source) const;
  /// Releases the source's texture; the next get loads it again. False when
  /// it wasn't loaded.
  bool release(RenderInterface& render, const String& source);
  /// Releases every texture of an interface, or of all when none is given.
  void release_all(RenderInterface* render);

 private:
  std::map<std::pair<RenderInterface*, String>, Entry> entries_;
};

}  // namespace Rml::Render
