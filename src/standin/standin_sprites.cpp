/// @file standin_sprites.cpp Drawing the stand-in sprites. Every sprite is
/// picked by its file name's subject (a worm's pose and what it holds, a
/// projectile, an effect) and drawn frame by frame with a dark edge; frames
/// are cut to what they hold and packed.
#include "standin/standin_sprites.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "standin/canvas.h"
#include "standin/lz_writer.h"
#include "standin/names.h"
#include "standin/spr_writer.h"

namespace pvr::standin {
namespace {

using assets::Rgb;
constexpr double kPi = std::numbers::pi;

bool starts(std::string_view name, std::string_view part) { return name.starts_with(part); }

/// A sprite's frames and how they play.
struct Drawn {
  // Must hold at least one frame before it reaches sprite_bytes, which reads the first one for the
  // sprite's size. The frames are expected to share that size.
  std::vector<Canvas> frames;
  std::uint16_t animation_flags = 1;  // loops
};

/// The sprite file: its frames cut to what they hold and, unless `plain`
/// (the device sprites, which are read unpacked), packed in one block.
utils::Bytes sprite_bytes(const Drawn& drawn, const std::vector<Rgb>& colours, bool plain = false,
                          std::uint32_t rate = 0x10000) {
  SprFixture sprite;
  // The flag and the form of the data have to agree: 0x4000 goes with the packed block written
  // below, 0 with raw bytes in pixel_data.
  sprite.flags = plain ? 0 : 0x4000;
  sprite.colours = colours;
  // The rate counts in units of 0x10000, so the default is rate 1 and the 0x20000 that
  // debris_sprite passes is rate 2.
  sprite.sprite_value = rate;
  sprite.animation_flags = drawn.animation_flags;
  // The full canvas size is kept even though the pixels are cut. Each frame's box says where the
  // cut part sits inside it, so cutting doesn't move the picture.
  sprite.width = static_cast<std::uint16_t>(drawn.frames.front().width());
  sprite.height = static_cast<std::uint16_t>(drawn.frames.front().height());
  // Every frame is cut to the box that holds all of them, so that a frame
  // packs as copies of the one before it.
  std::array<int, 4> box{sprite.width, sprite.height, 0, 0};
  // The box starts inside out, with its left edge at the full width and its right edge at 0, so
  // the first frame's bounds replace it. Bounds of {4, 5, 20, 18} and {2, 6, 19, 22} join to {2,
  // 5, 20, 22}.
  for (const Canvas& frame : drawn.frames) {
    const auto b = frame.bounds();
    box = {std::min(box[0], b[0]), std::min(box[1], b[1]), std::max(box[2], b[2]), std::max(box[3], b[3])};
  }
  // The right and bottom edges lie one past the last pixel, as the loops below stop before them.
  const auto [x0, y0, x1, y1] = box;
  std::vector<std::uint8_t> values;
  for (const Canvas& frame : drawn.frames) {
    // The offset is read before this frame's pixels are added, so it marks where they start. With
    // a box of 18 by 17 a frame takes 306 bytes, and the third one starts at 612.
    sprite.frames.push_back({static_cast<std::uint32_t>(values.size()), static_cast<std::int16_t>(x0),
                             static_cast<std::int16_t>(y0), static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1)});
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) values.push_back(frame.at(x, y));
  }
  // The packer is offered three distances back: the pixel to the left, the one above, and the same
  // pixel in the frame before. The last two work because the frames share one box and are stored
  // row by row without gaps.
  const std::size_t row = static_cast<std::size_t>(x1 - x0), frame_size = row * static_cast<std::size_t>(y1 - y0);
  if (plain) {
    // Raw data is then filled up with zeros to a multiple of 4 bytes and never less than 4: 5
    // bytes become 8, and none at all become 4.
    for (const std::uint8_t v : values) sprite.pixel_data.push_back(std::byte{v});
    while (sprite.pixel_data.size() < 4 || sprite.pixel_data.size() % 4 != 0) sprite.pixel_data.push_back(std::byte{0});
  } else {
    const std::size_t distances[] = {1, row, frame_size};
    // The unpacked size is stored beside the packed bytes. It covers the frames together, since
    // they form one block.
    sprite.blocks.push_back({lz_pack_from(values, distances), static_cast<std::uint32_t>(values.size())});
  }
  return write_spr(sprite);
}

/// Frames 0..n-1 of a drawing of (canvas, frame, n).
template <class Draw>
Drawn frames_of(int size_x, int size_y, int n, Draw draw, std::uint16_t flags = 1) {
  // Runs `draw` on a new, empty canvas for each frame, so nothing is left over from the frame
  // before. `n` is passed along so that a drawing can work out its phase. An `n` of 0 would give
  // no frames, which sprite_bytes can't take.
  Drawn drawn;
  drawn.animation_flags = flags;
  for (int k = 0; k < n; ++k) {
    Canvas canvas(size_x, size_y);
    draw(canvas, k, n);
    // The edge comes last because it has to follow the finished shape. Drawn earlier, it would
    // miss whatever was added after it.
    canvas.outline(kEdgeInk);
    drawn.frames.push_back(std::move(canvas));
  }
  return drawn;
}

// --- worms -----------------------------------------------------------------

/// What a worm holds, from its sprite's name.
enum class Held { nothing, tube, gun, bow, axe, flamer, ball, bottle, stick, bat, finger, radio, drill, animal, flag, mine, fist, ice, rope, parachute };

// One row of the table below: a piece of a sprite name, and the thing and colour it stands for.
struct HeldKind {
  std::string_view part;
  Held held;
  Ink ink;
};

// worm_sprite searches this from the top and stops at the first part found in the name, so order
// matters. "mini" has to stay above "min": the other way round, a name with "mini" would hold a
// mine instead of a gun.
constexpr HeldKind kHeld[] = {
    {"baz", Held::tube, kGreenDark},  {"bz", Held::tube, kGreenDark},   {"uzi", Held::gun, kGreyDark},
    {"mini", Held::gun, kGreyDark},   {"mgn", Held::gun, kGreyDark},    {"shot", Held::gun, kBrown},
    {"shg", Held::gun, kBrown},       {"handg", Held::gun, kGrey},      {"hgn", Held::gun, kGrey},
    {"bow", Held::bow, kBrown},       {"axe", Held::axe, kGreyLight},   {"flm", Held::flamer, kOrange},
    {"thrgrn", Held::ball, kGreen},   {"grn", Held::ball, kGreen},      {"thrcls", Held::ball, kRed},
    {"cls", Held::ball, kRed},        {"thrban", Held::ball, kYellow},  {"ban", Held::ball, kYellow},
    {"thrpbm", Held::bottle, kOrange}, {"pbm", Held::bottle, kOrange},  {"thrhgr", Held::ball, kPale},
    {"hgr", Held::ball, kPale},       {"throw", Held::ball, kGreen},    {"thrbak", Held::ball, kGreen},
    {"dyn", Held::stick, kRed},       {"bsb", Held::bat, kBrownLight},  {"bat", Held::bat, kBrownLight},
    {"prd", Held::finger, kPink},     {"prod", Held::finger, kPink},    {"air", Held::radio, kGreyDark},
    {"tel", Held::radio, kPurple},    {"drl", Held::drill, kGrey},      {"drill", Held::drill, kGrey},
    {"cow", Held::animal, kBrownLight}, {"shp", Held::animal, kWhite},  {"wmn", Held::animal, kPurple},
    {"mol", Held::animal, kBrown},    {"skn", Held::animal, kGreyDark}, {"vas", Held::bottle, kCyan},
    {"sur", Held::flag, kWhite},      {"min", Held::mine, kGreyDark},   {"fir", Held::fist, kOrange},
    {"pnc", Held::fist, kPink},       {"fist", Held::fist, kPink},      {"kam", Held::stick, kRed},
    {"ice", Held::ice, kCyan},        {"bnd", Held::rope, kBrown},      {"batrope", Held::rope, kBrown},
    {"para", Held::parachute, kWhite}, {"jet", Held::radio, kRed},      {"utl", Held::radio, kBlue},
    {"sel", Held::radio, kBlue},      {"skp", Held::flag, kYellow},     {"svr", Held::flag, kRed},
    {"svb", Held::flag, kBlue},       {"svg", Held::flag, kGreen},      {"svy", Held::flag, kYellow},
    {"svp", Held::flag, kPurple},     {"svc", Held::flag, kCyan},
};

