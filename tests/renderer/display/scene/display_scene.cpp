/// @file display_scene.cpp The scripted match frame.
#include "renderer/display/scene/display_scene.h"

#include <algorithm>
#include <iterator>

namespace pvr::test {

namespace {

using namespace renderer;

// Builds a match frame from arithmetic and a fixed-seed generator, so equal options give an equal
// frame without reading an asset. make_display_scene fills a DisplayScene with sprites, pictures,
// blend tables, land and a draw list; prepare_display hands the tables, clip and land pixels to a
// display; run_scene turns the list into commands and runs them one by one. A display has to be
// prepared before the run. Positions are 16.16 fixed point, with kOne as one pixel.
constexpr std::int32_t kOne = 65'536;
constexpr std::int32_t kSky = 1;
constexpr std::int32_t kCrate = 2;
constexpr std::int32_t kBadge = 3;

/// A small deterministic generator for the scene's layout.
struct SceneRandom {
  // Every draw advances this one state, so adding, removing or reordering a call moves whatever is
  // placed after it and changes the frame.
  std::uint32_t state = 12'345;
  // Gives 0 to n - 1; n must be above 0, as it divides. The shift drops the low eight bits, which
  // repeat with short periods in a generator that wraps at a power of two.
  std::int32_t below(std::int32_t n) {
    state = state * 1'103'515'245u + 12'345u;
    return static_cast<std::int32_t>((state >> 8) % static_cast<std::uint32_t>(n));
  }
};

/// A static sprite of frames frames, each a w x h box inset by one pixel in
/// a (w + 2) x (h + 2) cell: a ring of one colour around a diagonal pattern
/// that shifts from frame to frame.
std::shared_ptr<const StaticSprite> pattern_sprite(std::uint16_t frames, std::int16_t w, std::int16_t h,
                                                   std::uint8_t base) {
  auto sprite = std::make_shared<StaticSprite>();
  sprite->file.width = static_cast<std::uint16_t>(w + 2);
  sprite->file.height = static_cast<std::uint16_t>(h + 2);
  sprite->file.frame_count = frames;
  for (std::uint16_t f = 0; f < frames; ++f) {
    // The far corner is one past the last pixel: a 12 x 10 picture covers columns 1 to 12 and rows
    // 1 to 10 of its 14 x 12 cell.
    sprite->file.frames.push_back({0, 1, 1, static_cast<std::int16_t>(w + 1), static_cast<std::int16_t>(h + 1)});
    SpritePicture picture{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), {}};
    for (std::int16_t y = 0; y < h; ++y) {
      for (std::int16_t x = 0; x < w; ++x) {
        const bool ring = x == 0 || y == 0 || x == w - 1 || y == h - 1;
        const bool hole = ((x + y + f) % 5) == 0;
        // The ring is tested first, so holes never break the outline. With base 200 the ring is
        // 200, holes are 0 and the rest is 201 to 204; pixel (1, 1) is a hole in frame 3, where 1
        // + 1 + 3 is 5.
        picture.bytes.push_back(ring ? base : hole ? 0 : static_cast<std::uint8_t>(base + 1 + (x + f) % 4));
      }
    }
    sprite->frames.push_back(std::move(picture));
  }
  return sprite;
}

// Two frames of horizontal stripes in base to base + 2, which move by one row between frames.
// There is no ring here, so the diagonal holes reach the picture's edges; the cell has a spare row
// above and below but none at the sides.
std::shared_ptr<const assets::DeviceSprite> stripe_sprite(std::int16_t w, std::int16_t h, std::uint8_t base) {
  auto sprite = std::make_shared<assets::DeviceSprite>();
  sprite->cell_width = w;
  sprite->cell_height = static_cast<std::int16_t>(h + 2);
  sprite->frame_count = 2;
  sprite->flags = 1;
  for (std::int16_t f = 0; f < 2; ++f) {
    assets::DeviceSpriteFrame frame{0, 1, w, static_cast<std::int16_t>(h + 1), {}};
    for (std::int16_t y = 0; y < h; ++y) {
      for (std::int16_t x = 0; x < w; ++x) {
        frame.bytes.push_back((x + y + f * 3) % 7 == 0 ? 0 : static_cast<std::uint8_t>(base + (y + f) % 3));
      }
    }
    sprite->frames.push_back(std::move(frame));
  }
  return sprite;
}

// Calls pixel(x, y) row by row and packs the rows without gaps, so pixel (x, y) is byte y * w + x.
OwnedPicture picture_of(std::int32_t w, std::int32_t h, auto pixel) {
  OwnedPicture p{w, h, w, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h))};
  for (std::int32_t y = 0; y < h; ++y) {
    for (std::int32_t x = 0; x < w; ++x) p.bytes[static_cast<std::size_t>(y * w + x)] = pixel(x, y);
  }
  return p;
}

}  // namespace

