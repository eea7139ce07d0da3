/// @file match_screen.cpp The match screen's zoom, input, stick scrolling and
/// drawing.
#include "app/match_screen/match_screen.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <variant>

namespace pvr::app {

namespace {

// The names log lines give the screen's display frames.
constexpr const char* kMatchLabel = "the match";
constexpr const char* kHudLabel = "the match's HUD";

// The HUD picture's untouched pixels show the match through.
constexpr std::uint8_t kHudSeeThrough = 255;
// Given to the main frame only, and only when the look asks for a shadow; the HUD is shown without
// one.
constexpr pvr::gpu::DropShadow kDropShadow{2, 2, 128, true};

// A held control gives one level at once, then after this long a steady
// rate of levels a second.
constexpr std::uint64_t kHoldDelayMs = 250;
// Counted from the end of the delay: a control held 500 ms has moved one level at the press and
// 250 ms x 8 / 1000 = 2 more since.
constexpr double kHeldLevelsPerSecond = 8;
// The shown level closes on the level by e^(-dt / 60 ms).
constexpr double kEaseMs = 60;
// The easing alone would only come ever closer to the level. The snap lets the shown level reach
// exactly 0, which draw() needs to leave its zoomed path and release the canvas.
constexpr double kShownSnap = 0.01;
// Bounds the sum before it is cast to an integer; notches beyond it are dropped, not kept for
// later.
constexpr float kWheelLimit = 64;
// A turn's stick scroll counts at most 100 ms.
constexpr std::int64_t kStickTurnCapUs = 100'000;
// Float sums of the held rate land a hair off a whole level; a release
// rounds them as the whole level they stand for.
constexpr double kLevelSlack = 1e-9;

double clamp_level(double level) { return std::clamp(level, 0.0, kMaxZoomLevel); }

// The picture must hold a frame or a surface: std::get throws on the empty alternative, so draw()
// checks for monostate first. The frame case returns a pointer into the picture, which has to
// outlive the result.
renderer::ShownFrame shown_of(const game::MatchPicture& picture) {
  if (const auto* frame = std::get_if<renderer::gpu::Frame>(&picture)) return frame;
  return std::get<const renderer::IndexedSurface*>(picture);
}

// The palette is 256 triples in a row: colour 2 comes from bytes 6, 7 and 8.
std::array<assets::Rgb, 256> colours_of(const std::array<std::uint8_t, 768>& palette) {
  std::array<assets::Rgb, 256> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    colours[i] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
  }
  return colours;
}

std::vector<pvr::gpu::BandMark> marks_of(const std::vector<game::BandMark>& marks) {
  std::vector<pvr::gpu::BandMark> out;
  out.reserve(marks.size());
  for (const game::BandMark& m : marks) out.push_back({m.ops, m.band});
  return out;
}

}  // namespace

// The first step, and one whose clock hasn't moved on, count as 0 ms, so neither gives a jump. The
// level moves first, then the shown level eases towards it.
void MatchZoom::step(std::uint64_t now_ms) {
  const std::uint64_t dt = stepped && now_ms > last_step_ms ? now_ms - last_step_ms : 0;
  last_step_ms = now_ms;
  stepped = true;
  if (held) {
    // Only time past the delay moves the level. With 200 ms held and a step of 100 ms, before is
    // 250 and held_ms becomes 300, so 50 ms count: 0.4 of a level.
    const std::uint64_t before = std::max(held_ms, kHoldDelayMs);
    held_ms += dt;
    if (held_ms > before) {
      const double move = static_cast<double>(held_ms - before) * kHeldLevelsPerSecond / 1000;
      level = clamp_level(held_direction == 0 ? level + move : level - move);
    }
  }
  // The distance left shrinks by a factor that depends on the time passed, not on the number of
  // steps: after 60 ms about 37 % remains, whether in one step or six.
  shown = level + std::exp(-static_cast<double>(dt) / kEaseMs) * (shown - level);
  if (std::abs(shown - level) <= kShownSnap) shown = level;
}

