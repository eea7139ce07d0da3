/// @file stage.cpp The stage's island, its worm's animation and its frames.
#include "app/menu_backdrop/stage.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "game/art/gfx_tables.h"
#include "game/art/named_picture.h"
#include "game/palette/tints.h"

namespace pvr::app {

namespace {

// Builds a small island picture from archive art and animates a worm on it. StagePicture::build
// loads the sprites and the land into two palette banks, and only then copies both into the one
// palette the frames use. After that, tick advances the worm, set_face replaces its queue of
// steps, and draw sends display commands from back to front. The worm only records which sprite
// and frame it shows; draw turns that frame into a time value with frame_time. Sprites that didn't
// load are skipped, except the worm at rest, without which build fails.
constexpr std::int32_t whole(std::int32_t pixels) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(pixels) << 16); }

// Sides larger than this could overflow the underside's quartic.
constexpr std::int32_t kLargestLandSide = 4'096;
// The colour the island is outlined in.
constexpr assets::Rgb kOutline{30, 20, 32};
// A sprite's rate when its file gives none: 25 frames a second, 16.16.
constexpr std::uint32_t kDefaultRate = 25u << 16;
// Ticks per second of the worm's animation.
constexpr std::uint32_t kTicksPerSecond = 50;
// Where the gravestone and the worm stand, and the ground they stand on.
constexpr std::int32_t kGraveX = 38;
constexpr std::int32_t kWormX = 75;
// The worm is drawn at column 75, but its height comes from the surface at column 76.
constexpr std::int32_t kWormGround = 76;

// 191 is listed three times, so it comes up in 3 of 9 picks and each other idle in 1 of 9.
constexpr std::array<std::uint16_t, 9> kIdles{191, 191, 191, 194, 197, 200, 215, 212, 209};
// One pick queues the sprite's forward run `times` times in a row, so {263, 8} becomes eight
// steps.
struct RareIdle {
  std::uint16_t sprite;
  std::int32_t times;
};
constexpr std::array<RareIdle, 4> kRareIdles{{{226, 1}, {238, 3}, {263, 8}, {279, 1}}};

std::string doesnt_open(std::string_view game_path) { return fmt::format("{} doesn't open", game_path); }

std::uint32_t rate_of(const StageSpriteInfo& info) { return info.rate != 0 ? info.rate : kDefaultRate; }

// At least 1, so that the divisions, remainders and f - 1 in the callers hold for a file that
// gives no frames.
std::uint64_t frames_of(const StageSpriteInfo& info) { return std::max<std::uint64_t>(info.frames, 1); }

/// Position p of a there-and-back run over f frames.
std::uint64_t there_and_back(std::uint64_t p, std::uint64_t f) {
  // The end frames aren't doubled: with f = 4 the period is 6 and positions 0 to 6 give 0 1 2 3 2
  // 1 0. The floor of 1 keeps a single frame from a remainder by zero.
  const std::uint64_t l = std::max<std::uint64_t>(2 * f - 2, 1);
  const std::uint64_t q = p % l;
  return q < f ? q : l - q;
}

std::optional<assets::ImgPicture> read_picture(const assets::DirArchive& archive, std::string_view name,
                                               assets::Palette& bank) {
  auto picture = game::read_named_picture(archive, name, bank);
  // The soil is tiled with remainders by its width and height, so a picture without a size must
  // count as missing.
  if (!picture || picture->width == 0 || picture->height == 0 || picture->pixels.empty()) return std::nullopt;
  return picture;
}

/// The bank's index of the outline colour, exactly or the nearest; none
/// without one or when it is index 0.
std::optional<std::uint8_t> outline_index(const assets::Palette& bank) {
  const auto nearest = bank.nearest(kOutline);
  // Index 0 marks an empty pixel of the land; outlining with it would erase the island's edge.
  if (!nearest || nearest->index == 0) return std::nullopt;
  return nearest->index;
}

}  // namespace

