/// @file replay_test.cpp pvr-replay plays a round recorded by our own
/// simulation on the stand-in folder to its end without parting, prints its
/// checks and, when asked, every frame's checksum; it names why a recording
/// doesn't play; with --frames it writes its drawn frames as PNG pictures,
/// only inside their folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/recorded_round.h"
#include "support/zlib_bytes.h"
#include "utils/bytes.h"
#include "support/standin_folder.h"
#include "support/temp_dir.h"
#include "tool_run.h"

namespace {

// Counts the places where part starts in text. The search goes on one character after each hit, so
// overlapping places count too: "aa" stands twice in "aaa".
std::size_t replay_count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(Replay, PlaysOwnRecordingToItsEnd) {
  const pvr::test::TempDir dir;
  pvr::test::write_standin_folder(dir.path() / "game");
  const auto recorded = pvr::test::record_round(dir.path() / "game", pvr::test::two_team_header(),
                                                pvr::test::seeded_map_block(7), 400);
  ASSERT_TRUE(recorded.has_value()) << recorded.error();
  const auto file = dir.write("round.WAgame", recorded->file);
  // run_tool puts this string into a shell command as it stands, so these unquoted paths must hold
  // no spaces.
  const std::string arguments = file.string() + " --game-dir " + (dir.path() / "game").string();

  const auto run = pvr::test::run_tool(pvr::test::built_path("PVR_REPLAY_PROGRAM"), arguments);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.output.find("parts from its recording"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("start checksum "), std::string::npos) << run.output;
  // The recording may stop before the round is over; only a round that ended has an end step to
  // look for.
  if (recorded->ended) {
    EXPECT_NE(run.output.find("the round ended at step " + std::to_string(recorded->steps) + "\n"), std::string::npos)
        << run.output;
  }
  // The leading colon keeps the "start checksum " line, looked for above, out of the count.
  EXPECT_EQ(replay_count_of(run.output, ": checksum "), 0u) << "per-frame checksums only when asked";

  const auto with_sums = pvr::test::run_tool(pvr::test::built_path("PVR_REPLAY_PROGRAM"), arguments + " --checksums");
  EXPECT_EQ(with_sums.exit_code, 0);
  EXPECT_GE(replay_count_of(with_sums.output, ": checksum "), recorded->steps);
}

struct PngSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Reads four bytes as a big-endian number, the order PNG uses: 00 00 02 80 gives 0x280, or 640.
// The caller must pass a place with four bytes from it on.
std::uint32_t png_word(pvr::utils::ByteView bytes, std::size_t at) {
  std::uint32_t word = 0;
  for (std::size_t i = 0; i < 4; ++i) word = word << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return word;
}

/// The size of an 8-bit palette PNG whose rows all inflate; none for any
/// other file.
std::optional<PngSize> decoded_png_size(pvr::utils::ByteView bytes) {
  constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The size is tested first, so that the comparison doesn't read past the end of a short file.
  if (bytes.size() < 8 || !std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin(),
                                      [](std::uint8_t a, std::byte b) { return a == static_cast<std::uint8_t>(b); })) {
    return std::nullopt;
  }
  PngSize size;
  bool palette = false;
  pvr::utils::Bytes packed;
  // A chunk is a length, a type, its data and a CRC; the three fixed fields take 4 bytes each,
  // hence 12. The walk starts after the 8-byte signature.
  for (std::size_t at = 8; at + 12 <= bytes.size();) {
    const std::uint32_t length = png_word(bytes, at);
    // The length comes from the file, and subspan needs its range to lie inside the view.
    if (at + 12 + length > bytes.size()) return std::nullopt;
    const std::string type(reinterpret_cast<const char*>(bytes.data() + at + 4), 4);
    const auto data = bytes.subspan(at + 8, length);
    if (type == "IHDR") {
      size = {png_word(data, 0), png_word(data, 4)};
      // Byte 8 is the bit depth and byte 9 the colour type, where 3 means palette indices.
      if (static_cast<std::uint8_t>(data[8]) != 8 || static_cast<std::uint8_t>(data[9]) != 3) return std::nullopt;
    } else if (type == "PLTE") {
      // 768 is 256 colours of 3 bytes; a shorter palette, though PNG allows one, counts as none
      // here.
      palette = length == 768;
    } else if (type == "IDAT") {
      // The compressed stream may be split over several IDAT chunks, so the pieces are joined in
      // file order before unpacking.
      packed.insert(packed.end(), data.begin(), data.end());
    } else if (type == "IEND") {
      break;
    }
    at += 12 + length;
  }
  // Each row is one filter byte and one byte per pixel: 640 by 480 gives 480 * 641 = 307680 bytes.
  const std::size_t rows = std::size_t{size.height} * (size.width + 1);
  if (!palette || !pvr::test::zlib_unpack(packed, rows)) return std::nullopt;
  return size;
}

