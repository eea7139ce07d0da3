/// @file round_counting.h After a round: whether the match goes on, with the
/// winner's win credited in the set-up record, and the next round's set-up
/// record (who starts, each alliance's first team, the carried stocks, the
/// carried worm-select option, the scheme and the set-up generator).
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "sim/core/round_result.h"
#include "sim/setup/match_request.h"
#include "sim/setup/settings_record.h"

namespace pvr::sim {

inline constexpr setup::SetupFailure kShortRoundWinner{8, "a short round's winner from the layout's table"};

/// The outcome values: 0 back to Match setup, 1 the match goes on, 2 the
/// match is over.
inline constexpr std::uint8_t kBackToSetup = 0;
inline constexpr std::uint8_t kMatchGoesOn = 1;
inline constexpr std::uint8_t kMatchOver = 2;

struct CountedRound {
  std::uint8_t outcome = kBackToSetup;
  /// A copy of the round's set-up record with the credited win.
  setup::MatchRequest record;
};

/// Counts a finished round (offline and online).
std::expected<CountedRound, setup::SetupFailure> count_round(const setup::MatchRequest& record,
                                                             const setup::SettingsRecord& request,
                                                             const RoundResult& result);
/// The part of count_round that credits the win in the record's copy; gives
/// whether the match is over.
std::expected<bool, setup::SetupFailure> count_win(setup::MatchRequest& record, const setup::SettingsRecord& request,
                                                   const RoundResult& result);
/// The index (0 to 5 when valid) of the team the round counts as won by.
std::optional<std::int32_t> counted_winner(const RoundResult& result);

}  // namespace pvr::sim

namespace pvr::sim::setup {

/// The next round's set-up record: the finished one with the players and
/// teams of `fresh` (an online lobby may have changed them) and the carry-over
/// filled.
MatchRequest next_round_setup(const MatchRequest& finished, const SettingsRecord& request, const RoundResult& result,
                              const MatchRequest& fresh);
/// next_round_setup with the finished record in both places (offline).
MatchRequest next_round_setup_same(const MatchRequest& finished, const SettingsRecord& request,
                                   const RoundResult& result);

/// A copy of `finished` with the players, the local player, the scheme text
/// and the team slots of `fresh`.
MatchRequest merge_round_teams(const MatchRequest& finished, const MatchRequest& fresh);

struct SlotGroup {
  std::size_t slot;
  /// The slot's alliance renumbered by first appearance; -1 for an alliance
  /// of 6 or more.
  std::int32_t group;
};
/// One entry per present slot in slot order.
std::vector<SlotGroup> slot_groups(const MatchRequest& record);

/// The first of the request's teams whose name equals the given one.
std::optional<std::size_t> find_team_by_name(const SettingsRecord& request, std::span<const std::byte> name);
/// The first present slot of the record whose name equals the given one.
std::optional<std::size_t> find_slot_of_team(const MatchRequest& record, std::span<const std::byte> name);

}  // namespace pvr::sim::setup
