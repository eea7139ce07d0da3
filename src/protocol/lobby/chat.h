/// @file chat.h Lobby chat lines: the chat message, the reading of a
/// received line, and the line to send for what the player typed.
///
/// The chat message: u16 0, the line (no NUL inside), a NUL. A line is four
/// parts joined by ':' (kind, sender, recipient, text); the text may hold
/// ':' itself. This program writes "GLB:{from}:ALL:{text}",
/// "SYS:{from}:ALL:{from} {action}" and "PRV:{from}:{to}:{text}".
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "protocol/lobby/message.h"

namespace pvr::protocol::lobby {

/// The most bytes of a chat line's text after its prefix: a typed lobby line
/// is cut to this. A "SYS" line's text may carry its sender's name and a
/// blank on top; a line that doesn't read as four parts may carry
/// kMaxChatPrefix on top.
inline constexpr std::size_t kMaxChatText = 500;
inline constexpr std::size_t kMaxChatName = 16;
inline constexpr std::size_t kMaxChatPrefix = 3 + 1 + kMaxChatName + 1 + kMaxChatName + 1;

struct ChatLine {
  std::string kind;
  std::string from;
  std::string to;
  std::string text;
  /// False for a line with fewer than three ':': only text is set, to the
  /// whole line.
  bool parsed = false;
  friend bool operator==(const ChatLine&, const ChatLine&) = default;
};

/// Cuts a line received from a peer to what the lobby's own lines hold: the
/// kind, the sender and the recipient to kMaxChatName bytes, the text as
/// kMaxChatText says. True when something was cut.
bool cut_chat(ChatLine& line);
/// The most bytes of the line's text that cut_chat keeps.
std::size_t chat_text_limit(const ChatLine& line);
/// The line's four parts joined by ':' again (the text alone when unparsed).
std::string joined_chat(const ChatLine& line);
/// The chat message of a text (up to its first NUL).
Message make_chat(std::string_view text);
/// too_short below 3 bytes; every longer message reads. The message's last
/// byte is never part of the line.
std::expected<ChatLine, MessageError> read_chat(utils::ByteView message);
/// The line to send for a typed line and the player's own name: plain text
/// to everyone, "/me" actions and "/msg" private lines (recipient cut to 16
/// characters); none for an empty line, an unknown command or one missing
/// its parts.
std::optional<std::string> chat_line(std::string_view typed, std::string_view own_name);
/// '/' then "afk" or "away" in any letter case as the first word.
bool is_away_command(std::string_view typed);
/// The text up to its first blank, and the text after that blank.
std::pair<std::string_view, std::string_view> split_command(std::string_view text);

}  // namespace pvr::protocol::lobby
