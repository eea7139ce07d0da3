/// @file fuzz_irc_lines.cpp IRC bytes fed to a line buffer in the splits the
/// first input byte chooses give the same lines as fed whole, none over 510
/// bytes; every line is parsed and read as a room entry; and lines built
/// from the input as nick, password and country carry no CR or LF inside.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "wormnet/irc_lines.h"

using namespace pvr::wormnet;

namespace {

std::vector<std::string> lines_of(std::string_view stream, std::uint8_t cuts) {
  IrcLineBuffer buffer;
  std::vector<std::string> lines;
  for (std::size_t at = 0, i = 0; at < stream.size(); ++i) {
    const std::size_t length =
        cuts == 0 ? stream.size() : std::min<std::size_t>(1 + ((cuts >> (i % 4 * 2)) & 3) * 97, stream.size() - at);
    buffer.append(stream.substr(at, length));
    at += length;
    while (auto line = next_irc_line(buffer)) lines.push_back(std::move(*line));
    if (buffer.pending() > IrcLineBuffer::kDiscardAt + length) std::abort();
  }
  return lines;
}

/// Only its last two bytes may be CR and LF.
void check_line_ends(const std::string& text, std::size_t lines) {
  std::size_t ends = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      if (i == 0 || text[i - 1] != '\r') std::abort();
      ++ends;
    } else if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')) {
      std::abort();
    }
  }
  if (ends != lines || text.size() < 2 || text.substr(text.size() - 2) != "\r\n") std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto whole = lines_of(stream, 0);
  if (lines_of(stream, data[0]) != whole) std::abort();
  for (const std::string& line : whole) {
    if (line.size() > IrcLineBuffer::kMaxLine || line.find('\n') != std::string::npos) std::abort();
    const auto message = parse_irc_message(line);
    if (!message) continue;
    if (message->command.empty()) std::abort();
    if (const auto entry = parse_list_reply(*message)) {
      if (entry->name.empty() || entry->users < 0 || entry->order < 0) std::abort();
    }
    check_line_ends(irc_pong_line(*message), 1);
  }
  // The input's thirds as password, nick and country.
  const std::size_t third = stream.size() / 3;
  const std::string_view password = stream.substr(0, third);
  const std::string_view nick = stream.substr(third, third);
  IrcIdentity identity;
  identity.country = std::string(stream.substr(2 * third));
  identity.flag = static_cast<std::int32_t>(data[0]) - 128;
  check_line_ends(irc_login_lines(password, nick, identity), 3);
  check_line_ends(irc_nick_line(nick), 1);
  const std::string cleaned = clean_nick(nick);
  if (cleaned.empty() || cleaned.size() > kMaxNick || nick_with_digit(cleaned, data[0]).size() > kMaxNick) std::abort();
  return 0;
}

extern "C" void pvr_fuzz_seeds(std::vector<std::vector<std::uint8_t>>& seeds) {
  const auto add = [&](std::uint8_t cuts, std::string_view text) {
    std::vector<std::uint8_t> seed{cuts};
    seed.insert(seed.end(), text.begin(), text.end());
    seeds.push_back(std::move(seed));
  };
  add(0x1B, ":srv 001 Worm :Welcome\r\nPING :10.0.0.5\r\n:srv 321 Worm Channel :Users Name\r\n"
            ":srv 322 Worm #AnythingGoes 17 :00 Open games\r\n:srv 322 Worm #Beginners 3 :05 Intermediate\r\n"
            ":srv 323 Worm :End of LIST\r\n");
  add(0xE4, std::string(600, 'x') + "abc\nPING :x\n:Nick!ident PRIVMSG #Room :hello there\r\n");
  add(0x00, std::string(511, 'a') + "\r\n" + std::string(510, 'b') + "\n");
}
