/// @file quit_flow.h How the run comes to its end: a quit asked by a signal,
/// the window's close or the menu's QUIT; the question a live match asks
/// for the window first, and its answer; an error the application can't go
/// on from. It holds no window: each request gives the step the
/// application carries out next. Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pvr::app {

/// Where a request to end the program comes from.
enum class QuitRequest : std::uint8_t {
  signal = 0,  ///< SIGINT, SIGTERM or the system's quit: never asked about
  close = 1,   ///< the window's close: a live match asks first
  menu = 2,    ///< QUIT on a page of the menu
};

/// What the application does next for a quit.
enum class QuitStep : std::uint8_t {
  none = 0,  ///< nothing: the run goes on, or it already ends
  /// The match on the screen is asked to put its quit question; what it
  /// did goes to QuitFlow::asked.
  ask = 1,
  /// The run ends: the round being played keeps its look and its
  /// recording, and an online round is ended so that its lobby game hears
  /// of it.
  quit = 2,
};

class QuitFlow {
 public:
  /// The run flag: true until a quit is carried out or the run fails.
  bool running() const { return running_; }
  /// Whether the match's question stands for the window's close.
  bool question_shown() const { return question_; }
  /// Why the run ended, when an error ended it.
  const std::optional<std::string>& exit_error() const { return exit_error_; }

  /// A request to end the program, while a match's screen shows or not.
  /// A signal and the menu quit at once; a close asks a match first, again
  /// while its question stands. Once the run ends nothing more is asked.
  QuitStep request(QuitRequest from, bool on_match);
  /// What the match did when it was asked: true when its question shows,
  /// false when it can't ask now (a recording, a round that ended): the
  /// close then quits.
  QuitStep asked(bool shown);
  /// The match's answer to its question, as the match gives it once: yes
  /// quits, anything else leaves the question; none while it stands.
  /// Without a question standing there is nothing to answer: a match's own
  /// QUIT ends only its round.
  QuitStep answered(std::optional<bool> answer);
  /// The match's screen went, and a question it put with it.
  void match_left();
  /// The run ends on an error; the last error given is the exit error.
  void fail(std::string error);

 private:
  QuitStep quit();

  bool running_ = true;
  /// A close asked the match, which hasn't said yet what it did.
  bool asking_ = false;
  bool question_ = false;
  std::optional<std::string> exit_error_;
};

}  // namespace pvr::app
