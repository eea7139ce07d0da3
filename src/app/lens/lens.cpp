/// @file lens.cpp The lens's effect over time and the two entrances' pictures.
#include "app/lens/lens.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace pvr::app {

// Turns elapsed time into lens values and draws screen pictures with them. LensOpening maps the
// clock to t, lens_effect maps t to what the pass draws with, and LensClosing lays an inner
// closing LensOpening over a still picture. The t of an opening moves only after start(), which
// for a LensClosing is called on inner().
LensEffect lens_effect(float t) {
  // NaN goes to 0 as well: the plain picture.
  t = t > 0 ? std::min(t, 1.0f) : 0.0f;
  // The power makes the distortion lag behind t at first: t = 0.25 gives d = 0.125 and a zoom of
  // 1.05625.
  const float d = std::pow(t, 1.5f);
  LensEffect e;
  e.zoom = 1 + 0.45f * d;
  e.bulge = 0.8f * d;
  e.blur = 0.009259259f * d;
  e.spread = 0.035f * d;
  // A smoothstep scaled to 1.5: t = 0.5 gives 0.75, and the slope is zero at both ends.
  e.hole_radius = 1.5f * t * t * (3 - 2 * t);
  e.hole_edge = 0.45f;
  e.opacity = 1 - t * t * t;
  return e;
}

std::expected<LensOpening, std::string> LensOpening::make(SDL_GPUDevice* device, SDL_GPUTextureFormat format,
                                                          pvr::gpu::PictureSize size, const pvr::gpu::LensPass* lens,
                                                          bool closing) {
  auto picture = pvr::gpu::ScreenPicture::create(device, format, size.width, size.height);
  if (!picture) return std::unexpected(std::move(picture.error()));
  return LensOpening(lens, std::move(*picture), closing);
}

bool LensOpening::done(std::uint64_t now_ms) const {
  // The comparison has to come before the subtraction: the times are unsigned, so a now before the
  // start would wrap to a huge value and count as done.
  return started_ && now_ms >= start_ms_ && now_ms - start_ms_ >= kLensMs;
}

float LensOpening::t_at(std::uint64_t now_ms) const {
  // 150 ms after the start gives t = 0.25, or 0.75 when closing; a now before the start counts as
  // 0 elapsed.
  const std::uint64_t elapsed = started_ && now_ms > start_ms_ ? std::min(now_ms - start_ms_, kLensMs) : 0;
  const float t = static_cast<float>(elapsed) / static_cast<float>(kLensMs);
  return closing_ ? 1 - t : t;
}

std::expected<void, std::string> LensOpening::draw(SDL_GPUCommandBuffer* buffer,
                                                   const pvr::gpu::TargetTexture& target,
                                                   std::uint64_t now_ms) const {
  if (lens_ == nullptr || target.texture == nullptr) return {};
  return lens_->draw(buffer, target, picture_, lens_effect(t_at(now_ms)));
}

std::expected<LensClosing, std::string> LensClosing::make(SDL_GPUDevice* device, SDL_GPUTextureFormat format,
                                                          pvr::gpu::PictureSize size, const pvr::gpu::LensPass* lens) {
  auto picture = pvr::gpu::ScreenPicture::create(device, format, size.width, size.height);
  if (!picture) return std::unexpected(std::move(picture.error()));
  auto inner = LensOpening::make(device, format, size, lens, true);
  if (!inner) return std::unexpected(std::move(inner.error()));
  return LensClosing(lens, std::move(*picture), std::move(*inner));
}

std::expected<void, std::string> LensClosing::draw(SDL_GPUCommandBuffer* buffer,
                                                   const pvr::gpu::TargetTexture& target,
                                                   std::uint64_t now_ms) const {
  if (lens_ == nullptr || target.texture == nullptr) return {};
  // At t = 0 there is no hole and the opacity is 1, so this picture covers the target and has to
  // be drawn before the inner one.
  if (auto drawn = lens_->draw(buffer, target, picture_, lens_effect(0)); !drawn) return drawn;
  return inner_.draw(buffer, target, now_ms);
}

}  // namespace pvr::app
