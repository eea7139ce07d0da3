/*
 * Builds small rounds through build_objects and checks the object tree and match state it leaves:
 * which objects exist, in what order, under which parents, and where they stand. A SetupRoundSpec
 * goes through the fixture to a BuiltMatch, either in one call or as a request that is edited
 * before build_match and init_world, and build_objects then runs on it. Object ids follow creation
 * order, so many tests address objects by literal ids that shift if a spec gains an object or a
 * team. Placement draws are predicted by replaying the match's random generator from the spec's
 * seed and comparing the final state.
 */
#include "sim/start/build_objects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "sim/core/drop_points.h"
#include "sim/core/match_state.h"
#include "support/setup_round_fixture.h"

namespace pvr::sim::setup {
namespace {

using test::SetupRoundSpec;

// Turns whole pixels into 16.16 fixed point, so px(99) is 0x630000. The shift is done unsigned so
// that a negative or large input wraps instead of overflowing a signed value.
constexpr std::int32_t px(std::int32_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) << 16); }

// One step of the match's own generator, wrapping modulo 2^32. Stepping it from a known seed shows
// how many draws a build spent.
std::uint32_t lcg(std::uint32_t s) {
  return s * MatchState::kRandomMultiplier + MatchState::kRandomIncrement;
}

/// Spawn places (x, 50) at x = 20, 50, 80, ...
std::vector<std::pair<std::int32_t, std::int32_t>> spawn_row(int n) {
  std::vector<std::pair<std::int32_t, std::int32_t>> spawns;
  for (int k = 0; k < n; ++k) spawns.emplace_back(20 + 30 * k, 50);
  return spawns;
}

// The value is returned even when build_objects fails: EXPECT only records the failure, so a
// caller's later checks may then run on a partly built match.
BuiltMatch built_round(const SetupRoundSpec& spec) {
  BuiltMatch built = test::setup_round(spec);
  EXPECT_TRUE(build_objects(built).has_value());
  return built;
}

// Kinds in the tree's iteration order, which the first test shows to be the order of ids.
std::vector<ObjectKind> kinds_of(const MatchState& state) {
  std::vector<ObjectKind> kinds;
  for (const ObjectTree::Node& node : state.objects) kinds.push_back(kind_of(node.body));
  return kinds;
}

// Ids come in tree order, so front() or index 0 is the earliest made object of that kind.
std::vector<ObjectId> ids_of(const MatchState& state, ObjectKind kind) {
  std::vector<ObjectId> ids;
  for (const ObjectTree::Node& node : state.objects) {
    if (kind_of(node.body) == kind) ids.push_back(node.id);
  }
  return ids;
}

// The result of entity_of is dereferenced unchecked, so the id must name an object that has an
// entity; a manager or team id doesn't belong here.
const Entity& entity(const MatchState& state, ObjectId id) { return *entity_of(state, id); }

using K = ObjectKind;

