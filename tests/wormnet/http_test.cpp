/// @file http_test.cpp The directory's request texts, escaping, replies and tags.
#include "wormnet/http.h"

#include <gtest/gtest.h>

namespace pvr::wormnet {
namespace {

TEST(WormnetHttp, RequestBytes) {
  // An empty cookie list gives no Cookie line at all. The path goes behind the fixed
  // /wormageddonweb/ directory, and a blank line ends the request.
  EXPECT_EQ(http_get_text("10.0.0.9", 80, login_path(), Edition::steam, {}),
            "GET Http://10.0.0.9:80/wormageddonweb/Login.asp?UserName=&Password=&IPAddress= HTTP/1.0\r\n"
            "User-Agent: Z17Udezud/3.8.1 (Steam)\r\n"
            "Pragma: No-Cache\r\n"
            "\r\n");
  // Cookies share one line, joined by "; ", between the other headers and the closing blank line.
  EXPECT_EQ(http_get_text("h", 8080, "x", Edition::cd, {{"a", "1"}, {"b", "2"}}),
            "GET Http://h:8080/wormageddonweb/x HTTP/1.0\r\nUser-Agent: Z17Udezud/3.8.1 (CD)\r\nPragma: No-Cache\r\n"
            "Cookie: a=1; b=2\r\n\r\n");
}

TEST(WormnetHttp, Escaping) {
  // A percent sign stays as it is when no two hex digits follow, as in "c%zz". In "50%41" below it
  // becomes %25, since %41 would otherwise be decoded as the letter A.
  EXPECT_EQ(url_escape("a+b#c%zz\\"), "a%2Bb%23c%zz%15");
  // Some characters travel as control codes instead of their own: & gives %11, < gives %13 and >
  // gives %14. The GameTags test shows bytes 13 and 14 turned back into < and >.
  EXPECT_EQ(url_escape("A&B <1> 100%"), "A%11B%20%131%14%20100%");
  EXPECT_EQ(url_escape("\"'"), "%10%12");
  EXPECT_EQ(url_escape("50%41"), "50%2541");
  // The explicit length 5 keeps the zero byte and "cd" in the string. A plain literal would
  // already end at the zero, and the test would not show that escaping stops there.
  EXPECT_EQ(url_escape(std::string("ab\0cd", 5)), "ab");
  EXPECT_EQ(url_escape("\xE9\x7F\x01"), "\xE9\x7F%01");
  // percent_encode gives & its real code %26, unlike url_escape, and escapes line ends, so a value
  // it made can't end a header or start another query value.
  EXPECT_EQ(percent_encode("Any-thing_Goes.~1"), "Any-thing_Goes.~1");
  EXPECT_EQ(percent_encode("a&b=c\r\n"), "a%26b%3Dc%0D%0A");
}

TEST(WormnetHttp, Paths) {
  GameListing listing{"A&B <1>", "10.0.0.2", 17011, "Bob", true, "#AnythingGoes", -1, 0};
  // Port 17011 is the default and is left out of HostIP. The channel loses its leading #, and
  // Pwd=1 is written only for a game with a password.
  EXPECT_EQ(create_game_path(listing),
            "Game.asp?Cmd=Create&Name=A%11B%20%131%14&HostIP=10.0.0.2&Nick=Bob&Pwd=1&Chan=AnythingGoes&Loc=-1"
            "&Type=1686568960");
  listing.port = 9002;
  listing.password = false;
  // The two letters make 0x5355, which is 21333. Type grows by just that: 1686568960 + 21333 =
  // 1686590293, so the country sits in the low 16 bits.
  listing.country = 'U' | ('S' << 8);
  EXPECT_EQ(create_game_path(listing),
            "Game.asp?Cmd=Create&Name=A%11B%20%131%14&HostIP=10.0.0.2:9002&Nick=Bob&Chan=AnythingGoes&Loc=-1"
            "&Type=1686590293");
  // The address comes from the settings: it can't break the request line
  // or add a query value; a host and port pass as they are.
  listing.host_address = "10.0.0.2 HTTP/1.0\r\nX-Injected: 1\r\n&Nick=Eve";
  // The colon is kept, because an address may carry a port; the blank, slash, line ends, & and =
  // are escaped. The port 9002 still follows at the very end.
  EXPECT_EQ(create_game_path(listing),
            "Game.asp?Cmd=Create&Name=A%11B%20%131%14&HostIP=10.0.0.2%20HTTP%2F1.0%0D%0AX-Injected:%201%0D%0A%26Nick%3DEve:9002"
            "&Nick=Bob&Chan=AnythingGoes&Loc=-1&Type=1686590293");
  // With the port back at 17011 nothing is appended, so the address keeps its own :4711. Searching
  // up to "&Nick=" proves that no second port follows it.
  listing.host_address = "proxy.test.invalid:4711";
  listing.port = 17011;
  EXPECT_NE(create_game_path(listing).find("&HostIP=proxy.test.invalid:4711&Nick="), std::string::npos);
  // Empty ids still write their keys. The name goes through url_escape (%11 for &), while the ids
  // of failed_game_path below are percent-encoded (%26).
  EXPECT_EQ(close_game_path(GameClose{"12", "A&B", "", "", "0"}),
            "Game.asp?Cmd=Close&GameID=12&Name=A%11B&HostID=&GuestID=&GameType=0");
  EXPECT_EQ(failed_game_path("99", "7"), "Game.asp?Cmd=Failed&GameID=99&UserID=7");
  // Names and ids from servers can't add query values or break the line.
  EXPECT_EQ(failed_game_path("1&Cmd=Close", "2 x"), "Game.asp?Cmd=Failed&GameID=1%26Cmd%3DClose&UserID=2%20x");
  EXPECT_EQ(game_list_path("#AnythingGoes"), "GameList.asp?Channel=AnythingGoes");
  EXPECT_EQ(game_list_path("#a\rb&c"), "GameList.asp?Channel=a%0Db%26c");
  EXPECT_EQ(login_path(), "Login.asp?UserName=&Password=&IPAddress=");
  // Flags 1 to 50 count from one and the location from zero, so 50 gives 49. The neighbours 0 and
  // 51 give -1, but -3 gives 49.
  const std::pair<int, int> locations[] = {{1, 0}, {49, 48}, {50, 49}, {0, -1}, {51, -1}, {-3, 49}};
  for (const auto& [flag, number] : locations) EXPECT_EQ(location_number(flag), number) << flag;
}

TEST(WormnetHttp, CookieJarIsBounded) {
  CookieJar jar{{"a", "1"}, {"b", "2"}};
  const HttpReply reply = read_http_reply("HTTP/1.0 200 OK\r\nSet-Cookie: a=5; path=/\r\nset-cookie:c=\r\n\r\n");
  // A name the jar already holds gets the new value in its old place; a new name goes to the end.
  // An empty value is kept, and "; path=/" is no part of the value.
  for (const Cookie& cookie : reply.cookies) add_cookie(jar, cookie);
  EXPECT_EQ(jar, (CookieJar{{"a", "5"}, {"b", "2"}, {"c", ""}}));
  // Neither cookie gets in: one value is too long, the other holds a carriage return that would
  // break the Cookie line. The size of 3 proves both were dropped, not cut.
  add_cookie(jar, {"d", std::string(256, 'x')});
  add_cookie(jar, {"e", "a\rb"});
  EXPECT_EQ(jar.size(), 3u);
  for (int i = 0; i < 100; ++i) add_cookie(jar, {"n" + std::to_string(i), "v"});
  EXPECT_EQ(jar.size(), kMaxCookies);
  // A full jar takes no new names but must still update those it has.
  add_cookie(jar, {"a", "6"});
  EXPECT_EQ(jar[0].value, "6");
}

TEST(WormnetHttp, Replies) {
  // Header names match in any case, and an extra colon before a value is skipped (": : 42" gives
  // 42). The first blank line ends the headers, so the line end inside the body stays.
  const HttpReply create =
      read_http_reply("HTTP/1.0 200 OK\r\nSet-Cookie: a=5; path=/\r\nSetGameId: 4711\r\nServerInformation: Room is full\r\n"
                      "SETUSERID: : 42\r\n\r\nbody\r\nmore");
  EXPECT_EQ(create.status, 200);
  EXPECT_EQ(create.cookies, (std::vector<Cookie>{{"a", "5"}}));
  EXPECT_EQ(create.game_id, "4711");
  EXPECT_EQ(create.user_id, "42");
  EXPECT_EQ(create.server_information, "Room is full");
  EXPECT_EQ(create.body, "body\r\nmore");
  EXPECT_TRUE(create.accepted());

  // 1000 stands for a status line that can't be read. The code must be exactly three digits,
  // followed by a blank or the end, so "20", "2000" and "200x" all fail.
  const std::pair<std::string, std::int32_t> statuses[] = {
      {"HTTP/1.0 200 OK", 200}, {"http/1.1 302 Found", 302}, {"HTTP/1.0 2000", 1000}, {"HTTP/1.0   404", 404},
      {"HTTP/1.0 20", 1000},    {"HTTP/1.0 200x", 1000},     {"HTTP/1.0", 1000},     {"FTP/1.0 200 OK", 1000}};
  for (const auto& [line, status] : statuses) EXPECT_EQ(read_http_reply(line + "\r\n\r\n").status, status) << line;
  EXPECT_FALSE(read_http_reply("HTTP/1.1 302 Found\r\n\r\n").accepted());
  // Status 200 alone doesn't make a reply accepted: the error lines overrule it.
  const HttpReply retry = read_http_reply("HTTP/1.0 200 OK\r\nRetryError: Try later\r\nError: Not allowed\r\n\r\n");
  EXPECT_FALSE(retry.accepted());
  EXPECT_EQ(retry.error, "Not allowed");
  // An empty first line already ends the headers, so the status is unreadable and what follows,
  // even a proper status line, is body.
  EXPECT_EQ(read_http_reply("\r\nHTTP/1.0 200 OK\r\n").status, 1000);
  EXPECT_EQ(read_http_reply("\r\nHTTP/1.0 200 OK\r\n").body, "HTTP/1.0 200 OK\r\n");
  EXPECT_EQ(read_http_reply("HTTP/1.0 200 OK\r\nError: " + std::string(500, 'e') + "\r\n\r\n").error->size(),
            kMaxServerText);
  // The last line counts without a line feed after it.
  EXPECT_EQ(read_http_reply("HTTP/1.0 200 OK").status, 200);
  EXPECT_EQ(read_http_reply("HTTP/1.0 200 OK\r").status_line, "HTTP/1.0 200 OK");
  EXPECT_EQ(read_http_reply("HTTP/1.0 200 OK\r\nSetGameId: 42").game_id, "42");
  EXPECT_EQ(read_http_reply("HTTP/1.0 200 OK\nSetUserId: 7\r").user_id, "7");
  EXPECT_EQ(read_http_reply("HTTP/1.0 200 OK\r\n\r\nbody").body, "body");
  // The declared length, and a body short of it.
  const std::pair<std::string, bool> lengths[] = {
      {"HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\n12345", false},
      {"HTTP/1.0 200 OK\r\ncontent-length:500\r\n\r\n12345", true},
      {"HTTP/1.0 200 OK\r\nContent-Length: 5", true},
      {"HTTP/1.0 200 OK\r\nContent-Length: x\r\n\r\n", false},
      {"HTTP/1.0 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n", false},
      {"HTTP/1.0 200 OK\r\n\r\n", false}};
  // A reply counts as cut short only when a readable length exceeds the body: 500 declared against
  // 5 bytes. A missing, malformed or overflowing length proves nothing and gives false.
  for (const auto& [bytes, cut] : lengths) EXPECT_EQ(read_http_reply(bytes).cut_short(), cut) << bytes;
  EXPECT_EQ(read_http_reply("HTTP/1.0 200 OK\r\ncontent-length:500\r\n\r\n").content_length, 500u);
  EXPECT_EQ(read_http_reply("HTTP/1.0 404 " + std::string(300, 'n') + "\r\n\r\n").status_line.size(), kMaxServerText);

  // An id of 40 characters becomes empty instead of being cut, since a shortened id would name
  // something else.
  EXPECT_EQ(short_id(std::string(39, '1')), std::string(39, '1'));
  EXPECT_EQ(short_id(std::string(40, '1')), "");
  EXPECT_FALSE(is_usable_address("127.0.0.1"));
  EXPECT_FALSE(is_usable_address("0.0.0.0"));
  EXPECT_FALSE(is_usable_address(""));
  EXPECT_TRUE(is_usable_address("127.0.0.2"));
}

TEST(WormnetHttp, Tags) {
  // A second < starts the tag anew, line ends inside a tag are dropped ("f\r\ng" gives "fg"), and
  // <> counts as an empty tag. A tag broken by a zero byte or never closed gives none.
  EXPECT_EQ(split_tags("a<b>c<<d>e>\r\n<f\r\ng><>" + std::string("<h\0>", 4) + "<open"),
            (std::vector<std::string>{"b", "d", "fg", ""}));
  EXPECT_EQ(split_tags("<" + std::string(1500, 'x') + ">")[0].size(), 999u);

  const auto server = find_irc_server("<CONNECT 10.0.0.5:6668 IRCPASS=pw x>");
  ASSERT_TRUE(server);
  // The password runs to the end of the tag, blanks included. Without a port or password, as
  // below, the defaults are filled in.
  EXPECT_EQ(*server, (IrcServer{"10.0.0.5", 6668, "pw x"}));
  EXPECT_EQ(find_irc_server("<connect 10.0.0.5>"), (IrcServer{"10.0.0.5", 6667, "QUOMBRATEXUN"}));
  // A bad port refuses the tag instead of falling back to the default. In the last text the first
  // CONNECT tag decides, though a good one follows.
  for (const std::string body : {"<CONNECT 10.0.0.5:0>", "<CONNECT :6667>", "<CONNECT 10.0.0.5:66x>", "<GAME x>",
                                 "<CONNECT 10.0.0.5:70000>", "<CONNECT 10.0.0.5:>", "<CONNECT>",
                                 "<CONNECT 1.2.3.4:0><CONNECT 10.0.0.5>"}) {
    EXPECT_FALSE(find_irc_server(body)) << body;
  }
}

TEST(WormnetHttp, GameTags) {
  // Three of the seven tags give entries. Other repeats the id -5, Bad has a letter where a number
  // belongs, Zero has id 0 and Short lacks its id. GAMEX is read as the name X, and its unreadable
  // type becomes 0, which holds no country.
  const auto entries = read_game_list(
      "<GAME My\x13Game\x14 Host 10.0.0.1 0 1 1 -5 1686590293>"
      "<GAME MyGame Host 10.0.0.1:17012 0 1 0 1234 1686590293><game Other H 1.2.3.4 0 1 0 -5>"
      "<GAME Bad H 1.2.3.4 x 1 0 7><GAME Zero H 1.2.3.4 0 1 0 0><GAME Short H 1.2.3.4 0 1 0>"
      "<GAMEX H 1.2.3.4 0 1 0 8 notanumber extra>");
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "My<Game>");
  EXPECT_EQ(entries[0].port(), 17011);
  EXPECT_NE(entries[0].password, 0);
  EXPECT_EQ(entries[0].game_id, -5);
  EXPECT_EQ(entries[0].country_code(), "US");
  EXPECT_EQ(entries[1].port(), 17012);
  EXPECT_EQ(entries[1].host_address(), "10.0.0.1");
  EXPECT_EQ(entries[1].game_id, 1234);
  EXPECT_EQ(entries[2].name, "X");
  EXPECT_EQ(entries[2].type, 0);
  EXPECT_FALSE(entries[2].country_code());

