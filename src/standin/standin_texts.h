/// @file standin_texts.h The stand-in folder's English language file: our
/// own words for every text the match looks up, so that no text shows its
/// key.
#pragma once

#include <string>

namespace pvr::standin {

/// The English language file ("Data\User\Languages\3.8.1\English.txt"):
/// the weapons' and utilities' names, short and long, the match's
/// commentary (a few lines each, one picked at random), the words of the
/// match's menu and its question, the chat's and the board's words, and
/// the two letter sets.
std::string english_language();

}  // namespace pvr::standin
