/// @file main.cpp Plays a recording headless (no window, no sound device) to
/// its end on the game's simulation, printing each sync check of the
/// recording against the replay and how the round ended.
///   pvr-replay FILE.WAgame --game-dir DIR [--checksums] [--frames DIR [--every N]]
///   pvr-replay --help
/// With --checksums it prints the sync checksum of the state after every
/// display frame. With --frames the match is shown at 640 x 480, drawn by
/// the CPU, turn by turn on a clock of 20 ms turns, and every Nth drawn
/// frame (every one without --every) is written to DIR as an 8-bit palette
/// PNG named after its turn. Exits 0 when the replay kept to its recording to the end,
/// 1 when it didn't play or parted, 2 on a usage error.
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <cxxopts.hpp>
#include <exception>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "assets/maps/files/png_writer.h"
#include "assets/schemes/builtin_schemes.h"
#include "controls/actions.h"
#include "controls/key_state.h"
#include "filesystem/game_folder.h"
#include "game/match.h"

namespace {

/// Where the drawn frames go and how often.
struct FramePictures {
  std::filesystem::path folder;
  std::uint64_t every = 1;
};

constexpr std::int32_t kFrameWidth = 640;
constexpr std::int32_t kFrameHeight = 480;
constexpr std::uint64_t kTurnMs = 20;

/// The CPU picture of a drawn frame with its palette, as a PNG file made
/// new beside its name and renamed to it: a link or file found at the name
/// is replaced, never written through. The error says why it isn't written.
std::expected<void, std::string> write_frame_png(const std::filesystem::path& path,
                                                 const pvr::game::MatchFrame& frame) {
  const auto* const* held = std::get_if<const pvr::renderer::IndexedSurface*>(&frame.main);
  if (held == nullptr || *held == nullptr) return std::unexpected(std::string("the frame has no CPU picture"));
  const pvr::renderer::IndexedSurface& surface = **held;
  pvr::assets::PngPicture picture;
  picture.width = static_cast<std::uint32_t>(surface.width());
  picture.height = static_cast<std::uint32_t>(surface.height());
  picture.colour_count = 256;
  for (std::size_t i = 0; i < picture.palette.size(); ++i) {
    picture.palette[i] = {frame.palette[3 * i], frame.palette[3 * i + 1], frame.palette[3 * i + 2]};
  }
  picture.pixels.reserve(std::size_t{picture.width} * picture.height);
  for (std::int32_t y = 0; y < surface.height(); ++y) {
    for (std::int32_t x = 0; x < surface.width(); ++x) picture.pixels.push_back(surface.at(x, y));
  }
  auto halves = pvr::assets::write_png_map(picture);
  if (!halves) return std::unexpected(std::string("the picture doesn't make a PNG file"));
  pvr::utils::Bytes file = std::move(halves->head);
  file.insert(file.end(), halves->tail.begin(), halves->tail.end());
  if (auto written = pvr::filesystem::replace_atomically(path, file); !written) {
    return std::unexpected(written.error().message());
  }
  return {};
}

int replay(const std::string& file, const std::string& game_dir, bool checksums,
           const std::optional<FramePictures>& pictures) {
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
  const pvr::game::Match::Playing& start = match->playing();
  fmt::print("start checksum {:08x}, {} recorded messages{}\n", start.start_checksum, start.recording.size(),
             start.frames_implied ? ", frames implied" : "");
  if (pictures) {
    std::error_code made;
    std::filesystem::create_directories(pictures->folder, made);
    if (made) {
      fmt::print("{} isn't played: the folder {} can't be made\n", file, pictures->folder.string());
      return 1;
    }
    match->draw_by(1);
    if (auto shown = match->show(kFrameWidth, kFrameHeight, {}); !shown) {
      fmt::print("{} isn't shown: {}\n", file, shown.error());
      return 1;
    }
  }
  pvr::controls::KeyState keys;
  std::uint64_t turn = 0;
  bool start_told = false;
  std::uint64_t agreed = 0;
  while (!match->end().ended) {
    if (pictures) {
      // One turn of the screen on a clock of its own: the recording plays
      // what the pacing clock makes due, then the frame is drawn.
      match->step(turn * kTurnMs, keys);
      const pvr::game::MatchFrame frame = match->draw();
      if (turn % pictures->every == 0) {
        const auto path = pictures->folder / fmt::format("frame_{:06}.png", turn);
        if (auto written = write_frame_png(path, frame); !written) {
          fmt::print("the frame of turn {} isn't written to {}: {}\n", turn, path.string(), written.error());
          return 1;
        }
      }
      ++turn;
    } else {
      match->play_recording_frame();
    }
    // Playing again replaces the playing state.
    const auto& p = match->playing();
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
  const auto& p = match->playing();
  const bool parted = p.check->parted();
  if (parted) fmt::print("the replay parted from its recording: {}\n", p.check->describe_parting());
  fmt::print("{} steps, {} sync checks agreed\n", p.steps, p.check->agreed());
  return parted || match->end().how == 2 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  constexpr std::string_view kUsage =
      "usage: pvr-replay FILE.WAgame --game-dir DIR [--checksums] [--frames DIR [--every N]]\n";
  cxxopts::Options options("pvr-replay", "Plays a recording headless and prints its sync checks");
  options.add_options()("game-dir", "the game folder", cxxopts::value<std::string>())(
      "checksums", "print the state's checksum after every frame")(
      "frames", "write the drawn frames as PNG pictures to this folder", cxxopts::value<std::string>())(
      "every", "write every Nth drawn frame", cxxopts::value<std::uint64_t>()->default_value("1"))(
      "file", "the recording", cxxopts::value<std::string>())("h,help", "this text");
  options.parse_positional({"file"});
  options.positional_help("FILE.WAgame");
  try {
    const auto args = options.parse(argc, argv);
    if (args.count("help") != 0) {
      fmt::print("{}{}", kUsage, options.help());
      return 0;
    }
    if (!args.count("file") || !args.count("game-dir") || !args.unmatched().empty()) {
      fmt::print(stderr, "{}", kUsage);
      return 2;
    }
    std::optional<FramePictures> pictures;
    if (args.count("frames")) {
      pictures = FramePictures{args["frames"].as<std::string>(), args["every"].as<std::uint64_t>()};
      if (pictures->every == 0) {
        fmt::print(stderr, "pvr-replay: --every takes a number from 1 up\n{}", kUsage);
        return 2;
      }
    }
    // The match's own log lines ("the round ended at step ...") go to the
    // same output as the checks, in order.
    spdlog::set_pattern("%v");
    return replay(args["file"].as<std::string>(), args["game-dir"].as<std::string>(), args.count("checksums") > 0,
                  pictures);
  } catch (const cxxopts::exceptions::exception& e) {
    fmt::print(stderr, "pvr-replay: {}\n{}", e.what(), kUsage);
    return 2;
  } catch (const std::exception& e) {
    fmt::print(stderr, "pvr-replay: {}\n", e.what());
    return 1;
  }
}
