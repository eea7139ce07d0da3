/// @file cpu_render.cpp Triangles on the CPU and the PNG writer.
#include "rml/support/cpu_render.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>

#include <zlib.h>

#include "assets/maps/files/png_writer.h"

namespace pvr::test {

namespace {

// Rasterises indexed triangles in software into a float RGBA frame and encodes pictures as PNG.
// Compiled geometry and textures are kept in maps under handles drawn from one counter; a draw
// looks both up, walks the indices three at a time and blends each covered pixel into the frame in
// submission order, so later draws lie over earlier ones. Colours stay premultiplied from upload
// to blending, and only reading the frame back divides the alpha out again. Zero is never handed
// out as a handle, so it can stand for "no texture".
struct Sample {
  float r, g, b, a;
};

// Texel centres lie at half positions, hence the 0.5 taken off. With width 4, u = 0.5 gives x =
// 1.5, an even mix of texels 1 and 2, while u = 0.125 gives x = 0, texel 0 alone.
Sample sample(const std::vector<float>& rgba, int width, int height, float u, float v) {
  // Bilinear, clamped at the edges.
  const float x = u * static_cast<float>(width) - 0.5f;
  const float y = v * static_cast<float>(height) - 0.5f;
  // Floor, not a plain cast, because x can be negative: u = 0 gives -0.5, which must become -1
  // with a fraction of 0.5. A cast would give 0 and a fraction of -0.5, extrapolating instead of
  // mixing.
  const int x0 = static_cast<int>(std::floor(x));
  const int y0 = static_cast<int>(std::floor(y));
  const float fx = x - static_cast<float>(x0);
  const float fy = y - static_cast<float>(y0);
  const auto at = [&](int px, int py) {
    px = std::clamp(px, 0, width - 1);
    py = std::clamp(py, 0, height - 1);
    const float* p = &rgba[static_cast<std::size_t>((py * width + px) * 4)];
    return Sample{p[0], p[1], p[2], p[3]};
  };
  const Sample s00 = at(x0, y0), s10 = at(x0 + 1, y0), s01 = at(x0, y0 + 1), s11 = at(x0 + 1, y0 + 1);
  const auto mix = [&](float a, float b, float c, float d) {
    return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
  };
  return {mix(s00.r, s10.r, s01.r, s11.r), mix(s00.g, s10.g, s01.g, s11.g), mix(s00.b, s10.b, s01.b, s11.b),
          mix(s00.a, s10.a, s01.a, s11.a)};
}

// PNG stores its integers most significant byte first, whatever the host's order: 300 is appended
// as 00 00 01 2C.
void put_be32(std::vector<std::byte>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::byte>((v >> shift) & 0xFF));
}

}  // namespace

CpuRenderInterface::CpuRenderInterface(int width, int height, Rml::Colourb clear_colour)
    : width_(width), height_(height), frame_(static_cast<std::size_t>(width * height * 4)) {
  clear(clear_colour);
}

// Overwrites the frame instead of blending, so a translucent colour leaves a translucent frame.
// The colour comes in straight and is premultiplied here to match what the blending expects.
void CpuRenderInterface::clear(Rml::Colourb colour) {
  const auto c = colour.ToPremultiplied();
  for (std::size_t i = 0; i < frame_.size(); i += 4) {
    frame_[i] = c.red / 255.0f;
    frame_[i + 1] = c.green / 255.0f;
    frame_[i + 2] = c.blue / 255.0f;
    frame_[i + 3] = c.alpha / 255.0f;
  }
}

// Copies both spans, so the caller's arrays needn't outlive the call.
Rml::CompiledGeometryHandle CpuRenderInterface::CompileGeometry(Rml::Span<const Rml::Vertex> vertices,
                                                                Rml::Span<const int> indices) {
  const auto handle = next_++;
  geometry_[handle] = {{vertices.begin(), vertices.end()}, {indices.begin(), indices.end()}};
  return handle;
}

