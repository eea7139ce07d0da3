/// @file colour_cut.cpp Median cut, palette mapping and error diffusion.
#include "assets/pictures/colour_cut.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstdint>
#include <vector>

namespace pvr::assets {

namespace {

constexpr std::size_t kHistogramChunk = 65'536;
constexpr Rgb kBlack{};

std::uint32_t key_of(Rgb c) { return (std::uint32_t{c.red} << 16) | (std::uint32_t{c.green} << 8) | c.blue; }

Rgb colour_of_key(std::uint32_t key) {
  return {static_cast<std::uint8_t>(key >> 16), static_cast<std::uint8_t>(key >> 8), static_cast<std::uint8_t>(key)};
}

std::uint8_t channel(Rgb c, std::uint8_t axis) { return axis == 0 ? c.red : axis == 1 ? c.green : c.blue; }

// A fresh picture: all-black palette, colour 0 alone, no pixels.
PalettedPicture fresh_picture(std::uint32_t width, std::uint32_t height) {
  PalettedPicture picture;
  picture.width = width;
  picture.height = height;
  return picture;
}

// Sorts 24-bit keys: two passes of a 12-bit counting sort.
void sort_keys(std::vector<std::uint32_t>& keys, std::vector<std::uint32_t>& scratch) {
  scratch.resize(keys.size());
  std::array<std::uint32_t, 4096> counts;
  for (int shift : {0, 12}) {
    counts.fill(0);
    for (auto k : keys) ++counts[(k >> shift) & 0xFFF];
    std::uint32_t sum = 0;
    for (auto& c : counts) {
      const auto n = c;
      c = sum;
      sum += n;
    }
    for (auto k : keys) scratch[counts[(k >> shift) & 0xFFF]++] = k;
    keys.swap(scratch);
  }
}

// Merges a sorted chunk of keys into the sorted histogram, folding equal keys.
void merge_chunk(std::vector<ColourCount>& histogram, const std::vector<std::uint32_t>& keys,
                 std::vector<ColourCount>& merged) {
  merged.clear();
  merged.reserve(histogram.size() + keys.size());
  std::size_t h = 0;
  std::size_t k = 0;
  while (h < histogram.size() || k < keys.size()) {
    const bool take_key = h == histogram.size() || (k < keys.size() && keys[k] < key_of(histogram[h].colour));
    if (take_key) {
      const std::uint32_t key = keys[k];
      std::uint32_t count = 0;
      while (k < keys.size() && keys[k] == key) ++count, ++k;
      merged.push_back({colour_of_key(key), count});
    } else {
      const std::uint32_t key = key_of(histogram[h].colour);
      ColourCount entry = histogram[h++];
      while (k < keys.size() && keys[k] == key) ++entry.pixels, ++k;
      merged.push_back(entry);
    }
  }
  histogram.swap(merged);
}

using Channels = std::array<std::int32_t, 3>;

/// Finds the palette index nearest to a colour by squared distance, the
/// lowest index of equal distances winning: the answer of a scan of every
/// colour in index order, found faster. The colour cube is cut into cells of
/// 8 x 8 x 8 values, and the first colour looked up in a cell makes the
/// cell's candidates: the palette colours whose least distance to the cell
/// is no more than the smallest greatest distance any palette colour has to
/// it. A colour farther than that loses, for every colour of the cell, to
/// the colour that reaches the whole cell within it, so the nearest colour
/// and every colour tying with it are candidates. They are kept in index
/// order and scanned as the whole palette would be.
class NearestSearch {
 public:
  NearestSearch(const std::array<Rgb, 256>& palette, std::size_t count) : count_(count) {
    for (std::size_t i = 0; i < count; ++i) colours_[i] = {palette[i].red, palette[i].green, palette[i].blue};
  }

