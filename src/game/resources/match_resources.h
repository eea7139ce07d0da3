/// @file match_resources.h Everything a match draws with, answered by image
/// id. For now: the art's fixed pictures.
#pragma once

#include <cstdint>
#include <optional>

#include "game/resources/match_art.h"
#include "renderer/pictures/surface.h"

namespace pvr::game {

class MatchResources {
 public:
  /// The art's picture behind one of the ids the drawing code reserves for
  /// it: 0x80000000 the sky, 0x80000006 + k team k's flag, 0x8000000C + 2k
  /// and 0x8000000D + 2k team k's two graves, 0x80000018 the stop sign,
  /// 0x80000019 + n and 0x80000022 + n the short and long girder n. None for
  /// any other id (0x80000001 to 0x80000005 are the resources' own) and for
  /// a picture the art lacks. The view sees the art's rows.
  static std::optional<renderer::PictureView> fixed_image(const MatchArt& art, std::uint32_t id);
};

}  // namespace pvr::game
