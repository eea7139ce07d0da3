/// @file recording_check.h The check of a replay against its recording: the
/// recording's sync messages (9 with the start checksum, 8 with a frame and
/// its checksum) compared with what the simulation computes, and the first
/// place where the two part.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "match_engine/engine/engine.h"
#include "match_engine/engine/heard_queue.h"
#include "match_engine/engine/simulation.h"
#include "sim/core/match_state.h"

namespace pvr::match_engine {

/// How a replay parted from its recording.
enum class PartingKind : std::uint8_t {
  start_checksum = 0,  ///< message 9's checksum isn't the start checksum
  sync_checksum = 1,   ///< a message 8 at a sync point has another checksum
  point_not_reached = 2,  ///< a message 8 for a frame the match took no sync point at
  before_start = 3,    ///< at frame 0, another command came before message 9
  point_not_checked = 4,  ///< after a sync point, another command came before message 8
};

struct Parting {
  PartingKind kind = PartingKind::start_checksum;
  /// Steps seen when it parted.
  std::uint64_t step = 0;
  /// The recording's checksum, or the command's kind (kinds 3 and 4).
  std::int32_t recorded = 0;
  std::int32_t own = 0;
  /// The body offset of the recorded message.
  std::uint64_t offset = 0;
};

class RecordingCheck {
 public:
  /// bias may be empty (0). The simulation must outlive the check.
  RecordingCheck(Simulation& simulation, std::function<std::uint32_t()> bias, std::int32_t start_checksum);

  /// Checks a step's items before it is taken; false once the replay and its
  /// recording have parted. Called while the check has not parted.
  bool check_step(const pvr::sim::MatchState& state, std::span<const HeardItem> items);
  /// Notes the step the engine took; called while the check has not parted.
  void after_step(const pvr::sim::MatchState& state, const TakenStep& step);

  bool parted() const { return parted_; }
  const Parting& parting() const { return parting_; }
  /// The parting in words.
  std::string describe_parting() const;
  /// The warning line of the first parting, once: none before a parting and
  /// after the line was taken.
  std::optional<std::string> take_parting_line();

  std::uint64_t steps() const { return steps_; }
  std::uint64_t agreed() const { return agreed_; }
  std::uint64_t off_frame_expected() const { return off_frame_expected_; }
  std::uint64_t unexpected() const { return unexpected_; }
  bool start_agreed() const { return start_agreed_; }
  bool cleared_by_107() const { return cleared_by_107_; }
  bool expect_sync() const { return expect_sync_; }
  /// This program's last sync point: its frame and its checksum (bias
  /// added).
  std::int32_t own_frame() const { return own_frame_; }
  std::int32_t own_checksum() const { return own_checksum_; }

 private:
  std::uint32_t bias() const { return bias_ ? bias_() : 0; }
  bool start_check_applies(const SettingsFacts& facts) const;
  bool check_item(const pvr::sim::MatchState& state, const SettingsFacts& facts, const HeardItem& item);
  void check_start(const pvr::sim::MatchState& state, const HeardItem& item);
  bool check_sync(const pvr::sim::MatchState& state, const SettingsFacts& facts, const HeardItem& item);
  void record_parting(PartingKind kind, std::int32_t recorded, std::int32_t own, const HeardItem& item);

  Simulation* simulation_;
  std::function<std::uint32_t()> bias_;
  std::int32_t expected_start_ = 0;
  std::int32_t own_checksum_ = 0;
  Parting parting_;
  bool parted_ = false;
  bool expect_sync_ = false;
  std::uint64_t armed_step_ = 0;
  bool start_armed_ = false;
  std::int32_t own_frame_ = 0;
  bool own_taken_ = false;
  std::uint64_t steps_ = 0;
  std::uint64_t agreed_ = 0;
  std::uint64_t off_frame_expected_ = 0;
  std::uint64_t unexpected_ = 0;
  bool start_agreed_ = false;
  bool cleared_by_107_ = false;
  bool line_taken_ = false;
};

}  // namespace pvr::match_engine
