/// @file match_loader_test.cpp The background load of a match over a small
/// stand-in match: the reveal limits over the duration, the percentages
/// that show, the ticks that wait for the sound, a made match's count known
/// at once, a failure's text winning over a match that came with it, and
/// the worker's log lines meeting the tests' log captures.
#include "game/loader/match_loader.h"

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <semaphore>
#include <stdexcept>
#include <utility>
#include <vector>

#include "support/log_capture.h"
#include "support/progress_wait.h"
#include "support/sound_fixtures.h"

namespace pvr::game {
namespace {

using loader_detail::Reveal;
using loader_detail::Told;

/// A match that counts its living copies and loads as it is told to.
struct FakeMatch {
  // The counter is shared, not a plain member, so a test can still read it after the loading has
  // destroyed the match. A moved-from match holds a null pointer here, and its destructor then
  // leaves the count alone.
  std::shared_ptr<std::atomic<int>> alive = std::make_shared<std::atomic<int>>(0);
  std::int32_t steps = 923;
  // A text here makes load_art fail while load_sound still succeeds, which puts the failure after
  // the match has been made.
  std::optional<std::string> art_failure;
  std::function<void(std::int32_t, std::uint64_t)> peers;

  FakeMatch() { ++*alive; }
  explicit FakeMatch(std::shared_ptr<std::atomic<int>> counter) : alive(std::move(counter)) { ++*alive; }
  FakeMatch(const FakeMatch& other) = delete;
  /// The moved-from match no longer counts.
  FakeMatch(FakeMatch&& other) noexcept
      : alive(std::move(other.alive)), steps(other.steps), art_failure(std::move(other.art_failure)),
        peers(std::move(other.peers)) {}
  FakeMatch& operator=(FakeMatch&&) = delete;
  ~FakeMatch() {
    if (alive) --*alive;
  }

