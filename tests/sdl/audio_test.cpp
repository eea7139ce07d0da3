/// @file audio_test.cpp The sound output on SDL's dummy audio driver.
#include "sdl/audio.h"

#include <SDL3/SDL.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>

#include "support/progress_wait.h"

namespace {

using namespace pvr::sdl;
using pvr::test::eventually;

// Starts audio on SDL's dummy driver, which needs no sound device. SDL picks the driver when the
// subsystem starts, so the hint has to be set before the guard is made.
class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "dummy");
    audio_.emplace();
    ASSERT_TRUE(audio_->started()) << SDL_GetError();
  }
  void TearDown() override {
    // The subsystem ends before the hint is reset. A test may have ended it already; resetting an
    // empty optional does nothing.
    audio_.reset();
    SDL_ResetHint(SDL_HINT_AUDIO_DRIVER);
  }

  std::optional<AudioSubsystem> audio_;
};

TEST_F(AudioTest, RateBounds) {
  // The values next to both limits fail and, in the second loop, the limits themselves pass, so
  // the range includes 8000 and 192000.
  for (const std::int32_t rate : {7999, 192001, 0, -44100}) {
    const auto output = open_audio(rate, nullptr);
    ASSERT_FALSE(output.has_value());
    EXPECT_EQ(output.error(),
              fmt::format("an audio stream of {} frames a second: the rate is 8000 to 192000", rate));
  }
  for (const std::int32_t rate : {8000, 44100, 192000}) {
    const auto output = open_audio(rate, nullptr);
    ASSERT_TRUE(output.has_value()) << output.error();
    EXPECT_EQ(output->rate(), rate);
  }
}

// The feeder on a stream of its own, read back with SDL_GetAudioStreamData.
class FeederTest : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    // Input and output have the same format, so SDL converts nothing and the samples come back
    // exactly as they were put in. A frame is two 16-bit samples, 4 bytes.
    const SDL_AudioSpec spec{SDL_AUDIO_S16LE, 2, 44100};
    stream_ = SDL_CreateAudioStream(&spec, &spec);
    ASSERT_NE(stream_, nullptr) << SDL_GetError();
  }
  void TearDown() override {
    // The stream goes before the base class ends the audio subsystem.
    SDL_DestroyAudioStream(stream_);
    AudioTest::TearDown();
  }
  // Empties the stream, so each case of a loop starts with nothing queued. SDL counts in bytes,
  // hence the halving, and it returns -1 on failure, which is raised to 0 here and gives an empty
  // result.
  std::vector<std::int16_t> read_back() {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(SDL_GetAudioStreamAvailable(stream_)) / 2);
    const int got = SDL_GetAudioStreamData(stream_, samples.data(), static_cast<int>(samples.size() * 2));
    samples.resize(static_cast<std::size_t>(std::max(got, 0)) / 2);
    return samples;
  }
  SDL_AudioStream* stream_ = nullptr;
};

// The wanted amount is in bytes and is rounded up to whole frames of 4 bytes. So 5 bytes become 2
// frames, 4 samples, and 4097 bytes become 1025 frames, 2050 samples.
TEST_F(FeederTest, AsksTheSourceOnceForWholeFrames) {
  const struct {
    int additional;
    std::size_t samples;
  } cases[] = {{5, 4}, {4, 2}, {1, 2}, {4096, 2048}, {4097, 2050}};
  for (const auto& c : cases) {
    int calls = 0;
    std::size_t asked = 0;
    bool zeroed = true;
    AudioFeeder feeder{[&](std::span<std::int16_t> samples) {
                         ++calls;
                         asked = samples.size();
                         for (auto s : samples) zeroed = zeroed && s == 0;
                         // Numbering the samples from 1 lets the first and last values read back
                         // show that the whole span arrived, with nothing cut off.
                         for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(i + 1);
                       },
                       {}};
    // A larger buffer left from before must still arrive zeroed.
    feeder.buffer.assign(8192, 77);
    on_audio_wanted(&feeder, stream_, c.additional, c.additional);
    EXPECT_EQ(calls, 1) << c.additional;
    EXPECT_EQ(asked, c.samples) << c.additional;
    EXPECT_TRUE(zeroed) << c.additional;
    const auto out = read_back();
    ASSERT_EQ(out.size(), c.samples) << c.additional;
    EXPECT_EQ(out.front(), 1);
    EXPECT_EQ(out.back(), static_cast<std::int16_t>(c.samples));
  }
}

