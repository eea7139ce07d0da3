/// @file display_test.cpp Running draw commands on a raster: every display
/// error, picture and sprite placement, sprite flags and timing, dots, the
/// land's tiles and the sky's strips.
#include "renderer/display/display.h"

#include <gtest/gtest.h>

#include "renderer/cpu/surface_raster.h"
#include "support/sprite_fixtures.h"

namespace pvr::renderer {
namespace {

// The tests run draw commands through a display onto a small CPU raster, then check the pixels,
// the calls the raster received and the errors returned. A scene ties these together: the display
// holds on to the scene's raster, sprites and images, so a test fills the sets and sets origin,
// clip, tables or phase before it runs a command. State carries over between commands within a
// test: logs grow until cleared, pixels stay, and sky strips keep their first filling, so the
// order of commands matters. Positions in 16.16 fixed point are written as multiples of this
// constant, while plain numbers are whole pixels.
constexpr std::int32_t kOne = 65'536;

/// A CPU raster that also logs the draws, checkered draws and row copies it is given.
class LoggingRaster final : public Raster {
 public:
  // The surface must be declared before the inner raster, because members are built in declaration
  // order and the inner raster is built on the surface.
  LoggingRaster(std::int32_t width, std::int32_t height) : surface(width, height), inner(surface) {}
  const Rect& clip() const override { return inner.clip(); }
  void put(std::int32_t x, std::int32_t y, std::uint32_t colour) override { inner.put(x, y, colour); }
  std::int32_t width() const override { return inner.width(); }
  std::int32_t height() const override { return inner.height(); }
  void set_clip(const Rect& r) override { inner.set_clip(r); }
  void fill(const Rect& r, std::uint32_t colour) override {
    // Logged as received, before the inner raster cuts it, so a test sees the rectangle the
    // display worked out and not what was left of it on the surface.
    fills.push_back(r);
    inner.fill(r, colour);
  }
  std::expected<void, DrawError> draw(const PictureDraw& d) override {
    // The log entry comes before the draw, so a draw that fails is still counted.
    draws.push_back(d);
    return inner.draw(d);
  }
  void draw_checkered(const PictureDraw& d, std::int32_t phase) override {
    // The phase is stored beside the draw because the display has already combined it with its own
    // phase, which the draw itself doesn't show.
    checkered.push_back({d, phase});
    inner.draw_checkered(d, phase);
  }
  bool copy(const RowCopy& c) override {
    copies.push_back(c);
    return inner.copy(c);
  }
  std::uint8_t at(std::int32_t x, std::int32_t y) const { return surface.at(x, y); }

  IndexedSurface surface;
  cpu::SurfaceRaster inner;
  std::vector<Rect> fills;
  std::vector<PictureDraw> draws;
  std::vector<std::pair<PictureDraw, std::int32_t>> checkered;
  std::vector<RowCopy> copies;
};

// The stride equals the width, so a test can shorten the byte vector afterwards to get a picture
// whose last rows are missing.
OwnedPicture solid(std::int32_t width, std::int32_t height, std::uint8_t value) {
  return {width, height, width,
          std::vector<std::uint8_t>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), value)};
}

/// A static sprite of one frame: a box of the given place in a cell.
std::shared_ptr<const StaticSprite> boxed_sprite(std::int16_t left, std::int16_t top, std::int16_t right,
                                                 std::int16_t bottom, std::uint16_t cell_w, std::uint16_t cell_h) {
  // The same box goes in twice: as edges in the file's frame record, which place it in the cell,
  // and as a pixel block of matching size. Right and bottom are exclusive, so 2 to 8 is 6 wide;
  // they must not be less than left and top, or the unsigned sizes wrap to huge values.
  auto sprite = std::make_shared<StaticSprite>();
  sprite->file.width = cell_w;
  sprite->file.height = cell_h;
  sprite->file.frame_count = 1;
  sprite->file.frames.push_back({0, left, top, right, bottom});
  const auto w = static_cast<std::uint32_t>(right - left);
  const auto h = static_cast<std::uint32_t>(bottom - top);
  // Colour 3 is not zero, so the pixels survive a draw that skips zeros, and it is the value the
  // blend table checks calculate with.
  std::vector<std::uint8_t> bytes(w * h, 3);
  sprite->frames.push_back({w, h, std::move(bytes)});
  return sprite;
}

// The frame sits at (1, 2) in a 10 x 10 cell, so a wrong offset or a swap of x and y shows up in
// the position. A width of 0 is allowed and gives a frame without bytes, which the tiling errors
// need.
std::shared_ptr<const assets::DeviceSprite> device_sprite(std::int16_t width, std::int16_t height) {
  auto sprite = std::make_shared<assets::DeviceSprite>();
  sprite->cell_width = 10;
  sprite->cell_height = 10;
  sprite->frame_count = 1;
  sprite->frames.push_back({1, 2, static_cast<std::int16_t>(1 + width), static_cast<std::int16_t>(2 + height),
                            std::vector<std::uint8_t>(static_cast<std::size_t>(width * height), 4)});
  return sprite;
}