/// Is the name one of a worm's sprites?
bool is_worm(std::string_view name) {
  // These start with "w" but are drawn by thing_sprite, as an animal, a crate, a puff and a hit
  // mark.
  if (name == "woman" || starts(name, "wcrate") || name == "wexhaust" || starts(name, "wormhit")) return false;
  // The name must not be empty, since its first character is read.
  return name[0] == 'w' || name == "wdrown" || name == "wfdrown";
}

// The defaults give an upright worm with open eyes and empty hands. worm_sprite fills one from the
// name, and for each frame a copy of it is changed and handed to draw_worm.
struct Pose {
  double tilt = 0;      // radians, the slope the worm stands on
  double bob = 0;       // pixels up
  // Scales the heights of the body parts and their distances from the worm's centre, but not the
  // widths.
  double squash = 1;    // height scale
  // Added to the tilt in draw_worm, so a worm on a slope can spin too.
  double spin = 0;      // radians, the whole worm turned
  Held held = Held::nothing;
  Ink held_ink = kGreyDark;
  double aim = -1;      // radians above the horizontal for a held thing, -1 for none
  // At 0 the points measured along the pointing direction fall together on the hand, and at 1 the
  // thing is fully out. The flag takes no notice of it.
  double reach = 1;     // how far out the held thing is (0..1)
  bool eyes_shut = false;
  double sink = 0;      // pixels under the water line (drowning)
};

/// Turns a point about the centre.
std::pair<double, double> turned(double x, double y, double cx, double cy, double a) {
  // As y grows downward, a positive angle turns clockwise on the screen. A point 10 pixels left of
  // the centre, turned by 0.35, ends about 3.4 pixels higher.
  const double c = std::cos(a), s = std::sin(a);
  return {cx + (x - cx) * c - (y - cy) * s, cy + (x - cx) * s + (y - cy) * c};
}

void draw_held(Canvas& c, double hx, double hy, const Pose& pose) {
  // The worm faces left: a held thing points left, raised by the aim.
  const double a = pose.aim < 0 ? 0.25 : pose.aim;
  // Both are negative because left is a smaller x and up is a smaller y.
  const double dx = -std::cos(a), dy = -std::sin(a);
  const double r = pose.reach;
  // The point `along` pixels from the hand in the pointing direction, shortened by the reach. With
  // an angle of 0.25 and full reach, at(16) lies about 15.5 pixels left of the hand and 4 above
  // it. Half the reach halves both.
  const auto at = [&](double along) { return std::pair{hx + dx * along * r, hy + dy * along * r}; };
  // There is no default case, so a compiler that checks enum switches can report a new Held value
  // that has no drawing here.
  switch (pose.held) {
    case Held::nothing:
      return;
    case Held::tube: {
      const auto [x1, y1] = at(16);
      // A negative distance lies behind the hand, so the tube rests across it instead of starting
      // there.
      const auto [x0, y0] = at(-5);
      c.line(x0, y0, x1, y1, 5, pose.held_ink);
      // The muzzle is a short, thicker piece at the front end, one pixel on along the same
      // direction.
      c.line(x1, y1, x1 + dx, y1 + dy, 6, kGreyDark);
      return;
    }
    case Held::gun: {
      const auto [x1, y1] = at(13);
      c.line(hx, hy, x1, y1, 3, pose.held_ink);
      c.line(hx, hy, hx + 1, hy + 4, 3, kGreyDark);
      return;
    }
    case Held::bow: {
      const auto [x1, y1] = at(8);
      c.ring(x1, y1, 6, 7.5, pose.held_ink);
      // The string stays upright whatever the angle. Only the bow's place follows the pointing
      // direction.
      c.line(x1 + 3, y1 - 6, x1 + 3, y1 + 6, 1, kGreyLight);
      return;
    }
    case Held::axe: {
      const auto [x1, y1] = at(12);
      c.line(hx, hy, x1, y1, 2, kBrown);
      c.ellipse(x1, y1, 3.5, 5, pose.held_ink);
      return;
    }
    case Held::flamer: {
      const auto [x1, y1] = at(14);
      c.line(hx, hy, x1, y1, 4, kGreyDark);
      c.ellipse(hx + 2, hy + 1, 3, 4, pose.held_ink);
      return;
    }
    case Held::ball: {
      const auto [x1, y1] = at(7);
      c.ellipse(x1, y1 - 2, 3.5, 3.5, pose.held_ink);
      // The ball's top is at y1 - 5.5, so this dot sits on it like a pin.
      c.set(static_cast<int>(x1), static_cast<int>(y1 - 6), kGreyDark);
      return;
    }
    case Held::bottle: {
      const auto [x1, y1] = at(7);
      c.ellipse(x1, y1, 3, 4, pose.held_ink);
      c.line(x1, y1 - 4, x1, y1 - 7, 2, kWhite);
      return;
    }
    case Held::stick: {
      const auto [x1, y1] = at(7);
      c.rect(static_cast<int>(x1) - 2, static_cast<int>(y1) - 6, static_cast<int>(x1) + 2, static_cast<int>(y1) + 3, pose.held_ink);
      // The fuse starts at the top edge of the stick.
      c.line(x1, y1 - 6, x1 - 2, y1 - 9, 1, kYellow);
      return;
    }
    case Held::bat: {
      const auto [x1, y1] = at(14);
      c.line(hx, hy, x1, y1, 3, pose.held_ink);
      return;
    }
    case Held::finger:
    case Held::fist: {
      const auto [x1, y1] = at(6);
      c.ellipse(x1, y1, 3, 3, pose.held_ink);
      return;
    }
    case Held::radio: {
      const auto [x1, y1] = at(6);
      c.rect(static_cast<int>(x1) - 3, static_cast<int>(y1) - 3, static_cast<int>(x1) + 3, static_cast<int>(y1) + 4, pose.held_ink);
      c.line(x1 + 2, y1 - 3, x1 + 3, y1 - 9, 1, kGreyDark);
      return;
    }
    case Held::drill: {
      const auto [x1, y1] = at(6);
      c.rect(static_cast<int>(x1) - 4, static_cast<int>(y1) - 4, static_cast<int>(x1) + 4, static_cast<int>(y1) + 2, kYellow);
      // The bit points straight down whatever the angle. Only the drill's place depends on it.
      c.line(x1, y1 + 2, x1, y1 + 10, 2, pose.held_ink);
      return;
    }
    case Held::animal: {
      const auto [x1, y1] = at(8);
      c.ellipse(x1, y1 - 1, 5, 3.5, pose.held_ink);
      c.ellipse(x1 - 5, y1 - 3, 2, 2, kGreyDark);
      return;
    }
    case Held::flag: {
      // The pole is planted in the hand and stands upright, so neither the angle nor the reach
      // changes a flag.
      c.line(hx, hy, hx, hy - 16, 1, kBrown);
      c.rect(static_cast<int>(hx) - 9, static_cast<int>(hy) - 16, static_cast<int>(hx), static_cast<int>(hy) - 10, pose.held_ink);
      return;
    }
    case Held::mine: {
      const auto [x1, y1] = at(7);
      c.ellipse(x1, y1, 4, 2.5, pose.held_ink);
      c.set(static_cast<int>(x1), static_cast<int>(y1) - 2, kRed);
      return;
    }
    // draw_worm draws these itself, because they belong behind the body and this function runs
    // after the body is in place.
    case Held::ice:
    case Held::rope:
    case Held::parachute:
      return;
  }
}

