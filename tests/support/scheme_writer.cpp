/// @file scheme_writer.cpp Scheme file fixtures.
#include "support/scheme_writer.h"

#include <random>

namespace pvr::test {

// Builds a scheme file by putting the signature and version before a body, and makes such bodies
// from a seeded generator, so equal seeds and sizes give equal bytes.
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
  // Byte 36 is drawn from 0 to 10 and byte 39 from 0 to 5; bytes from 216 on stay zero.
  for (std::size_t i = 36; i < 216 && i < size; ++i) {
    body[i] = static_cast<std::uint8_t>(random() % (kMax[(i - 36) % 4] + 1));
  }
  return body;
}

}  // namespace pvr::test