// Direction 0 zooms in, 1 zooms out. A press moves to a whole level at once and restarts the hold
// time; a press the other way takes over from the one held.
void MatchZoom::hold(std::uint8_t direction, bool down) {
  if (down) {
    level = clamp_level(std::round(level) + (direction == 0 ? 1 : -1));
    held_direction = direction;
    held = true;
    held_ms = 0;
    return;
  }
  // The release of a control that was already taken over, or whose hold was reset, must not stop
  // or round the present one.
  if (!held || direction != held_direction) return;
  // A release goes on to the next whole level in the direction of travel: zooming out at 4.6 ends
  // at 4, zooming in at 4.2 ends at 5. The slack keeps a level of 5.0000000001 from being rounded
  // up to 6.
  level = direction == 1 ? std::floor(level + kLevelSlack) : std::ceil(level - kLevelSlack);
  held = false;
}

// Rounding first makes wheel steps land on whole levels even when a held control has left the
// level between two.
void MatchZoom::step_by(std::int32_t steps) { level = clamp_level(std::round(level) + steps); }

// Four levels double the size: level 0 is a scale of 1, level 4 is 2, level 12 is 8. It follows
// the shown level, so the scale eases too.
double MatchZoom::scale() const { return std::exp2(shown / 4); }

std::int32_t wheel_steps(float& remainder, float amount) {
  if (!std::isfinite(amount)) return 0;
  const float sum = std::clamp(remainder + amount, -kWheelLimit, kWheelLimit);
  const float whole = std::trunc(sum);
  remainder = sum - whole;
  return static_cast<std::int32_t>(whole);
}

// Lays all controls out in one row, the order raw_down is read in: keys from 0, mouse buttons from
// 256, gamepad buttons from 261, negative axes from 276, and the rest from 282. The offsets must
// match that array, or a binding would read another control.
std::size_t input_index(controls::InputCode code) {
  const std::size_t index = code.index;
  switch (code.kind) {
    case controls::DeviceKind::key: return index;
    case controls::DeviceKind::mouse_button: return 256 + index;
    case controls::DeviceKind::gamepad_button: return 261 + index;
    case controls::DeviceKind::axis_negative: return 276 + index;
    default: return 282 + index;
  }
}

// An index past the end of the record reads as not held.
bool input_held(const controls::KeyState& keys, std::size_t index) {
  return index < keys.raw_down.size() && keys.raw_down[index];
}

// given_ starts as the sizes create() has already shown the match at, with no HUD of its own, so a
// first unzoomed draw at that size doesn't resize the match.
MatchScreen::MatchScreen(game::Match match, renderer::DisplayFrame main_frame, renderer::DisplayFrame hud_frame,
                         pvr::gpu::Canvas canvas, pvr::gpu::PictureSize window)
    : match_(std::move(match)),
      main_frame_(std::move(main_frame)),
      hud_frame_(std::move(hud_frame)),
      canvas_(std::move(canvas)),
      window_(window),
      given_{window.width, window.height, 0, 0, false} {}

// Everything that can fail runs before the screen is built, and the first error is returned. The
// match is asked for its renderer and shown while it is still the local one, as it is moved into
// the screen afterwards.
std::expected<MatchScreen, std::string> MatchScreen::create(game::Match match, SDL_GPUDevice* device,
                                                            SDL_GPUTextureFormat format,
                                                            pvr::gpu::PictureSize window,
                                                            const game::MatchLook& look) {
  const bool cpu = match.drawn_by() == 1;
  auto main_frame = renderer::DisplayFrame::create(device, format, window, cpu, std::nullopt);
  if (!main_frame) return std::unexpected(std::move(main_frame.error()));
  auto hud_frame = renderer::DisplayFrame::create(device, format, window, cpu, kHudSeeThrough);
  if (!hud_frame) return std::unexpected(std::move(hud_frame.error()));
  auto canvas = pvr::gpu::Canvas::create(device, format);
  if (!canvas) return std::unexpected(std::move(canvas.error()));
  if (auto shown = match.show(window.width, window.height, look); !shown) {
    return std::unexpected(std::move(shown.error()));
  }
  spdlog::info("match: drop shadow {}", look.drop_shadow != 0 ? "on" : "off");
  MatchScreen screen(std::move(match), std::move(*main_frame), std::move(*hud_frame), std::move(*canvas), window);
  if (look.drop_shadow != 0) screen.drop_shadow_ = kDropShadow;
  // The default bindings make zoom and stick work before a caller sets its own.
  screen.set_bindings(controls::default_bindings());
  return screen;
}

