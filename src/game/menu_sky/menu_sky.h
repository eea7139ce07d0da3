/// @file menu_sky.h The sky behind every menu page: the beach theme's
/// gradient with 32 clouds drifting across it, stepped every 20 ms and drawn
/// in 8-bit colour by the match's display through the match view's sky and
/// cloud requests.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/archives/dir_archive.h"
#include "assets/pictures/img.h"
#include "assets/pictures/palette.h"
#include "filesystem/game_folder.h"
#include "game/display/world_raster.h"
#include "game/pacing/frame_ticker.h"
#include "renderer/display/display.h"
#include "renderer/images/image_set.h"
#include "renderer/sprites/sprite_set.h"
#include "sim/core/bodies/decor.h"

namespace pvr::game {

/// 256 colours in index order (768 bytes).
using MenuPalette = std::array<assets::Rgb, 256>;

/// The archives the sky reads, as game paths.
inline constexpr std::string_view kMenuGfxArchive = "DATA\\Gfx\\Gfx0.dir";
inline constexpr std::string_view kMenuBeachArchive = "DATA\\Level\\-Beach\\Level.dir";
/// The height of the world the clouds are laid out over.
inline constexpr std::int32_t kMenuSkyWorldHeight = 696;
/// How far past the sky's sides the clouds' span reaches, in pixels.
inline constexpr std::int32_t kMenuCloudMargin = 128;

/// One drawn menu picture: the raster's frame and the colours it is shown
/// through (the palette lives as long as its picture's owner).
struct MenuFrame {
  WorldFrame frame;
  const MenuPalette* palette = nullptr;
};

/// The gradient as the display's picture 1; no other picture.
class SkyPicture final : public renderer::ImageSource {
 public:
  explicit SkyPicture(assets::ImgPicture gradient) : gradient_(std::move(gradient)) {}
  std::optional<renderer::PictureView> image(std::int32_t id) const override;
  const assets::ImgPicture& gradient() const { return gradient_; }

 private:
  assets::ImgPicture gradient_;
};

/// What the sky reads from the game folder.
struct SkyArt {
  /// The Gfx, water and theme banks.
  std::array<assets::Palette, 3> banks{assets::Palette(0, 0), assets::Palette(0, 0), assets::Palette(0, 0)};
  std::unique_ptr<renderer::SpriteSet> sprites;
  /// Black where no bank put a colour.
  MenuPalette palette{};
  assets::ImgPicture gradient;
};

/// The 32 clouds of a sky `width` pixels wide.
std::vector<sim::DecorItem> make_menu_clouds(std::int32_t width);

/// Loads the sprite of each distinct cloud sprite number, in the order they
/// first appear, from the Gfx archive (at game path `archive_path`) into
/// the set through the bank. Fails with "the Gfx sprite table has no sprite
/// {}", "{} in {} doesn't read" or "{} has no {}".
std::expected<void, std::string> load_cloud_sprites(renderer::SpriteSet& set, std::span<const sim::DecorItem> clouds,
                                                    const assets::DirArchive& archive, std::string_view archive_path,
                                                    assets::Palette& bank);

/// The banks taken from `slots`, the cloud sprites and the gradient. Fails
/// with "{} doesn't open", "the palette has no room for the banks", a cloud
/// sprite's error or "{} has no gradient.img that reads".
std::expected<SkyArt, std::string> read_sky_art(const filesystem::GameFolder& folder,
                                                std::span<const sim::DecorItem> clouds,
                                                renderer::PaletteSlots slots = renderer::free_palette_slots());

/// Neither copied nor moved: the display points into it. Main thread only.
class MenuSky {
 public:
  /// A sky of at least 1 x 1 pixels drawing on the GPU, its clock stopped.
  MenuSky(SkyArt art, std::vector<sim::DecorItem> clouds, std::int32_t width, std::int32_t height);
  MenuSky(const MenuSky&) = delete;
  MenuSky& operator=(const MenuSky&) = delete;

  /// Every cloud takes one step per 20 ms tick due at now.
  void advance(std::uint64_t now_ms);
  /// Draws the next frame; a part that can't be drawn is left out and
  /// warned about once in the sky's life.
  MenuFrame frame();
  /// A new size (at least 1 x 1) with a new raster in the same mode; the
  /// clouds wrap in the new width.
  void resize(std::int32_t width, std::int32_t height);
  /// A new raster in the other mode; nothing when it is already in it.
  void set_renderer(bool cpu);

  std::int32_t width() const { return width_; }
  std::int32_t height() const { return height_; }
  bool drawn_by_cpu() const { return cpu_; }
  const std::vector<sim::DecorItem>& clouds() const { return clouds_; }
  std::int32_t span_width() const { return span_width_; }
  const FrameTicker& ticker() const { return ticker_; }
  const renderer::SpriteSet& sprites() const { return *art_.sprites; }
  const SkyPicture& picture() const { return picture_; }
  const MenuPalette& palette() const { return art_.palette; }

 private:
  SkyArt art_;
  SkyPicture picture_;
  bool cpu_ = false;
  WorldRaster raster_;
  renderer::Display display_;
  std::vector<sim::DecorItem> clouds_;
  std::int32_t span_width_ = 0;
  FrameTicker ticker_;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::int32_t parity_ = 0;
  bool warned_fill_ = false;
  bool warned_part_ = false;
  bool warned_commands_ = false;
};

/// The sky of a game folder at a size: its clouds, its art and a stopped
/// clock. The error is read_sky_art's.
std::expected<std::unique_ptr<MenuSky>, std::string> make_menu_sky(const filesystem::GameFolder& folder,
                                                                   std::int32_t width, std::int32_t height);

}  // namespace pvr::game
