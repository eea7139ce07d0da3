/// @file sim_resources.h What the simulation measures from the sprite
/// archive before a round starts: the sprite facts, and the masks, aim
/// arrows, stop sign and girders its shape makers turn into collision, cut,
/// girder and aim shapes.
///
/// Reads only its arguments and the game folder; the archives and bitmaps
/// live for the call.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "assets/archives/dir_archive.h"
#include "filesystem/game_folder.h"
#include "game/art/sprite_facts.h"
#include "match_engine/recordings/setup_error.h"
#include "sim/setup/build_match.h"

namespace pvr::game {

inline constexpr std::string_view kGfx0Path = "DATA\\Gfx\\Gfx0.dir";
inline constexpr std::string_view kGfx1Path = "DATA\\Gfx\\Gfx1.dir";
inline constexpr std::string_view kGfxPath = "DATA\\Gfx\\Gfx.dir";
inline constexpr std::string_view kWaterPath = "DATA\\Gfx\\Water.dir";
/// The archive choice every match passes: "DATA\Gfx\Gfx.dir".
inline constexpr std::uint8_t kMatchSpriteArchive = 2;
inline constexpr std::size_t kArrowCount = 32;

/// A plain picture: width x height pixel values, row after row from the top
/// (0 or 1 in a 1-bit picture, the palette index in an 8-bit one).
struct Bitmap {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
  friend bool operator==(const Bitmap&, const Bitmap&) = default;
};

/// Why the simulation's resources don't load.
enum class SimResourceFailure : std::uint8_t {
  archive = 0,     ///< an archive does not open
  sprites = 1,     ///< a sprite table does not read
  masks = 2,       ///< the masks or an arrow do not read
  girders = 3,     ///< the stop sign or a girder does not read
};

inline constexpr match_engine::SetupError kArchiveMissing{8, "a Gfx, water or theme archive does not open"};
inline constexpr match_engine::SetupError kSpriteUnreadable{8, "a sprite the match registers does not read"};
inline constexpr match_engine::SetupError kMasksUnreadable{8, "masks.img or an aim arrow does not read"};
inline constexpr match_engine::SetupError kGirdersUnreadable{8, "stopsign.img or a girder picture does not read"};

/// The set-up refusal of a failure code.
match_engine::SetupError setup_error_of(SimResourceFailure failure);

/// The simulation's resources: the 1024 sprite facts and the shapes made
/// from the masks and arrows (42 collision and 16 cut shapes), the 19 girder
/// shapes and the 32 aim-arrow shapes. The shapes' sprite timing block holds
/// the facts slot by slot.
struct SimResources {
  SpriteFacts sprites{};
  sim::setup::LevelShapes shapes;
};

/// "masks.img" and the 32 "arrow{:02}.img", in that order.
struct MasksAndArrows {
  Bitmap masks;
  std::vector<Bitmap> arrows;
};

/// "stopsign.img", then the nine short and the nine long girders.
struct StopSignAndGirders {
  Bitmap stop_sign;
  std::vector<Bitmap> short_girders;
  std::vector<Bitmap> long_girders;
};

/// The game path of the sprite archive of a choice: 0 Gfx0, 1 Gfx1, any
/// other Gfx.
std::string_view sprite_archive_path(std::uint8_t choice);

/// The picture of a name ('|' separates alternatives) read with a palette
/// handing out indices 1 to 255; none when it isn't found or doesn't read.
std::optional<Bitmap> read_img_bitmap(const assets::DirArchive& archive, std::string_view name);
std::optional<MasksAndArrows> load_masks_and_arrows(const assets::DirArchive& sprites);
std::optional<StopSignAndGirders> load_stop_sign_and_girders(const assets::DirArchive& sprites);

/// Opens the chosen sprite archive, the water archive and, for a theme
/// folder text that isn't empty, its "Level.dir"; reads the sprite facts and
/// the pictures and makes the shapes.
std::expected<SimResources, SimResourceFailure> load_sim_resources(const filesystem::GameFolder& folder,
                                                                   std::uint8_t archive_choice,
                                                                   std::string_view theme_folder,
                                                                   std::int32_t logic_version);

}  // namespace pvr::game
