/// @file standin_game.h A stand-in game folder of one test program's own,
/// with its built-in schemes: what one program's tests write there (saves,
/// holes files) stays out of another's.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "assets/schemes/builtin_schemes.h"
#include "filesystem/game_folder.h"
#include "support/standin_folder.h"
#include "support/temp_dir.h"

namespace pvr::test {

/// The stand-in folder written in a temporary folder, then the program's
/// own files (`extra`, when given), and its built-in schemes read once.
class StandinGame {
 public:
  explicit StandinGame(const std::function<void(const TempDir&)>& extra = {}) {
    write_standin_folder(dir_.path());
    if (extra) extra(dir_);
    auto read = filesystem::read_builtin_schemes(filesystem::GameFolder(dir_.path()));
    EXPECT_TRUE(read.has_value()) << "the stand-in folder's schemes";
    if (read) schemes_ = std::move(*read);
  }

  const std::filesystem::path& path() const { return dir_.path(); }
  const assets::BuiltinSchemes& schemes() const { return schemes_; }

 private:
  TempDir dir_;
  assets::BuiltinSchemes schemes_{};
};

}  // namespace pvr::test
