/// @file live_match_keys_test.cpp A turn of an offline match on the stand-in
/// folder played by SDL's own key events, pushed into its queue and taken
/// through the platform layer into the match's key state; the round's
/// recording is saved and its messages replay without parting. Needs a
/// display (Xvfb under the test script); without one it fails, never skips.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "assets/schemes/builtin_schemes.h"
#include "filesystem/game_folder.h"
#include "game/match.h"
#include "match_engine/recordings/round_recording.h"
#include "sim/core/message_kinds.h"
#include "support/offline_round.h"
#include "support/sdl_event_window.h"
#include "support/standin_folder.h"
#include "support/temp_dir.h"

// Mesa, X11 and D-Bus keep allocations until the process ends and unload
// themselves before the leak check, which then can't tell whose they are.
extern "C" int __lsan_is_turned_off() { return 1; }

namespace pvr::game {
namespace {

namespace kinds = sim::kinds;

class LiveMatchKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(window_.open(keys_));
    test::write_standin_folder(folder_.path());
    const auto schemes = filesystem::read_builtin_schemes(filesystem::GameFolder(folder_.path()));
    ASSERT_TRUE(schemes.has_value());
    schemes_ = *schemes;
  }
  void TearDown() override { window_.close(); }

  void key(SDL_Scancode scancode, SDL_Keycode key_code, bool down) { window_.push_key(scancode, key_code, down); }
  /// One 20 ms turn of the match with the events pushed so far.
  void turn(Match& match) {
    window_.take_events(keys_);
    match.step(now_ += 20, keys_);
  }
  /// Turns until the condition holds or the match ends, at most `limit`;
  /// whether it held.
  template <typename Condition>
  bool turns_until(Match& match, std::uint64_t limit, Condition condition) {
    for (std::uint64_t i = 0; i < limit && !match.end().ended; ++i) {
      if (condition()) return true;
      turn(match);
    }
    return condition();
  }

  test::SdlEventWindow window_;
  test::TempDir folder_;
  assets::BuiltinSchemes schemes_;
  controls::KeyState keys_;
  std::uint64_t now_ = 1000;
};

std::size_t count_kind(std::span<const sim::InputMessage> messages, std::int32_t kind) {
  return static_cast<std::size_t>(
      std::count_if(messages.begin(), messages.end(), [&](const sim::InputMessage& m) { return m.kind == kind; }));
}

TEST_F(LiveMatchKeys, ATurnWalkedByKeyEventsIsRecordedAndReplaysWithoutParting) {
  auto match = Match::offline(test::offline_choices(schemes_, 5, "Walkers", "Waiters"), nullptr, 0, folder_.path(),
                              schemes_, controls::default_bindings(), {});
  ASSERT_TRUE(match.has_value()) << match.error();
  const Match::Playing& p = match->playing();
  match->step(now_, keys_);  // the first turn starts the ticker
  const auto current_team = [&] {
    const sim::MatchState& state = p.engine.state();
    return state.objects.manager_at(state.objects.root_id()).current_team;
  };
  ASSERT_TRUE(turns_until(*match, 3000, [&] { return current_team() != 0; })) << "no team's turn began";

  // Right held until the worm walks for a while, then left.
  const auto recorded_of = [&](std::int32_t kind) { return count_kind(p.engine.recorded(), kind); };
  key(SDL_SCANCODE_RIGHT, SDLK_RIGHT, true);
  ASSERT_TRUE(turns_until(*match, 500, [&] { return recorded_of(kinds::kKeyRight) >= 40; }));
  key(SDL_SCANCODE_RIGHT, SDLK_RIGHT, false);
  key(SDL_SCANCODE_LEFT, SDLK_LEFT, true);
  ASSERT_TRUE(turns_until(*match, 500, [&] { return recorded_of(kinds::kKeyLeft) >= 40; }));
  key(SDL_SCANCODE_LEFT, SDLK_LEFT, false);
  const std::size_t rights = recorded_of(kinds::kKeyRight);
  const std::uint64_t walked_at = p.steps;
  ASSERT_TRUE(turns_until(*match, 200, [&] { return p.steps >= walked_at + 100; }));
  EXPECT_EQ(recorded_of(kinds::kKeyRight), rights) << "the released key sends nothing more";
  EXPECT_NE(match->end().how, 2) << "the round met what the simulation doesn't model";
  const std::uint64_t live_steps = p.steps;

  const auto saved = match->save_recording();
  ASSERT_TRUE(saved.has_value()) << saved.error();
  ASSERT_TRUE(saved->has_value());
  const auto path = match_engine::recording_path(filesystem::GameFolder(folder_.path()), (*saved)->file_name);
  ASSERT_TRUE(path.has_value());

  auto replay = Match::from_recording(*path, folder_.path(), schemes_, controls::default_bindings(), {});
  ASSERT_TRUE(replay.has_value()) << replay.error();
  const Match::Playing& heard = replay->playing();
  std::size_t heard_rights = 0;
  std::uint64_t sync_points = 0;
  for (const auto message : heard.recording) {
    heard_rights += message.kind == kinds::kKeyRight ? 1 : 0;
    sync_points += message.kind == kinds::kSyncPoint ? 1 : 0;
  }
  EXPECT_EQ(heard_rights, rights);
  std::uint64_t frames = 0;
  while (!replay->end().ended && frames++ < 4 * live_steps + 1000) replay->play_recording_frame();
  EXPECT_TRUE(replay->end().ended);
  EXPECT_TRUE(heard.check->start_agreed());
  EXPECT_FALSE(heard.check->parted()) << heard.check->describe_parting();
  EXPECT_EQ(heard.check->agreed(), sync_points);
  EXPECT_GE(heard.steps, live_steps);
}

}  // namespace
}  // namespace pvr::game