// Works out a top row and an end row (one past the last) for each column, then fills the soil,
// outlines it and lays the grass, in that order. The later passes reuse the same two rows, so they
// stay in step with the soil.
std::optional<StageLand> build_stage_land(const assets::DirArchive& archive, assets::Palette& bank,
                                          std::int32_t width, std::int32_t height, std::int32_t base_row) {
  if (width <= 0 || height <= 0 || width > kLargestLandSide || height > kLargestLandSide) return std::nullopt;
  const auto text = read_picture(archive, "text.img", bank);
  if (!text) return std::nullopt;

  const std::int32_t w = width;
  const std::int32_t h = height;
  const std::int32_t b = base_row;
  // The floor of 1 avoids dividing by zero for a picture one column wide.
  const std::int64_t n = std::max(w - 1, 1);
  const std::int64_t d = std::max(h - b - 12, 0);
  const std::int64_t n4 = n * n * n * n;
  std::vector<std::int32_t> top(static_cast<std::size_t>(w));
  std::vector<std::int32_t> end(static_cast<std::size_t>(w));
  for (std::int32_t i = 0; i < w; ++i) {
    // The surface droops over the outer 14 columns: e is 14 at the very edge, which lowers it by
    // 10 rows, and 0 from the 15th column inwards.
    const std::int32_t e = std::max(14 - std::min(i, w - 1 - i), 0);
    // Two zigzags, repeating every 37 and 17 columns, add 0 to 2 and 0 to 1 rows. On the stage,
    // column 0 gets 46 + 2 + 0 + 10 = 58.
    top[static_cast<std::size_t>(i)] = b + (2 * std::abs(2 * (i % 37) - 37)) / 37 +
                                       std::abs(2 * ((i + 11) % 17) - 17) / 17 + (10 * e * e) / 196;
    const std::int64_t s = 2 * static_cast<std::int64_t>(i) - n;
    // The fourth power keeps the underside deep in the middle and pulls it up steeply at the ends.
    // On the stage d is 30: column 59 gives 46 + 4 + 0 + 30 = 80, while column 0 loses all 30 and
    // gives 54, above its own top of 58.
    const std::int64_t bottom = b + 4 + (6 * std::abs(2 * ((i + 5) % 43) - 43)) / 43 + d - (d * (s * s * s * s)) / n4;
    // Capped at the height, so that the fill below stays inside the picture.
    end[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(std::min<std::int64_t>(bottom, h));
  }

  StageLand land{w, h, w, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0), top};
  const auto put = [&](std::int32_t x, std::int32_t y, std::uint8_t value) {
    land.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] = value;
  };
  for (std::int32_t i = 0; i < w; ++i) {
    const std::int32_t t = top[static_cast<std::size_t>(i)];
    const std::int32_t e = end[static_cast<std::size_t>(i)];
    // Columns thinner than three rows stay empty, which is what tapers the island's tips.
    if (e < t + 3) continue;
    for (std::int32_t row = std::max(t, 0); row < e; ++row) {
      put(i, row, text->pixel((i + 40) % text->width, (row + 90) % text->height));
    }
  }
  // Read before the outline's index is looked up, since reading is handed the same bank. It is
  // painted only after the outline, so the grass gets no outline of its own.
  const auto grass = read_picture(archive, "grass.img", bank);

  if (const auto outline = outline_index(bank)) {
    const std::vector<std::uint8_t> before = land.pixels;
    const auto empty = [&](std::int32_t x, std::int32_t y) {
      // Outside the picture counts as empty, so soil cut off at the bottom row is outlined too.
      return x < 0 || y < 0 || x >= w || y >= h ||
             before[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] == 0;
    };
    for (std::int32_t y = 0; y < h; ++y) {
      for (std::int32_t x = 0; x < w; ++x) {
        if (empty(x, y)) continue;
        if (empty(x - 1, y) || empty(x + 1, y) || empty(x, y - 1) || empty(x, y + 1)) put(x, y, *outline);
      }
    }
  }

  if (grass) {
    const std::int32_t gh = grass->height;
    if (grass->width >= 128) {
      // The picture's right half hangs under the island.
      for (std::int32_t i = 0; i < w; ++i) {
        const std::int32_t e = end[static_cast<std::size_t>(i)];
        // Only columns at least ten rows thick get hanging grass, which covers up to seven of
        // them.
        if (e < top[static_cast<std::size_t>(i)] + 10) continue;
        for (std::int32_t k = 0; k < std::min(gh, 7); ++k) {
          // Columns 64 to 127 repeat along the island, and the picture's last row lands on the
          // column's lowest row, e - 1.
          const std::uint8_t value = grass->pixel((i % 64) + 64, gh - k - 1);
          if (value != 0) put(i, e - k - 1, value);
        }
      }
    }
    if (grass->width >= 64) {
      // Its left half lies along the surface.
      for (std::int32_t i = 0; i < w; ++i) {
        const std::int32_t t = top[static_cast<std::size_t>(i)];
        const std::int32_t e = end[static_cast<std::size_t>(i)];
        if (e < t + 3) continue;
        for (std::int32_t k = 0; k < gh; ++k) {
          // The grass starts five rows above the surface, so its row 5 lies on the top row of
          // soil.
          const std::int32_t row = t + k - 5;
          const std::uint8_t value = grass->pixel(i % 64, k);
          // Index 0 leaves what is underneath, and the column's lowest row is kept free of surface
          // grass.
          if (value != 0 && row >= 0 && row < e - 1) put(i, row, value);
        }
      }
    }
  }
  return land;
}

