/// @file round_recording_test.cpp A round's messages written as a
/// recording, and saved and renamed in the game folder without ever
/// replacing a file.
#include "match_engine/recordings/round_recording.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <span>

#include "assets/schemes/scheme_file.h"
#include "filesystem/game_folder.h"
#include "match_engine/recordings/header_request.h"
#include "match_engine/recordings/recording_map.h"
#include "protocol/wagame_container.h"
#include "sim/core/message_kinds.h"
#include "support/file_size_limit.h"
#include "support/match_request_fixture.h"
#include "support/temp_dir.h"
#include "support/unprivileged_child.h"

namespace pvr::match_engine {
namespace {

namespace fs = std::filesystem;
namespace wagame = pvr::protocol::wagame;
using pvr::sim::InputMessage;
namespace kinds = pvr::sim::kinds;

/// 18:07:09 UTC on 1 May 2024.
constexpr std::uint64_t kStart = 1'714'586'829;

// Builds the two-team round that most of these tests save. The second team's name holds a slash, a
// colon and a question mark so that file names have something to replace, and the fixed start time
// makes every expected name predictable. A round_index of 0 is a match's first round, the one
// whose save also carries a name for a later rename.
pvr::game::RoundRecord round_of(std::int32_t round_index, std::uint8_t kind = pvr::game::kOfflineRound) {
  pvr::game::RoundRecord record;
  record.request = pvr::test::offline_record(2, 2);
  pvr::assets::fill_default_extended(record.request.scheme);
  record.request.teams[0].team_name = pvr::test::text_name("Red Team");
  record.request.teams[1].team_name = pvr::test::text_name("A/B: C?");
  pvr::sim::setup::RecordingMap map;
  map.kind = -1;
  map.seed = 77;
  record.map_block = recording_map_bytes(map);
  record.start_time = kStart;
  record.kind = kind;
  record.round_index = round_index;
  return record;
}

/// A report of n bytes; a report's stored form holds 1 to 1,024.
InputMessage report(std::uint32_t n) { return {kinds::kReport, 0, {0, n, 0x64636261}, static_cast<std::int32_t>(8 + n)}; }

// The order matters to the tests: the item at index 3 is the sync point, and the failure test
// inserts its bad message just before it. The two frame ticks carry no words, which covers
// messages without any payload.
const std::vector<InputMessage> kRound = {{kinds::kStartChecksum, 0, {0x1234}, 4}, report(4),
                                          {kinds::kFrameTick, 0, {}, 0}, {kinds::kSyncPoint, 0, {1, 0x99}, 8},
                                          {kinds::kFrameTick, 0, {}, 0}, {kinds::kRoundEnd, 0, {1, 0}, 8}};

// The saving tests compare files byte for byte with a recording written from this header, so it
// has to be built from the same values that save_round_recording uses. The start time is narrowed
// to 32 bits here.
wagame::RecordingHeader header_of(const pvr::game::RoundRecord& record) {
  return make_recording_header(record.request, static_cast<std::uint32_t>(record.start_time),
                               wagame::kFixedGameVersionPair);
}

// Reading goes in layers, since each step needs the one before: the container gives the file
// version, the version is needed to read the header, and both together give the context that
// decodes the body.
TEST(WriteRecording, ReadsBackAsTheRoundsHeaderMapAndMessages) {
  const auto record = round_of(0);
  // The empty list checks that a round without messages still makes a whole recording, with a body
  // that decodes to zero messages.
  for (const auto& messages : {std::vector<InputMessage>{}, kRound}) {
    const auto file = write_recording(header_of(record), record.map_block, messages);
    ASSERT_TRUE(file.has_value());
    const auto container = wagame::read_wagame_container(*file);
    ASSERT_TRUE(container.has_value());
    EXPECT_EQ(container->file_version, 20);
    EXPECT_EQ(container->map_block, record.map_block);
    const auto header = wagame::read_recording_header(container->header_block, container->file_version);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->logic_version, record.request.logic_version);
    const auto body =
        wagame::decode_recorded_messages(container->body, wagame::recording_context(container->file_version, *header));
    ASSERT_TRUE(body.has_value());
    ASSERT_EQ(body->size(), messages.size());
    // Each message as it is stored: the kind and its leading words (a
    // stored message 22 reads back with its second word 1).
    for (std::size_t i = 0; i < messages.size(); ++i) {
      const InputMessage read = wagame::to_input_message(body->at(i));
      EXPECT_EQ(read.kind, messages[i].kind) << i;
      // Frame ticks have no words, so there is nothing to compare for them and words.at(0) isn't
      // reached.
      if (!messages[i].words.empty()) {
        EXPECT_EQ(read.words.at(0), messages[i].words[0]) << i;
      }
    }
  }
}

TEST(WriteRecording, NamesThePartThatFailsHeaderFirst) {
  const auto record = round_of(0);
  std::vector<InputMessage> messages = kRound;
  // A report of 2,000 bytes is over the 1,024 that the stored form holds. Inserted at begin() + 3
  // it becomes message 3, and that index is what the error must give back.
  messages.insert(messages.begin() + 3, report(2000));
  const auto body_fails = write_recording(header_of(record), record.map_block, messages);
  ASSERT_FALSE(body_fails.has_value());
  EXPECT_EQ(std::get<wagame::BodyEncodeError>(body_fails.error()),
            (wagame::BodyEncodeError{wagame::EncodeError::unstorable, 3}));

  // The messages still contain the oversized report, so header and body are both wrong now.
  // Getting the header's error shows which of the two is reported.
  auto bad_header = header_of(record);
  bad_header.prefix_length = 3;
  const auto both_fail = write_recording(bad_header, record.map_block, messages);
  ASSERT_FALSE(both_fail.has_value());
  EXPECT_TRUE(std::holds_alternative<wagame::HeaderWriteError>(both_fail.error()));

  const pvr::test::TempDir dir;
  const auto saved = save_round_recording(record, pvr::filesystem::GameFolder(dir.path()), messages);
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error(), "the round's commands don't make a recording");
  // The recording fails to encode before anything touches the disk, so not even the folder for it
  // has been made.
  EXPECT_FALSE(fs::exists(dir.path() / "User"));
}