  std::int32_t load_step_count() const { return steps; }
  std::function<void(std::int32_t, std::uint64_t)> loading_peers() const { return peers; }
  // Tells the count before the steps, and only when a count callback is set. It doesn't call
  // told.sound, so a load through it ends without a sound.
  std::expected<void, std::string> load_sound(const MatchLoadSteps& told) {
    if (told.count) told.count(steps);
    for (std::int32_t i = 0; i < steps; ++i) told.step();
    return {};
  }
  std::expected<void, std::string> load_art(std::int32_t, const std::function<void()>&) {
    if (art_failure) return std::unexpected(*art_failure);
    return {};
  }
};

using Loading = BasicMatchLoading<FakeMatch>;

std::shared_ptr<sound::MatchSound> silent_sound() {
  static const test::SoundFiles files;
  auto sound = sound::load_speech_banks(files.reader(), {}, {"user\\speech", "English"}, 44100, {}, {});
  EXPECT_TRUE(sound.has_value()) << sound.error();
  return sound ? *sound : nullptr;
}

TEST(MatchLoader, CountsOfTeams) {
  EXPECT_EQ(count_load_steps(2), 923);
  EXPECT_EQ(count_load_steps(6), 1147);
}

// All 923 steps are done before the first turn, so only the clock holds them back. Each expected
// limit is the whole part of 923 * elapsed / 500 plus one, capped at 923: 100 ms gives 184 + 1 =
// 185 and 250 ms gives 461 + 1 = 462.
TEST(MatchLoader, FastLoadIsSpreadOverTheDuration) {
  Told told;
  told.total = 923;
  told.known = true;
  told.done = 923;
  Reveal reveal;
  reveal.duration = 500;
  std::vector<std::pair<std::int32_t, std::uint64_t>> peers;
  reveal.peers = [&](std::int32_t percent, std::uint64_t now) { peers.emplace_back(percent, now); };
  const auto over = [] { return false; };
  // Turns at 0, 100, 250 and 500 ms of counted time: the first turn only
  // starts the clock.
  const std::pair<std::uint64_t, std::int32_t> turns[] = {{1000, 1}, {1100, 185}, {1250, 462}, {1500, 923}};
  for (const auto& [now, limit] : turns) {
    loader_detail::reveal_steps(told, reveal, false, now, over);
    EXPECT_EQ(reveal.revealer->revealed, limit) << now;
    EXPECT_EQ(reveal.elapsed, now - 1000) << now;
  }
  EXPECT_FALSE(reveal.waiting);
  // 0, 4, 8 ... 100: each show moves the percentage by 4 or more.
  ASSERT_EQ(peers.size(), 26u);
  EXPECT_EQ(peers.front(), std::make_pair(0, std::uint64_t{1000}));
  EXPECT_EQ(peers.back().first, 100);
  // No sound was told and the work isn't over, so the shown percentages all still wait here for
  // their ticks.
  EXPECT_EQ(reveal.revealed_percents.size(), 26u);
}

TEST(MatchLoader, ReportGivesTheLastShownProgressOfTheTurn) {
  Told told;
  told.total = 923;
  told.known = true;
  Reveal reveal;
  reveal.duration = 500;
  const auto over = [] { return false; };
  EXPECT_EQ(loader_detail::reveal_steps(told, reveal, true, 0, over), std::nullopt) << "nothing done";
  told.done = 1;
  // The elapsed time is 0, which lets one step through. Progress counts in 65536ths of the whole,
  // so one step of 923 is 65536 / 923 = 71 in whole numbers.
  EXPECT_EQ(loader_detail::reveal_steps(told, reveal, true, 0, over), 1 * 0x10000 / 923);
  told.done = 2;  // 0 percent again: revealed, not shown
  EXPECT_EQ(loader_detail::reveal_steps(told, reveal, true, 1000, over), std::nullopt);
  told.done = 923;
  EXPECT_EQ(loader_detail::reveal_steps(told, reveal, false, 2000, over), std::nullopt) << "not asked";
  EXPECT_EQ(reveal.revealer->revealed, 923);
  EXPECT_EQ(StepRevealer::Shown{}.progress, 0);
}

TEST(MatchLoader, TicksWaitForTheSoundAndGoWhenNoneWillCome) {
  Told told;
  told.total = 100;
  told.known = true;
  told.done = 100;
  Reveal reveal;
  reveal.duration = 1;
  bool over = false;
  const auto finished = [&] { return over; };
  loader_detail::reveal_steps(told, reveal, false, 0, finished);
  loader_detail::reveal_steps(told, reveal, false, 10, finished);
  // With 100 steps in all, a step is one percent. The turn at 0 shows 1, and the turn at 10, past
  // the 1 ms duration, shows 5, 9 and so on to 97: 1 + 24 = 25 ticks.
  EXPECT_EQ(reveal.revealed_percents.size(), 25u);
  told.sound = silent_sound();
  loader_detail::reveal_steps(told, reveal, false, 20, finished);
  EXPECT_TRUE(reveal.revealed_percents.empty()) << "played in the first turn with a sound";

  Told quiet;
  quiet.total = 100;
  quiet.known = true;
  quiet.done = 100;
  Reveal unheard;
  unheard.duration = 1;
  loader_detail::reveal_steps(quiet, unheard, false, 0, finished);
  EXPECT_EQ(unheard.revealed_percents.size(), 1u);
  // The callback holds this flag by reference, so setting it ends the work for the next turn. The
  // tick already waiting and those of the remaining steps are then dropped, not kept for a sound.
  over = true;
  loader_detail::reveal_steps(quiet, unheard, false, 10, finished);
  EXPECT_TRUE(unheard.revealed_percents.empty()) << "the work ended without a sound";
}

TEST(MatchLoader, MadeMatchKnowsItsCountAtOnce) {
  FakeMatch match;
  match.steps = 1147;
  std::vector<std::int32_t> percents;
  match.peers = [&](std::int32_t percent, std::uint64_t) { percents.push_back(percent); };
  const auto alive = match.alive;
  Loading loading(std::move(match), 640, 500);
  EXPECT_TRUE(loading.count_known());
  EXPECT_TRUE(loading.has_peers());
  // The worker must be through before the two turns: a turn reveals no more than the steps done by
  // then, and no later turn here would show the rest.
  ASSERT_TRUE(test::eventually([&] { return loading.finished(); }));
  loading.reveal_steps(false, 0);
  loading.reveal_steps(false, 500);
  EXPECT_TRUE(loading.all_revealed());
  EXPECT_EQ(percents.size(), 26u);
  auto taken = loading.take_match();
  ASSERT_TRUE(taken.has_value()) << taken.error();
  EXPECT_FALSE(loading.has_peers()) << "taking the match ends the peers' progress";
  // Only the match in taken counts; the local one gave up its counter when it was moved.
  EXPECT_EQ(*alive, 1);
}

TEST(MatchLoader, ArtFailureWinsAndTheMatchIsDestroyed) {
  auto alive = std::make_shared<std::atomic<int>>(0);
  Loading loading(
      [alive](const MatchLoadSteps& steps) -> std::expected<FakeMatch, std::string> {
        FakeMatch match(alive);
        match.art_failure = "the art doesn't load";
        if (auto sound = match.load_sound(steps); !sound) return std::unexpected(sound.error());
        return match;
      },
      640, 500);
  // Nothing waits for finished() first, so take_match itself has to wait for the worker before it
  // gives the result.
  const auto taken = loading.take_match();
  ASSERT_FALSE(taken.has_value());
  EXPECT_EQ(taken.error(), "the art doesn't load");
  // The maker succeeded, so a match existed when the art failed. Zero shows that it is gone by the
  // time the error is handed over.
  EXPECT_EQ(*alive, 0);
}

// What the work throws (a huge map out of memory, a fault of a maker) is
// the load's failure on the main thread, never an exception there.
TEST(MatchLoader, WhatTheWorkThrowsIsTheLoadsError) {
  // A std::runtime_error keeps its own text, while std::bad_alloc gets a fixed text in place of
  // its what(), and a thrown int, which carries no text, becomes the unknown error.
  const std::vector<std::pair<std::function<void()>, std::string>> cases{
      {[] { throw std::bad_alloc(); }, "there isn't memory enough for the match"},
      {[] { throw std::runtime_error("the land is past its size"); }, "the land is past its size"},
      {[] { throw 7; }, "the match's load stopped on an unknown error"},
  };
  for (const auto& [thrower, text] : cases) {
    Loading loading(
        [thrower](const MatchLoadSteps&) -> std::expected<FakeMatch, std::string> {
          thrower();
          return FakeMatch();
        },
        640, 500);
    const auto taken = loading.take_match();
    ASSERT_FALSE(taken.has_value());
    EXPECT_EQ(taken.error(), text);
    // Taking uses up the result even when it was an error, so a second call gets a text of its
    // own.
    EXPECT_EQ(loading.take_match().error(), "the match was taken already");
  }
}

TEST(MatchLoader, FailureBeforeTheCountRevealsNothing) {
  // Holds the worker inside the maker, so the checks before release() run while neither a count
  // nor a result exists.
  std::binary_semaphore release(0);
  Loading loading(
      [&](const MatchLoadSteps&) -> std::expected<FakeMatch, std::string> {
        release.acquire();
        return std::unexpected(std::string("the file doesn't open"));
      },
      640, 500);
  EXPECT_FALSE(loading.count_known());
  EXPECT_EQ(loading.reveal_steps(true, 0), std::nullopt);
  EXPECT_TRUE(loading.all_revealed());
  EXPECT_EQ(loading.sound(), nullptr);
  release.release();
  ASSERT_TRUE(test::eventually([&] { return loading.finished(); }));
  EXPECT_EQ(loading.take_match().error(), "the file doesn't open");
}

TEST(MatchLoader, StepsToldFromTheWorkerReachTheMainThread) {
  // The worker tells its count, steps and sound while the main thread
  // reveals.
  std::counting_semaphore<> go(0);
  const auto sound = silent_sound();
  Loading loading(
      [&](const MatchLoadSteps& steps) -> std::expected<FakeMatch, std::string> {
        steps.count(923);
        for (int i = 0; i < 923; ++i) {
          // Waits at 0, 100 and so on to 900, ten times, matched by the ten releases in the loop
          // below. With fewer releases the worker would never finish.
          if (i % 100 == 0) go.acquire();
          steps.step();
        }
        steps.sound(sound);
        return FakeMatch{};
      },
      640, 0);
  std::uint64_t now = 0;
  for (int i = 0; i < 10; ++i) {
    go.release();
    loading.reveal_steps(true, now += 20);
  }
  ASSERT_TRUE(test::eventually([&] { return loading.finished(); }));
  loading.reveal_steps(true, now += 20);
  EXPECT_TRUE(loading.count_known());
  EXPECT_TRUE(loading.all_revealed());
  EXPECT_EQ(loading.sound(), sound);
  EXPECT_TRUE(loading.take_match().has_value());
}

TEST(MatchLoader, TheWorkersLogLinesMeetCapturesThatComeAndGo) {
  // A match load logs on its worker while a test's captures of the log
  // come, are read and go, as a window test does at a match's start.
  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> written{0};
  Loading loading(
      [&](const MatchLoadSteps&) -> std::expected<FakeMatch, std::string> {
        while (!stop.load()) {
          spdlog::info("a load line");
          written.fetch_add(1);
        }
        return FakeMatch{};
      },
      640, 0);
  // Stops the worker's loop when an ASSERT leaves the test early. Declared after loading, it is
  // destroyed first, so the flag is set before the loading's destructor runs.
  struct Stop {
    std::atomic<bool>& stop;
    ~Stop() { stop.store(true); }
  } stopping{stop};
  for (int capture = 0; capture < 300; ++capture) {
    test::LogCapture log;
    // Read once the capture stands. The first line counted after this may have been logged before
    // the capture came, but the second starts after that count, so a count of before + 2 means one
    // line was written wholly under this capture.
    const std::uint64_t before = written.load();
    ASSERT_TRUE(test::eventually([&] {
      return written.load() > before + 1 && log.text().find("info|a load line\n") != std::string::npos;
    }));
  }
  stop.store(true);
  ASSERT_TRUE(test::eventually([&] { return loading.finished(); }));
  EXPECT_TRUE(loading.take_match().has_value());
}

}  // namespace
}  // namespace pvr::game