std::vector<AnimationStep> face_steps(std::uint8_t face) {
  const auto forward = [](std::uint16_t sprite) { return AnimationStep{sprite, StepMode::forward, 0, 0}; };
  const auto backward = [](std::uint16_t sprite) { return AnimationStep{sprite, StepMode::backward, 0, 0}; };
  const auto both_ways = [](std::uint16_t sprite) { return AnimationStep{sprite, StepMode::there_and_back, 0, 0}; };
  switch (face) {
    case 1:
      // Sprite 436 runs in, frame 16 of 525 is held for 75 ticks (1.5 s), and 436 runs back out.
      return {forward(436), AnimationStep{525, StepMode::hold, 16, 75}, backward(436)};
    case 2:
      return {forward(412), forward(415), forward(415), forward(415), backward(412)};
    case 3:
      return {both_ways(209), both_ways(215)};
    case 4:
      return {forward(266), forward(266)};
    case 5:
      return {forward(241), forward(241), forward(241), forward(241)};
    default:
      return {};
  }
}

StageWorm::StageWorm(std::uint32_t start) : state(start) {
  next();
  // Gives 100 to 349 ticks, from 2 to just under 7 seconds.
  idle_countdown = static_cast<std::int32_t>((state >> 16) % 250 + 100);
}

std::uint32_t StageWorm::next() {
  // Unsigned wraparound is part of the sequence. The low bits of such a generator repeat quickly,
  // so the picks use the upper 16.
  state = state * 1'664'525u + 1'013'904'223u;
  return state;
}

void StageWorm::choose_idle() {
  bool rare = false;
  if (ticks_since_face >= kRareIdleTicks) {
    next();
    // After a long time without a new face, one choice in three is a rare idle; the others fall
    // through to the common ones.
    if ((state >> 16) % 3 == 0) {
      next();
      const RareIdle& idle = kRareIdles[(state >> 16) % kRareIdles.size()];
      for (std::int32_t i = 0; i < idle.times; ++i) queue.push_back({idle.sprite, StepMode::forward, 0, 0});
      rare = true;
    }
  }
  if (!rare) {
    next();
    queue.push_back({kIdles[(state >> 16) % kIdles.size()], StepMode::there_and_back, 0, 0});
  }
  next();
  idle_countdown = static_cast<std::int32_t>((state >> 16) % 250 + 100);
}

void StageWorm::play(std::span<const AnimationStep> steps) {
  queue.assign(steps.begin(), steps.end());
  // Cuts off the step being played, so that the next tick starts the first of the new ones.
  playing = false;
  ticks_since_face = 0;
}

