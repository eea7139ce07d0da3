/// @file app_sound_test.cpp The application's sound output: the menu's
/// sounds from a game folder, the sound settings and audibility, reloading,
/// the match's sound it mixes after the menu's, and what SDL's disk driver is
/// given to play.
#include "app/app_sound.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "audio/names.h"
#include "audio/sim_view.h"
#include "filesystem/text.h"
#include "support/log_capture.h"
#include "support/progress_wait.h"
#include "support/sound_fixtures.h"
#include "support/temp_dir.h"
#include "support/wav_writer.h"

namespace pvr::app {
namespace {

using pvr::sound::UiSound;
using Samples = std::vector<std::int16_t>;

// Game folders of front-end files: UI sound kind k is a constant
// 1000 * (k + 1), the menu loop a constant 100.
void write_menu_files(const pvr::test::TempDir& folder, const std::filesystem::path& below, bool with_loop,
                      int ui_sounds = 5) {
  const auto rows = pvr::audio::frontend_files();
  const auto write = [&](std::uint16_t number, std::int16_t value) {
    std::string path((below / "").string() + std::string(rows[number]));
    std::replace(path.begin(), path.end(), '\\', '/');
    folder.write(path, pvr::test::wav16(AppSound::kRate, 1, Samples(64, value)));
  };
  for (int kind = 0; kind < ui_sounds; ++kind) {
    write(pvr::audio::UiSoundPlayer::kSounds[static_cast<std::size_t>(kind)], static_cast<std::int16_t>(1000 * (kind + 1)));
  }
  if (with_loop) write(pvr::sound::kMenuLoopSound, 100);
}

// The first left sample of the menu's mix, heard by hand.
std::int16_t heard(const AppSound& sound) {
  Samples frame(2);
  sound.menu_sound().mix(frame);
  return frame[0];
}

// Runs with an audio driver that can't be had, so that no output opens and
// the tests mix the menu sound by hand.
class NoOutputTest : public ::testing::Test {
 protected:
  void SetUp() override { SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "no-such-driver"); }
  void TearDown() override { SDL_ResetHint(SDL_HINT_AUDIO_DRIVER); }
  pvr::test::TempDir folder;
};

TEST_F(NoOutputTest, LogsWhatItReadAndGoesOnWithoutSound) {
  write_menu_files(folder, "", true);
  pvr::test::LogCapture log;
  AppSound sound(folder.path());
  EXPECT_FALSE(sound.has_output());
  const auto path = pvr::filesystem::utf8_of_path(folder.path());
  EXPECT_TRUE(log.has("info|menu sounds: 5 of 5 read from " + path + ", with the music")) << log.text();
  bool warned = false;
  for (const auto& line : log.lines()) warned = warned || line.starts_with("warning|no sound: ");
  EXPECT_TRUE(warned) << log.text();

  // Everything still works on the sounds.
  sound.play_ui_sound(UiSound::refused);
  EXPECT_EQ(heard(sound), 3000);
  sound.play_ui_sound(static_cast<UiSound>(7));  // any other kind is the click
  EXPECT_EQ(heard(sound), 3000 + 2000);
  sound.set_menu_volume(50);
  sound.play_ui_sound(UiSound::no);
  EXPECT_EQ(heard(sound), 3000 + 2000 + 1581);  // 5000 at -10 dB: 5000 * 10362 >> 15
}

TEST_F(NoOutputTest, MenuSoundLogLines) {
  pvr::test::LogCapture log;
  { AppSound none(std::filesystem::path{}); }
  EXPECT_TRUE(log.has("info|no menu sounds: no game folder")) << log.text();
  log.clear();
  { AppSound empty(folder.path()); }
  const auto path = pvr::filesystem::utf8_of_path(folder.path());
  EXPECT_TRUE(log.has("warning|no menu sounds: none of them in " + path)) << log.text();
  write_menu_files(folder, "", false, 3);
  log.clear();
  { AppSound some(folder.path()); }
  EXPECT_TRUE(log.has("info|menu sounds: 3 of 5 read from " + path + ", without the music")) << log.text();
}

TEST_F(NoOutputTest, MenuMusicAudibility) {
  write_menu_files(folder, "", true);
  AppSound sound(folder.path());
  EXPECT_EQ(heard(sound), 0);
  sound.set_menu_music(true);
  EXPECT_EQ(heard(sound), 100);
  const struct {
    bool focused;
    bool dialog;
    bool background;
    std::int16_t loop;
  } cases[] = {{true, false, false, 100}, {false, false, false, 0}, {false, true, false, 100},
               {false, false, true, 100}, {false, true, true, 100}, {true, true, true, 100}};
  for (const auto& c : cases) {
    sound.set_focused(c.focused);
    sound.set_folder_dialog_open(c.dialog);
    sound.set_sound_in_background(c.background);
    EXPECT_EQ(heard(sound), c.loop) << c.focused << c.dialog << c.background;
  }
  sound.set_menu_music_volume(50);
  EXPECT_EQ(heard(sound), 31);
  // The clicks are heard while the music is not.
  sound.set_focused(false);
  sound.set_folder_dialog_open(false);
  sound.set_sound_in_background(false);
  sound.play_ui_sound(UiSound::click);
  EXPECT_EQ(heard(sound), 2000);
}

TEST_F(NoOutputTest, StoppingTheMusicEndsASample) {
  write_menu_files(folder, "", true);
  AppSound sound(folder.path());
  sound.set_menu_music(false);  // already off: nothing happens
  ASSERT_TRUE(sound.play_sample(pvr::test::wav16(22050, 1, Samples(64, 7))));
  sound.set_menu_music(false);
  EXPECT_TRUE(sound.sample_playing());
  sound.set_menu_music(true);
  sound.set_menu_music(false);
  EXPECT_FALSE(sound.sample_playing());
  EXPECT_EQ(heard(sound), 0);
  ASSERT_TRUE(sound.play_sample(pvr::test::wav16(22050, 1, Samples(64, 7))));
  sound.stop_sample();
  EXPECT_FALSE(sound.sample_playing());
}

TEST_F(NoOutputTest, MatchVolumesAreKept) {
  AppSound sound(folder.path());
  EXPECT_EQ(sound.match_volume(), 100);
  EXPECT_EQ(sound.match_music_volume(), 75);
  sound.set_match_volume(150);
  sound.set_match_music_volume(-5);
  EXPECT_EQ(sound.match_volume(), 100);
  EXPECT_EQ(sound.match_music_volume(), 0);
}

TEST_F(NoOutputTest, GameFolderReloadsUnlessCompleteAndTheSame) {
  write_menu_files(folder, "complete", true);
  write_menu_files(folder, "partial", false);
  const auto complete = folder.path() / "complete";
  AppSound sound(complete);
  sound.set_menu_volume(50);
  sound.set_menu_music_volume(50);
  const auto* first = &sound.menu_sound();

  // The same folder spelt with a trailing separator, or through "x/..": kept.
  sound.set_game_folder(complete / "");
  sound.set_game_folder(folder.path() / "partial" / ".." / "complete");
  EXPECT_EQ(&sound.menu_sound(), first);

  // Another folder: reloaded, with the volumes and the music carried over.
  sound.set_menu_music(true);
  sound.set_focused(false);
  sound.set_game_folder(folder.path() / "partial");
  EXPECT_NE(&sound.menu_sound(), first);
  EXPECT_EQ(sound.menu_sound().volume(), 50);
  EXPECT_EQ(sound.menu_sound().music_volume(), 50);
  EXPECT_FALSE(sound.menu_sound().music_loaded());

  // Incomplete: the same folder reloads.
  const auto* partial = &sound.menu_sound();
  pvr::test::LogCapture log;
  sound.set_game_folder(folder.path() / "partial");
  EXPECT_NE(&sound.menu_sound(), partial);
  EXPECT_EQ(log.lines().size(), 1u);

  // Back to the complete folder: the music plays on, silent while unfocused.
  sound.set_game_folder(complete);
  EXPECT_EQ(heard(sound), 0);
  sound.set_focused(true);
  EXPECT_EQ(heard(sound), 31);
}

// A match's effects: effect 10 is a ramp at the output rate.
struct MatchFiles : pvr::test::SoundFiles {
  MatchFiles() {
    for (int i = 0; i < 3000; ++i) ramp.push_back(static_cast<std::int16_t>(400 + 7 * i));
    add(*pvr::audio::effect_path(10), pvr::test::wav16(AppSound::kRate, 1, ramp));
  }
  std::shared_ptr<pvr::sound::MatchSound> load() const {
    auto sound = pvr::sound::load_speech_banks(reader(), {}, {"user\\speech", "English"}, AppSound::kRate, {}, {});
    return sound ? *sound : nullptr;
  }
  Samples ramp;
};

pvr::sim::events::SoundPlay ramp_shot() {
  return {pvr::sim::SoundRef::effect(10), 5, 0x10000, 0x10000, {}};
}

TEST_F(NoOutputTest, AMatchSoundTakesTheMatchVolumesAndAudibility) {
  const MatchFiles files;
  AppSound sound(folder.path());
  sound.set_match_volume(150);
  sound.set_match_music_volume(40);
  auto match = files.load();
  ASSERT_NE(match, nullptr);
  auto same = match;
  sound.set_match_sound(std::move(match));
  EXPECT_EQ(sound.match_sound(), same);
  EXPECT_EQ(same->volume(), 100);
  EXPECT_EQ(same->music_volume(), 40);
  EXPECT_EQ(same->master(), 0x10000);

  // The same sound again leaves the argument as it was.
  sound.set_match_sound(std::move(same));
  EXPECT_NE(same, nullptr);
  sound.set_match_volume(50);
  EXPECT_EQ(same->master(), 0x8000);

  // An open folder dialog keeps the menu music audible, not the match.
  sound.set_focused(false);
  sound.set_folder_dialog_open(true);
  EXPECT_EQ(same->master(), 0);
  sound.set_sound_in_background(true);
  EXPECT_EQ(same->master(), 0x8000);

  sound.set_match_sound(nullptr);
  EXPECT_EQ(sound.match_sound(), nullptr);
  EXPECT_EQ(same.use_count(), 1);
  std::shared_ptr<pvr::sound::MatchSound> none;
  sound.set_match_sound(std::move(none));
  EXPECT_EQ(sound.match_sound(), nullptr);
}

// SDL's disk driver writes what it is given to play into a file.
class DiskOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    output = folder.path() / "played.raw";
    SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "disk");
    SDL_SetHint(SDL_HINT_AUDIO_DISK_OUTPUT_FILE, output.c_str());
    SDL_SetHint(SDL_HINT_AUDIO_DISK_TIMESCALE, "0.25");
  }
  void TearDown() override {
    SDL_ResetHint(SDL_HINT_AUDIO_DRIVER);
    SDL_ResetHint(SDL_HINT_AUDIO_DISK_OUTPUT_FILE);
    SDL_ResetHint(SDL_HINT_AUDIO_DISK_TIMESCALE);
  }
  Samples played() const {
    const auto bytes = pvr::test::read_file(output);
    Samples samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(pvr::utils::get_u16(bytes, 2 * i));
    return samples;
  }
  pvr::test::TempDir folder;
  std::filesystem::path output;
};

