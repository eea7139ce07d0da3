/// @file music.cpp Reading, checking and starting the music tracks.
#include "audio/music.h"

#include <algorithm>

#include "audio/volume.h"
#include "audio/wav.h"

namespace pvr::audio {

MusicPlayer::MusicPlayer(FileReader reader, std::string folder, MusicSink& sink)
    : reader_(std::move(reader)), folder_(std::move(folder)), sink_(sink) {}

MusicPlayer::~MusicPlayer() {
  // The sink may still point at the Sound inside track_, even after the music has ended, so the
  // test is on the held track and not on music_playing. The stream is dropped here before the
  // members are destroyed.
  if (track_) sink_.stop_music();
}

void MusicPlayer::start(std::int32_t track, bool loop) {
  // The sink reads samples through a pointer to track_, so it must let go before the reset frees
  // them.
  if (track_) {
    sink_.stop_music();
    track_.reset();
  }
  // Every early return below leaves silence, with current_ at 0 and no track held.
  current_ = 0;
  if (track < 1 || track > static_cast<std::int32_t>(kTracks.size()) || !reader_) return;
  const std::string path = folder_ + "\\" + std::string(kTracks[static_cast<std::size_t>(track - 1)]);
  const std::optional<pvr::utils::Bytes> bytes = reader_(path);
  if (!bytes) return;
  const auto info = read_wav(*bytes, WavReading::stream);
  if (!info) return;
  const WavFormat& f = info->fmt;
  // Channels and bits are nonzero here, so the block_align match also rules out a division by 0
  // below.
  const bool supported = (f.channels == 1 || f.channels == 2) && (f.bits == 8 || f.bits == 16) &&
                         f.rate >= 100 && f.rate <= 200000 && f.block_align == f.bits * f.channels / 8;
  if (!supported) return;
  track_ = to_sound(*info);
  // Frames are bytes over block_align: 16-bit stereo (4) with 1,000,256 declared bytes plays
  // 250,000 frames. A loop resumes 4 bytes in: frame 1 there, frame 4 for 8-bit mono. Volume
  // starts at 0, so an earlier set_volume does not carry over.
  current_ = track;
  // The stream rules guarantee a declared size of at least kTailBytes.
  sink_.play_music({&*track_, (info->data_size - kTailBytes) / f.block_align, static_cast<std::uint8_t>(loop),
                    4u / f.block_align, 0});
}

void MusicPlayer::set_playlist(std::span<const std::int32_t> tracks) {
  if (tracks.empty()) return;
  const auto count = static_cast<std::ptrdiff_t>(std::min(tracks.size(), kMaxPlaylist));
  playlist_.assign(tracks.begin(), tracks.begin() + count);
  position_ = 0;
  start(playlist_.front(), false);
}

void MusicPlayer::next_track() {
  // A track that failed to start counts as ended, so the next call moves past it.
  if (playlist_.empty() || sink_.music_playing()) return;
  position_ = (position_ + 1) % playlist_.size();
  start(playlist_[position_], false);
}

void MusicPlayer::play_looped(std::int32_t track) {
  playlist_.clear();
  position_ = 0;
  start(track, true);
}

void MusicPlayer::set_volume(std::int32_t gain) {
  if (track_) sink_.set_music_volume(gain_to_db(std::clamp(gain, 0, kFullGain)));
}

void MusicPlayer::stop() {
  if (!sink_.music_playing()) return;
  sink_.stop_music();
  track_.reset();
  current_ = 0;
}

}  // namespace pvr::audio