  std::uint8_t operator()(const Channels& c) {
    const std::size_t cell = (static_cast<std::size_t>(c[0] >> kCellBits) << (2 * kSideBits)) |
                             (static_cast<std::size_t>(c[1] >> kCellBits) << kSideBits) |
                             static_cast<std::size_t>(c[2] >> kCellBits);
    if (cells_[cell] == kUnbuilt) cells_[cell] = build(c);
    const std::uint32_t first = cells_[cell] >> 9;
    const std::uint32_t last = first + (cells_[cell] & 0x1FF);
    std::int32_t best = INT32_MAX;
    std::uint8_t best_index = 0;
    for (std::uint32_t k = first; k < last; ++k) {
      const std::uint8_t i = candidates_[k];
      const std::int32_t dr = c[0] - colours_[i][0];
      const std::int32_t dg = c[1] - colours_[i][1];
      const std::int32_t db = c[2] - colours_[i][2];
      const std::int32_t d = dr * dr + dg * dg + db * db;
      if (d < best) {
        best = d;
        best_index = i;
      }
    }
    return best_index;
  }

 private:
  static constexpr int kCellBits = 3;
  static constexpr int kSideBits = 8 - kCellBits;
  /// A cell's entry: its first candidate << 9 | the number of candidates.
  static constexpr std::uint32_t kUnbuilt = 0xFFFFFFFFu;

  /// Appends the candidates of the cell holding c; gives its entry.
  std::uint32_t build(const Channels& c) {
    Channels low{};
    for (std::size_t ch = 0; ch < 3; ++ch) low[ch] = c[ch] & ~((1 << kCellBits) - 1);
    const std::int32_t span = (1 << kCellBits) - 1;
    std::array<std::int32_t, 256> least{};
    std::int32_t reach = INT32_MAX;
    for (std::size_t i = 0; i < count_; ++i) {
      std::int32_t near = 0;
      std::int32_t far = 0;
      for (std::size_t ch = 0; ch < 3; ++ch) {
        const std::int32_t below = low[ch] - colours_[i][ch];
        const std::int32_t above = colours_[i][ch] - (low[ch] + span);
        const std::int32_t gap = std::max({below, above, 0});
        const std::int32_t wide = std::max(std::abs(below), std::abs(above));
        near += gap * gap;
        far += wide * wide;
      }
      least[i] = near;
      reach = std::min(reach, far);
    }
    const auto first = static_cast<std::uint32_t>(candidates_.size());
    for (std::size_t i = 0; i < count_; ++i) {
      if (least[i] <= reach) candidates_.push_back(static_cast<std::uint8_t>(i));
    }
    return (first << 9) | static_cast<std::uint32_t>(candidates_.size() - first);
  }

