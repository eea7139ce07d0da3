// blit_ps: one picture drawn by a blit kind, on 32-bit integers with the
// source offsets added as unsigned numbers. Kinds: 0 opaque copy, 1 non-zero
// pixels (through the table when one is bound), 2 non-zero pixels in groups
// of four, 3 onto non-zero target pixels, 4 onto zero target pixels,
// 5 clearing under non-zero pixels, 6 checkered.
#version 450
#extension GL_EXT_samplerless_texture_functions : require

// SDL binds a read-only storage texture as a sampled image: it is read
// texel by texel, without a sampler.
layout(set = 2, binding = 0) uniform utexture2D under;
layout(set = 2, binding = 1, std430) readonly buffer Bytes {
  uint words[];
} bytes;
layout(set = 2, binding = 2, std430) readonly buffer Table {
  uint words[];
} table;

layout(set = 3, binding = 0, std140) uniform Blit {
  ivec4 place;    // x0, y0, width, height
  ivec4 reading;  // source x, source y, orientation bits, kind
  ivec4 picture;  // stride, width, height, byte count
  ivec4 limits;   // pixel limit, group width, table bound, checker phase
} b;

layout(location = 0) flat in uint band;

layout(location = 0) out uint index;
layout(location = 1) out uint layer;
layout(location = 2) out uint cast_mark;

// Byte i of a buffer is bits 8 (i mod 4) and up of word i / 4; past the
// buffer reads as 0.
uint picture_byte(uint i) {
  uint w = i >> 2;
  if (w >= uint(bytes.words.length())) return 0u;
  return (bytes.words[w] >> (8u * (i & 3u))) & 255u;
}

uint table_byte(uint i) {
  uint w = i >> 2;
  if (w >= uint(table.words.length())) return 0u;
  return (table.words[w] >> (8u * (i & 3u))) & 255u;
}

uint source_at(int col, int row) {
  int bits = b.reading.z;
  int u = (bits & 1) != 0 ? row : col;
  if ((bits & 2) != 0) u = (bits & 1) != 0 ? b.place.w - 1 - u : b.place.z - 1 - u;
  int v = (bits & 4) != 0 ? row : col;
  if ((bits & 8) != 0) v = (bits & 4) != 0 ? b.place.w - 1 - v : b.place.z - 1 - v;
  uint i = (uint(b.reading.y) + uint(v)) * uint(b.picture.x) + (uint(b.reading.x) + uint(u));
  return picture_byte(i);
}

uint under_at(ivec2 p) { return texelFetch(under, p, 0).r; }

uint through_table(uint s, ivec2 p) {
  return b.limits.z == 1 ? table_byte(under_at(p) * 256u + s) : s;
}

void main() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  int col = p.x - b.place.x;
  int row = p.y - b.place.y;
  int kind = b.reading.w;
  uint value = 0u;

  if (kind == 6) {
    if (((p.x ^ p.y ^ b.limits.w) & 1) != 1) discard;
    int sx = int(uint(b.reading.x) + uint(col));
    int sy = int(uint(b.reading.y) + uint(row));
    if (sx < 0 || sx >= b.picture.y || sy < 0 || sy >= b.picture.z) discard;
    uint i = uint(sy) * uint(b.picture.x) + uint(sx);
    value = i < uint(b.picture.w) ? picture_byte(i) : 0u;
    if (value == 0u) discard;
  } else {
    if (uint(row) * uint(b.place.z) + uint(col) >= uint(b.limits.x)) discard;
    uint s = source_at(col, row);
    if (kind == 0) {
      value = s;
    } else if (col < b.limits.y) {
      int g = col - col % 4;
      uint any = source_at(g, row) | source_at(g + 1, row) | source_at(g + 2, row) | source_at(g + 3, row);
      if (any == 0u) discard;
      value = through_table(s, p);
    } else {
      if (s == 0u) discard;
      if (kind == 1 || kind == 2) {
        value = through_table(s, p);
      } else if (kind == 3) {
        if (under_at(p) == 0u) discard;
        value = s;
      } else if (kind == 4) {
        if (under_at(p) != 0u) discard;
        value = s;
      } else if (kind == 5) {
        value = 0u;
      } else {
        discard;
      }
    }
  }
  index = value;
  layer = band;
  cast_mark = 1u;
}
