/// @file simtool_test.cpp pvr-simtool's step command run on a script, as a
/// developer runs it, and its worm, weapon and hazard traces against the kept
/// golden traces.
#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

#include "support/temp_dir.h"
#include "tool_run.h"

namespace {

using pvr::test::ToolRun;

ToolRun run_simtool(const std::string& arguments) { return pvr::test::run_tool(pvr::test::built_path("PVR_SIMTOOL_PROGRAM"), arguments); }

TEST(SimtoolStep, StepsTheRoundOverTheScriptAndPrintsCountersAndNotes) {
  const pvr::test::TempDir dir;
  const auto script = dir.write_text("steps.txt",
                                     "# an idle frame, then inputs up to the tick\n"
                                     "-\n"
                                     "30 1 2 ; 51 7 ; 2 ; 30\n"
                                     "\n"
                                     "stop=1 40 ; 41   # the frame stays open\n"
                                     "2\n"
                                     "2* no-tick ticks=0 85 0 0 0 0 23 1 1700\n"
                                     "6 13\n");
  const ToolRun run = run_simtool("step " + script.string());
  EXPECT_EQ(run.exit_code, 0) << run.output;
  // Six objects: the root, its three listeners and team, and the worm under
  // the first listener; messages 5, 127, 1 and 2 reach them all. The root
  // tells the clock's event 49 as it passes message 51 on.
  EXPECT_EQ(run.output,
            "step 1: consumed 0 of 0, frame 1, messages 24, events 0, commands 1, board 0/0, log 0\n"
            "step 2: consumed 3 of 4, frame 2, messages 40, events 1, commands 3, board 0/0, log 0\n"
            "step 3: consumed 2 of 2, frame 2 (open), messages 23, events 0, commands 1, board 0/0, log 0\n"
            "step 4: consumed 1 of 1, frame 3, messages 18, events 0, commands 1, board 0/0, log 0\n"
            "step 5: consumed 1 of 1, frame 4, messages 13, events 1, commands 1, board 1/0, log 0\n"
            "step 6: consumed 1 of 1, frame 5, messages 13, events 1, commands 1, board 2/0, log 0\n"
            "step 7: consumed 1 of 1, frame 6, messages 24, events 0, commands 1, board 2/0, log 0\n"
            "notes:\n"
            "  a recording's player outside the engine's thirteen\n");
}

TEST(SimtoolStep, RefusesScriptsItCannotRead) {
  const pvr::test::TempDir dir;
  const auto bad = dir.write_text("bad.txt", "-\n30 x\n");
  EXPECT_EQ(run_simtool("step " + bad.string()).output, "pvr-simtool: line 2: \"x\" is not a word\n");
  const auto option = dir.write_text("option.txt", "speed=3 30\n");
  EXPECT_EQ(run_simtool("step " + option.string()).output, "pvr-simtool: line 1: \"speed=3\" is not an option\n");
  const ToolRun missing = run_simtool("step " + (dir.path() / "none.txt").string());
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_NE(missing.output.find("can't read"), std::string::npos);
  EXPECT_EQ(run_simtool("walk").exit_code, 2);
}

/// Runs the command and compares what it prints with its golden file, which
/// must hold each of the lines given; returns the golden text.
std::string expect_golden_trace(const char* command, const char* golden_path,
                                std::initializer_list<const char*> lines = {}) {
  std::ifstream file(golden_path);
  if (!file) {
    ADD_FAILURE() << golden_path;
    return {};
  }
  std::stringstream golden;
  golden << file.rdbuf();
  const ToolRun run = run_simtool(command);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, golden.str());
  for (const char* seen : lines) EXPECT_NE(golden.str().find(seen), std::string::npos) << seen;
  return golden.str();
}

// The trace of one worm falling, walking, jumping, climbing a step and
// walking off the land's end; the golden file was written by this command.
// To renew it: pvr-simtool worm-trace > tests/tools/data/worm_trace.txt
TEST(SimtoolWorms, TheWormTraceMatchesTheGoldenTrace) {
  expect_golden_trace("worm-trace", WORM_TRACE_GOLDEN);
}

