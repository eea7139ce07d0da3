/// @file standin_fonts.h The stand-in folder's match fonts: the 28 ".fnt"
/// fonts of the sprite archives and the three ".fex" extensions, rendered
/// from the project's own TrueType fonts at each font's height.
#pragma once

#include <expected>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "standin/dir_writer.h"
#include "utils/bytes.h"

namespace pvr::standin {

/// The TrueType files the fonts are rendered from, in the fonts folder.
inline constexpr std::string_view kTextFontFile = "Nunito-Bold.ttf";
inline constexpr std::string_view kFigureFontFile = "JetBrainsMono-Bold.ttf";

struct StandinFonts {
  std::vector<DirFile> fnt;                   ///< by the font table's file names
  std::map<std::string, utils::Bytes> fex;    ///< by game path, '/' between parts
};

/// The line height of match font `id` (1 to 28).
int standin_font_height(int id);

/// Renders every font; the text says which TrueType file doesn't open.
std::expected<StandinFonts, std::string> standin_fonts(const std::filesystem::path& font_folder);

}  // namespace pvr::standin