// The display is declared last because its constructor takes the other three members; it is also
// destroyed first, before anything it refers to. Tests may assign a new image set later, as the
// display works with the member itself.
struct Scene {
  Scene(std::int32_t width = 64, std::int32_t height = 48) : raster(width, height), display(raster, sprites, images) {}
  LoggingRaster raster;
  SpriteSet sprites;
  ImageSet images;
  Display display;
};

TEST(Display, FilledRectanglesArePlacedAndCut) {
  Scene s;
  // Left 10 beyond right 5 is an error, but top 20 below bottom 0 in the next command is accepted
  // and fills nothing.
  EXPECT_EQ(s.display.run(FillCommand{10, 0, 5, 20, 1}), std::unexpected(DisplayError::bad_geometry));
  EXPECT_TRUE(s.display.run(FillCommand{5, 20, 10, 0, 1}));
  EXPECT_TRUE(s.raster.fills.empty());
  // The origin is fixed point while the command's corners are whole pixels. Right 1 + 2 = 3 and
  // bottom 1 + 1 = 2, and the far negative corner is cut to 0, which gives the rectangle (0, 0, 3,
  // 2). Both edges are exclusive, so x 2 is filled and x 3 is not.
  s.display.set_origin(2 * kOne, 1 * kOne);
  EXPECT_TRUE(s.display.run(FillCommand{-100, -100, 1, 1, 9}));
  EXPECT_TRUE(s.display.run(FillCommand{70, 0, 80, 10, 9}));  // right of the clip
  ASSERT_EQ(s.raster.fills.size(), 1u);
  EXPECT_EQ(s.raster.fills[0], (Rect{0, 0, 3, 2}));
  EXPECT_EQ(s.raster.at(2, 1), 9);
  EXPECT_EQ(s.raster.at(3, 1), 0);
}

TEST(Display, ClipIsCutToTheRaster) {
  Scene s;
  // Left -5 rises to 0 and right 100 drops to the raster's width of 64; top 3 and bottom 20
  // already lie inside the 48 rows and stay.
  s.display.set_clip(-5 * kOne, 3 * kOne, 100 * kOne, 20 * kOne);
  EXPECT_EQ(s.raster.clip(), (Rect{0, 3, 64, 20}));
}

TEST(Display, PicturesAreCentredAndGoThroughTablesOrCheckers) {
  Scene s(640, 480);
  std::vector<std::pair<std::int32_t, OwnedPicture>> pictures;
  pictures.push_back({1, solid(9, 5, 2)});
  OwnedPicture short_picture = solid(4, 4, 2);
  // A 4 x 4 picture needs 16 bytes; with 10 the third row breaks off after two pixels. The last
  // check of this test relies on that to make the draw fail.
  short_picture.bytes.resize(10);
  pictures.push_back({2, std::move(short_picture)});
  s.images = ImageSet(std::move(pictures));
  s.display.set_origin(320 * kOne, 240 * kOne);
  auto table = std::make_unique<ColourTable>();
  table->fill(7);
  auto other = std::make_unique<ColourTable>();
  other->fill(8);
  // Each table holds one constant, 7 or 8, so the pixel read back tells which table was used
  // whatever row or colour was looked up.
  s.display.set_blend_tables(*table, *other, 0);
  s.display.set_phase(1);

  EXPECT_EQ(s.display.run(PictureCommand{0, 0, 9, 0, 0, 9, 5, 0}), std::unexpected(DisplayError::no_image));
  EXPECT_TRUE(s.display.run(PictureCommand{0, 0, 1, 3, 0, 3, 5, 0}));  // empty source
  EXPECT_TRUE(s.raster.draws.empty());
  ASSERT_TRUE(s.display.run(PictureCommand{0, 0, 1, 0, 0, 9, 5, picture_opaque}));
  ASSERT_EQ(s.raster.draws.size(), 1u);
  // Half the 9 x 5 size, rounded down to 4 and 2, is taken from the origin: 320 - 4 = 316 and 240
  // - 2 = 238.
  EXPECT_EQ(s.raster.draws[0].x, 316);
  EXPECT_EQ(s.raster.draws[0].y, 238);
  EXPECT_EQ(s.raster.draws[0].mode, draw_mode(DrawMode::opaque));
  EXPECT_EQ(s.raster.draws[0].table, nullptr);

  // With both table flags set, the first table wins, as the 7 shows. A table also wins over a
  // checkered flag: the next command writes 8 and logs no checkered draw.
  ASSERT_TRUE(s.display.run(PictureCommand{0, 0, 1, 0, 0, 9, 5, picture_table_1 | picture_table_2}));
  EXPECT_EQ(s.raster.draws.back().mode, draw_mode(DrawMode::non_zero));
  EXPECT_EQ(s.raster.at(320, 240), 7);
  ASSERT_TRUE(s.display.run(PictureCommand{0, 0, 1, 0, 0, 9, 5, picture_table_2 | picture_checkered_0}));
  EXPECT_EQ(s.raster.at(320, 240), 8);
  EXPECT_TRUE(s.raster.checkered.empty());
  ASSERT_TRUE(s.display.run(PictureCommand{0, 0, 1, 0, 0, 9, 5, picture_checkered_0}));
  // With both checkered flags set, phase 0 is used: 0 xor 1 gives 1, the same as for that flag
  // alone. The other flag alone gives 1 xor 1 = 0.
  ASSERT_TRUE(s.display.run(PictureCommand{0, 0, 1, 0, 0, 9, 5, picture_checkered_1 | picture_checkered_0}));
  ASSERT_TRUE(s.display.run(PictureCommand{0, 0, 1, 0, 0, 9, 5, picture_checkered_1}));
  ASSERT_EQ(s.raster.checkered.size(), 3u);
  EXPECT_EQ(s.raster.checkered[0].second, 1);  // phase 0 xor the display's phase 1
  EXPECT_EQ(s.raster.checkered[1].second, 1);
  EXPECT_EQ(s.raster.checkered[2].second, 0);

  EXPECT_EQ(s.display.run(PictureCommand{0, 0, 2, 0, 0, 4, 4, 0}), std::unexpected(DisplayError::draw_failed));
}

