// pixel_ps: the pixel record's colour.
#version 450

layout(location = 0) flat in uint band;
layout(location = 1) flat in uint colour;

layout(location = 0) out uint index;
layout(location = 1) out uint layer;
layout(location = 2) out uint cast_mark;

void main() {
  index = colour;
  layer = band;
  cast_mark = 1u;
}