/// A worm: a round body with a head, eyes looking left, on the box's centre.
void draw_worm(Canvas& c, const Pose& pose) {
  // The centre lies 2 pixels below the middle of the box. In a box of 60 that is (30, 32) before
  // bobbing raises it or sinking lowers it.
  const double cx = c.width() / 2.0, cy = c.height() / 2.0 + 2 - pose.bob + pose.sink;
  // The body is built on a canvas of its own, so that what belongs behind it can be put on `c`
  // first.
  Canvas body(c.width(), c.height());
  const double spin = pose.spin + pose.tilt;
  // Places a part by turning its centre with the whole worm. Most parts are near enough to round
  // that only their place has to turn.
  const auto p = [&](double x, double y) { return turned(x, y, cx, cy, spin); };
  // The body: a tail, a belly and a head, from the ground up.
  const auto [tx, ty] = p(cx + 5, cy + 7 * pose.squash);
  body.ellipse(tx, ty, 5, 3, kPinkDark);
  const auto [bx, by] = p(cx, cy + 2 * pose.squash);
  // The belly is the longest part, so its shape is turned as well as its centre.
  body.turned_ellipse(bx, by, 6.5, 7.5 * pose.squash, spin, kPink);
  const auto [hx, hy] = p(cx - 1, cy - 7 * pose.squash);
  // The head never gets flatter than 0.6 of its height. At the end of the dying sprite the squash
  // is 0.43, yet the head keeps a half height of 3.6 instead of about 2.6.
  body.ellipse(hx, hy, 6, 6 * std::max(pose.squash, 0.6), kPink);
  body.ellipse(bx + 1, by + 2, 2.5, 3.5 * pose.squash, kPale);
  // Eyes: white with dark pupils, toward the facing side.
  for (const double side : {-4.0, 0.0}) {
    const auto [ex, ey] = p(cx - 2 + side, cy - 9 * pose.squash);
    if (pose.eyes_shut) {
      body.line(ex - 1.5, ey, ex + 1.5, ey, 1, kEdgeInk);
    } else {
      body.ellipse(ex, ey, 2.2, 2.6, kWhite);
      body.ellipse(ex - 0.8, ey + 0.3, 1.0, 1.2, kEdgeInk);
    }
  }
  // Ice, parachute and rope go on the canvas before the body, so the worm appears in front of
  // them.
  if (pose.held == Held::ice) {
    c.rect(static_cast<int>(cx) - 10, static_cast<int>(cy) - 15, static_cast<int>(cx) + 10, static_cast<int>(cy) + 12, kSkyBlue);
  }
  if (pose.held == Held::parachute) {
    c.ellipse(cx, cy - 22, 13, 6, kWhite);
    // Clears the lower half of the ellipse, which spans cy - 28 to cy - 16, and leaves a dome. It
    // also has to come before the two cords, or it would wipe out their upper ends.
    c.rect(static_cast<int>(cx) - 14, static_cast<int>(cy) - 22, static_cast<int>(cx) + 14, static_cast<int>(cy) - 15, kEmpty);
    c.line(cx - 12, cy - 21, cx - 3, cy - 8, 1, kGreyDark);
    c.line(cx + 12, cy - 21, cx + 3, cy - 8, 1, kGreyDark);
  }
  // The rope runs to the top row of the box, so it seems to go on above the sprite.
  if (pose.held == Held::rope) c.line(cx, cy - 10, cx + 4, 0, 1, kBrown);
  c.draw(body, 0, 0);
  // The hand turns with the body, and the held thing is drawn last so that it lies over the worm.
  const auto [gx, gy] = p(cx - 4, cy + 1);
  draw_held(c, gx, gy, pose);
}

/// The worm sprites: the pose from the name, the frames from the pose.
Drawn worm_sprite(std::string_view name) {
  // Holds what the name settles for the whole sprite: the slope and the held thing. After that the
  // first branch that fits the name picks the movement, and its drawing changes a copy of this for
  // each frame.
  Pose base;
  // A name ending in "u" or "d" (after its root) is the pose on a slope.
  const std::string_view root = name;
  // 0.35 radians is about 20 degrees. A "u" raises the left side, the one the worm faces, and a
  // "d" lowers it. Names of four letters or fewer stay level, as do those with "brth".
  if (root.size() > 4 && (root.back() == 'u' || root.back() == 'd') && !has(root, "brth") && root != "wfdrown" &&
      root != "wdrown" && root != "wsurndr" && root != "wsvrd" && root != "wpncbak") {
    base.tilt = root.back() == 'u' ? 0.35 : -0.35;
  }
  for (const HeldKind& kind : kHeld) {
    // The leading "w" is left out of the search, so that it can't become part of a match such as
    // "wmn".
    if (has(name.substr(1), kind.part)) {
      base.held = kind.held;
      base.held_ink = kind.ink;
      break;
    }
  }
  const bool link = has(name, "lnk") || has(name, "lk");
  // If a name fits both kinds, putting back wins: the frames below look at `back` alone to choose
  // the direction.
  const bool back = has(name, "bak") || has(name, "bk2");
  // Worm sprites share one box size, so the worm keeps its place when one sprite follows another.
  constexpr int kBox = 60;
  // This test has to come before the one for `link`, because "wwalk" itself contains "lk".
  if (starts(name, "wwalk")) {
    return frames_of(kBox, kBox, 15, [base](Canvas& c, int k, int n) {
      Pose pose = base;
      // The 15 frames divide one full wave and stop a step short of its end, so the last leads
      // back into the first. Height and bob are a quarter wave apart: frame 0 is tallest, at 1.08,
      // with no bob.
      pose.bob = 1.5 * std::sin(2 * kPi * k / n);
      pose.squash = 1 + 0.08 * std::cos(2 * kPi * k / n);
      draw_worm(c, pose);
    });
  }
  if (name == "wdrown" || name == "wfdrown") {
    return frames_of(kBox, kBox, 20, [base](Canvas& c, int k, int n) {
      Pose pose = base;
      // The worm goes down from 0 to 11.4 pixels over the 20 frames.
      pose.sink = 12.0 * k / n;
      // The eyes are shut for two frames out of every six: 0, 1, 6, 7 and so on.
      pose.eyes_shut = k % 6 < 2;
      draw_worm(c, pose);
      // A bubble that rises while the worm sinks, from y = 24 in the first frame to 14.5 in the
      // last.
      c.ring(c.width() / 2.0 + 6, 14 + 10.0 * (n - k) / n, 1, 2.5, kWhite);
    }, 0);
  }
  if (name == "wdie") {
    return frames_of(kBox, kBox, 20, [base](Canvas& c, int k, int n) {
      Pose pose = base;
      // Falls from 1 to 0.43 in the last frame, so the worm collapses.
      pose.squash = 1 - 0.6 * k / n;
      pose.eyes_shut = true;
      draw_worm(c, pose);
      // The puff starts at frame 11 with a radius of 4 and reaches 12 at frame 19. It is drawn
      // after the worm and so covers it.
      if (k > n / 2) c.ellipse(c.width() / 2.0, c.height() / 2.0 - 2, 3 + k - n / 2, 3 + k - n / 2, kGreyLight);
    }, 0);
  }
  if (has(name, "roll") || has(name, "backflp") || has(name, "fly") || has(name, "kami") || name == "wtwang" ||
      has(name, "twang") || has(name, "jetfl")) {
    return frames_of(kBox, kBox, 16, [base](Canvas& c, int k, int n) {
      Pose pose = base;
      pose.spin = 2 * kPi * k / n;
      // A worm holding a radio, which is also how "jet" is drawn, only sways by 0.15 radians to
      // either side instead of turning over.
      if (pose.held == Held::radio) pose.spin = 0.15 * std::sin(2 * kPi * k / n);
      draw_worm(c, pose);
    });
  }
  if (has(name, "jump") || has(name, "land") || has(name, "fall") || has(name, "slide") || has(name, "sld")) {
    return frames_of(kBox, kBox, 8, [base](Canvas& c, int k, int n) {
      Pose pose = base;
      // Stretches from 0.8 to 1.15: the eighth frame is still one step short of 1.2.
      pose.squash = 0.8 + 0.4 * k / n;
      draw_worm(c, pose);
    }, 0);
  }
  // Has to be tested before the held thing is: these names can name a weapon too, and would
  // otherwise get the aiming frames.
  if (link || back) {
    // Taking a thing out (or putting it back): it slides out of the body.
    return frames_of(kBox, kBox, 10, [base, back](Canvas& c, int k, int n) {
      Pose pose = base;
      // Dividing by n - 1 makes the ten frames reach both ends exactly, from 0 to 1 when taking
      // out and from 1 to 0 when putting back.
      pose.reach = back ? 1.0 - double(k) / (n - 1) : double(k) / (n - 1);
      draw_worm(c, pose);
    }, 0);
  }
  // A flag stays upright, and ice, rope and parachute are not drawn by draw_held, so an angle
  // would change none of them. They take the idle frames below.
  if (base.held != Held::nothing && base.held != Held::flag && base.held != Held::ice && base.held != Held::rope &&
      base.held != Held::parachute) {
    // Aiming: 32 frames from straight down to straight up.
    return frames_of(kBox, kBox, 32, [base](Canvas& c, int k, int n) {
      Pose pose = base;
      pose.aim = -kPi / 2 + kPi * k / (n - 1);
      draw_worm(c, pose);
    }, 0);
  }
  // Idle, breathing, blinking, looking, waving a flag: a gentle bob.
  return frames_of(kBox, kBox, 10, [base, name](Canvas& c, int k, int n) {
    Pose pose = base;
    pose.squash = 1 + 0.05 * std::sin(2 * kPi * k / n);
    // A blink shuts the eyes for the second half, frames 5 to 9.
    pose.eyes_shut = has(name, "blink") && k >= n / 2;
    draw_worm(c, pose);
  });
}