// Zoom takes every code bound to it, while scrolling takes only the first move_view binding that
// is a stick. Without one the stick is switched off.
void MatchScreen::set_bindings(const controls::ActionBindings& bindings) {
  const std::array<controls::Action, 2> zooms{controls::Action::zoom_in, controls::Action::zoom_out};
  for (std::size_t d = 0; d < zooms.size(); ++d) {
    zoom_codes_[d].clear();
    for (const controls::Binding& b : bindings.bindings(zooms[d])) zoom_codes_[d].push_back(b.code);
  }
  std::optional<controls::StickScroll> found;
  for (const controls::Binding& b : bindings.bindings(controls::Action::move_view)) {
    found = controls::stick_of(b.code);
    if (found) break;
  }
  if (!found) {
    stick_.on = false;
    return;
  }
  const controls::StickScroll& old = stick_.stick;
  const bool same = stick_.on && old.x_axis == found->x_axis && old.y_axis == found->y_axis &&
                    old.dead_zone == found->dead_zone && old.speed == found->speed;
  // Binding the same stick again keeps its x_rest and y_rest, so motion under way isn't disturbed.
  // A changed stick, or one that was off, starts with both at zero.
  if (!same) {
    stick_.stick = *found;
    stick_.stick.x_rest = 0;
    stick_.stick.y_rest = 0;
  }
  stick_.on = true;
}

// True means the input was used up here. Escape and the pad's east button leave the screen only
// when the match has no live input; otherwise they are handed back with false.
bool MatchScreen::input(const controls::UiInput& input) {
  if (const auto* key = std::get_if<controls::ui_input::Key>(&input)) {
    if (key->key != controls::UiKey::escape || match_.has_live_input()) return false;
    // Repeats and the release of Escape are used up as well, but only the first press leaves.
    if (key->down && !key->repeat) leave_ = true;
    return true;
  }
  if (const auto* pad = std::get_if<controls::ui_input::Pad>(&input)) {
    if (pad->key != controls::PadKey::east || match_.has_live_input()) return false;
    if (pad->down) leave_ = true;
    return true;
  }
  if (const auto* wheel = std::get_if<controls::ui_input::Wheel>(&input)) {
    if (gpu_drawn()) {
      // Away from the player (a positive amount) zooms in.
      if (const std::int32_t steps = wheel_steps(wheel_remainder_, wheel->y); steps != 0) zoom_.step_by(steps);
    }
    return true;
  }
  return false;
}

// Turns the held state into presses and releases. Several controls bound to one direction count as
// one: a second pressed while the first is down is no new press, and the release comes when the
// last is let go.
void MatchScreen::zoom_by_held_controls(const controls::KeyState& keys) {
  for (std::uint8_t d = 0; d < 2; ++d) {
    const bool held = std::ranges::any_of(
        zoom_codes_[d], [&keys](controls::InputCode code) { return input_held(keys, input_index(code)); });
    if (held == zoom_held_[d]) continue;
    // Recorded even when the match isn't drawn by the GPU, so a control held across a change of
    // renderer isn't later taken for a fresh press.
    zoom_held_[d] = held;
    if (!gpu_drawn()) continue;
    if (held && !logged_held_zoom_) {
      logged_held_zoom_ = true;
      spdlog::debug("the match zooms by a control held");
    }
    zoom_.hold(d, held);
  }
}

