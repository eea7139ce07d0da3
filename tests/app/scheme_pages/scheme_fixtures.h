/// @file scheme_fixtures.h What the scheme pages' tests share: their fixture
/// documents, a WA.exe with the built-in schemes and the weapon icons, and
/// game folders holding saved schemes.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "assets/schemes/builtin_schemes.h"
#include "rmlui/support/headless_ui.h"
#include "standin/standin_folder.h"
#include "standin/standin_icons.h"
#include "support/pe_writer.h"
#include "support/scheme_writer.h"

namespace pvr::test {

inline std::filesystem::path scheme_page(std::string_view name) { return std::filesystem::path(PVR_SCHEME_PAGES) / name; }

/// A WA.exe with the built-in schemes, a version and the icons; `drop_icons`
/// leaves out that many of the icon resources, from the last.
inline utils::Bytes scheme_exe(std::size_t drop_icons = 0) {
  std::vector<PeResource> resources = builtin_scheme_resources();
  resources.push_back({.type = 16, .type_name = {}, .id = 1, .language = 0x409, .data = version_resource(3, 8, 1, 0)});
  std::vector<PeResource> icons = standin::standin_weapon_icon_resources(pvr::standin::default_font_folder());
  icons.resize(icons.size() - drop_icons);
  for (PeResource& icon : icons) resources.push_back(std::move(icon));
  return write_pe(resources).bytes;
}

inline assets::BuiltinSchemes scheme_builtins() { return *assets::builtin_schemes_of(scheme_exe()); }

}  // namespace pvr::test
