/// @file match_sound_test.cpp The match's sound: its master and music gains,
/// mix_into in chunks with saturating adds against the same events mixed
/// offline, the random playlist, the loader's failure, and the audio thread
/// mixing while the main thread drives the sound.
#include "sound/match_sound.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include "audio/names.h"
#include "audio/sim_view.h"
#include "audio/volume.h"
#include "support/sound_fixtures.h"
#include "support/wav_writer.h"

namespace pvr::sound {
namespace {

using Samples = std::vector<std::int16_t>;
constexpr std::int32_t kRate = 44100;

// Effect 10: a ramp at the output rate; effect 11: a constant at the most;
// effect 12: the least; track 1: a short stereo piece.
struct Files : pvr::test::SoundFiles {
  Files() {
    Samples ramp;
    for (int i = 0; i < 3000; ++i) ramp.push_back(static_cast<std::int16_t>(500 + 9 * i));
    add(*pvr::audio::effect_path(10), pvr::test::wav16(kRate, 1, ramp));
    add(*pvr::audio::effect_path(11), pvr::test::wav16(kRate, 1, Samples(4000, 32767)));
    add(*pvr::audio::effect_path(12), pvr::test::wav16(kRate, 1, Samples(4000, -32768)));
    add("DATA\\Streams\\ingame-01-generic.wav", pvr::test::wav16(kRate, 2, Samples(4000, 1200)));
  }
};

std::shared_ptr<MatchSound> load(const Files& files, std::span<const std::int32_t> playlist = {}) {
  auto sound = load_speech_banks(files.reader(), {}, {"user\\speech", "English"}, kRate, playlist, {});
  EXPECT_TRUE(sound.has_value());
  return sound ? *sound : nullptr;
}

pvr::sim::events::SoundPlay one_shot(std::uint16_t number) {
  return {pvr::sim::SoundRef::effect(number), 5, 0x10000, 0x10000, {}};
}

TEST(MatchSound, MasterGainFromVolumeFadeAndAudibility) {
  const Files files;
  const auto sound = load(files);
  struct Case {
    std::int32_t volume, fade;
    bool audible;
    std::int32_t master;
  };
  for (const Case c : {Case{100, 0, true, 0x10000}, Case{100, 0x4000, true, 0xC000}, Case{50, 0x4000, true, 0x8000},
                       Case{50, 0x8000, true, 0x8000}, Case{101, 0, true, 0x10000}, Case{-5, 0, true, 0},
                       Case{100, 0x20000, true, 0}, Case{100, 0, false, 0}}) {
    sound->set_volume(c.volume);
    sound->set_fade(c.fade);
    sound->set_audible(c.audible);
    EXPECT_EQ(sound->master(), c.master) << c.volume << " " << c.fade;
    EXPECT_EQ(sound->director().pool().master(), c.master);
  }
  sound->set_volume(101);
  EXPECT_EQ(sound->volume(), 100);
  sound->set_music_volume(-5);
  EXPECT_EQ(sound->music_volume(), 0);

  // Quiet changes no gain and waits for the next frame.
  sound->set_audible(true);
  sound->set_fade(0);
  sound->set_quiet(true, 500);
  EXPECT_EQ(sound->master(), 0x10000);
  EXPECT_EQ(sound->director().pool().master(), 0x10000);
}

TEST(MatchSound, SilencedVoicesRunOnAndNothingNewStarts) {
  const Files files;
  const auto sound = load(files);
  sound->play({11, 0, 8, 0x10000});
  sound->set_audible(false);
  Samples out(64);
  sound->mix_into(out);
  EXPECT_EQ(out, Samples(64));
  sound->play({11, 1, 8, 0x10000});  // fixed, but the pool starts nothing at master 0
  sound->set_audible(true);
  sound->mix_into(out);
  // The first voice is heard again; it kept its place, so it is not doubled.
  const Samples twice = out;
  sound->stop();
  Samples after(64);
  sound->mix_into(after);
  EXPECT_EQ(after, Samples(64));
  EXPECT_NE(twice[0], 0);
  EXPECT_LT(twice[0], 32767);
}

// The same events on a director over a plain mixer, mixed in one piece.
Samples offline(const Files& files, const std::vector<pvr::sim::Event>& events, std::size_t values) {
  auto bank = pvr::audio::ClassicBank::load(files.reader(), {}, {"user\\speech", "English"}, {});
  pvr::audio::Mixer mixer(*bank, kRate);
  pvr::audio::classic::ClassicDirector director(*bank, mixer, nullptr, MatchSound::default_options());
  pvr::sim::MatchState state;
  for (const auto& event : events) director.hear(event);
  director.play_step(pvr::audio::SimView(state));
  Samples out(values);
  mixer.mix(out);
  return out;
}

TEST(MatchSound, MixIntoAddsChunksOfTheOfflineMixSaturating) {
  const Files files;
  const std::vector<pvr::sim::Event> events = {one_shot(10)};
  const Samples expected = offline(files, events, 2500);
  ASSERT_NE(expected[0], 0);

  const auto sound = load(files);
  pvr::sim::MatchState state;
  for (const auto& event : events) sound->hear(event);
  sound->take_step(state);
  Samples out(2500, 3);
  sound->mix_into(out);  // 1024, 1024 and 452 values
  for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], expected[i] + 3) << "at " << i;

