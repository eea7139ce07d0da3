/// @file sprite_set.h Sprites by number: the source the display takes sprite
/// frames from, the set that holds them in 1,023 numbered slots, the loaders
/// that fill slots from a DIR archive, and the palette banks that sprites and
/// pictures take their colours from.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "assets/archives/dir_archive.h"
#include "assets/pictures/device_sprite.h"
#include "assets/pictures/palette.h"
#include "assets/pictures/spr.h"
#include "renderer/pictures/surface.h"

namespace pvr::renderer {

/// One frame of a static sprite: the cell's size, the frame's box in the cell
/// (right and bottom exclusive) and its picture.
struct SpriteFrame {
  std::int32_t cell_width = 0;
  std::int32_t cell_height = 0;
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  PictureView picture;
};

/// One frame of a device sprite: the cell's size, the frame's offset in the
/// cell and its rows.
struct DeviceFrame {
  std::int32_t cell_width = 0;
  std::int32_t cell_height = 0;
  std::int32_t offset_x = 0;
  std::int32_t offset_y = 0;
  PictureView picture;
};

enum class SpriteKind : std::uint8_t { none = 0, static_sprite = 1, device_sprite = 2 };

/// Where the display finds sprite frames by id and time (65,536 is the whole
/// animation). Ask kind first: frame and device_frame may only be asked for
/// an id of that kind. Frames stay valid as long as the source does.
class SpriteSource {
 public:
  virtual ~SpriteSource() = default;
  virtual SpriteKind kind(std::uint32_t id) const = 0;
  virtual std::optional<SpriteFrame> frame(std::uint32_t id, std::int32_t time) const = 0;
  virtual std::optional<DeviceFrame> device_frame(std::uint32_t id, std::int32_t time) const = 0;
};

/// One decoded frame picture; stride = width.
struct SpritePicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> bytes;
};

/// A sprite whose frames were all decoded to 8-bit pictures when loaded.
struct StaticSprite {
  assets::SpriteFile file;
  bool nearest = false;  ///< show the frame nearest to the time, not the one it has reached
  std::vector<SpritePicture> frames;  ///< one per frame record
};

/// Why a sprite did not load: the stage, and a code within it.
struct SpriteLoadError {
  std::uint16_t id = 0;
  std::uint8_t code = 0;
  /// 0 the bytes lie outside the archive; 1 the SPR file or a frame doesn't
  /// read (the reader's code); 2 the device sprite doesn't read (its code);
  /// 3 the slot doesn't take it (0 id outside 1..1,023, 1 id taken).
  std::uint8_t stage = 0;
  friend bool operator==(const SpriteLoadError&, const SpriteLoadError&) = default;
};

inline constexpr std::uint32_t sprite_slot_count = 1024;
/// Bit 16 of load_sprite's options: the nearest frame rule.
inline constexpr std::uint32_t sprite_nearest_option = 0x10000;

/// The one sprite source: ids 1 to 1,023, each empty, static or device.
/// Filled on the loading thread, read only afterwards.
class SpriteSet final : public SpriteSource {
 public:
  SpriteKind kind(std::uint32_t id) const override;
  std::optional<SpriteFrame> frame(std::uint32_t id, std::int32_t time) const override;
  std::optional<DeviceFrame> device_frame(std::uint32_t id, std::int32_t time) const override;

  /// Stores a sprite; fails with stage 3 for an id outside 1..1,023 (code 0)
  /// or one already filled in either form (code 1).
  std::expected<void, SpriteLoadError> store(std::uint16_t id, std::shared_ptr<const StaticSprite> sprite);
  std::expected<void, SpriteLoadError> store(std::uint16_t id, std::shared_ptr<const assets::DeviceSprite> sprite);

  std::shared_ptr<const StaticSprite> static_sprite(std::uint32_t id) const;
  std::shared_ptr<const assets::DeviceSprite> device_sprite(std::uint32_t id) const;

 private:
  std::expected<void, SpriteLoadError> check_free(std::uint16_t id) const;
  std::array<std::shared_ptr<const StaticSprite>, sprite_slot_count> static_;
  std::array<std::shared_ptr<const assets::DeviceSprite>, sprite_slot_count> device_;
};

/// One row of a table of sprites to load.
struct SpriteRow {
  std::uint32_t id = 0;
  std::string_view file;
  std::string_view alternative;  ///< tried when the first isn't loaded; may be empty
  std::uint16_t frame_limit = 0; ///< 0 for none
  std::uint16_t nearest = 0;     ///< 1 or 0
};

using SpriteProgress = std::function<void()>;

/// Loads a static sprite into an empty slot. options: low 16 bits the frame
/// limit (the time runs through that many frames only), bit 16 nearest.
/// False when the file is absent or the id already filled.
std::expected<bool, SpriteLoadError> load_sprite(SpriteSet& set, std::uint16_t id, const assets::DirArchive& archive,
                                                 std::string_view name, assets::Palette& bank, std::uint32_t options);

/// Loads a device sprite into an empty slot; false as load_sprite.
std::expected<bool, SpriteLoadError> load_device_sprite(SpriteSet& set, std::uint16_t id,
                                                        const assets::DirArchive& archive, std::string_view name,
                                                        assets::Palette& bank);

/// Loads every row in order (its alternative name when the first didn't
/// load), calling progress once per row; the first error ends it. A limit
/// other than 0 replaces each row's own.
std::expected<void, SpriteLoadError> load_sprites(SpriteSet& set, const assets::DirArchive& archive,
                                                  std::span<const SpriteRow> rows, assets::Palette& bank,
                                                  std::uint16_t limit, const SpriteProgress& progress);

/// One entry per palette index and an end mark: 1 free, 0 taken, -1 at 256.
using PaletteSlots = std::array<std::int32_t, 257>;

/// Slots with 1 to 254 free.
PaletteSlots free_palette_slots();

/// The first run of n free indices, taken, as a bank handing them out;
/// none when there is no such run.
std::optional<assets::Palette> take_palette_bank(PaletteSlots& slots, std::int32_t n);

/// The Gfx, water and theme banks: (wide ? 110 : (v < -1 ? 104 : 105)),
/// 32 and 112 colours, in that order; none unless all three were taken
/// (banks taken before a failure stay marked).
std::optional<std::array<assets::Palette, 3>> take_palette_banks(PaletteSlots& slots, bool wide, std::int32_t v);

}  // namespace pvr::renderer
