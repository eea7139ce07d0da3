/// @file online_match_records.h What the application keeps of an online match
/// from one round to the next: the last counted round's set-up, which the
/// next round's request carries on; the teams' tallies summed over the
/// match, which become the teams' statistics when it is over; and the first
/// round's saved recording, renamed once the match goes on to a second
/// round. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "app/overlays/toast.h"
#include "assets/teams/team_extras.h"
#include "game/match.h"
#include "game/round/round_setup.h"
#include "match_engine/recordings/round_recording.h"

namespace pvr::app {

/// The first round's saved recording: its file name and the name it takes
/// when the match goes on.
struct FirstRecording {
  std::string name;
  std::optional<std::string> round_one_name;
  friend bool operator==(const FirstRecording&, const FirstRecording&) = default;
};

/// A saved recording as the first round's one; none when it wasn't saved.
std::optional<FirstRecording> first_recording_of(const std::optional<match_engine::SavedRecording>& saved);
/// A first recording as `rename_recording` takes it.
match_engine::SavedRecording saved_recording_of(const FirstRecording& first);

/// What the team file counts of a round's set-up. The application's set-up
/// is the finished round the next one is made from; a set-up of the team
/// file's own shape is counted as it stands.
game::RoundSetup tallied_setup(const game::FinishedRound& round);
inline const game::RoundSetup& tallied_setup(const game::RoundSetup& setup) { return setup; }

/// The continuation of a counted round: 0 it leaves nothing to keep, 2 the
/// match is over, any other another round of the match follows.
inline constexpr std::uint8_t kMatchOver = 2;

/// The records of the online match in progress, over the round set-up the
/// next round is made from. The records only move, copy and drop a set-up
/// whole; its tallies are read through `tallied_setup`.
template <class Setup>
class BasicOnlineMatchRecords {
 public:
  /// At the end of an online round, once it is counted. The previous set-up
  /// is dropped; a round set-up with a continuation other than 0 adds its
  /// figures to the tallies and is kept for the next round, or, with
  /// continuation 2, given back: the match is over, and the caller saves
  /// the statistics with `tallies()`.
  std::optional<Setup> keep_counted_round(std::uint8_t continuation, std::optional<Setup> setup) {
    previous_setup_.reset();
    if (!setup || continuation == 0) return std::nullopt;
    assets::add_team_tallies(tallies_, tallied_setup(*setup));
    if (continuation == kMatchOver) return setup;
    previous_setup_ = std::move(setup);
    return std::nullopt;
  }

  /// After the round's recording was saved: a recording with a round-one
  /// name becomes the first recording, replacing any; nothing else changes.
  void keep_first_recording(const std::optional<FirstRecording>& saved) {
    if (saved && saved->round_one_name) first_recording_ = saved;
  }

  /// When the next round's match is made: the kept set-up for a later
  /// round. A match's first round starts the records afresh (no set-up, no
  /// first recording, zero tallies) and gets none.
  std::optional<Setup> take_previous_setup(bool later_round) {
    std::optional<Setup> previous = std::exchange(previous_setup_, std::nullopt);
    if (later_round) return previous;
    first_recording_.reset();
    tallies_ = {};
    return std::nullopt;
  }

  /// Right after `take_previous_setup`: the first recording, which then
  /// leaves the records. Only a match's second round finds one.
  std::optional<FirstRecording> take_first_recording() { return std::exchange(first_recording_, std::nullopt); }

  const std::optional<Setup>& previous_setup() const { return previous_setup_; }
  std::span<const assets::TeamTally, 6> tallies() const { return tallies_; }
  const std::optional<FirstRecording>& first_recording() const { return first_recording_; }

 private:
  std::optional<Setup> previous_setup_;
  std::array<assets::TeamTally, 6> tallies_{};
  std::optional<FirstRecording> first_recording_;
};

/// The application's records: the set-up is the finished round.
using OnlineMatchRecords = BasicOnlineMatchRecords<game::FinishedRound>;

/// Saving the teams' statistics of a finished match: the last round's
/// set-up and the match's tallies; the failure's text.
template <class Setup>
using SaveStatistics = std::function<std::expected<void, std::string>(const Setup&, std::span<const assets::TeamTally, 6>)>;
/// Renaming the first round's recording to its round-one name.
using RenameRecording = std::function<std::expected<void, std::string>(const FirstRecording&)>;

/// The statistics that weren't saved told: logged at warn ("the teams'
/// statistics aren't saved: {}"), and the toast to show.
ToastText statistics_failure(std::string_view error);

/// An online round's end, after it was counted and its recording saved:
/// keeps the recording and the counted round; when the match is over its
/// statistics are saved, and a failure gives the toast to show.
template <class Setup>
std::optional<ToastText> end_online_match_round(BasicOnlineMatchRecords<Setup>& records,
                                                const std::optional<FirstRecording>& saved, std::uint8_t continuation,
                                                std::optional<Setup> setup, const SaveStatistics<Setup>& save) {
  records.keep_first_recording(saved);
  const std::optional<Setup> last = records.keep_counted_round(continuation, std::move(setup));
  if (!last) return std::nullopt;
  auto saved_statistics = save(*last, records.tallies());
  if (saved_statistics) return std::nullopt;
  return statistics_failure(saved_statistics.error());
}

/// The first round's recording that couldn't be renamed told at warn ("the
/// first round's recording keeps its name: {}").
void tell_rename_failure(std::string_view error);

/// When the next round's match is made: the set-up it goes on from (a
/// later round's), and the first round's recording renamed when there is
/// one to rename (the match's second round).
template <class Setup>
std::optional<Setup> begin_online_match_round(BasicOnlineMatchRecords<Setup>& records, bool later_round,
                                              const RenameRecording& rename) {
  std::optional<Setup> previous = records.take_previous_setup(later_round);
  if (const std::optional<FirstRecording> first = records.take_first_recording()) {
    if (auto renamed = rename(*first); !renamed) tell_rename_failure(renamed.error());
  }
  return previous;
}

}  // namespace pvr::app
