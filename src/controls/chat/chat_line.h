/// @file chat_line.h The match's chat line: its state, the screen it asks
/// about glyphs, widths and the clipboard, its editing and addressing, its
/// slash commands, the chat messages it sends and its part of a display
/// frame's keys. Main thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "controls/claim_list.h"
#include "controls/key_state.h"
#include "controls/key_table.h"
#include "controls/match_input/input_context.h"
#include "sim/core/input_message.h"

namespace pvr::controls {

inline constexpr std::size_t kChatTextLimit = 280;
inline constexpr std::size_t kChatPlayers = 13;
inline constexpr std::size_t kChatTargetKeys = 12;
/// A chat message's payload: three words, then the text in 284 bytes, of
/// which at most 283 are text and the rest zero.
inline constexpr std::int32_t kChatPayloadBytes = 296;
inline constexpr std::size_t kChatMessageText = 283;
/// The longest line the history keys show.
inline constexpr std::int32_t kChatMostLines = 32;
/// The claims the open line takes.
inline constexpr std::int16_t kChatWormPriority = 5;
inline constexpr std::int16_t kChatPointerPriority = 3;

/// Targets of a chat message (its third word) besides a player's index.
inline constexpr std::int32_t kChatToEverybody = -1;
inline constexpr std::int32_t kChatEmote = -2;
/// Team colour c is target kChatFirstColour + c (c = 0 to 5).
inline constexpr std::int32_t kChatFirstColour = 16;
inline constexpr std::int32_t kChatColours = 6;

struct ChatPlayer {
  std::string name;
  bool in_use = false;
};

/// The chat line's state, which the match view's chat panel also draws.
struct ChatLine {
  bool open = false;
  /// The history stays shown while the line is closed.
  bool history_open = false;
  /// Lines of history shown while open, while only the history is open, and
  /// their lower bound.
  std::int32_t open_lines = 0;
  std::int32_t history_lines = 0;
  std::int32_t min_lines = 0;
  /// The line is to open at the next frame.
  bool pending_open = true;
  /// The line opened by itself at an online round's start: it shows, but
  /// takes no typed key and holds no claim on the worm until its open key
  /// wakes it, so the round's first keys still reach the worm.
  bool idle = false;
  /// The open line's claims on the match input's worm and pointer lists.
  std::int32_t worm_claim = -1;
  std::int32_t pointer_claim = -1;
  /// The game's 8-bit characters, at most kChatTextLimit.
  std::string text;
  std::uint64_t cursor = 0;
  /// The first character shown, never above the cursor.
  std::uint64_t first_shown = 0;
  std::array<ChatPlayer, kChatPlayers> players{};
  /// Only the first min(player_count, 13) players count.
  std::uint64_t player_count = 0;
  /// Per target key: a player index, kChatFirstColour + c, or -1.
  std::array<std::int32_t, kChatTargetKeys> targets = filled<kChatTargetKeys>(-1);
  /// Whether the chat panel shows that player's messages.
  std::array<bool, kChatPlayers> shown = filled<kChatPlayers>(true);
  /// Bit c: the local player may send to team colour c.
  std::uint32_t colour_mask = 0;
  bool boing = false;
  /// Flipped by the crate finder command; only the chat line reads it.
  bool arrows = false;

 private:
  template <std::size_t N, typename T>
  static constexpr std::array<T, N> filled(T value) {
    std::array<T, N> a{};
    a.fill(value);
    return a;
  }
};

/// What the chat line asks the screen. Not owned through this interface.
class ChatHost {
 public:
  /// Whether the chat font has a glyph for the game character.
  virtual bool can_show(std::uint8_t character) = 0;
  /// The width of the text in the chat font, in pixels.
  virtual std::int32_t text_width(std::string_view text) = 0;
  /// The width the typed line has, in pixels.
  virtual std::int32_t line_width() = 0;
  virtual std::u32string clipboard_text() = 0;

 protected:
  ~ChatHost() = default;
};

/// The codes of the chat line's notices (ui::ChatNotice).
enum class ChatNoticeCode : std::uint8_t {
  unknown_command = 0,
  no_such_player = 1,  ///< with the name given
  no_text = 2,
  no_name = 3,
  colour_not_allowed = 4,
  time = 5,
  switch_state = 6,  ///< with "ON" or "OFF"
};

/// What the match tells the chat line about the frame.
struct ChatFrameFlags {
  bool replaying = false;
  /// The engine records the round; without `online`, live play of this
  /// machine alone.
  bool recording = false;
  bool online = false;
  /// The engine has an instant replay asked for.
  bool replay_requested = false;
  /// An instant replay runs in the state.
  bool replay_running = false;
  std::int32_t logic_version = 0;
  /// The match's player count.
  std::int32_t players = 0;
};

/// The replay and display keys, which run from the key step while the line
/// is closed.
class ClosedLineKeys {
 public:
  virtual void replay_and_display_keys() = 0;

 protected:
  ~ClosedLineKeys() = default;
};

/// What the chat line reads and changes besides its own state.
struct ChatContext {
  KeyState& keys;
  KeyTable& table;
  ClaimList& pointer_claims;
  ClaimList& worm_claims;
  /// Null until the match is shown: nothing is typed, pasted or kept in view.
  ChatHost* host = nullptr;
  /// This machine's player number.
  std::int32_t viewer = 0;
  bool& away;
  /// Set by a weapon pick on the panel; the chat line clears it.
  bool& weapon_chosen;
  std::vector<sim::InputMessage>& messages;
  std::vector<UiAction>& ui_actions;
  /// Null: none run.
  ClosedLineKeys* closed_keys = nullptr;
};

/// The chat line's part of a display frame, after every other step.
void chat_step(ChatContext& context, const ChatFrameFlags& flags, ChatLine& line);
/// The keys of an open line.
void chat_keys(ChatContext& context, const ChatFrameFlags& flags, ChatLine& line);

/// Moves first_shown on until the text from it to the cursor fits the line.
void keep_in_view(ChatLine& line, ChatHost* host);
/// The text cut at its first NUL and at kChatTextLimit; cursor and
/// first_shown go to 0.
void set_text(ChatLine& line, std::string_view text);
/// False when the text is full.
bool insert_char(ChatLine& line, std::uint8_t character, ChatHost* host);
/// Puts the address of a player index or team colour target in front of the
/// line, or takes it off when it is already there; any other target changes
/// nothing.
void address(ChatLine& line, std::int32_t target, ChatHost* host);
/// Runs a line that begins with "/"; true when handled (the caller clears
/// the line).
bool run_chat_command(ChatContext& context, ChatLine& line, std::string_view text);
/// Appends the chat message of the text (cut to 283 characters).
void send_chat(ChatContext& context, std::int32_t speaker, std::int32_t target, std::string_view text);

/// The game character of a typed code point: 127 for one the game lacks.
std::uint8_t chat_char_of(std::uint32_t code_point);

/// The team colours' command words and addresses, by colour.
extern const std::array<std::string_view, kChatColours> kChatColourNames;

}  // namespace pvr::controls
