/// @file dir_writer.h The stand-in folder library's writer, under the tests' names.
#pragma once

#include "standin/dir_writer.h"

namespace pvr::test {
using namespace ::pvr::standin;
}  // namespace pvr::test
