/// @file library_numbers.h The numbers the library maps were given, by the
/// map's name: a number drawn for a map is kept, so that a map lit again
/// in the library keeps its land and its preview. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "filesystem/game_folder.h"

namespace pvr::app {

class LibraryNumbers {
 public:
  /// A new number for the library map of that name: the random bits
  /// advanced by the game folder's hole table of the map. It is kept as the
  /// map's number, in place of any it had.
  std::uint32_t renew(const filesystem::GameFolder& folder, std::string_view name, std::uint32_t random);
  /// The number the map was last given; a map never given one is given a
  /// new one, from random bits asked for only then.
  std::uint32_t kept(const filesystem::GameFolder& folder, std::string_view name,
                     const std::function<std::uint32_t()>& random);

 private:
  std::map<std::string, std::uint32_t, std::less<>> numbers_;
};

}  // namespace pvr::app
