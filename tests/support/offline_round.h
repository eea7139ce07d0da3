/// @file offline_round.h Offline rounds set up as Match setup would, on the
/// stand-in folder, played headless with scripted messages in place of the
/// keys, a 20 ms turn at a time. Header-only: its users link the match
/// (pvr_game).
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "assets/schemes/builtin_schemes.h"
#include "assets/schemes/scheme_in_use.h"
#include "controls/key_state.h"
#include "game/match.h"
#include "standin/scheme_writer.h"
#include "support/recorded_round.h"

namespace pvr::test {

/// A human team of Match setup: its name, worms "<name> 1" to "<name> 8",
/// the "English" speech bank, in the given colour.
inline pvr::match_engine::SetupPlace offline_place(std::string_view name, std::uint8_t colour, std::uint8_t worms) {
  pvr::match_engine::SetupPlace place;
  const auto put = [](auto& field, std::string_view text) {
    std::copy_n(text.begin(), std::min(text.size(), field.size() - 1), field.begin());
  };
  put(place.team.name, name);
  for (std::size_t w = 0; w < place.team.worm_names.size(); ++w) {
    put(place.team.worm_names[w], std::string(name) + " " + std::to_string(w + 1));
  }
  put(place.team.speech_bank_name, "English");
  place.id = colour;
  place.colour = colour;
  place.worms = worms;
  return place;
}

/// Two teams on a random map of the seed, with built-in scheme 1.
inline pvr::game::SetupChoices offline_choices(const pvr::assets::BuiltinSchemes& schemes, std::int32_t seed,
                                               std::string_view first = "Red", std::string_view second = "Blue") {
  pvr::assets::SchemeInUse scheme(-1, false, {});
  scheme.load_builtin(schemes, 1);
  pvr::game::SetupChoices choices;
  choices.scheme = scheme.block();
  choices.builtin_scheme = 1;
  choices.scheme_name = scheme.display_name();
  choices.places = {offline_place(first, 0, 3), offline_place(second, 1, 3)};
  choices.map = pvr::game::RandomMap{seed, pvr::game::kRandomChoiceLogicVersion};
  choices.map_seed = seed;
  return choices;
}

/// The choices with the general options of a quick round (turns and rounds
/// of seconds, worms of a few health) in place of the stand-in scheme's,
/// for tests that need a turn to end within seconds of play.
inline pvr::game::SetupChoices quick_round(pvr::game::SetupChoices choices) {
  const std::vector<std::uint8_t> quick = pvr::standin::scheme_body(216, 1);
  std::copy_n(quick.begin(), 36, choices.scheme.begin());
  return choices;
}

/// Plays the match with the script's messages for at most `turns` turns of
/// 20 ms each (one frame due a turn), or until its round ends; gives the
/// turns played.
inline std::uint64_t play_scripted(pvr::game::Match& match, std::uint64_t turns, StepScript script = {}) {
  match.set_scripted_input(std::make_unique<ScriptedInput>(std::move(script)));
  pvr::controls::KeyState keys;
  std::uint64_t now = 1000;
  std::uint64_t turn = 0;
  // The first turn starts the ticker; each later turn is one frame.
  match.step(now, keys);
  for (; turn < turns && !match.end().ended; ++turn) match.step(now += 20, keys);
  return turn;
}

}  // namespace pvr::test
