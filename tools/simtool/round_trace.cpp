/// @file round_trace.cpp The round trace: a counting observer keeps the
/// events of each frame, and a line is printed whenever the frame's turn,
/// phase or events differ from the last frame's.
#include "round_trace.h"

#include <fmt/format.h>

#include <string>
#include <variant>
#include <vector>

#include "sim/core/bodies/manager.h"
#include "support/timed_round.h"

namespace pvr::tools {

namespace {

/// The events of one frame by their index, speech and sounds by their ids.
class FrameEvents : public sim::MatchObserver {
 public:
  void on_message(sim::ObjectId, const sim::Message&) override {}
  void on_command(const sim::InputMessage&) override {}
  // Turns an event into a short word and appends it to names in order of arrival, so an empty
  // names tells run_round_trace that the frame had nothing to report.
  void on_event(const sim::Event& event) override {
    std::string text;
    if (const auto* sound = std::get_if<sim::events::SoundPlay>(&event)) {
      text = sound->sound.kind == sim::SoundRef::kSpeech
                 ? fmt::format("speech {}/{}", sound->sound.team(), sound->sound.line())
                 : fmt::format("sound {}", sound->sound.id);
    } else if (const auto* line = std::get_if<sim::events::BoardLine>(&event)) {
      (void)line;
      text = "board";
    } else if (std::holds_alternative<sim::events::RetreatShown>(event) ||
               std::holds_alternative<sim::events::CueSound>(event) ||
               std::holds_alternative<sim::events::LoopStop>(event) ||
               std::holds_alternative<sim::events::LoopFrameStop>(event)) {
      // Returning before names is touched matters: one word from these on every frame would give
      // each frame its own line and nothing would fold.
      return;  // told every frame
    } else {
      // The number is the alternative's position in the variant, so reordering sim::Event changes
      // what the trace prints.
      text = fmt::format("e{}", event.index());
    }
    if (!names.empty()) names += ' ';
    names += text;
  }
  std::string names;
};

}  // namespace

int run_round_trace(const RoundTraceOptions& options) {
  test::TimedRoundSpec spec;
  spec.teams.assign(static_cast<std::size_t>(options.teams), 1);
  spec.alliances = static_cast<std::uint8_t>(options.teams);
  spec.turn_seconds = static_cast<std::uint16_t>(options.turn_seconds);
  spec.round_seconds = static_cast<std::uint16_t>(options.round_seconds);
  spec.ready_seconds = static_cast<std::uint8_t>(options.ready_seconds);
  sim::MatchState state = test::timed_round(spec);
  fmt::print("round: {} teams of one worm, turn {} s, round {} s, ready {} s, ending at the round time\n",
             options.teams, options.turn_seconds, options.round_seconds, options.ready_seconds);
  std::string last_key;
  // The line of the current run is held back here, because its last frame is known only once a
  // differing frame arrives or the loop ends.
  std::string pending;
  std::uint32_t first = 0;
  // Prints the held line with its frame range, and clears it so that a second call prints nothing.
  // A run from 12 to 40 shows as "12-40", a run of one frame as "12" alone.
  const auto flush = [&](std::uint32_t last) {
    if (pending.empty()) return;
    fmt::print("{:>5}{:<7} {}\n", first, last == first ? "" : fmt::format("-{}", last), pending);
    pending.clear();
  };
  bool ended = false;
  for (std::int32_t n = 0; n < options.frames; ++n) {
    FrameEvents events;
    test::step_quietly(state, &events);
    const sim::Manager& m = test::manager_of(state);
    const std::uint32_t frame = state.frame_block.frame;
    std::string phase;
    if (m.paused != 0) phase += " paused";
    if (m.end_posted != 0) phase += " over";
    if (m.retreating != 0 || m.retreat_left != 0) phase += " retreat";
    if (m.turn_ended != 0) phase += " between";
    if (state.frame_block.lose_control_twin != 0) phase += " wait";
    if (m.round_end_told != 0) phase += " ended";
    // The clocks stay out of the key, since their ticking would make nearly every frame differ.
    // The printed clocks are therefore those of the run's first frame.
    const std::string key = fmt::format("team {} worm {}{}", m.current_team, m.current_worm, phase);
    const std::string clocks =
        fmt::format("turn {} round {} retreat {}", m.turn_time_left, m.round_time_left, m.retreat_left);
    if (key != last_key || !events.names.empty()) {
      // The held run ended one frame before this one. On the first pass nothing is held and the
      // call does nothing.
      flush(frame - 1);
      first = frame;
      pending = fmt::format("{} | {}{}{}", key, clocks, events.names.empty() ? "" : " | ", events.names);
      // An empty key never equals a real one, which starts with "team", so the quiet frame after
      // an event opens a new line instead of being counted into the event's range.
      last_key = events.names.empty() ? key : std::string{};
    }
    // Being told of the round's end is not enough: the trace goes on while the frame still shows
    // "wait", and stops on the first frame that has "ended" without it.
    if (m.round_end_told != 0 && state.frame_block.lose_control_twin == 0) {
      flush(frame);
      ended = true;
      break;
    }
  }
  // Prints the last run when the frames ran out; after the break above the line is already
  // flushed.
  flush(state.frame_block.frame);
  const sim::Manager& m = test::manager_of(state);
  fmt::print("end: frame {}, {} turns, outcome {}, round over {}\n", state.frame_block.frame, m.turn_count,
             state.outcome, sim::Manager::match_over(m, state) ? "yes" : "no");
  fmt::print("notes:{}\n", state.fidelity_notes.empty() ? " none" : "");
  for (const std::string_view note : state.fidelity_notes) fmt::print("  {}\n", note);
  return ended ? 0 : 1;
}

}  // namespace pvr::tools