void StageWorm::tick(const StageSprites& sprites) {
  // Stops at the threshold, which is all choose_idle compares with, so the counter can't overflow.
  ticks_since_face = std::min(ticks_since_face + 1, kRareIdleTicks);
  while (!playing && !queue.empty()) {
    const AnimationStep next_step = queue.front();
    queue.pop_front();
    // Steps whose sprite didn't load are dropped within the same tick. While playing is true,
    // step.sprite is therefore in the map, and the lookup below relies on being given the same map
    // each tick.
    if (sprites.contains(next_step.sprite)) {
      step = next_step;
      step_clock = 0;
      playing = true;
    }
  }
  if (playing) {
    const StageSpriteInfo& info = sprites.at(step.sprite);
    const std::uint64_t f = frames_of(info);
    if (step.mode == StepMode::hold) {
      shown_sprite = step.sprite;
      // A sprite shorter than the asked frame holds its last one.
      shown_frame = std::min(step.hold_frame, f - 1);
      ++step_clock;
      playing = step.hold_ticks > 0 && static_cast<std::int64_t>(step_clock) < step.hold_ticks;
    } else {
      // The last position to play. There and back ends on frame 0 again: with 4 frames it is 6,
      // seven positions in all.
      const std::uint64_t last = step.mode == StepMode::there_and_back ? 2 * f - 2 : f - 1;
      const std::uint64_t position = std::min<std::uint64_t>(step_clock >> 16, last);
      switch (step.mode) {
        case StepMode::forward:
          shown_sprite = step.sprite;
          shown_frame = position;
          break;
        case StepMode::backward:
          shown_sprite = step.sprite;
          shown_frame = f - 1 - position;
          break;
        case StepMode::there_and_back:
          shown_sprite = step.sprite;
          shown_frame = there_and_back(position, f);
          break;
        default:
          break;
      }
      // At 25 frames a second this adds 32,768, half a frame, so each frame lasts two ticks and a
      // forward run of 10 frames takes 20.
      step_clock += rate_of(info) / kTicksPerSecond;
      playing = (step_clock >> 16) <= last;
    }
  }
  // Not an else: the tick that ends a step also passes through here and shows the worm at rest.
  if (!playing) {
    if (const auto rest = sprites.find(kWormAtRest); rest != sprites.end()) {
      const StageSpriteInfo& info = rest->second;
      const std::uint64_t f = frames_of(info);
      const std::uint64_t position = idle_clock >> 16;
      shown_sprite = kWormAtRest;
      shown_frame = info.there_and_back ? there_and_back(position, f) : position % f;
      // The rest clock stands still during a step, so the breathing goes on from where it stopped.
      idle_clock += rate_of(info) / kTicksPerSecond;
    }
    // Counts only ticks that end without a step playing, so a long animation doesn't use up the
    // rest after it.
    if (--idle_countdown <= 0) choose_idle();
  }
}

