/// @file build_objects.cpp The objects a round starts with, in their order.
#include "sim/start/build_objects.h"

#include <algorithm>
#include <cstdlib>
#include <span>
#include <variant>

#include "sim/core/decor.h"
#include "sim/core/listeners.h"
#include "sim/objects/collision.h"
#include "sim/objects/entities.h"
#include "sim/objects/mines.h"
#include "sim/objects/oil_drums.h"
#include "sim/setup/version_flags.h"
#include "utils/bytes.h"

namespace pvr::sim::setup {

namespace {

// Option positions the initial objects read.
constexpr std::size_t kSettleOption = 4;
constexpr std::size_t kRoundTimeOption = 440;
// Signed: zero or more is a fuse in seconds, a negative value leaves the fuse to
// kEndlessFuseOption or to a draw.
constexpr std::size_t kMineFuseOption = 444;
constexpr std::size_t kObjectCountOption = 445;
/// 0 mines, 1 oil drums, other values both in turn.
constexpr std::size_t kObjectKindOption = 446;
/// 0 random places; else a fixed order of the list's ends.
constexpr std::size_t kPlaceOrderOption = 447;
constexpr std::size_t kSuddenDeathOption = 457;
constexpr std::size_t kTimeScaleOption = 528;
constexpr std::size_t kEndlessFuseOption = 553;
constexpr std::size_t kGravityOption = 560;

constexpr std::int32_t kSides = 6;
// About 0.4 in 16.16 (26214 / 65536), the same as a kSettleOption of 400 gives.
constexpr std::int32_t kSettling = 0x6666;

// Moves the low 16 bits to the high half and drops the rest, going through unsigned so that no
// signed overflow arises. A plain number becomes 16.16; a packed place yields its y.
std::int32_t shifted(std::int32_t v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) << 16);
}

std::int32_t team_count(const SettingsBlock& settings) {
  return std::min<std::int32_t>(settings.team_count, kSides);
}

std::int32_t worm_count(const RequestTeam& team) {
  return std::min<std::int32_t>(team.worm_count, 8);
}

/// A place drawn by the placement generator from the weighted list.
std::optional<std::int32_t> random_place(MatchState& state) {
  // Each call advances the placement generator, so adding or skipping one changes the places and
  // fuses drawn after it.
  return state.places.pick(state.draw_placement_random() >> 8);
}

/// The fuse of a mine placed at build (ms): the scheme's seconds, endless,
/// or drawn. The draw happens for oil drums too.
std::int32_t placed_fuse(MatchState& state, const OptionArea& options) {
  const std::int8_t seconds = options.i8(kMineFuseOption);
  if (seconds >= 0) {
    return seconds * 1000;
  }
  if (options.u8(kEndlessFuseOption) != 0 && options.i32(kNuclearTestOption) == 1) {
    return -1;
  }
  return static_cast<std::int32_t>(state.draw_placement_random() % 3000);
}

}  // namespace

std::expected<void, SetupFailure> build_objects(BuiltMatch& built) {
  MatchState& state = built.state;
  const SettingsBlock& settings = built.settings;
  const std::int32_t logic = settings.options.logic_version();
  // -2 is tested first because the range check below would catch it too and report the other
  // failure; -1 passes both.
  if (logic == -2) {
    return std::unexpected(kDerivedManagerFailure);
  }
  if (logic < -1) {
    return std::unexpected(kOldStreamFailure);
  }
  const ObjectId root = make_manager(state, settings);
  make_landscape(state, root);
  make_listener_25(state);
  place_objects(state, settings);
  StepContext context(state, nullptr);
  if (auto teams = make_teams(context, root, settings); !teams) {
    return teams;
  }
  make_listener_24(state);
  make_listener_23(state);
  if (state.land.border == 0) {
    add_decor(state, root);
  }
  note_team_health_peak(state, state.objects.manager_at(root));
  start_turn_order(state, root, settings);
  state.frame_time_scale = static_cast<std::uint32_t>(settings.options.i32(kTimeScaleOption));
  if (state.settings.tracking() != 0) {
    state.tracked = {};
    state.tracking = 1;
  }
  return {};
}

