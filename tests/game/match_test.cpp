/// @file match_test.cpp A match made from a recording: why a recording
/// doesn't play, the playing state of a recording match, its load steps,
/// and a round recorded by our own simulation played to its end.
#include "game/match.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "assets/schemes/builtin_schemes.h"
#include "match_engine/engine/core_simulation.h"
#include "sim/core/message_kinds.h"
#include "sim/core/state_image.h"
#include "support/log_capture.h"
#include "support/recorded_round.h"
#include "support/standin_folder.h"
#include "support/standin_game.h"
#include "support/temp_dir.h"
#include "support/wagame_fixture.h"

namespace pvr::game {
namespace {

/// The stand-in folder, written once.
const test::StandinGame& standin_game() {
  // Built at the first call and kept until the program ends, so the references that standin() and
  // standin_schemes() return stay valid for every test. The tests read the folder and don't write
  // to it.
  static const test::StandinGame game;
  return game;
}

const std::filesystem::path& standin() { return standin_game().path(); }
const assets::BuiltinSchemes& standin_schemes() { return standin_game().schemes(); }

// A map block of two little-endian numbers: the kind, -1, and the seed, 7. MatchTexts shows the
// same kind described as a map seeded with a number. No map file is needed, which keeps the
// recordings small.
const auto kSeedOnly = utils::make_bytes({0xFF, 0xFF, 0xFF, 0xFF, 7, 0, 0, 0});

std::expected<Match, std::string> replay(const std::filesystem::path& path, const MatchLoadSteps& steps = {},
                                         const controls::ActionBindings& bindings = controls::default_bindings()) {
  return Match::from_recording(path, standin(), standin_schemes(), bindings, steps);
}

TEST(MatchFromRecording, SaysWhyARecordingDoesntPlay) {
  test::TempDir dir;
  // A recording that plays gives the text "(a match)", so an unexpected success shows up as a
  // plain mismatch instead of asking a match for an error.
  auto error_of = [&](const std::filesystem::path& path) {
    auto match = replay(path);
    return match ? std::string("(a match)") : match.error();
  };
  EXPECT_EQ(error_of(dir.path() / "missing.WAgame"), "the file doesn't open");
  // A file that doesn't start with "WA" is the outside game's error -2.
  EXPECT_EQ(error_of(dir.write_text("text.WAgame", "not a recording")), "not a .WAgame file (WA's error -2)");

  const auto map = utils::make_bytes({1, 0, 0, 0});
  const auto bad_header = utils::make_bytes({0xFF});
  // The search is tied to position 0, so this compares the start of the text and leaves the
  // error's number open.
  EXPECT_EQ(error_of(dir.write("cut.WAgame", test::write_wagame_file(20, map, bad_header, {})))
                .rfind("its header doesn't read (WA's error ", 0),
            0u);

  const auto header = test::two_team_header();
  // Builds a recording from its three parts. Each case below spoils one of them and keeps the
  // others good, so the error can be traced to that part.
  auto play = [&](std::string_view name, utils::ByteView map_block, const test::FixtureHeader& h,
                  utils::ByteView body) {
    return error_of(dir.write(name, test::recording_file(h, map_block, body)));
  };
  // A drawn map file of 4 bytes doesn't read.
  EXPECT_EQ(play("map.WAgame", map, header, {}), "its map can't be played: WA.exe refuses the replay's theme file");
  // The first four bytes are the kind in little-endian order, 0xFFFFFFFD, which is -3.
  EXPECT_EQ(play("mission.WAgame", utils::make_bytes({0xFD, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 1, 0, 0, 0}), header, {}),
            "its map can't be played: a mission's or training's map (map library slots 4, 5)");

  test::FixtureHeader old = header;
  old.logic_version = 32;
  EXPECT_EQ(play("old.WAgame", kSeedOnly, old, {}), "it's from an older WA (logic version 32), which isn't supported");
  // Version 33 is the first that isn't called too old. The check looks for the absence of that
  // message alone and doesn't say whether this recording plays.
  old.logic_version = 33;
  EXPECT_EQ(play("33.WAgame", kSeedOnly, old, {}).find("older WA"), std::string::npos);
  test::FixtureHeader computer = header;
  // One of the two teams is replaced; a single computer team is enough to refuse the whole match.
  computer.teams[0] = test::FixtureTeam{1, -20, 0, "Bots", 3};
  EXPECT_EQ(play("bots.WAgame", kSeedOnly, computer, {}), "its match can't be played: a computer team");

  // The fourth message is a kind the recording's context doesn't allow.
  EXPECT_EQ(play("body.WAgame", kSeedOnly, header, utils::make_bytes({2, 2, 2, 0xFF, 2})),
            "its commands don't decode from byte 3");
  // The control case: the same header and map block with a body that decodes give a match, so the
  // refusals above come from the parts that were changed.
  EXPECT_EQ(play("good.WAgame", kSeedOnly, header, utils::make_bytes({2, 2})), "(a match)");

  // A folder without the game's files doesn't set the match up.
  const auto path = dir.write("elsewhere.WAgame", test::recording_file(header, kSeedOnly, {}));
  // The recording itself is good. The folder holds recordings but no game files, so setting up
  // fails after the recording has been read.
  const auto elsewhere = Match::from_recording(path, dir.path(), standin_schemes(), controls::default_bindings(), {});
  ASSERT_FALSE(elsewhere.has_value());
  EXPECT_EQ(elsewhere.error().rfind("its match doesn't set up: ", 0), 0u) << elsewhere.error();
}

TEST(MatchFromRecording, RecordingMatchPlaysHeardWithItsCheck) {
  test::TempDir dir;
  controls::ActionBindings bindings = controls::default_bindings();
  // Makes sure that opening the chat has at least one binding, by adding an empty one if the
  // defaults have none and the first one again otherwise. Without this the check that the replay's
  // table has lost it could pass for want of anything to remove.
  bindings.add_binding(controls::Action::open_chat, bindings.bindings(controls::Action::open_chat).empty()
                                                        ? controls::Binding{}
                                                        : bindings.bindings(controls::Action::open_chat)[0]);
  auto match = replay(dir.write("idle.WAgame", test::recording_file(test::two_team_header(), kSeedOnly, {})), {},
                      bindings);
  ASSERT_TRUE(match.has_value()) << match.error();
  Match::Playing& p = match->playing();
  EXPECT_FALSE(match->screen_fade());
  EXPECT_NE(p.engine.heard_queue(), nullptr);
  EXPECT_TRUE(p.check.has_value());
  EXPECT_FALSE(p.engine.options().record);
  EXPECT_TRUE(static_cast<bool>(p.engine.options().step_ahead));
  EXPECT_TRUE(p.replay_input->key_table().bindings(controls::Action::open_chat).empty()) << "a recording can't open the chat";
  // The match's own bindings keep the chat key; it is removed just from the table that the
  // replay's input uses.
  EXPECT_FALSE(p.bindings.bindings(controls::Action::open_chat).empty());
  ASSERT_NE(p.start_state, nullptr);
  // The stored checksum has to be that of the kept start state, because a recording's start
  // checksum is compared with it.
  EXPECT_EQ(p.start_checksum, sim::state_checksum(*p.start_state));
  // The engine holds the same 32 bits as a signed number, hence the cast.
  EXPECT_EQ(p.engine.start_checksum(), static_cast<std::int32_t>(p.start_checksum));
  EXPECT_EQ(match->load_step_count(), 923);

  // The match's time in 64ths of a second, rounded down.
  const auto& clock = p.engine.options().clock;
  for (const auto& [ms, time] : {std::pair<std::uint64_t, std::uint64_t>{0, 0}, {1000, 64}, {1015, 64}, {1016, 65}}) {
    // The clock reads this field at the moment it is called, so setting it is enough to move the
    // time. 1015 ms give 1015 * 64 / 1000 = 64.96, rounded down to 64, and 1016 ms give 65.02,
    // which is 65.
    p.last_step_ms = ms;
    EXPECT_EQ(clock(), time) << ms;
  }

  // Loading the recording has already loaded the sound, so this first call from the test is
  // refused as a second one.
  EXPECT_EQ(match->load_sound({}).error(), "a match's sound is loaded once, before its art");
  // The art is different: Match::from_recording() leaves it to the caller, so the first call works
  // and the one at the end of the test is refused.
  EXPECT_TRUE(match->load_art(640, {}).has_value());
  // Missing parts are never errors: no world, and a sound or none, and the
  // match still steps.
  p.sound.reset();
  // This is a plain pointer to the sound that the line above lets go of, so the two have to be
  // cleared together.
  p.heard.sound = nullptr;
  match->play_recording_frame();
  EXPECT_GT(p.steps, 0u);
  EXPECT_EQ(match->load_art(640, {}).error(), "a match's art is loaded once, before it is shown");
}

TEST(MatchFromRecording, CountIsToldBeforeAnyStepAndTheSoundLast) {
  test::TempDir dir;
  std::vector<std::string> told;
  const MatchLoadSteps steps{
      .count = [&](std::int32_t n) { told.push_back("count " + std::to_string(n)); },
      .sound = [&](const std::shared_ptr<sound::MatchSound>& s) { told.push_back(s ? "sound" : "no sound"); },
      .step = [&] {
        // A run of steps is stored as one entry, whatever its length. A count or a sound in the
        // middle of the steps would split the run and leave two "step" entries in the list.
        if (told.empty() || told.back() != "step") told.push_back("step");
      },
  };
  auto match = replay(dir.write("idle.WAgame", test::recording_file(test::two_team_header(), kSeedOnly, {})), steps);
  ASSERT_TRUE(match.has_value()) << match.error();
  // The count comes first, so a progress display knows its total before the first step, and no
  // step follows the sound.
  EXPECT_EQ(told, (std::vector<std::string>{"count 923", "step", "sound"}));
  EXPECT_NE(match->playing().sound, nullptr);
  // The pointer used for playing sounds refers to the very object the match owns, not to a second
  // one.
  EXPECT_EQ(match->playing().heard.sound, match->playing().sound.get());
}

TEST(MatchFromRecording, OwnRecordingPlaysToItsEndWithoutParting) {
  // The recorded round may or may not have reached its end within the length asked for; both
  // outcomes are handled below.
  const auto recorded = test::record_round(standin(), test::two_team_header(), kSeedOnly, 400);
  ASSERT_TRUE(recorded.has_value()) << recorded.error();
  test::TempDir dir;
  test::LogCapture log;
  auto match = replay(dir.write("own.WAgame", recorded->file));
  ASSERT_TRUE(match.has_value()) << match.error();
  std::uint64_t frames = 0;
  // The limit turns a match that never ends into a failure of the assertion after the loop instead
  // of a hang. For 400 recorded steps it allows 10800 frames.
  while (!match->end().ended && frames < 2 * recorded->steps + 10000) {
    match->play_recording_frame();
    ++frames;
  }
  const Match::Playing& p = match->playing();
  ASSERT_TRUE(match->end().ended);
  EXPECT_FALSE(p.check->parted()) << p.check->describe_parting();
  EXPECT_EQ(log.text().find("parts from its recording"), std::string::npos);
  if (recorded->ended) {
    EXPECT_EQ(match->end(), (MatchEnd{0, true}));
    // When the recording holds the whole round, the replay has to end on the very step where the
    // recorded one did.
    EXPECT_EQ(p.steps, recorded->steps);
    EXPECT_TRUE(log.has("info|the round ended at step " + std::to_string(p.steps))) << log.text();
  } else {
    // Past the recording's last step the round goes on without input until
    // it ends by its own rules.
    EXPECT_EQ(match->end(), (MatchEnd{0, true}));
    EXPECT_GT(p.steps, recorded->steps);
    EXPECT_TRUE(log.has("info|the round ended at step " + std::to_string(p.steps))) << log.text();
  }
}

TEST(MatchFromRecording, OwnRecordingOpensWithItsStartChecksumThenItsReport) {
  const auto report = utils::make_bytes({'h', 'e', 'l', 'l', 'o'});
  const auto recorded = test::record_round(standin(), test::two_team_header(), kSeedOnly, 60, {}, report);
  ASSERT_TRUE(recorded.has_value()) << recorded.error();
  test::TempDir dir;
  auto match = replay(dir.write("reported.WAgame", recorded->file));
  ASSERT_TRUE(match.has_value()) << match.error();
  const Match::Playing& p = match->playing();
  // The start checksum, the report and at least one message of the round itself. The views below
  // read the first two by position.
  ASSERT_GE(p.recording.size(), 3u);
  EXPECT_EQ(p.recording.view(0).kind, sim::kinds::kStartChecksum);
  EXPECT_EQ(p.recording.view(0).word(0), p.start_checksum);
  EXPECT_EQ(p.recording.view(1).kind, sim::kinds::kReport);
  // The report's second word is its length in bytes, 5 for "hello".
  EXPECT_EQ(p.recording.view(1).word(1), report.size());
  // Counts over the whole recording, since a second start checksum further on would escape the
  // checks by position.
  std::size_t starts = 0;
  for (const auto message : p.recording) starts += message.kind == sim::kinds::kStartChecksum ? 1 : 0;
  EXPECT_EQ(starts, 1u);
  while (!match->end().ended) match->play_recording_frame();
  // The match has to be played first: the agreement is asked for after the recording has run
  // through the check.
  EXPECT_TRUE(p.check->start_agreed());
  EXPECT_FALSE(p.check->parted()) << p.check->describe_parting();
}

/// The core's answers with a round that is over from a given frame on, and
/// the settings facts of a recording of file version 20, whose start
/// checksum is checked.
class RoundOfFrames final : public match_engine::CoreSimulation {
 public:
  explicit RoundOfFrames(std::uint32_t last) : last_(last) {}
  match_engine::RoundStatus round_status(const sim::MatchState& state) override {
    // The comparison includes the given frame and stays true after it, so a round that is over
    // can't start again. With 100, frames 0 to 99 are played as usual.
    return {.round_over = state.frame_block.frame >= last_, .match_over = false, .pending = false};
  }
  match_engine::SettingsFacts settings_facts(const sim::MatchState&) override {
    match_engine::SettingsFacts facts;
    facts.file_version = 20;
    facts.player_count = 1;
    return facts;
  }
  // Does nothing, so placements leave the state as it is.
  void probe_placement(sim::MatchState&, const match_engine::Placement&) override {}

