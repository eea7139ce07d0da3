/// @file online_machines.h Machines of the tests that play online between
/// processes of the application on loopback: each pvr-online-player on an
/// X server of its own with SDL's dummy audio, drawing on the GPU (Mesa's
/// software Vulkan) or with the program's CPU renderer, driven only by X key
/// and pointer events as a player's keyboard and mouse would, and the steps
/// of a game hosted from the menus, joined from the join page and started
/// from the lobby.
///
/// Each process is pvr-online-player: the application as main starts it,
/// with a start record of loopback addresses only, printing the model values
/// the test watches, the menu's focus, the hosted game's local-network port,
/// the match's steps, its turn and its menu. Every wait ends on the
/// programs' own progress, what they print: a match's steps, a lobby's
/// values, the lines they log. A wait that sees none for a long while gives
/// up and says which machines stopped and what each printed last.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <source_location>
#include <string>
#include <vector>

#include "main/window/x_window.h"
#include "support/built_paths.h"
#include "support/child_process.h"
#include "support/irc_daemon.h"
#include "support/nat_proxy.h"
#include "support/private_x_server.h"
#include "support/progress_wait.h"
#include "support/standin_folder.h"
#include "support/temp_dir.h"
#include "support/wormnet_directory.h"
#include "tools/tool_run.h"

namespace pvr::test::online {

namespace fs = std::filesystem;

inline constexpr int kWidth = 640;
inline constexpr int kHeight = 480;
inline constexpr const char* kTitle = "PELLIVAR";
/// The weapon of the F12 key's group that skips the go: fired, the turn
/// ends at once.
inline constexpr int kSkipGo = 57;
/// The most steps a match takes before its program logs a key pressed in
/// its window: it takes the key at its next turn, which takes a few steps
/// at most.
inline constexpr std::uint64_t kKeySteps = 1000;
/// The model values every machine prints as they change.
inline const std::vector<std::string> kWatched = {
    "join.rows",        "join.status",   "host.name",      "host.wormnat2",      "lobby.rows",         "lobby.left_places",
    "lobby.right_places", "lobby.ready_on", "lobby.ready_takes", "lobby.start_on", "lobby.start_shows", "lobby.title",
    "lobby.banner_title", "lobby.banner_line", "lobby.banner_score", "lobby.banner_score_note", "lobby.match_note", "lobby.back_shows",
    "lobby.back_on",    "saved.rows",    "saved.lit",     "toast.heading"};

inline fs::path source_dir() {
  const char* root = std::getenv("PVR_SOURCE_DIR");
  return root != nullptr ? fs::path(root) : fs::path(".");
}

/// The stand-in servers of online play on loopback: the WormNET directory,
/// the IRC daemon of its rooms and the WormNAT2 proxy. The caller skips
/// without the daemon (`IrcDaemon::find`).
struct StandinServers {
  IrcDaemon daemon;
  WormnetDirectory directory;
  NatProxy proxy;

  StandinServers() { directory.set_irc("127.0.0.1", daemon.port(), IrcDaemon::kPassword); }
  /// The options that point a machine at them.
  std::vector<std::string> options() const {
    return {"--wormnet", "127.0.0.1:" + std::to_string(directory.port()), "--wormnat",
            "127.0.0.1:" + std::to_string(proxy.port())};
  }
};

/// How a machine's program draws: on the GPU (Mesa's software Vulkan
/// here), the program's default, or with its own CPU renderer.
enum class Draws { gpu, cpu };

/// One machine: its X server, its folders and its process.
class Machine {
 public:
  /// The games of two machines have their host draw on the GPU and their
  /// guest on the CPU, so that both backends play online; the matches of
  /// three and four machines draw on the CPU. Mesa's rasteriser took most
  /// of the processor time when nine windows shared two cores: a starved
  /// window's frames come late, its online session steps a few steps a
  /// frame at most, and every machine's match waits for the slowest.
  explicit Machine(std::string name, Draws draws = Draws::gpu) : name_(std::move(name)), x_(kWidth, kHeight) {
    write_standin_folder(game_.path());
    if (draws == Draws::cpu) {
      fs::create_directories(home_.path() / "prefs");
      std::ofstream settings(home_.path() / "prefs" / "settings.toml");
      settings << "[window]\nbackend = \"cpu\"\n";
    }
    // The program reads its pages and fonts from its own folder.
    const fs::path built = built_path("PVR_ONLINE_PLAYER");
    std::error_code linked;
    fs::create_hard_link(built, program_.path() / "pvr-online-player", linked);
    if (linked) fs::copy_file(built, program_.path() / "pvr-online-player");
    fs::copy(source_dir() / "pages", program_.path() / "pages", fs::copy_options::recursive);
    fs::create_directories(program_.path() / "fonts");
    for (const char* font : {"Nunito-Bold.ttf", "LilitaOne-Regular.ttf", "JetBrainsMono-Bold.ttf"}) {
      fs::copy_file(source_dir() / "fonts" / font, program_.path() / "fonts" / font);
    }
  }