  // The loudest and the softest, added to a menu mix near the ends.
  for (const auto& [effect, menu, sum] : {std::tuple{11, 30000, 32767}, std::tuple{12, -30000, -32768}}) {
    const auto loud = load(files);
    loud->hear(one_shot(static_cast<std::uint16_t>(effect)));
    loud->take_step(state);
    Samples mix(2, static_cast<std::int16_t>(menu));
    loud->mix_into(mix);
    EXPECT_EQ(mix, Samples(2, static_cast<std::int16_t>(sum)));
  }
}

TEST(MatchSound, APlaylistStartsTheMusicAtTheMusicGain) {
  const Files files;
  const std::vector<std::int32_t> playlist = {1};
  const auto sound = load(files, playlist);
  EXPECT_EQ(sound->music().current(), 1);
  const auto heard = [&] {
    Samples out(4);
    sound->mix_into(out);
    return out[0];
  };
  // 75 percent of the full master: 49152.
  const std::int32_t gain = pvr::audio::voice_gains(pvr::audio::gain_to_db(49152), 0).left;
  EXPECT_EQ(heard(), (1200 * gain) >> 15);
  sound->set_volume(50);  // the master halves, and the music with it
  const std::int32_t half = pvr::audio::voice_gains(pvr::audio::gain_to_db(75 * 0x8000 / 100), 0).left;
  EXPECT_EQ(heard(), (1200 * half) >> 15);
  sound->set_music_volume(0);
  EXPECT_EQ(heard(), 0);
}

TEST(MatchSound, RandomPlaylistAndLoaderFailure) {
  std::uint32_t next = 0;
  const auto tracks = random_playlist([&] { return next += 7; });
  ASSERT_EQ(tracks.size(), 16u);
  for (std::size_t i = 0; i < tracks.size(); ++i) EXPECT_EQ(tracks[i], static_cast<std::int32_t>((7 * (i + 1)) % 11) + 1);
  EXPECT_THROW(random_playlist({}), std::bad_function_call);

  const Files files;
  const std::vector<pvr::assets::SpeechBankPlace> seven(7, {"user\\speech", "English"});
  const auto failed = load_speech_banks(files.reader(), seven, seven[0], kRate, {}, {});
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "more teams than WA's six");
}

// The audio thread mixes while the main thread hears, steps, frames and
// changes gains and playlists; a ThreadSanitizer build runs this too.
TEST(MatchSound, TheAudioThreadMixesWhileTheMainThreadDrives) {
  const Files files;
  const auto sound = load(files);
  std::atomic<bool> done = false;
  std::atomic<int> mixes = 0;
  std::thread audio([&] {
    Samples out(700);
    while (!done) {
      sound->mix_into(out);
      ++mixes;
    }
  });
  pvr::sim::MatchState state;
  const std::vector<std::int32_t> playlist = {1, 2};
  for (int i = 0; i < 300; ++i) {
    state.frame_block.frame = static_cast<std::uint32_t>(i);
    state.status.drowning_worms = i % 3;
    sound->hear(one_shot(static_cast<std::uint16_t>(10 + i % 3)));
    sound->take_step(state);
    sound->frame(state, {});
    sound->update_loops(state);
    sound->set_volume(i % 101);
    sound->set_fade(i * 100);
    if (i % 50 == 0) sound->set_playlist(playlist);
    if (i % 70 == 0) sound->stop_sounds();
    sound->play_effect(i % 100);
  }
  // End only once the audio thread has mixed at least once.
  while (mixes == 0) std::this_thread::yield();
  done = true;
  audio.join();
  sound->stop();
}

}  // namespace
}  // namespace pvr::sound
