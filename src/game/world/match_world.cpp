/// @file match_world.cpp The world's ticks, steps and turns, and the
/// composition of a frame.
#include "game/world/match_world.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "game/chat/chat_panel.h"
#include "game/resources/match_resources.h"
#include "renderer/match_view/state_words.h"
#include "sim/core/message_kinds.h"
#include "sim/core/object_body.h"

namespace pvr::game {

namespace mv = renderer::match_view;

namespace {

constexpr std::int32_t kOne = 0x10000;

/// The pop-ups' sprites.
constexpr std::uint32_t kNetBreakSprite = 595;
constexpr std::uint32_t kPhoneSprite = 70;
/// The resources' pictures of the menu board and the confirmation board.
constexpr std::uint32_t kMenuImage = 0x80000003;
constexpr std::uint32_t kConfirmImage = 0x80000004;
/// The resources' picture of the chat band.
constexpr std::uint32_t kChatBandImage = 0x80000005;

// Whole pixels as 16.16. The shift is done unsigned so that negative values move cleanly: -35
// becomes 0xFFDD0000. Values outside -32768 to 32767 lose their high bits.
std::int32_t fixed(std::int32_t whole) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(whole) << 16); }

/// Moves value toward target by max(least, |gap x rate >> 16|), reaching it
/// when the gap is at most that step.
std::int32_t ease(std::int32_t value, std::int32_t target, std::int32_t least, std::int32_t rate) {
  // Worked in 64 bits, since gap times rate overflows 32. From 0 to 65536 with least 4915 and rate
  // 6554, the first step is 6554 and the second 5898; once the proportional part falls under 4915
  // the least step takes over, so the value does arrive instead of creeping ever closer.
  const std::int64_t gap = static_cast<std::int64_t>(target) - value;
  const std::int64_t step = std::max<std::int64_t>(least, std::llabs((gap * rate) >> 16));
  if (std::llabs(gap) <= step) return target;
  return static_cast<std::int32_t>(gap > 0 ? value + step : value - step);
}

std::int32_t map_height_px(const sim::MatchState& state) { return state.land.height; }

}  // namespace

// Sorts a draw layer into one of six bands, higher layers getting lower band numbers except for
// the layers picked out by value. The test for those must come before the one for layers above
// 0x20001, or 0x170000 would land in band 2 instead of 3. Layers 0x11 to 0x1FFFF give band 4; 0x10
// and below, negatives included, give band 5.
std::uint8_t band_of(std::int32_t layer) {
  if (layer > 0x180000) return 0;
  if (layer == 0x180000) return 1;
  if (layer == 0x170000 || layer == 0x20000 || layer == 0x20001) return 3;
  if (layer > 0x20001) return 2;
  if (layer <= 0x10) return 5;
  return 4;
}

// Turns the milliseconds since the last turn into 16.16 step sizes. At 20 ms, slow_step is 4915,
// fast_step 9830, steps 65536 (one whole step), approach 6554 (about a tenth of the gap) and keep
// 52428 (about four fifths). The two least steps are capped at their 20 ms values, so a long turn
// doesn't make them larger, while steps goes on growing: 40 ms counts as two.
TurnRates make_turn_rates(std::int32_t m) {
  const std::int64_t ms = m;
  TurnRates r;
  r.slow_step = static_cast<std::int32_t>(std::min<std::int64_t>(ms * 0x3C000 / 1000, 4915));
  r.steps = static_cast<std::int32_t>(ms * 65536 / 20);
  r.fast_step = static_cast<std::int32_t>(std::min<std::int64_t>(ms * 0x78000 / 1000, 9830));
  r.approach = 65536 - static_cast<std::int32_t>(std::trunc(std::exp(-5.268 * m / 1000.0) * 65536.0));
  r.keep = static_cast<std::int32_t>(std::trunc(std::exp(-11.15717756571049 * m / 1000.0) * 65536.0));
  return r;
}