// Eight places serve three objects and four worms, which leaves one spare place to be discarded.
// The fixed place order makes the first two objects predictable.
TEST(BuildObjects, MakesTheRoundsObjectsInTheirOrder) {
  SetupRoundSpec spec;
  spec.spawns = spawn_row(8);
  spec.objects = 3;
  spec.object_kind = 2;
  spec.place_order = 1;
  const BuiltMatch built = built_round(spec);
  const MatchState& state = built.state;

  // Position in this list plus one is the object's id: the placed objects are 4 to 6, the teams 7
  // and 10, the last three listeners 13 to 15.
  std::vector<K> expected{K::Manager, K::Landscape, K::Listener, K::Mine, K::OilDrum, K::Mine, K::Team, K::Worm,
                          K::Worm,    K::Team,      K::Worm,     K::Worm, K::Listener, K::Listener, K::Listener};
  // The 32 clouds take ids 16 to 47, which is the range the parent check below walks.
  expected.insert(expected.end(), 32, K::Decor);
  EXPECT_EQ(kinds_of(state), expected);
  // Ids must run from 1 without gaps in iteration order; the literal ids in the rest of the test
  // rest on this.
  ObjectId id = 1;
  for (const ObjectTree::Node& node : state.objects) EXPECT_EQ(node.id, id++);
  EXPECT_EQ(state.objects.root_id(), 1u);

  // Parents and tags.
  const auto tag = [&](ObjectId i) { return tag_of(state.objects.at(i).body); };
  const auto parent = [&](ObjectId i) { return state.objects.at(i).parent; };
  EXPECT_EQ(tag(1), (BodyTag{0, kClassManager}));
  EXPECT_EQ(tag(2), (BodyTag{0, kClassLandscape}));
  EXPECT_EQ(tag(3), (BodyTag{0, kClassObjectListener}));
  for (const ObjectId placed : {4u, 5u, 6u}) EXPECT_EQ(parent(placed), 3u);
  EXPECT_EQ(tag(7), (BodyTag{1, kClassTeam}));
  EXPECT_EQ(tag(8), (BodyTag{0x11, kClassWorm}));
  EXPECT_EQ(tag(12), (BodyTag{0x22, kClassWorm}));
  EXPECT_EQ(parent(8), 7u);
  EXPECT_EQ(parent(11), 10u);
  EXPECT_EQ(tag(13).class_id, 24);
  EXPECT_EQ(tag(14).class_id, 23);
  EXPECT_EQ(tag(15).class_id, kClassDecorListener);
  for (ObjectId cloud = 16; cloud < 48; ++cloud) EXPECT_EQ(parent(cloud), 15u);
  // Only direct children are listed: placed objects hang under 3, worms under their teams 7 and
  // 10, clouds under 15.
  EXPECT_EQ(state.objects.at(1).children.ids, (std::vector<ObjectId>{2, 3, 7, 10, 13, 14, 15}));

  // The first object takes the last place, the second the first, the
  // third a random one; then the spare places go, and of the four left
  // team 1 (alliance 0) takes the first ones, team 2 (alliance 1) the last.
  EXPECT_EQ(entity(state, 4).x, px(20 + 30 * 7));
  EXPECT_EQ(entity(state, 5).x, px(20));
  EXPECT_TRUE(state.places.entries.empty());
  const std::int32_t w11 = entity(state, 8).x;
  const std::int32_t w12 = entity(state, 9).x;
  const std::int32_t w21 = entity(state, 11).x;
  const std::int32_t w22 = entity(state, 12).x;
  // Only the relative order is checked, because the third object's random place and the discarded
  // spare decide which four places remain. Team 1 fills them from the left, team 2 from the right,
  // so team 2's first worm stands furthest right.
  EXPECT_LT(w11, w12);
  EXPECT_LT(w12, w22);
  EXPECT_LT(w22, w21);
  // Everything stands on the floor at row 100.
  for (const ObjectId placed : {4u, 5u, 6u, 8u, 9u, 11u, 12u}) EXPECT_EQ(entity(state, placed).y, px(99)) << placed;
}

TEST(BuildObjects, CloudsOnlyWithoutTheBorder) {
  for (const bool border : {false, true}) {
    SetupRoundSpec spec;
    spec.spawns = spawn_row(4);
    spec.border = border;
    const BuiltMatch built = built_round(spec);
    const std::vector<ObjectId> clouds = ids_of(built.state, K::Decor);
    std::size_t decor_listeners = 0;
    for (const ObjectTree::Node& node : built.state.objects) {
      if (tag_of(node.body) == BodyTag{0, kClassDecorListener}) ++decor_listeners;
    }
    EXPECT_EQ(decor_listeners, border ? 0u : 1u);
    ASSERT_EQ(clouds.size(), border ? 0u : 32u);
    for (std::size_t i = 0; i < clouds.size(); ++i) {
      // The clouds are made in one unbroken run directly after their listener, so the listener's
      // id is one below the first cloud's.
      EXPECT_EQ(clouds[i], clouds[0] + i);
      EXPECT_EQ(built.state.objects.at(clouds[i]).parent, clouds[0] - 1);
    }
  }
}

