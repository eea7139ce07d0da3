/// @file object_views.h The flat records the object drawers read, filled
/// from the bodies, the state and the view; the draw order and the label
/// settings they share; the label pictures' interface; and the view's
/// per-worm memory between steps.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "renderer/draw/draw_list.h"
#include "renderer/match_view/match_scene.h"
#include "renderer/match_view/text/text_picture.h"
#include "renderer/pictures/surface.h"
#include "sim/core/match_state.h"
#include "sim/core/object_body.h"
#include "sim/setup/match_request.h"

namespace pvr::renderer::match_view {

/// A 16.16 layer from its whole part and a fraction in 1/65536 units.
constexpr std::int32_t object_layer(std::int32_t whole, std::int32_t fraction) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(whole) << 16) + fraction;
}

/// The colour roles the drawers use (indices of ViewInfo::colours).
inline constexpr std::size_t kRoleThird = 3;
inline constexpr std::size_t kRoleGrey = 7;
inline constexpr std::size_t kRoleBlack = 8;
inline constexpr std::size_t kRoleWhite = 9;

/// Sprite word flag bits.
inline constexpr std::uint32_t kSpriteMirrored = 0x40000;
inline constexpr std::uint32_t kSpriteFirstBlend = 0x200000;
inline constexpr std::uint32_t kSpriteRemapped = 0x400000;
inline constexpr std::uint32_t kSpriteAimSet = 0x800000;
inline constexpr std::uint32_t kSpriteAngleTime = 0x2000000;
inline constexpr std::uint32_t kSpriteSeeThrough = 0x4000000;

/// A picture the text pictures placed: its image and size.
struct PicturePlacement {
  std::uint32_t image = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const PicturePlacement&, const PicturePlacement&) = default;
};

/// One store of label pictures (a projectile's, an object's, a worm's or a
/// team's), rendered with a TextStyle of level 1.0. The match's text
/// pictures implement it; a failure carries the store's own failure code.
class LabelPictures {
 public:
  virtual ~LabelPictures() = default;
  virtual std::expected<PicturePlacement, std::int32_t> draw(std::int32_t kind, const TextStyle& style) = 0;
};

/// The error a drawer reports for a failed text: `nonzero` when the store's
/// code is non-zero, else `zero`.
constexpr std::int32_t text_failure_code(std::int32_t store_code, std::int32_t nonzero = 2, std::int32_t zero = 1) {
  return store_code != 0 ? nonzero : zero;
}

/// Renders a label and pushes it as a world picture; the failure as
/// text_failure_code gives it with the two codes.
std::expected<void, std::int32_t> draw_label(LabelPictures& store, std::int32_t kind, const TextStyle& style,
                                             std::int32_t layer, std::int32_t x, std::int32_t y,
                                             std::uint32_t flags, DrawList& list, std::int32_t nonzero,
                                             std::int32_t zero);

/// The draw order of an entity handle.
std::int32_t order_of(const sim::MatchState& state, std::int32_t handle);

struct LabelSettings {
  std::int32_t mode = 0;
  std::uint8_t few_labels = 0;
  std::uint8_t see_through = 0;
  /// Exact figures: the precise clocks, with the view open.
  std::uint8_t precise = 0;
  std::int32_t frames = 0;
  std::int32_t background = 0;
  std::int32_t frame_colour = 0;
  std::int32_t blink_colour = 0;
  /// The crate spy shows crates' contents.
  std::uint8_t contents = 0;
};

/// The label settings of a frame. The state keeps no label word, so
/// few_labels is the given flag.
LabelSettings label_settings(const ViewInfo& view, bool open_view, bool few_labels);
bool labels_allowed(const LabelSettings& settings);

/// Team record t's flags word (its utility bits: the low byte the utility
/// icons, bit 2 the sight line, bit 3 hidden from viewers who can't see the
/// team, bit 0x20 the crate spy), 0 outside 1..6.
std::uint32_t team_flags(const sim::MatchState& state, std::int32_t t);
inline constexpr std::uint32_t kTeamIconBits = 0xFF;
inline constexpr std::uint32_t kSightBit = 0x4;
inline constexpr std::uint32_t kHiddenBit = 0x8;
inline constexpr std::uint32_t kCrateSpyBit = 0x20;
/// Team record t's status word (non-zero once the team is out), 0 outside 1..6.
std::int32_t team_status(const sim::MatchState& state, std::int32_t t);
const sim::WormRecord* roster_record(const sim::MatchState& state, std::int32_t t, std::int32_t n);
/// Team entry t's name up to its first zero byte within 17 bytes.
std::string team_name(const sim::setup::MatchRequest& request, std::int32_t t);

