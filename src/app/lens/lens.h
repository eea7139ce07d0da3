/// @file lens.h The modern look's two entrances: a picture of the screen
/// opening like a lens over what comes next (the loading screen's last
/// picture over the match) or closing in over what was (the menu over the
/// match's last picture), drawn through the lens pass over 600 ms of the
/// application's millisecond clock. Main thread only.
#pragma once

#include <SDL3/SDL_gpu.h>

#include <cstdint>
#include <expected>
#include <string>

#include "gpu/presenter.h"
#include "gpu/screen.h"

namespace pvr::app {

/// The values the lens pass draws with: zoom, bulge, blur, colour spread,
/// hole radius, hole edge and opacity.
using LensEffect = pvr::gpu::LensEffect;

/// How long an opening or a closing-in takes, in milliseconds.
inline constexpr std::uint64_t kLensMs = 600;

/// The lens at t (held within 0 and 1): t = 0 is the plain opaque picture,
/// t = 1 leaves nothing of it (a hole wider than the corners, opacity 0).
LensEffect lens_effect(float t);

/// One picture of the screen shown through the lens over the target.
class LensOpening {
 public:
  /// A picture of the size in the screen's format; the lens pass is the
  /// application's and outlives the opening. The error is the picture's.
  static std::expected<LensOpening, std::string> make(SDL_GPUDevice* device, SDL_GPUTextureFormat format,
                                                      pvr::gpu::PictureSize size, const pvr::gpu::LensPass* lens,
                                                      bool closing);

  /// Starts the animation at now (milliseconds).
  void start(std::uint64_t now_ms) {
    start_ms_ = now_ms;
    started_ = true;
  }
  bool started() const { return started_; }
  std::uint64_t start_ms() const { return start_ms_; }
  bool closing() const { return closing_; }
  /// True once started and at least 600 ms after the start.
  bool done(std::uint64_t now_ms) const;
  /// The t the lens is drawn with at now: 0 until started, then rising to 1
  /// over 600 ms; 1 - that for a closing-in.
  float t_at(std::uint64_t now_ms) const;
  /// Draws the picture over the target through the lens at now; nothing
  /// without a target texture. The error is the lens pass's.
  std::expected<void, std::string> draw(SDL_GPUCommandBuffer* buffer, const pvr::gpu::TargetTexture& target,
                                        std::uint64_t now_ms) const;

  const pvr::gpu::ScreenPicture& picture() const { return picture_; }
  /// What the frame draws into: the picture as a target.
  pvr::gpu::TargetTexture target() const { return {picture_.texture(), picture_.width(), picture_.height()}; }

 private:
  LensOpening(const pvr::gpu::LensPass* lens, pvr::gpu::ScreenPicture picture, bool closing)
      : lens_(lens), picture_(std::move(picture)), closing_(closing) {}

  const pvr::gpu::LensPass* lens_ = nullptr;
  pvr::gpu::ScreenPicture picture_;
  bool closing_ = false;
  std::uint64_t start_ms_ = 0;
  bool started_ = false;
};

/// The menu closing in over the match's last picture: the match's picture
/// stays as it is under an inner closing opening whose picture the frame
/// draws the menu into every turn.
class LensClosing {
 public:
  /// The match's picture and the inner opening, both of the size; the
  /// first error.
  static std::expected<LensClosing, std::string> make(SDL_GPUDevice* device, SDL_GPUTextureFormat format,
                                                      pvr::gpu::PictureSize size, const pvr::gpu::LensPass* lens);

  /// The match's picture unchanged and opaque, then the inner opening over
  /// it at now; the first error.
  std::expected<void, std::string> draw(SDL_GPUCommandBuffer* buffer, const pvr::gpu::TargetTexture& target,
                                        std::uint64_t now_ms) const;

  /// The picture the match's last frame is drawn into.
  const pvr::gpu::ScreenPicture& picture() const { return picture_; }
  pvr::gpu::TargetTexture target() const { return {picture_.texture(), picture_.width(), picture_.height()}; }
  /// The inner opening (closing), which receives the menu every frame.
  LensOpening& inner() { return inner_; }
  const LensOpening& inner() const { return inner_; }

 private:
  LensClosing(const pvr::gpu::LensPass* lens, pvr::gpu::ScreenPicture picture, LensOpening inner)
      : lens_(lens), picture_(std::move(picture)), inner_(std::move(inner)) {}

  const pvr::gpu::LensPass* lens_ = nullptr;
  pvr::gpu::ScreenPicture picture_;
  LensOpening inner_;
};

}  // namespace pvr::app
