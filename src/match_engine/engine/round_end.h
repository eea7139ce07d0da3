/// @file round_end.h The end of a round, as every mode of the engine follows
/// it: why it ends (the simulation's own end, a recorded message 22, the
/// players' draw or quit) and the fade that closes it.
#pragma once

#include <cstdint>
#include <span>

#include "sim/core/input_message.h"

namespace pvr::match_engine {

class RoundEnd {
 public:
  /// Why the round ends: 0 not yet, 1 a player quit, 2 a draw, 3 the
  /// simulation ended it, or the value a recorded message 22 carries.
  std::int32_t reason() const { return reason_; }
  /// 0 going on; 2 online: the simulation ended the round; 3 online: this
  /// machine's player quit; 4 ending, the fade runs; 5 over.
  std::int32_t phase() const { return phase_; }
  /// 16.16, from 0 to just past 0xFFFF while the round ends.
  std::int32_t fade() const { return fade_; }
  bool ending() const { return phase_ == 4 || phase_ == 5; }

  /// False once a player quit or drew the round.
  bool allows_steps() const { return reason_ != 1 && reason_ != 2; }
  /// Begins the end when the simulation's round is over and nothing ended
  /// it before; true when it began.
  bool check_sim_end(bool round_over);
  bool check_sim_end_online(bool round_over);
  void draw();
  void quit();
  void quit_online();
  /// The fade starts (phase 4, unless over already) from 0.
  void end_now();
  /// One frame of the end: true while the round goes on, false once over.
  bool advance();
  /// A recorded message 22 {reason, w1} ends the round with its reason,
  /// unless w1 is not 0 and the reason above 2, or the end has begun.
  void note_messages(std::span<const pvr::sim::InputMessage> messages);

 private:
  std::int32_t reason_ = 0;
  std::int32_t phase_ = 0;
  std::int32_t fade_ = 0;
};

}  // namespace pvr::match_engine
