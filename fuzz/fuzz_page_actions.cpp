/// @file fuzz_page_actions.cpp Event texts of the lobby, Join a game and
/// Host a game pages, whatever their bytes, read by every reader of the
/// pages: a text read back lies inside the event, and a number read is the
/// whole of its decimal digits.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/lobby_page/lobby_page.h"
#include "app/online_pages/host_page.h"
#include "app/online_pages/join_page.h"

namespace {

// Aborts unless part is a view into the bytes of event itself, so a reader that hands back a view
// of a temporary string, or one running past the end, is caught. An empty part passes wherever it
// points, as it covers no bytes.
void check_inside(std::string_view event, std::string_view part) {
  if (part.empty()) return;
  if (part.data() < event.data() || part.data() + part.size() > event.data() + event.size()) std::abort();
}

/// A number read from the digits after a prefix is exactly those digits.
void check_number(std::string_view event, std::string_view prefix, std::uint64_t number) {
  // The prefix serves only for its length here and isn't compared. An event shorter than the
  // prefix makes substr throw, and one equal to it leaves no digits, which aborts below.
  const std::string_view digits = event.substr(prefix.size());
  if (digits.empty()) std::abort();
  for (const char c : digits) {
    if (c < '0' || c > '9') std::abort();
  }
  std::uint64_t again = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), again);
  // Reading the digits again must consume all of them and give the same value. Leading zeros are
  // fine, so 00000000000000000000007 matches 7, but 18446744073709551616 is one past the largest
  // 64-bit value: from_chars reports an error, so a reader that returned a number for it aborts
  // here.
  if (error != std::errc() || end != digits.data() + digits.size() || again != number) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string copy(reinterpret_cast<const char*>(data), size);
  // Each reader gets a view of this one copy, so check_inside can compare its pointers with what
  // they return. The copy must outlive all the views.
  const std::string_view event = copy;
  if (const auto action = pvr::app::read_team_action(event)) {
    if (action->kind == pvr::app::TeamActionKind::open) {
      // Five characters are the length of "team:". For team:3:open the rest is 3:open, and the
      // part before the colon, 3, must equal the place.
      const std::string_view rest = event.substr(5);
      check_number(rest.substr(0, rest.find(':')), "", action->place);
    }
  }
  // Accepting an event is allowed only under this prefix, so a bare team:3:open must be refused by
  // the lobby's reader.
  if (const auto action = pvr::app::read_lobby_team_action(event); action && !event.starts_with("lobby:team:")) {
    std::abort();
  }
  if (const auto number = pvr::app::read_take_back_action(event)) check_number(event, "lobby:take-back:", *number);
  if (const auto password = pvr::app::read_password_action(event)) {
    if (password->password) check_inside(event, *password->password);
    // An action without a password is accepted for exactly this text and no other.
    if (!password->password && event != "lobby:join") std::abort();
  }
  for (const auto reader : {pvr::app::read_say_action, pvr::app::read_send_action, pvr::app::read_ask_remove_action}) {
    if (const auto text = reader(event)) check_inside(event, *text);
  }
  // With an empty prefix the whole event must be digits, as in the seed 42.
  if (const auto number = pvr::app::parse_index(event)) check_number(event, "", *number);
  if (const auto number = pvr::app::parse_join_host(event)) check_number(event, "join:host:", *number);
  if (const auto number = pvr::app::parse_join_game(event)) check_number(event, "join:game:", *number);
  if (const auto number = pvr::app::parse_row_id(event)) check_number(event, "join-row-", *number);
  for (const auto reader : {pvr::app::parse_host_name, pvr::app::parse_host_password}) {
    if (const auto text = reader(event)) check_inside(event, *text);
  }
  if (const auto on = pvr::app::parse_wormnat2(event)) {
    // The comparison rebuilds the only two texts allowed, so host:wormnat2:Off, with its capital
    // letter, must give no value.
    if (event != (*on ? "host:wormnat2:on" : "host:wormnat2:off")) std::abort();
  }
  for (const std::string_view prefix : {"lobby:", "team:", "join:game:"}) {
    if (const auto rest = pvr::app::after_prefix(event, prefix)) check_inside(event, *rest);
  }
  return 0;
}

extern "C" void pvr_fuzz_seeds(std::vector<std::vector<std::uint8_t>>& seeds) {
  // The take-back numbers straddle the 64-bit limit: the first long one is the largest value that
  // fits, the next is one too many.
  for (const std::string_view seed :
       {"lobby:take-back:12", "lobby:take-back:18446744073709551615", "lobby:take-back:18446744073709551616",
        "lobby:take-back:00000000000000000000007", "lobby:team:3:open", "lobby:team:colour:down", "lobby:team:remove",
        "team:99999999999999999999:open", "lobby:join", "lobby:join:", "lobby:password:secret", "lobby:say:hi",
        "lobby:send:{{about}}", "lobby:ask-remove:<b>x</b>", "join:game:3", "join:host:03", "join-row-18446744073709551616",
        "host:name: a ", "host:password:", "host:wormnat2:on", "host:wormnat2:Off", "42"}) {
    seeds.emplace_back(seed.begin(), seed.end());
  }
}
