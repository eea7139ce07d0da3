/// @file land_theme.cpp The synthetic land theme's IMG files.
#include "standin/land_theme.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "standin/img_writer.h"

namespace pvr::standin {
namespace {

using assets::Rgb;

// Draws a small land theme in memory as IMG files and gathers them into an archive.
// land_theme_files fills buffers of colour numbers by arithmetic rules, turns them into pictures
// and returns them in a LandThemeFiles, which land_theme_archive_files then pairs with entry names
// for write_dir_archive. The soil goes through the packed writer, the other theme pictures through
// theme_picture as plain pixels. Colour numbers count from 1, so 13 is the last entry of this
// table, and 0 is left where nothing was drawn.
const std::vector<Rgb> kColours{{120, 80, 40},  {130, 86, 44}, {140, 92, 48}, {150, 98, 52},  {160, 104, 56},
                                {170, 110, 60}, {180, 116, 64}, {190, 122, 68}, {90, 200, 60}, {40, 120, 30},
                                {30, 90, 20},   {230, 230, 120}, {150, 150, 160}};

/// A decoration object: its ".inf" numbers and a picture drawn by a rule.
struct ObjectShape {
  const char* name;
  const char* inf_text;  // the object's ".inf" file
  std::uint16_t width;
  std::uint16_t height;
  std::uint8_t colour;
  bool (*inside)(int x, int y, int w, int h);
};

bool block(int, int, int, int) { return true; }
// The crown is a parabola standing on its narrow end. At 48 x 64, row 0 reaches 19 columns either
// side of column 24 and row 31 only 3, which meets the trunk's columns 21 to 27.
bool tree(int x, int y, int w, int h) {
  const int trunk = w / 2;
  return y >= h / 2 ? (x >= trunk - 3 && x <= trunk + 3) : ((x - trunk) * (x - trunk) * 4 <= (h / 2 - y) * w);
}
// Column 0 is inside on each row and the width shrinks downwards: at 16 x 40, row 0 is full and
// row 39 keeps only column 0.
bool spike(int x, int y, int w, int h) { return x * h <= (h - y) * w; }
// Doubled coordinates put the centre between pixels without fractions. At 24 x 24 the squared
// distance must lie from 256 to 576, a band about four pixels thick that touches row 0 at columns
// 9 to 14.
bool ring(int x, int y, int w, int h) {
  const int dx = 2 * x - w + 1;
  const int dy = 2 * y - h + 1;
  const int d = dx * dx + dy * dy;
  return d <= w * w && d >= (w - 8) * (w - 8);
}

const ObjectShape kObjectShapes[] = {
    {"tree", "6 0 0 1 0 3", 48, 64, 9, tree},
    {"bush", "8 0 0 0 0 3", 32, 16, 10, block},
    {"rock", "5 1 1 1 1 3", 24, 24, 13, ring},
    {"icicle", "4 0 0 0 0 2", 16, 40, 12, spike},
    {"vine", "3\t0\t0\t0\t0\t2", 8, 48, 10, block},
    {"ledge", "2 1 0 1 0 0", 32, 16, 6, block},
    {"sign", "2 0 0 0 1 1", 24, 32, 11, spike},
    {"crate", "3 0 1 1 1 3", 16, 16, 7, block},
};

}  // namespace

static utils::Bytes theme_picture(const std::vector<Rgb>& colours, std::uint16_t width, std::uint16_t height,
                           const std::vector<std::uint8_t>& values) {
  ImgFixture fixture;
  fixture.colours = colours;
  fixture.width = width;
  fixture.height = height;
  for (const auto v : values) fixture.pixel_data.push_back(static_cast<std::byte>(v));
  return write_img(fixture);
}

utils::Bytes land_theme_picture(std::uint16_t width, std::uint16_t height, const std::vector<std::uint8_t>& values) {
  return theme_picture(kColours, width, height, values);
}

utils::Bytes text_bytes(std::string_view text) {
  utils::Bytes bytes(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) bytes[i] = static_cast<std::byte>(text[i]);
  return bytes;
}

std::vector<DirFile> land_theme_archive_files(const LandThemeFiles& files) {
  std::vector<DirFile> out{{"text.img", files.texture},         {"grass.img", files.grass},
                           {"bridge.img", files.girder},        {"bridge-l.img", files.bridge_left},
                           {"bridge-r.img", files.bridge_right}, {"index.txt", text_bytes(files.index)}};
  out.insert(out.end(), files.objects.begin(), files.objects.end());
  return out;
}

utils::Bytes land_theme_archive(const LandThemeFiles& files) { return write_dir_archive(land_theme_archive_files(files)); }

utils::Bytes library_picture() {
  ImgFixture fixture;
  fixture.colours = {{200, 10, 10}, {10, 200, 10}};
  fixture.width = 1920;
  fixture.height = 696;
  // Without alignment the pixels start at byte 22: 8 bytes of signature and size, 4 of format and
  // colour count, 6 of colours and 4 of dimensions.
  fixture.align = false;
  for (int i = 0; i < 1920 * 696; ++i)
    fixture.pixel_data.push_back(std::byte{static_cast<std::uint8_t>(i >= 1920 * 400 ? 1 + (i / 7) % 2 : 0)});
  return write_img(fixture);
}

// Masking with 7 before adding 1 keeps the result within 1 to 8; pixel (16, 4) gives 1 + 2 = 3.
LandThemeFiles land_theme_files() {
  // Soil: diagonal bands of colours 1..8, rows repeating in fours.
  return land_theme_files(kColours, [](int x, int y) { return 1 + ((x / 16 + y / 16 + ((y / 4) & 1)) & 7); });
}

LandThemeFiles land_theme_files(const std::vector<Rgb>& colours, const std::function<int(int x, int y)>& texture) {
  // Hides the function of the same name, so the calls below use the caller's colours instead of
  // kColours.
  const auto land_theme_picture = [&](std::uint16_t width, std::uint16_t height, const std::vector<std::uint8_t>& values) {
    return theme_picture(colours, width, height, values);
  };
  LandThemeFiles files;
  std::vector<std::uint8_t> soil(256 * 256);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) soil[y * 256 + x] = static_cast<std::uint8_t>(texture(x, y));
  }
  files.texture = write_packed_img(256, 256, colours, soil);

  // Grass: top edge columns start at row 1..3 and run 5..11 rows (colours
  // 9 and 10); bottom edge columns end at row 13 or 14 (colour 11); the
  // ring colour 12 at (128, 0).
  std::vector<std::uint8_t> grass(136 * 16, 0);
  for (int c = 0; c < 64; ++c) {
    // Column 1 starts at row 2 with depth 10: rows 2 to 4 take colour 9 and rows 5 to 11 colour
    // 10.
    const int start = 1 + c % 3;
    const int depth = 5 + (c * 5) % 7;
    for (int y = start; y < start + depth && y < 16; ++y) grass[y * 136 + c] = y < start + 3 ? 9 : 10;
    // Column 1 ends at row 13 and is 5 deep, filling rows 9 to 13.
    const int end = 14 - c % 2;
    const int under = 2 + (c * 3) % 4;
    for (int y = end - under + 1; y <= end; ++y) grass[y * 136 + 64 + c] = 11;
  }
  grass[128] = 12;
  files.grass = land_theme_picture(136, 16, grass);

  // Girder: a frame with diagonal struts (colour 13).
  std::vector<std::uint8_t> girder(64 * 12, 0);
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 64; ++x) {
      if (y < 2 || y > 9 || (x + y) % 12 < 2) girder[y * 64 + x] = 13;
    }
  }
  files.girder = land_theme_picture(64, 12, girder);

  // Bridge ends: the girder's deck and a post on the outer side (colour 13).
  for (const bool left : {true, false}) {
    std::vector<std::uint8_t> end(64 * 24, 0);
    for (int y = 0; y < 24; ++y) {
      for (int x = 0; x < 64; ++x) {
        // The post runs through all 24 rows, while the deck stops after the girder's 12.
        const bool post = left ? x < 8 : x >= 56;
        const bool deck = y < 12 && (y < 2 || y > 9 || (x + y) % 12 < 2);
        if (deck || post) end[y * 64 + x] = 13;
      }
    }
    (left ? files.bridge_left : files.bridge_right) = land_theme_picture(64, 24, end);
  }

  // One pass fills both the index and the object files, so they share the table's order.
  for (const ObjectShape& shape : kObjectShapes) {
    std::vector<std::uint8_t> values(static_cast<std::size_t>(shape.width) * shape.height, 0);
    for (int y = 0; y < shape.height; ++y) {
      for (int x = 0; x < shape.width; ++x) {
        if (shape.inside(x, y, shape.width, shape.height)) values[y * shape.width + x] = shape.colour;
      }
    }
    files.index += std::string(shape.name) + "\r\n";
    files.objects.push_back({std::string(shape.name) + ".inf", text_bytes(shape.inf_text)});
    files.objects.push_back({std::string(shape.name) + ".img", land_theme_picture(shape.width, shape.height, values)});
  }
  return files;
}

}  // namespace pvr::standin
