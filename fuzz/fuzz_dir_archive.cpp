/// @file fuzz_dir_archive.cpp Fuzz target: DIR archives, their lookups and entry bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "assets/archives/dir_archive.h"
#include "support/dir_writer.h"
#include "support/fuzz_seeds.h"

// Parses the input as a DIR archive, then looks each listed name up again and adds up the sizes of
// the byte views obtained. A last lookup passes several alternatives with a fallback name. Input
// that does not parse ends the run early.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto* bytes = reinterpret_cast<const std::byte*>(data);
  auto archive = pvr::assets::read_dir_archive(pvr::utils::Bytes(bytes, bytes + size));
  if (!archive) return 0;
  std::size_t total = 0;
  for (const auto& entry : archive->entries) {
    if (const auto found = pvr::assets::find_in_dir(*archive, entry.name)) {
      if (const auto view = archive->bytes_of(*found)) total += view->size();
    }
  }
  (void)pvr::assets::find_in_dir_or(*archive, "Back.spr|layer\\layer.spr||x", "GRADIENT.IMG");
  return total == 0xFFFFFFFF ? 1 : 0;
}

// The first two names differ only in letter case from names in the target's last lookup; an entry
// without bytes and a name starting with a control byte follow.
extern "C" void pvr_fuzz_seeds(std::vector<std::vector<std::uint8_t>>& seeds) {
  const auto file = pvr::test::write_dir_archive({{"back.spr", {std::byte{1}, std::byte{2}}},
                                                  {"gradient.img", {std::byte{3}}},
                                                  {"a", {}},
                                                  {std::string("\x01\x5f", 2), {std::byte{4}}}});
  pvr::test::add_seed(seeds, file);
}
