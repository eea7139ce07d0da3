/// @file lobby_routes.cpp The "join:", "host:" and "lobby:" page actions in
/// the order the application tries them.
#include "app/lobby_routes.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "app/lobby_page/lobby_page.h"
#include "app/match_setup/saved_page.h"
#include "app/page_texts/page_texts.h"
#include "assets/maps/files/map_file.h"

namespace pvr::app {

namespace {


// The null check comes first, so the page is read only with a menu on screen. Callers that pass
// this check go on to use needs.menu without testing it again.
bool on_page(const OnlineRouteNeeds& needs, MenuPage page) {
  return needs.menu != nullptr && needs.menu->page() == page;
}

/// A team row's action of the hosted game; the element it asks to focus
/// gets the focus.
void run_lobby_team_action(const TeamAction& action, const OnlineGames& games, OnlineRouteNeeds& needs) {
  using Kind = TeamActionKind;
  // One step serves colour, worms and handicap; opening and removing a team don't use it.
  const std::int32_t step = action.down ? -1 : 1;
  std::optional<std::string> focus;
  // Opening and removing a team may give back an element id for the focus. The three steps leave
  // focus empty, so they end at the check below.
  switch (action.kind) {
    case Kind::open: focus = games.host.open_team(action.place, needs.ui); break;
    case Kind::colour: games.host.step_colour(step, needs.ui); break;
    case Kind::worms: games.host.step_worms(step, needs.ui); break;
    case Kind::handicap: games.host.step_handicap(step, needs.ui); break;
    case Kind::remove: focus = games.host.remove_team(needs.ui); break;
  }
  if (!focus || needs.menu == nullptr) return;
  // The order matters: the id may name an element of a row the action just changed, so the page is
  // brought up to date before the focus looks for it.
  needs.ui.update();
  if (!needs.menu->focus(needs.ui, *focus)) spdlog::warn("the lobby's {} takes no focus", *focus);
}

/// "host:open" on the host page: the hosted game opens and the menu moves
/// to the lobby.
void open_hosted_game(const OnlineGames& games, OnlineRouteNeeds& needs) {
  // The schemes are read before anything changes: when they don't read, no game opens and the menu
  // stays on its page.
  auto schemes = needs.builtin_schemes();
  if (!schemes) {
    spdlog::warn("the game isn't hosted: {}", schemes.error());
    needs.toast({"This game isn't hosted", "", toast_reason(schemes.error())});
    return;
  }
  games.host.open(needs.settings.player_name, needs.game_folder, *schemes, needs.random_bits(), needs.ui);
  // needs.menu is used unchecked here, so a caller has to have passed on_page first, as the
  // "host:open" route does.
  needs.run_command(needs.menu->run_action("host:lobby", needs.ui));
}

}  // namespace

// The choice is made afresh at each call. Once the joined game is no longer alive, the next typed
// line or ready press goes to the hosted game.
LobbyGame& OnlineGames::active() const {
  if (joined.alive()) return joined;
  return host;
}

void new_lobby_map(HostGame& host, std::optional<sdl::MonthDay> today, std::uint32_t random, rmlui::UI& ui) {
  // Without a date the calendar test isn't reached and the map is an ordinary one.
  const bool festive = today && assets::is_christmas(today->month, today->day);
  const auto rolled = assets::roll_level(random, festive);
  // The roll also gives a next random value, which goes to the host along with the map file.
  host.choose_own_map(assets::write_seeded_map(rolled.level), rolled.next, ui);
}

std::optional<std::uint64_t> numbered_action(std::string_view action, std::string_view prefix) {
  const auto digits = after_prefix(action, prefix);
  // Two things give none: a text without the prefix, and a rest that isn't a row number. With the
  // prefix "a:", "a:12" gives 12 and "b:12" gives none.
  if (!digits) return std::nullopt;
  return parse_index(*digits);
}

void join_listed_game(std::uint64_t row, const OnlineGames& games, OnlineRouteNeeds& needs) {
  const auto game = games.join_list.game_at(row);
  if (!game || !on_page(needs, MenuPage::join_game)) return;
  auto schemes = needs.builtin_schemes();
  if (!schemes) {
    spdlog::info("couldn't join the game {}: {}", game->name, schemes.error());
    needs.toast({"You couldn't join", game->name, toast_reason(schemes.error())});
    return;
  }
  // A text coming back means the join didn't go ahead: it is shown as a toast and the menu stays
  // on the join page.
  if (auto told = games.joined.join(*game, needs.settings.player_name, *schemes, needs.random_bits(), needs.ui)) {
    needs.toast(*told);
    return;
  }
  // The joining side uses the same menu action as the hosting side to reach the lobby page.
  needs.run_command(needs.menu->run_action("host:lobby", needs.ui));
}

// A recognised action mostly counts as handled even when it changes nothing, such as a row without
// a room, so later routes don't see it. Two fall through on the wrong page: a saved team's pick
// and "host:open".
bool route_online_action(std::string_view action, const OnlineGames& games, OnlineRouteNeeds& needs) {
  rmlui::UI& ui = needs.ui;
  if (action == "join:read") {
    games.join_list.read_again();
    return true;
  }
  if (const auto row = parse_join_host(action)) {
    const auto room = games.join_list.room_at(*row);
    if (room && on_page(needs, MenuPage::join_game)) {
      games.host.choose_room(*room, needs.settings.player_name, ui);
      needs.run_command(needs.menu->run_action("join:host", ui));
    }
    return true;
  }
  if (const auto row = parse_join_game(action)) {
    join_listed_game(*row, games, needs);
    return true;
  }
  if (const auto name = parse_host_name(action)) {
    games.host.set_name(*name);
    return true;
  }
  if (const auto password = parse_host_password(action)) {
    games.host.set_password(*password);
    return true;
  }
  if (const auto wormnat2 = parse_wormnat2(action)) {
    const bool on = *wormnat2;
    spdlog::info("games in WormNET rooms hosted {}", on ? "through WormNAT2" : "directly");
    needs.settings.wormnat2 = on;
    needs.save_now();
    games.host.set_wormnat2(on, ui);
    return true;
  }
  // The joined game's password: typed, and sent by "lobby:join".
  if (const auto password = read_password_action(action)) {
    // One action can carry both the typed password and the wish to join, so the password is stored
    // before it is sent.
    if (password->password) games.joined.set_password(*password->password);
    if (password->join) {
      if (auto told = games.joined.send_password(ui)) needs.toast(*told);
    }
    return true;
  }
  if (const auto text = read_say_action(action)) {
    games.active().type(*text);
    return true;
  }
  if (const auto text = read_send_action(action)) {
    games.active().say(*text, ui);
    return true;
  }
  if (const auto team_action = read_lobby_team_action(action)) {
    run_lobby_team_action(*team_action, games, needs);
    return true;
  }
  if (const auto number = read_take_back_action(action)) {
    games.joined.take_back_team(*number, ui);
    return true;
  }
  // A saved team picked on Add a team opened from the lobby goes to the
  // lobby game; off the lobby it is Match setup's.
  if (const auto index = parse_saved_action(action); index && needs.menu != nullptr &&
                                                     needs.menu->page() == MenuPage::add_team &&
                                                     lobby_is_open(needs.menu->place())) {
    const SavedTeams& saved = needs.menu->match_setup().saved;
    // The index comes from the page's text, so it is checked before it reaches the list. One past
    // the end adds nothing, yet still counts as handled here.
    if (*index < saved.teams.size()) {
      const auto row = games.active().add_team(order_at(saved.order, *index), saved.teams[*index], ui);
      needs.menu->lobby_team_added(row, ui, team_name_text(saved.teams[*index]));
    }
    return true;
  }
  if (action == "lobby:ready") {
    games.active().ready(ui);
    return true;
  }
  if (action == "lobby:start") {
    games.host.start(needs.game_folder, needs.random_bits(), ui);
    return true;
  }
  // Starting and going back to the lobby are the host's alone, so they go to the hosted game
  // directly and not through active().
  if (action == "lobby:back-to-lobby") {
    games.host.back_to_lobby(needs.game_folder, needs.random_bits(), ui);
    return true;
  }
  if (action == "host:open" && on_page(needs, MenuPage::host_game)) {
    open_hosted_game(games, needs);
    return true;
  }
  return false;
}

}  // namespace pvr::app
