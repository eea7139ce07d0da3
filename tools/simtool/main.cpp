/// @file main.cpp pvr-simtool: builds a match state with the root and the
/// build-time listeners and prints its figures: region sizes, objects,
/// generator draws and the angle routines at chosen angles.
#include <cxxopts.hpp>
#include <fmt/format.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <variant>
#include <vector>

#include "sim/core/fixed_math.h"
#include "sim/core/listeners.h"
#include "sim/core/match_state.h"

namespace {

using pvr::sim::MatchState;

constexpr const char* kKindNames[] = {"Manager",    "Listener", "Team",   "Worm",     "Landscape",  "Decor",
                                      "Gravestone", "Projectile", "Crate", "Mine",     "OilDrum",    "Fire",
                                      "Arrow",      "GasCloud", "Strike", "DragonBall", "TimedCharge", "StrikeWorm"};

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
      children += fmt::format(" {}", child);
    }
    fmt::print("  {:>4} parent {:>4} {:<11} tag ({}, {}){}{}\n", node.id, node.parent, kKindNames[node.body.index()],
               tag.slot, tag.class_id, children.empty() ? "" : " children", children);
  }
}

}  // namespace

int main(int argc, char** argv) {
  cxxopts::Options options("pvr-simtool", "Builds a match state and prints its figures.");
  options.add_options()("logic", "logic version", cxxopts::value<std::int32_t>()->default_value("500"))(
      "seed", "random seed of the three generators", cxxopts::value<std::uint32_t>()->default_value("0"))(
      "frame", "frame counter for the main generator", cxxopts::value<std::uint32_t>()->default_value("0"))(
      "draws", "draws to print from each generator", cxxopts::value<int>()->default_value("4"))(
      "angle", "angles to print sine, cosine and arctangent for", cxxopts::value<std::vector<std::uint32_t>>())(
      "h,help", "this text");
  try {
    const auto args = options.parse(argc, argv);
    if (args.count("help") != 0) {
      fmt::print("{}", options.help());
      return 0;
    }
    MatchState state;
    state.settings.set_i32(0, args["logic"].as<std::int32_t>());
    const std::uint32_t seed = args["seed"].as<std::uint32_t>();
    state.main_random = seed;
    state.second_random = seed;
    state.status.placement_random = seed;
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
        fmt::print("  {:#06x}: sin {:>7} cos {:>7} atan2 {:#06x}\n", angle, sin, cos,
                   pvr::sim::fixed_atan2(sin, cos) & 0xFFFF);
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pvr-simtool: %s\n", e.what());
    return 2;
  }
  return 0;
}
