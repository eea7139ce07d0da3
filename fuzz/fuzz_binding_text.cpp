/// @file fuzz_binding_text.cpp Binding texts from the settings file: any text
/// either fails with a column inside it or reads back from its own writing.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "controls/binding_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parsed = pvr::controls::parse_bindings(text);
  if (!parsed) {
    if (parsed.error().column == 0 || parsed.error().column > size + 1) std::abort();
    return 0;
  }
  const auto written = pvr::controls::bindings_text(*parsed);
  const auto again = pvr::controls::parse_bindings(written);
  if (!again || *again != *parsed || pvr::controls::bindings_text(*again) != written) std::abort();
  return 0;
}

extern "C" void pvr_fuzz_seeds(std::vector<std::vector<std::uint8_t>>& seeds) {
  for (std::string_view seed : {"Return, Gamepad.South", "Shift+NoAlt+Delete", "ctrl+Mouse.Right, Key#e8",
                                "Gamepad.RightTrigger+, Gamepad.LeftX-", " Tab ,\tF12", "Shift+Shift+A", ",", ""}) {
    seeds.emplace_back(seed.begin(), seed.end());
  }
}