// An unknown geometry handle draws nothing, while an unknown texture handle, 0 included, draws
// with the vertex colours alone.
void CpuRenderInterface::RenderGeometry(Rml::CompiledGeometryHandle handle, Rml::Vector2f translation,
                                        Rml::TextureHandle texture_handle) {
  const auto found = geometry_.find(handle);
  if (found == geometry_.end()) return;
  const Texture* texture = nullptr;
  if (const auto t = textures_.find(texture_handle); t != textures_.end()) texture = &t->second;
  const auto& g = found->second;
  // Testing i + 2 against the size keeps the unsigned arithmetic from wrapping on an empty list
  // and ignores an incomplete last triangle: 7 indices draw two triangles.
  for (std::size_t i = 0; i + 2 < g.indices.size(); i += 3) {
    const auto vertex = [&](std::size_t k) -> const Rml::Vertex& {
      return g.vertices[static_cast<std::size_t>(g.indices[i + k])];
    };
    triangle(vertex(0), vertex(1), vertex(2), translation, texture);
  }
}

// Tests every pixel centre in the clipped bounding box against the three edges, then uses the same
// edge values as interpolation weights.
void CpuRenderInterface::triangle(const Rml::Vertex& a, const Rml::Vertex& b, const Rml::Vertex& c, Rml::Vector2f t,
                                  const Texture* texture) {
  std::array<Rml::Vector2f, 3> p{a.position + t, b.position + t, c.position + t};
  std::array<const Rml::Vertex*, 3> v{&a, &b, &c};
  const auto cross = [](Rml::Vector2f o, Rml::Vector2f e, Rml::Vector2f q) {
    return (e.x - o.x) * (q.y - o.y) - (e.y - o.y) * (q.x - o.x);
  };
  float area = cross(p[0], p[1], p[2]);
  // A triangle without area covers nothing, and the weights below divide by the area.
  if (area == 0.0f) return;
  // Both windings are drawn. Swapping two corners makes the area positive, which the inside test
  // and the edge rule rely on; the vertex pointers must swap along with the positions or colours
  // and texture coordinates would go to the wrong corners.
  if (area < 0.0f) {
    std::swap(p[1], p[2]);
    std::swap(v[1], v[2]);
    area = -area;
  }
  // The box is half open: a triangle from x = 2.3 to 5.2 gives 2 and 6, so columns 2 to 5 are
  // tested. Clamping to the frame below keeps the pixel index in range, and a box that ends up
  // empty simply runs no loop.
  int x0 = static_cast<int>(std::floor(std::min({p[0].x, p[1].x, p[2].x})));
  int y0 = static_cast<int>(std::floor(std::min({p[0].y, p[1].y, p[2].y})));
  int x1 = static_cast<int>(std::ceil(std::max({p[0].x, p[1].x, p[2].x})));
  int y1 = static_cast<int>(std::ceil(std::max({p[0].y, p[1].y, p[2].y})));
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, width_);
  y1 = std::min(y1, height_);
  // The scissor can only shrink the box already clamped to the frame, so a region reaching outside
  // the frame does no harm to the indexing.
  if (scissor_) {
    x0 = std::max(x0, region_.Left());
    y0 = std::max(y0, region_.Top());
    x1 = std::min(x1, region_.Right());
    y1 = std::min(y1, region_.Bottom());
  }
  // Top-left rule: a pixel centre exactly on an edge belongs to the
  // triangle only for top and left edges, so shared edges draw once.
  const auto owns = [&](int i) {
    const Rml::Vector2f e = p[static_cast<std::size_t>((i + 1) % 3)] - p[static_cast<std::size_t>(i)];
    return (e.y == 0.0f && e.x > 0.0f) || e.y < 0.0f;
  };
  // Ordered like the weights below: entry k is the edge opposite corner k, so entry 0 is the edge
  // from corner 1 to corner 2.
  const std::array<bool, 3> own{owns(1), owns(2), owns(0)};
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const Rml::Vector2f q{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
      // Each value is twice the area of the triangle formed by the pixel centre and one edge,
      // positive on the inner side. The three add up to the whole area, so dividing by it gives
      // weights that sum to 1.
      const std::array<float, 3> w{cross(p[1], p[2], q), cross(p[2], p[0], q), cross(p[0], p[1], q)};
      bool inside = true;
      for (std::size_t k = 0; k < 3; ++k) inside = inside && (w[k] > 0.0f || (w[k] == 0.0f && own[k]));
      if (!inside) continue;
      const float l0 = w[0] / area, l1 = w[1] / area, l2 = w[2] / area;
      const auto channel = [&](auto field) {
        return (l0 * static_cast<float>(v[0]->colour.*field) + l1 * static_cast<float>(v[1]->colour.*field) +
                l2 * static_cast<float>(v[2]->colour.*field)) /
               255.0f;
      };
      Sample s{channel(&Rml::ColourbPremultiplied::red), channel(&Rml::ColourbPremultiplied::green),
               channel(&Rml::ColourbPremultiplied::blue), channel(&Rml::ColourbPremultiplied::alpha)};
      // The texture multiplies the vertex colour. Both are premultiplied, and so is their product,
      // which can go straight into the blend.
      if (texture != nullptr) {
        const float u = l0 * v[0]->tex_coord.x + l1 * v[1]->tex_coord.x + l2 * v[2]->tex_coord.x;
        const float tv = l0 * v[0]->tex_coord.y + l1 * v[1]->tex_coord.y + l2 * v[2]->tex_coord.y;
        const Sample t = sample(texture->rgba, texture->width, texture->height, u, tv);
        s = {s.r * t.r, s.g * t.g, s.b * t.b, s.a * t.a};
      }
      float* d = &frame_[static_cast<std::size_t>((y * width_ + x) * 4)];
      // Source-over for premultiplied colours: the source is added unscaled and the frame is
      // dimmed by what the source covers. Red (0.5, 0, 0, 0.5) over opaque white gives (1, 0.5,
      // 0.5, 1).
      d[0] = s.r + d[0] * (1.0f - s.a);
      d[1] = s.g + d[1] * (1.0f - s.a);
      d[2] = s.b + d[2] * (1.0f - s.a);
      d[3] = s.a + d[3] * (1.0f - s.a);
    }
  }
}

