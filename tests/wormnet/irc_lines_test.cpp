/// @file irc_lines_test.cpp Line cutting, parsing, room entries, the lines sent and nicks.
#include "wormnet/irc_lines.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace pvr::wormnet {
namespace {

// Takes out every whole line. An unfinished one stays in the buffer, so a later append can
// complete it.
std::vector<std::string> all_lines(IrcLineBuffer& buffer) {
  std::vector<std::string> lines;
  while (auto line = next_irc_line(buffer)) lines.push_back(*line);
  return lines;
}

TEST(IrcLines, ParsesPrefixCommandAndParameters) {
  const auto ping = parse_irc_message("PING :10.0.0.5");
  ASSERT_TRUE(ping);
  EXPECT_EQ(*ping, (IrcMessage{"", "PING", {"10.0.0.5"}}));
  // The answer repeats the parameter, with a blank before the line end. A PING without parameters,
  // tested below, still gets an answer, with two blanks.
  EXPECT_EQ(irc_pong_line(*ping), "PONG 10.0.0.5 \r\n");

  const auto message = parse_irc_message(":Nick!ident PRIVMSG #Room :hello there");
  ASSERT_TRUE(message);
  // The nick is the prefix up to the "!"; for ":host@x" below it ends at the "@".
  EXPECT_EQ(*message, (IrcMessage{"Nick", "PRIVMSG", {"#Room", "hello there"}}));

  // Runs of blanks count as one between parameters, but the text behind the colon keeps its own.
  EXPECT_EQ(parse_irc_message(":srv.x   322   me  #A  3 :x  y")->params, (std::vector<std::string>{"me", "#A", "3", "x  y"}));
  EXPECT_EQ(parse_irc_message(":host@x QUIT")->nick, "host");
  EXPECT_TRUE(parse_irc_message("QUIT")->params.empty());
  EXPECT_FALSE(parse_irc_message(""));
  EXPECT_FALSE(parse_irc_message(":prefix.only"));
  EXPECT_FALSE(parse_irc_message("   "));
  EXPECT_EQ(irc_pong_line(IrcMessage{"", "PING", {}}), "PONG  \r\n");
}

TEST(IrcLines, NumericIsExactlyThreeDigits) {
  // Wraps a bare command in a message, since numeric() looks at nothing else.
  const auto numeric = [](std::string command) { return IrcMessage{"", std::move(command), {}}.numeric(); };
  EXPECT_EQ(numeric("001"), 1);
  EXPECT_EQ(numeric("433"), 433);
  EXPECT_FALSE(numeric("1"));
  EXPECT_FALSE(numeric("01"));
  EXPECT_FALSE(numeric("0012"));
  EXPECT_FALSE(numeric("PING"));
  EXPECT_FALSE(numeric("3a3"));
}

TEST(IrcLines, ReadsRoomEntries) {
  struct Case {
    std::vector<std::string> params;
    std::optional<ChannelEntry> entry;
  };
  // The parameters are the nick, room, user count and topic. Digits leading the topic are split
  // off as a number, of which at most nine count: 1234567890123 gives 123456789, and the rest are
  // skipped. Missing or unreadable counts give 0, but a missing or empty room name gives no entry.
  const Case cases[] = {
      {{"me", "#AnythingGoes", "17", "00 Open games"}, ChannelEntry{"#AnythingGoes", 17, 0, "Open games"}},
      {{"me", "#Help", "4", "Ask here"}, ChannelEntry{"#Help", 4, 0, "Ask here"}},
      {{"me", "#Beginners", "3x", "05 Intermediate"}, ChannelEntry{"#Beginners", 3, 5, "Intermediate"}},
      // One digit keeps the whole text after its blank.
      {{"me", "#R", "1", "7 Open"}, ChannelEntry{"#R", 1, 7, "Open"}},
      {{"me", "#R", "1", "07 Test room"}, ChannelEntry{"#R", 1, 7, "Test room"}},
      {{"me", "#R", "1", "123"}, ChannelEntry{"#R", 1, 123, ""}},
      {{"me", "#R", "1", "1234567890123 x"}, ChannelEntry{"#R", 1, 123456789, "x"}},
      {{"me", "#R"}, ChannelEntry{"#R", 0, 0, ""}},
      {{"me", "#R", "many"}, ChannelEntry{"#R", 0, 0, ""}},
      {{"me", ""}, std::nullopt},
      {{"me"}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_list_reply(IrcMessage{"srv", "322", c.params}), c.entry) << c.params.size();
  }
  EXPECT_FALSE(parse_list_reply(IrcMessage{"srv", "321", {"me", "#R", "1", "x"}}));
}

TEST(IrcLines, LinesUpTo510BytesAreDelivered) {
  IrcLineBuffer buffer;
  // The limit leaves out the line end: 511 bytes are dropped whole and 510 pass.
  buffer.append(std::string(511, 'a') + "\r\n" + std::string(510, 'b') + "\n");
  const auto lines = all_lines(buffer);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], std::string(510, 'b'));

  // An overlong line is thrown away before its end is seen, so it can't fill memory. The buffer
  // must remember this: "abc" is still its tail and is skipped up to the line feed.
  buffer.append(std::string(600, 'c'));
  EXPECT_FALSE(next_irc_line(buffer));
  EXPECT_EQ(buffer.pending(), 0u);
  buffer.append("abc\nPING :x\n");
  EXPECT_EQ(all_lines(buffer), (std::vector<std::string>{"PING :x"}));
}

