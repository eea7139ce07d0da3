/// @file basics_test.cpp The platform's small services.
#include "sdl/basics.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <ctime>

#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using pvr::sdl::folder_path;

// A text that ends in separators loses them all, of either kind, while one without loses its last
// part: /opt/game/pellivar gives /opt/game. Roots keep theirs, as C: without the backslash would
// mean the current folder on that drive.
TEST(FolderPath, DropsTrailingSeparatorsButKeepsRoots) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"/home/a/pellivar/", "/home/a/pellivar"},
      {"/home/a/pellivar///", "/home/a/pellivar"},
      {"C:\\Games\\WA\\", "C:\\Games\\WA"},
      {"C:\\Games\\WA\\\\/", "C:\\Games\\WA"},
      {"C:\\", "C:\\"},
      {"/", "/"},
      {"/opt/game/pellivar", "/opt/game"},
  };
  for (const auto& c : cases) EXPECT_EQ(folder_path(c.text), std::filesystem::path(c.expected)) << c.text;
}

// Lines are filled as far as the width allows: "one two" has 7 characters and fits 7 but not 6.
// Runs of spaces shrink to one and outer spaces go, while an empty line stays. A word longer than
// the width starts a line of its own and is cut, and its rest shares a line with what follows, as
// in "d.more b" with exactly 8. A width of 0 acts like 1.
TEST(BoxLines, BreaksAtSpacesKeepsLineBreaksAndCutsOnlyOverlongWords) {
  const struct {
    const char* text;
    std::size_t width;
    const char* expected;
  } cases[] = {
      {"short enough", 12, "short enough"},
      {"one two three", 7, "one two\nthree"},
      {"one two three", 6, "one\ntwo\nthree"},
      {"one  two\n\nthree four", 9, "one two\n\nthree\nfour"},
      {" lead and trail ", 8, "lead and\ntrail"},
      {"a settings.toml.bad.more b", 8, "a\nsettings\n.toml.ba\nd.more b"},
      // Width counts characters, and a cut never splits one.
      {"\u00e9t\u00e9 \u00e9t\u00e9", 3, "\u00e9t\u00e9\n\u00e9t\u00e9"},
      {"\u00e9\u00e9\u00e9\u00e9\u00e9", 2, "\u00e9\u00e9\n\u00e9\u00e9\n\u00e9"},
      {"", 5, ""},
      {"ab c", 0, "a\nb\nc"},
  };
  for (const auto& c : cases) EXPECT_EQ(pvr::sdl::box_lines(c.text, c.width), c.expected) << c.text;
}

// Takes the lines apart and joins them with spaces. Getting the notice back unchanged proves that
// breaks replaced spaces only and that no word was cut.
TEST(BoxLines, TheSettingsNoticeFitsItsLines) {
  const std::string notice =
      "The settings file doesn't read (line 4, column 10: expected a newline or end of input after a value, "
      "saw 'x'), so PELLIVAR starts with the default settings. Your file is kept beside the new one as "
      "settings.toml.bad.";
  const auto lines = pvr::sdl::box_lines(notice, pvr::sdl::kBoxLineLength);
  std::string words;
  std::size_t start = 0;
  while (start <= lines.size()) {
    // The last line has no break after it, so find gives npos and the minimum turns that into the
    // end of the text. The start then moves past the size and ends the loop.
    const auto end = std::min(lines.find('\n', start), lines.size());
    // This counts bytes, which equals the characters here because the notice is plain ASCII.
    EXPECT_LE(end - start, pvr::sdl::kBoxLineLength);
    words += (words.empty() ? "" : " ") + lines.substr(start, end - start);
    start = end + 1;
  }
  EXPECT_EQ(words, notice);
  EXPECT_GT(std::count(lines.begin(), lines.end(), '\n'), 1);
}

