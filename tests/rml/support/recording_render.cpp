/// @file recording_render.cpp The recording render interface.
#include "rml/support/recording_render.h"

namespace pvr::test {

// Stands in for a renderer by counting each call, handing out handles and keeping the sets of live
// geometry and textures. Draws and releases are checked against those sets, and misuse is added to
// a list of faults instead of stopping the run, so a test can look at it afterwards. Geometry and
// textures share one counter that starts at 1, so a handle is never reused and 0 stays free for
// "no texture".
Rml::CompiledGeometryHandle RecordingRenderInterface::CompileGeometry(Rml::Span<const Rml::Vertex> vertices,
                                                                      Rml::Span<const int> indices) {
  ++counts.compiled;
  for (const int index : indices) {
    // Adds one fault per bad index, and the geometry still gets a live handle.
    if (index < 0 || static_cast<std::size_t>(index) >= vertices.size()) faults.push_back("index past the vertices");
  }
  const auto handle = next_++;
  live_geometry.insert(handle);
  vertex_counts_[handle] = vertices.size();
  return handle;
}

void RecordingRenderInterface::RenderGeometry(Rml::CompiledGeometryHandle geometry, Rml::Vector2f translation,
                                              Rml::TextureHandle texture) {
  ++counts.rendered;
  if (!live_geometry.contains(geometry)) faults.push_back("draw of geometry that isn't live");
  // Texture 0 is an untextured draw, not a fault.
  if (texture != 0 && !live_textures.contains(texture)) faults.push_back("draw with a texture that isn't live");
  // The draw is recorded even when it was faulty. A handle that was never compiled is listed with
  // 0 vertices, as the map lookup creates an empty entry.
  draws.push_back({geometry, translation, texture, vertex_counts_[geometry]});
}

void RecordingRenderInterface::ReleaseGeometry(Rml::CompiledGeometryHandle geometry) {
  ++counts.released_geometry;
  if (live_geometry.erase(geometry) == 0) faults.push_back("release of geometry that isn't live");
}

Rml::TextureHandle RecordingRenderInterface::LoadTexture(Rml::Vector2i& dimensions, const Rml::String& source) {
  ++counts.loaded;
  // The source is noted before the lookup, so failed loads are listed too.
  loaded_sources.push_back(source);
  const auto found = pictures.find(source);
  if (found == pictures.end()) return 0;
  dimensions = found->second;
  const auto handle = next_++;
  live_textures.insert(handle);
  texture_sources[handle] = source;
  return handle;
}

Rml::TextureHandle RecordingRenderInterface::GenerateTexture(Rml::Span<const Rml::byte> source,
                                                             Rml::Vector2i dimensions) {
  ++counts.generated;
  // A wrong size is only reported; the texture still becomes live, so its later draws and release
  // don't add further faults.
  if (source.size() != static_cast<std::size_t>(dimensions.x) * static_cast<std::size_t>(dimensions.y) * 4) {
    faults.push_back("generated texture of the wrong size");
  }
  const auto handle = next_++;
  live_textures.insert(handle);
  return handle;
}

void RecordingRenderInterface::ReleaseTexture(Rml::TextureHandle texture) {
  ++counts.released_textures;
  if (live_textures.erase(texture) == 0) faults.push_back("release of a texture that isn't live");
  texture_sources.erase(texture);
}

void RecordingRenderInterface::EnableScissorRegion(bool) { ++counts.scissor_switches; }

void RecordingRenderInterface::SetScissorRegion(Rml::Rectanglei region) {
  ++counts.scissor_regions;
  regions.push_back(region);
}

// Faults survive this, as do the known pictures, so misuse from before a clear still shows at the
// end of a test.
void RecordingRenderInterface::clear() {
  counts = {};
  loaded_sources.clear();
  draws.clear();
  regions.clear();
}

}  // namespace pvr::test
