/// @file scene_effects_test.cpp The scene's effects: what its events make,
/// the flame's sound request, the weather built once with its failures as
/// frame parts, the dirt hits' colours, and where the frame draws the
/// effects among the objects.
#include "renderer/match_view/scene_effects.h"

#include <gtest/gtest.h>

#include "label_fixture.h"
#include "renderer/match_view/match_scene.h"
#include "renderer/match_view/object_walk.h"
#include "sim/core/object_body.h"

namespace pvr::renderer::match_view {
namespace {

// The root is the only object, so a test decides when the landscape is added. The water line and
// the height are in whole pixels, while the right limit is scaled by kPx.
sim::MatchState round_state(std::int32_t water_line) {
  sim::MatchState state;
  state.world_water.water_line = water_line;
  state.land.left_limit = 0;
  state.land.right_limit = 1000 * kPx;
  state.land.height = 700;
  state.objects.add_root(sim::Manager{});
  return state;
}

sim::Listener listener(std::uint8_t class_id) {
  sim::Listener l;
  l.tag.class_id = class_id;
  return l;
}

TEST(SceneEffects, EventsMakeTheirEffects) {
  MatchScene scene({});
  namespace ev = sim::events;
  scene.hear(ev::SmokeBurst{0, 0, 3, 4 * kPx, 1});
  scene.hear(ev::CraterPicture{1, 0, 0, 40, 5, 2});
  scene.hear(ev::DamageLabel{});  // style 0
  ev::DamageLabel odd;
  odd.label.team_colour = 12;
  scene.hear(odd);                                        // no text, yet a number used
  scene.hear(ev::Trail{1, 0, 10 * kPx, 0, 0, 5, 0});      // a bubble
  scene.hear(ev::Trail{0, 0, 10 * kPx, 609, 100, 5, 0});  // a smoke sprite
  const SceneEffects& e = scene.effects();
  EXPECT_EQ(e.floating().flames(), 3u);
  EXPECT_EQ(e.floating().puffs(), 14u);  // two rings of 40 / 10 + 3
  EXPECT_EQ(e.floating().bubbles(), 1u);
  EXPECT_EQ(e.sprites().count(), 3u + 1u);
  // Both damage labels take a number, 1 + 1 = 2, so the counter can run ahead of the texts that
  // exist.
  EXPECT_EQ(e.text_counter(), 2);
}

// The burst is one flame at rest at 99, just above the water line at 100. With a gravity of 2
// pixels a tick, 99 + 2 = 101 is its first place under water. The sound is placed there and comes
// on the second tick, not the first.
TEST(SceneEffects, FlameInTheWaterBecomesOneSoundRequest) {
  const sim::MatchState state = round_state(100);
  MatchScene scene({});
  scene.hear(sim::events::SmokeBurst{0, 99 * kPx, 1, 0, 1});  // still: falls only by gravity
  sim::MatchState falling = state;
  falling.world_water.gravity = 2 * kPx;
  scene.show_state(falling);
  EXPECT_TRUE(scene.take_sound_requests().empty());
  scene.show_state(falling);  // at 101
  const auto sounds = scene.take_sound_requests();
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0].sound, sim::SoundRef::effect(55));
  EXPECT_EQ(sounds[0].channel, 1);
  EXPECT_EQ(sounds[0].rate, 2 * kPx);
  EXPECT_EQ(sounds[0].volume, kPx);
  EXPECT_EQ(sounds[0].place.kind, sim::EventPlace::kPoint);
  EXPECT_EQ(sounds[0].place.y, 101 * kPx);
  EXPECT_EQ(scene.effects().floating().puffs(), 0u);
}