TEST(Display, SpriteIdsAndMissingFrames) {
  Scene s;
  // Two ways for a frame to be missing: a device sprite with no frames at all, and a static sprite
  // whose file promises one frame while its pixel list is empty. Both must be reported, whereas an
  // unused slot is silently skipped.
  auto empty = std::make_shared<assets::DeviceSprite>();
  ASSERT_TRUE(s.sprites.store(9, std::shared_ptr<const assets::DeviceSprite>(empty)));
  auto no_frames = std::make_shared<StaticSprite>();
  no_frames->file.frame_count = 1;
  ASSERT_TRUE(s.sprites.store(10, std::shared_ptr<const StaticSprite>(no_frames)));
  // Id 0 means no sprite, with or without flags, and succeeds without drawing. The highest valid
  // id is 1023, so 1024 is refused.
  EXPECT_TRUE(s.display.run(SpriteCommand{0, 0, 0, 0}));
  EXPECT_TRUE(s.display.run(SpriteCommand{0, 0, sprite_tiled, 0}));
  EXPECT_EQ(s.display.run(SpriteCommand{0, 0, 1024, 0}), std::unexpected(DisplayError::sprite_id));
  EXPECT_TRUE(s.display.run(SpriteCommand{0, 0, 1023, 0}));  // an empty slot
  EXPECT_EQ(s.display.run(SpriteCommand{0, 0, 9, 0}), std::unexpected(DisplayError::no_sprite_frame));
  EXPECT_EQ(s.display.run(SpriteCommand{0, 0, 10, 0}), std::unexpected(DisplayError::no_sprite_frame));
  EXPECT_TRUE(s.raster.draws.empty());
}

