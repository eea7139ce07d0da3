/// @file main.cpp pvr-simtool: builds a match state with the root and the
/// build-time listeners and prints its figures: region sizes, objects,
/// generator draws and the angle routines at chosen angles. Its `step`
/// command steps a small round over a script of inputs (see step_script.h)
/// and prints each step's counters and the fidelity notes; its `objects`
/// command sets a small round up with its objects and prints the tree; its
/// `worm-trace` command traces a worm walking, jumping and falling (see
/// worm_trace.h), its `weapon-trace` command a scripted turn of a shot
/// (see weapon_trace.h), its `strike-trace` and `gas-trace` commands scripted
/// turns of a strike and of gas (see kind_traces.h), its `hazard-trace`
/// command a round of mines, oil drums and fire (see hazard_trace.h), its
/// `rope-trace` and `homing-trace` commands scripted turns of a rope swing
/// and of a homing shot (see steering_trace.h); its `image` command writes
/// and lists the state
/// image of a round with an object of every kind (see image_dump.h); its
/// `round` command plays an input-free round to its end (see round_trace.h),
/// its `crate-trace` command traces the crates and gravestones of such a
/// round (see crate_trace.h).
#include <cxxopts.hpp>
#include <fmt/format.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "sim/core/fixed_math.h"
#include "sim/core/frame_step.h"
#include "sim/core/listeners.h"
#include "sim/core/match_state.h"
#include "sim/core/session_players.h"
#include "sim/start/build_objects.h"
#include "image_dump.h"
#include "crate_trace.h"
#include "round_trace.h"
#include "step_script.h"
#include "support/setup_round_fixture.h"
#include "hazard_trace.h"
#include "kind_traces.h"
#include "steering_trace.h"
#include "weapon_trace.h"
#include "worm_trace.h"

