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
  EXPECT_EQ(error_of(dir.write("good.WAgame", pvr::test::write_wagame_file(20, map, header, {}))),
            "this version can't play recordings yet");
}

}  // namespace
}  // namespace pvr::game
