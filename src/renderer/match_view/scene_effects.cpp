/// @file scene_effects.cpp The scene's effects fed and drawn.
#include "renderer/match_view/scene_effects.h"

#include "renderer/match_view/land_probe.h"
#include "renderer/match_view/match_scene.h"
#include "sim/core/object_body.h"

namespace pvr::renderer::match_view {

namespace {

// Collects the match's visual effects from events, advances them once per tick and draws them per
// frame. Events feed the floating effects, sprites and particles, while the weather waits for a
// live landscape and is neither pushed nor stepped before it is built. Failures travel back as
// optional codes, so a failing weather step doesn't keep the other effects from stepping. Rising
// texts own pictures in a shared store: drawing gathers their ids, and pruning later drops those
// no longer shown. The helper here returns the first landscape object not marked dead, or null.
const sim::Landscape* live_landscape(const sim::MatchState& state) {
  for (const auto& node : state.objects) {
    if (node.dead != 0) continue;
    if (const auto* land = std::get_if<sim::Landscape>(&node.body)) return land;
  }
  return nullptr;
}

}  // namespace

void SceneEffects::hear(const sim::Event& event) {
  namespace ev = sim::events;
  // At most one branch runs per event. A trail of kind 0 makes no bubble and falls through the
  // remaining tests.
  if (const auto* e = std::get_if<ev::SmokeBurst>(&event)) {
    floating_.add_flames(*e);
  } else if (const auto* e = std::get_if<ev::Trail>(&event); e != nullptr && e->kind != 0) {
    floating_.add_trail_bubble(*e);
  } else if (const auto* e = std::get_if<ev::Splash>(&event)) {
    floating_.add_splash(*e);
  } else if (const auto* e = std::get_if<ev::FlameParticles>(&event)) {
    floating_.add_smoke(*e);
  } else if (const auto* e = std::get_if<ev::DudMineShown>(&event)) {
    floating_.add_smoke(*e);
  } else if (const auto* e = std::get_if<ev::DamageLabel>(&event)) {
    // The counter's old value is passed, so successive damage labels get 0, 1, 2 and so on.
    floating_.add_text(*e, static_cast<std::uint32_t>(text_counter_++));
  } else if (const auto* e = std::get_if<ev::CraterPicture>(&event)) {
    floating_.add_rings(*e);
  }
  // Outside the chain on purpose: the sprite effects get every event, also those a floating effect
  // was just made from.
  sprites_.hear(event);
}

void SceneEffects::hear_land_change(const sim::events::LandChanged& event, const IndexedSurface& land,
                                    const CollisionView& collision) {
  const std::int32_t x = event.spark_x;
  const std::int32_t y = event.spark_y;
  std::int32_t colour = 0;
  // A spark outside the land keeps colour 0 and still makes a particle.
  if (x >= 0 && y >= 0 && x < land.width() && y < land.height()) {
    // Rows are stride apart, not width: with stride 640, the pixel at x 3, y 2 is at 1283. The
    // index is 64-bit and checked against the buffer's size before the read.
    const std::int64_t at = static_cast<std::int64_t>(y) * land.stride() + x;
    if (at < static_cast<std::int64_t>(land.pixels().size())) colour = land.pixels()[static_cast<std::size_t>(at)];
  }
  const ParticleStart p = particle_of(event);
  particles_.add(p.x, p.y, p.vx, p.vy, colour, CollisionLand(collision));
}

std::optional<std::int32_t> SceneEffects::build_weather(const sim::MatchState& state) {
  // Both flags latch, so the weather is made at most once and a failure is reported by one call
  // only. Without a live landscape neither is set, and the next call tries again.
  if (weather_built_ || weather_failed_ || live_landscape(state) == nullptr) return std::nullopt;
  auto made = Weather::make(art_.debris, state.land.border != 0, state.land.left_limit, state.land.right_limit,
                            state.world_water.water_line, art_.wave_bytes);
  if (!made) {
    weather_failed_ = true;
    return static_cast<std::int32_t>(made.error());
  }
  weather_ = *made;
  weather_built_ = true;
  return std::nullopt;
}

std::optional<std::int32_t> SceneEffects::push_weather(const sim::MatchState& state,
                                                       std::span<const sim::events::ExplosionShown> hits,
                                                       std::int32_t debris_depth, std::int32_t camera_x,
                                                       std::int32_t origin_x) {
  if (!weather_built_) return std::nullopt;
  std::optional<std::int32_t> failure;
  for (const auto& hit : hits) {
    // The size the land is cut with.
    auto pushed = weather_.push(hit.factored_strength, hit.x, hit.y, debris_depth, camera_x, origin_x,
                                state.settings.logic_version());
    // Only the first failure is kept; the remaining explosions still push the debris.
    if (!pushed && !failure) failure = static_cast<std::int32_t>(pushed.error());
  }
  return failure;
}

std::optional<std::int32_t> SceneEffects::show_state(const sim::MatchState& state, std::int32_t detail,
                                                     std::vector<sim::events::SoundPlay>& sounds) {
  // Comes first so that weather built in this tick is also stepped in it. When the build fails,
  // weather_built_ stays false and the step below is skipped.
  std::optional<std::int32_t> failure = build_weather(state);
  const std::int32_t water_line = state.world_water.water_line;
  if (const sim::Landscape* land = live_landscape(state); land != nullptr && weather_built_) {
    // The bubbles rise from the bottom of the land.
    auto stepped = weather_.step(land->wind_shown, land->width, detail, water_line, state.land.height,
                                 state.land.left_limit, state.land.right_limit);
    // The result has two layers: the outer one tells whether the step failed, the inner one
    // whether this tick made a bubble. Success without a bubble adds nothing.
    if (!stepped) {
      if (!failure) failure = static_cast<std::int32_t>(stepped.error());
    } else if (*stepped) {
      const AmbientBubble& b = **stepped;
      floating_.add_bubble(b.x, b.y, 0, 0, b.n, water_line);
    }
  }
  // Runs after the weather step, so a bubble added above is already among the effects stepped
  // here. Each sound is appended to the caller's list as a point sound at the effect's position.
  for (const EffectSound& s : floating_.step(water_line, state.world_water.gravity)) {
    sim::events::SoundPlay play;
    play.sound = sim::SoundRef::effect(s.sound);
    play.channel = s.channel;
    play.rate = s.rate;
    play.volume = s.volume;
    play.place.kind = sim::EventPlace::kPoint;
    play.place.x = s.x;
    play.place.y = s.y;
    sounds.push_back(play);
  }
  sprites_.step();
  particles_.step(state.world_water.gravity, water_line, MatchLand(state));
  return failure;
}

std::optional<WeatherLook> SceneEffects::weather_look() const {
  if (!weather_built_) return std::nullopt;
  WeatherLook look;
  look.gradient_word = static_cast<std::int32_t>(weather_.wave_phase);
  look.gradient = weather_.wave_colours;
  look.bands = weather_.wave_colour_count;
  return look;
}

std::expected<void, std::int32_t> SceneEffects::draw_land(const sim::Landscape& body, const ViewInfo& view,
                                                          std::int32_t detail, std::int32_t debris_depth,
                                                          DrawList& list) {
  if (detail >= 4) weather_.draw(view.step_fraction, debris_depth, art_.fallout, list);
  // Without a bar picture this is a success, and the debris above has already been drawn.
  if (art_.wind_bar == nullptr) return {};
  // The frame is painted into the bar's own picture, so once is enough. It waits for the first
  // draw because its colours come from the view.
  if (!bar_framed_) {
    draw_wind_bar_frame(*art_.wind_bar, view.colours[8], view.colours[9]);
    bar_framed_ = true;
  }
  WindBar bar;
  bar.wind = body.wind_shown;
  // One cycle of the bar's eight columns a second; the bar shows fully.
  bar.animation_time = view.shown_time / 50;
  bar.view_width = view.hud_width;
  bar.view_height = view.previous_hud_view_height;
  bar.background = view.colours[8];
  bar.centre_line = view.colours[9];
  bar.left = art_.wind_left;
  bar.right = art_.wind_right;
  bar.image = art_.wind_bar_id;
  return draw_wind_bar(*art_.wind_bar, bar, list);
}

std::optional<std::int32_t> SceneEffects::draw_floating(const sim::MatchState& state, const ViewInfo& view,
                                                        DrawList& list) {
  const auto failure = floating_.draw(view.step_fraction, state.world_water.water_line, view.colours[8],
                                      view.colours[7], art_.popups, list);
  // Ids are gathered even when the draw reported a failure. The set keeps one entry per picture
  // however many frames show it, which is what prune_popups compares against.
  for (const FloatingEffect& effect : floating_.effects()) {
    if (const auto* text = std::get_if<RisingText>(&effect)) popup_ids_.insert(text->picture);
  }
  return failure;
}

void SceneEffects::draw_sprites_and_particles(const sim::MatchState& state, const ViewInfo& view, DrawList& list) {
  sprites_.draw(view.step_fraction, list);
  particles_.draw(view.step_fraction, state.world_water.water_line, MatchLand(state), list);
}

void SceneEffects::prune_popups() {
  std::set<std::uint32_t> live;
  for (const FloatingEffect& effect : floating_.effects()) {
    if (const auto* text = std::get_if<RisingText>(&effect)) live.insert(text->picture);
  }
  // With gathered ids 3 and 5 and only 5 still shown, 3 is dropped from the store and forgotten,
  // while 5 stays for a later call. Without a store the id is just forgotten.
  std::erase_if(popup_ids_, [&](std::uint32_t id) {
    if (live.contains(id)) return false;
    if (art_.popups != nullptr) art_.popups->drop(id);
    return true;
  });
}

}  // namespace pvr::renderer::match_view
