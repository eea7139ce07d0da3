/// @file irc_lines.h The text side of WormNET's IRC server: cutting the
/// received bytes into lines, parsing them, reading the room list's entries,
/// the few lines the program sends, and nicks made from player names. Texts
/// are byte strings; nothing here touches a socket.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pvr::wormnet {

/// The outside game's edition, named at the end of the IRC realname and of
/// the HTTP user agent.
enum class Edition : std::uint8_t {
  cd = 0,     ///< " (CD)"
  steam = 1,  ///< " (Steam)", the default
  none = 2,   ///< no suffix
};

/// The text written right after the version "3.8.1"; an edition above 2 is
/// a programming fault (std::out_of_range).
std::string_view edition_suffix(Edition edition);

/// One parsed line.
struct IrcMessage {
  /// The prefix's name part; empty when the line has no prefix.
  std::string nick;
  /// Never empty.
  std::string command;
  /// In order; a trailing parameter (after ':') is the last and may hold spaces.
  std::vector<std::string> params;

  /// The command's value when it is exactly three decimal digits.
  std::optional<std::int32_t> numeric() const;
  friend bool operator==(const IrcMessage&, const IrcMessage&) = default;
};

/// The receive side of one IRC connection. Lines of more than 510 bytes
/// (CR LF not counted) are dropped; bytes waiting without a line feed never
/// grow past 511 plus what one append adds.
class IrcLineBuffer {
 public:
  /// The longest line delivered, without its CR LF.
  static constexpr std::size_t kMaxLine = 510;
  /// Pending bytes without a line feed from which on they are thrown away.
  static constexpr std::size_t kDiscardAt = 512;

  void append(std::string_view bytes);
  /// Back to a fresh buffer.
  void clear();
  /// Bytes received and not yet taken as lines.
  std::size_t pending() const { return pending_.size() - head_; }

 private:
  friend std::optional<std::string> next_irc_line(IrcLineBuffer& buffer);
  /// pending_[head_, end) are the pending bytes; taken lines stay before
  /// head_ until the next append or miss drops them in one go.
  std::string pending_;
  std::size_t head_ = 0;
  /// How far from head_ the pending bytes were searched without a line feed.
  std::uint64_t scan_ = 0;
  bool discarding_ = false;
};

/// The next complete line (its CR LF removed), or none while none waits.
std::optional<std::string> next_irc_line(IrcLineBuffer& buffer);
/// None for a line without a command.
std::optional<IrcMessage> parse_irc_message(std::string_view line);

/// A room as the list reply (322) gives it.
struct ChannelEntry {
  /// With its leading '#'.
  std::string name;
  std::int32_t users = 0;
  /// The number at the head of the topic; 0 when it begins with no digit.
  std::int32_t order = 0;
  /// The topic without that number and the one blank after it.
  std::string topic;
  friend bool operator==(const ChannelEntry&, const ChannelEntry&) = default;
};

/// Only for numeric 322 with a non-empty channel name (parameter 1).
std::optional<ChannelEntry> parse_list_reply(const IrcMessage& message);

/// What the IRC realname of the USER line carries.
struct IrcIdentity {
  std::int32_t flag = -1;
  std::int32_t rank = 0;
  std::string country = "??";
  Edition edition = Edition::steam;
};

/// The password the login gives when the server's tag names none.
inline constexpr std::string_view kDefaultIrcPassword = "QUOMBRATEXUN";

/// PASS, NICK and USER in one text. The line builders drop every CR, LF and
/// NUL of the texts they are given, so that no text can end a line early.
std::string irc_login_lines(std::string_view password, std::string_view nick, const IrcIdentity& identity);
std::string irc_nick_line(std::string_view nick);
/// Answers a PING with its first parameter.
std::string irc_pong_line(const IrcMessage& message);
std::string irc_list_line();
std::string irc_quit_line();

/// The longest nick made here.
inline constexpr std::size_t kMaxNick = 15;
/// A nick the server accepts, made from a player's name: ASCII letters,
/// digits and "[]\`^{}|-_", no digit or '-' first, at most 15; "Worm" when
/// nothing is left.
std::string clean_nick(std::string_view name);
/// The nick of the n-th retry: its first 14 characters and one digit, n
/// held to 1 to 9.
std::string nick_with_digit(std::string_view nick, std::int32_t n);

}  // namespace pvr::wormnet