TEST_F(DiskOutputTest, TheDeviceGetsTheMenusMix) {
  // A stereo ramp at the output rate, played at 50 percent (-10 dB, 10362
  // in Q15): after the silence before it, the file holds it scaled.
  Samples ramp;
  for (int i = 0; i < 3000; ++i) {
    ramp.push_back(static_cast<std::int16_t>(1000 + 7 * i));
    ramp.push_back(static_cast<std::int16_t>(-1000 - 5 * i));
  }
  {
    pvr::test::LogCapture log;
    AppSound sound(folder.path());
    ASSERT_TRUE(sound.has_output()) << log.text();
    EXPECT_TRUE(log.has("info|sound on SDL's disk driver, mixed for 44100 Hz")) << log.text();
    sound.set_menu_volume(50);
    ASSERT_TRUE(sound.play_sample(pvr::test::wav16(AppSound::kRate, 2, ramp)));
    ASSERT_TRUE(pvr::test::eventually([&] { return !sound.sample_playing(); }));
  }
  const Samples file = played();
  const auto start = std::find_if(file.begin(), file.end(), [](std::int16_t s) { return s != 0; });
  ASSERT_NE(start, file.end()) << "nothing was played";
  ASSERT_EQ((start - file.begin()) % 2, 0) << "a frame begins on a left sample";
  ASSERT_GE(file.end() - start, static_cast<std::ptrdiff_t>(ramp.size() + 2));
  for (std::size_t i = 0; i < ramp.size(); ++i) {
    ASSERT_EQ(start[static_cast<std::ptrdiff_t>(i)], (ramp[i] * 10362) >> 15) << "at " << i;
  }
  EXPECT_EQ(start[static_cast<std::ptrdiff_t>(ramp.size())], 0);
}

