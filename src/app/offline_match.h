/// @file offline_match.h The offline match in progress from round to round:
/// the choices it is played with, the rounds counted so far, the teams'
/// tallies, the set-up the next round goes on from and the first round's
/// recording; and what a counted round makes of it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "app/overlays/toast.h"
#include "app/round_summary/round_summary.h"
#include "assets/schemes/scheme_in_use.h"
#include "assets/schemes/scheme_options.h"
#include "assets/teams/team_extras.h"
#include "game/match.h"
#include "game/round/round_setup.h"
#include "match_engine/recordings/recording_files.h"
#include "match_engine/recordings/round_recording.h"

namespace pvr::app {

struct MatchPlace;

/// Where the load in progress came from: a listed recording (its index), a
/// further round of the offline match, or a round of a lobby game.
struct LoadingOrigin {
  std::optional<std::size_t> recording;
  bool next_round = false;
  bool online_round = false;
};

struct OfflineMatch {
  /// The scheme, the places, the map of the next round and its seed.
  game::SetupChoices choices;
  std::uint32_t rounds = 0;
  std::array<assets::TeamTally, 6> tallies{};
  /// The set-up the next round goes on from, kept by the last count.
  std::optional<game::FinishedRound> next_round;
  std::optional<match_engine::SavedRecording> first_recording;

  const std::optional<game::FinishedRound>& next_round_setup() const { return next_round; }
  std::optional<match_engine::SavedRecording> take_first_recording() { return std::exchange(first_recording, {}); }
};

/// Match setup's choices as a match is made from them.
game::SetupChoices setup_choices_of(const assets::SchemeInUse& scheme, std::span<const MatchPlace> places,
                                    game::MapChoice map, std::int32_t seed);

/// What the team file counts of a finished round: who played, their round
/// wins, the scheme's wins and each of the round's teams' kills by its worms.
game::RoundSetup round_setup_of(const game::FinishedRound& round);

/// Counts a round into the match: none (the match unchanged) when it goes
/// back to Match setup; otherwise the summary for Match setup, with the
/// match carried on to its next round.
std::optional<RoundSummary> apply_round_count(OfflineMatch& match, const game::CountedRound& counted,
                                              const std::optional<match_engine::SavedRecording>& saved);

/// The toast of a recording that doesn't play: named by its title and its
/// date and time, or its title alone.
ToastText recording_failure_toast(const match_engine::RecordingEntry& entry, std::string_view error);

/// The toast of a recording being played that parted from it, in the log
/// line's words: named as a recording that doesn't play is, or by nothing
/// when the recording isn't one of the list's (the command line's).
ToastText recording_parting_toast(const match_engine::RecordingEntry* entry, const game::RecordingParting& parting);

}  // namespace pvr::app
