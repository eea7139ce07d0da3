/// @file bmp_writer.h The stand-in folder library's BMP writer, under the tests' names.
#pragma once

#include "standin/bmp_writer.h"

namespace pvr::test {
using namespace ::pvr::standin;
}  // namespace pvr::test