// Rounding down would turn -1.9 seconds into -2; the fraction is dropped toward zero instead.
TEST(Seconds, TruncateTowardZero) {
  EXPECT_EQ(pvr::sdl::seconds_from_ns(1'900'000'000), 1);
  EXPECT_EQ(pvr::sdl::seconds_from_ns(-1'900'000'000), -1);
  EXPECT_EQ(pvr::sdl::seconds_from_ns(999'999'999), 0);
}

TEST(Clock, TimeAndDateAgreeWithTheSystem) {
  // Between two readings of the system's clock, however far apart.
  const auto before = static_cast<long long>(std::time(nullptr));
  const auto seconds = pvr::sdl::unix_seconds();
  const auto after = static_cast<long long>(std::time(nullptr));
  ASSERT_TRUE(seconds.has_value());
  // One second of slack on either side allows for two clock sources that change to the next second
  // at slightly different moments.
  EXPECT_GE(*seconds, before - 1);
  EXPECT_LE(*seconds, after + 1);
  const auto date = pvr::sdl::today();
  ASSERT_TRUE(date.has_value());
  // The date is checked by its ranges alone, so a run across midnight passes as well.
  EXPECT_GE(date->month, 1);
  EXPECT_LE(date->month, 12);
  EXPECT_GE(date->day, 1);
  EXPECT_LE(date->day, 31);
}

TEST(Clock, SleepUntilAPassedDeadlineReturnsAtOnce) {
  const std::uint64_t before = pvr::sdl::ticks_ns();
  pvr::sdl::sleep_until(0);
  pvr::sdl::sleep_until(before);
  // Without the check the wrapped difference would sleep for centuries.
  EXPECT_GE(pvr::sdl::ticks_ns(), before);
  // The deadline is 2 ms ahead, in nanoseconds. Waking late is fine, waking early isn't.
  const std::uint64_t target = pvr::sdl::ticks_ns() + 2'000'000;
  pvr::sdl::sleep_until(target);
  EXPECT_GE(pvr::sdl::ticks_ns(), target);
}

// The number holds three decimal digits each for the minor and the patch version: 3002010 splits
// into 3, 002 and 010, and the leading zeros are dropped in the text.
TEST(Version, TextOfPackedNumber) {
  EXPECT_EQ(pvr::sdl::version_text(3002010), "3.2.10");
  EXPECT_EQ(pvr::sdl::version_text(12034005), "12.34.5");
  EXPECT_EQ(pvr::sdl::sdl_version_text(), pvr::sdl::version_text(SDL_GetVersion()));
}

// SDL's verbose and debug priorities, 2 and 3, share one level. Values outside the named
// priorities, 0 and 8, fall back to info.
TEST(SdlLog, PrioritiesMapToLoggerLevels) {
  const struct {
    int priority;
    const char* level;
  } cases[] = {{1, "trace"}, {2, "debug"}, {3, "debug"}, {4, "info"}, {5, "warning"},
               {6, "error"}, {7, "critical"}, {0, "info"}, {8, "info"}};
  for (const auto& c : cases) {
    pvr::test::LogCapture log;
    pvr::sdl::on_sdl_log(nullptr, 3, c.priority, "a message");
    EXPECT_EQ(log.text(), std::string(c.level) + "|SDL: a message\n") << c.priority;
  }
}

TEST(SdlLog, RoutedMessagesReachTheLogger) {
  pvr::test::LogCapture log;
  pvr::sdl::route_sdl_log();
  // SDL by default drops application messages below info, so this line arrives only if the routing
  // has lowered that limit too.
  SDL_LogVerbose(SDL_LOG_CATEGORY_APPLICATION, "routed %d", 7);
  SDL_LogWarn(SDL_LOG_CATEGORY_AUDIO, "careful");
  EXPECT_TRUE(log.has("debug|SDL: routed 7")) << log.text();
  EXPECT_TRUE(log.has("warning|SDL: careful")) << log.text();
  // The output function and the priorities belong to the whole process, so they are put back for
  // the tests that follow.
  SDL_SetLogOutputFunction(SDL_GetDefaultLogOutputFunction(), nullptr);
  SDL_ResetLogPriorities();
}

TEST(FileTime, FilesOnlyAsWindowsFileTime) {
  pvr::test::TempDir dir;
  const auto file = dir.write_text("a.txt", "x");
  const auto time = pvr::sdl::file_modified_time(file);
  ASSERT_TRUE(time.has_value());
  // 100 ns intervals since 1601: now is 11,644,473,600 s past that.
  const auto now = static_cast<std::uint64_t>(std::time(nullptr) + 11'644'473'600LL) * 10'000'000ULL;
  // In units of 100 ns the margins are 5 seconds ahead and 3600 seconds back, which leaves room
  // for coarse or lagging file system times.
  EXPECT_LE(*time, now + 50'000'000ULL);
  EXPECT_GE(*time, now - 36'000'000'000ULL);
  // A folder exists and has a time of its own, yet gives no value, the same as a missing file.
  EXPECT_FALSE(pvr::sdl::file_modified_time(dir.path()).has_value());
  EXPECT_FALSE(pvr::sdl::file_modified_time(dir.path() / "missing").has_value());
}

TEST(Folders, PrefFolderHasNoTrailingSeparator) {
  pvr::test::TempDir dir;
  // SDL reads its own copy of the environment.
  SDL_Environment* environment = SDL_GetEnvironment();
  const char* old_data = SDL_GetEnvironmentVariable(environment, "XDG_DATA_HOME");
  // The value is copied because the pointer belongs to SDL's environment and may not outlive the
  // change of the variable.
  const std::string saved = old_data != nullptr ? old_data : "";
  SDL_SetEnvironmentVariable(environment, "XDG_DATA_HOME", dir.path().c_str(), true);
  const auto folder = pvr::sdl::pref_folder("tandrel", "pellivar");
  // The variable is restored before the first check that can end the test. One that wasn't set is
  // removed again, since an empty value isn't the same as none.
  if (old_data != nullptr) {
    SDL_SetEnvironmentVariable(environment, "XDG_DATA_HOME", saved.c_str(), true);
  } else {
    SDL_UnsetEnvironmentVariable(environment, "XDG_DATA_HOME");
  }
  ASSERT_TRUE(folder.has_value()) << folder.error();
  // Paths compare by their parts and a trailing separator adds an empty one, so this equality also
  // shows that none is left.
  EXPECT_EQ(*folder, dir.path() / "tandrel" / "pellivar");
  EXPECT_TRUE(std::filesystem::is_directory(*folder));

  const auto base = pvr::sdl::base_folder();
  ASSERT_TRUE(base.has_value()) << base.error();
  // The test program itself is the landmark: it has to be built as test_sdl and lie in the base
  // folder.
  EXPECT_TRUE(std::filesystem::exists(*base / "test_sdl"));
}

TEST(Subsystems, GuardStopsOnlyTheStartItMade) {
  SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "dummy");
  {
    pvr::sdl::AudioSubsystem first;
    ASSERT_TRUE(first.started()) << pvr::sdl::error_text();
    EXPECT_EQ(pvr::sdl::audio_driver(), "dummy");
    // The move hands the start over. The first guard must then report none, or both would end it
    // when the scope closes.
    pvr::sdl::AudioSubsystem moved = std::move(first);
    EXPECT_FALSE(first.started());
    EXPECT_TRUE(moved.started());
    { pvr::sdl::AudioSubsystem second; }
    // The guard in the inner scope made a start of its own and ended just that one, so the start
    // held by the moved guard keeps audio on.
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  }
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  // With the subsystem off there is no current driver, and the name is empty rather than an error.
  EXPECT_EQ(pvr::sdl::audio_driver(), "");
}

TEST(AppMetadata, Sets) {
  ASSERT_TRUE(pvr::sdl::set_app_metadata("PELLIVAR", "0.1.1").has_value());
  EXPECT_STREQ(SDL_GetAppMetadataProperty(SDL_PROP_APP_METADATA_NAME_STRING), "PELLIVAR");
}

}  // namespace
