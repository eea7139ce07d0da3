/// @file folder_fixtures.h Candidate game folders for the welcome page and
/// the game folder's tests: the game's archive, a WA.exe of the stand-in's
/// built-in schemes (whole, without schemes, or not a program) and
/// recordings.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "support/pe_writer.h"
#include "support/temp_dir.h"
#include "standin/standin_schemes.h"

namespace pvr::test {

/// A WA.exe with the stand-in's 17 built-in schemes and version 3.8.1.0.
inline utils::Bytes schemes_exe() {
  std::vector<PeResource> resources = standin::standin_scheme_resources();
  resources.push_back({16, "", 1, 0x409, version_resource(3, 8, 1, 0)});
  return write_pe(resources).bytes;
}
/// A program without the schemes' resources.
inline utils::Bytes schemeless_exe() {
  const PeResource resources[] = {{16, "", 1, 0x409, version_resource(3, 8, 1, 0)}};
  return write_pe(resources).bytes;
}

enum class Exe { none, whole, no_schemes, not_a_program };

/// The archive "DATA\Gfx\Gfx.dir" when asked, the WA.exe asked and that
/// many recordings in "User\Games", in a folder below the temporary one.
inline std::filesystem::path game_folder(const TempDir& dir, std::string_view name, bool graphics, Exe exe,
                                         int recordings = 0) {
  dir.make_folder(name);
  const std::string at(name);
  if (graphics) dir.write_text(at + "/DATA/Gfx/Gfx.dir", "");
  switch (exe) {
    case Exe::none: break;
    case Exe::whole: dir.write(at + "/WA.exe", schemes_exe()); break;
    case Exe::no_schemes: dir.write(at + "/WA.exe", schemeless_exe()); break;
    case Exe::not_a_program: dir.write_text(at + "/WA.exe", "not a program"); break;
  }
  for (int n = 0; n < recordings; ++n) {
    dir.write_text(fmt::format("{}/User/Games/2026-01-0{} 10.00.00 [Offline] A, B.WAgame", at, n + 1), "x");
  }
  return dir.path() / name;
}

}  // namespace pvr::test
