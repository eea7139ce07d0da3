/// @file file_size_limit.h Makes file writes fail, for root too.
#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace pvr::test {

/// While it lives, no file this process writes grows past the given size:
/// a write past it fails with EFBIG ("File too large") instead of raising
/// SIGXFSZ. Permissions can't make a write fail for root; this can.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    previous_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    ::signal(SIGXFSZ, previous_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  sighandler_t previous_handler_ = SIG_DFL;
};

}  // namespace pvr::test
