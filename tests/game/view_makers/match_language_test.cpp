/// @file match_language_test.cpp The match's language: its files and their
/// warnings, the weapon names and the board phrases.
#include "game/view_makers/match_language.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "assets/text/text_ids.h"
#include "renderer/match_view/hud/hud_drawers.h"
#include "support/log_capture.h"
#include "support/scripted_rounds.h"
#include "support/standin_folder.h"
#include "support/temp_dir.h"

namespace pvr::game {
namespace {

using renderer::match_view::Phrase;

// The UTF-8 byte order mark. A language file that doesn't begin with it counts as unreadable,
// which the test of broken files uses.
constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kFolder = "DATA/User/Languages/3.8.1/";

/// English words for the keys the phrases use; \1 and \2 stand for the
/// arguments, \, separates variants.
const std::string kEnglish = std::string(kBom) +
                             "Header\n"
                             "GAME_SEC \"sec\"\n"
                             "GAME_UTIL \"Utilities\"\n"
                             "GAME_MIN_BOUNCE \"min bounce\"\n"
                             "GAME_MAX_BOUNCE \"max bounce\"\n"
                             "GAME_HERD \"herd\"\n"
                             "GAME_BAZOOKA \"Bazooka\"\n"
                             "GAME_LONG_BAZOOKA \"Big Bazooka\"\n"
                             "GAME_ROUNDS_TO_WIN \"one \\1 \\2\\,two \\1 \\2\\,three \\1 \\2\\,\"\n"
                             "GAME_VOLUME \"Volume \\1\"\n"
                             "GAME_DRAW_ROUND \"\\{<100,old\\:new\\}\"\n";

// The copy is cut at the size of the name field and adds no NUL. A name that fills the field has
// no end mark, so whoever reads it must stop at the field's size.
Phrase phrase_of(std::int32_t kind, std::int32_t text, std::string_view name = {}) {
  Phrase phrase;
  phrase.kind = kind;
  phrase.text = text;
  name.copy(phrase.name.data(), std::min(name.size(), phrase.name.size()));
  return phrase;
}

// The key has to be a known one, since the optional is dereferenced unchecked.
std::int32_t id_of(std::string_view key) { return *assets::text_id_of(key); }

// Begins with no language files; write puts them where MatchLanguage looks. game() makes a new
// GameFolder at each call, so a test can rewrite a file and build the next MatchLanguage on a
// fresh one.
struct LanguageFolder {
  test::TempDir dir;
  void write(std::string_view name, std::string_view text) const {
    dir.write_text(std::string(kFolder) + std::string(name), text);
  }
  filesystem::GameFolder game() const { return filesystem::GameFolder(dir.path()); }
};

TEST(MatchLanguage, WeaponSlotsNameTheGamesTextIds) {
  constexpr std::array<assets::TextId, kWeaponCount> ids{
      28,  90,  93,  96,  99,  103, 107, 110, 113, 116, 119, 124, 127, 130, 133, 136, 139, 142,
      145, 148, 151, 154, 157, 160, 163, 167, 169, 173, 176, 179, 182, 185, 192, 195, 198, 201,
      204, 207, 210, 213, 216, 219, 222, 225, 229, 233, 236, 239, 242, 245, 248, 251, 254, 258,
      262, 265, 268, 273, 275, 277, 280, 283, 63,  66,  69,  72,  75,  85,  82,  88,  80};
  for (std::size_t slot = 0; slot < kWeaponCount; ++slot) {
    // text_id_of gives an optional, and an empty one never equals a plain id, so a misspelt key
    // fails here. The order is that of the 71 slots and not of the ids: 283 is followed by 63.
    EXPECT_EQ(assets::text_id_of(weapon_name_keys[slot]), ids[slot]) << slot << " " << weapon_name_keys[slot];
  }
}

TEST(MatchLanguage, WithoutEnglishEveryWordIsItsKeyAndNothingIsLogged) {
  const LanguageFolder folder;
  const test::LogCapture log;
  // The last argument is the logic version, which texts with a condition are tested against. A
  // missing English file isn't worth a warning, unlike a missing file of another chosen language.
  const MatchLanguage language(folder.game(), "English", 500);
  EXPECT_EQ(log.text(), "");
  EXPECT_EQ(language.seconds_text(), "GAME_SEC");
  EXPECT_EQ(language.utility_text(), "GAME_UTIL");
  EXPECT_EQ(language.weapon_names()[1], "GAME_BAZOOKA");
  EXPECT_EQ(language.long_weapon_names()[1], "GAME_LONG_BAZOOKA");
  EXPECT_EQ(language.phrase("GAME_YES"), "GAME_YES");
  // Even a key outside the list of texts comes back as itself, so a wrong key shows up on the
  // screen instead of failing.
  EXPECT_EQ(language.phrase("NOT_A_KEY"), "NOT_A_KEY");
}

TEST(MatchLanguage, ReadsEnglishAndTheChosenLanguageFirst) {
  const LanguageFolder folder;
  folder.write("English.txt", kEnglish);
  // Holds a single word, so that the other keys show the fallback: the weapon is "Panzerfaust",
  // while the seconds text still comes from English.
  folder.write("Deutsch.txt", std::string(kBom) + "Header\nGAME_BAZOOKA \"Panzerfaust\"\n");
  const test::LogCapture log;
  const MatchLanguage english(folder.game(), "English", 500);
  const MatchLanguage german(folder.game(), "Deutsch", 500);
  EXPECT_EQ(log.text(), "");
  EXPECT_EQ(english.weapon_names()[1], "Bazooka");
  EXPECT_EQ(english.long_weapon_names()[1], "Big Bazooka");
  // A key outside "GAME_" has no long name of its own.
  EXPECT_EQ(english.long_weapon_names()[0], "ERROR_L");
  EXPECT_EQ(english.long_weapon_name_views()[1], "Big Bazooka");
  EXPECT_EQ(german.weapon_names()[1], "Panzerfaust");
  EXPECT_EQ(german.seconds_text(), "sec");
  EXPECT_EQ(english.phrase("GAME_VOLUME", 40), "Volume 40");
  EXPECT_EQ(english.phrase("GAME_DRAW_ROUND"), "new");
  // The condition's limit is hexadecimal: 0x100.
  EXPECT_EQ(MatchLanguage(folder.game(), "English", 200).phrase("GAME_DRAW_ROUND"), "old");
}

TEST(MatchLanguage, FilesThatAreMissingOrDontReadWarnAndLeaveEnglish) {
  const LanguageFolder folder;
  folder.write("English.txt", kEnglish);
  folder.write("Broken.txt", "no byte order mark\n");
  test::LogCapture log;
  const MatchLanguage missing(folder.game(), "Russian", 500);
  EXPECT_TRUE(log.has("warning|DATA\\User\\Languages\\3.8.1\\Russian.txt is missing, so the match shows English words"))
      << log.text();
  EXPECT_EQ(missing.weapon_names()[1], "Bazooka");
  // Cleared before each new language, so that starts_with looks at that language's own warning.
  log.clear();
  const MatchLanguage broken(folder.game(), "Broken", 500);
  EXPECT_TRUE(log.text().starts_with(
      "warning|DATA\\User\\Languages\\3.8.1\\Broken.txt doesn't read, so the match shows English words: "))
      << log.text();
  EXPECT_EQ(broken.weapon_names()[1], "Bazooka");

  // With English itself unreadable there are no words left to fall back on, so the keys are shown
  // and the warning says so.
  folder.write("English.txt", "no byte order mark\n");
  log.clear();
  const MatchLanguage keys(folder.game(), "English", 500);
  EXPECT_TRUE(log.text().starts_with(
      "warning|DATA\\User\\Languages\\3.8.1\\English.txt doesn't read, so the match shows its words' keys: "))
      << log.text();
  EXPECT_EQ(keys.weapon_names()[1], "GAME_BAZOOKA");
}

TEST(MatchLanguage, PhrasesOfEachKind) {
  const LanguageFolder folder;
  folder.write("English.txt", kEnglish);
  const MatchLanguage language(folder.game(), "English", 500);
  const std::int32_t rounds = id_of("GAME_ROUNDS_TO_WIN");
  const std::int32_t volume = id_of("GAME_VOLUME");

  Phrase variant = phrase_of(1, rounds, "Kim");
  // 0x107 is 263, and 263 mod 3 would be 2, the third variant. The low byte 7 gives 1, the second.
  // The text ends in a separator, which adds no empty fourth variant: 7 mod 4 would pick it and
  // give no text.
  variant.variant = 0x107;  // only the low byte counts: 7 mod 3 is the second
  variant.number = -4;
  // The text has no variants to choose from, so it is used whole, with the name as its first
  // argument.
  Phrase plain_variant = phrase_of(1, volume, "Kim");
  // In kind 2 the first argument is the name, or the number when the name is empty. Number style 3
  // puts "!" before the number and style 0 leaves it plain, while a name given along with a number
  // wins.
  Phrase shouted = phrase_of(2, volume);
  shouted.number = 12;
  shouted.number_style = 3;
  Phrase counted = shouted;
  counted.number_style = 0;
  Phrase named = phrase_of(2, volume, "12345678901234567890");
  named.number = 3;
  Phrase bonus = phrase_of(3, 0);
  bonus.number = 25;
  // In kinds 4 and 5 text is a weapon slot and not a text id: slot 1 is the bazooka, shown by its
  // long name.
  Phrase settings = phrase_of(4, 1);
  // The flags choose which settings are told. 7 tells the fuse, the bounce and the herd, while the
  // 2 of numbered tells the bounce alone, as "max" for 1 and "min" when it is left unset.
  settings.flags = 7;
  settings.fuse = 3;
  settings.bounce = 1;
  settings.herd = 5;
  Phrase numbered = phrase_of(4, 1);
  numbered.number = 2;
  numbered.flags = 2;
  Phrase weapons = phrase_of(5, 1);
  // Kind 5 puts the number in front as a count, "3x", where kind 4 puts it behind the name in
  // brackets.
  weapons.number = 3;
  weapons.flags = 1;

  struct Case {
    const char* what;
    Phrase phrase;
    std::string text;
  };
  // The last cases are phrases that can't be told: slots outside 0 to 70, kinds outside 1 to 5,
  // and a text number that gives no words. Each yields an empty text and no error, so a bad phrase
  // leaves the board line blank.
  const Case cases[] = {
      {"the second of three variants", variant, "two Kim -4"},
      {"a text without variants", plain_variant, "Volume Kim"},
      {"an empty name shouts the number", shouted, "Volume !12"},
      {"the plain number", counted, "Volume 12"},
      {"the name, 20 bytes without a NUL", named, "Volume 12345678901234567890"},
      {"a bonus", bonus, "+25"},
      {"a weapon with every setting", settings, "Big Bazooka, 3 sec, max bounce, herd x5"},
      {"a weapon with a number and the least bounce", numbered, "Big Bazooka (2), min bounce"},
      {"a weapon count", weapons, "3x Big Bazooka"},
      {"a weapon alone", phrase_of(5, 1), "Big Bazooka"},
      {"a slot past the list", phrase_of(5, 71), ""},
      {"a negative slot", phrase_of(4, -1), ""},
      {"kind 0", phrase_of(0, volume), ""},
      {"kind 6", phrase_of(6, volume), ""},
      {"text 2104 of kind 1", phrase_of(1, 2104, "Kim"), ""},
      {"text 2104 of kind 2", phrase_of(2, 2104, "Kim"), ""},
  };
  const renderer::match_view::BoardTexts& board = *language.board_texts();
  for (const Case& c : cases) EXPECT_EQ(board.phrase(c.phrase), c.text) << c.what;
}

}  // namespace
}  // namespace pvr::game