std::int32_t next_worm_labels(std::int32_t current, std::int32_t team_labels) {
  // With team labels on the cycle is 0, 1, 2, otherwise 0 to 3. A current value of 3 left from the
  // longer cycle goes back to 0 as well.
  const std::int32_t limit = team_labels != 0 ? 2 : 3;
  return current + 1 > limit ? 0 : current + 1;
}

std::int32_t bottom_of(const sim::MatchState& state) {
  // The view's bottom is the lower of two lines: 768 pixels under the top limit and 160 under the
  // water line. With a top limit of 0, water at 700 gives 860, and water at 500 gives 768. Logic
  // versions above 286 also cap it at 32727 pixels, which is 0x7FD70000.
  const std::int64_t by_top = static_cast<std::int64_t>(state.land.top_limit) + fixed(768);
  const std::int64_t by_water = static_cast<std::int64_t>(fixed(state.world_water.water_line)) + fixed(160);
  auto b = static_cast<std::int32_t>(std::max(by_top, by_water));
  if (state.settings.logic_version() > 286 && (b >> 16) > 32727) b = 0x7FD70000;
  return b;
}

// The art and the request are kept by address and must outlive the world; the art's sprites and
// images are dereferenced here, so neither may be null. The camera starts at the middle of the
// land in 16.16: a width of 1920 gives x 960.0. The centre is taken from that first target.
MatchWorld::MatchWorld(const WorldArt& art, const sim::setup::MatchRequest& request, const sim::MatchState& state,
                       std::int32_t width, std::int32_t height, const MatchLook& look, bool cpu)
    : art_(&art),
      request_(&request),
      look_(look),
      width_(width),
      height_(height),
      map_width_(state.land.width),
      hud_width_(width),
      hud_height_(height),
      match_raster_(cpu, width, height),
      match_display_(match_raster_, *art.sprites, *art.images),
      hud_raster_(cpu, width, height),
      hud_display_(hud_raster_, *art.sprites, *art.images),
      landscape_(art.land, *art.images, state, match_display_),
      scene_(mv::SceneArgs{.request = &request,
                           .energy_bars = look.energy_bars != 0,
                           .detail = look.detail,
                           .backdrop_colour = art.backdrop_colour,
                           .water_colour = art.water_colour}),
      hud_(request, scene_.visibility(), look.energy_bars != 0),
      camera_({static_cast<std::int32_t>(static_cast<std::int64_t>(state.land.width) * 65536 / 2),
               static_cast<std::int32_t>(static_cast<std::int64_t>(map_height_px(state)) * 65536 / 2)}),
      centre_(camera_.target()) {
  hud_.set_art(art.hud);
  // The scene and the HUD refer to each other: the HUD was built with the scene's visibility, and
  // the scene now gets the HUD as its drawer. Neither can be replaced alone.
  scene_.set_drawers(&hud_);
  if (art.objects != nullptr) scene_.set_object_art(art.objects);
  if (art.effects) scene_.effects().set_art(*art.effects);
  if (art.blend_tables) {
    match_display_.set_blend_tables((*art.blend_tables)[0], (*art.blend_tables)[1], art.blend_flag);
    hud_display_.set_blend_tables((*art.blend_tables)[0], (*art.blend_tables)[1], art.blend_flag);
  }
}

// Each kind of failure has its own flag, so a fault that returns every frame is logged once
// without hiding a different one.
void MatchWorld::warn_once(bool& flag, const std::string& text) {
  if (flag) return;
  flag = true;
  spdlog::warn("{}", text);
}

