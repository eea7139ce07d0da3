/// @file online_link.cpp The online round's session: its set-up from the
/// built state, its clock, the loading progress sent to the peers, and the
/// count of the round that ends it.
#include "game/online/online_link.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <utility>

#include "assets/maps/files/map_file.h"
#include "match_engine/engine/engine.h"
#include "sim/setup/round_counting.h"

namespace pvr::game {

// Runs an online round's session from set-up to count. A session is made from the built state and
// the links, then handed to the link object, which owns it and steps it from the millisecond clock
// during loading and play. Counting ends the session first, then turns the result into an outcome,
// a winner's colour and what the next round is set up from. After that the object still answers
// calls, but no session is stepped.
std::expected<std::unique_ptr<protocol::session::GameSession>, std::string> make_round_session(
    const sim::MatchState& state, std::vector<protocol::session::Link*> links) {
  const sim::MatchSettings& settings = state.settings;
  const std::int8_t own = settings.own_player();
  // Tested before the cast below, which would turn -1 into a huge unsigned slot number.
  if (own < 0) return std::unexpected(std::string("this machine has no player in the round"));
  const std::uint64_t players = std::min<std::uint64_t>(settings.player_count(), protocol::session::kMaxMachines);
  std::vector<std::int32_t> versions;
  for (std::size_t j = 0; j < players; ++j) versions.push_back(settings.proposed_logic(j));
  auto setup = protocol::session::check_setup(players, static_cast<std::uint64_t>(own),
                                              static_cast<std::uint32_t>(settings.logic_version()),
                                              std::move(versions), protocol::session::kPackingLimit, std::move(links));
  if (!setup) {
    return std::unexpected(
        fmt::format("the round's session doesn't set up (error {})", static_cast<int>(setup.error())));
  }
  return std::make_unique<protocol::session::GameSession>(std::move(*setup));
}

RoundOutcome round_outcome_of(std::uint8_t counted) {
  if (counted == sim::kBackToSetup) return RoundOutcome::back_to_setup;
  return counted == sim::kMatchGoesOn ? RoundOutcome::goes_on : RoundOutcome::over;
}

std::int32_t next_map_seed(const std::optional<std::string>& library_map, const sim::setup::SettingsRecord& settings,
                           const filesystem::GameFolder& folder, std::uint32_t random) {
  if (library_map) return static_cast<std::int32_t>(assets::read_library_map_number(folder, *library_map, random));
  return static_cast<std::int32_t>(settings.setup_random);
}

std::int32_t counted_winner_colour(const sim::RoundResult& result, const sim::setup::SettingsRecord& settings) {
  const auto winner = sim::counted_winner(result);
  // No winner and a number outside the team table both give -1, so the index below is always in
  // range.
  if (!winner || *winner < 0 || *winner >= static_cast<std::int32_t>(settings.block.teams.size())) return -1;
  return settings.block.teams[static_cast<std::size_t>(*winner)].slot_alliance;
}

// The session may be null, which the methods test for. The settings may not: count and settings()
// dereference them without a test.
OnlineLink::OnlineLink(std::unique_ptr<protocol::session::GameSession> session, sim::setup::MatchRequest request,
                       std::unique_ptr<sim::setup::SettingsRecord> settings, std::optional<std::string> library_map)
    : session_(std::move(session)),
      request_(std::move(request)),
      settings_(std::move(settings)),
      library_map_(std::move(library_map)) {}

void OnlineLink::session_clock(std::uint64_t now_ms) {
  // Multiplying before dividing keeps the precision: one step falls due every 20 ms, so 1000 ms
  // gives 50 and 1019 ms still gives 50.
  const std::uint64_t due = now_ms * kSessionStepsPerSecond / 1000;
  if (!clock_started_) {
    clock_started_ = true;
    session_steps_ = due;
  }
  // Steps further behind are dropped, not run later: with step 51 next and 100 due, counting
  // resumes at 96 and runs 96 to 100, five steps. The test keeps the unsigned subtraction from
  // wrapping while due is 4 or less.
  if (due > kCatchUpSteps) session_steps_ = std::max(session_steps_, due - kCatchUpSteps);
  // session_steps_ is the number of the next step to run, so a second call within the same 20 ms
  // runs nothing. It also advances without a session.
  while (session_steps_ <= due) {
    if (session_) session_->step();
    ++session_steps_;
  }
}

void OnlineLink::tell_loading(std::int32_t percent, std::uint64_t now_ms) {
  // A failed send is ignored on purpose, and the clock runs either way.
  if (session_) static_cast<void>(match_engine::send_session_command(*session_, percent));
  session_clock(now_ms);
}

CountedOnlineRound OnlineLink::count(const std::optional<sim::RoundResult>& result,
                                     const filesystem::GameFolder& folder, std::uint32_t random) {
  // The session's end turns every link back to lobby frames.
  session_.reset();
  CountedOnlineRound counted;
  // Set before the early returns, so an uncounted round carries a seed too; the other fields then
  // keep their defaults, which mean back to Match setup with no winner.
  counted.next_map_seed = next_map_seed(library_map_, *settings_, folder, random);
  if (!result) return counted;
  auto next = sim::count_round(request_, *settings_, *result);
  if (!next) {
    spdlog::warn("the round isn't counted: {}", next.error().text);
    return counted;
  }
  if (next->outcome == sim::kBackToSetup) return counted;
  counted.outcome = round_outcome_of(next->outcome);
  counted.winner_colour = counted_winner_colour(*result, *settings_);
  // Compares wins slot by slot, and has to come before the record is moved into next_round. A team
  // present in only one of the two rounds doesn't count as a change.
  for (std::size_t t = 0; t < request_.teams.size(); ++t) {
    const sim::setup::TeamSlot& before = request_.teams[t];
    const sim::setup::TeamSlot& after = next->record.teams[t];
    if (before.present && after.present && before.wins != after.wins) counted.teams_changed = true;
  }
  counted.next_round = match_engine::FinishedRound{std::move(next->record), *settings_, *result};
  return counted;
}

}  // namespace pvr::game