  // Overlong names and hosts are cut to 100 characters, but an overlong address is emptied,
  // because part of an address would lead elsewhere.
  const auto long_fields = read_game_tag(std::string(120, 'n') + " " + std::string(120, 'h') + " " +
                                         std::string(50, '1') + " 0 1 0 3");
  ASSERT_TRUE(long_fields);
  EXPECT_EQ(long_fields->name.size(), 100u);
  EXPECT_EQ(long_fields->host.size(), 100u);
  EXPECT_EQ(long_fields->address, "");
  // One past the largest 32-bit number refuses the tag instead of wrapping round to a negative id.
  EXPECT_FALSE(read_game_tag("a b c 0 1 0 2147483648"));
  EXPECT_EQ(read_game_tag("a b c 0 1 0 -2147483648")->game_id, INT32_MIN);

  const std::pair<std::string, std::optional<std::uint16_t>> ports[] = {
      {"1.2.3.4", 17011}, {"1.2.3.4:0", 17011}, {"1.2.3.4:", 17011},       {"1.2.3.4:9000", 9000},
      {"1.2.3.4:70000", std::nullopt}, {"1.2.3.4:-1", std::nullopt}, {"1.2.3.4: +65535", 65535}};
  // A missing, empty or zero port means 17011. A number outside the port range gives no port, so
  // the caller can't connect to a wrapped one.
  for (const auto& [address, port] : ports) {
    GameEntry entry;
    entry.address = address;
    EXPECT_EQ(entry.port(), port) << address;
  }

