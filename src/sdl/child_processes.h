/// @file child_processes.h The processes SDL starts for the program end with
/// it: a message box or a folder dialog shown through zenity is a process of
/// its own, and SDL's own X11 box is shown by a forked copy of the program.
/// None of them may stay on the screen once the program has gone.
#pragma once

#include <signal.h>

#include <array>

namespace pvr::sdl {

/// Sends the signal to every child process of this one, as the kernel lists
/// each thread's children, through a handle on the process: a child that
/// ends and is reaped meanwhile (by SDL's thread, say) is never mistaken
/// for a process that takes its number. Allocates nothing and takes no
/// lock, so a signal handler may call it.
void signal_child_processes(int signal);

/// Ends the child processes (SIGKILL) whenever the program ends through
/// exit(): a return from main, or Xlib's exit on a lost display; only once a
/// box or dialog has been shown (show_child_processes), since nothing else
/// starts one. Called once, by main, before anything starts a child.
void end_child_processes_at_exit();

/// Says that a box or dialog is about to be shown, which SDL may show
/// through a process of its own: from now on the program's end looks for
/// its children.
void show_child_processes();

/// While it lives, a signal that ends the program (SIGTERM, SIGINT, SIGHUP,
/// SIGQUIT) first ends the child processes and then the program, as the
/// signal's default action does; the actions before it come back when it
/// goes. A signal the program ignores (as it was started, under nohup say)
/// stays ignored. Held while a modal box shows: SDL keeps the thread until the box
/// closes, so a handler of its own (SDL's quit event) would end neither.
class ChildrenEndWithProgram {
 public:
  ChildrenEndWithProgram();
  ~ChildrenEndWithProgram();
  ChildrenEndWithProgram(const ChildrenEndWithProgram&) = delete;
  ChildrenEndWithProgram& operator=(const ChildrenEndWithProgram&) = delete;

  static constexpr std::array<int, 4> kSignals{SIGTERM, SIGINT, SIGHUP, SIGQUIT};

 private:
  std::array<struct sigaction, kSignals.size()> before_{};
  /// The signals whose action is this one's, to be given back.
  std::array<bool, kSignals.size()> taken_{};
};

}  // namespace pvr::sdl
