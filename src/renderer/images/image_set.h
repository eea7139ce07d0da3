/// @file image_set.h Pictures by number: the source the display takes
/// pictures from, and its simplest form, a fixed set of owned pictures.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "renderer/pictures/surface.h"

namespace pvr::renderer {

/// Where picture and sky commands find their pictures by id. A picture stays
/// valid as long as the source does.
class ImageSource {
 public:
  virtual ~ImageSource() = default;
  virtual std::optional<PictureView> image(std::int32_t id) const = 0;
};

/// An 8-bit picture that owns its bytes.
struct OwnedPicture {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t stride = 0;
  std::vector<std::uint8_t> bytes;
  PictureView view() const { return {width, height, stride, bytes}; }
};

/// Pictures fixed when the set is made.
class ImageSet final : public ImageSource {
 public:
  ImageSet() = default;
  explicit ImageSet(std::vector<std::pair<std::int32_t, OwnedPicture>> pictures);
  std::optional<PictureView> image(std::int32_t id) const override;

 private:
  std::map<std::int32_t, OwnedPicture> pictures_;
};

}  // namespace pvr::renderer
