/// @file standings.cpp The standings' values, their animation and the
/// starts of their swaps and drops.
#include "sim/core/standings.h"

#include <algorithm>
#include <cstdlib>

#include "sim/core/message.h"

namespace pvr::sim {

namespace {

constexpr std::int32_t kFull = 0x10000;
// A swap passes 0xFFFF on its 17th frame: 16 steps make 62,912 and 17 make 66,844.
constexpr std::int32_t kSwapStep = 3932;
constexpr std::int32_t kDropGrowth = 524;
// About a hundredth of a full bar; also the speed below which a drop stops bouncing.
constexpr std::int32_t kBarStep = 655;
constexpr std::int32_t kStripStep = 3276;
constexpr std::int32_t kStripSnap = 6553;
constexpr std::int32_t kSides = 6;

std::int32_t worm_count(const MatchState& state, std::int32_t t) {
  return std::clamp(state.team(t).worm_count, 0, 8);
}

std::int32_t shifted(std::int32_t v) {
  // Shifting as unsigned keeps the operation defined for negative values; 100 becomes 6,553,600,
  // and 32,768 reaches the sign bit.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) << 16);
}

/// The value of entry i of a panel at its level: 1 the teams, 0 the
/// alliance panels.
std::int32_t entry_value(const MatchState& state, const Panel& panel, std::int32_t level, std::int32_t i) {
  // At level 1 an entry is a team number from 1, at level 0 an index from 0, so 0 is an empty slot
  // in one and a real panel in the other. Entries out of range are worth 0.
  const std::int32_t e = panel.entries[static_cast<std::size_t>(i)];
  if (level == 1) {
    return e >= 1 && e <= kSides ? team_standing(state, e) : 0;
  }
  const auto& groups = state.status.turn_order.alliance_panels;
  return e >= 0 && e < kSides ? group_standing(state, groups[static_cast<std::size_t>(e)]) : 0;
}

std::int32_t panel_count(const Panel& panel) { return std::clamp(panel.count, 0, kSides); }

/// The first i with value(i) < value(i + 1), or -1.
std::int32_t rising_pair(const MatchState& state, const Panel& panel, std::int32_t level) {
  // Values 201, 101, 151 give 1. Equal neighbours do not count, so a tie keeps its order and
  // cannot swap back and forth.
  for (std::int32_t i = 0; i + 1 < panel_count(panel); ++i) {
    if (entry_value(state, panel, level, i) < entry_value(state, panel, level, i + 1)) return i;
  }
  return -1;
}

bool last_is_worthless(const MatchState& state, const Panel& panel, std::int32_t level) {
  const std::int32_t n = panel_count(panel);
  return n >= 1 && entry_value(state, panel, level, n - 1) == 0;
}

/// The alliance panels in root order.
template <typename F>
void for_root_groups(const MatchState& state, bool backwards, F&& f) {
  const Panel& root = state.status.turn_order.panel;
  const std::int32_t n = panel_count(root);
  for (std::int32_t k = 0; k < n; ++k) {
    const std::int32_t e = root.entries[static_cast<std::size_t>(backwards ? n - 1 - k : k)];
    if (e < 0 || e >= kSides) continue;
    if (!f(static_cast<std::size_t>(e))) return;
  }
}

// Marks the last entry as falling. drop then runs 1, 2, 0: a first fall, a second fall with its
// bounces, and none; animate_panel makes the moves.
void start_drop(Panel& panel) {
  panel.drop_progress = 0;
  panel.drop_velocity = 0;
  panel.drop_index = panel.count - 1;
  panel.drop = 1;
}

// Advances one panel by a frame: first its teams' bars or, at level 0, the alliance panels under
// it, then its own swap and drop. Level 1 does not recurse, so the depth is two.
void animate_panel(MatchState& state, Panel& g, std::int32_t level, std::int32_t& volume) {
  for (std::int32_t i = 0; i < panel_count(g); ++i) {
    const std::int32_t e = g.entries[static_cast<std::size_t>(i)];
    if (level == 1) {
      if (e >= 1 && e <= kSides) update_team_bar(state, e);
    } else if (e >= 0 && e < kSides) {
      animate_panel(state, state.status.turn_order.alliance_panels[static_cast<std::size_t>(e)], 1, volume);
    }
  }
  if (g.swap >= 0) {
    g.swap_progress += kSwapStep;
    if (g.swap_progress > 0xFFFF) {
      if (g.swap + 1 < kSides) {
        std::swap(g.entries[static_cast<std::size_t>(g.swap)], g.entries[static_cast<std::size_t>(g.swap + 1)]);
      }
      g.swap = -1;
      g.swap_progress = 0;
    }
  }
  if (g.drop == 1) {
    g.drop_velocity += kDropGrowth;
    g.drop_progress += g.drop_velocity;
    // The growing speed brings progress to 71,264 on the 16th frame. Both values restart, and
    // since the next test is not an else, the second fall takes its first step in this same call.
    if (g.drop_progress > 0xFFFF) {
      g.drop = 2;
      g.drop_progress = 0;
      g.drop_velocity = 0;
    }
  }
  if (g.drop == 2) {
    g.drop_velocity += kDropGrowth;
    g.drop_progress += g.drop_velocity;
    if (g.drop_progress >= kFull) {
      // Must read the speed before it is turned round: 8,384 at the first impact gives 33,536, and
      // the rebound below becomes -6,288. When two panels bounce in one frame, the one animated
      // later sets the volume.
      if (level == 1 && g.skip_bounce == 0 && g.drop_index != 0) volume = std::abs(g.drop_velocity) * 4;
      g.drop_progress = kFull;
      g.drop_velocity = g.drop_velocity * -3 / 4;
      if (std::abs(g.drop_velocity) < kBarStep || g.skip_bounce == 1) {
        if (g.drop_index >= 0 && g.drop_index < panel_count(g)) {
          // Entries 3, 1, 2 with drop_index 1 become 3, 2, 0 and count 2. The freed slot is
          // cleared before count falls, while panel_count still leads to it.
          for (std::int32_t i = g.drop_index; i + 1 < panel_count(g); ++i) {
            g.entries[static_cast<std::size_t>(i)] = g.entries[static_cast<std::size_t>(i + 1)];
          }
          g.entries[static_cast<std::size_t>(panel_count(g) - 1)] = 0;
          g.count -= 1;
        }
        g.drop = 0;
      }
    }
  }
}

}  // namespace

// t must be 1 to 6: six shown bars are followed by six targets, so 7 would reach team 1's target
// instead of throwing. These words are in the hashed random block, so the bars take part in the
// sync checksum.
std::int32_t& bar_shown(MatchState& state, std::int32_t t) {
  return state.random_tail.at(static_cast<std::size_t>(t - 1));
}

std::int32_t& bar_target(MatchState& state, std::int32_t t) {
  return state.random_tail.at(static_cast<std::size_t>(kSides + t - 1));
}

std::int32_t team_health(const MatchState& state, std::int32_t t) {
  std::int32_t h = 0;
  for (std::int32_t w = 1; w <= worm_count(state, t); ++w) h += state.worm(t, w).health();
  return h;
}

std::int32_t team_turn_damage(const MatchState& state, std::int32_t t) {
  std::int32_t d = 0;
  for (std::int32_t w = 1; w <= worm_count(state, t); ++w) d += state.worm(t, w).damage_this_turn();
  return d;
}

std::string_view team_name(const MatchState& state, std::int32_t t) {
  const auto& name = state.team(t).name;
  const auto end = std::find(name.begin(), name.begin() + 16, 0);
  return {reinterpret_cast<const char*>(name.data()), static_cast<std::size_t>(end - name.begin())};
}

std::int32_t team_standing(const MatchState& state, std::int32_t t) {
  const TeamRecord& team = state.team(t);
  const std::int32_t health = team_health(state, t);
  if (team.out != 0 || team.worm_count <= 0 || health == 0) return 0;
  if (state.settings.team_slot_flag(static_cast<std::size_t>(t - 1)) != 0) return 1;
  // The added 1 puts a team with positive health above a marked team's 1: health 100 gives 101, or
  // 801 with the eightfold rule.
  return state.eightfold_standing != 0 ? health * 8 + 1 : health + 1;
}

std::int32_t group_standing(const MatchState& state, const Panel& panel) {
  std::int32_t sum = 0;
  for (std::int32_t i = 0; i < panel_count(panel); ++i) sum += entry_value(state, panel, 1, i);
  return sum;
}

void reset_standings(MatchState& state) {
  TurnOrderPanel& standings = state.status.turn_order;
  standings = TurnOrderPanel{};
  const std::int32_t n = std::min<std::int32_t>(state.settings.team_count(), kSides);
  std::int32_t groups = 0;
  for (std::int32_t t = 1; t <= n; ++t) {
    const std::int32_t a = state.settings.team_alliance(static_cast<std::size_t>(t - 1));
    // Finds each alliance once, in order of first appearance: teams of alliances 2, 5, 2 give two
    // panels, the first with teams 1 and 3, the second with team 2.
    const auto known = std::find(standings.panel_alliance.begin(), standings.panel_alliance.begin() + groups, a);
    if (known == standings.panel_alliance.begin() + groups) standings.panel_alliance[static_cast<std::size_t>(groups++)] = a;
  }
  for (std::int32_t j = 0; j < groups; ++j) {
    Panel& g = standings.alliance_panels[static_cast<std::size_t>(j)];
    for (std::int32_t t = 1; t <= n; ++t) {
      if (state.settings.team_alliance(static_cast<std::size_t>(t - 1)) != standings.panel_alliance[static_cast<std::size_t>(j)]) continue;
      g.entries[static_cast<std::size_t>(g.count++)] = t;
      bar_shown(state, t) = kFull;
      bar_target(state, t) = kFull;
    }
    g.swap = -1;
    g.drop_index = -1;
    g.skip_bounce = 1;
  }
  Panel& root = standings.panel;
  for (std::int32_t j = 0; j < groups; ++j) root.entries[static_cast<std::size_t>(j)] = j;
  root.count = groups;
  root.swap = -1;
  root.drop_index = -1;
  root.skip_bounce = 1;
}

std::int32_t animate_standings(MatchState& state) {
  std::int32_t volume = 0;
  animate_panel(state, state.status.turn_order.panel, 0, volume);
  return volume;
}

void update_team_bar(MatchState& state, std::int32_t t) {
  std::int32_t h = team_health(state, t);
  // Health 70 with 30 damage this turn and a largest health of 200 aims at (100 << 16) / 200 =
  // 32,768, half a bar.
  if (state.team(t).out == 0) h += team_turn_damage(state, t);
  const std::int32_t most = state.frame_block.max_team_health;
  std::int32_t b = 0;
  // With no largest health there is nothing to divide by: logic below 54 leaves the bar and its
  // target alone and notes it, later logic uses the undivided health.
  if (most != 0) {
    b = shifted(h) / most;
  } else if (state.settings.logic_version() < 54) {
    note_fidelity(state.fidelity_notes, kNoHealthStandingsNote);
    return;
  } else {
    b = shifted(h);
  }
  bar_target(state, t) = b;
  std::int32_t& shown = bar_shown(state, t);
  // Compared before the step, so the timer is set on each frame the bar moves, its last included.
  // A gap of 2,000 takes steps of 655, 655, 655 and 35.
  if (b != shown) state.set_lose_control_timer(12);
  shown += std::clamp(b - shown, -kBarStep, kBarStep);
}

std::int32_t leading_team(const MatchState& state) {
  const TurnOrderPanel& standings = state.status.turn_order;
  if (panel_count(standings.panel) == 0) return 0;
  const std::int32_t e = standings.panel.entries[0];
  if (e < 0 || e >= kSides) return 0;
  const Panel& g = standings.alliance_panels[static_cast<std::size_t>(e)];
  return panel_count(g) == 0 ? 0 : g.entries[0];
}

bool standings_out_of_order(const MatchState& state) {
  bool rising = false;
  for_root_groups(state, false, [&](std::size_t e) {
    rising = rising_pair(state, state.status.turn_order.alliance_panels[e], 1) >= 0;
    return !rising;
  });
  return rising || rising_pair(state, state.status.turn_order.panel, 0) >= 0;
}

bool start_standings_swap(MatchState& state) {
  TurnOrderPanel& standings = state.status.turn_order;
  bool found = false;
  for_root_groups(state, false, [&](std::size_t e) {
    Panel& g = standings.alliance_panels[e];
    // A panel in a drop is passed over, as a swap could move entries under its drop_index.
    if (g.drop != 0) return true;
    if (g.swap >= 0) return !(found = true);
    if (const std::int32_t i = rising_pair(state, g, 1); i >= 0) {
      g.swap = i;
      g.swap_progress = 0;
      return !(found = true);
    }
    return true;
  });
  if (found) return true;
  // The root is looked at only when no alliance panel is swapping, so the inner order settles
  // before the alliances change places.
  Panel& root = standings.panel;
  if (root.drop != 0) return false;
  if (root.swap >= 0) return true;
  if (!standings_out_of_order(state)) return false;
  if (const std::int32_t i = rising_pair(state, root, 0); i >= 0) {
    root.swap = i;
    root.swap_progress = 0;
    return true;
  }
  return false;
}

bool standing_must_drop(const MatchState& state) {
  bool must = false;
  for_root_groups(state, true, [&](std::size_t e) {
    must = last_is_worthless(state, state.status.turn_order.alliance_panels[e], 1);
    return !must;
  });
  return must || last_is_worthless(state, state.status.turn_order.panel, 0);
}

bool start_standing_drop(MatchState& state) {
  TurnOrderPanel& standings = state.status.turn_order;
  bool found = false;
  for_root_groups(state, true, [&](std::size_t e) {
    Panel& g = standings.alliance_panels[e];
    // A swapping panel has to finish its swap before its last entry may fall.
    if (g.swap >= 0) return true;
    if (g.drop != 0) return !(found = true);
    if (last_is_worthless(state, g, 1)) {
      start_drop(g);
      state.status.queued_team_reaction = g.entries[static_cast<std::size_t>(g.count - 1)];
      return !(found = true);
    }
    return true;
  });
  if (found) return true;
  Panel& root = standings.panel;
  if (root.swap >= 0) return false;
  if (root.drop != 0) return true;
  if (standing_must_drop(state)) {
    start_drop(root);
    return true;
  }
  return false;
}

void Manager::step_standings(Manager& body, ObjectRef self) {
  MatchState& state = self.state();
  if (body.strip_hold != 0 && --body.strip_hold == 0) body.strip_target = 0;
  const std::int32_t logic = state.settings.logic_version();
  for (std::int32_t t = 1; t <= std::clamp(body.team_total, 0, kSides); ++t) {
    const bool out = state.team(t).out != 0;
    std::int32_t s = 0;
    // max_team_health only rises here, and does so before the bars are divided by it. From logic
    // 224 the damage this turn counts too, as does the health of a team that is out.
    if (!out || logic >= 224) s = team_health(state, t);
    if (logic >= 224 && !out) s += team_turn_damage(state, t);
    state.frame_block.max_team_health = std::max(state.frame_block.max_team_health, s);
  }
  const std::int32_t gap = body.strip_target - body.strip_level;
  // A gap of 10,000 shrinks to 6,724, then 3,448, and then closes in one move, so the strip does
  // not step past its target.
  if (std::abs(gap) > kStripSnap) {
    body.strip_level += gap > 0 ? kStripStep : -kStripStep;
  } else {
    body.strip_level = body.strip_target;
  }
  TurnOrderPanel& standings = state.status.turn_order;
  // Must be read before animate_standings, whose first step makes the speed 524; this way sound
  // 122 plays only on a drop's starting frame.
  const auto just_begun = [](const Panel& p) { return p.drop == 1 && p.drop_progress == 0 && p.drop_velocity == 0; };
  const bool begun = just_begun(standings.panel) ||
                     std::any_of(standings.alliance_panels.begin(), standings.alliance_panels.end(), just_begun);
  const std::int32_t volume = animate_standings(state);
  if (begun) self.play_sound(122, 8, kFull, kFull);
  if (volume != 0) self.play_sound(123, 8, kFull, volume);
  const std::int32_t t = state.status.queued_team_reaction;
  if (t >= 1 && t <= kSides) {
    const auto entry = static_cast<std::size_t>(t - 1);
    if (state.settings.team_slot_flag(entry) == 0) {
      self.post_board_text(-4, 17 + state.settings.team_slot_alliance(entry), team_name(state, t), 1696, 0);
      state.status.queued_team_reaction = 0;
    }
  } else if (t != 0) {
    note_fidelity(state.fidelity_notes, kQueuedReactionNote);
  }
}

}  // namespace pvr::sim
