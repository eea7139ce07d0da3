/// @file standin_texts.cpp The stand-in folder's English texts, in our own
/// words.
#include "standin/standin_texts.h"

#include <fmt/format.h>

#include <cctype>
#include <string_view>

#include "assets/text/text_ids.h"

namespace pvr::standin {
namespace {

struct Text {
  std::string_view key;
  std::string_view text;
};

/// Names whose key doesn't read as words: the rest are their keys'.
constexpr Text kNames[] = {
    {"LOWGRAVITY", "Low Gravity"},   {"FASTWALK", "Fast Walk"},       {"LASERSIGHT", "Laser Sight"},
    {"DAMAGEX2", "Double Damage"},   {"CRATESPY", "Crate Spy"},       {"MB_BOMB", "MB Bomb"},
    {"BRIDGEKIT", "Bridge Kit"},     {"WINDCHANGE", "Wind Change"},   {"EARTH_QUAKE", "Earthquake"},
    {"SKIP_GO", "Skip Turn"},        {"JET_PACK", "Jet Pack"},
};

/// The match's other words: "\1" and "\2" are filled in (a worm's or a
/// team's name, then a number), "\," parts the lines of a list.
constexpr Text kTexts[] = {
    // The letter sets a joiner looks at.
    {"VOWELS", "aeiouAEIOU"},
    {"CONSONANTS", "bcdfghjklmnpqrstvwxyzBCDFGHJKLMNPQRSTVWXYZ"},
    // Weapon slot 0 holds no weapon.
    {"ERROR_L", "No weapon"},
    // The commentary on the message board.
    {"GAME_REPLAY_COMMENT", "Replay"},
    {"GAME_CRATEDROP_COMMENTS", "A weapon crate drops in.\\,Supplies from the sky!\\,A crate lands. Who gets it first?"},
    {"GAME_REINFORCEMENTS_COMMENTS", "New weapons for \\1!\\,\\1 get fresh supplies.\\,More to fire for \\1."},
    {"GAME_START_COMMENTS", "Your move, \\1.\\,Over to \\1.\\,\\1 steps up.\\,Make it count, \\1!"},
    // A round is won when the others are out, and also on time with every
    // worm still in it.
    {"GAME_TEAM_WIN_COMMENTS", "\\1 win the round!\\,Victory for \\1!\\,The round goes to \\1."},
    {"GAME_LAND_DEATH_COMMENTS", "\\1 is out.\\,So long, \\1.\\,\\1 has fallen."},
    {"GAME_TEAM_DEATH_COMMENTS", "\\1 are out of the round.\\,No worms left for \\1.\\,That is the end of \\1."},
    {"GAME_GAME_DRAWN_COMMENTS", "The round is a draw.\\,Nobody wins this one.\\,A draw: no one is left."},
    {"GAME_WATER_DEATH_COMMENTS", "\\1 sinks out of sight.\\,Splash! \\1 is gone.\\,\\1 went for a swim."},
    {"GAME_SUDDEN_DEATH_COMMENTS", "Sudden death!\\,Time is up: sudden death.\\,Sudden death: one hit may end it."},
    {"GAME_WORM_KILL1_COMMENTS", "\\1 knocks one out.\\,One down, thanks to \\1."},
    {"GAME_WORM_KILL2_COMMENTS", "Two at once for \\1!\\,\\1 takes out a pair."},
    {"GAME_WORM_KILL3_COMMENTS", "Three in one go for \\1!\\,\\1 takes out three."},
    {"GAME_WORM_KILL4_COMMENTS", "Four down! Well played, \\1.\\,\\1 takes out four."},
    {"GAME_WORM_KILL5_COMMENTS", "Five at once for \\1!\\,\\1 clears out five."},
    {"GAME_WORM_KILL6_COMMENTS", "\\2 in one shot for \\1!\\,\\1 takes out \\2."},
    {"GAME_WORM_KILL7_COMMENTS", "\\2 in one shot for \\1!\\,\\1 takes out \\2."},
    {"GAME_WORM_KILL8_COMMENTS", "\\2 in one shot for \\1!\\,\\1 takes out \\2."},
    {"GAME_WORM_KILL9_COMMENTS", "\\2 in one shot for \\1!\\,\\1 takes out \\2."},
    {"GAME_WORM_KILL10_COMMENTS", "\\2 in one shot for \\1!\\,\\1 takes out \\2."},
    {"GAME_WORM_KILL11_COMMENTS", "\\2 in one shot for \\1!\\,\\1 takes out \\2."},
    {"GAME_WORM_KILL12_COMMENTS", "\\2 in one shot for \\1!\\,\\1 takes out \\2."},
    {"GAME_WORM_KILL13_COMMENTS", "\\2 in one shot for \\1!\\,\\1 takes out \\2."},
    {"GAME_WORM_KILL14PLUS_COMMENTS", "\\2 in one shot! \\1 is unstoppable.\\,\\1 takes out \\2 at once!"},
    // Said at every turn's start in the round's last three minutes.
    {"GAME_LESS_THAN_3_TO_GO_COMMENTS",
     "Under three minutes to go.\\,Less than three minutes left.\\,The round has under three minutes left."},
    {"GAME_DONOR_CARD_COMMENTS", "\\1 leaves a crate behind.\\,\\1's weapons are up for grabs."},
    {"GAME_START_TRAINING_COMMENTS", "Training starts now.\\,Practice time!"},
    {"GAME_RADIATION_COMMENTS", "A blinding flash!\\,Everyone feels a little ill.\\,The air turns bad."},
    {"GAME_SCALES_OF_JUSTICE_COMMENTS", "\\1 shares the health out evenly.\\,\\1 makes it even."},
    {"GAME_HOMERUN_COMMENTS", "Out of the park!\\,What a hit!\\,That one is gone for good."},
    {"GAME_UTILITY_CRATE_DROP_COMMENTS", "A utility crate drops in.\\,Tools from the sky!"},
    {"GAME_HEALTH_CRATE_DROP_COMMENTS", "A health crate drops in.\\,First aid from above!"},
    {"GAME_WORM_SICKNESS_COMMENTS", "\\1 feels ill.\\,\\1 looks a little green.\\,\\1 is poisoned."},
    // Counted lines: the shots left in a turn.
    {"GAME_NO_SHOTS", "No shots left"},
    {"GAME_ONE_SHOT", "One shot left"},
    {"GAME_SHOTS", "\\1 shots left"},
    // The match menu, its question and the board line's words.
    {"GAME_ROUNDS_TO_WIN", "Wins needed: \\1"},
    {"GAME_MINIMISE_GAME", "Minimise"},
    {"GAME_VOLUME", "Volume"},
    {"GAME_SUDDEN_DEATH", "Sudden death"},
    {"GAME_DRAW_ROUND", "Draw the round"},
    {"GAME_QUIT_GAME", "Quit the game"},
    {"GAME_CONFIRM", "Are you sure?"},
    {"GAME_YES", "Yes"},
    {"GAME_NO", "No"},
    {"GAME_MIN_BOUNCE", "min bounce"},
    {"GAME_MAX_BOUNCE", "max bounce"},
    {"GAME_HERD", "herd"},
    {"GAME_SEC", "sec"},
    {"GAME_UTIL", "Utilities"},
    {"GAME_BOOBY_TRAPPED", "It was a trap!"},
    // Online play and the chat.
    {"GAME_PLEASE_WAIT", "Please wait"},
    {"GAME_NET_FAIL", "\\1 lost the connection"},
    {"GAME_WHISPER", "whispers"},
    {"GAME_NET_SEARCH", "Looking for the other players"},
    {"GAME_PLAYER_WAIT", "Waiting for the other players"},
    {"GAME_INVALID_FKEY", "That key does nothing here"},
    {"GAME_UNKNOWN_COMMAND", "There is no such command"},
    {"GAME_UNKNOWN_MACHINE", "There is no such player"},
    {"GAME_NO_MESSAGE", "There is no message to send"},
    {"GAME_NO_MACHINE", "There is nobody to send it to"},
    {"GAME_AWAY", "Away from the keys"},
    {"GAME_CHATHINT", "PageDown to chat"},
    {"GAME_CHATPINNED", "The chat stays open"},
    {"GAME_AUTOIGNORE", "That player's messages are hidden now"},
    {"GAME_WRONGGROUP", "That player can't read this"},
};

/// A weapon's name from its key: "HOMING_MISSILE" reads "Homing Missile".
std::string name_of(std::string_view key) {
  for (const Text& name : kNames)
    if (name.key == key) return std::string(name.text);
  std::string out;
  bool first = true;
  for (const char c : key) {
    if (c == '_') {
      out += ' ';
      first = true;
    } else {
      out += first ? c : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      first = false;
    }
  }
  return out;
}

}  // namespace

std::string english_language() {
  constexpr std::string_view kLong = "GAME_LONG_";
  std::string text = "\xEF\xBB\xBFStand-in\r\n";
  for (assets::TextId id = 0; id < assets::kTextIdCount; ++id) {
    const std::string_view key = assets::text_id_name(id);
    if (!key.starts_with(kLong)) continue;
    const std::string name = name_of(key.substr(kLong.size()));
    text += fmt::format("{} \"{}\"\r\n", key, name);
    const std::string short_key = fmt::format("GAME_{}", key.substr(kLong.size()));
    if (assets::text_id_of(short_key)) text += fmt::format("{} \"{}\"\r\n", short_key, name);
  }
  for (const Text& line : kTexts)
    if (assets::text_id_of(line.key)) text += fmt::format("{} \"{}\"\r\n", line.key, line.text);
  return text;
}

}  // namespace pvr::standin
