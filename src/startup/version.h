/// @file version.h The program's version and the build's commit.
#pragma once

#include <string>
#include <string_view>

namespace pvr::startup {

struct VersionInfo {
  std::string_view version;
  /// Hexadecimal digits of the build's commit; may be empty.
  std::string_view commit;
};

VersionInfo version_info();
/// The version alone, or "{version} ({commit})" when the commit is known.
std::string version_text(const VersionInfo& info);

}  // namespace pvr::startup