 private:
  std::uint32_t last_;
};

/// A match over the idle round's start, playing the body on the simulation.
Match match_of(utils::ByteView body, std::unique_ptr<match_engine::Simulation> simulation) {
  test::TempDir dir;
  const auto header = test::two_team_header();
  // This match is never played. It is loaded to supply a start state, settings, checksum and land
  // that belong together.
  auto idle = replay(dir.write("idle.WAgame", test::recording_file(header, kSeedOnly, {})));
  EXPECT_TRUE(idle.has_value());
  const Match::Playing& p = idle->playing();
  // The header is written out and read back because the decoder needs a context made from a header
  // that was read: which message kinds are allowed depends on it.
  const auto read = protocol::wagame::read_recording_header(test::write_header_block(header), header.file_version);
  auto messages = protocol::wagame::decode_recorded_messages(
      body, protocol::wagame::recording_context(header.file_version, *read));
  EXPECT_TRUE(messages.has_value());
  // The messages and the simulation are the caller's, and the rest comes from the idle match.
  // Building the match directly goes round the loading steps, so a test can pair a body with a
  // simulation that ends the round when it likes.
  return Match(std::make_unique<Match::Playing>(std::move(*messages), *p.start_state, p.settings, p.start_checksum,
                                                false, standin(), p.land, nullptr, controls::default_bindings(),
                                                std::move(simulation)));
}

// The body opens with kind 9 and the checksum's four bytes, lowest first: 0x12345678 becomes 78 56
// 34 12. One byte of kind 2 follows for each tick, so 50 ticks make a body of 55 bytes.
utils::Bytes start_checksum_then_ticks(std::uint32_t checksum, int ticks) {
  utils::Bytes body = utils::make_bytes({9});
  for (int b = 0; b < 4; ++b) body.push_back(static_cast<std::byte>((checksum >> (8 * b)) & 0xFF));
  for (int i = 0; i < ticks; ++i) body.push_back(std::byte{2});
  return body;
}

TEST(MatchFromRecording, PartingIsWarnedOnceAndTheRoundEndsByItsFade) {
  test::LogCapture log;
  // The round is over from frame 100, well inside the 400 ticks, so it is the round that ends the
  // match and not the end of the recording.
  Match match = match_of(start_checksum_then_ticks(0x12345678, 400), std::make_unique<RoundOfFrames>(100));
  const std::uint32_t start = match.playing().start_checksum;
  // Guards the premise: if the real checksum happened to be this number, nothing would part.
  ASSERT_NE(start, 0x12345678u);
  while (!match.end().ended) match.play_recording_frame();
  EXPECT_TRUE(match.playing().check->parted());
  std::size_t warnings = 0;
  for (const auto& line : log.lines()) {
    // The parting is noticed at step 1 because the start checksum is the first thing in the body.
    if (line.rfind("warning|the match parts from its recording at step 1: ", 0) == 0) ++warnings;
  }
  // The match stays parted for all the steps that follow, yet the log has a single line about it.
  EXPECT_EQ(warnings, 1u) << log.text();
  EXPECT_EQ(match.end(), (MatchEnd{0, true}));
  EXPECT_GT(match.playing().steps, 100u) << "the fade runs after the round is over";
  EXPECT_TRUE(log.has(fmt::format("info|the round ended at step {}", match.playing().steps))) << log.text();
}

TEST(MatchFromRecording, AgreeingStartAndARecordingThatRunsOut) {
  test::LogCapture log;
  // The start checksum is the one the match was built with; the round goes
  // on past the recording's 50 ticks until the engine has nothing to play.
  test::TempDir dir;
  auto idle = replay(dir.write("idle.WAgame", test::recording_file(test::two_team_header(), kSeedOnly, {})));
  ASSERT_TRUE(idle.has_value());
  // The body needs the right checksum before the match exists, so it is taken from a second match
  // of the same header and map block. A million frames lie far beyond the 50 ticks, which keeps
  // the round from ending by itself.
  Match match = match_of(start_checksum_then_ticks(idle->playing().start_checksum, 50),
                         std::make_unique<RoundOfFrames>(1'000'000));
  while (!match.end().ended) match.play_recording_frame();
  const Match::Playing& p = match.playing();
  EXPECT_TRUE(p.check->start_agreed());
  EXPECT_FALSE(p.check->parted());
  // The first number is 1 here and 0 in the tests where the round reached its end: the match
  // stopped because there was nothing left to play.
  EXPECT_EQ(match.end(), (MatchEnd{1, true}));
  ASSERT_TRUE(p.ran_out_at.has_value());
  EXPECT_TRUE(log.has(fmt::format("info|the recording ran out at step {}", *p.ran_out_at))) << log.text();
  EXPECT_TRUE(log.has(fmt::format("info|the match stopped at step {}, {} steps past the recording, before the round "
                                  "ended",
                                  p.steps, p.steps - *p.ran_out_at)))
      << log.text();
}

TEST(MatchLoading, LoadsARecordingInTheBackground) {
  test::TempDir dir;
  const auto path = dir.write("idle.WAgame", test::recording_file(test::two_team_header(), kSeedOnly, {}));
  // The path is captured by value, so the loading function doesn't depend on a variable of this
  // test while it runs in the background.
  MatchLoading loading(
      [path](const MatchLoadSteps& steps) {
        return Match::from_recording(path, standin(), standin_schemes(), controls::default_bindings(), steps);
      },
      640, 500);
  // Time is the test's own number and grows by 20 with each call, so revealing the steps doesn't
  // wait for a real clock.
  std::uint64_t now = 0;
  while (!loading.finished()) loading.reveal_steps(false, now += 20);
  EXPECT_TRUE(loading.count_known());
  ASSERT_NE(loading.sound(), nullptr);
  auto match = loading.take_match();
  ASSERT_TRUE(match.has_value()) << match.error();
  // The loader gives out the sound before the match is taken, and both have to be the same object.
  EXPECT_EQ(match->playing().sound, loading.sound());
  EXPECT_NE(match->playing().resources, nullptr) << "the loader loads the art after the match";
  EXPECT_EQ(match->load_step_count(), 923);
}

TEST(MatchTexts, TeamsAndMaps) {
  protocol::wagame::RecordingHeader header;
  auto team = [](std::string_view name) {
    protocol::wagame::TeamSlot slot;
    slot.team_name = utils::Bytes(utils::bytes_of(name).begin(), utils::bytes_of(name).end());
    return slot;
  };
  header.teams[0] = team("Red");
  header.teams[1] = team("");
  // Slot 2 stays unset and is passed over, while the team in slot 1 exists with an empty name and
  // keeps its place between the commas.
  header.teams[3] = team("Blue");
  EXPECT_EQ(header_teams_text(header), "Red, , Blue");
  // An empty name at the front leaves no comma before the next one, unlike the empty name in the
  // middle above. The control byte 0x01 in the second name is shown as a question mark.
  header.teams[0] = team("");
  header.teams[1] = team("B\x01ue");
  header.teams[3].reset();
  EXPECT_EQ(header_teams_text(header), "B?ue");
  EXPECT_EQ(recording_map_text({.kind = 3, .seed = 0, .number = 0, .name = {}}), "a theme file's map");
  // The name ends at its zero byte, so the "x" is dropped, and the tab before it is shown as a
  // question mark.
  EXPECT_EQ(recording_map_text({.kind = -2, .seed = 0, .number = 0, .name = utils::make_bytes({'T', 9, 0, 'x'})}),
            "the map T?");
  EXPECT_EQ(recording_map_text({.kind = -1, .seed = 77, .number = 0, .name = {}}), "a map seeded with 77");
}

}  // namespace
}  // namespace pvr::game
