/// @file bench_display.cpp The display executor on a synthetic match frame:
/// a 1920 x 696 land in tiles, the sky in strips, 1,500 sprites (some through
/// the tables, tinted or checkered), 300 line segments and dots up to a full
/// 2,048-request list, through make_commands and the display onto a CPU
/// surface at 1280 x 720 and 1920 x 1080. Beside it, the picture draws of the
/// 1080p frame against SDL's colour-keyed blit of the same sizes and places
/// into an 8-bit surface: the plain draws (upright, without a table) give the
/// same bytes as the keyed blit; the checkered ones are timed against the
/// keyed blit of their rectangles.
#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "ratio.h"
#include "renderer/cpu/surface_raster.h"
#include "renderer/display/scene/display_scene.h"

namespace {

using namespace pvr;

test::SceneOptions frame_options(std::int32_t width, std::int32_t height) {
  test::SceneOptions options;
  options.screen_width = width;
  options.screen_height = height;
  options.land_width = 1'920;
  options.land_height = 696;
  options.sprites = 1'500;
  options.lines = 300;
  options.fill_list = true;
  return options;
}

void BM_DisplayMatchFrame(benchmark::State& state) {
  const test::SceneOptions options =
      frame_options(static_cast<std::int32_t>(state.range(0)), static_cast<std::int32_t>(state.range(1)));
  const auto scene = test::make_display_scene(options);
  renderer::IndexedSurface surface(options.screen_width, options.screen_height);
  renderer::cpu::SurfaceRaster raster(surface);
  renderer::Display display(raster, scene->sprites, scene->images);
  test::prepare_display(display, *scene);
  std::size_t commands = 0;
  for (auto _ : state) {
    const test::FrameRun run = test::run_scene(display, *scene);
    commands = run.commands;
    benchmark::DoNotOptimize(surface.pixels().data());
  }
  state.counters["commands"] = static_cast<double>(commands);
  state.counters["requests"] = static_cast<double>(scene->list.requests().size());
}
BENCHMARK(BM_DisplayMatchFrame)->Args({1'280, 720})->Args({1'920, 1'080})->Unit(benchmark::kMillisecond);

/// One picture draw of the frame, its source bytes copied (a tinted sprite's
/// scratch picture changes from draw to draw).
struct CapturedDraw {
  renderer::PictureDraw draw;
  std::shared_ptr<std::vector<std::uint8_t>> bytes;
  renderer::Rect clip;
  bool checkered = false;
  std::int32_t phase = 0;
};

/// A CPU raster that also keeps every picture draw and checkered draw.
class CaptureRaster final : public renderer::Raster {
 public:
  explicit CaptureRaster(renderer::IndexedSurface& surface) : surface_(surface), inner_(surface) {}

  const renderer::Rect& clip() const override { return inner_.clip(); }
  void put(std::int32_t x, std::int32_t y, std::uint32_t colour) override { inner_.put(x, y, colour); }
  std::int32_t width() const override { return inner_.width(); }
  std::int32_t height() const override { return inner_.height(); }
  void set_clip(const renderer::Rect& r) override { inner_.set_clip(r); }
  void fill(const renderer::Rect& r, std::uint32_t colour) override { inner_.fill(r, colour); }
  std::expected<void, renderer::DrawError> draw(const renderer::PictureDraw& d) override {
    keep(d, false, 0);
    return inner_.draw(d);
  }
  void draw_checkered(const renderer::PictureDraw& d, std::int32_t phase) override {
    keep(d, true, phase);
    inner_.draw_checkered(d, phase);
  }
  bool copy(const renderer::RowCopy& c) override { return inner_.copy(c); }

  std::vector<CapturedDraw> draws;

 private:
  void keep(const renderer::PictureDraw& d, bool checkered, std::int32_t phase) {
    CapturedDraw c{d, std::make_shared<std::vector<std::uint8_t>>(d.source.bytes.begin(), d.source.bytes.end()),
                   surface_.drawable(), checkered, phase};
    c.draw.source.bytes = *c.bytes;
    draws.push_back(std::move(c));
  }

  renderer::IndexedSurface& surface_;
  renderer::cpu::SurfaceRaster inner_;
};

std::vector<CapturedDraw> frame_draws() {
  const test::SceneOptions options = frame_options(1'920, 1'080);
  const auto scene = test::make_display_scene(options);
  renderer::IndexedSurface surface(options.screen_width, options.screen_height);
  CaptureRaster raster(surface);
  renderer::Display display(raster, scene->sprites, scene->images);
  test::prepare_display(display, *scene);
  (void)test::run_scene(display, *scene);
  return std::move(raster.draws);
}

bool is_plain(const CapturedDraw& c) {
  return !c.checkered && c.draw.table == nullptr && c.draw.mode == renderer::draw_mode(renderer::DrawMode::non_zero);
}

/// The same draws as SDL blits: each source an 8-bit surface over its bytes
/// with the colour key 0, all with the destination's palette.
class SdlDraws {
 public:
  SdlDraws(const std::vector<const CapturedDraw*>& draws, int width, int height) {
    target_ = SDL_CreateSurface(width, height, SDL_PIXELFORMAT_INDEX8);
    if (target_ == nullptr) return;
    SDL_Palette* palette = SDL_CreateSurfacePalette(target_);
    if (palette == nullptr) return;
    for (const CapturedDraw* c : draws) {
      const renderer::PictureView& v = c->draw.source;
      SDL_Surface* source = SDL_CreateSurfaceFrom(v.width, v.height, SDL_PIXELFORMAT_INDEX8,
                                                  const_cast<std::uint8_t*>(v.bytes.data()), v.stride);
      if (source == nullptr || !SDL_SetSurfacePalette(source, palette) || !SDL_SetSurfaceColorKey(source, true, 0)) {
        return;
      }
      blits_.push_back({source, {c->draw.source_x, c->draw.source_y, c->draw.width, c->draw.height},
                        {c->draw.x, c->draw.y, c->draw.width, c->draw.height}});
    }
    if (!draws.empty()) {
      const renderer::Rect& clip = draws.front()->clip;
      const SDL_Rect rect{clip.x0, clip.y0, clip.x1 - clip.x0, clip.y1 - clip.y0};
      SDL_SetSurfaceClipRect(target_, &rect);
    }
    ready_ = true;
  }
  ~SdlDraws() {
    for (auto& b : blits_) SDL_DestroySurface(b.source);
    SDL_DestroySurface(target_);
  }
  SdlDraws(const SdlDraws&) = delete;
  SdlDraws& operator=(const SdlDraws&) = delete;

  bool ready() const { return ready_; }
  void run() {
    for (auto& b : blits_) {
      SDL_Rect to = b.to;
      SDL_BlitSurface(b.source, &b.from, target_, &to);
    }
  }
  std::vector<std::uint8_t> pixels() const {
    std::vector<std::uint8_t> out;
    const auto* bytes = static_cast<const std::uint8_t*>(target_->pixels);
    for (int y = 0; y < target_->h; ++y) out.insert(out.end(), bytes + y * target_->pitch, bytes + y * target_->pitch + target_->w);
    return out;
  }

 private:
  struct Blit {
    SDL_Surface* source;
    SDL_Rect from;
    SDL_Rect to;
  };
  SDL_Surface* target_ = nullptr;
  std::vector<Blit> blits_;
  bool ready_ = false;
};

/// Our draws of a list onto a surface, each with its clip.
void draw_all(renderer::IndexedSurface& surface, const std::vector<const CapturedDraw*>& draws) {
  renderer::cpu::SurfaceRaster raster(surface);
  for (const CapturedDraw* c : draws) {
    surface.set_clip(c->clip);
    if (c->checkered) {
      raster.draw_checkered(c->draw, c->phase);
    } else {
      benchmark::DoNotOptimize(raster.draw(c->draw));
    }
  }
}

void BM_FramePictureDrawsAgainstSdl(benchmark::State& state) {
  const std::vector<CapturedDraw> draws = frame_draws();
  std::vector<const CapturedDraw*> plain;
  std::vector<const CapturedDraw*> checkered;
  for (const CapturedDraw& c : draws) {
    if (is_plain(c)) plain.push_back(&c);
    if (c.checkered) checkered.push_back(&c);
  }
  SdlDraws sdl_plain(plain, 1'920, 1'080);
  SdlDraws sdl_checkered(checkered, 1'920, 1'080);
  if (!sdl_plain.ready() || !sdl_checkered.ready()) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  renderer::IndexedSurface surface(1'920, 1'080);
  draw_all(surface, plain);
  sdl_plain.run();
  const auto ours = surface.pixels();
  if (sdl_plain.pixels() != std::vector<std::uint8_t>(ours.begin(), ours.end())) {
    state.SkipWithError("the plain draws and SDL's blits give different pixels");
    return;
  }
  pvr::bench::Ratio plain_ratio;
  pvr::bench::Ratio checkered_ratio;
  for (auto _ : state) {
    plain_ratio = pvr::bench::interleaved_ratio([&] { draw_all(surface, plain); }, [&] { sdl_plain.run(); });
    checkered_ratio =
        pvr::bench::interleaved_ratio([&] { draw_all(surface, checkered); }, [&] { sdl_checkered.run(); });
  }
  pvr::bench::report(state, "plain_vs_sdl", plain_ratio);
  pvr::bench::report(state, "checkered_vs_sdl", checkered_ratio);
  state.counters["draws"] = static_cast<double>(draws.size());
  state.counters["plain"] = static_cast<double>(plain.size());
  state.counters["checkered"] = static_cast<double>(checkered.size());
}
BENCHMARK(BM_FramePictureDrawsAgainstSdl)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
