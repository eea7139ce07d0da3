/// @file speech_places.cpp Choosing each team's speech bank place.
#include "game/loading/speech_places.h"

#include <algorithm>

#include "audio/names.h"

namespace pvr::game {
namespace {

bool has_players(const sim::setup::MatchRequest& request) {
  return std::ranges::any_of(request.players, [](const sim::setup::MatchPlayer& p) { return p.present; });
}

/// The default bank of the slot's player's game version; 0 (English) when
/// the slot names no present player.
std::int32_t player_flag(const sim::setup::MatchRequest& request, const sim::setup::TeamSlot& slot) {
  const std::int32_t player = slot.player;
  if (player < 0 || player >= static_cast<std::int32_t>(sim::setup::kPlayerSlots)) return 0;
  const sim::setup::MatchPlayer& record = request.players[static_cast<std::size_t>(player)];
  return record.present ? record.game_version : 0;
}

}  // namespace

SpeechBankPlaces speech_bank_places(const sim::setup::MatchRequest& request, const filesystem::GameFolder& folder) {
  SpeechBankPlaces places;
  places.fallback = {std::string(kDataSpeechFolder), std::string(audio::speech_bank_of_flag(0))};
  const bool players = has_players(request);
  for (const sim::setup::TeamSlot& slot : request.teams) {
    if (!slot.present) continue;
    assets::SpeechBankPlace own = assets::make_speech_place(slot.speech_flag != 0, slot.speech_bank);
    // The name comes from a recording or a peer: it must stay one folder
    // name inside the speech folder.
    if (assets::is_plain_bank_name(own.name) && folder.has_folder(own.folder + "\\" + own.name)) {
      places.teams.push_back(std::move(own));
      continue;
    }
    const std::int32_t flag = players ? player_flag(request, slot) : 0;
    places.teams.push_back({std::string(kDataSpeechFolder), std::string(audio::speech_bank_of_flag(flag))});
  }
  return places;
}

std::array<std::uint8_t, 6> russian_speech_flags(const sim::setup::MatchRequest& request,
                                                 const filesystem::GameFolder& folder) {
  std::array<std::uint8_t, 6> flags{};
  const SpeechBankPlaces places = speech_bank_places(request, folder);
  for (std::size_t i = 0; i < places.teams.size() && i < flags.size(); ++i)
    flags[i] = places.teams[i].name == "Russian" ? 1 : 0;
  return flags;
}

}  // namespace pvr::game