// The results fit a reversal that subtracts the time from an end depending on the sprite: 29,127
// for id 469, 29,682 for id 470 (29,682 - 1,000 = 28,682), and 65,536 for ids 472 and 5.
TEST(SpriteTime, ReversedAndFoldedTimes) {
  struct Case {
    std::uint32_t id;
    std::uint32_t flags;
    std::int32_t time;
    std::int32_t t;
  };
  // Folding 2,000 gives 2,000 * 31 / 32 = 1,937, plus 1,024 is 2,961, halved is 1,480; clearing
  // 0x400 leaves 456 and setting 0x8000 makes 33,224. The last case shows that reversal comes
  // first: 65,536 reversed is 0, which folds to 512 just as time 0 does.
  const Case cases[] = {
      {5, 0, 1'000, 1'000},
      {470, sprite_time_reversed, 1'000, 28'682},
      {472, sprite_time_reversed, 1'000, 64'536},
      {469, sprite_time_reversed, 0, 29'127},
      {5, sprite_time_folded, 0, 512},
      {5, sprite_time_folded, 65'535, 511},
      {5, sprite_time_folded, 2'000, ((2'000 * 31 / 32 + 1'024) / 2 & ~0x400) | 0x8000},
      {5, sprite_time_folded | sprite_time_reversed, 65'536, 512},
  };
  for (const Case& c : cases) EXPECT_EQ(sprite_time(c.id, c.flags, c.time), c.t) << c.id << " " << c.time;
}

// The expected code adds 1 for a mirror in x, 2 for one in y, and 4 for each quarter turn. While
// turning, the quarters are time / 16,384 + 2, modulo 4: time 0 gives 2, so code 8, and 49,152
// gives 1, so code 4. The box and cell have unequal sides and offsets, so that no two orientations
// could be mistaken for each other by a swapped edge.
TEST(Display, StaticSpritesArePlacedByOrientation) {
  Scene s(200, 200);
  // Cell 20 x 10; box (2, 1)-(8, 4): w 6, h 3.
  ASSERT_TRUE(s.sprites.store(5, boxed_sprite(2, 1, 8, 4, 20, 10)));
  s.display.set_origin(100 * kOne, 100 * kOne);
  struct Case {
    std::uint32_t flags;
    std::int32_t time;
    std::uint32_t code;
    // The place is the cell's centre, minus or plus half the cell, then the box edge facing that
    // side. A quarter turn swaps the sizes and the half cells: clockwise, x is 110 + 5 - 4 = 111,
    // y is 120 - 10 + 2 = 112, and 6 x 3 becomes 3 x 6.
    std::int32_t x, y, w, h;
  };
  // A = 110, B = 120.
  const Case cases[] = {
      {0, 0, 0, 110 - 10 + 2, 120 - 5 + 1, 6, 3},
      {sprite_mirrored_x, 0, 1, 110 + 10 - 8, 120 - 5 + 1, 6, 3},
      {sprite_mirrored_y, 0, 2, 110 - 10 + 2, 120 + 5 - 4, 6, 3},
      {sprite_mirrored_x | sprite_mirrored_y, 0, 3, 110 + 10 - 8, 120 + 5 - 4, 6, 3},
      {sprite_turning, 0, 8, 110 + 10 - 8, 120 + 5 - 4, 6, 3},             // half turn
      {sprite_turning, 16'384, 12, 110 + 5 - 4, 120 - 10 + 2, 3, 6},       // quarter clockwise
      {sprite_turning, 32'768, 0, 110 - 10 + 2, 120 - 5 + 1, 6, 3},        // upright
      {sprite_turning, 49'152, 4, 110 - 5 + 1, 120 + 10 - 8, 3, 6},        // quarter anticlockwise
      {sprite_turning | sprite_mirrored_x, 16'384, 13, 110 - 5 + 1, 120 - 10 + 2, 3, 6},
      {sprite_turning | sprite_mirrored_x | sprite_mirrored_y, 49'152, 7, 110 + 5 - 4, 120 - 10 + 2, 3, 6},
  };
  for (const Case& c : cases) {
    // The log must be emptied for each case, since the checks expect exactly one draw and read the
    // first entry.
    s.raster.draws.clear();
    ASSERT_TRUE(s.display.run(SpriteCommand{10 * kOne, 20 * kOne, 5 | c.flags, c.time}));
    ASSERT_EQ(s.raster.draws.size(), 1u);
    const PictureDraw& d = s.raster.draws[0];
    EXPECT_EQ(d.mode, draw_mode(DrawMode::non_zero, c.code)) << c.flags << " " << c.time;
    EXPECT_EQ(d.x, c.x) << c.flags << " " << c.time;
    EXPECT_EQ(d.y, c.y) << c.flags << " " << c.time;
    EXPECT_EQ(d.width, c.w);
    EXPECT_EQ(d.height, c.h);
  }
}

TEST(Display, StaticSpriteTablesTintsCheckersAndTiles) {
  Scene s(200, 50);
  ASSERT_TRUE(s.sprites.store(5, boxed_sprite(0, 0, 30, 2, 30, 2)));
  auto table = std::make_unique<ColourTable>();
  // Each entry is its row plus its column, so the value read back reveals what was looked up. The
  // sum is the same with row and column swapped, so it doesn't prove which of two colours picks
  // the row.
  for (std::size_t i = 0; i < table->size(); ++i) (*table)[i] = static_cast<std::uint8_t>(i / 256 + i % 256);
  auto other = std::make_unique<ColourTable>();
  other->fill(8);
  s.display.set_blend_tables(*table, *other, 40);

  ASSERT_TRUE(s.display.run(SpriteCommand{115 * kOne, 1 * kOne, 5 | sprite_tinted, 0}));
  EXPECT_EQ(s.raster.at(100, 0), 43);  // row 40 of table 1 at colour 3
  // The frame is only 30 wide, so this width shows that a tinted sprite isn't drawn straight from
  // its own frame.
  EXPECT_EQ(s.raster.draws.back().source.width, 128);
  // This draw depends on the one before: the sprite's colour 3 meets the 43 that the tint left on
  // the surface, and the table adds them to 46.
  ASSERT_TRUE(s.display.run(SpriteCommand{115 * kOne, 1 * kOne, 5 | sprite_table_1, 0}));
  EXPECT_EQ(s.raster.at(100, 0), 3 + 43);
  ASSERT_TRUE(s.display.run(SpriteCommand{115 * kOne, 1 * kOne, 5 | sprite_table_2, 0}));
  EXPECT_EQ(s.raster.at(100, 0), 8);
  // A checkered static sprite is drawn once even with the tiled flag, so there is one entry rather
  // than a row of them.
  ASSERT_TRUE(s.display.run(SpriteCommand{115 * kOne, 1 * kOne, 5 | sprite_checkered_1 | sprite_tiled, 0}));
  EXPECT_EQ(s.raster.checkered.size(), 1u);

  // Tiled: corner at x 100, width 30, clip 0 to 200.
  s.raster.draws.clear();
  // The corner steps by the frame's width from 100 in both directions. On the left it goes on
  // until the clip's edge is covered, 100 - 4 * 30 = -20; on the right, 190 is the last place
  // before 200.
  ASSERT_TRUE(s.display.run(SpriteCommand{115 * kOne, 1 * kOne, 5 | sprite_tiled, 0}));
  std::vector<std::int32_t> xs;
  for (const PictureDraw& d : s.raster.draws) xs.push_back(d.x);
  EXPECT_EQ(xs, (std::vector<std::int32_t>{-20, 10, 40, 70, 100, 130, 160, 190}));
}

TEST(Display, DeviceSpritesCopyTheirRows) {
  Scene s(100, 40);
  ASSERT_TRUE(s.sprites.store(6, device_sprite(7, 3)));
  ASSERT_TRUE(s.sprites.store(7, device_sprite(0, 3)));
  s.display.set_origin(1 * kOne, 0);
  ASSERT_TRUE(s.display.run(SpriteCommand{20 * kOne, 20 * kOne, 6, 0}));
  ASSERT_EQ(s.raster.copies.size(), 1u);
  EXPECT_EQ(s.raster.copies[0].x, 20 - 5 + 1 + 1);
  EXPECT_EQ(s.raster.copies[0].y, 20 - 5 + 2);
  EXPECT_TRUE(s.raster.copies[0].transparent);
  EXPECT_EQ(s.raster.at(17, 17), 4);

  s.raster.copies.clear();
  // With the corner at 17 and a step of 7, the copies start exactly at the clip's left edge, 17 -
  // 7 = 10, and end at 24, because 31 would lie past 30.
  s.display.set_clip(10 * kOne, 0, 30 * kOne, 40 * kOne);
  ASSERT_TRUE(s.display.run(SpriteCommand{20 * kOne, 20 * kOne, 6 | sprite_tiled, 0}));
  std::vector<std::int32_t> xs;
  for (const RowCopy& c : s.raster.copies) xs.push_back(c.x);
  EXPECT_EQ(xs, (std::vector<std::int32_t>{10, 17, 24}));

  // A step of zero could never move the corner from 17 to either edge of the clip, so this must
  // end as an error instead of a loop without end. The error is raised only when a step is needed:
  // an empty clip at 17 needs none, and an untiled draw takes none.
  EXPECT_EQ(s.display.run(SpriteCommand{20 * kOne, 20 * kOne, 7 | sprite_tiled, 0}),
            std::unexpected(DisplayError::tiled_width));
  // At the clip's left edge with an empty clip, a zero width draws nothing.
  s.display.set_clip(17 * kOne, 0, 17 * kOne, 40 * kOne);
  EXPECT_TRUE(s.display.run(SpriteCommand{20 * kOne, 20 * kOne, 7 | sprite_tiled, 0}));
  s.display.set_clip(17 * kOne, 0, 30 * kOne, 40 * kOne);
  EXPECT_EQ(s.display.run(SpriteCommand{20 * kOne, 20 * kOne, 7 | sprite_tiled, 0}),
            std::unexpected(DisplayError::tiled_width));
  EXPECT_TRUE(s.display.run(SpriteCommand{20 * kOne, 20 * kOne, 7, 0}));
}

TEST(Display, DotsAndLines) {
  Scene s(20, 20);
  ASSERT_TRUE(s.display.run(DotCommand{5, 5, 1, 2}));
  // Counting over the whole raster also catches stray pixels. The dot covers a 4 x 4 square
  // without its corners: 4 core pixels in the middle and 16 - 4 - 4 = 8 around them.
  int core = 0;
  int outline = 0;
  for (std::int32_t y = 0; y < 20; ++y) {
    for (std::int32_t x = 0; x < 20; ++x) {
      core += s.raster.at(x, y) == 1;
      outline += s.raster.at(x, y) == 2;
    }
  }
  EXPECT_EQ(core, 4);
  EXPECT_EQ(outline, 8);
  for (const auto& [x, y] : {std::pair{5, 5}, {6, 5}, {5, 6}, {6, 6}}) EXPECT_EQ(s.raster.at(x, y), 1);
  for (const auto& [x, y] : {std::pair{4, 4}, {7, 4}, {4, 7}, {7, 7}}) EXPECT_EQ(s.raster.at(x, y), 0);
  EXPECT_EQ(s.raster.at(5, 4), 2);

  s.display.set_origin(2 * kOne, 0);
  // Line ends are fixed point, unlike the dot's whole pixels. The origin moves the start from x 0
  // to x 2, so x 1 stays empty.
  ASSERT_TRUE(s.display.run(LineCommand{0, 10 * kOne, 5 * kOne, 10 * kOne, 3}));
  EXPECT_EQ(s.raster.at(2, 10), 3);
  EXPECT_EQ(s.raster.at(1, 10), 0);
  s.display.set_origin(0, 0);
  // The ends lie 4,294,967,294 apart in x, more than a signed 32-bit number holds, so no slope can
  // be worked out. The outlined line must report the same error.
  EXPECT_EQ(s.display.run(LineCommand{INT32_MIN + 1, 0, INT32_MAX, 20 * kOne, 3}),
            std::unexpected(DisplayError::line_slope));
  EXPECT_EQ(s.display.run(OutlinedLineCommand{INT32_MIN + 1, 0, INT32_MAX, 20 * kOne, 3, 4}),
            std::unexpected(DisplayError::line_slope));
}

// Counts are rounded up to cover the land: 4,000 / 128 = 31.25 gives 32 columns and 1,400 / 112 =
// 12.5 gives 13 rows, while 1,920 / 64 is exactly 30. An empty land still has one tile.
TEST(Landscape, TileSizesAndCounts) {
  Scene s;
  struct Case {
    std::int32_t width, height;
    LandGrid grid;
  };
  const Case cases[] = {
      {0, 0, {0, 0, 64, 58, 1, 1}},
      {1'920, 696, {1'920, 696, 64, 58, 30, 12}},
      {4'000, 696, {4'000, 696, 128, 58, 32, 12}},
      {100'000, 20'000, {100'000, 20'000, 1'024, 1'024, 98, 20}},
      {1'920, 1'400, {1'920, 1'400, 64, 112, 30, 13}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(s.display.set_landscape(c.width, c.height));
    EXPECT_EQ(s.display.land(), c.grid) << c.width << " x " << c.height;
    ASSERT_TRUE(s.display.tiles());
    ASSERT_EQ(s.display.tiles()->size(), static_cast<std::size_t>(c.grid.columns * c.grid.rows));
    EXPECT_EQ(s.display.tiles()->front().bytes.size(),
              static_cast<std::size_t>(c.grid.tile_width * c.grid.tile_height));
  }
  // A refused size must leave the earlier grid in place, so the width is still that of the last
  // case in the table.
  EXPECT_EQ(s.display.set_landscape(-1, 100), std::unexpected(DisplayError::negative_land));
  EXPECT_EQ(s.display.set_landscape(100, -1), std::unexpected(DisplayError::negative_land));
  EXPECT_EQ(s.display.land().width, 1'920);  // unchanged
}

// Every 64 x 58 block of the land has one colour, 1 + column + row, with at most 29 + 11 added, so
// the modulo never takes effect here. The colour is never 0, which lets a tile that was filled be
// told from one still holding zeros.
struct LandScene : Scene {
  LandScene() : Scene(320, 200), land(1'920, 696) {
    for (std::int32_t y = 0; y < 696; ++y) {
      for (std::int32_t x = 0; x < 1'920; ++x) land.row(x, y, 1)[0] = static_cast<std::uint8_t>(1 + (x / 64 + y / 58) % 200);
    }
    EXPECT_TRUE(display.set_landscape(1'920, 696));
  }
  // Returns the tiles with at least one non-zero byte, in rising order; an index is row * 30 +
  // column. Tiles stay in the list once filled, so the expected lists grow from one update to the
  // next.
  std::vector<std::size_t> touched() const {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < display.tiles()->size(); ++i) {
      const auto& b = (*display.tiles())[i].bytes;
      if (std::any_of(b.begin(), b.end(), [](std::uint8_t v) { return v != 0; })) out.push_back(i);
    }
    return out;
  }
  IndexedSurface land;
};

TEST(Landscape, UpdatesRefreshOnlyTheTilesTheyTouch) {
  LandScene s;
  EXPECT_TRUE(Scene().display.update_landscape({0, 0, 10, 10}, s.land.view()));  // no tiles yet
  // The rectangle covers a few pixels of column 1, row 0, yet the tile's first and last bytes both
  // hold 1 + 1 + 0 = 2: a touched tile is refreshed whole.
  ASSERT_TRUE(s.display.update_landscape({70, 10, 80, 20}, s.land.view()));
  EXPECT_EQ(s.touched(), (std::vector<std::size_t>{1}));
  EXPECT_EQ((*s.display.tiles())[1].bytes[0], 2);
  EXPECT_EQ((*s.display.tiles())[1].bytes[64 * 57 + 63], 2);
  // Past the land: clamped to the last column and row; reversed corners count too.
  ASSERT_TRUE(s.display.update_landscape({5'000, 5'000, 1'900, 690}, s.land.view()));
  EXPECT_EQ(s.touched(), (std::vector<std::size_t>{1, 12 * 30 - 1}));
  ASSERT_TRUE(s.display.update_landscape({-50, -50, -1, -1}, s.land.view()));
  EXPECT_EQ(s.touched(), (std::vector<std::size_t>{0, 1, 12 * 30 - 1}));

  // A land picture one row short fails the bottom tiles.
  const PictureView cut{1'920, 695, 1'920, std::span(s.land.pixels()).first(1'920u * 695)};
  EXPECT_TRUE(s.display.update_landscape({0, 0, 1'919, 600}, cut));
  EXPECT_EQ(s.display.update_landscape({0, 690, 10, 695}, cut), std::unexpected(DisplayError::draw_failed));
}

TEST(Landscape, LandCommandsDrawTheRowsAboveTheLimit) {
  LandScene s;
  ASSERT_TRUE(s.display.update_landscape({0, 0, 1'919, 695}, s.land.view()));
  // Neither command draws: the first has a limit of 0 rows, the second has a last field without
  // bit 0.
  ASSERT_TRUE(s.display.run(LandCommand{0, 0, 0, 1}));
  ASSERT_TRUE(s.display.run(LandCommand{0, 0, 100, 2}));
  EXPECT_TRUE(s.raster.copies.empty());
  s.display.set_origin(-10 * kOne, 0);
  ASSERT_TRUE(s.display.run(LandCommand{0, 20 * kOne, 100, 1}));
  // A limit of 100 rows takes a full tile row of 58 and then 100 - 58 = 42 of the next. The
  // display hands over all 30 columns, even those beyond the 320 pixel raster, and leaves the
  // cutting to the copy.
  ASSERT_EQ(s.raster.copies.size(), 2u * 30);
  EXPECT_EQ(s.raster.copies[0].x, -10);
  EXPECT_EQ(s.raster.copies[0].y, 20);
  EXPECT_EQ(s.raster.copies[0].height, 58);
  EXPECT_EQ(s.raster.copies[30].y, 78);
  EXPECT_EQ(s.raster.copies[30].height, 42);
  EXPECT_TRUE(s.raster.copies[0].transparent);
  EXPECT_EQ(s.raster.at(0, 20), s.land.at(10, 0));
  EXPECT_EQ(s.raster.at(100, 119), s.land.at(110, 99));
  // Land row 99 lands on y 20 + 99 = 119, so y 120 is the first row the limit holds back.
  EXPECT_EQ(s.raster.at(100, 120), 0);
  s.raster.copies.clear();
  // Bit 20 turns transparency off. A limit far beyond the land draws its 12 tile rows and no more.
  ASSERT_TRUE(s.display.run(LandCommand{0, 0, 5'000, 1 | (1u << 20)}));
  EXPECT_EQ(s.raster.copies.size(), 12u * 30);
  EXPECT_FALSE(s.raster.copies[0].transparent);
}

TEST(Sky, StripsStartOnTheLeftAndAreFilledOnce) {
  Scene s(200, 100);
  std::vector<std::pair<std::int32_t, OwnedPicture>> pictures;
  OwnedPicture wide = solid(64, 1'100, 0);
  for (std::int32_t y = 0; y < 1'100; ++y) {
    // Each column has its own value, x + 1, so a pixel tells which sky column landed there: with
    // the sky at -10, screen x 0 shows column 10, value 11.
    for (std::int32_t x = 0; x < 64; ++x) wide.bytes[static_cast<std::size_t>(64 * y + x)] = static_cast<std::uint8_t>(x + 1);
  }
  pictures.push_back({1, std::move(wide)});
  pictures.push_back({2, solid(16, 50, 5)});
  s.images = ImageSet(std::move(pictures));
  EXPECT_EQ(s.display.run(SkyCommand{0, 0, 3}), std::unexpected(DisplayError::no_image));
  ASSERT_TRUE(s.display.run(SkyCommand{-10, 0, 1}));
  ASSERT_EQ(s.display.sky_strips().size(), 2u);
  // A strip holds at most 1,024 rows, so 1,100 rows leave 76 for the second one.
  EXPECT_EQ(s.display.sky_strips()[1].rows, 76);
  EXPECT_TRUE(s.display.sky_filled());
  ASSERT_EQ(s.raster.copies.size(), 4u);  // strip 0 only: the raster is 100 rows high
  EXPECT_EQ(s.raster.copies[0].x, -10);
  EXPECT_FALSE(s.raster.copies[0].transparent);
  EXPECT_EQ(s.raster.at(0, 0), 11);
  // The first copy starts above -64 and at most at 0, so the left edge is covered without a wasted
  // copy: 70 leaves a remainder of 6, and 6 - 64 = -58, while -70 leaves -6.
  for (const auto& [x, first] : {std::pair{70, -58}, {64, 0}, {-64, 0}, {-70, -6}}) {
    s.raster.copies.clear();
    ASSERT_TRUE(s.display.run(SkyCommand{x, 0, 1}));
    EXPECT_EQ(s.raster.copies[0].x, first) << x;
  }
  // Far down, the second strip.
  s.raster.copies.clear();
  // Strip 0 ends at -1,050 + 1,024 = -26, above the raster, so it is skipped; strip 1 starts there
  // and its 76 rows reach down to y 50.
  ASSERT_TRUE(s.display.run(SkyCommand{0, -1'050, 1}));
  ASSERT_EQ(s.raster.copies.size(), 4u);
  EXPECT_EQ(s.raster.copies[0].y, -1'050 + 1'024);
  EXPECT_EQ(s.raster.copies[0].height, 76);
  // Another picture draws the first one's strips.
  s.raster.copies.clear();
  ASSERT_TRUE(s.display.run(SkyCommand{0, 0, 2}));
  // The pixel is 1 from the first picture, not 5 from the second, though the number of rows drawn,
  // 50, follows the second picture's height.
  EXPECT_EQ(s.raster.at(0, 0), 1);
  EXPECT_EQ(s.raster.copies[0].height, 50);
}

TEST(Sky, NarrowPicturesRepeatOrLeaveTheStripsBlack) {
  Scene s(128, 20);
  std::vector<std::pair<std::int32_t, OwnedPicture>> pictures;
  OwnedPicture eight = solid(8, 30, 0);
  for (std::size_t i = 0; i < eight.bytes.size(); ++i) eight.bytes[i] = static_cast<std::uint8_t>(i + 1);
  pictures.push_back({1, std::move(eight)});
  pictures.push_back({2, solid(16, 30, 5)});
  s.images = ImageSet(std::move(pictures));
  ASSERT_TRUE(s.display.run(SkyCommand{0, 0, 1}));
  const SkyStrip& strip = s.display.sky_strips()[0];
  // Row 2 of the picture starts at byte 16, value 17, and its eight values repeat across the 64
  // columns. The 240 bytes of the picture keep each value within a byte.
  for (std::int32_t k = 0; k < 64; ++k) EXPECT_EQ(strip.bytes[static_cast<std::size_t>(64 * 2 + k)], 17 + k % 8);
  EXPECT_EQ(s.raster.at(70, 1), 8 + 6 + 1);

  Scene other(128, 20);
  std::vector<std::pair<std::int32_t, OwnedPicture>> sixteen;
  sixteen.push_back({2, solid(16, 30, 5)});
  other.images = ImageSet(std::move(sixteen));
  // The background is 9 so that the final 0 proves the black strips were really copied, zeros
  // included. A picture 16 wide isn't repeated, but the command still succeeds.
  other.raster.surface.fill(0, 0, 128, 20, 9);
  ASSERT_TRUE(other.display.run(SkyCommand{0, 0, 2}));
  EXPECT_EQ(other.raster.at(5, 5), 0);
}

TEST(Sky, AFailedFillIsTriedAgainAndAMismatchIsError9) {
  Scene s(64, 20);
  std::vector<std::pair<std::int32_t, OwnedPicture>> pictures;
  OwnedPicture short_sky = solid(64, 100, 1);
  // The bytes cover 50 of the 100 rows, so the fill fails halfway. The strips keep their layout
  // for 100 rows: the picture of 200 rows then doesn't match, while the third, with 100, fills
  // them.
  short_sky.bytes.resize(64 * 50);
  pictures.push_back({1, std::move(short_sky)});
  pictures.push_back({2, solid(64, 200, 2)});
  pictures.push_back({3, solid(64, 100, 3)});
  s.images = ImageSet(std::move(pictures));
  EXPECT_EQ(s.display.run(SkyCommand{0, 0, 1}), std::unexpected(DisplayError::draw_failed));
  EXPECT_FALSE(s.display.sky_filled());
  EXPECT_EQ(s.display.run(SkyCommand{0, 0, 2}), std::unexpected(DisplayError::sky_mismatch));
  ASSERT_TRUE(s.display.run(SkyCommand{0, 0, 3}));
  EXPECT_TRUE(s.display.sky_filled());
  EXPECT_EQ(s.raster.at(0, 0), 3);
}

}  // namespace
}  // namespace pvr::renderer