struct CrateView {
  std::int32_t x = 0, y = 0;
  std::int32_t order = 0;
  std::int32_t kind = 0;  ///< 1 weapon, 2 health, 3 target, 4 utility, 5 donor card
  std::int32_t state = 0;
  std::int32_t variant = 0;
  std::uint8_t marked = 0;
  std::int32_t contents = 0;
  std::string_view contents_name;
  std::uint8_t super_59 = 0;
  std::int32_t time = 0;
  std::int32_t fall_time = 0;
  std::int32_t countdown = 0;
  std::uint8_t water = 0;
  LabelSettings labels;
};

struct CratePointerView {
  std::int32_t x = 0, y = 0;
  std::int32_t order = 0;
  std::uint8_t shown = 0;
  std::int32_t origin_x = 0, origin_y = 0;
  std::int32_t width = 0, height = 0;
  std::int32_t logic_version = 0;
  std::int32_t background = 0, frame = 0;
};

struct FireView {
  std::int32_t x = 0, y = 0, vx = 0, vy = 0;
  std::int32_t size = 0;
  std::int32_t time = 0;
  std::int32_t settle_x = 0, settle_y = 0;
  std::uint8_t flying = 0;
  std::int32_t layer_part = 0;
  std::int32_t world_x = 0;
  std::int32_t gravity = 0;
  std::int32_t fraction = 0;
};

struct ArrowView {
  std::int32_t x = 0, y = 0;
  std::int32_t order = 0;
  std::uint8_t water = 0;
  std::int32_t angle = 0;
};

struct StrikeView {
  std::int32_t x = 0, y = 0;
  std::int32_t time = 0;
  std::uint32_t sprite = 0;
  std::int32_t speed = 0;
  std::int32_t direction = 0;
  std::int32_t fraction = 0;
};

struct DragonBallView {
  std::int32_t x = 0, y = 0;
  std::int32_t time = 0;
  std::uint32_t sprite = 0;
  std::int32_t direction = 0;
  std::int32_t fraction = 0;
};

struct OilDrumView {
  std::int32_t x = 0, y = 0;
  std::int32_t order = 0;
  std::int32_t damage = 0;
  std::int32_t damage_limit = 0;
  std::uint8_t water = 0;
  std::int32_t frames = 0;
};

struct GravestoneView {
  std::int32_t x = 0, y = 0;
  std::int32_t order = 0;
  std::int32_t grave = 0;
  std::int32_t facing = 0;
  std::uint8_t water = 0;
  std::int32_t time = 0;
  PicturePlacement dry;
  PicturePlacement wet;
};

struct MineView {
  std::int32_t x = 0, y = 0;
  std::int32_t angle = 0, spin = 0;
  std::int32_t order = 0;
  std::uint8_t water = 0, water_2 = 0;
  std::uint8_t active = 0;
  std::int32_t fuse = 0;
  std::uint8_t dud = 0;
  std::int32_t label_value = 0;
  std::int32_t request_label = 0;
  /// A replacement fuse for a negative one, when there is one.
  std::optional<std::int32_t> replacement_fuse;
  std::int32_t fraction = 0;
  LabelSettings labels;
};

struct ProjectilePointerView {
  std::int32_t x = 0, y = 0, vx = 0, vy = 0;
  std::int32_t order = 0;
  std::int32_t team = 0;
  std::int32_t team_colour = 0;
  std::int32_t x0 = 0, x1 = 0, y0 = 0;
  std::int32_t logic_version = 0;
  std::int32_t background = 0, frame = 0;
};

struct SpritePair {
  std::uint32_t sprite = 0;
  std::int32_t rule = 0;
};

