/// @file binding_text.cpp Writing and reading binding texts.
#include "controls/binding_text.h"

#include <array>

#include "controls/input_names.h"
#include "utils/ascii.h"

namespace pvr::controls {
namespace {

using Reason = BindingTextError::Reason;

// The values index the seen array in parse_entry, so they must stay 0 to 2 and fit its size of
// three.
enum class Modifier : std::uint8_t { shift, ctrl, alt };

// The text includes the '+', so a bare "Shift" isn't a prefix and goes on to the input name
// lookup.
struct Prefix {
  std::string_view text;
  Modifier modifier;
  ModifierState state;
};

// Tried in this order, so that "NoShift+" is never read as something else.
constexpr std::array<Prefix, 6> prefixes{{
    {"NoShift+", Modifier::shift, ModifierState::up},
    {"NoCtrl+", Modifier::ctrl, ModifierState::up},
    {"NoAlt+", Modifier::alt, ModifierState::up},
    {"Shift+", Modifier::shift, ModifierState::down},
    {"Ctrl+", Modifier::ctrl, ModifierState::down},
    {"Alt+", Modifier::alt, ModifierState::down},
}};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The first and one past the last non-blank position of [begin, end).
std::pair<std::size_t, std::size_t> trimmed(std::string_view text, std::size_t begin, std::size_t end) {
  while (begin < end && is_blank(text[begin])) ++begin;
  while (end > begin && is_blank(text[end - 1])) --end;
  return {begin, end};
}

// The name comes without "No" and '+': "Alt" with up is written as "NoAlt+".
void append_modifier(std::string& out, ModifierState state, std::string_view name) {
  if (state == ModifierState::either) return;
  if (state == ModifierState::up) out += "No";
  out += name;
  out += '+';
}

ModifierState& field_of(Binding& binding, Modifier modifier) {
  switch (modifier) {
    case Modifier::shift: return binding.shift;
    case Modifier::ctrl: return binding.ctrl;
    default: return binding.alt;
  }
}

// One trimmed entry [begin, end) of the whole text; columns count from 1.
std::expected<Binding, BindingTextError> parse_entry(std::string_view text, std::size_t begin, std::size_t end) {
  // A modifier the entry doesn't mention keeps the default, either.
  Binding binding;
  std::array<bool, 3> seen{};
  std::size_t at = begin;
  // Each pass takes one prefix, in whatever order they are written: "Alt+Shift+X" and
  // "Shift+Alt+X" set the same fields.
  for (;;) {
    const auto rest = text.substr(at, end - at);
    const Prefix* found = nullptr;
    for (const auto& prefix : prefixes) {
      if (pvr::utils::starts_with_ignoring_ascii_case(rest, prefix.text)) {
        found = &prefix;
        break;
      }
    }
    if (found == nullptr) break;
    auto& seen_it = seen[static_cast<std::size_t>(found->modifier)];
    // Both forms of a modifier share one mark, so "Shift+NoShift+X" fails like "Shift+Shift+X".
    // The second prefix begins at position 6, which is column 7.
    if (seen_it) return std::unexpected(BindingTextError{Reason::repeated_modifier, at + 1});
    seen_it = true;
    field_of(binding, found->modifier) = found->state;
    at += found->text.size();
  }
  // Blanks between a prefix and the name aren't trimmed; they go into the lookup with the name.
  const auto code = parse_input_code(text.substr(at, end - at));
  if (!code) return std::unexpected(BindingTextError{Reason::unknown_name, at + 1});
  binding.code = *code;
  return binding;
}

}  // namespace

std::string binding_text(const Binding& binding) {
  std::string out;
  append_modifier(out, binding.shift, "Shift");
  append_modifier(out, binding.ctrl, "Ctrl");
  append_modifier(out, binding.alt, "Alt");
  out += input_code_name(binding.code);
  return out;
}

std::string bindings_text(std::span<const Binding> bindings) {
  std::string out;
  for (const auto& binding : bindings) {
    if (!out.empty()) out += ", ";
    out += binding_text(binding);
  }
  return out;
}

std::expected<std::vector<Binding>, BindingTextError> parse_bindings(std::string_view text) {
  std::vector<Binding> list;
  // A blank text is the empty list, not an empty entry, so the "" that bindings_text writes reads
  // back.
  if (const auto [first, last] = trimmed(text, 0, text.size()); first == last) return list;

  std::size_t begin = 0;
  for (;;) {
    const auto comma = text.find(',', begin);
    const std::size_t end = comma == std::string_view::npos ? text.size() : comma;
    const auto [first, last] = trimmed(text, begin, end);
    // The entry ends at its comma or at the end of the text. In "A,,B" the second entry is empty
    // and the column is 3, the second comma's.
    if (first == last) return std::unexpected(BindingTextError{Reason::empty_entry, end + 1});
    auto binding = parse_entry(text, first, last);
    if (!binding) return std::unexpected(binding.error());
    list.push_back(*binding);
    if (comma == std::string_view::npos) break;
    // After a trailing comma this equals the text's size, so the next pass finds an empty entry:
    // "A," fails with column 3.
    begin = comma + 1;
  }
  return list;
}

}  // namespace pvr::controls
