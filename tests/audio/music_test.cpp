/// @file music_test.cpp The music player: its playlist, the order of its
/// tracks, the sudden-death loops, where loops start by format and the
/// tracks that stay silent.
#include "audio/music.h"

#include <gtest/gtest.h>

#include <map>
#include <numeric>
#include <string>

#include "audio/volume.h"
#include "support/wav_writer.h"

namespace pvr::audio {
namespace {

// Stands in for the mixer and makes no sound. The playing flag never drops by itself, so a test
// sets it to false to act out a track reaching its end. Counting starts shows whether a call began
// a track or left things alone, which the last request alone can't tell.
class RecordingMusic final : public MusicSink {
 public:
  void play_music(const MusicPlay& request) override {
    last = request;
    playing = true;
    ++starts;
  }
  void stop_music() override { playing = false; }
  void set_music_volume(std::int32_t v) override { volume = v; }
  bool music_playing() const override { return playing; }

  MusicPlay last;
  bool playing = false;
  int starts = 0;
  std::int32_t volume = 0;
};

// A track of 300 bytes of declared data in a format.
pvr::utils::Bytes track(std::uint16_t channels = 2, std::uint16_t bits = 16) {
  // Less the 256 bytes the player leaves off, 300 bytes keep 44, which divide evenly into frames
  // of 1, 2 or 4 bytes.
  return pvr::test::wav_file(pvr::test::PcmFormat(channels, 22050, bits), pvr::utils::Bytes(300));
}

class MusicTest : public ::testing::Test {
 protected:
  MusicTest() {
    for (std::size_t i = 0; i < MusicPlayer::kTracks.size(); ++i) {
      files["DATA\\Streams\\" + std::string(MusicPlayer::kTracks[i])] = track();
    }
  }
  FileReader reader() {
    return [this](std::string_view path) -> std::optional<pvr::utils::Bytes> {
      // The path is noted before the lookup, so a failed read is recorded too.
      read.emplace_back(path);
      const auto it = files.find(std::string(path));
      return it == files.end() ? std::nullopt : std::optional(it->second);
    };
  }

