/// @file object_walk.h The walk that draws every object of the round's tree
/// by its kind's drawer, children after their parent; the land's own pieces
/// (land, waves, sky and water); and the scene's per-object memory.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "renderer/draw/draw_list.h"
#include "renderer/match_view/aim_drawing.h"
#include "renderer/match_view/match_scene.h"
#include "renderer/match_view/object_drawers.h"
#include "renderer/match_view/object_sprites.h"
#include "renderer/match_view/object_views.h"
#include "renderer/match_view/scene_effects.h"
#include "sim/core/match_state.h"
#include "sim/core/object_tree.h"

namespace pvr::renderer::match_view {

/// An object's physics body moved by a step fraction on the frame's copy of
/// the state; none without the object or its entity. The simulation's
/// objects provide it; without one the walk draws entities where they stand.
using PreviewMotion =
    std::function<std::optional<sim::Entity>(sim::MatchState& copy, sim::ObjectId id, std::int32_t fraction, bool flag)>;

/// The pictures the object drawers take from the match's art.
struct ScenePictures {
  /// Team t's own grave at t - 1: dry land, then water.
  std::array<std::array<PicturePlacement, 2>, 6> graves{};
  std::vector<PicturePlacement> pointers;
  std::vector<std::optional<PictureView>> worm_icons;
  TeamIcons team_icons{};
  std::uint32_t status_picture_id = 0;
  std::uint32_t worm_picture_id = 0;
  /// The contents names of crates by weapon.
  std::vector<std::string> crate_names;
  std::string ready_text;
};

/// A worm's own picture and the image it is shown as.
struct WormIconPicture {
  IndexedSurface* surface = nullptr;
  std::uint32_t image = 0;
};

/// The match's text pictures as the walk asks them for an object's labels:
/// the object is named first, and its own pictures answer (an object's
/// three kinds of labels are pictures of one holder). A returned store
/// serves until the next call.
class LabelStore {
 public:
  virtual ~LabelStore() = default;
  /// A crate's or mine's labels.
  virtual LabelPictures& object(sim::ObjectId id) = 0;
  virtual LabelPictures& projectile(sim::ObjectId id) = 0;
  virtual LabelPictures& worm(sim::ObjectId id) = 0;
  /// Drops the pictures of an object that is gone.
  virtual void drop(sim::ObjectId id) = 0;
  /// The worm's own picture its icon is painted into, with its image; none
  /// without one.
  virtual std::optional<WormIconPicture> worm_icon(sim::ObjectId) { return std::nullopt; }
};

/// The label stores of the match's text pictures: the objects' by object,
/// and the team drawer's ready prompt. A missing store fails every label
/// with code 0.
struct LabelStores {
  LabelStore* objects = nullptr;
  LabelPictures* team = nullptr;
};

struct LandInput {
  std::int32_t land_x = 0, land_y = 0, land_width = 0;
  std::int32_t gradient_word = 0;
  std::array<std::int32_t, 20> gradient{};
  std::int32_t bands = 0;
  std::int32_t water_line = 0;
  std::int32_t fraction = 0;
  std::int32_t detail = 0;
  std::int32_t strip_tint = 0;
  std::int32_t map_left = 0, map_right = 0, map_top = 0;
  std::int32_t view_bottom = 0;
  std::int32_t map_height = 0;
  std::int32_t backdrop = 0;
  std::int32_t water = 0;
};

/// The land, wave rows, sky and water fills; error 0 at detail 2 without
/// gradient bands.
std::expected<void, std::int32_t> push_land_pieces(const LandInput& in, DrawList& list);
void push_sky(std::int32_t tint, std::int32_t colour, bool near, DrawList& list);

struct DecorRecord {
  std::int32_t layer = 0, phase = 0;
  std::uint32_t sprite = 0;
  std::int32_t x = 0, y = 0, x_speed = 0, wind_share = 0;
};
DecorRecord decor_record(const sim::Decor& body);
/// The record of a cloud item, for a sky whose clouds live outside a round.
DecorRecord decor_record(const sim::DecorItem& item);
void push_decor(const DecorRecord& record, std::int32_t fraction, std::int32_t detail, DrawList& list);
void push_gas_cloud(const sim::GasCloud& body, std::int32_t logic_version, std::int32_t fraction, DrawList& list);

struct CrateRecord {
  std::int32_t state = 0;
  std::int32_t time = 0;
};

/// What the scene keeps of the objects between steps and frames.
struct ObjectMemory {
  std::unordered_map<sim::ObjectId, WormState> worms;
  std::unordered_map<sim::ObjectId, std::int32_t> fire_angles;
  std::unordered_map<sim::ObjectId, std::int32_t> projectile_spins;
  std::unordered_map<sim::ObjectId, CrateRecord> crates;
  std::array<TeamCursorState, 7> cursors{};
  std::array<StripCache, 7> strips{};
  std::set<sim::ObjectId> object_picture_ids;
  ViewShake shake;

