/// @file image_set.cpp The fixed picture set.
#include "renderer/images/image_set.h"

namespace pvr::renderer {

// Takes over the given pictures and looks them up by id; a repeated id keeps the last picture, and
// an unknown id gives nullopt.
ImageSet::ImageSet(std::vector<std::pair<std::int32_t, OwnedPicture>> pictures) {
  for (auto& [id, picture] : pictures) pictures_.insert_or_assign(id, std::move(picture));
}

std::optional<PictureView> ImageSet::image(std::int32_t id) const {
  const auto it = pictures_.find(id);
  if (it == pictures_.end()) return std::nullopt;
  return it->second.view();
}

}  // namespace pvr::renderer
