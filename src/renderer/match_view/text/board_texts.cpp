/// @file board_texts.cpp Turning board phrases into words: variant lines,
/// texts with a value, bonuses and the weapon phrases.
#include "renderer/match_view/text/board_texts.h"

#include <optional>
#include <vector>

namespace pvr::renderer::match_view {
namespace {

// Renders a board phrase as a string by switching on its kind. Text ids are looked up in the
// phrase's words and their conditionals resolved, then a filler puts the arguments into the text,
// where \x11 marks the first and \x12 the second. Weapon kinds use the phrase's text field as a
// weapon slot instead of a text id. Bad ids and slots give empty text, and an unknown kind gives
// an empty string.
constexpr std::int32_t kVariantLine = 1;
constexpr std::int32_t kValueText = 2;
constexpr std::int32_t kWeaponSettings = 4;
constexpr std::int32_t kWeaponCount = 5;
constexpr std::int32_t kShoutedNumber = 3;
// Bits of a weapon phrase's flags, combined freely: flags 5 shows the fuse and the herd but no
// bounce.
constexpr std::uint32_t kFuseFlag = 1;
constexpr std::uint32_t kBounceFlag = 2;
constexpr std::uint32_t kHerdFlag = 4;

std::optional<std::string> phrase_text(std::int32_t id, const PhraseWords& words) {
  if (id < 0 || id >= static_cast<std::int32_t>(assets::kTextIdCount)) return std::nullopt;
  return resolved_text(static_cast<assets::TextId>(id), words);
}

std::string long_name(std::int32_t slot, const PhraseWords& words) {
  if (slot < 0 || static_cast<std::size_t>(slot) >= words.long_weapon_names.size()) return {};
  return std::string(words.long_weapon_names[static_cast<std::size_t>(slot)]);
}

// Cuts the name at its first NUL, or takes the whole field when there is none. The view points
// into the phrase, so it must not outlive it.
std::string_view phrase_name(const Phrase& phrase) {
  const std::string_view name(phrase.name.data(), phrase.name.size());
  return name.substr(0, name.find('\0'));
}

class Filler {
 public:
  explicit Filler(const PhraseWords& words) : sets_(assets::letter_sets(words.first, words.second)) {}
  std::string operator()(std::string_view text, std::vector<std::string> arguments) const {
    return assets::fill_in(text, arguments, sets_);
  }

 private:
  assets::LetterSets sets_;
};

}  // namespace

std::string resolved_text(assets::TextId id, const PhraseWords& words) {
  return assets::resolve_conditionals(assets::text_of(id, words.first, words.second), words.logic_version, false);
}

std::string render_phrase(const Phrase& phrase, const PhraseWords& words) {
  const Filler fill(words);
  const std::string number = std::to_string(phrase.number);
  switch (phrase.kind) {
    case kVariantLine: {
      // Kept in a local because the variants are views into it.
      const std::string text = phrase_text(phrase.text, words).value_or(std::string());
      const std::vector<std::string_view> variants = assets::split_variants(text);
      // Only the low byte picks, wrapped to the number of variants: variant 0x105 gives 5, which
      // among three variants picks index 2.
      const auto pick = static_cast<std::size_t>(phrase.variant & 0xFF) % variants.size();
      return fill(variants[pick], {std::string(phrase_name(phrase)), number});
    }
    case kValueText: {
      const std::string text = phrase_text(phrase.text, words).value_or(std::string());
      std::string argument(phrase_name(phrase));
      // A name takes precedence; the number is used only without one, so 250 in the shouted style
      // becomes "!250".
      if (argument.empty()) argument = phrase.number_style == kShoutedNumber ? "!" + number : number;
      return fill(text, {std::move(argument)});
    }
    case kBonusPhrase:
      return fill("+\x11", {number});
    case kWeaponSettings: {
      std::string words_shown = long_name(phrase.text, words);
      const auto flags = static_cast<std::uint32_t>(phrase.flags);
      // Each part is appended only when present, in a fixed order. Number 2, flags 5, fuse 3 and
      // herd 4 give the name, then " (2)", the fuse as 3 with the seconds text, and the herd text
      // with "x4".
      if (phrase.number > 0) words_shown += fill(" (\x11)", {number});
      if ((flags & kFuseFlag) != 0) {
        words_shown += fill(", \x11 \x12", {std::to_string(phrase.fuse), resolved_text(kSecondsText, words)});
      }
      if ((flags & kBounceFlag) != 0) {
        words_shown += fill(", \x11", {resolved_text(phrase.bounce == 1 ? kMaxBounceText : kMinBounceText, words)});
      }
      if ((flags & kHerdFlag) != 0) {
        words_shown += fill(", \x11 x\x12", {resolved_text(kHerdText, words), std::to_string(phrase.herd)});
      }
      return words_shown;
    }
    case kWeaponCount: {
      std::string name = long_name(phrase.text, words);
      // Flags of 0 hide the count; otherwise a number of 3 puts "3x " before the name.
      if (phrase.flags == 0) return name;
      return fill("\x11x \x12", {number, std::move(name)});
    }
    default:
      return {};
  }
}

}  // namespace pvr::renderer::match_view
