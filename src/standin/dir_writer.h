/// @file dir_writer.h Writes DIR archives: the header, the files'
/// data, then the 1024-bucket hash directory.
#pragma once

#include <string>
#include <vector>

#include "utils/bytes.h"

namespace pvr::standin {

struct DirFile {
  std::string name;  ///< stored as given (lower case to be findable)
  pvr::utils::Bytes data;
};

/// The bucket a stored name hashes to.
unsigned dir_bucket_of(std::string_view name);

/// An archive holding the files; each entry is filed in its name's bucket,
/// entries of one bucket chained in the order given.
pvr::utils::Bytes write_dir_archive(const std::vector<DirFile>& files);

/// Where the directory of an archive made by write_dir_archive starts (D),
/// for tests that damage it.
std::uint32_t dir_directory_offset(pvr::utils::ByteView archive);

}  // namespace pvr::standin
