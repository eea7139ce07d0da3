/// @file simulation.h The few calls the match engine makes into the
/// simulation, behind one interface: the engine, the heard queue and the
/// recording check are written against it, so that they run on a scripted
/// simulation in tests and on the real frame step in a match.
///
/// Everything else the engine reads of a round it reads from the state's own
/// fields: the frame counter, the sync-replay flags, the counts of active
/// teams, the land bitmap, the message board and the land-change account.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sim/core/frame_step.h"
#include "sim/core/input_message.h"
#include "sim/core/match_state.h"
#include "sim/core/message.h"
#include "sim/core/state_image.h"

namespace pvr::match_engine {

/// The three flags of the root manager.
struct RoundStatus {
  /// Set once the match-over sequence has ended.
  bool round_over = false;
  bool match_over = false;
  bool pending = false;
  friend bool operator==(const RoundStatus&, const RoundStatus&) = default;
};

/// The facts of the state's settings summary the engine reads.
struct SettingsFacts {
  /// The recording's file version and its recording-header flag byte.
  std::uint32_t file_version = 0;
  std::uint8_t header_flag = 0;
  /// The low byte of the player count.
  std::uint8_t player_count = 0;
  /// The start check's rule for the commands allowed at frame 0.
  std::uint8_t frame_zero_rule = 0;
  /// Flags that withhold entries of the in-match menu: the first and third
  /// withhold the first entry, the second the draw.
  std::array<std::uint8_t, 3> menu_flags{};
  /// This machine's player number; negative for none.
  std::int8_t local_player = -1;
  /// An online round's session time-outs, in seconds: how long a peer's link
  /// may stall, and how long a peer may keep a send backlog or owe its turn.
  std::uint16_t stall_timeout = 0;
  std::uint16_t backlog_timeout = 0;
  friend bool operator==(const SettingsFacts&, const SettingsFacts&) = default;
};

/// A worm placement to probe before the next live step.
struct Placement {
  std::uint32_t object_id = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const Placement&, const Placement&) = default;
};

class Simulation {
 public:
  virtual ~Simulation() = default;

  /// One step over the messages; gives how many it consumed (it may leave
  /// the rest for the next step). The observer may be null.
  virtual std::uint64_t step_frame(pvr::sim::MatchState& state, std::span<const pvr::sim::InputMessage> messages,
                                   const pvr::sim::StepOptions& options, pvr::sim::MatchObserver* observer) = 0;
  /// The sync checksum of the state.
  virtual std::uint32_t state_checksum(const pvr::sim::MatchState& state) = 0;
  virtual RoundStatus round_status(const pvr::sim::MatchState& state) = 0;
  /// True while the replay log runs and the frame is its sync snapshot frame.
  virtual bool sync_snapshot_due(const pvr::sim::MatchState& state) = 0;
  /// The inputs the state owes itself before a step (teams that left, an
  /// announcement); may change the state.
  virtual std::vector<pvr::sim::InputMessage> pending_inputs(pvr::sim::MatchState& state,
                                                             const pvr::sim::SessionPresence& presence) = 0;
  /// Message 117 to the root (from logic version 77).
  virtual void post_message_117(pvr::sim::MatchState& state, pvr::sim::MatchObserver* observer) = 0;
  /// The player a recorded message 12 with these two words names, if any;
  /// may note a fidelity note in the state.
  virtual std::optional<std::uint8_t> player_of_message(pvr::sim::MatchState& state, std::uint32_t first_word,
                                                        std::uint32_t second_word) = 0;
  /// As player_of_message, whatever the recording's file version: the form
  /// an online round's message 12 is read in.
  virtual std::optional<std::uint8_t> player_of_value(pvr::sim::MatchState& state, std::uint32_t first_word,
                                                      std::uint32_t second_word) = 0;
  /// The session told that a player quit, with the reason it gave.
  virtual void note_player_quit(pvr::sim::MatchState& state, std::int32_t player, std::int32_t value) = 0;
  /// The session told a player's new state.
  virtual void note_player_state(pvr::sim::MatchState& state, std::int32_t player, std::int32_t player_state) = 0;
  /// Notes that a session player left the round.
  virtual void mark_player_left(pvr::sim::MatchState& state, std::int32_t player) = 0;
  virtual SettingsFacts settings_facts(const pvr::sim::MatchState& state) = 0;
  /// The state's image, the form of the engine's snapshots.
  virtual pvr::sim::StateImage build_state_image(const pvr::sim::MatchState& state) = 0;
  /// Reads a snapshot back into the state for an instant replay, keeping the
  /// current land, land bitmap, status block and fidelity notes; false when
  /// the image does not read back.
  virtual bool restore_for_instant_replay(pvr::sim::MatchState& state, const pvr::sim::StateImage& image) = 0;
  /// Tells the observer again the lasting effects of the objects after a
  /// restore; the observer may be null.
  virtual void reannounce_objects(pvr::sim::MatchState& state, pvr::sim::MatchObserver* observer) = 0;
  /// Searches a free spot for the worm near the point; the engine keeps only
  /// its effect on the state's collision cache.
  virtual void probe_placement(pvr::sim::MatchState& state, const Placement& placement) = 0;
};

}  // namespace pvr::match_engine