// The weather gets one attempt in a scene. Here that attempt meets a water line of -256 and fails,
// and a good line later doesn't bring a second one.
TEST(SceneEffects, WeatherIsBuiltOnceAndItsFailuresAreTheLandsView) {
  sim::MatchState state = round_state(-256);
  MatchScene scene({});
  scene.update(state);  // no landscape yet
  EXPECT_FALSE(scene.effects().weather_built());
  state.objects.add_child(state.objects.root_id(), sim::Landscape{});
  scene.update(state);
  DrawList list;
  EXPECT_EQ(scene.build_frame(state, ViewInfo{}, list).errors[static_cast<std::size_t>(FramePart::land_view)], 0);
  // A line of 500 does build the weather in the scenes further down, so what keeps it unbuilt here
  // is the spent attempt, not the state.
  state.world_water.water_line = 500;
  scene.update(state);  // never made again after a failure
  EXPECT_FALSE(scene.effects().weather_built());
  EXPECT_FALSE(scene.build_frame(state, ViewInfo{}, list).failed(FramePart::land_view));

  // A landscape without a width value asks for bubbles with none: error 1
  // on every eighth tick.
  sim::MatchState unset = round_state(500);
  sim::Landscape land;
  land.width = -512;
  unset.objects.add_child(unset.objects.root_id(), land);
  MatchScene ticking({});
  ticking.show_state(unset);
  EXPECT_TRUE(ticking.effects().weather_built());
  EXPECT_EQ(ticking.build_frame(unset, ViewInfo{}, list).errors[static_cast<std::size_t>(FramePart::land_view)], 1);
  // These are ticks 2 to 8, and the next request for bubbles comes on tick 9. The error of tick 1
  // doesn't stay in the frames that follow.
  for (int i = 0; i < 7; ++i) ticking.show_state(unset);
  EXPECT_FALSE(ticking.build_frame(unset, ViewInfo{}, list).failed(FramePart::land_view));
}

// The order of calls matters: the first update builds the weather, so that there is debris to aim
// at, then the blast is heard, and another update follows before the speed is read.
TEST(SceneEffects, ExplosionsPushTheDebrisFromDetailThree) {
  for (const std::int32_t detail : {2, 3}) {
    sim::MatchState state = round_state(500);
    state.objects.add_child(state.objects.root_id(), sim::Landscape{});
    MatchScene scene({.detail = detail, .debris_depth = -256 * kPx});
    scene.effects().set_art({.debris = true});
    scene.update(state);
    const Debris d = scene.effects().weather().debris[0];
    sim::events::ExplosionShown hit;
    // Ten pixels to one side at the same height, so that the push has a sideways part and shows in
    // vx.
    hit.x = d.x + 10 * kPx;
    hit.y = d.y;
    hit.factored_strength = 5;
    scene.hear(hit);
    scene.update(state);
    // At detail 2 the speed stays 0 and at 3 it doesn't, although a frame at detail 3 draws no
    // debris: pushing and drawing start at different details.
    EXPECT_EQ(scene.effects().weather().debris[0].vx != 0, detail >= 3) << detail;
  }
}

// Pixel (2, 1) is the one painted in the land, so the hit there takes 77. The other hit finds no
// painted pixel and gets 0, but it still counts as a particle.
TEST(SceneEffects, DirtHitsTakeTheLandsColour) {
  IndexedSurface land(4, 4);
  land.put(2, 1, 77);
  const std::vector<std::uint8_t> mask(4, 0);
  const CollisionView collision{mask, 1, 4, 4};
  SceneEffects effects;
  effects.hear_land_change({2 * kPx, 1 * kPx, 0, 0, 0, 2, 1}, land, collision);
  effects.hear_land_change({0, 0, 0, 0, 0, 9, 1}, land, collision);
  ASSERT_EQ(effects.particles().count(), 2u);
  EXPECT_EQ(effects.particles()[0].colour, 77);
  EXPECT_EQ(effects.particles()[1].colour, 0);
}

