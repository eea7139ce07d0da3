/// @file shown_art.cpp Taking a shown world's art from the match's resources.
#include "game/view_makers/shown_art.h"

#include <algorithm>
#include <span>

#include "game/view_makers/menu_text_boards.h"
#include "sim/objects/placement.h"

namespace pvr::game {
namespace {

namespace mv = renderer::match_view;

/// The land art's colour roles: the grey and black of the border stripes.
constexpr std::size_t kGreyRole = 7;
constexpr std::size_t kBlackRole = 8;
/// The theme's falling debris ("debris.spr").
constexpr std::uint32_t kDebrisSprite = 622;

renderer::PictureView picture_view(const assets::ImgPicture& picture) {
  const std::size_t rows = std::min<std::size_t>(picture.pixels.size(), std::size_t{picture.height} * picture.stride);
  return {static_cast<std::int32_t>(picture.width), static_cast<std::int32_t>(picture.height),
          static_cast<std::int32_t>(picture.stride), std::span(picture.pixels).first(rows)};
}

renderer::PictureView picture_view(const std::optional<assets::ImgPicture>& picture) {
  return picture ? picture_view(*picture) : renderer::PictureView{};
}

mv::LandArt land_art_of(const MatchArt& art) {
  mv::LandArt land;
  land.land = picture_view(art.land.land);
  // The land file's first mask is the land that collides, the second where
  // the soil shows inside a crater.
  land.collision_mask = picture_view(art.land.solid_mask);
  land.soil_mask = picture_view(art.land.land_mask);
  land.soil = picture_view(art.soil.picture);
  land.rim_colour = static_cast<std::uint32_t>(art.soil.grass);
  land.border_colours = {static_cast<std::uint32_t>(art.colours[kGreyRole]),
                         static_cast<std::uint32_t>(art.colours[kBlackRole])};
  return land;
}

/// A rendered text as the drawers place it; the store's failure as its
/// error number.
std::expected<mv::PicturePlacement, std::int32_t> placement(const mv::TextResult& drawn) {
  if (!drawn) return std::unexpected(static_cast<std::int32_t>(drawn.error()));
  return mv::PicturePlacement{static_cast<std::uint32_t>(drawn->image_id), drawn->width, drawn->height};
}

}  // namespace

template <typename Pictures>
std::expected<mv::PicturePlacement, std::int32_t> TextLabelStore::Labels<Pictures>::draw(
    std::int32_t kind, const mv::TextStyle& style) {
  return placement(pictures->draw(kind, style));
}

mv::LabelPictures& TextLabelStore::object(sim::ObjectId id) {
  object_.pictures = &store_.object(static_cast<std::int32_t>(id));
  return object_;
}

mv::LabelPictures& TextLabelStore::projectile(sim::ObjectId id) {
  projectile_.pictures = &store_.projectile(static_cast<std::int32_t>(id));
  return projectile_;
}

mv::LabelPictures& TextLabelStore::worm(sim::ObjectId id) {
  worm_.pictures = &store_.worm(static_cast<std::int32_t>(id));
  return worm_;
}

std::optional<mv::WormIconPicture> TextLabelStore::worm_icon(sim::ObjectId id) {
  mv::WormPictures& pictures = store_.worm(static_cast<std::int32_t>(id));
  return mv::WormIconPicture{&pictures.worm_picture(), static_cast<std::uint32_t>(pictures.worm_picture_id())};
}

void TextLabelStore::drop(sim::ObjectId id) { (void)store_.drop(static_cast<std::int32_t>(id)); }

std::expected<mv::PicturePlacement, std::int32_t> ReadyPromptLabels::draw(std::int32_t, const mv::TextStyle& style) {
  return placement(store_.draw(style));
}

std::expected<mv::TextPlacement, std::int32_t> RisingTextStore::draw(std::uint32_t id, std::int32_t font_set,
                                                                     const mv::RisingTextLook& look) {
  const mv::TextStyle style{std::string(look.text), look.column, look.background, look.frame, look.level};
  const auto drawn = store_.popup(static_cast<std::int32_t>(id), font_set).draw(style);
  if (!drawn) return std::unexpected(static_cast<std::int32_t>(drawn.error()));
  return mv::TextPlacement{static_cast<std::uint32_t>(drawn->image_id), drawn->width, drawn->height};
}

void RisingTextStore::drop(std::uint32_t id) { store_.drop(static_cast<std::int32_t>(id)); }

std::unique_ptr<ShownArt> make_shown_art(MatchResources& resources) {
  auto shown = std::make_unique<ShownArt>();
  const MatchArt& art = resources.art();
  WorldArt& world = shown->world;
  world.sprites = art.sprites.get();
  world.images = &resources;
  world.land = land_art_of(art);
  world.colours = art.colours;
  world.palette = art.palette;
  world.gfx_bank = &art.gfx_bank;
  world.water_bank = &art.water_bank;
  world.theme_bank = &art.theme_bank;
  if (art.blend) {
    world.blend_tables = std::array<renderer::ColourTable, 2>{art.blend->sum, art.blend->mix};
    world.blend_flag = art.blend->shade;
  }
  world.backdrop_colour = art.colours[kBlackRole];
  world.water_colour = art.water_colour;

  const ScenePictures scene = resources.scene_pictures();
  mv::EffectArt effects;
  effects.wind_bar = scene.spare;
  effects.wind_bar_id = static_cast<std::uint32_t>(scene.spare_id);
  effects.wind_left = scene.wind_left;
  effects.wind_right = scene.wind_right;
  // The waves' and the sky's colours are the sky gradient's, row by row.
  effects.wave_bytes = resources.sky_column();
  // The map shows falling debris when its theme gave the debris sprite;
  // the state keeps no fallout word, so the debris are always the theme's.
  // The same flag lets the board be rendered again.
  effects.debris = art.sprites != nullptr && art.sprites->static_sprite(kDebrisSprite) != nullptr;
  effects.fallout = false;
  world.hud.debris = effects.debris;
  if (scene.text_pictures != nullptr) {
    if (mv::MatchTextPictures* store = scene.text_pictures->store()) {
      shown->popups = std::make_unique<RisingTextStore>(store->popups());
      effects.popups = shown->popups.get();
      world.hud.timer = &store->turn_timer();
      world.hud.board = &store->board();
      world.hud.teams = &store->team_panel();
      shown->pictures.status_picture_id = static_cast<std::uint32_t>(store->teams().status_picture_id());
      shown->labels = std::make_unique<TextLabelStore>(store->objects());
      shown->ready = std::make_unique<ReadyPromptLabels>(store->teams());
      shown->objects.labels = {shown->labels.get(), shown->ready.get()};
    }
  }
  for (std::size_t t = 0; t < world.hud.flags.size(); ++t) {
    world.hud.flags[t] = {static_cast<std::uint32_t>(scene.flags[t].id), scene.flags[t].present};
  }
  world.hud.row_height = scene.team_panel_top;
  world.hud.words = resources.words().board_texts();
  if (auto* boards = dynamic_cast<MenuTextBoards*>(&resources.text_boards())) {
    world.menus = &boards->boards();
    world.menu_driver = &resources.text_driver();
  }

  for (std::size_t t = 0; t < shown->pictures.graves.size(); ++t) {
    for (std::size_t k = 0; k < 2; ++k) {
      const ImageSize& grave = scene.graves[t][k];
      shown->pictures.graves[t][k] = {static_cast<std::uint32_t>(grave.id), grave.width, grave.height};
    }
  }
  // The girder weapons' cursor shows the stop sign or the girder the team
  // places, by its place in the girder sizes.
  for (const ImageSize& girder : scene.girders) {
    shown->pictures.pointers.push_back({static_cast<std::uint32_t>(girder.id), girder.width, girder.height});
  }
  shown->objects.pictures = &shown->pictures;
  shown->objects.view_bottom = [](const sim::MatchState& state) { return bottom_of(state); };
  // Objects are drawn moved by the part of the step that has passed.
  shown->objects.preview = &sim::preview_motion;
  world.objects = &shown->objects;
  world.effects = effects;
  world.resources = &resources;
  return shown;
}

}  // namespace pvr::game