// --- things ----------------------------------------------------------------

/// A thing turned through the frames (a shell in flight): `shape` draws it
/// pointing right at angle a about the centre.
template <class Shape>
Drawn turning(int size, int n, Shape shape) {
  // Frame 0 points right and later frames turn clockwise. With 32 frames each step is 11.25
  // degrees, and the step from the last frame back to the first is the same size.
  return frames_of(size, size, n, [shape](Canvas& c, int k, int count) { shape(c, c.width() / 2.0, c.height() / 2.0, 2 * kPi * k / count); });
}

// The parts are placed along the direction (dx, dy) as fractions of the length. At a length of 18
// the nose lies 6.3 pixels ahead of the centre and the fins 8.1 behind it.
void shell(Canvas& c, double cx, double cy, double a, double length, double width, Ink body, Ink nose) {
  const double dx = std::cos(a), dy = std::sin(a);
  c.turned_ellipse(cx, cy, length / 2, width / 2, a, body);
  c.ellipse(cx + dx * length * 0.35, cy + dy * length * 0.35, width / 2.5, width / 2.5, nose);
  // Fins at the back.
  const double bx = cx - dx * length * 0.45, by = cy - dy * length * 0.45;
  // (-dy, dx) is the direction across the shell. At angle 0 and a width of 7 the fins form an
  // upright line, 5.6 pixels to each side.
  c.line(bx - dy * width * 0.8, by + dx * width * 0.8, bx + dy * width * 0.8, by - dx * width * 0.8, 2, kGreyDark);
}

void ball(Canvas& c, double cx, double cy, double r, Ink body, double a, Ink mark) {
  c.ellipse(cx, cy, r, r, body);
  // The mark shows the turning, which a plain disc would hide. It reaches 0.8 of the radius at
  // most and so stays inside the ball.
  c.ellipse(cx + std::cos(a) * r * 0.5, cy + std::sin(a) * r * 0.5, r * 0.3, r * 0.3, mark);
}

/// A crate: a box with a mark of its kind (a bomb, a cross, a question mark).
void crate(Canvas& c, std::string_view name, int k) {
  // Every second frame sits one pixel lower, which makes the crate wobble.
  const double cx = c.width() / 2.0, cy = c.height() / 2.0 + (k % 2);
  // The first letter decides the kind: "w" gets the bomb, "m" the cross, and any other letter the
  // question mark.
  const Ink box = name[0] == 'w' ? kBrownLight : name[0] == 'm' ? kWhite : kBlue;
  c.rect(static_cast<int>(cx) - 10, static_cast<int>(cy) - 10, static_cast<int>(cx) + 10, static_cast<int>(cy) + 10, box);
  c.rect(static_cast<int>(cx) - 10, static_cast<int>(cy) - 2, static_cast<int>(cx) + 10, static_cast<int>(cy), name[0] == 'm' ? kGreyLight : kBrown);
  if (name[0] == 'w') {
    c.ellipse(cx, cy + 1, 5, 5, kEdgeInk);
    c.line(cx + 3, cy - 4, cx + 6, cy - 8, 1.5, kOrange);
  } else if (name[0] == 'm') {
    c.rect(static_cast<int>(cx) - 2, static_cast<int>(cy) - 7, static_cast<int>(cx) + 2, static_cast<int>(cy) + 7, kRed);
    c.rect(static_cast<int>(cx) - 7, static_cast<int>(cy) - 2, static_cast<int>(cx) + 7, static_cast<int>(cy) + 2, kRed);
  } else {
    c.ring(cx, cy - 2, 2.5, 5, kYellow);
    // Painting the box colour over the ring's lower left quarter leaves the hook of the question
    // mark. The stem and the dot follow.
    c.rect(static_cast<int>(cx) - 6, static_cast<int>(cy) - 2, static_cast<int>(cx), static_cast<int>(cy) + 3, box);
    c.rect(static_cast<int>(cx) - 1, static_cast<int>(cy) + 2, static_cast<int>(cx) + 2, static_cast<int>(cy) + 4, kYellow);
    c.rect(static_cast<int>(cx) - 1, static_cast<int>(cy) + 6, static_cast<int>(cx) + 2, static_cast<int>(cy) + 8, kYellow);
  }
  if (has(name, "v")) c.ring(cx, cy, 12, 13.5, kPale);  // seen through a crate spy
}

// Letters without a case of their own get cyan.
Ink team_ink(char letter) {
  switch (letter) {
    case 'r': return kRed;
    case 'b': return kBlue;
    case 'g': return kGreen;
    case 'y': return kYellow;
    case 'p': return kPurple;
    default: return kCyan;
  }
}

