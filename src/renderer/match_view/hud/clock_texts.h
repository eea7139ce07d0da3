/// @file clock_texts.h The HUD's clock and number texts: the round clock,
/// the precise clock, the speed factor, the replay countdown and plain
/// decimals. Counts of steps are 20 ms steps, 50 a second.
#pragma once

#include <cstdint>
#include <string>

namespace pvr::renderer::match_view {

/// Hours and minutes of n steps: "hh:mm".
std::string clock_text(std::int32_t steps);
/// "hh:mm:ss.dddd" of n steps and a 16.16 fraction of a step.
std::string precise_clock_text(std::int32_t steps, std::int32_t fraction);
/// A 16.16 speed with three decimals (five when precise), then the game
/// text's multiplication sign (byte 0xD7).
std::string speed_text(std::int32_t speed, bool precise);
/// The time from frame `now` to `end` as "mm:ss.hh", its leading zeros
/// turned into dashes and its colon into ';' while they lead.
std::string replay_countdown_text(std::int32_t now, std::int32_t end);
std::string decimal_text(std::int32_t n);

}  // namespace pvr::renderer::match_view
