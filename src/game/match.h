/// @file match.h One match, as the application plays it.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>

#include "controls/actions.h"

namespace pvr::assets {
struct BuiltinSchemes;
}

namespace pvr::game {

/// The three callbacks a match loader reports through, in this order: the
/// number of load steps, the loaded sound, one step done. Any may be empty.
struct MatchLoadSteps {
  std::function<void(int)> count;
  std::function<void()> sound;
  std::function<void()> step_done;
};

/// One round of a match. Moved, never copied.
class Match {
 public:
  Match(Match&&) noexcept = default;
  Match& operator=(Match&&) noexcept = default;
  Match(const Match&) = delete;
  Match& operator=(const Match&) = delete;
  ~Match();

  /// Reads a recording and builds its match; the error says in lower case
  /// why the recording doesn't play.
  static std::expected<Match, std::string> from_recording(const std::filesystem::path& recording,
                                                          const std::filesystem::path& game_folder,
                                                          const pvr::assets::BuiltinSchemes& schemes,
                                                          const pvr::controls::ActionBindings& bindings,
                                                          const MatchLoadSteps& steps);

 private:
  Match() = default;
};

}  // namespace pvr::game
