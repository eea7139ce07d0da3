/// @file replay_frames_test.cpp What pvr-replay's frames of a round with
/// shots on the stand-in folder show: the sky in the sky gradient's
/// colours above the land, the wind bar, and the theme's falling debris;
/// and that no part of the view goes undrawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "assets/schemes/builtin_schemes.h"
#include "filesystem/game_folder.h"
#include "game/match.h"
#include "game/resources/match_resources.h"
#include "support/offline_round.h"
#include "support/scripted_rounds.h"
#include "support/standin_folder.h"
#include "support/temp_dir.h"
#include "support/zlib_bytes.h"
#include "tool_run.h"
#include "utils/bytes.h"

namespace {

/// An 8-bit palette PNG's pixel indices, rows top to bottom.
struct IndexPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
  std::uint8_t at(std::uint32_t x, std::uint32_t y) const { return pixels[std::size_t{y} * width + x]; }
};

std::uint32_t big_endian_word(pvr::utils::ByteView bytes, std::size_t at) {
  std::uint32_t word = 0;
  for (std::size_t i = 0; i < 4; ++i) word = word << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return word;
}

/// The indices of a palette PNG whose rows are all unfiltered, as
/// pvr-replay writes them; none for any other file.
std::optional<IndexPicture> read_frame(const std::filesystem::path& path) {
  const pvr::utils::Bytes bytes = pvr::test::read_file(path);
  IndexPicture picture;
  pvr::utils::Bytes packed;
  for (std::size_t at = 8; at + 12 <= bytes.size();) {
    const std::uint32_t length = big_endian_word(bytes, at);
    if (at + 12 + length > bytes.size()) return std::nullopt;
    const std::string type(reinterpret_cast<const char*>(bytes.data() + at + 4), 4);
    const auto data = pvr::utils::ByteView(bytes).subspan(at + 8, length);
    if (type == "IHDR") picture = {big_endian_word(data, 0), big_endian_word(data, 4), {}};
    if (type == "IDAT") packed.insert(packed.end(), data.begin(), data.end());
    at += 12 + length;
  }
  const std::size_t row = std::size_t{picture.width} + 1;
  const auto rows = pvr::test::zlib_unpack(packed, row * picture.height);
  if (!rows) return std::nullopt;
  for (std::size_t y = 0; y < picture.height; ++y) {
    if ((*rows)[y * row] != std::byte{0}) return std::nullopt;
    for (std::size_t x = 0; x < picture.width; ++x) {
      picture.pixels.push_back(static_cast<std::uint8_t>((*rows)[y * row + 1 + x]));
    }
  }
  return picture;
}

/// The longest run of one index along a row.
std::uint32_t longest_run(const IndexPicture& picture, std::uint32_t y, std::uint8_t index) {
  std::uint32_t best = 0;
  std::uint32_t run = 0;
  for (std::uint32_t x = 0; x < picture.width; ++x) {
    run = picture.at(x, y) == index ? run + 1 : 0;
    best = std::max(best, run);
  }
  return best;
}

TEST(ReplayFrames, ShowTheSkyTheWindBarAndTheDebrisOfARoundWithShots) {
  const pvr::test::TempDir dir;
  const auto game = dir.path() / "game";
  pvr::test::write_standin_folder(game);
  const auto schemes = pvr::filesystem::read_builtin_schemes(pvr::filesystem::GameFolder(game));
  ASSERT_TRUE(schemes.has_value());

  // An offline round in which each worm in turn fires a shot.
  auto match = pvr::game::Match::offline(pvr::test::offline_choices(*schemes, 7), nullptr, 0, game, *schemes,
                                         pvr::controls::default_bindings(), {});
  ASSERT_TRUE(match.has_value()) << match.error();
  auto script = std::make_shared<pvr::test::TurnScript>(std::vector<pvr::test::TurnPlan>{
      {.weapon = 1, .aim = 10, .hold = 20}, {.weapon = 3, .aim = 20, .hold = 15}});
  pvr::test::play_scripted(*match, 900, [script](const pvr::sim::MatchState& state) { return script->inputs(state); });
  ASSERT_NE(match->end().how, 2) << "the round met what the simulation doesn't model";
  const auto saved = match->save_recording();
  ASSERT_TRUE(saved.has_value() && saved->has_value());
  const auto recording = pvr::match_engine::recording_path(pvr::filesystem::GameFolder(game), (*saved)->file_name);
  ASSERT_TRUE(recording.has_value());

  const auto frames = dir.path() / "frames";
  const auto run = pvr::test::run_tool(pvr::test::built_path("PVR_REPLAY_PROGRAM"),
                                       "'" + recording->string() + "' --game-dir '" + game.string() + "' --frames '" +
                                           frames.string() + "' --every 100");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.output.find("doesn't draw"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("isn't all drawn"), std::string::npos) << run.output;

  // What the frames are drawn with, from the same recording's art.
  auto shown = pvr::game::Match::from_recording(*recording, game, *schemes, pvr::controls::default_bindings(), {});
  ASSERT_TRUE(shown.has_value()) << shown.error();
  shown->draw_by(1);
  ASSERT_TRUE(shown->show(640, 480, {}).has_value());
  const pvr::game::MatchResources& resources = *shown->playing().resources;
  const std::set<std::uint8_t> sky(resources.sky_column().begin(), resources.sky_column().end());
  ASSERT_GE(sky.size(), 2u) << "the stand-in theme has a sky gradient";
  const auto debris_sprite = resources.art().sprites->static_sprite(622);
  ASSERT_NE(debris_sprite, nullptr) << "the stand-in theme has falling debris";
  std::set<std::uint8_t> debris;
  for (const auto& frame : debris_sprite->frames) {
    for (const std::uint8_t p : frame.bytes) {
      if (p != 0 && !sky.contains(p)) debris.insert(p);
    }
  }
  ASSERT_FALSE(debris.empty());
  const auto white = static_cast<std::uint8_t>(resources.art().colours[9]);

  std::size_t checked = 0;
  std::size_t debris_pixels = 0;
  for (const auto& entry : std::filesystem::directory_iterator(frames)) {
    SCOPED_TRACE(entry.path().filename().string());
    const auto picture = read_frame(entry.path());
    ASSERT_TRUE(picture.has_value());
    ASSERT_EQ(picture->width, 640u);
    // Above the land the sky: its rows in the gradient's colours, never 0.
    std::size_t sky_pixels = 0;
    std::set<std::uint8_t> sky_seen;
    for (std::uint32_t y = 0; y < 40; ++y) {
      for (std::uint32_t x = 0; x < picture->width; ++x) {
        EXPECT_NE(picture->at(x, y), 0) << x << ", " << y;
        if (sky.contains(picture->at(x, y))) ++sky_pixels;
      }
    }
    for (const std::uint8_t p : picture->pixels) {
      if (sky.contains(p)) sky_seen.insert(p);
      if (debris.contains(p)) ++debris_pixels;
    }
    EXPECT_GT(sky_pixels, 40u * picture->width / 2);
    EXPECT_GE(sky_seen.size(), 2u) << "a gradient, not one colour";
    // The wind bar's frame near the bottom: a white line most of its width.
    std::uint32_t bar = 0;
    for (std::uint32_t y = picture->height - 40; y < picture->height; ++y) bar = std::max(bar, longest_run(*picture, y, white));
    EXPECT_GE(bar, 150u) << "the wind bar's frame";
    ++checked;
  }
  EXPECT_GE(checked, 5u);
  EXPECT_GT(debris_pixels, 0u) << "no debris fell";
}

}  // namespace