std::int32_t frame_time(const StageSpriteInfo& info, std::uint64_t frame) {
  const std::uint64_t f = frames_of(info);
  const std::uint64_t n = std::min(frame, f - 1);
  // Rounds 65,536 x n / f up. For frame 3 of 10 that is 19,661; rounding down would give 19,660,
  // and 19,660 x 10 / 65,536 falls just short of 3.
  std::uint64_t t = (f - 1 + 65'536 * n) / f;
  // A there-and-back sprite's way out takes the first half of the time range, so 19,661 becomes
  // 9,831.
  if (info.there_and_back) t = (t + 1) / 2;
  return static_cast<std::int32_t>(std::min<std::uint64_t>(t, 65'535));
}

std::expected<std::unique_ptr<StagePicture>, std::string> StagePicture::build(const filesystem::GameFolder& folder,
                                                                              std::uint32_t value,
                                                                              renderer::PaletteSlots slots) {
  auto gfx = assets::open_dir_archive(folder, game::kMenuGfxArchive);
  if (!gfx) return std::unexpected(doesnt_open(game::kMenuGfxArchive));
  auto farm = assets::open_dir_archive(folder, kFarmArchive);
  if (!farm) return std::unexpected(doesnt_open(kFarmArchive));
  auto banks = renderer::take_palette_banks(slots, true, 0);
  if (!banks) return std::unexpected(std::string("the palette has no room for the banks"));
  assets::Palette& gfx_bank = (*banks)[0];
  assets::Palette& theme_bank = (*banks)[2];

  auto sprites = std::make_unique<renderer::SpriteSet>();
  StageSprites info;
  const auto table = game::gfx_sprite_table();
  for (const std::uint16_t number : kStageSprites) {
    const auto row = std::ranges::find_if(table, [&](const renderer::SpriteRow& r) { return r.id == number; });
    if (row == table.end()) continue;
    // Loaded one row at a time, so a sprite that fails costs only itself.
    if (!renderer::load_sprites(*sprites, *gfx, std::span(&*row, 1), gfx_bank, 0, {})) continue;
    const auto loaded = sprites->static_sprite(number);
    if (loaded == nullptr) continue;
    const assets::SpriteFile& file = loaded->file;
    info.emplace(number, StageSpriteInfo{file.sprite_value, (file.animation_flags & assets::spr_loop_flag) != 0,
                                         (file.animation_flags & assets::spr_back_and_forth_flag) != 0,
                                         file.frame_count});
  }
  if (!info.contains(kWormAtRest)) {
    return std::unexpected(fmt::format("{} has no worm at rest that reads", game::kMenuGfxArchive));
  }
  auto land = build_stage_land(*farm, theme_bank, kStageWidth, kStageHeight, kStageBaseRow);
  if (!land) return std::unexpected(fmt::format("{} has no text.img that reads", kFarmArchive));

  // Copied only now, because the indices handed out are complete once the sprites and the land
  // have been read.
  game::MenuPalette palette{};
  for (const assets::Palette* bank : {&gfx_bank, &theme_bank}) {
    game::copy_palette_entries(palette, game::handed_out_indices(*bank), game::palette_of(*bank));
  }
  // The same step as StageWorm::next. The gravestone is picked from s and the worm steps on from
  // it, so the two use different states.
  const std::uint32_t s = value * 1'664'525u + 1'013'904'223u;
  std::vector<std::uint16_t> graves;
  for (const std::uint16_t grave : kGravestones) {
    // Picks among the gravestones that loaded; with none, the stage goes without.
    if (info.contains(grave)) graves.push_back(grave);
  }
  std::optional<std::uint16_t> gravestone;
  if (!graves.empty()) gravestone = graves[(s >> 16) % graves.size()];
  // The constructor is private, so std::make_unique couldn't call it.
  return std::unique_ptr<StagePicture>(
      new StagePicture(std::move(sprites), std::move(info), std::move(*land), palette, gravestone, s));
}

// display_ is made from raster_, the sprites and pictures_, so those must stay declared before it.
// The land becomes picture 1, the number draw asks for.
StagePicture::StagePicture(std::unique_ptr<renderer::SpriteSet> sprites, StageSprites info, StageLand land,
                           const game::MenuPalette& palette, std::optional<std::uint16_t> gravestone,
                           std::uint32_t worm_start)
    : sprites_(std::move(sprites)),
      info_(std::move(info)),
      land_(std::move(land)),
      palette_(palette),
      pictures_({{1, renderer::OwnedPicture{land_.width, land_.height, land_.stride, land_.pixels}}}),
      raster_(false, kStageWidth, kStageHeight),
      display_(raster_, *sprites_, pictures_),
      gravestone_(gravestone),
      worm_(worm_start) {
  worm_.tick(info_);
}

void StagePicture::tick(std::uint64_t now_ms) {
  const std::uint64_t ticks = ticker_.tick(now_ms);
  for (std::uint64_t i = 0; i < ticks; ++i) worm_.tick(info_);
}

void StagePicture::set_face(std::uint8_t face) {
  if (face > 5) face = 0;
  // The same face may be set every frame without restarting its steps.
  if (face == face_) return;
  face_ = face;
  // Face 0 leaves the running steps to finish, but clears the way for the same face to start again
  // later.
  if (face != 0) worm_.play(face_steps(face));
}

void StagePicture::run(const renderer::DrawCommand& command) {
  // draw runs these commands for every frame, so without the flag one bad part would fill the log.
  if (auto ran = display_.run(command); !ran && !warned_) {
    warned_ = true;
    spdlog::warn("the display doesn't draw a part of the menu's stage (display error {})",
                 static_cast<std::int32_t>(ran.error()));
  }
}

game::MenuFrame StagePicture::draw() {
  display_.set_origin(0, 0);
  display_.set_clip(0, 0, whole(kStageWidth), whole(kStageHeight));
  run(renderer::FillCommand{0, 0, kStageWidth, kStageHeight, 0});
  // Half the stage's size, (60, 44), places the land over the whole stage; positions are 16.16,
  // sizes whole pixels.
  run(renderer::PictureCommand{whole(kStageWidth / 2), whole(kStageHeight / 2), 1, 0, 0, kStageWidth, kStageHeight, 0});
  const auto top_at = [&](std::int32_t column) {
    return column < static_cast<std::int32_t>(land_.top.size()) ? land_.top[static_cast<std::size_t>(column)]
                                                                 : kStageBaseRow;
  };
  if (gravestone_) {
    // On the stage the surface at column 38 is row 47, so y is 45. The lookup can't miss, as build
    // picks only gravestones that loaded.
    run(renderer::SpriteCommand{whole(kGraveX), whole(top_at(kGraveX) - 2), *gravestone_,
                                frame_time(info_.at(*gravestone_), 0)});
  }
  if (const auto shown = info_.find(worm_.shown_sprite); shown != info_.end()) {
    run(renderer::SpriteCommand{whole(kWormX), whole(top_at(kWormGround) - 12), worm_.shown_sprite,
                                frame_time(shown->second, worm_.shown_frame)});
  }
  // The frame points at this object's palette, so it mustn't outlive the picture.
  return {raster_.take_frame(), &palette_};
}

void StagePicture::set_renderer(bool cpu) {
  if (cpu == cpu_) return;
  cpu_ = cpu;
  // Reset in place, because display_ was built on this very raster.
  raster_.reset(cpu_, kStageWidth, kStageHeight);
}

}  // namespace pvr::app
