/// @file recorded_round.h Recordings of rounds played by our own simulation:
/// a round set up from a recording's header and map block is run in the
/// engine's live mode with recording on, and the messages it kept become
/// the recording's body. Header-only: its users link the match (pvr_game).
#pragma once

#include <algorithm>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "assets/schemes/builtin_schemes.h"
#include "controls/actions.h"
#include "filesystem/game_folder.h"
#include "game/match.h"
#include "match_engine/engine/engine.h"
#include "match_engine/engine/game_simulation.h"
#include "match_engine/recordings/round_recording.h"
#include "protocol/message_codec.h"
#include "protocol/recording_header.h"
#include "sim/core/message_kinds.h"
#include "support/temp_dir.h"
#include "support/wagame_fixture.h"
#include "utils/bytes.h"

namespace pvr::test {

/// The messages of a live step, by the state before it (none: an idle
/// round).
using StepScript = std::function<std::vector<pvr::sim::InputMessage>(const pvr::sim::MatchState&)>;

/// A live input that plays a script.
class ScriptedInput final : public pvr::match_engine::LiveInput {
 public:
  explicit ScriptedInput(StepScript script) : script_(std::move(script)) {}
  std::vector<pvr::sim::InputMessage> take_messages(const pvr::sim::MatchState& state) override {
    return script_ ? script_(state) : std::vector<pvr::sim::InputMessage>{};
  }
  pvr::sim::StepOptions step_options(const pvr::sim::MatchState&) override { return {}; }
  std::vector<pvr::match_engine::Placement> take_placements() override { return {}; }

 private:
  StepScript script_;
};

/// The two-team header the recorded rounds use.
inline FixtureHeader two_team_header() {
  FixtureHeader header;
  header.teams[0] = FixtureTeam{1, 0, 0, "Red", 4};
  header.teams[1] = FixtureTeam{1, 0, 1, "Blue", 4};
  return header;
}

/// A recording file of the header, map block and body.
inline pvr::utils::Bytes recording_file(const FixtureHeader& header, pvr::utils::ByteView map_block,
                                        pvr::utils::ByteView body) {
  return write_wagame_file(header.file_version, map_block, write_header_block(header), body);
}

/// A random map's block: kind -1 and the seed.
inline pvr::utils::Bytes seeded_map_block(std::int32_t seed) {
  pvr::utils::Bytes block = pvr::utils::make_bytes({0xFF, 0xFF, 0xFF, 0xFF});
  for (int b = 0; b < 4; ++b) block.push_back(static_cast<std::byte>((static_cast<std::uint32_t>(seed) >> (8 * b)) & 0xFF));
  return block;
}

struct RecordedRound {
  pvr::utils::Bytes file;
  /// The live steps the round took.
  std::uint64_t steps = 0;
  /// The round ended (its end's phase 5) within the frames allowed.
  bool ended = false;
};

/// Plays the round of the header and map block on the game folder live for
/// at most `frames` display frames (to its end when it ends sooner), with
/// the script's messages (and a report sent with the first step when given),
/// and writes the recording of what the engine kept.
inline std::expected<RecordedRound, std::string> record_round(const std::filesystem::path& game_folder,
                                                              const FixtureHeader& header,
                                                              pvr::utils::ByteView map_block, std::uint64_t frames,
                                                              StepScript script = {},
                                                              pvr::utils::ByteView report = {}) {
  namespace wagame = pvr::protocol::wagame;
  const TempDir dir;
  // The round's start, made as a replay of an empty body makes it.
  const auto empty = dir.write("start.WAgame", recording_file(header, map_block, {}));
  const pvr::filesystem::GameFolder folder(game_folder);
  const auto schemes = pvr::filesystem::read_builtin_schemes(folder);
  if (!schemes) return std::unexpected(std::string("the folder has no built-in schemes"));
  auto start = pvr::game::Match::from_recording(empty, game_folder, *schemes, pvr::controls::default_bindings(), {});
  if (!start) return std::unexpected(start.error());
  const pvr::game::Match::Playing& playing = start->playing();

  pvr::match_engine::GameSimulation simulation;
  ScriptedInput input(std::move(script));
  pvr::match_engine::EngineOptions options;
  options.clock = [] { return std::uint64_t{0}; };
  options.record = true;
  options.count_frames = true;
  options.report_bytes.assign(report.begin(), report.end());
  pvr::match_engine::Engine engine(simulation, *playing.start_state, static_cast<std::int32_t>(playing.start_checksum),
                                   std::move(options), pvr::match_engine::LiveMode{&input});
  RecordedRound round;
  for (std::uint64_t frame = 0; frame < frames && engine.round_end().phase() != 5; ++frame) {
    round.steps += engine.advance_frame().steps;
  }
  round.ended = engine.round_end().phase() == 5;

  const auto header_block = write_header_block(header);
  const auto read = wagame::read_recording_header(header_block, header.file_version);
  if (!read) return std::unexpected(std::string("the header doesn't read back"));
  // The engine kept the start checksum first (and the report after it),
  // then every command it stepped and its sync points.
  const auto body = pvr::match_engine::encode_messages(engine.recorded(),
                                                      wagame::recording_context(header.file_version, *read));
  if (!body) return std::unexpected(std::string("the round's messages don't encode"));
  round.file = recording_file(header, map_block, *body);
  return round;
}

}  // namespace pvr::test
