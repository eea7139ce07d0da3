/// @file online_player.cpp The application started as main starts it, for
/// the tests that play online between processes of it on one machine. It
/// differs from pellivar only in its start record and in what it prints:
/// - the preference folder is the one given (log, settings), the player's
///   name and the window's size come from the command line;
/// - the local network is 127.255.255.255: the game's listening endpoint
///   and the broadcast each on port 0, and the queries of the games to join
///   go to the local-network port given (a host's, as it printed it);
/// - the game port is 0, and the look-up of this machine's own addresses
///   gives loopback addresses only, so that nothing lists a real address.
/// It prints, on stdout beside the console log:
/// - "model {model}.{value} = {value}" whenever a watched model value
///   changed (a text in double quotes, a list of rows as
///   [{field=value, ...}, ...]);
/// - "focus {id}" whenever the menu page's focus moved, and "focused at {x}
///   {y} {width} {height}" whenever the focused element's box (window
///   pixels) changed;
/// - "lan port {port}" once a hosted game listens on the local network;
/// - "match menu {level}" whenever, in a shown match, the match's menu
///   changed: 0 closed, 1 open, 2 asking yes or no before an item;
/// - "match step {n}" whenever the shown match's count of steps taken
///   changed, after the turn's other lines, and "match left" when the match
///   screen gave way to another: the match's own progress, which a driver
///   waits on (a key held over two steps is seen held by the match);
/// - with --turns, "chat open {0|1}, idle {0|1}, {n} characters" whenever,
///   in a shown live match, its chat line opened, closed, woke or its text
///   changed length (idle: opened by itself, taking no key until its open
///   key wakes it);
/// - with --turns, "turn {player} {weapon} (worm {w}, ready {0|1}, over
///   {0|1}, may {0|1}, own {player})" whenever, in a shown match, what it
///   says of the team whose turn is on changed (its session player, its
///   selected weapon, its worm, whether its ready countdown runs, whether
///   its turn is over and whether it may select a weapon, and this
///   machine's own player), and "turn none" when no team's turn is on: a
///   driver plays its machine's turns by it, since a key pressed before the
///   worm may act is lost.
#define SDL_MAIN_HANDLED
#include <SDL3/SDL.h>
#include <SDL3/SDL_main.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/app.h"
#include "app/menu_screen.h"
#include "app/running_app.h"
#include "controls/match_input/match_input.h"
#include "sim/core/bodies/team.h"
#include "network/endpoint.h"
#include "network/name_lookup.h"
#include "rmlui/models.h"
#include "sdl/basics.h"
#include "startup/command_line.h"
#include "startup/log_files.h"
#include "startup/main_loop.h"
#include "startup/settings/app_start.h"
#include "startup/settings/settings_file.h"
#include "startup/start_up.h"
#include "startup/version.h"
#include "wormnet/hosted_lobby.h"

namespace {

using namespace pvr::startup;

constexpr std::uint32_t kLoopbackBroadcast = 0x7FFFFFFF;
constexpr std::uint32_t kLoopback = 0x7F000001;

struct Options {
  std::filesystem::path game_dir;
  std::filesystem::path prefs;
  std::string name;
  std::int32_t width = 640;
  std::int32_t height = 480;
  std::uint16_t lan_port = 0;
  std::optional<ServerAddress> wormnet;
  std::optional<ServerAddress> wormnat;
  /// "model.value" each.
  std::vector<std::string> watched;
  bool turns = false;
};

std::optional<ServerAddress> server_of(const std::string& text) {
  const auto colon = text.rfind(':');
  if (colon == std::string::npos) return ServerAddress{text, std::nullopt};
  return ServerAddress{text.substr(0, colon), static_cast<std::uint16_t>(std::stoul(text.substr(colon + 1)))};
}

std::optional<Options> read_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string key = argv[i];
    if (key == "--turns") {
      options.turns = true;
      continue;
    }
    if (i + 1 == argc) return std::nullopt;
    const std::string value = argv[++i];
    if (key == "--game-dir") options.game_dir = value;
    else if (key == "--prefs") options.prefs = value;
    else if (key == "--name") options.name = value;
    else if (key == "--width") options.width = std::stoi(value);
    else if (key == "--height") options.height = std::stoi(value);
    else if (key == "--lan-port") options.lan_port = static_cast<std::uint16_t>(std::stoul(value));
    else if (key == "--wormnet") options.wormnet = server_of(value);
    else if (key == "--wormnat") options.wormnat = server_of(value);
    else if (key == "--watch") options.watched.push_back(value);
    else return std::nullopt;
  }
  if (options.game_dir.empty() || options.prefs.empty()) return std::nullopt;
  return options;
}