// The screen's width and height must be at least 1: the dots are placed through below() whatever
// the other options say.
std::unique_ptr<DisplayScene> make_display_scene(const SceneOptions& options) {
  auto scene = std::make_unique<DisplayScene>();
  scene->options = options;
  SceneRandom random;

  // Colours: 1..63 greys, 64..127 greens (land), 128..191 blues (sky), 192..254 warm.
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<std::uint8_t>((i % 64) * 4);
    if (i < 64) scene->palette[static_cast<std::size_t>(i)] = {v, v, v};
    else if (i < 128) scene->palette[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(v / 3), v, static_cast<std::uint8_t>(v / 4)};
    else if (i < 192) scene->palette[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(v / 2), static_cast<std::uint8_t>(v / 2 + 60), 255};
    else scene->palette[static_cast<std::size_t>(i)] = {255, v, static_cast<std::uint8_t>(v / 3)};
  }
  scene->palette[0] = {0, 0, 0};

  (void)scene->sprites.store(5, pattern_sprite(4, 12, 10, 200));
  (void)scene->sprites.store(6, stripe_sprite(24, 6, 210));
  (void)scene->sprites.store(7, pattern_sprite(1, 7, 15, 220));
  (void)scene->sprites.store(8, pattern_sprite(2, 40, 40, 230));

  const std::int32_t sky_rows = options.land_height + 220;
  std::vector<std::pair<std::int32_t, OwnedPicture>> pictures;
  pictures.push_back({kSky, picture_of(64, sky_rows, [&](std::int32_t x, std::int32_t y) {
                        // Stays inside the palette's blues: with 400 rows the last one gives 128 +
                        // 399 * 60 / 400 = 187, and the speckle adds at most 1.
                        return static_cast<std::uint8_t>(128 + (y * 60) / sky_rows + ((x + y) % 3 == 0 ? 1 : 0));
                      })});
  pictures.push_back({kCrate, picture_of(16, 12, [](std::int32_t x, std::int32_t y) {
                        // A solid border of 40 around a checkerboard of 50 and 0: (1, 1) gives 50
                        // and (2, 1) gives 0.
                        return static_cast<std::uint8_t>((x == 0 || y == 0 || x == 15 || y == 11) ? 40 : (x ^ y) & 1 ? 0 : 50);
                      })});
  pictures.push_back({kBadge, picture_of(9, 9, [](std::int32_t x, std::int32_t y) {
                        return static_cast<std::uint8_t>(240 + (x + y) % 6);
                      })});
  scene->images = ImageSet(std::move(pictures));

  scene->table_1 = std::make_unique<ColourTable>();
  scene->table_2 = std::make_unique<ColourTable>();
  // The high byte of the index is the row and the low byte the column; column 0 gives the row back
  // unchanged. For row 200 and column 100 the first table holds their average, 150, and the second
  // 1 + 900 % 63 = 19, always one of the greys 1 to 63.
  for (std::size_t i = 0; i < 65'536; ++i) {
    const std::size_t row = i >> 8;
    const std::size_t col = i & 0xFF;
    (*scene->table_1)[i] = static_cast<std::uint8_t>(col == 0 ? row : (row + col) / 2);
    (*scene->table_2)[i] = static_cast<std::uint8_t>(col == 0 ? row : 1 + (col * 7 + row) % 63);
  }
  scene->tint = 150;

  // Hills with a few holes, colour by depth below the surface.
  scene->land = IndexedSurface(options.land_width, options.land_height);
  for (std::int32_t x = 0; x < options.land_width; ++x) {
    // A triangle wave that lifts and lowers the surface by 0 to 40 rows: x = 10 gives 70 / 2 = 35,
    // x = 15 gives (160 - 105) / 2 = 27.
    const std::int32_t wave = (x * 7) % 160;
    const std::int32_t top = options.land_height / 3 + (wave < 80 ? wave : 160 - wave) / 2;
    for (std::int32_t y = top; y < options.land_height; ++y) {
      const std::int32_t dx = (x % 90) - 45;
      const std::int32_t dy = y - (options.land_height * 2) / 3;
      // Leaves a round hole, 12 pixels in radius, unpainted in the middle of each 90 columns, two
      // thirds of the way down.
      if (dx * dx + dy * dy < 150) continue;
      // The cap of 63 keeps deep pixels at 127, the last green, instead of running on into the
      // blues.
      scene->land.row(x, y, 1)[0] = static_cast<std::uint8_t>(64 + std::min(63, (y - top) / 2 + (x % 5)));
    }
  }

  DrawList& list = scene->list;
  const std::int32_t w = options.screen_width;
  const std::int32_t h = options.screen_height;
  // With the camera at 0, world and screen requests share the same coordinates at depth 0.
  scene->view = {0, 0, 0, 0};
  list.push(SkyRequest{0, kSky, false});
  // Puts the land's last row on the screen's last row: 200 - 180 starts it at row 20.
  list.push(LandRequest{0, (h - options.land_height) * kOne, options.land_height - 10});
  // Layer 0x10'0000 is 16.0. Larger layers are drawn first, so the fill comes after the sky and
  // land and before the line strips and sprites.
  list.push(FillRequest{0x10'0000, 30, 4 * kOne, 4 * kOne, 60 * kOne, 20 * kOne, 0});

  // Sprites of every flag the display knows, spread over the screen.
  const std::uint32_t flag_sets[] = {
      0, sprite_mirrored_x, sprite_mirrored_y, sprite_table_1, sprite_table_2, sprite_tinted,
      sprite_checkered_0, sprite_checkered_1, sprite_turning, sprite_time_reversed | sprite_time_folded,
      sprite_mirrored_x | sprite_turning, sprite_tinted | sprite_table_1,
  };
  for (std::int32_t i = 0; i < options.sprites; ++i) {
    const std::uint32_t id = i % 9 == 4 ? 6 : i % 9 == 7 ? 8 : (i % 2 == 0 ? 5 : 7);
    // The device sprite goes without flags here. The default 24 sprites run through the table
    // twice, so a set passed over once still turns up: entry 4 is skipped at i = 4 and used at i =
    // 16.
    const std::uint32_t flags = id == 6 ? 0 : flag_sets[static_cast<std::size_t>(i) % std::size(flag_sets)];
    const std::int32_t x = random.below(w) * kOne;
    const std::int32_t y = random.below(h) * kOne;
    const std::int32_t time = random.below(65'536);
    if (i % 3 == 0) {
      list.push(ScreenSpriteRequest{(i % 5) * kOne, x, y, id | flags, time});
    } else {
      list.push(WorldSpriteRequest{(i % 7) * kOne, x, y, id | flags, time});
    }
  }
  list.push(ScreenSpriteRequest{2 * kOne, 0, (h - 30) * kOne, 6 | sprite_tiled, 1'000});
  list.push(ScreenSpriteRequest{2 * kOne, 0, 20 * kOne, 7 | sprite_tiled, 0});

  // Pictures: plain, opaque, through each table and checkered.
  const std::uint32_t picture_flags[] = {0, picture_opaque, picture_table_1, picture_table_2, picture_checkered_0,
                                         picture_checkered_1};
  for (std::int32_t i = 0; i < 6; ++i) {
    list.push(ScreenPictureRequest{kOne, (30 + 45 * i) * kOne, 40 * kOne, kCrate, 0, 16, 12, picture_flags[i]});
    list.push(WorldPictureRequest{kOne, (30 + 45 * i) * kOne, 60 * kOne, kBadge, 9, 9, picture_flags[i]});
  }

  // Line strips and outlined strips, up to four segments each.
  for (std::int32_t done = 0, k = 0; done < options.lines; ++k) {
    // A strip of n segments needs n + 1 points; six lines make one strip of four and one of two.
    const std::int32_t n = std::min(4, options.lines - done);
    std::vector<DrawPoint> points;
    // Rope-like strips: each point within 32 pixels of the one before.
    std::int32_t x = random.below(w);
    std::int32_t y = random.below(h);
    for (std::int32_t p = 0; p <= n; ++p) {
      points.push_back({x * kOne, y * kOne, 0});
      // Each step is -32 to 32. The step after the last point is drawn too and, though no point
      // uses it, it moves the generator on for what follows.
      x += random.below(65) - 32;
      y += random.below(65) - 32;
    }
    if (k % 2 == 0) {
      list.push(LineStripRequest{static_cast<std::uint32_t>(20 + k % 40), std::move(points)});
    } else {
      list.push(OutlinedStripRequest{250, 2, std::move(points)});
    }
    done += n;
  }
  for (std::int32_t i = 0; i < 8; ++i) {
    // Braces evaluate their values from left to right, so x is drawn before y with any compiler.
    list.push(DotRequest{0, 253, 1, random.below(w) * kOne, random.below(h) * kOne});
  }
  // Ends at the request count or when push refuses a dot, whichever comes first. With fill_list
  // off the test stops early and draws no random numbers.
  while (options.fill_list && list.requests().size() < kDrawListCapacity &&
         list.push(DotRequest{0, 252, 1, random.below(w) * kOne, random.below(h) * kOne})) {
  }
  return scene;
}

void prepare_display(Display& display, const DisplayScene& scene) {
  display.set_blend_tables(*scene.table_1, *scene.table_2, scene.tint);
  display.set_origin(0, 0);
  display.set_clip(0, 0, scene.options.screen_width * kOne, scene.options.screen_height * kOne);
  display.set_phase(1);
  (void)display.set_landscape(scene.land.width(), scene.land.height());
  (void)display.update_landscape({0, 0, scene.land.width(), scene.land.height()}, scene.land.view());
}

FrameRun run_scene(Display& display, const DisplayScene& scene) {
  FrameRun run;
  const auto commands = make_commands(scene.list, scene.view, nullptr, nullptr);
  // A list that yields no commands counts as one failure with 0 commands, which tells it apart
  // from commands that failed while running.
  if (!commands) {
    run.failures = 1;
    run.first_failure = commands.error();
    return run;
  }
  run.commands = commands->size();
  for (const DrawCommand& c : *commands) {
    if (auto r = display.run(c); !r) {
      // Later commands still run after a failure; only the first error is kept, while the count
      // covers them all.
      if (run.failures++ == 0) run.first_failure = r.error();
    }
  }
  return run;
}

}  // namespace pvr::test
