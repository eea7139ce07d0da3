/// @file standin_themes.h The stand-in folder's land themes: three looks
/// (soil, rock and snow), each with its texture, grass edges, girders,
/// objects, sky gradient, backdrop and debris, given to every theme name the
/// maps use.
#pragma once

#include <string_view>
#include <vector>

#include "standin/dir_writer.h"

namespace pvr::standin {

enum class ThemeLook : std::uint8_t { soil, rock, snow };

/// The look a theme name gets.
ThemeLook theme_look(std::string_view theme);

/// The files of a theme archive ("Level.dir") of the look.
std::vector<DirFile> standin_theme_archive(ThemeLook look);

/// The rows of a theme's sky gradient: the whole sky of a map 696 rows
/// high, as the sky is made (the map's rows and 220 more).
inline constexpr int kGradientRows = 916;

}  // namespace pvr::standin
