/// @file log_capture.h Catches what the default logger writes during a test.
///
/// Worker threads of the code under test (a match loader, a map preview, a
/// sound thread) log while a test's captures come and go. spdlog hands its
/// free functions the default logger as a plain pointer, so replacing the
/// default logger while another thread writes through it frees that logger
/// under the writer. The default logger is therefore replaced once, before
/// main, by one that writes through a switchable sink; a capture only
/// switches that sink's targets, under the lock every line is written under.
#pragma once

#include <spdlog/details/log_msg.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace pvr::test {

namespace log_capture_detail {

/// The sink the default logger writes every line through, for the whole
/// program; made, and made the default logger's, on the first call.
inline std::shared_ptr<spdlog::sinks::dist_sink_mt> switch_sink() {
  static const std::shared_ptr<spdlog::sinks::dist_sink_mt> sink = [] {
    const std::shared_ptr<spdlog::logger> first = spdlog::default_logger();
    auto made = std::make_shared<spdlog::sinks::dist_sink_mt>(first->sinks());
    auto logger = std::make_shared<spdlog::logger>(first->name(), made);
    logger->set_level(first->level());
    logger->flush_on(first->flush_level());
    spdlog::set_default_logger(std::move(logger));
    return made;
  }();
  return sink;
}

/// Made before main, while the program has no other thread yet.
inline const bool kSwitchSinkMade = (switch_sink(), true);

/// Writes each line into a text that may be read while other threads write.
class TextSink : public spdlog::sinks::base_sink<std::mutex> {
 public:
  std::string text() {
    const std::lock_guard lock(mutex_);
    return text_;
  }
  void clear() {
    const std::lock_guard lock(mutex_);
    text_.clear();
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    spdlog::memory_buf_t line;
    formatter_->format(msg, line);
    text_.append(line.data(), line.size());
  }
  void flush_() override {}

 private:
  std::string text_;
};

}  // namespace log_capture_detail

/// Makes the default logger write, for its life and at every level, a line
/// per message into a text in place of its own targets; the pattern is
/// spdlog's ("%l|%v" is "level|message"). Lines other threads write meanwhile
/// come into the text too.
class LogCapture {
 public:
  explicit LogCapture(const std::string& pattern = "%l|%v")
      : switch_(log_capture_detail::switch_sink()),
        previous_(switch_->sinks()),
        previous_level_(spdlog::default_logger_raw()->level()),
        sink_(std::make_shared<log_capture_detail::TextSink>()) {
    sink_->set_formatter(std::make_unique<spdlog::pattern_formatter>(pattern));
    switch_->set_sinks({sink_});
    spdlog::default_logger_raw()->set_level(spdlog::level::trace);
  }
  ~LogCapture() {
    spdlog::default_logger_raw()->set_level(previous_level_);
    switch_->set_sinks(previous_);
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::string text() const { return sink_->text(); }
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
  void clear() { sink_->clear(); }

 private:
  std::shared_ptr<spdlog::sinks::dist_sink_mt> switch_;
  std::vector<spdlog::sink_ptr> previous_;
  spdlog::level::level_enum previous_level_;
  std::shared_ptr<log_capture_detail::TextSink> sink_;
};

}  // namespace pvr::test
