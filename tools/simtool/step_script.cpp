/// @file step_script.cpp Reading step scripts.
#include "step_script.h"

#include <fmt/format.h>

#include <charconv>
#include <cstdint>
#include <algorithm>
#include <optional>
#include <span>

namespace pvr::tools {

namespace {

// Splits a line at blanks and makes each ';' a token of its own even without blanks around it: "5
// 1;6" gives "5", "1", ";", "6". The tokens are views into the line, so the script text must
// outlive them.
std::vector<std::string_view> tokens_of(std::string_view line) {
  std::vector<std::string_view> tokens;
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    // Counting '\r' as a blank lets scripts with Windows line ends read the same.
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == ';') {
      tokens.push_back(line.substr(i, 1));
      ++i;
    } else {
      const std::size_t end = line.find_first_of(" \t\r;", i);
      const std::size_t stop = end == std::string_view::npos ? line.size() : end;
      tokens.push_back(line.substr(i, stop - i));
      i = stop;
    }
  }
  return tokens;
}

/// A decimal number (a leading '-' allowed) or a 0x hex one, wrapped to 64
/// bits.
std::optional<std::int64_t> number_of(std::string_view token) {
  int base = 10;
  bool negative = false;
  // The sign is taken off before the prefix is looked for, so "-0x10" reads as -16. A second '-'
  // is refused, as from_chars takes no sign for an unsigned type.
  if (token.starts_with('-')) {
    negative = true;
    token.remove_prefix(1);
  }
  if (token.starts_with("0x") || token.starts_with("0X")) {
    base = 16;
    token.remove_prefix(2);
  }
  // Parsed unsigned so that the full 64-bit hex range fits: 0xFFFFFFFFFFFFFFFF becomes -1, while
  // anything longer is out of range and gives nullopt.
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value, base);
  // The whole token must be used up, so "12x" is refused, and so are a bare "-" or "0x".
  if (token.empty() || error != std::errc{} || end != token.data() + token.size()) {
    return std::nullopt;
  }
  const auto signed_value = static_cast<std::int64_t>(value);
  return negative ? -signed_value : signed_value;
}

// Reads kind, an optional "/length" and the words after it; tokens must not be empty, which
// step_of ensures. "7/6 1 2" gives kind 7, length 6 and two words.
std::expected<sim::InputMessage, std::string> input_of(std::span<const std::string_view> tokens) {
  sim::InputMessage input;
  std::string_view kind = tokens[0];
  std::optional<std::int64_t> length;
  if (const std::size_t slash = kind.find('/'); slash != std::string_view::npos) {
    length = number_of(kind.substr(slash + 1));
    kind = kind.substr(0, slash);
    if (!length) {
      return std::unexpected(fmt::format("\"{}\" is not a length", tokens[0]));
    }
  }
  const auto kind_value = number_of(kind);
  if (!kind_value) {
    return std::unexpected(fmt::format("\"{}\" is not an input kind", tokens[0]));
  }
  input.kind = static_cast<std::int32_t>(*kind_value);
  for (const std::string_view token : tokens.subspan(1)) {
    const auto value = number_of(token);
    if (!value) {
      return std::unexpected(fmt::format("\"{}\" is not a word", token));
    }
    // Keeps the low 32 bits, so -1 is stored as 0xFFFFFFFF.
    input.words.push_back(static_cast<std::uint32_t>(*value));
  }
  // Without a stated length it is four bytes per word, 8 for two words. A stated one is taken as
  // it is and not compared with the words.
  input.length = static_cast<std::int32_t>(length.value_or(4 * static_cast<std::int64_t>(input.words.size())));
  return input;
}

/// Takes the repeat count and the options at the head of the tokens and
/// gives the index of the first input's token.
std::expected<std::size_t, std::string> read_options(std::span<const std::string_view> tokens, ScriptStep& step) {
  std::size_t i = 0;
  // The count is looked for in the first token only; "3*" repeats three times, "0*" is accepted,
  // and a lone "*" is an error.
  if (i < tokens.size() && tokens[i].ends_with('*')) {
    const auto n = number_of(tokens[i].substr(0, tokens[i].size() - 1));
    if (!n || *n < 0) {
      return std::unexpected(fmt::format("\"{}\" is not a repeat count", tokens[i]));
    }
    step.repeat = static_cast<int>(*n);
    ++i;
  }
  for (; i < tokens.size(); ++i) {
    const std::string_view token = tokens[i];
    if (token == "no-tick") {
      step.options.no_tick = 1;
      continue;
    }
    const std::size_t equals = token.find('=');
    if (equals == std::string_view::npos) {
      // The first token that is neither no-tick nor holds a '=' begins the inputs, so options have
      // to come before them.
      break;
    }
    const std::string_view name = token.substr(0, equals);
    const auto value = number_of(token.substr(equals + 1));
    if (!value || (name != "ticks" && name != "stop")) {
      return std::unexpected(fmt::format("\"{}\" is not an option", token));
    }
    if (name == "ticks") {
      step.options.ticks = static_cast<std::int32_t>(*value);
    } else {
      // The separate flag is what tells stop=0 from no stop at all.
      step.options.stop_at_index = 1;
      step.options.stop_index = static_cast<std::uint64_t>(*value);
    }
  }
  return i;
}

std::expected<ScriptStep, std::string> step_of(std::span<const std::string_view> tokens) {
  ScriptStep step;
  const auto first_input = read_options(tokens, step);
  if (!first_input) {
    return std::unexpected(first_input.error());
  }
  std::span<const std::string_view> rest = tokens.subspan(*first_input);
  // A lone "-" stands for a step without inputs. It is needed when there are no options either,
  // since a blank line makes no step.
  if (rest.size() == 1 && rest[0] == "-") {
    return step;
  }
  while (!rest.empty()) {
    std::size_t end = 0;
    while (end < rest.size() && rest[end] != ";") {
      ++end;
    }
    // Catches a leading or doubled ';'. A trailing one is fine, because nothing is left after it
    // and the loop ends.
    if (end == 0) {
      return std::unexpected(std::string("an empty input"));
    }
    auto input = input_of(rest.first(end));
    if (!input) {
      return std::unexpected(input.error());
    }
    step.inputs.push_back(std::move(*input));
    // The last input has no ';' after it, so end + 1 would pass the end of the span; min keeps the
    // subspan valid.
    rest = rest.subspan(std::min(end + 1, rest.size()));
  }
  return step;
}

}  // namespace

// Gives one step per line that has tokens, in order; the first bad line ends the reading and only
// its error is returned.
std::expected<std::vector<ScriptStep>, std::string> parse_step_script(std::string_view text) {
  std::vector<ScriptStep> steps;
  int number = 0;
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    // The npos case must be handled apart: npos + 1 wraps to 0, which would hand back the same
    // text forever.
    text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
    // Counted before blank and comment lines are skipped, so the number in an error matches the
    // line in the script.
    ++number;
    line = line.substr(0, line.find('#'));
    const std::vector<std::string_view> tokens = tokens_of(line);
    if (tokens.empty()) {
      continue;
    }
    auto step = step_of(tokens);
    if (!step) {
      return std::unexpected(fmt::format("line {}: {}", number, step.error()));
    }
    steps.push_back(std::move(*step));
  }
  return steps;
}

}  // namespace pvr::tools
