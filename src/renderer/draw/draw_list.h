/// @file draw_list.h One frame described as a list of draw requests:
/// rectangles, pictures, sprites, line strips, dots, the sky and the land,
/// each with a layer that decides what is drawn over what. The list is
/// bounded as the outside game's display list is: at most 2048 requests and
/// a byte budget that each request uses up by its size in that list.
///
/// Positions, depths and layers are 16.16 fixed point (65,536 = 1.0). World
/// positions are world pixels; screen positions are relative to the
/// display's origin. Depth 0 is the plane of the land; a larger depth is
/// farther away, and a larger layer lies farther back.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

namespace pvr::renderer {

/// Kind 0: a rectangle of one colour at a depth. x0 or y0 at -32,768.0 stand
/// for the picture's left or top edge, x1 or y1 at 32,767.0 for its right
/// or bottom edge.
struct FillRequest {
  std::int32_t layer = 0;
  std::uint32_t colour = 0;
  std::int32_t x0 = 0;
  std::int32_t y0 = 0;
  std::int32_t x1 = 0;
  std::int32_t y1 = 0;
  std::int32_t depth = 0;
};

/// Kind 1: rows top to bottom - 1, columns 0 to width - 1 of an image,
/// centred on a screen position.
struct ScreenPictureRequest {
  std::int32_t layer = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t image = 0;
  std::int32_t top = 0;
  std::int32_t width = 0;
  std::int32_t bottom = 0;
  std::uint32_t flags = 0;
};

/// Kind 2: an image's first width x height pixels centred on a world position.
struct WorldPictureRequest {
  std::int32_t layer = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t image = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint32_t flags = 0;
};

/// Kinds 3 and 4: a sprite (id in the low 16 bits of the word, drawing flags
/// in the high 16) at a screen or world position; time picks the frame.
struct ScreenSpriteRequest {
  std::int32_t layer = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t sprite = 0;
  std::int32_t time = 0;
};

struct WorldSpriteRequest {
  std::int32_t layer = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t sprite = 0;
  std::int32_t time = 0;
};

/// Kind 5: a sprite at a depth. Axes bit 0 scales x by the depth, bit 1
/// scales y, bit 2 uses the anchored projection; axes 0 is a world sprite.
struct DepthSpriteRequest {
  std::int32_t layer = 0;
  std::uint32_t axes = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t depth = 0;
  std::uint32_t sprite = 0;
  std::int32_t time = 0;
};

/// One point of a line strip, projected at its own depth.
struct DrawPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t depth = 0;
};

/// Kind 6: one-pixel lines through the points in order.
struct LineStripRequest {
  std::uint32_t colour = 0;
  std::vector<DrawPoint> points;
};

/// Kind 7: lines two pixels wide with a one-pixel outline.
struct OutlinedStripRequest {
  std::uint32_t core = 0;
  std::uint32_t outline = 0;
  std::vector<DrawPoint> points;
};

/// Kind 8: a 2 x 2 dot of the core colour with a one-pixel outline.
struct DotRequest {
  std::int32_t layer = 0;
  std::uint32_t core = 0;
  std::uint32_t outline = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
};

/// Kind 9: the sky picture repeated across the picture, its top at world
/// height -256.0; fixed keeps it from moving sideways with the camera.
struct SkyRequest {
  std::int32_t depth = 0;
  std::uint32_t image = 0;
  bool fixed = false;
};

/// Kind 10: the display's land, its top-left corner at (x, y), at most rows rows.
struct LandRequest {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t rows = 0;
};

/// The alternative's index is the request's kind.
using DrawRequest = std::variant<FillRequest, ScreenPictureRequest, WorldPictureRequest, ScreenSpriteRequest,
                                 WorldSpriteRequest, DepthSpriteRequest, LineStripRequest, OutlinedStripRequest,
                                 DotRequest, SkyRequest, LandRequest>;

/// The layer that orders a request (line strips 14.0, the sky 27.0, the land 24.0).
std::int32_t request_layer(const DrawRequest& request);
/// The request's code in the outside game's display list.
std::int32_t request_code(const DrawRequest& request);
/// The request's size in bytes in that list.
std::uint64_t request_size(const DrawRequest& request);

/// The most requests one list holds.
inline constexpr std::size_t kDrawListCapacity = 2048;
/// The budget of the lists the system makes.
inline constexpr std::int32_t kDrawListBudget = 65'536;

class DrawList {
 public:
  explicit DrawList(std::int32_t budget = kDrawListBudget) : budget_(budget) {}

  /// Appends a copy with its positions cut to whole pixels where the kind
  /// says; false, changing nothing, when the list is full or the request is
  /// larger than the budget left.
  bool push(const DrawRequest& request);

  /// The requests in push order.
  const std::vector<DrawRequest>& requests() const { return requests_; }
  /// The bytes still free.
  std::int32_t budget() const { return budget_; }

 private:
  std::vector<DrawRequest> requests_;
  std::int32_t budget_;
};

}  // namespace pvr::renderer
