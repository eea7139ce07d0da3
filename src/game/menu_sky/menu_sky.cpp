/// @file menu_sky.cpp Reading the menu sky's art, stepping its clouds and
/// drawing its frames.
#include "game/menu_sky/menu_sky.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <utility>

#include "game/art/gfx_tables.h"
#include "game/palette/tints.h"
#include "renderer/draw/draw_commands.h"
#include "renderer/draw/draw_list.h"
#include "renderer/images/sky.h"
#include "renderer/match_view/object_walk.h"
#include "sim/core/decor.h"

namespace pvr::game {

namespace {

// Builds the menu's sky from the game folder and draws it as 8-bit frames with a palette. The
// clouds are made first, because their sprite numbers decide which sprites are loaded; then the
// art is read and both are moved into the sky object. From then on, advancing moves the clouds by
// whole ticks, while drawing a frame reads them without changing them. Cloud positions and the
// display's origin, clip and camera are fixed-point with 16 fraction bits, while sizes are kept in
// whole pixels.
constexpr std::int32_t whole(std::int32_t pixels) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(pixels) << 16); }

// The match view's sky and clouds are drawn in full detail.
constexpr std::int32_t kCloudDetail = 5;

std::string doesnt_open(std::string_view game_path) { return fmt::format("{} doesn't open", game_path); }

}  // namespace

std::optional<renderer::PictureView> SkyPicture::image(std::int32_t id) const {
  if (id != 1) return std::nullopt;
  const auto stride = static_cast<std::size_t>(gradient_.stride);
  // The view never reaches past the stored pixels: a stride of 64 and a height of 100 ask for 6400
  // bytes, but if only 6000 are stored the span is 6000 long. It points into this object's
  // gradient, so it must not outlive it.
  const std::size_t size = std::min(gradient_.pixels.size(), stride * gradient_.height);
  return renderer::PictureView{gradient_.width, gradient_.height, static_cast<std::int32_t>(gradient_.stride),
                               std::span<const std::uint8_t>(gradient_.pixels.data(), size)};
}

std::vector<sim::DecorItem> make_menu_clouds(std::int32_t width) {
  // The span has to match the one the clouds are stepped in: at width 640 it runs from -128 to 768
  // pixels, here and in MenuSky::advance.
  return sim::make_decor_items(whole(-kMenuCloudMargin), whole(width + kMenuCloudMargin), kMenuSkyWorldHeight, 0);
}

std::expected<void, std::string> load_cloud_sprites(renderer::SpriteSet& set, std::span<const sim::DecorItem> clouds,
                                                    const assets::DirArchive& archive, std::string_view archive_path,
                                                    assets::Palette& bank) {
  std::vector<std::int32_t> numbers;
  for (const sim::DecorItem& cloud : clouds) {
    // Clouds share sprites, so each number is kept once; a second load of the same row would be
    // wasted.
    if (std::ranges::find(numbers, cloud.sprite) == numbers.end()) numbers.push_back(cloud.sprite);
  }
  const auto table = gfx_sprite_table();
  for (const std::int32_t number : numbers) {
    const auto row = std::ranges::find_if(
        table, [&](const renderer::SpriteRow& r) { return static_cast<std::int64_t>(r.id) == number; });
    if (row == table.end()) return std::unexpected(fmt::format("the Gfx sprite table has no sprite {}", number));
    if (auto loaded = renderer::load_sprites(set, archive, std::span(&*row, 1), bank, 0, {}); !loaded) {
      return std::unexpected(fmt::format("{} in {} doesn't read", row->file, archive_path));
    }
    // A load that reports success can still leave the set without this sprite, so the set itself
    // is asked before going on.
    if (set.kind(row->id) == renderer::SpriteKind::none) {
      return std::unexpected(fmt::format("{} has no {}", archive_path, row->file));
    }
  }
  return {};
}

std::expected<SkyArt, std::string> read_sky_art(const filesystem::GameFolder& folder,
                                                std::span<const sim::DecorItem> clouds, renderer::PaletteSlots slots) {
  auto gfx = assets::open_dir_archive(folder, kMenuGfxArchive);
  if (!gfx) return std::unexpected(doesnt_open(kMenuGfxArchive));
  auto beach = assets::open_dir_archive(folder, kMenuBeachArchive);
  if (!beach) return std::unexpected(doesnt_open(kMenuBeachArchive));
  auto banks = renderer::take_palette_banks(slots, true, 0);
  if (!banks) return std::unexpected(std::string("the palette has no room for the banks"));

  SkyArt art;
  art.banks = std::move(*banks);
  art.sprites = std::make_unique<renderer::SpriteSet>();
  if (auto loaded = load_cloud_sprites(*art.sprites, clouds, *gfx, kMenuGfxArchive, art.banks[0]); !loaded) {
    return std::unexpected(loaded.error());
  }
  assets::Palette& theme = art.banks[2];
  auto sky = renderer::make_sky(&*beach, theme, theme.handed_out_count, kMenuSkyWorldHeight);
  if (!sky.made) return std::unexpected(fmt::format("{} has no gradient.img that reads", kMenuBeachArchive));
  art.gradient = std::move(*sky.made);
  // The merge comes after both loads, so that the palette holds whatever they have put in the
  // banks. The banks are copied in order, so an index handed out in two of them would show the
  // later bank's colour.
  for (const assets::Palette& bank : art.banks) {
    copy_palette_entries(art.palette, handed_out_indices(bank), palette_of(bank));
  }
  return art;
}

