// ui_texture_ps: the interface's textured draws, the vertex colour times the
// texture (both premultiplied).
#version 450

layout(set = 2, binding = 0) uniform sampler2D picture;

layout(location = 0) in vec4 colour;
layout(location = 1) in vec2 tex_coord;

layout(location = 0) out vec4 result;

void main() { result = colour * texture(picture, tex_coord); }
