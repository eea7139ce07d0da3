/// @file saved_teams_test.cpp The saved teams of a game folder's team file:
/// held once read, the messages without a game folder or a file, the
/// reasons of files that don't read, a file holding more than the game
/// keeps, and a file never written by reading it.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/match_setup/saved_page.h"
#include "support/log_capture.h"
#include "support/standin_folder.h"
#include "support/team_writer.h"
#include "support/temp_dir.h"

namespace pvr::app {
namespace {

using test::LogCapture;
using test::TeamFileFixture;
using test::TeamFixture;
using test::TempDir;

// Writes team files into temporary folders and checks what saved_teams_of makes of them. The
// caller owns held and the reads counter: a file that reads stays in held and is used again for
// the same folder, while a missing or damaged one leaves held empty, so the next call reads again.
// The result carries the teams, their numbers, whether they can be edited, a problem text and the
// fix to offer. Reading leaves the disk as it was; start_team_file and set_aside_team_file are the
// calls that change it.
constexpr std::string_view kTeamFile = "User/Teams/WG.WGT";

// The seed i + 1 makes the records differ. The count is written as given: with the default, three
// records still read as three teams, and a real count is passed where the reason has to say how
// many there should be.
utils::Bytes file_of(std::size_t teams, std::int8_t count = -128) {
  TeamFileFixture file;
  file.count = count;
  for (std::size_t i = 0; i < teams; ++i) {
    file.records.push_back(test::team_record(TeamFixture{.name = "Team " + std::to_string(i),
                                                         .seed = static_cast<std::uint8_t>(i + 1)}));
  }
  return test::team_file(file);
}

TEST(SavedTeams, HeldOnceReadAndDroppedForAnotherFolder) {
  TempDir game;
  game.write(kTeamFile, file_of(3));
  std::optional<assets::TeamFile> held;
  std::uint64_t reads = 0;
  SavedTeams saved = saved_teams_of(held, game.path(), true, reads);
  EXPECT_EQ(saved.teams.size(), 3u);
  EXPECT_EQ(saved.order, (std::vector<std::uint8_t>{0, 1, 2}));
  EXPECT_TRUE(saved.can_edit);
  EXPECT_EQ(saved.problem, "");
  // The same folder is answered from held, so reads stays at 1.
  saved = saved_teams_of(held, game.path(), true, reads);
  EXPECT_EQ(reads, 1u);
  TempDir other;
  other.write(kTeamFile, file_of(1));
  // held still has the first folder's three teams here; the changed path is what makes the call
  // read again.
  saved = saved_teams_of(held, other.path(), true, reads);
  EXPECT_EQ(reads, 2u);
  EXPECT_EQ(saved.teams.size(), 1u);
}

TEST(SavedTeams, MessagesWithoutAGameFolderOrAFile) {
  TempDir game;
  std::optional<assets::TeamFile> held;
  std::uint64_t reads = 0;
  // false stands for no game folder chosen. The call answers without trying the file, so reads
  // stays at 0.
  SavedTeams saved = saved_teams_of(held, game.path(), false, reads);
  EXPECT_EQ(saved.problem, "Choose Vizid Ezezaridev's folder in Settings to see its teams.");
  EXPECT_EQ(reads, 0u);
  saved = saved_teams_of(held, game.path(), true, reads);
  EXPECT_EQ(saved.problem,
            "Vizid Ezezaridev makes its team file the first time it starts: start it once, or start an empty one "
            "here.");
  EXPECT_EQ(saved.fix, TeamFileFix::start);
  EXPECT_FALSE(held.has_value());
  EXPECT_TRUE(saved.can_edit);
  EXPECT_TRUE(saved.teams.empty());
  // The file isn't there, so it's read again next time.
  saved_teams_of(held, game.path(), true, reads);
  EXPECT_EQ(reads, 2u);
  // Looking for the file must not create the folders it would be in.
  EXPECT_FALSE(std::filesystem::exists(game.path() / "User"));

  // The stand-in folder never asks for the outside game.
  TempDir standin;
  test::write_standin_folder(standin.path());
  std::filesystem::remove(standin.path() / kTeamFile);
  saved = saved_teams_of(held, standin.path(), true, reads);
  EXPECT_EQ(saved.problem, "There is no team file yet: start one to save teams here.");
  EXPECT_EQ(saved.fix, TeamFileFix::start);
  ASSERT_TRUE(assets::start_team_file(standin.path()));
  // Nothing was held for the missing file, so this call reads the one just started and finds it
  // good but without teams.
  saved = saved_teams_of(held, standin.path(), true, reads);
  EXPECT_EQ(saved.problem, "");
  EXPECT_EQ(saved.fix, TeamFileFix::none);
  EXPECT_TRUE(saved.can_edit);
  EXPECT_TRUE(saved.teams.empty());
}

// Each damaged file is named with what is wrong with it as it is, and is
// offered to be kept aside whole for a new file; only after the player
// said so does it move, and its bytes stay as they were.
TEST(SavedTeams, ADamagedFileIsToldAsItIsAndKeptAsideWholeForANewOne) {
  // The count is 3 so that the copy cut by 100 bytes can be told as team 3 of 3.
  const utils::Bytes whole = file_of(3, 3);
  std::string text = "These are my teams, typed by hand.\n";
  const std::vector<std::pair<utils::Bytes, std::string>> cases = {
      {utils::Bytes(whole.begin(), whole.end() - 100), "team 3 of 3 is cut short: the file ends after"},
      {utils::Bytes(4000, std::byte{0}), "it holds only zero bytes"},
      {utils::Bytes(reinterpret_cast<const std::byte*>(text.data()),
                    reinterpret_cast<const std::byte*>(text.data() + text.size())),
       "it holds text, not teams"},
      {utils::Bytes{std::byte{0x7F}, std::byte{0x01}, std::byte{0xFE}, std::byte{0x00}, std::byte{0x13}},
       "it doesn't begin as a team file does"},
  };
  for (const auto& [bytes, fault] : cases) {
    TempDir game;
    game.write(kTeamFile, bytes);
    std::optional<assets::TeamFile> held;
    std::uint64_t reads = 0;
    const SavedTeams saved = saved_teams_of(held, game.path(), true, reads);
    // rfind from position 0 can match only at the start, so this asks that the problem begins with
    // the path and the fault; the words after them are left open.
    EXPECT_EQ(saved.problem.rfind("User\\Teams\\WG.WGT can't be read: " + fault, 0), 0u) << saved.problem;
    EXPECT_EQ(saved.problem.find("older version"), std::string::npos) << saved.problem;
    EXPECT_EQ(saved.fix, TeamFileFix::set_aside) << fault;

    const auto kept = assets::set_aside_team_file(game.path());
    ASSERT_TRUE(kept) << kept.error();
    EXPECT_EQ(*kept, "User\\Teams\\WG.WGT.damaged");
    EXPECT_EQ(test::read_file(game.path() / "User/Teams/WG.WGT.damaged"), bytes) << fault;
    // No problem and no fix right after the move shows that a new file took the old one's place; a
    // missing file would offer TeamFileFix::start.
    const SavedTeams fresh = saved_teams_of(held, game.path(), true, reads);
    EXPECT_EQ(fresh.problem, "") << fault;
    EXPECT_EQ(fresh.fix, TeamFileFix::none);
    // A second damaged file is kept beside the first.
    game.write(kTeamFile, bytes);
    ASSERT_TRUE(assets::set_aside_team_file(game.path()));
    // The second file gets .2 instead of overwriting the first, whose bytes are compared again
    // below.
    EXPECT_EQ(test::read_file(game.path() / "User/Teams/WG.WGT.damaged.2"), bytes) << fault;
    EXPECT_EQ(test::read_file(game.path() / "User/Teams/WG.WGT.damaged"), bytes) << fault;
  }
}

TEST(SavedTeams, FilesThatDontReadGiveTheirReasonAndStayAsTheyWere) {
  // A fixed seed gives the same noise on each run, as the standard fixes this generator's
  // sequence.
  std::minstd_rand random(75);
  utils::Bytes noise(4000);
  for (std::byte& b : noise) b = static_cast<std::byte>(random() & 0xFF);
  utils::Bytes older = file_of(1);
  // One changed byte in the header is enough to make an otherwise whole file unreadable.
  older[1] = std::byte{'X'};
  const utils::Bytes whole = file_of(2);
  const std::vector<std::pair<const char*, utils::Bytes>> cases = {
      {"empty", {}},
      {"header", utils::Bytes(whole.begin(), whole.begin() + 5)},
      {"team", utils::Bytes(whole.begin(), whole.end() - 100)},
      {"older", older},
      {"noise", noise},
  };
  for (const auto& [what, bytes] : cases) {
    TempDir game;
    const auto path = game.write(kTeamFile, bytes);
    // Taken before the read: a file rewritten with the same bytes would pass the size check but
    // show in its time.
    const auto written = std::filesystem::last_write_time(path);
    std::optional<assets::TeamFile> held;
    std::uint64_t reads = 0;
    // Has to exist before the read to catch its warning, which must carry the same reason as the
    // page.
    LogCapture log;
    const SavedTeams saved = saved_teams_of(held, game.path(), true, reads);
    EXPECT_FALSE(held.has_value()) << what;
    EXPECT_TRUE(saved.teams.empty()) << what;
    EXPECT_NE(saved.problem.find("User\\Teams\\WG.WGT"), std::string::npos) << what << ": " << saved.problem;
    EXPECT_TRUE(log.has("warning|no saved teams: " + saved.problem)) << what << ": " << log.text();
    EXPECT_EQ(std::filesystem::last_write_time(path), written) << what;
    EXPECT_EQ(std::filesystem::file_size(path), bytes.size()) << what;
  }
}

TEST(SavedTeams, AFileHoldingMoreThanTheGameKeepsShowsItsTeamsNotEditable) {
  TempDir game;
  // One team more than the 32 that fill the store.
  game.write(kTeamFile, file_of(33));
  std::optional<assets::TeamFile> held;
  std::uint64_t reads = 0;
  LogCapture log;
  const SavedTeams saved = saved_teams_of(held, game.path(), true, reads);
  EXPECT_TRUE(log.has("warning|the saved teams can't be edited: User\\Teams\\WG.WGT holds more than the game keeps"))
      << log.text();
  EXPECT_FALSE(saved.can_edit);
  // Too many teams give no problem text: the teams are still shown, can_edit alone holds changes
  // back, and the reason goes to the log.
  EXPECT_EQ(saved.problem, "");
  EXPECT_FALSE(saved.teams.empty());
  const auto fields = saved_fields(saved.teams, MatchRoster(), saved.problem, saved.can_edit, saved.order);
  EXPECT_TRUE(std::get<bool>(fields.at("store_full")));
  EXPECT_FALSE(std::get<bool>(fields.at("new_row")));
}

}  // namespace
}  // namespace pvr::app
