/// @file http.cpp WormNET's request texts, reply reader and tag readers.
#include "wormnet/http.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <unordered_set>

namespace pvr::wormnet {

namespace {

// Builds the request texts sent to WormNET and reads the bytes that come back, with no socket and
// no state kept between calls. On the way out, the path builders put together a query using two
// different escapings, and http_get_text wraps that path with headers and the cookies of a jar. On
// the way back, reply_is_complete tells from the bytes so far whether the declared body has
// arrived, read_http_reply splits status, headers and body, and the CONNECT and GAME readers walk
// that body through for_each_tag. Most helpers pass views into the caller's text, so that text
// must outlive them until a result is copied.
constexpr std::string_view kHex = "0123456789ABCDEF";

/// The six characters that travel as control bytes 16 to 21 in game names.
constexpr std::string_view kCodedCharacters = "\"&'<>\\";

// Works on ASCII letters alone and ignores the locale, so bytes of 128 and up compare as they are.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_hex(char c) { return is_digit(c) || (lower(c) >= 'a' && lower(c) <= 'f'); }

/// Whether the text begins with the key, letters compared without regard to case.
bool starts_with_key(std::string_view text, std::string_view key) {
  if (text.size() < key.size()) return false;
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (lower(text[i]) != lower(key[i])) return false;
  }
  return true;
}

/// The first place of a lower-case needle in the text read in lower case.
std::size_t find_lower(std::string_view text, std::string_view needle, std::size_t from = 0) {
  // An empty needle must be refused here because needle[0] is read below.
  if (needle.empty() || text.size() < needle.size()) return std::string_view::npos;
  // The bound is checked by adding to the offset, which keeps text[at + i] in range for the whole
  // needle.
  for (std::size_t at = from; at + needle.size() <= text.size(); ++at) {
    if (lower(text[at]) != needle[0]) continue;
    std::size_t i = 1;
    while (i < needle.size() && lower(text[at + i]) == needle[i]) ++i;
    if (i == needle.size()) return at;
  }
  return std::string_view::npos;
}

// Without a NUL, find gives npos and substr keeps the whole text.
std::string_view up_to_nul(std::string_view text) { return text.substr(0, text.find('\0')); }

std::string_view trim_leading_spaces(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

// The byte is unsigned so that the shift gives an index of 0 to 15: '#' is 0x23 and becomes "%23".
void append_hex(std::string& out, unsigned char byte) {
  out.push_back('%');
  out.push_back(kHex[byte >> 4]);
  out.push_back(kHex[byte & 15]);
}

std::string_view less_hash(std::string_view channel) {
  if (!channel.empty() && channel.front() == '#') channel.remove_prefix(1);
  return channel;
}

// Callers have already cut the key with its colon; one more colon is tolerated, so " : 12" gives
// "12".
std::string_view header_value(std::string_view text) {
  text = trim_leading_spaces(text);
  if (!text.empty() && text.front() == ':') text = trim_leading_spaces(text.substr(1));
  return text;
}

std::optional<Cookie> read_cookie(std::string_view text) {
  text = trim_leading_spaces(text);
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const std::string_view value = text.substr(equals + 1);
  // The value ends at the first ';', which drops attributes: "a=b; path=/" gives the name "a" and
  // the value "b". A later '=' stays in the value.
  return Cookie{std::string(text.substr(0, equals)), std::string(value.substr(0, value.find(';')))};
}

std::string server_text(std::string_view text) { return std::string(text.substr(0, kMaxServerText)); }

/// Leading spaces, then decimal digits as an unsigned 64-bit number; none
/// without a digit or when it overflows.
std::optional<std::uint64_t> read_length(std::string_view text) {
  text = trim_leading_spaces(text);
  if (text.empty() || !is_digit(text.front())) return std::nullopt;
  std::uint64_t length = 0;
  for (std::size_t at = 0; at < text.size() && is_digit(text[at]); ++at) {
    const auto digit = static_cast<std::uint64_t>(text[at] - '0');
    // Tested before multiplying, since unsigned overflow would wrap unnoticed. With
    // 1844674407370955161 read so far, a next digit of 5 gives exactly the 64-bit maximum and
    // passes, while 6 is refused.
    if (length > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    length = length * 10 + digit;
  }
  return length;
}

// Cookies add up over the lines, while each of the other fields is overwritten by a later line of
// its kind. Lines with no known key are ignored.
void read_header_line(std::string_view line, HttpReply& reply) {
  if (starts_with_key(line, "Set-Cookie:")) {
    if (auto cookie = read_cookie(header_value(line.substr(11)))) reply.cookies.push_back(std::move(*cookie));
    return;
  }
  // The three keys share one field. Keys are matched from the line's start, so "Error:" can't
  // match inside "FatalError:" and their order doesn't matter.
  for (const std::string_view key : {"FatalError:", "RetryError:", "Error:"}) {
    if (starts_with_key(line, key)) {
      reply.error = server_text(header_value(line.substr(key.size())));
      return;
    }
  }
  if (starts_with_key(line, "ServerInformation:")) {
    reply.server_information = server_text(header_value(line.substr(18)));
  } else if (starts_with_key(line, "SetGameId:")) {
    reply.game_id = std::string(header_value(line.substr(10)));
  } else if (starts_with_key(line, "SetUserId:")) {
    reply.user_id = std::string(header_value(line.substr(10)));
  }
}

/// Calls `tag` with the text of each tag in turn; stops when it gives false.
template <typename Tag>
void for_each_tag(std::string_view body, Tag tag) {
  // The view given to the callback points into a buffer reused for the next tag, so a callback
  // must copy what it wants to keep.
  body = up_to_nul(body);
  static constexpr std::size_t kMaxTag = 999;
  std::string current;
  bool inside = false;
  for (const char c : body) {
    if (c == '<') {
      // A '<' inside a tag starts over: "<GA<GAME x>" gives "GAME x". A tag still open when the
      // body ends is never handed on.
      current.clear();
      inside = true;
    } else if (c == '>') {
      if (inside && !tag(std::string_view(current))) return;
      inside = false;
    } else if (c == '\r' || c == '\n') {
      // Skipping line ends joins a tag broken over two lines without putting a blank between the
      // parts.
      continue;
    } else if (inside && current.size() < kMaxTag) {
      current.push_back(c);
    }
  }
}

/// The tag's text after its keyword and one space, when it begins with the keyword.
std::optional<std::string_view> tag_after(std::string_view tag, std::string_view keyword) {
  // The keyword needn't end at a blank: "GAMEX 1" gives "X 1" for GAME, so the reader behind this
  // has to refuse text that doesn't fit.
  if (!starts_with_key(tag, keyword)) return std::nullopt;
  tag.remove_prefix(keyword.size());
  if (!tag.empty() && tag.front() == ' ') tag.remove_prefix(1);
  return tag;
}

/// An optional '-' and decimal digits in the i32 range, nothing else.
std::optional<std::int32_t> read_i32(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) {
    if (!is_digit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
    // Allows 2147483648 itself because a minus sign may turn it into the smallest i32. Stopping
    // here also keeps a long run of digits from overflowing the 64-bit value.
    if (value > std::int64_t{1} << 31) return std::nullopt;
  }
  if (negative) value = -value;
  // Refuses 2147483648 without a minus sign, which the loop let through.
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

std::string decode_game_name(std::string_view field) {
  std::string name(field.substr(0, 100));
  for (char& c : name) {
    const auto byte = static_cast<unsigned char>(c);
    // Undoes the coding of url_escape: byte 18 gives index 2, the apostrophe. Each byte becomes
    // one byte, so the length stays within the cut above.
    if (byte >= 16 && byte <= 21) c = kCodedCharacters[byte - 16];
  }
  return name;
}

}  // namespace

// The view points into this entry's address and is valid only while the entry lives and its
// address is unchanged.
std::string_view GameEntry::host_address() const {
  const std::string_view text = address;
  return text.substr(0, text.find(':'));
}

std::optional<std::uint16_t> GameEntry::port() const {
  const std::size_t colon = address.find(':');
  if (colon == std::string::npos) return kDefaultGamePort;
  const std::int32_t value = read_port_number(std::string_view(address).substr(colon + 1));
  // An address ending in ':' or with no digits after it also reads as 0, and so gets the default
  // port.
  if (value == 0) return kDefaultGamePort;
  if (value < 1 || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

std::optional<std::string> GameEntry::country_code() const {
  // Unsigned, so that shifting a negative type down doesn't bring in sign bits and spoil the
  // comparison of the top half.
  const auto bits = static_cast<std::uint32_t>(type);
  const auto first = static_cast<char>(bits & 0xFF);
  const auto second = static_cast<char>((bits >> 8) & 0xFF);
  // A type of 0x64875355 passes: its lowest byte 0x55 is 'U' and the next, 0x53, is 'S', giving
  // "US".
  if ((bits >> 16) != 0x6487 || first == 0 || second == 0) return std::nullopt;
  return std::string{first, second};
}

std::string http_get_text(std::string_view host, std::uint16_t port, std::string_view path, Edition edition,
                          const CookieJar& cookies) {
  // The path goes in unchanged, so a blank or line end in it must have been escaped before;
  // otherwise it would break the request line.
  std::string text = fmt::format("GET Http://{}:{}/wormageddonweb/{} HTTP/1.0\r\n", host, port, path);
  text += fmt::format("User-Agent: Z17Udezud/3.8.1{}\r\n", edition_suffix(edition));
  text += "Pragma: No-Cache\r\n";
  if (!cookies.empty()) {
    text += "Cookie: ";
    for (std::size_t i = 0; i < cookies.size(); ++i) {
      if (i > 0) text += "; ";
      text += cookies[i].name;
      text += '=';
      text += cookies[i].value;
    }
    text += "\r\n";
  }
  text += "\r\n";
  return text;
}

std::string url_escape(std::string_view text) {
  text = up_to_nul(text);
  std::string out;
  // No byte grows to more than three, so the text never has to be reallocated.
  out.reserve(text.size() * 3);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 32 || c == '#' || c == '+') {
      append_hex(out, byte);
    } else if (const std::size_t coded = kCodedCharacters.find(c); coded != std::string_view::npos) {
      // Takes the character's place in the list plus 16: '&' has place 1 and becomes "%11". This
      // matters for '<' and '>', which for_each_tag would take as the bounds of a tag.
      append_hex(out, static_cast<unsigned char>(16 + coded));
    } else if (c == '%' && i + 2 < text.size() && is_hex(text[i + 1]) && is_hex(text[i + 2])) {
      out += "%25";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string percent_encode(std::string_view text, std::string_view kept) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // The letter and digit tests are ASCII only, so bytes of 128 and up are encoded. So is '%',
    // which means that encoding a text twice changes it again.
    const bool unreserved = is_digit(c) || (lower(c) >= 'a' && lower(c) <= 'z') || c == '-' || c == '.' || c == '_' ||
                            c == '~' || kept.find(c) != std::string_view::npos;
    if (unreserved) {
      out.push_back(c);
    } else {
      append_hex(out, static_cast<unsigned char>(c));
    }
  }
  return out;
}

std::string login_path() { return "Login.asp?UserName=&Password=&IPAddress="; }

std::string game_list_path(std::string_view channel) {
  return fmt::format("GameList.asp?Channel={}", percent_encode(less_hash(channel)));
}

std::string create_game_path(const GameListing& listing) {
  std::string path = fmt::format("Game.asp?Cmd=Create&Name={}", url_escape(listing.name));
  // The address comes from the settings or a proxy's host name: a blank or
  // a line end in it must not reach the request line. A dotted address and
  // a host and port pass unchanged.
  const std::string address = percent_encode(listing.host_address, ":");
  // The default port is left out; GameEntry::port supplies the same number when an address has
  // none.
  if (listing.port == kDefaultGamePort) {
    path += fmt::format("&HostIP={}", address);
  } else {
    path += fmt::format("&HostIP={}:{}", address, listing.port);
  }
  path += fmt::format("&Nick={}", listing.nick);
  // Tells only that a password is asked for; the listing holds no password text.
  if (listing.password) path += "&Pwd=1";
  // The country fills the low 16 bits that GameEntry::country_code reads: for "US" it is 0x5355
  // and the type is written in decimal as 1686590293. A country of 0 leaves both bytes zero, which
  // reads back as no code.
  path += fmt::format("&Chan={}&Loc={}&Type={}", percent_encode(less_hash(listing.channel)), listing.location,
                      0x64870000u + listing.country);
  return path;
}

// The ids are encoded because an '&' in one would start another parameter; the name is escaped as
// in create_game_path.
std::string close_game_path(const GameClose& close) {
  return fmt::format("Game.asp?Cmd=Close&GameID={}&Name={}&HostID={}&GuestID={}&GameType={}",
                     percent_encode(close.game_id), url_escape(close.name), percent_encode(close.host_id),
                     percent_encode(close.guest_id), percent_encode(close.game_type));
}

std::string failed_game_path(std::string_view game_id, std::string_view user_id) {
  return fmt::format("Game.asp?Cmd=Failed&GameID={}&UserID={}", percent_encode(game_id), percent_encode(user_id));
}

std::int32_t location_number(std::int32_t flag) {
  if (flag < 0) return 49;
  if (flag >= 1 && flag <= 49) return flag - 1;
  if (flag == 50) return 49;
  return -1;
}

void add_cookie(CookieJar& jar, const Cookie& cookie) {
  if (cookie.name.size() + cookie.value.size() > kMaxCookieBytes) return;
  // A control byte in a cookie would end or split the Cookie line of every
  // later request.
  const auto control = [](const std::string& text) {
    // The cast is needed where char is signed, as bytes of 128 and up would otherwise be negative
    // and count as control bytes.
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 32 || c == 127; });
  };
  if (control(cookie.name) || control(cookie.value)) return;
  // Looked up before the jar's limit is tested, so a known cookie still gets its new value in a
  // full jar and keeps its place.
  for (Cookie& held : jar) {
    if (held.name == cookie.name) {
      held.value = cookie.value;
      return;
    }
  }
  if (jar.size() < kMaxCookies) jar.push_back(cookie);
}

std::optional<std::int32_t> read_status_line(std::string_view line) {
  if (!starts_with_key(line, "HTTP/")) return std::nullopt;
  const std::size_t space = line.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  const std::string_view rest = trim_leading_spaces(line.substr(space + 1));
  // Exactly three digits, then a blank or the line's end.
  if (rest.size() < 3 || !is_digit(rest[0]) || !is_digit(rest[1]) || !is_digit(rest[2])) return std::nullopt;
  if (rest.size() > 3 && rest[3] != ' ') return std::nullopt;
  // Three digits give at most 999, so the 1000 that marks an unreadable status line can't come
  // from a real one.
  return (rest[0] - '0') * 100 + (rest[1] - '0') * 10 + (rest[2] - '0');
}

HttpReply read_http_reply(std::string_view bytes) {
  HttpReply reply;
  bool status_read = false;
  std::size_t at = 0;
  while (at < bytes.size()) {
    // The last line counts whether or not a line feed ends it.
    const std::size_t feed = std::min(bytes.find('\n', at), bytes.size());
    std::string_view line = bytes.substr(at, feed - at);
    // When no line feed was found this is one past the end, which also ends the loop.
    at = feed + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) {
      // The test is needed for bytes that end in a lone CR: the line is then empty, but the
      // position is past the end, where substr would throw.
      if (at <= bytes.size()) reply.body = std::string(bytes.substr(at));
      break;
    }
    if (!status_read) {
      // Set even when the line doesn't read, so the first line is never taken for a header.
      status_read = true;
      reply.status = read_status_line(line).value_or(1000);
      reply.status_line = server_text(line);
    } else if (starts_with_key(line, "Content-Length:")) {
      reply.content_length = read_length(header_value(line.substr(15)));
    } else {
      read_header_line(line, reply);
    }
  }
  return reply;
}

std::string short_id(std::string_view text) {
  text = up_to_nul(text);
  // An id that is too long is dropped rather than cut, since a cut one would be a different id.
  return text.size() >= 40 ? std::string{} : std::string(text);
}

bool is_usable_address(std::string_view text) { return !text.empty() && text != "0.0.0.0" && text != "127.0.0.1"; }

std::vector<std::string> split_tags(std::string_view body) {
  std::vector<std::string> tags;
  for_each_tag(body, [&](std::string_view tag) {
    tags.emplace_back(tag);
    return true;
  });
  return tags;
}

std::optional<IrcServer> find_irc_server(std::string_view body) {
  std::optional<IrcServer> server;
  for_each_tag(body, [&](std::string_view tag) {
    const auto text = tag_after(tag, "CONNECT");
    if (!text) return true;
    server = read_connect_tag(*text);
    // Ends the walk even when the tag didn't read, so a later CONNECT tag isn't tried.
    return false;
  });
  return server;
}

std::optional<IrcServer> read_connect_tag(std::string_view text) {
  IrcServer server{std::string{}, 6667, std::string(kDefaultIrcPassword)};
  // The password runs to the end of the tag, blanks included. It is cut off before the search for
  // ':' so that a colon in it isn't taken for the port's: "host:6668 IRCPASS=a:b" gives port 6668
  // and password "a:b".
  if (const std::size_t pass = text.find("IRCPASS="); pass != std::string_view::npos) {
    server.password = std::string(text.substr(pass + 8));
    text = text.substr(0, pass);
  }
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (const std::size_t colon = text.find(':'); colon != std::string_view::npos) {
    const std::string_view digits = text.substr(colon + 1);
    // Five digits at most keep the sum at 99999 or less, so it can't overflow before the range is
    // checked.
    if (digits.empty() || digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), is_digit)) return std::nullopt;
    std::int32_t port = 0;
    for (const char c : digits) port = port * 10 + (c - '0');
    if (port < 1 || port > 65535) return std::nullopt;
    server.port = static_cast<std::uint16_t>(port);
    text = text.substr(0, colon);
  }
  if (text.empty()) return std::nullopt;
  server.host = std::string(text);
  return server;
}

