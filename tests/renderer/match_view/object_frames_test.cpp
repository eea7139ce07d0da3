/// @file object_frames_test.cpp Frames of objects drawn by the object walk
/// and the display on the CPU surface, against stored PNG pictures: a
/// scripted shot of the simulation's weapon round in flight, and a tree that
/// holds every drawable kind. Every sprite is a plain box of its own colour
/// and every label a bar, so the pictures show where each piece lands.
///
/// Run with PVR_UPDATE_GOLDEN=1 to write the pictures anew after a change
/// that is meant to move pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "assets/maps/files/png_writer.h"
#include "label_fixture.h"
#include "renderer/cpu/surface_raster.h"
#include "renderer/display/display.h"
#include "renderer/draw/draw_commands.h"
#include "renderer/images/image_set.h"
#include "renderer/match_view/object_walk.h"
#include "sim/core/frame_step.h"
#include "sim/core/message_kinds.h"
#include "sim/objects/placement.h"
#include "support/temp_dir.h"
#include "support/weapon_round.h"

namespace pvr::renderer::match_view {
namespace {

// The frame size is shared by the surface, the clip, the centring and the PNG, so a change to it
// also changes the stored pictures.
constexpr std::int32_t kFrameWidth = 320;
constexpr std::int32_t kFrameHeight = 200;

/// Sprite n is a 7 x 7 box of colour 16 + n % 200 with a dark outline.
class BoxSprites final : public SpriteSource {
 public:
  // Paints all boxes once into one buffer, 49 bytes for each sprite number. The fill stays within
  // 16 to 215, clear of the outline's 1 and of the label bar's 250. Numbers 200 apart share a
  // colour, such as 60 and 260.
  BoxSprites() : pixels_(sprite_slot_count * 49) {
    for (std::size_t id = 0; id < sprite_slot_count; ++id) {
      for (std::size_t i = 0; i < 49; ++i) {
        const bool edge = i % 7 == 0 || i % 7 == 6 || i / 7 == 0 || i / 7 == 6;
        pixels_[id * 49 + i] = edge ? 1 : static_cast<std::uint8_t>(16 + id % 200);
      }
    }
  }
  // Number 0 and numbers past the table report no sprite, so they have no box to draw.
  SpriteKind kind(std::uint32_t id) const override {
    return id >= 1 && id < sprite_slot_count ? SpriteKind::static_sprite : SpriteKind::none;
  }
  // The time is ignored, so animation cannot move pixels in the stored pictures. The pixels are a
  // span into this object's buffer, and the source must outlive the frames taken from it.
  std::optional<SpriteFrame> frame(std::uint32_t id, std::int32_t) const override {
    return SpriteFrame{7, 7, 0, 0, 7, 7, {7, 7, 7, std::span(pixels_).subspan(id * 49, 49)}};
  }
  std::optional<DeviceFrame> device_frame(std::uint32_t, std::int32_t) const override { return std::nullopt; }

