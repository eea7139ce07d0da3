/// @file child_processes.cpp The program's child processes end with it.
#include "sdl/child_processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>

namespace pvr::sdl {

namespace {

// A zenity that SDL starts from a thread of its own (the folder dialog's)
// holds back SIGTERM, SIGINT, SIGHUP and SIGQUIT as that thread did, and a
// box's child has nothing to save: only SIGKILL surely ends them.
constexpr int kEndChild = SIGKILL;

// A box or dialog has been shown: the program may have children to end.
std::atomic<bool> children_shown{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read in a signal handler");

// Appends the decimal digits of a number to a path being made; the new end.
std::size_t put_number(char* path, std::size_t at, pid_t number) {
  char digits[16];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number > 0 && count < sizeof digits);
  while (count > 0) path[at++] = digits[--count];
  return at;
}

std::size_t put_text(char* path, std::size_t at, const char* text) {
  while (*text != '\0') path[at++] = *text++;
  return at;
}

// The parent of a process, read from its "stat" line: "pid (name) state
// ppid ...", where the name may hold anything but the last ')'. -1 when it
// can't be read.
pid_t parent_of(pid_t pid) {
  char path[64];
  std::size_t length = put_text(path, 0, "/proc/");
  length = put_number(path, length, pid);
  length = put_text(path, length, "/stat");
  path[length] = '\0';
  const int file = open(path, O_RDONLY | O_CLOEXEC);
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

// Signals the process of that number when it is a child of this one. The
// handle is taken first and the parent read after: a number the child left
// and another process took names that process, whose parent isn't this
// one; a child whose handle is held keeps its number. The system calls are
// made themselves: glibc's wrappers of them aren't declared for C++ in
// every release.
void signal_child(pid_t pid, pid_t self, int signal) {
  const auto handle = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (handle < 0) return;
  if (parent_of(pid) == self) syscall(SYS_pidfd_send_signal, handle, signal, nullptr, 0);
  close(handle);
}

// Signals the children listed in a thread's "children" file: numbers, each
// followed by a space.
void signal_children_of_thread(int task, const char* thread, pid_t self, int signal) {
  char path[64];
  std::size_t length = 0;
  for (; thread[length] != '\0' && length < 40; ++length) path[length] = thread[length];
  length = put_text(path, length, "/children");
  path[length] = '\0';
  const int file = openat(task, path, O_RDONLY | O_CLOEXEC);
  if (file < 0) return;
  char numbers[512];
  pid_t pid = 0;
  for (;;) {
    const ssize_t got = read(file, numbers, sizeof numbers);
    if (got <= 0) break;
    // A number may go on into the next read.
    for (ssize_t at = 0; at < got; ++at) {
      if (numbers[at] >= '0' && numbers[at] <= '9') {
        pid = pid * 10 + (numbers[at] - '0');
      } else {
        if (pid > 0) signal_child(pid, self, signal);
        pid = 0;
      }
    }
  }
  if (pid > 0) signal_child(pid, self, signal);
  close(file);
}

void end_with_children(int signal) {
  const int saved = errno;
  signal_child_processes(kEndChild);
  errno = saved;
  // The action was reset on entry (SA_RESETHAND) and the signal isn't held
  // back (SA_NODEFER): the program ends as the signal's default says.
  raise(signal);
}

void end_children_at_exit() {
  if (children_shown.load()) signal_child_processes(kEndChild);
}

}  // namespace

void signal_child_processes(int signal) {
  const pid_t self = getpid();
  // The threads of this process; SDL starts a box or dialog from any of them.
  const int task = open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (task < 0) return;
  alignas(dirent64) char entries[4096];
  for (;;) {
    const ssize_t got = getdents64(task, entries, sizeof entries);
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
      at += entry->d_reclen;
      if (entry->d_name[0] >= '0' && entry->d_name[0] <= '9') signal_children_of_thread(task, entry->d_name, self, signal);
    }
  }
  close(task);
}

void end_child_processes_at_exit() { std::atexit(end_children_at_exit); }

void show_child_processes() { children_shown.store(true); }

ChildrenEndWithProgram::ChildrenEndWithProgram() {
  show_child_processes();
  struct sigaction action{};
  action.sa_handler = end_with_children;
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    sigaction(kSignals[i], nullptr, &before_[i]);
    // An ignored signal ends nothing, so it has no children to end either.
    const bool ignored = (before_[i].sa_flags & SA_SIGINFO) == 0 && before_[i].sa_handler == SIG_IGN;
    taken_[i] = !ignored && sigaction(kSignals[i], &action, nullptr) == 0;
  }
}

ChildrenEndWithProgram::~ChildrenEndWithProgram() {
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    if (taken_[i]) sigaction(kSignals[i], &before_[i], nullptr);
  }
}

}  // namespace pvr::sdl