  // Looked up when the player reads, so a test can replace or erase a track between two plays.
  std::map<std::string, pvr::utils::Bytes> files;
  std::vector<std::string> read;
  RecordingMusic sink;
  // Declared last because members are built in order and the player takes the sink and a reader
  // bound to this fixture. The constructor body adds the tracks after that.
  MusicPlayer player{reader(), "DATA\\Streams", sink};
};

TEST_F(MusicTest, APlaylistKeepsItsFirst32AndStartsTheFirstOnce) {
  std::vector<std::int32_t> forty(40);
  std::iota(forty.begin(), forty.end(), 1);
  player.set_playlist(forty);
  EXPECT_EQ(player.playlist().size(), 32u);
  EXPECT_EQ(player.current(), 1);
  EXPECT_EQ(sink.last.loop, 0);
  // An empty list is ignored: the old 32 entries stay and no second start is counted.
  player.set_playlist({});
  EXPECT_EQ(player.playlist().size(), 32u);
  EXPECT_EQ(sink.starts, 1);
}

TEST_F(MusicTest, NextTrackWaitsForTheTrackToEndAndWraps) {
  const std::vector<std::int32_t> tracks = {3, 7};
  player.set_playlist(tracks);
  EXPECT_EQ(read.back(), "DATA\\Streams\\ingame-03-jungle.wav");
  // The sink still reports playing, so this call must change nothing.
  player.next_track();
  EXPECT_EQ(player.current(), 3);
  sink.playing = false;
  player.next_track();
  EXPECT_EQ(player.current(), 7);
  sink.playing = false;
  player.next_track();
  EXPECT_EQ(player.current(), 3);
}

TEST_F(MusicTest, SuddenDeathLoopsAndEndsThePlaylist) {
  player.set_playlist(std::vector<std::int32_t>{1, 2});
  player.play_looped(13);
  EXPECT_EQ(read.back(), "DATA\\Streams\\suddendeath1-loop.wav");
  EXPECT_EQ(sink.last.loop, 1);
  sink.playing = false;
  // The looped track replaced the playlist, so even after it ends there is nothing to move on to.
  // The two starts are the playlist's first track and the loop.
  player.next_track();
  EXPECT_EQ(player.current(), 13);
  EXPECT_EQ(sink.starts, 2);
}

TEST_F(MusicTest, LengthAndLoopStartFollowTheBlockAlignment) {
  struct Case {
    std::uint16_t channels, bits;
    std::uint64_t frames, loop_start;
  };
  // 300 declared bytes less the last 256; a loop resumes 4 bytes in.
  for (const Case c : {Case{2, 16, 11, 1}, Case{1, 8, 44, 4}, Case{1, 16, 22, 2}}) {
    files["DATA\\Streams\\ingame-01-generic.wav"] = track(c.channels, c.bits);
    player.play_looped(1);
    // The 44 bytes left make 44 / 4 = 11 stereo 16-bit frames, and 4 bytes in is frame 4 / 4 = 1.
    // With 8-bit mono a frame is one byte, giving 44 and 4.
    EXPECT_EQ(sink.last.frames, c.frames) << c.channels << " " << c.bits;
    EXPECT_EQ(sink.last.loop_start, c.loop_start) << c.channels << " " << c.bits;
    EXPECT_EQ(sink.last.sound->channels, c.channels);
  }
}

TEST_F(MusicTest, BadTracksAndNumbersStaySilent) {
  // The numbers just outside 1 to 13. Track 2 is started first each time, so silence afterwards
  // shows that a bad number also stops what was playing.
  for (const std::int32_t number : {0, 14}) {
    player.play_looped(2);
    ASSERT_TRUE(sink.playing);
    player.play_looped(number);
    EXPECT_FALSE(sink.playing) << number;
    EXPECT_EQ(player.current(), 0);
  }
  const std::string first = "DATA\\Streams\\ingame-01-generic.wav";
  // Puts the bytes in place of track 1 and plays it; true if the sink got no start and the player
  // holds no track.
  const auto silent = [&](pvr::utils::Bytes bytes) {
    files[first] = std::move(bytes);
    const int starts = sink.starts;
    player.play_looped(1);
    return sink.starts == starts && player.current() == 0;
  };
  // 200 bytes are fewer than the 256 left off, so no frame remains.
  EXPECT_TRUE(silent(pvr::test::wav_file(pvr::test::PcmFormat(2, 22050, 16), pvr::utils::Bytes(200))));
  EXPECT_TRUE(silent(track(3, 16)));
  EXPECT_TRUE(silent(track(1, 24)));
  EXPECT_TRUE(silent(pvr::test::wav_file(pvr::test::PcmFormat(1, 50, 16), pvr::utils::Bytes(300))));
  pvr::test::PcmFormat odd(2, 22050, 16);
  // Two channels of 16 bits need 4 bytes a frame, so an alignment of 2 contradicts the rest of the
  // format.
  odd.block_align = 2;
  EXPECT_TRUE(silent(pvr::test::wav_file(odd, pvr::utils::Bytes(300))));
  EXPECT_TRUE(silent({}));
  files.erase(first);
  player.play_looped(1);
  EXPECT_EQ(player.current(), 0);
}

TEST_F(MusicTest, VolumeAndStop) {
  player.set_volume(0x8000);
  EXPECT_EQ(sink.volume, 0);  // no track held: nothing
  player.play_looped(1);
  // A gain above 0x10000 still gives level 0, never a boost.
  player.set_volume(0x20000);
  EXPECT_EQ(sink.volume, 0);
  player.set_volume(0x8000);
  EXPECT_EQ(sink.volume, gain_to_db(0x8000));
  // Stopping depends on what the sink reports: a track that has already ended stays current, while
  // one still playing is stopped and let go.
  sink.playing = false;
  player.stop();
  EXPECT_EQ(player.current(), 1);  // ended, still held
  sink.playing = true;
  player.stop();
  EXPECT_FALSE(sink.playing);
  EXPECT_EQ(player.current(), 0);
}

}  // namespace
}  // namespace pvr::audio
