/// @file test_fonts.h The three interface fonts from fonts/, loaded into a
/// started toolkit (the set-up puts them there).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace pvr::test {

class TestFonts {
 public:
  /// The folder of the fonts: $PVR_SOURCE_DIR/fonts, else the source tree's.
  static std::filesystem::path folder();
  /// Loads "Nunito-Bold.ttf", "LilitaOne-Regular.ttf" and
  /// "JetBrainsMono-Bold.ttf"; false when one is missing or doesn't load.
  bool load(const std::filesystem::path& from = folder());

 private:
  std::vector<std::vector<unsigned char>> data_;
};

}  // namespace pvr::test
