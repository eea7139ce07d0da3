/// @file fuzz_language.cpp Language files from outside: parse, index, and run
/// every text through the text steps.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "assets/text/language.h"

// Takes a language file through the whole chain: parse, index, then for each text present resolve
// its conditionals, split it into variants and fill in the arguments. A parse failure goes to the
// error text instead. No result is compared, so only a crash or a sanitizer report counts as a
// failure.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto bytes = std::span(reinterpret_cast<const std::byte*>(data), size);
  auto file = pvr::assets::parse_language(bytes);
  if (!file) {
    (void)pvr::assets::language_error_text(file.error());
    return 0;
  }
  const auto language = pvr::assets::index_language(std::move(*file));
  const auto sets = pvr::assets::letter_sets(&language, nullptr);
  const std::vector<std::string> arguments{"Ann", "Bo"};
  for (std::size_t id = 0; id < pvr::assets::kTextIdCount; ++id) {
    // Offset 0 marks an id the file gives no text for.
    if (language.offsets[id] == 0) continue;
    const auto text = pvr::assets::text_of(static_cast<pvr::assets::TextId>(id), &language, nullptr);
    const auto resolved = pvr::assets::resolve_conditionals(text, 3, true);
    for (const auto variant : pvr::assets::split_variants(resolved)) {
      (void)pvr::assets::fill_in(variant, arguments, sets);
    }
  }
  return 0;
}

extern "C" void pvr_fuzz_seeds(std::vector<std::vector<std::uint8_t>>& seeds) {
  // The byte order mark is a separate literal because the E of English would otherwise extend the
  // hex escape.
  const std::string_view texts[] = {
      "\xEF\xBB\xBF" "English\n# comment\nBLANK \"a\\{<2,one\\:many\\}\" \"\\1\\I\\,b\"\nVOWELS \"aeiou\"\n",
      "\xEF\xBB\xBF" "H\r\nYES \"\\{>=A,x\\}\\{+0,f\\}\\{-1,g,h\\}\\n\\m\\_\\\"\\\\\" NO\t\"\xD0\x96\xC3\xA9\"\r\n",
  };
  for (const auto text : texts) seeds.emplace_back(text.begin(), text.end());
}
