/// @file cpu_render.h A render interface that rasterises on the CPU into an
/// RGBA picture: premultiplied blending, bilinear textures, scissor regions.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "rml/base/interfaces.h"

namespace pvr::test {

/// A picture of RGBA bytes, not premultiplied, rows top down.
struct RgbaPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

class CpuRenderInterface : public Rml::RenderInterface {
 public:
  /// A frame of the size, cleared to an opaque colour.
  CpuRenderInterface(int width, int height, Rml::Colourb clear = {0, 0, 0, 255});

  Rml::CompiledGeometryHandle CompileGeometry(Rml::Span<const Rml::Vertex> vertices,
                                              Rml::Span<const int> indices) override;
  void RenderGeometry(Rml::CompiledGeometryHandle geometry, Rml::Vector2f translation,
                      Rml::TextureHandle texture) override;
  void ReleaseGeometry(Rml::CompiledGeometryHandle geometry) override;
  /// "picture:NAME" sources come from pictures; others from the loader.
  Rml::TextureHandle LoadTexture(Rml::Vector2i& dimensions, const Rml::String& source) override;
  Rml::TextureHandle GenerateTexture(Rml::Span<const Rml::byte> source, Rml::Vector2i dimensions) override;
  void ReleaseTexture(Rml::TextureHandle texture) override;
  void EnableScissorRegion(bool enable) override;
  void SetScissorRegion(Rml::Rectanglei region) override;

  std::map<std::string, RgbaPicture> pictures;
  /// Reads file sources; none gives no texture.
  std::function<std::optional<RgbaPicture>(const std::string& source)> loader;

  void clear(Rml::Colourb colour = {0, 0, 0, 255});
  /// The frame as RGBA bytes.
  RgbaPicture frame() const;

 private:
  struct Texture {
    int width;
    int height;
    std::vector<float> rgba;  // premultiplied, 0 to 1
  };
  struct Geometry {
    std::vector<Rml::Vertex> vertices;
    std::vector<int> indices;
  };
  Rml::TextureHandle add_texture(const std::uint8_t* premultiplied, int width, int height);
  void triangle(const Rml::Vertex& a, const Rml::Vertex& b, const Rml::Vertex& c, Rml::Vector2f t,
                const Texture* texture);

  int width_;
  int height_;
  std::vector<float> frame_;  // premultiplied RGBA, 0 to 1
  bool scissor_ = false;
  Rml::Rectanglei region_;
  std::uintptr_t next_ = 1;
  std::map<std::uintptr_t, Geometry> geometry_;
  std::map<std::uintptr_t, Texture> textures_;
};

/// Writes an RGBA picture as a PNG file (colour type 6); false when it can't.
bool write_png(const std::string& path, const RgbaPicture& picture);

}  // namespace pvr::test
