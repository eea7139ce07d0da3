/// @file renderer.h The interface's render interface: a layer over a base
/// render interface that hands the toolkit the pictures the program makes
/// in memory, under the sources "picture:" and a name.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "rml/base/interfaces.h"

namespace pvr::rmlui {

/// A picture of width x height pixels, four bytes each (red, green, blue,
/// alpha, not premultiplied), rows top to bottom.
struct RgbaPicture {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

/// Passes every call to the base (which must outlive it) except the loading
/// of "picture:" sources, which it makes from its own pictures.
class Renderer final : public Rml::RenderInterface {
 public:
  explicit Renderer(Rml::RenderInterface& base) : base_(base) {}

  Rml::CompiledGeometryHandle CompileGeometry(Rml::Span<const Rml::Vertex> vertices,
                                              Rml::Span<const int> indices) override;
  void RenderGeometry(Rml::CompiledGeometryHandle geometry, Rml::Vector2f translation,
                      Rml::TextureHandle texture) override;
  void ReleaseGeometry(Rml::CompiledGeometryHandle geometry) override;
  /// A "picture:" source gives its picture, premultiplied; an unknown name a
  /// 1 x 1 transparent texture, without a log line. Other sources go to the
  /// base.
  Rml::TextureHandle LoadTexture(Rml::Vector2i& texture_dimensions, const Rml::String& source) override;
  Rml::TextureHandle GenerateTexture(Rml::Span<const Rml::byte> source, Rml::Vector2i source_dimensions) override;
  void ReleaseTexture(Rml::TextureHandle texture) override;
  void EnableScissorRegion(bool enable) override;
  void SetScissorRegion(Rml::Rectanglei region) override;
  void SetTransform(const Rml::Matrix4f* transform) override;

  /// Keeps a picture under a name, replacing one of that name. The caller
  /// checked it (check_picture).
  void keep_picture(std::string name, RgbaPicture picture);

 private:
  Rml::RenderInterface& base_;
  std::map<std::string, RgbaPicture, std::less<>> pictures_;
};

/// A picture must have a positive width and height and four bytes a pixel:
/// else "the picture {} is {} x {} with {} bytes" (the name, the width, the
/// height, the byte count).
std::expected<void, std::string> check_picture(std::string_view name, const RgbaPicture& picture);

/// The source name pages show a picture under.
std::string picture_source(std::string_view name);

}  // namespace pvr::rmlui