TEST(RecordingNames, TeamsOfflinePlayersOnlineWithThisMachineMarked) {
  auto online = round_of(0, pvr::game::kOnlineRound);
  // The zero byte ends the name, so the x after it must not show up: the seven bytes read as
  // "Alice".
  online.request.players[0].name = pvr::utils::make_bytes({'A', 'l', 'i', 'c', 'e', 0, 'x'});
  online.request.players[1].name = pvr::utils::make_bytes({'B', 'o', 'b'});
  online.request.players[0].present = online.request.players[1].present = true;
  // Index 1 is this machine's player, and that is what puts the @ before Bob and not before Alice.
  online.request.local_player = 1;
  EXPECT_EQ(recording_names(online), (std::vector<std::string>{"Alice", "@Bob"}));
  auto offline = round_of(0);
  offline.request.teams[0].team_name = pvr::test::raw_name("Raw");
  // Names come back as they were given, slash, colon and question mark included. Those characters
  // are only replaced by underscores once a file name is made from them.
  EXPECT_EQ(recording_names(offline), (std::vector<std::string>{"Raw", "A/B: C?"}));
}

class SaveRecording : public ::testing::Test {
 protected:
  fs::path games() const { return dir.path() / "User" / "Games"; }
  // A folder that doesn't exist yet counts as empty, so tests can ask before the first save. The
  // names are sorted because directory_iterator gives entries in no set order, and the tests
  // compare whole lists.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    if (!fs::exists(games())) return names;
    for (const auto& entry : fs::directory_iterator(games())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Must stay declared before folder, whose initializer calls dir.path(): members are initialized
  // in the order of their declaration.
  pvr::test::TempDir dir;
  pvr::filesystem::GameFolder folder{dir.path()};
};

// Follows a match as it grows. The first round is saved under a name without a round number, and
// once a second round exists the first is renamed to say Round 1.
TEST_F(SaveRecording, FirstRoundThenSecondRoundThenTheRename) {
  const auto first = save_round_recording(round_of(0), folder, kRound);
  ASSERT_TRUE(first.has_value()) << first.error();
  EXPECT_EQ(first->file_name, "2024-05-01 18.07.09 [Offline] Red Team, A_B_ C_.WAgame");
  EXPECT_EQ(first->first_round_name, "2024-05-01 18.07.09 [Offline Round 1] Red Team, A_B_ C_.WAgame");
  const auto written = pvr::test::read_file(games() / first->file_name);
  EXPECT_EQ(written, *write_recording(header_of(round_of(0)), round_of(0).map_block, kRound));

  auto second_round = round_of(1);
  // Sixty seconds later moves the time in the name from 18.07.09 to 18.08.09, so the two rounds
  // differ by more than their round number.
  second_round.start_time += 60;
  const auto second = save_round_recording(second_round, folder, kRound);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->file_name, "2024-05-01 18.08.09 [Offline Round 2] Red Team, A_B_ C_.WAgame");
  // A later round has its number from the start and so no name to change to. Asking for the rename
  // anyway must give an error and leave the file alone.
  EXPECT_FALSE(second->first_round_name.has_value());
  EXPECT_EQ(rename_recording(dir.path().string(), *second).error(),
            "2024-05-01 18.08.09 [Offline Round 2] Red Team, A_B_ C_.WAgame isn't a match's first round");

