/// @file blend_tables.cpp The sum and mix tables. The mix goes through a
/// linear-light table L(v) = ceil((v / 255)^2.2 x 2,147,483,647) and back
/// with the power 1 / 2.2, in double precision, both taken upward by ceil,
/// so a channel mixed with itself may come out one step lighter.
#include "game/palette/blend_tables.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <initializer_list>

namespace pvr::game {

namespace {

// The double nearest to 1 / 2.2.
constexpr double kInverseGamma = 0.45454545454545453;

std::array<std::uint32_t, 256> linear_light() {
  std::array<std::uint32_t, 256> table{};
  for (int v = 0; v < 256; ++v) {
    table[static_cast<std::size_t>(v)] =
        static_cast<std::uint32_t>(std::ceil(std::pow(v / 255.0, 2.2) * 2'147'483'647.0));
  }
  return table;
}

std::uint8_t mixed_channel(const std::array<std::uint32_t, 256>& light, std::uint8_t a, std::uint8_t b) {
  const std::uint32_t sum = light[a] + light[b];
  return static_cast<std::uint8_t>(std::ceil(std::pow(sum * 0x1p-32, kInverseGamma) * 255.0));
}

// The palette's channels of indices 1 to 255, as wide numbers for the search.
struct Candidates {
  std::array<std::int32_t, 255> red{};
  std::array<std::int32_t, 255> green{};
  std::array<std::int32_t, 255> blue{};

  explicit Candidates(const PaletteColours& palette) {
    for (std::size_t k = 1; k < 256; ++k) {
      red[k - 1] = palette[k].red;
      green[k - 1] = palette[k].green;
      blue[k - 1] = palette[k].blue;
    }
  }

  // The index from 1 to 255 nearest to c by r|dR| + 5|dG| + 2|dB|; the
  // lowest wins a tie. The distances are formed first, over plain arrays, so
  // that the loop vectorises.
  std::uint8_t nearest(assets::Rgb c, std::int32_t red_weight) const {
    std::array<std::int32_t, 255> distance;
    const std::int32_t* r = red.data();
    const std::int32_t* g = green.data();
    const std::int32_t* b = blue.data();
    std::int32_t* d = distance.data();
    const std::int32_t cr = c.red;
    const std::int32_t cg = c.green;
    const std::int32_t cb = c.blue;
    std::int32_t best = INT32_MAX;
    for (std::size_t k = 0; k < 255; ++k) {
      const std::int32_t dr = r[k] > cr ? r[k] - cr : cr - r[k];
      const std::int32_t dg = g[k] > cg ? g[k] - cg : cg - g[k];
      const std::int32_t db = b[k] > cb ? b[k] - cb : cb - b[k];
      d[k] = red_weight * dr + 5 * dg + 2 * db;
      best = d[k] < best ? d[k] : best;
    }
    std::size_t at = 0;
    while (d[at] != best) ++at;
    return static_cast<std::uint8_t>(at + 1);
  }
};

}  // namespace

std::unique_ptr<BlendTables> build_blend_table(const PaletteColours& palette, bool low_red_weight) {
  auto tables = std::make_unique<BlendTables>();
  const auto light = linear_light();
  const Candidates candidates(palette);
  const std::int32_t mix_red_weight = low_red_weight ? 1 : 3;
  for (std::size_t i = 0; i < 256; ++i) {
    const assets::Rgb& p = palette[i];
    for (std::size_t j = i; j < 256; ++j) {
      const assets::Rgb& q = palette[j];
      const auto add = [](std::uint8_t a, std::uint8_t b) { return static_cast<std::uint8_t>(std::min(255, a + b)); };
      const assets::Rgb sum{add(p.red, q.red), add(p.green, q.green), add(p.blue, q.blue)};
      const assets::Rgb mix{mixed_channel(light, p.red, q.red), mixed_channel(light, p.green, q.green),
                            mixed_channel(light, p.blue, q.blue)};
      const std::uint8_t sum_index = candidates.nearest(sum, 3);
      const std::uint8_t mix_index = candidates.nearest(mix, mix_red_weight);
      tables->sum[256 * i + j] = tables->sum[256 * j + i] = sum_index;
      tables->mix[256 * i + j] = tables->mix[256 * j + i] = mix_index;
    }
  }
  return tables;
}

std::unique_ptr<BlendTables> make_match_blend_tables(const assets::Palette& gfx, const assets::Palette& water,
                                                     const assets::Palette& theme, bool low_red_weight) {
  PaletteColours palette{};
  for (const assets::Palette* bank : {&gfx, &water, &theme}) {
    copy_palette_entries(palette, handed_out_indices(*bank), palette_of(*bank));
  }
  auto tables = build_blend_table(palette, low_red_weight);
  const auto shade = gfx.nearest(assets::Rgb{28, 67, 35});
  tables->shade = shade ? shade->index : 0;
  return tables;
}

}  // namespace pvr::game
