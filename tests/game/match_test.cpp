#include "game/match.h"

#include <gtest/gtest.h>

#include "assets/schemes/builtin_schemes.h"
#include "support/temp_dir.h"
#include "support/wagame_fixture.h"

namespace pvr::game {
namespace {

TEST(MatchFromRecording, SaysHowFarTheRecordingRead) {
  pvr::test::TempDir dir;
  const pvr::assets::BuiltinSchemes schemes{};
  const auto bindings = pvr::controls::default_bindings();
  auto error_of = [&](const std::filesystem::path& path) {
    auto match = Match::from_recording(path, dir.path(), schemes, bindings, {});
    return match ? std::string("(a match)") : match.error();
  };
  EXPECT_EQ(error_of(dir.path() / "missing.WAgame"), "the file doesn't open");
  // A file that doesn't start with "WA" is the outside game's error -2.
  EXPECT_EQ(error_of(dir.write_text("text.WAgame", "not a recording")), "not a .WAgame file (WA's error -2)");

  const auto map = pvr::utils::make_bytes({1, 0, 0, 0});
  const auto bad_header = pvr::utils::make_bytes({0xFF});
  EXPECT_EQ(error_of(dir.write("cut.WAgame", pvr::test::write_wagame_file(20, map, bad_header, {})))
                .rfind("its header doesn't read (WA's error ", 0),
            0u);

  const auto header = pvr::test::write_header_block(pvr::test::FixtureHeader{});
  const auto seed_only = pvr::utils::make_bytes({0xFF, 0xFF, 0xFF, 0xFF, 7, 0, 0, 0});
  auto play = [&](std::string_view name, pvr::utils::ByteView map_block, pvr::utils::ByteView header_block,
                  pvr::utils::ByteView body) {
    return error_of(dir.write(name, pvr::test::write_wagame_file(20, map_block, header_block, body)));
  };
  // A drawn map file of 4 bytes doesn't read.
  EXPECT_EQ(play("map.WAgame", map, header, {}), "its map can't be played: WA.exe refuses the replay's theme file");
  EXPECT_EQ(play("mission.WAgame", pvr::utils::make_bytes({0xFD, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 1, 0, 0, 0}), header, {}),
            "its map can't be played: a mission's or training's map (map library slots 4, 5)");

  pvr::test::FixtureHeader old;
  old.logic_version = 32;
  EXPECT_EQ(play("old.WAgame", seed_only, pvr::test::write_header_block(old), {}),
            "it's from an older WA (logic version 32), which isn't supported");
  pvr::test::FixtureHeader computer;
  computer.teams[0] = pvr::test::FixtureTeam{1, -20, 0, "Bots", 3};
  EXPECT_EQ(play("bots.WAgame", seed_only, pvr::test::write_header_block(computer), {}),
            "its match can't be played: a computer team");

  // The fourth message is a kind the recording's context doesn't allow.
  EXPECT_EQ(play("body.WAgame", seed_only, header, pvr::utils::make_bytes({2, 2, 2, 0xFF, 2})),
            "its commands don't decode from byte 3");
  EXPECT_EQ(play("good.WAgame", seed_only, header, pvr::utils::make_bytes({2, 2})),
            "this version can't play recordings yet");
}

}  // namespace
}  // namespace pvr::game
