/// @file step_script.h The script of pvr-simtool's step command: one step
/// of the simulation per line, with its options and input messages.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "sim/core/input_message.h"
#include "sim/core/match_state.h"

namespace pvr::tools {

inline constexpr std::string_view kStepScriptHelp =
    "\n"
    "Step scripts: one step per line; '#' starts a comment, blank lines are skipped.\n"
    "  [N*] [OPTION ...] [INPUT ; INPUT ...]   or '-' for a step without inputs\n"
    "  N*            runs the step N times\n"
    "  ticks=N       display ticks before the inputs (1 when not given)\n"
    "  no-tick       the step makes no tick of its own\n"
    "  stop=I        the step stops at input I\n"
    "  INPUT         KIND[/LENGTH] WORD ...: words in decimal (negative ones wrap) or 0x hex;\n"
    "                the byte length is 4 per word unless given\n";

struct ScriptStep {
  int repeat = 1;
  sim::StepOptions options;
  std::vector<sim::InputMessage> inputs;
};

/// The steps of a script, or "line N: ..." for the first line that is not
/// one.
std::expected<std::vector<ScriptStep>, std::string> parse_step_script(std::string_view text);

}  // namespace pvr::tools
