/// @file sprite_set.cpp The sprite set, its loaders and the palette banks.
#include "renderer/sprites/sprite_set.h"

#include <algorithm>

namespace pvr::renderer {

namespace {

// Keeps sprites in numbered slots, fills them from an archive and picks the frame that a time
// selects. A loader finds the file's bytes, reads them with a palette bank and stores the finished
// sprite as its last step, so a failed load leaves the slot empty. A slot takes one sprite, static
// or device, and refuses a second. Frames are handed out as views into sprites the set holds. The
// palette banks are runs of indices marked as taken in a table that the caller keeps.
SpriteLoadError load_error(std::uint16_t id, std::uint8_t code, std::uint8_t stage) { return {id, code, stage}; }

/// Steps shared by both loaders: the slot must be empty and the file present;
/// gives its bytes, none when not loaded.
std::expected<std::optional<utils::ByteView>, SpriteLoadError> sprite_bytes(const SpriteSet& set, std::uint16_t id,
                                                                            const assets::DirArchive& archive,
                                                                            std::string_view name) {
  // A filled slot counts as not loaded rather than as an error, so the first sprite stored under
  // an id stays.
  if (set.kind(id) != SpriteKind::none) return std::nullopt;
  const auto entry = assets::find_in_dir(archive, name);
  if (!entry) return std::nullopt;
  const auto bytes = archive.bytes_of(*entry);
  if (!bytes) return std::unexpected(load_error(id, 0, 0));
  return bytes;
}

}  // namespace

SpriteKind SpriteSet::kind(std::uint32_t id) const {
  if (id >= sprite_slot_count) return SpriteKind::none;
  if (static_[id]) return SpriteKind::static_sprite;
  if (device_[id]) return SpriteKind::device_sprite;
  return SpriteKind::none;
}

std::shared_ptr<const StaticSprite> SpriteSet::static_sprite(std::uint32_t id) const {
  return id < sprite_slot_count ? static_[id] : nullptr;
}

std::shared_ptr<const assets::DeviceSprite> SpriteSet::device_sprite(std::uint32_t id) const {
  return id < sprite_slot_count ? device_[id] : nullptr;
}

std::optional<SpriteFrame> SpriteSet::frame(std::uint32_t id, std::int32_t time) const {
  const auto sprite = static_sprite(id);
  if (!sprite) return std::nullopt;
  const std::uint64_t f = sprite->file.frame_at(time, sprite->nearest);
  // The frame records and the decoded pictures are separate lists, so the index is tested against
  // both.
  if (f >= sprite->file.frames.size() || f >= sprite->frames.size()) return std::nullopt;
  const assets::SprFrameRecord& box = sprite->file.frames[f];
  const SpritePicture& picture = sprite->frames[f];
  // The picture is a view, not a copy. It outlives the local pointer because the slot keeps its
  // own reference.
  return SpriteFrame{sprite->file.width,
                     sprite->file.height,
                     box.left,
                     box.top,
                     box.right,
                     box.bottom,
                     {static_cast<std::int32_t>(picture.width), static_cast<std::int32_t>(picture.height),
                      static_cast<std::int32_t>(picture.width), picture.bytes}};
}

std::optional<DeviceFrame> SpriteSet::device_frame(std::uint32_t id, std::int32_t time) const {
  const auto sprite = device_sprite(id);
  if (!sprite) return std::nullopt;
  // Bit 0 makes the time wrap: 65,536 becomes 0 and -1 becomes 65,535. Otherwise it is held at the
  // ends, and the top value of 65,535 keeps the scaled index below the step count.
  const std::int32_t t = (sprite->flags & 1) != 0 ? (time & 0xFFFF) : std::clamp(time, 0, 0xFFFF);
  const std::int32_t n = sprite->frame_count;
  std::int32_t f = 0;
  if ((sprite->flags & 2) != 0) {
    // Bit 1 plays forwards and then back in 2n - 1 steps. With n = 4 the frames run 0, 1, 2, 3, 3,
    // 2, 1: t = 40,000 gives step 4, which folds to 8 - 4 - 1 = 3.
    f = (t * (2 * n - 1)) >> 16;
    if (f >= n) f = 2 * n - f - 1;
  } else {
    f = (n * t) >> 16;
  }
  // frame_count is a separate field from the list, so the index is checked against the frames
  // really there. A count of 0 can also give -1 above.
  if (f < 0 || static_cast<std::size_t>(f) >= sprite->frames.size()) return std::nullopt;
  const assets::DeviceSpriteFrame& frame = sprite->frames[static_cast<std::size_t>(f)];
  const std::int32_t width = frame.x1 - frame.x0;
  return DeviceFrame{sprite->cell_width, sprite->cell_height, frame.x0, frame.y0,
                     {width, frame.y1 - frame.y0, width, frame.bytes}};
}

std::expected<void, SpriteLoadError> SpriteSet::check_free(std::uint16_t id) const {
  if (id == 0 || id >= sprite_slot_count) return std::unexpected(load_error(id, 0, 3));
  // Both arrays are tested whichever form is being stored, so an id never has a sprite in each.
  if (static_[id] || device_[id]) return std::unexpected(load_error(id, 1, 3));
  return {};
}

std::expected<void, SpriteLoadError> SpriteSet::store(std::uint16_t id, std::shared_ptr<const StaticSprite> sprite) {
  if (auto free = check_free(id); !free) return free;
  static_[id] = std::move(sprite);
  return {};
}

std::expected<void, SpriteLoadError> SpriteSet::store(std::uint16_t id,
                                                      std::shared_ptr<const assets::DeviceSprite> sprite) {
  if (auto free = check_free(id); !free) return free;
  device_[id] = std::move(sprite);
  return {};
}

std::expected<bool, SpriteLoadError> load_sprite(SpriteSet& set, std::uint16_t id, const assets::DirArchive& archive,
                                                 std::string_view name, assets::Palette& bank, std::uint32_t options) {
  const auto bytes = sprite_bytes(set, id, archive, name);
  if (!bytes) return std::unexpected(bytes.error());
  if (!*bytes) return false;
  auto file = assets::read_spr(**bytes, bank);
  if (!file) return std::unexpected(load_error(id, static_cast<std::uint8_t>(file.error()), 1));
  const std::uint16_t limit = options & 0xFFFF;
  // Only the count is lowered; the frame records stay and are still decoded. A limit of 3 on 8
  // frames sets the count to 3 and decodes 8 pictures. A limit above the count changes nothing.
  if (limit != 0 && limit < file->frame_count) file->frame_count = limit;

  auto sprite = std::make_shared<StaticSprite>();
  sprite->nearest = (options & sprite_nearest_option) != 0;
  sprite->frames.reserve(file->frames.size());
  for (std::size_t i = 0; i < file->frames.size(); ++i) {
    auto frame = assets::decode_spr_frame(*file, i);
    if (!frame) return std::unexpected(load_error(id, static_cast<std::uint8_t>(frame.error()), 1));
    sprite->frames.push_back({frame->width, frame->height, std::move(frame->pixels)});
  }
  // The file is moved only after the loop, since decoding each frame still reads from it.
  sprite->file = std::move(*file);
  if (auto stored = set.store(id, std::shared_ptr<const StaticSprite>(std::move(sprite))); !stored) {
    return std::unexpected(stored.error());
  }
  return true;
}

std::expected<bool, SpriteLoadError> load_device_sprite(SpriteSet& set, std::uint16_t id,
                                                        const assets::DirArchive& archive, std::string_view name,
                                                        assets::Palette& bank) {
  const auto bytes = sprite_bytes(set, id, archive, name);
  if (!bytes) return std::unexpected(bytes.error());
  if (!*bytes) return false;
  auto sprite = assets::read_device_sprite(**bytes, bank);
  if (!sprite) return std::unexpected(load_error(id, static_cast<std::uint8_t>(sprite.error()), 2));
  if (auto stored = set.store(id, std::make_shared<const assets::DeviceSprite>(std::move(*sprite))); !stored) {
    return std::unexpected(stored.error());
  }
  return true;
}

std::expected<void, SpriteLoadError> load_sprites(SpriteSet& set, const assets::DirArchive& archive,
                                                  std::span<const SpriteRow> rows, assets::Palette& bank,
                                                  std::uint16_t limit, const SpriteProgress& progress) {
  for (const SpriteRow& row : rows) {
    // Packs both settings into one value: nearest = 1 with a limit of 10 gives 0x1000A.
    const std::uint32_t options =
        (static_cast<std::uint32_t>(row.nearest) << 16) | (limit != 0 ? limit : row.frame_limit);
    const auto id = static_cast<std::uint16_t>(row.id);
    auto loaded = load_sprite(set, id, archive, row.file, bank, options);
    if (!loaded) return std::unexpected(loaded.error());
    // False can also mean that the slot is filled; the second try then returns false as well.
    if (!*loaded && !row.alternative.empty()) {
      loaded = load_sprite(set, id, archive, row.alternative, bank, options);
      if (!loaded) return std::unexpected(loaded.error());
    }
    // Progress counts rows, loaded or not. The test is needed because calling an empty
    // std::function throws.
    if (progress) progress();
  }
  return {};
}

PaletteSlots free_palette_slots() {
  PaletteSlots slots{};
  // The end is exclusive, so 1 to 254 become free while 0 and 255 keep the 0 of the initialisation
  // and are never handed out.
  std::fill(slots.begin() + 1, slots.begin() + 255, 1);
  slots[256] = -1;
  return slots;
}

std::optional<assets::Palette> take_palette_bank(PaletteSlots& slots, std::int32_t n) {
  std::int32_t run = 0;
  // The -1 mark is the loop's only bound, so it has to stay in the table.
  for (std::size_t j = 0; slots[j] != -1; ++j) {
    // A taken index restarts the count, so a bank is always one unbroken run.
    run = slots[j] == 1 ? run + 1 : 0;
    if (run == n) {
      // j is the run's last index. For n = 32 ending at j = 142, first is 111, and the bank is
      // built from 111 and 142, both included.
      const std::size_t first = j + 1 - static_cast<std::size_t>(n);
      std::fill(slots.begin() + static_cast<std::ptrdiff_t>(first), slots.begin() + static_cast<std::ptrdiff_t>(j) + 1,
                0);
      return assets::Palette(static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(j));
    }
  }
  return std::nullopt;
}

std::optional<std::array<assets::Palette, 3>> take_palette_banks(PaletteSlots& slots, bool wide, std::int32_t v) {
  // The order fixes where the banks lie. On a fresh table the wide sizes use all 254 free indices:
  // 1 to 110, 111 to 142 and 143 to 254. One index taken beforehand would make the wide set fail.
  auto gfx = take_palette_bank(slots, wide ? 110 : (v < -1 ? 104 : 105));
  if (!gfx) return std::nullopt;
  auto water = take_palette_bank(slots, 32);
  if (!water) return std::nullopt;
  auto theme = take_palette_bank(slots, 112);
  if (!theme) return std::nullopt;
  return std::array<assets::Palette, 3>{*gfx, *water, *theme};
}

}  // namespace pvr::renderer
