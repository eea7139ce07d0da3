/// @file replays_refresh_test.cpp The Replays page across a visit: the list
/// read once per visit with at most 300 logic versions, the row focused, the
/// card cache, the lit row's map picture, the first play of a pass, and the
/// bad files a recordings folder can hold.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <random>

#include "replays_fixture.h"
#include "support/progress_wait.h"
#include "support/temp_dir.h"
#include "support/unprivileged_child.h"
#include "support/wagame_fixture.h"

namespace pvr::test {
namespace {

namespace fs = std::filesystem;

/// The name of recording n; a greater n is newer, so it is listed earlier.
std::string recording_name(int n) {
  // The number becomes a time of day, so 300 gives 00.05.00. Padding to two digits makes the names
  // sort like the numbers.
  return fmt::format("2026-01-01 {:02}.{:02}.{:02} [Offline] Team {}.WAgame", n / 3600, n / 60 % 60, n % 60, n);
}

/// A game folder with `count` empty recordings; the list gives them newest
/// first, so recording count - 1 - row is at a row.
fs::path folder_of(const TempDir& dir, int count) {
  dir.make_folder("User/Games");
  // The files hold no bytes: the tests using the counting readers need only the names, and the
  // versions come from those readers.
  for (int n = 0; n < count; ++n) dir.write(fmt::format("User/Games/{}", recording_name(n)), {});
  return dir.path();
}

/// Readers that count their calls: logic version 32 (too old) for a file
/// whose name holds "Team 7.", else 100; no cards but the counted ones.
struct CountingReaders {
  int logic_reads = 0;
  int card_reads = 0;
  app::ReplaysPage page() {
    // Both readers capture this object's address, so it must stay in place and outlive the page
    // made from it.
    return app::ReplaysPage(
        [this](const fs::path& path) -> std::optional<std::int32_t> {
          ++logic_reads;
          // The point after the 7 keeps "Team 70" and "Team 77" from matching, so one recording of
          // the folder is old.
          return path.filename().string().find("Team 7.") != std::string::npos ? 32 : 100;
        },
        [this](const fs::path&) -> std::optional<app::RecordingCard> {
          ++card_reads;
          return std::nullopt;
        });
  }
};

/// Map pictures one pixel wide, built at once on the worker.
app::ReplayMaps quick_maps() {
  return app::ReplayMaps([](const fs::path&, const fs::path&, const assets::BuiltinSchemes&) -> app::ReplayPicture {
    return game::MapPicture{1, 1, {1, 2, 3, 4}};
  });
}

class ReplaysRefreshTest : public ReplaysUiTest {
 protected:
  std::string folder_text() const { return dir.path().string(); }
  TempDir dir;
  // The readers are declared before the page, which is initialised from them and calls back into
  // them. Members are built in this order and destroyed in reverse, so swapping the two would
  // break both ends.
  CountingReaders readers;
  app::ReplaysPage page = readers.page();
  app::ReplayMaps maps = quick_maps();
  assets::BuiltinSchemes schemes;
};

TEST_F(ReplaysRefreshTest, TheListIsReadOncePerVisitWithAtMostThreeHundredVersions) {
  folder_of(dir, 301);
  // The second argument says whether the page is open and the fourth whether the folder is a game
  // folder. The result is the id of the element to focus, if there is one.
  EXPECT_EQ(page.refresh(kit.ui(), false, folder_text(), true, maps), std::nullopt);
  EXPECT_EQ(readers.logic_reads, 0) << "off the page nothing is read";
  EXPECT_EQ(page.refresh(kit.ui(), true, folder_text(), true, maps), "replay-0");
  // The 301st file is listed in page.list() but its version isn't read, since no row shows it.
  EXPECT_EQ(readers.logic_reads, 300);
  EXPECT_TRUE(page.listed());
  ASSERT_EQ(page.list().entries.size(), 301u);
  EXPECT_EQ(shown("count"), "301 recordings");
  EXPECT_EQ(shown("more"), "The newest 300 of 301 recordings are listed");
  // Recording 7 is at row 293 and too old; the others aren't.
  EXPECT_EQ(page.list().entries[293].old_logic, 1);
  // With 301 files row r holds recording 300 - r, so row 292 is recording 8, next to the old one.
  EXPECT_EQ(page.list().entries[292].old_logic, 0);
  EXPECT_EQ(shown("flags"), "listed - - hint old");

  EXPECT_EQ(page.refresh(kit.ui(), true, folder_text(), true, maps), std::nullopt);
  EXPECT_EQ(readers.logic_reads, 300) << "the list is read once per visit";
  // Leaving the page is what ends a visit: it resets listed(), and the next refresh on the page
  // reads the folder again.
  page.refresh(kit.ui(), false, folder_text(), true, maps);
  EXPECT_FALSE(page.listed());
  page.refresh(kit.ui(), true, folder_text(), true, maps);
  EXPECT_EQ(readers.logic_reads, 600) << "a new visit reads it again";
}

TEST_F(ReplaysRefreshTest, TheRememberedRecordingIsFocusedOnlyWhenListed) {
  // 330 files leave recordings 0 to 29 past the cap, so a remembered recording can exist on disk
  // without having a row.
  folder_of(dir, 330);
  const fs::path games = dir.path() / "User" / "Games";
  const auto visit = [&] {
    // The page is left first, because a refresh during a visit neither reads the list nor returns
    // a row to focus.
    page.refresh(kit.ui(), false, folder_text(), true, maps);
    return page.refresh(kit.ui(), true, folder_text(), true, maps);
  };
  // Row r holds recording 329 - r.
  page.remember(games / recording_name(329 - 5));
  EXPECT_EQ(visit(), "replay-5");
  // Remembering works once: the first visit used the recording up, so this one starts at the top.
  EXPECT_EQ(visit(), "replay-0") << "the remembered recording is taken";
  page.remember(games / recording_name(329 - 320));
  // Recording 9 is in the folder, but at position 320 it has no element to focus, so the top row
  // is taken.
  EXPECT_EQ(visit(), "replay-0") << "position 320 isn't listed";
  page.remember(games / "gone.WAgame");
  EXPECT_EQ(visit(), "replay-0");

  TempDir empty;
  empty.make_folder("User/Games");
  page.refresh(kit.ui(), false, folder_text(), true, maps);
  // An empty list has no top row to fall back on, hence no id at all.
  EXPECT_EQ(page.refresh(kit.ui(), true, empty.path().string(), true, maps), std::nullopt);
  EXPECT_EQ(shown("flags"), "- - empty - -");
  page.refresh(kit.ui(), false, folder_text(), true, maps);
  // The folder still holds its 330 files; the false argument alone keeps them from being listed.
  EXPECT_EQ(page.refresh(kit.ui(), true, folder_text(), false, maps), std::nullopt);
  EXPECT_EQ(shown("flags"), "- no-game - - -") << "not a game folder lists nothing";
  EXPECT_TRUE(page.list().entries.empty());
}

TEST_F(ReplaysRefreshTest, CardsAreReadOnceAndForgottenWithTheFailedRecordingWhenTheListIsRead) {
  folder_of(dir, 10);
  page.refresh(kit.ui(), true, folder_text(), true, maps);
  // The reader returns no card for these files, and that answer is cached as well. Rows 3, 3 and 4
  // therefore cost two reads, not three.
  EXPECT_TRUE(page.light(kit.ui(), 3, dir.path(), &schemes, maps));
  EXPECT_TRUE(page.light(kit.ui(), 3, dir.path(), &schemes, maps));
  EXPECT_TRUE(page.light(kit.ui(), 4, dir.path(), &schemes, maps));
  EXPECT_EQ(readers.card_reads, 2) << "a card read once is taken from the cache";
  EXPECT_EQ(page.cached_cards(), 2u);
  EXPECT_EQ(page.lit(), page.list().entries[4].path);
  // Row 4 of 10 holds recording 10 - 1 - 4 = 5. Its name carries seconds, which the shown date
  // leaves out.
  EXPECT_EQ(shown("card"), "card Team 5 / Offline \u00B7 2026-01-01 00:00 / replays:play:4 / #replay-4 / "
                           "5 of 10 / #card-play");
  EXPECT_FALSE(page.light(kit.ui(), 10, dir.path(), &schemes, maps)) << "past the list";
  // A refused row leaves the lit recording as it was.
  EXPECT_EQ(page.lit(), page.list().entries[4].path);

  // A failed recording is set so that the new reading of the list has something to forget.
  page.set_failed(page.list().entries[4].path);
  page.refresh(kit.ui(), false, folder_text(), true, maps);
  page.refresh(kit.ui(), true, folder_text(), true, maps);
  EXPECT_EQ(page.cached_cards(), 0u);
  EXPECT_EQ(page.failed(), std::nullopt);
  EXPECT_EQ(shown("card"), "-  /  /  / none /  / none");
  page.light(kit.ui(), 3, dir.path(), &schemes, maps);
  // Row 3 was cached during the first visit, so a third read proves that the cache was emptied.
  EXPECT_EQ(readers.card_reads, 3);
}

TEST_F(ReplaysRefreshTest, TheLastLitTextOfAPassDecides) {
  const std::vector<rmlui::ShownValue> shown_values{{"replays", "lit", "replays:play:2"},
                                                    {"match", "about", "replays:play:5"},
                                                    {"replays", "lit", "replays:play:3"}};
  // The texts would read as row 3, but without a list there is nothing for the number to refer to.
  EXPECT_EQ(page.lit_row(shown_values), std::nullopt) << "the list isn't read";
  // Four recordings make row 3 the last valid one.
  folder_of(dir, 4);
  page.refresh(kit.ui(), true, folder_text(), true, maps);
  EXPECT_EQ(page.lit_row(shown_values), 3u);
  auto unread = shown_values;
  unread.push_back({"replays", "lit", "nothing"});
  // The earlier valid texts aren't used as a fallback: the last "lit" text counts even when it
  // names no row.
  EXPECT_EQ(page.lit_row(unread), std::nullopt) << "a last text that doesn't read gives no row";
}

TEST_F(ReplaysRefreshTest, TheMapShowsWhenItsBuildFinishesAndAtOnceWhenCached) {
  folder_of(dir, 3);
  page.refresh(kit.ui(), true, folder_text(), true, maps);
  page.light(kit.ui(), 0, dir.path(), &schemes, maps);
  // Lighting a row only asks for the map. The picture reaches the card through update_map, so this
  // holds however fast the worker is.
  EXPECT_EQ(shown("map"), "box -");
  // The build runs on another thread, so the test polls, and each try hands over what is finished
  // by then.
  EXPECT_TRUE(eventually([&] {
    page.update_map(kit.ui(), maps);
    return shown("map") == "box map";
  }));
  page.light(kit.ui(), 1, dir.path(), nullptr, maps);
  EXPECT_EQ(shown("map"), "box -") << "without the schemes no map is wanted";
  // Row 0's picture was kept from the first time, so it appears without a call to update_map.
  page.light(kit.ui(), 0, dir.path(), &schemes, maps);
  EXPECT_EQ(shown("map"), "box map") << "a cached picture shows at once";

  // Off the page, a finished build isn't shown on the card.
  page.light(kit.ui(), 2, dir.path(), &schemes, maps);
  page.refresh(kit.ui(), false, folder_text(), true, maps);
  // The card is put up directly, with its box showing, so that a picture wrongly shown off the
  // page would turn "box -" into "box map". The entries are still there after the visit ended.
  app::show_replay_card(kit.ui(), page.list().entries, 2, std::nullopt);
  // Waiting for the picture itself makes sure that the build is finished; otherwise the check
  // below could pass just because it was still running.
  ASSERT_TRUE(pvr::test::eventually([&] {
    page.update_map(kit.ui(), maps);
    return maps.picture_of(page.list().entries[2].path) != nullptr;
  }));
  page.update_map(kit.ui(), maps);
  EXPECT_EQ(shown("map"), "box -");
}

TEST(RunReplayActions, OnlyTheFirstPlayOfAPassPlaysAndLeavingTheMenuDropsTheRest) {
  const std::vector<std::string> actions{"match:start", "replays:play:2", "replays:play:3", "settings:reset"};
  for (const bool stays : {true, false}) {
    SCOPED_TRACE(stays ? "the menu stays" : "the screen changes");
    std::vector<std::string> done;
    // The three callables are the play, the question whether the menu stays, and the handler for
    // every other action.
    app::run_replay_actions(
        actions, [&](std::uint64_t row) { done.push_back(fmt::format("play {}", row)); }, [&] { return stays; },
        [&](const std::string& action) { done.push_back(action); });
    if (stays) {
      EXPECT_EQ(done, (std::vector<std::string>{"match:start", "play 2", "settings:reset"}));
    } else {
      // "match:start" runs although the question would be answered with no: the answer matters
      // only once a play has run, and then it drops what follows.
      EXPECT_EQ(done, (std::vector<std::string>{"match:start", "play 2"}));
    }
  }
}

/// A recording of one team "Lone" at that logic version, 3,000 frames long.
utils::Bytes recording_bytes(std::int32_t logic) {
  FixtureHeader header;
  header.logic_version = logic;
  header.teams[0] = FixtureTeam{1, 0, 3, "Lone", 5};
  const utils::Bytes map = utils::make_bytes({0xFE, 0xFF, 0xFF, 0xFF, 7, 0, 0, 0});
  return write_wagame_file(header.file_version, map, write_header_block(header), utils::Bytes(3000, std::byte{2}));
}

TEST(ReplaysFolder, BadFilesFallBackToTheirRowsTitleOrAreLeftOut) {
  TempDir dir;
  // The dates run down from the 9th to the 2nd, so the newest-first list has the files in the
  // order they are written here: rows 0 to 4 are bad, 5 is old and 6 is good. A folder with a
  // recording's name must not be taken for one.
  dir.make_folder("User/Games/2026-01-09 10.00.00 [Offline] a folder.WAgame");
  dir.write("User/Games/2026-01-08 10.00.00 [Offline] empty.WAgame", {});
  const utils::Bytes whole = recording_bytes(100);
  dir.write("User/Games/2026-01-07 10.00.00 [Offline] cut short.WAgame",
            utils::ByteView(whole).first(whole.size() / 2));
  // The fixed seed gives the same noise on every run.
  std::mt19937 random(7);
  utils::Bytes noise(4096);
  for (auto& byte : noise) byte = static_cast<std::byte>(random());
  dir.write("User/Games/2026-01-06 10.00.00 [Offline] noise.WAgame", noise);
  const fs::path sparse = dir.write("User/Games/2026-01-05 10.00.00 [Offline] huge.WAgame", {});
  // The file is grown to 1 GiB without writing its contents, so a reader that loads whole files
  // would show here.
  fs::resize_file(sparse, std::uint64_t{1} << 30);
  // The two bytes in this name aren't valid UTF-8, so the name itself is part of the test.
  dir.write("User/Games/2026-01-04 10.00.00 [Offline] \xff\xfe.WAgame", noise);
  dir.write("User/Games/2026-01-03 10.00.00 [Offline] old.WAgame", recording_bytes(32));
  dir.write("User/Games/2026-01-02 10.00.00 [Offline] good.WAgame", whole);
  dir.write("User/Games/notes.txt", noise);

  const app::RecordingsList list =
      app::read_recordings(dir.path().string(), true, protocol::wagame::peek_recording_logic);
  std::vector<std::string> titles;
  for (const auto& entry : list.entries) titles.push_back(entry.rest);
  ASSERT_EQ(titles.size(), 7u) << "the folder and the text file are left out";
  EXPECT_EQ(titles[0], "empty");
  EXPECT_EQ(titles[6], "good");
  for (std::size_t row = 0; row < 5; ++row) {
    SCOPED_TRACE(titles[row]);
    // A file whose version can't be told isn't marked old; it only lacks a card.
    EXPECT_EQ(list.entries[row].old_logic, 0);
    const auto card = app::read_recording_card(list.entries[row].path);
    EXPECT_FALSE(card);
    const auto fields = *app::replay_card_fields(list.entries, row, card);
    EXPECT_EQ(text_of(fields, "card_title"), titles[row]);
    EXPECT_FALSE(flag_of(fields, "card_facts"));
  }
  EXPECT_EQ(list.entries[5].old_logic, 1) << "logic version 32 is too old";
  EXPECT_EQ(list.entries[6].old_logic, 0);
  const auto card = app::read_recording_card(list.entries[6].path);
  ASSERT_TRUE(card);
  const auto fields = *app::replay_card_fields(list.entries, 6, card);
  EXPECT_EQ(text_of(fields, "card_title"), "Lone");
  // 3,000 frames shown as one minute come to 50 frames a second.
  EXPECT_EQ(text_of(fields, "card_length"), "1:00");
}

TEST(ReplaysFolder, AnUnreadableRecordingsFolderGivesAnEmptyList) {
  TempDir dir;
  folder_of(dir, 3);
  // The folders above are opened to the other user, so that the refusal comes from "Games" alone.
  open_for_reading(dir.path());
  open_for_reading(dir.path() / "User");
  const fs::path games = dir.path() / "User" / "Games";
  fs::permissions(games, fs::perms::none);
  // The reading runs in a child without privileges because root would ignore the permissions. The
  // result comes back as text.
  const std::string text = in_unprivileged_child([&] {
    const auto list = app::read_recordings(dir.path().string(), true, protocol::wagame::peek_recording_logic);
    return fmt::format("{} {}", list.game_folder, list.entries.size());
  });
  // The rights are restored before the check, so that the temporary folder can be removed whatever
  // the outcome.
  fs::permissions(games, fs::perms::owner_all);
  // The folder still counts as a game folder; only its list is empty, and the failure isn't thrown
  // at the caller.
  EXPECT_EQ(text, "true 0");
}

}  // namespace
}  // namespace pvr::test
