/// @file renderer.cpp The render layer that adds in-memory pictures.
#include "rmlui/renderer.h"

#include <fmt/format.h>

namespace pvr::rmlui {

namespace {

// Shared by LoadTexture and picture_source, so the sources that one writes are those the other
// recognises.
constexpr std::string_view kPicturePrefix = "picture:";

}  // namespace

Rml::CompiledGeometryHandle Renderer::CompileGeometry(Rml::Span<const Rml::Vertex> vertices,
                                                      Rml::Span<const int> indices) {
  // Handles pass through unchanged here and in the other forwarding calls, so they are the base
  // renderer's own and must go back to it for release.
  return base_.CompileGeometry(vertices, indices);
}

void Renderer::RenderGeometry(Rml::CompiledGeometryHandle geometry, Rml::Vector2f translation,
                              Rml::TextureHandle texture) {
  base_.RenderGeometry(geometry, translation, texture);
}

void Renderer::ReleaseGeometry(Rml::CompiledGeometryHandle geometry) { base_.ReleaseGeometry(geometry); }

Rml::TextureHandle Renderer::LoadTexture(Rml::Vector2i& texture_dimensions, const Rml::String& source) {
  if (!source.starts_with(kPicturePrefix)) return base_.LoadTexture(texture_dimensions, source);
  // The rest of the source is the name: "picture:map" looks up "map".
  const auto found = pictures_.find(std::string_view(source).substr(kPicturePrefix.size()));
  if (found == pictures_.end()) {
    // A page may show a picture before the program made it: it draws nothing.
    static constexpr Rml::byte kClear[4] = {0, 0, 0, 0};
    // One transparent pixel gives the toolkit a valid texture, where a null handle would count as
    // a failed load.
    texture_dimensions = {1, 1};
    return base_.GenerateTexture(Rml::Span<const Rml::byte>(kClear, 4), texture_dimensions);
  }
  const RgbaPicture& picture = found->second;
  std::vector<Rml::byte> premultiplied(picture.pixels.size());
  // The toolkit wants colours already multiplied by alpha: 200 at alpha 128 becomes 200 * 128 /
  // 255 = 100, rounded down. The bound i + 3 keeps the reads inside the buffer and copes with an
  // empty one.
  for (std::size_t i = 0; i + 3 < picture.pixels.size(); i += 4) {
    const unsigned alpha = picture.pixels[i + 3];
    for (std::size_t c = 0; c < 3; ++c) premultiplied[i + c] = static_cast<Rml::byte>(picture.pixels[i + c] * alpha / 255);
    premultiplied[i + 3] = static_cast<Rml::byte>(alpha);
  }
  texture_dimensions = {picture.width, picture.height};
  // The pixels handed over are a copy; the kept picture stays unmultiplied, so a later load starts
  // from the same values.
  return base_.GenerateTexture(premultiplied, texture_dimensions);
}

Rml::TextureHandle Renderer::GenerateTexture(Rml::Span<const Rml::byte> source, Rml::Vector2i source_dimensions) {
  return base_.GenerateTexture(source, source_dimensions);
}

void Renderer::ReleaseTexture(Rml::TextureHandle texture) { base_.ReleaseTexture(texture); }
void Renderer::EnableScissorRegion(bool enable) { base_.EnableScissorRegion(enable); }
void Renderer::SetScissorRegion(Rml::Rectanglei region) { base_.SetScissorRegion(region); }
void Renderer::SetTransform(const Rml::Matrix4f* transform) { base_.SetTransform(transform); }

void Renderer::keep_picture(std::string name, RgbaPicture picture) {
  // A picture of the same name is replaced in the store alone; a texture already generated from
  // the older one isn't touched here.
  pictures_.insert_or_assign(std::move(name), std::move(picture));
}

std::expected<void, std::string> check_picture(std::string_view name, const RgbaPicture& picture) {
  // The signs are tested before the casts, which would turn a negative size into a huge one. The
  // product is taken in 64 bits, as 65536 x 65536 x 4 doesn't fit in 32. A 2 x 3 picture needs
  // exactly 24 bytes.
  const bool sized = picture.width > 0 && picture.height > 0 &&
                     static_cast<std::uint64_t>(picture.width) * static_cast<std::uint64_t>(picture.height) * 4 ==
                         picture.pixels.size();
  if (sized) return {};
  return std::unexpected(fmt::format("the picture {} is {} x {} with {} bytes", name, picture.width, picture.height,
                                     picture.pixels.size()));
}

std::string picture_source(std::string_view name) { return fmt::format("{}{}", kPicturePrefix, name); }

}  // namespace pvr::rmlui
