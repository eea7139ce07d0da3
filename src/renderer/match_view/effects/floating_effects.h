/// @file floating_effects.h The effects that float in the view alone:
/// bubbles rising to the water, flames of a fire burst trailing smoke, puffs
/// of smoke and texts rising from under the water. Moved once per 20 ms tick,
/// drawn every frame; their randomness is their own generator's.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "renderer/draw/draw_list.h"
#include "sim/core/event.h"

namespace pvr::renderer::match_view {

struct Bubble {
  std::int32_t x = 0, y = 0, vx = 0, vy = 0;
  /// 0.6 x n + 0.4 for bubble number n.
  std::int32_t size = 0;
  std::int32_t time = 0;
  std::uint32_t sprite = 0;
};

struct Flame {
  std::int32_t trail = 0;
  std::int32_t last = 0;
  std::int32_t time = 0;
  std::int32_t time_step = 0;
  std::uint32_t sprite = 0;
  std::int32_t x = 0, y = 0, vx = 0, vy = 0;
};

struct SmokePuff {
  std::int32_t layer = 0;
  std::int32_t x = 0, y = 0, vx = 0, vy = 0;
  std::int32_t time = 0;
  std::int32_t time_step = 0;
  std::uint32_t sprite = 0;
  std::int32_t damping = 62259;  ///< 0.95
  std::int32_t lift = -9830;     ///< -0.15
};

struct RisingText {
  std::string text;
  std::int32_t x = 0, y = 0, vx = 0, vy = 0;
  std::int32_t column = 0;
  std::int32_t depth = 0;
  std::int32_t font_set = 0;
  std::uint32_t picture = 0;
};

using FloatingEffect = std::variant<Bubble, Flame, SmokePuff, RisingText>;

/// A sound the effects ask for: the play-sound event's sound and its three
/// value words, at a point.
struct EffectSound {
  std::uint16_t sound = 0;
  std::int32_t channel = 0;
  std::int32_t rate = 0;
  std::int32_t volume = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const EffectSound&, const EffectSound&) = default;
};

/// A rendered text picture: its image and size.
struct TextPlacement {
  std::uint32_t image = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const TextPlacement&, const TextPlacement&) = default;
};

/// How a rising text is rendered.
struct RisingTextLook {
  std::string_view text;
  std::int32_t column = 0;
  std::int32_t background = 0;
  std::int32_t frame = 0;
  std::int32_t level = 0x10000;
};

/// The pop-up texts' picture store as the rising texts use it.
class RisingTextPictures {
 public:
  virtual ~RisingTextPictures() = default;
  /// Renders pop-up `id`'s picture, made with `font_set` when the id has
  /// none yet; an error code when it fails.
  virtual std::expected<TextPlacement, std::int32_t> draw(std::uint32_t id, std::int32_t font_set,
                                                          const RisingTextLook& look) = 0;
  /// Destroys pop-up `id`'s picture, if any.
  virtual void drop(std::uint32_t id) = 0;
};

class FloatingEffects {
 public:
  static constexpr std::uint32_t kBubbleLimit = 96;
  static constexpr std::uint32_t kFlameLimit = 24;
  static constexpr std::uint32_t kPuffLimit = 48;
  /// The most puffs of one explosion ring (the rings themselves ignore the
  /// puff limit).
  static constexpr std::int32_t kRingPuffLimit = 64;

  explicit FloatingEffects(std::uint32_t seed = 0) : generator_(seed) {}

  /// Refused when 96 bubbles live or when the bubble would start above
  /// `level` (whole pixels).
  bool add_bubble(std::int32_t x, std::int32_t y, std::int32_t vx, std::int32_t vy, std::int32_t n, std::int32_t level);
  /// Refused when 24 flames live.
  bool add_flame(std::int32_t x, std::int32_t y, std::int32_t vx, std::int32_t vy, std::uint32_t sprite,
                 std::int32_t time_step);
  /// Always adds.
  void add_puff(std::int32_t layer, std::int32_t x, std::int32_t y, std::int32_t vx, std::int32_t vy,
                std::uint32_t sprite, std::int32_t time_step);
  /// Refused when 48 puffs live.
  bool add_puff_limited(std::int32_t layer, std::int32_t x, std::int32_t y, std::int32_t vx, std::int32_t vy,
                        std::uint32_t sprite, std::int32_t time_step);
  /// A rising text of a damage label; false, adding nothing, for a style
  /// outside 0 to 9.
  bool add_text(const sim::events::DamageLabel& event, std::uint32_t picture);

  /// The makers of the simulation's events.
  void add_flames(const sim::events::SmokeBurst& event);     ///< 51
  void add_rings(const sim::events::CraterPicture& event);   ///< 52
  bool add_trail_bubble(const sim::events::Trail& event);    ///< 58 with its flag set
  bool add_splash(const sim::events::Splash& event);         ///< 62
  void add_smoke(const sim::events::FlameParticles& event);  ///< 64
  void add_smoke(const sim::events::DudMineShown& event);    ///< 69

  /// Once per tick: moves every effect; returns the sounds asked for.
  std::vector<EffectSound> step(std::int32_t water_line, std::int32_t gravity);
  /// Once per frame; the first text picture's failure, if any.
  std::optional<std::int32_t> draw(std::int32_t fraction, std::int32_t water_line, std::int32_t background,
                                   std::int32_t frame, RisingTextPictures* pictures, DrawList& list) const;

  const std::vector<FloatingEffect>& effects() const { return effects_; }
  std::uint32_t generator() const { return generator_; }
  std::uint32_t bubbles() const { return bubbles_; }
  std::uint32_t flames() const { return flames_; }
  std::uint32_t puffs() const { return puffs_; }

 private:
  void smoke_trail(std::int32_t layer, std::int32_t x, std::int32_t y, std::uint32_t sprite, std::int32_t count,
                   std::uint32_t seed);
  void remove(std::size_t index);

  std::vector<FloatingEffect> effects_;
  std::vector<bool> removed_;
  std::uint32_t generator_;
  std::uint32_t bubbles_ = 0;
  std::uint32_t flames_ = 0;
  std::uint32_t puffs_ = 0;
};

}  // namespace pvr::renderer::match_view
