/// @file object_walk_test.cpp The object walk over hand-built trees, the
/// land's pieces by detail level, decor and gas clouds, the draw order and
/// the worm's lookups and memory between steps.
#include "renderer/match_view/object_walk.h"

#include <gtest/gtest.h>

#include "label_fixture.h"

namespace pvr::renderer::match_view {
namespace {

// A land 1000 pixels wide with its water line at 600, from which the expected heights below are
// worked out. gradient holds one colour for each of the 4 bands.
LandInput land_input(std::int32_t detail) {
  LandInput in;
  in.land_width = 1000;
  in.water_line = 600;
  in.detail = detail;
  in.map_left = 0;
  in.map_right = 1000 * kPx;
  in.map_top = -100 * kPx;
  in.view_bottom = 800 * kPx;
  in.map_height = 700;
  in.backdrop = 5;
  in.water = 6;
  in.bands = 4;
  in.gradient = {11, 12, 13, 14};
  return in;
}

// Keeps the order in which the requests were pushed and does not sort by layer, so a comparison
// checks both the layers and the push order.
std::vector<std::int32_t> layers_of(const DrawList& list) {
  std::vector<std::int32_t> out;
  for (const auto& r : list.requests()) out.push_back(request_layer(r));
  return out;
}

TEST(LandPieces, ByDetailLevel) {
  {
    DrawList list;
    ASSERT_TRUE(push_land_pieces(land_input(0), list));
    // The land, the front wave row, the flat backdrop and the deep water.
    EXPECT_EQ(layers_of(list), (std::vector<std::int32_t>{24 << 16, 2 << 16, 27 << 16, 23 << 16}));
    EXPECT_EQ(requests_of<FillRequest>(list).at(0).colour, 5u);
    // The deep water starts 4 pixels above the water line, 600 - 4 = 596.
    EXPECT_EQ(requests_of<FillRequest>(list).at(1).y0, 596 * kPx);
  }
  {
    DrawList list;
    ASSERT_TRUE(push_land_pieces(land_input(2), list));
    const auto fills = requests_of<FillRequest>(list);
    // The gradient bands come first in the list, so index 1 is the second band. Each is 230 pixels
    // tall and the first starts at -256, which puts the second at -26.
    ASSERT_EQ(fills.size(), 4u + 1 + 3);
    EXPECT_EQ(fills[1].y0, (230 - 256) * kPx);  // band height (700 + 220) / 4
    EXPECT_EQ(fills[1].colour, 12u);
    EXPECT_EQ(fills[4].layer, 0x1B0001);
    EXPECT_EQ(requests_of<DepthSpriteRequest>(list).size(), 5u);
    EXPECT_TRUE(requests_of<SkyRequest>(list).empty());
    LandInput none = land_input(2);
    // The band height is divided by this count, so zero bands must end with code 0 before the
    // division.
    none.bands = 0;
    const auto failed = push_land_pieces(none, list);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), 0);
  }
  {
    DrawList list;
    ASSERT_TRUE(push_land_pieces(land_input(5), list));
    const auto waves = requests_of<DepthSpriteRequest>(list);
    ASSERT_EQ(waves.size(), 6u);
    EXPECT_EQ(waves.back().layer, 0x1A0013);
    EXPECT_EQ(waves.back().sprite, 0x1026Du);
    EXPECT_EQ(waves.back().y, 576 * kPx);
    // The offset added to a bucket can be negative: 0x20000 - 2 is 0x1FFFE, and 0x1AFC18 further
    // down is 0x1B0000 - 1000. The high half alone therefore does not tell which bucket a piece
    // was meant for.
    EXPECT_EQ(waves[0].layer, 0x20000 - 2);
    EXPECT_EQ(waves[0].y, (600 + 40 - 4) * kPx);
    // Times wrap to 16 bits, so -0x3333 becomes 0xCCCD.
    EXPECT_EQ(waves[1].time, (0x3333 * -1) & 0xFFFF);
    const auto sky = requests_of<SkyRequest>(list).at(0);
    EXPECT_EQ(sky.depth, 100 * kPx);
    // Above the sky's top, the whole width: no bound left, right or up
    // (the list holds the open ends as -32,768.0 and 32,767.0).
    const auto above = requests_of<FillRequest>(list).at(0);
    EXPECT_EQ(above.layer, 0x1AFC18);
    EXPECT_EQ(above.x0, static_cast<std::int32_t>(0x80000000u));
    EXPECT_EQ(above.y0, static_cast<std::int32_t>(0x80000000u));
    EXPECT_EQ(above.x1, 32'767 * kPx);
    EXPECT_EQ(above.y1, -256 * kPx);
  }
}

TEST(DecorAndGasClouds, DrawnOnlyWhereTheyShow) {
  sim::Decor decor;
  decor.item = {3 << 16, 7, 1, 616, 100 * kPx, 10 * kPx, kPx, 0x100, 0};
  DrawList list;
  // Levels 0 to 4 push into the same list, so one check for an empty list covers them all before
  // level 5 fills it.
  for (std::int32_t detail = 0; detail < 5; ++detail) push_decor(decor_record(decor), 0x8000, detail, list);
  EXPECT_TRUE(list.requests().empty());
  push_decor(decor_record(decor), 0x8000, 5, list);
  const auto d = requests_of<WorldSpriteRequest>(list).at(0);
  EXPECT_EQ(d.x, 100 * kPx);  // (1.0 + 10 x 0x100) / 2 cut to whole pixels
  EXPECT_EQ(d.sprite, 616u);
  sim::GasCloud cloud;
  cloud.look = 0x200260;
  cloud.rise = 4 * kPx;
  cloud.vy = 0;
  // A cloud shows while its age is below 1.0: 0xFFFF is the last value drawn and a negative age is
  // drawn too. Age does not move it; with no vy, the height is the rise of 4 pixels times the
  // fraction 0x8000, which is 2.
  for (const std::int32_t age : {0x10000, 0x18000, -0x10000, 0xFFFF}) {
    cloud.age = age;
    DrawList clouds;
    push_gas_cloud(cloud, 100, 0x8000, clouds);
    EXPECT_EQ(clouds.requests().size(), age < 0x10000 ? 1u : 0u) << age;
    if (!clouds.requests().empty()) {
      EXPECT_EQ(requests_of<WorldSpriteRequest>(clouds).at(0).y, 2 * kPx);
    }
  }
}

TEST(OrderOf, HandlesAndMissingHandles) {
  sim::MatchState state;
  state.handles.depth[5] = 17;
  state.handles.live_count = 9;
  // A real handle reads its own depth entry. The missing handle -1 has none and falls back on the
  // table's totals: the capacity when that is 1024, but the live count, 9, when it is 256.
  EXPECT_EQ(order_of(state, 5), 17);
  state.handles.capacity = 1024;
  EXPECT_EQ(order_of(state, -1), 1024);
  state.handles.capacity = 256;
  EXPECT_EQ(order_of(state, -1), 9);
}

// A plain worm at 300, 200 in state 101, which may be drawn. The vote tests depend on that 300
// when they put the dividing line to its left or right.
sim::Worm worm_of_team(std::uint32_t team, std::uint32_t number) {
  sim::Worm w;
  w.team = team;
  w.worm = number;
  w.entity.x = 300 * kPx;
  w.entity.y = 200 * kPx;
  w.entity.state = 101;
  w.facing = 1;
  w.entity_handle = 0;
  return w;
}

TEST(WormLookups, ShownPoseAndSideVote) {
  sim::MatchState state;
  TeamVisibility visibility;
  sim::Worm w = worm_of_team(1, 1);
  EXPECT_TRUE(worm_shown(state, w, visibility));  // the team's flags keep no hidden bit
  visibility.visible[1] = 1;
  // State 100 hides the worm even though its team is marked visible. The walk tests use the same
  // state for a worm that draws nothing.
  w.entity.state = 100;
  EXPECT_FALSE(worm_shown(state, w, visibility));
  // Pinned in state 109, a diagonal move goes 3/5 as far on each axis.
  sim::Entity e;
  e.pinned = 1;
  e.state = 109;
  e.vx = 0x9000;
  e.vy = 0x9000;
  e.x = 0;
  e.y = 0;
  // 3/5 in 16.16 is cut to 39321, and 16 x 39321 = 629136, a little under the exact value. The
  // straight move below goes the full 16 pixels although the speed is 0.5625, so the speed gives
  // the direction and not the distance. State 108 does not move at all, pinned or not.
  const sim::Entity moved = pinned_pose(e, 0x10000);
  EXPECT_EQ(moved.x, 629136);
  EXPECT_EQ(moved.y, 629136);
  e.vy = 0;
  EXPECT_EQ(pinned_pose(e, 0x10000).x, 16 * kPx);
  EXPECT_EQ(pinned_pose(e, 0x10000).y, 0);
  e.state = 108;
  EXPECT_EQ(pinned_pose(e, 0x10000).x, 0);
  // A worm left of the line votes 1 and one to the right votes against it. The last argument
  // raises the weight to 100, so one marked worm outvotes 99 others.
  EXPECT_EQ(worm_side_vote(w, 400 * kPx, false), 1);
  EXPECT_EQ(worm_side_vote(w, 200 * kPx, true), -100);
}

TEST(WormNames, ReadUpToTheirFirstZero) {
  sim::Worm w;
  std::ranges::copy(std::string_view("Ada"), w.worm_name.begin());
  std::ranges::copy(std::string_view("100"), w.health_text.begin());
  std::ranges::copy(std::string_view("+5"), w.damage_text.begin());
  // With no zero to stop at, the reader has to stop at the end of the field, which gives 17
  // characters. The other texts end at the zeros left behind their copied letters.
  w.team_name.fill('x');  // no zero within the field
  const WormNames n = worm_names(w);
  EXPECT_EQ(n.texts[0], "Ada");
  EXPECT_EQ(n.texts[1], std::string(17, 'x'));
  EXPECT_EQ(n.texts[2], "100");
  EXPECT_EQ(n.texts[3], "+5");
}

TEST(WormState, LatchesChangedValuesAndEases) {
  sim::Worm w = worm_of_team(1, 1);
  w.cues[2].set_target(10000);
  WormState s = WormState::make(w, 1);
  EXPECT_EQ(s.pairs[2].target, 10000);
  // Only values whose counter moved are taken.
  s.pairs[2].target = 1;
  w.cues[2].value = 999;  // written without a count
  w.cues[3].set_value(16);
  s.latch(w);
  EXPECT_EQ(s.pairs[2].target, 1);
  EXPECT_EQ(s.pairs[2].current, 0x10000);  // as made: a new worm's cue
  EXPECT_EQ(s.pairs[3].current, 16);
  s.pairs[2] = {0, 10000};
  s.pairs[3] = {0, 16};
  // Both pairs follow the eased_shown rules: a gap of 10000 moves by the minimum 524, and a gap of
  // 16 closes at once.
  s.ease(w, false, 1);
  EXPECT_EQ(s.pairs[2].current, 524);
  EXPECT_EQ(s.pairs[3].current, 16);
  // The icon's scale moves by at least 0.1.
  s.pairs[4] = {0x10000, 0};
  s.ease(w, false, 1);
  EXPECT_EQ(s.pairs[4].current, 0x10000 - 6553);
}

TEST(WormState, LabelModeChangeAndIdleRuleForTheCurrentWorm) {
  sim::Worm w = worm_of_team(1, 1);
  WormState s = WormState::make(w, 1);
  // The state was made with mode 1, so mode 2 is a change: it sends targets 0 and 3 to 1.0 and
  // target 1 to zero. The two targets are then cleared by hand to show that repeating the mode
  // does not set them again.
  s.ease(w, true, 2);
  EXPECT_EQ(s.pairs[3].target, 0x10000);
  EXPECT_EQ(s.pairs[0].target, 0x10000);
  EXPECT_EQ(s.pairs[1].target, 0);
  s.pairs[3].target = 0;
  s.pairs[0].target = 0;
  s.ease(w, true, 2);  // the same mode: once only
  EXPECT_EQ(s.pairs[3].target, 0);
  // Idle for 500 steps at rest: the labels come back.
  w.idle_frames = 500;
  // With the flag for the current worm off, the idle count has no effect, which is why target 1 is
  // still zero.
  s.ease(w, false, 2);
  EXPECT_EQ(s.pairs[1].target, 0);
  s.ease(w, true, 2);
  EXPECT_EQ(s.idle_mark, 500u);
  for (const std::size_t p : {0u, 1u, 2u, 3u}) EXPECT_EQ(s.pairs[p].target, 0x10000) << p;
  // idle_mark now holds 500, so the same idle count does not fire twice. Without the mark, a label
  // switched off afterwards would come back on the next step.
  s.pairs[1].target = 0;
  s.ease(w, true, 2);
  EXPECT_EQ(s.pairs[1].target, 0);
}

/// A round with a Manager at its root, drawn by the walk.
struct WalkRound {
  sim::MatchState state;
  ViewInfo view;
  ScenePictures pictures;
  TeamVisibility visibility;
  RecordingLabels labels;
  // Built from labels, so it is declared after it: members are initialised in the order of their
  // declaration.
  SharedLabelStore label_store{labels};
  // Memory and list belong to the round and not to one walk, so both carry over. A test that walks
  // twice and reads the list has to empty it in between.
  ObjectMemory memory;
  DrawList list;
  FrameParts parts;

