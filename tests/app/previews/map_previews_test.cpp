/// @file map_previews_test.cpp The menus' background map previews: builds
/// held until the test lets them end, what each cache keeps, a change of
/// the wanted map or of the game folder while a build runs, a build that
/// throws, and a thread that can't be started.
#include "app/previews/map_previews.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <semaphore>
#include <stdexcept>
#include <optional>
#include <string>
#include <vector>

#include "support/log_capture.h"
#include "support/progress_wait.h"
#include "support/temp_dir.h"
#include "support/unprivileged_child.h"

namespace pvr::app {
namespace {

/// Builds that wait for a leave from the test each, counting the builds
/// begun.
struct HeldBuilds {
  std::counting_semaphore<> leaves{0};
  std::atomic<int> begun{0};

  void enter() {
    ++begun;
    leaves.acquire();
  }
};

/// Lets every build go when the test ends, before the previews join their
/// worker: declared after the previews.
struct LetAllGo {
  HeldBuilds& builds;
  ~LetAllGo() { builds.leaves.release(512); }
};

/// Random map seeds build a preview named after the seed; a negative seed
/// throws.
MatchMaps::Build held_match_build(HeldBuilds& builds) {
  return [&builds](const game::MapChoice& choice, const std::filesystem::path&) -> MatchMapResult {
    builds.enter();
    const std::int32_t seed = std::get<game::RandomMap>(choice).seed;
    if (seed < 0) throw std::runtime_error("no land below 0");
    game::MatchMap map;
    map.theme_name = std::to_string(seed);
    return map;
  };
}

game::MapChoice seed(std::int32_t s) { return game::random_map_choice(s); }

/// Polls until the cache holds the wanted choice's result.
void until_wanted(MatchMaps& maps) { ASSERT_TRUE(test::eventually([&] { return maps.update(); })); }

TEST(MatchMaps, AChoiceWantedAgainIsAnsweredFromTheCache) {
  HeldBuilds builds;
  MatchMaps maps(held_match_build(builds));
  const LetAllGo go{builds};
  builds.leaves.release(1);
  maps.want(seed(1), "/game", std::nullopt);
  EXPECT_EQ(maps.wanted(), nullptr);
  until_wanted(maps);
  ASSERT_NE(maps.wanted(), nullptr);
  EXPECT_EQ(maps.wanted()->value().theme_name, "1");

  maps.want(seed(1), "/game", std::nullopt);
  ASSERT_NE(maps.wanted(), nullptr);
  EXPECT_FALSE(maps.update()) << "no build runs";
  maps.want(seed(1), "/other game", std::nullopt);
  EXPECT_EQ(maps.wanted(), nullptr) << "another folder is another map";
  EXPECT_TRUE(test::eventually([&] { return builds.begun == 2; }));
}

TEST(MatchMaps, AChoiceChangedWhileABuildRunsStartsInTheUpdateThatTakesTheRunningOne) {
  test::LogCapture log;
  HeldBuilds builds;
  MatchMaps maps(held_match_build(builds));
  const LetAllGo go{builds};
  maps.want(seed(-5), "/game", std::nullopt);
  maps.want(seed(2), "/game", std::nullopt);
  ASSERT_TRUE(test::eventually([&] { return builds.begun == 1; }));
  builds.leaves.release(1);
  // Only an update starts the next build, and each update after the one
  // that took the thrown build finds the second still held.
  ASSERT_TRUE(test::eventually([&] {
    EXPECT_FALSE(maps.update());
    return builds.begun == 2;
  }));
  EXPECT_EQ(log.lines(), std::vector<std::string>{"warning|the match's map isn't built: no land below 0"});
  EXPECT_EQ(maps.wanted(), nullptr);

  // The failure is cached like a success.
  maps.want(seed(-5), "/game", std::nullopt);
  ASSERT_NE(maps.wanted(), nullptr);
  EXPECT_EQ(*maps.wanted(), MatchMapResult(std::unexpected(std::string("no land below 0"))));
  maps.want(seed(2), "/game", std::nullopt);
  builds.leaves.release(1);
  until_wanted(maps);
  EXPECT_EQ(maps.wanted()->value().theme_name, "2");
  EXPECT_EQ(builds.begun, 2);
  EXPECT_EQ(log.lines().size(), 1u) << "a success logs nothing";
}

TEST(MatchMaps, AFallbackStaysCachedBesideTheNewestOnly) {
  HeldBuilds builds;
  MatchMaps maps(held_match_build(builds));
  const LetAllGo go{builds};
  builds.leaves.release(512);
  maps.want(seed(10), "/game", std::nullopt);
  until_wanted(maps);
  for (const std::int32_t s : {11, 12, 13}) {
    maps.want(seed(s), "/game", seed(10));
    EXPECT_EQ(maps.wanted(), nullptr) << s;
    ASSERT_NE(maps.fallback(), nullptr) << s;
    EXPECT_EQ(maps.fallback()->value().theme_name, "10");
    until_wanted(maps);
  }
  EXPECT_EQ(builds.begun, 4);
  maps.want(seed(12), "/game", seed(10));
  EXPECT_EQ(maps.wanted(), nullptr) << "only the fallback and the newest are kept";
  until_wanted(maps);
  EXPECT_EQ(builds.begun, 5);
  maps.want(seed(12), "/game", std::nullopt);
  EXPECT_EQ(maps.fallback(), nullptr);
}

/// Pictures one pixel wide whose pixel bytes are the recording's file name;
/// a recording named "throws" throws.
ReplayMaps::Build held_replay_build(HeldBuilds& builds) {
  return [&builds](const std::filesystem::path& recording, const std::filesystem::path&,
                   const assets::BuiltinSchemes&) -> ReplayPicture {
    builds.enter();
    const std::string name = recording.filename().string();
    if (name == "throws") throw std::runtime_error("the file went away");
    return game::MapPicture{1, 1, std::vector<std::uint8_t>(name.begin(), name.end())};
  };
}

std::string picture_name(const ReplayPicture* picture) {
  if (!picture) return "nothing to show";
  if (!*picture) return "no picture";
  return std::string((*picture)->pixels.begin(), (*picture)->pixels.end());
}

/// Polls until there is something new to show.
const ReplayPicture* until_shown(ReplayMaps& maps) {
  const ReplayPicture* shown = nullptr;
  EXPECT_TRUE(test::eventually([&] { return (shown = maps.update()) != nullptr; }));
  return shown;
}

TEST(ReplayMaps, TheSixteenRecordingsLitLastStayCached) {
  HeldBuilds builds;
  ReplayMaps maps(held_replay_build(builds));
  const LetAllGo go{builds};
  builds.leaves.release(512);
  const assets::BuiltinSchemes schemes;
  for (int i = 0; i < 17; ++i) {
    const std::string name = "r" + std::to_string(i);
    EXPECT_FALSE(maps.want("/replays/" + name, "/game", schemes));
    EXPECT_EQ(picture_name(until_shown(maps)), name);
  }
  for (int i = 1; i < 17; ++i) {
    EXPECT_FALSE(maps.want("/replays/r" + std::to_string(i), "/game", schemes));
    EXPECT_EQ(maps.update(), nullptr) << "r" << i << " is cached";
  }
  EXPECT_EQ(builds.begun, 17);
  maps.want("/replays/r0", "/game", schemes);
  EXPECT_EQ(picture_name(until_shown(maps)), "r0");
  EXPECT_EQ(builds.begun, 18) << "the first fell out";
}

TEST(ReplayMaps, AGameFolderChangedWhileABuildRunsDropsItsPicture) {
  HeldBuilds builds;
  ReplayMaps maps(held_replay_build(builds));
  const LetAllGo go{builds};
  const assets::BuiltinSchemes schemes;
  builds.leaves.release(1);
  maps.want("/replays/kept", "/game", schemes);
  EXPECT_EQ(picture_name(until_shown(maps)), "kept");

  maps.want("/replays/old", "/game", schemes);
  maps.want("/replays/new", "/other game", schemes);
  builds.leaves.release(1);
  ASSERT_TRUE(test::eventually([&] {
    EXPECT_EQ(maps.update(), nullptr) << "the old folder's picture is not shown";
    return builds.begun == 3;
  }));
  builds.leaves.release(1);
  EXPECT_EQ(picture_name(until_shown(maps)), "new");

  builds.leaves.release(2);
  for (const char* name : {"old", "kept"}) {
    maps.want(std::string("/replays/") + name, "/other game", schemes);
    EXPECT_EQ(picture_name(until_shown(maps)), name) << "built again from the new folder";
  }
  EXPECT_EQ(builds.begun, 5);
}

TEST(ReplayMaps, APictureThatThrowsOrDoesntReadIsCachedEmpty) {
  test::LogCapture log;
  HeldBuilds builds;
  ReplayMaps maps(held_replay_build(builds));
  const LetAllGo go{builds};
  builds.leaves.release(1);
  const assets::BuiltinSchemes schemes;
  maps.want("/replays/throws", "/game", schemes);
  EXPECT_EQ(picture_name(until_shown(maps)), "no picture");
  EXPECT_TRUE(log.has("warning|the map of throws isn't read: the file went away")) << log.text();
  maps.want("/replays/throws", "/game", schemes);
  EXPECT_EQ(maps.update(), nullptr);
  EXPECT_EQ(builds.begun, 1) << "cached";

  // The real picture builder, on a file that is no recording.
  const test::TempDir dir;
  const auto text = dir.write_text("notes.WAgame", "not a recording");
  ReplayMaps real;
  real.want(text, dir.path(), schemes);
  EXPECT_EQ(picture_name(until_shown(real)), "no picture");
  log.clear();
  real.clear_wanted();
  EXPECT_EQ(real.update(), nullptr);
  EXPECT_EQ(log.text(), "") << "only a thrown build is logged";
}

TEST(ReplayMaps, AThreadThatCantStartCachesAnEmptyPicture) {
  const std::string text = test::in_unprivileged_child([]() -> std::string {
    // No more processes or threads for this user.
    const rlimit none{0, 0};
    if (::setrlimit(RLIMIT_NPROC, &none) != 0) return "no limit";
    test::LogCapture log;
    HeldBuilds builds;
    ReplayMaps maps(held_replay_build(builds));
    const assets::BuiltinSchemes schemes;
    if (!maps.want("/replays/r", "/game", schemes)) return "a thread started";
    if (maps.want("/replays/r", "/game", schemes)) return "tried again";
    return log.text();
  });
  EXPECT_EQ(text.rfind("warning|the map of r isn't read: ", 0), 0u) << text;
}

}  // namespace
}  // namespace pvr::app