/// The index of the first world or depth sprite of a sprite id, or -1.
std::ptrdiff_t index_of(const DrawList& list, std::uint32_t sprite) {
  for (std::size_t i = 0; i < list.requests().size(); ++i) {
    const auto& r = list.requests()[i];
    const auto* s = std::get_if<WorldSpriteRequest>(&r);
    const auto* d = std::get_if<DepthSpriteRequest>(&r);
    // A request holds one kind, so at most one of the two pointers is set. The low 16 bits are the
    // sprite's id; the bits above can carry flags and must not hide a match.
    if ((s != nullptr && (s->sprite & 0xFFFF) == sprite) || (d != nullptr && (d->sprite & 0xFFFF) == sprite)) {
      return static_cast<std::ptrdiff_t>(i);
    }
  }
  // This is less than any real index, so a missing sprite would pass a plain less-than check. The
  // first frame below therefore asserts that its sprites are there before it compares them.
  return -1;
}

// The root's children are, in order, the landscape, the listeners 24 and 25, and the drum. The
// puff and the flash must come out at the listeners, ahead of the drum.
TEST(SceneEffects, FrameDrawsTheEffectsWhereTheWalkPlacesThem) {
  sim::MatchState state = round_state(500);
  const sim::ObjectId root = state.objects.root_id();
  sim::Landscape landscape;
  landscape.width = 1000;
  state.objects.add_child(root, landscape);
  state.objects.add_child(root, listener(24));
  state.objects.add_child(root, listener(25));
  sim::OilDrum drum;
  drum.heat_limit = 50;
  state.objects.add_child(root, drum);
  MatchScene scene({.detail = 5});
  IndexedSurface bar(64, 18);
  scene.effects().set_art({.wind_bar = &bar, .wind_bar_id = 0x80000001, .debris = true});
  ScenePictures pictures;
  ObjectArt art;
  art.pictures = &pictures;
  // The scene is given addresses here and in set_art, so bar, pictures and art have to stay alive
  // until the last frame that uses them is built.
  scene.set_object_art(&art);
  scene.hear(sim::events::FlameParticles{0, 0, 0, 1, 3});  // one puff, sprite 615
  scene.hear(sim::events::Teleported{0, 0});               // sprite 600
  ViewInfo view;
  view.hud_width = 640;
  view.previous_hud_view_height = 480;
  DrawList list;
  const FrameParts parts = scene.build_frame(state, view, list);
  EXPECT_FALSE(parts.failed(FramePart::wind_bar));
  EXPECT_FALSE(parts.failed(FramePart::popups));
  const std::ptrdiff_t debris = index_of(list, 622);
  const std::ptrdiff_t puff = index_of(list, 615);
  const std::ptrdiff_t flash = index_of(list, 600);
  const std::ptrdiff_t drum_sprite = index_of(list, 110);
  ASSERT_GE(debris, 0);
  ASSERT_GE(puff, 0);
  ASSERT_GE(flash, 0);
  ASSERT_GE(drum_sprite, 0);
  EXPECT_LT(debris, puff);
  EXPECT_LT(puff, flash);         // floating under their listener, sprites after the last one
  EXPECT_LT(flash, drum_sprite);  // ... before the next child
  EXPECT_EQ(requests_of<ScreenPictureRequest>(list).size(), 1u);  // the wind bar
  EXPECT_EQ(bar.at(0, 0), 0);                                     // its frame painted

  // Without a listener they follow every object; below detail 4 there is no debris.
  sim::MatchState bare = round_state(500);
  bare.objects.add_child(bare.objects.root_id(), landscape);
  bare.objects.add_child(bare.objects.root_id(), drum);
  MatchScene plain({.detail = 3});
  plain.effects().set_art({.debris = true});
  plain.set_object_art(&art);
  plain.hear(sim::events::Teleported{0, 0});
  DrawList second;
  plain.build_frame(bare, view, second);
  // The reverse of the first frame: with no listener in the state, the flash waits until the drum
  // has been drawn.
  EXPECT_LT(index_of(second, 110), index_of(second, 600));
  EXPECT_EQ(index_of(second, 622), -1);
}

}  // namespace
}  // namespace pvr::renderer::match_view
