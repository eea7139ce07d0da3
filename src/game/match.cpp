/// @file match.cpp Making a match from a recording.
#include "game/match.h"

#include <fmt/format.h>

#include "filesystem/file_checks.h"
#include "match_engine/recordings/header_request.h"
#include "match_engine/recordings/recording_map.h"
#include "protocol/message_codec.h"
#include "protocol/recording_header.h"
#include "protocol/wagame_container.h"

namespace pvr::game {

Match::~Match() = default;

std::expected<Match, std::string> Match::from_recording(const std::filesystem::path& recording,
                                                        const std::filesystem::path& /*game_folder*/,
                                                        const pvr::assets::BuiltinSchemes& schemes,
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
  if (wagame::logic_too_old(header->logic_version)) {
    return std::unexpected(
        fmt::format("it's from an older WA (logic version {}), which isn't supported", header->logic_version));
  }
  auto request = pvr::match_engine::match_from_recording_header(*header, {}, schemes);
  if (!request) return std::unexpected(fmt::format("its match can't be played: {}", request.error().text));
  const auto map = pvr::match_engine::read_recording_map(container->map_block);
  if (!map) return std::unexpected(fmt::format("its map can't be played: {}", map.error().text));
  request->map = *map;
  const auto descriptor = pvr::match_engine::read_map_descriptor(container->map_block);
  if (!descriptor) return std::unexpected(fmt::format("its map can't be played: {}", descriptor.error().text));
  const auto messages = wagame::decode_recorded_messages(
      container->body, wagame::recording_context(container->file_version, *header));
  if (!messages) return std::unexpected(fmt::format("its commands don't decode from byte {}", messages.error().offset));
  // The round's starting state is built from the request with the land and
  // the objects' resources, which this version doesn't load yet: the
  // recording reads whole but isn't played.
  return std::unexpected(std::string("this version can't play recordings yet"));
}

}  // namespace pvr::game