  ASSERT_TRUE(rename_recording(dir.path().string(), *first).has_value());
  EXPECT_EQ(files(), (std::vector<std::string>{"2024-05-01 18.07.09 [Offline Round 1] Red Team, A_B_ C_.WAgame",
                                               "2024-05-01 18.08.09 [Offline Round 2] Red Team, A_B_ C_.WAgame"}));
  // The rename changes the name only: the bytes are those read before it.
  EXPECT_EQ(pvr::test::read_file(games() / *first->first_round_name), written);
}

TEST_F(SaveRecording, ANameTheSystemCantHoldIsRefused) {
  // Puts a real file under the name that is renamed below, so that the refusal can only come from
  // the new name.
  ASSERT_TRUE(save_round_recording(round_of(0), folder, kRound).has_value());
  // Windows-1252 has no character U+0100, so the new name can't be expressed in it. The code page
  // outlives this call, which is why it is set back to UTF-8 before the first ASSERT: a failed
  // ASSERT leaves the test at once and would hand the wrong code page to later tests.
  pvr::filesystem::set_system_code_page(pvr::filesystem::CodePage::windows_1252);
  const SavedRecording odd{"2024-05-01 18.07.09 [Offline] Red Team, A_B_ C_.WAgame", "\u0100.WAgame"};
  const auto renamed = rename_recording(dir.path().string(), odd);
  pvr::filesystem::set_system_code_page(pvr::filesystem::CodePage::utf8);
  ASSERT_FALSE(renamed.has_value());
  EXPECT_EQ(renamed.error(), "the system can't name a file \"\u0100.WAgame\"");
  EXPECT_EQ(files(), (std::vector<std::string>{odd.file_name}));
}