// Three places can't hold four worms. With no computer team the build then places no mines or
// drums, leaves the list of places untouched and parks every worm, pinned in state 100, until its
// player places it.
TEST(BuildObjects, TooFewPlacesLeaveTheWormsToTheirPlayers) {
  SetupRoundSpec spec;
  spec.spawns = spawn_row(3);
  spec.objects = 5;
  const BuiltMatch built = built_round(spec);
  const MatchState& state = built.state;
  EXPECT_TRUE(ids_of(state, K::Mine).empty());
  EXPECT_TRUE(ids_of(state, K::OilDrum).empty());
  EXPECT_EQ(state.land.scheme_value, 1);
  EXPECT_EQ(state.places.size(), 3u);
  for (const ObjectId worm : ids_of(state, K::Worm)) {
    const Entity& e = entity(state, worm);
    EXPECT_EQ(e.x, px(256) / 2);
    // Read as signed 16.16 this is -10000 pixels, far above the map; x is half of the 256 pixel
    // width.
    EXPECT_EQ(e.y, static_cast<std::int32_t>(0xD8F00000u));
    EXPECT_EQ(e.state, 100);
    EXPECT_EQ(e.pinned, 1);
  }
  EXPECT_EQ(state.worm(2, 2).state(), 100);
  EXPECT_EQ(state.objects.manager_at(1).placing, 1);
  EXPECT_EQ(state.teams.delay_gate, 1);
}

TEST(BuildObjects, WithAComputerTeamTheWormsAreDroppedWhenPlacesRunOut) {
  SetupRoundSpec spec;
  spec.spawns = spawn_row(3);
  auto request = test::setup_round_request(spec);
  // A negative player marks a computer's team. One such team is enough to change the outcome for
  // all four worms: none waits in state 100, and scheme_value becomes -1 instead of 1.
  request.block.teams[1].player = -1;
  // The player has to be changed in the request before build_match reads it, so the steps of the
  // fixture are spelled out here, with init_world before build_objects.
  auto built = build_match(request, test::setup_round_level(spec), test::setup_round_shapes(), {0, 1});
  init_world(*built);
  ASSERT_TRUE(build_objects(*built).has_value());
  const MatchState& state = built->state;
  EXPECT_EQ(state.land.scheme_value, -1);
  const std::vector<ObjectId> worms = ids_of(state, K::Worm);
  ASSERT_EQ(worms.size(), 4u);
  for (const ObjectId worm : worms) {
    EXPECT_EQ(entity(state, worm).state, 101);
    EXPECT_EQ(entity(state, worm).y, px(99)) << "dropped onto the floor";
  }
  EXPECT_TRUE(state.places.entries.empty());
  EXPECT_EQ(state.objects.manager_at(1).placing, 0);
}

// Kind 0 gives mines, 1 gives drums, and 2 alternates starting with a mine; 7 stands for a value
// above 2 and alternates in the same way.
TEST(BuildObjects, TheSchemeChoosesMinesDrumsOrBothInTurn) {
  struct Case {
    std::uint8_t kind;
    std::vector<K> placed;
  };
  for (const Case& c : std::vector<Case>{{0, {K::Mine, K::Mine, K::Mine, K::Mine, K::Mine}},
                                         {1, {K::OilDrum, K::OilDrum, K::OilDrum, K::OilDrum, K::OilDrum}},
                                         {2, {K::Mine, K::OilDrum, K::Mine, K::OilDrum, K::Mine}},
                                         {7, {K::Mine, K::OilDrum, K::Mine, K::OilDrum, K::Mine}}}) {
    SetupRoundSpec spec;
    // Nine places are exactly enough for five objects and four worms, so no object is left out for
    // want of room.
    spec.spawns = spawn_row(9);
    spec.objects = 5;
    spec.object_kind = c.kind;
    const BuiltMatch built = built_round(spec);
    const std::vector<K> kinds = kinds_of(built.state);
    // Indices 3 to 7 follow the manager, the landscape and the listener; index 8 must already be
    // the first team, which shows that no sixth object was made.
    EXPECT_EQ(std::vector<K>(kinds.begin() + 3, kinds.begin() + 8), c.placed) << int(c.kind);
    EXPECT_EQ(kinds[8], K::Team);
  }
}

