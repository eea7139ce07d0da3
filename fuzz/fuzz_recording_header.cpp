/// @file fuzz_recording_header.cpp The header block reader: the first input
/// byte chooses the file version, the rest is the block. A block that reads
/// writes back to the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "protocol/header_writer.h"
#include "protocol/recording_header.h"
#include "support/wagame_fixture.h"

using namespace pvr::protocol::wagame;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An empty input has no version byte, and size - 1 below would wrap round to a huge length.
  if (size == 0) return 0;
  // The remainder keeps versions within 0 to 21, so a byte of 20 stays 20 and 22 becomes 0. The
  // version bytes of the seeds, 20 and 9, pass unchanged.
  const auto file_version = static_cast<std::uint16_t>(data[0] % 22);
  const pvr::utils::ByteView block(reinterpret_cast<const std::byte*>(data + 1), size - 1);
  const auto prefix = read_header_prefix(block, file_version);
  const auto header = read_recording_header(block, file_version);
  // The whole reader fails wherever its prefix does, with the same code.
  if (!prefix && (header || header.error() != prefix.error())) std::abort();
  if (header) {
    // Reading through prefix is sound here because the check above has already aborted if the
    // header read without it.
    if (header->prefix_length != prefix->prefix_length || header->trailing.size() > block.size()) std::abort();
    (void)frames_implied(*header, file_version);
    const auto written = write_recording_header(*header);
    // The form of equal with both end iterators compares lengths too, so a block written back
    // shorter or longer fails even when the bytes they share agree.
    if (!written || !std::equal(written->begin(), written->end(), block.begin(), block.end())) std::abort();
  } else {
    (void)header_error_code(header.error());
  }
  return 0;
}

extern "C" void pvr_fuzz_seeds(std::vector<std::vector<std::uint8_t>>& seeds) {
  // Puts the version byte in front of the block, the layout the target takes apart again.
  const auto add = [&seeds](std::uint16_t file_version, const pvr::utils::Bytes& block) {
    std::vector<std::uint8_t> seed{static_cast<std::uint8_t>(file_version)};
    for (std::byte b : block) seed.push_back(std::to_integer<std::uint8_t>(b));
    seeds.push_back(std::move(seed));
  };
  pvr::test::FixtureHeader h;
  h.carry_over = 1;
  h.carry_rows = {{0, 0}};
  add(20, pvr::test::write_header_block(h));
  pvr::test::FixtureHeader v3;
  v3.scheme_version = 3;
  v3.scheme_options.assign(300, 0);
  add(20, pvr::test::write_header_block(v3));
  pvr::test::FixtureHeader alt;
  alt.header_kind = 2;
  alt.alt_texts = {"a"};
  alt.alt_values = {{7, {1, 'x'}}, {3, std::vector<std::uint8_t>(19, 0)}};
  add(20, pvr::test::write_header_block(alt));
  pvr::test::FixtureHeader old;
  // The fixture's version must agree with the one passed to add, which becomes the seed's first
  // byte.
  old.file_version = 9;
  old.logic_version = 9;
  add(9, pvr::test::write_header_block(old));
}
