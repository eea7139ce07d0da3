/// @file display_scene.h A scripted match frame built in memory: static and
/// device sprites, pictures, blend tables, a land and a sky, and a draw list
/// of every kind of request (sky, land, static and device sprites, tinted,
/// table and checkered pictures and sprites, lines, dots, fills), for the
/// display's golden frame, its benchmark and the frame renderer tool.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "assets/pictures/pictures.h"
#include "renderer/display/display.h"
#include "renderer/draw/draw_commands.h"
#include "renderer/draw/draw_list.h"
#include "renderer/images/image_set.h"
#include "renderer/pictures/surface.h"
#include "renderer/sprites/sprite_set.h"

namespace pvr::test {

struct SceneOptions {
  std::int32_t screen_width = 320;
  std::int32_t screen_height = 200;
  std::int32_t land_width = 640;
  std::int32_t land_height = 180;
  std::int32_t sprites = 24;  ///< sprite requests of the list
  std::int32_t lines = 6;     ///< line segments of up to 32 pixels a side, in strips of up to four
  bool fill_list = false;     ///< pad the list with dots up to its 2,048 requests
};

struct DisplayScene {
  SceneOptions options;
  renderer::SpriteSet sprites;
  renderer::ImageSet images;
  std::unique_ptr<renderer::ColourTable> table_1;
  std::unique_ptr<renderer::ColourTable> table_2;
  std::uint8_t tint = 0;
  renderer::IndexedSurface land{0, 0};
  renderer::DrawList list;
  renderer::DrawView view;
  std::array<assets::Rgb, 256> palette{};  ///< for looking at the frame
};

std::unique_ptr<DisplayScene> make_display_scene(const SceneOptions& options = {});

/// The display's tables, land, clip and phase for the scene.
void prepare_display(renderer::Display& display, const DisplayScene& scene);

struct FrameRun {
  std::size_t commands = 0;
  std::size_t failures = 0;
  std::optional<renderer::DisplayError> first_failure;
};

/// The scene's list through make_commands and the display, command by command.
FrameRun run_scene(renderer::Display& display, const DisplayScene& scene);

}  // namespace pvr::test