  std::size_t count_;
  std::array<Channels, 256> colours_{};
  std::vector<std::uint32_t> cells_ = std::vector<std::uint32_t>(std::size_t{1} << (3 * kSideBits), kUnbuilt);
  std::vector<std::uint8_t> candidates_;
};

}  // namespace

std::vector<ColourCount> rgb_histogram(const RgbPicture& picture) {
  std::vector<ColourCount> histogram;
  std::vector<ColourCount> merged;
  std::vector<std::uint32_t> keys;
  std::vector<std::uint32_t> scratch;
  const std::uint64_t total = std::min<std::uint64_t>(std::uint64_t{picture.width} * picture.height, picture.pixels.size() / 3);
  const std::uint8_t* rgb = picture.pixels.data();
  std::uint64_t at = 0;
  while (at < total) {
    const std::uint64_t chunk = histogram.size() <= kHistogramChunk ? kHistogramChunk : histogram.size();
    const std::uint64_t end = std::min(total, at + chunk);
    keys.clear();
    for (; at < end; ++at) {
      const std::uint32_t key = (std::uint32_t{rgb[3 * at]} << 16) | (std::uint32_t{rgb[3 * at + 1]} << 8) | rgb[3 * at + 2];
      if (key != 0) keys.push_back(key);
    }
    sort_keys(keys, scratch);
    merge_chunk(histogram, keys, merged);
  }
  return histogram;
}

std::vector<ColourCount> palette_histogram(const PalettedPicture& picture) {
  std::array<std::uint32_t, 256> counts{};
  for (auto index : picture.pixels) ++counts[index];
  std::vector<ColourCount> entries;
  for (std::size_t i = 1; i < 256; ++i) {
    if (counts[i] != 0 && picture.palette[i] != kBlack) entries.push_back({picture.palette[i], counts[i]});
  }
  // Entries of one colour are folded into one below, so their order among
  // themselves doesn't matter.
  std::sort(entries.begin(), entries.end(),
            [](const ColourCount& a, const ColourCount& b) { return key_of(a.colour) < key_of(b.colour); });
  std::vector<ColourCount> folded;
  for (const auto& entry : entries) {
    if (!folded.empty() && folded.back().colour == entry.colour) {
      folded.back().pixels += entry.pixels;
    } else {
      folded.push_back(entry);
    }
  }
  return folded;
}

ColourBox measure_box(const std::vector<ColourCount>& histogram, std::uint64_t first, std::uint64_t last) {
  std::array<int, 3> low = {255, 255, 255};
  std::array<int, 3> high = {0, 0, 0};
  for (std::uint64_t i = first; i < last; ++i) {
    for (std::uint8_t axis = 0; axis < 3; ++axis) {
      const int v = channel(histogram[i].colour, axis);
      low[axis] = std::min(low[axis], v);
      high[axis] = std::max(high[axis], v);
    }
  }
  ColourBox box{.first = first, .last = last, .axis = 0, .range = std::max(high[0] - low[0], 0)};
  for (std::uint8_t axis = 1; axis < 3; ++axis) {
    const int range = high[axis] - low[axis];
    if (range > box.range) {
      box.range = range;
      box.axis = axis;
    }
  }
  return box;
}

void sort_box(std::vector<ColourCount>& histogram, const ColourBox& box) {
  std::array<std::uint64_t, 256> starts{};
  for (std::uint64_t i = box.first; i < box.last; ++i) ++starts[channel(histogram[i].colour, box.axis)];
  std::uint64_t sum = 0;
  for (auto& s : starts) {
    const auto n = s;
    s = sum;
    sum += n;
  }
  std::vector<ColourCount> sorted(box.last - box.first);
  for (std::uint64_t i = box.first; i < box.last; ++i) {
    sorted[starts[channel(histogram[i].colour, box.axis)]++] = histogram[i];
  }
  std::copy(sorted.begin(), sorted.end(), histogram.begin() + static_cast<std::ptrdiff_t>(box.first));
}

std::vector<ColourBox> median_cut(std::vector<ColourCount>& histogram, std::size_t wanted) {
  std::vector<ColourBox> boxes = {measure_box(histogram, 0, histogram.size())};
  while (boxes.size() < wanted) {
    std::size_t chosen = boxes.size();
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      if (boxes[i].range > 0 && (chosen == boxes.size() || boxes[i].range > boxes[chosen].range)) chosen = i;
    }
    if (chosen == boxes.size()) break;
    const ColourBox box = boxes[chosen];
    sort_box(histogram, box);
    std::uint64_t total = 0;
    for (std::uint64_t i = box.first; i < box.last; ++i) total += histogram[i].pixels;
    // Just after the entry where the running sum reaches half; never
    // leaving either side empty.
    std::uint64_t split = box.last - 1;
    std::uint64_t running = 0;
    for (std::uint64_t i = box.first; i + 1 < box.last; ++i) {
      running += histogram[i].pixels;
      if (2 * running >= total) {
        split = i + 1;
        break;
      }
    }
    boxes[chosen] = measure_box(histogram, box.first, split);
    boxes.push_back(measure_box(histogram, split, box.last));
  }
  return boxes;
}

