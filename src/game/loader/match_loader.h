/// @file match_loader.h The background load of a match: the work runs on a
/// worker thread and tells how many load steps it reports, each step done
/// and the match's sound; the main thread reveals the done steps at least as
/// slowly as a fixed duration and then takes the made match or the text
/// saying why none was made.
///
/// The loader is a template over the match so that its threaded parts are
/// tested on a small stand-in match; the program uses it over
/// pvr::game::Match (MatchLoading in game/match.h). The match type gives
/// `load_step_count()`, `loading_peers()`, `load_sound(steps)` and
/// `load_art(width, step)`, the last two as expected values with a text.
///
/// Threads: one worker per loader runs the work; every operation below runs
/// on the main thread. They share only the Told record (atomics, and the
/// sound under its mutex). Destroying a loader whose worker still runs waits
/// for the worker (it is joined, never detached).
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sound/match_sound.h"
#include "utils/background.h"

namespace pvr::game {

/// The three callbacks a match loader reports through, in this order. Any
/// may be empty; an empty one is never called.
struct MatchLoadSteps {
  /// The number of load steps this load reports; at most once, before any
  /// step.
  std::function<void(std::int32_t)> count;
  /// The match's sound, once loaded; only with a loaded sound.
  std::function<void(const std::shared_ptr<sound::MatchSound>&)> sound;
  /// One load step done.
  std::function<void()> step;
};

/// The load steps of a round of this many teams, its sound's included.
constexpr std::int32_t count_load_steps(std::uint8_t teams) { return 56 * static_cast<std::int32_t>(teams) + 811; }

/// Reveals the done steps one at a time and says which percentages show.
struct StepRevealer {
  struct Shown {
    std::int32_t percent = 0;
    /// 16.16; 0x10000 is every step.
    std::int32_t progress = 0;
    friend bool operator==(const Shown&, const Shown&) = default;
  };

  /// total is at least 1.
  explicit StepRevealer(std::int32_t steps) : total(steps) {}

  /// Reveals one more step; its percentage shows when it has moved by 4 or
  /// more from the one last shown (the first always shows).
  std::optional<Shown> next();

  std::int32_t total;
  std::int32_t revealed = 0;
  std::int32_t shown_percent = -100;
};

namespace loader_detail {

/// What the work has told so far; shared by the loader and the work's
/// callbacks.
struct Told {
  /// Written before known, read after it.
  std::uint32_t total = 0;
  std::atomic<bool> known{false};
  std::atomic<std::int32_t> done{0};
  std::mutex mutex;
  /// Guarded by mutex.
  std::shared_ptr<sound::MatchSound> sound;
};

/// Callbacks that write what the work tells into the shared record.
MatchLoadSteps steps_told(const std::shared_ptr<Told>& told);

/// The revealing state kept between turns.
struct Reveal {
  std::uint64_t duration = 0;
  std::function<void(std::int32_t, std::uint64_t)> peers;
  std::optional<StepRevealer> revealer;
  std::uint64_t elapsed = 0;
  std::uint64_t last_time = 0;
  bool waiting = false;
  bool keep_revealed = true;
  std::vector<std::int32_t> revealed_percents;
};

/// One turn of revealing; `finished` is the work's flag, read once after
/// the steps are revealed.
std::optional<std::int32_t> reveal_steps(Told& told, Reveal& reveal, bool report, std::uint64_t now,
                                         const std::function<bool()>& finished);

/// What the work threw, as the load's error text: "there isn't memory
/// enough for the match" when it ran out of memory, else the exception's
/// own text (or "the match's load stopped on an unknown error").
std::string thrown_text(const std::exception_ptr& thrown);

}  // namespace loader_detail

template <class M>
class BasicMatchLoading {
 public:
  using MakeMatch = std::function<std::expected<M, std::string>(const MatchLoadSteps&)>;

  /// Makes the match with `make` on the worker and then loads its art for
  /// the screen width. duration (ms) is the least time all steps take to
  /// reveal.
  BasicMatchLoading(MakeMatch make, std::int32_t width, std::uint64_t duration)
      : parts_(std::make_unique<Parts>()) {
    parts_->reveal.duration = duration;
    parts_->work = utils::Background<Loaded>(
        [told = parts_->told, make = std::move(make), width]() -> Loaded {
          const MatchLoadSteps steps = loader_detail::steps_told(told);
          std::expected<M, std::string> made = make(steps);
          if (!made) return Loaded{std::nullopt, std::move(made.error())};
          return art_of(std::move(*made), width, steps);
        });
  }

