/// @file map_previews.h The map previews the menus show, built in the
/// background: Match setup's chosen map (also the map editor's and the map
/// library's) and the map picture of the recording lit on the Replays page.
///
/// Each object runs at most one build at a time on a worker thread
/// (utils::Background) and keeps a small cache of finished results; the
/// application polls it once per turn with `update`. A running build is
/// never cancelled. The worker receives copies of what it reads and touches
/// nothing of these objects; everything else is the main thread's.
#pragma once

#include <cstddef>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/schemes/builtin_schemes.h"
#include "game/maps/map_choice.h"
#include "game/maps/map_preview.h"
#include "utils/background.h"

namespace pvr::app {

/// A map choice built from one game folder.
struct MapKey {
  game::MapChoice choice;
  std::filesystem::path game_folder;
  friend bool operator==(const MapKey&, const MapKey&) = default;
};

/// A built map, or why it didn't build.
using MatchMapResult = std::expected<game::MatchMap, std::string>;

/// Match setup's map preview: the wanted choice's and, while it builds, a
/// fallback's finished one. The cache holds at most two results: the
/// fallback's and the newest. A failed build is cached like a success, so
/// the same choice isn't rebuilt while it stays cached.
class MatchMaps {
 public:
  /// What a build runs on the worker; game::build_match_map by default.
  using Build = std::function<MatchMapResult(const game::MapChoice&, const std::filesystem::path&)>;

  MatchMaps();
  explicit MatchMaps(Build build);

  /// Wants the choice's preview built from the game folder (UTF-8) and
  /// keeps the fallback's (no fallback: none kept); starts the build when
  /// none runs and the choice isn't cached.
  void want(const game::MapChoice& choice, std::string_view game_folder,
            const std::optional<game::MapChoice>& fallback);
  /// Per turn: caches a finished build's result (logging "the match's map
  /// isn't built: {}" for a failure) and starts the wanted one; true when
  /// the wanted choice's result is then cached.
  bool update();
  /// The wanted choice's cached result, or null.
  const MatchMapResult* wanted() const;
  /// The fallback's cached result, or null.
  const MatchMapResult* fallback() const;

 private:
  struct Entry {
    MapKey key;
    MatchMapResult result;
  };
  struct Running {
    MapKey key;
    utils::Background<MatchMapResult> task;
  };

  void start_wanted();
  void store(MapKey key, MatchMapResult result);
  const MatchMapResult* cached(const std::optional<MapKey>& key) const;

  Build build_;
  std::optional<MapKey> wanted_;
  std::optional<MapKey> fallback_;
  std::vector<Entry> cache_;
  /// Last, so that it is joined before anything else goes.
  std::optional<Running> running_;
};

/// A recording's map picture; empty when the recording has no readable map.
using ReplayPicture = std::optional<game::MapPicture>;

/// The Replays page's map pictures, for the 16 recordings lit last. A
/// change of game folder empties the cache and throws away the result of a
/// build that was running.
class ReplayMaps {
 public:
  /// What a build runs on the worker; game::recording_map_picture by
  /// default. An exception it throws is logged ("the map of {} isn't read:
  /// {}") and gives an empty picture.
  using Build = std::function<ReplayPicture(const std::filesystem::path& recording,
                                            const std::filesystem::path& game_folder,
                                            const assets::BuiltinSchemes& schemes)>;

  static constexpr std::size_t kCachedPaths = 16;

  ReplayMaps();
  explicit ReplayMaps(Build build);

  /// Wants the recording's picture built from the game folder with the
  /// built-in schemes; true only when no thread could be started and an
  /// empty picture was cached for it instead.
  bool want(const std::filesystem::path& recording, const std::filesystem::path& game_folder,
            const assets::BuiltinSchemes& schemes);
  /// Per turn: the cached picture the page should now show, or null when
  /// there is nothing new to show.
  const ReplayPicture* update();
  /// Forgets the wanted recording.
  void clear_wanted();
  /// The recording's cached picture, or null when none is cached.
  const ReplayPicture* picture_of(const std::filesystem::path& recording) const;

 private:
  struct Running {
    std::filesystem::path recording;
    utils::Background<ReplayPicture> task;
  };

  bool start_wanted();
  void keep(const std::filesystem::path& recording, ReplayPicture picture);

  Build build_;
  std::map<std::filesystem::path, ReplayPicture> cache_;
  /// The cached paths, oldest first.
  std::deque<std::filesystem::path> order_;
  std::optional<std::filesystem::path> wanted_;
  std::filesystem::path game_folder_;
  std::optional<assets::BuiltinSchemes> schemes_;
  /// Last, so that it is joined before anything else goes.
  std::optional<Running> running_;
  /// The running build's result is to be thrown away: the game folder
  /// changed while it ran.
  bool drop_ = false;
};

}  // namespace pvr::app