TEST(IrcLines, PiecesAndWholeGiveTheSameLines) {
  // Holds both kinds of line end, an empty line, an overlong line and an unfinished "D", which
  // must not come out.
  const std::string stream = "A\r\nB b\n\n" + std::string(700, 'x') + "\nC\r\n" + std::string(300, 'y') + "\r\nD";
  IrcLineBuffer whole;
  whole.append(stream);
  const auto expected = all_lines(whole);
  EXPECT_EQ(expected, (std::vector<std::string>{"A", "B b", "", "C", std::string(300, 'y')}));
  // Pieces of one byte split each carriage return from its line feed.
  for (const std::size_t piece : {1u, 2u, 7u, 100u}) {
    IrcLineBuffer buffer;
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
      buffer.append(std::string_view(stream).substr(at, piece));
      for (auto got = all_lines(buffer); auto& line : got) lines.push_back(line);
      // A line of 510 bytes and its carriage return may wait for the line feed, which makes 511;
      // the newest piece comes on top.
      EXPECT_LE(buffer.pending(), 511u + piece);
    }
    EXPECT_EQ(lines, expected) << piece;
  }
}

TEST(IrcLines, LoginAndOtherLines) {
  EXPECT_EQ(irc_login_lines(kDefaultIrcPassword, "Worm", IrcIdentity{}),
            "PASS QUOMBRATEXUN \r\nNICK Worm \r\nUSER Username hostname servername :-1 0 ?? 3.8.1 (Steam) \r\n");
  // The second number 20 is sent as 11, while 0 and 3 go out unchanged. The edition gives the
  // ending in brackets, and Edition::none leaves it out.
  EXPECT_EQ(irc_login_lines("pw", "N", IrcIdentity{49, 20, "DE", Edition::cd}),
            "PASS pw \r\nNICK N \r\nUSER Username hostname servername :49 11 DE 3.8.1 (CD) \r\n");
  EXPECT_EQ(irc_login_lines("p", "N", IrcIdentity{-1, 3, "??", Edition::none}),
            "PASS p \r\nNICK N \r\nUSER Username hostname servername :-1 3 ?? 3.8.1 \r\n");
  // No text given can end a line early.
  EXPECT_EQ(irc_login_lines("a\r\nQUIT", "b\nc", IrcIdentity{}),
            "PASS aQUIT \r\nNICK bc \r\nUSER Username hostname servername :-1 0 ?? 3.8.1 (Steam) \r\n");
  EXPECT_EQ(irc_nick_line("Worm1"), "NICK Worm1 \r\n");
  EXPECT_EQ(irc_pong_line(IrcMessage{"", "PING", {"x\ry"}}), "PONG xy \r\n");
  EXPECT_EQ(irc_list_line(), "list\r\n");
  EXPECT_EQ(irc_quit_line(), "QUIT\r\n");
  EXPECT_THROW(edition_suffix(static_cast<Edition>(3)), std::out_of_range);
}

TEST(IrcLines, CleansNicks) {
  // Characters a nick can't hold are dropped, then leading digits and hyphens: "42-Anna" gives
  // "Anna". The result is cut to 15 characters, and "Worm" stands in when nothing is left.
  const std::pair<std::string, std::string> cases[] = {
      {"J\xC3\xBCrgen", "Jrgen"},
      {"42-Anna", "Anna"},
      {"[Bob]_the-Worm!!", "[Bob]_the-Worm"},
      {"", "Worm"},
      {"----", "Worm"},
      {"1234", "Worm"},
      {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNO"},
      {"a b\\c`d^e{f}g|h", "ab\\c`d^e{f}g|h"},
  };
  for (const auto& [name, nick] : cases) EXPECT_EQ(clean_nick(name), nick) << name;
  // The digit is held between 1 and 9, so 12 gives 9 and 0 gives 1. A nick of full length loses
  // its last letter to make room.
  EXPECT_EQ(nick_with_digit("ABCDEFGHIJKLMNO", 12), "ABCDEFGHIJKLMN9");
  EXPECT_EQ(nick_with_digit("Worm", 1), "Worm1");
  EXPECT_EQ(nick_with_digit("Worm", 0), "Worm1");
  EXPECT_EQ(nick_with_digit("Worm", 9), "Worm9");
}

}  // namespace
}  // namespace pvr::wormnet
