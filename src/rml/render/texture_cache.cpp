/// @file texture_cache.cpp The texture cache.
#include "rml/render/texture_cache.h"

#include "rml/base/log.h"

namespace Rml::Render {

// Failed loads are stored as well, so a missing picture isn't tried again on each call. The
// returned reference stays valid until its entry is released, because a std::map doesn't move its
// elements.
const TextureCache::Entry& TextureCache::get(RenderInterface& render, const String& source) {
  const auto key = std::make_pair(&render, source);
  if (const auto found = entries_.find(key); found != entries_.end()) return found->second;
  Entry entry;
  entry.handle = render.LoadTexture(entry.size, source);
  if (entry.handle == 0) {
    // Drops whatever size the failed load may have written.
    entry.size = {};
    Log::Text(Log::LT_WARNING, "the picture " + source + " doesn't load");
  }
  return entries_.emplace(key, entry).first->second;
}

bool TextureCache::has(RenderInterface& render, const String& source) const {
  return entries_.contains(std::make_pair(&render, source));
}

bool TextureCache::release(RenderInterface& render, const String& source) {
  const auto found = entries_.find(std::make_pair(&render, source));
  if (found == entries_.end()) return false;
  // A handle of 0 stands for a failed load and has nothing to release.
  if (found->second.handle != 0) render.ReleaseTexture(found->second.handle);
  entries_.erase(found);
  return true;
}

void TextureCache::release_all(RenderInterface* render) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (render == nullptr || it->first.first == render) {
      // Each texture goes back to the interface that loaded it, so that interface must still
      // exist.
      if (it->second.handle != 0) it->first.first->ReleaseTexture(it->second.handle);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace Rml::Render