TEST(BuildObjects, MineFusesAndThePlacementDraws) {
  // Six places for four worms and two objects in the fixed order: the
  // places cost no draw, the fuse does when it is random.
  struct Case {
    std::int8_t seconds;
    bool endless;
    std::int32_t draws;
  };
  // A fuse of -1 asks for a random one and advances the generator twice, although only one mine is
  // placed. Zero is a real fuse of no time, not a request for a random one.
  for (const Case c : {Case{5, false, 0}, Case{0, false, 0}, Case{-1, false, 2}, Case{-1, true, 0}}) {
    SetupRoundSpec spec;
    spec.spawns = spawn_row(6);
    spec.objects = 2;
    spec.object_kind = 2;
    spec.place_order = 1;
    spec.fuse = c.seconds;
    BuiltMatch built = test::setup_round(spec);
    // With both options set, a random fuse becomes -1 and costs no draw.
    if (c.endless) {
      built.settings.options.set_u8(553, 1);
      built.settings.options.set_i32(604, 1);
    }
    ASSERT_TRUE(build_objects(built).has_value());
    const MatchState& state = built.state;
    std::uint32_t s = spec.seed;
    // Replays the expected number of draws; an extra or missing draw in the build would leave a
    // different generator state.
    for (std::int32_t k = 0; k < c.draws; ++k) s = lcg(s);
    EXPECT_EQ(state.status.placement_random, s) << int(c.seconds);
    const Mine& mine = std::get<Mine>(state.objects.at(4).body);
    // Seconds become milliseconds, so 5 gives 5000. A random fuse is the first draw modulo 3000,
    // hence 0 to 2999.
    const std::int32_t fuse =
        c.seconds >= 0 ? c.seconds * 1000 : c.endless ? -1 : static_cast<std::int32_t>(lcg(spec.seed) % 3000);
    EXPECT_EQ(mine.fuse_left, fuse) << int(c.seconds);
    EXPECT_EQ(mine.spec.reach, 48);
    EXPECT_EQ(mine.spec.trigger_layers, 60);
    EXPECT_EQ(mine.spec.blast_size, 50);
    EXPECT_EQ(mine.spec.kept_5, 100);
    EXPECT_TRUE(std::holds_alternative<OilDrum>(state.objects.at(5).body));
  }
}

TEST(BuildObjects, RandomPlacesComeFromThePlacementGenerator) {
  SetupRoundSpec spec;
  spec.spawns = spawn_row(5);
  spec.teams = {1};
  spec.alliances = 1;
  spec.objects = 2;
  // A fixed fuse costs no draw, so all five draws counted below belong to places.
  spec.fuse = 1;
  const BuiltMatch built = built_round(spec);
  // Five random picks among equal weights, by the draw's bits 8 to 23: two
  // objects, two spare places, then the single worm takes the last one.
  std::vector<std::int32_t> left{20, 50, 80, 110, 140};
  std::uint32_t s = spec.seed;
  std::vector<std::int32_t> taken;
  for (int k = 0; k < 5; ++k) {
    s = lcg(s);
    const auto d = static_cast<std::int32_t>((s >> 8) & 0xFFFF);
    const auto n = static_cast<std::int32_t>(left.size());
    // Finds the first slot whose upper bound exceeds d. With five places the bounds are 13107,
    // 26214, 39321, 52428 and 65536, so d = 30000 picks index 2. The last bound is above any
    // 16-bit d, which keeps the search inside the list.
    std::int32_t at = 0;
    while (!(d < (at + 1) * 65536 / n)) ++at;
    taken.push_back(left[static_cast<std::size_t>(at)]);
    // Erasing keeps the remaining places in order, and the next pick divides the range by the
    // smaller count.
    left.erase(left.begin() + at);
  }
  EXPECT_EQ(entity(built.state, 4).x, px(taken[0]));
  EXPECT_EQ(entity(built.state, 5).x, px(taken[1]));
  // Object 6 is the team and 7 its only worm; taken[2] and taken[3] are the spare places that were
  // drawn and discarded.
  EXPECT_EQ(entity(built.state, 7).x, px(taken[4]));
  EXPECT_EQ(built.state.status.placement_random, s);
  EXPECT_TRUE(built.state.places.entries.empty());
}

