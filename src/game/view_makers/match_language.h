/// @file match_language.h The match's words in its language: the English
/// texts and those of the chosen language, the weapon names, and the board's
/// phrases. Made on the loader's worker thread, then read on the main thread
/// only; nothing changes after construction.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "assets/text/language.h"
#include "filesystem/game_folder.h"
#include "game/art/weapon_icons.h"
#include "game/resources/view_interfaces.h"
#include "renderer/match_view/text/board_texts.h"

namespace pvr::game {

/// The folder of the game's language files.
inline constexpr std::string_view kLanguageFolder = "DATA\\User\\Languages\\3.8.1";

/// The text keys of the weapon slots 0 to 70 (their short names).
extern const std::array<std::string_view, kWeaponCount> weapon_name_keys;

class MatchLanguage final : public MatchWords, public renderer::match_view::BoardTexts {
 public:
  /// Reads the English texts and, for another language, that language's
  /// texts from the game folder. A file that is missing or doesn't read
  /// leaves English words (or, without English, the texts' key names),
  /// with a warning but for a missing English file.
  MatchLanguage(const filesystem::GameFolder& folder, std::string_view language, std::int32_t logic_version);
  MatchLanguage(const MatchLanguage&) = delete;
  MatchLanguage& operator=(const MatchLanguage&) = delete;

  /// The text of a key, resolved; a key outside the key table is itself.
  std::string phrase(std::string_view key) const override;
  /// The same with its argument 1 filled in with the number.
  std::string phrase(std::string_view key, std::int32_t argument) const override;
  std::string phrase(const renderer::match_view::Phrase& phrase) const override;
  /// The short weapon names.
  std::span<const std::string> weapon_names() const override { return weapon_names_; }
  const renderer::match_view::BoardTexts* board_texts() const override { return this; }
  renderer::match_view::PhraseWords phrase_words() const override;

  const std::string& seconds_text() const { return seconds_text_; }
  const std::string& utility_text() const { return utility_text_; }
  std::span<const std::string> long_weapon_names() const { return long_weapon_names_; }
  std::span<const std::string_view> long_weapon_name_views() const { return long_views_; }
  std::span<const std::string_view> weapon_name_views() const { return short_views_; }

 private:
  std::string text(assets::TextId id) const;

  std::optional<assets::Language> chosen_;
  std::optional<assets::Language> english_;
  std::int32_t logic_version_;
  std::string seconds_text_;
  std::string utility_text_;
  std::array<std::string, kWeaponCount> weapon_names_;
  std::array<std::string, kWeaponCount> long_weapon_names_;
  std::array<std::string_view, kWeaponCount> short_views_;
  std::array<std::string_view, kWeaponCount> long_views_;
};

}  // namespace pvr::game
