/// @file match_view_parts.cpp The plain stand-ins of the match view's pieces.
#include "game/resources/match_view_parts.h"

#include <limits>
#include <vector>

#include "game/art/weapon_icons.h"

namespace pvr::game {
namespace {

// Stands in for the translated words by answering each key with the key itself, so no language
// files are read.
class KeyWords final : public MatchWords {
 public:
  std::string phrase(std::string_view key) const override { return std::string(key); }
  std::string phrase(std::string_view key, std::int32_t argument) const override {
    // Key and number are joined by a space: "GAME_ROUNDS_TO_WIN" with 3 gives "GAME_ROUNDS_TO_WIN
    // 3".
    return std::string(key) + " " + std::to_string(argument);
  }
  std::span<const std::string> weapon_names() const override { return names_; }

 private:
  // One empty string for each weapon, so that indexing by weapon id stays in range. weapon_names()
  // returns a span over this vector, valid only as long as this object.
  std::vector<std::string> names_ = std::vector<std::string>(kWeaponCount);
};

// Copies the list of pointers but not the fonts, so the fonts must outlive the driver, and later
// changes to the caller's list don't show here.
class FontListDriver final : public TextDriver {
 public:
  explicit FontListDriver(const FontList& fonts) : fonts_(fonts) {}
  const assets::Font* font(std::int32_t id) const override {
    // Ids count from 1 while the array counts from 0. With 31 slots, id 1 reads slot 0 and id 31
    // slot 30; 0, 32 and negative ids give null.
    if (id < 1 || id > static_cast<std::int32_t>(fonts_.size())) return nullptr;
    return fonts_[static_cast<std::size_t>(id - 1)];
  }
  std::optional<std::pair<std::int32_t, std::int32_t>> text_size(std::int32_t id,
                                                                  std::string_view text) const override {
    const assets::Font* f = font(id);
    if (!f) return std::nullopt;
    // Only the width depends on the text. The height is the font's own, so an empty text has it
    // too.
    return std::pair{f->layout(text, 0, std::numeric_limits<std::int32_t>::max(), false).width,
                     static_cast<std::int32_t>(f->height)};
  }

 private:
  FontList fonts_;
};

// Has no picture for any id, so callers take the same path as for an absent picture.
class NoTextPictures final : public TextPictures {
 public:
  std::optional<renderer::PictureView> image(std::int32_t) const override { return std::nullopt; }
  std::int32_t team_panel_height() const override { return 0; }
};

// Repainting changes nothing, so the overlay stays none however often it is called, and the view
// is a default one.
class EmptyWeaponPanel final : public WeaponPanel {
 public:
  renderer::PictureView view() const override { return {}; }
  void repaint(const sim::MatchState&, controls::WeaponPanel&, const controls::ClaimList&,
               const TextDriver&) override {}
  std::optional<renderer::match_view::PanelOverlay> overlay(std::uint32_t) const override { return std::nullopt; }
  std::int32_t shown_target() const override { return 0; }
};

class EmptyBoards final : public TextBoards {
 public:
  renderer::PictureView first_picture() const override { return {}; }
  renderer::PictureView second_picture() const override { return {}; }
};

class EmptyChatPanel final : public ChatPanel {
 public:
  renderer::PictureView band() const override { return {}; }
};

// Holds no state and ignores its arguments, apart from the font list that goes to the driver.
class PlaceholderMakers final : public MatchViewMakers {
 public:
  std::unique_ptr<MatchWords> make_words(const filesystem::GameFolder&, std::string_view,
                                         std::int32_t) const override {
    return std::make_unique<KeyWords>();
  }
  std::unique_ptr<TextDriver> make_text_driver(const FontList& fonts) const override {
    return std::make_unique<FontListDriver>(fonts);
  }
  std::expected<std::unique_ptr<TextPictures>, TextSizeError> make_text_pictures(const TextDriver&,
                                                                                 std::int32_t) const override {
    // Succeeds at every width, so a TextSizeError never comes from these makers.
    return std::make_unique<NoTextPictures>();
  }
  std::unique_ptr<WeaponPanel> make_weapon_panel(const WeaponPanelInputs&) const override {
    return std::make_unique<EmptyWeaponPanel>();
  }
  std::unique_ptr<TextBoards> make_text_boards(const std::array<std::int32_t, 4>&, std::int32_t) const override {
    return std::make_unique<EmptyBoards>();
  }
  std::unique_ptr<ChatPanel> make_chat_panel(const ChatPanelSource&, std::int32_t, std::int32_t, const ColourRecord&,
                                             const TextDriver&, const MatchWords&) const override {
    return std::make_unique<EmptyChatPanel>();
  }
};

}  // namespace

const MatchViewMakers& placeholder_view_makers() {
  // Built on the first call, with the language making that safe across threads, and kept until the
  // program ends. Callers may therefore hold on to its address.
  static const PlaceholderMakers makers;
  return makers;
}

}  // namespace pvr::game
