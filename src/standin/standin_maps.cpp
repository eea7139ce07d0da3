/// @file standin_maps.cpp The stand-in library maps' pictures.
#include "standin/standin_maps.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "assets/pictures/pictures.h"
#include "assets/schemes/builtin_schemes.h"
#include "standin/img_writer.h"
#include "standin/lz_writer.h"

namespace pvr::standin {
namespace {

using assets::Rgb;

constexpr int kW = kLibraryMapWidth;
constexpr int kH = kLibraryMapHeight;

/// A small hash of a map's name and a salt: the same numbers on every
/// machine.
std::uint32_t mix(std::uint32_t h, std::uint32_t salt) {
  h = (h ^ salt) * 2654435761u;
  h ^= h >> 15;
  h *= 2246822519u;
  return h ^ (h >> 13);
}

std::uint32_t name_hash(std::string_view name) {
  std::uint32_t h = 2166136261u;
  for (const char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

/// A number in [low, high] drawn from the map's hash.
double pick(std::uint32_t hash, std::uint32_t salt, double low, double high) {
  return low + (high - low) * (mix(hash, salt) % 1000) / 999.0;
}

/// The land's colours, by colour number: 1 to 3 the body, 4 the pattern's
/// dark lines, 5 and 6 the surface (under and on top).
struct MapColours {
  std::array<Rgb, 6> colours;
};

constexpr std::array<MapColours, 8> kLooks{{
    {{{{140, 95, 55}, {120, 80, 45}, {155, 110, 65}, {80, 55, 30}, {40, 130, 40}, {90, 200, 70}}}},     // earth
    {{{{130, 130, 140}, {110, 110, 122}, {150, 150, 160}, {70, 70, 80}, {90, 110, 70}, {150, 170, 110}}}},  // stone
    {{{{210, 180, 120}, {190, 160, 100}, {225, 200, 140}, {150, 120, 70}, {200, 150, 60}, {240, 220, 150}}}},  // sand
    {{{{170, 200, 230}, {150, 185, 220}, {195, 220, 245}, {100, 130, 170}, {220, 235, 250}, {250, 252, 255}}}},  // ice
    {{{{230, 120, 170}, {200, 90, 150}, {245, 160, 200}, {140, 50, 100}, {250, 230, 120}, {255, 250, 200}}}},  // sweets
    {{{{100, 115, 130}, {80, 95, 110}, {125, 140, 155}, {50, 60, 70}, {200, 140, 40}, {250, 200, 80}}}},  // metal
    {{{{70, 110, 60}, {55, 90, 50}, {90, 130, 70}, {35, 60, 30}, {30, 160, 60}, {120, 230, 90}}}},  // jungle
    {{{{110, 60, 55}, {90, 50, 50}, {130, 75, 65}, {50, 25, 25}, {220, 90, 20}, {255, 180, 60}}}},  // embers
}};

enum class Shape : std::uint8_t { hills, islands, mesas, peaks, ledges, valley };
constexpr std::size_t kShapes = 6;
enum class Pattern : std::uint8_t { stripes, slants, bricks, layers, checks };
constexpr std::size_t kPatterns = 5;

/// Land (1) and sky (0), row by row.
class LandMask {
 public:
  LandMask() : cells_(std::size_t{kW} * kH, 0) {}
  void set(int x, int y, std::uint8_t v) {
    if (x >= 0 && y >= 0 && x < kW && y < kH) cells_[std::size_t(y) * kW + x] = v;
  }
  std::uint8_t at(int x, int y) const { return cells_[std::size_t(y) * kW + x]; }
  /// Land in column x from row `top` down to the bottom.
  void column_from(int x, double top) {
    for (int y = std::max(0, static_cast<int>(std::lround(top))); y < kH; ++y) cells_[std::size_t(y) * kW + x] = 1;
  }
  /// The same land mirrored left to right.
  void mirror() {
    for (int y = 0; y < kH; ++y) std::reverse(cells_.begin() + std::ptrdiff_t(y) * kW, cells_.begin() + std::ptrdiff_t(y + 1) * kW);
  }
  void span(int x, int y0, int y1, std::uint8_t v) {
    for (int y = std::max(0, y0); y < std::min(kH, y1); ++y) cells_[std::size_t(y) * kW + x] = v;
  }
  /// A rectangle with round ends (a ledge), x1 and y1 exclusive.
  void ledge(int x0, int y0, int x1, int y1) {
    const double r = (y1 - y0) / 2.0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const double dy = y + 0.5 - (y0 + r);
        const double dx = x + 0.5 < x0 + r ? x + 0.5 - (x0 + r) : x + 0.5 > x1 - r ? x + 0.5 - (x1 - r) : 0;
        if (dx * dx + dy * dy <= r * r) set(x, y, 1);
      }
  }
  /// An ellipse, kept inside the columns x0 to x1 (exclusive).
  void ellipse(double cx, double cy, double rx, double ry, std::uint8_t v, int x0 = 0, int x1 = kW) {
    for (int y = static_cast<int>(cy - ry); y <= static_cast<int>(cy + ry) + 1; ++y)
      for (int x = std::max(x0, static_cast<int>(cx - rx)); x <= std::min(x1 - 1, static_cast<int>(cx + rx) + 1); ++x) {
        const double u = (x + 0.5 - cx) / rx, w = (y + 0.5 - cy) / ry;
        if (u * u + w * w <= 1) set(x, y, v);
      }
  }

 private:
  std::vector<std::uint8_t> cells_;
};

/// A map's name in letters of the face, at the largest size of 10-pixel
/// steps down that fits its width: the glyphs and the baseline's drop
/// below the line's centre.
struct NameLetters {
  RenderedLine line;
  int baseline = 0;
};

NameLetters fit_name(TypeFace& face, std::string_view name, int pixels, int max_width) {
  for (;; pixels -= 10) {
    face.set_pixel_size(pixels);
    RenderedLine line = render_line(face, name);
    if (line.width > max_width && pixels > 40) continue;
    return {std::move(line), (face.ascent() - face.descent()) / 2 - face.descent() / 2};
  }
}

/// The letters as land, the line centred on (centre_x, centre_y).
void write_name(LandMask& mask, const NameLetters& letters, int centre_x, int centre_y) {
  int pen = centre_x - letters.line.width / 2;
  const int baseline = centre_y + letters.baseline;
  for (const RenderedGlyph& g : letters.line.glyphs) {
    for (int y = 0; y < g.height; ++y)
      for (int x = 0; x < g.width; ++x)
        if (g.grey[std::size_t(y) * g.width + x] >= 128) mask.set(pen + g.left + x, baseline - g.top + y, 1);
    pen += g.advance;
  }
}

/// The ground of an island map: land under open sky, of the shape.
void draw_ground(LandMask& mask, Shape shape, std::uint32_t h) {
  switch (shape) {
    case Shape::hills: {
      const double a1 = pick(h, 1, 50, 90), a2 = pick(h, 2, 20, 40), f1 = pick(h, 3, 1 / 190.0, 1 / 120.0),
                   f2 = pick(h, 4, 1 / 60.0, 1 / 40.0), p1 = pick(h, 5, 0, 6.28), p2 = pick(h, 6, 0, 6.28);
      for (int x = 0; x < kW; ++x) mask.column_from(x, 460 + a1 * std::sin(x * f1 + p1) + a2 * std::sin(x * f2 + p2));
      break;
    }
    case Shape::islands: {
      const int count = 3 + static_cast<int>(mix(h, 7) % 3);
      for (int k = 0; k < count; ++k) {
        const double half = kW / count * 0.36;
        const double centre = (k + 0.5) * kW / count + pick(h, 10 + k, -0.08, 0.08) * kW / count;
        const double top = pick(h, 20 + k, 380, 520);
        for (int x = static_cast<int>(centre - half); x <= static_cast<int>(centre + half); ++x) {
          if (x < 0 || x >= kW) continue;
          const double u = (x - centre) / half;
          mask.column_from(x, top + (kH - top) * u * u * u * u);
        }
      }
      break;
    }
    case Shape::mesas: {
      static constexpr int kTops[] = {320, 380, 440, 500, 560};
      int x = 0;
      for (std::uint32_t k = 0; x < kW; ++k) {
        const int width = 150 + static_cast<int>(mix(h, 30 + k) % 170);
        const bool gap = k % 3 == 2;
        const int top = kTops[mix(h, 60 + k) % std::size(kTops)];
        for (int c = x; c < std::min(kW, x + (gap ? width / 3 : width)); ++c)
          if (!gap) mask.column_from(c, top);
        x += gap ? width / 3 : width;
      }
      break;
    }
    case Shape::peaks: {
      for (int x = 0; x < kW; ++x) {
        double top = 600 + 20 * std::sin(x / 90.0);
        const int peaks = 2 + static_cast<int>(mix(h, 39) % 3);
        for (int k = 0; k < peaks; ++k) {
          const double at = (2 * k + 1) * kW / (2.0 * peaks) + pick(h, 40 + k, -100, 100);
          const double peak = pick(h, 45 + k, 330, 430), slope = pick(h, 50 + k, 0.8, 1.3);
          top = std::min(top, peak + std::abs(x - at) * slope);
        }
        mask.column_from(x, top);
      }
      break;
    }
    case Shape::ledges: {
      for (int x = 0; x < kW; ++x) mask.column_from(x, 610 + 18 * std::sin(x / 70.0 + pick(h, 8, 0, 6.28)));
      const int kRows[] = {static_cast<int>(pick(h, 15, 470, 530)), static_cast<int>(pick(h, 16, 360, 420))};
      for (std::size_t row = 0; row < std::size(kRows); ++row) {
        const int count = 4 + static_cast<int>(mix(h, 70 + row) % 2);
        for (int k = 0; k < count; ++k) {
          const double slot = static_cast<double>(kW) / count;
          const int width = 190 + static_cast<int>(mix(h, 80 + row * 8 + k) % 110);
          const int x0 = static_cast<int>(slot * k + (row == 1 ? slot / 2 : 0) + (slot - width) / 2) % kW;
          mask.ledge(x0, kRows[row], x0 + width, kRows[row] + 36);
        }
      }
      break;
    }
    case Shape::valley: {
      const double depth = pick(h, 11, 220, 320), floor_at = pick(h, 12, 560, 640);
      for (int x = 0; x < kW; ++x) {
        const double u = (x - kW / 2.0) / (kW / 2.0);
        mask.column_from(x, floor_at - depth * u * u);
      }
      // An arch over the valley's floor.
      const double cx = kW / 2.0 + pick(h, 9, -260, 260), cy = floor_at + 20, outer = pick(h, 13, 230, 340),
                   inner = outer - pick(h, 14, 36, 56);
      for (int x = static_cast<int>(cx - outer); x <= static_cast<int>(cx + outer); ++x)
        for (int y = static_cast<int>(cy - outer); y < static_cast<int>(cy); ++y) {
          const double dx = x + 0.5 - cx, dy = y + 0.5 - cy, d = std::sqrt(dx * dx + dy * dy);
          if (d >= inner && d <= outer) mask.set(x, y, 1);
        }
      break;
    }
  }
}

/// The width of a cavern's side walls.
constexpr int kWall = 40;

/// A cavern: land all round, a winding cave with a few chambers carved out.
void draw_cavern(LandMask& mask, std::uint32_t h) {
  for (int x = 0; x < kW; ++x) mask.span(x, 0, kH, 1);
  const double f1 = pick(h, 1, 1 / 200.0, 1 / 130.0), f2 = pick(h, 2, 1 / 150.0, 1 / 90.0), p1 = pick(h, 3, 0, 6.28),
               p2 = pick(h, 4, 0, 6.28);
  for (int x = kWall; x < kW - kWall; ++x) {
    const double roof = 130 + 55 * std::sin(x * f1 + p1);
    const double floor = 575 + 45 * std::sin(x * f2 + p2);
    mask.span(x, static_cast<int>(roof), static_cast<int>(floor), 0);
  }
  for (int k = 0; k < 3; ++k)
    mask.ellipse((2 * k + 1) * kW / 6.0 + pick(h, 10 + k, -80, 80), pick(h, 15 + k, 260, 420), pick(h, 20 + k, 120, 190),
                 pick(h, 25 + k, 110, 160), 0, kWall, kW - kWall);
  // Pillars from the floor to the roof, each with a gap to pass.
  for (int k = 1; k < 3; ++k) {
    const int at = k * kW / 3 + static_cast<int>(pick(h, 30 + k, -60, 60));
    for (int x = at - 22; x < at + 22; ++x) {
      mask.span(x, 0, 250, 1);
      mask.span(x, 470, kH, 1);
    }
  }
}

/// The pattern's colour number (1 to 4) of a land pixel.
std::uint8_t pattern_at(Pattern pattern, int x, int y) {
  switch (pattern) {
    case Pattern::stripes:
      return static_cast<std::uint8_t>(x % 40 < 4 ? 4 : 1 + (x / 40) % 3);
    case Pattern::slants:
      return static_cast<std::uint8_t>((x + y) % 48 < 5 ? 4 : 1 + ((x + y) / 48) % 3);
    case Pattern::bricks: {
      const int course = y / 28;
      const int along = x + (course % 2) * 32;
      if (y % 28 < 4 || along % 64 < 4) return 4;
      return static_cast<std::uint8_t>(1 + (along / 64 + course) % 3);
    }
    case Pattern::layers:
      return static_cast<std::uint8_t>((y + (x / 96) % 2 * 6) % 30 < 3 ? 4 : 1 + ((y + (x / 96) % 2 * 6) / 30) % 3);
    case Pattern::checks:
      return static_cast<std::uint8_t>(x % 48 < 3 || y % 48 < 3 ? 4 : 1 + (x / 48 + y / 48) % 2 * 2);
  }
  return 1;
}

/// The land's colours: the pattern inside, the surface in its two colours
/// on the first rows under the sky.
std::vector<std::uint8_t> coloured(const LandMask& mask, Pattern pattern) {
  std::vector<std::uint8_t> values(std::size_t{kW} * kH, 0);
  std::vector<int> depth(kW, 0);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      if (mask.at(x, y) == 0) {
        depth[static_cast<std::size_t>(x)] = 0;
        continue;
      }
      const int d = depth[static_cast<std::size_t>(x)]++;
      values[std::size_t(y) * kW + x] = d < 4 ? 6 : d < 7 ? 5 : pattern_at(pattern, x, y);
    }
  }
  return values;
}

/// An 8-bit packed IMG read without alignment, as the library's pictures are.
utils::Bytes library_img(const std::vector<Rgb>& colours, const std::vector<std::uint8_t>& values) {
  // Width 1920 is a multiple of 4: the rows need no padding.
  static constexpr std::size_t kDistances[] = {1, kW, kW - 1};
  ImgFixture fixture;
  fixture.format = 0xC008;
  fixture.colours = colours;
  fixture.width = kW;
  fixture.height = kH;
  fixture.align = false;
  fixture.pixel_data = lz_pack_from(values, kDistances);
  return write_img(fixture);
}


/// The names' letters: a cavern's inside the cave, an island map's in
/// the sky above its land.
NameLetters name_letters(std::string_view name, bool cavern, TypeFace& face) {
  return cavern ? fit_name(face, name, 150, 1300) : fit_name(face, name, 190, 1500);
}

utils::Bytes drawn_picture(std::size_t index, std::string_view name, bool cavern, const NameLetters& letters) {
  const std::uint32_t h = name_hash(name);
  LandMask mask;
  if (cavern) {
    draw_cavern(mask, h);
  } else {
    draw_ground(mask, static_cast<Shape>(index % kShapes), h);
  }
  if (mix(h, 99) % 2 == 1) mask.mirror();
  write_name(mask, letters, kW / 2, cavern ? 350 : 170);
  const auto pattern = static_cast<Pattern>((index / kShapes + index) % kPatterns);
  const MapColours& look = kLooks[(index * 3 + index / 8) % kLooks.size()];
  return library_img(std::vector<Rgb>(look.colours.begin(), look.colours.end()), coloured(mask, pattern));
}

}  // namespace

utils::Bytes library_map_picture(std::size_t index, std::string_view name, bool cavern, TypeFace& face) {
  return drawn_picture(index, name, cavern, name_letters(name, cavern, face));
}

std::map<std::string, utils::Bytes> standin_library_maps(TypeFace& face) {
  const auto names = assets::map_library_names();
  // The letters are rendered here, one face being one thread's; the
  // pictures are drawn and packed side by side.
  std::vector<NameLetters> letters;
  for (const assets::MapLibraryName& map : names) letters.push_back(name_letters(map.name, map.flag != 0, face));
  std::vector<utils::Bytes> pictures(names.size());
  const std::size_t workers = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t k; (k = next++) < names.size();) pictures[k] = drawn_picture(k, names[k].name, names[k].flag != 0, letters[k]);
  };
  {
    std::vector<std::jthread> threads;
    for (std::size_t t = 1; t < workers; ++t) threads.emplace_back(work);
    work();
  }
  std::map<std::string, utils::Bytes> out;
  for (std::size_t k = 0; k < names.size(); ++k) out[fmt::format("Data/Image/{}.img", names[k].name)] = std::move(pictures[k]);
  return out;
}

}  // namespace pvr::standin
