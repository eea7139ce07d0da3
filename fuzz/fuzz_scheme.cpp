/// @file fuzz_scheme.cpp Fuzz target: scheme files read with and without the
/// legacy conversion; whatever reads and writes must read back the same, and
/// its options show and step.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "assets/schemes/scheme_file.h"
#include "assets/schemes/scheme_options.h"
#include "support/scheme_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const pvr::utils::ByteView file(reinterpret_cast<const std::byte*>(data), size);
  for (bool convert : {false, true}) {
    const auto read = pvr::assets::read_scheme(file, convert);
    if (!read) continue;
    const auto written = pvr::assets::write_scheme(read->block);
    if (!written) continue;
    const auto back = pvr::assets::read_scheme(*written, false);
    if (!back) __builtin_trap();
    pvr::assets::SchemeBlock expected = read->block;
    if (back->version == 1) {
      // Version 1 doesn't hold the super weapons (whose other bytes are 0).
      for (std::size_t at = pvr::assets::kSuperWeaponsAt; at < pvr::assets::kExtendedAt; ++at) expected[at] = 0;
    }
    if (back->block != expected) __builtin_trap();
  }
  // Every option and weapon setting shows and steps on whatever block reads.
  if (auto read = pvr::assets::read_scheme(file, true)) {
    for (std::size_t kind = 0; kind <= pvr::assets::kSchemeOptionCount; ++kind) {
      const auto option = static_cast<pvr::assets::SchemeOption>(kind);
      (void)pvr::assets::scheme_option_of_block(read->block, option);
      (void)pvr::assets::scheme_option_applies(read->block, option);
      (void)pvr::assets::scheme_option_set_step(read->block, option, (kind & 1) != 0, (kind & 2) != 0);
    }
    for (std::size_t slot = 0; slot < pvr::assets::kStandardWeaponCount; ++slot) {
      for (std::size_t setting = 0; setting < 4; ++setting) {
        (void)pvr::assets::weapon_setting_value(read->block, slot, setting);
        (void)pvr::assets::weapon_setting_step(read->block, slot, setting, (slot & 1) != 0, false);
      }
    }
  }
  return 0;
}

extern "C" void pvr_fuzz_seeds(std::vector<std::vector<std::uint8_t>>& seeds) {
  const auto add = [&](const pvr::utils::Bytes& bytes) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
    seeds.emplace_back(p, p + bytes.size());
  };
  auto body = pvr::test::scheme_body(292, 5);
  add(pvr::test::scheme_file(1, std::span(body).first(216)));
  body[216 + 4 * 1 + 3] = 200;  // a legacy setting in a crate byte
  body[216 + 4 * 10 + 3] = 40;  // a version code
  add(pvr::test::scheme_file(2, body));
  const auto defaults = pvr::assets::default_extended_options();
  body.insert(body.end(), defaults.begin(), defaults.end());
  add(pvr::test::scheme_file(3, body));
}