  /// Loads the sound and the art of a match already made (an online
  /// round's): its count is known at once.
  BasicMatchLoading(M match, std::int32_t width, std::uint64_t duration) : parts_(std::make_unique<Parts>()) {
    parts_->told->total = static_cast<std::uint32_t>(match.load_step_count());
    parts_->told->known.store(true, std::memory_order_release);
    parts_->reveal.duration = duration;
    parts_->reveal.peers = match.loading_peers();
    auto held = std::make_shared<M>(std::move(match));
    parts_->work = utils::Background<Loaded>([told = parts_->told, held, width]() -> Loaded {
      const MatchLoadSteps steps = loader_detail::steps_told(told);
      if (auto sound = held->load_sound(steps); !sound) return Loaded{std::move(*held), std::move(sound.error())};
      return art_of(std::move(*held), width, steps);
    });
  }

  BasicMatchLoading(BasicMatchLoading&&) noexcept = default;
  BasicMatchLoading& operator=(BasicMatchLoading&&) noexcept = default;

  bool finished() const { return parts_->work.finished(); }
  bool count_known() const { return parts_->told->known.load(std::memory_order_acquire); }
  /// Every done step is revealed (true before the first reveal while no
  /// step is done).
  bool all_revealed() const {
    const std::int32_t done = parts_->told->done.load(std::memory_order_acquire);
    return parts_->reveal.revealer ? parts_->reveal.revealer->revealed >= done : done < 1;
  }
  bool has_peers() const { return static_cast<bool>(parts_->reveal.peers); }
  /// No loading ticks are played from now on.
  void mute_steps() {
    parts_->reveal.keep_revealed = false;
    parts_->reveal.revealed_percents.clear();
  }
  bool steps_muted() const { return !parts_->reveal.keep_revealed; }
  /// One turn: reveals the steps the time and the work allow, plays their
  /// ticks once the sound is there, and with `report` gives the progress
  /// (16.16) of the last step shown this turn.
  std::optional<std::int32_t> reveal_steps(bool report, std::uint64_t now) {
    return loader_detail::reveal_steps(*parts_->told, parts_->reveal, report, now,
                                       [this] { return parts_->work.finished(); });
  }
  /// The match's sound once the work told it; empty before.
  std::shared_ptr<sound::MatchSound> sound() const {
    const std::lock_guard lock(parts_->told->mutex);
    return parts_->told->sound;
  }
  /// The made match or why none was made; once. Waits for the worker when
  /// it still runs; what the work threw becomes the text.
  std::expected<M, std::string> take_match() {
    parts_->reveal.peers = nullptr;
    parts_->work.wait();
    try {
      return take_loaded();
    } catch (...) {
      return std::unexpected(loader_detail::thrown_text(std::current_exception()));
    }
  }

 private:
  /// The work's result: a failure text wins over a match that came with it.
  struct Loaded {
    std::optional<M> match;
    std::optional<std::string> failure;
  };

  struct Parts {
    std::shared_ptr<loader_detail::Told> told = std::make_shared<loader_detail::Told>();
    loader_detail::Reveal reveal;
    utils::Background<Loaded> work;
  };

  /// The worker's result, thrown again when the work threw.
  std::expected<M, std::string> take_loaded() {
    std::optional<Loaded> loaded = parts_->work.take();
    if (!loaded) return std::unexpected(std::string("the match was taken already"));
    if (loaded->failure) return std::unexpected(std::move(*loaded->failure));
    return std::move(*loaded->match);
  }

  static Loaded art_of(M match, std::int32_t width, const MatchLoadSteps& steps) {
    auto art = match.load_art(width, steps.step);
    if (!art) return Loaded{std::move(match), std::move(art.error())};
    return Loaded{std::move(match), std::nullopt};
  }

  std::unique_ptr<Parts> parts_;
};

}  // namespace pvr::game
