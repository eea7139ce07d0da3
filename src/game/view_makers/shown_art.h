/// @file shown_art.h What a shown match's world draws with, taken from the
/// match's resources: the world's art (sprites, pictures, land, colours,
/// palette banks, blend tables, the HUD's text pictures and the menu's
/// boards), the object walk's pictures and the effects' art. Main thread
/// only; the resources outlive it.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>

#include "game/resources/match_resources.h"
#include "game/world/match_world.h"
#include "renderer/match_view/effects/floating_effects.h"
#include "renderer/match_view/object_walk.h"
#include "renderer/match_view/scene_effects.h"

namespace pvr::game {

/// The rising texts' pictures over the match's pop-up picture store.
class RisingTextStore final : public renderer::match_view::RisingTextPictures {
 public:
  explicit RisingTextStore(renderer::match_view::PopupPictureStore& store) : store_(store) {}
  /// The pop-up's picture rendered with the look; the store's failure as
  /// its error number.
  std::expected<renderer::match_view::TextPlacement, std::int32_t> draw(
      std::uint32_t id, std::int32_t font_set, const renderer::match_view::RisingTextLook& look) override;
  void drop(std::uint32_t id) override;

 private:
  renderer::match_view::PopupPictureStore& store_;
};

/// Points into the resources; made again whenever their text pictures are.
struct ShownArt {
  WorldArt world;
  std::unique_ptr<RisingTextStore> popups;
  renderer::match_view::ScenePictures pictures;
  renderer::match_view::ObjectArt objects;
};

/// The art of a world shown from these resources.
std::unique_ptr<ShownArt> make_shown_art(MatchResources& resources);

}  // namespace pvr::game
