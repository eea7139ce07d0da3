/// @file recording_render.h A render interface that draws nothing and
/// records what the toolkit asks of it, for headless tests and benchmarks.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "rml/base/interfaces.h"

namespace pvr::test {

class RecordingRenderInterface : public Rml::RenderInterface {
 public:
  struct Counts {
    int compiled = 0;
    int rendered = 0;
    int released_geometry = 0;
    int loaded = 0;
    int generated = 0;
    int released_textures = 0;
    int scissor_switches = 0;
    int scissor_regions = 0;
  };
  struct Draw {
    Rml::CompiledGeometryHandle geometry;
    Rml::Vector2f translation;
    Rml::TextureHandle texture;
    std::size_t vertices;
  };

  Rml::CompiledGeometryHandle CompileGeometry(Rml::Span<const Rml::Vertex> vertices,
                                              Rml::Span<const int> indices) override;
  void RenderGeometry(Rml::CompiledGeometryHandle geometry, Rml::Vector2f translation,
                      Rml::TextureHandle texture) override;
  void ReleaseGeometry(Rml::CompiledGeometryHandle geometry) override;
  Rml::TextureHandle LoadTexture(Rml::Vector2i& dimensions, const Rml::String& source) override;
  Rml::TextureHandle GenerateTexture(Rml::Span<const Rml::byte> source, Rml::Vector2i dimensions) override;
  void ReleaseTexture(Rml::TextureHandle texture) override;
  void EnableScissorRegion(bool enable) override;
  void SetScissorRegion(Rml::Rectanglei region) override;

  /// Sources LoadTexture knows, with their sizes; others don't load.
  std::map<std::string, Rml::Vector2i> pictures;

  Counts counts;
  std::vector<std::string> loaded_sources;
  std::vector<Draw> draws;  ///< since the last clear()
  std::vector<Rml::Rectanglei> regions;
  /// Misuse seen: a draw or release of geometry or a texture that isn't live.
  std::vector<std::string> faults;
  std::set<Rml::CompiledGeometryHandle> live_geometry;
  std::set<Rml::TextureHandle> live_textures;
  std::map<Rml::TextureHandle, std::string> texture_sources;

  /// Forgets the counts and draws (not what is live).
  void clear();

 private:
  std::uintptr_t next_ = 1;
  std::map<Rml::CompiledGeometryHandle, std::size_t> vertex_counts_;
};

}  // namespace pvr::test
