/// @file classic_loading_picture.cpp Reading the disc and drawing the classic
/// loading picture.
#include "app/loading_picture/classic_loading_picture.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <utility>

#include "assets/archives/dir_archive.h"
#include "renderer/draw/draw_commands.h"

namespace pvr::app {

namespace {

// Loads a sprite set from an archive and draws loading frames from it on demand. The object exists
// only once the archive has opened and sprite 1 is there; set_progress then stores a fraction, and
// draw turns it into display commands run on the raster. A resize or a change of renderer resets
// that raster, with both sides held at 1 or more.
constexpr std::int32_t kWhole = 65'536;

// A raster of no pixels draws nothing; a minimised window still gets one.
std::int32_t at_least_one(std::int32_t size) { return std::max(size, 1); }

}  // namespace

std::expected<std::unique_ptr<ClassicLoadingPicture>, std::string> ClassicLoadingPicture::make(
    const filesystem::GameFolder& folder, std::int32_t width, std::int32_t height, bool cpu) {
  const std::optional<assets::DirArchive> archive = assets::open_dir_archive(folder, kLoadingGfxArchive);
  if (!archive) return std::unexpected(fmt::format("{} doesn't open", kLoadingGfxArchive));
  auto disc = renderer::load_cdrom_sprite(*archive);
  // An archive without the file gives a set whose sprite 1 is empty.
  if (!disc || disc->set->kind(1) == renderer::SpriteKind::none) return std::unexpected(fmt::format("cdrom.spr in {} doesn't read", kLoadingGfxArchive));
  return std::unique_ptr<ClassicLoadingPicture>(new ClassicLoadingPicture(std::move(*disc), width, height, cpu));
}

// Members are initialised in the order they are declared, so width_ and height_ must stay declared
// before raster_, and raster_, sprites_ and pictures_ before display_, which is built from them.
ClassicLoadingPicture::ClassicLoadingPicture(renderer::CdromSprite disc, std::int32_t width, std::int32_t height,
                                             bool cpu)
    : sprites_(std::move(disc.set)),
      palette_(disc.palette),
      cpu_(cpu),
      width_(at_least_one(width)),
      height_(at_least_one(height)),
      raster_(cpu, width_, height_),
      display_(raster_, *sprites_, pictures_) {}

LoadingFrame ClassicLoadingPicture::draw() {
  // Flips between 0 and 1, so that successive draws alternate the display's phase.
  parity_ ^= 1;
  display_.set_phase(parity_);
  display_.set_clip(0, 0, width_ * kWhole, height_ * kWhole);
  // Halved before scaling, so the origin falls on a whole pixel: a width of 641 gives 320 *
  // 65,536.
  display_.set_origin(width_ / 2 * kWhole, height_ / 2 * kWhole);
  // The stored progress can reach 65,536, but the commands get at most 65,535.
  const auto commands = renderer::loading_screen_commands(width_, height_, static_cast<std::int32_t>(
                                                                              std::min<std::uint32_t>(progress_, 65'535)));
  // The fill always; the disc once the load told its first progress.
  const std::size_t count = progress_known_ ? commands.size() : 1;
  for (std::size_t i = 0; i < count; ++i) {
    // A failed command doesn't stop those after it, and warned_ limits the log to one line however
    // many frames fail.
    if (auto ran = display_.run(commands[i]); !ran && !warned_) {
      warned_ = true;
      spdlog::warn("the display doesn't draw the loading screen (display error {})",
                   static_cast<std::int32_t>(ran.error()));
    }
  }
  // The frame carries a pointer to this object's palette, so it must not be used after the object
  // is gone.
  return {raster_.take_frame(), &palette_};
}

void ClassicLoadingPicture::resize(std::int32_t width, std::int32_t height) {
  width_ = at_least_one(width);
  height_ = at_least_one(height);
  raster_.reset(cpu_, width_, height_);
}

void ClassicLoadingPicture::set_renderer(bool cpu) {
  // Returning early spares the raster a reset when nothing changes.
  if (cpu == cpu_) return;
  cpu_ = cpu;
  raster_.reset(cpu_, width_, height_);
}

void ClassicLoadingPicture::set_progress(std::int32_t fraction) {
  // Clamped before the cast, since a negative fraction would otherwise become a huge unsigned
  // value; a progress of 0 also counts as known.
  progress_ = static_cast<std::uint32_t>(std::clamp(fraction, 0, kWhole));
  progress_known_ = true;
}

}  // namespace pvr::app