 private:
  std::vector<std::uint8_t> pixels_;
};

/// Every label is image 1, six pixels a letter.
class BarLabels final : public LabelPictures {
 public:
  // The width tells how long the text was: Weapon gives 36 pixels and 100 gives 18. It is capped
  // at 60, the width of the bar picture, so that no part outside it is asked for.
  std::expected<PicturePlacement, std::int32_t> draw(std::int32_t, const TextStyle& style) override {
    return PicturePlacement{1, std::min<std::int32_t>(6 * static_cast<std::int32_t>(style.text.size()), 60), 5};
  }
};

/// Image 1 is the labels' bar; `more` are pictures the walk painted.
ImageSet bar_images(std::vector<std::pair<std::int32_t, OwnedPicture>> more = {}) {
  OwnedPicture bar{60, 5, 60, std::vector<std::uint8_t>(300, 250)};
  // Because 60 divides by 6, stepping through all 300 bytes marks the same columns in each of the
  // five rows, which shows as a vertical line at the start of each letter.
  for (std::size_t i = 0; i < 300; i += 6) bar.bytes[i] = 2;
  std::vector<std::pair<std::int32_t, OwnedPicture>> pictures = std::move(more);
  // The bar takes number 1, the number BarLabels gives for any text, so painted pictures have to
  // come with other numbers.
  pictures.emplace_back(1, std::move(bar));
  return ImageSet(std::move(pictures));
}

/// The list drawn on a 320 x 200 surface whose centre shows (cx, cy).
IndexedSurface draw_frame(const DrawList& list, std::int32_t cx, std::int32_t cy,
                          const ImageSet& images = bar_images()) {
  // Sprites and table do not change between frames, so they are built once for the whole test run.
  static const BoxSprites sprites;
  static const auto table = [] {
    auto t = std::make_unique<ColourTable>();
    // Each entry is the low byte of its own index, which makes blending give back one of the two
    // colours unchanged and keeps new mixed colours out of the pictures.
    for (std::size_t i = 0; i < t->size(); ++i) (*t)[i] = static_cast<std::uint8_t>(i);
    return t;
  }();
  IndexedSurface surface(kFrameWidth, kFrameHeight);
  cpu::SurfaceRaster raster(surface);
  Display display(raster, sprites, images);
  display.set_blend_tables(*table, *table, 0);
  display.set_origin(0, 0);
  display.set_clip(0, 0, kFrameWidth * kPx, kFrameHeight * kPx);
  // The view starts half a frame left of and above the wanted centre: a centre of 160, 70 gives an
  // origin of 0, -30.
  const DrawView view{(cx - kFrameWidth / 2) * kPx, (cy - kFrameHeight / 2) * kPx, 0, 0};
  const auto commands = make_commands(list, view, nullptr, nullptr);
  EXPECT_TRUE(commands);
  // The expectation above does not end the function, so this return keeps the loop from reading
  // commands that were never made. ASSERT cannot be used here, since the function returns a value.
  if (!commands) return surface;
  for (const DrawCommand& c : *commands) EXPECT_TRUE(display.run(c));
  return surface;
}

utils::Bytes png_of(const IndexedSurface& surface) {
  assets::PngPicture picture;
  picture.width = kFrameWidth;
  picture.height = kFrameHeight;
  picture.colour_count = 256;
  // Each channel multiplies the index by an odd number and wraps at 256, so nearby indices get
  // clearly different colours: index 2 becomes 74, 242, 136. Entry 0 keeps its default.
  for (std::size_t i = 1; i < 256; ++i) {
    picture.palette[i] = {static_cast<std::uint8_t>(i * 37), static_cast<std::uint8_t>(i * 91 + 60),
                          static_cast<std::uint8_t>(i * 53 + 30)};
  }
  picture.pixels.assign(surface.pixels().begin(), surface.pixels().end());
  const auto halves = assets::write_png_map(picture);
  EXPECT_TRUE(halves);
  // The writer returns the file in two pieces, which make a valid PNG only when joined in this
  // order.
  utils::Bytes out = halves->head;
  out.insert(out.end(), halves->tail.begin(), halves->tail.end());
  return out;
}

// Compares whole files byte by byte, so a change in how the PNG is written shows as a difference
// just like a moved pixel. With no source directory in the environment the path starts at the
// current one, and the tests then have to run from the source root.
void expect_golden(const IndexedSurface& surface, const char* name) {
  const char* source = std::getenv("PVR_SOURCE_DIR");
  const auto path = std::filesystem::path(source != nullptr ? source : ".") / "tests/renderer/match_view/golden" / name;
  const utils::Bytes png = png_of(surface);
  // In update mode the new picture is stored and the function returns without a comparison, so
  // such a run says nothing about whether the frame is right.
  if (std::getenv("PVR_UPDATE_GOLDEN") != nullptr) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return;
  }
  ASSERT_TRUE(std::filesystem::is_regular_file(path)) << path << " is missing";
  EXPECT_TRUE(pvr::test::read_file(path) == png) << name << " differs from the frame drawn now";
}

/// The objects' requests of a walk over the root's children.
struct FrameWalk {
  // Not owned; it has to be set before the first walk, which reads it at once.
  const sim::MatchState* state = nullptr;
  sim::MatchState copy;
  ViewInfo view;
  ScenePictures pictures;
  TeamVisibility visibility;
  BarLabels labels;
  // Built on the labels above it, so it has to be declared after them: members are made in the
  // order of their declaration.
  SharedLabelStore label_store{labels};
  // Kept between walks, because the tests fill it through update before they draw.
  ObjectMemory memory;

