/*
 * Turns byte-per-pixel mask pictures into 1-bit masks and images. Tables of rectangles name the
 * slot each mask goes to; mask_inside takes one out of a picture, reading through picture_pixel,
 * which bounds each read, and packing through set_bit into a zeroed bitmap. Collision masks use
 * the bare rectangle, cut masks get an empty margin around it, and images of whole pictures go
 * through bitmap_of_picture. Slots that no table or loop fills stay empty optionals, and the
 * functions taking a span refuse one that is too short before they index it.
 */
#include "sim/setup/shapes.h"

#include <algorithm>

namespace pvr::sim::setup {

namespace {

// Rows carry their slot, so their order within a table is free. Slots must differ, or the later
// row would replace the earlier one.
struct ShapeRow {
  std::size_t slot;
  ShapeRect rect;
};

// The rectangles on picture 0 of the mask set.
constexpr std::array<ShapeRow, 8> kCollisionRows{{
    {4, {46, 36, 65, 54, 55, 45}},
    {2, {45, 7, 52, 12, 48, 9}},
    {3, {13, 10, 22, 26, 17, 19}},
    {5, {0, 32, 24, 61, 12, 51}},
    {6, {0, 0, 1, 1, 0, 0}},
    {8, {371, 9, 472, 27, 418, 3}},
    {9, {485, 7, 505, 38, 495, 22}},
    {7, {45, 7, 46, 8, 45, 7}},
}};

// Together with the mirrored rows these fill slots 1 to 15; slot 0 stays absent.
constexpr std::array<ShapeRow, 12> kCutRows{{
    {1, {46, 36, 65, 54, 55, 45}},
    {3, {200, 3, 219, 26, 209, 19}},
    {2, {104, 8, 123, 34, 113, 19}},
    {4, {136, 8, 155, 27, 145, 19}},
    {5, {165, 6, 188, 29, 176, 17}},
    {12, {224, 0, 230, 6, 227, 3}},
    {13, {224, 8, 229, 13, 226, 10}},
    {14, {224, 16, 228, 20, 226, 18}},
    {15, {224, 24, 227, 27, 225, 25}},
    {7, {256, 0, 288, 32, 273, 19}},
    {8, {288, 0, 320, 32, 305, 19}},
    {6, {320, 0, 352, 32, 337, 19}},
}};

// The rectangles on the mirrored copy of picture 0.
constexpr std::array<ShapeRow, 3> kMirroredCutRows{{
    {10, {320, 32, 352, 64, 337, 51}},
    {11, {288, 32, 320, 64, 305, 51}},
    {9, {256, 32, 288, 64, 273, 51}},
}};

constexpr std::int32_t kCutMargin = 5;

void set_bit(LandBitmap& bitmap, std::int64_t x, std::int64_t y) {
  // The lowest bit of a byte is the leftmost pixel: x = 10 sets bit 2 of byte 1 in its row. x and
  // y must already lie inside the bitmap; the callers loop over its own width and height.
  bitmap.bits[static_cast<std::size_t>(y) * bitmap.row_bytes + static_cast<std::size_t>(x) / 8] |=
      static_cast<std::uint8_t>(1u << (x & 7));
}

/// The mask of the picture area `from`, taking only the pixels inside `keep`.
ShapeMask mask_inside(const MaskPicture& picture, const ShapeRect& from, const ShapeRect& keep) {
  ShapeMask mask;
  mask.uses_land = 0;
  // The origin is relative to the mask's corner and may lie outside the mask: collision slot 8 has
  // oy 3 and y0 9, which gives -6.
  mask.origin_x = from.ox - from.x0;
  mask.origin_y = from.oy - from.y0;
  mask.bits = empty_bitmap(from.x1 - from.x0, from.y1 - from.y0);
  for (std::int64_t i = 0; i < mask.bits.height; ++i) {
    for (std::int64_t j = 0; j < mask.bits.width; ++j) {
      const std::int64_t x = from.x0 + j;
      const std::int64_t y = from.y0 + i;
      if (x >= keep.x0 && x < keep.x1 && y >= keep.y0 && y < keep.y1 && picture_pixel(picture, x, y) != 0) {
        set_bit(mask.bits, j, i);
      }
    }
  }
  return mask;
}

/// Each cut shape is its rectangle's pixels inside an empty margin.
void add_cut_shapes(CutShapes& shapes, const MaskPicture& picture, std::span<const ShapeRow> rows) {
  for (const ShapeRow& row : rows) {
    const ShapeRect& r = row.rect;
    // Slot 1 grows from 19 x 18 to 29 x 28 and its origin moves from (9, 9) to (14, 14), so it
    // still marks the same picture point. Passing r as `keep` matters because neighbours are
    // close: slot 12 ends before row 6 and slot 13 starts at row 8.
    const ShapeRect widened{r.x0 - kCutMargin, r.y0 - kCutMargin, r.x1 + kCutMargin, r.y1 + kCutMargin, r.ox, r.oy};
    shapes[row.slot] = mask_inside(picture, widened, r);
  }
}

TargetImage image_of(const LandBitmap& bitmap) {
  return TargetImage{static_cast<std::int32_t>(bitmap.width), static_cast<std::int32_t>(bitmap.height),
                     static_cast<std::int32_t>(bitmap.row_bytes), bitmap.bits, 1};
}

TargetImage image_at_own_size(const MaskPicture& picture) {
  return image_of(bitmap_of_picture(picture, picture.width, picture.height));
}

}  // namespace

std::uint8_t picture_pixel(const MaskPicture& picture, std::int64_t x, std::int64_t y) {
  // Without the column test, an x past the width would read a pixel of the next row.
  if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) {
    return 0;
  }
  const auto index = static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) + static_cast<std::size_t>(x);
  return index < picture.pixels.size() && picture.pixels[index] != 0 ? 1 : 0;
}

