/// @file worm_poses.cpp A standing worm's rest pose and the links back to
/// it, the idle pictures, the loss of health and putting the weapon away.
#include <algorithm>
#include <array>
#include <cstdlib>

#include "sim/objects/services.h"
#include "sim/objects/worm.h"
#include "sim/objects/worm_internal.h"

namespace pvr::sim {

using namespace worm_rules;

namespace {

/// A picture of the game data with bit 23 set.
constexpr std::int32_t star(std::int32_t picture) { return picture + 0x800000; }

// The thirteen pictures of kIdlePictures plus 182, 206 and 229, so it covers each picture
// idle_fidget can queue. A picture added there must be added here too, or keep_rest_pose clears it
// as soon as it shows.
constexpr std::array<std::int32_t, 16> kFidgetPictures{182, 191, 194, 197, 200, 203, 206, 209,
                                                       212, 215, 218, 226, 229, 232, 235, 238};

// Links with bit 2 set are ignored below logic version 95, so pictures 179 and 469 have no way
// back there.
bool counts(const PoseLink& link, std::int32_t logic_version) {
  return (link.flags & 2) == 0 || logic_version >= 95;
}

// The weight is a share of the list's own sum, not a percentage.
struct Weighted {
  std::int32_t picture;
  std::int32_t weight;
};

// The weights add up to 325, so 191 comes up in 50 of 325 cases. The order matters as well:
// idle_fidget walks a running sum, and moving an entry changes which picture a given random number
// picks.
constexpr std::array<Weighted, 13> kIdlePictures{{{191, 50},
                                                  {194, 20},
                                                  {197, 50},
                                                  {200, 20},
                                                  {203, 20},
                                                  {209, 30},
                                                  {212, 50},
                                                  {215, 20},
                                                  {226, 30},
                                                  {235, 20},
                                                  {232, 5},
                                                  {238, 5},
                                                  {218, 5}}};

}  // namespace

// Each entry leads from a picture to the one that brings it back to rest. Bit 1 marks pictures
// that must first be eased to their middle position, bit 2 those that need logic version 95. Each
// starting picture occurs once, so leave_pose, which does not stop at a match, queues at most one.
const std::array<PoseLink, 63> pose_links{{
    {478, star(475), 0}, {480, star(475), 0}, {479, star(475), 0}, {481, star(475), 0}, {472, star(475), 0},
    {475, star(475), 0}, {362, star(362), 0}, {365, 368, 0},        {361, star(358), 0}, {263, star(391), 0},
    {266, star(394), 0}, {242, star(448), 0}, {415, star(412), 0}, {381, star(409), 0}, {284, star(409), 0},
    {409, star(409), 0}, {385, star(409), 0}, {412, star(412), 0}, {424, star(418), 0}, {418, star(418), 0},
    {334, star(334), 0}, {167, star(331), 0}, {168, star(331), 0}, {169, star(331), 0}, {170, star(331), 0},
    {388, star(388), 0}, {340, star(340), 0}, {343, star(343), 0}, {346, star(346), 0}, {349, star(349), 0},
    {352, star(352), 0}, {358, star(358), 0}, {337, star(337), 0}, {307, star(307), 0}, {310, star(310), 0},
    {406, star(397), 0}, {397, star(397), 0}, {400, star(397), 0}, {328, star(328), 0},
    {516, star(494), 1}, {564, star(488), 1}, {525, star(436), 1}, {528, star(439), 1}, {531, star(442), 1},
    {534, star(445), 1}, {685, star(691), 1}, {688, star(694), 1}, {543, star(491), 1}, {558, star(500), 1},
    {570, star(503), 1}, {591, 427, 1},        {522, 433, 1},        {519, star(430), 1}, {537, star(482), 1},
    {540, 485, 1},        {576, star(313), 1}, {579, star(316), 1}, {582, star(319), 1}, {585, star(322), 1},
    {588, star(325), 1}, {143, star(304), 1},
    {179, star(301), 2}, {469, star(469), 2},
}};

// The tests run in order of priority, and the first that holds decides. The second number is a
// picture to play ahead of the rest picture, with 0 for none.
RestPose Worm::choose_rest_pose(const MatchState& state) const {
  if (pose_lock != 0) return {241, 0};
  if (state.team(static_cast<std::int32_t>(team)).out != 0) return {242, 448};
  // Teams count from 1, the settings' slots from 0.
  const std::size_t t = team - 1;
  if (state.settings.team_slot_flag(t) != 0) {
    const std::int32_t c = state.settings.team_slot_alliance(t);
    // Alliance 2, for example, rests in 247 and is led in by 453.
    return {245 + c, 451 + c};
  }
  // Poison comes before health, so a poisoned worm with 10 health still rests in 179.
  if (poison != 0) return {179, 301};
  return {record(state).health() < 30 ? 188 : 185, 0};
}

// Runs on each frame of the standing states. The checks go from "already at rest" through the
// pictures that may finish on their own; only a picture that none of them knows is replaced at
// once.
void Worm::keep_rest_pose(MatchState& state) {
  const std::uint64_t current = animation.current();
  // The low half holds the picture, the high half its phase, where 0x10000 is one full run.
  const auto c = static_cast<std::int32_t>(current & 0xFFFFFFFFu);
  const auto p = static_cast<std::int32_t>(current >> 32);
  const RestPose rest = choose_rest_pose(state);
  const std::int32_t lv = logic(state);
  if ((rest.lead_in != 0 && c == rest.lead_in) || c == rest.picture) return;
  if (std::any_of(pose_links.begin(), pose_links.end(),
                  [&](const PoseLink& l) { return counts(l, lv) && l.to == c; })) {
    // A link back must run through once before the rest picture follows: phase 0xFFFF still waits,
    // 0x10000 queues it.
    if (static_cast<std::int32_t>(static_cast<std::uint32_t>(p) & 0xFFFF0000u) >= 0x10000) {
      animation.queue(rest.picture, 0, state);
    }
    return;
  }
  const auto eased = std::find_if(pose_links.begin(), pose_links.end(),
                                  [&](const PoseLink& l) { return l.from == c && (l.flags & 1) != 0; });
  if (eased != pose_links.end()) {
    // The link back starts only from the exact middle, so that the two pictures join without a
    // jump.
    if (p == 0x8000) {
      animation.queue(eased->to, 0, state);
    } else if (std::abs(p - 0x8000) < 1820) {
      // The snap is needed because the easing below rounds down and can settle at 32766, where the
      // exact test above would not be met.
      animation.set_position(0x8000);
    } else {
      // Closes about three tenths of the distance to 0x8000 on each frame: from 0 it goes to 9830,
      // then to 16710.
      animation.set_position(static_cast<std::int32_t>((std::int64_t{p} * 45875) >> 16) + 9830);
    }
    return;
  }
  // Eased links have returned by now, so this holds the plain ones, which leave_pose handles on
  // entry to a standing state.
  if (std::any_of(pose_links.begin(), pose_links.end(),
                  [&](const PoseLink& l) { return counts(l, lv) && l.from == c; })) {
    return;
  }
  if (std::find(kFidgetPictures.begin(), kFidgetPictures.end(), c) != kFidgetPictures.end()) return;
  animation.clear();
  // The lead-in has to be queued first, since the rest picture follows it.
  if (rest.lead_in != 0) animation.queue(rest.lead_in, 0, state);
  animation.queue(rest.picture, 0, state);
}

// Eased links are passed over because keep_rest_pose brings them back frame by frame. Without a
// matching link the animation stays untouched.
void Worm::leave_pose(std::int32_t picture, MatchState& state) {
  const std::int32_t lv = logic(state);
  for (const PoseLink& link : pose_links) {
    if (link.from == picture && (link.flags & 1) == 0 && counts(link, lv)) {
      animation.clear();
      animation.queue(link.to, 0, state);
    }
  }
}

// Returns a random number only when picture 182 was chosen, otherwise nothing. The number and
// order of draws from the main random generator are part of the result, as later draws depend on
// them.
std::optional<std::uint32_t> Worm::idle_fidget(MatchState& state) {
  const std::uint64_t current = animation.current();
  const auto c = static_cast<std::int32_t>(current & 0xFFFFFFFFu);
  const auto p = static_cast<std::uint32_t>(current >> 32);
  if (in_play != 0 || turn_over != 0 || (entity.state != 101 && entity.state != 139) ||
      (c != 179 && c != 185 && c != 188)) {
    return std::nullopt;
  }
  // The same counter also spaces the pictures of state 134 in state_frame.
  if (idle_speech_wait != 0) {
    --idle_speech_wait;
    return std::nullopt;
  }
  // Waits for the last tenth of the rest picture, a phase of 58983 or more within the run, so the
  // fidget does not cut it short.
  if (0x10000 - (p & 0xFFFF) > 6553) return std::nullopt;
  // The next wait is 200 to 299 calls, and it is set even if no picture gets chosen below.
  idle_speech_wait = static_cast<std::int32_t>((state.draw_main_random() & 0xFFFF) % 100 + 200);
  std::array<Weighted, 13> list{};
  std::size_t n = 0;
  // Picture 188, and 179 without poison, leave the list empty.
  if (c == 179) {
    if (poison != 0) list[n++] = {182, 10};
  } else if (c == 185) {
    if (hurt_total != 0) {
      // A total of 25 gives 229, 26 gives 206. Clearing it makes the worm react once to the same
      // harm.
      list[n++] = {hurt_total <= 25 ? 229 : 206, 10};
      hurt_total = 0;
    } else {
      list = kIdlePictures;
      n = list.size();
    }
  }
  // Drawn even for an empty list, which keeps the count of draws the same.
  const std::uint32_t u = (state.draw_main_random() >> 8) & 0xFFFF;
  std::int32_t sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += list[i].weight;
  std::int32_t running = 0;
  std::optional<std::int32_t> chosen;
  for (std::size_t i = 0; i < n; ++i) {
    running += list[i].weight;
    // With the full list, u = 10000 is below 50 * 65536 / 325 = 10082 and picks 191, while 10100
    // goes on to 194. An empty list never gets here, so the sum is not 0 when divided by.
    if (static_cast<std::int32_t>(u) < running * 65536 / sum) {
      chosen = list[i].picture;
      break;
    }
  }
  if (!chosen) return std::nullopt;
  animation.queue(*chosen, 0, state);
  animation.queue(choose_rest_pose(state).picture, 0, state);
  handles_bring_forward(state, entity_handle);
  if (*chosen == 182) return state.draw_main_random();
  return std::nullopt;
}

// The health taken is capped at what the worm has, and everything told to others uses that capped
// loss. With 30 health and a loss of 45, d is 30; damage_shown grows by 45 if damage counts in
// full, otherwise by 30.
void Worm::lose_health(std::int32_t amount, std::uint8_t forced, std::int32_t factor, ObjectRef self) {
  MatchState& state = self.state();
  if (state.god_mode != 0 && forced == 0) return;
  // Multiplied as unsigned so that a large product wraps instead of overflowing a signed number.
  const auto a = static_cast<std::int32_t>(static_cast<std::uint32_t>(amount) * static_cast<std::uint32_t>(factor));
  const bool in_full = state.settings.damage_in_full() != 0;
  // Added before the early returns, so a worm already at 0 health still shows further damage in
  // this mode.
  if (in_full) damage_shown += a;
  if (a <= 0) return;
  WormRecord& rec = record(state);
  const std::int32_t h = rec.health();
  if (h <= 0) return;
  const std::int32_t n = std::max(h - a, 0);
  const std::int32_t d = h - n;
  if (!in_full) damage_shown += d;
  rec.words[WormRecord::kTurnDamage] += d;
  rec.health() = n;
  if (health_ticking != 0) health_flash = 0;
  const std::int32_t k = entity.state == 109 ? 0 : 1;
  const auto t = static_cast<std::int32_t>(team);
  const auto w = static_cast<std::int32_t>(worm);
  self.context().emit(events::HealthShown{t, w, d, k});
  post_to_root(self, kinds::kHealthLost,
               {team, worm, static_cast<std::uint32_t>(d), static_cast<std::uint32_t>(k)},
               static_cast<std::int32_t>(kRootPayloadWords * 4), true);
}

// The weapon number is copied before it is cleared, because both the event and the message to the
// root must still name it.
void Worm::put_weapon_away(ObjectRef self) {
  const std::uint32_t w = weapon;
  weapon = 0;
  shots_fired = 0;
  shots_allowed = 0;
  if (repeat_total != 0) repeat_total = 0;
  self.context().emit(events::WeaponPutAway{static_cast<std::int32_t>(team), static_cast<std::int32_t>(worm),
                                            static_cast<std::int32_t>(w)});
  post_to_root(self, kinds::kWeaponPutAway, {team, worm, w}, static_cast<std::int32_t>(kRootPayloadWords * 4), true);
}

}  // namespace pvr::sim
