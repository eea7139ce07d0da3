// ui_colour_ps: the interface's untextured draws, in their vertex colour.
#version 450

layout(location = 0) in vec4 colour;
layout(location = 1) in vec2 tex_coord;

layout(location = 0) out vec4 result;

void main() { result = colour; }
