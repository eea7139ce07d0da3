/// @file scheme_files_test.cpp The scheme files window, its name notes, and
/// stepping, saving and deleting the scheme in use over a game folder.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "app/scheme_pages/scheme_files.h"
#include "assets/schemes/scheme_folder.h"
#include "filesystem/game_folder.h"
#include "scheme_fixtures.h"
#include "support/file_size_limit.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/unprivileged_child.h"

namespace pvr::app {
namespace {

using assets::SchemeBlock;
using assets::SchemeFileNameError;
using assets::SchemeInUse;

// A block the game reads: built-in scheme 2's.
SchemeBlock playable() { return assets::builtin_scheme_block(test::scheme_builtins(), 2); }

// Leaving out the text gives std::nullopt, which stands for an action without a text part and
// differs from an empty text.
SchemeFilesAction act(SchemeFilesKind kind, std::optional<std::string> text = std::nullopt) { return {kind, text}; }

// Whatever follows the second colon is taken whole, so "a:b" comes through here and is left for
// the name check to refuse. An empty name is a text too, while a bare save has none. Note that
// scheme:delete only opens the question; scheme:delete-file is the answer to it.
TEST(SchemeFiles, ParsesActions) {
  EXPECT_EQ(parse_scheme_files_action("scheme:name:Hill"), act(SchemeFilesKind::name, "Hill"));
  EXPECT_EQ(parse_scheme_files_action("scheme:name:"), act(SchemeFilesKind::name, ""));
  EXPECT_EQ(parse_scheme_files_action("scheme:save:a:b"), act(SchemeFilesKind::save, "a:b"));
  EXPECT_EQ(parse_scheme_files_action("scheme:save"), act(SchemeFilesKind::save));
  EXPECT_EQ(parse_scheme_files_action("scheme:save-as"), act(SchemeFilesKind::save_as));
  EXPECT_EQ(parse_scheme_files_action("scheme:delete"), act(SchemeFilesKind::remove));
  EXPECT_EQ(parse_scheme_files_action("scheme:delete-file"), act(SchemeFilesKind::delete_file));
  EXPECT_EQ(parse_scheme_files_action("scheme:cancel"), act(SchemeFilesKind::cancel));
  for (const char* other : {"scheme:Save", "scheme:delete:", "scheme:", "match:scheme:save", "scheme:cancel "}) {
    EXPECT_EQ(parse_scheme_files_action(other), std::nullopt) << other;
  }
}

TEST(SchemeFiles, NameCheckNotes) {
  struct Case {
    std::string typed;
    const char* note;  // null: accepted
  };
  // The cases sit on both sides of each limit: 32 characters pass and 33 don't. A tab gets the
  // same note as a colon. Device names count in any case and with an extension. {{07}} lies in the
  // reserved range, while {{14}} is past it and {{7}} lacks the second digit.
  const std::vector<Case> cases = {
      {"   ", "Type a name first."},
      {std::string(33, 'a'), "A name takes 32 characters at most."},
      {std::string(32, 'a'), nullptr},
      {"a:b", "A name can't hold \\ / : * ? \" < > |."},
      {"tab\there", "A name can't hold \\ / : * ? \" < > |."},
      {"con", "Windows keeps that name for a device: choose another."},
      {"Com1.wsc", "Windows keeps that name for a device: choose another."},
      {"{{07}}Mine", "Names from {{01}} to {{13}} are the game's own schemes."},
      {"Intermediate", "One of the game's own schemes has that name: choose another."},
      {"{{14}}x", nullptr},
      {"{{7}}x", nullptr},
  };
  const SchemeInUse scheme(-1, false, SchemeBlock{});
  for (const Case& c : cases) {
    // A new window for each case, so that a refusal can't carry over to the next name.
    SchemeFilesWindow window;
    // Opens the name window, which the save on the next line then acts on.
    window.act(act(SchemeFilesKind::save_as), scheme);
    const auto outcome = window.act(act(SchemeFilesKind::save, c.typed), scheme);
    if (c.note == nullptr) {
      EXPECT_EQ(outcome.command, SchemeFilesCommand::save) << c.typed;
      EXPECT_FALSE(window.name_refused) << c.typed;
      continue;
    }
    // A refused name must leave no trace of a save: no command for the caller, no request in the
    // window, just the note, the sound and the flag for the page.
    EXPECT_EQ(outcome.command, SchemeFilesCommand::none) << c.typed;
    EXPECT_EQ(outcome.sound, sound::UiSound::refused) << c.typed;
    EXPECT_EQ(scheme_files_note(window), c.note) << c.typed;
    EXPECT_TRUE(std::get<bool>(scheme_files_fields(window).at("save_refused"))) << c.typed;
    EXPECT_FALSE(window.request) << c.typed;
  }

  // A letter the system code page can't hold, through its injectable code page.
  filesystem::set_system_code_page(filesystem::CodePage::windows_1252);
  SchemeFilesWindow window;
  window.act(act(SchemeFilesKind::save_as), scheme);
  // U+0416 is a Cyrillic letter, which Windows-1252 has no code for.
  window.act(act(SchemeFilesKind::save, "\u0416uk"), scheme);
  // Set back at once so that later tests run with UTF-8. The note below still tells of the letter,
  // so the window keeps the verdict reached during the save and doesn't check the name again.
  filesystem::set_system_code_page(filesystem::CodePage::utf8);
  EXPECT_TRUE(window.name_refused);
  EXPECT_EQ(scheme_files_note(window), "This name has a letter the game can't use on this computer.");
}

TEST(SchemeFiles, WindowOpensClosesAndKeepsToItsState) {
  SchemeFilesWindow window;
  // A built-in scheme has no file, so asking to delete it opens nothing and moves no focus.
  const SchemeInUse builtin(2, false, SchemeBlock{});
  EXPECT_EQ(window.act(act(SchemeFilesKind::remove), builtin).focus, std::nullopt);
  EXPECT_FALSE(window.open);

  const SchemeInUse file = SchemeInUse::from_file("Hill", SchemeBlock{});
  // The name field starts with the name of the file in use and takes the focus.
  auto outcome = window.act(act(SchemeFilesKind::save_as), file);
  EXPECT_TRUE(window.open);
  EXPECT_EQ(window.typed, "Hill");
  EXPECT_EQ(outcome.focus, "scheme-name");
  EXPECT_EQ(std::get<std::string>(scheme_files_fields(window).at("scheme_window")), "save");
  EXPECT_EQ(std::get<std::string>(scheme_files_fields(window).at("save_note")),
            "It goes in the game's Schemes folder, where Vizid Ezezaridev finds it too.");
  // The answer to the delete question counts for nothing while the name window is the one open.
  // The reverse is checked further down, with a save during the delete question.
  EXPECT_EQ(window.act(act(SchemeFilesKind::delete_file), file).command, SchemeFilesCommand::none);
  // Cancelling gives the focus back to the button that opened the window, here save-scheme and
  // after the delete question delete-scheme.
  EXPECT_EQ(window.act(act(SchemeFilesKind::cancel), file).focus, "save-scheme");
  EXPECT_FALSE(window.open);
  EXPECT_EQ(std::get<std::string>(scheme_files_fields(window).at("scheme_window")), "");

  // The focus starts on the cancel button, so confirming at once doesn't delete the file.
  EXPECT_EQ(window.act(act(SchemeFilesKind::remove), file).focus, "delete-cancel");
  EXPECT_EQ(std::get<std::string>(scheme_files_fields(window).at("scheme_window")), "delete");
  EXPECT_EQ(window.act(act(SchemeFilesKind::save, "x"), file).command, SchemeFilesCommand::none);
  // The window only hands out the command. It stays open, as the cancel after it shows by still
  // returning to delete-scheme; closing is up to delete_chosen_scheme.
  EXPECT_EQ(window.act(act(SchemeFilesKind::delete_file), file).command, SchemeFilesCommand::remove);
  EXPECT_EQ(window.act(act(SchemeFilesKind::cancel), file).focus, "delete-scheme");

  const SchemeInUse unnamed(-1, false, SchemeBlock{});
  // The same window typed "Hill" before. Opening it for a scheme without a file has to clear that.
  window.act(act(SchemeFilesKind::save_as), unnamed);
  EXPECT_EQ(window.typed, "");
  const auto fields = scheme_delete_fields(file);
  EXPECT_TRUE(std::get<bool>(fields.at("can_delete")));
  EXPECT_EQ(std::get<std::string>(fields.at("delete_name")), "Hill");
  EXPECT_FALSE(std::get<bool>(scheme_delete_fields(builtin).at("can_delete")));
}

// Gives each test its own temporary game folder, user interface and list of toasts. Tests run a
// command in two stages, as its callers must: the window's act() checks the input and returns a
// command, then save_chosen_scheme or delete_chosen_scheme does the file work and updates the
// window. No page is loaded, which is why a command that moves the focus logs a warning.
class SchemeCommands : public ::testing::Test {
 protected:
  // A failed ASSERT in SetUp keeps the test's body from running. The model starts with a closed
  // window's fields, so the commands have something to update.
  void SetUp() override {
    ASSERT_TRUE(headless.started()) << headless.start_error();
    ASSERT_TRUE(headless.ui().add_model(kMatchModel, scheme_files_fields(SchemeFilesWindow{})));
  }
  filesystem::GameFolder folder() const { return filesystem::GameFolder(dir.path()); }
  // Writes the bytes as they are, past save_user_scheme, so that a test can place files that don't
  // read as schemes.
  void write_scheme(const std::string& name, utils::ByteView bytes) const {
    dir.write("User/Schemes/" + name, bytes);
  }
  // The sink holds a pointer to the fixture and must not outlive the test.
  ToastSink sink() {
    return [this](const ToastText& text) { toasts.push_back(text); };
  }

