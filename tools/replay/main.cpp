/// @file main.cpp Plays a recording headless (no window, no sound device) to
/// its end on the game's simulation, printing each sync check of the
/// recording against the replay and how the round ended.
///   pvr-replay FILE.WAgame --game-dir DIR [--checksums]
/// With --checksums it prints the sync checksum of the state after every
/// display frame. Exits 0 when the replay kept to its recording to the end,
/// 1 when it didn't play or parted, 2 on a usage error.
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <cxxopts.hpp>
#include <exception>
#include <string>

#include "assets/schemes/builtin_schemes.h"
#include "controls/actions.h"
#include "filesystem/game_folder.h"
#include "game/match.h"

namespace {

int replay(const std::string& file, const std::string& game_dir, bool checksums) {
  const pvr::filesystem::GameFolder folder(game_dir);
  const auto schemes = pvr::filesystem::read_builtin_schemes(folder);
  if (!schemes) {
    fmt::print("{} isn't played: the game folder's built-in schemes don't read\n", file);
    return 1;
  }
  auto match = pvr::game::Match::from_recording(file, game_dir, *schemes, pvr::controls::default_bindings(), {});
  if (!match) {
    fmt::print("{} isn't played: {}\n", file, match.error());
    return 1;
  }
  const pvr::game::Match::Playing& p = match->playing();
  fmt::print("start checksum {:08x}, {} recorded messages{}\n", p.start_checksum, p.recording.size(),
             p.frames_implied ? ", frames implied" : "");
  bool start_told = false;
  std::uint64_t agreed = 0;
  while (!match->end().ended) {
    match->play_recording_frame();
    const auto& state = p.engine.state();
    const auto& check = *p.check;
    if (!start_told && check.start_agreed()) {
      start_told = true;
      fmt::print("frame {}: the start checksum agrees\n", state.frame_block.frame);
    }
    for (; agreed < check.agreed(); ++agreed) {
      fmt::print("frame {}: sync check {} agrees at frame {} ({:08x})\n", state.frame_block.frame, agreed + 1,
                 check.own_frame(), static_cast<std::uint32_t>(check.own_checksum()));
    }
    if (checksums) fmt::print("frame {}: checksum {:08x}\n", state.frame_block.frame, p.simulation->state_checksum(state));
  }
  std::fflush(stdout);
  const bool parted = p.check->parted();
  if (parted) fmt::print("the replay parted from its recording: {}\n", p.check->describe_parting());
  fmt::print("{} steps, {} sync checks agreed\n", p.steps, p.check->agreed());
  return parted || match->end().how == 2 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  cxxopts::Options options("pvr-replay", "Plays a recording headless and prints its sync checks");
  options.add_options()("game-dir", "the game folder", cxxopts::value<std::string>())(
      "checksums", "print the state's checksum after every frame")("file", "the recording",
                                                                   cxxopts::value<std::string>());
  options.parse_positional({"file"});
  options.positional_help("FILE.WAgame");
  try {
    const auto args = options.parse(argc, argv);
    if (!args.count("file") || !args.count("game-dir")) {
      fmt::print(stderr, "usage: pvr-replay FILE.WAgame --game-dir DIR [--checksums]\n");
      return 2;
    }
    // The match's own log lines ("the round ended at step ...") go to the
    // same output as the checks, in order.
    spdlog::set_pattern("%v");
    return replay(args["file"].as<std::string>(), args["game-dir"].as<std::string>(), args.count("checksums") > 0);
  } catch (const cxxopts::exceptions::exception& e) {
    fmt::print(stderr, "pvr-replay: {}\n", e.what());
    return 2;
  } catch (const std::exception& e) {
    fmt::print(stderr, "pvr-replay: {}\n", e.what());
    return 1;
  }
}
