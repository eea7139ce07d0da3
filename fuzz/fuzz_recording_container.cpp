/// @file fuzz_recording_container.cpp A whole recording file through the
/// container, the header block and the body decoder, as match loading reads it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "protocol/message_codec.h"
#include "protocol/recording_header.h"
#include "protocol/wagame_container.h"
#include "support/wagame_fixture.h"

using namespace pvr::protocol::wagame;

// Each stage feeds the next: the container splits the file, its version decides how the header
// block is read, and version and header together give the context for decoding the body. A stage
// that fails ends the run normally, since refusing bad input is a valid outcome.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const pvr::utils::ByteView file(reinterpret_cast<const std::byte*>(data), size);
  const auto container = read_wagame_container(file);
  if (!container) {
    (void)container_error_code(container.error());
    return 0;
  }
  // Joining the parts gives back the file.
  if (write_wagame_container(*container).size() != size) std::abort();
  const auto header = read_recording_header(container->header_block, container->file_version);
  // The body's context is made from the header, so without one the body can't be decoded.
  if (!header) return 0;
  (void)decode_recorded_messages(container->body, recording_context(container->file_version, *header));
  return 0;
}

extern "C" void pvr_fuzz_seeds(std::vector<std::vector<std::uint8_t>>& seeds) {
  const auto add = [&seeds](const pvr::utils::Bytes& bytes) {
    std::vector<std::uint8_t> seed(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) seed[i] = std::to_integer<std::uint8_t>(bytes[i]);
    seeds.push_back(std::move(seed));
  };
  const auto body = pvr::utils::make_bytes({2, 9, 1, 0, 0, 0, 22, 7, 112, 0xFF, 1, 'a', 'b', 15, 1, 2, 3, 'h', 0});
  pvr::test::FixtureHeader h;
  add(pvr::test::write_wagame_file(20, pvr::utils::make_bytes({1, 2, 3}), pvr::test::write_header_block(h), body));
  // The version is given twice, in the header fixture and as the first argument of
  // write_wagame_file, so both change to 8 together. The body stays the same as in the version 20
  // seed.
  h.file_version = 8;
  add(pvr::test::write_wagame_file(8, pvr::utils::make_bytes({1}), pvr::test::write_header_block(h), body));
}
