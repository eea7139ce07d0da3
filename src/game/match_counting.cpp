/// @file match_counting.cpp The counting of a played round: an offline
/// round's set-up taken for it and the round counted, Match setup's choices
/// for the next round, and an online round counted as its session ends.
#include <spdlog/spdlog.h>

#include <optional>
#include <string_view>
#include <utility>

#include "game/match.h"
#include "game/match_internal.h"
#include "sim/setup/round_counting.h"

namespace pvr::game {

std::optional<OfflineCounting> Match::take_counting() {
  std::optional<OfflineCounting> counting = std::move(playing_->counting);
  playing_->counting.reset();
  return counting;
}

std::string_view round_outcome_text(RoundOutcome outcome) {
  switch (outcome) {
    case RoundOutcome::goes_on:
      return "the match goes on";
    case RoundOutcome::over:
      return "the match is over";
    case RoundOutcome::back_to_setup:
      break;
  }
  return "back to Match setup";
}

std::optional<CountedRound> Match::count_round(std::uint32_t random) {
  std::optional<OfflineCounting> counting = take_counting();
  if (!counting || !counting->settings) return std::nullopt;
  const Playing& p = *playing_;
  const sim::setup::SettingsRecord& settings = *counting->settings;
  CountedRound counted;
  counted.next_map_seed = next_map_seed(counting->library_map, settings, p.game, random);
  // A round left before its end, or stopped by the recording or by what
  // the simulation doesn't model, counts nothing.
  if (!p.end.ended || p.end.how != 0) return counted;

  const sim::RoundResult result = sim::round_result(p.engine.state(), p.engine.round_end().reason());
  counted.winner_colour = counted_winner_colour(result, settings);
  auto next = sim::count_round(counting->request, settings, result);
  if (!next) {
    spdlog::warn("the round isn't counted: {}", next.error().text);
    return counted;
  }
  counted.outcome = round_outcome_of(next->outcome);
  if (counted.outcome != RoundOutcome::back_to_setup) {
    counted.next_round = FinishedRound{std::move(next->record), settings, result};
  }
  spdlog::info("the round is counted: {}", round_outcome_text(counted.outcome));
  return counted;
}

std::optional<CountedOnlineRound> Match::count_online_round(std::uint32_t random) {
  Playing& p = *playing_;
  if (!p.online || !p.online->session()) return std::nullopt;
  std::optional<sim::RoundResult> result;
  if (p.end.ended && p.end.how == 0) result = sim::round_result(p.engine.state(), p.engine.round_end().reason());
  // The engine lets go of the session before the count destroys it.
  p.engine.forget_session();
  CountedOnlineRound counted = p.online->count(result, p.game, random);
  drop_sound(p);
  spdlog::info("the online round is over at step {}", p.steps);
  return counted;
}

SetupChoices next_round_choices(const SetupChoices& choices, std::int32_t next_map_seed) {
  SetupChoices next = choices;
  next.map_seed = next_map_seed;
  if (auto* library = std::get_if<LibraryChoice>(&next.map)) library->number = next_map_seed;
  return next;
}

}  // namespace pvr::game
