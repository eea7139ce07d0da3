/// @file fuzz_http_reply.cpp The directory's replies and bodies: the reply
/// reader, the tag splitter, the CONNECT and GAME tag readers and the
/// completeness test never fail and keep their bounds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "wormnet/http.h"

using namespace pvr::wormnet;

// Reads one input as a whole server reply and again, from its first byte, as bare tag text, so
// tags are reached even without headers before them. What the reply yields is passed on: its
// cookies go through the jar into a new request, its ids and body into request paths. A broken
// bound calls abort(), which the fuzzer records as a crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const HttpReply reply = read_http_reply(bytes);
  if (reply.status != 1000 && (reply.status < 0 || reply.status > 999)) std::abort();
  if (reply.error && reply.error->size() > kMaxServerText) std::abort();
  if (reply.status_line.size() > kMaxServerText || reply.status_line.find('\n') != std::string::npos) std::abort();
  // The dereference relies on cut_short() being true only when a content length was read.
  if (reply.cut_short() && reply.body.size() >= *reply.content_length) std::abort();
  if (reply.body.size() > bytes.size()) std::abort();
  CookieJar jar;
  for (const Cookie& cookie : reply.cookies) add_cookie(jar, cookie);
  if (jar.size() > kMaxCookies) std::abort();
  const std::string request = http_get_text("h", 80, login_path(), Edition::steam, jar);
  // The jar can't add or end a line of the request.
  std::size_t feeds = 0;
  for (const char c : request) feeds += c == '\n' ? 1 : 0;
  // An empty jar gives four line feeds; cookies, however many, share one more line.
  if (feeds != (jar.empty() ? 4u : 5u)) std::abort();

  for (const std::string& tag : split_tags(bytes)) {
    if (tag.size() > 999 || tag.find_first_of("\r\n") != std::string::npos) std::abort();
  }
  if (const auto server = find_irc_server(bytes)) {
    if (server->host.empty() || server->port == 0) std::abort();
  }
  const auto games = read_game_list(bytes);
  if (games.size() > kMaxGamesPerRoom) std::abort();
  std::unordered_set<std::int32_t> ids;
  for (const GameEntry& game : games) {
    // Zero is tested first; insert() then gives false for an id that an earlier entry already had.
    if (game.game_id == 0 || !ids.insert(game.game_id).second) std::abort();
    if (game.name.size() > 100 || game.host.size() > 100 || game.address.size() > 49) std::abort();
    // An entry may have no port at all, but a port that is present can't be 0.
    if (const auto port = game.port(); port && *port == 0) std::abort();
    if (const auto country = game.country_code(); country && country->size() != 2) std::abort();
  }
  reply_is_complete(bytes);
  // Whatever a server sends as ids, the request paths stay one line.
  const std::string failed = failed_game_path(reply.game_id.value_or(""), reply.user_id.value_or(""));
  if (failed.find_first_of("\r\n #=", 27) != std::string::npos && failed.find_first_of("\r\n #") != std::string::npos) {
    std::abort();
  }
  // Both separators stay even when the ids are empty, and an ampersand inside an id would raise
  // the count.
  if (std::count(failed.begin(), failed.end(), '&') != 2) std::abort();
  if (game_list_path(reply.body).find_first_of("\r\n &") != std::string::npos) std::abort();
  return 0;
}

extern "C" void pvr_fuzz_seeds(std::vector<std::vector<std::uint8_t>>& seeds) {
  const auto add = [&](std::string_view text) { seeds.emplace_back(text.begin(), text.end()); };
  add("HTTP/1.0 200 OK\r\nSet-Cookie: a=5; path=/\r\nSetGameId: : 4711\r\nSetUserId: 42\r\n"
      "ServerInformation: Room is full\r\n\r\n<CONNECT 10.0.0.5:6668 IRCPASS=pw x>");
  // The body runs past its declared 60 bytes, and the second game has a port above 65535 and one
  // field fewer.
  add("HTTP/1.0 200 OK\r\nContent-Length: 60\r\n\r\n<GAMELISTSTART><GAME My\x13Game\x14 Host 10.0.0.1 0 1 1 -5 "
      "1686590293><BR><GAME B H 1.2.3.4:70000 0 1 0 -5><GAMELISTEND>");
  add("HTTP/1.0 2000\r\nRetryError: Try later\r\nFatalError: no\r\n\r\n<CONNECT :0><connect 1.2.3.4>");
}