void MatchWorld::on_event(const sim::Event& event) {
  scene_.hear(event);
  // The scene is handed the land before the landscape hears the same event on the next line;
  // swapping the two would change which land the scene is given.
  if (const auto* e = std::get_if<sim::events::LandChanged>(&event)) scene_.hear_land_change(*e, landscape_.land());
  landscape_.hear(event);
  if (const auto* e = std::get_if<sim::events::CursorPlaced>(&event)) {
    if (e->at_water != 0) {
      // A cursor placed at water keeps its x and can only move up, as y grows downward: from y
      // 600, an event at 500 gives 500 and one at 700 leaves 600.
      cursor_.y = std::min(cursor_.y, e->y);
    } else {
      cursor_ = {e->x, e->y};
    }
  } else if (const auto* e = std::get_if<sim::events::TeamAim>(&event)) {
    cursor_ = {e->x, e->y};
  } else if (const auto* e = std::get_if<sim::events::CameraFocus>(&event)) {
    camera_.set_reason(e->value);
    // A refocus clears the state's boxes: what earlier steps left goes too.
    gathered_hints_.reset();
  } else if (const auto* e = std::get_if<sim::events::ClockShown>(&event)) {
    camera_.set_hold(e->value);
  }
}

void MatchWorld::show_state(const sim::MatchState& state) {
  scene_.show_state(state);
  // A full fade of 65536 loses 3932 a tick and is gone on the 17th. Anything above full is first
  // cut to full, so it takes no longer.
  if (fade_ > 0) fade_ = std::max(std::min(fade_, kOne) - 3932, 0);
  const std::int32_t vw = std::min(width_, (state.land.right_limit - state.land.left_limit) >> 16);
  // The height is rounded down to an even number so that half of it is whole: 861 becomes 860. The
  // chat band's height is the one the last drawn frame left.
  const std::int32_t vh = std::min(height_ - band_height_, ((bottom_of(state) - state.land.top_limit) >> 16) & ~1);
  // A tick follows every step taken since the last one, so a reason one
  // step held is not lost when several steps fall between two ticks.
  const mv::CameraHints hints = gathered_hints_.value_or(mv::camera_hints(state));
  gathered_hints_.reset();
  camera_.follow(hints, vw, vh, view_held_);
}

void MatchWorld::step_taken(const sim::MatchState& state) {
  // The first step after a tick starts the collection and later ones merge into it; show_state
  // uses it up.
  if (gathered_hints_) {
    mv::gather_hints(*gathered_hints_, mv::camera_hints(state));
  } else {
    gathered_hints_ = mv::camera_hints(state);
  }
  scene_.update(state);
  landscape_.step(state);
  const sim::ObjectTree::Node* manager = nullptr;
  for (const auto& node : state.objects) {
    if (node.dead == 0 && sim::kind_of(node.body) == sim::ObjectKind::Manager) {
      manager = &node;
      break;
    }
  }
  if (manager == nullptr) return;
  const auto& m = std::get<sim::Manager>(manager->body);
  // With no flash level both whitening amounts keep their last values, as they do when no live
  // manager is found.
  if (m.flash_level == 0) return;
  flash_white_ = m.flash_level - 0x3333;
  if (m.flash_progress < 0) {
    flash_white_2_ = 0;
  } else {
    // The whitening starts full and fades three times as fast as the progress runs. For a one
    // second flash s is 65536 / 50 = 1310, so progress up to 1310 stays at full, 11310 gives
    // 35536, and from 23156 on it is 0. A length of zero seconds would divide by zero, hence the
    // separate case.
    const std::int64_t s = m.flash_seconds == 0 ? 0 : 0x10000 / (static_cast<std::int64_t>(m.flash_seconds) * 50);
    flash_white_2_ = static_cast<std::int32_t>(std::clamp<std::int64_t>(3 * (s - m.flash_progress) + kOne, 0, kOne));
  }
}

void MatchWorld::step_phone(const TurnRates& rates) {
  // The side is picked only while the phone is fully hidden, so it can't jump across the screen
  // halfway through a slide.
  if (phone_.level == 0) phone_.side = scene_.side_count() > 0 ? 1 : -1;
  if (phone_.countdown != 0) {
    phone_.countdown = static_cast<std::uint32_t>(
        std::max<std::int64_t>(static_cast<std::int64_t>(phone_.countdown) - rates.steps, 0));
  }
  // An open chat hides the phone at once, but the countdown keeps running, so closing the chat
  // brings it back only if time is left.
  const std::int32_t target = chat_open_ || phone_.countdown == 0 ? 0 : kOne;
  phone_.level = ease(phone_.level, target, rates.fast_step, rates.approach);
}