ObjectId make_manager(MatchState& state, const SettingsBlock& settings) {
  const OptionArea& options = settings.options;
  const std::int32_t logic = options.logic_version();
  Manager body;
  body.water_from = shifted(state.frame_block.water_level);
  body.water_to = body.water_from;
  body.water_progress = -1;
  body.flash_progress = -1;
  body.quake_progress = -1;
  body.team_total = settings.team_count;
  const ObjectId root = state.objects.add_root(body);

  BoardState& board = state.status.board;
  board.head = board.tail = board.state = board.hold = board.fade = 0;
  state.world_water.water_line = state.frame_block.water_level;
  state.world_water.gravity = options.i32(kGravityOption);
  // Below version 486 the three values stay at kSettling. Versions 486 to 495 take settle from the
  // option; from 496 it is fixed again, while the gravity term applies from 486 on.
  std::int32_t settle = kSettling;
  std::int32_t gravity_settle = kSettling;
  std::int32_t rest = kSettling;
  if (logic >= 486) {
    if (logic < 496) {
      // Thousandths with the sign ignored: 400 and -400 both give (400 << 16) / 1000 = 26214.
      const std::int32_t p = std::abs(static_cast<std::int32_t>(static_cast<std::int16_t>(options.u16(kSettleOption))));
      settle = shifted(p) / 1000;
    }
    // Five thirds of gravity, rounded up when it isn't negative: 100 gives 502 / 3 = 167.
    gravity_settle = static_cast<std::int32_t>(static_cast<std::uint32_t>(state.world_water.gravity) * 5u + 2u) / 3;
    rest = std::max(settle, gravity_settle);
  }
  const auto settling = std::as_writable_bytes(std::span(state.world_settling));
  utils::store_u32(settling, 0, static_cast<std::uint32_t>(settle));
  utils::store_u32(settling, 4, static_cast<std::uint32_t>(gravity_settle));
  utils::store_u32(settling, 8, static_cast<std::uint32_t>(rest));
  return root;
}

ObjectId make_landscape(MatchState& state, ObjectId root) {
  Landscape body;
  body.entity = Entity(state, 1, 1);
  body.width = state.land.width;
  body.height = state.land.height;
  const ObjectId id = state.objects.add_child(root, body);
  list_entity(state, id, 1);
  place_entity(state, id, 0, 0);
  // Taken from the tree by id: the local body is a separate object, so flags set on it would not
  // reach the landscape.
  Entity& entity = std::get<Landscape>(state.objects.at(id).body).entity;
  entity.pinned = 1;
  entity.solid = 1;
  return id;
}

void place_objects(MatchState& state, const SettingsBlock& settings) {
  const OptionArea& options = settings.options;
  std::size_t worms = 0;
  for (std::int32_t t = 0; t < team_count(settings); ++t) {
    worms += static_cast<std::size_t>(worm_count(settings.teams[static_cast<std::size_t>(t)]));
  }
  PlaceList& places = state.places;
  if (places.size() < worms) {
    // A value of 1 makes worm_start let players place each worm without a fixed place; a negative
    // one is kept, so its worms take the places there are and then drop points.
    if (state.land.scheme_value >= 0) {
      state.land.scheme_value = 1;
    }
    return;
  }
  const ObjectId parent = state.objects.find_by_tag(0, kClassObjectListener);
  const std::uint8_t order = options.u8(kPlaceOrderOption);
  const std::uint8_t kind = options.u8(kObjectKindOption);
  std::int32_t j = 0;
  for (; j < options.u8(kObjectCountOption); ++j) {
    // With 10 places and 8 worms two objects fit, even if the option asks for more.
    if (places.size() <= worms) {
      break;
    }
    std::optional<std::int32_t> place;
    // A fixed order runs last, first, random, then repeats.
    if (order == 0 || j % 3 == 2) {
      place = random_place(state);
    } else {
      place = j % 3 == 0 ? places.last() : places.first();
    }
    if (!place) {
      break;
    }
    places.remove(*place);
    // Worked out before the kind is known: moving it into the mine branch would skip draws for
    // drums and shift the later random places.
    const std::int32_t fuse = placed_fuse(state, options);
    // A place packs x in the high half and y in the low one: 0x01200045 becomes x 0x01200000 and y
    // 0x00450000, both 16.16.
    const auto x = static_cast<std::int32_t>(static_cast<std::uint32_t>(*place) & 0xFFFF0000u);
    const std::int32_t y = shifted(*place);
    // Mixed kinds give mines at even j and drums at odd j.
    if (kind == 1 || (kind != 0 && j % 2 == 1)) {
      create_oil_drum(state, parent, x, y, 1);
    } else {
      const MineSpec spec{.reach = 48,
                          .arming = 0,
                          .trigger_layers = 60,
                          .fuse = fuse,
                          .kept_4 = 0,
                          .kept_5 = 100,
                          .blast_size = 50,
                          .kept_7 = 0};
      place_mine(state, parent, spec, ShotLaunch{.x = x, .y = y}, true, false);
    }
  }
  // The spare places are dropped from both ends and at random, so that one
  // place is left for each worm.
  for (; places.size() > worms; ++j) {
    std::optional<std::int32_t> place;
    // j runs on from the objects' loop, so after three objects the drops start at case 3: random,
    // random, last, first, random.
    switch (j % 5) {
      case 0:
        place = places.last();
        break;
      case 1:
        place = places.first();
        break;
      default:
        place = random_place(state);
        break;
    }
    if (!place) {
      break;
    }
    places.remove(*place);
  }
}

