/// @file board_texts.h The board's phrases: the record naming a text, a
/// variant, a name and a few numbers that the message board's lines arrive
/// as, and the words it becomes in the match's languages.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "assets/text/language.h"

namespace pvr::renderer::match_view {

/// Text ids the phrases fill in.
inline constexpr assets::TextId kMinBounceText = 1732;  ///< "GAME_MIN_BOUNCE"
inline constexpr assets::TextId kMaxBounceText = 1733;  ///< "GAME_MAX_BOUNCE"
inline constexpr assets::TextId kHerdText = 1734;       ///< "GAME_HERD"
inline constexpr assets::TextId kSecondsText = 1735;    ///< "GAME_SEC"
inline constexpr assets::TextId kUtilityText = 1750;    ///< "GAME_UTIL"

/// A board phrase as the board-line events carry it (56 bytes).
struct Phrase {
  /// 1 a variant line, 2 a text with one value, 3 a bonus, 4 a weapon with
  /// its settings, 5 a weapon count; any other kind shows nothing.
  std::int32_t kind = 0;
  /// A text id (kinds 1 and 2) or a weapon slot (kinds 4 and 5).
  std::int32_t text = 0;
  /// Its low byte is the variant of a kind 1 phrase.
  std::int32_t variant = 0;
  std::int32_t number = 0;
  /// 3 puts "!" before the number of a kind 2 phrase.
  std::int32_t number_style = 0;
  /// Kind 4: bit 0 the fuse, bit 1 the bounce, bit 2 the herd; kind 5:
  /// non-zero shows the count.
  std::int32_t flags = 0;
  std::int32_t fuse = 0;
  std::int32_t bounce = 0;  ///< 1 the maximum
  std::int32_t herd = 0;
  /// The bytes before the first NUL.
  std::array<char, 20> name{};
};
static_assert(sizeof(Phrase) == 56);

inline constexpr std::int32_t kBonusPhrase = 3;

/// What phrases are rendered with: the chosen and the English texts (either
/// may be absent), the logic version the texts' conditions are resolved
/// against, and the long weapon names by weapon slot.
struct PhraseWords {
  const assets::Language* first = nullptr;
  const assets::Language* second = nullptr;
  std::int32_t logic_version = 0;
  std::span<const std::string_view> long_weapon_names;
};

/// Where the match view asks for the words of a phrase.
class BoardTexts {
 public:
  virtual ~BoardTexts() = default;
  /// The phrase's words in the game's 8-bit text.
  virtual std::string phrase(const Phrase& phrase) const = 0;
};

/// A text of the languages (else its key name) with its conditions resolved
/// against the logic version.
std::string resolved_text(assets::TextId id, const PhraseWords& words);

/// The words of a phrase; the empty text for an unknown kind.
std::string render_phrase(const Phrase& phrase, const PhraseWords& words);

}  // namespace pvr::renderer::match_view
