/// @file positional_test.cpp Hearing a place, and the placed sounds that
/// follow their objects.
#include "audio/positional.h"

#include <gtest/gtest.h>

#include <map>

#include "audio/volume.h"
#include "recording_sink.h"
#include "support/sound_fixtures.h"

namespace pvr::audio {
namespace {

using classic::Point;

constexpr Point pixels(std::int32_t x, std::int32_t y) { return {x * 65536, y * 65536}; }

TEST(Hearing, GainsAndPansAroundTheListener) {
  const struct {
    Point sound;
    std::int32_t zoom;
    Loudness heard;
  } cases[] = {
      {pixels(0, 0), 0x10000, {49151, 0}},        {pixels(320, 0), 0x10000, {65536, 37450}},
      {pixels(640, 0), 0x10000, {49151, 32768}},  {pixels(1280, 0), 0x10000, {16383, 9362}},
      {pixels(-320, 0), 0x10000, {65536, -37450}}, {pixels(0, -640), 0x10000, {24575, 0}},
      {pixels(0, 0), 0x20000, {49151, 0}},        {pixels(320, 0), 0x20000, {49151, 32768}},
      {pixels(5000, -70), 0, {0x10000, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hearing(pixels(0, 0), c.sound, 640, c.zoom), c.heard) << c.sound.x << "," << c.sound.y << " " << c.zoom;
  }
  // Only the offset from the listener counts.
  EXPECT_EQ(hearing(pixels(100, 50), pixels(420, 50), 640, 0x10000), (Loudness{65536, 37450}));
  // The range is a signed 16-bit number.
  EXPECT_EQ(hearing(pixels(0, 0), pixels(320, 0), 640 + 65536, 0x10000), (Loudness{65536, 37450}));
}

class PositionalTest : public ::testing::Test {
 protected:
  PositionalTest() { bank.sounds[7] = pvr::test::make_sound(22050, {1, 2}); }
  static SoundRequest request() {
    SoundRequest r;
    r.id = 7;
    r.priority = 5;
    r.pitch = 0x20000;  // placed sounds ignore it
    r.volume = 0x10000;
    return r;
  }
  // What the sink plays for a placed sound: three quarters of the heard
  // gain on start (the pool's rule), and its pan.
  const VoicePlay& last_voice() const { return sink.voices.rbegin()->second.play; }

  pvr::test::TestBank bank;
  test::RecordingSink sink;
  VoicePool pool{bank, sink};
  PositionalSounds placed{pool};
  Earshot earshot{{0, 0, 640}, 0x10000};
};

TEST_F(PositionalTest, StartsLevelledAndPannedAtItsNaturalPitch) {
  const std::uint32_t token = placed.play(request(), pixels(320, 0), 0, earshot);
  EXPECT_EQ(token, 1u);
  EXPECT_EQ(last_voice().frequency, 22050u);
  EXPECT_EQ(last_voice().volume, gain_to_db(65536 * 3 / 4));
  EXPECT_EQ(last_voice().pan, pan_of_offset(37450));
  EXPECT_FALSE(placed.finished(token));

  // A quieter request is scaled by what is heard.
  SoundRequest half = request();
  half.volume = 0x8000;
  placed.play(half, pixels(640, 0), 0, earshot);
  EXPECT_EQ(last_voice().volume, gain_to_db((49151 * 0x8000 >> 16) * 3 / 4));

  // Zoom 0: every placed sound is full and centred.
  placed.play(request(), pixels(9000, 9000), 0, {{0, 0, 640}, 0});
  EXPECT_EQ(last_voice().volume, gain_to_db(0xC000));
  EXPECT_EQ(last_voice().pan, 0);
}

TEST_F(PositionalTest, UpdateFollowsObjectsAndKeepsTheLastPlaceOfOneThatWent) {
  std::map<std::uint32_t, Point> objects = {{42, pixels(0, 0)}};
  const auto where = [&objects](std::uint32_t id) -> std::optional<Point> {
    const auto it = objects.find(id);
    if (it == objects.end()) return std::nullopt;
    return it->second;
  };
  const std::uint32_t token = placed.play(request(), pixels(0, 0), 42, earshot);
  const std::uint32_t handle = sink.voices.rbegin()->first;

  // After an update the level is the heard gain itself (a token's volume).
  objects[42] = pixels(320, 0);
  placed.update(earshot, where);
  EXPECT_EQ(sink.at(handle).volume, gain_to_db(65536));
  EXPECT_EQ(sink.at(handle).pan, pan_of_offset(37450));

  // The object goes: the sound stays where it was last and keeps playing.
  objects.clear();
  placed.update(earshot, where);
  objects[42] = pixels(1280, 0);  // a new object with the old id is not followed
  placed.update(earshot, where);
  EXPECT_EQ(sink.at(handle).pan, pan_of_offset(37450));
  EXPECT_FALSE(placed.finished(token));

  // A new volume counts from the next update; the listener moving counts too.
  EXPECT_TRUE(placed.set_volume(token, 0x8000));
  placed.update({{320 * 65536, 0, 640}, 0x10000}, where);
  EXPECT_EQ(sink.at(handle).volume, gain_to_db(49151 * 0x8000 >> 16));
  EXPECT_EQ(sink.at(handle).pan, 0);
}

TEST_F(PositionalTest, EndedSoundsAreReleasedAndTokensAreChecked) {
  const std::uint32_t a = placed.play(request(), pixels(0, 0), 0, earshot);
  const std::uint32_t b = placed.play(request(), pixels(0, 0), 0, earshot);
  EXPECT_EQ(b, a + 1);
  sink.finish(sink.voices.begin()->first);
  placed.update(earshot, nullptr);
  EXPECT_TRUE(placed.finished(a));
  EXPECT_FALSE(placed.set_volume(a, 0));
  EXPECT_FALSE(placed.stop(a));
  EXPECT_FALSE(placed.finished(b));
  // The ended sound's pool token came back and is the next handed out.
  EXPECT_EQ(pool.play_token(request()), 64u);

  // A token naming b's entry but not b is no sound of the table.
  EXPECT_TRUE(placed.finished(b + 64));
  EXPECT_FALSE(placed.stop(b + 64));
  EXPECT_TRUE(placed.stop(b));
  EXPECT_TRUE(placed.finished(b));
  EXPECT_FALSE(placed.stop(b));

  // Nothing plays: no token.
  pool.set_master(0);
  EXPECT_EQ(placed.play(request(), pixels(0, 0), 0, earshot), 0u);
}

TEST_F(PositionalTest, DetachAllStopsFollowing) {
  Point at = pixels(0, 0);
  const auto where = [&at](std::uint32_t) -> std::optional<Point> { return at; };
  placed.play(request(), pixels(0, 0), 5, earshot);
  const std::uint32_t handle = sink.voices.rbegin()->first;
  placed.detach_all();
  at = pixels(320, 0);
  placed.update(earshot, where);
  EXPECT_EQ(sink.at(handle).pan, 0);
}

}  // namespace
}  // namespace pvr::audio
