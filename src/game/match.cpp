/// @file match.cpp Making a match from a recording.
#include "game/match.h"

#include <fmt/format.h>

#include "filesystem/file_checks.h"
#include "protocol/recording_header.h"
#include "protocol/wagame_container.h"

namespace pvr::game {

Match::~Match() = default;

std::expected<Match, std::string> Match::from_recording(const std::filesystem::path& recording,
                                                        const std::filesystem::path& /*game_folder*/,
                                                        const pvr::assets::BuiltinSchemes& /*schemes*/,
                                                        const pvr::controls::ActionBindings& /*bindings*/,
                                                        const MatchLoadSteps& /*steps*/) {
  namespace wagame = pvr::protocol::wagame;
  const auto bytes = pvr::filesystem::read_file_capped(recording);
  if (!bytes) return std::unexpected(std::string("the file doesn't open"));
  const auto container = wagame::read_wagame_container(*bytes);
  if (!container) {
    return std::unexpected(fmt::format("not a .WAgame file (WA's error {})", wagame::container_error_code(container.error())));
  }
  const auto header = wagame::read_recording_header(container->header_block, container->file_version);
  if (!header) {
    return std::unexpected(fmt::format("its header doesn't read (WA's error {})", wagame::header_error_code(header.error())));
  }
  // The simulation that plays a recording's rounds comes with the match
  // engine; until then a recording is read but not played.
  return std::unexpected(std::string("this version can't play recordings yet"));
}

}  // namespace pvr::game