  test::TempDir dir;
  test::HeadlessUi headless;
  std::vector<ToastText> toasts;
};

TEST_F(SchemeCommands, SavingOverAFileAsksFirstEvenWhenItDoesntRead) {
  const utils::Bytes damaged{std::byte{'S'}, std::byte{'C'}, std::byte{'H'}};
  write_scheme("Skirmish.wsc", damaged);
  // The block has to be a playable one, because the saved file is read back at the end.
  SchemeInUse scheme(-1, false, playable());
  // One step makes the block differ from the built-in scheme's, so the comparison at the end
  // proves that this scheme was written.
  scheme.step_option(assets::SchemeOption::wins, false, false);
  SchemeFilesWindow window;
  window.act(act(SchemeFilesKind::save_as), scheme);
  ASSERT_EQ(window.act(act(SchemeFilesKind::save, "Skirmish"), scheme).command, SchemeFilesCommand::save);
  // The first save onto an existing name only asks: it sets name_taken, drops the request and
  // leaves the file's bytes alone. The file counts as taken though it can't be read.
  EXPECT_EQ(save_chosen_scheme(headless.ui(), window, scheme, folder(), true, sink()), SchemeFileResult::asked);
  EXPECT_TRUE(window.name_taken);
  EXPECT_FALSE(window.request);
  EXPECT_EQ(scheme_files_note(window), "Skirmish is saved already. Save over it?");
  EXPECT_EQ(std::get<std::string>(scheme_files_fields(window).at("save_button")), "SAVE OVER IT");
  EXPECT_EQ(test::read_file(dir.path() / "User/Schemes/Skirmish.wsc"), damaged);

  // Saving the same name again while name_taken is set is the consent, and this time the file is
  // replaced.
  ASSERT_EQ(window.act(act(SchemeFilesKind::save, "Skirmish"), scheme).command, SchemeFilesCommand::save);
  test::LogCapture log;
  EXPECT_EQ(save_chosen_scheme(headless.ui(), window, scheme, folder(), true, sink()), SchemeFileResult::done);
  EXPECT_TRUE(log.has("info|saved the scheme Skirmish"));
  EXPECT_TRUE(log.has("warning|Match setup's save-scheme takes no focus"));
  EXPECT_FALSE(window.open);
  // The scheme in use now goes by the name it was saved under.
  EXPECT_EQ(scheme.file_name(), "Skirmish");
  const auto read = assets::read_user_scheme(folder(), "Skirmish");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->block(), scheme.block());
  EXPECT_TRUE(toasts.empty());
}

TEST_F(SchemeCommands, ANewNameAfterTheQuestionAsksAgain) {
  SchemeInUse scheme(-1, false, playable());
  ASSERT_TRUE(assets::save_user_scheme(folder(), "Hill", scheme));
  SchemeFilesWindow window;
  window.act(act(SchemeFilesKind::save_as), scheme);
  window.act(act(SchemeFilesKind::save, "Hill"), scheme);
  EXPECT_EQ(save_chosen_scheme(headless.ui(), window, scheme, folder(), true, sink()), SchemeFileResult::asked);
  // Consent holds only for the name that was asked about. Typing "Dale" clears name_taken, so
  // going back to "Hill" has to ask once more.
  window.act(act(SchemeFilesKind::name, "Dale"), scheme);
  EXPECT_FALSE(window.name_taken);
  window.act(act(SchemeFilesKind::save, "Hill"), scheme);
  EXPECT_EQ(save_chosen_scheme(headless.ui(), window, scheme, folder(), true, sink()), SchemeFileResult::asked);
}

TEST_F(SchemeCommands, SavingWithoutAGameFolderOrIntoAReadOnlyFolderFails) {
  SchemeInUse scheme(-1, false, playable());
  SchemeFilesWindow window;
  window.act(act(SchemeFilesKind::save_as), scheme);
  window.act(act(SchemeFilesKind::save, "Hill"), scheme);
  test::LogCapture log;
  // The false says that no game folder is chosen. The save fails with a toast that tells how to
  // choose one.
  EXPECT_EQ(save_chosen_scheme(headless.ui(), window, scheme, folder(), false, sink()), SchemeFileResult::failed);
  EXPECT_TRUE(log.has("warning|the scheme Hill isn't saved: choose Vizid Ezezaridev's folder in Settings"));
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0], (ToastText{"This scheme isn't saved", "Hill",
                                  "Choose Vizid Ezezaridev's folder in Settings to save schemes."}));
  // The window and its request both outlive a failure, so the save can be tried again without
  // typing; the second half of this test does so with the same window.
  EXPECT_TRUE(window.open);
  EXPECT_TRUE(window.request);

  // A folder that can't be written: the window and its request stay.
  dir.make_folder("User/Schemes");
  // Opens the temporary folder itself, User and Schemes for reading, so the child can reach them
  // but can't write there.
  for (const char* part : {"", "User", "User/Schemes"}) test::open_for_reading(dir.path() / part);
  // Run without privileges, as a superuser could write to the folder regardless of its
  // permissions. The child collects its own toasts and returns what went wrong as text, where an
  // empty text means that all held.
  const std::string failure = test::in_unprivileged_child([&] {
    std::vector<ToastText> seen;
    const auto result = save_chosen_scheme(headless.ui(), window, scheme, folder(), true,
                                           [&](const ToastText& text) { seen.push_back(text); });
    if (result != SchemeFileResult::failed) return std::string("saved");
    if (seen.size() != 1 || seen[0].heading != "This scheme isn't saved") return std::string("no toast");
    return std::string(window.open && window.request ? "" : "the window closed");
  });
  EXPECT_EQ(failure, "");
  EXPECT_FALSE(assets::user_scheme_exists(folder(), "Hill"));
}