namespace {

/// map_to_palette over any callable source: the cuts call their pixel step
/// directly, not through a std::function.
template <class Source>
void map_pixels(PalettedPicture& result, std::vector<ColourCount>& histogram, std::size_t wanted, bool dither,
                const Source& source) {
  std::size_t count = 1;
  if (!histogram.empty()) {
    const auto boxes = median_cut(histogram, wanted);
    for (std::size_t k = 0; k < boxes.size(); ++k) {
      std::array<std::uint64_t, 3> sums{};
      std::uint64_t n = 0;
      for (std::uint64_t i = boxes[k].first; i < boxes[k].last; ++i) {
        const auto& entry = histogram[i];
        sums[0] += std::uint64_t{entry.colour.red} * entry.pixels;
        sums[1] += std::uint64_t{entry.colour.green} * entry.pixels;
        sums[2] += std::uint64_t{entry.colour.blue} * entry.pixels;
        n += entry.pixels;
      }
      n = std::max<std::uint64_t>(n, 1);
      result.palette[k + 1] = {static_cast<std::uint8_t>((sums[0] + n / 2) / n),
                               static_cast<std::uint8_t>((sums[1] + n / 2) / n),
                               static_cast<std::uint8_t>((sums[2] + n / 2) / n)};
    }
    count = boxes.size() + 1;
  }
  result.colour_count = static_cast<std::uint16_t>(count);

  const std::uint64_t width = result.width;
  const std::uint64_t total = width * result.height;
  result.pixels.assign(total, 0);
  std::array<std::int32_t, 256> reds{};
  std::array<std::int32_t, 256> greens{};
  std::array<std::int32_t, 256> blues{};
  for (std::size_t i = 0; i < count; ++i) {
    reds[i] = result.palette[i].red;
    greens[i] = result.palette[i].green;
    blues[i] = result.palette[i].blue;
  }
  NearestSearch nearest(result.palette, count);

  // Error rows: entry x + 1 belongs to pixel x; entries 0 and width + 1 are guards.
  using Error = std::array<std::int32_t, 3>;
  std::vector<Error> current(dither ? width + 2 : 0, Error{});
  std::vector<Error> next(dither ? width + 2 : 0, Error{});
  // The previous pixel's colour as one number: comparing it whole is
  // cheaper than comparing three channels just stored.
  std::uint32_t previous = 0;
  std::uint8_t index = 0;
  std::uint64_t x = 0;
  for (std::uint64_t i = 0; i < total; ++i, ++x) {
    if (x == width) {
      x = 0;
      if (dither) {
        current.swap(next);
        std::fill(next.begin(), next.end(), Error{});
      }
    }
    const Rgb rgb = source(i);
    Error c = {rgb.red, rgb.green, rgb.blue};
    if (dither) {
      for (int ch = 0; ch < 3; ++ch) c[ch] = std::clamp(c[ch] + current[x + 1][ch] / 16, 0, 255);
    }
    const auto key = static_cast<std::uint32_t>((c[0] << 16) | (c[1] << 8) | c[2]);
    if (i == 0 || key != previous) index = nearest(c);
    previous = key;
    result.pixels[i] = index;
    if (dither) {
      const Error e = {c[0] - reds[index], c[1] - greens[index], c[2] - blues[index]};
      for (int ch = 0; ch < 3; ++ch) {
        current[x + 2][ch] += 7 * e[ch];
        next[x][ch] += 3 * e[ch];
        next[x + 1][ch] += 5 * e[ch];
        next[x + 2][ch] += e[ch];
      }
    }
  }
}

}  // namespace

void map_to_palette(PalettedPicture& result, std::vector<ColourCount>& histogram, std::size_t wanted, bool dither,
                    const ColourSource& source) {
  map_pixels(result, histogram, wanted, dither, source);
}

PalettedPicture cut_colours(const RgbPicture& picture, const ColourCutOptions& options) {
  auto result = fresh_picture(picture.width, picture.height);
  if (std::uint64_t{picture.width} * picture.height != picture.pixels.size() / 3) return result;
  const std::size_t wanted = std::clamp<std::size_t>(options.colours, 1, 255);
  auto histogram = rgb_histogram(picture);
  const std::uint8_t* rgb = picture.pixels.data();
  map_pixels(result, histogram, wanted, options.dither,
             [rgb](std::uint64_t i) { return Rgb{rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]}; });
  return result;
}

PalettedPicture cut_map_colours(const PalettedPicture& picture) {
  auto result = fresh_picture(picture.width, picture.height);
  if (picture.pixels.size() == std::uint64_t{picture.width} * picture.height) {
    auto histogram = palette_histogram(picture);
    map_pixels(result, histogram, 112, true, [&picture](std::uint64_t i) {
      const auto index = picture.pixels[i];
      return index == 0 ? kBlack : picture.palette[index];
    });
  }
  result.colour_count = 113;
  const bool black_first = result.palette[1] == kBlack;
  for (std::size_t i = 0; i < result.pixels.size(); ++i) {
    if (picture.pixels[i] == 0) {
      result.pixels[i] = 0;
    } else if (black_first && result.pixels[i] == 0) {
      result.pixels[i] = 1;
    }
  }
  return result;
}

}  // namespace pvr::assets
