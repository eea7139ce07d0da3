/// @file classic_loading_picture.h The classic loading picture: the game's
/// spinning disc ("cdrom.spr" of "DATA\Gfx\Gfx0.dir") over a fill of
/// palette index 0, its frame following the load's revealed steps, drawn in
/// 8-bit colour by the match's display at the window's size. Main thread
/// only.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "filesystem/game_folder.h"
#include "game/display/world_raster.h"
#include "renderer/display/display.h"
#include "renderer/images/image_set.h"
#include "renderer/images/loading_screen.h"
#include "renderer/sprites/sprite_set.h"

namespace pvr::app {

/// The archive the disc is read from, as a game path.
inline constexpr std::string_view kLoadingGfxArchive = "DATA\\Gfx\\Gfx0.dir";

/// An image source without pictures: the loading picture draws none.
class NoPictures final : public renderer::ImageSource {
 public:
  std::optional<renderer::PictureView> image(std::int32_t) const override { return std::nullopt; }
};

/// A drawn loading picture: the raster's frame and its palette (which lives
/// as long as the picture).
struct LoadingFrame {
  game::WorldFrame frame;
  const renderer::PaletteColours* palette = nullptr;
};

/// Neither copied nor moved: the display points into it.
class ClassicLoadingPicture {
 public:
  /// The picture of the game folder at a size (at least 1 x 1 is drawn),
  /// drawn by the CPU or the GPU. Fails with "{} doesn't open" or
  /// "cdrom.spr in {} doesn't read", naming the archive.
  static std::expected<std::unique_ptr<ClassicLoadingPicture>, std::string> make(const filesystem::GameFolder& folder,
                                                                                  std::int32_t width,
                                                                                  std::int32_t height, bool cpu);
  ClassicLoadingPicture(const ClassicLoadingPicture&) = delete;
  ClassicLoadingPicture& operator=(const ClassicLoadingPicture&) = delete;

  /// The next frame: the fill, and the disc once a progress came; a command
  /// the display can't draw is skipped, the first failure warned about.
  LoadingFrame draw();
  /// A new raster at the size with the same renderer.
  void resize(std::int32_t width, std::int32_t height);
  /// A new raster for the renderer; nothing when it already draws so.
  void set_renderer(bool cpu);
  /// The 16.16 fraction of the load steps revealed (held within 0 and
  /// 0x10000); the disc shows from the first.
  void set_progress(std::int32_t fraction);

  std::int32_t width() const { return width_; }
  std::int32_t height() const { return height_; }
  bool drawn_by_cpu() const { return cpu_; }
  std::uint32_t progress() const { return progress_; }
  bool progress_known() const { return progress_known_; }
  const renderer::PaletteColours& palette() const { return palette_; }

 private:
  ClassicLoadingPicture(renderer::CdromSprite disc, std::int32_t width, std::int32_t height, bool cpu);

  std::unique_ptr<renderer::SpriteSet> sprites_;
  renderer::PaletteColours palette_{};
  NoPictures pictures_;
  bool cpu_ = false;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  game::WorldRaster raster_;
  renderer::Display display_;
  std::uint32_t progress_ = 0;
  bool progress_known_ = false;
  std::int32_t parity_ = 0;
  bool warned_ = false;
};

}  // namespace pvr::app
