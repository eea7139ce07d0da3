/// @file match.cpp Making a match from a recording.
#include "game/match.h"

#include "filesystem/file_checks.h"

namespace pvr::game {

Match::~Match() = default;

std::expected<Match, std::string> Match::from_recording(const std::filesystem::path& recording,
                                                        const std::filesystem::path& /*game_folder*/,
                                                        const pvr::assets::BuiltinSchemes& /*schemes*/,
                                                        const pvr::controls::ActionBindings& /*bindings*/,
                                                        const MatchLoadSteps& /*steps*/) {
  if (!pvr::filesystem::read_file_capped(recording)) return std::unexpected(std::string("the file doesn't read"));
  // The simulation that plays a recording's rounds comes with the match
  // engine; until then a recording is read but not played.
  return std::unexpected(std::string("this version can't play recordings yet"));
}

}  // namespace pvr::game
