/// @file offline_match.cpp The offline match's rounds counted.
#include "app/offline_match.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <variant>

#include "app/match_setup/match_roster.h"

namespace pvr::app {

namespace {

// Copies at most 16 bytes, so the last of the 17 characters stays zero and ends the text. A name
// of 20 bytes is cut to its first 16.
template <typename Bytes>
std::array<char, 17> name_chars(const Bytes& bytes) {
  std::array<char, 17> chars{};
  const std::size_t n = std::min(bytes.size(), chars.size() - 1);
  for (std::size_t i = 0; i < n; ++i) chars[i] = static_cast<char>(bytes[i]);
  return chars;
}

// The name is a variant of byte containers; visiting it hands whichever one it holds to the
// template above.
std::array<char, 17> name_chars(const sim::setup::ShortName& name) {
  return std::visit([](const auto& bytes) { return name_chars(bytes); }, name);
}

/// Where a round result's worm row holds the worm's enemy and ally kills
/// (the worm record's words 24 and 26).
constexpr std::size_t kResultEnemyKills = 4;
constexpr std::size_t kResultAllyKills = 6;

}  // namespace

// The places keep their order. apply_round_count later matches place i with team slot i of the
// next round's request, so reordering here would give wins to the wrong teams.
game::SetupChoices setup_choices_of(const assets::SchemeInUse& scheme, std::span<const MatchPlace> places,
                                    game::MapChoice map, std::int32_t seed) {
  game::SetupChoices choices;
  choices.scheme = scheme.block();
  choices.builtin_scheme = scheme.builtin_number();
  choices.scheme_name = scheme.display_name();
  for (const MatchPlace& place : places) {
    choices.places.push_back({place.team, place.id, static_cast<std::uint8_t>(place.colour),
                              static_cast<std::uint8_t>(place.worms), static_cast<std::uint8_t>(place.handicap)});
  }
  choices.map = std::move(map);
  choices.map_seed = seed;
  return choices;
}

game::RoundSetup round_setup_of(const game::FinishedRound& round) {
  game::RoundSetup setup;
  const auto& request = round.request;
  setup.local_player = request.local_player;
  // The shorter of the two sizes limits the copy, so neither block is read or written past its
  // end.
  std::copy_n(request.scheme.begin(), std::min(request.scheme.size(), setup.scheme_block.size()),
              setup.scheme_block.begin());
  // Slots are copied by index, absent ones included, so each team keeps its slot number.
  for (std::size_t i = 0; i < setup.teams.size() && i < request.teams.size(); ++i) {
    const auto& slot = request.teams[i];
    auto& entry = setup.teams[i];
    entry.present = slot.present;
    entry.player = slot.player;
    entry.round_wins = static_cast<std::int8_t>(slot.wins);
    entry.name = name_chars(slot.team_name);
    entry.team_id = static_cast<std::int8_t>(slot.place_id);
  }
  // The round's teams in the order it played them, each with its worms'
  // kills of enemies and of allies.
  const auto& block = round.settings.block;
  // The block's own team count is capped by the array's size before it is used as a bound.
  const std::size_t teams = std::min<std::size_t>(block.team_count, block.teams.size());
  for (std::size_t t = 0; t < teams; ++t) {
    setup.request_team_names[t] = name_chars(block.teams[t].name);
    // The list is added before the standings are checked, so a team without standings gets an
    // empty list and list t still belongs to team name t.
    auto& kills = setup.kill_lists.emplace_back();
    if (t >= round.standings.teams.size()) continue;
    for (const auto& worm : round.standings.teams[t].worms) {
      kills.push_back({worm[kResultEnemyKills], worm[kResultAllyKills]});
    }
  }
  return setup;
}

// Everything that can refuse the round is checked before the match is touched. After that the
// counters, the tallies and the summary are filled, and only then are the choices replaced.
std::optional<RoundSummary> apply_round_count(OfflineMatch& match, const game::CountedRound& counted,
                                              const std::optional<match_engine::SavedRecording>& saved) {
  if (!counted.next_round || counted.outcome == game::RoundOutcome::back_to_setup) return std::nullopt;
  // This has to come before the count goes up, since zero rounds is what marks the first one. If
  // that round wasn't saved, no later recording takes its place.
  if (match.rounds == 0) match.first_recording = saved;
  match.rounds += 1;
  const game::FinishedRound& next = *counted.next_round;
  assets::add_team_tallies(match.tallies, round_setup_of(next));
  RoundSummary summary;
  summary.rounds = static_cast<std::int32_t>(match.rounds);
  summary.match_over = counted.outcome == game::RoundOutcome::over;
  summary.winner_colour = counted.winner_colour;
  summary.wins_needed = assets::scheme_wins(match.choices.scheme);
  // One number per place of the match; Match setup holds at most six.
  for (std::size_t i = 0; i < match.choices.places.size() && i < next.request.teams.size(); ++i) {
    // An absent team still gets a number, 0, so that wins[i] keeps belonging to place i.
    const auto& slot = next.request.teams[i];
    summary.wins.push_back(slot.present ? slot.wins : 0u);
  }
  spdlog::info("round {} of the offline match is over{}", match.rounds,
               summary.match_over ? ", and the match with it" : "");
  // The choices move on to the next map seed only while the match continues. The summary has
  // already read the scheme and the places from the old ones.
  if (!summary.match_over) match.choices = game::next_round_choices(match.choices, counted.next_map_seed);
  // The finished round is kept even when the match is over.
  match.next_round = counted.next_round;
  return summary;
}

namespace {

// A title "Final" dated "May" becomes "Final (May)"; without a date no empty brackets are left.
std::string recording_toast_name(const match_engine::RecordingEntry& entry) {
  return entry.date.empty() ? entry.rest : fmt::format("{} ({})", entry.rest, entry.date);
}

}  // namespace

ToastText recording_failure_toast(const match_engine::RecordingEntry& entry, std::string_view error) {
  return {"This replay doesn't play", recording_toast_name(entry), toast_reason(error)};
}

// A null entry is allowed and leaves the name line empty. Parting at step 120 gives a reason that
// begins "at step 120:".
ToastText recording_parting_toast(const match_engine::RecordingEntry* entry, const game::RecordingParting& parting) {
  return {"This replay parts from its recording", entry != nullptr ? recording_toast_name(*entry) : std::string(),
          toast_reason(fmt::format("at step {}: {}; from here on it may not show what was played", parting.step,
                                   parting.text))};
}

}  // namespace pvr::app