  const std::string& name() const { return name_; }
  bool has_display() const { return !x_.name().empty(); }
  const fs::path& game_folder() const { return game_.path(); }

  void start(std::vector<std::string> more = {}) {
    std::vector<std::string> arguments = {"--game-dir", game_.path().string(), "--prefs",
                                          (home_.path() / "prefs").string(), "--name", name_,
                                          "--width", std::to_string(kWidth), "--height", std::to_string(kHeight)};
    for (const std::string& value : kWatched) {
      arguments.push_back("--watch");
      arguments.push_back(value);
    }
    arguments.insert(arguments.end(), more.begin(), more.end());
    // The child takes the environment as it is at the fork.
    setenv("DISPLAY", x_.name().c_str(), 1);
    setenv("HOME", home_.path().c_str(), 1);
    setenv("XDG_DATA_HOME", (home_.path() / "data").c_str(), 1);
    setenv("SDL_AUDIO_DRIVER", "dummy", 1);
    // One rasteriser thread of Mesa's software Vulkan draws a machine's
    // 640x480 window for a third less processor time than one a core, and the
    // shares of these tests run side by side.
    setenv("LP_NUM_THREADS", "1", 1);
    unsetenv("SPDLOG_LEVEL");
    process_ = std::make_unique<ChildProcess>(program_.path() / "pvr-online-player", arguments);
  }

  ChildProcess& process() { return *process_; }
  /// Whether the process still runs; its end is taken as soon as it comes.
  bool running() {
    if (!process_) return false;
    process_->output();
    process_->reap();
    return process_->running();
  }
  /// Everything the process wrote; empty before it starts.
  const std::string& output() {
    static const std::string none;
    return process_ ? process_->output() : none;
  }

  /// A whole line of the output: where it starts, and its text after a
  /// prefix.
  struct Line {
    std::size_t at = 0;
    std::string text;
  };
  /// The last whole line of the output that starts with the prefix.
  std::optional<Line> last_line(const std::string& prefix) {
    const std::string& text = output();
    const Scan& found = scan("\n" + prefix);
    std::size_t at = 0;
    if (found.last) {
      at = *found.last + 1;
    } else if (text.compare(0, prefix.size(), prefix) != 0 || text.find('\n') == std::string::npos) {
      return std::nullopt;
    }
    const std::size_t end = text.find('\n', at);
    return Line{at, text.substr(at + prefix.size(), end - at - prefix.size())};
  }
  /// The last whole line of the output that starts with the prefix, without it.
  std::optional<std::string> last(const std::string& prefix) {
    auto line = last_line(prefix);
    if (!line) return std::nullopt;
    return std::move(line->text);
  }
  std::string focus() { return last("focus ").value_or(""); }
  /// The focused element's box in the window, as last printed: x, y, width
  /// and height; none before one, and none while the focus last printed
  /// came after it (its own box follows it).
  std::optional<std::array<int, 4>> focused_box() {
    const auto at = last_line("focused at ");
    const auto focus = last_line("focus ");
    if (!at || (focus && focus->at > at->at)) return std::nullopt;
    std::array<int, 4> box{};
    if (std::sscanf(at->text.c_str(), "%d %d %d %d", &box[0], &box[1], &box[2], &box[3]) != 4) return std::nullopt;
    return box;
  }
  /// The match's turn as last printed: "{player} {weapon}" or "none"; none
  /// before the first match.
  std::optional<std::string> turn() { return last("turn "); }
  /// The machine's player in the session of its last round.
  std::optional<int> player() {
    const std::string mark = " of an online match starts, for player ";
    const auto at = last_at(mark);
    if (!at) return std::nullopt;
    return std::atoi(output().c_str() + *at + mark.size());
  }
  /// The steps the match on screen took, as last printed; none before the
  /// first match's first step. Where that line starts in the output.
  std::optional<Line> step_line() { return last_line("match step "); }
  std::uint64_t steps() {
    const auto line = step_line();
    return line ? std::strtoull(line->text.c_str(), nullptr, 10) : 0;
  }
  /// Whether the match screen was left after that place of the output.
  bool left_match_after(std::size_t at) {
    const auto left = last_line("match left");
    return left && left->at > at;
  }
  /// The watched value as last printed; empty before.
  std::string model(const std::string& value) { return last("model " + value + " = ").value_or(""); }
  /// The shown match's menu as last printed: "0" closed, "1" open, "2"
  /// asking; empty before the first match.
  std::string match_menu() { return last("match menu ").value_or(""); }
  /// The shown match's chat line as last printed ("open 1, idle 1, 0
  /// characters"); empty before.
  std::string chat() { return last("chat ").value_or(""); }
  /// How often the text stands in the output's whole lines.
  std::size_t count(const std::string& text) { return scan(text).found; }
  /// Whether it stands there.
  bool printed(const std::string& text) { return count(text) > 0; }
  /// Where it stands last; none where it doesn't.
  std::optional<std::size_t> last_at(const std::string& text) { return scan(text).last; }
  /// The last whole line that holds it; empty where none does.
  std::string line_with(const std::string& text) {
    const auto at = last_at(text);
    if (!at) return {};
    const std::string& all = output();
    const std::size_t start = all.rfind('\n', *at);
    const std::size_t from = start == std::string::npos ? 0 : start + 1;
    return all.substr(from, all.find('\n', *at) - from);
  }

