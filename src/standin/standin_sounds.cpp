/// @file standin_sounds.cpp Synthesising the stand-in sounds.
#include "standin/standin_sounds.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "standin/wav_writer.h"
#include "standin/names.h"

namespace pvr::standin {
namespace {

// Sounds are computed from arithmetic alone, as mono signals of doubles around -1 to 1 that wav_of
// turns into 16-bit WAV data. The public functions choose a generator and its settings from a name
// or a speech line's number, and most generators size their buffer with silence and then fill it
// sample by sample. Inside a generator, t usually runs from 0 up to 1 over the sound, so envelopes
// stretch with its length, while pitches use the sample index and kRate. No state outlives a call:
// seeds come from the input, so equal input gives equal samples.
constexpr std::uint32_t kRate = 22050;
constexpr double kTau = 2 * std::numbers::pi;


/// A seeded noise source of its own, the same on every machine.
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : state_(seed) {}
  double next() {
    state_ = state_ * 1664525u + 1013904223u;
    // The shift keeps the upper 24 bits of the state, so the result lies in [-1, 1): 0 gives -1
    // and 2^23 gives 0.
    return static_cast<double>(state_ >> 8) / double(1u << 23) - 1.0;
  }

 private:
  std::uint32_t state_;
};

std::vector<double> silence(double seconds) { return std::vector<double>(static_cast<std::size_t>(seconds * kRate), 0.0); }

// Generators may overshoot, since this clamps first: 1.6 becomes 1.0 and then 24000, which fits 16
// bits, so the cast can't wrap.
utils::Bytes wav_of(const std::vector<double>& signal) {
  std::vector<std::int16_t> samples(signal.size());
  for (std::size_t i = 0; i < signal.size(); ++i)
    samples[i] = static_cast<std::int16_t>(std::lround(std::clamp(signal[i], -1.0, 1.0) * 24000));
  return wav16(kRate, 1, samples);
}

/// A noise burst that falls away, low-passed harder as it fades: a bang.
std::vector<double> bang(double seconds, double brightness, std::uint32_t seed) {
  std::vector<double> out = silence(seconds);
  Noise noise(seed);
  double low = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = double(i) / out.size();
    // The share of each new noise value that gets through. With brightness 0.35 it falls from 0.37
    // to about 0.02, so the high part dies first. It must stay at or below 1 to keep `low` within
    // the noise's range.
    const double k = brightness * (1 - t) + 0.02;
    low += (noise.next() - low) * k;
    out[i] = low * std::exp(-4 * t) * 1.6;
  }
  return out;
}

/// A tone gliding from one pitch to another, with a soft start and end.
std::vector<double> glide(double seconds, double from_hz, double to_hz, double square = 0) {
  std::vector<double> out = silence(seconds);
  double phase = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = double(i) / out.size();
    // The phase is summed step by step because the pitch changes; multiplying the current pitch by
    // the elapsed time would overshoot the glide's target.
    phase += kTau * (from_hz + (to_hz - from_hz) * t) / kRate;
    const double s = std::sin(phase);
    const double wave = square > 0 ? std::clamp(s * (1 + 8 * square), -1.0, 1.0) : s;
    // The rise takes the first 1/40 of the sound and the fall the last 1/8: 5 ms and 25 ms of a
    // 0.2 second tone. Starting and ending near zero lets notes be joined without a click.
    out[i] = wave * std::min({1.0, t * 40, (1 - t) * 8}) * 0.7;
  }
  return out;
}

/// A click: a few milliseconds of a bright pulse.
std::vector<double> click(double hz) {
  std::vector<double> out = silence(0.02);
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = std::sin(kTau * hz * i / kRate) * std::exp(-double(i) / (kRate * 0.003));
  return out;
}

