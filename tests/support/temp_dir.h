/// @file temp_dir.h A fresh folder for one test, removed with everything in it
/// when the test ends.
#pragma once

#include <filesystem>
#include <string_view>

#include "utils/bytes.h"

namespace pvr::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  /// Writes a file below the folder (relative path with '/'), making folders.
  std::filesystem::path write(std::string_view relative, pvr::utils::ByteView bytes) const;
  std::filesystem::path write_text(std::string_view relative, std::string_view text) const;
  /// Makes a folder below the folder, with its parents.
  std::filesystem::path make_folder(std::string_view relative) const;

 private:
  std::filesystem::path path_;
};

/// Reads a whole file for checks; empty when it can't be read.
pvr::utils::Bytes read_file(const std::filesystem::path& path);
std::string read_text(const std::filesystem::path& path);

}  // namespace pvr::test
