// fill_ps: one palette index over the rectangle.
#version 450

layout(set = 3, binding = 0, std140) uniform Fill {
  uvec4 fill;  // palette index, 0, 0, 0
} f;

layout(location = 0) flat in uint band;

layout(location = 0) out uint index;
layout(location = 1) out uint layer;
layout(location = 2) out uint cast_mark;

void main() {
  index = f.fill.x;
  layer = band;
  cast_mark = 1u;
}
