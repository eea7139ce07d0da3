/// @file round_counting.cpp Crediting a round's win and carrying a match
/// into its next round.
#include "sim/setup/round_counting.h"

#include <algorithm>

#include "sim/setup/make_match_request.h"
#include "sim/setup/names.h"

namespace pvr::sim {

namespace {

/// Kinds that never credit a winner.
bool uncounted_kind(std::int32_t kind) {
  // count_win sorts these same kinds in two steps: 2 and 6 to 9 end it at once, while 0 and 1 only
  // leave the win uncredited. A change to this set must be made there too.
  return kind == 0 || kind == 1 || kind == 2 || kind == 6 || kind == 7 || kind == 8 || kind == 9;
}

/// The rule that a short round credits nobody.
bool too_short_to_credit(const RoundResult& result) {
  // Either clock being short is enough: a match clock of 20000 with a play clock of 4999 still
  // credits nobody. A rule value of 0 turns the test off.
  return result.short_round_rule != 0 && (result.match_clock < 15000 || result.play_clock < 5000);
}

}  // namespace

std::expected<CountedRound, setup::SetupFailure> count_round(const setup::MatchRequest& record,
                                                             const setup::SettingsRecord& request,
                                                             const RoundResult& result) {
  // The credit is written into this copy, so the caller's record stays as it was, also when
  // count_win fails.
  CountedRound counted{kBackToSetup, record};
  if (result.outcome == 0 || result.outcome == 1) return counted;
  // A one-round match ends here with no win credited, since count_win is not reached.
  if (request.block.one_round_match != 0) {
    counted.outcome = kMatchOver;
    return counted;
  }
  const auto over = count_win(counted.record, request, result);
  if (!over) return std::unexpected(over.error());
  counted.outcome = *over ? kMatchOver : kMatchGoesOn;
  return counted;
}

std::expected<bool, setup::SetupFailure> count_win(setup::MatchRequest& record, const setup::SettingsRecord& request,
                                                   const RoundResult& result) {
  // The byte is read as signed, so 200 becomes -56, and a target of 0 or less is met by the first
  // credited win.
  const std::int8_t wins_needed = static_cast<std::int8_t>(request.scheme[24]);
  const std::int32_t kind = result.outcome;
  if (result.winner <= 0 || kind == 2 || (kind >= 6 && kind <= 9)) return false;
  // With the rule on, a round under 2000 on either clock leaves the match going on. One past that
  // but still too short to credit, such as clocks of 10000 and 6000, falls through to the
  // uncredited branch below.
  if (result.short_round_rule != 0 && (result.match_clock < 2000 || result.play_clock < 2000)) return false;
  std::optional<std::int32_t> credited;
  if (kind != 0 && kind != 1 && !too_short_to_credit(result)) credited = result.winner - 1;
  // Winners count from 1, so a winner of 7 or more would index past the six teams.
  if (credited && *credited >= 6) return false;
  if (!credited) {
    if (result.result_layout != 0) return std::unexpected(kShortRoundWinner);
    // With nobody credited there is no count to compare, so the match is over only if the scheme
    // asks for no wins.
    return wins_needed <= 0;
  }
  const auto& team = request.block.teams[static_cast<std::size_t>(*credited)];
  // The match end is judged from the count in the request plus this round, not from the record
  // changed below, so it holds even when no slot bears the team's name.
  const auto wins = static_cast<std::uint8_t>(team.wins + 1);
  if (const auto slot = setup::find_slot_of_team(record, setup::name_bytes(team.name))) {
    const std::uint8_t alliance = record.teams[*slot].colour;
    // The whole alliance shares the win: each present slot of the winner's colour gains one, the
    // winner's own slot included.
    for (auto& other : record.teams) {
      if (other.present && other.colour == alliance) other.wins = static_cast<std::uint8_t>(other.wins + 1);
    }
  }
  return wins >= wins_needed;
}

std::optional<std::int32_t> counted_winner(const RoundResult& result) {
  // The index has no upper bound here, so a caller must check it against the six teams before
  // using it, as count_win does.
  if (result.winner <= 0 || uncounted_kind(result.outcome) || too_short_to_credit(result)) return std::nullopt;
  return result.winner - 1;
}

}  // namespace pvr::sim

