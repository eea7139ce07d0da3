/// @file round_count_test.cpp Counting a round: what a recording, an
/// unfinished round and a round counted once give, the next map seed of a
/// library map and of any other, and a counted round carrying its next one.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "controls/actions.h"
#include "filesystem/game_folder.h"
#include "game/maps/map_choice.h"
#include "game/maps/map_land.h"
#include "game/match.h"
#include "support/log_capture.h"
#include "support/offline_round.h"
#include "support/recorded_round.h"
#include "support/standin_folder.h"
#include "support/standin_game.h"
#include "support/temp_dir.h"

namespace pvr::game {
namespace {

/// Positions 5 and 700 of Tech's holes table are candidates; Mars's table
/// is too short to draw from.
const test::StandinGame& count_game() {
  static const test::StandinGame game([](const test::TempDir& dir) {
    utils::Bytes tech(1840, std::byte{0});
    tech[5] = std::byte{18};
    tech[700] = std::byte{40};
    dir.write("Data/ImgHoles/Tech.bin", tech);
    dir.write("Data/ImgHoles/Mars.bin", utils::Bytes(100, std::byte{40}));
  });
  return game;
}

const std::filesystem::path& count_folder() { return count_game().path(); }
const assets::BuiltinSchemes& count_schemes() { return count_game().schemes(); }

Match offline_round(const SetupChoices& choices) {
  auto match = Match::offline(choices, nullptr, 0, count_folder(), count_schemes(), controls::default_bindings(), {});
  EXPECT_TRUE(match.has_value()) << match.error();
  return std::move(*match);
}

SetupChoices library_choices(std::string_view name, std::int32_t number = 77) {
  SetupChoices choices = test::offline_choices(count_schemes(), 5);
  choices.map = LibraryChoice{std::string(name), number};
  return choices;
}

/// Plays the round to its end after drawing it from the in-match menu.
void draw_to_the_end(Match& match) {
  match_engine::Engine& engine = match.playing().engine;
  test::play_scripted(match, 5);
  ASSERT_TRUE(engine.open_menu());
  ASSERT_TRUE(engine.draw_round());
  test::play_scripted(match, 5000);
  ASSERT_TRUE(match.end().ended);
  ASSERT_EQ(match.end().how, 0);
}

TEST(RoundCount, ARecordingCountsNothing) {
  const test::TempDir dir;
  const auto path = dir.write("round.WAgame", test::recording_file(test::two_team_header(), test::seeded_map_block(5), {}));
  auto match = Match::from_recording(path, count_folder(), count_schemes(), controls::default_bindings(), {});
  ASSERT_TRUE(match.has_value()) << match.error();
  while (!match->end().ended) match->play_recording_frame();
  EXPECT_EQ(match->count_round(1), std::nullopt);
}

TEST(RoundCount, ARoundLeftBeforeItsEndGoesBackToSetupUncountedOnce) {
  const SetupChoices choices = test::offline_choices(count_schemes(), 5);
  Match twin = offline_round(choices);
  const auto object_seed = static_cast<std::int32_t>(twin.take_counting()->settings->setup_random);
  EXPECT_NE(object_seed, 5) << "the drawn land's seed, not the choice's";

  Match match = offline_round(choices);
  test::play_scripted(match, 20);
  test::LogCapture log;
  const auto counted = match.count_round(0x12345678);
  ASSERT_TRUE(counted.has_value());
  EXPECT_EQ(counted->outcome, RoundOutcome::back_to_setup);
  EXPECT_EQ(counted->next_map_seed, object_seed);
  EXPECT_EQ(counted->winner_colour, -1);
  EXPECT_FALSE(counted->next_round.has_value());
  EXPECT_EQ(log.text(), "");
  EXPECT_EQ(match.count_round(0x12345678), std::nullopt) << "a round is counted once";
}

// A library map's next number starts its land's search for worm places at
// the place of its table with the most (700 of Tech's two), whatever the
// random bits: r = 0x00030007 gives quotient 3 and low bits 7. A short table
// names no place: the first.
TEST(RoundCount, ALibraryMapDrawsItsNextNumberAtItsTablesPlace) {
  constexpr std::uint32_t r = 0x00030007;
  constexpr std::uint32_t at_700 = 700u * 0x58C50000u + 3u * 0x7F00000u + 0x25D60FE5u - 7u * 0x11FA73Bu;
  constexpr std::uint32_t at_0 = 3u * 0x7F00000u + 0x25D60FE5u - 7u * 0x11FA73Bu;
  Match tech = offline_round(library_choices("Tech"));
  EXPECT_EQ(tech.count_round(r)->next_map_seed, static_cast<std::int32_t>(at_700));
  Match mars = offline_round(library_choices("Mars"));
  EXPECT_EQ(mars.count_round(r)->next_map_seed, static_cast<std::int32_t>(at_0)) << "a short table names no place";
}

// Round after round a library map plays one land: whatever the random bits
// of a count, the next round's number builds the worm places of the last,
// and the figure Match setup shows for it is the land that round plays.
TEST(RoundCount, ALibraryMapKeepsItsWormPlacesRoundAfterRound) {
  for (const char* name : {"Tech", "Mars"}) {
    SCOPED_TRACE(name);
    std::optional<std::uint64_t> places;
    for (const std::uint32_t r : {0x00030007u, 0x8F1E2D3Cu, 0xFFFFFFFFu}) {
      Match round = offline_round(library_choices(name));
      const std::int32_t next = round.count_round(r)->next_map_seed;
      const auto shown = build_match_map(LibraryChoice{name, next}, count_folder());
      ASSERT_TRUE(shown.has_value()) << shown.error();
      if (!places) places = shown->spawn_places;
      EXPECT_EQ(shown->spawn_places, *places) << "number " << next;
      Match played = offline_round(library_choices(name, next));
      const auto facts = read_land_facts(played.playing().land);
      ASSERT_TRUE(facts.has_value());
      EXPECT_EQ(facts->spawns.size(), shown->spawn_places) << "number " << next;
    }
  }
}

TEST(RoundCount, ACountedRoundCarriesTheNextOneWhichSetsUp) {
  const SetupChoices choices = library_choices("Tech");
  Match match = offline_round(choices);
  const sim::setup::SettingsRecord settings = *offline_round(choices).take_counting()->settings;
  draw_to_the_end(match);
  test::LogCapture log;
  const auto counted = match.count_round(0x00030007);
  ASSERT_TRUE(counted.has_value());
  EXPECT_EQ(counted->outcome, RoundOutcome::goes_on) << "a drawn round wins no one the match";
  EXPECT_EQ(counted->winner_colour, -1);
  EXPECT_TRUE(log.has("info|the round is counted: the match goes on")) << log.text();
  ASSERT_TRUE(counted->next_round.has_value());
  EXPECT_EQ(counted->next_round->settings, settings);
  EXPECT_EQ(match.count_round(0x00030007), std::nullopt);

  const SetupChoices next = next_round_choices(choices, counted->next_map_seed);
  EXPECT_EQ(next.map_seed, counted->next_map_seed);
  EXPECT_EQ(std::get<LibraryChoice>(next.map), (LibraryChoice{"Tech", counted->next_map_seed}));
  log.clear();
  auto second = Match::offline(next, &*counted->next_round, 1, count_folder(), count_schemes(),
                               controls::default_bindings(), {});
  ASSERT_TRUE(second.has_value()) << second.error();
  EXPECT_TRUE(log.has("info|round 2 of 2 teams starts on the library's map Tech seeded with " +
                      std::to_string(counted->next_map_seed) + ", scheme Beginner"))
      << log.text();
}

TEST(RoundCount, NextRoundChoicesKeepEverythingButTheSeeds) {
  SetupChoices choices = test::offline_choices(count_schemes(), 5);
  const SetupChoices seeded = next_round_choices(choices, 99);
  EXPECT_EQ(seeded.map_seed, 99);
  EXPECT_EQ(std::get<RandomMap>(seeded.map), std::get<RandomMap>(choices.map)) << "only a library map takes it";
  EXPECT_EQ(seeded.places.size(), choices.places.size());
  EXPECT_EQ(seeded.scheme_name, choices.scheme_name);
}

}  // namespace
}  // namespace pvr::game
