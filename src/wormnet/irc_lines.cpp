/// @file irc_lines.cpp Line cutting, parsing and the lines sent to the IRC server.
#include "wormnet/irc_lines.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace pvr::wormnet {

namespace {

// A plain range test, so the result doesn't depend on the locale and a byte above 127 is never a
// digit.
bool is_irc_digit(char c) { return c >= '0' && c <= '9'; }

/// The value of at most nine leading decimal digits, and how many digits lead.
std::pair<std::int32_t, std::size_t> leading_number(std::string_view text) {
  // Nine digits reach at most 999999999, which fits in 32 signed bits. Further digits are counted
  // but leave the value alone: for "1234567890 x" the value is 123456789 and the count 10, so a
  // caller can still step over the whole number.
  std::int32_t value = 0;
  std::size_t digits = 0;
  while (digits < text.size() && is_irc_digit(text[digits])) {
    if (digits < 9) value = value * 10 + (text[digits] - '0');
    ++digits;
  }
  return {value, digits};
}

std::string_view skip_spaces(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  // A text of nothing but spaces gives an empty view, which is what ends the parser's loop over
  // the parameters.
  return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

/// The text less every byte that could end or split a line.
std::string line_safe(std::string_view text) {
  std::string safe;
  safe.reserve(text.size());
  for (const char c : text) {
    if (c != '\r' && c != '\n' && c != '\0') safe.push_back(c);
  }
  return safe;
}

}  // namespace

std::string_view edition_suffix(Edition edition) {
  switch (edition) {
    case Edition::cd: return " (CD)";
    case Edition::steam: return " (Steam)";
    case Edition::none: return "";
  }
  // Reached only by a value cast into Edition from outside its three enumerators.
  throw std::out_of_range("no such edition");
}

std::optional<std::int32_t> IrcMessage::numeric() const {
  // The length is tested first, so the three index reads below are in range. "322" gives 322,
  // while "32", "0322" and "PING" give none.
  if (command.size() != 3 || !std::all_of(command.begin(), command.end(), is_irc_digit)) return std::nullopt;
  return (command[0] - '0') * 100 + (command[1] - '0') * 10 + (command[2] - '0');
}

void IrcLineBuffer::append(std::string_view bytes) {
  // Taken lines are erased here in one go rather than one by one as they are cut. scan_ counts
  // from head_, not from the start of the string, so it stays right after the erase.
  if (head_ > 0) {
    pending_.erase(0, head_);
    head_ = 0;
  }
  pending_.append(bytes);
}

void IrcLineBuffer::clear() {
  pending_.clear();
  head_ = 0;
  scan_ = 0;
  discarding_ = false;
}

// Lines are cut by moving head_, and scan_ remembers how much of the unfinished line was already
// searched, so a line arriving in small pieces isn't searched from its start each time. The loop
// goes round again only to step over a dropped line.
std::optional<std::string> next_irc_line(IrcLineBuffer& buffer) {
  for (;;) {
    const std::size_t waiting = buffer.pending_.size() - buffer.head_;
    const char* start = buffer.pending_.data() + buffer.head_;
    const void* found = nullptr;
    const std::size_t unsearched = waiting - buffer.scan_;
    if (unsearched >= 16) {
      found = std::memchr(start + buffer.scan_, '\n', unsearched);
    } else {
      // Bytes that come a few at a time: a call of memchr costs more than a look.
      for (const char* at = start + buffer.scan_; at < start + waiting; ++at) {
        if (*at == '\n') {
          found = at;
          break;
        }
      }
    }
    if (found == nullptr) {
      // The taken lines before head_ go at the next append.
      if (waiting >= IrcLineBuffer::kDiscardAt) {
        buffer.pending_.clear();
        buffer.head_ = 0;
        buffer.discarding_ = true;
      }
      buffer.scan_ = buffer.pending_.size() - buffer.head_;
      return std::nullopt;
    }
    const auto length = static_cast<std::size_t>(static_cast<const char*>(found) - start);
    std::string_view line(start, length);
    buffer.head_ += length + 1;
    buffer.scan_ = 0;
    // The CR comes off before the length test, so 510 bytes with CR LF are delivered. A line ended
    // by a bare LF is accepted as well.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Either this is the tail of a line whose start was thrown away, or an overlong line that
    // arrived whole with its line feed. Both are dropped, and the line after it is read normally.
    if (buffer.discarding_ || line.size() > IrcLineBuffer::kMaxLine) {
      buffer.discarding_ = false;
      continue;
    }
    return std::string(line);
  }
}

// Takes the line from left to right, with rest always holding what is still unread. ":ann!u@host
// PRIVMSG #room :hi all" gives nick "ann", command "PRIVMSG" and the parameters "#room" and "hi
// all".
std::optional<IrcMessage> parse_irc_message(std::string_view line) {
  IrcMessage message;
  std::string_view rest = line;
  if (!rest.empty() && rest.front() == ':') {
    const std::size_t space = rest.find(' ');
    const std::string_view prefix = rest.substr(1, space == std::string_view::npos ? std::string_view::npos : space - 1);
    rest = space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
    // With neither '!' nor '@' the search gives npos and the whole prefix becomes the nick, as for
    // a server's name.
    message.nick = std::string(prefix.substr(0, prefix.find_first_of("!@")));
  }
  rest = skip_spaces(rest);
  const std::size_t end = rest.find(' ');
  message.command = std::string(rest.substr(0, end));
  rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
  // Also catches a line that is empty, all spaces, or only a prefix.
  if (message.command.empty()) return std::nullopt;
  while (!rest.empty()) {
    rest = skip_spaces(rest);
    if (rest.empty()) break;
    if (rest.front() == ':') {
      // The colon ends the splitting: what follows is kept with its spaces, and a lone ':' adds an
      // empty parameter.
      message.params.emplace_back(rest.substr(1));
      break;
    }
    const std::size_t space = rest.find(' ');
    message.params.emplace_back(rest.substr(0, space));
    rest = space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
  }
  return message;
}

std::optional<ChannelEntry> parse_list_reply(const IrcMessage& message) {
  // numeric() may be none, which also differs from 322, so a command in words is turned away here
  // too.
  if (message.numeric() != 322 || message.params.size() < 2 || message.params[1].empty()) return std::nullopt;
  ChannelEntry entry;
  entry.name = message.params[1];
  if (message.params.size() > 2) entry.users = leading_number(message.params[2]).first;
  if (message.params.size() > 3) {
    const std::string_view topic = message.params[3];
    // For the topic "01 Party" the order is 1 with two digits, the blank at index 2 is skipped and
    // the text is "Party". A topic without a leading digit is kept whole, with order 0.
    const auto [order, digits] = leading_number(topic);
    if (digits > 0) {
      // The text follows the number and one blank after it, whatever the
      // number's length: a one-digit '7 Open' keeps all of 'Open'.
      std::size_t text_at = digits;
      if (text_at < topic.size() && topic[text_at] == ' ') ++text_at;
      entry.order = order;
      entry.topic = std::string(topic.substr(text_at));
    } else {
      entry.topic = std::string(topic);
    }
  }
  return entry;
}

std::string irc_login_lines(std::string_view password, std::string_view nick, const IrcIdentity& identity) {
  // The leading ':' makes the realname one trailing parameter, so its blanks don't split it. The
  // rank is held to 11 from above only. Flag 5, rank 12, country "UK" and the steam edition give
  // ":5 11 UK 3.8.1 (Steam)".
  const std::string realname = fmt::format(":{} {} {} 3.8.1{}", identity.flag, std::min(identity.rank, 11),
                                           line_safe(identity.country), edition_suffix(identity.edition));
  return fmt::format("PASS {} \r\nNICK {} \r\nUSER Username hostname servername {} \r\n", line_safe(password),
                     line_safe(nick), realname);
}

std::string irc_nick_line(std::string_view nick) { return fmt::format("NICK {} \r\n", line_safe(nick)); }

std::string irc_pong_line(const IrcMessage& message) {
  return fmt::format("PONG {} \r\n", message.params.empty() ? std::string{} : line_safe(message.params.front()));
}

std::string irc_list_line() { return "list\r\n"; }

std::string irc_quit_line() { return "QUIT\r\n"; }

std::string clean_nick(std::string_view name) {
  static constexpr std::string_view kSpecial = "[]\\`^{}|-_";
  std::string nick;
  for (const char c : name) {
    // The limit counts kept characters, not those read, so dropped ones use up no room.
    if (nick.size() >= kMaxNick) break;
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!letter && !is_irc_digit(c) && kSpecial.find(c) == std::string_view::npos) continue;
    // Only while nothing is kept yet: "1-Bob 2" loses the '1', the '-' and the blank and becomes
    // "Bob2".
    if (nick.empty() && (is_irc_digit(c) || c == '-')) continue;
    nick.push_back(c);
  }
  return nick.empty() ? std::string("Worm") : nick;
}

std::string nick_with_digit(std::string_view nick, std::int32_t n) {
  // Cutting to 14 leaves room for the digit within kMaxNick. "Worm" with n 2 gives "Worm2"; n 0
  // gives the digit 1 and n 12 the digit 9.
  std::string result(nick.substr(0, kMaxNick - 1));
  result.push_back(static_cast<char>('0' + std::clamp(n, 1, 9)));
  return result;
}

}  // namespace pvr::wormnet
