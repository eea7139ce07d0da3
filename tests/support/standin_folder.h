/// @file standin_folder.h The stand-in game folder for tests: the library's
/// folder, made once a test program and written where a test asks; a
/// folder that can't be made or written ends the test program.
#pragma once

#include <filesystem>

#include "standin/standin_folder.h"

namespace pvr::test {

using standin::StandinFolder;

/// The stand-in folder's contents (made on the first call).
const StandinFolder& standin_folder();

/// Writes the stand-in folder into `folder` (made when missing).
void write_standin_folder(const std::filesystem::path& folder);

}  // namespace pvr::test
