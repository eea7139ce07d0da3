/// @file match_loader.cpp Revealing a match load's steps and the callbacks
/// its work tells through.
#include "game/loader/match_loader.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>
#include <stdexcept>
#include <string_view>

namespace pvr::game {

// Paces the display of a load that runs on another thread. The worker's callbacks write the step
// count, the done steps and the sound into Told; each turn of reveal_steps() reads them and calls
// next() for as many steps as time and work allow. With 867 steps, the first shows 0 percent and
// the next to show is step 35, at 4 percent.
std::optional<StepRevealer::Shown> StepRevealer::next() {
  ++revealed;
  const std::int32_t percent = revealed * 100 / total;
  if (std::abs(percent - shown_percent) <= 3) return std::nullopt;
  shown_percent = percent;
  // In 32 bits the product would overflow from 32768 steps on.
  const auto progress = static_cast<std::int32_t>(static_cast<std::int64_t>(revealed) * 0x10000 / total);
  return Shown{std::min(percent, 100), progress};
}

namespace loader_detail {

MatchLoadSteps steps_told(const std::shared_ptr<Told>& told) {
  return MatchLoadSteps{
      .count =
          [told](std::int32_t n) {
            told->total = static_cast<std::uint32_t>(n);
            // The release store publishes the plain total; the acquire load in reveal_steps()
            // makes it visible there.
            told->known.store(true, std::memory_order_release);
          },
      .sound =
          [told](const std::shared_ptr<sound::MatchSound>& sound) {
            const std::lock_guard lock(told->mutex);
            told->sound = sound;
          },
      .step = [told] { told->done.fetch_add(1, std::memory_order_acq_rel); },
  };
}

std::optional<std::int32_t> reveal_steps(Told& told, Reveal& reveal, bool report, std::uint64_t now,
                                         const std::function<bool()>& finished) {
  if (!told.known.load(std::memory_order_acquire)) return std::nullopt;
  if (!reveal.revealer) {
    reveal.revealer.emplace(static_cast<std::int32_t>(told.total));
    reveal.last_time = now;
  }
  // Time counts only if done steps were left over last turn, so waiting on slow work uses up none
  // of the duration. A clock that steps back adds nothing.
  if (reveal.waiting && now > reveal.last_time) reveal.elapsed += now - reveal.last_time;
  reveal.last_time = std::max(reveal.last_time, now);

  // The time allows a share of the steps until the duration has passed;
  // a fast load is spread over it, a slow one shows each step when done.
  const std::int32_t done = told.done.load(std::memory_order_acquire);
  std::uint64_t allowed = std::numeric_limits<std::uint64_t>::max();
  // With 867 steps over 1000 ms, 500 ms allow 434; the added 1 lets a step through at time 0. A
  // zero duration never gets to the division.
  if (reveal.elapsed < reveal.duration) allowed = reveal.elapsed * told.total / reveal.duration + 1;
  const auto limit = static_cast<std::int32_t>(std::min<std::uint64_t>(allowed, static_cast<std::uint64_t>(std::max(done, 0))));

  std::optional<std::int32_t> progress;
  StepRevealer& revealer = *reveal.revealer;
  while (revealer.revealed < limit) {
    const auto shown = revealer.next();
    if (!shown) continue;
    if (reveal.peers) reveal.peers(shown->percent, now);
    if (reveal.keep_revealed) reveal.revealed_percents.push_back(shown->percent);
    if (report) progress = shown->progress;
  }
  reveal.waiting = revealer.revealed < done;

  // Read before the sound: the other way round, a sound told in between would be missed and its
  // kept percentages cleared.
  const bool over = finished();
  std::shared_ptr<sound::MatchSound> sound;
  {
    const std::lock_guard lock(told.mutex);
    sound = told.sound;
  }
  if (sound) {
    // Percentages kept from turns before the sound came are all played now, in order.
    for (const std::int32_t percent : reveal.revealed_percents) sound->play_effect(percent);
    reveal.revealed_percents.clear();
  } else if (over) {
    reveal.revealed_percents.clear();
  }
  return progress;
}

std::string thrown_text(const std::exception_ptr& thrown) {
  try {
    std::rethrow_exception(thrown);
  } catch (const std::bad_alloc&) {
    return "there isn't memory enough for the match";
  } catch (const std::exception& e) {
    const std::string_view what = e.what();
    return what.empty() ? std::string("the match's load stopped on an unknown error") : std::string(what);
  } catch (...) {
    return "the match's load stopped on an unknown error";
  }
}

}  // namespace loader_detail
}  // namespace pvr::game
