/// @file folder_dialog_test.cpp The folder dialog's answers and its wake-up.
#include "sdl/folder_dialog.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include "sdl/basics.h"
#include "sdl/events.h"
#include "support/progress_wait.h"

namespace {

using namespace pvr::sdl;

// Stands in for the platform's dialog: keeps what it was asked.
struct Shown {
  // The pointer open() handed to the dialog. It must go back through on_folder_chosen once, so a
  // test sets it to null as soon as it has been answered.
  void* user_data;
  std::string folder;
};
// Global because record_dialog is a plain function with no object to write to. SetUp empties it,
// so indices start at 0 in each test.
std::vector<Shown> shown;
void record_dialog(void* user_data, SDL_Window*, const char* folder) { shown.push_back({user_data, folder}); }

class FolderDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shown.clear();
    ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_EVENTS));
    // Events left in SDL's queue would be counted by wake_events() or end a wait early, so each
    // test starts and finishes with an empty queue.
    SDL_FlushEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST);
  }
  void TearDown() override {
    for (const Shown& s : shown) {
      // A null list counts as a failed answer. The entries already answered are null and are
      // skipped.
      if (s.user_data != nullptr) on_folder_chosen(s.user_data, nullptr, -1);  // answers left open
    }
    SDL_FlushEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
  }
  // Answers the dialog shown at index i, as SDL's thread would.
  void answer(std::size_t i, const char* const* list, const char* error = nullptr) {
    // Capturing by reference is sound here because the thread is joined before this method
    // returns. The join also means the answer is in place when the test goes on to check it.
    std::thread thread([&] {
      if (error != nullptr) SDL_SetError("%s", error);  // SDL's error text is kept per thread
      on_folder_chosen(shown[i].user_data, list, -1);
      SDL_CleanupTLS();  // the error text of a thread SDL didn't make
    });
    thread.join();
    // Marks the entry as answered, so TearDown doesn't hand the same pointer back a second time.
    shown[i].user_data = nullptr;
  }
  static int wake_events() {
    SDL_PumpEvents();
    // With no buffer and a count of 0, a peek returns how many events of this type are queued and
    // removes none. Counts therefore add up over a test.
    return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, wake_event_type(), wake_event_type());
  }
};

TEST_F(FolderDialogTest, ChosenCancelledAndFailedAnswers) {
  FolderDialog dialog(record_dialog);
  EXPECT_FALSE(dialog.take_answer().has_value());

  dialog.open(nullptr, "/games/Worms Armageddon");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].folder, "/games/Worms Armageddon");
  // The list ends with a null pointer, as SDL's does. Of the two folders only the first becomes
  // the answer.
  const char* chosen[] = {"/games/W\xC3\xA1", "/other", nullptr};
  answer(0, chosen);
  EXPECT_EQ(wake_events(), 1);
  EXPECT_EQ(dialog.take_answer(), FolderAnswer(std::filesystem::path("/games/W\xC3\xA1")));

  dialog.open(nullptr, "");
  const char* none[] = {nullptr};
  // A list that holds nothing but its end means the user cancelled; a null list, as in the next
  // case, means the dialog failed.
  answer(1, none);
  EXPECT_EQ(dialog.take_answer(), FolderAnswer(FolderCancelled{}));
  // Taking an answer uses it up, so a second call finds nothing.
  EXPECT_FALSE(dialog.take_answer().has_value());

  dialog.open(nullptr, "");
  answer(2, nullptr, "no portal to ask");
  EXPECT_EQ(dialog.take_answer(), FolderAnswer(std::string("no portal to ask")));
  // One wake-up for each of the three answers, all still queued because wake_events() only peeks.
  EXPECT_EQ(wake_events(), 3);
}

TEST_F(FolderDialogTest, OneDialogAtATimeAndUntakenAnswersDropped) {
  FolderDialog dialog(record_dialog);
  dialog.open(nullptr, "/a");
  // The first dialog is still unanswered, so this call shows nothing and "/b" is never recorded.
  dialog.open(nullptr, "/b");
  ASSERT_EQ(shown.size(), 1u);
  const char* chosen[] = {"/a/x", nullptr};
  answer(0, chosen);

  // The answer "/a/x" has arrived but was not taken. Opening again discards it, so it can't pass
  // for the answer to "/c".
  dialog.open(nullptr, "/c");
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_FALSE(dialog.take_answer().has_value());
}

TEST_F(FolderDialogTest, LateAnswerAfterTheDialogIsGone) {
  { FolderDialog dialog(record_dialog); dialog.open(nullptr, "/a"); }
  const char* chosen[] = {"/a/x", nullptr};
  answer(0, chosen);  // the record outlived its dialog; nothing breaks
  // The wake-up is sent even though no dialog is left to take the answer.
  EXPECT_EQ(wake_events(), 1);
}

TEST_F(FolderDialogTest, WakeUpEndsAWait) {
  FolderDialog dialog(record_dialog);
  dialog.open(nullptr, "/a");
  Gamepads gamepads;
  std::atomic<bool> answered = false;
  // The pointer is copied into the thread, because the main thread sets shown[0].user_data to null
  // while this one runs.
  std::thread thread([user_data = shown[0].user_data, &answered] {
    SDL_Delay(20);
    SDL_SetError("%s", "the dialog failed");
    on_folder_chosen(user_data, nullptr, -1);
    // Set only after the answer has been delivered, so seeing true means the wake-up has already
    // been asked for.
    answered = true;
    SDL_CleanupTLS();
  });
  shown[0].user_data = nullptr;
  const auto event = pvr::test::wait_for_delivery([&] { return wait_event(gamepads, ticks_ms() + 5000); },
                                                  [&] { return answered.load(); });
  // Joined before the first ASSERT: a failing one returns from the test, and destroying a thread
  // that is still joinable ends the whole program.
  thread.join();
  ASSERT_TRUE(event.has_value());
  EXPECT_EQ(kind_of(*event), 19);
  EXPECT_EQ(dialog.take_answer(), FolderAnswer(std::string("the dialog failed")));
}

// SDL's own dialog, made to fail whatever the machine has (no dialog shows):
// the failure comes back as the answer and wakes the wait.
TEST_F(FolderDialogTest, SdlsDialogFailureReachesTheMainLoop) {
  SDL_SetHint(SDL_HINT_FILE_DIALOG_DRIVER, "no such dialog");
  FolderDialog dialog;
  dialog.open(nullptr, "/tmp");
  Gamepads gamepads;
  std::optional<Event> event;
  EXPECT_TRUE(pvr::test::eventually([&] { return (event = wait_event(gamepads, ticks_ms() + 1000)).has_value(); }));
  // Reset before the ASSERTs, so that a failure here can't leave the hint set for later tests.
  SDL_ResetHint(SDL_HINT_FILE_DIALOG_DRIVER);
  ASSERT_TRUE(event.has_value());
  EXPECT_EQ(kind_of(*event), 19);
  const auto answer = dialog.take_answer();
  ASSERT_TRUE(answer.has_value());
  // Index 2 is the error text, which the next line reads as a string.
  ASSERT_EQ(answer->index(), 2u);
  EXPECT_FALSE(std::get<std::string>(*answer).empty());
}

}  // namespace