  WalkRound() {
    // The root is the first object and gets id 1, which the tests use as the parent for what they
    // add.
    state.objects.add_root(sim::Manager{});
    visibility.visible.fill(1);
    view.worm_labels = 0;
    state.land.right_limit = 2000 * kPx;
    state.land.top_limit = -1000 * kPx;
  }
  sim::ObjectId add(sim::ObjectId parent, const sim::ObjectBody& body) { return state.objects.add_child(parent, body); }
  /// The side votes of the walk.
  std::int32_t walk() {
    WalkInput in;
    in.state = &state;
    in.view = &view;
    in.pictures = &pictures;
    in.labels = {&label_store, &labels};
    in.visibility = &visibility;
    ObjectWalk w(in, memory, list, parts);
    // The walk starts at the root's children, and draw_object goes down to the children of each
    // from there.
    for (const sim::ObjectId child : state.objects.at(state.objects.root_id()).children.ids) w.draw_object(child);
    w.draw_object(999);  // missing: nothing
    return w.side_count();
  }
  std::vector<std::uint32_t> sprites() const {
    std::vector<std::uint32_t> out;
    // The low 16 bits hold the sprite number. The mirror and other flags above them are dropped so
    // that the tests compare plain numbers.
    for (const auto& s : requests_of<WorldSpriteRequest>(list)) out.push_back(s.sprite & 0xFFFF);
    return out;
  }
};

TEST(ObjectWalk, EachKindReachesItsDrawerChildrenAfterTheirParent) {
  WalkRound r;
  sim::OilDrum drum;
  // Without a heat limit the drum fails with code 0, as the next test shows, and 110 would be
  // missing from the list.
  drum.heat_limit = 50;
  const sim::ObjectId drum_id = r.add(1, drum);
  sim::Mine mine;
  r.add(1, mine);
  sim::Arrow arrow;
  // Added after the mine but placed under the drum, so its 46 comes before the mine's 47.
  r.add(drum_id, arrow);
  sim::Crate crate;
  crate.spec.kind = 2;
  r.add(1, crate);
  sim::Fire fire;
  fire.life = 0x10000;
  r.add(1, fire);
  sim::Gravestone grave;
  grave.team = 2;
  r.add(1, grave);
  sim::Decor decor;
  decor.item.sprite = 617;
  r.add(1, decor);
  sim::GasCloud cloud;
  cloud.look = 0x260;
  r.add(1, cloud);
  r.add(1, sim::Strike{});
  r.add(1, sim::DragonBall{});
  r.add(1, sim::TimedCharge{});
  r.walk();
  // Drum, its arrow, mine, crate, fire, grave (1 without a request), decor,
  // gas cloud, strike and Dragon Ball; the timed charge has no drawer.
  EXPECT_EQ(r.sprites(), (std::vector<std::uint32_t>{110, 46, 47, 97, 125, 14, 617, 0x260, 0, 0}));
  for (std::size_t p = 0; p < kFrameParts; ++p) EXPECT_FALSE(r.parts.errors[p].has_value()) << p;
  EXPECT_EQ(r.memory.fire_angles.size(), 1u);
  EXPECT_EQ(r.memory.object_picture_ids.size(), 2u);  // the crate and the mine
}

TEST(ObjectWalk, FailuresCountAgainstTheirParts) {
  WalkRound r;
  r.add(1, sim::OilDrum{});  // no heat limit: error 0
  sim::Worm roller = worm_of_team(1, 1);
  roller.entity.state = 115;
  roller.entity.roll_radius = 0;
  roller.cues[3].set_value(0x10000);  // the labels shown
  r.add(1, roller);
  // The same body is added twice and makes two objects. Each fails to roll on its zero radius yet
  // still draws its three labels, hence 2 x 3 = 6 pictures below.
  r.add(1, roller);
  r.walk();
  // Success is an empty entry, so 0 here is a real error code. The drum's failure and the worms'
  // failures are kept under separate parts.
  EXPECT_EQ(r.parts.errors[static_cast<std::size_t>(FramePart::objects)], 0);
  EXPECT_EQ(r.parts.errors[static_cast<std::size_t>(FramePart::worms)], 0);
  EXPECT_FALSE(r.parts.failed(FramePart::worm_icons));
  // Both worms' labels were still drawn.
  EXPECT_EQ(requests_of<WorldPictureRequest>(r.list).size(), 6u);
}

TEST(ObjectWalk, AsksEachObjectsOwnLabelsAndDropsThemOnceTheObjectIsGone) {
  WalkRound r;
  const sim::ObjectId mine = r.add(1, sim::Mine{});
  sim::Crate crate;
  crate.spec.kind = 2;
  const sim::ObjectId crate_id = r.add(1, crate);
  const sim::ObjectId shot = r.add(1, sim::Projectile{});
  const sim::ObjectId worm = r.add(1, worm_of_team(1, 1));
  r.walk();
  using Asked = std::vector<std::pair<char, sim::ObjectId>>;
  // Every label store is asked by its object; the crate's two pieces and the
  // projectile's two pieces share their object's pictures.
  EXPECT_EQ(r.label_store.asked, (Asked{{'o', mine}, {'o', crate_id}, {'p', shot}, {'w', worm}}));
  EXPECT_EQ(r.memory.object_picture_ids, (std::set<sim::ObjectId>{mine, crate_id, shot, worm}));

  r.memory.prune(r.state, &r.label_store);
  EXPECT_TRUE(r.label_store.dropped.empty()) << "every object is still there";
  // The dead mark is enough for prune; the object need not have left the tree. Its id goes from
  // the memory and the label store is told to drop it, while the crate and the shot keep theirs.
  r.state.objects.at(mine).dead = 1;
  r.state.objects.at(worm).dead = 1;
  r.memory.prune(r.state, &r.label_store);
  EXPECT_EQ(r.label_store.dropped, (std::vector<sim::ObjectId>{mine, worm}));
  EXPECT_EQ(r.memory.object_picture_ids, (std::set<sim::ObjectId>{crate_id, shot}));
}

TEST(ObjectWalk, AWormsIconIsShownAsItsOwnPicture) {
  WalkRound r;
  std::vector<std::uint8_t> icon(32 * 32, 4);
  r.pictures.worm_icons.assign(3, std::nullopt);
  r.pictures.worm_icons[2] = PictureView{32, 32, 32, icon};
  r.pictures.worm_picture_id = 7;
  sim::Worm worm = worm_of_team(1, 1);
  // cue_weapon is the index into worm_icons, where slots 0 and 1 are empty. The hand cue has both
  // value and target at 1.0, so the icon is fully shown from the first walk with no easing.
  worm.cue_weapon = 2;
  worm.hand_cue.value = 0x10000;
  worm.hand_cue.target = 0x10000;
  r.add(1, worm);
  const auto icon_boxes = [&] {
    std::vector<std::uint32_t> images;
    for (const auto& p : requests_of<WorldPictureRequest>(r.list)) {
      // The 32-pixel icon loses one pixel on each side, and 30 by 30 sets it apart from the worm's
      // other pictures.
      if (p.width == 30 && p.height == 30) images.push_back(p.image);
    }
    return images;
  };
  r.walk();
  EXPECT_EQ(icon_boxes(), (std::vector<std::uint32_t>{7})) << "without a picture of its own";
  IndexedSurface own(30, 30);
  r.label_store.icon = WormIconPicture{&own, 61};
  // icon_boxes reads the whole list, so the first walk's request for image 7 has to go first.
  r.list = DrawList();
  r.walk();
  EXPECT_EQ(icon_boxes(), (std::vector<std::uint32_t>{61}));
  // Row 1, column 1 of a surface 30 pixels wide is index 1 x 30 + 1 = 31.
  EXPECT_EQ(own.pixels()[31], 4u) << "the icon painted into the worm's picture from (1, 1)";
}

TEST(ObjectWalk, HiddenWormsDrawNothingAndVotesAreCounted) {
  WalkRound r;
  sim::Worm placing = worm_of_team(1, 1);
  placing.entity.state = 100;
  r.add(1, placing);
  r.walk();
  EXPECT_TRUE(r.list.requests().empty());
  // The walk keeps a memory entry for the worm even when it draws nothing for it.
  EXPECT_EQ(r.memory.worms.size(), 1u);
  WalkRound v;
  v.view.origin_x = 500 * kPx;
  v.add(1, worm_of_team(1, 1));
  sim::Worm right = worm_of_team(2, 1);
  right.entity.x = 700 * kPx;
  v.add(1, right);
  sim::Worm also_left = worm_of_team(3, 1);
  v.add(1, also_left);
  // Against the origin at 500, the worms at 300, 700 and 300 vote 1 - 1 + 1 = 1.
  EXPECT_EQ(v.walk(), 1);
  EXPECT_EQ(v.sprites().size(), 3u);
}

TEST(ObjectWalk, TeamPiecesDrawFromTheCursorState) {
  WalkRound r;
  sim::Team team;
  team.team = 3;
  team.colour = 2;
  team.ready_left = 1500;
  r.add(1, team);
  r.pictures.ready_text = "ready";
  // Cursor memory is indexed by the team number, 3, and not by the object's id, which is 2.
  r.memory.cursors[3].cursor_on = 1;
  r.view.cursor_x = 10 * kPx;
  r.view.origin_x = 20 * kPx;
  WalkInput in;
  in.state = &r.state;
  in.view = &r.view;
  in.pictures = &r.pictures;
  in.labels = {&r.label_store, &r.labels};
  in.visibility = &r.visibility;
  ObjectWalk walk(in, r.memory, r.list, r.parts);
  walk.draw_object(2);
  // The cursor at 10 lies left of the origin at 20 and adds 200, twice the weight of a marked
  // worm.
  EXPECT_EQ(walk.side_count(), 200);
  EXPECT_EQ(r.sprites(), (std::vector<std::uint32_t>{34}));
  ASSERT_EQ(r.labels.asked.size(), 1u);
  // The 1500 left is rounded up to 2 whole seconds.
  EXPECT_EQ(r.labels.asked[0].style.text, " : 2 ready");
}

TEST(MatchScene, FrameBuildWalksTheObjectsOnceArtIsGiven) {
  sim::MatchState state;
  const sim::ObjectId root = state.objects.add_root(sim::Manager{});
  sim::OilDrum drum;
  drum.heat_limit = 50;
  state.objects.add_child(root, drum);
  state.objects.add_child(root, sim::Landscape{});
  MatchScene scene({.detail = 2});
  ViewInfo view;
  DrawList before;
  // Until it has object art the scene pushes nothing, although the drum and the landscape are
  // already in the state.
  scene.build_frame(state, view, before);
  EXPECT_TRUE(before.requests().empty());
  ScenePictures pictures;
  ObjectArt art;
  art.pictures = &pictures;
  // The scene's weather, built without debris, has no gradient bands: the
  // land fails at detail 2.
  scene.set_object_art(&art);
  DrawList list;
  const FrameParts parts = scene.build_frame(state, view, list);
  // The land fails under its own part, and the drum's sprite still reaches the list.
  EXPECT_EQ(requests_of<WorldSpriteRequest>(list).size(), 1u);
  EXPECT_EQ(parts.errors[static_cast<std::size_t>(FramePart::land)], 0);
}

}  // namespace
}  // namespace pvr::renderer::match_view
