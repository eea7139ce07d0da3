// quad_vs: one rectangle of the target as two triangles, from the vertex
// index alone.
#version 450

layout(set = 1, binding = 0, std140) uniform Quad {
  ivec4 area;    // x0, y0, x1, y1 in target pixels, x1 and y1 exclusive
  ivec4 target;  // width, height, first pixel record, band
} quad;

const int kCorners[6] = int[6](0, 1, 2, 2, 1, 3);

void main() {
  int c = kCorners[gl_VertexIndex];
  float x = float((c & 1) != 0 ? quad.area.z : quad.area.x);
  float y = float((c & 2) != 0 ? quad.area.w : quad.area.y);
  gl_Position = vec4(2.0 * x / float(quad.target.x) - 1.0, 1.0 - 2.0 * y / float(quad.target.y), 0.0, 1.0);
}
