/// @file view_interfaces.h The match view's pieces that the match's
/// resources hold and whose pictures they answer by id: the words, the font
/// driver, the text pictures, the weapon panel's picture, the menu's text
/// boards and the chat panel. The resources make them through
/// MatchViewMakers, which the match view's makers (game/view_makers)
/// implement; placeholder_view_makers() gives plain pieces that draw
/// nothing.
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
#include "renderer/draw/draw_commands.h"
#include "renderer/match_view/panel/weapon_panel_picture.h"
#include "renderer/match_view/text/board_texts.h"
#include "renderer/match_view/text/match_text_pictures.h"
#include "renderer/match_view/text/text_driver.h"
#include "renderer/pictures/surface.h"
#include "sim/core/input_message.h"
#include "sim/core/match_state.h"
#include "sim/setup/match_request.h"
#include "sim/setup/settings_record.h"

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
  /// The board's phrases in these words; none for plain words.
  virtual const renderer::match_view::BoardTexts* board_texts() const { return nullptr; }
  /// What the menu boards' words are made from; no languages for plain words.
  virtual renderer::match_view::PhraseWords phrase_words() const { return {}; }
};

/// Writes and measures texts in the match's fonts: a view of the resources'
/// font list.
using TextDriver = renderer::match_view::FontTextDriver;

/// Why the text pictures weren't made: no_width, the screen has no width
/// for the text; any other value, the fonts lack what the text needs.
using TextSizeError = renderer::match_view::TextSizeError;

/// The pre-rendered texts of the match (timers, boards, team panels, labels).
class TextPictures {
 public:
  virtual ~TextPictures() = default;
  /// The picture of an id below 0x80000000, or none.
  virtual std::optional<renderer::PictureView> image(std::int32_t id) const = 0;
  /// The height of the team panels' first picture.
  virtual std::int32_t team_panel_height() const = 0;
  /// The store the view's parts draw their texts through; none for plain
  /// pieces.
  virtual renderer::match_view::MatchTextPictures* store() { return nullptr; }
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

/// What the menu's boards answer for the pointer on one of their pages.
struct MenuHit {
  /// nothing, the volume slider moved, a click that hit nothing, a row of
  /// the first page chosen, the first page's minimise row chosen, the
  /// confirm page's "no", its "yes".
  enum Choice : std::uint8_t { nothing = 0, slider = 1, missed = 2, chosen_row = 3, minimise = 4, no = 5, yes = 6 };
  std::uint8_t choice = nothing;
  /// With "yes": the first page's row being confirmed, 0 to 2.
  std::int32_t row = 0;
  /// The pointer's first two buttons belong to the menu this frame.
  bool take_buttons = false;
  std::uint16_t sound = 0;
  bool has_sound = false;
  friend bool operator==(const MenuHit&, const MenuHit&) = default;
};

/// What the menu's first page shows besides the teams.
struct FirstPage {
  /// The teams' standings are listed.
  bool list_teams = false;
  /// The two entries the engine offers: its first (sudden death) and a
  /// drawn round.
  bool offer_first = false;
  bool offer_draw = false;
  /// The slider's volume, 16.16.
  std::int32_t volume = 0x10000;
};

/// The in-match menu's two framed boards: the first page and the confirm
/// page.
class TextBoards {
 public:
  virtual ~TextBoards() = default;
  virtual renderer::PictureView first_picture() const = 0;
  virtual renderer::PictureView second_picture() const = 0;
  /// Draws the first page as the menu opens: the teams' rows from the state
  /// and the settings block, with the menu's nine phrases.
  virtual void draw_first_page(const sim::MatchState& state, const sim::setup::SettingsBlock& settings,
                               const FirstPage& page, std::span<const std::string> phrases,
                               const TextDriver& driver) = 0;
  /// The volume slider's value, 16.16.
  virtual std::int32_t slider_value() const = 0;
  /// The pointer's motion over the first page and whether its first button
  /// was pressed; a chosen row draws the confirm page.
  virtual MenuHit first_page_hit(std::int32_t dx, std::int32_t dy, bool pressed, const TextDriver& driver) = 0;
  virtual MenuHit confirm_page_hit(std::int32_t dx, std::int32_t dy, bool pressed) = 0;
  /// The keys' moves of a page's pointer (1 the first page, 2 the confirm
  /// page): a step to the next or previous row, or onto the row of an id
  /// (false when the page has none). Pages without rows ignore them.
  virtual void step_pointer(std::uint8_t, std::int32_t) {}
  virtual bool point_at(std::uint8_t, std::int32_t) { return false; }
};

/// The chat line as the chat panel draws it and reads its messages.
struct ChatLineView {
  bool open = false;
  /// The history stays shown while the line is closed.
  bool pinned = false;
  std::int32_t lines_open = 0;
  std::int32_t lines_pinned = 0;
  std::int32_t sidebar_rows = 0;
  std::string text;
  std::uint64_t cursor = 0;
  std::uint64_t first_shown = 0;
  bool away = false;
  bool hint = false;
  /// By player index: whether that player's messages are shown.
  std::array<bool, 13> shown{true, true, true, true, true, true, true, true, true, true, true, true, true};
  /// Bit c: the viewer's teams include colour c.
  std::uint32_t colour_mask = 0;
  friend bool operator==(const ChatLineView&, const ChatLineView&) = default;
};

/// What a chat panel is made from besides the screen and the art.
struct ChatPanelSource {
  ChatLineView line;
  const sim::setup::MatchRequest* request = nullptr;
  /// The chat target table's entries from 8 on: a team colour target or -1.
  std::array<std::int32_t, 16> team_targets{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

/// A chat band's draw: its picture centred on the band's origin, the top
/// border line in screen coordinates when the band shows one, the blink
/// state, and whether the history was copied in.
struct BandOutput {
  renderer::PictureCommand picture;
  std::optional<renderer::LineCommand> line;
  std::int32_t blink = 0;
  bool history_copied = false;
};

/// The chat band at the top of a live match's screen.
class ChatPanel {
 public:
  virtual ~ChatPanel() = default;
  virtual renderer::PictureView band() const = 0;
  /// Every frame, before drawing.
  virtual void update(const ChatLineView& line) = 0;
  /// Once per displayed turn: the time in milliseconds, the steps taken, and
  /// the turn's minimum step and 16.16 proportion of the band's slide.
  virtual void tick(std::int64_t now, std::int32_t steps, std::int32_t min_step, std::int32_t proportion) = 0;
  /// The chat messages among a step's input messages become history lines.
  virtual void add_commands(std::span<const sim::InputMessage> messages, const ChatLineView& line) = 0;
  /// The band's height in pixels.
  virtual std::int32_t band_height() const = 0;
  /// Draws the band under the image id; fails with the panel's error byte.
  virtual std::expected<BandOutput, std::uint8_t> draw_band(std::int32_t band_height, std::uint32_t frames,
                                                            std::uint32_t image) = 0;
  /// A new screen width.
  virtual void resize(std::int32_t width) = 0;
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

/// Plain pieces: words that are their keys and empty weapon names, the
/// driver over the fonts, text pictures with no pictures, and empty surfaces for
/// the weapon panel, the boards and the chat band.
const MatchViewMakers& placeholder_view_makers();

}  // namespace pvr::game
