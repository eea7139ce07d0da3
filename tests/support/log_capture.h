/// @file log_capture.h Catches what the default logger writes during a test.
#pragma once

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace pvr::test {

/// Replaces the default logger for its life with one that writes a line per
/// message into a text, at every level; the pattern is spdlog's ("%l|%v" is
/// "level|message").
class LogCapture {
 public:
  explicit LogCapture(const std::string& pattern = "%l|%v") : previous_(spdlog::default_logger()) {
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(stream_);
    sink->set_pattern(pattern);
    auto logger = std::make_shared<spdlog::logger>("capture", sink);
    logger->set_level(spdlog::level::trace);
    logger->flush_on(spdlog::level::trace);
    spdlog::set_default_logger(logger);
  }
  ~LogCapture() { spdlog::set_default_logger(previous_); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::string text() const { return stream_.str(); }
  std::vector<std::string> lines() const {
    std::vector<std::string> result;
    std::istringstream in(text());
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
  }
  /// True when one whole line is the given one.
  bool has(std::string_view line) const {
    for (const auto& written : lines()) {
      if (written == line) return true;
    }
    return false;
  }
  void clear() { stream_.str({}); }

 private:
  std::shared_ptr<spdlog::logger> previous_;
  std::ostringstream stream_;
};

}  // namespace pvr::test
