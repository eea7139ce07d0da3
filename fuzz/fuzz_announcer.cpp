/// @file fuzz_announcer.cpp Replies, failures, a give-up or a close and
/// steps of time into a hosted game's announcer, with any bytes as the
/// login connection's local address: its requests stay one line each, its
/// states move only forward and a listed game has an id.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "wormnet/game_announcer.h"

using namespace pvr::wormnet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte picks the listing's address, so an empty input has nothing to start from.
  if (size == 0) return 0;
  GameAnnouncer announcer(WormnetServer{"h", 80, Edition::steam},
                          GameListing{"A&B <1>", data[0] % 2 ? "" : "10.0.0.2", 17011, "Bob", true, "#AnythingGoes", -1, 0},
                          0);
  std::int64_t now = 0;
  auto last = announcer.state();
  std::size_t at = 1;
  // Each event is one byte for its kind, one for its length in fours, then that many bytes. The
  // length is cut to what is left, and a last event without a length byte gets none, so any input
  // can be played to its end.
  while (at < size) {
    const std::uint8_t event = data[at++];
    std::size_t length = 0;
    if (at < size) {
      const std::size_t wanted = data[at++] * 4u;
      length = std::min<std::size_t>(wanted, size - at);
    }
    const std::string_view bytes(reinterpret_cast<const char*>(data + at), length);
    at += length;
    // The payload is consumed even by events that ignore it. A time step scales with the event
    // byte itself: 4 moves the clock on by 2000, and 250, also 4 modulo 6, by 125000.
    switch (event % 6) {
      case 0: announcer.on_reply(bytes, "10.0.0.3", now); break;
      case 1: announcer.on_request_failed(now); break;
      case 2: announcer.fail(); break;
      case 3: announcer.close(); break;
      case 4: now += static_cast<std::int64_t>(event) * 500; break;
      // The local address is the first at % 16 bytes of the input itself. As at never exceeds
      // size, the view stays inside the data.
      default: announcer.on_reply(bytes, std::string_view(reinterpret_cast<const char*>(data), at % 16), now); break;
    }
    // Checked after every event, so that a step of time alone can trigger a time-out.
    announcer.check_time_out(now);
    for (const HttpRequest& request : announcer.take_queued()) {
      const std::string& text = request.text;
      const std::string_view line(text.data(), text.find("\r\n"));
      // In a line such as GET /x HTTP/1.0 the search from index 4 skips the space after the
      // method. The next space must also be the last, so an unescaped space from the game's name
      // would abort.
      if (line.find(' ', 4) != line.rfind(' ') || line.find_first_of("\r\n") != std::string_view::npos ||
          !text.ends_with("\r\n\r\n")) {
        std::abort();
      }
    }
    const auto state = announcer.state();
    // The order of the enumerators serves as the order of progress. The second test keeps ended
    // final even against a state numbered above it.
    if (state < last || (last == AnnouncerState::ended && state != AnnouncerState::ended)) std::abort();
    if (state == AnnouncerState::listed && announcer.game_id().empty()) std::abort();
    if (announcer.error_text().size() > kMaxServerText || announcer.game_id().size() >= 40) std::abort();
    last = state;
  }
  return 0;
}

extern "C" void pvr_fuzz_seeds(std::vector<std::vector<std::uint8_t>>& seeds) {
  std::vector<std::uint8_t> seed{0};
  const auto add = [&](std::uint8_t event, std::string_view text) {
    std::string padded(text);
    // The length byte counts fours, so the text is filled up with spaces: 38 characters become 40
    // and are written as 10.
    padded.resize((padded.size() + 3) / 4 * 4, ' ');
    seed.push_back(event);
    seed.push_back(static_cast<std::uint8_t>(padded.size() / 4));
    seed.insert(seed.end(), padded.begin(), padded.end());
  };
  add(0, "HTTP/1.0 200 OK\r\nSet-Cookie: a=1\r\n\r\n");
  add(0, "HTTP/1.0 500 x\r\nSetGameId: 4711\r\nSetUserId: 9\r\n\r\n");
  add(3, "");
  seeds.push_back(seed);
  seeds.push_back({1, 0, 16, 'H', 'T', 'T', 'P', '/', '1', '.', '0', ' ', '2', '0', '0', '\r', '\n', '\r', '\n', 2, 0,
                   4, 200, 0, 40, 'S', 'e', 't', 'G', 'a', 'm', 'e', 'I', 'd', ':', ' ', '9', '9', '\r', '\n', '\r', '\n'});
}
