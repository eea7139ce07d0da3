/// @file sound_wiring_test.cpp The engine's callbacks told to a match's
/// sound, and a sound that doesn't load.
#include "game/sound_wiring/sound_wiring.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/log_capture.h"
#include "support/match_request_fixture.h"
#include "support/standin_folder.h"
#include "support/temp_dir.h"

namespace pvr::game {
namespace {

using Calls = std::vector<std::string>;

/// Notes each call in a shared list.
struct NotedSound {
  // Points to the list the test owns and must be set before any of the three methods is called.
  // LoadMatchSound makes a NotedSound without it, which works because that test calls none of
  // them.
  Calls* calls = nullptr;
  void take_step(const sim::MatchState&) { calls->push_back("sound step"); }
  void stop_sounds() { calls->push_back("sound stop"); }
  void update_loops(const sim::MatchState&) { calls->push_back("sound loops"); }
};

TEST(TellSound, PreviousCallbackFirstAndThePointerReadAtEachCall) {
  Calls calls;
  match_engine::EngineOptions options;
  options.taken_step = [&](const sim::MatchState&, const match_engine::TakenStep&) { calls.push_back("world"); };
  options.replayed = [&](const sim::MatchState&) { calls.push_back("shown"); };
  // trace and record have nothing to do with sound. They are set here so that the end of the test
  // can show that tell_sound leaves them as they were.
  options.trace = [](std::string_view) {};
  options.record = true;
  NotedSound noted{&calls};
  NotedSound* sound = nullptr;
  // Wraps the callbacks set above and holds on to the pointer variable, not its present value of
  // null. A sound assigned later is therefore heard, and the variable has to outlive the calls
  // made through options.
  tell_sound(options, sound);

  const auto owned = std::make_unique<sim::MatchState>();
  const sim::MatchState& state = *owned;
  options.taken_step(state, {});
  // restored had no callback of its own, and calling an empty std::function throws, so tell_sound
  // has to fill it and pass over the missing former one.
  options.restored(state);  // empty before: only the sound, and none yet
  EXPECT_EQ(calls, (Calls{"world"}));

  sound = &noted;
  options.taken_step(state, {});
  options.restored(state);
  options.replayed(state);
  // The second taken_step adds "world" and "sound step", restored adds "sound stop", and replayed
  // adds "shown" and "sound loops": the former callback comes first each time.
  EXPECT_EQ(calls, (Calls{"world", "world", "sound step", "sound stop", "shown", "sound loops"}));

  sound = nullptr;  // dropped at the round's end
  options.taken_step(state, {});
  // Had the sound still been told, "sound step" would be last in the list.
  EXPECT_EQ(calls.back(), "world");
  EXPECT_TRUE(options.trace);
  EXPECT_TRUE(options.record);
  EXPECT_FALSE(options.step_ahead);
}

TEST(LoadMatchSound, FailureWarnsOnceAndGivesNoSound) {
  test::TempDir dir;
  const filesystem::GameFolder folder(dir.path());
  const sim::setup::MatchRequest request = test::offline_record(2, 2);
  std::vector<assets::SpeechBankPlace> seen;
  int steps = 0;
  const auto failing = [&](const audio::FileReader& reader, std::span<const assets::SpeechBankPlace> teams,
                           const assets::SpeechBankPlace& fallback, std::int32_t rate,
                           std::span<const std::int32_t> playlist, const std::function<void()>& step)
      -> std::expected<std::shared_ptr<NotedSound>, std::string> {
    seen.assign(teams.begin(), teams.end());
    seen.push_back(fallback);
    EXPECT_EQ(rate, 44100);
    EXPECT_TRUE(playlist.empty());
    // The folder is empty, so the reader given to the loader finds no file.
    EXPECT_FALSE(reader("Data\\user\\speech\\English\\Hello.wav").has_value());
    // An empty step function may be handed in, as the later calls with {} do, and must not be
    // called.
    if (step) step();
    return std::unexpected(std::string("a speech bank doesn't read"));
  };
  test::LogCapture log;
  const auto sound = load_match_sound<NotedSound>(request, folder, [&] { ++steps; }, failing);
  EXPECT_EQ(sound, nullptr);
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(seen.size(), 3u);  // two teams and the default place
  // Compares the whole log, so a second warning would fail the test too.
  EXPECT_EQ(log.text(), "warning|the match plays without sound: a speech bank doesn't read\n");

  const auto loading = [](auto&&...) -> std::expected<std::shared_ptr<NotedSound>, std::string> {
    return std::make_shared<NotedSound>();
  };
  test::LogCapture quiet;
  EXPECT_NE(load_match_sound<NotedSound>(request, folder, {}, loading), nullptr);
  EXPECT_EQ(quiet.text(), "");
}

TEST(LoadMatchSound, TheMatchsSoundFromTheStandinFolder) {
  test::TempDir dir;
  test::write_standin_folder(dir.path());
  int steps = 0;
  test::LogCapture log;
  // Without a loader argument the real one is used, and it calls the step function while it loads.
  const auto sound = load_match_sound(test::offline_record(2, 2), filesystem::GameFolder(dir.path()), [&] { ++steps; });
  EXPECT_NE(sound, nullptr) << log.text();
  EXPECT_GT(steps, 0);
  EXPECT_EQ(log.text().find("without sound"), std::string::npos);

  // A bank the loader refuses (a name too long for the game): the match
  // goes on without sound.
  const std::string long_name(70, 'b');
  // The folder is made under the long name, so the refusal comes from the name's length and not
  // from a missing folder.
  dir.make_folder("user/speech/" + long_name);
  auto request = test::offline_record(2, 2);
  const utils::ByteView name = utils::bytes_of(long_name);
  request.teams[1].speech_bank.assign(name.begin(), name.end());
  test::LogCapture warned;
  EXPECT_EQ(load_match_sound(request, filesystem::GameFolder(dir.path()), {}), nullptr);
  // One refused bank of one team costs the whole match its sound, yet gives a single warning.
  EXPECT_EQ(warned.lines().size(), 1u);
  EXPECT_TRUE(warned.text().starts_with("warning|the match plays without sound: ")) << warned.text();
}

}  // namespace
}  // namespace pvr::game