TEST_F(SaveRecording, ATakenNameGivesTheNextFreeCopyAndNoFileIsReplaced) {
  const auto first = save_round_recording(round_of(0), folder, kRound);
  ASSERT_TRUE(first.has_value());
  const auto kept = pvr::test::read_file(games() / first->file_name);
  // The same round saved again meets its own name, then a file someone
  // else put under the name of its second copy: it takes the third.
  dir.write_text("User/Games/2024-05-01 18.07.09 [Offline] Red Team, A_B_ C_ (2).WAgame", "someone's");
  // Saved without messages this time, so its bytes differ from the first file's. Had it replaced
  // that file, the comparison with kept would fail.
  const auto again = save_round_recording(round_of(0), folder, {});
  ASSERT_TRUE(again.has_value()) << again.error();
  EXPECT_EQ(again->file_name, "2024-05-01 18.07.09 [Offline] Red Team, A_B_ C_ (3).WAgame");
  // The copy number is part of the later name too, so that two copies of one first round don't
  // meet again when they are renamed.
  EXPECT_EQ(again->first_round_name, "2024-05-01 18.07.09 [Offline Round 1] Red Team, A_B_ C_ (3).WAgame");
  EXPECT_EQ(pvr::test::read_file(games() / again->file_name),
            *write_recording(header_of(round_of(0)), round_of(0).map_block, {}));
  EXPECT_EQ(pvr::test::read_file(games() / first->file_name), kept);
  EXPECT_EQ(pvr::test::read_text(games() / "2024-05-01 18.07.09 [Offline] Red Team, A_B_ C_ (2).WAgame"),
            "someone's");
  // Letter case doesn't make a name free: the game finds files by either.
  auto shouting = round_of(1);
  // Takes the plain Round 2 name in mixed case. The same names in other letter case are saved next
  // and must be given copy 2, even on a file system that tells the cases apart.
  const auto second = save_round_recording(shouting, folder, kRound);
  ASSERT_TRUE(second.has_value());
  shouting.request.teams[0].team_name = pvr::test::text_name("RED TEAM");
  shouting.request.teams[1].team_name = pvr::test::text_name("a/b: c?");
  const auto upper = save_round_recording(shouting, folder, kRound);
  ASSERT_TRUE(upper.has_value());
  EXPECT_EQ(upper->file_name, "2024-05-01 18.07.09 [Offline Round 2] RED TEAM, a_b_ c_ (2).WAgame");

  // A file already under the first round's new name isn't replaced either.
  dir.write_text("User/Games/" + *first->first_round_name, "someone's");
  const auto renamed = rename_recording(dir.path().string(), *first);
  ASSERT_FALSE(renamed.has_value());
  EXPECT_EQ(renamed.error(), first->file_name + " can't be renamed: File exists");
  EXPECT_EQ(pvr::test::read_text(games() / *first->first_round_name), "someone's");
  EXPECT_EQ(pvr::test::read_file(games() / first->file_name), kept);
  // Three files of the first round (plain, 2 and 3), two of the second round, and the one put
  // under the first round's new name.
  EXPECT_EQ(files().size(), 6u);
}

TEST_F(SaveRecording, EveryCopyTakenFailsWithTheLastName) {
  const std::string name = "2024-05-01 18.07.09 [Offline] Red Team, A_B_ C_";
  dir.write_text("User/Games/" + name + ".WAgame", "");
  // With the plain name written above, copies 2 to 99 make 99 files and use up every name the save
  // tries. The error then names the last one, copy 99.
  for (int copy = 2; copy <= 99; ++copy) dir.write_text(fmt::format("User/Games/{} ({}).WAgame", name, copy), "");
  const auto saved = save_round_recording(round_of(0), folder, kRound);
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error(), name + " (99).WAgame can't be written: File exists");
  EXPECT_EQ(files().size(), 99u) << "nothing left behind";
}

/// An online round of `count` players, player i named `letters` times the
/// game's character `first` + i; this machine's player is the last.
pvr::game::RoundRecord online_round_of(std::size_t count, std::size_t letters, unsigned char first) {
  auto record = round_of(0, pvr::game::kOnlineRound);
  for (std::size_t i = 0; i < count; ++i) {
    // The character differs from player to player, so a name left out or cut short changes the
    // expected file name. With 'a' as the first, player 2 is sixteen times 'c'.
    record.request.players[i].name = pvr::utils::Bytes(letters, static_cast<std::byte>(first + i));
    record.request.players[i].present = true;
  }
  // Being last, this machine's player is among the names dropped when the list is cut, so the @
  // doesn't appear in the saved names.
  record.request.local_player = static_cast<std::int64_t>(count - 1);
  return record;
}

