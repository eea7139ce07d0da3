/// @file turn_order.cpp The choice of the next team, the round-wide worm
/// tests of the manager, and the wind drawn at a turn's start.
#include "sim/core/turn_order.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "sim/core/match_state.h"
#include "sim/core/message.h"
#include "sim/core/message_kinds.h"

namespace pvr::sim {

namespace {

// Chooses which team plays next, answers round-wide questions about the worms, and draws the wind.
// The choice rotates through the alliances and, inside each, through its teams, with the cursors
// kept in the Manager between calls. Peeking runs the same choice on the real cursors and puts
// them back afterwards. The wind comes either from the settings or from the main random sequence,
// and is then sent to the root as an event and a message.
constexpr std::int32_t kSides = 6;

/// A team's first worm-count worms (clamped 0..8).
std::int32_t worm_count(const TeamRecord& team) {
  return std::clamp(team.worm_count, 0, 8);
}

std::int32_t health_sum(const TeamRecord& team) {
  std::int32_t sum = 0;
  for (std::int32_t w = 0; w < worm_count(team); ++w) {
    sum += team.worms[static_cast<std::size_t>(w)].health();
  }
  return sum;
}

bool has_worm_in_state(const TeamRecord& team, std::int32_t s) {
  for (std::int32_t w = 0; w < worm_count(team); ++w) {
    if (team.worms[static_cast<std::size_t>(w)].state() == s) {
      return true;
    }
  }
  return false;
}

/// Whether some worm of teams 1 to min(team_total, 6) meets the test.
template <class Test>
bool any_worm(const Manager& body, const MatchState& state, Test test) {
  // Teams are numbered from 1 here, while the settings use entries from 0.
  const std::int32_t teams = std::min(body.team_total, kSides);
  for (std::int32_t t = 1; t <= teams; ++t) {
    const TeamRecord& team = state.team(t);
    for (std::int32_t w = 0; w < worm_count(team); ++w) {
      if (test(team.worms[static_cast<std::size_t>(w)])) {
        return true;
      }
    }
  }
  return false;
}

/// The real turn order starts: each alliance's cursor at its starting team.
void start_real_order(Manager& body, MatchState& state) {
  const MatchSettings& settings = state.settings;
  body.alliance_cursor = settings.first_alliance();
  const std::int32_t alliances = std::min<std::int32_t>(settings.alliance_count(), kSides);
  const std::int32_t teams = std::min<std::int32_t>(settings.team_count(), kSides);
  for (std::int32_t i = 0; i < alliances; ++i) {
    const std::int32_t d = settings.first_team(static_cast<std::size_t>(i));
    // Before version 22 the setting is itself a team entry. From 22 on it counts within the
    // alliance: with team alliances 0, 1, 0, 1, alliance 1 and setting 1, the second match is
    // entry 3 and the cursor becomes 4. Without a match the cursor ends one past the team count.
    if (settings.logic_version() < 22) {
      body.team_cursors[static_cast<std::size_t>(i)] = d + 1;
      continue;
    }
    std::int32_t c = settings.team_count();
    for (std::int32_t t = 0, seen = 0; t < teams; ++t) {
      if (settings.team_alliance(static_cast<std::size_t>(t)) == i && ++seen == d + 1) {
        c = t;
        break;
      }
    }
    body.team_cursors[static_cast<std::size_t>(i)] = c + 1;
  }
  // Clearing this keeps next_team from resetting the cursors again on its next call.
  body.placing = 0;
  state.teams.delay_gate = 0;
}

// Expects r from 1 to 6, which next_team checks first. While worms are being placed the team needs
// one in state 100; afterwards its slot flag must be 0.
bool team_may_play(const MatchState& state, std::int32_t r, std::int32_t alliance, bool placing) {
  const MatchSettings& settings = state.settings;
  const auto entry = static_cast<std::size_t>(r - 1);
  const TeamRecord& team = state.team(r);
  if (settings.team_alliance(entry) != alliance || team.out != 0 || team.worm_count <= 0 || health_sum(team) <= 0) {
    return false;
  }
  return placing ? has_worm_in_state(team, 100) : settings.team_slot_flag(entry) == 0;
}

/// The cursors next_team moves, in the order saved_cursors keeps them.
void save_cursors(Manager& body) {
  // Slot 0 holds the alliance cursor, 1 to 6 the team cursors and 7 the placing flag, and
  // restore_cursors relies on this layout. There is one set of slots, so a second save before the
  // restore loses the first.
  body.saved_cursors[0] = body.alliance_cursor;
  std::copy(body.team_cursors.begin(), body.team_cursors.end(), body.saved_cursors.begin() + 1);
  body.saved_cursors[7] = body.placing;
}

void restore_cursors(Manager& body) {
  body.alliance_cursor = body.saved_cursors[0];
  std::copy(body.saved_cursors.begin() + 1, body.saved_cursors.begin() + 7, body.team_cursors.begin());
  body.placing = body.saved_cursors[7];
}

}  // namespace

// Tries up to six alliances with up to six teams each and returns a team number from 1, or 0 when
// none may play. Cursors move on before the candidate is tested, so the next call continues behind
// the team returned.
std::int32_t Manager::next_team(Manager& body, MatchState& state) {
  const bool placing = state.placing_worms();
  if (!placing && body.placing != 0) {
    start_real_order(body, state);
  }
  const std::int32_t alliances = state.settings.alliance_count();
  const std::int32_t teams = body.cursor_teams;
  if (alliances == 0 || teams == 0) {
    note_fidelity(state.fidelity_notes, kNoAlliancesNote);
    return 0;
  }
  for (std::int32_t round = 0; round < kSides; ++round) {
    const std::int32_t a = body.alliance_cursor;
    // The cursor is advanced before its range check, so a bad one recovers: 7 with three alliances
    // ends this call with 0 but leaves 8 % 3 = 2.
    body.alliance_cursor = static_cast<std::int32_t>((static_cast<std::int64_t>(a) + 1) % alliances);
    if (a < 0 || a >= kSides) {
      note_fidelity(state.fidelity_notes, kAllianceCursorNote);
      return 0;
    }
    std::int32_t& cursor = body.team_cursors[static_cast<std::size_t>(a)];
    for (std::int32_t attempt = 0; attempt < kSides; ++attempt) {
      const std::int32_t r = cursor;
      // Wraps within 1 to teams: with four teams, 2 leads to 3 and 4 leads to 1.
      cursor = static_cast<std::int32_t>(static_cast<std::int64_t>(r) % teams) + 1;
      if (r < 1 || r > kSides) {
        note_fidelity(state.fidelity_notes, kTeamCursorNote);
        continue;
      }
      if (team_may_play(state, r, a, placing)) {
        return r;
      }
    }
  }
  return 0;
}

// If the real order starts during the peek, the cursors and the placing flag are put back, but the
// cleared delay_gate stays cleared.
std::int32_t Manager::peek_next_team(Manager& body, MatchState& state) {
  save_cursors(body);
  const std::int32_t team = next_team(body, state);
  restore_cursors(body);
  return team;
}

// Also restores delay_gate, which peek_next_team leaves changed.
std::int32_t Manager::peek_next_team_quietly(Manager& body, MatchState& state) {
  const std::int32_t placing_flag = state.teams.delay_gate;
  const std::int32_t team = peek_next_team(body, state);
  state.teams.delay_gate = placing_flag;
  return team;
}

bool Manager::damage_pending(const Manager& body, const MatchState& state) {
  return any_worm(body, state, [](const WormRecord& worm) { return worm.damage_this_turn() != 0; });
}

bool Manager::deaths_pending(const Manager& body, const MatchState& state) {
  return any_worm(body, state, [](const WormRecord& worm) { return worm.health() == 0 && worm.state() != 135; });
}

void ObjectRef::draw_wind(std::int32_t x) const {
  MatchState& state = context_->state;
  const MatchSettings& settings = state.settings;
  std::int32_t wind = 0;
  if (settings.fixed_wind() != 0) {
    // The 16-bit cast keeps the product within 32 bits. A value of 100 gives 6553600 / 350 =
    // 18724, equal to the strongest step of the drawn wind.
    wind = static_cast<std::int16_t>(settings.wind_value()) * 65536 / 350;
  } else {
    const std::int32_t width = state.land.width;
    if (width == 0) {
      note_fidelity(state.fidelity_notes, kWindWithoutWidthNote);
      return;
    }
    // With width 1920, x at pixel 480 and a wind bias of 10 this is 480 * 10 / 1920 = 2, which
    // shifts the draw by two steps before the clamp.
    const std::int32_t bias = (width / 2 - (x >> 16)) * settings.wind_bias() / width;
    const std::int64_t last = state.world_water.wind;
    for (int draw = 0; draw < 10; ++draw) {
      const std::int32_t n = static_cast<std::int32_t>(state.draw_main_random() & 0xFF) % 21;
      const std::int32_t e = std::clamp(n - 10 + bias, -10, 10);
      wind = e * 65536 / 35;
      // One step is about 1872, so a draw has to lie roughly two steps from the last wind. The
      // tenth draw is kept even if it is too close. Each try uses up a main random number, so
      // changing the loop shifts all later draws.
      if (std::abs(wind - last) >= 3276) {
        break;
      }
    }
    wind = static_cast<std::int32_t>(static_cast<std::int64_t>(settings.wind_value()) * wind / 100);
  }
  context_->emit(events::WindChanged{wind});
  std::array<std::uint32_t, kRootPayloadWords> payload{};
  payload[0] = static_cast<std::uint32_t>(wind);
  Message message;
  message.type = kinds::kWind;
  message.sender = id_;
  message.payload = payload;
  message.length = static_cast<std::int32_t>(4 * kRootPayloadWords);
  context_->deliver_message(context_->tree.root_id(), message);
}

}  // namespace pvr::sim
