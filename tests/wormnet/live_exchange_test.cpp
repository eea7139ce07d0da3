/// @file live_exchange_test.cpp One request against the stand-in
/// directory's faults.
#include <gtest/gtest.h>

#include "live_support.h"
#include "support/log_capture.h"
#include "wormnet/http_exchange.h"

namespace pvr::wormnet::test {
namespace {

using Fault = WormnetDirectory::Fault;

HttpRequest login_request(const WormnetDirectory& directory) {
  return HttpRequest{"127.0.0.1", directory.port(),
                     http_get_text("127.0.0.1", directory.port(), login_path(), Edition::steam, {})};
}

/// Polls at a "now" that never reaches the deadline until the exchange ends.
ExchangeStatus finish(HttpExchange& exchange) {
  // Starts as waiting, and the lambda below stores each poll's result here. If the polling gives
  // up, the caller gets waiting, which matches neither reply nor failed.
  ExchangeStatus status = ExchangeStatus::waiting;
  EXPECT_TRUE(pvr::test::wait_while_progress([&] { return (status = exchange.poll(0)) != ExchangeStatus::waiting; },
                                             [&] { return exchange.received().size(); }));
  return status;
}

TEST(LiveExchange, ServedReplyAndItsRequest) {
  WormnetDirectory directory;
  directory.set_irc("127.0.0.1", 7000, "pw");
  HttpExchange exchange(login_request(directory), 0);
  ASSERT_EQ(finish(exchange), ExchangeStatus::reply);
  EXPECT_EQ(exchange.local_address(), "127.0.0.1");
  const HttpReply reply = read_http_reply(exchange.received());
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(find_irc_server(reply.body), (IrcServer{"127.0.0.1", 7000, "pw"}));
  // Compares the whole list, so a second request or one differing byte fails here.
  EXPECT_EQ(directory.requests(), (std::vector<std::string>{login_request(directory).text}));
}

TEST(LiveExchange, DirectoryFaults) {
  struct Case {
    Fault fault;
    std::string text;
    int count;
    ExchangeStatus status;
    // Compared only when the exchange ends in a reply. The 0 in the failed rows is filler.
    std::int32_t reply_status;
  };
  // The count means something different for each fault. For short_body it is how many bytes the
  // declared length exceeds the body by, so 400 fails while 0 declares the true length and gives a
  // reply. A status of 2000 still ends as a reply, and reads as 1000.
  const Case cases[] = {
      // Complete by its length on a connection kept open: taken at once.
      {Fault::keep_open, "", 0, ExchangeStatus::reply, 200},
      {Fault::status_line, "HTTP/1.0 2000", 0, ExchangeStatus::reply, 1000},
      {Fault::oversize, "", 0, ExchangeStatus::failed, 0},
      {Fault::reset_after_body, "", 5, ExchangeStatus::reply, 200},
      {Fault::reset_after_body, "", 4, ExchangeStatus::failed, 0},
      // Closed before the length it declared: no reply.
      {Fault::short_body, "", 400, ExchangeStatus::failed, 0},
      {Fault::short_body, "", 0, ExchangeStatus::reply, 200},
  };
  for (const Case& c : cases) {
    WormnetDirectory directory;
    directory.set_fault(c.fault, "", c.text, c.count);
    HttpExchange exchange(login_request(directory), 0);
    EXPECT_EQ(finish(exchange), c.status) << static_cast<int>(c.fault) << " " << c.count;
    if (c.status == ExchangeStatus::reply) {
      EXPECT_EQ(read_http_reply(exchange.received()).status, c.reply_status);
    }
  }
}

TEST(LiveExchange, RefusalsAndCutRepliesAreLoggedWithWhatWasAsked) {
  struct Case {
    Fault fault;
    std::string text;
    int count;
    std::string line;
  };
  // The escape byte in the 301 line is logged as a question mark, so the server's words can't send
  // control sequences to a terminal. In the last row the body is 2 bytes and the count adds 400,
  // hence 402 declared.
  const Case cases[] = {
      {Fault::status_line, "HTTP/1.1 404 Not Found", 0, "didn't accept /wormageddonweb/Login.asp?UserName=&Password=&IPAddress=: \"HTTP/1.1 404 Not Found\""},
      {Fault::status_line, "HTTP/1.1 301 Moved\x1b[2J", 0, "didn't accept /wormageddonweb/Login.asp?UserName=&Password=&IPAddress=: \"HTTP/1.1 301 Moved?[2J\""},
      {Fault::error_line, "Not allowed", 0, "didn't accept /wormageddonweb/Login.asp?UserName=&Password=&IPAddress=: \"HTTP/1.0 200 OK\", \"Not allowed\""},
      {Fault::short_body, "", 400, "ended its reply to /wormageddonweb/Login.asp?UserName=&Password=&IPAddress= after 2 of the 402 bytes it declared"},
  };
  for (const Case& c : cases) {
    WormnetDirectory directory;
    directory.set_fault(c.fault, "", c.text, c.count);
    // In place before the exchange exists, and new for each case, so a line from an earlier case
    // can't satisfy the check.
    pvr::test::LogCapture log;
    HttpExchange exchange(login_request(directory), 0);
    finish(exchange);
    EXPECT_TRUE(log.has(fmt::format("warning|WormNET at 127.0.0.1:{} {}", directory.port(), c.line))) << log.text();
  }
  // An accepted reply says nothing.
  WormnetDirectory directory;
  pvr::test::LogCapture log;
  HttpExchange exchange(login_request(directory), 0);
  EXPECT_EQ(finish(exchange), ExchangeStatus::reply);
  EXPECT_EQ(log.text(), "");
}

TEST(LiveExchange, NoAnswerFailsAtTheDeadline) {
  WormnetDirectory directory;
  directory.set_fault(Fault::no_answer);
  HttpExchange exchange(login_request(directory), 1000);
  // Polling stays at 1000, the start time, so waiting for the request to arrive uses up none of
  // the exchange's time. The count proves that the request went out and that silence is what fails
  // it.
  ASSERT_TRUE(pvr::test::eventually([&] {
    EXPECT_EQ(exchange.poll(1000), ExchangeStatus::waiting);
    return directory.count("Login.asp") == 1;
  }));
  // Started at 1000 with 15,000 allowed: 15999 is the last moment of waiting, and 16000 already
  // fails.
  EXPECT_EQ(exchange.poll(15999), ExchangeStatus::waiting);
  EXPECT_EQ(exchange.poll(16000), ExchangeStatus::failed);
  // An empty host fails on the first poll, at the start time itself, without waiting for the
  // deadline.
  HttpExchange nowhere(HttpRequest{"", 80, "x"}, 0);
  EXPECT_EQ(nowhere.poll(0), ExchangeStatus::failed);
}

}  // namespace
}  // namespace pvr::wormnet::test
