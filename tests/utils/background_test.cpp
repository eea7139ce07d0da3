/// @file background_test.cpp One-shot background tasks: polling, taking the
/// result once, failures, and dropping tasks that are still running.
#include "utils/background.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <expected>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace pvr::utils {
namespace {

using Result = std::expected<std::vector<int>, std::string>;

TEST(Background, WithoutWorkNothingIsPendingOrTaken) {
  Background<Result> idle;
  EXPECT_FALSE(idle.pending());
  EXPECT_FALSE(idle.finished());
  EXPECT_FALSE(idle.take().has_value());
  idle.wait();
}

TEST(Background, ResultIsTakenOnceAfterTheWorkEnds) {
  std::promise<void> go;
  std::shared_future<void> gate = go.get_future().share();
  Background<Result> task([gate] {
    gate.wait();
    return Result(std::vector<int>{1, 2, 3});
  });
  // The work is held back: polling says not yet and takes nothing.
  EXPECT_TRUE(task.pending());
  EXPECT_FALSE(task.finished());
  EXPECT_FALSE(task.take().has_value());
  EXPECT_TRUE(task.pending());

  go.set_value();
  while (!task.finished()) std::this_thread::yield();
  auto taken = task.take();
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(*taken, Result(std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(task.pending());
  EXPECT_FALSE(task.finished());
  EXPECT_FALSE(task.take().has_value());
}

TEST(Background, FailuresArriveAsTheyWereMade) {
  Background<Result> failing([] { return Result(std::unexpected(std::string("no map"))); });
  failing.wait();
  ASSERT_TRUE(failing.finished());
  EXPECT_EQ(failing.take(), Result(std::unexpected(std::string("no map"))));

  // A thrown exception is kept and thrown again where the result is taken.
  Background<Result> throwing([]() -> Result { throw std::runtime_error("thrown"); });
  throwing.wait();
  EXPECT_THROW(throwing.take(), std::runtime_error);
  EXPECT_FALSE(throwing.pending());
}

TEST(Background, DroppingOrReplacingUnfinishedWorkWaitsForIt) {
  // The worker outlives nothing of its task: what it captured is released
  // and its work done by the time the task is dropped or replaced.
  std::atomic<bool> ended[3] = {false, false, false};
  std::weak_ptr<int> captured;
  auto slow = [&](int n) {
    auto kept = std::make_shared<int>(n);
    if (n == 0) captured = kept;
    return [&ended, n, kept] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      ended[n].store(true);
      return Result(std::vector<int>{*kept});
    };
  };
  {
    Background<Result> dropped(slow(0));
  }
  EXPECT_TRUE(ended[0].load());
  EXPECT_TRUE(captured.expired());

  Background<Result> task(slow(1));
  task = Background<Result>(slow(2));
  EXPECT_TRUE(ended[1].load());
  Background<Result> moved(std::move(task));
  EXPECT_FALSE(task.pending());
  moved.wait();
  EXPECT_TRUE(ended[2].load());
  EXPECT_EQ(moved.take(), Result(std::vector<int>{2}));
}

}  // namespace
}  // namespace pvr::utils
