/// @file backdrop_fixture.h The stand-in folder written once for the
/// backdrop's tests, folders changed from it, and stored pictures.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "support/standin_folder.h"
#include "support/temp_dir.h"
#include "support/zlib_bytes.h"

namespace pvr::test {

/// The stand-in folder, written on first use.
inline const std::filesystem::path& standin_path() {
  static const std::unique_ptr<TempDir> folder = [] {
    auto dir = std::make_unique<TempDir>();
    write_standin_folder(dir->path());
    return dir;
  }();
  return folder->path();
}

/// The stand-in folder with a change, written into `into`.
inline std::filesystem::path changed_folder(TempDir& into,
                                            const std::function<void(standin::StandinFolder&)>& change) {
  standin::StandinFolder folder = standin_folder();
  change(folder);
  EXPECT_TRUE(folder.write(into.path()));
  return into.path();
}

/// Compares a picture's bytes with the stored ones (zlib) under
/// tests/app/menu_backdrop/golden; PVR_UPDATE_GOLDEN=1 stores them anew.
inline void expect_stored(std::string_view name, std::span<const std::uint8_t> got, std::int32_t width) {
  const char* source = std::getenv("PVR_SOURCE_DIR");
  const auto path = std::filesystem::path(source != nullptr ? source : ".") / "tests/app/menu_backdrop/golden" / name;
  if (std::getenv("PVR_UPDATE_GOLDEN") != nullptr) {
    std::filesystem::create_directories(path.parent_path());
    const utils::Bytes packed = zlib_pack(std::as_bytes(got));
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(packed.size()));
    return;
  }
  ASSERT_TRUE(std::filesystem::is_regular_file(path)) << path << " is missing";
  const auto stored = zlib_unpack(read_file(path), got.size());
  ASSERT_TRUE(stored) << path << " doesn't unpack to the picture's size";
  std::size_t first = 0;
  while (first < got.size() && static_cast<std::uint8_t>((*stored)[first]) == got[first]) ++first;
  EXPECT_EQ(first, got.size()) << "first difference at x " << first % static_cast<std::size_t>(width) << ", y "
                               << first / static_cast<std::size_t>(width);
}

}  // namespace pvr::test