namespace pvr::sim::setup {

MatchRequest merge_round_teams(const MatchRequest& finished, const MatchRequest& fresh) {
  MatchRequest merged = finished;
  merged.players = fresh.players;
  merged.local_player = fresh.local_player;
  merged.scheme_text = fresh.scheme_text;
  for (std::size_t k = 0; k < kTeamSlots; ++k) {
    // The slots bring their win counts along, so a win credited only in `finished` does not
    // survive this. An absent slot is reset, leaving nothing of an earlier team.
    merged.teams[k] = fresh.teams[k].present ? fresh.teams[k] : TeamSlot{};
  }
  return merged;
}

std::vector<SlotGroup> slot_groups(const MatchRequest& record) {
  std::vector<SlotGroup> groups;
  std::array<std::int32_t, 6> renumbered;
  renumbered.fill(-1);
  std::int32_t next = 0;
  for (std::size_t k = 0; k < kTeamSlots; ++k) {
    const auto& slot = record.teams[k];
    if (!slot.present) continue;
    std::int32_t group = -1;
    if (slot.colour < 6) {
      // Numbers are handed out as colours first appear: slots coloured 3, 0, 3 get groups 0, 1, 0.
      if (renumbered[slot.colour] < 0) renumbered[slot.colour] = next++;
      group = renumbered[slot.colour];
    }
    groups.push_back({k, group});
  }
  return groups;
}

std::optional<std::size_t> find_team_by_name(const SettingsRecord& request, std::span<const std::byte> name) {
  // team_count is a plain byte and could exceed the array, so the scan is cut to the array's size.
  const std::size_t teams = std::min<std::size_t>(request.block.team_count, request.block.teams.size());
  for (std::size_t t = 0; t < teams; ++t) {
    if (same_name(name_bytes(request.block.teams[t].name), name)) return t;
  }
  return std::nullopt;
}

std::optional<std::size_t> find_slot_of_team(const MatchRequest& record, std::span<const std::byte> name) {
  return find_slot_by_name(record, name);
}

MatchRequest next_round_setup(const MatchRequest& finished, const SettingsRecord& request, const RoundResult& result,
                              const MatchRequest& fresh) {
  // The merge comes first because the groups must be those of the next round's slots, not of the
  // finished round's.
  MatchRequest next = merge_round_teams(finished, fresh);
  const auto groups = slot_groups(next);
  std::int32_t g = 0;
  // g is the number of groups. A group of -1 adds nothing, so it gets no carry row.
  for (const auto& entry : groups) g = std::max(g, entry.group + 1);

  auto& carry = next.carry_over;
  const auto& block = request.block;
  carry.value = static_cast<std::uint16_t>(request.rounds_counted);
  // The start passes to the next alliance and wraps: with three groups, first alliance 2 gives 3,
  // which becomes 0.
  const std::int32_t starting = block.first_alliance + 1;
  carry.starting_alliance = static_cast<std::uint8_t>(starting < g || starting < 0 ? starting : 0);

  carry.rows.resize(static_cast<std::size_t>(g), std::array<std::byte, kCarryRowBytes>{});
  for (std::int32_t a = 0; a < g; ++a) {
    const auto members = std::ranges::count_if(groups, [a](const SlotGroup& e) { return e.group == a; });
    // The first team within the alliance rotates likewise: with two members, 0 gives 1 and 1 gives
    // 0.
    const std::int32_t first = block.alliance_rows[static_cast<std::size_t>(a)].first_team + 1;
    carry.rows[static_cast<std::size_t>(a)][0] = std::byte(first < members ? first : 0);
  }

  if (request.scheme[8] != 0 && request.rounds_counted > 0) {
    for (const auto& entry : groups) {
      if (entry.group < 0) continue;
      const auto t = find_team_by_name(request, name_bytes(next.teams[entry.slot].team_name));
      // A team that did not play the finished round has no stock to carry, and a flagged team gets
      // none.
      if (!t || block.teams[*t].slot_flag != 0) continue;
      auto& row = carry.rows[static_cast<std::size_t>(entry.group)];
      // The last byte marks a row whose stocks are written, so a second team of the same group
      // does not write them again.
      if (row[kCarryRowBytes - 1] != std::byte{0}) continue;
      // The source row uses the finished round's alliance number and the target row the next
      // round's group; the two can differ once the teams change. A negative alliance turns into a
      // huge index and gives zeros.
      const auto stock_row = static_cast<std::size_t>(block.teams[*t].alliance);
      for (std::size_t w = 0; w < kWeaponCount; ++w) {
        const auto count = stock_row < result.stocks.size() ? static_cast<std::uint16_t>(result.stocks[stock_row][w])
                                                            : std::uint16_t{0};
        // Byte 0 holds the first team, so weapon w sits at bytes 1 + 2w and 2 + 2w, low byte
        // first: weapon 3 is at 7 and 8.
        row[1 + 2 * w] = std::byte(count & 0xFF);
        row[2 + 2 * w] = std::byte(count >> 8);
      }
      row[kCarryRowBytes - 1] = std::byte{1};
    }
  }

  // The merge copied any option of the earlier record, so it is cleared before the test decides
  // whether to set one.
  carry.option.reset();
  if (next.logic_version >= -1 && next.logic_version <= 1 && request.scheme[9] != 0) {
    carry.option = block.options.u8(429);
  }
  next.scheme = request.scheme;
  // The generator state left by this round's set-up is handed on as the next round's map seed.
  next.map_seed = request.setup_random;
  return next;
}

MatchRequest next_round_setup_same(const MatchRequest& finished, const SettingsRecord& request,
                                   const RoundResult& result) {
  return next_round_setup(finished, request, result, finished);
}

}  // namespace pvr::sim::setup
