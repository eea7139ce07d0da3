/// @file drawn_map_test.cpp The "LTRI" drawing decoder against a test
/// encoder that mirrors it, and every error it gives.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "assets/maps/drawn_map.h"
#include "support/drawn_map_writer.h"

namespace pvr::assets {
namespace {

using test::DrawnMapEncoder;
using test::drawn_map_file;
using test::encode_drawn_map;

/// Random drawings: blobs of land, rows of noise with a change at nearly
/// every pixel, stripes that line up with the row above, and blank rows.
std::vector<std::uint8_t> random_drawing(std::uint16_t w, std::uint16_t h, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h, 0);
  for (std::uint16_t y = 0; y < h; ++y) {
    std::uint8_t* row = pixels.data() + static_cast<std::size_t>(y) * w;
    const std::uint8_t* above = y > 0 ? row - w : nullptr;
    switch (random() % 5) {
      case 0:
        for (std::uint16_t x = 0; x < w; ++x) row[x] = random() & 1;
        break;
      case 1:
        for (std::uint16_t x = 0; x < w; ++x) row[x] = (x & 1) ^ (y & 1);
        break;
      case 2:
        if (above != nullptr) {
          for (std::uint16_t x = 0; x < w; ++x) {
            const int shift = static_cast<int>(random() % 7) - 3;
            const int from = std::clamp(static_cast<int>(x) + shift, 0, w - 1);
            row[x] = above[from];
          }
        }
        break;
      case 3: {
        std::uint8_t colour = random() & 1;
        for (std::uint16_t x = 0; x < w;) {
          const std::uint32_t run = 1 + random() % (random() % 2 ? 5000 : 40);
          for (std::uint32_t i = 0; i < run && x < w; ++i, ++x) row[x] = colour;
          colour ^= 1;
        }
        break;
      }
      default:
        break;
    }
  }
  return pixels;
}

TEST(DrawnMap, RandomDrawingsRoundTrip) {
  const struct {
    std::uint16_t w, h;
  } sizes[] = {{1920, 696}, {1, 1}, {7, 3}, {640, 32}, {29999, 2}};
  std::uint32_t seed = 1;
  for (const auto& size : sizes) {
    const auto pixels = random_drawing(size.w, size.h, seed++);
    const utils::Bytes file = encode_drawn_map(size.w, size.h, pixels);
    const auto decoded = decode_drawn_map(file);
    ASSERT_TRUE(decoded) << size.w << " x " << size.h << ": code " << static_cast<int>(decoded.error());
    EXPECT_EQ(decoded->width, size.w);
    EXPECT_EQ(decoded->height, size.h);
    EXPECT_TRUE(decoded->pixels == pixels) << size.w << " x " << size.h;
    EXPECT_LE(decoded->consumed, file.size() - kDrawnMapHeader);
  }
}

TEST(DrawnMap, AllWhiteAndAllBlack) {
  for (const std::uint8_t colour : {0, 1}) {
    const std::vector<std::uint8_t> pixels(1920 * 696, colour);
    const auto decoded = decode_drawn_map(encode_drawn_map(1920, 696, pixels));
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->pixels == pixels);
  }
}

TEST(DrawnMap, FirstRowOfOneVerticalSymbolIsWhite) {
  DrawnMapEncoder encoder;
  encoder.mode(4);
  const auto decoded = decode_drawn_map(drawn_map_file(100, 1, encoder.finish()));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->pixels, std::vector<std::uint8_t>(100, 0));
}

TEST(DrawnMap, HeaderErrors) {
  const utils::Bytes good = encode_drawn_map(8, 2, std::vector<std::uint8_t>(16, 1));
  utils::Bytes short_one(good.begin(), good.begin() + 27);
  utils::Bytes wrong_magic = good;
  wrong_magic[3] = std::byte{'X'};
  const struct {
    utils::Bytes bytes;
    DrawnMapError error;
  } cases[] = {
      {short_one, DrawnMapError::too_short},
      {wrong_magic, DrawnMapError::bad_magic},
      {drawn_map_file(0, 5, {}), DrawnMapError::bad_size},
      {drawn_map_file(5, 0, {}), DrawnMapError::bad_size},
      {drawn_map_file(30000, 5, {}), DrawnMapError::bad_size},
      {drawn_map_file(5, 30000, {}), DrawnMapError::bad_size},
      {drawn_map_file(5, 5, {}), DrawnMapError::cut_short},
  };
  for (const auto& c : cases) {
    const auto decoded = decode_drawn_map(c.bytes);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error(), c.error);
  }
}

TEST(DrawnMap, CutStreamsGiveTheirCodeNeverAPartialPicture) {
  const auto pixels = random_drawing(1920, 696, 77);
  const utils::Bytes file = encode_drawn_map(1920, 696, pixels);
  const auto whole = decode_drawn_map(file);
  ASSERT_TRUE(whole);
  // Every cut that drops bytes the decoder reads fails with code 3.
  const std::size_t needed = kDrawnMapHeader + whole->consumed;
  for (const std::size_t keep : {kDrawnMapHeader, kDrawnMapHeader + 1, needed / 2, needed - 1}) {
    const utils::Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(keep));
    const auto decoded = decode_drawn_map(cut);
    ASSERT_FALSE(decoded) << keep;
    EXPECT_EQ(decoded.error(), DrawnMapError::cut_short) << keep;
  }
}

TEST(DrawnMap, LyingChanges) {
  // A row that runs past the width: white to width - 3, then black three
  // pixels past the width.
  DrawnMapEncoder past;
  past.mode(7);
  past.mode(1);
  auto decoded = decode_drawn_map(drawn_map_file(100, 1, past.finish()));
  ASSERT_FALSE(decoded);
  EXPECT_EQ(decoded.error(), DrawnMapError::bad_changes);

  // A black span that ends before it starts: row 0 is black at 0..10 and
  // 11..20; row 1 goes to the reference's change at 10 (vertical 0), then
  // turns white three to the left of the next change, 11 - 3 = 8.
  DrawnMapEncoder backwards;
  const auto horizontal = [&](std::int32_t white, std::int32_t black) {
    backwards.mode(0);
    backwards.run(0, white);
    backwards.run(1, black);
  };
  horizontal(0, 10);
  horizontal(1, 9);
  horizontal(80, 0);
  backwards.mode(4);
  backwards.mode(7);
  horizontal(200, 0);
  decoded = decode_drawn_map(drawn_map_file(100, 2, backwards.finish()));
  ASSERT_FALSE(decoded);
  EXPECT_EQ(decoded.error(), DrawnMapError::bad_changes);

  // A row of 16,383 one-pixel white runs each followed by an empty black
  // run grows its change list to 32,767 entries.
  DrawnMapEncoder many;
  for (int i = 0; i < 16384; ++i) {
    many.mode(0);
    many.run(0, 1);
    many.run(1, 0);
  }
  decoded = decode_drawn_map(drawn_map_file(20000, 1, many.finish()));
  ASSERT_FALSE(decoded);
  EXPECT_EQ(decoded.error(), DrawnMapError::too_many_changes);
}

}  // namespace
}  // namespace pvr::assets