  FrameWalk() {
    // A different colour for each entry, so a wrong index shows in the picture.
    for (std::size_t i = 0; i < view.colours.size(); ++i) view.colours[i] = static_cast<std::int32_t>(200 + i);
  }

  // Draws the whole tree into a new list and expects no part to report an error. With preview set,
  // the walk is also given the simulation's motion function, which the half-step frame in flight
  // uses.
  DrawList walk(bool preview) {
    // Taken anew for each walk, so the walk has a state of its own it may change while the
    // simulation's one stays as it was.
    copy = *state;
    WalkInput in;
    in.state = state;
    in.copy = &copy;
    if (preview) in.preview = &sim::preview_motion;
    in.view = &view;
    in.pictures = &pictures;
    in.labels = {&label_store, &labels};
    in.visibility = &visibility;
    DrawList list;
    FrameParts parts;
    ObjectWalk w(in, memory, list, parts);
    // The loop passes only the root's direct children. Worms below a team and a fire below a drum
    // are reached from within draw_object.
    for (const sim::ObjectId child : state->objects.at(state->objects.root_id()).children.ids) w.draw_object(child);
    for (std::size_t p = 0; p < kFrameParts; ++p) EXPECT_FALSE(parts.errors[p].has_value()) << kFramePartNames[p];
    return list;
  }
};

// The inputs for one frame of the script: choose the weapon at 30, hold up for the 80 frames from
// 35 to 114, press fire at 120 and let go at 140. In other frames the list is empty.
std::vector<sim::InputMessage> bazooka_inputs_at(std::uint32_t frame) {
  namespace kinds = sim::kinds;
  std::vector<sim::InputMessage> inputs;
  const auto key = [&](std::uint32_t kind, std::vector<std::uint32_t> words = {}) {
    // The length is in bytes, 16 for the four words of the weapon message. It has to be taken
    // before the words are moved into the message, as they are empty afterwards.
    const auto length = static_cast<std::int32_t>(4 * words.size());
    inputs.push_back(sim::InputMessage{static_cast<std::int32_t>(kind), 0, std::move(words), length});
  };
  if (frame == 30) key(kinds::kSelectWeapon, {1, 1, 1, 1});
  if (frame >= 35 && frame < 115) key(kinds::kKeyUp);
  if (frame == 120) key(kinds::kKeyFire);
  if (frame == 140) key(kinds::kKeyFireRelease);
  return inputs;
}

// Plays a real round by script, so the picture covers the path from input messages through the
// simulation to the drawn frame. A change in the weapon's flight therefore also changes the stored
// picture.
TEST(ObjectFrames, ScriptedShotInFlight) {
  sim::test::WormRoundSpec spec;
  spec.width = 320;
  spec.height = 128;
  spec.floor = 100;
  sim::MatchState state = sim::test::weapon_round(spec);
  FrameWalk f;
  f.state = &state;
  f.visibility.visible.fill(1);
  // Half a step, so the objects are drawn between two simulation states and the preview of their
  // motion has something to do.
  f.view.step_fraction = 0x8000;
  f.view.worm_labels = 0;
  bool shot_seen = false;
  // The last frame played is 145, five after the release, which leaves the shot still in the air.
  for (std::uint32_t frame = 0; frame < 146; ++frame) {
    sim::step_frame(state, bazooka_inputs_at(frame), sim::StepOptions{}, nullptr, &sim::test::kShotRules);
    // The memory follows each step and not just the last one, since what it eases depends on the
    // states in between.
    f.memory.update(state, 0);
    f.memory.show_state(state, 0);
    f.view.frames = static_cast<std::int32_t>(frame);
  }
  DrawList list = f.walk(true);
  // Checks the tree and not the drawing: without a projectile the picture would be about nothing.
  for (const auto& node : state.objects) shot_seen = shot_seen || std::holds_alternative<sim::Projectile>(node.body);
  EXPECT_TRUE(shot_seen);
  // The floor, drawn behind the objects.
  list.push(FillRequest{23 << 16, 30, 0, 100 * kPx, 320 * kPx, 128 * kPx, 0});
  expect_golden(draw_frame(list, 160, 70), "shot-in-flight.png");
}

// Places the objects by hand and steps no simulation, so only the drawers decide the picture. The
// objects stand apart from one another where possible, to let each be recognised in the frame.
TEST(ObjectFrames, EveryKindOfObject) {
  sim::MatchState state;
  const sim::ObjectId root = state.objects.add_root(sim::Manager{});
  state.settings.set_i32(0, 500);
  state.land.right_limit = 320 * kPx;
  state.land.top_limit = -100 * kPx;
  state.world_water.water_line = 190;
  state.handles.live_count = 20;
  // Depth i for handle i gives each object its own place in the drawing order. The handles used
  // below run from 1 to 9 and have to stay under the live count of 20.
  for (std::int32_t i = 0; i < 20; ++i) state.handles.depth[static_cast<std::size_t>(i)] = i;
  const auto at = [](auto& body, std::int32_t x, std::int32_t y) {
    body.entity.x = x * kPx;
    body.entity.y = y * kPx;
  };
  sim::Team team;
  team.team = 1;
  team.colour = 1;
  team.ready_left = 3000;
  const sim::ObjectId team_id = state.objects.add_child(root, team);
  sim::Worm worm;
  worm.team = 1;
  worm.worm = 1;
  worm.team_colour = 1;
  at(worm, 40, 150);
  worm.entity.state = 103;
  worm.entity_handle = 1;
  worm.facing = 1;
  worm.animation.picture = 137;
  worm.weapon = 1;
  worm.aim_mode = 1;
  worm.aim_shown = 0x10000;
  worm.aim_angle = 0xA000;
  worm.aim_angle_eased = 0xA000;
  worm.cues[1].set_value(0x10000);
  worm.cues[3].set_value(0x10000);
  std::ranges::copy(std::string_view("Ada"), worm.worm_name.begin());
  std::ranges::copy(std::string_view("Reds"), worm.team_name.begin());
  std::ranges::copy(std::string_view("100"), worm.health_text.begin());
  state.objects.add_child(team_id, worm);
  // Copied from the first worm with names, cues and aim in place, so only what makes it hang on
  // the rope is set below.
  sim::Worm roper = worm;
  at(roper, 120, 120);
  // A copy needs its own handle, or both worms would share one place in the depth table.
  roper.entity_handle = 2;
  roper.weapon = 0;
  roper.entity.on_line = 1;
  roper.entity.line_anchor_x = 100 * kPx;
  roper.entity.line_anchor_y = 60 * kPx;
  roper.entity.line_steps = 4;
  roper.entity.planned_arc = {{0, 0}, {0x1000, 0}, {0, 0}, {0x800, 0}};
  state.objects.add_child(team_id, roper);
  sim::Crate crate;
  at(crate, 180, 150);
  crate.entity_handle = 3;
  crate.spec.kind = 1;
  crate.spec.weapon = 3;
  crate.fuse_ms = 2500;
  state.objects.add_child(root, crate);
  sim::Mine mine;
  at(mine, 210, 170);
  mine.entity_handle = 4;
  mine.triggered = 1;
  mine.fuse_left = 1300;
  state.objects.add_child(root, mine);
  sim::OilDrum drum;
  at(drum, 240, 160);
  drum.entity_handle = 5;
  drum.heat = 20;
  drum.heat_limit = 50;
  // The id is kept because the fire below is added as a child of the drum and not of the root.
  const sim::ObjectId drum_id = state.objects.add_child(root, drum);
  sim::Fire fire;
  fire.x = 245 * kPx;
  fire.y = 150 * kPx;
  fire.life = 0x8000;
  state.objects.add_child(drum_id, fire);
  sim::Arrow arrow;
  at(arrow, 270, 140);
  arrow.entity_handle = 6;
  state.objects.add_child(root, arrow);
  sim::Gravestone grave;
  at(grave, 290, 170);
  grave.entity_handle = 7;
  grave.team = 1;
  state.objects.add_child(root, grave);
  sim::Projectile shot;
  at(shot, 160, 60);
  shot.entity.vx = 2 * kPx;
  shot.entity.vy = -kPx;
  shot.entity_handle = 8;
  shot.fuse_left = 1800;
  shot.stage.fuse = 5000;
  shot.stage.picture = 60;
  state.objects.add_child(root, shot);
  sim::Projectile high = shot;
  at(high, 200, -140);  // above the land: drawn by its pointer too
  high.entity_handle = 9;
  high.launch.team = 1;
  state.objects.add_child(root, high);
  sim::Strike strike;
  strike.x = 60 * kPx;
  strike.y = 40 * kPx;
  state.objects.add_child(root, strike);
  sim::DragonBall ball;
  ball.x = 80 * kPx;
  ball.y = 40 * kPx;
  state.objects.add_child(root, ball);
  sim::Decor decor;
  decor.item = {3 << 16, 0, 0, 616, 20 * kPx, 20 * kPx, 0, 0, 0};
  state.objects.add_child(root, decor);
  sim::GasCloud cloud;
  cloud.x = 300 * kPx;
  cloud.y = 100 * kPx;
  cloud.look = 0x260;
  cloud.look_phase = 6 << 16;
  state.objects.add_child(root, cloud);

  FrameWalk f;
  f.state = &state;
  // All teams are visible, so no object can be missing because of its team.
  f.visibility.visible.fill(1);
  f.view.worm_labels = 0;
  f.view.frames = 30;
  f.view.cursor_x = 40 * kPx;
  f.view.cursor_y = 120 * kPx;
  f.view.origin_x = 160 * kPx;
  f.view.origin_y = 100 * kPx;
  f.view.width = kFrameWidth;
  f.view.height = kFrameHeight;
  f.view.hud_height = kFrameHeight;
  // The crate holds weapon 3, and the list is long enough for that index to name it.
  f.pictures.crate_names.assign(71, "Weapon");
  f.memory.cursors[1].cursor_on = 1;
  // Update runs once before the walk, after the cursor has been switched on, as the walk draws
  // from this memory.
  f.memory.update(state, 0);
  const DrawList list = f.walk(false);
  // Every kind reached its drawer.
  std::set<std::uint32_t> sprites;
  // The high half of a sprite number carries flags, so it is cut off before the comparison.
  for (const auto& s : requests_of<WorldSpriteRequest>(list)) sprites.insert(s.sprite & 0xFFFF);
  // Some of these numbers are set above, 137 for the worm, 60 for the shot, 616 for the decor and
  // 0x260 for the cloud. The others are chosen by the drawers, such as 96 for a crate of kind 1.
  for (const std::uint32_t id : {33u, 137u, 69u, 96u, 45u, 111u, 127u, 46u, 14u, 60u, 616u, 0x260u}) {
    EXPECT_TRUE(sprites.contains(id)) << id;
  }
  EXPECT_FALSE(requests_of<OutlinedStripRequest>(list).empty());  // the rope
  EXPECT_FALSE(requests_of<ScreenPictureRequest>(list).empty());
  expect_golden(draw_frame(list, 160, 100), "every-kind.png");
}

/// A team's utility bits as the simulation keeps them: team 1 holds Fast
/// Walk and Laser Sight, team 2 is invisible to this viewer.
TEST(ObjectFrames, TeamUtilitiesShowTheirStripAndSightAndHideTheInvisible) {
  constexpr std::int32_t kFastWalk = 0x2;
  constexpr std::int32_t kLaserSight = 0x4;
  constexpr std::int32_t kInvisible = 0x8;
  constexpr std::uint32_t kGun = 2;
  constexpr std::uint32_t kStrip = 0x80000020;
  sim::MatchState state;
  const sim::ObjectId root = state.objects.add_root(sim::Manager{});
  state.settings.set_i32(0, 500);
  state.land.right_limit = 320 * kPx;
  state.world_water.water_line = 190;
  state.handles.live_count = 4;
  for (std::int32_t i = 0; i < 4; ++i) state.handles.depth[static_cast<std::size_t>(i)] = i;
  // A gun fires pellets: the sight starts at the worm.
  state.weapons[kGun].words[12] = 1;
  state.weapons[kGun].words[14] = 2;
  // Two bits for team 1 mean two icons in its strip, and the second also switches on the sight
  // line.
  state.team(1).cleared_a = kFastWalk | kLaserSight;
  state.team(2).cleared_a = kInvisible;
  for (const std::int32_t t : {1, 2}) {
    sim::Team team;
    team.team = t;
    team.colour = t;
    const sim::ObjectId team_id = state.objects.add_child(root, team);
    sim::Worm worm;
    worm.team = static_cast<std::uint32_t>(t);
    worm.worm = 1;
    worm.team_colour = t;
    // Team 1's worm stands at x 60 and team 2's at 200, far enough apart to tell from the x alone
    // which one was drawn.
    worm.entity.x = (60 + 140 * (t - 1)) * kPx;
    worm.entity.y = 150 * kPx;
    worm.entity.state = 103;
    worm.entity_handle = t;
    worm.facing = 1;
    worm.animation.picture = 137;
    worm.weapon = kGun;
    worm.aim_mode = 1;
    worm.aim_shown = 0x10000;
    worm.aim_angle = 0xA000;
    worm.aim_angle_eased = 0xA000;
    state.objects.add_child(team_id, worm);
  }
  FrameWalk f;
  f.state = &state;
  // Element 1 is team 1, so team 2 is not visible to this viewer and its invisibility applies.
  f.visibility.visible = {0, 1, 0, 0, 0, 0, 0};
  f.view.worm_labels = 3;
  f.view.frames = 30;
  f.view.width = kFrameWidth;
  f.view.height = kFrameHeight;
  f.view.hud_width = kFrameWidth;
  f.view.hud_height = kFrameHeight;
  f.view.previous_hud_view_height = kFrameHeight;
  // Icon i is a 32 x 32 box of colour 40 + 20 i.
  std::array<OwnedPicture, 8> icons;
  // The icons are passed on as views, so this array has to live until the walk has painted the
  // strip from them.
  for (std::size_t i = 0; i < icons.size(); ++i) {
    icons[i] = {32, 32, 32, std::vector<std::uint8_t>(32 * 32, static_cast<std::uint8_t>(40 + 20 * i))};
    f.pictures.team_icons[i] = icons[i].view();
  }
  f.pictures.status_picture_id = kStrip;
  f.memory.update(state, 3);
  // The turn's easing shows only a visible team's strip.
  f.memory.cursors[1].move_strip(0x10000, 0x10000);
  const DrawList list = f.walk(false);

  // The strip of team 1's two icons, at the top right of the HUD view.
  const auto strips = requests_of<ScreenPictureRequest>(list);
  ASSERT_EQ(strips.size(), 1u);
  const StripCache& strip = f.memory.strips[1];
  // Two icons at 28 pixels each and 2 for the border give 58, which shows that no third bit was
  // taken for an icon.
  EXPECT_EQ(strip.width, 2 * 28 + 2);
  // The sight line's dots run from the visible worm; the invisible worm
  // draws nothing of its own.
  const auto dots = requests_of<DotRequest>(list);
  EXPECT_FALSE(dots.empty());
  std::set<std::int32_t> worms_drawn;
  for (const auto& sprite : requests_of<WorldSpriteRequest>(list)) {
    // Both worms would use picture 137, so the x in whole pixels is collected to see which of them
    // it belongs to.
    if ((sprite.sprite & 0xFFFF) == 137) worms_drawn.insert(sprite.x >> 16);
  }
  EXPECT_EQ(worms_drawn, std::set<std::int32_t>{60});
  std::vector<std::pair<std::int32_t, OwnedPicture>> painted;
  // The strip's pixels exist only in the walk's cache. They are handed to the display under the
  // same number the request carries, so that the strip appears in the stored picture.
  painted.emplace_back(static_cast<std::int32_t>(kStrip),
                       OwnedPicture{strip.width, strip.height, strip.width, strip.pixels});
  // The list checked above is constant, so the floor goes into a copy and does not count among the
  // walk's own requests.
  DrawList floor = list;
  floor.push(FillRequest{23 << 16, 30, 0, 160 * kPx, 320 * kPx, 200 * kPx, 0});
  expect_golden(draw_frame(floor, 160, 100, bar_images(std::move(painted))), "team-utilities.png");
}

}  // namespace
}  // namespace pvr::renderer::match_view
