/// @file match_screen.h The screen of a running match: it owns the match
/// and the pictures it is shown through, and adds the view's zoom with its
/// smoothing (held controls and the mouse wheel), the gamepad stick's
/// scrolling of a recording's view, the back key that leaves a recording,
/// the drop shadow, and each frame drawn directly or zoomed through a
/// canvas. Main thread only.
#pragma once

#include <SDL3/SDL_gpu.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "controls/actions.h"
#include "controls/key_state.h"
#include "controls/ui_input.h"
#include "game/match.h"
#include "gpu/presenter.h"
#include "gpu/screen.h"
#include "renderer/frames/display_frame.h"
#include "sdl/gpu.h"

namespace pvr::app {

/// The highest zoom level; the view's scale is 2^(level / 4), 8 at the top.
inline constexpr double kMaxZoomLevel = 12;
/// The largest scale the zoom canvas is sized for.
inline constexpr double kMaxZoomScale = 8;

/// The zoom of the view: the level the player asked for and the level
/// shown, which follows it smoothly.
struct MatchZoom {
  /// 0 to 12.
  double level = 0;
  double shown = 0;
  /// 0 zooming in (level up), 1 zooming out (level down).
  std::uint8_t held_direction = 0;
  bool held = false;
  /// Milliseconds since the held control went down.
  std::uint64_t held_ms = 0;
  std::uint64_t last_step_ms = 0;
  bool stepped = false;

  /// One turn at the clock: a held control moves the level (one level at
  /// the press, then 8 a second after 250 ms), and the shown level eases
  /// towards the level, becoming it within 0.01.
  void step(std::uint64_t now_ms);
  /// A zoom control of the direction went down (held) or up.
  void hold(std::uint8_t direction, bool held);
  /// The nearest whole level plus the steps, held within 0 and 12.
  void step_by(std::int32_t steps);
  /// 2^(shown / 4).
  double scale() const;
  friend bool operator==(const MatchZoom&, const MatchZoom&) = default;
};

/// The whole zoom steps of a wheel amount with the remainder kept before:
/// r + amount held within -64 and 64, its whole part (towards zero) given
/// and its fraction kept. An infinite or not-a-number amount gives 0 and
/// leaves the remainder.
std::int32_t wheel_steps(float& remainder, float amount);
/// The input's index in the input record: the code for a key, 256 + code
/// for a mouse button, 261 + code for a gamepad button, 276 + code for an
/// axis's negative side and 282 + code for its positive side.
std::size_t input_index(controls::InputCode code);
/// Whether the input of that index is held; false past the record's inputs.
bool input_held(const controls::KeyState& keys, std::size_t index);

/// The match's view scrolled by a gamepad's stick, and the last stick step.
struct MatchStick {
  controls::StickScroll stick;
  bool on = false;
  std::uint64_t last_ms = 0;
  bool stepped = false;
};

class MatchScreen {
 public:
  /// Makes the canvas picture at a size; a test stands in for a GPU that
  /// can't make it.
  using CanvasMaker = std::function<std::expected<pvr::gpu::TargetTexture, std::string>(
      pvr::gpu::Canvas&, SDL_GPUCommandBuffer*, pvr::gpu::PictureSize)>;

  /// The screen of a loaded match: the main and HUD display frames for the
  /// renderer the match is drawn by, the screen format checked for the
  /// canvas, the match shown at the window size with the look; the first
  /// error. The bindings start as the default ones.
  static std::expected<MatchScreen, std::string> create(game::Match match, SDL_GPUDevice* device,
                                                        SDL_GPUTextureFormat format, pvr::gpu::PictureSize window,
                                                        const game::MatchLook& look);