namespace pvr::game {
namespace {

/// Whether a shown text is, or holds, a text key where words were due.
bool shows_a_key(std::string_view text) {
  // An empty text counts as a failure too, because words were due.
  if (text.empty()) return true;
  for (assets::TextId id = 0; id < assets::kTextIdCount; ++id) {
    const std::string_view key = assets::text_id_name(id);
    // Keys of up to three letters are passed over, since such a short run could turn up inside an
    // ordinary word.
    if (key.size() > 3 && text.find(key) != std::string_view::npos) return true;
  }
  return false;
}

/// The board lines a round tells the view, each with its text id.
struct BoardLines final : sim::MatchObserver {
  void on_message(sim::ObjectId, const sim::Message&) override {}
  void on_command(const sim::InputMessage&) override {}
  void on_event(const sim::Event& event) override {
    // Each line is turned into a Phrase as its event arrives, and the words are made from it only
    // after the round. Other events are ignored.
    if (const auto* line = std::get_if<sim::events::BoardLine>(&event)) phrases.push_back(renderer::match_view::board_phrase(line->line));
  }
  std::vector<Phrase> phrases;
};

// On the stand-in folder a round's words are words: the match menu's boards
// and its question, the chat's phrases, and every line a round of strikes
// with crates puts on the board (a crate drop, a team's death, the win).
TEST(MatchLanguage, ARoundOnTheStandInFolderShowsNoKeyName) {
  const test::TempDir dir;
  test::write_standin_folder(dir.path());
  // A copy, so the health and seed changed below leave the shared list of rounds as it is.
  test::ScriptedRoundSpec spec = test::e2e_rounds()[1];
  // Worms of little health on a land where the strikes leave one team.
  spec.health = 15;
  spec.seed = 0x1234;
  sim::MatchState state = test::scripted_round(spec);
  // Takes the round's own logic version, so texts with a condition read as they would in that
  // round.
  const MatchLanguage words(filesystem::GameFolder(dir.path()), "English", state.settings.logic_version());

  for (const std::string_view key : {"GAME_ROUNDS_TO_WIN", "GAME_MINIMISE_GAME", "GAME_VOLUME", "GAME_SUDDEN_DEATH",
                                     "GAME_DRAW_ROUND", "GAME_QUIT_GAME", "GAME_CONFIRM", "GAME_YES", "GAME_NO",
                                     "GAME_UTIL", "GAME_WHISPER", "GAME_AWAY", "GAME_CHATHINT", "GAME_CHATPINNED"})
    EXPECT_FALSE(shows_a_key(words.phrase(key, 3))) << key << ": " << words.phrase(key, 3);
  for (const std::string& name : words.weapon_names()) EXPECT_FALSE(shows_a_key(name)) << name;

  BoardLines lines;
  // One script serves the whole round: each step is handed the same object along with the state
  // and the observer.
  test::TurnScript script(spec.plans);
  const auto seen = [&](std::int32_t id) {
    // Only kind 1 is compared, because text isn't a text id in each kind: a weapon slot in kind 4
    // or 5 could equal the wanted id by chance.
    return std::ranges::any_of(lines.phrases, [id](const Phrase& p) { return p.kind == 1 && p.text == id; });
  };
  const std::int32_t win = id_of("GAME_TEAM_WIN_COMMENTS");
  // Stops as soon as the win line is told. The limit of 60000 frames ends a round that nobody
  // wins, and the check for the win line then fails.
  for (std::uint32_t f = 0; f < 60000 && !seen(win); ++f) test::step_scripted(state, script, &lines);
  // Any of the three crate lines will do, so the test doesn't depend on which sort of crate this
  // round drops.
  EXPECT_TRUE(seen(id_of("GAME_CRATEDROP_COMMENTS")) || seen(id_of("GAME_HEALTH_CRATE_DROP_COMMENTS")) ||
              seen(id_of("GAME_UTILITY_CRATE_DROP_COMMENTS")));
  EXPECT_TRUE(seen(id_of("GAME_START_COMMENTS")));
  EXPECT_TRUE(seen(id_of("GAME_TEAM_DEATH_COMMENTS")));
  EXPECT_TRUE(seen(win));
  // Goes over each line the round told, so lines not named above are checked for keys and empty
  // texts as well.
  for (const Phrase& phrase : lines.phrases) {
    const std::string text = words.phrase(phrase);
    EXPECT_FALSE(shows_a_key(text)) << phrase.kind << " " << phrase.text << ": " << text;
  }
}

}  // namespace
}  // namespace pvr::game