void MatchWorld::draw_weapon_panel_picture(const sim::MatchState& state, controls::WeaponPanel& panel,
                                           const controls::ClaimList& pointer_claims) {
  if (art_->resources != nullptr) art_->resources->draw_weapon_panel(state, panel, pointer_claims);
}

void MatchWorld::update_turn(const sim::MatchState& state, const TurnRates& rates) {
  const std::int32_t panel_shown = art_->resources != nullptr ? art_->resources->weapon_panel_shown() : 0;
  scene_.update_turn(state, rates.slow_step, energy_toggle_, panel_shown);
  // The toggle is a one-time request: left set, it would be passed to the scene again on the next
  // turn.
  energy_toggle_ = false;
  step_phone(rates);
  if (art_->menus != nullptr) {
    // The boards slide in while the menu is open, the confirmation board
    // only while it asks.
    mv::MenuBoards& menus = *art_->menus;
    menus.set_shown(ease(menus.menu_shown(), menu_state_ != 0 ? kOne : 0, rates.slow_step, rates.approach),
                    ease(menus.confirm_shown(), menu_state_ == 2 ? kOne : 0, rates.fast_step, rates.approach));
  }
  camera_.held_step(rates.keep, false);
  scene_.set_view_anchor({camera_.smoothed().x, camera_.smoothed().y, centre_.x, centre_.y});
}

void MatchWorld::toggle_view(std::uint8_t which, const sim::MatchState& state) {
  switch (which) {
    case 0: {
      std::int32_t next = scene_.detail() + 1;
      if (next > 5) next = 0;
      look_.detail = next;
      scene_.set_detail(next);
      break;
    }
    case 1:
      worm_labels_ = next_worm_labels(worm_labels_, renderer::match_view::team_labels_word(state));
      break;
    case 2:
      look_.see_through_tags = look_.see_through_tags != 0 ? 0 : 1;
      break;
    case 3:
      look_.precise_clocks = look_.precise_clocks != 0 ? 0 : 1;
      break;
    default:
      break;
  }
}

MatchLook MatchWorld::look() const {
  MatchLook l = look_;
  // A toggle still waiting for the next turn is counted in, so the look already reports what the
  // player asked for.
  l.energy_bars = energy_toggle_ != scene_.energy_bars() ? 1 : 0;
  return l;
}

void MatchWorld::resize(std::int32_t width, std::int32_t height, std::int32_t hud_width, std::int32_t hud_height,
                        bool zoomed) {
  if (ChatPanel* panel = chat_panel()) {
    // Compared with the old sizes, so this must run before the fields below are overwritten. Going
    // from an unzoomed width of 1920 to a zoomed HUD width of 1920 leaves the panel alone.
    const std::int32_t chat_width = zoomed ? hud_width : width;
    if (chat_width != (zoomed_ ? hud_width_ : width_)) panel->resize(chat_width);
  }
  width_ = width;
  height_ = height;
  match_raster_.resize(width, height);
  zoomed_ = zoomed;
  if (zoomed) {
    hud_width_ = hud_width;
    hud_height_ = hud_height;
    hud_raster_.resize(hud_width, hud_height);
  }
  // Zero marks that there is no earlier height to compare with; the next frame then gives its own
  // as the previous one.
  last_hud_view_height_ = 0;
}

void MatchWorld::draw_by(bool cpu) {
  // An op count is taken as the sign that the match raster isn't drawing on the CPU. Both rasters
  // are reset only on a real change.
  if (match_raster_.op_count().has_value() != cpu) return;
  match_raster_.reset(cpu, width_, height_);
  hud_raster_.reset(cpu, hud_width_, hud_height_);
}

void MatchWorld::end_fade_in() {
  while (fade_ > 0) fade_ = std::max(std::min(fade_, kOne) - 3932, 0);
}

void MatchWorld::forget_pictures() {
  match_raster_.forget_pictures();
  hud_raster_.forget_pictures();
}

