// present_ps: an index picture stretched over the shown rectangle by
// nearest sampling, through the palette, with the drop shadow; integer
// arithmetic up to the output colour.
#version 450
#extension GL_EXT_samplerless_texture_functions : require

// SDL binds read-only storage textures as sampled images: they are read
// texel by texel, without a sampler.
layout(set = 2, binding = 0) uniform utexture2D indices;
layout(set = 2, binding = 1) uniform utexture2D layers;
layout(set = 2, binding = 2) uniform utexture2D casts;

layout(set = 3, binding = 0, std140) uniform Present {
  ivec4 shown;         // x0, y0, width, height on the target
  ivec4 image;         // picture width, height, 0, 0
  ivec4 shadow;        // dx, dy, shade (at most 256), on
  uvec4 palette[64];   // entry i: component i mod 4 of vector i / 4, r + 256 g + 65536 b
} pr;

layout(location = 0) out vec4 colour;

void main() {
  ivec2 f = ivec2(gl_FragCoord.xy);
  ivec2 p = ivec2((f.x - pr.shown.x) * pr.image.x / pr.shown.z, (f.y - pr.shown.y) * pr.image.y / pr.shown.w);
  uint i = texelFetch(indices, p, 0).r;
  uint packed = pr.palette[i / 4u][i % 4u];
  uvec3 c = uvec3(packed & 255u, (packed >> 8) & 255u, (packed >> 16) & 255u);
  ivec2 q = p - pr.shadow.xy;
  if (pr.shadow.w != 0 && texelFetch(layers, p, 0).r == 0u && q.x >= 0 && q.y >= 0 && q.x < pr.image.x &&
      q.y < pr.image.y && texelFetch(casts, q, 0).r != 0u) {
    c = c * uint(pr.shadow.z) / 256u;
  }
  colour = vec4(vec3(c) * (1.0 / 255.0), 1.0);
}
