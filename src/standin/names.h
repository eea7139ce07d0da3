/// @file names.h Small helpers on the names of the stand-in folder's files.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace pvr::standin {

/// Whether a name holds a part.
inline bool has(std::string_view name, std::string_view part) { return name.find(part) != std::string_view::npos; }

/// A game path with '/' between its parts.
inline std::string slashed(std::string_view path) {
  std::string out(path);
  std::ranges::replace(out, '\\', '/');
  return out;
}

}  // namespace pvr::standin
