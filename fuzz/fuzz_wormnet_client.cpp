/// @file fuzz_wormnet_client.cpp A script of events into a WormNET client:
/// replies, IRC bytes, connects, closes and steps of "now". The requests it
/// queues stay well formed and its rooms bounded.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "utils/bytes.h"
#include "wormnet/wormnet_client.h"

using namespace pvr::wormnet;

namespace {

// Runs a WormNET client on a scripted clock and network, and aborts when it breaks a promise. Each
// event is an event byte, a count byte and a payload. After each one the client ticks,
// check_actions() takes and inspects what it queued, and the rooms, games and error text are held
// against their limits. Nothing is sent, so replies can come with no request before them.
void check_actions(WormnetClient& client) {
  for (const WormnetAction& action : client.take_actions()) {
    if (const auto* request = std::get_if<HttpRequest>(&action)) {
      const std::string& text = request->text;
      if (!text.starts_with("GET Http://h:80/wormageddonweb/") || !text.ends_with("\r\n\r\n")) std::abort();
      const std::size_t line_end = text.find("\r\n");
      // The search from 4 skips the blank after "GET", so the next blank must also be the last:
      // "GET a b" passes, "GET a b c" fails.
      const std::string_view line(text.data(), line_end);
      // One request line: no byte of a server's text can end it, add a blank or a query value.
      if (line.find_first_of(" ", 4) != line.rfind(' ') || line.find('\r') != std::string_view::npos) std::abort();
      // Counts the closing empty line too: four means a request line, two headers and that line;
      // five, one header more.
      std::size_t feeds = 0;
      for (const char c : text) feeds += c == '\n' ? 1 : 0;
      if (feeds < 4 || feeds > 5) std::abort();
    } else if (const auto* line = std::get_if<IrcLine>(&action)) {
      const std::string& text = line->text;
      if (text.size() < 2 || !text.ends_with("\r\n")) std::abort();
      // CR and LF may stand only as a pair, since that pair ends an IRC line.
      for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) std::abort();
        if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) std::abort();
      }
    } else if (const auto* connect = std::get_if<IrcConnect>(&action)) {
      if (connect->host.empty() || connect->port == 0) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  WormnetClient client(WormnetSettings{"h", 80, "Worm", {}});
  std::int64_t now = 0;
  client.start(now);
  std::size_t at = 0;
  while (at < size) {
    const std::uint8_t event = data[at++];
    std::size_t length = 0;
    if (at < size) {
      // Counted in fours, so a payload reaches at most 255 * 4 = 1020 bytes, cut at the input's
      // end.
      const std::size_t wanted = data[at++] * 4u;
      length = std::min<std::size_t>(wanted, size - at);
    }
    const std::string_view bytes(reinterpret_cast<const char*>(data + at), length);
    at += length;
    switch (event % 8) {
      case 0: client.on_http_reply(bytes, now); break;
      case 1: client.on_http_failed(now); break;
      case 2: client.on_irc_connected(); break;
      case 3: client.on_irc_bytes(bytes, now); break;
      case 4: client.on_irc_closed(now); break;
      // Event bytes 5, 13 and so on to 253 come here, so the clock gains 5000 to 253000 and never
      // goes back.
      case 5: now += static_cast<std::int64_t>(event) * 1000; break;
      case 6: client.start(now); break;
      default: client.on_http_reply("HTTP/1.0 200 OK\r\n\r\n<CONNECT 127.0.0.1:7000>" + std::string(bytes), now); break;
    }
    client.tick(now);
    check_actions(client);
    if (client.rooms().size() > WormnetClient::kMaxRooms) std::abort();
    std::size_t games = 0;
    for (const Channel& room : client.rooms()) {
      if (room.name.empty() || room.name.front() != '#') std::abort();
      games += room.games.size();
    }
    if (games > kMaxGamesInAll || client.error_text().size() > kMaxServerText) std::abort();
  }
  return 0;
}

extern "C" void pvr_fuzz_seeds(std::vector<std::vector<std::uint8_t>>& seeds) {
  std::vector<std::uint8_t> seed;
  const auto add = [&](std::uint8_t event, std::string_view text) {
    std::string padded(text);
    // Rounded up to the count byte's unit of four: 5 characters become 8, and none stay none. A
    // text over 1020 would not fit that byte.
    padded.resize((padded.size() + 3) / 4 * 4, ' ');
    seed.push_back(event);
    seed.push_back(static_cast<std::uint8_t>(padded.size() / 4));
    seed.insert(seed.end(), padded.begin(), padded.end());
  };
  add(7, "");
  add(2, "");
  // The room "&S" lacks the '#' that the target demands at the front of every room's name.
  add(3, ":s 001 Worm :hi\r\nPING :x\r\n:s 433 * Worm :in use\r\n:s 322 Worm #A 3 :05 A\r\n:s 322 Worm &S 1 :x\r\n");
  add(3, ":s 322 Worm #B 1 :7 B\r\n:s 323 Worm :end\r\n");
  add(0, "HTTP/1.0 200 OK\r\n\r\n<GAME g h 1.2.3.4 0 1 0 5>");
  add(0, "HTTP/1.0 500 x\r\n\r\n");
  add(5, "");
  seeds.push_back(seed);
}
