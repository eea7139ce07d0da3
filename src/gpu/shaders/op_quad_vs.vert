// op_quad_vs: the rectangle of a fill or a blit, handing the band on.
#version 450

layout(set = 1, binding = 0, std140) uniform Quad {
  ivec4 area;
  ivec4 target;
} quad;

layout(location = 0) flat out uint band;

const int kCorners[6] = int[6](0, 1, 2, 2, 1, 3);

void main() {
  int c = kCorners[gl_VertexIndex];
  float x = float((c & 1) != 0 ? quad.area.z : quad.area.x);
  float y = float((c & 2) != 0 ? quad.area.w : quad.area.y);
  gl_Position = vec4(2.0 * x / float(quad.target.x) - 1.0, 1.0 - 2.0 * y / float(quad.target.y), 0.0, 1.0);
  band = uint(quad.target.w);
}
