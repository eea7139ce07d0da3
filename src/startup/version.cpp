/// @file version.cpp The version text shown by --version, the log and the menu.
#include "startup/version.h"

#include <fmt/format.h>

namespace pvr::startup {

namespace build {
extern const char* const version;
extern const char* const commit;
}  // namespace build

VersionInfo version_info() { return {build::version, build::commit}; }

std::string version_text(const VersionInfo& info) {
  if (info.commit.empty()) return std::string(info.version);
  return fmt::format("{} ({})", info.version, info.commit);
}

}  // namespace pvr::startup
