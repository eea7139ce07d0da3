/// @file voice_pool.cpp Channels, stealing, tokens, master gain and speed.
#include "audio/voice_pool.h"

#include <algorithm>

#include "audio/volume.h"

namespace pvr::audio {

namespace {

// Below this play() falls back to the sound's own rate, while set_speed() leaves a running voice
// as it is, unless the result is exactly 0.
constexpr std::int32_t kMinFrequency = 100;

// The ratio n / d of a base frequency in 64 bits, limited to the most a
// voice plays at; a zero denominator gives 0, which plays the sound's own rate.
std::int64_t scaled_frequency(std::int64_t base, std::int32_t denominator, std::int32_t numerator) {
  if (denominator == 0) return 0;
  // The base is 64-bit, so the product is formed in 64 bits before the division truncates. A base
  // of 22050 at 2 / 1 gives 44100; at 10 / 1 it would be 220500 and is held to 200000.
  return std::min<std::int64_t>(numerator * base / denominator, VoicePool::kMaxFrequency);
}

}  // namespace

VoicePool::VoicePool(const SoundBank& bank, VoiceSink& sink) : bank_(bank), sink_(sink) {
  token_channels_.fill(-1);
  free_tokens_.reserve(kTokens);
  used_tokens_.reserve(kTokens);
  // Each token index is in exactly one of the two lists, so together they hold 64 and never
  // outgrow the reserved space. Tokens are taken from the back, hence index 63 goes out first.
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(kTokens); ++i) free_tokens_.push_back(i);
}

// This only clears the bookkeeping. The voice has to be stopped beforehand, because the reset
// loses its handle. A token stays in used_tokens_ until release(), so it can't be handed to
// someone else while its holder still has it.
void VoicePool::free_channel(Channel& channel) {
  if (channel.token >= 0) token_channels_[static_cast<std::size_t>(channel.token)] = -1;
  channel = Channel{};
}

std::int32_t VoicePool::volume_of(const Channel& channel) const {
  // In 64 bits: a full level at a full master gain is 2^32.
  return gain_to_db(channel.fixed != 0 ? channel.level
                                       : static_cast<std::int32_t>((std::int64_t{channel.level} * master_) >> 16));
}

int VoicePool::play(const SoundRequest& request) {
  // A master gain of 0 refuses fixed requests as well.
  if (master_ == 0 || request.id == 0 || request.id >= kSoundNumbers) return -1;
  const Sound* sound = bank_.sound(request.id);
  if (sound == nullptr) return -1;

  int taken = -1;
  int lowest = -1;
  for (int i = 0; i < static_cast<int>(kChannels); ++i) {
    const Channel& channel = channels_[static_cast<std::size_t>(i)];
    // A voice that has ended still occupies its channel until reap(), release() or a steal clears
    // the handle.
    if (channel.handle == 0) {
      taken = i;
      break;
    }
    // The <= lets the later channel win a tie: if channels 2 and 5 share the lowest priority, 5 is
    // the candidate.
    if (lowest < 0 || channel.priority <= channels_[static_cast<std::size_t>(lowest)].priority) lowest = i;
  }
  if (taken < 0) {
    Channel& victim = channels_[static_cast<std::size_t>(lowest)];
    if (victim.priority > request.priority) return -1;
    // The stolen token stays with its holder, who finds it finished.
    sink_.stop(victim.handle);
    taken = lowest;
  }
  Channel& channel = channels_[static_cast<std::size_t>(taken)];
  // For a stolen channel this unlinks the old token, so its holder can't adjust the new voice.
  free_channel(channel);

  channel.priority = request.priority;
  channel.rate = sound->rate;
  // A rate of 22050 with a pitch of 0x18000 (1.5) gives 33075. The speed ratio is left out here so
  // that set_speed() can apply a new one to the same base.
  channel.base_frequency =
      static_cast<std::int32_t>((static_cast<std::int64_t>(sound->rate) * request.pitch) >> 16);
  const std::int64_t frequency = scaled_frequency(channel.base_frequency, speed_denominator_, speed_numerator_);
  channel.frequency = frequency < kMinFrequency ? sound->rate : static_cast<std::uint32_t>(frequency);
  // A full request of 65536 is stored as 49152.
  channel.level = std::clamp(request.volume, 0, kFullGain) * 3 / 4;
  channel.fixed = request.fixed;
  channel.handle = sink_.play({request.id, request.loop, channel.frequency, volume_of(channel),
                               pan_of_offset(std::clamp(request.pan, -kFullGain, kFullGain))});
  return taken;
}

bool VoicePool::play_once(SoundRequest request) {
  request.loop = 0;
  return play(request) >= 0;
}

std::uint32_t VoicePool::play_token(const SoundRequest& request) {
  // Checked before playing, so no voice starts or steals a channel without a token to control it.
  if (free_tokens_.empty()) return 0;
  const int channel = play(request);
  if (channel < 0) return 0;
  const std::int32_t index = free_tokens_.back();
  free_tokens_.pop_back();
  used_tokens_.push_back(index);
  // The link is kept both ways: the token finds its channel, and the channel can unlink the token
  // when it is freed.
  token_channels_[static_cast<std::size_t>(index)] = channel;
  channels_[static_cast<std::size_t>(channel)].token = index;
  return static_cast<std::uint32_t>(index) + 1;
}

