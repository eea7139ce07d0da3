/// @file label_fixture.h A label picture store for the drawers' tests: it
/// records every label asked for and answers a placement or a set failure.
#pragma once

#include <optional>
#include <vector>

#include "renderer/draw/draw_list.h"
#include "renderer/match_view/object_views.h"

namespace pvr::renderer::match_view {

/// One pixel in 16.16.
inline constexpr std::int32_t kPx = 0x10000;

class RecordingLabels final : public LabelPictures {
 public:
  struct Asked {
    std::int32_t kind = 0;
    TextStyle style;
  };
  std::expected<PicturePlacement, std::int32_t> draw(std::int32_t kind, const TextStyle& style) override {
    asked.push_back({kind, style});
    if (failure) return std::unexpected(*failure);
    return PicturePlacement{next_image++, 40, 12};
  }
  std::vector<Asked> asked;
  std::optional<std::int32_t> failure;
  std::uint32_t next_image = 100;
};

/// The requests of one kind in push order.
template <typename R>
std::vector<R> requests_of(const DrawList& list) {
  std::vector<R> out;
  for (const auto& r : list.requests()) {
    if (const auto* p = std::get_if<R>(&r)) out.push_back(*p);
  }
  return out;
}

}  // namespace pvr::renderer::match_view
