/// @file music.h The match's music: a playlist of the game's music streams,
/// one track at a time on the mixer's music stream, and the sudden-death
/// loops. Main thread only; the sink is the match's locked mixer.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "audio/mixer.h"
#include "audio/sound.h"

namespace pvr::audio {

class MusicPlayer {
 public:
  static constexpr std::size_t kMaxPlaylist = 32;
  /// The file names of tracks 1 to 13; other numbers name no track.
  static constexpr std::array<std::string_view, 13> kTracks = {
      "ingame-01-generic.wav",       "ingame-02-cavern.wav",           "ingame-03-jungle.wav",
      "ingame-04-battlezone.wav",    "ingame-05-forest.wav",           "ingame-06-weird-alien-plan.wav",
      "ingame-07-outerspace.wav",    "ingame-08-desert.wav",           "ingame-09-hell.wav",
      "ingame-10-mech-workshop.wav", "ingame-11-rain&surf.wav",        "suddendeath2-loop.wav",
      "suddendeath1-loop.wav"};
  /// What the stream leaves out at the end of a track's declared data.
  static constexpr std::uint32_t kTailBytes = 256;

  /// Over a reader, a game folder ("DATA\Streams" for a match) and a sink
  /// that outlives the player. No playlist, no track.
  MusicPlayer(FileReader reader, std::string folder, MusicSink& sink);
  MusicPlayer(const MusicPlayer&) = delete;
  MusicPlayer& operator=(const MusicPlayer&) = delete;
  /// Stops the stream when a track is held.
  ~MusicPlayer();

  /// The first 32 numbers become the playlist and its first track starts
  /// once; an empty span changes nothing.
  void set_playlist(std::span<const std::int32_t> tracks);
  /// The playlist's next track, wrapping, once the current one has ended;
  /// nothing while it plays or with no playlist.
  void next_track();
  /// Drops the playlist and plays one track over and over.
  void play_looped(std::int32_t track);
  /// A 16.16 gain for the held track.
  void set_volume(std::int32_t gain);
  /// Ends a track still playing; one that has ended stays held.
  void stop();

  /// The track held, 0 when none.
  std::int32_t current() const { return current_; }
  std::span<const std::int32_t> playlist() const { return playlist_; }

 private:
  void start(std::int32_t track, bool loop);

  FileReader reader_;
  std::string folder_;
  MusicSink& sink_;
  std::vector<std::int32_t> playlist_;
  std::size_t position_ = 0;
  std::optional<Sound> track_;
  std::int32_t current_ = 0;
};

}  // namespace pvr::audio