  /// The machine's last lines for a failure's message: the match's steps
  /// left out (the last is told once), each line cut to a few hundred
  /// characters.
  std::string tail(std::size_t lines = 40) {
    const std::string& text = output();
    std::vector<std::string> kept;
    std::size_t end = text.size();
    while (end > 0 && kept.size() < lines) {
      const std::size_t start = text.rfind('\n', end - 1);
      const std::size_t from = start == std::string::npos ? 0 : start + 1;
      std::string line = text.substr(from, end - from);
      end = start == std::string::npos ? 0 : start;
      if (line.empty() || line.starts_with("match step ")) continue;
      if (line.size() > 400) line = line.substr(0, 400) + "...";
      kept.push_back(std::move(line));
    }
    std::string all;
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) all += "  " + *it + "\n";
    return all;
  }

  /// Presses and releases a key in the machine's window.
  bool press(const char* key) {
    setenv("DISPLAY", x_.name().c_str(), 1);
    return x_press_key(kTitle, process_->pid(), key);
  }
  /// A key's press or release alone.
  bool key_event(const char* key, bool down) {
    setenv("DISPLAY", x_.name().c_str(), 1);
    return x_key(kTitle, process_->pid(), key, down);
  }
  bool button(bool down) {
    setenv("DISPLAY", x_.name().c_str(), 1);
    return x_button(kTitle, process_->pid(), down);
  }
  /// Puts the pointer at a place of the window (a negative coordinate from
  /// its far edge).
  bool put_pointer(int x, int y) {
    setenv("DISPLAY", x_.name().c_str(), 1);
    return x_put_pointer(kTitle, process_->pid(), x, y);
  }
  bool move_pointer(int dx, int dy, bool click) {
    setenv("DISPLAY", x_.name().c_str(), 1);
    return x_move_pointer(kTitle, process_->pid(), dx, dy, click);
  }
  /// The machine's online recordings ("[Online]", "[Online Round 2]" and so on).
  std::vector<fs::path> recordings() const {
    std::vector<fs::path> found;
    const fs::path games = game_.path() / "User" / "Games";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(games, error)) {
      if (entry.path().filename().string().find("[Online") != std::string::npos) found.push_back(entry.path());
    }
    return found;
  }

 private:
  std::string name_;
  PrivateXServer x_;
  TempDir program_;
  TempDir home_;
  TempDir game_;
  std::unique_ptr<ChildProcess> process_;

  /// What is known of a text's places in the output's whole lines: the
  /// output only grows, so each look reads only what came since the last.
  struct Scan {
    std::size_t from = 0;
    std::size_t found = 0;
    std::optional<std::size_t> last;
  };
  std::map<std::string, Scan> scans_;

  const Scan& scan(const std::string& wanted) {
    Scan& known = scans_[wanted];
    const std::string& text = output();
    const std::size_t newline = text.rfind('\n');
    if (newline == std::string::npos) return known;
    const std::size_t whole = newline + 1;
    for (std::size_t at = text.find(wanted, known.from); at != std::string::npos && at + wanted.size() <= whole;
         at = text.find(wanted, at + 1)) {
      ++known.found;
      known.last = at;
      known.from = at + 1;
    }
    if (whole >= wanted.size()) known.from = std::max(known.from, whole - wanted.size() + 1);
    return known;
  }
};

