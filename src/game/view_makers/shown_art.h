/// @file shown_art.h What a shown match's world draws with, taken from the
/// match's resources: the world's art (sprites, pictures, land, colours,
/// palette banks, blend tables, the HUD's text pictures and the menu's
/// boards), the object walk's pictures and the effects' art. Main thread
/// only; the resources outlive it.
#pragma once

#include <memory>

#include "game/resources/match_resources.h"
#include "game/world/match_world.h"
#include "renderer/match_view/object_walk.h"
#include "renderer/match_view/scene_effects.h"

namespace pvr::game {

/// Points into the resources; made again whenever their text pictures are.
struct ShownArt {
  WorldArt world;
  renderer::match_view::ScenePictures pictures;
  renderer::match_view::ObjectArt objects;
};

/// The art of a world shown from these resources.
std::unique_ptr<ShownArt> make_shown_art(MatchResources& resources);

}  // namespace pvr::game
