/// @file chat.cpp Chat messages and commands.
#include "protocol/lobby/chat.h"

#include <algorithm>

#include <fmt/format.h>

#include "utils/ascii.h"

namespace pvr::protocol::lobby {

namespace {
// Turns typed text into chat lines and received bytes into ChatLine values. chat_line builds the
// four-part line, make_chat wraps it up to its first NUL, and read_chat splits what arrives at the
// first three colons. read_chat limits no part's length, so cut_chat has to run on a peer's line
// before it is kept.
constexpr std::size_t kRecipientLimit = kMaxChatName;

bool cut(std::string& text, std::size_t limit) {
  if (text.size() <= limit) return false;
  text.resize(limit);
  return true;
}
}  // namespace

// An unparsed line gets 500 + 38 = 538 bytes; a "SYS" line from "Bob" gets 500 + 3 + 1 = 504. The
// sender counts for at most 16 bytes, so the limit is the same before and after cut_chat shortens
// the name.
std::size_t chat_text_limit(const ChatLine& line) {
  if (!line.parsed) return kMaxChatPrefix + kMaxChatText;
  return kMaxChatText + (line.kind == "SYS" ? std::min(line.from.size(), kMaxChatName) + 1 : 0);
}

bool cut_chat(ChatLine& line) {
  const std::size_t limit = chat_text_limit(line);
  bool cut_any = cut(line.text, limit);
  if (!line.parsed) return cut_any;
  // cut stands left of || so that it still runs when an earlier part was already cut.
  cut_any = cut(line.kind, kMaxChatName) || cut_any;
  cut_any = cut(line.from, kMaxChatName) || cut_any;
  return cut(line.to, kMaxChatName) || cut_any;
}

std::string joined_chat(const ChatLine& line) {
  if (!line.parsed) return line.text;
  return fmt::format("{}:{}:{}:{}", line.kind, line.from, line.to, line.text);
}

Message make_chat(std::string_view text) {
  const auto line = utils::bytes_of(text.substr(0, text.find('\0')));
  Message message = make_sized_message(static_cast<std::uint16_t>(MessageId::chat), line.size() + 3);
  std::copy(line.begin(), line.end(), message.begin() + 2);
  return message;
}

std::expected<ChatLine, MessageError> read_chat(utils::ByteView message) {
  if (message.size() < 3) return std::unexpected(MessageError::too_short);
  const auto body = utils::text_of(message.subspan(2, message.size() - 3));
  const std::string_view line = body.substr(0, body.find('\0'));
  ChatLine chat;
  const auto first = line.find(':');
  // A missing colon is passed on as npos: searching from npos + 1 would wrap to 0 and find the
  // first colon again.
  const auto second = first == std::string_view::npos ? first : line.find(':', first + 1);
  const auto third = second == std::string_view::npos ? second : line.find(':', second + 1);
  if (third == std::string_view::npos) {
    chat.text = line;
    return chat;
  }
  chat.kind = line.substr(0, first);
  // In "GLB:Ann:ALL:a:b" the colons are at 3, 7 and 11, so this takes 3 bytes from 4, and the text
  // keeps its own colon as "a:b".
  chat.from = line.substr(first + 1, second - first - 1);
  chat.to = line.substr(second + 1, third - second - 1);
  chat.text = line.substr(third + 1);
  chat.parsed = true;
  return chat;
}

std::pair<std::string_view, std::string_view> split_command(std::string_view text) {
  const auto blank = text.find(' ');
  if (blank == std::string_view::npos) return {text, {}};
  return {text.substr(0, blank), text.substr(blank + 1)};
}

bool is_away_command(std::string_view typed) {
  if (typed.empty() || typed.front() != '/') return false;
  const auto word = split_command(typed.substr(1)).first;
  return utils::equals_ignoring_ascii_case(word, "afk") || utils::equals_ignoring_ascii_case(word, "away");
}

std::optional<std::string> chat_line(std::string_view typed, std::string_view own_name) {
  if (typed.empty()) return std::nullopt;
  if (typed.front() != '/') return fmt::format("GLB:{}:ALL:{}", own_name, typed);
  const auto [word, rest] = split_command(typed.substr(1));
  if (utils::equals_ignoring_ascii_case(word, "me")) {
    if (rest.empty()) return std::nullopt;
    return fmt::format("SYS:{}:ALL:{} {}", own_name, own_name, rest);
  }
  if (utils::equals_ignoring_ascii_case(word, "msg")) {
    const auto blank = rest.find(' ');
    if (blank == std::string_view::npos || blank + 1 == rest.size()) return std::nullopt;
    return fmt::format("PRV:{}:{}:{}", own_name, rest.substr(0, std::min(blank, kRecipientLimit)), rest.substr(blank + 1));
  }
  // Any other slash word gives no line, "/afk" and "/away" included; is_away_command recognises
  // those two.
  return std::nullopt;
}

}  // namespace pvr::protocol::lobby
