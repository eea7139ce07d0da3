/// @file game_text.h The texts WormNET and the local network carry are the
/// game's 8-bit text; the pages show UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace pvr::wormnet {

/// Game text to UTF-8, with byte 160 (the no-break space the service puts
/// in names) read as a plain space.
std::string utf8_text(std::string_view game_text);

/// UTF-8 to game text, one character at a time: a character the game's text
/// can't hold (a control character, one outside Windows-1252, a malformed
/// sequence) becomes '?'. The result holds no NUL and no control byte.
std::string to_game_text(std::string_view utf8);

/// A text of the IRC server (a room's name or topic) for the pages: as it
/// stands when it is well-formed UTF-8, as today's IRC clients send it, else
/// read as the game's text, as the outside game sends it. A NUL ends it and
/// control bytes read as U+FFFD, as in the game's text.
std::string irc_text(std::string_view bytes);

}  // namespace pvr::wormnet
