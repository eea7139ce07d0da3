/// @file image_dump.h The `image` command of pvr-simtool: the state image of
/// a fixture round, its two strings written to files and its blocks listed.
#pragma once

#include <cstdint>
#include <string>

namespace pvr::tools {

struct ImageDumpOptions {
  std::int32_t logic = 500;
  bool tracking = false;
  /// The folder the strings are written to, as image.hashed and
  /// image.unhashed; empty writes none.
  std::string out;
};

/// Lists each block (string, offset, size, kind, id, owner, name) and the
/// checksum; 0 on success.
int run_image_dump(const ImageDumpOptions& options);

}  // namespace pvr::tools