// The clock is kept up to date even with the stick off, so switching it on doesn't scroll for all
// the time before.
void MatchScreen::scroll_by_stick(controls::KeyState& keys, std::uint64_t now_ms) {
  const std::uint64_t dt = stick_.stepped && now_ms > stick_.last_ms ? now_ms - stick_.last_ms : 0;
  stick_.last_ms = now_ms;
  stick_.stepped = true;
  // The same window pixels at every zoom.
  const auto capped = static_cast<double>(std::min<std::uint64_t>(dt * 1000, kStickTurnCapUs));
  // The time is divided by the scale, as one match pixel covers more of the window when zoomed: a
  // turn of 16 ms at scale 2 counts as 8000 us.
  const auto elapsed_us = static_cast<std::int64_t>(capped / zoom_.scale());
  if (!stick_.on) return;
  if (match_.has_live_input()) {
    // The match's own input takes the motion from the record.
    controls::stick_to_pointer(stick_.stick, keys, elapsed_us);
    return;
  }
  const controls::Motion motion = controls::stick_step(stick_.stick, keys, elapsed_us);
  if (motion == controls::Motion{}) return;
  if (!logged_stick_) {
    logged_stick_ = true;
    spdlog::debug("the match's view scrolls by a gamepad's stick");
  }
  match_.scroll_view(motion.dx, motion.dy);
}

void MatchScreen::step(std::uint64_t now_ms, controls::KeyState& keys) {
  zoom_.step(now_ms);
  match_.step(now_ms, keys);
}

// A match that ended with how equal to 2 and has no live input stays on screen until the player
// leaves; any other end finishes it at once.
bool MatchScreen::finished() const {
  if (leave_) return true;
  const game::MatchEnd end = match_.end();
  return end.ended && (match_.has_live_input() || end.how != 2);
}

// The frames change over first; if they can't, the match and the zoom stay as they were. Renderer
// 1 is the CPU.
bool MatchScreen::set_renderer(SDL_GPUDevice* device, std::uint8_t renderer) {
  const std::array<renderer::DisplayFrame*, 2> frames{&main_frame_, &hud_frame_};
  if (!renderer::draw_by(device, renderer == 1, frames, kMatchLabel)) return false;
  match_.draw_by(renderer);
  if (!gpu_drawn()) {
    // Zoom input is ignored without the GPU, so a level left standing could not be undone. The
    // fresh zoom also forgets a held control, whose later release hold() then ignores.
    zoom_ = MatchZoom{};
    release_canvas();
  }
  return true;
}

// No size while there is no texture, as before the first zoom or after a release.
std::optional<pvr::gpu::PictureSize> MatchScreen::canvas_size() const {
  if (canvas_.texture() == nullptr) return std::nullopt;
  return canvas_.size();
}

void MatchScreen::release_canvas() { canvas_.release(); }