struct ProjectileView {
  std::int32_t x = 0, y = 0, vx = 0, vy = 0, angle = 0, spin = 0;
  std::uint8_t moving = 0, pinned = 0, water = 0, water_2 = 0;
  std::int32_t order = 0;
  std::int32_t facing = 0;
  SpritePair first, second;
  std::uint8_t second_stage = 0;
  std::int32_t draw_mode = 0;
  std::int32_t fuse = 0, fuse_length = 0, fuse_shown_limit = 0;
  std::int32_t flight_kind = 0, flight_time = 0;
  std::array<std::uint32_t, 2> flight_sprites{};
  std::int32_t y_offset = 0;
  std::uint8_t override_on = 0;
  std::uint32_t override_sprite = 0;
  std::uint8_t cycle = 0;
  std::uint32_t single_sprite = 0;
  std::array<std::uint32_t, 3> cycle_sprites{};
  std::int32_t fraction = 0;
  std::int32_t counter = 0;
  std::int32_t water_line = 0;
  std::int32_t frames = 0;
  std::uint8_t precise = 0;
  std::int32_t black = 0, grey = 0, white = 0;
};

struct TeamCursorView {
  std::uint8_t hidden = 0;
  std::uint8_t marker = 0;
  std::int32_t marker_x = 0, marker_y = 0;
  std::int32_t marker_time = 0;
  std::int32_t colour = 0;
  std::uint8_t pointer_on = 0, cursor_on = 0;
  std::uint8_t flip = 0;
  std::int32_t cursor_x = 0, cursor_y = 0;
  std::int32_t view_x = 0;
  std::int32_t pointer_kind = 0;
  std::uint8_t pointer_flag = 0;
  std::int32_t logic_version = 0;
  std::int32_t pointer_index = 0;
  PicturePlacement pointer;
  std::int32_t angle = 0;
};

struct TeamStripView {
  std::int32_t level = 0;
  std::uint32_t flags = 0;
  std::int32_t view_width = 0;
  std::int32_t view_height = 0;
  std::uint32_t image = 0;
};

struct ReadyPromptView {
  std::int32_t countdown = 0;
  std::int32_t frames = 0;
  std::int32_t colour = 0;
  std::string_view name;
  std::string_view ready_text;
  std::int32_t background = 0, frame = 0;
  std::int32_t view_height = 0;
};

struct AimView {
  std::int32_t x = 0, y = 0;
  std::uint8_t aiming = 0, crosshair = 0;
  std::int32_t state = 0;
  std::uint8_t roster = 0;
  std::int32_t blend = 0;
  std::int32_t shown_angle = 0;
  std::int32_t target_angle = 0;
  std::int32_t facing = 0;
  std::uint8_t facing_byte = 0;
  std::uint32_t charge = 0;
  std::int32_t colour = 0;
  std::uint8_t hold = 0;
  std::int32_t sight_kind = 0, sight_variant = 0, sight_group = 0;
  std::int32_t fraction = 0;
  std::int32_t logic_version = 0;
  std::uint8_t sight = 0;
  std::uint8_t team_shown = 0;
  std::int32_t counter = 0;
  std::int32_t water_line = 0;
  std::int32_t core = 0, outline = 0;
};

struct RopeView {
  std::uint8_t shown = 0;
  std::int32_t anchor_x = 0, anchor_y = 0;
  std::span<const std::int32_t> bends;
  std::int32_t segments = 0;
  std::int32_t end_x = 0, end_y = 0;
  std::int32_t first = 0, second = 0;
};

struct RopeShotView {
  std::int32_t x = 0, y = 0;
  std::uint8_t shown = 0;
  std::int32_t angle = 0;
  std::int32_t length = 0;
  std::int32_t fraction = 0;
  std::int32_t logic_version = 0;
  std::int32_t first = 0, second = 0;
};

struct WormIconView {
  std::int32_t x = 0, y = 0;
  std::int32_t order = 0;
  std::uint8_t shown = 0;
  PictureView icon;
  std::uint8_t present = 0;
  std::int32_t number = 0;
  std::int32_t scale = 0, scale_target = 0;
  std::int32_t side = 0, side_target = 0;
  std::int32_t fraction = 0;
  std::int32_t blink = 0;
  std::int32_t blink_a = 0, blink_b = 0;
  std::int32_t fill = 0;
  std::uint32_t image = 0;
};

