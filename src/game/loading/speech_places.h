/// @file speech_places.h Where each team's speech bank lies in the game
/// folder, for the match's sound and for the teams that speak "Russian".
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "assets/teams/speech_bank.h"
#include "filesystem/game_folder.h"
#include "sim/setup/match_request.h"

namespace pvr::game {

inline constexpr std::string_view kDataSpeechFolder = "Data\\user\\speech";

/// One place per present team slot, in slot order, and the default place.
struct SpeechBankPlaces {
  std::vector<assets::SpeechBankPlace> teams;
  assets::SpeechBankPlace fallback;
  friend bool operator==(const SpeechBankPlaces&, const SpeechBankPlaces&) = default;
};

/// A slot's own bank when its folder is there; else, with players, the
/// default bank of the game version of the slot's player, without players
/// "English", both in "Data\user\speech". A bank name that isn't one plain
/// folder name is never looked up and counts as missing.
SpeechBankPlaces speech_bank_places(const sim::setup::MatchRequest& request, const filesystem::GameFolder& folder);

/// Per place of speech_bank_places (at most six), 1 when its bank is
/// exactly "Russian"; the remaining bytes 0.
std::array<std::uint8_t, 6> russian_speech_flags(const sim::setup::MatchRequest& request,
                                                 const filesystem::GameFolder& folder);

}  // namespace pvr::game
