/// @file http.h WormNET's directory: the request texts under
/// "/wormageddonweb/", the escaping of query values, the cookie jar, the
/// reader of replies with their WormNET header lines, and the readers of the
/// CONNECT and GAME tags of reply bodies. Texts are byte strings passed
/// through unchanged; nothing here touches a socket.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wormnet/irc_lines.h"

namespace pvr::wormnet {

/// One request to make.
struct HttpRequest {
  std::string host;
  std::uint16_t port = 0;
  /// The whole request, from http_get_text.
  std::string text;
  friend bool operator==(const HttpRequest&, const HttpRequest&) = default;
};

struct Cookie {
  std::string name;
  std::string value;
  friend bool operator==(const Cookie&, const Cookie&) = default;
};

/// The cookies a client or announcer was given, in the order their names
/// first arrived; a name occurs once. Bounded: see add_cookie.
using CookieJar = std::vector<Cookie>;
inline constexpr std::size_t kMaxCookies = 32;
/// The most bytes of a cookie's name and value together.
inline constexpr std::size_t kMaxCookieBytes = 256;

/// A parsed reply.
struct HttpReply {
  /// 1000 when the reply has no readable status line.
  std::int32_t status = 1000;
  /// The first line as it came (without its line end), at most
  /// kMaxServerText bytes: for the log.
  std::string status_line;
  /// One per readable Set-Cookie line, in order.
  std::vector<Cookie> cookies;
  /// The last FatalError, RetryError or Error line's text.
  std::optional<std::string> error;
  std::optional<std::string> server_information;
  std::optional<std::string> game_id;
  std::optional<std::string> user_id;
  /// Everything after the first empty line.
  std::string body;
  /// The last Content-Length line's number, when it reads as one.
  std::optional<std::uint64_t> content_length;

  /// Status 200 to 299 and no error line.
  bool accepted() const { return status >= 200 && status <= 299 && !error; }
  /// A status line that reads, with a status outside 200 to 299: the server
  /// refused the request itself (a web server in front of the service
  /// answering 400 or 500, say).
  bool refused_by_status() const { return status != 1000 && (status < 200 || status > 299); }
  /// The body holds fewer bytes than the reply declared: the connection
  /// ended before the reply did.
  bool cut_short() const { return content_length && body.size() < *content_length; }
};

/// The most bytes of a server's error or information text kept, for the pages.
inline constexpr std::size_t kMaxServerText = 200;

/// What a hosted game is listed with.
struct GameListing {
  std::string name;
  /// Dotted IPv4; empty to let the announcer fill it in.
  std::string host_address;
  /// Written after the address unless it is 17011.
  std::int32_t port = 17011;
  std::string nick;
  bool password = false;
  /// The room's channel name, with or without its leading '#'.
  std::string channel;
  std::int32_t location = -1;
  /// Two letters, the first in the low byte; 0 for none.
  std::uint16_t country = 0;
};

/// The five texts of a Close request.
struct GameClose {
  std::string game_id;
  std::string name;
  std::string host_id;
  std::string guest_id;
  std::string game_type = "0";
};

/// The IRC server a login reply names.
struct IrcServer {
  std::string host;
  std::uint16_t port = 6667;
  std::string password;
  friend bool operator==(const IrcServer&, const IrcServer&) = default;
};

/// The port a game listens on when its address names none.
inline constexpr std::uint16_t kDefaultGamePort = 17011;

/// One game of a room's list, from a GAME tag.
struct GameEntry {
  /// At most 100 bytes.
  std::string name;
  /// The host's nick, at most 100 bytes.
  std::string host;
  /// At most 49 bytes: dotted IPv4, optionally ':' and a port.
  std::string address;
  std::int32_t flag = 0;
  /// Shown to join only when 1.
  std::int32_t listed = 0;
  /// Non-zero when the game asks for a password.
  std::int32_t password = 0;
  /// Never 0 in a kept entry.
  std::int32_t game_id = 0;
  /// Carries the host's country code.
  std::int32_t type = 0;

  /// The address up to its first ':'.
  std::string_view host_address() const;
  /// 17011 without a port or for a port that reads as 0; none for a port
  /// outside 1 to 65,535, which would wrap to another one.
  std::optional<std::uint16_t> port() const;
  /// Two letters when the type's top 16 bits are 0x6487 and both low bytes
  /// are non-zero, the lowest byte first.
  std::optional<std::string> country_code() const;
  friend bool operator==(const GameEntry&, const GameEntry&) = default;
};

/// Games kept of one room's list; the client keeps at most
/// kMaxGamesInAll over every room.
inline constexpr std::size_t kMaxGamesPerRoom = 1000;
inline constexpr std::size_t kMaxGamesInAll = 5000;

/// The whole GET request: request line with the full address, the user
/// agent, "Pragma: No-Cache", the cookies when there are any, an empty line.
std::string http_get_text(std::string_view host, std::uint16_t port, std::string_view path, Edition edition,
                          const CookieJar& cookies);
/// The game name's escaping: the text up to its first NUL, with control
/// bytes, space, '#' and '+' as %XX, six characters as %10 to %15, and a '%'
/// before two hex digits as %25.
std::string url_escape(std::string_view text);
/// Every byte outside the unreserved characters (letters, digits, "-._~")
/// and those `kept` as %XX: for the names and ids that come from servers,
/// and the host address of a listing (':' kept).
std::string percent_encode(std::string_view text, std::string_view kept = {});

std::string login_path();
/// The channel less one leading '#', percent-encoded.
std::string game_list_path(std::string_view channel);
std::string create_game_path(const GameListing& listing);
std::string close_game_path(const GameClose& close);
std::string failed_game_path(std::string_view game_id, std::string_view user_id);
/// 1 to 49 give 0 to 48, 50 gives 49, a negative number 49, the rest -1.
std::int32_t location_number(std::int32_t flag);

/// Replaces the value of a cookie of the same name, else appends it. A
/// cookie with a control byte, or longer than kMaxCookieBytes, is not taken,
/// nor a new name once the jar holds kMaxCookies.
void add_cookie(CookieJar& jar, const Cookie& cookie);

std::optional<std::int32_t> read_status_line(std::string_view line);
HttpReply read_http_reply(std::string_view bytes);
/// The text up to its first NUL; empty when that is 40 bytes or longer.
std::string short_id(std::string_view text);
/// False for "", "0.0.0.0" and "127.0.0.1".
bool is_usable_address(std::string_view text);

/// The texts between '<' and the next '>', CR and LF skipped, each cut to
/// 999 bytes; the body ends at its first NUL.
std::vector<std::string> split_tags(std::string_view body);
/// The first CONNECT tag's server, when that tag reads.
std::optional<IrcServer> find_irc_server(std::string_view body);
std::optional<IrcServer> read_connect_tag(std::string_view text);
/// The GAME tags' entries, the first of each game id, at most kMaxGamesPerRoom.
std::vector<GameEntry> read_game_list(std::string_view body);
std::optional<GameEntry> read_game_tag(std::string_view text);
/// Leading white space, a sign, digits held to the i32 range; 0 without digits.
std::int32_t read_port_number(std::string_view text);
/// Headers ended by CR LF CR LF with a Content-Length line (not the first)
/// and at least that many body bytes.
bool reply_is_complete(std::string_view bytes);

}  // namespace pvr::wormnet