  std::string many;
  // Each tag gets its own id, starting at 1, because an id of 0 gives no entry.
  for (int i = 1; i <= 1500; ++i) many += "<GAME g h 1.2.3.4 0 1 0 " + std::to_string(i) + ">";
  EXPECT_EQ(read_game_list(many).size(), kMaxGamesPerRoom);
}

TEST(WormnetHttp, ReplyCompleteness) {
  // Completeness needs a status line, a blank line after the headers, a readable length and that
  // many body bytes. Without one of them the answer is false, even where the text "Content-Length:
  // 0" stands in the body.
  EXPECT_TRUE(reply_is_complete("HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\n12345"));
  EXPECT_FALSE(reply_is_complete("HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\n1234"));
  EXPECT_TRUE(reply_is_complete("HTTP/1.0 200 OK\r\ncontent-LENGTH:0\r\n\r\n"));
  EXPECT_FALSE(reply_is_complete("Content-Length: 0\r\n\r\n"));
  EXPECT_FALSE(reply_is_complete("HTTP/1.0 200 OK\r\nContent-Length: 5\r\n12345"));
  EXPECT_FALSE(reply_is_complete("HTTP/1.0 200 OK\r\nContent-Length: x\r\n\r\n12345"));
  EXPECT_FALSE(reply_is_complete("HTTP/1.0 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n1"));
  EXPECT_FALSE(reply_is_complete("HTTP/1.0 200 OK\r\n\r\nContent-Length: 0\r\n\r\n"));
  // Leading blanks are skipped and reading stops at the first character that is no digit. Values
  // too large are held at the ends of the 32-bit range, and no digits give 0.
  EXPECT_EQ(read_port_number("  -12x"), -12);
  EXPECT_EQ(read_port_number("99999999999"), 2147483647);
  EXPECT_EQ(read_port_number("-99999999999"), INT32_MIN);
  EXPECT_EQ(read_port_number("x"), 0);
}

}  // namespace
}  // namespace pvr::wormnet