ChatPanel* MatchWorld::chat_panel() const {
  return art_->resources != nullptr ? art_->resources->chat_panel() : nullptr;
}

void MatchWorld::make_chat_panel(const std::array<std::int32_t, 16>& team_targets) {
  if (art_->resources == nullptr || chat_line_ == nullptr) return;
  const ChatPanelSource source{chat_line_view(*chat_line_, false), request_, team_targets};
  if (zoomed_) {
    art_->resources->make_chat_panel(source, hud_width_, hud_height_);
  } else {
    art_->resources->make_chat_panel(source, width_, height_);
  }
}

void MatchWorld::set_chat_state(bool away) {
  if (chat_line_ == nullptr) return;
  chat_open_ = chat_line_->open || chat_line_->history_open;
  if (ChatPanel* panel = chat_panel()) panel->update(chat_line_view(*chat_line_, away));
}

void MatchWorld::tick_chat(std::uint64_t now_ms, std::int32_t steps, const TurnRates& rates) {
  if (ChatPanel* panel = chat_panel()) {
    panel->tick(static_cast<std::int64_t>(now_ms), steps, rates.slow_step, rates.approach);
  }
}

void MatchWorld::hear_commands(const std::vector<sim::InputMessage>& commands) {
  const auto me = static_cast<std::uint32_t>(static_cast<std::int32_t>(request_->local_player));
  for (const auto& c : commands) {
    if (c.kind != sim::kinds::kChat) continue;
    // Commands may carry fewer words than are read here; a missing one reads as 0.
    const auto word = [&](std::size_t i) { return i < c.words.size() ? c.words[i] : 0u; };
    const std::uint32_t w0 = word(0);
    const std::uint32_t w2 = word(2);
    // 0x960000 is 150 steps in 16.16, three seconds at 20 ms a step. A new message restarts the
    // time and doesn't add to it.
    if ((w2 >= 16 && w2 <= 21) || w0 == me || w2 == me) phone_.countdown = 0x960000;
  }
  ChatPanel* panel = chat_panel();
  if (panel != nullptr && chat_line_ != nullptr) panel->add_commands(commands, chat_line_view(*chat_line_, false));
}

void MatchWorld::run_on(renderer::Display& display, const renderer::DrawCommand& command) {
  if (auto ran = display.run(command); !ran) {
    warn_once(display_logged_, fmt::format("the display doesn't draw a part of the match (display error {})",
                                           static_cast<std::int32_t>(ran.error())));
  }
}

renderer::Display& MatchWorld::band_five() {
  if (zoomed_) return hud_display_;
  // A mark notes the op count at which a band begins, and only when the band changes. While zoomed
  // these pictures go to the HUD's display, which has no marks.
  if (band_ != 5) {
    band_ = 5;
    if (auto ops = match_raster_.op_count()) band_marks_.push_back({*ops, 5});
  }
  return match_display_;
}

void MatchWorld::place(renderer::Display& display, std::int32_t w, std::int32_t h, std::int32_t vw, std::int32_t vh,
                       std::int32_t band) {
  // Centres the view but keeps it below the chat band, with the origin at the view's centre. For
  // height 1080 and view height 696 the top is 192 and the origin 540; a band of 200 pushes them
  // to 200 and 548.
  const std::int32_t x0 = (w - vw) / 2;
  const std::int32_t y0 = std::max((h - vh) / 2, band);
  display.set_origin(fixed(w / 2), fixed(y0 + vh / 2));
  display.set_clip(fixed(x0), fixed(y0), fixed(x0 + vw), fixed(y0 + vh));
}