// A scripted turn: the worm selects the Bazooka, aims, charges and
// releases; the shot flies, explodes, cuts its crater and flings the worm.
// To renew it: pvr-simtool weapon-trace > tests/tools/data/weapon_trace.txt
TEST(SimtoolWeapons, TheWeaponTraceMatchesTheGoldenTrace) {
  expect_golden_trace("weapon-trace", WEAPON_TRACE_GOLDEN,
                      {"message 73 (weapon used)", "message 28 (explosion)", "cut)\n", "notes: none"});
}

// A scripted turn: the worm calls an Air Strike beside itself; the carrier
// drops five bombs 32 pixels apart, which explode and hurt the worm, and
// leaves the map. To renew it:
// pvr-simtool strike-trace > tests/tools/data/strike_trace.txt
TEST(SimtoolWeapons, TheStrikeTraceMatchesTheGoldenTrace) {
  const std::string golden = expect_golden_trace("strike-trace", STRIKE_TRACE_GOLDEN,
                                                 {"| strike ", "weapon load 0", "quirk codes: none", "notes: none"});
  std::size_t blasts = 0;
  for (std::size_t at = golden.find("(explosion)"); at != std::string::npos;
       at = golden.find("(explosion)", at + 1)) {
    ++blasts;
  }
  EXPECT_EQ(blasts, 5u);
}

// A scripted turn: the worm sets down a timed charge, which arms, leaks
// gas clouds that poison the worm, and explodes. To renew it:
// pvr-simtool gas-trace > tests/tools/data/gas_trace.txt
TEST(SimtoolWeapons, TheGasTraceMatchesTheGoldenTrace) {
  expect_golden_trace("gas-trace", GAS_TRACE_GOLDEN,
                      {"| charge ", " clouds, last ", "(poisoned)", "(explosion)"});
}

// A round of mines and oil drums: the first drum is alight, its blast sets
// the next two off, their fires burn out on the land, and the worm walks
// into the mine field, whose blasts set each other off; the fifth mine took
// the slot of the first. To renew it:
// pvr-simtool hazard-trace > tests/tools/data/hazard_trace.txt
TEST(SimtoolHazards, TheHazardTraceMatchesTheGoldenTrace) {
  expect_golden_trace("hazard-trace", HAZARD_TRACE_GOLDEN,
                      {"explosion from 6:", "explosion from 10:", "cut)\n", "notes: none"});
}

// A scripted turn: the worm selects the Ninja Rope, aims up and shoots it;
// the rope holds, counts the turn's shot, and the worm swings, wrapping the
// rope on a corner and unwrapping it, climbs and lets go.
// To renew it: pvr-simtool rope-trace > tests/tools/data/rope_trace.txt
TEST(SimtoolWeapons, TheRopeTraceMatchesTheGoldenTrace) {
  expect_golden_trace("rope-trace", ROPE_TRACE_GOLDEN,
                      {"message 73 (weapon used)", "  123 ", " 1\n", "  115 ", "notes: none"});
}

// A scripted turn: the worm selects the Homing Missile, takes a target high
// up and fires; after its delay the shot homes and circles the target.
// To renew it: pvr-simtool homing-trace > tests/tools/data/homing_trace.txt
TEST(SimtoolWeapons, TheHomingTraceMatchesTheGoldenTrace) {
  expect_golden_trace("homing-trace", HOMING_TRACE_GOLDEN,
                      {"message 77 (homing begins)", "message 28 (explosion)", "notes: none"});
}

// An input-free round of two teams plays its turns by time-outs until the
// round time is over, and greets the survivor; the golden file was written
// by this command. To renew it:
// pvr-simtool round > tests/tools/data/round_trace.txt
TEST(SimtoolRound, TheRoundTraceMatchesTheGoldenTrace) {
  expect_golden_trace("round", ROUND_TRACE_GOLDEN);
  EXPECT_EQ(run_simtool("round --teams 7").exit_code, 2);
}

// A round with crate drops between turns and every 250 frames: crates fall
// with their parachutes, one onto the worm in play, which takes it; a
// gravestone falls onto the land; an opened crate goes off with its fires.
// The golden file was written by this command. To renew it:
// pvr-simtool crate-trace > tests/tools/data/crate_trace.txt
TEST(SimtoolCrates, TheCrateTraceMatchesTheGoldenTrace) {
  expect_golden_trace("crate-trace", CRATE_TRACE_GOLDEN);
}

}  // namespace
