/// @file scheme_writer.cpp Scheme file fixtures.
#include "standin/scheme_writer.h"

#include <random>

namespace pvr::standin {

// Makes scheme files with repeatable contents and wraps the 17 built-in ones as resources.
// builtin_scheme_resources uses each scheme's number as the seed for scheme_body, passes that body
// to scheme_file and labels the result with its resource id. Equal sizes and seeds give equal
// bytes.
pvr::utils::Bytes scheme_file(std::uint8_t version, std::span<const std::uint8_t> body) {
  pvr::utils::ByteWriter out;
  out.text("SCHM").u8(version);
  for (std::uint8_t b : body) out.u8(b);
  return out.take();
}

std::vector<std::uint8_t> scheme_body(std::size_t size, std::uint32_t seed) {
  std::minstd_rand random(seed);
  std::vector<std::uint8_t> body(size, 0);
  for (std::size_t i = 0; i < 36 && i < size; ++i) body[i] = static_cast<std::uint8_t>(random() % 6);
  // Slots 0-44, four bytes each: ammunition 0-10, power 0-4, delay 0-9,
  // crate probability 0-5.
  constexpr std::uint8_t kMax[4] = {10, 4, 9, 5};
  // Byte 36 has the maximum 10, so the remainder by 11 gives 0 to 10. Bytes from 216 on stay zero.
  for (std::size_t i = 36; i < 216 && i < size; ++i) {
    body[i] = static_cast<std::uint8_t>(random() % (kMax[(i - 36) % 4] + 1));
  }
  return body;
}

std::uint32_t builtin_scheme_resource_id(int number) {
  constexpr std::uint32_t kIds[17] = {10051, 10052, 10053, 285,   286,   10057, 10055, 10061, 10060,
                                      334,   10056, 336,   10059, 10058, 10054, 10062, 10063};
  // The number must be 1 to 17 because it indexes the table directly; 5 gives 286.
  return kIds[number - 1];
}

std::vector<PeResource> builtin_scheme_resources() {
  std::vector<PeResource> resources;
  for (int n = 1; n <= 17; ++n) {
    const bool version_2 = n == 5 || n == 17;
    const auto body = scheme_body(version_2 ? 292 : 216, static_cast<std::uint32_t>(n));
    resources.push_back({0, "SCHEMES", builtin_scheme_resource_id(n), 0x409, scheme_file(version_2 ? 2 : 1, body)});
  }
  return resources;
}

}  // namespace pvr::standin
