/// @file match_resources.h Everything a match draws with, in one object that
/// answers the match's pictures by image id: the art, the words, the fonts'
/// driver, the text pictures, the spare surface, the weapon panel's
/// picture, the menu's boards, the chat panel, and the lists the match view
/// reads every frame. Made once on the loader's worker thread, then used on
/// the main thread only.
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

#include "filesystem/game_folder.h"
#include "game/resources/match_art.h"
#include "game/resources/view_interfaces.h"
#include "renderer/images/image_set.h"
#include "renderer/pictures/surface.h"
#include "sim/setup/settings_record.h"
#include "utils/bytes.h"

namespace pvr::game {

/// The image ids of the resources' own and the art's pictures.
namespace image_ids {
inline constexpr std::uint32_t kSky = 0x80000000;
inline constexpr std::uint32_t kSpare = 0x80000001;
inline constexpr std::uint32_t kWeaponPanel = 0x80000002;
inline constexpr std::uint32_t kFirstBoard = 0x80000003;
inline constexpr std::uint32_t kSecondBoard = 0x80000004;
inline constexpr std::uint32_t kChatBand = 0x80000005;
inline constexpr std::uint32_t kFlags = 0x80000006;        ///< + team
inline constexpr std::uint32_t kGraves = 0x8000000C;       ///< + 2 team, + 1 under water
inline constexpr std::uint32_t kStopSign = 0x80000018;
inline constexpr std::uint32_t kShortGirders = 0x80000019;  ///< + n
inline constexpr std::uint32_t kLongGirders = 0x80000022;   ///< + n
}  // namespace image_ids

/// The stop sign and the nine short and nine long girders.
inline constexpr std::size_t kGirderImages = 1 + 2 * kGirderSizes;
/// The weapons 63 to 70 have a list of their own.
inline constexpr std::size_t kLateWeapons = 8;
inline constexpr std::size_t kFirstLateWeapon = 63;
inline constexpr std::size_t kBoardPhrases = 9;

/// A picture's id and size, all zero when the picture is absent.
struct ImageSize {
  std::int32_t id = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const ImageSize&, const ImageSize&) = default;
};

struct FlagImage {
  std::int32_t id = 0;
  bool present = false;
  friend bool operator==(const FlagImage&, const FlagImage&) = default;
};

/// What the match view takes of the resources each frame.
struct ScenePictures {
  TextPictures* text_pictures = nullptr;
  renderer::IndexedSurface* spare = nullptr;
  std::int32_t spare_id = 0;
  /// All zero when absent.
  renderer::PictureView wind_left;
  renderer::PictureView wind_right;
  std::array<FlagImage, kArtTeams> flags{};
  /// The team panels' first picture's height, minus one.
  std::int32_t team_panel_top = 0;
  /// Each team's grave and grave under water, 24 x 32, when it has them.
  std::array<std::array<ImageSize, 2>, kArtTeams> graves{};
  std::int32_t spare_value = 0;
  std::span<const std::optional<renderer::PictureView>> icons;
  std::array<std::optional<renderer::PictureView>, kLateWeapons> late_icons{};
  std::span<const ImageSize> girders;
};

class MatchResources final : public renderer::ImageSource {
 public:
  /// Takes the art over and makes the view's pieces from it (no text
  /// pictures yet). Not moved: the lists see the art in place.
  MatchResources(MatchArt art, const filesystem::GameFolder& folder, std::string_view language,
                 const sim::setup::SettingsRecord& record, const MatchViewMakers& makers);
  MatchResources(const MatchResources&) = delete;
  MatchResources& operator=(const MatchResources&) = delete;

  std::optional<renderer::PictureView> image(std::int32_t id) const override;

  /// The art's picture behind one of the ids the drawing code reserves for
  /// it: the sky, the teams' flags and graves, the stop sign and the
  /// girders. None for any other id and for a picture the art lacks.
  static std::optional<renderer::PictureView> fixed_image(const MatchArt& art, std::uint32_t id);

