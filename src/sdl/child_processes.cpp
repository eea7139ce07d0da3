/// @file child_processes.cpp The program's child processes end with it.
#include "sdl/child_processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>

namespace pvr::sdl {

namespace {

// A zenity that SDL starts from a thread of its own (the folder dialog's)
// holds back SIGTERM, SIGINT, SIGHUP and SIGQUIT as that thread did, and a
// box's child has nothing to save: only SIGKILL surely ends them.
constexpr int kEndChild = SIGKILL;

// The parent of the process whose /proc entry is `name` (a folder of the
// open /proc), read from its "stat" line: "pid (name) state ppid ...", where
// the name may hold anything but the last ')'. -1 when it can't be read.
pid_t parent_of(int proc, const char* name) {
  char path[64];
  std::size_t length = 0;
  for (; name[length] != '\0' && length < 40; ++length) path[length] = name[length];
  for (const char c : "/stat") path[length++] = c;  // the terminating NUL included
  const int file = openat(proc, path, O_RDONLY | O_CLOEXEC);
  if (file < 0) return -1;
  char stat[256];
  const ssize_t got = read(file, stat, sizeof stat);
  close(file);
  if (got <= 0) return -1;
  ssize_t at = got - 1;
  while (at >= 0 && stat[at] != ')') --at;
  // ") S " comes before the parent's number.
  at += 4;
  if (at <= 3 || at >= got) return -1;
  pid_t parent = 0;
  for (; at < got && stat[at] >= '0' && stat[at] <= '9'; ++at) parent = parent * 10 + (stat[at] - '0');
  return parent;
}

// A /proc entry's process number; 0 for entries that aren't processes.
pid_t process_number(const char* name) {
  pid_t pid = 0;
  for (; *name != '\0'; ++name) {
    if (*name < '0' || *name > '9') return 0;
    pid = pid * 10 + (*name - '0');
  }
  return pid;
}

void end_with_children(int signal) {
  const int saved = errno;
  signal_child_processes(kEndChild);
  errno = saved;
  // The action was reset on entry (SA_RESETHAND) and the signal isn't held
  // back (SA_NODEFER): the program ends as the signal's default says.
  raise(signal);
}

void end_children_at_exit() { signal_child_processes(kEndChild); }

}  // namespace

void signal_child_processes(int signal) {
  const pid_t self = getpid();
  const int proc = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (proc < 0) return;
  alignas(dirent64) char entries[4096];
  for (;;) {
    const ssize_t got = getdents64(proc, entries, sizeof entries);
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
      at += entry->d_reclen;
      const pid_t pid = process_number(entry->d_name);
      if (pid > 0 && pid != self && parent_of(proc, entry->d_name) == self) kill(pid, signal);
    }
  }
  close(proc);
}

void end_child_processes_at_exit() { std::atexit(end_children_at_exit); }

ChildrenEndWithProgram::ChildrenEndWithProgram() {
  struct sigaction action{};
  action.sa_handler = end_with_children;
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &action, &before_[i]);
}

ChildrenEndWithProgram::~ChildrenEndWithProgram() {
  for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &before_[i], nullptr);
}

}  // namespace pvr::sdl