LandBitmap empty_bitmap(std::int32_t width, std::int32_t height) {
  LandBitmap bitmap;
  bitmap.width = static_cast<std::uint32_t>(std::max(width, 0));
  bitmap.height = static_cast<std::uint32_t>(std::max(height, 0));
  // 19 pixels need 3 bytes and get 4; 33 pixels need 5 and get 8.
  bitmap.row_bytes = (((static_cast<std::uint64_t>(bitmap.width) + 7) >> 3) + 3) & ~std::uint64_t{3};
  bitmap.bits.assign(bitmap.row_bytes * bitmap.height, 0);
  return bitmap;
}

ShapeMask mask_from_picture(const MaskPicture& picture, const ShapeRect& rect) {
  return mask_inside(picture, rect, rect);
}

std::expected<CollisionShapes, SetupFailure> collision_shapes_of(std::span<const MaskPicture> pictures) {
  if (pictures.size() < kMaskPictureCount) {
    return std::unexpected(kMissingMaskPicture);
  }
  CollisionShapes shapes{};
  for (const ShapeRow& row : kCollisionRows) {
    shapes[row.slot] = mask_from_picture(pictures[0], row.rect);
  }
  // The central 20 x 20 pixels at most, with the origin at the centre.
  for (std::size_t k = 0; k < kFullImageCount; ++k) {
    const MaskPicture& picture = pictures[k + 1];
    const std::int32_t w = picture.width;
    const std::int32_t h = picture.height;
    // A width of 60 gives cx = 20, so columns 20 to 39 are taken and the origin falls at 10. A
    // width of 15 gives cx = 0 and keeps all 15 columns with the origin at 7. An odd width of 61
    // takes 21 columns, 20 to 40.
    const std::int32_t cx = w / 2 < 10 ? 0 : w / 2 - 10;
    const std::int32_t cy = h / 2 < 10 ? 0 : h / 2 - 10;
    shapes[10 + k] = mask_from_picture(picture, {cx, cy, w - cx, h - cy, w / 2, h / 2});
  }
  return shapes;
}

CutShapes cut_shapes_of(const MaskPicture& picture) {
  CutShapes shapes{};
  add_cut_shapes(shapes, picture, kCutRows);
  // Mirroring overwrites rows 32 to 63, which kMirroredCutRows reads, so it is done on a copy and
  // the caller's picture stays as it was.
  MaskPicture mirrored = picture;
  mirror_strip(mirrored);
  add_cut_shapes(shapes, mirrored, kMirroredCutRows);
  return shapes;
}

void mirror_strip(MaskPicture& picture) {
  for (std::int64_t a = 0; a < 32; ++a) {
    for (std::int64_t k = 0; k < 96; ++k) {
      // k = 0 copies column 256 to 354 and k = 95 copies column 351 to 259, so columns 256 to 258
      // of the lower rows keep their own pixels. Source rows 0 to 31 and target rows 32 to 63 do
      // not overlap, which allows copying in place.
      const std::int64_t x = 354 - k;
      const std::int64_t y = a + 32;
      // A target column past the width would land in the next row, so it is skipped.
      if (x >= picture.width || y >= picture.height) {
        continue;
      }
      const auto index = static_cast<std::size_t>(y * picture.width + x);
      if (index < picture.pixels.size()) {
        picture.pixels[index] = picture_pixel(picture, 256 + k, a);
      }
    }
  }
}

// The size may differ from the picture's: pixels beyond it are cut off, and places the picture
// does not reach stay 0.
LandBitmap bitmap_of_picture(const MaskPicture& picture, std::int32_t width, std::int32_t height) {
  LandBitmap bitmap = empty_bitmap(width, height);
  for (std::int64_t y = 0; y < bitmap.height; ++y) {
    for (std::int64_t x = 0; x < bitmap.width; ++x) {
      if (picture_pixel(picture, x, y) != 0) {
        set_bit(bitmap, x, y);
      }
    }
  }
  return bitmap;
}

std::expected<std::vector<TargetImage>, SetupFailure> full_images_of(std::span<const MaskPicture> pictures) {
  if (pictures.size() < kMaskPictureCount) {
    return std::unexpected(kMissingMaskPicture);
  }
  std::vector<TargetImage> images;
  images.reserve(kFullImageCount);
  for (std::size_t k = 0; k < kFullImageCount; ++k) {
    images.push_back(image_at_own_size(pictures[k + 1]));
  }
  return images;
}

std::expected<std::vector<TargetImage>, SetupFailure> girder_images_of(std::span<const MaskPicture> pictures,
                                                                       std::size_t count) {
  if (pictures.size() < kGirderImageCount) {
    return std::unexpected(kMissingMaskPicture);
  }
  std::vector<TargetImage> images(kGirderImageCount);
  images[0] = image_at_own_size(pictures[0]);
  for (std::size_t i = 0; i < 9; ++i) {
    images[i + 1] = image_at_own_size(pictures[i + 1]);
    images[i + 10] = image_at_own_size(pictures[i + 10]);
  }
  // For a set of 44 pictures or more, image 5 is made again at exactly 70 x 20, cropped or padded
  // with clear pixels. `count` is separate from pictures.size(), which only has to reach 19.
  if (count >= 44) {
    images[5] = image_of(bitmap_of_picture(pictures[5], 70, 20));
  }
  return images;
}

}  // namespace pvr::sim::setup
