/// @file match_view_parts.h The match view's pieces that the match's
/// resources hold and whose pictures they answer by id: the words, the font
/// driver, the text pictures, the weapon panel's picture, the menu's text
/// boards and the chat panel. The resources make them through
/// MatchViewMakers, which the match view's code implements; until it does,
/// placeholder_view_makers() gives plain pieces that draw nothing.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "assets/pictures/palette.h"
#include "assets/text/font.h"
#include "controls/claim_list.h"
#include "controls/weapon_panel/weapon_panel.h"
#include "filesystem/game_folder.h"
#include "game/art/weapon_icons.h"
#include "game/resources/match_fonts.h"
#include "renderer/match_view/panel/weapon_panel_picture.h"
#include "renderer/pictures/surface.h"
#include "sim/core/match_state.h"

namespace pvr::game {

/// The match's fonts by id 1 to 31, null where the art has none.
using FontList = std::array<const assets::Font*, kFontSlots>;

/// The match's words in its language.
class MatchWords {
 public:
  virtual ~MatchWords() = default;
  /// The phrase of a key ("GAME_UTIL", "GAME_YES", ...).
  virtual std::string phrase(std::string_view key) const = 0;
  /// The phrase of a key with its one number filled in.
  virtual std::string phrase(std::string_view key, std::int32_t argument) const = 0;
  /// The 71 weapon names, by weapon id.
  virtual std::span<const std::string> weapon_names() const = 0;
};

/// Writes and measures texts in the match's fonts.
class TextDriver {
 public:
  virtual ~TextDriver() = default;
  /// The font of an id (1 to 31), or null.
  virtual const assets::Font* font(std::int32_t id) const = 0;
  /// The width and height of a text in a font; none when it can't be measured.
  virtual std::optional<std::pair<std::int32_t, std::int32_t>> text_size(std::int32_t id,
                                                                          std::string_view text) const = 0;
};

/// Why the text pictures weren't made: 2 the text doesn't fit the screen's
/// width; any other value, the fonts lack what the text needs.
struct TextSizeError {
  std::uint8_t code = 0;
};
inline constexpr std::uint8_t kTextTooWide = 2;

/// The pre-rendered texts of the match (timers, boards, team panels, labels).
class TextPictures {
 public:
  virtual ~TextPictures() = default;
  /// The picture of an id below 0x80000000, or none.
  virtual std::optional<renderer::PictureView> image(std::int32_t id) const = 0;
  /// The height of the team panels' first picture.
  virtual std::int32_t team_panel_height() const = 0;
};

/// What the weapon panel's picture is made from.
struct WeaponPanelInputs {
  const ColourRecord& colours;
  const assets::Palette& gfx;
  const assets::Palette& water;
  const assets::Palette& theme;
  std::span<const IconPair, kWeaponCount> icons;
  std::string util_phrase;  ///< "GAME_UTIL"
  std::span<const std::string> weapon_names;
  std::int32_t font_height = 0;  ///< font 15's, 0 without it
};

/// The weapon panel's picture (image 0x80000002) and where it is shown.
class WeaponPanel {
 public:
  virtual ~WeaponPanel() = default;
  virtual renderer::PictureView view() const = 0;
  /// Once a turn: paints what the panel's hover changes name and takes its
  /// overlay; logs the first failure of the match.
  virtual void repaint(const sim::MatchState& state, controls::WeaponPanel& panel,
                       const controls::ClaimList& pointer_claims, const TextDriver& driver) = 0;
  /// None until the first repaint.
  virtual std::optional<renderer::match_view::PanelOverlay> overlay(std::uint32_t image) const = 0;
  /// The panel's slide target at the last repaint, 16.16.
  virtual std::int32_t shown_target() const = 0;
};

/// The in-match menu's two framed boards.
class TextBoards {
 public:
  virtual ~TextBoards() = default;
  virtual renderer::PictureView first_picture() const = 0;
  virtual renderer::PictureView second_picture() const = 0;
};

/// The match world's chat lines and input line, as the view defines them.
struct ChatPanelSource;

class ChatPanel {
 public:
  virtual ~ChatPanel() = default;
  virtual renderer::PictureView band() const = 0;
};

/// Makes the view's pieces. Called on the loader's worker thread, except
/// make_chat_panel, which the match world calls on the main thread.
class MatchViewMakers {
 public:
  virtual ~MatchViewMakers() = default;
  virtual std::unique_ptr<MatchWords> make_words(const filesystem::GameFolder& folder, std::string_view language,
                                                 std::int32_t logic_version) const = 0;
  virtual std::unique_ptr<TextDriver> make_text_driver(const FontList& fonts) const = 0;
  /// With the screen's width; the resources pass 0 and no extra inputs.
  virtual std::expected<std::unique_ptr<TextPictures>, TextSizeError> make_text_pictures(const TextDriver& driver,
                                                                                         std::int32_t width) const = 0;
  virtual std::unique_ptr<WeaponPanel> make_weapon_panel(const WeaponPanelInputs& inputs) const = 0;
  /// From four palette indices and a 16.16 scale.
  virtual std::unique_ptr<TextBoards> make_text_boards(const std::array<std::int32_t, 4>& colours,
                                                       std::int32_t scale) const = 0;
  virtual std::unique_ptr<ChatPanel> make_chat_panel(const ChatPanelSource& chat, std::int32_t width,
                                                     std::int32_t height, const ColourRecord& colours,
                                                     const TextDriver& driver, const MatchWords& words) const = 0;
};

/// Plain pieces: words that are their keys and empty weapon names, a driver
/// over the fonts, text pictures with no pictures, and empty surfaces for
/// the weapon panel, the boards and the chat band.
const MatchViewMakers& placeholder_view_makers();

}  // namespace pvr::game
