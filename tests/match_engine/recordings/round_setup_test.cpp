/// @file round_setup_test.cpp The offline round's request from Match setup's
/// choices: its refusals in order, its defaults and the team slots.
#include "match_engine/recordings/round_setup.h"

#include <gtest/gtest.h>

#include <cstring>

#include "assets/maps/files/map_file.h"

namespace pvr::match_engine {
namespace {

using pvr::utils::Bytes;

// Fills a fixed-size field as team data holds it: the text, then zeros. Text of N bytes or more
// fills the field completely and leaves no zero at its end, a case that the slot test relies on.
template <std::size_t N>
std::array<std::uint8_t, N> field(std::string_view text) {
  std::array<std::uint8_t, N> out{};
  std::memcpy(out.data(), text.data(), std::min(text.size(), N));
  return out;
}

// The id, worm count and handicap are fixed at 4, 3 and 2, different from one another so that a
// mix-up between fields shows in the slot test.
SetupPlace place(std::string_view name, std::uint8_t colour = 0) {
  SetupPlace p;
  p.team.name = field<17>(name);
  for (std::size_t i = 0; i < 8; ++i) p.team.worm_names[i] = field<17>("Worm " + std::to_string(i + 1));
  p.id = 4;
  p.colour = colour;
  p.worms = 3;
  p.handicap = 2;
  return p;
}

// A match that is accepted as it stands when it has suitable places: its map file is written from
// default level settings. Tests then spoil or replace single parts of it.
OfflineMatch match_of(std::vector<SetupPlace> places) {
  OfflineMatch match;
  match.places = std::move(places);
  match.map_file = pvr::assets::write_seeded_map({});
  match.map_seed = 1234;
  return match;
}

// For matches that name no built-in scheme, where the contents of this set play no part.
const pvr::assets::BuiltinSchemes kNoSchemes{};

// Several cases hold two faults at once, and the error returned shows which check runs first: the
// number of places, then the map, then computer teams.
TEST(OfflineRoundSetup, RefusesInThePartsOrder) {
  pvr::assets::LevelInfo bad_level;
  bad_level.theme_code = 0x1C;
  SetupPlace computer = place("Bots");
  computer.team.computer_level = 3;
  struct Case {
    const char* what;
    OfflineMatch match;
    SetupError error;
  };
  OfflineMatch none = match_of({});
  // An empty map file is a second fault. The expected error is still the one about the team count.
  none.map_file = {};
  OfflineMatch seven = match_of(std::vector<SetupPlace>(7, place("A")));
  OfflineMatch bad_map = match_of({place("A")});
  bad_map.map_file = pvr::assets::write_seeded_map(bad_level);
  OfflineMatch bad_map_and_computer = bad_map;
  // Adds a computer team to a match whose map is already refused. The last case has the computer
  // team alone, which shows that it is refused in its own right.
  bad_map_and_computer.places.push_back(computer);
  const std::vector<Case> cases = {
      {"no places, before the map is looked at", none, kOfflineTeamCount},
      {"seven places", seven, kOfflineTeamCount},
      {"a theme the map reader refuses", bad_map, kMapThemeRefused},
      {"a refused map before a computer team", bad_map_and_computer, kMapThemeRefused},
      {"a computer team in the second place", match_of({place("A"), computer}), kComputerTeam},
  };
  for (const Case& c : cases) {
    const auto plan = offline_round_setup(c.match, kNoSchemes);
    ASSERT_FALSE(plan.has_value()) << c.what;
    EXPECT_EQ(plan.error(), c.error) << c.what;
  }
}

TEST(OfflineRoundSetup, MakesTheOfflineDefaults) {
  OfflineMatch match = match_of({place("Reds", 2), place("Blues", 4)});
  // A value that marks the scheme, to show that the match's own bytes reach the request.
  match.scheme[5] = 9;
  const auto plan = offline_round_setup(match, kNoSchemes);
  ASSERT_TRUE(plan.has_value());
  const auto& r = plan->request;
  EXPECT_EQ(r.logic_version, 500);
  EXPECT_EQ(r.file_version, 0);
  EXPECT_EQ(r.stream_version, 0);
  EXPECT_EQ(r.game_version, 0);
  EXPECT_EQ(r.from_recording, 0);
  EXPECT_TRUE(r.time_list.empty());
  EXPECT_EQ(r.scheme[5], 9);
  // Stands for no built-in scheme, and the request's bytes for one stay empty to match.
  EXPECT_EQ(r.builtin_scheme, -1);
  EXPECT_TRUE(r.builtin_scheme_bytes.empty());
  EXPECT_EQ(r.scheme_extras, (std::array<std::uint8_t, 2>{1, 0}));
  EXPECT_EQ(r.map_seed, 1234u);
  // With a map file the request's own map entry keeps its defaults. The map itself travels beside
  // the request, in plan->map.
  EXPECT_EQ(r.map, pvr::sim::setup::RecordingMap{});
  EXPECT_EQ(r.setup_options, (std::array<std::uint8_t, 3>{0, 1, 0}));
  for (const auto& player : r.players) EXPECT_FALSE(player.present);
  for (std::size_t i = 0; i < r.teams.size(); ++i) EXPECT_EQ(r.teams[i].present, i < 2) << i;
  EXPECT_EQ(r.teams[1].colour, 4);
  EXPECT_TRUE(std::holds_alternative<pvr::assets::MapFile>(plan->map));
}

TEST(OfflineRoundSetup, KeepsALibraryMapsFirst32Bytes) {
  OfflineMatch match = match_of({place("A")});
  // Without a map file, the library number and name decide the map.
  match.map_file = {};
  match.library = 1;
  // Forty letters against a limit of 32: the request and the plan must both hold the cut name, or
  // they would speak of different maps.
  match.library_name = std::string(40, 'L');
  match.map_seed = 17;
  const auto plan = offline_round_setup(match, kNoSchemes);
  ASSERT_TRUE(plan.has_value());
  EXPECT_EQ(plan->request.map, (pvr::sim::setup::RecordingMap{-2, 17, 0, Bytes(32, std::byte{'L'})}));
  EXPECT_EQ(std::get<pvr::game::LibraryMap>(plan->map), (pvr::game::LibraryMap{std::string(32, 'L'), {}, 0}));
  EXPECT_EQ(plan->request.map_seed, 17u);
}

TEST(OfflineRoundSetup, TakesTheBuiltinSchemesBytesWhenItNamesOne) {
  pvr::assets::BuiltinSchemes schemes;
  // Each scheme is filled with its own number, counted from 1, so the bytes tell which one was
  // taken.
  for (std::size_t i = 0; i < schemes.schemes.size(); ++i) schemes.schemes[i] = Bytes(221, std::byte(i + 1));
  OfflineMatch match = match_of({place("A")});
  // The choice counts from 1 while the array counts from 0: choice 3 is schemes[2], whose bytes
  // are all 3.
  match.builtin_scheme = 3;
  const auto plan = offline_round_setup(match, schemes);
  ASSERT_TRUE(plan.has_value());
  EXPECT_EQ(plan->request.builtin_scheme, 3);
  EXPECT_EQ(plan->request.builtin_scheme_bytes, schemes.schemes[2]);
}

TEST(TeamSlotOfPlace, CopiesTheTeamAndThePlacesChoices) {
  // The text has 18 characters, and the 17-byte field keeps 17 of them with no zero at the end.
  // The slot then takes 16, so the name expected below stops at "cha".
  SetupPlace p = place("A name of 17 chars");
  p.team.speech_bank_name = field<32>("English");
  p.team.speech_bank_byte = 5;
  p.team.fanfare_name = field<32>("Fanfare");
  p.team.fanfare_byte = 7;
  p.team.grave = 0xFF;
  p.team.special_weapon_byte = 6;
  p.team.flag.palette[4] = 0x40;
  p.team.flag.pixels[339] = 9;
  p.team.own_grave.picture.palette[0] = 1;
  p.team.own_grave.picture.pixels[767] = 2;
  pvr::sim::setup::TeamSlot slot = team_slot_of_place(p);
  EXPECT_EQ(slot.player, 0);
  EXPECT_EQ(std::get<Bytes>(slot.team_name), pvr::utils::make_bytes({'A', ' ', 'n', 'a', 'm', 'e', ' ', 'o', 'f', ' ',
                                                                     '1', '7', ' ', 'c', 'h', 'a'}));
  EXPECT_EQ(std::get<Bytes>(slot.worm_names[7]), pvr::utils::make_bytes({'W', 'o', 'r', 'm', ' ', '8'}));
  // The speech byte was 5 and the slot has 1, so the value isn't carried over as it is. The
  // fanfare's 7 is.
  EXPECT_EQ(slot.speech_flag, 1);
  EXPECT_EQ(pvr::utils::text_of(slot.speech_bank), "English");
  EXPECT_EQ(slot.fanfare_flag, 7);
  EXPECT_EQ(pvr::utils::text_of(slot.fanfare), "Fanfare");
  EXPECT_EQ(slot.worms, 3);
  EXPECT_EQ(slot.handicap, 2);
  EXPECT_EQ(slot.place_id, 4);
  EXPECT_EQ(slot.special_weapon, 6);
  // The team's 0xFF becomes -1 in the slot.
  EXPECT_EQ(slot.grave, -1);
  EXPECT_EQ(slot.flag_palette[4], std::byte{0x40});
  EXPECT_EQ(slot.flag_picture[339], std::byte{9});
  // Without the own-grave flag the grave's fields stay zero.
  EXPECT_EQ(slot.grave_palette[0], std::byte{0});
  EXPECT_EQ(slot.grave_picture[767], std::byte{0});
  // The same pictures were set all along; only this flag decides whether they are copied.
  p.team.has_own_grave = true;
  slot = team_slot_of_place(p);
  EXPECT_EQ(slot.grave_palette[0], std::byte{1});
  EXPECT_EQ(slot.grave_picture[767], std::byte{2});
}

TEST(TextBytesUntilNul, StopsAtTheNulTheEndOrTheLimit) {
  const std::array<std::uint8_t, 6> text = {'a', 'b', 0, 'c', 'd', 'e'};
  EXPECT_EQ(text_bytes_until_nul(text, 10), pvr::utils::make_bytes({'a', 'b'}));
  // Starting after the zero, the text has no terminator left, so its end stops the copy at three
  // bytes, well before the limit of 10. The next check lowers the limit to 2 and stops there.
  EXPECT_EQ(text_bytes_until_nul(std::span(text).subspan(3), 10), pvr::utils::make_bytes({'c', 'd', 'e'}));
  EXPECT_EQ(text_bytes_until_nul(std::span(text).subspan(3), 2), pvr::utils::make_bytes({'c', 'd'}));
}

}  // namespace
}  // namespace pvr::match_engine
