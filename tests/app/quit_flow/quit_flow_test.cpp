/// @file quit_flow_test.cpp The quit's flow alone: what each request, the
/// match's question and its answer give the application to do, and what
/// the log says of them.
#include "app/quit_flow/quit_flow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/log_capture.h"

namespace pvr::app {
namespace {

/// One thing the application tells the flow.
enum class Told {
  signal,         ///< a signal's quit
  close_match,    ///< the window's close while a match's screen shows
  close_page,     ///< the window's close over the menu
  menu,           ///< the menu's QUIT
  shown,          ///< the match put its question
  not_shown,      ///< the match couldn't ask
  yes,            ///< the match's answer: yes
  no,             ///< the match's answer: anything else
  standing,       ///< the match's answer: none yet
  match_left,     ///< the match's screen went
};

QuitStep tell(QuitFlow& flow, Told told) {
  switch (told) {
    case Told::signal: return flow.request(QuitRequest::signal, true);
    case Told::close_match: return flow.request(QuitRequest::close, true);
    case Told::close_page: return flow.request(QuitRequest::close, false);
    case Told::menu: return flow.request(QuitRequest::menu, false);
    case Told::shown: return flow.asked(true);
    case Told::not_shown: return flow.asked(false);
    case Told::yes: return flow.answered(true);
    case Told::no: return flow.answered(false);
    case Told::standing: return flow.answered(std::nullopt);
    case Told::match_left: flow.match_left(); return QuitStep::none;
  }
  return QuitStep::none;
}

struct Step {
  Told told;
  QuitStep step;
  /// The question stands after it.
  bool question;
};

struct Case {
  const char* name;
  std::vector<Step> steps;
  bool running;
  std::vector<std::string> lines;
};

constexpr auto none = QuitStep::none;
constexpr auto ask = QuitStep::ask;
constexpr auto quit = QuitStep::quit;
const std::string kAsks = "info|window close requested: the match asks whether to quit";
const std::string kClose = "info|window close requested";

TEST(QuitFlow, EachRequestGivesItsStepAndTheQuestionDecides) {
  const Case cases[] = {
      {"a signal quits at once, even while the match asks",
       {{Told::close_match, ask, false}, {Told::shown, none, true}, {Told::signal, quit, false}},
       false,
       {kAsks, "info|quit requested"}},
      {"a second close asks again, and yes quits",
       {{Told::close_match, ask, false},
        {Told::shown, none, true},
        {Told::standing, none, true},
        {Told::close_match, ask, true},
        {Told::shown, none, true},
        {Told::yes, quit, false}},
       false,
       {kAsks, kAsks, "info|the window closes on the match's yes"}},
      {"no leaves the question and the match plays on",
       {{Told::close_match, ask, false}, {Told::shown, none, true}, {Told::no, none, false}, {Told::yes, none, false}},
       true,
       {kAsks}},
      {"a match that can't ask lets the close quit",
       {{Told::close_match, ask, false}, {Told::not_shown, quit, false}},
       false,
       {kClose}},
      {"a close over the menu quits at once", {{Told::close_page, quit, false}}, false, {kClose}},
      {"QUIT on a page quits", {{Told::menu, quit, false}}, false, {"info|quit from the menu"}},
      // The match's own menu quits its round; only the window's question
      // makes its yes the program's end.
      {"a match's QUIT unasked ends only its round", {{Told::yes, none, false}}, true, {}},
      {"a match left takes its question with it",
       {{Told::close_match, ask, false},
        {Told::shown, none, true},
        {Told::match_left, none, false},
        {Told::yes, none, false}},
       true,
       {kAsks}},
      {"a match's answer comes only to the close that asked",
       {{Told::shown, none, false}, {Told::not_shown, none, false}},
       true,
       {}},
      {"once the run ends nothing more is asked or carried out",
       {{Told::signal, quit, false},
        {Told::signal, none, false},
        {Told::close_match, none, false},
        {Told::shown, none, false},
        {Told::yes, none, false},
        {Told::menu, none, false}},
       false,
       {"info|quit requested"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test::LogCapture log;
    QuitFlow flow;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(tell(flow, c.steps[i].told), c.steps[i].step);
      EXPECT_EQ(flow.question_shown(), c.steps[i].question);
    }
    EXPECT_EQ(flow.running(), c.running);
    EXPECT_EQ(log.lines(), c.lines);
    EXPECT_FALSE(flow.exit_error());
  }
}

TEST(QuitFlow, AFailureEndsTheRunWithTheLastErrorGiven) {
  QuitFlow flow;
  EXPECT_TRUE(flow.running());
  flow.fail("the menu doesn't show: one");
  flow.fail("the menu doesn't show again: two");
  EXPECT_FALSE(flow.running());
  EXPECT_EQ(flow.exit_error(), "the menu doesn't show again: two");
  // A run that failed quits no round on a later close.
  EXPECT_EQ(flow.request(QuitRequest::close, true), QuitStep::none);
}

}  // namespace
}  // namespace pvr::app