class OnlineProcesses : public ::testing::Test {
 protected:
  /// Waits until `done` gives true, on the machines' progress: what each
  /// prints (a match prints its steps as it takes them). Gives false once
  /// no machine has printed anything for the stall limit, and says then
  /// what every machine printed last and how long ago.
  template <typename Done>
  bool wait(Done done, std::source_location where = std::source_location::current()) {
    using Clock = std::chrono::steady_clock;
    std::vector<std::size_t> sizes(machines_.size(), 0);
    std::vector<Clock::time_point> moved(machines_.size(), Clock::now());
    Clock::time_point last = Clock::now();
    while (!done()) {
      const Clock::time_point now = Clock::now();
      for (std::size_t m = 0; m < machines_.size(); ++m) {
        const std::size_t size = machines_[m]->output().size();
        if (size == sizes[m]) continue;
        sizes[m] = size;
        moved[m] = last = now;
      }
      if (now - last > kStallLimit) {
        std::string ages;
        for (std::size_t m = 0; m < machines_.size(); ++m) {
          const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - moved[m]).count();
          ages += " " + machines_[m]->name() + " " + std::to_string(seconds) + " s ago;";
        }
        ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
            << "the wait here saw no machine print anything for " << kStallLimit.count()
            << " s, and what it waited for didn't come; each machine last printed" << ages << "\n"
            << report();
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  /// Waits until the machine logged the line, or ended.
  bool logged(Machine& machine, const std::string& line,
              std::source_location where = std::source_location::current()) {
    return wait([&] { return machine.printed(line) || !machine.running(); }, where) &&
           machine.printed(line);
  }
  /// Every machine's state and last lines, for a failure's message.
  std::string report() {
    std::string all;
    for (Machine* machine : machines_) {
      const bool running = machine->running();
      const auto code = machine->process().exit_code();
      all += "--- " + machine->name() + " (" +
             (running ? std::string("running") : "ended with " + std::to_string(code.value_or(-1))) +
             "), match step " + std::to_string(machine->steps()) + ", focus \"" + machine->focus() + "\"\n";
      all += machine->tail();
    }
    return all;
  }

  /// Presses a key and waits until the program took it: a key it logs, or
  /// the focus it moves (keys typed into a text field aren't logged).
  bool key(Machine& machine, const char* name) {
    const std::string up = std::string("] key ") + name + " up";
    const std::size_t ups = machine.count("] key ");
    const std::string focus = machine.focus();
    const std::size_t models = machine.count("\nmodel ");
    if (!machine.press(name)) return false;
    return wait([&] {
      return machine.count("] key ") > ups || machine.focus() != focus || machine.count("\nmodel ") > models ||
             !machine.running();
    });
  }
  /// Tab until the element of that id has the focus.
  bool tab_to(Machine& machine, const std::string& id) {
    for (int presses = 0; presses < 60; ++presses) {
      if (machine.focus() == id) return true;
      const std::string before = machine.focus();
      if (!machine.press("Tab")) return false;
      if (!wait([&] { return machine.focus() != before || !machine.running(); })) return false;
    }
    return machine.focus() == id;
  }
  /// Types lower-case letters into the focused text field in place of what
  /// it holds. A text field's keys aren't logged and its typed text reaches
  /// the page's model only through its action: the keys are pressed at
  /// once, and the caller waits on what follows them.
  bool type(Machine& machine, const std::string& letters) {
    for (int erased = 0; erased < 32; ++erased) {
      if (!machine.press("BackSpace")) return false;
    }
    for (char letter : letters) {
      const std::string key(1, letter);
      if (!machine.press(key.c_str())) return false;
    }
    return true;
  }

  /// The fields of each row of a list value, in order.
  static std::vector<std::string> rows_of(const std::string& list) {
    static const std::regex row("\\{([^{}]*)\\}");
    std::vector<std::string> rows;
    for (std::sregex_iterator it(list.begin(), list.end(), row), end; it != end; ++it) rows.push_back((*it)[1]);
    return rows;
  }

  /// The index of the first row of a list value whose fields hold the text.
  static std::optional<std::size_t> row_with(const std::string& list, const std::string& text) {
    const std::vector<std::string> rows = rows_of(list);
    const auto found = std::ranges::find_if(rows, [&](const std::string& fields) { return fields.contains(text); });
    if (found == rows.end()) return std::nullopt;
    return static_cast<std::size_t>(found - rows.begin());
  }

  /// The fields of every place of a lobby's team columns, left then right.
  static std::vector<std::string> lobby_places(Machine& machine) {
    std::vector<std::string> places = rows_of(machine.model("lobby.left_places"));
    std::ranges::move(rows_of(machine.model("lobby.right_places")), std::back_inserter(places));
    return places;
  }

  /// The id of the first place of a lobby's team columns that adds a team.
  static std::optional<std::string> add_place(Machine& machine) {
    static const std::regex id_field("(?:^|, )id=\"([^\"]*)\"");
    for (const std::string& fields : lobby_places(machine)) {
      std::smatch id;
      if (fields.find("add=true") != std::string::npos && std::regex_search(fields, id, id_field)) return id[1];
    }
    return std::nullopt;
  }

  /// Whether the lobby's place of that id is empty or holds another
  /// player's team.
  static bool empty_or_others_at(Machine& machine, const std::string& id) {
    for (const std::string& fields : lobby_places(machine)) {
      if (fields.contains("id=\"" + id + "\"")) return fields.contains("filled=false") || fields.contains("about=\"team\"");
    }
    return false;
  }

  /// The teams placed in the machine's lobby.
  static std::size_t placed_teams(Machine& machine) {
    return static_cast<std::size_t>(std::ranges::count_if(
        lobby_places(machine), [](const std::string& fields) { return fields.contains("filled=true"); }));
  }

  /// From the lobby page: Add a team, the saved team of that row, back in
  /// the lobby with it placed (every machine's team file holds the same
  /// teams, and a game takes one name once). No other machine adds a team
  /// meanwhile: the place that adds one stays where it is.
  void add_team(Machine& machine, int saved_row) {
    SCOPED_TRACE(machine.name() + " adds a team");
    std::optional<std::string> place;
    ASSERT_TRUE(wait([&] { return (place = add_place(machine)).has_value(); })) << report();
    // A focus on an empty place, or on another player's team, was on the
    // place that adds one, which it follows as other machines' teams arrive,
    // a frame after the lobby shows them: it is waited for there, where a Tab
    // pressed meanwhile would go on from the place the focus moves to.
    const std::string at = machine.focus();
    if (at.starts_with("team-") && at != *place && empty_or_others_at(machine, at)) {
      ASSERT_TRUE(wait([&] { return machine.focus() == *place; })) << report();
    }
    ASSERT_TRUE(tab_to(machine, *place)) << report();
    ASSERT_TRUE(key(machine, "Return"));
    // The add-team page lists the saved teams with the first one focused.
    ASSERT_TRUE(wait([&] { return machine.focus().starts_with("saved-"); })) << report();
    ASSERT_TRUE(tab_to(machine, "saved-" + std::to_string(saved_row))) << report();
    const std::size_t teams = machine.count("] the team ");
    ASSERT_TRUE(key(machine, "Return"));
    ASSERT_TRUE(wait([&] { return machine.count("] the team ") > teams; })) << report();
  }

  /// Add a team by its keys alone with the pointer in the window's corner,
  /// away from every list: from the lobby's own focus (the place that adds
  /// a team, or a team above it) Down reaches the place, Return opens Add a
  /// team, Down reaches the saved team of that row and Return adds it.
  void add_team_by_keys(Machine& machine, int saved_row) {
    SCOPED_TRACE(machine.name() + " adds a team by keys");
    ASSERT_TRUE(machine.put_pointer(-1, -1));
    std::optional<std::string> place;
    ASSERT_TRUE(wait([&] { return (place = add_place(machine)).has_value(); })) << report();
    const auto down_to = [&](const std::string& id) {
      for (int presses = 0; presses < 6 && machine.focus() != id; ++presses) {
        if (!key(machine, "Down")) return false;
      }
      return machine.focus() == id;
    };
    ASSERT_TRUE(down_to(*place)) << report();
    ASSERT_TRUE(key(machine, "Return"));
    ASSERT_TRUE(wait([&] { return machine.focus().starts_with("saved-"); })) << report();
    ASSERT_TRUE(down_to("saved-" + std::to_string(saved_row))) << report();
    const std::size_t teams = machine.count("] the team ");
    ASSERT_TRUE(key(machine, "Return"));
    ASSERT_TRUE(wait([&] { return machine.count("] the team ") > teams; })) << report();
  }

  /// Escape in the host's lobby with a guest in asks before it closes the
  /// game: the question's Stay has the focus, and Return on it keeps the
  /// game with the guest in it.
  void escape_asks_and_stay_keeps(Machine& host, Machine& guest) {
    SCOPED_TRACE("Escape in the host's lobby");
    const std::string before = host.focus();
    ASSERT_TRUE(key(host, "Escape"));
    ASSERT_TRUE(wait([&] { return host.focus() == "lobby-leave-stay"; })) << report();
    ASSERT_TRUE(key(host, "Return"));
    ASSERT_TRUE(wait([&] { return host.focus() != "lobby-leave-stay"; })) << report();
    EXPECT_EQ(host.focus(), before);
    EXPECT_EQ(host.output().find("] the game duel closes"), std::string::npos) << report();
    EXPECT_NE(host.model("lobby.rows").find(guest.name()), std::string::npos) << host.model("lobby.rows");
    EXPECT_EQ(guest.output().find("] out of the game"), std::string::npos) << report();
  }

  /// The host's map window: a new random map in place of the library map
  /// the game opened with.
  void new_random_map(Machine& host) {
    SCOPED_TRACE("a new random map");
    ASSERT_TRUE(tab_to(host, "match-map")) << report();
    ASSERT_TRUE(key(host, "Return"));
    ASSERT_TRUE(wait([&] { return host.focus() == "lobby-new-map"; })) << report();
    const std::size_t maps = host.count("] the game duel plays on ");
    ASSERT_TRUE(key(host, "Return"));
    ASSERT_TRUE(wait([&] { return host.count("] the game duel plays on ") > maps; })) << report();
  }

  void ready(Machine& machine) {
    SCOPED_TRACE(machine.name() + " gets ready");
    // After a round, Ready takes a press once every player is back.
    ASSERT_TRUE(wait([&] { return machine.model("lobby.ready_takes") == "true"; })) << report();
    ASSERT_TRUE(tab_to(machine, "lobby-ready")) << report();
    ASSERT_TRUE(key(machine, "Return"));
    ASSERT_TRUE(wait([&] { return machine.model("lobby.ready_on") == "true"; })) << report();
  }

  /// Waits until the match on the machine's screen moves: its first steps
  /// taken since it was shown. An online round's match steps only once
  /// every machine has loaded it.
  void match_moves(Machine& machine) {
    SCOPED_TRACE(machine.name() + "'s match moves");
    const auto shown = machine.last_at("] match: drop shadow ");
    ASSERT_TRUE(shown) << report();
    ASSERT_TRUE(wait([&] {
      const auto line = machine.step_line();
      return (line && line->at > *shown && machine.steps() >= 3) || !machine.running();
    })) << report();
    ASSERT_TRUE(machine.running()) << report();
  }

  /// The name the program logs a key by, for X's name of it.
  static std::string logged_name(const char* key) {
    static const std::map<std::string, std::string> names = {
        {"space", "Space"}, {"Next", "PageDown"}, {"Prior", "PageUp"}, {"BackSpace", "Backspace"}};
    const auto found = names.find(key);
    return found != names.end() ? found->second : std::string(key);
  }

  /// Holds a key (or the pointer's first button, for a null key) over two
  /// steps of the match, as a player's finger does: the match reads its keys
  /// and buttons as held at its turns and steps. The press is let go once
  /// the program logged it and its match took two steps since (or left the
  /// match screen), and the hold ends once the program logged the release:
  /// a press that followed a release the program hadn't taken yet would be
  /// taken as the key's repeat, the release with it. The program takes a
  /// key at the turn after it came: a match that took kKeySteps steps
  /// without logging it has lost it.
  void hold(Machine& machine, const char* key) {
    const std::string name = key ? "key " + logged_name(key) : std::string("button Mouse.Left");
    SCOPED_TRACE(machine.name() + " holds " + name);
    // What the output held is counted before the event is sent: the program
    // may take it and log it before this thread looks again.
    const auto send = [&](bool down) -> std::optional<std::uint64_t> {
      const std::string line = "] " + name + (down ? " down\n" : " up\n");
      const std::size_t before = machine.count(line);
      const std::uint64_t from = machine.steps();
      if (!(key ? machine.key_event(key, down) : machine.button(down))) return std::nullopt;
      std::uint64_t steps = 0;
      const bool done = wait([&] {
        if (machine.count(line) <= before) return !machine.running() || machine.steps() > from + kKeySteps;
        steps = machine.steps();
        return true;
      });
      return done && machine.count(line) > before ? std::optional(steps) : std::nullopt;
    };
    const std::size_t from = machine.output().size();
    const auto down = send(true);
    ASSERT_TRUE(down) << "the program didn't log the press\n" << report();
    ASSERT_TRUE(wait([&] { return machine.steps() >= *down + 2 || machine.left_match_after(from) || !machine.running(); }))
        << report();
    ASSERT_TRUE(send(false)) << "the program didn't log the release\n" << report();
  }

  /// A click of the pointer's first button held over two steps, and a step
  /// taken after its release was logged (the player prints a turn's other
  /// values before its steps), or the menu's change: what the click did is
  /// printed by then.
  void click(Machine& machine) {
    const std::string menu = machine.match_menu();
    const std::size_t from = machine.output().size();
    ASSERT_NO_FATAL_FAILURE(hold(machine, nullptr));
    const std::uint64_t steps = machine.steps();
    ASSERT_TRUE(wait([&] {
      return machine.steps() > steps || machine.match_menu() != menu || machine.left_match_after(from) ||
             !machine.running();
    })) << report();
  }

  /// Leaves the round by the match's menu: Escape opens it, and its items
  /// take the pointer only. From the board's bottom edge the pointer goes up
  /// a pixel at a time and clicks at each place until a click opens a
  /// question: below the volume's slider nothing, then the slider (a click
  /// there sets the volume), then Quit, the lowest item that asks. The
  /// sweep goes no further than the board is high (256 pixels). The
  /// question opens with the pointer about its middle, where its yes ends:
  /// a click there, or a little left of there, takes the yes, and the menu
  /// closes as the round ends.
  void quit_round(Machine& machine) {
    SCOPED_TRACE(machine.name() + " quits the round");
    constexpr int kBoardHeight = 256;
    // The match screen is up and its match steps.
    ASSERT_TRUE(logged(machine, "] match: drop shadow ")) << report();
    ASSERT_NO_FATAL_FAILURE(match_moves(machine));
    ASSERT_NO_FATAL_FAILURE(hold(machine, "Escape"));
    ASSERT_TRUE(wait([&] { return machine.match_menu() != "0" || !machine.running(); }));
    ASSERT_EQ(machine.match_menu(), "1") << report();
    ASSERT_TRUE(machine.move_pointer(0, 4000, false));
    for (int height = 0; machine.match_menu() == "1"; ++height) {
      ASSERT_LT(height, kBoardHeight) << "no click of the menu board asked a question\n" << report();
      ASSERT_TRUE(machine.move_pointer(0, -1, false));
      ASSERT_NO_FATAL_FAILURE(click(machine));
    }
    ASSERT_EQ(machine.match_menu(), "2") << report();
    for (const int dx : {0, -8}) {
      ASSERT_TRUE(machine.move_pointer(dx, 0, false));
      ASSERT_NO_FATAL_FAILURE(click(machine));
      if (machine.match_menu() != "2") break;
    }
    EXPECT_EQ(machine.match_menu(), "0") << "the question's yes wasn't taken\n" << report();
  }

  /// A recording plays through pvr-replay to its end with no parting.
  static void expect_replays(Machine& machine, const fs::path& recording) {
    SCOPED_TRACE(machine.name() + "'s recording " + recording.filename().string());
    const auto replay = run_tool(built_path("PVR_REPLAY_PROGRAM"),
                                 "'" + recording.string() + "' --game-dir '" + machine.game_folder().string() + "'");
    EXPECT_EQ(replay.exit_code, 0) << replay.output;
    EXPECT_EQ(replay.output.find("parted"), std::string::npos) << replay.output;
  }

  void expect_replayed(Machine& machine) {
    const auto recordings = machine.recordings();
    ASSERT_EQ(recordings.size(), 1u) << report();
    expect_replays(machine, recordings.front());
  }

  /// From the game page of a program just started, Play online: the join
  /// page opens with its first row focused. Its list's rows are in its model
  /// before it opens, so a Tab pressed before it would move the focus on
  /// from that row.
  void open_join_page(Machine& machine) {
    ASSERT_TRUE(wait([&] { return machine.focus().starts_with("kind-") || !machine.running(); }))
        << report();
    ASSERT_TRUE(tab_to(machine, "kind-wormnet")) << report();
    ASSERT_TRUE(key(machine, "Return"));
    ASSERT_TRUE(wait([&] { return machine.focus().starts_with("join-row-") || !machine.running(); }))
        << report();
  }

  /// The host opens a game from the menus, on the local network or in the
  /// room of that title (with the servers' options); the options a guest
  /// starts with to find it.
  void open_game(Machine& host, const std::string& room, const std::vector<std::string>& servers,
                 std::vector<std::string>& guest_options) {
    // Play online, then the local network's header hosts a game.
    std::vector<std::string> host_options = servers;
    host_options.insert(host_options.end(), player_options_.begin(), player_options_.end());
    host.start(host_options);
    ASSERT_NO_FATAL_FAILURE(open_join_page(host));
    std::optional<std::size_t> header;
    ASSERT_TRUE(wait([&] { return (header = row_with(host.model("join.rows"), "title=\"" + room + "\"")).has_value(); }))
        << report();
    ASSERT_TRUE(tab_to(host, "join-row-" + std::to_string(*header))) << report();
    ASSERT_TRUE(key(host, "Return"));
    ASSERT_TRUE(wait([&] { return host.focus() == "host-name" || !host.running(); })) << report();
    // The name box holds the player's game name: a name typed in its place,
    // then the page's OPEN THE GAME.
    ASSERT_TRUE(type(host, "duel")) << report();
    ASSERT_TRUE(tab_to(host, "host-open")) << report();
    ASSERT_TRUE(key(host, "Return"));
    guest_options = servers;
    if (room == "Local network") {
      const auto lan_port = host.process().wait_for_line("^lan port (\\d+)$");
      ASSERT_TRUE(lan_port) << report();
      EXPECT_TRUE(logged(host, "] the game duel is open on the local network\n")) << report();
      guest_options.insert(guest_options.end(), {"--lan-port", (*lan_port)[1]});
    } else {
      ASSERT_TRUE(logged(host, "] the game duel is open ")) << report();
    }
  }

  /// The guest's join page lists the game after the local network's header,
  /// and the game takes the focus when it comes; the host's lobby then lists
  /// the guest.
  void join_game(Machine& host, Machine& guest, const std::vector<std::string>& guest_options) {
    SCOPED_TRACE(guest.name() + " joins");
    std::vector<std::string> options = guest_options;
    options.insert(options.end(), player_options_.begin(), player_options_.end());
    guest.start(options);
    ASSERT_NO_FATAL_FAILURE(open_join_page(guest));
    std::optional<std::size_t> game;
    ASSERT_TRUE(wait([&] { return (game = row_with(guest.model("join.rows"), "name=\"duel\"")).has_value(); }))
        << report();
    ASSERT_TRUE(tab_to(guest, "join-row-" + std::to_string(*game))) << report();
    ASSERT_TRUE(key(guest, "Return"));
    ASSERT_TRUE(logged(guest, "] joining the game ")) << report();
    EXPECT_NE(guest.output().find("] joining the game duel of " + host.name() + " at 127.0.0.1:"), std::string::npos)
        << report();
    ASSERT_TRUE(wait([&] { return host.model("lobby.rows").find(guest.name()) != std::string::npos; }))
        << report();
  }

  /// The host starts the round once every player is ready, and its match
  /// shows and moves on every machine.
  void start_round(Machine& host) {
    SCOPED_TRACE("the host starts a round");
    std::vector<std::size_t> starts;
    std::vector<std::size_t> shown;
    for (Machine* machine : machines_) {
      starts.push_back(machine->count("] a round of the online match starts"));
      shown.push_back(machine->count("] match: drop shadow "));
    }
    ASSERT_TRUE(wait([&] { return host.model("lobby.start_on") == "true"; })) << report();
    ASSERT_TRUE(tab_to(host, "lobby-start")) << report();
    ASSERT_TRUE(key(host, "Return"));
    for (std::size_t m = 0; m < machines_.size(); ++m) {
      Machine& machine = *machines_[m];
      ASSERT_TRUE(wait([&] {
        return machine.count("] a round of the online match starts") > starts[m] || !machine.running();
      })) << report();
      ASSERT_TRUE(wait([&] { return machine.count("] match: drop shadow ") > shown[m] || !machine.running(); }))
          << report();
    }
    for (Machine* machine : machines_) ASSERT_NO_FATAL_FAILURE(match_moves(*machine));
  }

  /// The host opens the game, the guests join it in turn, the host takes a
  /// new random map, every machine adds a team (saved team n for the n-th
  /// machine), all get ready, the host starts, and the round's match shows
  /// and moves on every machine.
  void play_first_round(Machine& host, const std::vector<Machine*>& guests, const std::string& room = "Local network",
                        const std::vector<std::string>& servers = {}) {
    machines_ = {&host};
    machines_.insert(machines_.end(), guests.begin(), guests.end());
    for (Machine* machine : machines_) ASSERT_TRUE(machine->has_display()) << "Xvfb didn't start";
    std::vector<std::string> guest_options;
    ASSERT_NO_FATAL_FAILURE(open_game(host, room, servers, guest_options));
    for (Machine* guest : guests) ASSERT_NO_FATAL_FAILURE(join_game(host, *guest, guest_options));
    ASSERT_NO_FATAL_FAILURE(new_random_map(host));
    // One machine after another, each once every lobby shows the teams
    // before it: a team that comes while a machine presses Return on the
    // place that adds one would take that place from under the key.
    for (std::size_t m = 0; m < machines_.size(); ++m) {
      ASSERT_NO_FATAL_FAILURE(add_team(*machines_[m], static_cast<int>(m)));
      for (Machine* machine : machines_) {
        ASSERT_TRUE(wait([&] { return placed_teams(*machine) > m || !machine->running(); }))
            << report();
      }
    }
    for (Machine* guest : guests) ASSERT_NO_FATAL_FAILURE(ready(*guest));
    ASSERT_NO_FATAL_FAILURE(ready(host));
    ASSERT_NO_FATAL_FAILURE(start_round(host));
  }

  /// A round between a host and one guest.
  void play_a_round(Machine& host, Machine& guest, const std::string& room = "Local network",
                    const std::vector<std::string>& servers = {}) {
    play_first_round(host, {&guest}, room, servers);
  }

  std::vector<Machine*> machines_;
  /// Options every machine's program starts with besides its own.
  std::vector<std::string> player_options_;
};

}  // namespace pvr::test::online