/// An animal walking: a body, a head and legs, in its colour.
Drawn animal(std::string_view name) {
  // The sheep's colours, which stay when no test below fits. The tests form a chain, so the first
  // part found in the name decides.
  Ink body = kWhite, head = kGreyDark;
  if (has(name, "cow")) body = kBrownLight, head = kBrown;
  else if (has(name, "skunk")) body = kGreyDark, head = kWhite;
  else if (has(name, "mole")) body = kBrown, head = kPink;
  else if (has(name, "pigeon")) body = kGreyLight, head = kPurple;
  else if (has(name, "woman") || has(name, "sally")) body = kPurple, head = kPink;
  else if (has(name, "aqua")) body = kCyan, head = kBlueDark;
  else if (has(name, "sp")) body = kPale, head = kRed;
  else if (has(name, "truck")) body = kRed, head = kGreyDark;
  // The body, the head and the length of the legs are fractions of this size.
  const int size = has(name, "cow") ? 48 : 36;
  return frames_of(size, size, 8, [=](Canvas& c, int k, int n) {
    const double cx = c.width() / 2.0, cy = c.height() / 2.0;
    // Swings between -3 and 3. The top and foot of a leg move opposite ways, and the two legs
    // mirror each other: at step 3 the left leg runs from cx - 2 to cx - 8 and the right one from
    // cx + 2 to cx + 8.
    const double step = std::sin(2 * kPi * k / n) * 3;
    c.line(cx - 5 + step, cy + 4, cx - 5 - step, cy + size / 4.0, 2, kGreyDark);
    c.line(cx + 5 - step, cy + 4, cx + 5 + step, cy + size / 4.0, 2, kGreyDark);
    c.ellipse(cx, cy, size / 4.0, size / 6.0, body);
    c.ellipse(cx - size / 4.0, cy - size / 10.0, size / 9.0, size / 10.0, head);
    c.set(static_cast<int>(cx - size / 4.0 - 1), static_cast<int>(cy - size / 10.0 - 1), kWhite);
    if (has(name, "fal") || has(name, "brn")) c.ellipse(cx + 3, cy - size / 5.0, 4, 3, has(name, "brn") ? kFlame : kSkyBlue);
  });
}

/// Smoke, gas and exhaust: a puff growing and thinning out.
Drawn puff(std::string_view name) {
  // The tests below are not a chain: when several fit, the last one sets the colour.
  Ink ink = kGreyLight;
  if (has(name, "drk") || has(name, "kami") || has(name, "skd")) ink = kGreyDark;
  if (has(name, "gass")) ink = kOlive;
  if (has(name, "hexhaust") || has(name, "mexhaust")) ink = kOrange;
  if (has(name, "qexhaust")) ink = kYellow;
  if (name == "feather") ink = kWhite;
  int size = 24;
  for (const char* big : {"100", "75", "40", "tcloud"}) if (has(name, big)) size = 40;
  return frames_of(size, size, 10, [=](Canvas& c, int k, int n) {
    // Grows to 4 pixels less than half the size, plus 2: from 2.8 to 10 in the small box and from
    // 3.6 to 18 in the large one. That leaves 2 pixels of room for the dark edge.
    const double r = 2 + (size / 2.0 - 4) * (k + 1) / n;
    const double cx = c.width() / 2.0, cy = c.height() / 2.0;
    // A feather only tumbles, so it leaves before the growing puff is drawn.
    if (name == "feather") {
      c.turned_ellipse(cx, cy, 6, 2, 2 * kPi * k / n, kWhite);
      return;
    }
    c.ellipse(cx, cy, r, r * 0.85, ink);
    // From the middle of the run a hole opens in the puff and grows with it.
    if (k >= n / 2) c.ellipse(cx + r / 3, cy - r / 3, r / 3, r / 3, kEmpty);
  });
}

/// An explosion: a ring (circle and ellipse sprites) or a burst (the four
/// bursts differ in colour and points).
Drawn explosion(std::string_view name) {
  int reach = 25;
  // The number in the name is the width of the blast. A name with none of these keeps 25.
  for (const auto& [part, value] : {std::pair{"50", 50}, {"75", 75}, {"100", 100}, {"l100", 100}})
    if (has(name, part)) reach = value;
  if (starts(name, "circ") || starts(name, "elip")) {
    const bool flat = starts(name, "elip");
    // Leaves a margin of 4 pixels on each side. A reach of 50 gives a canvas of 58, in which the
    // radius grows from about 3.1 to 25.
    const int size = reach + 8;
    return frames_of(size, flat ? size / 2 + 4 : size, 8, [=](Canvas& c, int k, int n) {
      const double r = reach / 2.0 * (k + 1) / n;
      const double cx = c.width() / 2.0, cy = c.height() / 2.0;
      c.turned_ellipse(cx, cy, r, flat ? r / 2 : r, 0, k < n / 2 ? kPale : kWhite);
      // Clearing the inner 70 percent turns the disc into a ring.
      c.turned_ellipse(cx, cy, r * 0.7, (flat ? r / 2 : r) * 0.7, 0, kEmpty);
    }, 0);
  }
  Ink outer = kOrange, inner = kYellow;
  int points = 8;
  if (name == "exbiff") outer = kRed, points = 10;
  if (name == "expoot") outer = kYellow, inner = kPale, points = 6;
  if (name == "expow") outer = kMagenta, points = 12;
  return frames_of(64, 64, 10, [=](Canvas& c, int k, int n) {
    // The burst grows from 10 to 30 in the first five steps and then holds. Around the centre at
    // 32 that leaves 2 pixels of the 64 for the edge.
    const double r = 10 + 20.0 * std::min(k, n / 2) / (n / 2);
    std::vector<std::pair<double, double>> star;
    for (int i = 0; i < 2 * points; ++i) {
      // Even corners are the tips and odd ones the notches at 0.55 of the radius, hence twice as
      // many corners as points. The whole star turns by 0.2 radians a frame.
      const double a = kPi * i / points + 0.2 * k, d = i % 2 == 0 ? r : r * 0.55;
      star.push_back({32 + std::cos(a) * d, 32 + std::sin(a) * d});
    }
    // The last two frames turn grey, as if the burst were burning out.
    c.polygon(star, k < n - 2 ? outer : kGreyLight);
    c.ellipse(32, 32, r * 0.4, r * 0.4, inner);
  }, 0);
}

/// A flame licking upward.
Drawn flame(std::string_view name) {
  const int size = has(name, "petrol") ? 20 : 28;
  return frames_of(size, size, 8, [size](Canvas& c, int k, int n) {
    const double cx = c.width() / 2.0, cy = c.height() / 2.0 + 3;
    // Only the tip sways, by up to 2 pixels. The two corners at the base stay put.
    const double sway = 2 * std::sin(2 * kPi * k / n);
    const std::pair<double, double> tongue[] = {{cx - size / 4.0, cy + size / 5.0}, {cx + sway, cy - size / 2.5},
                                                {cx + size / 4.0, cy + size / 5.0}};
    c.polygon(tongue, kFlame);
    c.ellipse(cx, cy + size / 8.0, size / 4.5, size / 6.0, kYellow);
  });
}

/// A small star where something hit.
Drawn hit(Ink ink) {
  return frames_of(20, 20, 6, [ink](Canvas& c, int k, int) {
    for (int i = 0; i < 4; ++i) {
      // Four lines through the centre, 45 degrees apart, make eight rays. They grow from 3 to 8
      // pixels while the star turns.
      const double a = kPi * i / 4 + 0.3 * k;
      c.line(10 - std::cos(a) * (3 + k), 10 - std::sin(a) * (3 + k), 10 + std::cos(a) * (3 + k), 10 + std::sin(a) * (3 + k), 1.5, ink);
    }
  }, 0);
}

