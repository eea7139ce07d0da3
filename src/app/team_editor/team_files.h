/// @file team_files.h What the team editor reads from the game folder: the
/// gravestones, flags, fanfares and voices it lists, the six built-in
/// gravestone pictures, the gravestone's and the team weapon's pictures, the
/// voice and fanfare samples, the record of a new team and the record that
/// is saved. Every file goes through the game folder, so a name from a team
/// record that holds "..", ':' or another folder's parts reads nothing; a
/// file that is missing, malformed or wrongly sized is skipped or leaves its
/// picture or sample missing. Reads only; main thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/team_editor/team_editor.h"
#include "assets/teams/team_file.h"
#include "filesystem/game_folder.h"
#include "rmlui/renderer.h"
#include "rmlui/ui.h"
#include "utils/bytes.h"

namespace pvr::app {

/// An RGBA picture, rows top first, as the interface takes it.
using TeamPicture = pvr::rmlui::RgbaPicture;
/// The built-in gravestones 0 to 5 as the editor shows them.
using BuiltinGravePictures = std::array<std::optional<TeamPicture>, kBuiltinGraves>;

inline constexpr std::size_t kMaxListedGraves = 144;
inline constexpr std::size_t kMaxListedFlags = 150;
/// The most bytes of a listed name (without its extension).
inline constexpr std::size_t kMaxListedName = 32;
/// The gravestone picture's canvas.
inline constexpr std::int32_t kGraveCanvasWidth = 30;
inline constexpr std::int32_t kGraveCanvasHeight = 33;
/// The team weapon's icon, cut from the middle of a 68 x 68 file.
inline constexpr std::int32_t kWeaponIconSize = 64;
inline constexpr std::int32_t kWeaponFileSize = 68;

inline constexpr std::string_view kGravesFolder = "User\\Graves";
inline constexpr std::string_view kDefaultFlagsFolder = "User\\Flags\\Default";
inline constexpr std::string_view kFlagsFolder = "User\\Flags";

// The lists, each in the game folder's sorted order.
/// "User\Graves": files ending ".bmp" that read as gravestones; at most 144.
std::vector<GraveEntry> list_graves(const pvr::filesystem::GameFolder& folder);
/// "User\Flags\Default" (flag set), then "User\Flags"; at most 150, and no
/// file is read after the 150th flag.
std::vector<ChoiceEntry> list_flags(const pvr::filesystem::GameFolder& folder);
/// "Data\User\Fanfare" (flag set), then "User\Fanfare": ".wav" files, not read.
std::vector<ChoiceEntry> list_fanfares(const pvr::filesystem::GameFolder& folder);
/// "Data\User\Speech" (flag set), then "User\Speech": folders.
std::vector<ChoiceEntry> list_voices(const pvr::filesystem::GameFolder& folder);

/// Some listed flag is the record's: same name and folder.
bool flags_hold_team_flag(std::span<const ChoiceEntry> flags, const assets::WgtTeam& record);
/// The listed gravestone of a record's present custom gravestone.
std::optional<std::size_t> find_team_grave(std::span<const GraveEntry> graves, const assets::WgtTeam& record);
/// "User\Flags\Default\{}.bmp" when the record's default-folder byte isn't
/// 0, else "User\Flags\{}.bmp", with the flag's name.
std::string team_flag_path(const assets::WgtTeam& record);
/// The record's flag file read as a flag.
std::optional<assets::FlagPicture> read_team_flag(const pvr::filesystem::GameFolder& folder,
                                                  const assets::WgtTeam& record);
/// "User\Graves\{}.bmp" with the name, read as a gravestone.
std::optional<assets::GravePicture> read_named_grave(const pvr::filesystem::GameFolder& folder, std::string_view name);

// The pictures.
/// Sprites 14 to 19 of "DATA\Gfx\Gfx0.dir", each frame 0 centred on a
/// transparent 30 x 33 canvas standing on its bottom edge.
BuiltinGravePictures team_pictures(const pvr::filesystem::GameFolder& folder);
/// A built-in gravestone's picture, or the record's own one on the canvas.
std::optional<TeamPicture> team_grave_picture(const BuiltinGravePictures& builtin, const assets::WgtTeam& record);
/// The middle 64 x 64 of "Graphics\CreateTeam\Specials\sw{weapon+1}.bmp"
/// in the colours of "Graphics\CreateTeam\speech.bmp", its background (the
/// colour 0 joined to the border) transparent.
std::optional<TeamPicture> team_weapon_picture(const pvr::filesystem::GameFolder& folder, std::uint8_t weapon);
/// Both pictures of the record, with the fields weapon_icon and grave_icon.
void show_team_icons(pvr::rmlui::UI& ui, const pvr::filesystem::GameFolder& folder,
                     const BuiltinGravePictures& builtin, const assets::WgtTeam& record);
void show_team_picture(pvr::rmlui::UI& ui, std::string_view picture_name, std::string_view field_name,
                       std::optional<TeamPicture> picture);

// The samples: whole WAV files that parse.
/// The record's fanfare, else the default one under Data.
std::optional<pvr::utils::Bytes> load_team_fanfare(const pvr::filesystem::GameFolder& folder,
                                                   const assets::WgtTeam& record);
/// The sample of that number (modulo the bank's count) of the record's
/// speech bank; no other bank is tried.
std::optional<pvr::utils::Bytes> load_team_speech(const pvr::filesystem::GameFolder& folder,
                                                  const assets::WgtTeam& record, std::uint32_t sample);

/// What the application keeps of the editor's pictures while its page is
/// open: whether a team was shown since the page opened, the record last
/// shown, the built-in gravestones read on entering, and how many times the
/// two icons were drawn.
struct ShownTeam {
  bool shown = false;
  assets::WgtTeam last;
  BuiltinGravePictures graves;
  std::uint64_t icons_drawn = 0;
};

// The records.
/// An empty team with the default voice, fanfare and flag, the flag's
/// picture from its file when it reads.
assets::WgtTeam new_team_record(const pvr::filesystem::GameFolder& folder);
/// The edited record with its flag and custom gravestone pictures from
/// their files, or as kept when they don't read.
assets::WgtTeam team_record_to_save(const pvr::filesystem::GameFolder& folder, const TeamEditor& editor);

}  // namespace pvr::app
