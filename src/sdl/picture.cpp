/// @file picture.cpp Picture decoding through SDL3_image and the header probe.
#include "sdl/picture.h"

#include <SDL3/SDL.h>
#include <SDL3_image/SDL_image.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "sdl/basics.h"

namespace pvr::sdl {

namespace {

using pvr::utils::ByteView;

// Works out a picture's size from its raw header, then decodes it into packed RGB, so a small file
// that claims huge dimensions is refused before memory is spent on it. decode_picture asks
// picture_pixel_count first, which picks a format's probe by the leading bytes, or by the given
// type for TGA. Only a count within the limit lets the bytes go on to SDL3_image, whose surface is
// then copied into the result's own pixels. The probes return nothing when a field they need lies
// past the end.
std::optional<std::uint16_t> load_u16_be(ByteView bytes, std::size_t offset) {
  // The offset is compared first so that the subtraction can't wrap. With 5 bytes and offset 4,
  // one byte is left and the result is none.
  if (offset > bytes.size() || bytes.size() - offset < 2) return std::nullopt;
  return static_cast<std::uint16_t>((std::to_integer<unsigned>(bytes[offset]) << 8) |
                                    std::to_integer<unsigned>(bytes[offset + 1]));
}

std::optional<std::uint32_t> load_u32_be(ByteView bytes, std::size_t offset) {
  const auto high = load_u16_be(bytes, offset);
  const auto low = load_u16_be(bytes, offset + 2);
  if (!high || !low) return std::nullopt;
  // Bytes 00 01 00 02 give high 1 and low 2, so 65538.
  return (static_cast<std::uint32_t>(*high) << 16) | *low;
}

// Doesn't check the offset; the caller must have compared it with the size.
std::uint8_t byte_at(ByteView bytes, std::size_t offset) { return std::to_integer<std::uint8_t>(bytes[offset]); }

bool starts_with(ByteView bytes, std::initializer_list<std::uint8_t> prefix) {
  if (bytes.size() < prefix.size()) return false;
  std::size_t i = 0;
  for (std::uint8_t b : prefix) {
    if (byte_at(bytes, i++) != b) return false;
  }
  return true;
}

const char* type_text(PictureType type) {
  switch (type) {
    case PictureType::bmp: return "BMP";
    case PictureType::jpg: return "JPG";
    case PictureType::pcx: return "PCX";
    case PictureType::tga: return "TGA";
  }
  return "BMP";
}

// C4, C8 and CC lie inside the range but aren't frame headers: they mark Huffman tables, a
// reserved extension and arithmetic coding settings.
bool is_start_of_frame(std::uint8_t m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }

// Owns a surface until the end of the scope.
struct SurfaceGuard {
  SDL_Surface* surface = nullptr;
  ~SurfaceGuard() {
    if (surface != nullptr) SDL_DestroySurface(surface);
  }
};

}  // namespace

std::optional<std::uint64_t> bmp_pixel_count(ByteView bytes) {
  const auto header_size = pvr::utils::load_u32(bytes, 14);
  // A 12-byte header is the old core form, with 16-bit sizes at 18 and 20; the other forms are
  // read as signed 32-bit sizes at 18 and 22.
  if (header_size && *header_size == 12) {
    const auto width = pvr::utils::load_u16(bytes, 18);
    const auto height = pvr::utils::load_u16(bytes, 20);
    if (!width || !height) return std::nullopt;
    return static_cast<std::uint64_t>(*width) * *height;
  }
  const auto width = pvr::utils::load_i32(bytes, 18);
  const auto height = pvr::utils::load_i32(bytes, 22);
  if (!width || !height) return std::nullopt;
  // A negative height marks a picture stored top-down.
  const auto magnitude = [](std::int32_t v) { return static_cast<std::uint64_t>(std::abs(static_cast<std::int64_t>(v))); };
  // Widening to 64 bits before taking the magnitude matters for -2147483648, which has no positive
  // 32-bit counterpart. The product is at most 2^62, so it fits.
  return magnitude(*width) * magnitude(*height);
}

std::optional<std::uint64_t> jpeg_pixel_count(ByteView bytes) {
  if (bytes.size() < 4) return std::nullopt;
  // Starts past the two-byte start-of-image marker, then walks from marker to marker until a frame
  // header gives the size.
  std::size_t p = 2;
  while (p + 1 < bytes.size()) {
    if (byte_at(bytes, p) != 0xFF) return std::nullopt;
    const std::uint8_t m = byte_at(bytes, p + 1);
    if (m == 0xFF) {
      // A repeated FF is padding before a marker, so only one byte is skipped.
      p += 1;
    } else if (m == 0x01 || (m >= 0xD0 && m <= 0xD8)) {
      // These markers stand alone, with no length field to read.
      p += 2;
    } else if (m == 0xDA) {
      // Scan data begins here, and the frame header must come before it, so there is no size left
      // to find.
      return std::nullopt;
    } else if (is_start_of_frame(m)) {
      // Marker 2, length 2, precision 1, height 2 and width 2 make 9 bytes; once they are there,
      // both loads below have a value.
      if (bytes.size() < p + 9) return std::nullopt;
      const auto height = load_u16_be(bytes, p + 5);
      const auto width = load_u16_be(bytes, p + 7);
      return static_cast<std::uint64_t>(*height) * *width;
    } else {
      const auto length = load_u16_be(bytes, p + 2);
      if (!length) return std::nullopt;
      // The length counts its own two bytes but not the marker's: a segment at 2 with length 16
      // puts the next marker at 20.
      p += 2 + static_cast<std::size_t>(*length);
    }
  }
  return std::nullopt;
}

std::optional<std::uint64_t> pcx_pixel_count(ByteView bytes) {
  const auto xmin = pvr::utils::load_u16(bytes, 4);
  const auto ymin = pvr::utils::load_u16(bytes, 6);
  const auto xmax = pvr::utils::load_u16(bytes, 8);
  const auto ymax = pvr::utils::load_u16(bytes, 10);
  if (!xmin || !ymin || !xmax || !ymax) return std::nullopt;
  // Refusing reversed corners keeps the differences below from going negative and turning huge in
  // the cast.
  if (*xmax < *xmin || *ymax < *ymin) return std::nullopt;
  // Both corners are part of the picture, hence the + 1: 0 to 319 by 0 to 199 gives 320 x 200 =
  // 64000.
  return static_cast<std::uint64_t>(*xmax - *xmin + 1) * static_cast<std::uint64_t>(*ymax - *ymin + 1);
}

std::optional<std::uint64_t> picture_pixel_count(ByteView bytes, PictureType type) {
  if (type == PictureType::tga) {
    // TGA has no signature: the type alone decides.
    const auto width = pvr::utils::load_u16(bytes, 12);
    const auto height = pvr::utils::load_u16(bytes, 14);
    if (!width || !height) return std::nullopt;
    return static_cast<std::uint64_t>(*width) * *height;
  }
  if (starts_with(bytes, {0x42, 0x4D})) return bmp_pixel_count(bytes);
  if (starts_with(bytes, {0xFF, 0xD8})) return jpeg_pixel_count(bytes);
  // PCX has only a one-byte signature, so the version and encoding bytes are tested too; versions
  // other than 5 are refused.
  if (bytes.size() >= 3 && byte_at(bytes, 0) == 0x0A && byte_at(bytes, 1) == 5 && byte_at(bytes, 2) <= 1) {
    return pcx_pixel_count(bytes);
  }
  if (starts_with(bytes, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) {
    // The 8-byte signature, then the first chunk's length and type at 4 bytes each, put the width
    // at 16.
    const auto width = load_u32_be(bytes, 16);
    const auto height = load_u32_be(bytes, 20);
    if (!width || !height) return std::nullopt;
    return static_cast<std::uint64_t>(*width) * *height;
  }
  return std::nullopt;
}

std::expected<pvr::assets::RgbPicture, std::string> decode_picture(ByteView bytes, PictureType type) {
  if (bytes.empty()) return std::unexpected(std::string("the file is empty"));
  const auto count = picture_pixel_count(bytes, type);
  if (!count) return std::unexpected(std::string("the file isn't a BMP, JPG, PCX or TGA"));
  // The limit itself passes: 16384 x 16384 is exactly kMaxPicturePixels.
  if (*count > kMaxPicturePixels) return std::unexpected(std::string("the picture is too large"));

  // The stream reads the caller's bytes in place, so they must stay alive until the load is done.
  SDL_IOStream* stream = SDL_IOFromConstMem(bytes.data(), bytes.size());
  if (stream == nullptr) return std::unexpected(error_text());
  // Clears any older error, so that a load failing silently leaves an empty text and not an
  // unrelated message.
  SDL_ClearError();
  // The true hands the stream over to be closed, on failure too. SDL3_image needs the type name
  // for formats without a signature, such as TGA.
  SurfaceGuard loaded{IMG_LoadTyped_IO(stream, true, type_text(type))};
  if (loaded.surface == nullptr) {
    // SDL3_image refuses some damaged files (a BMP cut off in its pixels)
    // without a word; the player still needs to be told something.
    std::string error = error_text();
    if (error.empty()) error = "the picture can't be read";
    return std::unexpected(std::move(error));
  }

  const int width = loaded.surface->w;
  const int height = loaded.surface->h;
  pvr::assets::RgbPicture picture;
  picture.width = static_cast<std::uint32_t>(width);
  picture.height = static_cast<std::uint32_t>(height);
  try {
    picture.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  } catch (const std::bad_alloc&) {
    return std::unexpected(std::string("there is no memory for a picture this large"));
  }
  // The surface borrows the vector's memory, so the blit writes straight into the result, and the
  // vector mustn't be resized meanwhile. A pitch of width * 3 leaves no padding between rows.
  SurfaceGuard wrapper{SDL_CreateSurfaceFrom(width, height, SDL_PIXELFORMAT_RGB24, picture.pixels.data(), width * 3)};
  if (wrapper.surface == nullptr) return std::unexpected(error_text());
  // Whatever the file held becomes plain RGB; alpha is dropped, not blended.
  if (!SDL_SetSurfaceBlendMode(loaded.surface, SDL_BLENDMODE_NONE)) return std::unexpected(error_text());
  // The blit also converts the pixel format, so palette and 32-bit surfaces need no code of their
  // own.
  if (!SDL_BlitSurface(loaded.surface, nullptr, wrapper.surface, nullptr)) return std::unexpected(error_text());
  return picture;
}

}  // namespace pvr::sdl