std::vector<GameEntry> read_game_list(std::string_view body) {
  std::vector<GameEntry> games;
  std::unordered_set<std::int32_t> ids;
  for_each_tag(body, [&](std::string_view tag) {
    const auto text = tag_after(tag, "GAME");
    if (!text) return true;
    auto entry = read_game_tag(*text);
    // The id is recorded only for an entry that reads, so a broken tag doesn't block a later good
    // one with the same id.
    if (entry && ids.insert(entry->game_id).second) games.push_back(std::move(*entry));
    return games.size() < kMaxGamesPerRoom;
  });
  return games;
}

std::optional<GameEntry> read_game_tag(std::string_view text) {
  GameEntry entry;
  std::size_t field = 0;
  // Fields are parted by one or more blanks and known only by their order, so none of the first
  // seven can be left empty. Text after the eighth is ignored.
  while (field < 8) {
    text = trim_leading_spaces(text);
    if (text.empty()) break;
    const std::size_t space = text.find(' ');
    const std::string_view value = text.substr(0, space);
    text = space == std::string_view::npos ? std::string_view{} : text.substr(space + 1);
    switch (field) {
      case 0: entry.name = decode_game_name(value); break;
      case 1: entry.host = std::string(value.substr(0, 100)); break;
      // An address that is too long is emptied, not cut, as a cut one could name another host; the
      // entry itself is kept.
      case 2: entry.address = value.size() <= 49 ? std::string(value) : std::string{}; break;
      // An unreadable type becomes 0 and costs only the country code, whereas an unreadable number
      // in fields 3 to 6 drops the whole entry.
      case 7: entry.type = read_i32(value).value_or(0); break;
      default: {
        const auto number = read_i32(value);
        if (!number) return std::nullopt;
        (field == 3 ? entry.flag : field == 4 ? entry.listed : field == 5 ? entry.password : entry.game_id) = *number;
      }
    }
    ++field;
  }
  // Seven fields are enough: without the eighth, the type keeps its default of 0.
  if (field < 7 || entry.game_id == 0) return std::nullopt;
  return entry;
}

