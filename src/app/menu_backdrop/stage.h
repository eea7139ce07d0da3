/// @file stage.h The game page's stage: a 120 x 88 picture of a floating
/// island of the Farm theme's soil with grass on it, a gravestone, and a
/// worm that breathes, idles and plays an animation of its own for each
/// face the menu shows.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/archives/dir_archive.h"
#include "assets/pictures/palette.h"
#include "filesystem/game_folder.h"
#include "game/display/world_raster.h"
#include "game/menu_sky/menu_sky.h"
#include "game/pacing/frame_ticker.h"
#include "renderer/display/display.h"
#include "renderer/images/image_set.h"
#include "renderer/sprites/sprite_set.h"

namespace pvr::app {

/// The stage's size in its own pixels.
inline constexpr std::int32_t kStageWidth = 120;
inline constexpr std::int32_t kStageHeight = 88;
/// The island's surface row at its highest.
inline constexpr std::int32_t kStageBaseRow = 46;
/// The archive the island's soil and grass are read from.
inline constexpr std::string_view kFarmArchive = "DATA\\Level\\-Farm\\Level.dir";

/// The worm at rest; every other animation returns to it.
inline constexpr std::uint16_t kWormAtRest = 185;
/// The sprites the stage loads, in load order: the worm at rest, the
/// idles, the faces' animations, then the six gravestones.
inline constexpr std::array<std::uint16_t, 24> kStageSprites{185, 191, 194, 197, 200, 215, 212, 209, 226, 238, 263, 279,
                                                             436, 525, 412, 415, 266, 241, 14,  15,  16,  17,  18,  19};
inline constexpr std::array<std::uint16_t, 6> kGravestones{14, 15, 16, 17, 18, 19};

/// The island: width x height palette indices row by row (0 empty), and the
/// top row of each column.
struct StageLand {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t stride = 0;
  std::vector<std::uint8_t> pixels;
  std::vector<std::int32_t> top;
  std::uint8_t at(std::int32_t x, std::int32_t y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(stride) + static_cast<std::size_t>(x)];
  }
};

/// The island of a width x height picture whose surface lies from the base
/// row down: its soil from the archive's "text.img", outlined, with
/// "grass.img" along its surface and under it when the archive has it.
/// None without a text.img that reads and has pixels, and for a size that
/// is not positive or is larger than 4,096 on either side.
std::optional<StageLand> build_stage_land(const assets::DirArchive& archive, assets::Palette& bank,
                                          std::int32_t width, std::int32_t height, std::int32_t base_row);

/// What the stage knows of a sprite that loaded.
struct StageSpriteInfo {
  /// Frames per second, 16.16; 0 means 25.
  std::uint32_t rate = 0;
  bool looping = false;        ///< bit 0 of the sprite's animation flags
  bool there_and_back = false; ///< bit 1
  std::uint64_t frames = 0;
  friend bool operator==(const StageSpriteInfo&, const StageSpriteInfo&) = default;
};
using StageSprites = std::map<std::uint16_t, StageSpriteInfo>;

enum class StepMode : std::uint8_t { forward = 0, backward = 1, there_and_back = 2, hold = 3 };

struct AnimationStep {
  std::uint16_t sprite = 0;
  StepMode mode = StepMode::forward;
  std::uint64_t hold_frame = 0;  ///< hold only
  std::int32_t hold_ticks = 0;   ///< hold only
  friend bool operator==(const AnimationStep&, const AnimationStep&) = default;
};

/// The steps a face plays (1 to 5); none for any other.
std::vector<AnimationStep> face_steps(std::uint8_t face);

/// Rare idles begin this many ticks (30 s) after the last face change.
inline constexpr std::int32_t kRareIdleTicks = 1500;

/// The worm's animation, one tick per 20 ms.
struct StageWorm {
  /// Steps its generator once from the starting value and counts down 100
  /// to 349 ticks of rest.
  explicit StageWorm(std::uint32_t start);

  /// Steps the generator: state x 1664525 + 1013904223.
  std::uint32_t next();
  /// Queues the next idle animation and counts down the rest after it.
  void choose_idle();
  /// One 20 ms tick: the step being played moves on, or the worm rests.
  void tick(const StageSprites& sprites);
  /// Replaces the queue by a face's steps.
  void play(std::span<const AnimationStep> steps);

  std::uint32_t state = 0;
  std::deque<AnimationStep> queue;
  AnimationStep step;
  bool playing = false;
  /// 16.16 frames.
  std::uint32_t step_clock = 0;
  std::uint32_t idle_clock = 0;
  std::int32_t idle_countdown = 0;
  std::int32_t ticks_since_face = 0;
  std::uint16_t shown_sprite = kWormAtRest;
  std::uint64_t shown_frame = 0;
};

/// The time value that draws frame `frame` of a sprite.
std::int32_t frame_time(const StageSpriteInfo& info, std::uint64_t frame);

/// The stage's picture. Neither copied nor moved: the display points into
/// it. Main thread only.
class StagePicture {
 public:
  /// Reads the stage from a game folder with a random value (which picks
  /// the gravestone and starts the worm); the banks come from `slots`.
  /// Fails with "{} doesn't open", "the palette has no room for the banks",
  /// "{} has no worm at rest that reads" or "{} has no text.img that reads".
  static std::expected<std::unique_ptr<StagePicture>, std::string> build(
      const filesystem::GameFolder& folder, std::uint32_t value,
      renderer::PaletteSlots slots = renderer::free_palette_slots());

  StagePicture(const StagePicture&) = delete;
  StagePicture& operator=(const StagePicture&) = delete;

  /// Runs a worm tick per 20 ms tick due at now.
  void tick(std::uint64_t now_ms);
  /// A face from 0 to 5 (larger values count as 0); a face other than the
  /// current one from 1 to 5 starts its steps.
  void set_face(std::uint8_t face);
  /// Draws the island, the gravestone and the worm; a part that can't be
  /// drawn is left out and warned about once in the stage's life.
  game::MenuFrame draw();
  /// A new raster in the other mode; nothing when it is already in it.
  void set_renderer(bool cpu);
  /// The raster's pictures are gone from its drawer.
  void forget_pictures() { raster_.forget_pictures(); }

  const StageLand& land() const { return land_; }
  const StageSprites& sprite_info() const { return info_; }
  std::optional<std::uint16_t> gravestone() const { return gravestone_; }
  const StageWorm& worm() const { return worm_; }
  std::uint8_t face() const { return face_; }
  bool drawn_by_cpu() const { return cpu_; }
  const game::MenuPalette& palette() const { return palette_; }

 private:
  StagePicture(std::unique_ptr<renderer::SpriteSet> sprites, StageSprites info, StageLand land,
               const game::MenuPalette& palette, std::optional<std::uint16_t> gravestone, std::uint32_t worm_start);
  void run(const renderer::DrawCommand& command);

  std::unique_ptr<renderer::SpriteSet> sprites_;
  StageSprites info_;
  StageLand land_;
  game::MenuPalette palette_{};
  renderer::ImageSet pictures_;
  bool cpu_ = false;
  game::WorldRaster raster_;
  renderer::Display display_;
  std::optional<std::uint16_t> gravestone_;
  bool warned_ = false;
  StageWorm worm_;
  game::FrameTicker ticker_;
  std::uint8_t face_ = 0;
};

}  // namespace pvr::app