/// A splash: a hiss with a bubbling tone under it.
std::vector<double> splash(double seconds, std::uint32_t seed) {
  std::vector<double> out = bang(seconds, 0.5, seed);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = double(i) / out.size();
    // The wobble follows t, so the tone swings nine times however long the splash is.
    out[i] = out[i] * 0.7 + std::sin(kTau * (300 + 200 * std::sin(kTau * 9 * t)) * i / kRate) * 0.25 * (1 - t);
  }
  return out;
}

/// A loop of a whole number of cycles, so that it repeats without a seam.
std::vector<double> hum(double hz, std::uint32_t seed) {
  // About half a second, rounded to whole cycles: 81 Hz gives 41 cycles, or 0.506 seconds. The
  // overtone at twice the pitch then fits as well. silence drops the last fraction of a sample.
  const double period = std::round(hz * 0.5) / hz;
  std::vector<double> out = silence(period);
  Noise noise(seed);
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = std::sin(kTau * hz * i / kRate) * 0.35 + std::sin(kTau * 2 * hz * i / kRate) * 0.15 + noise.next() * 0.05;
  return out;
}

// The FNV-1a hash of the name's bytes. The cast keeps bytes above 127 from being sign-extended,
// which would make the seed depend on whether char is signed.
std::uint32_t seed_of(std::string_view name) {
  std::uint32_t h = 2166136261u;
  for (const char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

/// A voiced sound: a buzz at the voice's pitch shaped by two vowel
/// resonances, in one or two syllables.
std::vector<double> voice(double seconds, double hz, double rise, int syllables, std::uint32_t seed) {
  std::vector<double> out = silence(seconds);
  double phase = 0, band1 = 0, band2 = 0, v1 = 0, v2 = 0;
  const double f1 = 500 + seed % 300, f2 = 1200 + seed % 900;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = double(i) / out.size();
    // Phase counts cycles here, not radians, so the wrap below keeps it in [0, 1) for the
    // sawtooth. At 200 Hz a rise of 0.4 glides from 160 to 240 Hz, and a negative rise falls.
    phase += (hz * (1 + rise * (t - 0.5)) + 4 * std::sin(kTau * 5 * t)) / kRate;
    phase -= std::floor(phase);
    const double buzz = 2 * phase - 1;
    // Two resonators, one per vowel formant.
    const auto resonate = [](double in, double f, double& y, double& v) {
      const double w = kTau * f / kRate;
      v += (in - y) * w - v * 0.08;
      // This must use the v just updated: with the old one, the upper resonance (1200 Hz and more)
      // would grow instead of dying away.
      y += v * w;
      return y;
    };
    const double s = resonate(buzz, f1, band1, v1) * 0.6 + resonate(buzz, f2, band2, v2) * 0.4;
    // One hump per syllable, down to zero between them. The fmod keeps the sine from going
    // negative, where pow with 0.6 would give NaN.
    const double envelope = std::pow(std::sin(std::numbers::pi * std::fmod(t * syllables, 1.0)), 0.6);
    out[i] = s * envelope * 0.8;
  }
  return out;
}

}  // namespace