void MatchWorld::draw_chat_band(std::int32_t band, std::int32_t hud_vw, std::int32_t hud_vh, std::uint32_t frames) {
  ChatPanel* panel = chat_panel();
  if (panel == nullptr) return;
  const std::int32_t w = zoomed_ ? hud_width_ : width_;
  const std::int32_t h = zoomed_ ? hud_height_ : height_;
  renderer::Display& target = band_five();
  // The band picture's bottom edge lies at the band's height; only the
  // rows above it show.
  target.set_origin(fixed(w / 2), fixed(band - panel->band().height / 2));
  target.set_clip(0, 0, fixed(w), fixed(band));
  const auto drawn = panel->draw_band(band, frames, kChatBandImage);
  if (!drawn) {
    warn_once(chat_logged_, fmt::format("the chat band isn't drawn (chat panel error {})",
                                        static_cast<std::int32_t>(drawn.error())));
  } else {
    run_on(target, drawn->picture);
    if (drawn->line) {
      target.set_origin(0, 0);
      target.set_clip(0, 0, fixed(w), fixed(h));
      run_on(target, *drawn->line);
    }
  }
  // Puts back the view's origin and clip, which the menu boards drawn after the band depend on.
  place(target, w, h, hud_vw, hud_vh, band);
}

WorldFrames MatchWorld::draw_frame(const sim::MatchState& state, const FrameTimes& times) {
  phase_ ^= 1;
  match_display_.set_phase(phase_);
  hud_display_.set_phase(phase_);

  // The chat band's height in screen pixels, in match pixels while zoomed.
  const ChatPanel* panel = chat_panel();
  const std::int32_t band = panel != nullptr ? panel->band_height() : 0;
  // A band of 120 on a HUD 1080 high covers 60 pixels of a match raster 540 high.
  band_height_ = zoomed_ && hud_height_ > 0
                     ? static_cast<std::int32_t>(static_cast<std::int64_t>(band) * height_ / hud_height_)
                     : band;

  const std::int32_t vw = std::min(width_, state.land.width);
  const std::int32_t vh = std::min(height_ - band_height_, ((bottom_of(state) - state.land.top_limit) >> 16) & ~1);
  std::int32_t hud_vw = vw;
  std::int32_t hud_vh = vh;
  if (zoomed_) {
    hud_vw = width_ <= 0 ? hud_width_ : static_cast<std::int32_t>(static_cast<std::int64_t>(hud_width_) * vw / width_);
    hud_vh = height_ <= 0 ? hud_height_
                          : static_cast<std::int32_t>(static_cast<std::int64_t>(hud_height_) * vh / height_);
  }

  origin_ = camera_.frame(times.step_fraction, {vw, vh, state.land.left_limit, state.land.right_limit,
                                                state.land.top_limit, bottom_of(state)});

  mv::ViewInfo info;
  info.colours = art_->colours;
  info.colours[10] = 0;
  info.hud_width = hud_vw;
  info.hud_height = hud_vh;
  info.previous_hud_view_height = last_hud_view_height_ != 0 ? last_hud_view_height_ : hud_vh;
  info.step_fraction = times.step_fraction;
  info.frames = times.ticks_shown + times.replay_catch_up;
  info.shown_time = times.shown_time;
  info.replay_end_frame = times.replay_end_frame;
  info.width = width_;
  info.height = height_;
  info.precise_clocks = look_.precise_clocks;
  info.worm_labels = worm_labels_;
  info.see_through = look_.see_through_tags;
  info.step_fraction_2 = times.step_fraction;
  info.origin_x = origin_.x;
  info.origin_y = origin_.y;
  info.centre_x = centre_.x;
  info.centre_y = centre_.y;
  info.cursor_x = cursor_.x;
  info.cursor_y = cursor_.y;
  if (art_->resources != nullptr) info.panel = art_->resources->weapon_panel_overlay();
  last_hud_view_height_ = hud_vh;

  renderer::DrawList list(renderer::kDrawListBudget);
  const mv::FrameParts parts = scene_.build_frame(state, info, list);
  for (std::size_t i = 0; i < mv::kFrameParts; ++i) {
    // One bit for each frame part, so every part that fails is logged once.
    if (!parts.errors[i] || (parts_logged_ & (1u << i)) != 0) continue;
    parts_logged_ |= 1u << i;
    spdlog::warn("the match's view doesn't draw {}: the frames go without it", mv::kFramePartNames[i]);
  }

  band_marks_.clear();
  band_ = 0;
  const auto fill = [&](renderer::Display& display, std::int32_t w, std::int32_t h, std::uint32_t colour) {
    display.set_origin(0, 0);
    display.set_clip(0, 0, fixed(w), fixed(h));
    if (auto filled = display.run(renderer::FillCommand{0, 0, w, h, colour}); !filled) {
      warn_once(fill_logged_, fmt::format("the display doesn't fill the match's screen (display error {})",
                                          static_cast<std::int32_t>(filled.error())));
    }
  };
  // The fill opens the clip to the whole screen to clear the borders too; place must follow it to
  // set the view's origin and clip for the commands.
  fill(match_display_, width_, height_, 0);
  place(match_display_, width_, height_, vw, vh, band_height_);
  if (zoomed_) {
    fill(hud_display_, hud_width_, hud_height_, 255);
    place(hud_display_, hud_width_, hud_height_, hud_vw, hud_vh, band);
  }

  std::vector<std::int32_t> layers;
  std::vector<std::int32_t> codes;
  const auto commands = renderer::make_commands(list, scene_.view_projection(info), &layers, &codes);
  if (!commands) {
    // Only the scene's commands are lost: the pop-ups, chat band and menu boards below are still
    // drawn.
    warn_once(drain_logged_, "a frame's draw list doesn't drain: the frame is left black");
  } else {
    for (std::size_t i = 0; i < commands->size(); ++i) {
      // The layers and codes run parallel to the commands. While zoomed, codes 1 and 4 go to the
      // HUD's display and leave the match's band unchanged.
      if (zoomed_ && (codes[i] == 1 || codes[i] == 4)) {
        run_on(hud_display_, (*commands)[i]);
        continue;
      }
      const std::uint8_t b = band_of(layers[i]);
      if (b != band_) {
        band_ = b;
        if (auto ops = match_raster_.op_count()) band_marks_.push_back({*ops, b});
      }
      run_on(match_display_, (*commands)[i]);
    }
  }

  // The pop-ups, relative to the view's centre.
  const std::int32_t t = times.shown_time;
  const std::int32_t hw = hud_vw / 2;
  const std::int32_t hh = hud_vh / 2;
  run_on(band_five(), renderer::SpriteCommand{fixed(hw) + fixed(32), fixed(16) - fixed(hh), kNetBreakSprite,
                                              (t / 50) & 0xFFFF});
  if (phone_.level > 0) {
    run_on(band_five(),
           renderer::SpriteCommand{fixed((hw - 35) * phone_.side),
                                   static_cast<std::int32_t>((static_cast<std::int64_t>(phone_.level) - 0x8000) * 70) -
                                       fixed(hh),
                                   kPhoneSprite, t / 50});
  }
  draw_chat_band(band, hud_vw, hud_vh, static_cast<std::uint32_t>(info.frames));
  if (art_->menus != nullptr && art_->menu_driver != nullptr &&
      (art_->menus->menu_shown() != 0 || art_->menus->confirm_shown() != 0)) {
    for (const auto& command :
         art_->menus->board_commands(menu_state_, hud_vw, *art_->menu_driver, kMenuImage, kConfirmImage)) {
      run_on(band_five(), command);
    }
  }

  // Starts from the art's palette each frame, so that tints don't pile up. The strongest of the
  // three fades decides the darkening.
  palette_ = art_->palette;
  if (art_->gfx_bank != nullptr && art_->water_bank != nullptr && art_->theme_bank != nullptr) {
    const TintAmounts amounts{.darkening = std::max({fade_, times.round_end_fade, times.replay_fade}),
                              .water_whitening = flash_white_,
                              .whitening = flash_white_2_};
    tint_palette(palette_, *art_->gfx_bank, *art_->water_bank, *art_->theme_bank, amounts);
  }

  // The landscape is flushed before the frames are taken, so its pending work isn't left out of
  // them.
  landscape_.flush();
  WorldFrames frames{match_raster_.take_frame(), std::nullopt};
  if (zoomed_) frames.hud = hud_raster_.take_frame();
  return frames;
}

}  // namespace pvr::game
