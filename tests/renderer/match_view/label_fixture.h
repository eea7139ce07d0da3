/// @file label_fixture.h A label picture store for the drawers' tests: it
/// records every label asked for and answers a placement or a set failure.
#pragma once

#include <optional>
#include <vector>

#include "renderer/draw/draw_list.h"
#include "renderer/match_view/object_views.h"
#include "renderer/match_view/object_walk.h"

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

/// A label store that answers every object with one picture store and
/// records the objects asked for, by kind ('o' object, 'p' projectile,
/// 'w' worm), and those dropped.
class SharedLabelStore final : public LabelStore {
 public:
  explicit SharedLabelStore(LabelPictures& pictures) : pictures_(pictures) {}
  LabelPictures& object(sim::ObjectId id) override { return ask('o', id); }
  LabelPictures& projectile(sim::ObjectId id) override { return ask('p', id); }
  LabelPictures& worm(sim::ObjectId id) override { return ask('w', id); }
  void drop(sim::ObjectId id) override { dropped.push_back(id); }
  std::optional<WormIconPicture> worm_icon(sim::ObjectId) override { return icon; }

  std::vector<std::pair<char, sim::ObjectId>> asked;
  /// Every worm's own icon picture; none at first.
  std::optional<WormIconPicture> icon;
  std::vector<sim::ObjectId> dropped;

 private:
  LabelPictures& ask(char kind, sim::ObjectId id) {
    asked.emplace_back(kind, id);
    return pictures_;
  }
  LabelPictures& pictures_;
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
