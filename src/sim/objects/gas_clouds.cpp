/// @file gas_clouds.cpp Clouds of poison gas: their drift, their poison and their end.
#include <array>
#include <cstdlib>
#include <variant>

#include "sim/objects/entities.h"
#include "sim/objects/weapon_kinds.h"

namespace pvr::sim {

namespace {

// Drifts clouds of gas, ages them and poisons the entities near them. create_gas_cloud hangs a
// cloud under the given parent, and from then on a frame tick reaches gas_frame through
// gas_cloud_message, which moves the cloud, ends it or calls poison_near. Positions, speeds and
// age are 16.16 fixed point. The random draws come from the match's shared main stream, so
// changing their number or order shifts whatever draws after them.
constexpr std::int32_t kGasOne = 0x10000;

// Adds through unsigned so that an overflow wraps around instead of being undefined.
std::int32_t gas_add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
// The 64-bit product cannot overflow, and the shift rounds down, so a speed of -1 times 0xF333
// stays -1 and does not reach 0.
std::int32_t gas_scale(std::int32_t v, std::int32_t f) {
  return static_cast<std::int32_t>((static_cast<std::int64_t>(v) * f) >> 16);
}
/// A drawn wobble: (base + (r & 0xFFFF) - 0x8000) / 2, toward zero.
std::int32_t gas_wobble(std::int32_t base, std::uint32_t r) {
  return gas_add(base, static_cast<std::int32_t>(r & 0xFFFF) - 0x8000) / 2;
}
bool gas_poisons_layer(std::uint32_t layer) { return layer >= 2 && layer <= 5; }

void gas_frame(GasCloud& c, ObjectRef self) {
  MatchState& state = self.state();
  const std::int32_t lv = state.settings.logic_version();
  c.x = gas_add(c.x, c.vx);
  // These logic versions add the rise before moving, the others after: from vy 0 and a rise of
  // -9830, y moves by -9830 in this frame here and by 0 in the other branch.
  if (lv >= 84 && lv <= 131) {
    c.vy = gas_add(c.vy, c.rise);
    c.y = gas_add(c.y, c.vy);
  } else {
    c.y = gas_add(c.y, c.vy);
    c.vy = gas_add(c.vy, c.rise);
  }
  // Two draws a frame, horizontal first, made even in the frame that ends the cloud. The wind
  // shifts the horizontal one only.
  c.vx = gas_add(c.vx, gas_wobble(state.world_water.wind, state.draw_main_random()));
  c.vy = gas_add(c.vy, gas_wobble(0, state.draw_main_random()));
  // With drag 0xF333 a cloud keeps about 95% of its speed each frame, or about 5% (0x0CCD) when
  // still_gas is set.
  const std::int32_t keep = state.still_gas != 0 ? kGasOne - c.drag : c.drag;
  c.vx = gas_scale(c.vx, keep);
  c.vy = gas_scale(c.vy, keep);
  c.age = gas_add(c.age, c.age_step);
  // Age 1.0 ends the cloud: counted from zero, a step of 983 takes 67 frames and a step of 1310
  // takes 51. The return skips the poison and the timer.
  if (static_cast<std::int32_t>(static_cast<std::uint32_t>(c.age) & 0xFFFF0000u) >= kGasOne) {
    kill_object(state, self.id());
    return;
  }
  // Tested on the match's frame and not the cloud's age, so all clouds poison on the same frames.
  if (state.frame_block.frame % 11 == 0) {
    // The reach grows with age: at age 0x8000, 22 * 0.5 = 11, plus 1 and 12, gives 24 pixels.
    const std::int32_t spread = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(c.reach_to - c.reach_from) * static_cast<std::uint32_t>(c.age));
    poison_near(c, gas_add(gas_add(spread >> 16, c.reach_from), 12), self);
  }
  state.set_lose_control_timer(50);
}

}  // namespace

ObjectId create_gas_cloud(MatchState& state, ObjectId parent, std::int32_t x, std::int32_t y, std::int32_t amount,
                          std::int32_t team) {
  const std::uint32_t r = state.draw_main_random();
  GasCloud c;
  c.amount = amount;
  c.x = x;
  c.y = y;
  // The draw adds 0 to 327, giving a step from 983 to 1310.
  c.age_step = static_cast<std::int32_t>((r & 0xFFFF) / 200 + 983);
  c.look = 0x200260;
  c.reach_from = 1;
  c.reach_to = 23;
  c.look_phase = (state.frame_block.frame & 0x3FF) + 0x70000;
  c.drag = 0xF333;
  c.rise = static_cast<std::int32_t>(0xFFFFD99Au);
  c.team = team;
  return state.objects.add_child(parent, c);
}

void gas_cloud_message(GasCloud& body, const Message& message, ObjectRef self) {
  if (message.type == kinds::kFrameTick) gas_frame(body, self);
}

void poison_near(const GasCloud& body, std::int32_t reach, ObjectRef self) {
  MatchState& state = self.state();
  std::array<std::uint32_t, kRootPayloadWords> words{};
  words[0] = static_cast<std::uint32_t>(body.amount);
  words[1] = 1;
  words[2] = static_cast<std::uint32_t>(body.team);
  // Copied before any delivery, so the loop does not read the body again once a receiver has run.
  const std::int32_t cx = body.x;
  const std::int32_t cy = body.y;
  const std::int32_t team = body.team;
  // A receiver may add entities: the length is read again each time.
  for (std::size_t i = 0; i < state.entities.size(); ++i) {
    const ObjectId id = state.entities[i];
    const Entity* e = entity_of(state, id);
    if (e == nullptr || !gas_poisons_layer(e->layer)) continue;
    const std::int64_t dx = gas_add(cx, -e->x) >> 16;
    const std::int64_t dy = gas_add(cy, -e->y) >> 16;
    // Distance is the sum of both axes in whole pixels: with reach 24, offsets 10 and 14 are
    // poisoned, 15 and 10 are not.
    if (std::abs(dx) + std::abs(dy) > reach) continue;
    Message message;
    message.type = kinds::kPoisoned;
    message.sender = self.id();
    message.payload = words;
    message.length = static_cast<std::int32_t>(kRootPayloadWords * 4);
    message.spare = team;
    // The payload and the reply view the same array, which outlives the loop pass, so a word one
    // receiver writes is what the next one reads.
    message.reply = words;
    self.context().deliver_message(id, message);
  }
}

}  // namespace pvr::sim