  /// Makes the text pictures for a screen width; on failure the old ones
  /// stay and the failure's text is returned.
  std::expected<void, std::string> make_text_pictures(std::int32_t width);
  /// The same for the width they were last made for.
  std::expected<void, std::string> remake_text_pictures() { return make_text_pictures(screen_width_); }

  ScenePictures scene_pictures();
  renderer::PictureView weapon_panel_view() const { return weapon_panel_->view(); }
  /// Repaints the weapon panel's picture with the match's text driver.
  void draw_weapon_panel(const sim::MatchState& state, controls::WeaponPanel& panel,
                         const controls::ClaimList& pointer_claims) {
    weapon_panel_->repaint(state, panel, pointer_claims, *driver_);
  }
  /// The weapon panel's overlay for the frame's view info.
  std::optional<renderer::match_view::PanelOverlay> weapon_panel_overlay() const {
    return weapon_panel_->overlay(image_ids::kWeaponPanel);
  }
  std::int32_t weapon_panel_shown() const { return weapon_panel_->shown_target(); }
  /// Font 15's line height, 0 without it.
  std::int32_t chat_font_height() const;
  /// Replaces any chat panel with a new one.
  void make_chat_panel(const ChatPanelSource& chat, std::int32_t width, std::int32_t height);
  /// None until made, and for a recording.
  ChatPanel* chat_panel() const { return chat_panel_.get(); }

  const MatchArt& art() const { return art_; }
  const MatchWords& words() const { return *words_; }
  const TextDriver& text_driver() const { return *driver_; }
  const FontList& fonts() const { return fonts_; }
  TextBoards& text_boards() { return *boards_; }
  std::span<const std::uint8_t> sky_column() const { return sky_column_; }
  std::span<const ImageSize, kGirderImages> girder_sizes() const { return girder_sizes_; }
  std::span<const std::optional<renderer::PictureView>, kWeaponCount> weapon_icons() const { return icons_; }
  std::span<const std::string, kBoardPhrases> board_phrases() const { return board_phrases_; }
  std::int32_t screen_width() const { return screen_width_; }

 private:
  const MatchViewMakers* makers_;
  MatchArt art_;
  std::unique_ptr<MatchWords> words_;
  FontList fonts_{};
  std::unique_ptr<TextDriver> driver_;
  std::unique_ptr<TextPictures> text_pictures_;
  std::int32_t screen_width_ = 0;
  renderer::IndexedSurface spare_;
  std::vector<std::uint8_t> sky_column_;
  std::array<std::optional<renderer::PictureView>, kWeaponCount> icons_{};
  std::array<std::optional<renderer::PictureView>, kLateWeapons> late_icons_{};
  std::array<ImageSize, kGirderImages> girder_sizes_{};
  std::unique_ptr<WeaponPanel> weapon_panel_;
  std::unique_ptr<TextBoards> boards_;
  std::array<std::string, kBoardPhrases> board_phrases_;
  std::unique_ptr<ChatPanel> chat_panel_;
};

/// The step callback of the match's loading.
using LoadStep = ArtProgress;

/// Opens the match's archives, builds its art from the land and the
/// settings record's teams and version, and makes the resources with their
/// text pictures for the screen's width. Fails with the archives' text, "the
/// match's art doesn't build: {}", or the text pictures' failure; keeps
/// nothing on failure.
std::expected<std::unique_ptr<MatchResources>, std::string> load_match_art(
    const filesystem::GameFolder& folder, std::string_view language, utils::Bytes land,
    const sim::setup::SettingsRecord& record, std::int32_t width, const LoadStep& step,
    const MatchViewMakers& makers = placeholder_view_makers());

/// The text of an art failure (without the "doesn't build" sentence).
std::string art_error_text(const ArtError& error, std::int32_t logic_version);

}  // namespace pvr::game
