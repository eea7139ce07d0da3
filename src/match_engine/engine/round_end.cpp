/// @file round_end.cpp The round-end tracker's phases and its fade.
#include "match_engine/engine/round_end.h"

#include "match_engine/engine/engine_messages.h"

namespace pvr::match_engine {

namespace {

// From 0 the 50th step reaches 65500, still not above 65535; the 51st makes 66810, and the 52nd
// call of advance sets phase 5.
constexpr std::int32_t kFadeStep = 1310;
constexpr std::int32_t kFadeFull = 0xFFFF;

}  // namespace

bool RoundEnd::check_sim_end(bool round_over) {
  if (phase_ == 5 || reason_ != 0 || !round_over) return false;
  reason_ = 3;
  phase_ = 4;
  fade_ = 0;
  return true;
}

// No fade starts here: advance keeps returning true in phase 2 until end_now, called directly or
// through draw or quit, moves to phase 4.
bool RoundEnd::check_sim_end_online(bool round_over) {
  if (reason_ != 0 || !round_over) return false;
  reason_ = 3;
  phase_ = 2;
  return true;
}

void RoundEnd::draw() {
  reason_ = 2;
  end_now();
}

void RoundEnd::quit() {
  reason_ = 1;
  end_now();
}

void RoundEnd::quit_online() {
  reason_ = 1;
  phase_ = 3;
}

void RoundEnd::end_now() {
  if (phase_ != 5) phase_ = 4;
  fade_ = 0;
}

bool RoundEnd::advance() {
  if (phase_ == 5) return false;
  if (phase_ != 4) return true;
  if (fade_ > kFadeFull) {
    phase_ = 5;
    return false;
  }
  fade_ += kFadeStep;
  return true;
}

void RoundEnd::note_messages(std::span<const pvr::sim::InputMessage> messages) {
  for (const auto& message : messages) {
    if (message.kind != kinds::kRoundEnd) continue;
    const std::uint32_t w0 = word_or_zero(message, 0);
    const std::uint32_t w1 = word_or_zero(message, 1);
    // ending() is asked besides reason_ because an accepted message whose word 0 is 0 starts the
    // fade and leaves reason_ at 0. While the round goes on, {5, 0} is accepted and {5, 1} is not.
    if ((w1 != 0 && w0 > 2) || reason_ != 0 || ending()) continue;
    phase_ = 4;
    fade_ = 0;
    reason_ = static_cast<std::int32_t>(w0);
  }
}

}  // namespace pvr::match_engine
