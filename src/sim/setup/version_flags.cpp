/*
 * Decides which behaviour a match uses from the logic version, the versions the players report and
 * this machine's own part. Voters reads these from the settings block. The usual pattern is that a
 * range of logic versions settles a rule outright; otherwise the host, player 0, or a count of
 * players decides, the local player of a taking-part machine can override that, and without
 * players the own version stands in. derive_version_flags writes its results into the MatchState,
 * while apply_version_fixes changes the request itself and reads the border option that
 * fix_versions stores just before calling it.
 */
#include "sim/setup/version_flags.h"

#include <algorithm>
#include <cstddef>

namespace pvr::sim::setup {

namespace {

// When no player counts, the tally is 0 to 0, so this choice also settles the empty case: `yes`
// gives true and `strict` gives false.
enum class Tie { strict, yes };
enum class LocalRule { apply, skip };

/// What the version rules read of a request: the players' versions, the
/// logic version and this machine's part.
class Voters {
 public:
  explicit Voters(const SettingsBlock& block)
      : block_(block),
        n_(std::min<std::size_t>(block.player_count, kPlayerCount)),
        logic_(block.options.logic_version()),
        takes_part_(block.takes_part != 0),
        own_(block.own_game_version),
        stream_(block.stream_version_b),
        session_byte_(block.session_byte) {
    // A record index past the 13 records names no player.
    const std::int8_t i = block.local_record[1];
    // -1 stands for no local record. The index is held against the 13 records and not against n_,
    // so a local player may lie outside the players that are counted.
    local_ = (i >= 0 && static_cast<std::size_t>(i) < kPlayerCount) ? i : -1;
  }

  std::size_t n() const { return n_; }
  bool any() const { return n_ > 0; }
  std::int32_t logic() const { return logic_; }
  bool takes_part() const { return takes_part_; }
  std::int32_t own() const { return own_; }
  // A negative version becomes a huge number, so own_unsigned() < 560 is false for -1 where own()
  // < 560 would be true.
  std::uint32_t own_unsigned() const { return static_cast<std::uint32_t>(own_); }
  std::uint32_t stream() const { return stream_; }
  std::uint8_t session_byte() const { return session_byte_; }
  bool has_local() const { return local_ >= 0; }
  // Call only after has_local(); the -1 of a missing record would turn into a huge index.
  std::size_t local() const { return static_cast<std::size_t>(local_); }

  std::int32_t e(std::size_t k) const { return block_.players[k].game_version; }
  std::int32_t d(std::size_t k) const { return block_.players[k].proposed_logic; }
  std::int32_t g(std::size_t k) const { return block_.players[k].language; }
  std::int32_t local_e() const { return e(local()); }
  /// The local player's version, or own without a local player record.
  std::int32_t m() const { return has_local() ? local_e() : own_; }

  /// The vote: the host decides when it counts, else the majority of the
  /// counting players (a tie as `tie` says); with the local rule, a counting
  /// local player of a taking-part machine decides, and `local_none` is the
  /// result when the machine takes part without a player record.
  template <class Counts, class Holds>
  bool vote(Counts counts, Holds holds, Tie tie, LocalRule rule, std::optional<bool> local_none = {}) const {
    bool result = false;
    // A host that counts settles the result without asking the other players.
    if (n_ > 0 && counts(0)) {
      result = holds(0);
    } else {
      int yes = 0;
      int no = 0;
      for (std::size_t k = 0; k < n_; ++k) {
        if (counts(k)) {
          (holds(k) ? yes : no) += 1;
        }
      }
      result = tie == Tie::yes ? yes >= no : yes > no;
    }
    // Runs last so that it overrides host and majority alike. A local player that does not count
    // leaves the result alone, and so does a missing one when `local_none` is empty.
    if (rule == LocalRule::apply && takes_part_) {
      if (has_local()) {
        if (counts(local())) {
          result = holds(local());
        }
      } else if (local_none) {
        result = *local_none;
      }
    }
    return result;
  }

