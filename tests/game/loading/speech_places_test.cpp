/// @file speech_places_test.cpp Each team's speech bank place and the
/// teams that speak "Russian".
#include "game/loading/speech_places.h"

#include <gtest/gtest.h>

#include "support/match_request_fixture.h"
#include "support/temp_dir.h"
#include "utils/bytes.h"

namespace pvr::game {
namespace {

using assets::SpeechBankPlace;

sim::setup::TeamSlot slot_with_bank(std::string_view bank, bool data_folder, std::int8_t player = 0) {
  sim::setup::TeamSlot slot = test::team_slot(0, 0);
  const utils::ByteView text = utils::bytes_of(bank);
  slot.speech_bank.assign(text.begin(), text.end());
  slot.speech_bank.push_back(std::byte{0});
  slot.speech_bank.push_back(std::byte{'x'});  // after the NUL: not part of the name
  slot.speech_flag = data_folder ? 1 : 0;
  slot.player = player;
  return slot;
}

TEST(SpeechBankPlaces, EachSlotByTheRules) {
  test::TempDir dir;
  dir.make_folder("user/speech/Pirate");
  dir.make_folder("Data/user/speech/Russian");
  const filesystem::GameFolder folder(dir.path());
  const SpeechBankPlace english{"Data\\user\\speech", "English"};

  sim::setup::MatchRequest request;
  request.teams[0] = slot_with_bank("Pirate", false);
  request.teams[1] = slot_with_bank("Missing", false);
  request.teams[3] = slot_with_bank("Russian", true);
  request.teams[4] = slot_with_bank("Russian", false);  // not under "user\speech"
  request.teams[5] = slot_with_bank("..", false);       // never looked up
  const SpeechBankPlaces places = speech_bank_places(request, folder);
  EXPECT_EQ(places.fallback, english);
  const std::vector<SpeechBankPlace> expected{
      {"user\\speech", "Pirate"}, english, {"Data\\user\\speech", "Russian"}, english, english};
  EXPECT_EQ(places.teams, expected);
  EXPECT_EQ(russian_speech_flags(request, folder), (std::array<std::uint8_t, 6>{0, 0, 1, 0, 0, 0}));

  // With players, a missing bank is the default of the slot's player's game
  // version; a slot naming no present player gets flag 0's.
  request.players[2] = test::player("P", {});
  request.players[2].game_version = 15;
  request.teams[1] = slot_with_bank("Missing", false, 2);
  request.teams[4] = slot_with_bank("Missing", false, 7);
  const SpeechBankPlaces with_players = speech_bank_places(request, folder);
  EXPECT_EQ(with_players.teams[1], (SpeechBankPlace{"Data\\user\\speech", "Russian"}));
  EXPECT_EQ(with_players.teams[3], english);
  EXPECT_EQ(russian_speech_flags(request, folder), (std::array<std::uint8_t, 6>{0, 1, 1, 0, 0, 0}));
}

}  // namespace
}  // namespace pvr::game
