/// @file menu_boards.h The match menu's two framed boards: the menu board
/// (the rounds-to-win line, the teams' standings and the menu's items with
/// the volume slider) and the confirmation board that asks yes or no before
/// an item with lasting effect; the clicks on them and the draw commands
/// that show them sliding in. Made on the loader's worker thread; used on
/// the main thread after that.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "renderer/draw/draw_commands.h"
#include "renderer/match_view/hud/board_menu.h"
#include "renderer/match_view/hud/hud_texts.h"
#include "renderer/pictures/surface.h"
#include "sim/core/match_state.h"
#include "sim/setup/match_request.h"

namespace pvr::renderer::match_view {

/// One team of the standings.
struct StandingRow {
  std::string name;  ///< at most 17 bytes
  std::int32_t colour = 0;
  std::int32_t wins = 0;
  std::int32_t health = 0;
  friend bool operator==(const StandingRow&, const StandingRow&) = default;
};

/// The boards' nine texts, in order: title, minimise, volume, sudden death,
/// draw round, quit, confirm, yes, no.
struct BoardWords {
  static constexpr std::size_t kTitle = 0, kMinimise = 1, kVolume = 2, kSuddenDeath = 3, kDrawRound = 4, kQuit = 5,
                               kConfirm = 6, kYes = 7, kNo = 8;
  std::array<std::string, 9> words;
};

/// A board phrase of one number: the text of a text id filled with it.
using NumberPhrase = std::function<std::string(std::int32_t text_id, std::int32_t number)>;

/// What the menu board shows.
struct MenuOptions {
  bool show_standings = false;
  std::vector<StandingRow> rows;
  bool offer_sudden_death = false;
  bool offer_draw_round = false;
};

/// What a click on a board asks of the match.
struct BoardAction {
  enum Kind : std::uint8_t {
    nothing = 0,
    volume_changed = 1,
    missed = 2,
    confirm = 3,
    minimise = 4,
    back = 5,
    carry_out = 6
  };
  std::uint8_t kind = nothing;
  std::int32_t value = 0;
  /// The pointer input was used by the board.
  bool taken = false;
  std::uint16_t sound = 0;
  bool play_sound = false;
  friend bool operator==(const BoardAction&, const BoardAction&) = default;
};

/// The match's effects a click plays.
inline constexpr std::uint16_t kSelectSound = 119;   ///< "CursorSelect"
inline constexpr std::uint16_t kWarningSound = 120;  ///< "WarningBeep"

/// The menu board's item ids.
enum MenuItemId : std::int32_t {
  kSuddenDeathItem = 0,
  kDrawRoundItem = 1,
  kQuitItem = 2,
  kMinimiseItem = 3,
  kVolumeItem = 4
};

class MenuBoards {
 public:
  static constexpr std::int32_t kMenuWidth = 340, kMenuHeight = 256;
  static constexpr std::int32_t kConfirmWidth = 192, kConfirmHeight = 48;

  MenuBoards(std::int32_t background, std::int32_t menu_lines, std::int32_t confirm_lines, std::int32_t highlight,
             std::int32_t volume = 0x10000);

  /// The nine words from the board phrases; the title holds the wins the
  /// match needs.
  static BoardWords make_board_words(const NumberPhrase& phrase, std::int32_t wins);
  /// The teams of the request that play, in team order.
  static std::vector<StandingRow> standing_rows(const sim::MatchState& state, const sim::setup::MatchRequest& request);
  /// Descending by wins x 10000 + health, by the board's exchange sort.
  static void sort_rows(std::vector<StandingRow>& rows);

  void draw_menu_board(const MenuOptions& options, const BoardWords& words, const TextDriver& driver);
  void draw_confirm_board(const BoardWords& words, const TextDriver& driver);
  BoardAction click_menu_board(std::int32_t dx, std::int32_t dy, bool clicked, const BoardWords& words,
                               const TextDriver& driver);
  BoardAction click_confirm_board(std::int32_t dx, std::int32_t dy, bool clicked);
  /// The keys' moves of a board's pointer (1 the menu board, 2 the
  /// confirmation board): a step to the next or previous item, or onto the
  /// item of an id (false when the board has none).
  void step_pointer(std::int32_t board, std::int32_t step);
  bool point_at(std::int32_t board, std::int32_t id);
  /// `which` board has the pointer: 0 none, 1 the menu, 2 the confirmation.
  std::vector<DrawCommand> board_commands(std::int32_t which, std::int32_t view_width, const TextDriver& driver,
                                          std::uint32_t menu_image, std::uint32_t confirm_image);
  /// Clamped to 0 to 1.0; also the last reported value.
  void set_volume(std::int32_t volume);

  std::int32_t volume() const { return volume_; }
  std::int32_t menu_shown() const { return menu_shown_; }
  std::int32_t confirm_shown() const { return confirm_shown_; }
  void set_shown(std::int32_t menu, std::int32_t confirm) {
    menu_shown_ = menu;
    confirm_shown_ = confirm;
  }
  const IndexedSurface& menu_picture() const { return menu_picture_; }
  const IndexedSurface& confirm_picture() const { return confirm_picture_; }
  const BoardMenu& menu_items() const { return menu_items_; }
  const BoardMenu& confirm_items() const { return confirm_items_; }
  std::int32_t menu_width() const { return menu_width_; }
  std::int32_t menu_height() const { return menu_height_; }
  std::int32_t confirm_width() const { return confirm_width_; }
  std::int32_t confirm_height() const { return confirm_height_; }

 private:
  std::int32_t background_;
  std::int32_t menu_lines_;
  std::int32_t confirm_lines_;
  std::int32_t highlight_;
  IndexedSurface menu_picture_;
  IndexedSurface confirm_picture_;
  BoardMenu menu_items_;
  BoardMenu confirm_items_;
  std::int32_t volume_;
  std::int32_t reported_volume_ = 0;
  std::int32_t menu_shown_ = 0;
  std::int32_t confirm_shown_ = 0;
  std::int32_t menu_width_ = 0;
  std::int32_t menu_height_ = 0;
  std::int32_t confirm_width_ = 0;
  std::int32_t confirm_height_ = 0;
};

/// A percentage as the slider's 16.16 level, truncated toward zero.
std::int32_t percent_to_level(std::int32_t percent);

/// A board's frame on a picture c wide around an inner height a: two pixels
/// thick with cut corners, a + 2 high.
void draw_board_frame(IndexedSurface& picture, std::int32_t c, std::int32_t a, std::int32_t colour);

}  // namespace pvr::renderer::match_view