  /// Once per simulation step: crate states, worm latches and shake.
  void update(const sim::MatchState& state, std::int32_t label_mode);
  /// Once per 20 ms tick: crate times, worm easing, cursors and spins.
  void show_state(const sim::MatchState& state, std::int32_t label_mode);
  /// Drops the records of objects gone from the tree, and their label
  /// pictures from the store when one is given.
  void prune(const sim::MatchState& state, LabelStore* labels = nullptr);
};

/// Whether the worm is its team's worm in play during the team's turn.
bool is_current_worm(const sim::MatchState& state, const sim::Worm& worm);

struct WalkInput {
  const sim::MatchState* state = nullptr;
  /// The frame's copy, handed to the preview.
  sim::MatchState* copy = nullptr;
  PreviewMotion preview;
  const ViewInfo* view = nullptr;
  const ScenePictures* pictures = nullptr;
  LabelStores labels;
  const sim::setup::MatchRequest* request = nullptr;
  const TeamVisibility* visibility = nullptr;
  std::int32_t detail = 5;
  std::int32_t strip_tint = 0;
  std::int32_t backdrop = 0;
  std::int32_t water = 0;
  /// The view's bottom edge, 16.16 (the world's bottom of the state).
  std::int32_t view_bottom = 0;
  /// The scene's effects: the weather, the wind bar and the effects drawn
  /// among the objects. Without them (or while the weather is not built)
  /// the land is not drawn.
  SceneEffects* effects = nullptr;
  std::int32_t debris_depth = 5 << 16;
  bool crate_spy = false;
  bool few_labels = false;
};

/// What the scene's frame build hands the object walk.
struct ObjectArt {
  const ScenePictures* pictures = nullptr;
  LabelStores labels;
  PreviewMotion preview;
  /// The world's bottom edge of a state, 16.16; 0 without one.
  std::function<std::int32_t(const sim::MatchState&)> view_bottom;
};

class ObjectWalk {
 public:
  ObjectWalk(const WalkInput& input, ObjectMemory& memory, DrawList& list, FrameParts& parts);

  /// Draws the object and then each child with its subtree; a missing id
  /// draws nothing.
  void draw_object(sim::ObjectId id);
  /// Draws the root's children in order; the sprite effects and the
  /// particles follow the last child that is a listener, or all children.
  void draw_root(const sim::ObjectTree::Node& root);
  std::int32_t side_count() const { return side_count_; }

 private:
  sim::Entity preview(sim::ObjectId id, const sim::Entity& entity, bool flag = false);
  LabelPictures& store(LabelPictures* p);
  /// The object's label pictures of a kind from the walk's store.
  LabelPictures& labels_of(LabelPictures& (LabelStore::*kind)(sim::ObjectId), sim::ObjectId id);
  LabelSettings labels() const;
  void draw_landscape(const sim::Landscape& body);
  void draw_projectile_object(sim::ObjectId id, const sim::Projectile& body);
  void draw_crate_object(sim::ObjectId id, const sim::Crate& body);
  void draw_mine_object(sim::ObjectId id, const sim::Mine& body);
  void draw_team_object(const sim::Team& body);
  void draw_worm_object(sim::ObjectId id, const sim::Worm& body);
  void draw_body(sim::ObjectId id, const sim::ObjectBody& body);

  WalkInput in_;
  ObjectMemory& memory_;
  DrawList& list_;
  FrameParts& parts_;
  std::int32_t side_count_ = 0;
  std::vector<std::int32_t> bends_;
};

}  // namespace pvr::renderer::match_view