// Teams count from 1 here and from 0 in the settings; a number outside the array makes at() throw.
Team team_body(const SettingsBlock& settings, std::int32_t team) {
  const RequestTeam& from = settings.teams.at(static_cast<std::size_t>(team - 1));
  const std::int32_t logic = settings.options.logic_version();
  Team body;
  body.tag = BodyTag{static_cast<std::uint8_t>(team), kClassTeam};
  body.team = team;
  body.player = from.player;
  body.colour = from.slot_alliance;
  body.toggle = 1;
  // These versions bag all eight worm numbers whatever the team's size. From 93 on the bag starts
  // empty and make_worm adds each worm as it is made.
  if (logic >= 77 && logic <= 92) {
    for (std::int32_t w = 1; w <= 8; ++w) {
      bag_worm(body, w);
    }
  }
  return body;
}

void bag_worm(Team& body, std::int32_t worm) {
  // A full bag ignores the worm, and the second test keeps a negative count from becoming an
  // index.
  if (body.bag_count + 1 <= static_cast<std::int32_t>(Team::kBagSize) && body.bag_count >= 0) {
    body.worm_bag[static_cast<std::size_t>(body.bag_count)] = worm;
    ++body.bag_count;
  }
}

std::expected<void, SetupFailure> make_teams(StepContext& context, ObjectId root, const SettingsBlock& settings) {
  MatchState& state = context.state;
  // Teams and worms are numbered from 1; the team's object comes first because its worms are added
  // under its id.
  for (std::int32_t t = 1; t <= team_count(settings); ++t) {
    const ObjectId team = state.objects.add_child(root, team_body(settings, t));
    for (std::int32_t w = 1; w <= worm_count(settings.teams[static_cast<std::size_t>(t - 1)]); ++w) {
      if (auto worm = make_worm(context, team, settings, t, w); !worm) {
        return std::unexpected(worm.error());
      }
      state.worm(t, w).words[35] = 0;
    }
  }
  return {};
}

void note_team_health_peak(MatchState& state, const Manager& manager) {
  const std::int32_t teams = std::clamp(manager.team_total, 0, kSides);
  for (std::int32_t t = 1; t <= teams; ++t) {
    const TeamRecord& team = state.team(t);
    std::int32_t sum = 0;
    for (std::int32_t w = 0; w < std::clamp(team.worm_count, 0, 8); ++w) {
      sum += team.worms[static_cast<std::size_t>(w)].health();
    }
    // The peak only rises: sums of 300 and 250 leave 300, and an earlier higher value stays.
    state.frame_block.max_team_health = std::max(state.frame_block.max_team_health, sum);
  }
}

void start_turn_order(MatchState& state, ObjectId root, const SettingsBlock& settings) {
  Manager& manager = state.objects.manager_at(root);
  const OptionArea& options = settings.options;
  // Reads the main random value without advancing it. The complement makes the tag negative, -1 to
  // -9000: low bits 12345 give 3345, then -3346.
  manager.round_tag = ~static_cast<std::int32_t>((state.main_random & 0xFFFF) % 9000);
  manager.cursor_teams = settings.team_count;
  manager.alliance_cursor = static_cast<std::int8_t>(settings.first_alliance);
  const std::int32_t alliances = std::min<std::int32_t>(settings.alliance_count, kSides);
  for (std::int32_t a = 0; a < alliances; ++a) {
    const std::int32_t k = static_cast<std::int8_t>(settings.alliance_rows[static_cast<std::size_t>(a)].first_team);
    std::int32_t& cursor = manager.team_cursors[static_cast<std::size_t>(a)];
    // These versions take first_team directly as a team index.
    if (options.logic_version() < 22) {
      cursor = k + 1;
      continue;
    }
    // One past the last team, kept when the search finds no match.
    cursor = settings.team_count + 1;
    for (std::int32_t t = 0, seen = 0; t < team_count(settings); ++t) {
      // first_team counts within the alliance: with team alliances 0, 1, 0, 1 and k = 1, alliance
      // 1 meets its second team at t = 3, so the cursor is 4.
      if (settings.teams[static_cast<std::size_t>(t)].alliance == a && ++seen == k + 1) {
        cursor = t + 1;
        break;
      }
    }
  }
  manager.placing = state.placing_worms() ? 1 : 0;
  state.teams.delay_gate = manager.placing;
  manager.round_start_due = 1;
  manager.turn_ended = 1;
  manager.round_time_left = options.u16(kRoundTimeOption) * 1000;
  // No round time and a sudden death option of 0 set sudden_death_turns from the start.
  if (manager.round_time_left == 0 && options.u8(kSuddenDeathOption) == 0) {
    manager.sudden_death_turns = 1;
  }
  manager.drop_due = 1;
  manager.setup_check_due = 1;
  state.frame_block.worm_select = 0;
}

}  // namespace pvr::sim::setup
