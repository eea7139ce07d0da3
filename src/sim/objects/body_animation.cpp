/// @file body_animation.cpp Queueing and advancing a body's pictures.
#include "sim/core/body_animation.h"

#include <limits>
#include <span>

#include "sim/core/match_state.h"

#include "utils/bytes.h"

namespace pvr::sim {

namespace {

constexpr std::string_view kRingOutOfRange = "a body animation ring index out of range";

// The unsigned cast turns a negative index into a huge number, so one comparison rejects both ends
// of the range.
bool slot_in_range(std::int32_t i) { return static_cast<std::uint32_t>(i) < BodyAnimation::kSlots; }

std::int32_t next_slot(std::int32_t i) { return (i + 1) % BodyAnimation::kSlots; }

bool fits_i32(std::int64_t v) {
  return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
}

}  // namespace

std::optional<SpriteTiming> sprite_timing(const LandInfo& land, std::uint32_t sprite) {
  // Records lie 16 bytes apart, so sprite 3 is read from byte 48: three 32-bit words, then one
  // byte at 60.
  if (sprite < 1 || sprite > 1023) {
    return std::nullopt;
  }
  const auto bytes = std::as_bytes(std::span(land.sprite_timing));
  const std::size_t at = 16 * static_cast<std::size_t>(sprite);
  return SpriteTiming{static_cast<std::int32_t>(utils::get_u32(bytes, at)),
                      static_cast<std::int32_t>(utils::get_u32(bytes, at + 4)),
                      static_cast<std::int32_t>(utils::get_u32(bytes, at + 8)),
                      static_cast<std::uint8_t>(land.sprite_timing[at + 12])};
}

// Neither an empty ring nor a bad tail is checked here; queue and advance must test both before
// calling.
void BodyAnimation::play_next() {
  const BodyAnimationEntry& entry = ring[static_cast<std::size_t>(tail)];
  position = entry.start_position;
  picture = entry.picture;
  rate = entry.rate;
  loops = entry.loops;
  frames = entry.frames;
  tail = next_slot(tail);
}

void BodyAnimation::clear() {
  picture = position = rate = loops = frames = head = tail = 0;
}

std::uint64_t BodyAnimation::current() const {
  // Each half goes through an unsigned 32-bit cast first, so a negative picture cannot sign-extend
  // over the position in the upper half.
  return static_cast<std::uint32_t>(picture) | (static_cast<std::uint64_t>(static_cast<std::uint32_t>(position)) << 32);
}

void BodyAnimation::set_position(std::int32_t p) {
  // While rate is nonzero the position belongs to advance, and the request is ignored.
  if (rate == 0) {
    position = p;
  }
}

void BodyAnimation::queue(std::int32_t id, std::int32_t start, MatchState& state) {
  const std::int32_t n = next_slot(head);
  // One slot stays unused so that head == tail can only mean empty; on a full ring the new entry
  // is dropped without a note.
  if (n == tail) {
    return;
  }
  if (!slot_in_range(head) || !slot_in_range(tail)) {
    note_fidelity(state.fidelity_notes, kRingOutOfRange);
    return;
  }
  // Only the low 16 bits of id select the timing, but the full id is stored and compared with the
  // two special cases below.
  const std::optional<SpriteTiming> timing = sprite_timing(state.land, static_cast<std::uint32_t>(id) & 0xFFFF);
  if (!timing || timing->has_timing == 0) {
    note_fidelity(state.fidelity_notes, "a body animation sprite without timing");
    return;
  }
  std::int32_t r = timing->rate;
  std::int32_t f = timing->frames;
  if (id == 0x8001D5) {
    f = 8;
  } else if (id == 0x80012D) {
    r = 4 * r;
  }
  ring[static_cast<std::size_t>(head)] = {start, id, r, timing->loops, f};
  head = n;
  // With no picture showing, the ring's next entry starts at once instead of waiting for advance.
  if ((picture & 0xFFFF) == 0) {
    play_next();
  }
}

void BodyAnimation::advance(std::int32_t elapsed, MatchState& state) {
  std::int32_t t = elapsed;
  while (t != 0 && picture != 0) {
    // The product is taken in 64 bits before the shift. With t 20 and rate 0x1000000, q is 5120,
    // and 8 frames make a step of 640.
    const auto q = static_cast<std::int32_t>((static_cast<std::int64_t>(t) * rate) >> 16);
    if (frames == 0 || !fits_i32(static_cast<std::int64_t>(q) / frames)) {
      note_fidelity(state.fidelity_notes, "a division WA.exe faults on (the body animation's step)");
      return;
    }
    const std::int32_t step = q / frames;
    const std::int32_t old = position;
    position = old + step;
    // With nothing queued the current picture just runs on, and its position may pass 0x10000.
    if (head == tail) {
      return;
    }
    // A pass ends when the upper 16 bits change, as from 0xFF00 to 0x10100. A picture that does
    // not loop also counts as finished while it already stands past 0x10000.
    const bool finished = ((old ^ position) & static_cast<std::int32_t>(0xFFFF0000u)) != 0 ||
                          (loops == 0 && position >= 0x10000);
    std::int32_t carried = 0;
    if (!finished) {
      // At rate 0 time never finishes a picture, so a queued one replaces it at once, with no time
      // carried over.
      if (rate != 0) {
        return;
      }
    } else if (rate != 0) {
      // This inverts the step formula: step 640 with 8 frames and rate 0x1000000 gives back 20,
      // which the next turn of the loop spends on the next picture.
      const std::int64_t time = static_cast<std::int64_t>(static_cast<std::int32_t>(step * frames)) * 65536;
      if (!fits_i32(time / rate)) {
        note_fidelity(state.fidelity_notes, "a division WA.exe faults on (the body animation's leftover time)");
        return;
      }
      carried = static_cast<std::int32_t>(time / rate);
    }
    if (!slot_in_range(tail)) {
      note_fidelity(state.fidelity_notes, kRingOutOfRange);
      return;
    }
    play_next();
    t = carried;
  }
}

}  // namespace pvr::sim