/// The four texts of a worm's labels.
struct WormNames {
  std::array<std::string, 4> texts;
};

struct EasedPair {
  std::int32_t current = 0;
  std::int32_t target = 0;
};

struct WormView {
  std::int32_t state = 0, x = 0, y = 0, angle = 0, vx = 0, vy = 0, pose_word = 0;
  std::int32_t colour = 0;
  std::uint8_t worm_flag = 0;
  std::int32_t order = 0;
  /// Label words 1 to 16 at indices 1 to 16.
  std::array<std::int32_t, 17> words{};
  std::int32_t facing = 0;
  std::int32_t target_aim = 0;
  EasedPair arrow;  ///< pair 2
  std::uint8_t current = 0, hold = 0, no_idle = 0;
  std::uint8_t rising = 0;
  std::array<std::string, 4> names;
  EasedPair labels;  ///< pair 4
  std::int32_t x0 = 0, x1 = 0, y0 = 0;
  std::int32_t black = 0, grey = 0, third = 0;
  std::uint8_t see_through = 0;
  std::int32_t label_mode = 0;
  std::uint8_t label_flag = 0;
  std::uint8_t team_out = 0;
  std::uint8_t unnamed = 0;
  std::int32_t name_hiding = 0;
  std::uint8_t team_bit_3 = 0;
  std::int32_t logic_version = 0;
  std::int32_t fraction = 0;
  std::int32_t frames = 0;
  std::uint8_t state_flag = 0;
};

/// A worm's aim between steps.
struct AimMemory {
  std::int32_t mark = 0x10000;
  std::int32_t blend = 0;
  std::int32_t shown = 0;
  std::int32_t facing = 0;
  std::uint8_t facing_byte = 0;
};

/// A worm icon's last painted picture.
struct WormIconCache {
  std::int32_t width = -1, height = -1;
  std::int32_t number = 0;
  std::int32_t fill = -1, border = -1;
  std::int32_t full_width = 28, full_height = 28;
  std::int32_t centre_x = 2, centre_y = 2;
  /// The painted picture; (w + 2) x (h + 2) of it is used.
  std::vector<std::uint8_t> pixels;
};

/// The worm's icon block as the view last saw it: the icon number, the ten
/// pair values and their ten change counters.
struct WormBlock {
  std::uint32_t icon = 0;
  std::array<std::int32_t, 10> values{};
  std::array<std::uint32_t, 10> changes{};
};
WormBlock worm_block(const sim::Worm& worm);

/// The scene's memory of one worm between steps.
struct WormState {
  std::uint32_t icon = 0;
  std::array<EasedPair, 5> pairs{};
  WormBlock last_block;
  std::int32_t label_mode = 0;
  std::uint32_t idle_mark = 0;
  AimMemory aim;
  std::int32_t previous_blend = 0;
  std::int32_t previous_shown = 0;
  WormIconCache icon_cache;

  static WormState make(const sim::Worm& worm, std::int32_t label_mode);
  /// Once per simulation step.
  void latch(const sim::Worm& worm);
  /// Once per 20 ms tick; `current` says whether the worm is the current worm.
  void ease(const sim::Worm& worm, bool current, std::int32_t label_mode);
};

/// The worm's aim blend and shown angle as the worm keeps them.
std::int32_t worm_aim_blend(const sim::Worm& worm);

bool worm_shown(const sim::MatchState& state, const sim::Worm& worm, const TeamVisibility& visibility);
/// The worm's pinned pose in state 109, moved by the step fraction; else
/// the entity as it is (the walk previews a moving one).
sim::Entity pinned_pose(const sim::Entity& entity, std::int32_t fraction);
/// Whether the pose needs the preview of a moving entity.
bool pose_moves(const sim::Entity& entity);
std::int32_t worm_side_vote(const sim::Worm& worm, std::int32_t x, bool current);
/// A text of a byte field up to its first zero byte.
std::string field_text(std::span<const std::uint8_t> field);
WormNames worm_names(const sim::Worm& worm);

}  // namespace pvr::renderer::match_view
