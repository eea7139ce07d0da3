/*
 * Checks parse_command_line, help_text and split_host_port with small argument lists and literal
 * strings. parse puts a program name in front of the arguments and calls the parser; error_of
 * reduces its outcome to one string, so that a table of bad inputs can be compared with exact
 * messages. The expected texts are written out in full, so a change to the program's wording or to
 * the order of its options has to be made here too.
 */
#include "startup/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace pvr::startup {
namespace {

// The vector is taken by value because the program name is inserted at its front:
// parse({"--help"}) passes a count of 2 and the array {"pellivar", "--help"}.
std::expected<CommandLine, std::string> parse(std::vector<const char*> args) {
  args.insert(args.begin(), "pellivar");
  return parse_command_line(static_cast<int>(args.size()), args.data());
}

// A parse that succeeds gives "(parsed)", which equals no expected message, so a case that should
// fail and doesn't shows up as a plain text mismatch.
std::string error_of(std::vector<const char*> args) {
  auto result = parse(std::move(args));
  return result ? std::string("(parsed)") : result.error();
}

TEST(CommandLine, NoArgumentsGiveAnEmptyCommandLine) {
  auto line = parse({});
  ASSERT_TRUE(line);
  EXPECT_FALSE(line->game_dir || line->replay || line->wormnet || line->wormnat || line->version || line->help);
}

TEST(CommandLine, TakesEveryOption) {
  // Values come both after a space and after an equals sign, and the last argument has no option
  // in front of it, so it is taken as the replay. Port 00080 reads as the decimal 80.
  auto line = parse({"--game-dir", "/games/WA", "--wormnet", "wormnet.example", "--wormnat=proxy:00080",
                     "--version", "match.WAgame"});
  ASSERT_TRUE(line) << line.error();
  EXPECT_EQ(line->game_dir, std::filesystem::path("/games/WA"));
  EXPECT_EQ(line->replay, std::filesystem::path("match.WAgame"));
  EXPECT_EQ(line->wormnet, (ServerAddress{"wormnet.example", std::nullopt}));
  EXPECT_EQ(line->wormnat, (ServerAddress{"proxy", 80}));
  EXPECT_TRUE(line->version);
  EXPECT_FALSE(line->help);
  auto by_option = parse({"--replay", "a.WAgame", "--version=false"});
  ASSERT_TRUE(by_option);
  EXPECT_EQ(by_option->replay, std::filesystem::path("a.WAgame"));
  EXPECT_FALSE(by_option->version);
}

TEST(CommandLine, EveryErrorCarriesTheUsage) {
  const std::string usage =
      "; the command line is pellivar [--game-dir DIR] [--wormnet HOST[:PORT]] [--wormnat HOST[:PORT]] "
      "[FILE.WAgame], or pellivar --version";
  struct Case {
    std::vector<const char*> args;
    std::string message;
  };
  // Each message holds only the part before the usage, which the loop appends. Some rows pin which
  // fault is named: when --wormnet and --game-dir are both repeated, the folder's error wins
  // although it stands later on the line.
  const Case cases[] = {
      {{"--wormnet", "host:0"}, "--wormnet needs a host, or a host and a port"},
      {{"--wormnat", ":80"}, "--wormnat needs a host, or a host and a port"},
      {{"a.WAgame", "b.WAgame"}, "unknown argument b.WAgame"},
      {{"--replay", "a.WAgame", "b.WAgame"}, "unknown argument b.WAgame"},
      {{"--replay", "a.WAgame", "--replay", "b.WAgame"}, "one file at a time"},
      {{"a.WAgame", "--replay", "b.WAgame"}, "one file at a time"},
      {{"--game-dir="}, "--game-dir needs a folder"},
      {{"--version", "--game-dir", ""}, "--game-dir needs a folder"},
      {{"--wormnet", "a", "--wormnet", "b", "--game-dir", "x", "--game-dir", "y"}, "--game-dir can be given once"},
      {{"--wormnet", "a", "--wormnet", "b"}, "--wormnet can be given once"},
      {{"--wormnat", "a", "--wormnat", "b"}, "--wormnat can be given once"},
      // The library's own words for what it refuses.
      {{"--nope"}, "Option \xE2\x80\x98nope\xE2\x80\x99 does not exist"},
      {{"--game-dir"}, "Option \xE2\x80\x98game-dir\xE2\x80\x99 is missing an argument"},
      {{"--version=maybe"}, "Argument \xE2\x80\x98maybe\xE2\x80\x99 failed to parse"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(c.args), c.message + usage);
}

TEST(CommandLine, HelpListsEveryOptionUnderTheUsage) {
  auto line = parse({"--help", "--game-dir", "/games/WA"});
  ASSERT_TRUE(line) << line.error();
  EXPECT_TRUE(line->help);
  EXPECT_EQ(help_text(),
            "usage: pellivar [--game-dir DIR] [--wormnet HOST[:PORT]] [--wormnat HOST[:PORT]] [FILE.WAgame], or "
            "pellivar --version\n"
            "  --game-dir DIR         The game's folder, for this run\n"
            "  --wormnet HOST[:PORT]  WormNET's server, for this run\n"
            "  --wormnat HOST[:PORT]  The WormNAT2 proxy, for this run\n"
            "  --version              Print the version and stop\n"
            "  --help                 Print this help and stop\n"
            "  --replay FILE.WAgame   A recorded match to play\n");
}

TEST(SplitHostPort, ReadsHostsAndPorts) {
  EXPECT_EQ(split_host_port("host"), (ServerAddress{"host", std::nullopt}));
  EXPECT_EQ(split_host_port("host:6667"), (ServerAddress{"host", 6667}));
  EXPECT_EQ(split_host_port("host:00080"), (ServerAddress{"host", 80}));
  EXPECT_EQ(split_host_port("host:65535"), (ServerAddress{"host", 65535}));
  // A port is plain digits from 1 to 65535. 65536 and the twenty-digit number are refused instead
  // of wrapping round, and so are a sign, a space or a trailing letter. A second colon spoils the
  // whole text, which is why "::1" gives nothing.
  for (auto bad : {"", ":80", "host:", "host:0", "host:65536", "host:+80", "host:80a", "host: 80", "host:1:2",
                   "host:99999999999999999999", "::1"}) {
    EXPECT_EQ(split_host_port(bad), std::nullopt) << bad;
  }
}

}  // namespace
}  // namespace pvr::startup
