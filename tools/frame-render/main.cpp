/// @file main.cpp pvr-frame-render: the display's scripted match frame (the
/// one its golden test stores) drawn on the CPU and written as a PNG.
///
///   pvr-frame-render [--width 320 --height 200] [--sprites 24] --out frame.png
#include <cxxopts.hpp>
#include <fmt/format.h>

#include <cstdio>
#include <exception>
#include <string_view>

#include "assets/maps/files/png_writer.h"
#include "filesystem/game_folder.h"
#include "renderer/cpu/surface_raster.h"
#include "renderer/display/scene/display_scene.h"

namespace {

// Builds the display tests' scene at the asked size, runs its commands through the CPU raster into
// an indexed surface, and encodes that surface with the scene's palette as a PNG. The options are
// checked before anything is drawn, and the file is written only once the whole picture is
// encoded. It exits 0 when the file is written, 1 when encoding, writing or other work fails, and
// 2 on a usage error.
constexpr std::string_view kUsage = "usage: pvr-frame-render [--width 320 --height 200] [--sprites 24] --out frame.png\n";

}  // namespace

int main(int argc, char** argv) {
  cxxopts::Options options("pvr-frame-render", "Draws the display's scripted match frame and writes it as a PNG.");
  options.add_options()("width", "screen width", cxxopts::value<std::int32_t>()->default_value("320"))(
      "height", "screen height", cxxopts::value<std::int32_t>()->default_value("200"))(
      "sprites", "sprite requests", cxxopts::value<std::int32_t>()->default_value("24"))(
      "out", "the PNG to write", cxxopts::value<std::string>()->default_value("frame.png"))("h,help", "this text");
  try {
    const auto args = options.parse(argc, argv);
    if (args.count("help") != 0) {
      std::fputs(options.help().c_str(), stdout);
      return 0;
    }
    pvr::test::SceneOptions scene_options;
    scene_options.screen_width = args["width"].as<std::int32_t>();
    scene_options.screen_height = args["height"].as<std::int32_t>();
    scene_options.sprites = args["sprites"].as<std::int32_t>();
    // Zero sprites is allowed, but a zero width or height is refused before a surface of that size
    // is made.
    if (scene_options.screen_width <= 0 || scene_options.screen_height <= 0 || scene_options.sprites < 0) {
      fmt::print(stderr, "pvr-frame-render: the size and the sprite count must be positive\n{}", kUsage);
      return 2;
    }
    const auto scene = pvr::test::make_display_scene(scene_options);
    // The raster draws into this surface and the pixels are read from it afterwards, so it has to
    // outlive the run.
    pvr::renderer::IndexedSurface surface(scene_options.screen_width, scene_options.screen_height);
    pvr::renderer::cpu::SurfaceRaster raster(surface);
    pvr::renderer::Display display(raster, scene->sprites, scene->images);
    pvr::test::prepare_display(display, *scene);
    const pvr::test::FrameRun run = pvr::test::run_scene(display, *scene);
    // Failed commands are only reported: the frame is still written and the exit code stays 0.
    // first_failure is read only here, where at least one failure is known.
    if (run.failures != 0) {
      fmt::print(stderr, "pvr-frame-render: {} of {} commands failed (first display error {})\n", run.failures,
                 run.commands, static_cast<int>(*run.first_failure));
    }

    pvr::assets::PngPicture picture;
    picture.width = static_cast<std::uint32_t>(surface.width());
    picture.height = static_cast<std::uint32_t>(surface.height());
    picture.palette = scene->palette;
    picture.colour_count = 256;
    // The pixels are palette indices and are copied as they are, so the picture needs the scene's
    // own palette to show the right colours.
    picture.pixels.assign(surface.pixels().begin(), surface.pixels().end());
    auto halves = pvr::assets::write_png_map(picture);
    if (!halves) {
      fmt::print(stderr, "pvr-frame-render: the frame doesn't encode as PNG\n");
      return 1;
    }
    // The encoder returns the file in two parts; the tail has to follow the head directly to form
    // one PNG.
    pvr::utils::Bytes bytes = std::move(halves->head);
    bytes.insert(bytes.end(), halves->tail.begin(), halves->tail.end());
    const std::string out = args["out"].as<std::string>();
    if (!pvr::filesystem::write_durably(out, bytes)) {
      fmt::print(stderr, "pvr-frame-render: {} can't be written\n", out);
      return 1;
    }
    fmt::print("{}: {} x {}, {} commands\n", out, surface.width(), surface.height(), run.commands);
    return 0;
  } catch (const cxxopts::exceptions::exception& e) {
    fmt::print(stderr, "pvr-frame-render: {}\n{}", e.what(), kUsage);
    return 2;
  } catch (const std::exception& e) {
    fmt::print(stderr, "pvr-frame-render: {}\n", e.what());
    return 1;
  }
}