  /// The zoom controls of "zoom_in" and "zoom_out" and the stick of
  /// "move_view" from the settings' binding lists.
  void set_bindings(const controls::ActionBindings& bindings);
  /// One interface input; true when the screen took it: Escape or the
  /// gamepad's back button while a recording plays (asking to leave), and
  /// the mouse wheel (zooming when the GPU draws the match).
  bool input(const controls::UiInput& input);
  /// Each turn, in this order: the held zoom controls, the stick's scroll
  /// (at the clock), then the zoom's and the match's step.
  void zoom_by_held_controls(const controls::KeyState& keys);
  void scroll_by_stick(controls::KeyState& keys, std::uint64_t now_ms);
  void step(std::uint64_t now_ms, controls::KeyState& keys);
  /// Whether the screen should be left: the player asked to, or the round
  /// ended (a recording that met what the simulation doesn't play stays
  /// until the player leaves).
  bool finished() const;
  /// Moves both frames and the match to the renderer (0 GPU, 1 CPU); false,
  /// with nothing changed, when the frames couldn't follow. The CPU clears
  /// the zoom.
  bool set_renderer(SDL_GPUDevice* device, std::uint8_t renderer);
  /// Draws the turn's frame onto the target, directly or zoomed; nothing
  /// without a target texture. After a failure the match's pictures are
  /// sent again next frame; the error is the first one.
  std::expected<void, std::string> draw(SDL_GPUDevice* device, SDL_GPUCommandBuffer* buffer,
                                        const pvr::sdl::SwapchainPicture& target);

  game::Match& match() { return match_; }
  const game::Match& match() const { return match_; }
  const MatchZoom& zoom() const { return zoom_; }
  const MatchStick& stick() const { return stick_; }
  const pvr::gpu::DropShadow& drop_shadow() const { return drop_shadow_; }
  pvr::gpu::PictureSize window_size() const { return window_; }
  /// The sizes last given to the match.
  const game::ViewSizes& given_sizes() const { return given_; }
  /// The zoom canvas's size while it holds a picture; none otherwise.
  std::optional<pvr::gpu::PictureSize> canvas_size() const;
  /// How many times the canvas was given a new picture.
  std::size_t canvas_pictures_made() const { return canvas_made_; }
  const std::vector<controls::InputCode>& zoom_in_codes() const { return zoom_codes_[0]; }
  const std::vector<controls::InputCode>& zoom_out_codes() const { return zoom_codes_[1]; }
  const renderer::DisplayFrame& main_frame() const { return main_frame_; }
  const renderer::DisplayFrame& hud_frame() const { return hud_frame_; }
  void set_canvas_maker(CanvasMaker maker) { make_canvas_ = std::move(maker); }
  /// The match's world is drawn on the GPU: the match mark shows over it.
  bool gpu_drawn() const { return match_.drawn_by() == 0; }

 private:
  MatchScreen(game::Match match, renderer::DisplayFrame main_frame, renderer::DisplayFrame hud_frame,
              pvr::gpu::Canvas canvas, pvr::gpu::PictureSize window);
  std::expected<void, std::string> draw_zoomed(SDL_GPUDevice* device, SDL_GPUCommandBuffer* buffer,
                                               const pvr::gpu::TargetTexture& target,
                                               const pvr::gpu::ZoomLayout& layout, const game::MatchFrame& frame);
  void release_canvas();

  game::Match match_;
  renderer::DisplayFrame main_frame_;
  renderer::DisplayFrame hud_frame_;
  pvr::gpu::Canvas canvas_;
  SDL_GPUDevice* device_ = nullptr;
  SDL_GPUTextureFormat format_ = SDL_GPU_TEXTUREFORMAT_INVALID;
  pvr::gpu::DropShadow drop_shadow_;
  MatchZoom zoom_;
  pvr::gpu::PictureSize window_;
  game::ViewSizes given_;
  float wheel_remainder_ = 0;
  std::array<std::vector<controls::InputCode>, 2> zoom_codes_;
  std::array<bool, 2> zoom_held_{};
  MatchStick stick_;
  bool logged_stick_ = false;
  bool logged_held_zoom_ = false;
  bool logged_unsmoothed_ = false;
  bool leave_ = false;
  std::size_t canvas_made_ = 0;
  /// The canvas size that couldn't be made; not tried again.
  pvr::gpu::PictureSize canvas_failed_;
  CanvasMaker make_canvas_;
};

}  // namespace pvr::app
