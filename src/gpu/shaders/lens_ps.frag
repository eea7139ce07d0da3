// lens_ps: a screen picture seen through a magnifying, bulging,
// colour-fringed, blurred lens with a soft-edged hole in the middle.
#version 450

layout(set = 2, binding = 0) uniform sampler2D picture;

layout(set = 3, binding = 0, std140) uniform Lens {
  vec4 sizes;   // target width, height, picture width, height
  vec4 middle;  // target middle x, y, half-diagonal, 0
  vec4 shape;   // zoom, bulge, blur x picture height, spread
  vec4 hole;    // radius, edge, opacity, 0
} lens;

layout(location = 0) out vec4 colour;

const vec3 kTaps[16] = vec3[16](
    vec3(0.17678, 0.0, 0.13589), vec3(-0.22577, 0.20683, 0.11993), vec3(0.03456, -0.39377, 0.10583),
    vec3(0.28457, 0.37117, 0.0934), vec3(-0.52222, -0.09237, 0.08242), vec3(0.4947, -0.31468, 0.07274),
    vec3(-0.16547, 0.61553, 0.06419), vec3(-0.31556, -0.60759, 0.05665), vec3(0.68464, 0.25003, 0.04999),
    vec3(-0.71226, 0.29401, 0.04412), vec3(0.34335, -0.73373, 0.03893), vec3(0.25373, 0.80893, 0.03436),
    vec3(-0.76475, -0.44319, 0.03032), vec3(0.89713, -0.19723, 0.02676), vec3(-0.54751, 0.77877, 0.02361),
    vec3(-0.12649, -0.97609, 0.02086));

vec4 blurred(vec2 centre, vec2 step, float lod) {
  vec4 sum = vec4(0.0);
  for (int t = 0; t < 16; ++t) sum += textureLod(picture, centre + kTaps[t].xy * step, lod) * kTaps[t].z;
  return sum;
}

void main() {
  vec2 f = gl_FragCoord.xy;
  vec2 d = f - lens.middle.xy;
  float r = clamp(length(d) / lens.middle.z, 0.0, 1.0);
  float k = (1.0 - lens.shape.y) + lens.shape.y * r * r;
  vec2 red = (lens.middle.xy + d * (k / (lens.shape.x * (1.0 - lens.shape.w)))) / lens.sizes.xy;
  vec2 green = (lens.middle.xy + d * (k / lens.shape.x)) / lens.sizes.xy;
  vec2 blue = (lens.middle.xy + d * (k / (lens.shape.x * (1.0 + lens.shape.w)))) / lens.sizes.xy;
  float lod = log2(max(lens.shape.z, 1.0));
  vec2 step = (2.0 * lens.shape.z) / lens.sizes.zw;
  float t = clamp((r - (lens.hole.x - lens.hole.y)) / max(lens.hole.y, 0.0001), 0.0, 1.0);
  float alpha = t * t * (3.0 - 2.0 * t) * lens.hole.z;
  colour = vec4(blurred(red, step, lod).r, blurred(green, step, lod).g, blurred(blue, step, lod).b, alpha);
}