TEST_F(DiskOutputTest, TheDeviceGetsTheMatchsMixAsMixedOffline) {
  // The same one-shot on a director over a plain mixer, mixed in one piece.
  const MatchFiles files;
  const pvr::sim::MatchState state;
  Samples expected(2 * files.ramp.size());
  {
    auto bank = pvr::audio::ClassicBank::load(files.reader(), {}, {"user\\speech", "English"}, {});
    ASSERT_TRUE(bank.has_value());
    pvr::audio::Mixer mixer(*bank, AppSound::kRate);
    pvr::audio::classic::ClassicDirector director(*bank, mixer, nullptr, pvr::sound::MatchSound::default_options());
    director.hear(ramp_shot());
    director.play_step(pvr::audio::SimView(state));
    mixer.mix(expected);
  }
  ASSERT_NE(expected[0], 0);
  {
    AppSound sound(folder.path());  // no menu sounds: the menu's mix is silence
    ASSERT_TRUE(sound.has_output());
    auto match = files.load();
    ASSERT_NE(match, nullptr);
    const auto* heard = match.get();
    sound.set_match_sound(std::move(match));
    sound.match_sound()->hear(ramp_shot());
    sound.match_sound()->take_step(state);
    // Until the file holds the whole ramp after the silence before it.
    const auto written = [&] {
      const Samples file = played();
      const auto start = std::find_if(file.begin(), file.end(), [](std::int16_t v) { return v != 0; });
      return file.end() - start > static_cast<std::ptrdiff_t>(expected.size());
    };
    ASSERT_TRUE(pvr::test::wait_while_progress(written, [&] { return played().size(); }));
    sound.set_match_sound(nullptr);
    EXPECT_NE(heard, nullptr);
  }
  const Samples file = played();
  const auto start = std::find_if(file.begin(), file.end(), [](std::int16_t v) { return v != 0; });
  ASSERT_EQ((start - file.begin()) % 2, 0) << "a frame begins on a left sample";
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(start[static_cast<std::ptrdiff_t>(i)], expected[i]) << "at " << i;
  }
}

