/// @file match_language.cpp Loading the match's languages, the weapon names
/// and the phrases of keys.
#include "game/view_makers/match_language.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <utility>

namespace pvr::game {
namespace {

// Gives a match its texts by key or id, from an English table and an optional table for the chosen
// language. The constructor loads both tables first, then resolves two fixed texts and the short
// and long name of each weapon slot through them. Later lookups go through text(), which hands
// both tables, the logic version and the long weapon names to the renderer's resolver. A table
// that can't be loaded stays empty and is passed on as a null pointer, so a missing or broken file
// never stops construction.
constexpr std::string_view kKeyPrefix = "GAME_";
constexpr std::string_view kLongKeyPrefix = "GAME_LONG_";

/// The file's texts, or none with the warning when it doesn't parse.
std::optional<assets::Language> read_language(const filesystem::GameFolder& folder, const std::string& path,
                                              std::string_view instead, bool warn_missing) {
  // A missing file and one that doesn't parse both end as an empty optional, but they are logged
  // differently: warn_missing silences only the first case, so a broken English file is still
  // reported.
  const auto bytes = folder.read_whole(path);
  if (!bytes) {
    if (warn_missing) spdlog::warn("{} is missing, so the match shows English words", path);
    return std::nullopt;
  }
  auto parsed = assets::parse_language(*bytes);
  if (!parsed) {
    spdlog::warn("{} doesn't read, so the match shows {}: {}", path, instead,
                 assets::language_error_text(parsed.error()));
    return std::nullopt;
  }
  return assets::index_language(std::move(*parsed));
}

/// The id of a weapon slot's long name: "GAME_LONG_" and the key after its
/// "GAME_", when the key table has it, else the key's own.
assets::TextId long_key_id(std::string_view key, assets::TextId own) {
  // A key without the prefix, such as slot 0's "ERROR_L", has no long form to build and keeps its
  // own id.
  if (!key.starts_with(kKeyPrefix)) return own;
  // "GAME_BAZOOKA" loses its first five characters and becomes "GAME_LONG_BAZOOKA". If the key
  // table lacks that key, the short name's id is returned, so the long name then equals the short
  // one.
  const std::string long_key = fmt::format("{}{}", kLongKeyPrefix, key.substr(kKeyPrefix.size()));
  return assets::text_id_of(long_key).value_or(own);
}

}  // namespace

// The position in this list is the weapon slot, and the constructor stores names under the same
// index, so reordering or inserting a key shifts the names of all later slots.
const std::array<std::string_view, kWeaponCount> weapon_name_keys{
    "ERROR_L",          "GAME_BAZOOKA",       "GAME_HOMING_MISSILE", "GAME_MORTAR",         "GAME_HOMING_PIGEON",
    "GAME_SHEEP_LAUNCHER", "GAME_GRENADE",    "GAME_CLUSTER_BOMB",  "GAME_BANANA_BOMB",    "GAME_AXE",
    "GAME_EARTH_QUAKE", "GAME_SHOTGUN",       "GAME_HANDGUN",       "GAME_UZI",            "GAME_MINIGUN",
    "GAME_LONGBOW",     "GAME_FIRE_PUNCH",    "GAME_DRAGON_BALL",   "GAME_KAMIKAZE",       "GAME_SUICIDE_BOMBER",
    "GAME_PROD",        "GAME_DYNAMITE",      "GAME_MINE",          "GAME_SHEEP",          "GAME_SUPER_SHEEP",
    "GAME_AQUA_SHEEP",  "GAME_MOLE_BOMB",     "GAME_AIR_STRIKE",    "GAME_NAPALM_STRIKE",  "GAME_POSTAL_STRIKE",
    "GAME_MINE_STRIKE", "GAME_MOLE_SQUADRON", "GAME_BLOW_TORCH",    "GAME_PNEUMATIC_DRILL", "GAME_GIRDER",
    "GAME_BASEBALL_BAT", "GAME_BRIDGEKIT",    "GAME_NINJA_ROPE",    "GAME_BUNGEE",         "GAME_PARACHUTE",
    "GAME_TELEPORT",    "GAME_SCALES",        "GAME_SUPER_BANANA",  "GAME_HOLY_GRENADE",   "GAME_FLAME_THROWER",
    "GAME_SALLY_ARMY",  "GAME_MB_BOMB",       "GAME_PETROL_BOMB",   "GAME_SKUNK",          "GAME_MING_VASE",
    "GAME_SHEEP_STRIKE", "GAME_CARPET_BOMB",  "GAME_MAD_COW",       "GAME_OLD_WOMAN",      "GAME_DONKEY",
    "GAME_NUCLEAR_BOMB", "GAME_ARMAGEDDON",   "GAME_SKIP_GO",       "GAME_SURRENDER",      "GAME_SELECT_WORM",
    "GAME_FREEZE",      "GAME_MAGIC_BULLET",  "GAME_JET_PACK",      "GAME_LOWGRAVITY",     "GAME_FASTWALK",
    "GAME_LASERSIGHT",  "GAME_INVISIBILITY",  "GAME_DAMAGEX2",      "GAME_CRATESPY",       "GAME_DOUBLE_TIME",
    "GAME_CRATE_SHOWER",
};

// The tables must be loaded before the first text() call, since the resolved strings are stored
// once and not refreshed afterwards.
MatchLanguage::MatchLanguage(const filesystem::GameFolder& folder, std::string_view language,
                             std::int32_t logic_version)
    : logic_version_(logic_version) {
  const std::string folders[] = {std::string(kLanguageFolder)};
  english_ = read_language(folder, assets::english_file_path(folders), "its words' keys", false);
  // When no path comes back for the language, chosen_ stays empty without a warning and the
  // English table serves alone.
  if (const auto path = assets::language_file_paths(language, folders)) {
    chosen_ = read_language(folder, *path, "English words", true);
  }
  seconds_text_ = text(renderer::match_view::kSecondsText);
  utility_text_ = text(renderer::match_view::kUtilityText);
  for (std::size_t slot = 0; slot < kWeaponCount; ++slot) {
    const std::string_view key = weapon_name_keys[slot];
    // A key outside the key table falls back to text id 0, so the slot still gets a resolved text.
    const assets::TextId own = assets::text_id_of(key).value_or(0);
    weapon_names_[slot] = text(own);
    long_weapon_names_[slot] = text(long_key_id(key, own));
    // The views point into this object's own strings, so those strings must not be reassigned
    // after this. Copying the object would leave the copy's views on the original's strings, which
    // is why copying is deleted.
    short_views_[slot] = weapon_names_[slot];
    long_views_[slot] = long_weapon_names_[slot];
  }
}

std::string MatchLanguage::text(assets::TextId id) const {
  return renderer::match_view::resolved_text(id, phrase_words());
}

// The result borrows the tables and the long names, so it must not outlive this object. During the
// constructor's loop, the slots not reached yet are still empty views.
renderer::match_view::PhraseWords MatchLanguage::phrase_words() const {
  return {
      .first = chosen_ ? &*chosen_ : nullptr,
      .second = english_ ? &*english_ : nullptr,
      .logic_version = logic_version_,
      .long_weapon_names = long_views_,
  };
}

std::string MatchLanguage::phrase(std::string_view key) const {
  const auto id = assets::text_id_of(key);
  if (!id) return std::string(key);
  return text(*id);
}

// The key is resolved first and the number is put into the resulting text afterwards, with letter
// sets taken from whichever tables are loaded. An unknown key passes through the same filling as
// plain text.
std::string MatchLanguage::phrase(std::string_view key, std::int32_t argument) const {
  const renderer::match_view::PhraseWords words = phrase_words();
  const std::string arguments[] = {std::to_string(argument)};
  return assets::fill_in(phrase(key), arguments, assets::letter_sets(words.first, words.second));
}

std::string MatchLanguage::phrase(const renderer::match_view::Phrase& phrase) const {
  return renderer::match_view::render_phrase(phrase, phrase_words());
}

}  // namespace pvr::game
