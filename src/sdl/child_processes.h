/// @file child_processes.h The processes SDL starts for the program end with
/// it: a message box or a folder dialog shown through zenity is a process of
/// its own, and SDL's own X11 box is shown by a forked copy of the program.
/// None of them may stay on the screen once the program has gone.
#pragma once

#include <signal.h>

#include <array>

namespace pvr::sdl {

/// Sends the signal to every child process of this one, found among the
/// system's processes. Allocates nothing and takes no lock, so a signal
/// handler may call it.
void signal_child_processes(int signal);

/// Ends the child processes (SIGKILL) whenever the program ends through
/// exit(): a return from main, or Xlib's exit on a lost display. Called once,
/// by main, before anything starts a child.
void end_child_processes_at_exit();

/// While it lives, a signal that ends the program (SIGTERM, SIGINT, SIGHUP,
/// SIGQUIT) first ends the child processes and then the program, as the
/// signal's default action does; the actions before it come back when it
/// goes. Held while a modal box shows: SDL keeps the thread until the box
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
};

}  // namespace pvr::sdl
