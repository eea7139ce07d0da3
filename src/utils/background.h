/// @file background.h A one-shot background task: a callable started on a
/// worker thread whose result the starting thread polls for and takes once.
///
/// The main thread starts the work (a map build, a match load), asks every
/// turn whether it is finished and then takes the result; nothing blocks
/// until the result is there. The callable must own what it reads (capture
/// by value): it runs beside its starter.
///
/// Destroying or replacing a task that has not finished waits for its
/// worker to end (the thread is joined, never detached), so no worker ever
/// outlives its task or what the task's owner keeps alive for it. Tasks are
/// therefore meant for work of bounded length. A task is used from one
/// thread; only the worker runs elsewhere.
#pragma once

#include <atomic>
#include <concepts>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

namespace pvr::utils {

/// T is the result, typically an expected value carrying the work's failure.
template <class T>
class Background {
 public:
  /// No work: never finished, nothing to take.
  Background() = default;

  /// Starts the work on a new thread. An exception the work throws is kept
  /// and thrown again by take.
  template <class F>
    requires std::invocable<F&> && std::convertible_to<std::invoke_result_t<F&>, T>
  explicit Background(F work) : state_(std::make_shared<State>()) {
    thread_ = std::thread([state = state_, work = std::move(work)]() mutable {
      try {
        // Made in place from the work's result: moving a returned value
        // into an optional here draws a false free-nonheap-object warning
        // from g++ 12 in optimised builds.
        state->value.reset(new T(std::invoke(work)));
      } catch (...) {
        state->error = std::current_exception();
      }
      state->done.store(true, std::memory_order_release);
    });
  }

  Background(Background&& other) noexcept = default;
  Background& operator=(Background&& other) noexcept {
    if (this != &other) {
      join();
      thread_ = std::move(other.thread_);
      state_ = std::move(other.state_);
    }
    return *this;
  }
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;
  ~Background() { join(); }

  /// True from the start until the result is taken.
  bool pending() const { return state_ != nullptr; }
  /// True when the work has ended and its result is not yet taken.
  bool finished() const { return state_ && state_->done.load(std::memory_order_acquire); }

  /// The result once the work has ended, then never again; none before.
  std::optional<T> take() {
    if (!finished()) return std::nullopt;
    join();
    const std::shared_ptr<State> state = std::move(state_);
    if (state->error) std::rethrow_exception(state->error);
    return std::optional<T>(std::move(*state->value));
  }

  /// Blocks until the work has ended (returns at once without work).
  void wait() { join(); }

 private:
  struct State {
    std::atomic<bool> done{false};
    std::unique_ptr<T> value;
    std::exception_ptr error;
  };

  void join() {
    if (thread_.joinable()) thread_.join();
  }

  std::thread thread_;
  std::shared_ptr<State> state_;
};

}  // namespace pvr::utils
