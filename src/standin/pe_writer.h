/// @file pe_writer.h Writes small Windows program files (PE32 or PE32+) that
/// hold nothing but a resource section, for tests of the resource walker and
/// of everything that reads WA.exe's resources.
///
/// The file: a DOS header ("MZ", PE offset 0x80 at 0x3C), the PE signature,
/// a file header with one section, an optional header of the chosen form with
/// 16 data directories (directory 2 the resource table), one section ".rsrc"
/// at RVA 0x1000, and in it the resource tree: the root table (named types
/// first, then numbered ones), one table per type (numbered ids), one table
/// per id (languages, in the order given), the data entries, the type names
/// and the resources' bytes. The offsets handed back let a test damage any of
/// these places.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "utils/bytes.h"

namespace pvr::standin {

/// One resource. Resources of the same type and id with several languages
/// share the id's table; the first given is the first language entry.
struct PeResource {
  std::uint32_t type = 0;  ///< numbered type, used when type_name is empty
  std::string type_name;   ///< named type (ASCII), e.g. "SCHEMES"
  std::uint32_t id = 0;
  std::uint16_t language = 0x409;
  pvr::utils::Bytes data;
};

struct PeImage {
  pvr::utils::Bytes bytes;
  std::size_t pe_offset = 0;               ///< file offset of "PE\0\0"
  std::size_t directory_count_offset = 0;  ///< file offset of the data-directory count
  std::size_t section_table_offset = 0;    ///< file offset of the first section header
  std::size_t resource_offset = 0;         ///< file offset of the resource area
  std::uint32_t resource_rva = 0;          ///< RVA of the resource area (and of the section)
  std::uint32_t resource_size = 0;         ///< size of the resource area
  /// File offset of each resource's data entry (u32 RVA, u32 size), in the
  /// order the resources were given.
  std::vector<std::size_t> data_entry_offsets;
};

/// A PE file holding the resources; PE32+ when pe32_plus.
PeImage write_pe(std::span<const PeResource> resources, bool pe32_plus = false);

/// The bytes of a version resource (type 16): the VS_VERSION_INFO key and the
/// fixed file information holding the file version major.minor.build.private.
pvr::utils::Bytes version_resource(std::uint16_t major, std::uint16_t minor, std::uint16_t build,
                                   std::uint16_t private_part);

}  // namespace pvr::standin