std::string text_of(const pvr::rmlui::ModelField& field) {
  if (const bool* on = std::get_if<bool>(&field)) return *on ? "true" : "false";
  std::string quoted = "\"";
  for (char c : std::get<std::string>(field)) {
    if (c == '\n') quoted += "\\n";
    else if (c == '"' || c == '\\') quoted += std::string("\\") + c;
    else quoted += c;
  }
  return quoted + "\"";
}

std::string text_of(const pvr::rmlui::ModelValue& value) {
  if (const bool* on = std::get_if<bool>(&value)) return text_of(pvr::rmlui::ModelField(*on));
  if (const std::string* text = std::get_if<std::string>(&value)) return text_of(pvr::rmlui::ModelField(*text));
  std::string rows = "[";
  for (const auto& row : std::get<std::vector<pvr::rmlui::ModelRow>>(value)) {
    if (rows.size() > 1) rows += ", ";
    rows += "{";
    bool first = true;
    for (const auto& [name, field] : row) {
      rows += (first ? "" : ", ") + name + "=" + text_of(field);
      first = false;
    }
    rows += "}";
  }
  return rows + "]";
}

void print_line(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

/// main's view of the application, printing after every update what the
/// test watches.
class WatchedApp {
 public:
  WatchedApp(pvr::app::App& app, std::vector<std::string> watched, bool turns)
      : app_(app), watched_(std::move(watched)), turns_(turns) {}

  bool running() const { return app_.running(); }
  void handle_events() { app_.handle_events(); }
  bool take_settings_changed() { return app_.take_settings_changed(); }
  std::expected<void, std::string> draw() { return app_.draw(); }
  std::optional<std::uint64_t> next_frame_time(std::uint64_t now_ns) { return app_.next_frame_time(now_ns); }
  std::optional<std::string> exit_error() const { return app_.exit_error(); }

  void update(std::uint64_t now_ms) {
    app_.update(now_ms);
    pvr::app::RunningApp& running = app_.running_app();
    for (const std::string& name : watched_) {
      const auto dot = name.find('.');
      const pvr::rmlui::ModelValue* value = running.ui().model_value(name.substr(0, dot), name.substr(dot + 1));
      std::string text = value == nullptr ? "(none)" : text_of(*value);
      auto& last = shown_[name];
      if (last != text) print_line("model " + name + " = " + text);
      last = std::move(text);
    }
    const std::string focus = running.ui().focused_id(pvr::app::kMenuPageName);
    if (focus != focus_) print_line("focus " + focus);
    focus_ = focus;
    const auto box = running.ui().focused_box();
    const std::string at = box ? std::to_string(box->x) + " " + std::to_string(box->y) + " " +
                                     std::to_string(box->width) + " " + std::to_string(box->height)
                               : std::string();
    if (at != focus_box_ && !at.empty()) print_line("focused at " + at);
    focus_box_ = at;
    const auto* lobby = running.host_game().lobby();
    const auto lan = lobby != nullptr ? lobby->sockets().lan_endpoint() : std::nullopt;
    const std::uint16_t port = lan ? lan->port : 0;
    if (port != lan_port_ && port != 0) print_line("lan port " + std::to_string(port));
    lan_port_ = port;
    const std::string menu = menu_text(running);
    if (menu != menu_ && !menu.empty()) print_line("match menu " + menu);
    menu_ = menu;
    if (turns_) {
      const std::string turn = turn_text(running);
      if (turn != turn_ && !turn.empty()) print_line("turn " + turn);
      turn_ = turn;
      const std::string chat = chat_text(running);
      if (chat != chat_ && !chat.empty()) print_line("chat " + chat);
      chat_ = chat;
    }
    // Last: a driver that sees a step printed has seen what the turn
    // before it changed.
    const std::optional<std::uint64_t> steps = steps_of(running);
    if (steps && steps != steps_) print_line("match step " + std::to_string(*steps));
    if (!steps && steps_) print_line("match left");
    steps_ = steps;
  }

 private:
  pvr::app::App& app_;
  std::vector<std::string> watched_;
  std::map<std::string, std::string> shown_;
  std::string focus_ = "-";
  std::string focus_box_;
  std::uint16_t lan_port_ = 0;
  bool turns_ = false;
  std::string turn_;
  std::string menu_;
  std::string chat_;
  std::optional<std::uint64_t> steps_;

  /// The steps the shown match took; none off the match screen.
  static std::optional<std::uint64_t> steps_of(pvr::app::RunningApp& running) {
    auto* screen = std::get_if<pvr::app::MatchScreen>(&running.screen());
    if (screen == nullptr) return std::nullopt;
    return screen->match().playing().steps;
  }

  /// The shown match's menu level, empty off the match screen.
  static std::string menu_text(pvr::app::RunningApp& running) {
    auto* screen = std::get_if<pvr::app::MatchScreen>(&running.screen());
    if (screen == nullptr) return {};
    return std::to_string(screen->match().playing().engine.menu_level());
  }

  /// The team in turn of the match on screen as "{player} {weapon}", "none"
  /// without one, empty off the match screen.
  static std::string turn_text(pvr::app::RunningApp& running) {
    auto* screen = std::get_if<pvr::app::MatchScreen>(&running.screen());
    if (screen == nullptr) return {};
    const auto& state = screen->match().playing().engine.state();
    for (const auto& node : state.objects) {
      const auto* team = std::get_if<pvr::sim::Team>(&node.body);
      if (node.dead != 0 || team == nullptr || team->in_turn == 0) continue;
      return std::to_string(team->player) + " " + std::to_string(team->weapon) + " (worm " + std::to_string(team->worm) +
             ", ready " + std::to_string(team->ready_left > 0 ? 1 : 0) + ", over " + std::to_string(team->turn_over) +
             ", may " + std::to_string(team->may_select) + ", own " + std::to_string(state.settings.own_player()) + ")";
    }
    return "none";
  }

  /// The chat line of the live match on screen as "open {0|1}, idle {0|1},
  /// {n} characters"; empty off the match screen or without a chat line.
  static std::string chat_text(pvr::app::RunningApp& running) {
    auto* screen = std::get_if<pvr::app::MatchScreen>(&running.screen());
    if (screen == nullptr || !screen->match().playing().live) return {};
    const pvr::controls::ChatLine* line = screen->match().playing().live->input().chat_line();
    if (line == nullptr) return {};
    return "open " + std::to_string(line->open ? 1 : 0) + ", idle " + std::to_string(line->idle ? 1 : 0) + ", " +
           std::to_string(line->text.size()) + " characters";
  }
};

int run(int argc, char** argv) {
  const auto options = read_options(argc, argv);
  if (!options) {
    std::fputs(
        "pvr-online-player --game-dir DIR --prefs DIR [--name NAME] [--width W] [--height H] [--lan-port PORT]\n"
        "  [--wormnet HOST:PORT] [--wormnat HOST:PORT] [--watch MODEL.VALUE]... [--turns]\n",
        stderr);
    return 2;
  }
  std::filesystem::create_directories(options->prefs);
  if (auto log = open_log_files(options->prefs); !log) spdlog::warn("no log file: {}", log.error());
  const auto version = version_text(version_info());
  spdlog::info("{} {}", kProductName, version);
  pvr::sdl::route_sdl_log();

  const std::filesystem::path settings_path = options->prefs / "settings.toml";
  auto read = read_settings_file(settings_path);
  Settings settings = std::move(read.settings);
  settings.width = options->width;
  settings.height = options->height;
  if (!options->name.empty()) settings.player_name = options->name;

  const ServerAddress wormnet = options->wormnet.value_or(ServerAddress{std::string(kDefaultWormnetHost), std::nullopt});
  const ServerAddress wormnat = options->wormnat.value_or(ServerAddress{std::string(kDefaultWormnatHost), std::nullopt});
  log_servers(wormnet, wormnat);

  JoinListConfig join_list;
  join_list.wormnet_host = wormnet.host;
  join_list.wormnet_port = wormnet.port.value_or(kDefaultWormnetPort);
  join_list.lan_broadcast = {kLoopbackBroadcast, options->lan_port};

  NetworkConfig network;
  network.wormnet_host = wormnet.host;
  network.wormnet_port = wormnet.port.value_or(kDefaultWormnetPort);
  network.wormnat_host = wormnat.host;
  network.wormnat_port = wormnat.port.value_or(kDefaultWormnatPort);
  auto own_addresses = std::make_shared<pvr::network::NameLookup::Answer>();
  own_addresses->addresses = {kLoopback, kLoopback + 1};
  own_addresses->done.store(true, std::memory_order_release);
  network.host_lookup = std::make_shared<pvr::network::NameLookup>(std::move(own_addresses));
  network.lan_endpoint = {kLoopbackBroadcast, 0};
  network.lan_broadcast = {kLoopbackBroadcast, 0};
  network.game_endpoint = {0, 0};

  AppStart start{settings,          options->game_dir,    false, std::nullopt, std::nullopt,
                 std::move(join_list), std::move(network), {}, version, std::string(version_info().version)};
  auto app = pvr::app::App::create(std::move(start));
  if (!app) return report_fatal(app.error());

  WatchedApp watched(*app, options->watched, options->turns);
  const LoopClocks clocks{&pvr::sdl::ticks_ms, &pvr::sdl::ticks_ns, &pvr::sdl::sleep_until};
  const LoopServices services{[&] { app->settings().save(settings_path); }, &report_fatal,
                              [] { spdlog::info("stopped"); }};
  return run_main_loop(watched, clocks, services);
}

}  // namespace

int main(int argc, char** argv) { return SDL_RunApp(argc, argv, run, nullptr); }
