/// @file dir_writer.cpp Writes DIR archives.
#include "standin/dir_writer.h"

#include <array>

namespace pvr::standin {

unsigned dir_bucket_of(std::string_view name) {
  unsigned h = 0;
  for (const unsigned char c : name) {
    h = ((h << 1) | (h >> 9)) & 0x3FF;  // a 10-bit rotation
    h = (h + c) & 0x3FF;
  }
  return h;
}

pvr::utils::Bytes write_dir_archive(const std::vector<DirFile>& files) {
  utils::ByteWriter out;
  out.text("DIR\x1A").u32(0).u32(0);  // size and directory offset patched below
  std::vector<std::uint32_t> data_offsets;
  for (const DirFile& file : files) {
    data_offsets.push_back(static_cast<std::uint32_t>(out.size()));
    out.bytes(file.data);
  }
  const auto d = static_cast<std::uint32_t>(out.size());
  out.u32(0);  // the four bytes the reader skips
  const std::size_t heads = out.size();
  out.zeros(4 * 1024);

  // Each bucket's chain in the order the files were given: remember the last
  // entry of each bucket so that the next one is linked after it.
  std::array<std::size_t, 1024> last_entry{};
  for (std::size_t i = 0; i < files.size(); ++i) {
    const unsigned bucket = dir_bucket_of(files[i].name);
    const std::size_t entry = out.size();
    const auto from_d = static_cast<std::uint32_t>(entry - d);
    if (last_entry[bucket] == 0) {
      out.patch_u32(heads + 4 * bucket, from_d);
    } else {
      out.patch_u32(last_entry[bucket], from_d);
    }
    last_entry[bucket] = entry;
    out.u32(0).u32(data_offsets[i]).u32(static_cast<std::uint32_t>(files[i].data.size()));
    out.text(files[i].name).u8(0);
  }
  out.patch_u32(4, static_cast<std::uint32_t>(out.size()));
  out.patch_u32(8, d);
  return out.take();
}

std::uint32_t dir_directory_offset(pvr::utils::ByteView archive) { return utils::load_u32(archive, 8).value_or(0); }

}  // namespace pvr::standin
