// ui_vs: the interface's vertices in window pixels, moved by the draw's
// translation and mapped by the transform (projection included).
#version 450

layout(set = 1, binding = 0, std140) uniform Transform {
  mat4 transform;
} t;
layout(set = 1, binding = 1, std140) uniform Translate {
  vec2 translate;
} m;

layout(location = 0) in vec2 position;
layout(location = 1) in vec4 colour_in;
layout(location = 2) in vec2 tex_coord_in;

layout(location = 0) out vec4 colour;
layout(location = 1) out vec2 tex_coord;

void main() {
  gl_Position = t.transform * vec4(position + m.translate, 0.0, 1.0);
  colour = colour_in;
  tex_coord = tex_coord_in;
}
