/*
 * Checks a game folder whose paths are matched without regard to letter case, and the file
 * functions beneath it. Lookups walk a path part by part against what is on disk; writes go to a
 * temporary file beside the target, which is then renamed into place, so a failure leaves the old
 * content. Much of the code therefore checks what remains afterwards: the target, links, files
 * reachable through them, and leftover temporaries. Tests that need a permission error run in an
 * unprivileged child, since root passes permission bits. The code page is shared by the whole
 * process and is put back to UTF-8 before results are checked.
 */
#include "filesystem/game_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "support/file_size_limit.h"
#include "support/progress_wait.h"
#include "support/temp_dir.h"
#include "support/unprivileged_child.h"

namespace pvr::filesystem {
namespace {

namespace fs = std::filesystem;
using pvr::test::TempDir;
using pvr::utils::bytes_of;

// Gives each test a fresh temporary folder and a GameFolder rooted in it, so files planted through
// dir are what game sees.
class GameFolderTest : public ::testing::Test {
 protected:
  // Must stay declared before game, whose initialiser calls dir.path(): members are built in the
  // order of their declaration.
  TempDir dir;
  GameFolder game{dir.path()};
};

// Either slash separates parts, and doubled ones count as one. An empty path is the root itself.
// ".." isn't followed, so a path that the system would resolve to the same file finds nothing.
TEST_F(GameFolderTest, FindsPathsWhateverTheirLetterCase) {
  auto gfx = dir.write_text("DATA/Gfx/Gfx.dir", "x");
  EXPECT_EQ(game.find("data/gfx/GFX.DIR"), gfx);
  EXPECT_EQ(game.find("data\\gfx/GFX.DIR"), gfx);
  EXPECT_EQ(game.find("data//gfx\\GFX.DIR"), gfx);
  EXPECT_EQ(game.find(""), dir.path());
  EXPECT_EQ(game.find("data/gfx/none.dir"), std::nullopt);
  EXPECT_EQ(game.find("data/../DATA/gfx/gfx.dir"), std::nullopt);
  EXPECT_TRUE(game.has_folder("Data\\GFX"));
  EXPECT_FALSE(game.has_folder("Data\\GFX\\gfx.dir"));
}

// Needs a file system that tells letter case apart; elsewhere the second write would replace the
// first and the size check below would stop the test.
TEST_F(GameFolderTest, NamesDifferingOnlyInCaseResolveToTheFirstListed) {
  dir.write_text("Teams/wg.wgt", "lower");
  dir.write_text("Teams/WG.WGT", "upper");
  std::vector<fs::path> listed;
  // The order of a directory listing isn't known beforehand, so it is read here, and the
  // expectations follow it.
  for (const auto& entry : fs::directory_iterator(dir.path() / "Teams")) listed.push_back(entry.path());
  ASSERT_EQ(listed.size(), 2u);
  // Even the exact spelling of the second entry finds the first: no name is
  // preferred for matching the letter case.
  const auto second = "teams/" + listed[1].filename().string();
  EXPECT_EQ(game.find(second), listed[0]);
  EXPECT_EQ(game.path_of(second, false), listed[0]);
  EXPECT_EQ(game.find("TEAMS/Wg.wGt"), listed[0]);
}

// Unlike find, path_of also answers for a last part that doesn't exist yet, so that it can be
// created. It is stricter about the rest: an empty part, a colon or a file used as a folder gives
// nothing.
TEST_F(GameFolderTest, PathOfKeepsEmptyPartsAndOnlyMatchesAsciiNames) {
  auto gfx = dir.write_text("DATA/Gfx/Gfx.dir", "x");
  EXPECT_EQ(game.path_of("data/gfx/GFX.DIR", false), gfx);
  EXPECT_EQ(game.path_of("data//gfx/GFX.DIR", false), std::nullopt);
  EXPECT_EQ(game.path_of("", false), std::nullopt);
  // Folders already there take their spelling from disk, while the new last part keeps the
  // caller's.
  EXPECT_EQ(game.path_of("data/gfx/new.dir", false), dir.path() / "DATA/Gfx/new.dir");
  EXPECT_EQ(game.path_of("data/a:b", false), std::nullopt);
  EXPECT_EQ(game.path_of("data/gfx/gfx.dir/below", false), std::nullopt);
  // A missing middle folder is made only when asked.
  EXPECT_EQ(game.path_of("data/new/file", false), std::nullopt);
  // With true, the folder "new" is made along the way.
  EXPECT_EQ(game.path_of("data/new/file", true), dir.path() / "DATA/new/file");
  EXPECT_TRUE(fs::is_directory(dir.path() / "DATA/new"));
}

TEST_F(GameFolderTest, ListsFilesOrFoldersInFoldedOrder) {
  dir.write_text("User/Schemes/Zed.wsc", "");
  dir.write_text("User/Schemes/apple.wsc", "");
  dir.write_text("User/Schemes/\u00C4pfel.wsc", "");
  dir.make_folder("User/Schemes/Sub");
  // A relative link is resolved from its own folder, so this one leads to the apple.wsc beside it
  // and is listed as a file.
  fs::create_symlink("apple.wsc", dir.path() / "User/Schemes/link.wsc");
  // Sorted by bytes, "Zed" would come first and the accented name last. Folded, the accented name
  // sorts like "apfel", ahead of "apple", and "Zed" goes to the end.
  const std::vector<std::string> files = {"\u00C4pfel.wsc", "apple.wsc", "link.wsc", "Zed.wsc"};
  EXPECT_EQ(game.entries("user\\schemes", EntryKind::files), files);
  EXPECT_EQ(game.entries("user\\schemes", EntryKind::folders), std::vector<std::string>{"Sub"});
  EXPECT_TRUE(game.entries("user\\missing", EntryKind::files).empty());
}

TEST_F(GameFolderTest, NamesThatAreNotInTheCodePageAreInvisible) {
  dir.write_text("User/\xE6\x97\xA5.txt", "");  // a CJK ideograph
  dir.write_text("User/plain.txt", "");
  // game was built before this switch and still follows it, so the code page is looked up when a
  // call is made, not when the folder is set up.
  set_system_code_page(CodePage::windows_1252);
  const auto listed = game.entries("User", EntryKind::files);
  const auto found = game.find("User/\xE6\x97\xA5.txt");
  set_system_code_page(CodePage::utf8);
  EXPECT_EQ(listed, std::vector<std::string>{"plain.txt"});
  EXPECT_EQ(found, std::nullopt);
  // Under UTF-8 both names are listed, which shows that the file was there all along and only its
  // name was out of reach.
  EXPECT_EQ(game.entries("User", EntryKind::files).size(), 2u);
}

TEST_F(GameFolderTest, ReadsWholeFilesAndNothingElse) {
  dir.write_text("empty.bin", "");
  dir.write_text("Data/file.bin", "content");
  // An empty file gives empty bytes, not nullopt, so a caller can tell it from a missing one.
  EXPECT_EQ(game.read_whole("EMPTY.BIN"), pvr::utils::Bytes{});
  auto content = game.read_whole("data/FILE.bin");
  ASSERT_TRUE(content);
  EXPECT_EQ(pvr::utils::text_of(*content), "content");
  EXPECT_EQ(game.read_whole("data"), std::nullopt);
  EXPECT_EQ(game.read_whole("missing"), std::nullopt);
}

// Each path is read through both calls: read_whole reduces a failure to nullopt, while read_file
// keeps its reason.
TEST_F(GameFolderTest, ReadFailuresGiveNothingAndTheirReasonsWhoeverReads) {
  dir.make_folder("Data/folder");
  // An ordinary open of a pipe for reading waits until a writer comes. Nobody writes to this one,
  // so a reader that didn't refuse it could hang the test.
  ASSERT_EQ(::mkfifo((dir.path() / "Data/pipe").c_str(), 0600), 0);
  // Reading /proc/self/mem from its start fails with EIO for every user,
  // root too: a regular file whose read fails.
  fs::create_symlink("/proc/self/mem", dir.path() / "Data/unreadable");
  const std::pair<std::string_view, std::errc> cases[] = {
      {"data/missing", std::errc::no_such_file_or_directory},
      {"data/folder", std::errc::is_a_directory},
      {"data/pipe", std::errc::invalid_argument},
      {"data/unreadable", std::errc::io_error},
  };
  for (const auto& [path, reason] : cases) {
    EXPECT_EQ(game.read_whole(path), std::nullopt) << path;
    EXPECT_EQ(game.read_file(path).error(), reason) << path;
  }
}

TEST_F(GameFolderTest, ReadsNoMoreThanTheLimit) {
  dir.write_text("Data/five.bin", "12345");
  // The limit is inclusive: five bytes pass a limit of 5. With 4 the result is an error, never the
  // first four bytes.
  EXPECT_EQ(game.read_whole("data/five.bin", 5), pvr::utils::make_bytes({'1', '2', '3', '4', '5'}));
  EXPECT_EQ(game.read_whole("data/five.bin", 4), std::nullopt);
  EXPECT_EQ(game.read_file("data/five.bin", 4).error(), std::errc::file_too_large);
}

TEST_F(GameFolderTest, AFileThatCannotBeOpenedGivesNothingRatherThanEmptyContent) {
  auto locked = dir.write_text("locked.bin", "secret");
  // With no permission bits set, even the owner is refused, but root isn't; hence the child
  // without privileges below.
  fs::permissions(locked, fs::perms::none);
  pvr::test::open_for_reading(dir.path());
  // Both findings are joined into one string, which is compared after the child is done.
  const std::string read = pvr::test::in_unprivileged_child([&] {
    const auto content = game.read_whole("locked.bin");
    const auto opened = game.read_file("locked.bin");
    return std::string(content ? "content " : "nothing ") +
           (opened ? "opened" : opened.error().message());
  });
  EXPECT_EQ(read, "nothing Permission denied");
}

// The folder starts empty, so the first write also has to make User and SavedLevels.
TEST_F(GameFolderTest, WritesNewFilesAndFoldersAtomically) {
  ASSERT_TRUE(game.write("User\\SavedLevels\\Beach.PNG", bytes_of("png")));
  EXPECT_EQ(pvr::test::read_text(dir.path() / "User/SavedLevels/Beach.PNG"), "png");
  EXPECT_FALSE(fs::exists(dir.path() / "User/SavedLevels/Beach.PNG.new"));
  // An existing file is replaced under its own spelling.
  ASSERT_TRUE(game.write("user/savedlevels/beach.png", bytes_of("new")));
  EXPECT_EQ(pvr::test::read_text(dir.path() / "User/SavedLevels/Beach.PNG"), "new");
  // A count of one shows that the write in lower case made no second file beside the first.
  EXPECT_EQ(game.entries("user/savedlevels", EntryKind::files).size(), 1u);
  // A leftover temporary from an earlier run doesn't stop the write, and is
  // taken away, never written to or taken for the new file.
  dir.write_text("User/SavedLevels/Beach.PNG.new", "stale stale stale");
  ASSERT_TRUE(game.write("user/savedlevels/beach.png", bytes_of("newest")));
  EXPECT_EQ(pvr::test::read_text(dir.path() / "User/SavedLevels/Beach.PNG"), "newest");
  EXPECT_FALSE(fs::exists(dir.path() / "User/SavedLevels/Beach.PNG.new"));
  EXPECT_EQ(game.entries("user/savedlevels", EntryKind::files).size(), 1u);
}

// Covers a file where a folder is needed, a trailing separator that leaves an empty last part, and
// a colon in a name. overwrite differs from write in that the file must already exist.
TEST_F(GameFolderTest, WriteFailuresCarryTheirErrorNumbers) {
  dir.write_text("User/SavedLevels", "a file, not a folder");
  EXPECT_EQ(game.write("User\\SavedLevels\\x.png", bytes_of("x")).error(), std::errc::not_a_directory);
  EXPECT_EQ(game.write("User\\Schemes\\", bytes_of("x")).error(), std::errc::invalid_argument);
  EXPECT_EQ(game.write("User\\a:b.wsc", bytes_of("x")).error(), std::errc::invalid_argument);
  EXPECT_EQ(game.overwrite("User\\missing.wsc", bytes_of("x")).error(), std::errc::no_such_file_or_directory);
}

// Renaming the new file over the link would turn the link into a plain file and leave its target
// old. The target lies in another folder, so the link has to be followed before the write.
TEST_F(GameFolderTest, OverwritingALinkReplacesItsTargetAndKeepsTheLink) {
  TempDir other;
  auto target = other.write_text("WG.WGT", "old");
  dir.make_folder("User/Teams");
  fs::create_symlink(target, dir.path() / "User/Teams/WG.WGT");
  ASSERT_TRUE(game.write("user/teams/wg.wgt", bytes_of("new")));
  EXPECT_TRUE(fs::is_symlink(dir.path() / "User/Teams/WG.WGT"));
  EXPECT_EQ(pvr::test::read_text(target), "new");
}

// The folder and the missing file fail with different reasons, and the last removal finds its file
// in another letter case.
TEST_F(GameFolderTest, RemovesFilesButNotFolders) {
  dir.write_text("User/Schemes/a.wsc", "");
  EXPECT_EQ(game.remove_file("user/schemes").error(), std::errc::is_a_directory);
  EXPECT_EQ(game.remove_file("user/schemes/b.wsc").error(), std::errc::no_such_file_or_directory);
  EXPECT_TRUE(game.remove_file("USER/SCHEMES/A.WSC"));
  EXPECT_FALSE(fs::exists(dir.path() / "User/Schemes/a.wsc"));
}

TEST_F(GameFolderTest, AFailedWriteLeavesTheTargetAlone) {
  auto target = dir.write_text("Teams/WG.WGT", "old");
  pvr::test::open_for_reading(dir.path());
  // Everyone may list the folder and read its files; nobody but root may
  // write there.
  fs::permissions(dir.path() / "Teams", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                            fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  const std::string wrote = pvr::test::in_unprivileged_child([&] {
    const auto written = game.write("teams/wg.wgt", bytes_of("new"));
    return written ? std::string("written") : written.error().message();
  });
  EXPECT_EQ(wrote, "Permission denied");
  // Write permission comes back because anyone but root needs it to remove the folder's files
  // later.
  fs::permissions(dir.path() / "Teams", fs::perms::owner_all);
  EXPECT_EQ(pvr::test::read_text(target), "old");
  EXPECT_FALSE(fs::exists(dir.path() / "Teams/WG.WGT.new"));
}

TEST(CreateAtomically, WritesANewNameOnlyAndLeavesNothingElse) {
  TempDir dir;
  const GameFolder game(dir.path());
  ASSERT_TRUE(game.create("User/Games/a.WAgame", bytes_of("first")));
  EXPECT_EQ(pvr::test::read_text(dir.path() / "User/Games/a.WAgame"), "first");
  // A taken name, in any letter case, or a link that names nothing: refused,
  // and what is there stays.
  EXPECT_EQ(game.create("user/games/A.wagame", bytes_of("second")).error(), std::errc::file_exists);
  // exists() follows links and reports nothing here, so a check built on it would take the name
  // for free. Writing through the link would create "nowhere".
  fs::create_symlink(dir.path() / "nowhere", dir.path() / "User/Games/b.WAgame");
  // Uses the free function with the exact path, so the refusal doesn't depend on the lookup in
  // GameFolder.
  EXPECT_EQ(create_atomically(dir.path() / "User/Games/b.WAgame", bytes_of("x")).error(), std::errc::file_exists);
  EXPECT_EQ(pvr::test::read_text(dir.path() / "User/Games/a.WAgame"), "first");
  EXPECT_FALSE(fs::exists(dir.path() / "nowhere"));
  std::vector<std::string> names;
  // Lists the folder itself and not game.entries, which could leave out or take away a temporary
  // that had been left behind.
  for (const auto& entry : fs::directory_iterator(dir.path() / "User/Games")) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.WAgame", "b.WAgame"}));
  // Renaming refuses a taken name too.
  EXPECT_EQ(rename_without_replacing(dir.path() / "User/Games/a.WAgame", dir.path() / "User/Games/b.WAgame").error(),
            std::errc::file_exists);
  ASSERT_TRUE(rename_without_replacing(dir.path() / "User/Games/a.WAgame", dir.path() / "User/Games/c.WAgame"));
  EXPECT_EQ(pvr::test::read_text(dir.path() / "User/Games/c.WAgame"), "first");
}

// The rename is the last step, so by then the temporary is complete and has to be removed by the
// failing call itself.
TEST(WriteAtomically, AFailedRenameRemovesTheTemporary) {
  TempDir dir;
  // A folder in the target's place makes the rename fail after the write.
  dir.make_folder("target/inside");
  auto result = write_atomically(dir.path() / "target", bytes_of("x"));
  EXPECT_FALSE(result);
  EXPECT_FALSE(fs::exists(dir.path() / "target.new"));
  EXPECT_TRUE(fs::is_directory(dir.path() / "target/inside"));
}

TEST(WriteAtomically, ReplacesALinksTargetWhereItLiesAndKeepsItsPermissionBits) {
  TempDir preferences;
  TempDir elsewhere;
  const auto target = elsewhere.write_text("settings.toml", "old");
  // The new content arrives in a new file, so these bits survive only if they are copied from the
  // old one.
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
  const auto link = preferences.path() / "settings.toml";
  fs::create_symlink(target, link);
  // A rename works only within one file system, and the link and its target may be on different
  // ones. Both folders are checked for leftovers below.
  ASSERT_TRUE(write_atomically(link, bytes_of("new")));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(pvr::test::read_text(target), "new");
  EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(fs::exists(preferences.path() / "settings.toml.new"));
  EXPECT_FALSE(fs::exists(elsewhere.path() / "settings.toml.new"));
  // A link that names nothing is an error, and stays a link.
  fs::remove(target);
  EXPECT_FALSE(write_atomically(link, bytes_of("x")));
  EXPECT_TRUE(fs::is_symlink(link));
}

TEST_F(GameFolderTest, AFailedWriteLeavesTheTargetAloneWhoeverWrites) {
  auto target = dir.write_text("Teams/WG.WGT", "old");
  {
    // "new" is three bytes, one more than the limit, so the write fails partway, for root too. The
    // block ends the limit before the checks that follow.
    const pvr::test::FileSizeLimit limit(2);
    EXPECT_EQ(game.write("teams/wg.wgt", bytes_of("new")).error(), std::errc::file_too_large);
  }
  EXPECT_EQ(pvr::test::read_text(target), "old");
  // The temporary is gone with the failure.
  EXPECT_EQ(game.entries("teams", EntryKind::files), std::vector<std::string>{"WG.WGT"});
}

// The counterpart of the stale leftover: a plain file at the temporary name may be taken away, but
// links, files with a second name and folders must be neither written through nor removed. The
// write still succeeds, under another temporary name.
TEST(WriteAtomically, WritesNothingThroughWhatIsPlantedAtTheTemporaryName) {
  TempDir dir;
  TempDir elsewhere;
  const auto victim = elsewhere.write_text("victim", "untouched");
  const auto target = dir.write_text("settings.toml", "old");
  // planted serves both as the label in messages and as the content written, so each round expects
  // different content and can't pass on what the round before left.
  struct Case {
    const char* planted;
    std::function<void(const fs::path&)> plant;
  };
  const std::vector<Case> cases = {
      {"a link to another file", [&](const fs::path& at) { fs::create_symlink(victim, at); }},
      {"a link to nothing", [&](const fs::path& at) { fs::create_symlink(elsewhere.path() / "nothing", at); }},
      {"a hard link to another file", [&](const fs::path& at) { fs::create_hard_link(victim, at); }},
      {"a folder", [&](const fs::path& at) { fs::create_directory(at); }},
  };
  for (const Case& c : cases) {
    const auto temporary = dir.path() / "settings.toml.new";
    c.plant(temporary);
    ASSERT_TRUE(write_atomically(target, bytes_of(c.planted))) << c.planted;
    EXPECT_EQ(pvr::test::read_text(target), c.planted);
    EXPECT_EQ(pvr::test::read_text(victim), "untouched") << c.planted;
    EXPECT_FALSE(fs::exists(elsewhere.path() / "nothing")) << c.planted;
    // What was planted stays as it was, and nothing else is left.
    EXPECT_TRUE(fs::exists(fs::symlink_status(temporary))) << c.planted;
    fs::remove(temporary);
    // With the planted entry removed, the target is the only entry left; a second one would be a
    // temporary the write forgot.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1) << c.planted;
  }
}

/// The names in a folder that end in ".new", sorted.
std::vector<std::string> new_files(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().native().ends_with(".new")) names.push_back(entry.path().filename().native());
  }
  std::sort(names.begin(), names.end());
  return names;
}

/// The files of a folder that end in ".new", each with its inode.
std::set<std::pair<std::string, ino_t>> new_inodes(const fs::path& folder) {
  std::set<std::pair<std::string, ino_t>> files;
  for (const std::string& name : new_files(folder)) {
    struct stat status {};
    // A running writer may rename or remove the file between the listing and this call; such a
    // file is simply left out.
    if (::lstat((folder / name).c_str(), &status) == 0) files.emplace(name, status.st_ino);
  }
  return files;
}

// Each round forks a writer that replaces the target endlessly, waits until its temporary shows
// up, and kills it there. Every writer first has to clear what the one before left, so leftovers
// never add up over the ten rounds.
TEST(WriteAtomically, TheTemporaryFilesOfKilledWritesGoAtTheNextWriteIntoTheirFolder) {
  TempDir dir;
  const auto target = dir.write_text("User/Schemes/A.wsc", "old");
  const fs::path folder = target.parent_path();
  // Writers killed while they write: each leaves at most its own temporary
  // file, which the next write takes away.
  for (int kill = 0; kill < 10; ++kill) {
    // Holds the leftover of the previous round, so that it isn't mistaken for the new writer's
    // file.
    const auto before = new_inodes(folder);
    const pid_t writer = ::fork();
    if (writer == 0) {
      // Eight MiB make each write long enough for the parent to catch its temporary on disk.
      const pvr::utils::Bytes bytes(8 << 20, std::byte{1});
      // The child never leaves this loop, so it can't run on into the rest of the test; only the
      // kill ends it.
      for (;;) write_atomically(target, bytes);
    }
    ASSERT_GT(writer, 0);
    // Killed once its own temporary file is there.
    EXPECT_TRUE(pvr::test::eventually([&] {
      const auto now = new_inodes(folder);
      return std::any_of(now.begin(), now.end(), [&](const auto& file) { return !before.contains(file); });
    }));
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
    // The count may be zero as well: the writer can finish its rename between the sighting and the
    // kill.
    EXPECT_LE(new_files(folder).size(), 1u) << kill;
  }
  ASSERT_TRUE(write_atomically(target, bytes_of("new")));
  EXPECT_EQ(new_files(folder), std::vector<std::string>{});
  EXPECT_EQ(pvr::test::read_text(target), "new");
}

// A temporary goes only if it is a plain file of the same user, has no second name, isn't locked,
// and bears a fitting name: the target's own with .new, or any file's with eight lower-case hex
// digits before .new.
TEST(WriteAtomically, OnlyStaleTemporaryFilesOfItsOwnNamesGo) {
  TempDir dir;
  TempDir elsewhere;
  const auto victim = elsewhere.write_text("victim", "untouched");
  const auto target = dir.write_text("User/Schemes/A.wsc", "old");
  const fs::path folder = target.parent_path();
  // Left by cut-off writes: of this file, and a random one of another file.
  for (const char* name : {"A.wsc.new", "A.wsc.89abcdef.new", "B.wsc.0badf00d.new"}) {
    dir.write_text(std::string("User/Schemes/") + name, "x");
  }
  // Not stale, or not such a file: a write in progress holds its file, a
  // file of another user, names of another pattern, links.
  const auto in_use = dir.write_text("User/Schemes/A.wsc.0123abcd.new", "x");
  // flock ties the lock to this open file, so the write below meets it as a foreign lock even
  // though it runs in the same process.
  const int held = ::open(in_use.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  // Giving a file to another user needs root or CAP_CHOWN; without it the test stops here.
  ASSERT_EQ(::chown(dir.write_text("User/Schemes/A.wsc.1111aaaa.new", "x").c_str(), 65534, 65534), 0);
  // In turn: upper-case digits, too few digits, another file's fixed name, no pattern at all, and
  // another ending.
  for (const char* name : {"A.wsc.2222BBBB.new", "A.wsc.333.new", "B.wsc.new", "notes.new", "A.wsc.tmp"}) {
    dir.write_text(std::string("User/Schemes/") + name, "x");
  }
  fs::create_symlink(victim, folder / "A.wsc.4444dddd.new");
  fs::create_hard_link(victim, folder / "A.wsc.5555eeee.new");

  ASSERT_TRUE(write_atomically(target, bytes_of("new")));
  EXPECT_EQ(new_files(folder), (std::vector<std::string>{"A.wsc.0123abcd.new", "A.wsc.1111aaaa.new",
                                                          "A.wsc.2222BBBB.new", "A.wsc.333.new", "A.wsc.4444dddd.new",
                                                          "A.wsc.5555eeee.new", "B.wsc.new", "notes.new"}));
  EXPECT_TRUE(fs::exists(folder / "A.wsc.tmp"));
  EXPECT_EQ(pvr::test::read_text(victim), "untouched");
  ::close(held);

  // Reading the folder takes away the stale random ones too, and lists none.
  const GameFolder game(dir.path());
  const std::vector<std::string> listed = game.entries("User/Schemes", EntryKind::files);
  EXPECT_EQ(std::count(listed.begin(), listed.end(), "A.wsc.0123abcd.new"), 0);
  EXPECT_FALSE(fs::exists(in_use));
  EXPECT_TRUE(fs::exists(folder / "A.wsc.1111aaaa.new"));
  // Listing takes away only the random names; a fixed name such as this one may be a file somebody
  // made.
  EXPECT_TRUE(fs::exists(folder / "B.wsc.new"));
}

// Unlike write_atomically, which follows a link and updates its target, replace_atomically puts a
// new plain file in place of the link.
TEST(ReplaceAtomically, ReplacesWhatIsAtTheNameAndWritesThroughNoLink) {
  TempDir dir;
  TempDir elsewhere;
  const auto victim = elsewhere.write_text("victim", "untouched");
  struct Case {
    const char* planted;
    std::function<void(const fs::path&)> plant;
  };
  const std::vector<Case> cases = {
      {"nothing", [](const fs::path&) {}},
      {"a file", [&](const fs::path&) { dir.write_text("frame.png", "old"); }},
      {"a link to another file", [&](const fs::path& at) { fs::create_symlink(victim, at); }},
      {"a link to nothing", [&](const fs::path& at) { fs::create_symlink(elsewhere.path() / "nothing", at); }},
      {"a hard link to another file", [&](const fs::path& at) { fs::create_hard_link(victim, at); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.planted);
    const auto target = dir.path() / "frame.png";
    c.plant(target);
    // Something planted at the temporary name is left alone as well.
    fs::create_symlink(victim, dir.path() / "frame.png.new");
    ASSERT_TRUE(replace_atomically(target, bytes_of(c.planted)));
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(pvr::test::read_text(target), c.planted);
    EXPECT_EQ(pvr::test::read_text(victim), "untouched");
    EXPECT_FALSE(fs::exists(elsewhere.path() / "nothing"));
    // Only victim may be there; a second entry would be a file created through the link to
    // nothing.
    EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere.path()), fs::directory_iterator()), 1);
    // Both entries must go before the next round, as create_symlink fails on a name that is taken.
    fs::remove(dir.path() / "frame.png.new");
    fs::remove(target);
    EXPECT_TRUE(fs::is_empty(dir.path()));
  }
  // A folder at the name stays, and nothing is left beside it.
  dir.make_folder("frame.png/inside");
  EXPECT_FALSE(replace_atomically(dir.path() / "frame.png", bytes_of("x")));
  EXPECT_TRUE(fs::is_directory(dir.path() / "frame.png/inside"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(LongestWrittenName, LeavesRoomForTheTemporaryNameOnTheNearestFolderThere) {
  TempDir dir;
  // A random temporary name adds 13 characters, such as ".0badf00d.new". Where the file system
  // allows 255, the limit is 242.
  const std::size_t limit = longest_written_name(dir.path());
  ASSERT_GT(limit, 0u);
  EXPECT_EQ(longest_written_name(dir.path() / "not/yet/made"), limit);
  // A name of the limit is written, the new file beside it included; one
  // past the file system's own limit isn't.
  EXPECT_TRUE(create_atomically(dir.path() / std::string(limit, 'a'), bytes_of("x")));
  EXPECT_TRUE(replace_atomically(dir.path() / std::string(limit, 'b'), bytes_of("x")));
  // The limit plus 13 is the file system's own maximum, so 14 more is the first length that can't
  // exist at all.
  EXPECT_EQ(create_atomically(dir.path() / std::string(limit + 14, 'c'), bytes_of("x")).error(),
            std::errc::filename_too_long);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

TEST(WriteDurably, FailsWhereTheFileCannotBeMade) {
  TempDir dir;
  // Missing folders aren't made here, in contrast to GameFolder's write.
  EXPECT_EQ(write_durably(dir.path() / "missing/file", bytes_of("x")).error(), std::errc::no_such_file_or_directory);
  ASSERT_TRUE(write_durably(dir.path() / "file", bytes_of("abc")));
  EXPECT_EQ(pvr::test::read_text(dir.path() / "file"), "abc");
}

TEST(EntryNames, RefuseDotsColonsAndEmptyNames) {
  EXPECT_TRUE(is_entry_name("a.wsc"));
  for (auto name : {"", ".", "..", "c:x"}) EXPECT_FALSE(is_entry_name(name)) << name;
  // Only the last part of the path is judged and returned.
  EXPECT_EQ(ascii_name("dir/\xC3\xA9.txt"), std::nullopt);
  EXPECT_EQ(ascii_name("dir/plain.txt"), "plain.txt");
  EXPECT_EQ(system_name("dir/\xFF.txt"), std::nullopt);
}

TEST(SystemText, ConvertsThroughTheCodePage) {
  EXPECT_EQ(system_text_from_utf8("\u00E9"), "\u00E9");
  EXPECT_EQ(system_text_from_utf8("\xFF"), std::nullopt);
  set_system_code_page(CodePage::windows_1252);
  // U+00E9 and U+20AC take five bytes in UTF-8 but become E9 and 80, one byte each.
  const auto western = system_text_from_utf8("\u00E9\u20AC");
  const auto cjk = system_text_from_utf8("\u65E5");
  const auto back = utf8_from_system_text("\xE9\x80");
  // Windows-1252 has no character at 81, so the text is refused instead of getting a substitute.
  const auto undefined = utf8_from_system_text("\x81");
  set_system_code_page(CodePage::utf8);
  EXPECT_EQ(western, "\xE9\x80");
  EXPECT_EQ(cjk, std::nullopt);
  EXPECT_EQ(back, "\u00E9\u20AC");
  EXPECT_EQ(undefined, std::nullopt);
}

}  // namespace
}  // namespace pvr::filesystem
