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

/// The object walk's label stores over the match's object picture store:
/// each object's labels are its own pictures there.
class TextLabelStore final : public renderer::match_view::LabelStore {
 public:
  explicit TextLabelStore(renderer::match_view::ObjectPictureStore& store) : store_(store) {}
  renderer::match_view::LabelPictures& object(sim::ObjectId id) override;
  renderer::match_view::LabelPictures& projectile(sim::ObjectId id) override;
  renderer::match_view::LabelPictures& worm(sim::ObjectId id) override;
  void drop(sim::ObjectId id) override;
  std::optional<renderer::match_view::WormIconPicture> worm_icon(sim::ObjectId id) override;

 private:
  /// One object's pictures of one kind, as the drawers ask for them.
  template <typename Pictures>
  class Labels final : public renderer::match_view::LabelPictures {
   public:
    std::expected<renderer::match_view::PicturePlacement, std::int32_t> draw(
        std::int32_t kind, const renderer::match_view::TextStyle& style) override;
    Pictures* pictures = nullptr;
  };

  renderer::match_view::ObjectPictureStore& store_;
  Labels<renderer::match_view::ObjectPictures> object_;
  Labels<renderer::match_view::ProjectilePictures> projectile_;
  Labels<renderer::match_view::WormTextPictures> worm_;
};

/// The team drawer's ready prompt over the match's team pictures; the
/// prompt has one picture, whatever the kind.
class ReadyPromptLabels final : public renderer::match_view::LabelPictures {
 public:
  explicit ReadyPromptLabels(renderer::match_view::TeamPictures& store) : store_(store) {}
  std::expected<renderer::match_view::PicturePlacement, std::int32_t> draw(
      std::int32_t kind, const renderer::match_view::TextStyle& style) override;

 private:
  renderer::match_view::TeamPictures& store_;
};

/// Points into the resources; made again whenever their text pictures are.
struct ShownArt {
  WorldArt world;
  std::unique_ptr<RisingTextStore> popups;
  std::unique_ptr<TextLabelStore> labels;
  std::unique_ptr<ReadyPromptLabels> ready;
  renderer::match_view::ScenePictures pictures;
  renderer::match_view::ObjectArt objects;
};

/// The art of a world shown from these resources.
std::unique_ptr<ShownArt> make_shown_art(MatchResources& resources);

}  // namespace pvr::game