// The bag's content changes with the logic version: one entry per worm at 93, the numbers 1 to 8
// from 77 to 92 as tested at both ends, and nothing at 76.
TEST(BuildObjects, WormsAreMadeStandingWithTheirTeamsBag) {
  struct Case {
    std::int32_t logic;
    std::vector<std::int32_t> bag;
  };
  for (const Case& c : std::vector<Case>{{93, {1, 2}}, {92, {1, 2, 3, 4, 5, 6, 7, 8}},
                                         {77, {1, 2, 3, 4, 5, 6, 7, 8}}, {76, {}}}) {
    SetupRoundSpec spec;
    spec.logic = c.logic;
    spec.spawns = spawn_row(4);
    const BuiltMatch built = built_round(spec);
    const Team& team = std::get<Team>(built.state.objects.at(4).body);
    // Only the first bag_count entries are compared; the rest of the array isn't part of the bag.
    EXPECT_EQ(std::vector<std::int32_t>(team.worm_bag.begin(), team.worm_bag.begin() + team.bag_count), c.bag)
        << c.logic;
    EXPECT_EQ(team.team, 1);
    EXPECT_EQ(team.toggle, 1);
  }

  SetupRoundSpec spec;
  spec.spawns = spawn_row(4);
  const BuiltMatch built = built_round(spec);
  const MatchState& state = built.state;
  const Team& second = std::get<Team>(state.objects.at(7).body);
  EXPECT_EQ(second.colour, 1);
  EXPECT_EQ(second.player, 0);
  const Worm& worm = std::get<Worm>(state.objects.at(5).body);
  EXPECT_EQ(worm.entity.layer, 2u);
  EXPECT_EQ(worm.entity.shape, 3u);
  EXPECT_EQ(worm.entity.state, 101);
  EXPECT_EQ(worm.entity.collision_mask, 0x420CC6u);
  EXPECT_EQ(worm.entity.skim_factor, 0x20000);
  EXPECT_EQ(worm.entity.bounce_x, 0x9999);
  EXPECT_EQ(worm.entity.climbs, 1);
  EXPECT_EQ(worm.team, 1);
  EXPECT_EQ(worm.aim_angle, 0x8000);
  // The 50 is the spawn place's y, not the floor row 99 the worm ends on, so the drag is fixed
  // before the drop. For x = 20 the sum is px(70); divided by 256 that is 17920, a twentieth is
  // 896, and the drag is 0xC000 + 896 = 50048.
  const std::int32_t sum = worm.entity.x + px(50);
  EXPECT_EQ(worm.entity.water_drag, 0xC000 + (sum / 256 & 0xFFFF) / 20);
  EXPECT_EQ(state.worm(1, 1).state(), 101);
  // Layer 2 holds the worms alone, in creation order, and four live handles mean one for each of
  // them.
  EXPECT_EQ(state.layers[2].ids, (std::vector<ObjectId>{5, 6, 8, 9}));
  EXPECT_EQ(state.handles.live_count, 4u);
}

/// Little-endian words and bytes of a worm's 584-byte block.
std::uint32_t block_u32(const Worm& worm, std::size_t at) {
  const auto bytes = worm.block_bytes();
  // Assembled by shifts, so the result doesn't depend on the host's byte order. All four bytes
  // from at must lie inside the block.
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}
// Copies n bytes; at + n must not pass the end of the block.
std::vector<std::uint8_t> block_run(const Worm& worm, std::size_t at, std::size_t n) {
  const auto bytes = worm.block_bytes();
  return {bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + n)};
}
// Text ends at the first zero byte, or after n bytes if there is none.
std::string block_text(const Worm& worm, std::size_t at, std::size_t n) {
  const std::vector<std::uint8_t> run = block_run(worm, at, n);
  return std::string(run.begin(), std::find(run.begin(), run.end(), 0));
}

/// The request of a crafted team: team 1 of one worm with every byte of its
/// entry telling, team 2 of one worm of health h2; team 1's player p1.
SettingsRecord crafted_request(const SetupRoundSpec& spec, std::int8_t p1, std::uint16_t h2) {
  SettingsRecord request = test::setup_round_request(spec);
  RequestTeam& first = request.block.teams[0];
  // The values differ from byte to byte so that a swapped or shifted field shows up in the block
  // comparison.
  first.player = p1;
  WormEntry& e = first.worms[0];
  e.health = 200;
  e.spare = 0xA1;
  e.word = 0xB2C3D4E5;
  e.half = 0xF607;
  e.worm_flag = 0x5A;
  e.byte = 0x18;
  e.poison = 0x2939;
  e.spare_b = 0x4A;
  request.block.teams[1].worms[0].health = h2;
  return request;
}