void CpuRenderInterface::ReleaseGeometry(Rml::CompiledGeometryHandle geometry) { geometry_.erase(geometry); }

Rml::TextureHandle CpuRenderInterface::add_texture(const std::uint8_t* premultiplied, int width, int height) {
  Texture texture{width, height, std::vector<float>(static_cast<std::size_t>(width * height * 4))};
  for (std::size_t i = 0; i < texture.rgba.size(); ++i) texture.rgba[i] = premultiplied[i] / 255.0f;
  const auto handle = next_++;
  textures_[handle] = std::move(texture);
  return handle;
}

// A "picture:" name that isn't known fails without trying the loader. On failure the result is 0
// and the dimensions are left untouched.
Rml::TextureHandle CpuRenderInterface::LoadTexture(Rml::Vector2i& dimensions, const Rml::String& source) {
  std::optional<RgbaPicture> picture;
  if (source.starts_with("picture:")) {
    const auto found = pictures.find(source.substr(8));
    if (found != pictures.end()) picture = found->second;
  } else if (loader) {
    picture = loader(source);
  }
  // The pixel count must match the size exactly, because the upload reads width * height * 4 bytes
  // from a bare pointer.
  if (!picture || picture->width <= 0 || picture->height <= 0 ||
      picture->pixels.size() != static_cast<std::size_t>(picture->width * picture->height * 4)) {
    return 0;
  }
  std::vector<std::uint8_t> premultiplied(picture->pixels);
  for (std::size_t i = 0; i < premultiplied.size(); i += 4) {
    for (std::size_t k = 0; k < 3; ++k) {
      // Whole-number division rounds down: 200 at alpha 128 becomes 100. Alpha itself is left as
      // it is, since the loop covers only the first three channels.
      premultiplied[i + k] = static_cast<std::uint8_t>(premultiplied[i + k] * premultiplied[i + 3] / 255);
    }
  }
  dimensions = {picture->width, picture->height};
  return add_texture(premultiplied.data(), picture->width, picture->height);
}