TEST_F(FeederTest, NoSourcePlaysSilenceAndNothingWantedDoesNothing) {
  AudioFeeder feeder;
  on_audio_wanted(&feeder, stream_, 5, 5);
  EXPECT_EQ(read_back(), std::vector<std::int16_t>(4, 0));

  int calls = 0;
  AudioFeeder counted{[&](std::span<std::int16_t>) { ++calls; }, {}};
  // The third argument is what is needed now and the fourth the total. With nothing needed, the
  // total of 100 mustn't cause a call.
  on_audio_wanted(&counted, stream_, 0, 100);
  on_audio_wanted(&counted, stream_, -4, 100);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(SDL_GetAudioStreamAvailable(stream_), 0);
}

TEST_F(FeederTest, BufferGrowsOnlyForLargerRequests) {
  AudioFeeder feeder;
  on_audio_wanted(&feeder, stream_, 4096, 4096);
  // The small request in between mustn't give the storage up. An unchanged address after the
  // second large request shows that the buffer was reused.
  const auto* storage = feeder.buffer.data();
  on_audio_wanted(&feeder, stream_, 400, 400);
  on_audio_wanted(&feeder, stream_, 4096, 4096);
  EXPECT_EQ(feeder.buffer.data(), storage);
}

TEST_F(AudioTest, ReplacedSourceIsNeverCalledAgainAndReleasedAtOnce) {
  // The sources run on SDL's audio thread, so the counters are atomic. They are declared before
  // the output, which is therefore destroyed first and can't call a source whose counter is gone.
  std::atomic<int> old_calls = 0;
  std::atomic<int> new_calls = 0;
  auto owned = std::make_shared<int>(1);
  std::weak_ptr<int> watch = owned;
  // Moving the pointer into the source makes the source its sole owner, so the weak pointer
  // expires exactly when the source is destroyed.
  auto output = open_audio(44100, [&old_calls, owned = std::move(owned)](std::span<std::int16_t>) { ++old_calls; });
  ASSERT_TRUE(output.has_value()) << output.error();
  ASSERT_TRUE(eventually([&] { return old_calls > 0; })) << "the dummy driver never asked for sound";

  output->set_source([&new_calls](std::span<std::int16_t>) { ++new_calls; });
  // Read after the swap has returned. From then on no call of the old source may be running or
  // still to come, or the later comparison fails.
  const int calls_at_swap = old_calls;
  EXPECT_TRUE(watch.expired());
  // Two calls of the new source give the audio thread time in which a leftover call of the old one
  // would show.
  ASSERT_TRUE(eventually([&] { return new_calls > 1; }));
  EXPECT_EQ(old_calls, calls_at_swap);

  // A moved-from output drops a new source.
  AudioOutput moved = std::move(*output);
  auto dropped = std::make_shared<int>(2);
  std::weak_ptr<int> dropped_watch = dropped;
  output->set_source([dropped = std::move(dropped)](std::span<std::int16_t>) {});
  EXPECT_TRUE(dropped_watch.expired());
  const int before = new_calls;
  // The output that was moved to keeps playing the source it took over, untouched by the call on
  // the empty one.
  EXPECT_TRUE(eventually([&] { return new_calls > before; }));
}

TEST_F(AudioTest, ClosingStopsTheSubsystemItStarted) {
  // SDL counts the starts of a subsystem. The fixture's own start has to end first, or audio would
  // stay on whatever the output does.
  audio_.reset();
  ASSERT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  {
    auto output = open_audio(22050, nullptr);
    ASSERT_TRUE(output.has_value()) << output.error();
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  }
  // The output has left its scope, and with it went the start it had made.
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

}  // namespace
