/// @file welcome_page_test.cpp The welcome page's fields and the decision
/// on a folder the player chose, on folders made for each case.
#include <gtest/gtest.h>

#include <variant>

#include "app/settings_pages/folder_fixtures.h"
#include "app/settings_pages/model_fields.h"
#include "app/settings_pages/welcome_page.h"

namespace pvr::app {
namespace {

using test::Exe;
using test::game_folder;
using test::TempDir;

using test::flag;
using test::text;

// Follows a folder from the offer to the text on the page. steam_candidate makes the first offer,
// check_welcome_folder weighs a chosen folder against it, and welcome_fields turns the resulting
// candidate into fields. A decision says whether to take the chosen folder and carries the
// candidate to show next, which the tests pass on to the following check, so the order of the
// checks within a test matters. The folders are made on disk, in a temporary folder of each test's
// own.
TEST(WelcomePageTest, WithoutASteamCopyThePageAsksForTheFolder) {
  const auto fields = welcome_fields(steam_candidate(std::nullopt));
  EXPECT_FALSE(flag(fields, "has_folder"));
  EXPECT_EQ(text(fields, "card_title"), "Not found on this PC");
  EXPECT_EQ(text(fields, "source"), "STEAM");
  EXPECT_EQ(text(fields, "recordings"), "0 recordings");
  EXPECT_EQ(text(fields, "choose_label"), "CHOOSE THE FOLDER");
  EXPECT_EQ(text(fields, "unread_schemes"), "");
  EXPECT_FALSE(flag(fields, "usable"));
}

TEST(WelcomePageTest, AWholeSteamFolderIsUsable) {
  TempDir dir;
  const auto steam = game_folder(dir, "Steam copy", true, Exe::whole, 1);
  const WelcomeCandidate candidate = steam_candidate(steam);
  const auto fields = welcome_fields(candidate);
  EXPECT_EQ(text(fields, "card_title"), "Found on this PC");
  EXPECT_EQ(text(fields, "recordings"), "1 recording");
  EXPECT_EQ(text(fields, "choose_hint"), "Choose another folder");
  EXPECT_TRUE(flag(fields, "usable"));
  EXPECT_TRUE(flag(fields, "has_program"));
  EXPECT_TRUE(flag(fields, "has_schemes"));

  // An empty chosen folder leaves the Steam folder offered and says why.
  const auto empty = game_folder(dir, "Temp", false, Exe::none);
  // The Steam folder is usable, so a worse choice doesn't replace it: the candidate's folder
  // stays, and the refused one appears only in the missed text.
  auto decision = check_welcome_folder(candidate, empty);
  EXPECT_FALSE(decision.take);
  EXPECT_EQ(decision.candidate.folder, steam);
  EXPECT_EQ(text(welcome_fields(decision.candidate), "missed"), empty.string() + " has no game files.");
  // One whose WA.exe holds no schemes tells the schemes' text.
  const auto schemeless = game_folder(dir, "Old", true, Exe::no_schemes);
  // Passes on the candidate that already carries a missed folder; the new refusal replaces the
  // older text.
  decision = check_welcome_folder(decision.candidate, schemeless);
  EXPECT_EQ(text(welcome_fields(decision.candidate), "missed"),
            schemeless.string() + " can't be used. " +
                "The game folder's WA.exe holds no built-in schemes: PELLIVAR needs Vizid Ezezaridev 3.8.1's WA.exe.");
  // A usable chosen folder is taken.
  const auto chosen = game_folder(dir, "Chosen", true, Exe::whole, 2);
  EXPECT_TRUE(check_welcome_folder(decision.candidate, chosen).take);
}

// The counterpart to a usable offer: when there is nothing usable to keep, the refused folder
// itself becomes the candidate, and its problem shows on the card instead of in the missed text.
TEST(WelcomePageTest, AChosenFolderWithoutUsableOfferBecomesTheCandidate) {
  TempDir dir;
  const WelcomeCandidate none = steam_candidate(std::nullopt);
  // The archive alone isn't enough: without a WA.exe there are no built-in schemes to read.
  auto decision = check_welcome_folder(none, game_folder(dir, "Graphics only", true, Exe::none));
  EXPECT_FALSE(decision.take);
  auto fields = welcome_fields(decision.candidate);
  EXPECT_EQ(text(fields, "source"), "CHOSEN");
  EXPECT_EQ(text(fields, "card_title"), "PELLIVAR can't use the folder you chose");
  EXPECT_EQ(text(fields, "unread_schemes"), "The game folder has no WA.exe, which holds the game's built-in schemes.");
  EXPECT_FALSE(flag(fields, "usable"));

  decision = check_welcome_folder(decision.candidate, game_folder(dir, "Empty", false, Exe::none));
  fields = welcome_fields(decision.candidate);
  EXPECT_EQ(text(fields, "card_title"), "The folder you chose has no game files");
  EXPECT_EQ(text(fields, "missed"), "");
  // A folder with no game files at all gets no schemes text, as the card's title already says what
  // is wrong.
  EXPECT_EQ(text(fields, "unread_schemes"), "");

  // A folder that doesn't exist, and a WA.exe that isn't a program.
  decision = check_welcome_folder(decision.candidate, dir.path() / "nowhere");
  EXPECT_FALSE(decision.take);
  EXPECT_EQ(text(welcome_fields(decision.candidate), "recordings"), "0 recordings");
  // Recordings are counted even though the WA.exe can't be read, so the page shows 2 of them
  // beside the problem.
  decision = check_welcome_folder(decision.candidate, game_folder(dir, "Broken", true, Exe::not_a_program, 2));
  EXPECT_FALSE(decision.take);
  fields = welcome_fields(decision.candidate);
  EXPECT_EQ(text(fields, "recordings"), "2 recordings");
  EXPECT_EQ(text(fields, "unread_schemes"),
            "The game folder's WA.exe doesn't read as a program, so its built-in schemes don't either.");
}

TEST(WelcomePageTest, ANameWhoseBytesArentUtf8IsNeverTaken) {
  TempDir dir;
  // A lone 0xE9 byte opens a longer UTF-8 sequence that never follows, so the name isn't valid
  // UTF-8. The check and the fields must still get through it and give the usual text for an empty
  // folder.
  const auto odd = game_folder(dir, "caf\xE9", false, Exe::none);
  const auto decision = check_welcome_folder(steam_candidate(std::nullopt), odd);
  EXPECT_FALSE(decision.take);
  EXPECT_EQ(text(welcome_fields(decision.candidate), "card_title"), "The folder you chose has no game files");
}

}  // namespace
}  // namespace pvr::app
