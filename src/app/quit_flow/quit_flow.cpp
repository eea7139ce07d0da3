/// @file quit_flow.cpp The quit's requests, the match's question and its
/// answer, each with its log line.
#include "app/quit_flow/quit_flow.h"

#include <spdlog/spdlog.h>

#include <utility>

namespace pvr::app {

namespace {

constexpr const char* kCloseLine = "window close requested";

}  // namespace

QuitStep QuitFlow::request(QuitRequest from, bool on_match) {
  // After the quit the turn drains its events: nothing more is asked.
  if (!running_) return QuitStep::none;
  switch (from) {
    case QuitRequest::signal:
      // A signal's or the system's quit isn't asked about.
      spdlog::info("quit requested");
      return quit();
    case QuitRequest::close:
      // A live match asks first, as its menu's quit does; everywhere else
      // the close quits, as the menu's QUIT does.
      if (on_match) {
        asking_ = true;
        return QuitStep::ask;
      }
      spdlog::info("{}", kCloseLine);
      return quit();
    case QuitRequest::menu:
      spdlog::info("quit from the menu");
      return quit();
  }
  return QuitStep::none;
}

QuitStep QuitFlow::asked(bool shown) {
  if (!running_ || !std::exchange(asking_, false)) return QuitStep::none;
  if (shown) {
    question_ = true;
    spdlog::info("{}: the match asks whether to quit", kCloseLine);
    return QuitStep::none;
  }
  spdlog::info("{}", kCloseLine);
  return quit();
}

QuitStep QuitFlow::answered(std::optional<bool> answer) {
  if (!running_ || !question_ || !answer) return QuitStep::none;
  question_ = false;
  if (!*answer) return QuitStep::none;
  spdlog::info("the window closes on the match's yes");
  return quit();
}

void QuitFlow::match_left() {
  asking_ = false;
  question_ = false;
}

void QuitFlow::fail(std::string error) {
  running_ = false;
  exit_error_ = std::move(error);
}

QuitStep QuitFlow::quit() {
  running_ = false;
  asking_ = false;
  question_ = false;
  return QuitStep::quit;
}

}  // namespace pvr::app
