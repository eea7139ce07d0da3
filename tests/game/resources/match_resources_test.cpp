/// @file match_resources_test.cpp The art's fixed pictures by image id.
#include "game/resources/match_resources.h"

#include <gtest/gtest.h>

namespace pvr::game {
namespace {

// An 8-bit picture whose width tells it apart; rows padded to 4 bytes and 32
// spare bytes after them, as the IMG reader gives them.
assets::ImgPicture picture(std::uint16_t width) {
  assets::ImgPicture p;
  p.bits = 8;
  p.format = 8;
  p.width = width;
  p.height = 3;
  p.stride = (width + 3u) / 4 * 4;
  p.pixels.assign(p.stride * 3 + 32, 1);
  return p;
}

// Every picture with a width of its own; team 3's flag, team 0's and team
// 4's graves and long girder 2 are absent.
MatchArt sample_art() {
  MatchArt art;
  art.sky = {picture(100), picture(101)};
  for (std::uint16_t k = 0; k < kArtTeams; ++k) {
    if (k != 3) art.team_flags[k] = picture(20 + k);
    if (k != 0 && k != 4) art.team_graves[k] = TeamGraves{picture(40 + 2 * k), picture(41 + 2 * k)};
  }
  art.weapon_icons.stop_sign = picture(60);
  for (std::uint16_t n = 0; n < kGirderSizes; ++n) {
    art.weapon_icons.short_girders[n] = picture(70 + n);
    if (n != 2) art.weapon_icons.long_girders[n] = picture(80 + n);
  }
  return art;
}

TEST(FixedImage, AnswersEachReservedIdWithItsPictureOrNone) {
  const MatchArt art = sample_art();
  struct Case {
    std::uint32_t id;
    const assets::ImgPicture* picture;
  };
  const auto& icons = art.weapon_icons;
  const Case cases[] = {
      {0x80000000, &*art.sky[0]},
      {0x80000001, nullptr},
      {0x80000003, nullptr},
      {0x80000005, nullptr},
      {0x80000006, &*art.team_flags[0]},
      {0x80000009, nullptr},  // team 3 has no flag
      {0x8000000B, &*art.team_flags[5]},
      {0x8000000C, nullptr},  // team 0 has no graves
      {0x8000000D, nullptr},
      {0x8000000E, &art.team_graves[1]->grave},
      {0x8000000F, &art.team_graves[1]->under_water},
      {0x80000014, nullptr},  // team 4 has no graves
      {0x80000016, &art.team_graves[5]->grave},
      {0x80000017, &art.team_graves[5]->under_water},
      {0x80000018, &*icons.stop_sign},
      {0x80000019, &*icons.short_girders[0]},
      {0x80000021, &*icons.short_girders[8]},
      {0x80000022, &*icons.long_girders[0]},
      {0x80000024, nullptr},  // long girder 2 is absent
      {0x8000002A, &*icons.long_girders[8]},
      {0x8000002B, nullptr},
      {0x7FFFFFFF, nullptr},
      {0, nullptr},
      {0xFFFFFFFF, nullptr},
  };
  for (const Case& c : cases) {
    const auto view = MatchResources::fixed_image(art, c.id);
    ASSERT_EQ(view.has_value(), c.picture != nullptr) << std::hex << c.id;
    if (!view) continue;
    EXPECT_EQ(view->width, c.picture->width) << std::hex << c.id;
    EXPECT_EQ(view->height, 3);
    EXPECT_EQ(view->stride, static_cast<std::int32_t>(c.picture->stride));
    // The picture's own rows, without the spare bytes after them.
    EXPECT_EQ(view->bytes.data(), c.picture->pixels.data());
    EXPECT_EQ(view->bytes.size(), c.picture->stride * 3);
  }
}

TEST(FixedImage, AnEmptyArtAnswersNothing) {
  const MatchArt art;
  for (std::uint32_t id = 0x80000000; id <= 0x8000002B; ++id) EXPECT_FALSE(MatchResources::fixed_image(art, id));
}

}  // namespace
}  // namespace pvr::game
