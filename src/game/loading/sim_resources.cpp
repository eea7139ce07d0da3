/// @file sim_resources.cpp Reading the sprite facts and the mask pictures,
/// and making the simulation's shapes of them.
#include "game/loading/sim_resources.h"

#include <fmt/format.h>

#include <algorithm>

#include "assets/pictures/palette.h"
#include "game/art/named_picture.h"
#include "sim/setup/shapes.h"

namespace pvr::game {
namespace {

// Three four-byte words and the present byte fill offsets 0 to 12; bytes 13 to 15 of a slot are
// never written here. 1024 slots of 16 bytes take exactly the 16384 bytes of the timing block.
constexpr std::size_t kFactBytes = 16;

sim::setup::MaskPicture mask_picture_of(const Bitmap& bitmap) {
  return {static_cast<std::int32_t>(bitmap.width), static_cast<std::int32_t>(bitmap.height), bitmap.pixels};
}

/// The facts as the state's sprite timing block: rate, loops, frames (i32
/// each), then the present byte, 16 bytes a slot.
void write_timing(const SpriteFacts& facts, std::array<std::uint8_t, 16384>& timing) {
  // Nothing checks the block's end, so the facts must number no more than 1024.
  for (std::size_t id = 0; id < facts.size(); ++id) {
    const SpriteFact& fact = facts[id];
    std::uint8_t* slot = timing.data() + id * kFactBytes;
    const std::int32_t words[3] = {fact.header_value, fact.wraps, fact.frame_steps};
    for (std::size_t k = 0; k < 3; ++k) {
      const auto v = static_cast<std::uint32_t>(words[k]);
      // Lowest byte first, whatever the machine's own byte order: 258 is stored as 2, 1, 0, 0.
      // Through the unsigned cast, -1 becomes four bytes of 255.
      for (std::size_t b = 0; b < 4; ++b) slot[4 * k + b] = static_cast<std::uint8_t>(v >> (8 * b));
    }
    slot[12] = fact.present ? 1 : 0;
  }
}

}  // namespace

match_engine::SetupError setup_error_of(SimResourceFailure failure) {
  switch (failure) {
    case SimResourceFailure::archive:
      return kArchiveMissing;
    case SimResourceFailure::sprites:
      return kSpriteUnreadable;
    case SimResourceFailure::masks:
      return kMasksUnreadable;
    // Leaves the switch for the return below, which also answers for a value outside the
    // enumerators. Without a default label, a compiler can warn when a new enumerator has no case.
    case SimResourceFailure::girders:
      break;
  }
  return kGirdersUnreadable;
}

std::string_view sprite_archive_path(std::uint8_t choice) {
  if (choice == 0) return kGfx0Path;
  if (choice == 1) return kGfx1Path;
  return kGfxPath;
}

std::optional<Bitmap> read_img_bitmap(const assets::DirArchive& archive, std::string_view name) {
  // A fresh palette for each picture, so equal indices in two bitmaps need not mean the same
  // colour.
  assets::Palette palette(1, 255);
  const auto picture = read_named_picture(archive, name, palette);
  if (!picture) return std::nullopt;
  Bitmap bitmap{picture->width, picture->height, {}};
  // Widened before multiplying, as a 32-bit product could wrap and leave the buffer too small for
  // the loop below.
  bitmap.pixels.resize(std::size_t{bitmap.width} * bitmap.height);
  // Lays the pixels out row by row with no padding: in a picture 10 wide, x 3 and y 2 land at
  // index 23.
  for (std::uint32_t y = 0; y < bitmap.height; ++y)
    for (std::uint32_t x = 0; x < bitmap.width; ++x)
      bitmap.pixels[std::size_t{y} * bitmap.width + x] = picture->pixel(x, y);
  return bitmap;
}

std::optional<MasksAndArrows> load_masks_and_arrows(const assets::DirArchive& sprites) {
  auto masks = read_img_bitmap(sprites, "masks.img");
  if (!masks) return std::nullopt;
  MasksAndArrows read{std::move(*masks), {}};
  read.arrows.reserve(kArrowCount);
  for (std::size_t n = 0; n < kArrowCount; ++n) {
    // Padded to two digits, so the names run from arrow00.img to arrow31.img. One unreadable arrow
    // fails the whole set.
    auto arrow = read_img_bitmap(sprites, fmt::format("arrow{:02}.img", n));
    if (!arrow) return std::nullopt;
    read.arrows.push_back(std::move(*arrow));
  }
  return read;
}

std::optional<StopSignAndGirders> load_stop_sign_and_girders(const assets::DirArchive& sprites) {
  auto stop = read_img_bitmap(sprites, "stopsign.img");
  if (!stop) return std::nullopt;
  StopSignAndGirders read{std::move(*stop), {}, {}};
  // Reads the short and long girder of each number together but keeps them in separate lists, so
  // index n in either list is picture n.
  for (int n = 0; n < 9; ++n) {
    auto short_girder = read_img_bitmap(sprites, fmt::format("grds{}.img", n));
    auto long_girder = read_img_bitmap(sprites, fmt::format("grdl{}.img", n));
    if (!short_girder || !long_girder) return std::nullopt;
    read.short_girders.push_back(std::move(*short_girder));
    read.long_girders.push_back(std::move(*long_girder));
  }
  return read;
}

std::expected<SimResources, SimResourceFailure> load_sim_resources(const filesystem::GameFolder& folder,
                                                                   std::uint8_t archive_choice,
                                                                   std::string_view theme_folder,
                                                                   std::int32_t logic_version) {
  const auto sprites = assets::open_dir_archive(folder, sprite_archive_path(archive_choice));
  const auto water = assets::open_dir_archive(folder, kWaterPath);
  if (!sprites || !water) return std::unexpected(SimResourceFailure::archive);
  std::optional<assets::DirArchive> theme;
  // An empty theme folder is no failure: the theme stays unset and the sprite facts get a null
  // pointer in its place.
  if (!theme_folder.empty()) {
    theme = assets::open_dir_archive(folder, std::string(theme_folder) + "\\Level.dir");
    if (!theme) return std::unexpected(SimResourceFailure::archive);
  }

  auto facts = load_sprite_facts(*sprites, *water, theme ? &*theme : nullptr, logic_version);
  if (!facts) return std::unexpected(SimResourceFailure::sprites);
  const auto masks = load_masks_and_arrows(*sprites);
  if (!masks) return std::unexpected(SimResourceFailure::masks);
  const auto girders = load_stop_sign_and_girders(*sprites);
  if (!girders) return std::unexpected(SimResourceFailure::girders);

  // The shape makers take picture 0 (the masks) then the 32 arrows, and the
  // stop sign then the short and the long girders.
  std::vector<sim::setup::MaskPicture> mask_set;
  // Position matters to the shape makers: the masks are at 0 and arrow n at n + 1, so the last
  // arrow is at 32.
  mask_set.reserve(1 + kArrowCount);
  mask_set.push_back(mask_picture_of(masks->masks));
  for (const Bitmap& arrow : masks->arrows) mask_set.push_back(mask_picture_of(arrow));
  std::vector<sim::setup::MaskPicture> girder_set;
  // The stop sign is at 0, the short girders at 1 to 9 and the long ones at 10 to 18, 19 pictures
  // in all.
  girder_set.push_back(mask_picture_of(girders->stop_sign));
  for (const Bitmap& g : girders->short_girders) girder_set.push_back(mask_picture_of(g));
  for (const Bitmap& g : girders->long_girders) girder_set.push_back(mask_picture_of(g));

  SimResources result;
  result.sprites = *facts;
  sim::setup::LevelShapes& shapes = result.shapes;
  auto collision = sim::setup::collision_shapes_of(mask_set);
  // A negative logic version is raised to 0 first; cast directly, -1 would become the largest
  // size_t.
  auto girder_images = sim::setup::girder_images_of(girder_set, static_cast<std::size_t>(std::max(logic_version, 0)));
  auto full_images = sim::setup::full_images_of(mask_set);
  // The pictures are all there, so the makers have what they need.
  if (!collision) return std::unexpected(SimResourceFailure::masks);
  if (!girder_images) return std::unexpected(SimResourceFailure::girders);
  if (!full_images) return std::unexpected(SimResourceFailure::masks);
  shapes.collision = std::move(*collision);
  shapes.girder_images = std::move(*girder_images);
  shapes.full_images = std::move(*full_images);
  // Cut shapes come from the masks picture alone, which is always present as it was pushed first.
  shapes.cut = sim::setup::cut_shapes_of(mask_set.front());
  // Must follow the assignment of the sprites above, since it reads the facts from the result;
  // earlier, it would write the timing of default facts.
  write_timing(result.sprites, shapes.sprite_timing);
  return result;
}

}  // namespace pvr::game
