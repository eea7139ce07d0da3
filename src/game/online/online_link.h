/// @file online_link.h An online round's session as its match owns it: the
/// session made from the built state and the lobby's links, the clock that
/// steps it 50 times a second of the millisecond clock, the loading
/// progress told to the peers, and the round's count, which ends the
/// session. Main thread only.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "filesystem/game_folder.h"
#include "game/round/round_outcome.h"
#include "match_engine/recordings/online_setup.h"
#include "protocol/session/game_session.h"
#include "protocol/session/link.h"
#include "sim/core/match_state.h"
#include "sim/core/round_result.h"
#include "sim/setup/match_request.h"
#include "sim/setup/settings_record.h"

namespace pvr::game {

/// The outcome of the simulation's count: 0 back to Match setup, 1 the
/// match goes on, anything else the match's end.
RoundOutcome round_outcome_of(std::uint8_t counted);
/// The seed the next round's map is drawn with: a library map's draw from
/// its holes file with the random bits, otherwise the round's own object
/// seed, so that the next round keeps its map.
std::int32_t next_map_seed(const std::optional<std::string>& library_map, const sim::setup::SettingsRecord& settings,
                           const filesystem::GameFolder& folder, std::uint32_t random);
/// The colour (0 to 5) of the round's counted winner in the settings
/// block; -1 for none.
std::int32_t counted_winner_colour(const sim::RoundResult& result, const sim::setup::SettingsRecord& settings);

/// A counted online round.
struct CountedOnlineRound {
  RoundOutcome outcome = RoundOutcome::back_to_setup;
  /// The colour (0 to 5) of the round's counted winner; -1 for none.
  std::int32_t winner_colour = -1;
  /// Some team present in both rounds has another count of won rounds in
  /// the next round's request.
  bool teams_changed = false;
  std::int32_t next_map_seed = 0;
  /// The finished round the next one is set up from; present unless the
  /// outcome is back to Match setup.
  std::optional<match_engine::FinishedRound> next_round;
};

/// The session set-up of a built state: its players (at most 13), this
/// machine's slot, the logic versions, the packing limit and the links.
/// "this machine has no player in the round" when the state's own player is
/// negative, else "the round's session doesn't set up (error {})" with the
/// session's set-up error number when the session refuses it.
std::expected<std::unique_ptr<protocol::session::GameSession>, std::string> make_round_session(
    const sim::MatchState& state, std::vector<protocol::session::Link*> links);

/// The online record of a round's match.
class OnlineLink {
 public:
  /// The session steps this many times a second.
  static constexpr std::uint64_t kSessionStepsPerSecond = 50;
  /// A late call catches up at most this many steps besides the one due.
  static constexpr std::uint64_t kCatchUpSteps = 4;

  OnlineLink(std::unique_ptr<protocol::session::GameSession> session, sim::setup::MatchRequest request,
             std::unique_ptr<sim::setup::SettingsRecord> settings, std::optional<std::string> library_map);

  /// Steps the session up to the millisecond time now: the first call one
  /// step, later ones the steps due since, at most five.
  void session_clock(std::uint64_t now_ms);
  /// Tells the peers how far this machine's loading has come (message 10
  /// with the percent, sent at once), then runs the clock.
  void tell_loading(std::int32_t percent, std::uint64_t now_ms);
  /// Ends the round's session: its links go back to lobby frames.
  void end_session() { session_.reset(); }
  /// Ends the round's session and counts the round: without a result (a
  /// round that didn't end on its own) it goes back to Match setup
  /// uncounted. A count the simulation's set-up refuses is logged and goes
  /// back to Match setup.
  CountedOnlineRound count(const std::optional<sim::RoundResult>& result, const filesystem::GameFolder& folder,
                           std::uint32_t random);

  /// Null once the session is ended.
  protocol::session::GameSession* session() const { return session_.get(); }
  const sim::setup::MatchRequest& request() const { return request_; }
  const sim::setup::SettingsRecord& settings() const { return *settings_; }
  const std::optional<std::string>& library_map() const { return library_map_; }
  std::uint64_t session_steps() const { return session_steps_; }
  bool clock_started() const { return clock_started_; }

 private:
  std::unique_ptr<protocol::session::GameSession> session_;
  sim::setup::MatchRequest request_;
  std::unique_ptr<sim::setup::SettingsRecord> settings_;
  std::optional<std::string> library_map_;
  std::uint64_t session_steps_ = 0;
  bool clock_started_ = false;
};

}  // namespace pvr::game