// Takes the bytes as already premultiplied, unlike LoadTexture, which converts them first.
Rml::TextureHandle CpuRenderInterface::GenerateTexture(Rml::Span<const Rml::byte> source, Rml::Vector2i dimensions) {
  if (source.size() != static_cast<std::size_t>(dimensions.x * dimensions.y * 4)) return 0;
  return add_texture(source.data(), dimensions.x, dimensions.y);
}

void CpuRenderInterface::ReleaseTexture(Rml::TextureHandle texture) { textures_.erase(texture); }

void CpuRenderInterface::EnableScissorRegion(bool enable) {
  scissor_ = enable;
  // Resetting the region means that enabling the scissor again without setting a new one clips to
  // the whole frame, not to the last region.
  if (!enable) region_ = {{0, 0}, {width_, height_}};
}

void CpuRenderInterface::SetScissorRegion(Rml::Rectanglei region) { region_ = region; }

RgbaPicture CpuRenderInterface::frame() const {
  RgbaPicture picture{width_, height_, std::vector<std::uint8_t>(frame_.size())};
  for (std::size_t i = 0; i < frame_.size(); i += 4) {
    const float a = frame_[i + 3];
    for (std::size_t k = 0; k < 4; ++k) {
      // Divides the colour by alpha to undo the premultiplication; a fully transparent pixel gives
      // zeros instead of a division by zero. Red 0.25 at alpha 0.5 becomes 0.5 and is stored as
      // 128.
      const float value = k == 3 ? a : (a > 0.0f ? frame_[i + k] / a : 0.0f);
      picture.pixels[i + k] = static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
    }
  }
  return picture;
}

bool write_png(const std::string& path, const RgbaPicture& picture) {
  std::vector<std::byte> rows;
  const std::size_t stride = static_cast<std::size_t>(picture.width) * 4;
  for (int y = 0; y < picture.height; ++y) {
    // Each PNG row starts with a filter byte; 0 means the row's bytes follow unfiltered.
    rows.push_back(std::byte{0});
    const auto* row = reinterpret_cast<const std::byte*>(picture.pixels.data() + static_cast<std::size_t>(y) * stride);
    rows.insert(rows.end(), row, row + stride);
  }
  // compressBound gives the largest size the packed data can take. compress2 replaces it with the
  // size really used, and the buffer is cut to that before it goes into the chunks.
  uLongf packed_size = compressBound(static_cast<uLong>(rows.size()));
  std::vector<std::byte> packed(packed_size);
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size, reinterpret_cast<const Bytef*>(rows.data()),
                static_cast<uLong>(rows.size()), 9) != Z_OK) {
    return false;
  }
  packed.resize(packed_size);
  std::vector<std::byte> file{std::byte{0x89}, std::byte{'P'}, std::byte{'N'}, std::byte{'G'},
                              std::byte{0x0D}, std::byte{0x0A}, std::byte{0x1A}, std::byte{0x0A}};
  std::vector<std::byte> header;
  put_be32(header, static_cast<std::uint32_t>(picture.width));
  put_be32(header, static_cast<std::uint32_t>(picture.height));
  // After width and height come 8 bits per channel, colour type 6 (RGBA), then the standard
  // compression and filter methods and no interlacing, which makes the 13 bytes of the header
  // chunk.
  header.insert(header.end(), {std::byte{8}, std::byte{6}, std::byte{0}, std::byte{0}, std::byte{0}});
  pvr::assets::append_png_chunk(file, "IHDR", header);
  pvr::assets::append_idat_chunks(file, packed);
  pvr::assets::append_png_chunk(file, "IEND", {});
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  return static_cast<bool>(out);
}

}  // namespace pvr::test
