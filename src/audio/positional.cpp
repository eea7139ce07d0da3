/// @file positional.cpp Hearing a place, and the table of placed sounds.
#include "audio/positional.h"

#include <algorithm>
#include <cstdlib>

#include "audio/volume.h"

namespace pvr::audio {

namespace {

// The gain of a 16.16 volume by a 16.16 factor, in 64 bits.
std::int32_t scaled(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>((std::int64_t{a} * b) >> 16);
}

}  // namespace

Loudness hearing(classic::Point listener, classic::Point sound, std::int32_t range, std::int32_t zoom) {
  if (zoom == 0) return {kFullGain, 0};
  // The range in 16.16 world units at this zoom.
  const std::int64_t reach = std::clamp<std::int64_t>(
      (std::int64_t{static_cast<std::int16_t>(range)} << 32) / zoom, -0x7FFFFFFF, 0x7FFFFFFF);
  const std::int64_t near = (std::abs(reach) * 56755) >> 16;  // 56755 / 65536 is about sqrt(3) / 2
  const std::int64_t k = near * near / 65536;
  const std::int64_t dy = std::int64_t{sound.y} - listener.y;
  const std::int64_t dx = std::int64_t{sound.x} - listener.x;
  const std::int64_t half = reach / 2;
  const auto ear = [&](std::int64_t across) -> std::int64_t {
    const std::int64_t d = across * across / 65536 + dy * dy / 65536 + k;
    return d == 0 ? 0 : (k << 16) / d;
  };
  const std::int64_t left = ear(dx + half);
  const std::int64_t right = ear(dx - half);
  return {static_cast<std::int32_t>(std::max(left, right)), static_cast<std::int32_t>(right - left)};
}

std::uint32_t PositionalSounds::play(SoundRequest request, classic::Point position, std::uint32_t object,
                                     const Earshot& earshot) {
  const std::int32_t volume = std::min(request.volume, kFullGain);
  const Loudness heard = hearing({earshot.listener.x, earshot.listener.y}, position, earshot.listener.range,
                                 earshot.zoom);
  request.volume = scaled(heard.gain, volume);
  request.pitch = 0x10000;  // placed sounds always play at their natural pitch
  request.pan = heard.pan;
  const std::uint32_t pool_token = pool_.play_token(request);
  if (pool_token == 0) return 0;
  // The pool's 64 tokens keep a free entry in reach; should an entry still
  // hold a token the pool gave out again, the new sound is let go rather
  // than searched for without end. Public token 0 means none.
  for (std::size_t tries = 0; tries < 2 * kEntries; ++tries) {
    ++counter_;
    if (counter_ == 0 || entries_[counter_ % kEntries].pool_token != 0) continue;
    entries_[counter_ % kEntries] = {object, position, volume, counter_, pool_token};
    return counter_;
  }
  pool_.release(pool_token);
  return 0;
}

PositionalSounds::Entry* PositionalSounds::entry_of(std::uint32_t token) {
  Entry& entry = entries_[token % kEntries];
  return entry.token == token && entry.pool_token != 0 ? &entry : nullptr;
}

const PositionalSounds::Entry* PositionalSounds::entry_of(std::uint32_t token) const {
  return const_cast<PositionalSounds*>(this)->entry_of(token);
}

bool PositionalSounds::stop(std::uint32_t token) {
  Entry* entry = entry_of(token);
  if (entry == nullptr) return false;
  pool_.release(entry->pool_token);
  entry->object = 0;
  entry->pool_token = 0;
  return true;
}

bool PositionalSounds::set_volume(std::uint32_t token, std::int32_t volume) {
  Entry* entry = entry_of(token);
  if (entry == nullptr) return false;
  entry->volume = volume;
  return true;
}

bool PositionalSounds::finished(std::uint32_t token) const { return entry_of(token) == nullptr; }

void PositionalSounds::update(const Earshot& earshot, const PositionOf& position_of) {
  for (Entry& entry : entries_) {
    if (entry.pool_token == 0) continue;
    if (pool_.finished(entry.pool_token)) {
      pool_.release(entry.pool_token);
      entry.object = 0;
      entry.pool_token = 0;
      continue;
    }
    if (entry.object != 0) {
      if (const auto now = position_of ? position_of(entry.object) : std::nullopt) {
        entry.position = *now;
      } else {
        entry.object = 0;
      }
    }
    const Loudness heard = hearing({earshot.listener.x, earshot.listener.y}, entry.position,
                                   earshot.listener.range, earshot.zoom);
    pool_.set_token_volume(entry.pool_token, scaled(entry.volume, heard.gain));
    pool_.set_token_pan(entry.pool_token, heard.pan);
  }
}

void PositionalSounds::detach_all() {
  for (Entry& entry : entries_) entry.object = 0;
}

}  // namespace pvr::audio
