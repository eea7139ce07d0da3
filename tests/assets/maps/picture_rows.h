/// @file picture_rows.h Small pictures written and shown as rows of
/// characters, for the land generator's tests: '.' is 0, '1'..'9' and
/// 'a'..'z' the values 1..35.
#pragma once

#include <string>
#include <vector>

#include "assets/maps/land_picture.h"

namespace pvr::test {

inline char pixel_char(std::uint8_t v) {
  if (v == 0) return '.';
  if (v < 10) return static_cast<char>('0' + v);
  if (v < 36) return static_cast<char>('a' + v - 10);
  return '#';
}

inline std::uint8_t char_value(char c) {
  if (c >= '1' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'a' && c <= 'z') return static_cast<std::uint8_t>(c - 'a' + 10);
  return 0;
}

/// The picture's pixels, row by row.
inline std::vector<std::string> picture_rows(const assets::ImgPicture& picture) {
  std::vector<std::string> rows;
  for (int y = 0; y < picture.height; ++y) {
    std::string row;
    for (int x = 0; x < picture.width; ++x) row += pixel_char(assets::pixel(picture, x, y));
    rows.push_back(row);
  }
  return rows;
}

/// A picture of the given depth whose pixels the rows give (all rows as
/// long as the first).
inline assets::ImgPicture picture_from_rows(std::uint8_t bits, const std::vector<std::string>& rows) {
  auto picture = assets::blank_picture(bits, static_cast<std::uint16_t>(rows.empty() ? 0 : rows[0].size()),
                                       static_cast<std::uint16_t>(rows.size()));
  for (int y = 0; y < static_cast<int>(rows.size()); ++y) {
    for (int x = 0; x < static_cast<int>(rows[y].size()); ++x) assets::put(picture, x, y, char_value(rows[y][x]));
  }
  return picture;
}

}  // namespace pvr::test
