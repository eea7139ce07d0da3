#!/usr/bin/env python3
"""Writes src/sim/core/sine_table.cpp: entry i = 65,536 x sin(2 pi i / 1024)
truncated toward zero, for i = 0 to 1280. Entries at multiples of 256 are
exact; every other entry lies well away from an integer in double precision,
so the rounding of this script's sine cannot change a value."""
import math
import sys

lines = []
for i in range(1281):
    if i % 256 == 0:
        v = [0, 65536, 0, -65536, 0, 65536][i // 256]
    else:
        v = int(65536.0 * math.sin(2.0 * math.pi * i / 1024.0))  # int() truncates
    lines.append(v)

out = ["/// @file sine_table.cpp The stored sine table of the angle routines",
       "/// (written by tools/simtool/make_sine_table.py; do not edit).",
       '#include "sim/core/fixed_math.h"',
       "",
       "namespace pvr::sim {",
       "",
       "const std::array<std::int32_t, kSineTableSize> kSineTable = {"]
for row in range(0, len(lines), 10):
    out.append("    " + ", ".join(str(v) for v in lines[row:row + 10]) + ",")
out += ["};", "", "}  // namespace pvr::sim", ""]
path = sys.argv[1] if len(sys.argv) > 1 else "src/sim/core/sine_table.cpp"
with open(path, "w") as f:
    f.write("\n".join(out))