TEST_F(DiskOutputTest, MenuSoundsAreReplacedWhileTheAudioThreadMixes) {
  // Each reload swaps the audio thread's source under the stream's lock and
  // only then destroys the old menu sound; the audio thread meanwhile mixes.
  write_menu_files(folder, "a", true, 4);
  write_menu_files(folder, "b", false, 5);
  SDL_SetHint(SDL_HINT_AUDIO_DISK_TIMESCALE, "0");
  AppSound sound(folder.path() / "a");
  ASSERT_TRUE(sound.has_output());
  sound.set_menu_music(true);
  for (int i = 0; i < 100; ++i) {
    sound.set_game_folder(folder.path() / (i % 2 == 0 ? "b" : "a"));
    sound.play_ui_sound(static_cast<UiSound>(i % 5));
    sound.set_focused(i % 3 != 0);
    sound.set_menu_music_volume(i);
    ASSERT_TRUE(sound.play_sample(pvr::test::wav16(22050, 1, Samples(512, static_cast<std::int16_t>(i)))));
  }
  AppSound moved = std::move(sound);
  EXPECT_TRUE(moved.has_output());
  EXPECT_FALSE(sound.has_output());
  moved.set_game_folder(folder.path() / "b");
}

TEST_F(DiskOutputTest, MatchSoundsAreSwappedWhileTheAudioThreadMixes) {
  // Each swap replaces the source under the stream's lock; the old source's
  // reference to its match sound goes on this thread, after the lock.
  const MatchFiles files;
  SDL_SetHint(SDL_HINT_AUDIO_DISK_TIMESCALE, "0");
  AppSound sound(folder.path());
  ASSERT_TRUE(sound.has_output());
  const pvr::sim::MatchState state;
  std::weak_ptr<pvr::sound::MatchSound> last;
  for (int i = 0; i < 61; ++i) {
    auto match = i % 3 == 2 ? nullptr : files.load();
    last = match;
    sound.set_match_sound(std::move(match));
    if (auto now = sound.match_sound()) {
      now->hear(ramp_shot());
      now->take_step(state);
      now->frame(state, {});
    }
  }
  sound.set_match_sound(nullptr);
  EXPECT_TRUE(last.expired());
}

}  // namespace
}  // namespace pvr::app