TEST(Replay, WritesEveryNthDrawnFrameAsAPicture) {
  const pvr::test::TempDir dir;
  pvr::test::write_standin_folder(dir.path() / "game");
  const auto recorded = pvr::test::record_round(dir.path() / "game", pvr::test::two_team_header(),
                                                pvr::test::seeded_map_block(7), 120);
  ASSERT_TRUE(recorded.has_value()) << recorded.error();
  const auto file = dir.write("round.WAgame", recorded->file);
  const auto frames = dir.path() / "frames";
  // Frames are written only inside their folder: links planted at a
  // frame's name and at the name of the file made beside it, pointing
  // outside, and a file left by an earlier run, are replaced or left alone,
  // never written through.
  const auto victim = dir.write_text("victim.txt", "untouched");
  std::filesystem::create_directories(frames);
  std::filesystem::create_symlink(victim, frames / "frame_000000.png");
  std::filesystem::create_symlink(victim, frames / "frame_000025.png.new");
  // This link leads nowhere; writing through it would create "nothing", which is looked for after
  // the run.
  std::filesystem::create_symlink(dir.path() / "nothing", frames / "frame_000050.png");
  dir.write_text("frames/frame_000075.png", "an earlier run's");
  const std::string arguments = file.string() + " --game-dir " + (dir.path() / "game").string() + " --frames ";
  const auto run = pvr::test::run_tool(pvr::test::built_path("PVR_REPLAY_PROGRAM"),
                                       arguments + frames.string() + " --every 25");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(pvr::test::read_text(victim), "untouched");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "nothing"));
  // The planted link must still be a link. It is then removed by hand, as the loop below takes
  // neither links nor names that don't end in .png.
  ASSERT_TRUE(std::filesystem::is_symlink(frames / "frame_000025.png.new"));
  std::filesystem::remove(frames / "frame_000025.png.new");
  std::size_t written = 0;
  for (const auto& entry : std::filesystem::directory_iterator(frames)) {
    const std::string name = entry.path().filename().string();
    EXPECT_FALSE(entry.is_symlink()) << name;
    ASSERT_TRUE(name.starts_with("frame_") && name.ends_with(".png")) << name;
    // The six characters of "frame_" are skipped and six digits read: frame_000075.png gives 75,
    // and 75 % 25 is 0.
    const std::uint64_t turn = std::stoull(name.substr(6, 6));
    EXPECT_EQ(turn % 25, 0u) << name;
    // The text planted at turn 75 is no PNG, so the loop also fails if the run left it in place.
    const auto size = decoded_png_size(pvr::test::read_file(entry.path()));
    ASSERT_TRUE(size.has_value()) << name;
    EXPECT_EQ(size->width, 640u);
    EXPECT_EQ(size->height, 480u);
    ++written;
  }
  EXPECT_GE(written, 2u);
  EXPECT_TRUE(std::filesystem::exists(frames / "frame_000000.png"));
  EXPECT_TRUE(std::filesystem::exists(frames / "frame_000025.png"));
  EXPECT_TRUE(std::filesystem::exists(frames / "frame_000075.png"));
  EXPECT_EQ(pvr::test::run_tool(pvr::test::built_path("PVR_REPLAY_PROGRAM"), arguments + frames.string() + " --every 0")
                .exit_code,
            2);
  // A folder at a frame's name stops the replay, with the frame's name and why.
  const auto blocked = dir.path() / "blocked";
  std::filesystem::create_directories(blocked / "frame_000000.png");
  const auto refused = pvr::test::run_tool(pvr::test::built_path("PVR_REPLAY_PROGRAM"),
                                           arguments + blocked.string() + " --every 25");
  // Exit code 1 is a replay that failed; a usage error, such as --every 0 above, gives 2.
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.output.find("the frame of turn 0 isn't written to " + (blocked / "frame_000000.png").string() +
                                ": Is a directory"),
            std::string::npos)
      << refused.output;
}

TEST(Replay, SaysWhyARecordingDoesntPlay) {
  const pvr::test::TempDir dir;
  pvr::test::write_standin_folder(dir.path());
  const auto file = dir.write_text("text.WAgame", "not a recording");
  const auto run = pvr::test::run_tool(pvr::test::built_path("PVR_REPLAY_PROGRAM"), file.string() + " --game-dir " + dir.path().string());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.output.find("isn't played: not a .WAgame file (WA's error -2)"), std::string::npos) << run.output;
  // A missing --game-dir is a usage error, so this ends with 2 though the same file gave 1 above.
  EXPECT_EQ(pvr::test::run_tool(pvr::test::built_path("PVR_REPLAY_PROGRAM"), file.string()).exit_code, 2) << "no game folder";
}

}  // namespace
