/*
 * Pins how system errors become sentences, how typed file names are cleaned and judged, and how
 * files are read under a size cap. A name is trimmed and loses a listed extension, then meets a
 * fixed order of refusals, so a name with two faults reports the earlier one. The code page is
 * shared state: the test that switches it puts UTF-8 back before checking its results. The reading
 * tests go from ordinary files to sparse ones around the cap, then to /proc and /dev, where the
 * reported size tells nothing useful.
 */
#include "filesystem/file_checks.h"

#include <gtest/gtest.h>

#include <fstream>

#include "filesystem/game_folder.h"
#include "support/temp_dir.h"

namespace pvr::filesystem {
namespace {

constexpr std::string_view kMapExtensions[] = {".lev", ".bit", ".png", ".img", ".cus"};
constexpr std::string_view kSchemeExtensions[] = {".wsc"};

TEST(FileErrorText, PicksTheSentenceByCondition) {
  // Codes of the system category are used beside generic ones from make_error_code: the sentence
  // is chosen by the condition both map to, not by the raw category.
  const auto system = [](int n) { return std::error_code(n, std::system_category()); };
  EXPECT_EQ(file_error_text("User\\Teams\\WG.WGT", "written", system(EACCES)),
            "User\\Teams\\WG.WGT is in use or can't be changed: close the game and try again (" +
                system(EACCES).message() + ")");
  // Only the first 31 characters are compared, since the system's own message follows them.
  EXPECT_EQ(file_error_text("a", "written", std::make_error_code(std::errc::device_or_resource_busy)).substr(0, 31),
            "a is in use or can't be changed");
  EXPECT_EQ(file_error_text("a.wsc", "written", system(ENOSPC)), "the disk a.wsc is on is full");
  EXPECT_EQ(file_error_text("a.wsc", "deleted", std::make_error_code(std::errc::no_such_file_or_directory)),
            "a.wsc isn't there any more");
  // EISDIR has no sentence of its own, so the verb and the system's message are joined.
  EXPECT_EQ(file_error_text("a.wsc", "renamed", system(EISDIR)),
            "a.wsc can't be renamed: " + system(EISDIR).message());
}

TEST(CheckFileName, AcceptsAndTrims) {
  EXPECT_EQ(check_file_name(" Beach.LEV ", kMapExtensions, 255), "Beach");
  // One extension is taken off, not two: .png is in the list as well, but stays.
  EXPECT_EQ(check_file_name("Map.png.lev", kMapExtensions, 255), "Map.png");
  EXPECT_EQ(check_file_name("COM10", kMapExtensions, 255), "COM10");
  // A device name must match as a whole, so a name that merely starts with "con" passes.
  EXPECT_EQ(check_file_name("console", kMapExtensions, 255), "console");
  // 32 accented letters are 64 bytes but 32 code points.
  std::string accents;
  for (int i = 0; i < 32; ++i) accents += "\u00E9";
  EXPECT_EQ(check_file_name(accents, kSchemeExtensions, 32), accents);
  EXPECT_EQ(check_file_name(accents + "\u00E9", kSchemeExtensions, 32).error(), FileNameError::too_long);
}

TEST(CheckFileName, RefusesInTheCheckOrder) {
  struct Case {
    std::string name;
    FileNameError error;
  };
  // Breaks two rules, with 301 characters and a slash; the expected bad_character shows that
  // characters are judged before length.
  const std::string long_bad = std::string(300, 'a') + "/";
  // ".lev" is empty once its extension is gone. "NUL.txt" keeps .txt, which isn't in the list, and
  // is still refused, because the part before the dot is what counts for devices.
  const Case cases[] = {
      {"   ", FileNameError::empty},
      {"", FileNameError::empty},
      {".lev", FileNameError::empty},
      {"a/b", FileNameError::bad_character},
      {"a\tb", FileNameError::bad_character},
      {"a\x7F", FileNameError::bad_character},
      {long_bad, FileNameError::bad_character},
      {std::string(256, 'a'), FileNameError::too_long},
      {"NUL.txt", FileNameError::device_name},
      {"com9", FileNameError::device_name},
      {"conout$", FileNameError::device_name},
      {"con.backup", FileNameError::device_name},
      {"Lpt3", FileNameError::device_name},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(check_file_name(c.name, kMapExtensions, 255).error(), c.error) << c.name;
  }
}

TEST(CheckFileName, RefusesCharactersTheCodePageLacks) {
  set_system_code_page(CodePage::windows_1252);
  const auto cjk = check_file_name("\u65E5\u672C", kMapExtensions, 255);
  // An accepted name comes back in the code page: the two UTF-8 bytes of U+00E4 become the one
  // byte E4.
  const auto western = check_file_name("K\u00E4se", kMapExtensions, 255);
  set_system_code_page(CodePage::utf8);
  EXPECT_EQ(cjk.error(), FileNameError::not_in_code_page);
  EXPECT_EQ(western, "K\xE4se");
}

TEST(ListableName, LeavesOutAngleBracketsAndBackslashes) {
  EXPECT_TRUE(listable_name(""));
  EXPECT_TRUE(listable_name("Beach.png"));
  for (auto name : {"a<b", "a>b", "a\\b"}) EXPECT_FALSE(listable_name(name)) << name;
}

TEST(ReadFileCapped, ReadsUpToTheCapAndNotBeyond) {
  pvr::test::TempDir dir;
  auto small = dir.write_text("small.WAgame", "WA");
  EXPECT_EQ(read_file_capped(small), pvr::utils::make_bytes({'W', 'A'}));
  EXPECT_EQ(read_file_capped(dir.path() / "missing"), std::nullopt);
  EXPECT_EQ(read_file_capped(dir.path()), std::nullopt);

  // Sparse files: the sizes cost no disk space.
  auto at_cap = dir.path() / "cap.WAgame";
  auto over_cap = dir.path() / "over.WAgame";
  // resize_file needs a file that exists, so each is written empty first and then grown.
  std::filesystem::resize_file(dir.write_text("cap.WAgame", ""), kFileReadCap);
  std::filesystem::resize_file(dir.write_text("over.WAgame", ""), kFileReadCap + 1);
  auto read = read_file_capped(at_cap);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->size(), kFileReadCap);
  EXPECT_EQ(read_file_capped(over_cap), std::nullopt);
}

TEST(ReadFileBounded, ReadsAFileThatGrewToItsEndButNeverPastTheLimit) {
  // A /proc file reports a size of 0 and then holds more: it is a file that
  // grew after its size was taken, whose reading only the limit stops.
  const std::filesystem::path grown = "/proc/self/status";
  // Guards the premise: a reader that trusted this size would return no bytes.
  ASSERT_EQ(std::filesystem::file_size(grown), 0U);
  const auto whole = read_file_bounded(grown, kFileReadCap);
  ASSERT_TRUE(whole);
  EXPECT_GT(whole->size(), 64U);
  // The file holds more than 64 bytes, so the limit must give an error, not the first 64 bytes.
  EXPECT_EQ(read_file_bounded(grown, 64).error(), std::errc::file_too_large);
  // A device that never ends is no regular file and isn't read at all.
  EXPECT_EQ(read_file_bounded("/dev/zero", kFileReadCap).error(), std::errc::invalid_argument);
  EXPECT_EQ(read_file_capped("/dev/zero"), std::nullopt);
}

}  // namespace
}  // namespace pvr::filesystem