TEST_F(SchemeCommands, SavingOntoAFullDiskKeepsTheFileThatWasThere) {
  const SchemeInUse old(-1, false, playable());
  ASSERT_TRUE(assets::save_user_scheme(folder(), "Hill", old));
  const utils::Bytes before = test::read_file(dir.path() / "User/Schemes/Hill.wsc");
  SchemeInUse scheme(-1, false, playable());
  // Makes the new scheme differ from the one on disk, or a file that was overwritten would look
  // the same as one left alone.
  scheme.step_option(assets::SchemeOption::worm_energy, false, false);
  SchemeFilesWindow window;
  window.act(act(SchemeFilesKind::save_as), scheme);
  window.act(act(SchemeFilesKind::save, "Hill"), scheme);
  ASSERT_EQ(save_chosen_scheme(headless.ui(), window, scheme, folder(), true, sink()), SchemeFileResult::asked);
  // The second save is the consent, so the call below gets past the question and really writes.
  window.act(act(SchemeFilesKind::save, "Hill"), scheme);
  SchemeFileResult result = SchemeFileResult::nothing;
  test::LogCapture log;
  {
    // A limit of 16 is less than a scheme file needs, so the write breaks off partway. The block
    // ends the limit before the checks and later file work run.
    test::FileSizeLimit full(16);
    result = save_chosen_scheme(headless.ui(), window, scheme, folder(), true, sink());
  }
  EXPECT_EQ(result, SchemeFileResult::failed);
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0].heading, "This scheme isn't saved");
  EXPECT_NE(log.text().find("warning|the scheme Hill isn't saved: "), std::string::npos) << log.text();
  EXPECT_TRUE(window.open);
  EXPECT_TRUE(window.request);
  // The old file must be there byte for byte, so a failed write may never go into it directly.
  EXPECT_EQ(test::read_file(dir.path() / "User/Schemes/Hill.wsc"), before);
}

