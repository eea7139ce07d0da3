/// @file menu_sound_test.cpp The front-end bank and the menu's sound: its
/// five UI sounds, its music loop and its one sample, heard through its mix.
#include "sound/menu_sound.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "audio/names.h"
#include "audio/volume.h"
#include "support/wav_writer.h"

namespace pvr::sound {
namespace {

using Samples = std::vector<std::int16_t>;
using pvr::utils::Bytes;

constexpr std::int32_t kMenuRate = 44100;

// Game files in memory; the reader counts what it is asked for.
struct MenuFiles {
  pvr::audio::FileReader reader() {
    return [this](std::string_view path) -> std::optional<Bytes> {
      ++asked;
      const auto it = files.find(std::string(path));
      if (it == files.end()) return std::nullopt;
      return it->second;
    };
  }
  std::map<std::string, Bytes> files;
  int asked = 0;
};

Bytes constant_wav(std::int16_t value, std::size_t frames, std::uint32_t rate = kMenuRate) {
  return pvr::test::wav16(rate, 1, Samples(frames, value));
}

// Every menu file: UI sound kind k is 4 frames of 1000 * (k + 1), the loop
// three frames 5, 6, 7.
MenuFiles all_menu_files() {
  MenuFiles f;
  const auto rows = pvr::audio::frontend_files();
  for (std::size_t kind = 0; kind < 5; ++kind) {
    f.files[std::string(rows[pvr::audio::UiSoundPlayer::kSounds[kind]])] =
        constant_wav(static_cast<std::int16_t>(1000 * (kind + 1)), 4);
  }
  f.files[std::string(rows[kMenuLoopSound])] = pvr::test::wav16(kMenuRate, 1, Samples{5, 6, 7});
  return f;
}

Samples left_of(MenuSound& menu, std::size_t frames) {
  Samples out(2 * frames, 999);
  menu.mix(out);
  Samples left;
  for (std::size_t i = 0; i < out.size(); i += 2) {
    EXPECT_EQ(out[i], out[i + 1]);  // everything here is centred
    left.push_back(out[i]);
  }
  return left;
}

TEST(FrontendBank, LoadsRowsOnlyAndHasNoSpeech) {
  MenuFiles files = all_menu_files();
  FrontendBank bank;
  EXPECT_FALSE(bank.load(files.reader(), 30));
  EXPECT_FALSE(bank.load(files.reader(), pvr::audio::kSampleSound));
  EXPECT_EQ(files.asked, 0);
  EXPECT_FALSE(bank.load(files.reader(), 0));  // not among the files
  EXPECT_EQ(files.asked, 1);
  EXPECT_TRUE(bank.load(files.reader(), 23));
  ASSERT_NE(bank.sound(23), nullptr);
  EXPECT_EQ(bank.sound(23)->samples, Samples(4, 1000));
  EXPECT_EQ(bank.sound(22), nullptr);
  EXPECT_FALSE(bank.resolve(pvr::audio::SpeechLine{1, 1}).has_value());
  EXPECT_FALSE(bank.resolve(std::uint16_t{23}).has_value());

  // The front-end rules: a file the bank rules would take, with its data
  // cut short, is refused and leaves the old sound.
  const Bytes cut = pvr::test::riff_file(
      {{"fmt ", pvr::test::fmt_body(pvr::test::PcmFormat(1, kMenuRate))}, {"data", Bytes(8, std::byte{0}), 100}});
  EXPECT_FALSE(bank.load_bytes(cut, 23));
  EXPECT_EQ(bank.sound(23)->samples, Samples(4, 1000));
  // From bytes, under any number, replacing what was there.
  EXPECT_TRUE(bank.load_bytes(constant_wav(9, 2), 23));
  EXPECT_EQ(bank.sound(23)->samples, Samples(2, 9));
  EXPECT_TRUE(bank.load_bytes(constant_wav(9, 2), 300));
}

TEST(MenuSound, WithoutFilesEverythingIsSilentButSamplesPlay) {
  MenuFiles none;
  MenuSound menu(none.reader(), kMenuRate);
  EXPECT_EQ(menu.ui_sounds_read(), 0u);
  EXPECT_FALSE(menu.music_loaded());
  for (std::uint8_t kind = 0; kind < 5; ++kind) menu.play_ui_sound(kind);
  menu.start_music();
  EXPECT_EQ(left_of(menu, 4), Samples(4, 0));
  EXPECT_TRUE(menu.play_sample(constant_wav(300, 2)));
  EXPECT_EQ(left_of(menu, 3), (Samples{300, 300, 0}));
}

TEST(MenuSound, UiSoundsAtTheVolumeSetBeforeThem) {
  MenuFiles files = all_menu_files();
  MenuSound menu(files.reader(), kMenuRate);
  EXPECT_EQ(menu.ui_sounds_read(), 5u);
  EXPECT_TRUE(menu.music_loaded());
  EXPECT_EQ(left_of(menu, 2), Samples(2, 0));  // construction plays nothing

  // Kind 2 is "refused": front-end sound 27, the third UI file.
  menu.play_ui_sound(2);
  EXPECT_EQ(left_of(menu, 1), Samples{3000});
  // A volume applies to what starts later.
  menu.set_volume(50);
  EXPECT_EQ(left_of(menu, 1), Samples{3000});
  menu.play_ui_sound(0);
  // 3000 at full for its last two frames, 1000 at -10 dB (10362 in Q15).
  EXPECT_EQ(left_of(menu, 3), (Samples{3000 + 316, 3000 + 316, 316}));
  // The same kind again cuts its voice off.
  menu.play_ui_sound(0);
  EXPECT_EQ(left_of(menu, 1), Samples{316});
  EXPECT_THROW(menu.play_ui_sound(5), std::out_of_range);

  menu.set_volume(120);
  EXPECT_EQ(menu.volume(), 100);
  menu.set_volume(-1);
  EXPECT_EQ(menu.volume(), 0);
}

TEST(MenuSound, MusicLoopsAndGoesSilentWithoutStopping) {
  MenuFiles files = all_menu_files();
  MenuSound menu(files.reader(), kMenuRate);
  menu.start_music();
  EXPECT_EQ(left_of(menu, 7), (Samples{5, 6, 7, 5, 6, 7, 5}));
  menu.set_music_audible(false);
  EXPECT_EQ(left_of(menu, 2), Samples(2, 0));
  menu.set_music_audible(true);
  EXPECT_EQ(left_of(menu, 2), (Samples{5, 6}));  // it went on while silent

  // A volume of -3 is 0 and silences the running loop at once.
  menu.set_music_volume(-3);
  EXPECT_EQ(menu.music_volume(), 0);
  EXPECT_EQ(left_of(menu, 2), Samples(2, 0));
  menu.set_music_volume(150);
  EXPECT_EQ(menu.music_volume(), 100);
  EXPECT_EQ(left_of(menu, 1), Samples{6});
  menu.stop_music();
  EXPECT_EQ(left_of(menu, 3), Samples(3, 0));
}

TEST(MenuSound, OneSampleAtATime) {
  MenuFiles files = all_menu_files();
  MenuSound menu(files.reader(), kMenuRate);
  EXPECT_FALSE(menu.sample_playing());
  ASSERT_TRUE(menu.play_sample(constant_wav(100, 3)));
  EXPECT_TRUE(menu.sample_playing());
  EXPECT_EQ(left_of(menu, 1), Samples{100});
  // The second replaces the first before its bytes are stored.
  ASSERT_TRUE(menu.play_sample(constant_wav(200, 2, 22050)));
  EXPECT_TRUE(menu.sample_playing());
  EXPECT_EQ(left_of(menu, 4), (Samples{200, 200, 200, 100}));  // at its own rate, fading out
  EXPECT_FALSE(menu.sample_playing());  // finished, handle still kept

  // Bytes that don't parse: silence and false, the old voice gone too.
  ASSERT_TRUE(menu.play_sample(constant_wav(300, 4)));
  EXPECT_FALSE(menu.play_sample(pvr::utils::make_bytes({1, 2, 3})));
  EXPECT_FALSE(menu.sample_playing());
  EXPECT_EQ(left_of(menu, 2), Samples(2, 0));

  ASSERT_TRUE(menu.play_sample(constant_wav(400, 4)));
  menu.stop_sample();
  EXPECT_FALSE(menu.sample_playing());
  EXPECT_EQ(left_of(menu, 1), Samples{0});
  menu.stop_sample();
}

TEST(MenuSound, AudioThreadMixesWhileTheMenuPlays) {
  // The audio thread mixes chunk after chunk while the main thread starts,
  // changes and replaces every kind of voice; the mutex keeps them apart.
  MenuFiles files = all_menu_files();
  MenuSound menu(files.reader(), kMenuRate);
  const Bytes first = constant_wav(1000, 64);
  const Bytes second = pvr::test::wav16(22050, 2, Samples(96, -500));
  std::atomic<bool> stop = false;
  std::atomic<int> chunks = 0;
  std::atomic<int> steps = 0;
  std::thread audio([&] {
    Samples chunk(2048);
    int heard = -1;
    while (!stop) {
      // A device asks again only once it has played: here, once the main
      // thread has taken another step. Mixing back to back would hold the
      // mutex nearly all the time and keep the main thread waiting on it.
      const int now = steps;
      if (now == heard) {
        std::this_thread::yield();
        continue;
      }
      heard = now;
      menu.mix(chunk);
      ++chunks;
    }
  });
  for (int i = 0; i < 1000; ++i, ++steps) {
    ASSERT_TRUE(menu.play_sample(i % 2 == 0 ? first : second));
    menu.play_ui_sound(static_cast<std::uint8_t>(i % 5));
    if (i % 7 == 0) menu.start_music();
    if (i % 11 == 0) menu.stop_music();
    menu.set_music_audible(i % 3 != 0);
    menu.set_music_volume(i % 101);
    menu.set_volume(100 - i % 101);
    if (i % 13 == 0) menu.stop_sample();
    (void)menu.sample_playing();
  }
  while (chunks < 10) {
    ++steps;
    std::this_thread::yield();
  }
  stop = true;
  audio.join();
  EXPECT_GE(chunks, 10);
}

}  // namespace
}  // namespace pvr::sound