VoicePool::Channel* VoicePool::channel_of(std::uint32_t token) {
  if (token < 1 || token > kTokens) return nullptr;
  const std::int32_t channel = token_channels_[token - 1];
  return channel < 0 ? nullptr : &channels_[static_cast<std::size_t>(channel)];
}

const VoicePool::Channel* VoicePool::channel_of(std::uint32_t token) const {
  return const_cast<VoicePool*>(this)->channel_of(token);
}

bool VoicePool::release(std::uint32_t token) {
  if (token < 1 || token > kTokens) return false;
  // A stolen or stopped token has no channel left and skips to the lists, where it still has to be
  // given back.
  if (Channel* channel = channel_of(token)) {
    sink_.stop(channel->handle);
    free_channel(*channel);
  }
  const auto index = static_cast<std::int32_t>(token - 1);
  const auto it = std::find(used_tokens_.begin(), used_tokens_.end(), index);
  // A second release of the same token ends here, which keeps an index from entering the free list
  // twice.
  if (it == used_tokens_.end()) return false;
  *it = used_tokens_.back();
  used_tokens_.pop_back();
  free_tokens_.push_back(index);
  return true;
}

bool VoicePool::finished(std::uint32_t token) const {
  // A number outside 1..64 is reported as not finished, whereas one in range without a channel
  // counts as finished.
  if (token < 1 || token > kTokens) return false;
  const Channel* channel = channel_of(token);
  return channel == nullptr || !sink_.playing(channel->handle);
}

bool VoicePool::set_token_volume(std::uint32_t token, std::int32_t volume) {
  Channel* channel = channel_of(token);
  if (channel == nullptr) return false;
  // The level is stored without the master gain, so set_master() can work out the volume again
  // from it.
  channel->level = std::clamp(volume, 0, kFullGain);
  sink_.set_volume(channel->handle, volume_of(*channel));
  return true;
}

bool VoicePool::set_token_pan(std::uint32_t token, std::int32_t offset) {
  Channel* channel = channel_of(token);
  if (channel == nullptr) return false;
  sink_.set_pan(channel->handle, pan_of_offset(std::clamp(offset, -kFullGain, kFullGain)));
  return true;
}

void VoicePool::set_master(std::int32_t gain) {
  gain = std::clamp(gain, 0, kFullGain);
  if (gain == master_) return;
  master_ = gain;
  for (const Channel& channel : channels_) {
    // Fixed channels are passed over because the master gain has no part in their volume. A gain
    // of 0 stops no voice here; it only keeps play() from starting new ones.
    if (channel.handle != 0 && channel.fixed == 0) sink_.set_volume(channel.handle, volume_of(channel));
  }
}

void VoicePool::set_speed(std::int32_t denominator, std::int32_t numerator) {
  if (denominator == speed_denominator_ && numerator == speed_numerator_) return;
  // Stored first, so sounds started later use the ratio too.
  speed_denominator_ = denominator;
  speed_numerator_ = numerator;
  for (Channel& channel : channels_) {
    if (channel.handle == 0 || !sink_.playing(channel.handle)) continue;
    const std::int64_t frequency = scaled_frequency(channel.base_frequency, denominator, numerator);
    // A zero denominator lands here and returns the voice to the sound's own rate, without its
    // pitch.
    if (frequency == 0) {
      channel.frequency = channel.rate;
    } else if (frequency < kMinFrequency) {
      // At 1 / 300 a base of 22050 comes to 73, so the voice keeps the frequency it had.
      continue;
    } else {
      channel.frequency = static_cast<std::uint32_t>(frequency);
    }
    sink_.set_frequency(channel.handle, channel.frequency);
  }
}

void VoicePool::reap() {
  for (Channel& channel : channels_) {
    // Ended voices with a token are left alone, as their holder gives them back through release().
    if (channel.handle != 0 && channel.token < 0 && !sink_.playing(channel.handle)) {
      sink_.stop(channel.handle);
      free_channel(channel);
    }
  }
}

int VoicePool::cut() {
  int count = 0;
  for (Channel& channel : channels_) {
    // One-shots that have already ended are neither counted nor freed here; reap() clears those.
    if (channel.handle != 0 && channel.token < 0 && sink_.playing(channel.handle)) {
      sink_.stop(channel.handle);
      free_channel(channel);
      ++count;
    }
  }
  return count;
}

void VoicePool::stop_all() {
  for (Channel& channel : channels_) {
    if (channel.handle != 0) {
      sink_.stop(channel.handle);
      // Tokens are unlinked but not returned: holders see them finished and must still release
      // them, or play_token() runs out.
      free_channel(channel);
    }
  }
}

}  // namespace pvr::audio
