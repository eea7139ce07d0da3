/// @file online_link.cpp The online round's session: its set-up from the
/// built state, its clock and the loading progress sent to the peers.
#include "game/online/online_link.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "match_engine/engine/engine.h"

namespace pvr::game {

std::expected<std::unique_ptr<protocol::session::GameSession>, std::string> make_round_session(
    const sim::MatchState& state, std::vector<protocol::session::Link*> links) {
  const sim::MatchSettings& settings = state.settings;
  const std::int8_t own = settings.own_player();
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

OnlineLink::OnlineLink(std::unique_ptr<protocol::session::GameSession> session, sim::setup::MatchRequest request,
                       std::unique_ptr<sim::setup::SettingsRecord> settings, std::optional<std::string> library_map)
    : session_(std::move(session)),
      request_(std::move(request)),
      settings_(std::move(settings)),
      library_map_(std::move(library_map)) {}

void OnlineLink::session_clock(std::uint64_t now_ms) {
  const std::uint64_t due = now_ms * kSessionStepsPerSecond / 1000;
  if (!clock_started_) {
    clock_started_ = true;
    session_steps_ = due;
  }
  if (due > kCatchUpSteps) session_steps_ = std::max(session_steps_, due - kCatchUpSteps);
  while (session_steps_ <= due) {
    if (session_) session_->step();
    ++session_steps_;
  }
}

void OnlineLink::tell_loading(std::int32_t percent, std::uint64_t now_ms) {
  if (session_) static_cast<void>(match_engine::send_session_command(*session_, percent));
  session_clock(now_ms);
}

}  // namespace pvr::game
