/// @file display_error_test.cpp The display errors' numbers and the line
/// errors they stand for.
#include "renderer/draw/display_error.h"

#include <gtest/gtest.h>

namespace pvr::renderer {
namespace {

// Takes the points it is given and keeps nothing.
class NoPixels final : public Raster {
 public:
  const Rect& clip() const override { return clip_; }
  void put(std::int32_t, std::int32_t, std::uint32_t) override {}
  std::int32_t width() const override { return 0; }
  std::int32_t height() const override { return 0; }
  void set_clip(const Rect& r) override { clip_ = r; }
  void fill(const Rect&, std::uint32_t) override {}
  std::expected<void, DrawError> draw(const PictureDraw&) override { return {}; }
  void draw_checkered(const PictureDraw&, std::int32_t) override {}
  bool copy(const RowCopy&) override { return true; }

 private:
  Rect clip_;
};

TEST(DisplayError, LineErrorsAreDisplayErrorsOneAndTwo) {
  NoPixels raster;
  raster.set_clip({0, 0, 50, 50});
  // Ends whose 32-bit differences wrap: the clipping division doesn't fit.
  const auto slope = draw_line(raster, {INT32_MIN + 1, 0}, {INT32_MAX, 20 << 16}, 1);
  ASSERT_FALSE(slope);
  EXPECT_EQ(static_cast<int>(display_error_of(slope.error())), 1);
  // Ends past the clip's far corner: cut, the outlined walk comes out backwards.
  raster.set_clip({-32'768, -32'768, 32'767, 32'767});
  const auto reversed = draw_outlined_line(raster, {-1'979'587, -2'147'375'815}, {2'147'481'472, -733'808'431}, 1, 2);
  ASSERT_FALSE(reversed);
  EXPECT_EQ(reversed.error(), LineError::negative_count);
  EXPECT_EQ(static_cast<int>(display_error_of(reversed.error())), 2);
}

TEST(DisplayError, EveryNumberHasAText) {
  for (int code = 0; code <= 9; ++code) {
    EXPECT_NE(display_error_text(static_cast<DisplayError>(code)), "an unknown display error") << code;
  }
  EXPECT_EQ(display_error_text(static_cast<DisplayError>(10)), "an unknown display error");
  EXPECT_NE(line_error_text(LineError::slope_overflow), line_error_text(LineError::negative_count));
}

}  // namespace
}  // namespace pvr::renderer
