/// @file pe_writer.h The stand-in folder library's writer, under the tests'
/// names, and a WA.exe that carries only a file version.
#pragma once

#include <cstdint>

#include "standin/pe_writer.h"

namespace pvr::test {
using namespace ::pvr::standin;

/// The bytes of a WA.exe whose one resource is its version, of file version
/// major.minor.build.part.
inline utils::Bytes wa_exe(std::uint16_t major, std::uint16_t minor, std::uint16_t build, std::uint16_t part) {
  const PeResource resources[] = {{16, "", 1, 0x409, version_resource(major, minor, build, part)}};
  return write_pe(resources).bytes;
}

}  // namespace pvr::test
