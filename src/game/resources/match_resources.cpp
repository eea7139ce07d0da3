/// @file match_resources.cpp The art's fixed pictures by image id.
#include "game/resources/match_resources.h"

#include <algorithm>
#include <limits>

namespace pvr::game {
namespace {

constexpr std::uint32_t kSkyId = 0x80000000;
constexpr std::uint32_t kFlagIds = 0x80000006;
constexpr std::uint32_t kGraveIds = 0x8000000C;
constexpr std::uint32_t kStopSignId = 0x80000018;
constexpr std::uint32_t kShortGirderIds = 0x80000019;
constexpr std::uint32_t kLongGirderIds = 0x80000022;

/// The picture's rows as a view; none for a size no view can hold.
std::optional<renderer::PictureView> view_of(const assets::ImgPicture& picture) {
  constexpr auto most = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
  if (picture.stride > most) return std::nullopt;
  const std::size_t rows = std::min<std::size_t>(picture.pixels.size(), picture.height * picture.stride);
  return renderer::PictureView{
      .width = picture.width,
      .height = picture.height,
      .stride = static_cast<std::int32_t>(picture.stride),
      .bytes = std::span(picture.pixels).first(rows),
  };
}

std::optional<renderer::PictureView> view_of(const std::optional<assets::ImgPicture>& picture) {
  if (!picture) return std::nullopt;
  return view_of(*picture);
}

/// The place of an id in a run of count ids from first on.
std::optional<std::size_t> place_in(std::uint32_t id, std::uint32_t first, std::size_t count) {
  if (id < first || id - first >= count) return std::nullopt;
  return id - first;
}

}  // namespace

std::optional<renderer::PictureView> MatchResources::fixed_image(const MatchArt& art, std::uint32_t id) {
  if (id == kSkyId) return view_of(art.sky[0]);
  if (const auto team = place_in(id, kFlagIds, kArtTeams)) return view_of(art.team_flags[*team]);
  if (const auto grave = place_in(id, kGraveIds, 2 * kArtTeams)) {
    const auto& graves = art.team_graves[*grave / 2];
    if (!graves) return std::nullopt;
    return view_of(*grave % 2 == 0 ? graves->grave : graves->under_water);
  }
  if (id == kStopSignId) return view_of(art.weapon_icons.stop_sign);
  if (const auto n = place_in(id, kShortGirderIds, kGirderSizes)) return view_of(art.weapon_icons.short_girders[*n]);
  if (const auto n = place_in(id, kLongGirderIds, kGirderSizes)) return view_of(art.weapon_icons.long_girders[*n]);
  return std::nullopt;
}

}  // namespace pvr::game