// Members are built in the order they are declared, and that order matters: the gradient is moved
// out of the art into the picture, then the display is given the raster, the sprites and the
// picture, which must all exist by then. Afterwards art_.gradient is moved from, so read the
// gradient through picture_.
MenuSky::MenuSky(SkyArt art, std::vector<sim::DecorItem> clouds, std::int32_t width, std::int32_t height)
    : art_(std::move(art)),
      picture_(std::move(art_.gradient)),
      raster_(false, std::max(width, 1), std::max(height, 1)),
      display_(raster_, *art_.sprites, picture_),
      clouds_(std::move(clouds)),
      span_width_(std::max(width, 1)),
      width_(std::max(width, 1)),
      height_(std::max(height, 1)) {}

void MenuSky::advance(std::uint64_t now_ms) {
  // No tick due means no cloud moves; after a long gap every tick the ticker reports is stepped,
  // one after another, so clouds wrap just as they would have on time.
  const std::uint64_t steps = ticker_.tick(now_ms);
  const std::int32_t low = whole(-kMenuCloudMargin);
  const std::int32_t high = whole(span_width_ + kMenuCloudMargin);
  for (std::uint64_t step = 0; step < steps; ++step) {
    for (sim::DecorItem& cloud : clouds_) sim::DecorItem::advance(cloud, low, high);
  }
}

MenuFrame MenuSky::frame() {
  // The phase alternates between 1 and 0 from frame to frame, starting with 1.
  parity_ ^= 1;
  display_.set_phase(parity_);
  display_.set_origin(0, 0);
  display_.set_clip(0, 0, whole(width_), whole(height_));
  // The fill works in screen coordinates, so it runs while the origin is still the top left
  // corner. A failed fill doesn't stop the frame.
  if (auto filled = display_.run(renderer::FillCommand{0, 0, width_, height_, 0}); !filled && !warned_fill_) {
    warned_fill_ = true;
    spdlog::warn("the display doesn't fill the menu's sky black (display error {})",
                 static_cast<std::int32_t>(filled.error()));
  }
  // The sky and clouds are placed around the camera, which sits at the middle of the picture.
  display_.set_origin(whole(width_ / 2), whole(height_ / 2));

  // The first cloud is drawn an eighth of the height below the top edge.
  const std::int32_t first_cloud = clouds_.empty() ? 0 : clouds_.front().y >> 16;
  const std::int32_t camera_x = whole(width_ / 2);
  // With a height of 480 and the first cloud at 100, the camera is at 100 + 240 - 60 = 280; the
  // cloud is then 180 above the middle row 240, which is row 60, an eighth of 480.
  const std::int32_t camera_y = whole(first_cloud + height_ / 2 - height_ / 8);
  const renderer::DrawView view{camera_x, camera_y, camera_x, camera_y};

  renderer::DrawList list;
  const assets::ImgPicture& gradient = picture_.gradient();
  // The 1 is the picture number SkyPicture::image answers to; another number would find no
  // gradient.
  renderer::match_view::push_sky(1, gradient.pixel(0, 0), false, list);
  for (const sim::DecorItem& cloud : clouds_) {
    renderer::match_view::push_decor(renderer::match_view::decor_record(cloud), ticker_.fraction(), kCloudDetail,
                                     list);
  }
  auto commands = renderer::make_commands(list, view, nullptr, nullptr);
  if (!commands) {
    if (!warned_commands_) {
      warned_commands_ = true;
      spdlog::warn("the menu's sky doesn't drain: its picture is left black");
    }
  } else {
    for (const renderer::DrawCommand& command : *commands) {
      // A failed command doesn't end the loop, so the remaining parts are still drawn. Only the
      // first failure is logged.
      if (auto ran = display_.run(command); !ran && !warned_part_) {
        warned_part_ = true;
        spdlog::warn("the display doesn't draw a part of the menu's sky (display error {})",
                     static_cast<std::int32_t>(ran.error()));
      }
    }
  }
  return {raster_.take_frame(), &art_.palette};
}

void MenuSky::resize(std::int32_t width, std::int32_t height) {
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  span_width_ = width_;
  // The raster is reset in place and not replaced by another object, because the display was built
  // on this one. The clouds keep their positions until the next advance.
  raster_.reset(cpu_, width_, height_);
}

void MenuSky::set_renderer(bool cpu) {
  if (cpu == cpu_) return;
  cpu_ = cpu;
  raster_.reset(cpu_, width_, height_);
}

std::expected<std::unique_ptr<MenuSky>, std::string> make_menu_sky(const filesystem::GameFolder& folder,
                                                                   std::int32_t width, std::int32_t height) {
  // The width is clamped here as the constructor clamps it, so the clouds are laid out over the
  // same span they are later stepped in.
  std::vector<sim::DecorItem> clouds = make_menu_clouds(std::max(width, 1));
  auto art = read_sky_art(folder, clouds);
  if (!art) return std::unexpected(art.error());
  return std::make_unique<MenuSky>(std::move(*art), std::move(clouds), width, height);
}

}  // namespace pvr::game