/// A cloud of three puffs.
Drawn cloud(std::string_view name) {
  // Any name other than "clouds" and "cloudm" gets the widest cloud. The puffs are fractions of
  // the canvas, so the shape is the same at each size.
  const int w = name == "clouds" ? 48 : name == "cloudm" ? 72 : 104;
  const int h = w / 2;
  return frames_of(w, h, 1, [](Canvas& c, int, int) {
    const double w = c.width(), h = c.height();
    c.ellipse(w * 0.30, h * 0.60, w * 0.20, h * 0.28, kWhite);
    c.ellipse(w * 0.52, h * 0.42, w * 0.22, h * 0.34, kWhite);
    c.ellipse(w * 0.72, h * 0.62, w * 0.18, h * 0.24, kWhite);
    c.rect(static_cast<int>(w * 0.2), static_cast<int>(h * 0.6), static_cast<int>(w * 0.8), static_cast<int>(h * 0.86), kWhite);
    c.ellipse(w * 0.5, h * 0.75, w * 0.3, h * 0.12, kGreyLight);
  });
}

Drawn grave(int number) {
  return frames_of(24, 32, 1, [number](Canvas& c, int, int) {
    // The remainder picks one of three shapes: a headstone, a cross or a spire. Number 6 leaves 0
    // and gives a spire, in light grey because it is above 3; number 3 gives the same spire in
    // grey.
    switch (number % 3) {
      case 1:
        c.rect(6, 8, 18, 30, kGrey);
        c.ellipse(12, 9, 6, 6, kGrey);
        c.line(12, 11, 12, 22, 2, kGreyDark);
        c.line(8, 15, 16, 15, 2, kGreyDark);
        break;
      case 2:
        c.rect(10, 4, 14, 30, kGreyLight);
        c.rect(4, 10, 20, 14, kGreyLight);
        break;
      default: {
        const std::pair<double, double> spire[] = {{6, 30}, {12, 2}, {18, 30}};
        c.polygon(spire, number > 3 ? kGreyLight : kGrey);
        break;
      }
    }
    // The ground slab goes on last and covers the foot of the stone.
    c.rect(3, 28, 21, 32, kGreyDark);
  });
}

Drawn oil_drum(int damage) {
  return frames_of(24, 28, 1, [damage](Canvas& c, int, int) {
    // Each step of damage lowers the top edge, the upper band and the lid by one pixel, while the
    // bottom stays in place.
    c.rect(5, 3 + damage, 19, 26, kRed);
    c.rect(5, 8 + damage, 19, 10 + damage, kRedDark);
    c.rect(5, 19, 19, 21, kRedDark);
    c.ellipse(12, 4 + damage, 7, 2, kRedDark);
    c.line(9, 13, 15, 13, 2, kYellow);
  });
}

Drawn mine(bool lit) {
  // A lit mine blinks between a bright and a dark light, so it needs two frames; an unlit one
  // needs only one.
  return frames_of(16, 16, lit ? 2 : 1, [lit](Canvas& c, int k, int) {
    c.ellipse(8, 10, 6, 4, kGreyDark);
    c.rect(2, 10, 14, 13, kGreyDark);
    c.ellipse(8, 6, 1.8, 1.8, lit && k == 0 ? kRed : kRedDark);
  });
}

/// The crosshair: a ring with four ticks, pulsing.
Drawn crosshair(Ink ink) {
  return frames_of(24, 24, 8, [ink](Canvas& c, int k, int n) {
    const double r = 6 + 1.5 * std::sin(2 * kPi * k / n);
    c.ring(12, 12, r - 1, r + 0.5, ink);
    for (int i = 0; i < 4; ++i) {
      const double a = kPi / 2 * i;
      // The ticks cross the ring, from 3 pixels inside r to 4 outside. As r peaks at 7.5 they end
      // 11.5 from the centre, just within the box.
      c.line(12 + std::cos(a) * (r - 3), 12 + std::sin(a) * (r - 3), 12 + std::cos(a) * (r + 4), 12 + std::sin(a) * (r + 4), 1.5, ink);
    }
  });
}

/// The arrow over a worm: pointing down, bobbing.
Drawn arrow_down(Ink ink, bool wide) {
  return frames_of(24, 32, 10, [ink, wide](Canvas& c, int k, int n) {
    // Moves between 1 and 7, so the tip at y + 22 gets no lower than 29 of the 32 rows.
    const double y = 4 + 3 * std::sin(2 * kPi * k / n);
    const double half = wide ? 9 : 6;
    c.rect(static_cast<int>(12 - half / 2), static_cast<int>(y), static_cast<int>(12 + half / 2), static_cast<int>(y + 12), ink);
    const std::pair<double, double> head[] = {{12 - half, y + 12}, {12 + half, y + 12}, {12, y + 22}};
    c.polygon(head, ink);
  });
}

Drawn sparkle(Ink ink) {
  return frames_of(16, 16, 8, [ink](Canvas& c, int k, int n) {
    // The remainder makes the star grow twice in eight frames: 2, 3.25, 4.5, 5.75, then again from
    // 2.
    const double r = 2 + 5.0 * (k % (n / 2)) / (n / 2);
    c.line(8 - r, 8, 8 + r, 8, 1, ink);
    c.line(8, 8 - r, 8, 8 + r, 1, ink);
    c.set(8, 8, kWhite);
  });
}