TEST_F(SchemeCommands, DeletingTheFileInUseForgetsIt) {
  SchemeInUse scheme(-1, false, playable());
  ASSERT_TRUE(assets::save_user_scheme(folder(), "Hill", scheme));
  // Read back from the folder so that the scheme in use carries the file's name, which the delete
  // question needs.
  scheme = *assets::read_user_scheme(folder(), "Hill");
  SchemeFilesWindow window;
  window.act(act(SchemeFilesKind::remove), scheme);
  ASSERT_EQ(window.act(act(SchemeFilesKind::delete_file), scheme).command, SchemeFilesCommand::remove);
  test::LogCapture log;
  EXPECT_EQ(delete_chosen_scheme(headless.ui(), window, scheme, folder(), sink()), SchemeFileResult::done);
  EXPECT_TRUE(log.has("info|deleted the scheme Hill"));
  EXPECT_TRUE(log.has("warning|Match setup's save-scheme takes no focus"));
  // The rules in use stay but no longer belong to a file, so the scheme counts as changed. The
  // focus goes to save-scheme on success, and to delete-scheme when deleting fails, as below.
  EXPECT_FALSE(scheme.file_name());
  EXPECT_TRUE(scheme.changed());
  EXPECT_FALSE(window.open);
  EXPECT_FALSE(assets::user_scheme_exists(folder(), "Hill"));

  // The file is gone already: the window closes and the failure is told.
  scheme = SchemeInUse::from_file("Hill", SchemeBlock{});
  window.act(act(SchemeFilesKind::remove), scheme);
  EXPECT_EQ(delete_chosen_scheme(headless.ui(), window, scheme, folder(), sink()), SchemeFileResult::failed);
  EXPECT_FALSE(window.open);
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0].heading, "This scheme isn't deleted");
  EXPECT_TRUE(log.has("warning|Match setup's delete-scheme takes no focus"));
}

