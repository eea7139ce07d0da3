/// @file fuzz_resources.cpp Fuzz target: the PE resource walker looks up
/// named, numbered and first-entry resources in any bytes, and the built-in
/// schemes and version are read from them as from WA.exe.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "assets/schemes/builtin_schemes.h"
#include "assets/archives/resources.h"
#include "support/pe_writer.h"
#include "support/scheme_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const pvr::utils::ByteView file(reinterpret_cast<const std::byte*>(data), size);
  for (const auto& found : {pvr::assets::exe_resource(file, "SCHEMES", 10051),
                            pvr::assets::exe_resource(file, 16, 1), pvr::assets::exe_resource(file, 2, 7)}) {
    if (found) {
      // The view must lie inside the input.
      volatile std::byte sink{};
      // Writing every byte to a volatile keeps the reads from being optimised away, so a sanitizer
      // sees a view that reaches outside the input.
      for (std::byte b : *found) sink = b;
      (void)sink;
    }
  }
  (void)pvr::assets::exe_version(file);
  const auto schemes = pvr::assets::builtin_schemes_of(file);
  // Scheme blocks are asked for only when the schemes read. The loop takes 0 to 18 inclusive, and
  // the call after it takes the low byte of the input size as a signed number, so a size of 200
  // asks for -56.
  if (schemes) {
    for (int n = 0; n <= 18; ++n) (void)pvr::assets::builtin_scheme_block(*schemes, n);
    (void)pvr::assets::described_scheme_block(*schemes, static_cast<std::int8_t>(size), 1, file);
  }
  return 0;
}

extern "C" void pvr_fuzz_seeds(std::vector<std::vector<std::uint8_t>>& seeds) {
  const auto data = [](std::initializer_list<std::uint8_t> v) {
    return pvr::utils::Bytes(reinterpret_cast<const std::byte*>(v.begin()), reinterpret_cast<const std::byte*>(v.end()));
  };
  // The last two entries share type 2 and number 7 and differ in the fourth field and their data,
  // so a lookup by type and number alone has two candidates.
  const std::vector<pvr::test::PeResource> resources = {
      {0, "SCHEMES", 10051, 0x409, data({'S', 'C', 'H', 'M', 1})},
      {16, "", 1, 0x409, pvr::test::version_resource(3, 8, 1, 0)},
      {2, "", 7, 0x407, data({1, 2, 3})},
      {2, "", 7, 0x409, data({4})},
  };
  auto exe = pvr::test::builtin_scheme_resources();
  // Adding the version resource lets this one seed reach both exe_version and the built-in
  // schemes.
  exe.push_back({16, "", 1, 0x409, pvr::test::version_resource(3, 8, 1, 0)});
  const auto image = pvr::test::write_pe(exe);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(image.bytes.data());
  // The seed copies the bytes, because the pointers reach into image, which lives only until the
  // end of its scope.
  seeds.emplace_back(bytes, bytes + image.bytes.size());
  // The same resources are written once with the flag off and once with it on, giving two seeds.
  for (bool plus : {false, true}) {
    const auto image = pvr::test::write_pe(resources, plus);
    const auto* p = reinterpret_cast<const std::uint8_t*>(image.bytes.data());
    seeds.emplace_back(p, p + image.bytes.size());
  }
}
