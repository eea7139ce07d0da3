/// @file bench_picture_map_preview.cpp The Replays page's map picture of a
/// recording whose map is a 16384 x 16384 picture map (a few hundred
/// kilobytes compressed, inside the pixel limit), on the stand-in folder:
/// made while the picture is read, and, for comparison, from the land
/// built whole as a match builds it. Each reports the process's peak
/// resident memory; the preview made while reading runs first, so its
/// figure is its own (run the land one alone with --benchmark_filter for a
/// figure of its own as well). Between them, the match's land of the map
/// as a match loads it, with its peak against the land file's size. And
/// the whole programs that play a match on the map, each a process of its
/// own whose peak is its own: a guest (pvr-online join) that receives the
/// map from a host (pvr-online host --map) on loopback and plays its round,
/// and pvr-replay playing the guest's recording of that round, once as it
/// is and once drawing it (a picture every 100 frames); each beside the
/// same on the host's drawn map (a normal game), and against the land
/// file's size.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "assets/maps/files/level_info.h"
#include "assets/maps/files/map_file.h"
#include "filesystem/game_folder.h"
#include "game/maps/map_land.h"
#include "game/maps/map_preview.h"
#include "game/maps/recording/recording_map_picture.h"
#include "match_engine/recordings/recording_files.h"
#include "network/socket.h"
#include "support/png_writer_raw.h"
#include "support/recorded_round.h"
#include "support/standin_folder.h"
#include "support/temp_dir.h"
#include "utils/bytes.h"