TEST_F(SchemeCommands, SteppingPassesOverFilesThatDontRead) {
  std::vector<std::uint8_t> body = test::scheme_body(216, 5);
  const utils::Bytes good = test::scheme_file(1, body);
  write_scheme("Good.wsc", good);
  write_scheme("Empty.wsc", {});
  // The first 30 bytes of the good file, so its start is right and its body is cut short.
  write_scheme("Short.wsc", utils::Bytes(good.begin(), good.begin() + 30));
  write_scheme("Newer.wsc", test::scheme_file(9, body));
  // A fixed seed gives the same noise on every run.
  std::minstd_rand random(7);
  utils::Bytes noise(300);
  for (std::byte& b : noise) b = static_cast<std::byte>(random());
  write_scheme("Noise.wsc", noise);
  // A folder with a scheme file's name isn't taken for a scheme: the count of four warnings below
  // leaves it out.
  dir.make_folder("User/Schemes/x.wsc");

  const auto builtins = std::expected<assets::BuiltinSchemes, std::string>(test::scheme_builtins());
  SchemeInUse scheme(16, false, SchemeBlock{});  // the last built-in scheme of the cycle
  test::LogCapture log;
  std::vector<std::string> seen;
  std::vector<std::string> told;
  // Steps until two files were seen or the cycle is back at a built-in scheme. The bound of 20
  // keeps a cycle that never gets there from hanging the test.
  for (int step = 0; step < 20 && seen.size() < 2; ++step) {
    ASSERT_TRUE(step_scheme(scheme, builtins, folder(), false, sink(), told));
    if (scheme.file_name()) seen.push_back(*scheme.file_name());
    if (scheme.builtin_number() != -1 && !seen.empty()) break;
  }
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen[0], "Good");
  std::size_t passed = 0;
  for (const std::string& line : log.lines()) passed += line.starts_with("warning|the scheme ") ? 1 : 0;
  EXPECT_EQ(passed, 4u) << log.text();
  // Those passed over in one step are told together, each file once.
  ASSERT_FALSE(toasts.empty());
  // A toast can name several files, joined by ", ", so each name is searched for in all of them
  // and must turn up in exactly one.
  for (const char* name : {"Empty", "Short", "Newer", "Noise"}) {
    std::size_t told_in = 0;
    for (const ToastText& toast : toasts) told_in += toast.name.find(name) != std::string::npos ? 1 : 0;
    EXPECT_EQ(told_in, 1u) << name;
  }
  for (const ToastText& toast : toasts) {
    const bool several = toast.name.find(", ") != std::string::npos;
    EXPECT_EQ(toast.heading, several ? "These schemes can't be used" : "This scheme can't be used") << toast.name;
    EXPECT_FALSE(toast.reason.empty()) << toast.name;
  }
  EXPECT_EQ(told.size(), 4u);
  const std::size_t shown = toasts.size();
  // The caller keeps the told list between steps. With the four files in it, 30 more steps go past
  // them again without another toast; a fresh list would bring the toasts back.
  for (int step = 0; step < 30; ++step) ASSERT_TRUE(step_scheme(scheme, builtins, folder(), false, sink(), told));
  EXPECT_EQ(toasts.size(), shown);
}

TEST_F(SchemeCommands, WithoutBuiltinSchemesNothingSteps) {
  SchemeInUse scheme(2, false, SchemeBlock{});
  // A copy to compare with, since a step that fails must leave both the number and the block as
  // they were.
  const SchemeInUse before = scheme;
  test::LogCapture log;
  const std::expected<assets::BuiltinSchemes, std::string> missing = std::unexpected(std::string("no WA.exe"));
  std::vector<std::string> told;
  EXPECT_FALSE(step_scheme(scheme, missing, folder(), false, sink(), told));
  // Comparing the whole log shows that the reason is told once and nothing else is logged.
  EXPECT_EQ(log.lines(), std::vector<std::string>{"warning|the scheme isn't stepped: no WA.exe"});
  EXPECT_EQ(scheme.builtin_number(), before.builtin_number());
  EXPECT_EQ(scheme.block(), before.block());
  EXPECT_TRUE(toasts.empty());
}

}  // namespace
}  // namespace pvr::app
