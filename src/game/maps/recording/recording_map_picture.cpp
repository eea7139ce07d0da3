/// @file recording_map_picture.cpp Reading a recording's header and map block,
/// building its land and making the preview of it.
#include "game/maps/recording/recording_map_picture.h"

#include "assets/maps/files/map_file.h"
#include "filesystem/file_checks.h"
#include "filesystem/game_folder.h"
#include "game/loading/match_loading.h"
#include "match_engine/recordings/header_request.h"
#include "match_engine/recordings/recording_map.h"
#include "protocol/recording_header.h"
#include "protocol/wagame_container.h"
#include "sim/setup/make_match_request.h"

namespace pvr::game {

std::optional<MapPicture> recording_map_picture(const std::filesystem::path& recording,
                                                const std::filesystem::path& game_folder,
                                                const assets::BuiltinSchemes& schemes) {
  namespace wagame = protocol::wagame;
  const auto bytes = filesystem::read_file_capped(recording);
  if (!bytes) return std::nullopt;
  const auto container = wagame::read_wagame_container(*bytes);
  if (!container) return std::nullopt;
  const auto header = wagame::read_recording_header(container->header_block, container->file_version);
  if (!header) return std::nullopt;
  auto request = match_engine::match_from_recording_header(
      *header, {.rules_time = 1, .rules_flag = 0, .setup_options = {0, 1, 0}}, schemes);
  const auto map = match_engine::read_recording_map(container->map_block);
  if (!request || !map) return std::nullopt;
  request->map = *map;
  auto settings = sim::setup::make_match_request(*request);
  if (!settings) return std::nullopt;

  // A picture map's preview is made while its picture is read, whatever
  // its size: no land of the picture's size is built for it.
  if (assets::picture_map_png(container->map_block)) {
    return picture_map_preview(container->map_block, land_options(*request, *settings));
  }

  // The match's own set-up says which land is built (a random map's seed
  // and rules come from the settings record); the land is read once, for
  // its preview.
  const auto descriptor = match_engine::read_map_descriptor(container->map_block);
  if (!descriptor) return std::nullopt;
  const filesystem::GameFolder folder(game_folder);
  const auto land = read_land_for_match(*request, *descriptor, folder, *settings);
  if (!land) return std::nullopt;
  return map_preview_of_land(land->land, land->palette);
}

}  // namespace pvr::game
