// pixel_vs: one pixel record per instance, a one-pixel square.
#version 450

layout(set = 0, binding = 0, std430) readonly buffer Pixels {
  ivec4 records[];  // x, y, colour, 0
} pixels;

layout(set = 1, binding = 0, std140) uniform Quad {
  ivec4 area;
  ivec4 target;
} quad;

layout(location = 0) flat out uint band;
layout(location = 1) flat out uint colour;

const int kCorners[6] = int[6](0, 1, 2, 2, 1, 3);

void main() {
  int c = kCorners[gl_VertexIndex];
  ivec4 r = pixels.records[quad.target.z + gl_InstanceIndex];
  float x = float(r.x + (c & 1));
  float y = float(r.y + ((c >> 1) & 1));
  gl_Position = vec4(2.0 * x / float(quad.target.x) - 1.0, 1.0 - 2.0 * y / float(quad.target.y), 0.0, 1.0);
  band = uint(quad.target.w);
  colour = uint(r.z);
}
