/// @file stage_test.cpp The game page's stage from the stand-in folder: the
/// island's shape, the worm's idles and faces, its clock, the picture
/// against the stored one, and what a folder without its art gives.
///
/// The stored picture (golden/stage-120x88.raw.z) is the CPU surface's bytes
/// row by row; `PVR_UPDATE_GOLDEN=1 ctest --test-dir build/test -R
/// '^app_menu_backdrop$'` writes it anew.
#include "app/menu_backdrop/stage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "backdrop_fixture.h"
#include "support/log_capture.h"

namespace pvr::app {
namespace {

// Tests the stage from its art to its pixels: the island alone, the worm alone with made-up
// sprites, and then the whole picture built from a folder. A start value decides the gravestone
// and the worm's idles, so equal values must give equal runs. Time enters through tick calls 20 ms
// apart, where the first call just starts the clock. The helpers build pictures on the CPU's
// renderer, because the bytes are read straight from its surface, and two results are compared
// with stored files.
filesystem::GameFolder standin() { return filesystem::GameFolder(test::standin_path()); }

// Moves the picture to the CPU's renderer, which `pixels` needs. A failed build fails the test and
// returns null, so callers check the pointer before they use it.
std::unique_ptr<StagePicture> stage(std::uint32_t value, const filesystem::GameFolder& folder = standin()) {
  auto made = StagePicture::build(folder, value);
  EXPECT_TRUE(made.has_value()) << made.error();
  if (!made) return nullptr;
  (*made)->set_renderer(true);
  return std::move(*made);
}

// Returns a copy of the surface's bytes, so a result stays comparable after later draws. std::get
// throws for a frame recorded for the GPU.
std::vector<std::uint8_t> pixels(const game::MenuFrame& frame) {
  const auto* surface = std::get<const renderer::IndexedSurface*>(frame.frame);
  return {surface->pixels().begin(), surface->pixels().end()};
}

/// The worm's shown sprite and frame over a number of ticks, 20 ms apart.
std::vector<std::pair<std::uint16_t, std::uint64_t>> shown(StagePicture& picture, std::uint64_t from, int ticks) {
  std::vector<std::pair<std::uint16_t, std::uint64_t>> out;
  // The bound is included: `ticks` steps take ticks + 1 calls, since the first one only starts the
  // clock. 3,000 ticks are 60 s and give 3,001 entries.
  for (int i = 0; i <= ticks; ++i) {
    picture.tick(from + 20 * static_cast<std::uint64_t>(i));
    out.emplace_back(picture.worm().shown_sprite, picture.worm().shown_frame);
  }
  return out;
}

TEST(StageLand, TheIslandFollowsItsFormulas) {
  auto farm = assets::open_dir_archive(standin(), kFarmArchive);
  ASSERT_TRUE(farm.has_value());
  assets::Palette bank(143, 254);
  const auto land = build_stage_land(*farm, bank, kStageWidth, kStageHeight, kStageBaseRow);
  ASSERT_TRUE(land.has_value());
  ASSERT_EQ(land->top.size(), 120u);
  // Rows count downwards, so a smaller number is higher ground: the island rises from row 58 at
  // its left edge to 46 at its highest.
  EXPECT_EQ(land->top[0], 58);
  EXPECT_EQ(land->top[119], 57);
  EXPECT_EQ(land->top[38], 47);
  EXPECT_EQ(land->top[76], 47);
  EXPECT_EQ(*std::ranges::min_element(land->top), 46);
  EXPECT_EQ(*std::ranges::max_element(land->top), 58);
  // The underside: the lowest land row of each column.
  const auto lowest = [&](std::int32_t x) {
    // Walks up from the bottom row to the first pixel that isn't see-through. A column without
    // such a pixel gives -1.
    std::int32_t y = kStageHeight - 1;
    while (y >= 0 && land->at(x, y) == 0) --y;
    return y;
  };
  EXPECT_GE(lowest(60), 78);
  EXPECT_LE(lowest(60), 86);
  // The surface at column 0 is row 58, so the land has run out there: at most grass above the
  // surface is left, or nothing, which gives -1.
  EXPECT_LE(lowest(0), 56);
  // Nothing above the grass's reach or below the picture; an outline in the
  // bank's colour nearest to (30, 20, 32) on the island's edges.
  for (std::int32_t x = 0; x < kStageWidth; ++x) {
    // Grass may reach five rows above the surface. At the highest point, row 46, rows 0 to 40 must
    // be empty.
    for (std::int32_t y = 0; y < land->top[static_cast<std::size_t>(x)] - 5; ++y) EXPECT_EQ(land->at(x, y), 0) << x;
  }
  // Asked for after the build and from the same bank, as the land's pixels are indices into that
  // bank's colours.
  const auto outline = bank.nearest({30, 20, 32});
  ASSERT_TRUE(outline.has_value());
  EXPECT_EQ(land->at(60, lowest(60)), outline->index);

  struct Case {
    std::int32_t width, height;
  };
  // Zero, negative and far too large sizes are refused with an error instead of an empty island.
  for (const Case c : {Case{0, 88}, Case{120, 0}, Case{-1, 5}, Case{5'000, 88}}) {
    EXPECT_FALSE(build_stage_land(*farm, bank, c.width, c.height, kStageBaseRow).has_value()) << c.width;
  }
  // A tiny island still builds: one column, and a base below the picture.
  EXPECT_TRUE(build_stage_land(*farm, bank, 1, 1, 0).has_value());
  // A base row of 46 in a picture 20 rows high lies outside it and must be cut off, not refused.
  EXPECT_TRUE(build_stage_land(*farm, bank, 120, 20, 46).has_value());
}

TEST(StageLand, GrassIsOptionalAndTextImgIsNot) {
  test::TempDir no_grass_dir;
  const auto no_grass =
      test::changed_folder(no_grass_dir, [](auto& f) { f.remove_from("Data/Level/-Farm/Level.dir", "grass.img"); });
  auto with = assets::open_dir_archive(standin(), kFarmArchive);
  auto without = assets::open_dir_archive(filesystem::GameFolder(no_grass), kFarmArchive);
  ASSERT_TRUE(with && without);
  // A bank for each build keeps the two independent, so neither finds colours the other has put
  // there.
  assets::Palette bank_a(143, 254), bank_b(143, 254);
  const auto grassy = build_stage_land(*with, bank_a, kStageWidth, kStageHeight, kStageBaseRow);
  const auto bare = build_stage_land(*without, bank_b, kStageWidth, kStageHeight, kStageBaseRow);
  ASSERT_TRUE(grassy && bare);
  // Grass is just painted on: the surface rows stay the same with and without it, while the pixels
  // differ.
  EXPECT_EQ(grassy->top, bare->top);
  EXPECT_NE(grassy->pixels, bare->pixels);
  // Without grass nothing lies above the surface.
  for (std::int32_t x = 0; x < kStageWidth; ++x) {
    for (std::int32_t y = 0; y < bare->top[static_cast<std::size_t>(x)]; ++y) EXPECT_EQ(bare->at(x, y), 0);
  }
  test::TempDir no_text_dir;
  const auto no_text =
      test::changed_folder(no_text_dir, [](auto& f) { f.remove_from("Data/Level/-Farm/Level.dir", "text.img"); });
  auto bad = assets::open_dir_archive(filesystem::GameFolder(no_text), kFarmArchive);
  ASSERT_TRUE(bad.has_value());
  // Only the refusal counts here, so a bank that has already been used will do.
  EXPECT_FALSE(build_stage_land(*bad, bank_a, kStageWidth, kStageHeight, kStageBaseRow).has_value());
}

TEST(StageWorm, StartsWithItsGeneratorSteppedAndRestsTwoToSevenSeconds) {
  for (const std::uint32_t start : {0u, 1u, 0xFFFFFFFFu, 123'456u}) {
    const StageWorm worm(start);
    // The product and sum wrap at 32 bits, which unsigned arithmetic defines, so a start of
    // 0xFFFFFFFF is as good as any other.
    EXPECT_EQ(worm.state, start * 1'664'525u + 1'013'904'223u);
    // For start 0 the state is 1,013,904,223, its upper half 15,470, and 15,470 % 250 + 100 = 320
    // ticks, or 6.4 s. The range is 100 to 349 ticks, just under 7 s.
    EXPECT_EQ(worm.idle_countdown, static_cast<std::int32_t>((worm.state >> 16) % 250 + 100));
  }
}

TEST(StageWorm, IdlesChooseBlinksAndLooksThenRareOnesAfterThirtySeconds) {
  StageWorm worm(7);
  std::set<std::uint16_t> common, rare;
  for (int i = 0; i < 400; ++i) {
    // choose_idle adds to the queue, so it is emptied first to leave this round's choice alone in
    // it.
    worm.queue.clear();
    worm.choose_idle();
    ASSERT_EQ(worm.queue.size(), 1u);
    EXPECT_EQ(worm.queue.front().mode, StepMode::there_and_back);
    common.insert(worm.queue.front().sprite);
    // Choosing an idle also draws the next rest, from the same range as the one at the start.
    EXPECT_GE(worm.idle_countdown, 100);
    EXPECT_LE(worm.idle_countdown, 349);
  }
  // The fixed start 7 makes the 400 choices repeatable, and the set must match exactly: no sprite
  // missing and none extra.
  EXPECT_EQ(common, (std::set<std::uint16_t>{191, 194, 197, 200, 209, 212, 215}));
  // Set by hand, which saves ticking the worm through the whole wait.
  worm.ticks_since_face = kRareIdleTicks;
  for (int i = 0; i < 400; ++i) {
    worm.queue.clear();
    worm.choose_idle();
    const std::uint16_t sprite = worm.queue.front().sprite;
    // The common idles play there and back and the rare ones forward, so the mode tells them
    // apart.
    if (worm.queue.front().mode == StepMode::forward) {
      rare.insert(sprite);
      // Repeats are queued as separate steps: 238 three times, 263 eight times and the others
      // once.
      const std::size_t times = sprite == 238 ? 3 : sprite == 263 ? 8 : 1;
      EXPECT_EQ(worm.queue.size(), times) << sprite;
    }
  }
  EXPECT_EQ(rare, (std::set<std::uint16_t>{226, 238, 263, 279}));
}

TEST(StageWorm, StepsPlayForwardBackwardBothWaysAndHold) {
  const StageSprites sprites{{185, {0, false, false, 4}}, {300, {50u << 16, false, false, 3}},
                             {301, {50u << 16, false, true, 3}}};
  StageWorm worm(1);
  // Long enough that no idle starts by itself within the 14 ticks below.
  worm.idle_countdown = 1'000;
  // Sprites 300 and 301 have three frames, 0 to 2. The hold asks for frame 9, past the end, and so
  // shows frame 2.
  const AnimationStep steps[] = {{300, StepMode::forward, 0, 0},        {300, StepMode::backward, 0, 0},
                                 {302, StepMode::forward, 0, 0},        {301, StepMode::there_and_back, 0, 0},
                                 {300, StepMode::hold, 9, 2}};
  worm.play(steps);
  std::vector<std::pair<std::uint16_t, std::uint64_t>> got;
  for (int i = 0; i < 14; ++i) {
    worm.tick(sprites);
    got.emplace_back(worm.shown_sprite, worm.shown_frame);
  }
  // One frame a tick at 50 frames a second, the worm at rest half a frame
  // a tick; the tick that ends a step rests; 302 has no sprite and is
  // dropped; the hold shows the last frame for its 2 ticks, the second
  // ending it.
  const std::vector<std::pair<std::uint16_t, std::uint64_t>> want{
      {300, 0}, {300, 1}, {185, 0}, {300, 2}, {300, 1}, {185, 0}, {301, 0},
      {301, 1}, {301, 2}, {301, 1}, {185, 1}, {300, 2}, {185, 1}, {185, 2}};
  // The five entries of sprite 185 read 0, 0, 1, 1, 2: the worm at rest goes on from where it was
  // after each step, at half a frame a tick. Sprite 302 costs no tick, as 301 follows directly on
  // the rest before it.
  EXPECT_EQ(got, want);
  // Counts the ticks spent in steps as well as those at rest.
  EXPECT_EQ(worm.ticks_since_face, 14);
}

TEST(StageFrameTime, DrawsTheFrameAskedFor) {
  EXPECT_EQ(frame_time({0, false, false, 1}, 0), 0);
  EXPECT_EQ(frame_time({0, false, false, 4}, 0), 0);
  // A frame's time is its share of one cycle out of 65,536: 3 * 65,536 / 4 = 49,152.
  EXPECT_EQ(frame_time({0, false, false, 4}, 3), 49'152);
  EXPECT_EQ(frame_time({0, false, false, 4}, 9), 49'152);  // past the last
  // No frames at all gives 0 rather than a division by zero.
  EXPECT_EQ(frame_time({0, false, false, 0}, 5), 0);
  // There and back, the cycle is twice as long, so the same frame comes at half the time: 3 *
  // 65,536 / 8 = 24,576.
  EXPECT_EQ(frame_time({0, false, true, 4}, 3), 24'576);
  // 69,999 * 65,536 is more than 32 bits hold, so the product needs a wider type. The result stays
  // below a full cycle.
  EXPECT_EQ(frame_time({0, false, false, 70'000}, 69'999), 65'535);
}

TEST(StagePicture, TheSameValueRepeatsTheGravestoneAndTheIdles) {
  auto a = stage(42);
  auto b = stage(42);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->gravestone(), b->gravestone());
  // The runs start at different times on purpose: only the time passed since the first tick may
  // count.
  EXPECT_EQ(shown(*a, 1'000, 3'000), shown(*b, 5'000'000, 3'000));
  EXPECT_EQ(pixels(a->draw()), pixels(b->draw()));
  // The value, stepped once, picks among the six.
  for (const std::uint32_t v : {0u, 1u, 2u, 0xFFFFFFFFu}) {
    const std::uint32_t s = v * 1'664'525u + 1'013'904'223u;
    // For value 0 the upper half of the stepped state is 15,470, and 15,470 % 6 = 2 picks the
    // third gravestone.
    EXPECT_EQ(stage(v)->gravestone(), kGravestones[(s >> 16) % 6]) << v;
  }
}

TEST(StagePicture, AFaceSetTwicePlaysOnceAndAgainAfterAnother) {
  auto picture = stage(3);
  ASSERT_NE(picture, nullptr);
  const auto bazookas = [&](std::uint64_t from) {
    // Starts of the bazooka's link animation within the next 10 s.
    int starts = 0;
    bool in = false;
    for (int i = 0; i < 500; ++i) {
      picture->tick(from + 20 * static_cast<std::uint64_t>(i));
      const bool now = picture->worm().shown_sprite == 436 && picture->worm().step.mode == StepMode::forward &&
                       picture->worm().playing;
      // Counts changes from not playing to playing, so an animation that lasts many ticks counts
      // once.
      if (now && !in) ++starts;
      in = now;
      // Repeats the face after the first tick. In the first run it is set already and must not
      // play again; in the second, face 0 came between, so this call is the one that starts it.
      if (i == 0) picture->set_face(1);
    }
    return starts;
  };
  picture->set_face(1);
  EXPECT_EQ(picture->face(), 1);
  EXPECT_EQ(bazookas(0), 1);
  picture->set_face(0);
  EXPECT_EQ(picture->face(), 0);
  EXPECT_EQ(bazookas(20'000), 1);
  // set_face(1) at i = 0 put the count back to 0, and the other 499 ticks of the run followed.
  EXPECT_EQ(picture->worm().ticks_since_face, 499);
  picture->set_face(9);  // counts as 0
  // The face was still 1 from the run above, so 0 shows that an unknown number is turned into 0,
  // not ignored.
  EXPECT_EQ(picture->face(), 0);
}

TEST(StagePicture, TheBazookaFacePlaysTheStoredFrames) {
  // The face "kind-local" gives, from its start: every second frame of the
  // next 1.2 s drawn and stacked, against the stored sequence
  // (golden/stage-bazooka-120x88.raw.z, 30 frames).
  auto picture = stage(2'026);
  ASSERT_NE(picture, nullptr);
  // Starts the clock, so that the 60 calls in the loop are one tick each.
  picture->tick(0);
  picture->set_face(1);
  std::vector<std::uint8_t> frames;
  std::set<std::pair<std::uint16_t, std::uint64_t>> shown_frames;
  for (int i = 1; i <= 60; ++i) {
    picture->tick(20 * static_cast<std::uint64_t>(i));
    // Collected on every tick, also on those whose picture isn't drawn, so a frame shown for one
    // tick isn't missed.
    shown_frames.emplace(picture->worm().shown_sprite, picture->worm().shown_frame);
    if (i % 2 != 0) continue;
    const auto drawn = pixels(picture->draw());
    frames.insert(frames.end(), drawn.begin(), drawn.end());
  }
  // The bazooka is taken out (its link animation) and held: several frames,
  // not a still.
  EXPECT_TRUE(shown_frames.contains({436, 0})) << shown_frames.size();
  EXPECT_TRUE(std::ranges::any_of(shown_frames, [](const auto& f) { return f.first == 525; }));
  EXPECT_GE(shown_frames.size(), 3u);
  // The 30 pictures are compared as one tall one. A difference reported at y 200 is in picture 200
  // / 88 = 2, counted from 0, at row 24.
  test::expect_stored("stage-bazooka-120x88.raw.z", frames, kStageWidth);
}

TEST(StagePicture, APauseRestartsTheClockWithoutJumping) {
  auto a = stage(5);
  auto b = stage(5);
  ASSERT_TRUE(a && b);
  a->tick(0);
  b->tick(0);
  for (std::uint64_t t = 20; t <= 400; t += 20) a->tick(t);
  for (std::uint64_t t = 20; t <= 200; t += 20) b->tick(t);
  b->tick(500);  // 300 ms without a turn: no ticks, the clock restarts
  for (std::uint64_t t = 520; t <= 700; t += 20) b->tick(t);
  // a ran 400 / 20 = 20 ticks. b ran 10 before the pause and 10 after it, so the worms must agree
  // although b's clock is 300 ms ahead.
  EXPECT_EQ(b->worm().idle_countdown, a->worm().idle_countdown);
  EXPECT_EQ(b->worm().idle_clock, a->worm().idle_clock);
  b->tick(700 + 3'600'000);  // an hour
  // Not one of the hour's 180,000 ticks is made up for.
  EXPECT_EQ(b->worm().idle_clock, a->worm().idle_clock);
}

TEST(StagePicture, WithoutGravestonesOnlyTheGravestoneGoes) {
  test::TempDir dir;
  const auto folder = test::changed_folder(dir, [](auto& f) {
    for (int n = 1; n <= 6; ++n) f.remove_from("Data/Gfx/Gfx0.dir", "grave" + std::to_string(n) + ".spr");
  });
  auto with = stage(11);
  auto without = stage(11, filesystem::GameFolder(folder));
  ASSERT_TRUE(with && without);
  EXPECT_FALSE(without->gravestone().has_value());
  EXPECT_EQ(without->land().pixels, with->land().pixels);
  // Leaving the gravestone out must not shift the worm's random choices, so its run stays the
  // same.
  EXPECT_EQ(shown(*with, 0, 2'000), shown(*without, 0, 2'000));
  // The pictures differ only where the gravestone stood.
  const auto a = pixels(with->draw());
  const auto b = pixels(without->draw());
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto x = static_cast<std::int32_t>(i % kStageWidth);
    if (a[i] != b[i]) {
      // Allows columns 19 to 57, around the gravestone's column 38.
      EXPECT_LT(std::abs(x - 38), 20) << "x " << x << ", y " << i / kStageWidth;
    }
  }
  // Without this the loop would also pass if no gravestone had been drawn at all.
  EXPECT_NE(a, b);
}

TEST(StagePicture, ThePictureMatchesTheStoredOne) {
  auto picture = stage(2'026);
  ASSERT_NE(picture, nullptr);
  test::LogCapture log;
  const game::MenuFrame frame = picture->draw();
  EXPECT_EQ(log.text(), "");
  // The frame points at the picture's own palette, so the picture must outlive it.
  EXPECT_EQ(frame.palette, &picture->palette());
  const auto got = pixels(frame);
  ASSERT_EQ(got.size(), static_cast<std::size_t>(kStageWidth * kStageHeight));
  EXPECT_EQ(got[0], 0);  // see-through around the island
  // Row 60 of column 60 is inside the island: below the surface, which is at row 58 or higher, and
  // above the underside, at row 78 or lower.
  EXPECT_NE(got[60 * kStageWidth + 60], 0);
  test::expect_stored("stage-120x88.raw.z", got, kStageWidth);
}

TEST(StagePicture, AFolderWithoutItsArtSaysWhatIsMissing) {
  struct Case {
    const char* what;
    std::function<void(standin::StandinFolder&)> change;
    std::string error;
  };
  const std::vector<Case> cases{
      {"no sprite archive", [](auto& f) { f.archives.erase("Data/Gfx/Gfx0.dir"); }, "DATA\\Gfx\\Gfx0.dir doesn't open"},
      {"no farm theme", [](auto& f) { f.archives.erase("Data/Level/-Farm/Level.dir"); },
       "DATA\\Level\\-Farm\\Level.dir doesn't open"},
      {"no worm at rest", [](auto& f) { f.remove_from("Data/Gfx/Gfx0.dir", "wbrth1.spr"); },
       "DATA\\Gfx\\Gfx0.dir has no worm at rest that reads"},
      {"a worm at rest that doesn't read", [](auto& f) { f.put_in("Data/Gfx/Gfx0.dir", "wbrth1.spr", utils::Bytes(30)); },
       "DATA\\Gfx\\Gfx0.dir has no worm at rest that reads"},
      {"no text.img", [](auto& f) { f.remove_from("Data/Level/-Farm/Level.dir", "text.img"); },
       "DATA\\Level\\-Farm\\Level.dir has no text.img that reads"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    const auto made = StagePicture::build(filesystem::GameFolder(test::changed_folder(dir, c.change)), 1);
    ASSERT_FALSE(made.has_value());
    EXPECT_EQ(made.error(), c.error);
  }
  renderer::PaletteSlots full{};
  full[256] = -1;
  // The folder is complete here, so the error comes from the palette slots passed in.
  EXPECT_EQ(StagePicture::build(standin(), 1, full).error(), "the palette has no room for the banks");
}

TEST(StagePicture, AnotherSpriteThatDoesntReadIsLeftOutAndItsStepsSkipped) {
  test::TempDir dir;
  // The file is still there but 30 bytes don't read as a sprite. For the worm at rest this stops
  // the build; for this sprite it doesn't.
  const auto folder = test::changed_folder(dir, [](auto& f) { f.put_in("Data/Gfx/Gfx0.dir", "wbazlnk.spr", utils::Bytes(30)); });
  auto picture = stage(8, filesystem::GameFolder(folder));
  ASSERT_NE(picture, nullptr);
  EXPECT_FALSE(picture->sprite_info().contains(436));
  EXPECT_TRUE(picture->sprite_info().contains(525));
  picture->set_face(1);
  std::set<std::uint16_t> seen;
  for (int i = 0; i < 200; ++i) {
    picture->tick(20 * static_cast<std::uint64_t>(i));
    seen.insert(picture->worm().shown_sprite);
  }
  // Seeing 525 proves that the face's later steps still play after the one without a sprite is
  // skipped.
  EXPECT_TRUE(seen.contains(525));
  EXPECT_FALSE(seen.contains(436));
}

}  // namespace
}  // namespace pvr::app
