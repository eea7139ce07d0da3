/// @file standin_folder.cpp The stand-in folder, made once a test program.
#include "support/standin_folder.h"

#include <stdexcept>

namespace pvr::test {

const StandinFolder& standin_folder() {
  // Every test of a program sees the same bytes; making them takes longer
  // than writing them.
  static const StandinFolder folder = [] {
    auto made = standin::standin_folder();
    if (!made) throw std::runtime_error("the stand-in folder can't be made: " + made.error());
    return std::move(*made);
  }();
  return folder;
}

void write_standin_folder(const std::filesystem::path& folder) {
  if (auto written = standin_folder().write(folder); !written) throw std::runtime_error(written.error());
}

}  // namespace pvr::test