std::int32_t read_port_number(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
  bool negative = false;
  // Either sign is stepped over, but only '-' makes the number negative.
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
  std::int64_t value = 0;
  while (at < text.size() && is_digit(text[at])) {
    // Held to 2147483648 at each digit, so however many follow, the next product fits in 64 bits.
    // That limit, not one less, lets a negative number reach the smallest i32.
    value = std::min<std::int64_t>(value * 10 + (text[at++] - '0'), std::int64_t{1} << 31);
  }
  if (negative) return static_cast<std::int32_t>(-value);
  return static_cast<std::int32_t>(std::min<std::int64_t>(value, std::numeric_limits<std::int32_t>::max()));
}

bool reply_is_complete(std::string_view bytes) {
  const std::size_t header_end = bytes.find("\r\n\r\n");
  if (header_end == std::string_view::npos) return false;
  const std::string_view headers = bytes.substr(0, header_end);
  static constexpr std::string_view kKey = "\ncontent-length:";
  // The key begins with a line feed, so it matches only at the start of a line, and never on the
  // status line.
  const std::size_t key = find_lower(headers, kKey);
  // Without a declared length the answer stays false however much has come, so a caller needs
  // another sign of the end, such as the connection closing.
  if (key == std::string_view::npos) return false;
  const auto length = read_length(bytes.substr(key + kKey.size()));
  // The 4 is the blank line's CR LF CR LF, found above, so the subtraction can't go below zero.
  // With 100 bytes and the headers ending at 60, 36 body bytes are there.
  return length && bytes.size() - (header_end + 4) >= *length;
}

}  // namespace pvr::wormnet
