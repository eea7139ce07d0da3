/// @file library_numbers.cpp The library maps' numbers, drawn and kept.
#include "app/library_numbers/library_numbers.h"

#include "assets/maps/files/map_file.h"

namespace pvr::app {

// Keeps one number per map name: kept looks the name up and falls back to renew, which stores what
// it reads. The folder is not part of the key, so a known name keeps its number whatever folder is
// passed to kept.
std::uint32_t LibraryNumbers::renew(const filesystem::GameFolder& folder, std::string_view name,
                                    std::uint32_t random) {
  const std::uint32_t number = assets::read_library_map_number(folder, name, random);
  numbers_.insert_or_assign(std::string(name), number);
  return number;
}

std::uint32_t LibraryNumbers::kept(const filesystem::GameFolder& folder, std::string_view name,
                                   const std::function<std::uint32_t()>& random) {
  if (const auto found = numbers_.find(name); found != numbers_.end()) return found->second;
  return renew(folder, name, random());
}

}  // namespace pvr::app
