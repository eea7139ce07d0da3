/// @file bench_round_recording.cpp Saving a round's recording: the messages
/// of a 20-minute round of two teams (a frame tick every step, the clock
/// message, held keys, chat and sync points) written as a recording and saved
/// as a new file in "User\Games", forced to disk; and the writing alone.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "assets/schemes/scheme_file.h"
#include "filesystem/game_folder.h"
#include "match_engine/recordings/header_request.h"
#include "match_engine/recordings/recording_map.h"
#include "match_engine/recordings/round_recording.h"
#include "sim/core/message_kinds.h"
#include "support/match_request_fixture.h"
#include "support/temp_dir.h"

namespace {

namespace kinds = pvr::sim::kinds;
using pvr::sim::InputMessage;

/// 20 minutes of 50 frames a second.
constexpr std::uint32_t kRoundFrames = 20 * 60 * 50;

/// The messages a live round of that length records.
std::vector<InputMessage> round_messages() {
  std::vector<InputMessage> messages;
  messages.push_back({kinds::kStartChecksum, 0, {0x12345678}, 4});
  for (std::uint32_t frame = 0; frame < kRoundFrames; ++frame) {
    const std::uint32_t t = frame % 300;
    const std::uint32_t team = 1 + frame / 3000 % 2;
    if (frame % 16 == 0) messages.push_back({kinds::kPlayerValue, 0, {0x02020202u + 7, 30}, 8});
    if (t < 60) messages.push_back({kinds::kKeyLeft, 0, {team}, 4});
    if (t >= 60 && t < 120) messages.push_back({kinds::kKeyRight, 0, {team}, 4});
    if (t == 130) messages.push_back({kinds::kKeyAction, 0, {team}, 4});
    if (t == 150) messages.push_back({kinds::kSyncPoint, 0, {frame, 0xABCDEF01}, 8});
    if (frame % 3000 == 10) messages.push_back({kinds::kChat, 0, {0, 0x6968, 16}, 12});
    messages.push_back({kinds::kFrameTick, 0, {}, 0});
  }
  messages.push_back({kinds::kRoundEnd, 0, {3, 0}, 8});
  return messages;
}

pvr::game::RoundRecord round_record() {
  pvr::game::RoundRecord record;
  record.request = pvr::test::offline_record(2, 2);
  pvr::assets::fill_default_extended(record.request.scheme);
  pvr::sim::setup::RecordingMap map;
  map.kind = -1;
  map.seed = 1234;
  record.map_block = pvr::match_engine::recording_map_bytes(map);
  record.start_time = 1'714'586'829;
  return record;
}

void BM_SaveRoundRecording(benchmark::State& state) {
  const auto messages = round_messages();
  pvr::game::RoundRecord record = round_record();
  const pvr::test::TempDir dir;
  const pvr::filesystem::GameFolder folder(dir.path());
  std::size_t bytes = 0;
  for (auto _ : state) {
    // A new start time each time: a name is never written over.
    ++record.start_time;
    const auto saved = pvr::match_engine::save_round_recording(record, folder, messages);
    if (!saved) {
      state.SkipWithError(saved.error().c_str());
      return;
    }
    state.PauseTiming();
    const auto path = pvr::match_engine::recording_path(folder, saved->file_name);
    bytes = std::filesystem::file_size(*path);
    std::filesystem::remove(*path);
    state.ResumeTiming();
  }
  state.counters["messages"] = static_cast<double>(messages.size());
  state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SaveRoundRecording)->Unit(benchmark::kMillisecond);

void BM_WriteRoundRecording(benchmark::State& state) {
  const auto messages = round_messages();
  const pvr::game::RoundRecord record = round_record();
  const auto header = pvr::match_engine::make_recording_header(
      record.request, static_cast<std::uint32_t>(record.start_time), pvr::protocol::wagame::kFixedGameVersionPair);
  for (auto _ : state) {
    auto file = pvr::match_engine::write_recording(header, record.map_block, messages);
    benchmark::DoNotOptimize(file);
  }
}
BENCHMARK(BM_WriteRoundRecording)->Unit(benchmark::kMillisecond);

}  // namespace