namespace {

using namespace pvr;

constexpr std::uint32_t kSide = 16384;
/// The land file of a kSide x kSide map: its 8-bit land and its two 1-bit
/// masks (the headers and names, a few hundred bytes, left out).
constexpr double kLandFileMb = (double{kSide} * kSide + 2.0 * (kSide / 8) * kSide) / (1024.0 * 1024.0);

double peak_memory_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

/// The picture map file: hills of two colours under a sky, its rows
/// compressed one at a time, so that no picture of its size is ever held.
utils::Bytes huge_picture_map() {
  z_stream stream{};
  deflateInit(&stream, 9);
  utils::Bytes compressed;
  std::vector<std::uint8_t> row(kSide + 1);
  std::vector<std::uint8_t> out(1 << 16);
  for (std::uint32_t y = 0; y < kSide; ++y) {
    row[0] = 0;
    for (std::uint32_t x = 0; x < kSide; ++x) {
      const bool land = y > kSide / 3 + (x / 1024 % 2) * 1024;
      row[x + 1] = land ? static_cast<std::uint8_t>(1 + (x / 512 + y / 512) % 2) : 0;
    }
    stream.next_in = row.data();
    stream.avail_in = static_cast<uInt>(row.size());
    const int flush = y + 1 == kSide ? Z_FINISH : Z_NO_FLUSH;
    do {
      stream.next_out = out.data();
      stream.avail_out = static_cast<uInt>(out.size());
      deflate(&stream, flush);
      const std::size_t made = out.size() - stream.avail_out;
      for (std::size_t i = 0; i < made; ++i) compressed.push_back(std::byte{out[i]});
    } while (stream.avail_out == 0);
  }
  deflateEnd(&stream);
  const assets::LevelInfo level{.land_seed = 11, .object_seed = 12, .cavern = 0, .shape = 0, .border = 1,
                                .objects_percent = 0, .bridges_percent = 0, .water_level = 0,
                                .theme_code = assets::theme_code({.index = 5, .group = 0}), .last_field = 0,
                                .spawn_places = 0};
  test::RawPng png;
  png.ihdr(kSide, kSide).chunk("waLV", assets::level_chunk_bytes(level));
  png.plte({0, 0, 0, 90, 160, 60, 140, 100, 60});
  png.idat(compressed).iend();
  utils::ByteWriter file;
  file.u32(3).bytes(png.bytes());
  return file.take();
}

struct Folder {
  test::TempDir dir;
  utils::Bytes map;
  std::filesystem::path recording;
  std::optional<assets::BuiltinSchemes> schemes;
};

const Folder& folder() {
  static Folder f;
  static const bool made = [] {
    test::write_standin_folder(f.dir.path());
    f.map = huge_picture_map();
    f.recording = f.dir.write("huge.WAgame", test::recording_file(test::two_team_header(), f.map, {}));
    f.schemes = *filesystem::read_builtin_schemes(filesystem::GameFolder(f.dir.path()));
    return true;
  }();
  (void)made;
  return f;
}

/// The Replays page's picture of the recording, made while its map's
/// picture is read.
void BM_HugePictureMapReplayPreview(benchmark::State& state) {
  const Folder& f = folder();
  state.counters["map_file_kb"] = static_cast<double>(f.map.size()) / 1024.0;
  for (auto _ : state) {
    auto picture = game::recording_map_picture(f.recording, f.dir.path(), *f.schemes);
    if (!picture) state.SkipWithError("the recording gives no picture");
    benchmark::DoNotOptimize(picture);
  }
  state.counters["peak_rss_mb"] = peak_memory_mb();
}
BENCHMARK(BM_HugePictureMapReplayPreview)->Unit(benchmark::kMillisecond)->Iterations(2);

/// The match's land of the map, built and read as a match loads it: the
/// map file read for its land, its picture decoded row by row into the
/// land, the land file read back for where the land is. Its peak against
/// the land file's size is the ratio reported.
void BM_HugePictureMapMatchLand(benchmark::State& state) {
  const Folder& f = folder();
  const assets::LandOptions options{.water_cap = std::nullopt, .spawn_count = 32, .take_file_spawn_places = false};
  double land_mb = 0;
  for (auto _ : state) {
    auto file = assets::read_map_file_for_land(f.map);
    if (!file) {
      state.SkipWithError("the map doesn't read");
      return;
    }
    auto built = game::build_and_read_map_land(*file, options, filesystem::GameFolder(f.dir.path()),
                                               assets::LandPictureRead::presence);
    if (!built) {
      state.SkipWithError("the land doesn't build");
      return;
    }
    land_mb = static_cast<double>(built->map_land.land.size()) / (1024.0 * 1024.0);
    benchmark::DoNotOptimize(built);
  }
  state.counters["land_file_mb"] = land_mb;
  state.counters["peak_rss_mb"] = peak_memory_mb();
  state.counters["peak_per_land"] = peak_memory_mb() / land_mb;
}
BENCHMARK(BM_HugePictureMapMatchLand)->Unit(benchmark::kMillisecond)->Iterations(1);

/// The same preview from the land built whole from the decoded picture, as
/// the menus built it before, for comparison.
void BM_HugePictureMapPreviewOfBuiltLand(benchmark::State& state) {
  const Folder& f = folder();
  const assets::LandOptions options{.water_cap = std::nullopt, .spawn_count = 32, .take_file_spawn_places = false};
  for (auto _ : state) {
    std::optional<assets::MapFile> file;
    if (auto read = assets::read_map_file(f.map)) file = std::move(*read);
    if (!file) {
      state.SkipWithError("the map doesn't read");
      return;
    }
    auto built = game::build_map_land(*file, options, filesystem::GameFolder(f.dir.path()));
    file.reset();
    if (!built) {
      state.SkipWithError("the land doesn't build");
      return;
    }
    auto picture = game::map_preview(built->land);
    benchmark::DoNotOptimize(picture);
  }
  state.counters["peak_rss_mb"] = peak_memory_mb();
}
BENCHMARK(BM_HugePictureMapPreviewOfBuiltLand)->Unit(benchmark::kMillisecond)->Iterations(1);

/// A program of the build run with its output into a file; its end, with
/// its peak resident memory, is waited for with wait4. A process forked
/// from the bench would count the bench's own pages in its peak (they stay
/// counted past its exec): a shell starts the program and leaves it to the
/// bench, which takes its orphans, so that its peak counts from the
/// shell's few pages.
class Measured {
 public:
  Measured(const std::string& program, const std::vector<std::string>& arguments, std::filesystem::path log)
      : log_(std::move(log)) {
    static const bool reaper = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
    (void)reaper;
    int ends[2];
    if (pipe(ends) != 0) return;
    const pid_t shell = fork();
    if (shell == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      dup2(ends[1], STDOUT_FILENO);
      close(ends[0]);
      close(ends[1]);
      std::vector<std::string> words{"sh", "-c", "log=$1; shift; \"$@\" > \"$log\" 2>&1 & echo $!", "sh",
                                     log_.string(), program};
      words.insert(words.end(), arguments.begin(), arguments.end());
      std::vector<char*> argv;
      for (std::string& word : words) argv.push_back(word.data());
      argv.push_back(nullptr);
      execv("/bin/sh", argv.data());
      _exit(127);
    }
    close(ends[1]);
    std::string number;
    char buffer[64];
    for (ssize_t got = 0; (got = read(ends[0], buffer, sizeof buffer)) > 0;) number.append(buffer, static_cast<std::size_t>(got));
    close(ends[0]);
    waitpid(shell, nullptr, 0);
    pid_ = static_cast<pid_t>(std::atoi(number.c_str()));
  }
  ~Measured() {
    if (pid_ > 0 && !end_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Measured(const Measured&) = delete;
  Measured& operator=(const Measured&) = delete;

  std::string output() const {
    std::ifstream in(log_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  /// The first group of the first line that matches, once the program has
  /// written it; none when the program ends without one.
  std::optional<std::string> wait_for(const std::string& pattern) {
    const std::regex wanted(pattern);
    for (;;) {
      const std::string text = output();
      std::smatch match;
      if (std::regex_search(text, match, wanted)) return match.size() > 1 ? match[1].str() : match[0].str();
      if (ended()) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  struct End {
    int code = -1;
    double peak_mb = 0;
  };
  /// Waits for the program's end.
  End wait_end() {
    while (!ended()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return *end_;
  }

 private:
  bool ended() {
    if (end_) return true;
    int status = 0;
    rusage usage{};
    if (wait4(pid_, &status, WNOHANG, &usage) != pid_) return false;
    end_ = End{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
               static_cast<double>(usage.ru_maxrss) / 1024.0};
    return true;
  }

  std::filesystem::path log_;
  pid_t pid_ = -1;
  std::optional<End> end_;
};

/// What an online round of a guest on the map gave: the guest's peak and
/// its recording of the round.
struct GuestRound {
  double peak_mb = 0;
  std::filesystem::path recording;
  std::filesystem::path game;
};

/// A host on loopback whose own map is the huge picture map (or, without
/// it, the map drawn from its seed), and a guest that joins it, receives
/// the map, plays its round and saves its recording. Each machine has its
/// own stand-in folder.
std::optional<GuestRound> guest_round(benchmark::State& state, bool huge_map, const test::TempDir& dir) {
  const std::filesystem::path host_game = dir.path() / "host";
  const std::filesystem::path guest_game = dir.path() / "guest";
  test::write_standin_folder(host_game);
  test::write_standin_folder(guest_game);
  std::vector<std::string> hosting{"host", "--lan", "--name", "Hoster", "--bind", "127.0.0.1", "--lan-bind",
                                   "127.255.255.255", "--game-port", "0", "--lan-port", "0", "--players", "1",
                                   "--game-dir", host_game.string()};
  // The game's announcements go to a port of the bench's own on the
  // loopback network's broadcast address.
  auto observer = network::open_datagram({0x7FFFFFFF, 0});
  if (!observer) {
    state.SkipWithError("no loopback datagram socket");
    return std::nullopt;
  }
  hosting.push_back("--broadcast");
  hosting.push_back("127.255.255.255:" + std::to_string(observer->local_endpoint()->port));
  if (huge_map) {
    const std::filesystem::path map = dir.path() / "huge.map";
    std::ofstream(map, std::ios::binary)
        .write(reinterpret_cast<const char*>(folder().map.data()), static_cast<std::streamsize>(folder().map.size()));
    hosting.push_back("--map");
    hosting.push_back(map.string());
  }
  Measured host(PVR_ONLINE_PROGRAM, hosting, dir.path() / "host.log");
  const auto port = host.wait_for("pvr-online: open game 127\\.0\\.0\\.1:(\\d+)");
  if (!port) {
    state.SkipWithError(("the host didn't open: " + host.output()).c_str());
    return std::nullopt;
  }
  Measured guest(PVR_ONLINE_PROGRAM, {"join", "--connect", "127.0.0.1:" + *port, "--name", "Bob", "--game-dir",
                                      guest_game.string()},
                 dir.path() / "guest.log");
  const Measured::End end = guest.wait_end();
  host.wait_end();
  const auto saved = guest.wait_for("saved \"([^\"]+)\"");
  if (end.code != 0 || !saved) {
    state.SkipWithError(("the guest's round didn't play: " + guest.output()).c_str());
    return std::nullopt;
  }
  const auto recording = match_engine::recording_path(filesystem::GameFolder(guest_game), *saved);
  if (!recording) {
    state.SkipWithError("the guest's recording isn't found");
    return std::nullopt;
  }
  return GuestRound{end.peak_mb, *recording, guest_game};
}

/// The peaks of the guest and of pvr-replay playing the guest's recording
/// of its round, for the huge picture map (1) or the host's drawn map (0).
void BM_HugePictureMapGuestAndReplayPeaks(benchmark::State& state) {
  const bool huge_map = state.range(0) != 0;
  for (auto _ : state) {
    const test::TempDir dir;
    const auto round = guest_round(state, huge_map, dir);
    if (!round) return;
    Measured replay(PVR_REPLAY_PROGRAM, {round->recording.string(), "--game-dir", round->game.string()},
                    dir.path() / "replay.log");
    const Measured::End end = replay.wait_end();
    if (end.code != 0) {
      state.SkipWithError(("the recording didn't replay: " + replay.output()).c_str());
      return;
    }
    // The same recording drawn: every 100th frame written as a picture.
    Measured drawn(PVR_REPLAY_PROGRAM,
                   {round->recording.string(), "--game-dir", round->game.string(), "--frames",
                    (dir.path() / "frames").string(), "--every", "100"},
                   dir.path() / "drawn.log");
    const Measured::End drawn_end = drawn.wait_end();
    if (drawn_end.code != 0) {
      state.SkipWithError(("the recording wasn't drawn: " + drawn.output()).c_str());
      return;
    }
    state.counters["guest_peak_mb"] = round->peak_mb;
    state.counters["replay_peak_mb"] = end.peak_mb;
    state.counters["drawn_peak_mb"] = drawn_end.peak_mb;
    state.counters["drawing_mb"] = drawn_end.peak_mb - end.peak_mb;
    if (huge_map) {
      state.counters["land_file_mb"] = kLandFileMb;
      state.counters["guest_per_land"] = round->peak_mb / kLandFileMb;
      state.counters["replay_per_land"] = end.peak_mb / kLandFileMb;
      state.counters["drawn_per_land"] = drawn_end.peak_mb / kLandFileMb;
    }
  }
}
BENCHMARK(BM_HugePictureMapGuestAndReplayPeaks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