namespace {

using pvr::sim::MatchState;

// The first bare argument chooses what runs. Most commands hand over to a trace routine elsewhere,
// while the object listing and the scripted steps are done here, each on a fixture round of its
// own. Without a command, a bare state with the root and three listeners is built, and its sizes,
// objects, random draws and angles are printed. The helpers print from a state they are given, and
// the kind names are indexed by the body variant's alternative, so the table must keep the
// variant's order. A handler's return value becomes the exit code.
constexpr const char* kKindNames[] = {"Manager",    "Listener", "Team",   "Worm",     "Landscape",  "Decor",
                                      "Gravestone", "Projectile", "Crate", "Mine",     "OilDrum",    "Fire",
                                      "Arrow",      "GasCloud", "Strike", "DragonBall", "TimedCharge", "StrikeWorm"};

// The figures are sizeof values, fixed when the program is built. Memory that a member allocates
// for itself isn't counted in them, so the last line is the size of the object alone and doesn't
// grow with the round.
void print_regions() {
  fmt::print("regions (bytes):\n");
  fmt::print("  settings summary   {:>8}\n", sizeof(pvr::sim::MatchSettings));
  fmt::print("  weapon table       {:>8}\n", sizeof(MatchState::weapons));
  fmt::print("  frame block        {:>8}\n", sizeof(pvr::sim::FrameBlock));
  fmt::print("  shuffle bags       {:>8}\n", sizeof(MatchState::bags));
  fmt::print("  team region        {:>8}\n", sizeof(pvr::sim::TeamRegion));
  fmt::print("  team record        {:>8}\n", sizeof(pvr::sim::TeamRecord));
  fmt::print("  worm record        {:>8}\n", sizeof(pvr::sim::WormRecord));
  fmt::print("  weapon stock       {:>8}\n", sizeof(pvr::sim::WeaponStock));
  fmt::print("  whole state object {:>8}\n", sizeof(MatchState));
}

void print_objects(const MatchState& state) {
  fmt::print("objects: {} (next id {})\n", state.objects.size(), state.objects.next_id());
  for (const auto& node : state.objects) {
    const auto tag = pvr::sim::tag_of(node.body);
    std::string children;
    for (const auto child : node.children.ids) {
      // Each id brings its own leading space, so the list joins straight onto the word before it,
      // and an object without children prints neither.
      children += fmt::format(" {}", child);
    }
    fmt::print("  {:>4} parent {:>4} {:<11} tag ({}, {}){}{}\n", node.id, node.parent, kKindNames[node.body.index()],
               tag.slot, tag.class_id, children.empty() ? "" : " children", children);
  }
}

/// Counts what one step tells.
class CountingObserver : public pvr::sim::MatchObserver {
 public:
  void on_message(pvr::sim::ObjectId, const pvr::sim::Message&) override { ++messages; }
  void on_event(const pvr::sim::Event&) override { ++events; }
  void on_command(const pvr::sim::InputMessage&) override { ++commands; }
  // The counts have no reset: run_steps makes a new observer for each step, which starts them at
  // 0.
  int messages = 0;
  int events = 0;
  int commands = 0;
};

/// The root, the three build-time listeners, team 1's object with its worm,
/// and two teams of players 0 and 1 in an online round of player 0 (or a
/// replay of it).
MatchState fixture_round(std::int32_t logic, bool replay) {
  MatchState state;
  pvr::sim::MatchSettings& settings = state.settings;
  // Settings are written by their offset. The logic version is the 32-bit value at 0, which
  // logic_version() reads back.
  settings.set_i32(0, logic);
  settings.set_byte(90, 2);
  settings.set_byte(100, 0);
  settings.set_byte(116, 1);
  // Together with byte 289 this tells the two rounds apart: 1 and 0 for the online round, 0 and
  // 0xFF for the replay.
  settings.set_byte(277, replay ? 0 : 1);
  settings.set_i32(280, 16);
  settings.set_byte(288, 2);
  settings.set_byte(289, replay ? 0xFF : 0);
  state.teams.team_count = 2;
  for (std::int32_t t = 1; t <= 2; ++t) {
    // Teams are numbered from 1 and players from 0, so team 1 belongs to player 0 and team 2 to
    // player 1.
    state.team(t).player = t - 1;
    state.team(t).worm_count = 1;
    state.team(t).worms[0].health() = 100;
  }
  // The capacity follows from the logic version, so it has to be worked out for the same version
  // that went into the settings.
  state.handles.capacity = pvr::sim::HandleRegistry::capacity_for(logic);
  // The root must be in the tree before the team object can be added beneath it.
  const pvr::sim::ObjectId root = state.objects.add_root(pvr::sim::Manager{});
  // Only this listener's id is kept, because the worm is added under it further down.
  const pvr::sim::ObjectId launcher = pvr::sim::setup::make_listener_25(state);
  pvr::sim::setup::make_listener_24(state);
  pvr::sim::setup::make_listener_23(state);
  state.objects.add_child(root, pvr::sim::Team{pvr::sim::BodyTag{1, pvr::sim::kClassTeam}});
  // The worm hangs under the listener and not under its team. Its id also goes onto the entity
  // list, which is kept apart from the tree. Team 2 has its records but gets no object.
  state.entities.push(state.objects.add_child(launcher, pvr::sim::Worm{pvr::sim::BodyTag{0x11, pvr::sim::kClassWorm}}));
  // Comes last, when the settings and the teams' players are filled in.
  pvr::sim::init_session_players(state);
  return state;
}

/// The position an object's body gives: its Entity's, or a cloud's.
std::string position_of(const pvr::sim::ObjectBody& body) {
  // Turns 16.16 fixed point into pixels with two decimals: 0x18000 is 98304, which gives 1.50.
  const auto pixels = [](std::int32_t v) { return fmt::format("{:.2f}", v / 65536.0); };
  // Most placed bodies carry an Entity and are answered here; a Decor keeps its position in its
  // item and needs the case below.
  if (const auto* entity = pvr::sim::entity_in(body)) {
    return fmt::format("{:>9} {:>9}", pixels(entity->x), pixels(entity->y));
  }
  if (const auto* cloud = std::get_if<pvr::sim::Decor>(&body)) {
    return fmt::format("{:>9} {:>9}", pixels(cloud->item.x), pixels(cloud->item.y));
  }
  // A body with no position leaves its two columns blank.
  return "";
}

/// A round of 640 x 240 pixels, solid from row 200, with a spawn place every
/// 40 pixels along row 100; its teams alternate between two alliances.
int run_objects(const cxxopts::ParseResult& args) {
  pvr::test::SetupRoundSpec spec;
  spec.logic = args["logic"].as<std::int32_t>();
  spec.seed = args["seed"].as<std::uint32_t>();
  spec.width = 640;
  spec.height = 240;
  spec.floor = 200;
  spec.border = args.count("border") != 0;
  // The places run from x 20 to x 620, which makes 16 of them.
  for (std::int32_t x = 20; x < spec.width; x += 40) spec.spawns.emplace_back(x, 100);
  const int teams = args["teams"].as<int>();
  const int worms = args["worms"].as<int>();
  // Checked before the casts below: a negative number of teams would turn into a huge length for
  // assign, and a number of worms above 255 wouldn't fit its byte.
  if (teams < 1 || teams > 6 || worms < 1 || worms > 8) {
    std::fprintf(stderr, "pvr-simtool: 1 to 6 teams of 1 to 8 worms\n");
    return 2;
  }
  spec.teams.assign(static_cast<std::size_t>(teams), static_cast<std::uint8_t>(worms));
  spec.objects = static_cast<std::uint8_t>(args["objects"].as<int>());
  spec.object_kind = static_cast<std::uint8_t>(args["kind"].as<int>());
  spec.place_order = static_cast<std::uint8_t>(args["order"].as<int>());
  pvr::sim::setup::BuiltMatch built = pvr::test::setup_round(spec);
  // The objects are built into built.state itself; the result only tells whether that succeeded,
  // and with what error if not.
  const auto result = pvr::sim::setup::build_objects(built);
  const MatchState& state = built.state;
  fmt::print("round: logic version {}, {} x {} pixels{}, water at {}, seed {}\n", spec.logic, spec.width, spec.height,
             spec.border ? " with its border" : "", state.frame_block.water_level, spec.seed);
  // A failure doesn't end the command. The objects that were made before it are still listed,
  // which shows how far the set-up got, and the exit code becomes 1.
  if (!result) {
    fmt::print("set-up failed: kind {}, \"{}\"\n", result.error().kind, result.error().text);
  }
  fmt::print("objects: {} (next id {})\n", state.objects.size(), state.objects.next_id());
  fmt::print("  {:>4} {:>6} {:<11} {:<9} {:>9} {:>9}\n", "id", "parent", "kind", "tag", "x", "y");
  for (const auto& node : state.objects) {
    const auto tag = pvr::sim::tag_of(node.body);
    // The tag is formatted to a string first, so that the column's width applies to the whole pair
    // and not to its two numbers.
    fmt::print("  {:>4} {:>6} {:<11} {:<9} {}\n", node.id, node.parent, kKindNames[node.body.index()],
               fmt::format("({}, {})", tag.slot, tag.class_id), position_of(node.body));
  }
  // Read after the set-up, so these are the places it didn't use up and the generator's value once
  // its draws are done.
  fmt::print("spawn places left: {}; placement generator {}\n", state.places.size(), state.status.placement_random);
  fmt::print("notes:{}\n", state.fidelity_notes.empty() ? " none" : "");
  for (const std::string_view note : state.fidelity_notes) {
    fmt::print("  {}\n", note);
  }
  return result ? 0 : 1;
}

int run_steps(const std::string& path, std::int32_t logic, bool replay) {
  std::ifstream file(path);
  if (!file) {
    std::fprintf(stderr, "pvr-simtool: can't read %s\n", path.c_str());
    return 2;
  }
  std::stringstream text;
  // Reads the whole file in one go. An empty file sets the stream's fail bit, but str() still
  // gives the parser an empty string.
  text << file.rdbuf();
  const auto script = pvr::tools::parse_step_script(text.str());
  // The whole script is parsed before the round is built, so an error in its last line is reported
  // before a single step has run.
  if (!script) {
    std::fprintf(stderr, "pvr-simtool: %s\n", script.error().c_str());
    return 2;
  }
  // One state serves the whole script, so each step goes on from what the earlier ones left.
  MatchState state = fixture_round(logic, replay);
  int number = 0;
  for (const pvr::tools::ScriptStep& step : *script) {
    // A repeated step sends the same inputs and options each time. The number printed counts on
    // over the script: steps repeated 2 and 3 times print as 1 to 5.
    for (int k = 0; k < step.repeat; ++k) {
      CountingObserver observer;
      // The loop doesn't carry over inputs that the step leaves unconsumed; the next call gets its
      // own list. The two figures printed side by side show when that happens.
      const std::uint64_t consumed = pvr::sim::step_frame(state, step.inputs, step.options, &observer);
      const pvr::sim::StatusBlock& status = state.status;
      fmt::print("step {}: consumed {} of {}, frame {}{}, messages {}, events {}, commands {}, board {}/{}, log {}\n",
                 ++number, consumed, step.inputs.size(), state.frame_block.frame,
                 state.frame_block.in_frame != 0 ? " (open)" : "", observer.messages, observer.events,
                 observer.commands, status.board.head, status.board.tail, status.replay_log.size());
    }
  }
  fmt::print("notes:{}\n", state.fidelity_notes.empty() ? " none" : "");
  for (const std::string_view note : state.fidelity_notes) {
    fmt::print("  {}\n", note);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  cxxopts::Options options("pvr-simtool",
                           "Builds a match state and prints its figures; `pvr-simtool step SCRIPT` steps a small "
                           "round over a script of inputs; `pvr-simtool objects` sets a small round up and prints "
                           "its objects; `pvr-simtool worm-trace` traces a worm walking, jumping and falling on a "
                           "small land; `pvr-simtool weapon-trace` traces a scripted turn of a Bazooka "
                           "shot; `pvr-simtool strike-trace` and `pvr-simtool gas-trace` trace a scripted turn of an Air Strike and of a "
                           "timed charge that leaks gas, `pvr-simtool rope-trace` one of a Ninja Rope swing and "
                           "`pvr-simtool homing-trace` one of a Homing Missile; `pvr-simtool hazard-trace` traces a round of "
                           "mines, oil drums and fire; `pvr-simtool image` writes and lists the state image of a round with an "
                           "object of every kind; `pvr-simtool round` plays an input-free round to its end by turn "
                           "time-outs; `pvr-simtool crate-trace` traces the crates and gravestones of such a round.");
  // Options with a default can be read without a test. Those without one, such as command, script,
  // angle and out, must be looked up with count() first, because as() throws when there is no
  // value.
  options.add_options()("command",
                        "\"step\" to step a round over a script, \"objects\" to set a round up, \"worm-trace\" "
                        "for the worm trace, \"weapon-trace\", \"strike-trace\", \"gas-trace\", \"rope-trace\" and "
                        "\"homing-trace\" for the weapon traces, \"hazard-trace\" for the hazard trace, \"crate-trace\" "
                        "for the crate trace, \"image\" for the "
                        "state image, \"round\" for the round trace",
                        cxxopts::value<std::string>())(
      "script", "the script of the step command", cxxopts::value<std::string>())(
      "replay", "step a replay instead of this machine's online round")(
      "logic", "logic version", cxxopts::value<std::int32_t>()->default_value("500"))(
      "seed", "random seed of the three generators", cxxopts::value<std::uint32_t>()->default_value("0"))(
      "frame", "frame counter for the main generator", cxxopts::value<std::uint32_t>()->default_value("0"))(
      "draws", "draws to print from each generator", cxxopts::value<int>()->default_value("4"))(
      "angle", "angles to print sine, cosine and arctangent for", cxxopts::value<std::vector<std::uint32_t>>())(
      "teams", "objects: teams of the round", cxxopts::value<int>()->default_value("2"))(
      "worms", "objects: worms of each team", cxxopts::value<int>()->default_value("2"))(
      "objects", "objects: mines and drums to place (option 445)", cxxopts::value<int>()->default_value("4"))(
      "kind", "objects: 0 mines, 1 oil drums, 2 both (option 446)", cxxopts::value<int>()->default_value("2"))(
      "order", "objects: 0 random places, else a fixed order (option 447)", cxxopts::value<int>()->default_value("0"))(
      "border", "objects: the land has its border")(
      "out", "image: the folder to write image.hashed and image.unhashed to", cxxopts::value<std::string>())(
      "tracking", "image: the round tracks its hits")(
      "turn", "round: seconds of a turn", cxxopts::value<int>()->default_value("3"))(
      "round", "round: seconds of the round", cxxopts::value<int>()->default_value("10"))(
      "ready", "round: seconds of the ready countdown", cxxopts::value<int>()->default_value("0"))(
      "h,help", "this text");
  // The first bare argument fills command and the second script, so "step FILE" needs no option
  // names.
  options.parse_positional({"command", "script"});
  options.positional_help(
      "[step SCRIPT | objects | worm-trace | weapon-trace | strike-trace | gas-trace | rope-trace | homing-trace | "
      "hazard-trace | crate-trace | image | round]");
  try {
    const auto args = options.parse(argc, argv);
    // Looked at before the command, so "step --help" prints the help and runs nothing. The format
    // of the step script is added to it.
    if (args.count("help") != 0) {
      fmt::print("{}{}", options.help(), pvr::tools::kStepScriptHelp);
      return 0;
    }
    // With no command at all, control passes this block and goes on to the figures of a bare
    // state.
    if (args.count("command") != 0) {
      if (args["command"].as<std::string>() == "objects") {
        // The parse result is passed whole, since this command reads many of the options itself.
        return run_objects(args);
      }
      if (args["command"].as<std::string>() == "image") {
        // The values fill ImageDumpOptions in the order of its fields: logic, tracking, out. An
        // absent folder becomes an empty string, for which no files are written.
        return pvr::tools::run_image_dump({args["logic"].as<std::int32_t>(), args.count("tracking") != 0,
                                           args.count("out") != 0 ? args["out"].as<std::string>() : std::string()});
      }
      if (args["command"].as<std::string>() == "worm-trace") {
        return pvr::tools::run_worm_trace();
      }
      if (args["command"].as<std::string>() == "weapon-trace") {
        return pvr::tools::run_weapon_trace();
      }
      if (args["command"].as<std::string>() == "strike-trace") {
        return pvr::tools::run_strike_trace();
      }
      if (args["command"].as<std::string>() == "gas-trace") {
        return pvr::tools::run_gas_trace();
      }
      if (args["command"].as<std::string>() == "hazard-trace") {
        return pvr::tools::run_hazard_trace();
      }
      if (args["command"].as<std::string>() == "crate-trace") {
        return pvr::tools::run_crate_trace();
      }
      if (args["command"].as<std::string>() == "rope-trace") {
        return pvr::tools::run_rope_trace();
      }
      if (args["command"].as<std::string>() == "homing-trace") {
        return pvr::tools::run_homing_trace();
      }
      if (args["command"].as<std::string>() == "round") {
        pvr::tools::RoundTraceOptions round;
        round.teams = args["teams"].as<int>();
        round.turn_seconds = args["turn"].as<int>();
        round.round_seconds = args["round"].as<int>();
        round.ready_seconds = args["ready"].as<int>();
        // The same limit of 1 to 6 teams as the objects command has, tested before the round is
        // made.
        if (round.teams < 1 || round.teams > 6) {
          std::fprintf(stderr, "pvr-simtool: 1 to 6 teams\n");
          return 2;
        }
        return pvr::tools::run_round_trace(round);
      }
      // The last test of the chain: an unknown word ends here, and so does "step" without its
      // script, both with exit code 2. The branch of a new command has to stand above it.
      if (args["command"].as<std::string>() != "step" || args.count("script") == 0) {
        std::fprintf(stderr,
                     "pvr-simtool: the commands are \"step SCRIPT\", \"objects\", \"worm-trace\", "
                     "\"weapon-trace\", \"strike-trace\", \"gas-trace\", \"rope-trace\", \"homing-trace\", "
                     "\"hazard-trace\", \"crate-trace\", \"image\" and \"round\"\n");
        return 2;
      }
      return run_steps(args["script"].as<std::string>(), args["logic"].as<std::int32_t>(), args.count("replay") != 0);
    }
    MatchState state;
    // Goes in first, because the handle capacity below is worked out from the version read back
    // out of the settings.
    state.settings.set_i32(0, args["logic"].as<std::int32_t>());
    const std::uint32_t seed = args["seed"].as<std::uint32_t>();
    // All three generators start from the same seed but keep values of their own, so their columns
    // can be compared draw by draw.
    state.main_random = seed;
    state.second_random = seed;
    state.status.placement_random = seed;
    // The frame counter goes into the main generator's draws, so it must be set before the first
    // of them.
    state.frame_block.frame = args["frame"].as<std::uint32_t>();
    state.handles.capacity = pvr::sim::HandleRegistry::capacity_for(state.settings.logic_version());
    state.objects.add_root(pvr::sim::Manager{});
    pvr::sim::setup::make_listener_25(state);
    pvr::sim::setup::make_listener_24(state);
    pvr::sim::setup::make_listener_23(state);

    fmt::print("logic version {}, handle capacity {}\n", state.settings.logic_version(), state.handles.capacity);
    print_regions();
    print_objects(state);
    const int draws = args["draws"].as<int>();
    fmt::print("draws from seed {} at frame {}:\n", seed, state.frame_block.frame);
    // Each draw moves its generator on, so a row continues from the one above it. A count of 0 or
    // less prints no rows.
    for (int i = 0; i < draws; ++i) {
      const std::uint32_t m = state.draw_main_random();
      const std::uint32_t s = state.draw_second_random();
      const std::uint32_t p = state.draw_placement_random();
      fmt::print("  main {:>10}  second {:>10}  placement {:>10}\n", m, s, p);
    }
    if (args.count("angle") != 0) {
      fmt::print("angles:\n");
      for (const std::uint32_t angle : args["angle"].as<std::vector<std::uint32_t>>()) {
        const std::int32_t sin = pvr::sim::fixed_sin(angle);
        const std::int32_t cos = pvr::sim::fixed_cos(angle);
        // Feeding the sine and cosine back gives a check on the three routines, as the result
        // should come out near the angle. The mask brings a negative result into 16 bits: -16384
        // prints as 0xc000. The angle itself is printed as given, so one above 0xFFFF shows more
        // digits.
        fmt::print("  {:#06x}: sin {:>7} cos {:>7} atan2 {:#06x}\n", angle, sin, cos,
                   pvr::sim::fixed_atan2(sin, cos) & 0xFFFF);
      }
    }
  } catch (const cxxopts::exceptions::exception& e) {
    // Must stand before the clause for std::exception, from which this type derives. Both exit
    // with 2, but only errors in the arguments add the usage line.
    fmt::print(stderr, "pvr-simtool: {}\nusage: pvr-simtool [COMMAND] [OPTION...] (--help lists them)\n", e.what());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pvr-simtool: %s\n", e.what());
    return 2;
  }
  return 0;
}