  /// vote with players counting below game version `limit`.
  template <class Holds>
  bool vote_below(std::int32_t limit, Holds holds, Tie tie, LocalRule rule,
                  std::optional<bool> local_none = {}) const {
    return vote([&](std::size_t k) { return e(k) < limit; }, holds, tie, rule, local_none);
  }

 private:
  // Held by reference, and the player records are read through it on each call, so the block must
  // outlive this object. The scalars below are copies from construction time.
  const SettingsBlock& block_;
  std::size_t n_;
  std::int32_t logic_;
  bool takes_part_;
  std::int32_t own_;
  std::uint32_t stream_;
  std::uint8_t session_byte_;
  std::int32_t local_ = -1;
};

bool between(std::int32_t v, std::int32_t low, std::int32_t high) { return v >= low && v <= high; }

bool first_flag(const Voters& v) {
  if (v.logic() >= 343) {
    return false;
  }
  // Stream 10 looks at the logic version alone; the session byte matters only for streams 11 to
  // 15, and only when the caller asks for it.
  const auto stream_rule = [&](bool with_session_byte) {
    if (v.stream() == 10) {
      return v.logic() >= 33;
    }
    return v.stream() >= 11 && v.stream() <= 15 && (!with_session_byte || v.session_byte() == 0);
  };
  if (!v.any()) {
    if (!v.takes_part()) {
      return false;
    }
    return v.own_unsigned() < 560 ? true : stream_rule(false);
  }
  const auto p = [&](std::size_t k) { return !(v.e(k) < 0 && v.d(k) < 33); };
  const bool r = v.vote_below(560, p, Tie::strict, LocalRule::skip);
  if (!v.takes_part()) {
    return r;
  }
  if (!v.has_local()) {
    return false;
  }
  // A local player from 560 on does not count in the vote and accepts its result. An older one
  // decides for itself, falling back on the stream version when p fails.
  if (v.local_e() >= 560) {
    return r;
  }
  return p(v.local()) ? true : stream_rule(true);
}

bool third_flag(const Voters& v) {
  if (v.logic() >= -2) {
    return false;
  }
  if (!v.any()) {
    return !v.takes_part() || v.own() >= 1003;
  }
  // Tie::yes makes this true also when no player is below 1003, the same answer as for a machine
  // that takes no part in a match without players.
  return v.vote_below(
      1003, [&](std::size_t k) { return v.e(k) < 0 && v.d(k) < -2; }, Tie::yes, LocalRule::apply);
}

/// Players of a version before their record gave one and proposing a logic
/// version below `logic` are the old ones.
auto not_older_than(const Voters& v, std::int32_t logic) {
  // The lambda keeps a reference to v and must not outlive it; `logic` is copied.
  return [&v, logic](std::size_t k) { return !(v.e(k) < 0 && v.d(k) < logic); };
}

std::uint8_t second_language(const Voters& v) {
  if (v.logic() >= 168) {
    return 0;
  }
  if (!v.any()) {
    return v.takes_part() && v.own() < 153;
  }
  const auto s = [&](std::size_t k) { return v.e(k) >= 375 || between(v.e(k), 51, 152); };
  bool value = false;
  if (v.e(0) < 533) {
    value = s(0);
  } else {
    // Only players with a g of 8 and a version below 533 are counted here, whereas the host above
    // and the local player below decide whatever their g is. vote() applies one counting test to
    // all three, so it does not fit. A tie gives false.
    int yes = 0;
    int no = 0;
    for (std::size_t k = 0; k < v.n(); ++k) {
      if (v.g(k) == 8 && v.e(k) < 533) {
        (s(k) ? yes : no) += 1;
      }
    }
    value = yes > no;
  }
  if (v.takes_part()) {
    if (!v.has_local()) {
      return 0;
    }
    if (v.local_e() < 533) {
      value = s(v.local());
    }
  }
  return value;
}

std::uint8_t variant_3_rules(const Voters& v) {
  if (!v.any()) {
    return 0;
  }
  int x = 0;
  int y = 0;
  // Versions above 254 are left out, and versions below 222 with a g of -1 abstain. Versions 222
  // to 254 count against whatever their g is. A host of 300 followed by 200 with g 3, 210 with g 3
  // and 230 gives x = 2 and y = 1, so true.
  for (std::size_t k = 0; k < v.n(); ++k) {
    if (v.e(k) > 254) {
      continue;
    }
    if (v.e(k) < 222 && v.g(k) == 3) {
      ++x;
    } else if (!(v.e(k) < 222 && v.g(k) == -1)) {
      ++y;
    }
  }
  bool value = y < x;
  // A host below 255 replaces the count, except that one below 222 with a g of -1 leaves it
  // standing.
  if (v.e(0) < 255) {
    if (v.e(0) > 221) {
      value = false;
    } else if (v.g(0) == 3) {
      value = true;
    } else if (v.g(0) != -1) {
      value = false;
    }
  }
  if (v.takes_part() && v.has_local() && v.local_e() < 222 && v.g(v.local()) != -1) {
    value = v.g(v.local()) == 3;
  }
  return value;
}

std::uint8_t effect_lines(const Voters& v) {
  if (!v.any()) {
    return between(v.own(), 217, 221);
  }
  int a = 0;
  int b = 0;
  for (std::size_t k = 0; k < v.n(); ++k) {
    a += between(v.e(k), 217, 221) ? 1 : 0;
    b += v.e(k) < 217 ? 1 : 0;
  }
  // The host is asked only when versions 217 to 221 meet older ones; players from 222 on enter
  // neither count.
  bool value = (a != 0 && b != 0) ? between(v.e(0), 217, 221) : a != 0;
  if (v.takes_part()) {
    // An m of 217 to 221 forces true, one below 217 forces false, and one from 222 on keeps the
    // players' value.
    value = v.m() >= 217 && (value || v.m() < 222);
  }
  return value;
}

/// The shape of rules_68, eightfold_standing, rules_109 and
/// single_super_sheep with players: the host's version decides, and a
/// taking-part machine's own version m must reach `from`; m below `until`
/// overrides the host.
bool host_or_own(const Voters& v, bool host_value, std::int32_t from, std::int32_t until) {
  if (!v.takes_part()) {
    return host_value;
  }
  // For rules_68, called with 68 and 144, m = 60 gives false, m = 100 gives true and m = 150 gives
  // the host's value.
  return v.m() >= from && (host_value || v.m() < until);
}

void mode_33(const Voters& v, MatchState& state) {
  if (v.logic() <= 32) {
    // True when this machine takes part in a match with players and its local record is missing or
    // has a negative version. Only then is mode_33_value written; the other branches leave it as
    // it was.
    const bool x = v.takes_part() && v.any() && (!v.has_local() || v.local_e() < 0);
    if (x) {
      state.mode_33 = 0;
      state.mode_33_value = -1;
    } else {
      state.mode_33 = -1;
    }
  } else if (v.logic() <= 42) {
    state.mode_33 = 1;
  } else {
    state.mode_33 = -1;
  }
}

bool host_teamless(const SettingsBlock& block, std::int32_t logic) {
  if (block.host_plain == 0 || logic < 72) {
    return false;
  }
  const std::size_t teams = std::min<std::size_t>(block.team_count, kTeamSlots);
  // One team belonging to player 0, the host, is enough for false; a match with no teams gives
  // true.
  for (std::size_t t = 0; t < teams; ++t) {
    if (block.teams[t].player == 0) {
      return false;
    }
  }
  return true;
}

bool lowered_at(std::int32_t logic) {
  static constexpr std::array<std::int32_t, 13> kSingles{36, 63, 73, 86, 96, 102, 108, 115, 122, 138, 145, 154, 162};
  if (std::ranges::find(kSingles, logic) != kSingles.end()) {
    return true;
  }
  // Every seventh version from 183 to 337 qualifies: 190 does, 191 does not.
  return logic >= 183 && logic <= 337 && (logic - 183) % 7 == 0;
}

}  // namespace

VersionFlags version_flags(const SettingsBlock& block) {
  const Voters v(block);
  VersionFlags flags;
  flags.first = first_flag(v);
  // Depends on flags.first, so it has to be set after it.
  flags.second = v.takes_part() && flags.first && v.has_local() && between(v.local_e(), 560, 1130);
  flags.third = third_flag(v);
  return flags;
}

MapLoadValues map_load_values(const MatchRequest& record, const SettingsRecord& request) {
  const Voters v(request.block);
  MapLoadValues values;
  if (v.logic() < 72) {
    bool c = false;
    if (v.any()) {
      c = v.e(0) < 29;
      // A taking-part machine overrides the host's answer: without a local record the cap applies,
      // a local player below 435 decides by its own version, and a newer one keeps what the host
      // gave.
      if (v.takes_part()) {
        if (!v.has_local()) {
          c = true;
        } else if (v.local_e() < 435) {
          c = v.local_e() < 29;
        }
      }
    } else {
      c = v.stream() < 15 || v.own_unsigned() < 29;
    }
    if (c) {
      values.value_cap = 50;
    }
  }
  std::int32_t worms = 0;
  for (const TeamSlot& slot : record.teams) {
    if (slot.present) {
      worms += slot.worms;
    }
  }
  const auto& options = request.block.options;
  const bool many_worms = v.logic() >= 59 && worms > 18;
  // The mask 0xF7 drops bit 3, so an option byte of 8 asks for nothing while 1 or 9 does.
  const bool scheme_asks = v.logic() >= 58 && (request.scheme[17] >= 8 || (options.u8(445) & 0xF7) != 0);
  values.count_limit = (many_worms || scheme_asks) ? 300 : 32;
  values.from_72 = v.logic() >= 72;
  return values;
}

void fix_versions(std::int32_t border_flag, SettingsRecord& request) {
  // Has to come before the fixes, which compare this option with 1 when they set the weapon
  // delays.
  request.block.options.set_u8(kBorderOption, border_flag != 0);
  apply_version_fixes(request);
}

NuclearTestRule nuclear_test_rule(const SettingsRecord& request) {
  const Voters v(request.block);
  const bool option_set = request.block.options.i32(kNuclearTestOption) == 1;
  if (v.logic() >= -2) {
    if (option_set || (v.takes_part() && between(v.own(), 1003, 1074))) {
      return {true, true};
    }
    return {false, true};
  }
  bool r = false;
  if (v.any()) {
    const auto p = not_older_than(v, -2);
    // A local player below 1003 on a taking-part machine decides alone. In the other cases the
    // vote does, and a tie or a lack of players below 1003 gives false.
    if (v.takes_part() && v.has_local() && v.local_e() < 1003) {
      r = p(v.local());
    } else {
      r = v.vote_below(1003, p, Tie::strict, LocalRule::skip);
    }
  } else {
    r = v.takes_part() && v.own() < 1003;
  }
  return r ? NuclearTestRule{true, true} : NuclearTestRule{false, false};
}

void apply_version_fixes(SettingsRecord& request) {
  SettingsBlock& block = request.block;
  const NuclearTestRule rule = nuclear_test_rule(request);
  if (rule.applies) {
    // Blocking writes a delay of 99 into each row. Otherwise only rows holding exactly 99 go back
    // to 0 and other delays stay. With no players and the option at 1, neither happens.
    if (block.options.u8(kBorderOption) == 1 && rule.blocked) {
      for (AllianceRow& row : block.alliance_rows) {
        row.delays[kNuclearTestWeapon] = 99;
      }
    } else if (!(block.player_count == 0 && block.options.i32(kNuclearTestOption) == 1)) {
      for (AllianceRow& row : block.alliance_rows) {
        if (row.delays[kNuclearTestWeapon] == 99) {
          row.delays[kNuclearTestWeapon] = 0;
        }
      }
    }
  }

  const Voters v(request.block);
  bool version_47 = true;
  if (v.logic() < 78) {
    if (v.any()) {
      // Tie::yes keeps the flag true when no player is below 1003. A negative version fails the
      // test like any other below 47.
      version_47 = v.vote_below(
          1003, [&](std::size_t k) { return v.e(k) >= 47; }, Tie::yes, LocalRule::apply);
    } else {
      version_47 = !(v.takes_part() && v.own() < 47);
    }
  }
  block.version_47 = version_47;
  // Reads version_47, so it must follow the vote above.
  block.one_round_match = version_47 && block.options.u8(kMatchWinsOption) == 0;

  bool rules_301 = false;
  if (between(v.logic(), 301, 307)) {
    if (v.any()) {
      // A player speaks for these rules only with version 450 exactly and a proposal from 301 to
      // 307.
      rules_301 = v.vote_below(
          1026, [&](std::size_t k) { return v.e(k) == 450 && between(v.d(k), 301, 307); }, Tie::strict,
          LocalRule::apply);
    } else {
      rules_301 = v.own() == 450;
    }
  }
  block.rules_301 = rules_301;
}

LanguageChoice derive_language(const SettingsBlock& block) {
  const Voters v(block);
  LanguageChoice choice;
  // From logic 217 on the texts are always plain; the language is still
  // chosen as below.
  const bool always_plain = v.logic() >= 217;
  std::uint8_t plain = 0;
  if (v.any()) {
    const auto valid = [](std::int32_t g) { return g >= 0 && g <= 8; };
    if (v.e(0) >= 533) {
      int newer = 0;
      int older = 0;
      std::array<int, 9> counts{};
      int best = 0;
      for (std::size_t k = 0; k < v.n(); ++k) {
        newer += between(v.e(k), 222, 532) ? 1 : 0;
        if (v.e(k) < 222) {
          ++older;
          if (valid(v.g(k))) {
            const int c = ++counts[static_cast<std::size_t>(v.g(k))];
            // The first language to reach the highest count wins, since a later equal count does
            // not replace it. The sequence 2, 5, 5, 2 ends with 5: it reaches two first.
            if (c > best) {
              best = c;
              choice.language = static_cast<std::uint8_t>(v.g(k));
            }
          }
        }
      }
      // Also 1 when neither group has a player, as 0 >= 0 holds.
      plain = newer >= older;
    } else {
      plain = v.e(0) >= 222;
      if (valid(v.g(0))) {
        choice.language = static_cast<std::uint8_t>(v.g(0));
      }
    }
    if (v.takes_part()) {
      // A missing local record clears only `plain`, and the language found so far stays. A local
      // player below 533 sets `plain`, but replaces the language only if its own is from 0 to 8.
      if (!v.has_local()) {
        plain = 0;
      } else if (v.local_e() < 533) {
        plain = v.local_e() >= 222;
        if (valid(v.g(v.local()))) {
          choice.language = static_cast<std::uint8_t>(v.g(v.local()));
        }
      }
    }
  } else {
    plain = v.logic() >= 210 && !(v.takes_part() && v.own() < 222);
  }
  choice.plain_texts = always_plain ? 1 : plain;
  return choice;
}

bool vote_below_560(const SettingsBlock& block) {
  const Voters v(block);
  // Players of 600, 500, 400 and 300 give true: the host is too new to count, and the rest stand 2
  // to 1. The local player is skipped here because object_collision_level_of applies its own rule
  // afterwards.
  return v.vote_below(
      560, [&](std::size_t k) { return v.e(k) >= 314; }, Tie::strict, LocalRule::skip);
}

std::uint8_t object_collision_level_of(const SettingsBlock& block) {
  const Voters v(block);
  const std::uint8_t level = block.options.u8(kObjectCollisionOption);
  if (!lowered_at(v.logic())) {
    return level;
  }
  bool lower = false;
  if (!v.any()) {
    lower = v.takes_part() && between(v.own(), 314, 559);
  } else {
    lower = vote_below_560(block);
    // Without a local record the level is not lowered, whatever the vote said; a local player from
    // 560 on keeps the vote's result.
    if (v.takes_part()) {
      if (!v.has_local()) {
        lower = false;
      } else if (v.local_e() < 560) {
        lower = v.local_e() >= 314;
      }
    }
  }
  return lower ? static_cast<std::uint8_t>(level - 1) : level;
}

std::array<std::uint8_t, kPlayerCount> mark_old_player(const SettingsBlock& block) {
  const Voters v(block);
  std::array<std::uint8_t, kPlayerCount> marks{};
  if (v.logic() >= 364) {
    return marks;
  }
  if (!v.any()) {
    marks[0] = v.takes_part() && v.own() < 583;
    return marks;
  }
  if (v.e(0) < 583) {
    marks[0] = 1;
  } else {
    std::size_t found = 0;
    std::size_t which = 0;
    for (std::size_t k = 1; k < v.n(); ++k) {
      if (v.e(k) < 583) {
        ++found;
        which = k;
      }
    }
    // Among the players after the host, a single old one is marked; two or more leave all marks
    // clear.
    if (found == 1) {
      marks[which] = 1;
    }
  }
  if (v.takes_part() && v.has_local() && v.local_e() < 583) {
    // The earlier marks are cleared first, so at most one player is ever marked.
    marks.fill(0);
    marks[v.local()] = 1;
  }
  return marks;
}

// The tests run from the newest band down, so each needs only its lower bound: 100 fails the first
// three and gives 6. A negative version gives 1.
std::uint8_t layout_class(std::int32_t version) {
  if (version >= 902) return 0;
  if (version >= 255) return 8;
  if (version >= 104) return 7;
  if (version >= 98) return 6;
  if (version >= 95) return 5;
  if (version >= 28) return 4;
  if (version >= 26) return 3;
  if (version >= 0) return 2;
  return 1;
}

std::uint8_t result_layout_of(const SettingsBlock& block) {
  const Voters v(block);
  if (v.logic() >= 132) {
    return 0;
  }
  if (!v.any()) {
    return layout_class(v.own());
  }
  std::uint8_t r = 0;
  bool w = false;
  if (v.e(0) <= 901) {
    r = layout_class(v.e(0));
  } else {
    std::array<int, 9> tallies{};
    int o = 0;
    for (std::size_t k = 0; k < v.n(); ++k) {
      // Versions 902 to 961 fall into class 0 and are tallied there; from 962 on they are counted
      // apart in `o`.
      if (v.e(k) < 962) {
        ++tallies[layout_class(v.e(k))];
      } else {
        ++o;
      }
    }
    std::uint8_t best = 0;
    int t = 0;
    for (std::uint8_t c = 1; c <= 8; ++c) {
      // With >=, a tie goes to the higher class. If no class from 1 to 8 has players, best and t
      // both stay 0.
      if (tallies[c] > 0 && tallies[c] >= t) {
        best = c;
        t = tallies[c];
      }
    }
    // w says that the players from 902 on outnumber the largest old class. Versions 1000, 910 and
    // 300 give t = 1 against 1 + 1, so w is true, and as tallies[0] equals t the result is 0. With
    // 1000, 1000 and 300, w is also true, but tallies[0] is 0 and class 8 stays.
    w = t < o + tallies[0];
    r = (w && tallies[0] >= t) ? 0 : best;
  }
  if (!v.takes_part()) {
    return r;
  }
  if (!v.has_local()) {
    return 1;
  }
  if (v.local_e() <= 901) {
    return layout_class(v.local_e());
  }
  if (v.local_e() <= 961 && w) {
    return 0;
  }
  return r;
}

void derive_version_flags(const SettingsBlock& block, MatchState& state) {
  const Voters v(block);
  const std::int32_t logic = v.logic();

  // Only entries of counted players are written; those from n() on keep their earlier values.
  for (std::size_t k = 0; k < v.n(); ++k) {
    state.version_57_72[k] = between(v.e(k), 57, 72);
  }
  state.host_teamless = host_teamless(block, logic);
  mode_33(v, state);

  if (logic >= 90) {
    state.rules_68 = 1;
  } else {
    state.rules_68 = v.any() && host_or_own(v, v.e(0) >= 68, 68, 144);
  }

  if (logic >= 130) {
    state.eightfold_standing = 1;
  } else if (v.any()) {
    state.eightfold_standing = host_or_own(v, v.e(0) >= 121, 121, 137);
  } else {
    // Logic is below 130 at this point, so without players only logic 129 can give true.
    state.eightfold_standing = logic >= 129 && !(v.takes_part() && v.own() < 121);
  }

  state.rules_109 = v.any() && logic < 136 && host_or_own(v, between(v.e(0), 109, 137), 109, 138);
  // No logic version enters here: the rule is off only for a taking-part machine in a match with
  // players whose m is below 104.
  state.rules_104 = !(v.takes_part() && v.any()) || v.m() >= 104;

  if (logic >= 182) {
    state.single_super_sheep = 1;
  } else if (logic <= 174) {
    state.single_super_sheep = 0;
  } else if (v.any()) {
    state.single_super_sheep = host_or_own(v, v.e(0) >= 180, 180, 183);
  } else {
    state.single_super_sheep = !(v.takes_part() && v.own() < 180);
  }

  state.effect_lines = effect_lines(v);
  state.variant_3_rules = variant_3_rules(v);

  if (logic >= 84) {
    state.still_gas = 0;
  } else if (v.any()) {
    state.still_gas = v.vote_below(
        304, [&](std::size_t k) { return v.e(k) == 58; }, Tie::strict, LocalRule::apply, false);
  } else {
    state.still_gas = logic == 83;
  }

  if (logic >= 259) {
    state.rules_369 = 0;
  } else if (logic >= -1) {
    state.rules_369 = 1;
  } else if (v.any()) {
    // Calls vote() directly because the counting range has a gap at 368, which the single limit of
    // vote_below cannot express. A taking-part machine without a local record gets true here.
    state.rules_369 = v.vote([&](std::size_t k) { return v.e(k) < 370 && v.e(k) != 368; }, not_older_than(v, -1),
                             Tie::strict, LocalRule::apply, true);
  } else {
    state.rules_369 = v.takes_part() && v.own() < 370 && v.own() != 368;
  }

  if (logic >= 266) {
    state.no_control_hold = 0;
  } else if (logic >= 52) {
    state.no_control_hold = 1;
  } else if (v.any()) {
    // A player below 370 holds if either its version is above 5 or its proposed logic is above 51,
    // so one with version 3 and a proposal of 52 still speaks for the rule.
    state.no_control_hold = v.vote_below(
        370, [&](std::size_t k) { return v.e(k) > 5 || v.d(k) > 51; }, Tie::strict, LocalRule::apply, false);
  } else {
    state.no_control_hold = v.stream() == 15 || between(v.own(), 6, 369);
  }

  const LanguageChoice language = derive_language(block);
  state.language = language.language;
  state.plain_texts = language.plain_texts;
  state.second_language = second_language(v);

  if (logic >= 329) {
    state.land.camera_byte = 0;
  } else if (v.any()) {
    state.land.camera_byte = v.vote_below(
        547, [&](std::size_t k) { return v.e(k) >= 507; }, Tie::strict, LocalRule::apply, false);
  } else {
    state.land.camera_byte = v.takes_part() && between(v.own(), 507, 546);
  }

  state.land.object_collision_level = object_collision_level_of(block);
  state.old_player_mark = mark_old_player(block);

  if (logic >= 132) {
    state.short_round_rule = 0;
  } else if (logic >= -2) {
    state.short_round_rule = 1;
  } else if (v.any()) {
    // No `local_none` is given, so a taking-part machine without a local record keeps the result
    // of the vote.
    state.short_round_rule = v.vote_below(1003, not_older_than(v, -2), Tie::strict, LocalRule::apply);
  } else {
    state.short_round_rule = v.takes_part() && v.own() < 1003;
  }

  state.result_layout = result_layout_of(block);
}

}  // namespace pvr::sim::setup
