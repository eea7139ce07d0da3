/// @file object_views.cpp The draw order, label settings, lookups and the
/// per-worm memory of the object views.
#include "renderer/match_view/object_views.h"

#include <algorithm>
#include <cstdlib>

#include "renderer/match_view/aim_drawing.h"

namespace pvr::renderer::match_view {

// Supplies the drawers with labels, draw orders, settings and names, and keeps each worm's eased
// view values between steps. WormState::make copies the worm's cues, latch then takes over just
// those the simulation has written since, and ease moves the resulting pairs towards their
// targets. Latch compares against the block stored by the previous call, so a state has to start
// from make. Lookups by team or worm number check the range first and answer 0 or null outside it.
std::expected<void, std::int32_t> draw_label(LabelPictures& store, std::int32_t kind, const TextStyle& style,
                                             std::int32_t layer, std::int32_t x, std::int32_t y,
                                             std::uint32_t flags, DrawList& list, std::int32_t nonzero,
                                             std::int32_t zero) {
  const auto placed = store.draw(kind, style);
  // On failure nothing is pushed, and the caller's two codes decide which number it reports.
  if (!placed) return std::unexpected(text_failure_code(placed.error(), nonzero, zero));
  list.push(WorldPictureRequest{layer, x, y, placed->image, placed->width, placed->height, flags});
  return {};
}

std::int32_t order_of(const sim::MatchState& state, std::int32_t handle) {
  const auto& r = state.handles;
  if (handle >= 0) {
    // A handle past the end of the table gets order 0 instead of reading beyond it.
    return static_cast<std::size_t>(handle) < r.depth.size() ? r.depth[static_cast<std::size_t>(handle)] : 0;
  }
  // The registry's spare value is its capacity (256 or 1024).
  return r.capacity > 256 ? static_cast<std::int32_t>(r.capacity) : static_cast<std::int32_t>(r.live_count);
}

LabelSettings label_settings(const ViewInfo& view, bool open_view, bool few_labels) {
  LabelSettings s;
  s.mode = view.worm_labels;
  s.few_labels = few_labels ? 1 : 0;
  s.see_through = view.see_through;
  // The setting alone is not enough: the view must be open too.
  s.precise = view.precise_clocks != 0 && open_view ? 1 : 0;
  s.frames = view.frames;
  s.background = view.colours[kRoleBlack];
  s.frame_colour = view.colours[kRoleGrey];
  s.blink_colour = view.colours[kRoleWhite];
  return s;
}

// With few labels the limit drops by one, so mode 2 allows labels just while few_labels is clear.
bool labels_allowed(const LabelSettings& s) { return s.few_labels != 0 ? s.mode < 2 : s.mode < 3; }

std::uint32_t team_flags(const sim::MatchState& state, std::int32_t t) {
  return t >= 1 && t <= 6 ? static_cast<std::uint32_t>(state.team(t).cleared_a) : 0;
}

std::int32_t team_status(const sim::MatchState& state, std::int32_t t) {
  return t >= 1 && t <= 6 ? state.team(t).out : 0;
}

// The pointer refers into the match state, so it lasts no longer than that state, and callers must
// expect null.
const sim::WormRecord* roster_record(const sim::MatchState& state, std::int32_t t, std::int32_t n) {
  if (t < 1 || t > 6 || n < 1 || n > 8) return nullptr;
  return &state.worm(t, n);
}

// A field filled to its end needs no terminating zero; the whole of it is taken.
std::string field_text(std::span<const std::uint8_t> field) {
  const auto end = std::ranges::find(field, std::uint8_t{0});
  return {field.begin(), end};
}

std::string team_name(const sim::setup::MatchRequest& request, std::int32_t t) {
  const sim::setup::TeamSlot* slot = sim::setup::round_team(request, t);
  if (slot == nullptr) return {};
  const auto& name = slot->team_name;
  // The name's alternatives differ in type, so each is viewed as plain bytes, of which at most 17
  // are read.
  std::span<const std::byte> bytes = std::visit([](const auto& n) { return std::span<const std::byte>(n); }, name);
  bytes = bytes.first(std::min<std::size_t>(bytes.size(), 17));
  std::string out;
  for (const std::byte b : bytes) {
    if (b == std::byte{0}) break;
    out.push_back(static_cast<char>(b));
  }
  return out;
}

WormBlock worm_block(const sim::Worm& worm) {
  WormBlock b;
  b.icon = worm.cue_weapon;
  for (std::size_t i = 0; i < 5; ++i) {
    // Slot 2i holds a cue's value and 2i + 1 its target; the hand cue fills the fifth pair, slots
    // 8 and 9.
    const sim::WormCue& c = i < 4 ? worm.cues[i] : worm.hand_cue;
    b.values[2 * i] = c.value;
    b.values[2 * i + 1] = c.target;
    b.changes[2 * i] = c.value_changes;
    b.changes[2 * i + 1] = c.target_changes;
  }
  return b;
}

std::int32_t worm_aim_blend(const sim::Worm& worm) { return worm.aim_shown; }

WormState WormState::make(const sim::Worm& worm, std::int32_t label_mode) {
  WormState s;
  // Storing the block along with the pairs means the first latch sees no change.
  s.last_block = worm_block(worm);
  s.icon = s.last_block.icon;
  for (std::size_t i = 0; i < 5; ++i) s.pairs[i] = {s.last_block.values[2 * i], s.last_block.values[2 * i + 1]};
  s.label_mode = label_mode;
  s.previous_blend = worm_aim_blend(worm);
  s.previous_shown = worm.aim_angle_eased;
  return s;
}

void WormState::latch(const sim::Worm& worm) {
  const WormBlock now = worm_block(worm);
  if (now.icon != last_block.icon) icon = now.icon;
  for (std::size_t i = 0; i < 10; ++i) {
    // Compares write counts, not values. Unwritten cues keep their eased value, while a cue
    // written again with the same value still restarts its pair.
    if (now.changes[i] == last_block.changes[i]) continue;
    // Slot 5, for example, is the target of pair 2.
    std::int32_t& v = (i % 2 == 0) ? pairs[i / 2].current : pairs[i / 2].target;
    v = now.values[i];
  }
  last_block = now;
  if (worm.weapon != 0 && worm.aim_mode != 0) {
    // Must run before the two lines that follow the block, because it needs the blend and angle of
    // the previous step.
    remember_aim(aim, previous_blend, previous_shown, worm.facing, static_cast<std::uint8_t>(worm.aim_reversed));
  }
  previous_blend = worm_aim_blend(worm);
  previous_shown = worm.aim_angle_eased;
}

namespace {

/// Pairs 1 to 4 move a twentieth of the way, at least 524, snapping within 524.
void ease_pair_twentieth(EasedPair& p) {
  // The difference of two 32-bit values may not fit in 32 bits.
  const std::int64_t diff = static_cast<std::int64_t>(p.target) - p.current;
  if (std::llabs(diff) <= 524) {
    p.current = p.target;
    return;
  }
  std::int64_t d = (diff * 3276) >> 16;
  // Since more than 524 is left to go here, the minimum step cannot overshoot.
  if (std::llabs(d) < 524) d = diff < 0 ? -524 : 524;
  p.current = static_cast<std::int32_t>(p.current + d);
}

}  // namespace

void WormState::ease(const sim::Worm& worm, bool current, std::int32_t mode) {
  ease_pair_twentieth(pairs[2]);
  ease_pair_twentieth(pairs[3]);
  {
    EasedPair& p = pairs[4];
    const std::int64_t diff = static_cast<std::int64_t>(p.target) - p.current;
    // A tenth of the way but at least 6553, so pair 4 moves faster than the others: from 0 to
    // 0x10000 it takes ten steps to 65530 and snaps on the eleventh.
    const std::int64_t step = std::max<std::int64_t>((std::llabs(diff) * 6553) >> 16, 6553);
    if (step >= std::llabs(diff)) {
      p.current = p.target;
    } else {
      p.current = static_cast<std::int32_t>(p.current + (diff < 0 ? -step : step));
    }
  }
  // While pair 4 shows anything for the current worm, pairs 2 and 3 are sent to 0. They have
  // already moved in this call, so it takes effect on the next.
  if (pairs[4].current != 0 && current) {
    pairs[2].target = 0;
    pairs[3].target = 0;
  }
  ease_pair_twentieth(pairs[0]);
  ease_pair_twentieth(pairs[1]);
  const std::uint32_t counter = worm.idle_frames;
  // If the idle count has restarted, an old mark would make the unsigned subtraction below wrap to
  // a huge wait.
  if (counter < idle_mark) idle_mark = 0;
  // The body keeps no hold or roster word the view reads: both count as clear.
  const sim::Entity& e = worm.entity;
  // After 500 idle frames at rest, the current worm's labels are called back if pair 0 or pair 2
  // is fully hidden.
  if (current && e.vx == 0 && e.vy == 0 && e.in_water == 0 && e.contact == 0 && e.on_line == 0 &&
      counter - idle_mark > 499 && (pairs[0].current == 0 || pairs[2].current == 0)) {
    if (worm.fidget_off == 0) idle_mark = counter;
    pairs[2].target = 0x10000;
    pairs[3].target = 0x10000;
    pairs[0].target = 0x10000;
    pairs[1].target = 0x10000;
  }
  // The mode is stored just for the current worm, so another worm notices a change once it becomes
  // current.
  if (current && mode != label_mode) {
    pairs[3].target = 0x10000;
    pairs[0].target = 0x10000;
    label_mode = mode;
  }
}

bool worm_shown(const sim::MatchState& state, const sim::Worm& worm, const TeamVisibility& visibility) {
  if (worm.entity.state == 100) return false;
  const auto t = static_cast<std::int32_t>(worm.team);
  // A visible team overrides the hidden bit, though not state 100 above.
  if (t >= 1 && t <= 6 && visibility.visible[static_cast<std::size_t>(t)] != 0) return true;
  if (team_status(state, t) != 0) return true;
  return (team_flags(state, t) & kHiddenBit) == 0;
}

bool pose_moves(const sim::Entity& e) { return e.pinned == 0 && e.moved != 0; }

sim::Entity pinned_pose(const sim::Entity& entity, std::int32_t fraction) {
  sim::Entity e = entity;
  if (e.pinned == 0 || e.state != 109) return e;
  // Reduces a speed to a direction; anything up to half a unit either way counts as none.
  const auto unit = [](std::int32_t v) -> std::int64_t { return v < -0x8000 ? -0x10000 : v > 0x8000 ? 0x10000 : 0; };
  const std::int64_t dx = unit(e.vx);
  const std::int64_t dy = unit(e.vy);
  // A full fraction moves the pose 16 units along one axis, or 9.6 on each axis diagonally: half a
  // step gives 8, or about 4.8 each.
  const std::int64_t s = static_cast<std::int64_t>(fraction) * 16;
  e.x = static_cast<std::int32_t>(e.x + ((s * (dy != 0 ? dx * 3 / 5 : dx)) >> 16));
  e.y = static_cast<std::int32_t>(e.y + ((s * (dx != 0 ? dy * 3 / 5 : dy)) >> 16));
  return e;
}

std::int32_t worm_side_vote(const sim::Worm& worm, std::int32_t x, bool current) {
  // A worm exactly at x votes -1, and the current worm's vote counts a hundredfold.
  const std::int32_t v = worm.entity.x < x ? 1 : -1;
  return current ? v * 100 : v;
}

WormNames worm_names(const sim::Worm& worm) {
  WormNames n;
  n.texts[0] = field_text(worm.worm_name);
  n.texts[1] = field_text(worm.team_name);
  // The third field is the 18 bytes of the two shown texts; its tail from
  // byte 9 is the fourth.
  std::array<std::uint8_t, 18> third{};
  std::ranges::copy(worm.health_text, third.begin());
  // If the first text fills its nine bytes without a zero, the third name runs straight on into
  // this one.
  std::ranges::copy(worm.damage_text, third.begin() + 9);
  n.texts[2] = field_text(third);
  n.texts[3] = field_text(std::span<const std::uint8_t>(third).subspan(9));
  return n;
}

}  // namespace pvr::renderer::match_view
