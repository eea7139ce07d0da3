/// @file land_theme.h The stand-in folder library's writer, under the tests' names.
#pragma once

#include "standin/land_theme.h"

namespace pvr::test {
using namespace ::pvr::standin;
}  // namespace pvr::test
