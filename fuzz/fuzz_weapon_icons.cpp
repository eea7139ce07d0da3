/// @file fuzz_weapon_icons.cpp Fuzz target: the scheme pages read the 58
/// weapon icons from any bytes as from WA.exe, all or nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/scheme_pages/scheme_weapons.h"
#include "standin/standin_folder.h"
#include "standin/standin_icons.h"
#include "support/pe_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const pvr::utils::ByteView file(reinterpret_cast<const std::byte*>(data), size);
  const auto icons = pvr::app::read_weapon_icons(file);
  if (icons.size() > pvr::app::kWeaponIconCount) std::abort();
  for (const auto& [name, icon] : icons) {
    if (icon.width != 32 || icon.height != 32 || icon.pixels.size() != 32 * 32 * 4) std::abort();
    if (!pvr::app::parse_weapon_element_id(name)) std::abort();
  }
  return 0;
}

extern "C" void pvr_fuzz_seeds(std::vector<std::vector<std::uint8_t>>& seeds) {
  // A few icons, so that the truncated and changed seeds stay small.
  auto icons = pvr::standin::standin_weapon_icon_resources(pvr::standin::default_font_folder());
  icons.resize(3);
  const auto image = pvr::test::write_pe(icons);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(image.bytes.data());
  seeds.emplace_back(bytes, bytes + image.bytes.size());
}