TEST(MakeWorm, TheBlockHoldsItsEntryAndTheCreationValues) {
  struct Case {
    std::int8_t player;
    std::uint16_t health;
    std::uint8_t collision_level;
    std::uint32_t extra;  // added to both masks
  };
  // The player belongs to team 1 and the health to team 2. Collision level 1 adds nothing to the
  // masks, 2 adds 0x20 and 8 adds 0x30.
  for (const Case c : {Case{-1, 12000, 1, 0}, Case{0, 200, 2, 0x20}, Case{0, 0, 8, 0x30}}) {
    SetupRoundSpec spec;
    spec.teams = {1, 1};
    spec.spawns = spawn_row(2);
    auto built = build_match(crafted_request(spec, c.player, c.health), test::setup_round_level(spec),
                             test::setup_round_shapes(), {0, 1});
    init_world(*built);
    // Must be set before build_objects, since the worms take their masks from it when they are
    // made.
    built->state.land.object_collision_level = c.collision_level;
    ASSERT_TRUE(build_objects(*built).has_value());
    const MatchState& state = built->state;
    const Worm& first = std::get<Worm>(state.objects.at(state.worm_object(1, 1)).body);
    const Worm& second = std::get<Worm>(state.objects.at(state.worm_object(2, 1)).body);
    const std::string at = "player " + std::to_string(c.player) + ", level " + std::to_string(c.collision_level);

    // Bytes 20 to 45: the entry's first 26 (health, spare, name, word,
    // half); 46 its worm flag; 47 to 59 the 13 after it; 60 the player test.
    std::vector<std::uint8_t> head{200, 0, 0xA1, 'W', '1', '1'};
    // Two bytes of health and one spare leave 17 for the name, which is padded with zeros; six
    // bytes of word and half bring the head to 26.
    head.resize(20, 0);
    for (const std::uint8_t b : {0xE5, 0xD4, 0xC3, 0xB2, 0x07, 0xF6}) head.push_back(b);
    EXPECT_EQ(block_run(first, 20, 26), head) << at;
    EXPECT_EQ(block_run(first, 46, 1), std::vector<std::uint8_t>{0x5A}) << at;
    // The poison 0x2939 appears low byte first, as 0x39 0x29.
    const std::vector<std::uint8_t> tail{0x18, 0x39, 0x29, 0, 0x4A, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(block_run(first, 47, 13), tail) << at;
    EXPECT_EQ(block_u32(first, 60), c.player < 0 ? 1u : 0u) << at;
    EXPECT_EQ(block_u32(second, 60), 0u) << at;

    // The health text, clamped to 9999, beside the label's 16.16 health.
    EXPECT_EQ(block_text(first, 534, 9), "200") << at;
    EXPECT_EQ(block_text(second, 534, 9), c.health > 9999 ? "9999" : std::to_string(c.health)) << at;
    // Only the text is clamped: for 12000 it reads "9999" while this word keeps 12000 << 16, or
    // 0x2EE00000.
    EXPECT_EQ(block_u32(second, 124), static_cast<std::uint32_t>(c.health) << 16) << at;
    EXPECT_EQ(block_u32(first, 76), 0x2939u) << "poison";

    // Both masks take the collision level's additions.
    EXPECT_EQ(block_u32(first, 148), 0x21CCEu + c.extra) << at;
    // The additions hit clear bits, so level 8 turns 0x420CC6 into 0x420CF6. The entity's own mask
    // must agree with the copy in the block.
    EXPECT_EQ(block_u32(first, 376), 0x420CC6u + c.extra) << at;
    EXPECT_EQ(first.entity.collision_mask, 0x420CC6u + c.extra) << at;

    // Standing worms don't wait for their players; each holds its own
    // entity handle.
    EXPECT_EQ(block_u32(first, 268), 0u) << at;
    EXPECT_EQ(first.entity.state, 101) << at;
    EXPECT_NE(first.entity_handle, second.entity_handle) << at;
    EXPECT_EQ(block_u32(first, 92), static_cast<std::uint32_t>(first.entity_handle)) << at;
    // Depth 0 is the front, so each new worm pushes the earlier ones back.
    EXPECT_EQ(state.handles.depth[static_cast<std::size_t>(second.entity_handle)], 0)
        << "the last worm made is brought to the front";
    EXPECT_NE(state.handles.depth[static_cast<std::size_t>(first.entity_handle)], 0) << at;
  }
}

// Three places for four worms again leave placement to the players. The waiting flag must agree
// between the field and word 268 of the block, and the health text is filled in even before the
// worm is placed.
TEST(MakeWorm, AWormItsPlayerPlacesWaitsForIt) {
  SetupRoundSpec spec;
  spec.spawns = spawn_row(3);
  const BuiltMatch built = built_round(spec);
  for (const ObjectId id : ids_of(built.state, K::Worm)) {
    const Worm& worm = std::get<Worm>(built.state.objects.at(id).body);
    EXPECT_EQ(worm.entity.state, 100);
    EXPECT_EQ(worm.awaiting_placement, 1u);
    EXPECT_EQ(block_u32(worm, 268), 1u);
    EXPECT_EQ(worm.entity.pinned, 1);
    EXPECT_EQ(block_text(worm, 534, 9), "100");
  }
}

TEST(BuildObjects, TheManagerStartsTheTurnOrder) {
  SetupRoundSpec spec;
  spec.spawns = spawn_row(6);
  spec.teams = {1, 2, 1};
  spec.seed = 0xABCD0000u + 9001;
  BuiltMatch built = test::setup_round(spec);
  // The first alliance becomes the manager's alliance cursor, and each alliance's first_team index
  // is resolved to a team number: 3 for alliance 0, 2 for alliance 1.
  built.settings.first_alliance = 1;
  built.settings.alliance_rows[0].first_team = 1;  // the second team of alliance 0: team 3
  built.settings.options.set_u8(440, 2);
  built.settings.options.set_i32(528, 0x12345);
  // Changed in the state before the build, which sums health per team: team 2 has 160 + 100 = 260,
  // the largest total.
  built.state.worm(2, 1).health() = 160;
  ASSERT_TRUE(build_objects(built).has_value());
  const MatchState& state = built.state;
  const Manager& m = std::get<Manager>(state.objects.at(1).body);
  EXPECT_EQ(m.round_tag, -2);
  EXPECT_EQ(m.cursor_teams, 3);
  EXPECT_EQ(m.alliance_cursor, 1);
  EXPECT_EQ(m.team_cursors[0], 3);
  EXPECT_EQ(m.team_cursors[1], 2);
  EXPECT_EQ(m.placing, 0);
  EXPECT_EQ(m.round_start_due, 1);
  EXPECT_EQ(m.turn_ended, 1);
  EXPECT_EQ(m.round_time_left, 2000);
  EXPECT_EQ(m.sudden_death_turns, 0);
  EXPECT_EQ(m.drop_due, 1);
  EXPECT_EQ(m.setup_check_due, 1);
  EXPECT_EQ(m.team_total, 3);
  EXPECT_EQ(state.frame_block.max_team_health, 260);
  EXPECT_EQ(state.frame_time_scale, 0x12345u);
  EXPECT_EQ(state.tracking, 0);

  // No round time and no sudden-death option: sudden death from the start.
  BuiltMatch timeless = test::setup_round(spec);
  timeless.state.settings.set_byte(5, 1);
  // A leftover value, planted to show that the build clears the tracked entries when it turns
  // tracking on.
  timeless.state.tracked[3].first = 9;
  ASSERT_TRUE(build_objects(timeless).has_value());
  EXPECT_EQ(timeless.state.objects.manager_at(1).sudden_death_turns, 1);
  EXPECT_EQ(timeless.state.tracking, 1);
  EXPECT_EQ(timeless.state.tracked[3].first, 0);
}

TEST(BuildObjects, TheManagerSetsWaterAndSettling) {
  struct Case {
    std::int32_t logic;
    std::int32_t settle;
  };
  // Gravity 0x3C00 settles at (5g + 2) / 3 = 0x6400 from logic 486.
  for (const Case c : {Case{485, 0x6666}, Case{486, (500 << 16) / 1000}, Case{495, (500 << 16) / 1000},
                       Case{496, 0x6666}}) {
    SetupRoundSpec spec;
    spec.logic = c.logic;
    spec.spawns = spawn_row(4);
    spec.water_percent = 10;
    BuiltMatch built = test::setup_round(spec);
    built.settings.options.set_u16(4, static_cast<std::uint16_t>(-500));
    ASSERT_TRUE(build_objects(built).has_value());
    const MatchState& state = built.state;
    const Manager& m = state.objects.manager_at(1);
    // Ten percent of water on a map 128 high puts the line at 90 percent from the top: 115 after
    // integer division.
    const std::int32_t water = 90 * 128 / 100;
    EXPECT_EQ(m.water_from, px(water));
    EXPECT_EQ(m.water_to, px(water));
    EXPECT_EQ(m.water_progress, -1);
    EXPECT_EQ(m.flash_progress, -1);
    EXPECT_EQ(m.quake_progress, -1);
    EXPECT_EQ(m.tag, (BodyTag{0, kClassManager}));
    EXPECT_EQ(state.world_water.water_line, water);
    EXPECT_EQ(state.world_water.gravity, 0x3C00);
    const std::int32_t gravity_settle = c.logic >= 486 ? 0x6400 : 0x6666;
    EXPECT_EQ(state.settle_speed(), c.settle) << c.logic;
    // The rest limit is the larger of the two speeds: 0x8000 against 0x6400 at 486, but 0x6666
    // against 0x6400 at 496.
    EXPECT_EQ(state.rest_limit(), std::max(c.settle, gravity_settle)) << c.logic;
  }
}

// The landscape is an entity too: it sits pinned and solid at the origin, is alone in layer 1 and
// comes first in the entity list, ahead of the worms.
TEST(BuildObjects, TheLandscapeIsThePinnedLand) {
  SetupRoundSpec spec;
  spec.spawns = spawn_row(4);
  const BuiltMatch built = built_round(spec);
  const auto& land = std::get<Landscape>(built.state.objects.at(2).body);
  EXPECT_EQ(land.width, 256);
  EXPECT_EQ(land.height, 128);
  EXPECT_EQ(land.entity.layer, 1u);
  EXPECT_EQ(land.entity.shape, 1u);
  EXPECT_EQ(land.entity.x, 0);
  EXPECT_EQ(land.entity.y, 0);
  EXPECT_EQ(land.entity.pinned, 1);
  EXPECT_EQ(land.entity.solid, 1);
  EXPECT_EQ(built.state.layers[1].ids, std::vector<ObjectId>{2});
  EXPECT_EQ(built.state.entities.ids.front(), 2u);
}

// An old logic version is refused before any object is made, each with its own failure. A map of
// width 0 fails later, at the first worm, and leaves the objects made so far in the state.
TEST(BuildObjects, RefusesOldLogicVersionsAndAMapWithoutWidth) {
  for (const auto& [logic, failure] :
       std::vector<std::pair<std::int32_t, SetupFailure>>{{-2, kDerivedManagerFailure}, {-3, kOldStreamFailure}}) {
    BuiltMatch built = test::setup_round(SetupRoundSpec{});
    built.settings.options.set_logic_version(logic);
    EXPECT_EQ(build_objects(built), std::unexpected(failure));
    EXPECT_TRUE(built.state.objects.empty());
  }

  SetupRoundSpec spec;
  spec.width = 0;
  auto request = test::setup_round_request(spec);
  request.block.teams[0].player = -1;
  auto built = build_match(request, test::setup_round_level(spec), test::setup_round_shapes(), {0, 1});
  init_world(*built);
  EXPECT_EQ(build_objects(*built), std::unexpected(kNoWidthFailure));
  // Team 1 exists but has no worm yet, which marks the point where the build stopped.
  EXPECT_EQ(kinds_of(built->state), (std::vector<K>{K::Manager, K::Landscape, K::Listener, K::Team}));
  EXPECT_EQ(built->state.fidelity_notes, (std::vector<std::string_view>{kUnusualDropMapNote, kNoWidthDivisionNote}));
}

TEST(BuildObjects, AFixedPlaceIsTakenAsItIs) {
  SetupRoundSpec spec;
  spec.spawns = spawn_row(4);
  auto request = test::setup_round_request(spec);
  WormEntry& entry = request.block.teams[1].worms[0];
  // The worm starts at (33, 20) and still falls to the floor, so its x is kept and its y becomes
  // 99.
  entry.fixed_place = 1;
  entry.place_x = 33;
  entry.place_y = 20;
  auto built = build_match(request, test::setup_round_level(spec), test::setup_round_shapes(), {0, 1});
  init_world(*built);
  ASSERT_TRUE(build_objects(*built).has_value());
  EXPECT_EQ(entity(built->state, built->state.worm_object(2, 1)).x, px(33));
  EXPECT_EQ(entity(built->state, built->state.worm_object(2, 1)).y, px(99));
  // Four places for four worms leave no spare to discard; the other three worms take one each and
  // one remains.
  EXPECT_EQ(built->state.places.size(), 1u) << "the fixed place takes none of the list";
}

}  // namespace
}  // namespace pvr::sim::setup