/// Everything with a name of its own that isn't a worm.
Drawn thing_sprite(std::string_view name) {
  // The tests run from the top and the first that fits returns, so single names have to stay above
  // the wider tests near the end that would also catch them.
  if (name == "missile") return turning(32, 32, [](Canvas& c, double x, double y, double a) { shell(c, x, y, a, 18, 7, kGreenDark, kRed); });
  if (starts(name, "hmissil")) return turning(32, 32, [](Canvas& c, double x, double y, double a) { shell(c, x, y, a, 18, 7, kPurple, kYellow); });
  if (name == "mortar") return turning(28, 32, [](Canvas& c, double x, double y, double a) { shell(c, x, y, a, 14, 8, kGreyDark, kGrey); });
  if (name == "airmisl") return turning(32, 32, [](Canvas& c, double x, double y, double a) { shell(c, x, y, a, 16, 9, kBlueDark, kGrey); });
  if (name == "sheeplau") return turning(32, 32, [](Canvas& c, double x, double y, double a) { shell(c, x, y, a, 20, 8, kWhite, kGreyDark); });
  if (name == "arrow") return turning(32, 32, [](Canvas& c, double x, double y, double a) {
    c.line(x - std::cos(a) * 10, y - std::sin(a) * 10, x + std::cos(a) * 10, y + std::sin(a) * 10, 2, kBrown);
    c.ellipse(x + std::cos(a) * 10, y + std::sin(a) * 10, 2, 2, kGrey);
  });
  if (name == "bullet") return turning(12, 16, [](Canvas& c, double x, double y, double a) { c.turned_ellipse(x, y, 3, 1.5, a, kYellow); });
  if (name == "meteor") return turning(32, 16, [](Canvas& c, double x, double y, double a) {
    c.ellipse(x - std::cos(a) * 5, y - std::sin(a) * 5, 5, 5, kFlame);
    c.ellipse(x, y, 6, 6, kBrown);
  });
  if (name == "drill") return turning(24, 16, [](Canvas& c, double x, double y, double a) { shell(c, x, y, a, 14, 6, kGrey, kYellow); });
  if (name == "grenade") return turning(20, 32, [](Canvas& c, double x, double y, double a) {
    ball(c, x, y, 5.5, kGreen, a, kGreenDark);
    c.line(x, y - 5, x + 2, y - 8, 1.5, kGreyDark);
  });
  if (name == "hgrenade") return turning(24, 32, [](Canvas& c, double x, double y, double a) {
    ball(c, x, y, 6.5, kYellow, a, kOrange);
    c.line(x, y - 6, x, y - 10, 1.5, kYellow);
    c.line(x - 2, y - 8.5, x + 2, y - 8.5, 1.5, kYellow);
  });
  if (name == "cluster") return turning(20, 32, [](Canvas& c, double x, double y, double a) { ball(c, x, y, 5.5, kRed, a, kRedDark); });
  if (name == "clustlet") return turning(12, 8, [](Canvas& c, double x, double y, double a) { ball(c, x, y, 2.5, kOrange, a, kRed); });
  if (name == "mbbomb") return turning(20, 16, [](Canvas& c, double x, double y, double a) { ball(c, x, y, 5.5, kBrown, a, kPale); });
  if (name == "tamborin") return turning(20, 16, [](Canvas& c, double x, double y, double a) { c.turned_ellipse(x, y, 7, 3, a, kBrownLight); });
  if (name == "banana") return turning(24, 32, [](Canvas& c, double x, double y, double a) {
    // Nine overlapping discs on an arc of radius 6, up to 0.88 radians to either side of the
    // angle, make the curved shape.
    for (int i = -4; i <= 4; ++i) {
      const double t = a + i * 0.22;
      c.ellipse(x + std::cos(t) * 6, y + std::sin(t) * 6, 2.3, 2.3, kYellow);
    }
  });
  if (name == "petrolbm") return turning(20, 32, [](Canvas& c, double x, double y, double a) {
    c.turned_ellipse(x, y, 6, 3.5, a, kOrange);
    c.line(x + std::cos(a) * 6, y + std::sin(a) * 6, x + std::cos(a) * 9, y + std::sin(a) * 9, 2, kWhite);
  });
  if (name == "dynamite") return frames_of(20, 24, 4, [](Canvas& c, int k, int) {
    c.rect(7, 8, 13, 22, kRed);
    c.line(10, 8, 12, 3, 1, kGreyDark);
    c.ellipse(12, 3, 1.5 + (k % 2), 1.5 + (k % 2), kYellow);
  });
  if (name == "vase") return turning(20, 16, [](Canvas& c, double x, double y, double a) { c.turned_ellipse(x, y, 5, 7, a, kCyan); });
  if (starts(name, "vasebit")) return turning(12, 8, [](Canvas& c, double x, double y, double a) { c.turned_ellipse(x, y, 3, 1.5, a, kCyan); });
  if (starts(name, "letter")) return turning(20, 8, [](Canvas& c, double x, double y, double a) { c.turned_ellipse(x, y, 7, 4, a, kWhite); });
  if (name == "donkey") return frames_of(48, 48, 1, [](Canvas& c, int, int) {
    c.rect(8, 14, 40, 36, kGrey);
    c.rect(6, 6, 16, 20, kGrey);
    c.rect(10, 36, 14, 44, kGreyDark);
    c.rect(34, 36, 38, 44, kGreyDark);
  });
  if (starts(name, "carpet")) return frames_of(48, 16, 4, [](Canvas& c, int k, int) {
    c.rect(4, 6 + (k % 2), 44, 11 + (k % 2), kMagenta);
    c.rect(4, 8, 44, 9, kYellow);
  });
  if (name == "phone" || name == "postbox") return frames_of(20, 24, 1, [name](Canvas& c, int, int) { c.rect(5, 4, 15, 22, name == "phone" ? kGreyDark : kRed); });
  if (starts(name, "airjet")) return frames_of(48, 24, 1, [name](Canvas& c, int, int) {
    c.ellipse(24, 12, 20, 5, name == "airjetb" ? kBlue : name == "airjetg" ? kGreen : kOrange);
    c.rect(20, 4, 28, 20, kGreyDark);
  });
  if (name == "fireball") return turning(20, 16, [](Canvas& c, double x, double y, double a) {
    c.ellipse(x - std::cos(a) * 3, y - std::sin(a) * 3, 4, 4, kFlame);
    c.ellipse(x, y, 4, 4, kYellow);
  });
  if (name == "ropetip" || name == "ropecuff") return frames_of(8, 8, 1, [](Canvas& c, int, int) { c.ellipse(4, 4, 2, 2, kGreyDark); });
  if (starts(name, "mineon")) return mine(true);
  if (starts(name, "mineoff")) return mine(false);
  // The digit after the name counts the damage from 1, so "oildrum2" gives 1. A name without a
  // digit is an undamaged drum.
  if (starts(name, "oildrum")) return oil_drum(name.size() > 7 ? name[7] - '1' : 0);
  // Needs a digit right after "grave", as it is read without a check on the length.
  if (starts(name, "grave")) return grave(name[5] - '0');
  if (has(name, "crate")) return frames_of(28, 28, 2, [name](Canvas& c, int k, int) { crate(c, name, k); });
  // For this and the next three the team's letter is the character right after a prefix of seven,
  // so the name has to be longer than the prefix.
  if (starts(name, "crshair")) return crosshair(team_ink(name[7]));
  if (starts(name, "arrowdn")) return arrow_down(team_ink(name[7]), false);
  if (starts(name, "arrowsd")) return arrow_down(team_ink(name[7]), true);
  if (starts(name, "spangle")) return sparkle(team_ink(name[7]));
  // The pointer's tip is its hot spot: the match menu draws the sprite's
  // centre 10 pixels right of and below it, so the tip is the cell's corner.
  if (starts(name, "cursor")) return frames_of(20, 20, 1, [name](Canvas& c, int, int) {
    const std::pair<double, double> pointer[] = {{0, 0}, {16, 8}, {9, 10}, {7, 17}};
    c.polygon(pointer, team_ink(name[6]));
  });
  if (starts(name, "marker") || name == "cmarker") return frames_of(16, 16, 1, [name](Canvas& c, int, int) {
    const Ink ink = name == "cmarker" ? kWhite : team_ink(name[6]);
    c.line(3, 3, 13, 13, 2.5, ink);
    c.line(13, 3, 3, 13, 2.5, ink);
  });
  if (starts(name, "target")) return frames_of(24, 24, 1, [](Canvas& c, int, int) {
    c.ring(12, 12, 8, 10, kRed);
    c.ring(12, 12, 3, 5, kRed);
  });
  if (name == "donor") return frames_of(20, 24, 1, [](Canvas& c, int, int) {
    c.rect(3, 3, 17, 21, kWhite);
    c.rect(8, 7, 12, 17, kRed);
    c.rect(5, 10, 15, 14, kRed);
  });
  if (name == "blob") return frames_of(8, 8, 1, [](Canvas& c, int, int) { c.ellipse(4, 4, 2.5, 2.5, kYellow); });
  if (starts(name, "circ") || starts(name, "elip") || starts(name, "ex")) {
    // "exhaust" also starts with "ex", but it is smoke, so it is passed on to the puff test below.
    if (name != "exhaust") return explosion(name);
  }
  if (has(name, "exhaust") || starts(name, "smk") || has(name, "smoke") || has(name, "smk") || name == "tcloud" ||
      name == "gassgrn" || name == "feather")
    return puff(name);
  // "petrolbm" has been taken by its own test above, so the "petrol" prefix only catches the other
  // names here.
  if (starts(name, "flame") || starts(name, "petrol") || name == "firehit") return flame(name);
  if (name == "basehit" || starts(name, "wormhit")) return hit(kYellow);
  if (name == "uzihit" || name == "shothit") return hit(kGreyLight);
  if (name == "uzicase" || name == "shotcase") return turning(8, 8, [name](Canvas& c, double x, double y, double a) {
    c.turned_ellipse(x, y, 2.5, 1, a, name == "uzicase" ? kYellow : kRed);
  });
  if (starts(name, "cloud")) return cloud(name);
  // The digit sets the outer radius: "bubble3" is a ring from 1 to 4.5.
  if (starts(name, "bubble")) return frames_of(12, 12, 1, [name](Canvas& c, int, int) { c.ring(6, 6, 1, 1.5 + (name[6] - '0'), kWhite); });
  if (has(name, "sheep") || has(name, "shp") || has(name, "cow") || has(name, "skunk") || has(name, "mole") ||
      has(name, "pigeon") || name == "woman" || name == "sally" || has(name, "truck"))
    return animal(name);
  if (name == "cdrom") return frames_of(32, 32, 16, [](Canvas& c, int k, int n) {
    c.ring(16, 16, 4, 13, kGreyLight);
    const double a = 2 * kPi * k / n;
    c.line(16 + std::cos(a) * 5, 16 + std::sin(a) * 5, 16 + std::cos(a) * 12, 16 + std::sin(a) * 12, 3, kSkyBlue);
  });
  // Anything else (the replay and network marks, the fall-out): a disc of
  // a colour its name picks, with a white dot.
  std::uint32_t hash = 0;
  // The cast makes the sum the same whether or not char is signed, and the unsigned hash simply
  // wraps round. A name therefore gets the same colour each time.
  for (const char ch : name) hash = hash * 31 + static_cast<unsigned char>(ch);
  // Picks from kRed up to, but not including, kOlive. This relies on the numbers between them all
  // being inks.
  const auto ink = static_cast<Ink>(kRed + hash % (kOlive - kRed));
  return frames_of(20, 20, 1, [ink](Canvas& c, int, int) {
    c.ellipse(10, 10, 7, 7, ink);
    c.ellipse(8, 8, 2, 2, kWhite);
  });
}

}  // namespace

