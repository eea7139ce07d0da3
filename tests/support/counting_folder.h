/// @file counting_folder.h Counts the openings of the files of one folder
/// (Linux's inotify), so that a test can tell how often code read a file
/// without a seam in the code: a count of reads, never a time.
#pragma once

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

namespace pvr::test {

class CountingFolder {
 public:
  /// Watches the existing folder; `watching()` is false when the system
  /// refuses.
  explicit CountingFolder(const std::filesystem::path& folder) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0 && inotify_add_watch(fd_, folder.c_str(), IN_OPEN) < 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~CountingFolder() {
    if (fd_ >= 0) close(fd_);
  }
  CountingFolder(const CountingFolder&) = delete;
  CountingFolder& operator=(const CountingFolder&) = delete;

  bool watching() const { return fd_ >= 0; }

  /// How often the file of that exact name in the folder was opened since
  /// the watch began.
  std::size_t opens(const std::string& name) {
    drain();
    const auto found = opens_.find(name);
    return found == opens_.end() ? 0 : found->second;
  }

 private:
  void drain() {
    alignas(inotify_event) std::array<char, 4096> buffer{};
    for (;;) {
      const ssize_t got = read(fd_, buffer.data(), buffer.size());
      if (got <= 0) return;
      for (std::size_t at = 0; at + sizeof(inotify_event) <= static_cast<std::size_t>(got);) {
        inotify_event event{};
        std::memcpy(&event, buffer.data() + at, sizeof(event));
        if (event.len > 0 && (event.mask & IN_ISDIR) == 0) {
          ++opens_[std::string(buffer.data() + at + sizeof(event))];
        }
        at += sizeof(inotify_event) + event.len;
      }
    }
  }

  int fd_ = -1;
  std::map<std::string, std::size_t> opens_;
};

}  // namespace pvr::test
