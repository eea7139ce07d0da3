/// @file scripted_lobby.h Lobby games that answer as a test scripts them
/// and write down every call the menu and the application make of them,
/// and the menu on the real pages of a headless interface layer.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/lobby_games.h"
#include "app/menu_screen.h"
#include "pages/support/page_kit.h"

namespace pvr::test {

/// A hosted game with scripted rows, guests and round state.
class ScriptedHost : public app::HostGame {
 public:
  ScriptedHost() : HostGame({}, true) {}
  bool alive() const override { return lobby; }
  bool holds_lobby() const override { return lobby; }
  std::vector<app::LobbyTeamRow> teams() const override { return rows; }
  bool between_rounds() const override { return between; }
  std::vector<std::string> guest_names() const override { return guests; }
  void type(std::string_view text) override { calls.push_back("type " + std::string(text)); }
  void say(std::string_view text, rmlui::UI&) override { calls.push_back("say " + std::string(text)); }
  void set_wormnat2(bool on, rmlui::UI&) override { calls.push_back(on ? "wormnat2 on" : "wormnat2 off"); }
  void open(std::string_view player, const std::filesystem::path&, const assets::BuiltinSchemes&, std::uint32_t,
            rmlui::UI&) override {
    calls.push_back("open " + std::string(player));
  }
  void send_away(std::string_view player, rmlui::UI&) override { calls.push_back("send away " + std::string(player)); }
  void choose_own_map(const utils::Bytes& map, std::optional<std::uint32_t> extra, rmlui::UI&) override {
    maps.push_back(map);
    extras.push_back(extra);
  }
  std::optional<std::string> open_team(std::optional<std::uint64_t> place, rmlui::UI&) override {
    calls.push_back("open team " + std::to_string(place.value_or(99)));
    return std::string("lobby-ready");
  }

  bool lobby = false;
  bool between = false;
  std::vector<app::LobbyTeamRow> rows;
  std::vector<std::string> guests;
  std::vector<std::string> calls;
  std::vector<utils::Bytes> maps;
  std::vector<std::optional<std::uint32_t>> extras;
};

/// A joined game with a scripted password state.
class ScriptedJoined : public app::JoinedGame {
 public:
  bool alive() const override { return lobby; }
  bool holds_lobby() const override { return lobby; }
  app::PasswordState password_countdown() const override { return password; }
  void type(std::string_view text) override { calls.push_back("type " + std::string(text)); }
  void say(std::string_view text, rmlui::UI&) override { calls.push_back("say " + std::string(text)); }
  std::optional<app::ToastText> send_password(rmlui::UI&) override {
    calls.push_back("send password");
    return std::nullopt;
  }
  void set_password(std::string_view text) override { calls.push_back("password " + std::string(text)); }
  std::optional<app::ToastText> join(const app::ListedGame& game, std::string_view, const assets::BuiltinSchemes&,
                                     std::uint32_t, rmlui::UI&) override {
    calls.push_back("join " + game.name);
    return std::nullopt;
  }

  bool lobby = false;
  app::PasswordState password;
  std::vector<std::string> calls;
};

/// A list of games to join: row 0 a game, row 1 a WormNET room.
class ScriptedJoinList : public app::JoinPage {
 public:
  ScriptedJoinList() : JoinPage({}) {}
  std::optional<app::ListedGame> game_at(std::uint64_t row) const override {
    if (row == 0) {
      app::ListedGame game;
      game.name = "Friday fun";
      game.address = "127.0.0.1";
      return game;
    }
    return std::nullopt;
  }
  std::optional<std::optional<std::string>> room_at(std::uint64_t row) const override {
    if (row == 1) return std::optional<std::string>("AnythingGoes");
    return std::nullopt;
  }
};

/// The menu on the headless kit's real pages.
class MenuOnKit : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kit.error().empty()) << kit.error();
    auto made = app::MenuScreen::create(kit.ui(), base_folder());
    ASSERT_TRUE(made.has_value()) << made.error();
    menu.emplace(std::move(*made));
  }
  rmlui::UI& ui() { return kit.ui(); }
  std::string focused() { return menu->focused_id(ui()); }
  /// The menu on the lobby page, reached from the join page.
  void to_lobby() {
    menu->run_action("game:join", ui());
    menu->run_action("host:lobby", ui());
    ui().update();
    ASSERT_EQ(menu->page(), app::MenuPage::lobby);
  }
  std::size_t sounds(sound::UiSound kind) {
    std::size_t count = 0;
    for (auto sound : menu->take_sounds()) count += sound == kind ? 1 : 0;
    return count;
  }

  PageKit kit;
  std::optional<app::MenuScreen> menu;
};

}  // namespace pvr::test