// A pixel stores an ink's number, not its colour, so the order here has to keep step with the Ink
// values. Swapping two entries would recolour the sprites drawn with them.
const std::vector<Rgb>& sprite_ink() {
  static const std::vector<Rgb> kColours{
      {16, 16, 24},   {250, 250, 250}, {245, 165, 175}, {205, 115, 130}, {225, 50, 40},   {140, 25, 20},
      {250, 150, 30}, {250, 225, 60},  {70, 195, 60},   {30, 115, 35},   {60, 110, 235},  {25, 50, 140},
      {60, 210, 225}, {170, 80, 215},  {150, 150, 155}, {80, 80, 88},    {205, 205, 212}, {140, 90, 45},
      {200, 150, 90}, {255, 110, 20},  {255, 245, 175}, {170, 210, 250}, {225, 60, 170},  {125, 135, 40}};
  return kColours;
}

const std::vector<Rgb>& water_ink() {
  static const std::vector<Rgb> kColours = [] {
    std::vector<Rgb> out;
    // Halves each colour and shifts it toward blue: (250, 250, 250) becomes (135, 155, 215). The
    // largest result is 127 + 90 = 217, so the casts lose nothing. The order is kept, and the same
    // ink numbers work with both tables.
    for (const Rgb c : sprite_ink())
      out.push_back({static_cast<std::uint8_t>(c.red / 2 + 10), static_cast<std::uint8_t>(c.green / 2 + 30),
                     static_cast<std::uint8_t>(c.blue / 2 + 90)});
    return out;
  }();
  return kColours;
}

utils::Bytes standin_sprite(std::string_view file, std::uint32_t id, const std::vector<Rgb>& colours) {
  std::string_view name = file;
  if (name.ends_with(".spr")) name.remove_suffix(4);
  // Both drawers need a name that isn't empty, and at least one frame comes back from either.
  Drawn drawn = is_worm(name) ? worm_sprite(name) : thing_sprite(name);
  // What the simulation reads of a sprite (its rate, loop flags and frame
  // count) is the same as the first stand-in folder's, so that the rounds
  // played on it keep their timing: one to three frames by the sprite's
  // number, taken evenly from the drawn ones.
  const std::size_t count = 1 + id % 3;
  std::vector<Canvas> kept;
  // The division rounds down, so the index stays within the drawn frames: 32 of them cut to three
  // give 0, 10 and 21. A single drawn frame is simply repeated, which is why frames are copied
  // here and not moved.
  for (std::size_t k = 0; k < count; ++k) kept.push_back(drawn.frames[k * drawn.frames.size() / count]);
  drawn.frames = std::move(kept);
  // Replaces the loop flag the drawing chose, so the flags given to frames_of have no effect on
  // sprites made here.
  drawn.animation_flags = static_cast<std::uint16_t>(id % 4 == 0 ? 1 : (id % 4 == 1 ? 2 : 0));
  // Follows the same remainder as the frame count. For number 622 that gives two frames, rate 2
  // and no looping, the values debris_sprite sets by hand.
  return sprite_bytes(drawn, colours, false, 0x10000u * (1 + id % 3));
}

utils::Bytes wave_layer_sprite(const std::vector<Rgb>& colours) {
  // Eight frames of a wave strip rolling right, a period of 64 pixels.
  const Drawn drawn = frames_of(256, 24, 8, [](Canvas& c, int k, int n) {
    for (int x = 0; x < c.width(); ++x) {
      // The strip is 256 wide and holds four whole waves, so copies side by side join up. Each
      // frame moves the wave by 8 pixels, and after eight it is back where it began. The crest
      // stays between 4 and 12.
      const double crest = 8 + 4 * std::sin(2 * kPi * (x + 64.0 * k / n) / 64);
      for (int y = static_cast<int>(crest); y < c.height(); ++y) c.set(x, y, y < crest + 2 ? kSkyBlue : kBlue);
    }
  });
  return sprite_bytes(drawn, colours, true);
}

utils::Bytes backdrop_sprite(const std::vector<Rgb>& colours) {
  // Far hills in two rows, in the theme's own two backdrop colours (1 and 2).
  Drawn drawn;
  // Drawn without frames_of, which would add a dark edge in an ink other than the two backdrop
  // colours.
  Canvas c(256, 64);
  for (int x = 0; x < c.width(); ++x) {
    // The periods of both rows (256, 128, 64 and 32) divide the width of 256, so the right edge
    // runs on into the left one when the strip is repeated.
    const double far = 20 + 9 * std::sin(2 * kPi * x / 256) + 5 * std::sin(2 * kPi * x / 128 + 1);
    const double near = 40 + 8 * std::sin(2 * kPi * x / 64 + 2) + 4 * std::sin(2 * kPi * x / 32);
    // Nothing is drawn above the far ridge, so that part stays empty. Below it a pixel belongs to
    // the near row once it reaches that row's ridge.
    for (int y = static_cast<int>(far); y < c.height(); ++y) c.set(x, y, y >= near ? 2 : 1);
  }
  drawn.frames.push_back(std::move(c));
  return sprite_bytes(drawn, colours, true);
}

utils::Bytes debris_sprite(const std::vector<Rgb>& colours) {
  // A chunk of land tumbling, in the theme's colours 2 and 3.
  // Its timing is the simulation's debris sprite's (622): two frames, not
  // looping, rate 2.
  Drawn drawn = frames_of(12, 12, 2, [](Canvas& c, int k, int n) {
    // An ellipse looks the same after half a turn, so the frames share out half a turn only: the
    // two of them lie flat and upright.
    c.turned_ellipse(6, 6, 4, 2.5, kPi * k / n, 2);
    c.set(6, 6, 3);
  }, 0);
  return sprite_bytes(drawn, colours, false, 0x20000);
}

}  // namespace pvr::standin