// The order matters: the zoom decides the layout, the layout sizes the frames, and the match
// learns those sizes before it draws into them. Without a target texture there is nothing to draw
// on, and that is no error.
std::expected<void, std::string> MatchScreen::draw(SDL_GPUDevice* device, SDL_GPUCommandBuffer* buffer,
                                                   const pvr::sdl::SwapchainPicture& target) {
  if (target.texture == nullptr) return {};
  window_ = {static_cast<std::int32_t>(target.width), static_cast<std::int32_t>(target.height)};
  const pvr::gpu::ZoomLayout layout = pvr::gpu::zoom_layout(window_, zoom_.scale());
  main_frame_.resize_in_place(device, {layout.columns, layout.rows}, kMatchLabel);
  const bool zoomed = zoom_.shown > 0;
  if (zoomed) {
    hud_frame_.resize_in_place(device, window_, kHudLabel);
  } else {
    release_canvas();
  }
  // The HUD gets a frame of its own only when zoomed, so it stays at window size while the match
  // is enlarged. Unzoomed its size is given as 0 x 0.
  const game::ViewSizes sizes{main_frame_.width(), main_frame_.height(), zoomed ? hud_frame_.width() : 0,
                              zoomed ? hud_frame_.height() : 0, zoomed};
  // The match is resized only when the sizes or the zoomed flag differ from those last given, not
  // on each draw.
  if (sizes != given_) {
    match_.resize(sizes);
    given_ = sizes;
  }
  const game::MatchFrame frame = match_.draw();
  if (std::holds_alternative<std::monostate>(frame.main)) return {};
  const pvr::gpu::TargetTexture whole{target.texture, window_.width, window_.height};
  const renderer::Rect window_rect{0, 0, window_.width, window_.height};
  const auto palette = colours_of(frame.palette);
  std::expected<void, std::string> result;
  if (zoomed) {
    result = draw_zoomed(device, buffer, whole, layout, frame);
  } else {
    const auto marks = marks_of(frame.band_marks);
    result = main_frame_.show(buffer, whole, window_rect, shown_of(frame.main), palette, marks, drop_shadow_);
  }
  // Shown after the match so that it lies on top, with the same palette but no band marks or
  // shadow. It is skipped when the match itself failed to show.
  if (result && frame.hud && !std::holds_alternative<std::monostate>(*frame.hud)) {
    result = hud_frame_.show(buffer, whole, window_rect, shown_of(*frame.hud), palette, {}, {});
  }
  if (!result) match_.forget_pictures();
  return result;
}

// Enlarges in two stages: the match is drawn on the canvas at a whole factor, then the canvas is
// blitted to the target rectangle at the exact zoom. Without a canvas the frame goes straight to
// the target.
std::expected<void, std::string> MatchScreen::draw_zoomed(SDL_GPUDevice*, SDL_GPUCommandBuffer* buffer,
                                                          const pvr::gpu::TargetTexture& target,
                                                          const pvr::gpu::ZoomLayout& layout,
                                                          const game::MatchFrame& frame) {
  const auto palette = colours_of(frame.palette);
  const auto marks = marks_of(frame.band_marks);
  // One canvas for every factor up to 8: zooming never makes another.
  const pvr::gpu::PictureSize need = pvr::gpu::zoom_canvas_size(window_, kMaxZoomScale);
  // This error stands when the size has failed before: the same size isn't tried again on each
  // draw, but a window of another size gives another need and a new try.
  std::expected<pvr::gpu::TargetTexture, std::string> canvas =
      std::unexpected(std::string("the canvas can't be made at this size"));
  if (need != canvas_failed_) {
    // Read before the canvas is made, since making it can change both texture and size. Only a
    // canvas that wasn't there at this size is counted.
    const bool had = canvas_.texture() != nullptr && canvas_.size() == need;
    canvas = make_canvas_ ? make_canvas_(canvas_, buffer, need) : canvas_.make_canvas(buffer, need);
    if (canvas && !had) ++canvas_made_;
    if (!canvas) canvas_failed_ = need;
  }
  if (canvas) {
    // Each match pixel becomes a square of layout.scale pixels: 640 columns at a scale of 3 cover
    // 1920 canvas pixels.
    const renderer::Rect sharp{0, 0, layout.columns * layout.scale, layout.rows * layout.scale};
    auto shown = main_frame_.show(buffer, *canvas, sharp, shown_of(frame.main), palette, marks, drop_shadow_);
    if (!shown) return shown;
    canvas_.blit_to(buffer, target, {layout.x0, layout.y0, layout.x1, layout.y1});
    return {};
  }
  if (!logged_unsmoothed_) {
    logged_unsmoothed_ = true;
    spdlog::warn("the match is shown zoomed without its smoothing: {}", canvas.error());
  }
  // The picture is still zoomed, as the main frame holds only the layout's columns and rows, here
  // stretched over the whole window.
  return main_frame_.show(buffer, target, {0, 0, target.width, target.height}, shown_of(frame.main), palette, marks,
                          drop_shadow_);
}

}  // namespace pvr::app
