/// @file clock_texts.cpp The clock and number texts.
#include "renderer/match_view/hud/clock_texts.h"

#include <fmt/format.h>

namespace pvr::renderer::match_view {

namespace {
// Formats step counts, at 50 steps per second, and 16.16 speeds as fixed-layout text; the
// functions keep no state.
constexpr std::int32_t kStepsPerHour = 180000;
constexpr std::int32_t kStepsPerMinute = 3000;
constexpr std::int32_t kStepsPerSecond = 50;
}  // namespace

std::string clock_text(std::int32_t steps) {
  return fmt::format("{:02}:{:02}", steps / kStepsPerHour, (steps % kStepsPerHour) / kStepsPerMinute);
}

std::string precise_clock_text(std::int32_t steps, std::int32_t fraction) {
  // Position within the second in 16.16 steps; 3276800 is 50 * 65536. Step 25 with fraction 32768
  // gives 5100. A fraction below 65536 keeps the result within four digits.
  const std::int64_t e = static_cast<std::int64_t>(steps % kStepsPerSecond) * 65536 + fraction;
  return fmt::format("{:02}:{:02}:{:02}.{:04}", steps / kStepsPerHour, (steps % kStepsPerHour) / kStepsPerMinute,
                     (steps % kStepsPerMinute) / kStepsPerSecond, e * 10000 / 3276800);
}

std::string speed_text(std::int32_t speed, bool precise) {
  const int digits = precise ? 5 : 3;
  const std::uint64_t scale = precise ? 100000 : 1000;
  const std::uint64_t magnitude =
      speed < 0 ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(speed)) : static_cast<std::uint64_t>(speed);
  // Rounds the magnitude to the nearest digit, so both signs round alike: 21845 gives 0.333.
  const std::uint64_t v = (magnitude * scale + 32768) >> 16;
  std::string text = fmt::format("{}{}.{:0{}}", speed < 0 ? "-" : "", v / scale, v % scale, digits);
  // A single raw byte, so the result isn't valid UTF-8.
  text.push_back(static_cast<char>(0xD7));
  return text;
}

std::string replay_countdown_text(std::int32_t now, std::int32_t end) {
  const std::int64_t c = now < end ? (static_cast<std::int64_t>(end) - now) * 100 / kStepsPerSecond : 0;
  std::string text = fmt::format("{:02}:{:02}.{:02}", c / 6000, (c / 100) % 60, c % 100);
  // Blanks leading zeros up to the tens of seconds: 375 steps give "00:07.50", then "--;-7.50". A
  // nonzero minute stops the loop before the colon, as in "-1:15.00".
  for (std::size_t i = 0; i < 4; ++i) {
    if (i == 2) {
      text[i] = ';';
      continue;
    }
    if (text[i] != '0') break;
    text[i] = '-';
  }
  return text;
}

std::string decimal_text(std::int32_t n) { return fmt::format("{}", n); }

}  // namespace pvr::renderer::match_view