// The first matching test wins, so the order of the tests is part of the mapping: a name matching
// both "Explosion" and "Loop" gets a bang, not a hum. A new name needs checking against the
// earlier tests too.
utils::Bytes effect_sound(std::string_view name) {
  const std::uint32_t seed = seed_of(name);
  if (has(name, "Explosion") || has(name, "Nuke") || name == "Armageddon" || name == "AirStrike" ||
      name == "HolyGrenadeImpact" || name == "OilDrumImpact")
    return wav_of(bang(has(name, "Nuke") ? 1.2 : 0.6, 0.35, seed));
  if (name == "Splash" || name == "Splish" || name == "SnotPlop") return wav_of(splash(name == "Splash" ? 0.5 : 0.3, seed));
  if (has(name, "Loop")) return wav_of(hum(80 + seed % 120, seed));
  if (has(name, "Click") || has(name, "Tick") || has(name, "Select") || has(name, "Beep") || has(name, "Key") ||
      name == "Communicator" || name == "MineArm")
    return wav_of(click(has(name, "Beep") ? 1200 : 2200));
  if (has(name, "Fire") && !has(name, "Punch")) return wav_of(bang(0.12, 0.8, seed));
  if (has(name, "Powerup") || has(name, "Spring") || name == "JetPackStart" || name == "NinjaRopeFire" ||
      name == "WormPop" || name == "Teleport" || name == "CratePop" || name == "Collect" || name == "StartRound")
    return wav_of(glide(0.25, 300, 900));
  if (has(name, "Powerdown") || has(name, "Finish") || name == "UnFreeze" || name == "SuddenDeath")
    return wav_of(glide(0.3, 800, 250));
  if (has(name, "Impact") || has(name, "Landing") || has(name, "Drop") || has(name, "Bounce") || has(name, "Smash") ||
      has(name, "Walk"))
    return wav_of(glide(0.12, 160, 70));
  if (has(name, "Release") || has(name, "Whoosh") || name == "CameraPan") return wav_of(bang(0.25, 0.15, seed));
  if (has(name, "Cough")) return wav_of(bang(0.2, 0.3, seed));
  // Anything else: a short tone of a pitch of its own.
  return wav_of(glide(0.2, 300 + seed % 500, 300 + seed % 500, 0.3));
}

utils::Bytes speech_sound(std::uint32_t line, int voice_hz) {
  return wav_of(voice(0.25 + (line % 3) * 0.07, voice_hz * (1 + (line % 5) * 0.06), (line % 2 == 0 ? 0.4 : -0.3),
                      1 + static_cast<int>(line % 3), line * 2654435761u));
}

utils::Bytes frontend_sound(std::string_view file) {
  if (has(file, "menu-loop")) {
    // Four bars of four notes over a chord each, square-ish and soft, 4
    // seconds in whole cycles so that the end meets the start.
    constexpr double kChords[4][3] = {{220.0, 277.18, 329.63}, {196.0, 246.94, 293.66}, {174.61, 220.0, 261.63}, {196.0, 246.94, 329.63}};
    std::vector<double> music;
    for (const auto& chord : kChords) {
      for (int beat = 0; beat < 4; ++beat) {
        // The fourth beat returns to the chord's first note an octave up: 220, 277.18, 329.63,
        // then 440 Hz in the first bar.
        const double hz = chord[beat % 3] * (beat == 3 ? 2 : 1);
        const std::size_t n = kRate / 4;
        for (std::size_t i = 0; i < n; ++i) {
          const double t = double(i) / n;
          double s = 0;
          for (const double c : chord) s += std::sin(kTau * c / 2 * i / kRate) * 0.12;
          s += std::clamp(std::sin(kTau * hz * i / kRate) * 3, -1.0, 1.0) * 0.2 * std::exp(-3 * t);
          // The phases restart with every note, so each note fades over 1/200 of its length at
          // both ends. This hides the jumps between notes and where the loop starts again.
          music.push_back(s * std::min(1.0, std::min(t, 1 - t) * 200));
        }
      }
    }
    return wav_of(music);
  }
  const std::uint32_t seed = seed_of(file);
  if (has(file, "negative") || has(file, "cantclick")) return wav_of(glide(0.18, 400, 200, 0.4));
  if (has(file, "positive") || has(file, "complete") || has(file, "appear")) return wav_of(glide(0.18, 500, 1000));
  return wav_of(click(1500 + seed % 1500));
}

utils::Bytes fanfare_sound() {
  std::vector<double> call;
  for (const double hz : {392.0, 523.25, 659.25, 783.99}) {
    // Comparing doubles for equality works because hz is a copy of the same literal. The last note
    // is held for 0.5 seconds, the others for 0.18.
    const std::vector<double> note = glide(hz == 783.99 ? 0.5 : 0.18, hz, hz, 0.5);
    call.insert(call.end(), note.begin(), note.end());
  }
  return wav_of(call);
}

}  // namespace pvr::standin
