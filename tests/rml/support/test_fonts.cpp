/// @file test_fonts.cpp Loading the interface fonts for tests and tools.
#include "rml/support/test_fonts.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "rml/core.h"

namespace pvr::test {

// Finds the font folder, preferring the environment variable to the built-in path, and loads the
// faces in a fixed order, stopping at the first failure.
std::filesystem::path TestFonts::folder() {
  if (const char* source = std::getenv("PVR_SOURCE_DIR")) return std::filesystem::path(source) / "fonts";
  return PVR_FONTS_FOLDER;
}

bool TestFonts::load(const std::filesystem::path& from) {
  for (const char* name : {"Nunito-Bold.ttf", "LilitaOne-Regular.ttf", "JetBrainsMono-Bold.ttf"}) {
    std::ifstream in(from / name, std::ios::binary);
    if (!in) return false;
    // The bytes stay in the member after loading. Growing the outer vector moves the inner ones,
    // so their buffers keep their addresses.
    data_.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!Rml::LoadFontFace(data_.back(), "", Rml::Style::FontStyle::Normal)) return false;
  }
  return true;
}

}  // namespace pvr::test