TEST_F(SaveRecording, TheLongestNamesAreCutToTheWholeNamesThatFitTheFileSystem) {
  // The folder is made first because the limit is asked for this very path.
  dir.make_folder("User/Games");
  const std::size_t limit = pvr::filesystem::longest_written_name(games());
  ASSERT_GE(limit, 200u) << "a file system with names this short isn't one the test knows";
  struct Case {
    const char* what;
    pvr::game::RoundRecord record;
  };
  // Thirteen players of 16 letters make a name of 269 bytes; seven of 16
  // accented letters (two bytes each in UTF-8) one of 273.
  const Case cases[] = {{"13 players of 16 letters", online_round_of(13, 16, 'a')},
                        {"7 players of 16 accented letters", online_round_of(7, 16, 0xE0)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> names = recording_names(c.record);
    // Makes sure the case is a real one: uncut, the name passes 255 bytes. For 13 players that is
    // 29 for date and kind, 208 of letters, 24 for twelve separators, 1 for the @ and 7 for the
    // extension, 269 in all.
    ASSERT_GT(recording_file_name(kStart, pvr::game::kOnlineRound, names, 0).size(), 255u);
    // Saved twice: the second takes its copy's name, which fits as well.
    std::vector<SavedRecording> saves;
    for (const int copy : {1, 2}) {
      SCOPED_TRACE(copy);
      const auto saved = save_round_recording(c.record, folder, kRound);
      ASSERT_TRUE(saved.has_value()) << saved.error();
      EXPECT_TRUE(fs::exists(games() / saved->file_name));
      ASSERT_TRUE(saved->first_round_name.has_value());
      EXPECT_LE(saved->file_name.size(), limit);
      EXPECT_LE(saved->first_round_name->size(), limit);
      // The date, the kind and whole names from the first, as many as fit
      // with the first round's name.
      std::size_t kept = 0;
      for (; kept < names.size(); ++kept) {
        const auto more = std::span(names).first(kept + 1);
        // Measured with the first round's name, 8 bytes longer than the plain one because of "
        // Round 1", and with the copy's suffix. With a limit of 255, eleven 16-letter names take
        // 240 bytes and a twelfth would make 258, so eleven are kept.
        if (recording_copy_name(recording_file_name(kStart, 1, more, 1), copy).size() > limit) break;
      }
      EXPECT_GE(kept, 5u);
      EXPECT_LT(kept, names.size());
      EXPECT_EQ(saved->file_name,
                recording_copy_name(recording_file_name(kStart, 1, std::span(names).first(kept), 0), copy));
      EXPECT_TRUE(saved->file_name.starts_with("2024-05-01 18.07.09 [Online] ")) << saved->file_name;
      EXPECT_EQ(pvr::test::read_file(games() / saved->file_name),
                *write_recording(header_of(c.record), c.record.map_block, kRound));
      saves.push_back(*saved);
    }
    // The match goes on: the renames to the first round's names fit too.
    for (const SavedRecording& saved : saves) {
      ASSERT_TRUE(rename_recording(dir.path().string(), saved).has_value()) << saved.file_name;
      EXPECT_TRUE(fs::exists(games() / *saved.first_round_name));
    }
  }
  // Two cases saved twice each; the renames moved the files and added none.
  EXPECT_EQ(files().size(), 4u);
}

TEST_F(SaveRecording, AFullDiskLeavesNothingBehindAndTheRetryWrites) {
  dir.make_folder("User/Games");
  {
    // Holds only inside this block. Its end lifts the limit, which lets the same save succeed
    // afterwards under the same plain name.
    const pvr::test::FileSizeLimit limit(64);
    const auto saved = save_round_recording(round_of(0), folder, kRound);
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error(), "2024-05-01 18.07.09 [Offline] Red Team, A_B_ C_.WAgame can't be written: File too large");
    // The file was begun before the write failed, so the save has to remove it again. A leftover
    // would also push the retry on to copy 2.
    EXPECT_TRUE(files().empty());
  }
  EXPECT_TRUE(save_round_recording(round_of(0), folder, kRound).has_value());
  EXPECT_EQ(files().size(), 1u);
}

TEST_F(SaveRecording, AFolderThatCantBeWrittenGivesTheFileError) {
  dir.make_folder("User/Games");
  // Lets the child reach the folder and list it without being able to write there, so the error
  // comes from creating the file and not from finding the path.
  for (const fs::path& open : {dir.path(), dir.path() / "User", games()}) pvr::test::open_for_reading(open);
  // File permissions don't stop a privileged user, so the save has to run without privileges for
  // the refusal to happen at all. The outcome comes back as text, with "saved" standing for an
  // unexpected success.
  const std::string error = pvr::test::in_unprivileged_child([&] {
    const auto saved = save_round_recording(round_of(0), folder, kRound);
    return saved ? std::string("saved") : saved.error();
  });
  EXPECT_EQ(error,
            "2024-05-01 18.07.09 [Offline] Red Team, A_B_ C_.WAgame is in use or can't be changed: close the game and "
            "try again (Permission denied)");
  EXPECT_TRUE(files().empty());
}

}  // namespace
}  // namespace pvr::match_engine
