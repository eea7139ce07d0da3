/// @file scene_effects.h The scene's own effects (floating effects, weather,
/// event sprite effects and land particles) with what they draw with, fed
/// by the scene's events, steps and ticks and drawn where the frame's object
/// walk places them. Drawn only: nothing here touches the state.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "renderer/draw/draw_list.h"
#include "renderer/match_view/display_land.h"
#include "renderer/match_view/effects/floating_effects.h"
#include "renderer/match_view/effects/land_particles.h"
#include "renderer/match_view/effects/sprite_effects.h"
#include "renderer/match_view/effects/weather.h"
#include "renderer/pictures/surface.h"
#include "sim/core/event.h"
#include "sim/core/match_state.h"

namespace pvr::renderer::match_view {

struct ViewInfo;

/// The match's art the effects draw with; pointers not owned, outliving the
/// scene. Without a bar picture the wind bar is not drawn; without the
/// pop-up store every rising text fails with code 0.
struct EffectArt {
  IndexedSurface* wind_bar = nullptr;
  std::uint32_t wind_bar_id = 0;
  /// Empty when the art lacks them.
  PictureView wind_left{};
  PictureView wind_right{};
  RisingTextPictures* popups = nullptr;
  /// The match's water colour bytes, the weather's wave colours.
  std::span<const std::uint8_t> wave_bytes{};
  /// The map shows falling debris, drawn as fallout when fallout is set.
  bool debris = false;
  bool fallout = false;
};

/// The weather's look the land pieces take: its wave phase, its wave
/// colours and their count.
struct WeatherLook {
  std::int32_t gradient_word = 0;
  std::array<std::int32_t, 20> gradient{};
  std::int32_t bands = 0;
};

class SceneEffects {
 public:
  explicit SceneEffects(std::uint32_t seed = 0) : floating_(seed) {}

  void set_art(const EffectArt& art) { art_ = art; }
  const EffectArt& art() const { return art_; }

  /// The effects an event makes.
  void hear(const sim::Event& event);
  /// A dirt hit's particle, in the colour of the land's pixel it hit.
  void hear_land_change(const sim::events::LandChanged& event, const IndexedSurface& land,
                        const CollisionView& collision);
  /// Makes the weather the first time a live landscape object is found;
  /// the make's failure once, and never again after it.
  std::optional<std::int32_t> build_weather(const sim::MatchState& state);
  /// The queued explosions push the debris (only once the weather is built);
  /// the first failure.
  std::optional<std::int32_t> push_weather(const sim::MatchState& state,
                                           std::span<const sim::events::ExplosionShown> hits, std::int32_t debris_depth,
                                           std::int32_t camera_x, std::int32_t origin_x);
  /// Once per tick: the weather, the floating effects (whose sounds join
  /// `sounds`), the sprite effects and the particles; the weather's failure.
  std::optional<std::int32_t> show_state(const sim::MatchState& state, std::int32_t detail,
                                         std::vector<sim::events::SoundPlay>& sounds);

  bool weather_built() const { return weather_built_; }
  /// None while the weather is not built.
  std::optional<WeatherLook> weather_look() const;

  /// The landscape's debris (at detail 4 and above) and then the wind bar;
  /// the wind bar's failure.
  std::expected<void, std::int32_t> draw_land(const sim::Landscape& body, const ViewInfo& view, std::int32_t detail,
                                              std::int32_t debris_depth, DrawList& list);
  /// The floating effects under their listener; the first text failure.
  /// Every rising text's id joins the live pop-ups.
  std::optional<std::int32_t> draw_floating(const sim::MatchState& state, const ViewInfo& view, DrawList& list);
  /// The sprite effects, then the particles.
  void draw_sprites_and_particles(const sim::MatchState& state, const ViewInfo& view, DrawList& list);
  /// Drops the pictures of pop-ups no rising text shows any more.
  void prune_popups();

  const FloatingEffects& floating() const { return floating_; }
  const SpriteEffects& sprites() const { return sprites_; }
  const LandParticles& particles() const { return particles_; }
  const Weather& weather() const { return weather_; }
  std::int32_t text_counter() const { return text_counter_; }

 private:
  EffectArt art_;
  FloatingEffects floating_;
  SpriteEffects sprites_;
  LandParticles particles_;
  Weather weather_;
  bool weather_built_ = false;
  bool weather_failed_ = false;
  bool bar_framed_ = false;
  std::int32_t text_counter_ = 0;
  std::set<std::uint32_t> popup_ids_;
};

}  // namespace pvr::renderer::match_view
