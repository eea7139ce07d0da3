/// @file game_announcer.h Puts a hosted game on WormNET's game list and
/// takes it off again, over HTTP only: Login.asp, then Game.asp's Create,
/// and Close or Failed at the end. Requests go out one after another. Main
/// thread only; nothing here logs but the exchange (a reply not accepted or
/// cut short).
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "wormnet/http.h"
#include "wormnet/http_exchange.h"
#include "wormnet/irc_lines.h"

namespace pvr::wormnet {

/// Where the announcer's requests go.
struct WormnetServer {
  std::string host;
  std::uint16_t port = 80;
  Edition edition = Edition::steam;
};

enum class AnnouncerState : std::uint8_t {
  idle = 0,     ///< only before start
  login = 1,    ///< the Login.asp request is out
  created = 2,  ///< the Create is out, waiting for the game id
  listed = 3,   ///< the game id is known
  ended = 4,    ///< closed or given up (reason 0), or failed
};

enum class AnnounceReason : std::uint8_t {
  none = 0,              ///< the owner closed or gave the listing up
  login_failed = 1,      ///< no complete login reply
  refused = 2,           ///< the service refused; the error text says why
  no_usable_address = 3,
  no_game_id = 4,        ///< none within 30 s of the Create
};

class GameAnnouncer {
 public:
  static constexpr std::int64_t kCreateTimeLimit = 30000;

  /// Starts at once: the login leaves at the first pump.
  GameAnnouncer(WormnetServer server, GameListing listing, std::int64_t now);

  /// Takes a listed game off the list (Close).
  void close();
  /// Gives the listing up (Failed); a Create in flight is answered with
  /// Failed once its game id arrives.
  void fail();
  /// Once per turn while the announcer lives.
  void pump(std::int64_t now);
  /// A request is in flight or waits to go.
  bool busy() const { return exchange_.has_value() || !queue_.empty(); }

  AnnouncerState state() const { return state_; }
  AnnounceReason reason() const { return reason_; }
  /// At most 200 bytes.
  const std::string& error_text() const { return error_text_; }
  /// The status of a reply that refused by its status alone, without an
  /// error line (0 otherwise): the page says it.
  std::int32_t refused_status() const { return refused_status_; }
  const std::string& game_id() const { return game_id_; }
  const GameListing& listing() const { return listing_; }

  /// The steps pump takes, open for the tests: the end of the request in
  /// flight, given its reply and the local address it went out from.
  void on_reply(std::string_view bytes, std::string_view local_address, std::int64_t now);
  void on_request_failed(std::int64_t now);
  void check_time_out(std::int64_t now);
  /// Requests made and not yet sent, oldest first; taking them leaves the
  /// announcer as if they had gone out.
  std::vector<HttpRequest> take_queued();

 private:
  enum class InFlight : std::uint8_t { none = 0, login = 1, create = 2, close = 3 };

  void start(std::int64_t now);
  void send(const std::string& path);
  void queue_requests();
  void send_create(std::string_view local_address, std::int64_t now);
  void end(AnnounceReason reason);

  WormnetServer server_;
  GameListing listing_;
  std::vector<HttpRequest> outgoing_;
  CookieJar cookies_;
  AnnouncerState state_ = AnnouncerState::idle;
  AnnounceReason reason_ = AnnounceReason::none;
  InFlight in_flight_ = InFlight::none;
  std::string error_text_;
  std::int32_t refused_status_ = 0;
  std::string game_id_;
  std::string user_id_;
  std::int64_t created_at_ = 0;
  bool fail_pending_ = false;
  std::deque<HttpRequest> queue_;
  std::optional<HttpExchange> exchange_;
};

}  // namespace pvr::wormnet
