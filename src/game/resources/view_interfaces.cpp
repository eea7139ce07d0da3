/// @file view_interfaces.cpp The plain stand-ins of the match view's pieces.
#include "game/resources/view_interfaces.h"

#include <vector>

#include "game/art/weapon_icons.h"

namespace pvr::game {
namespace {

// Answers with the keys themselves and keeps the base class's defaults for the rest: no board
// texts and an empty PhraseWords.
class KeyWords final : public MatchWords {
 public:
  std::string phrase(std::string_view key) const override { return std::string(key); }
  std::string phrase(std::string_view key, std::int32_t argument) const override {
    // The number follows the key after a space, so "GAME_ROUNDS_TO_WIN" with 2 gives
    // "GAME_ROUNDS_TO_WIN 2".
    return std::string(key) + " " + std::to_string(argument);
  }
  std::span<const std::string> weapon_names() const override { return names_; }

 private:
  // Sized to the weapon count, because the names are looked up by weapon id; each is empty. The
  // span from weapon_names() borrows this vector.
  std::vector<std::string> names_ = std::vector<std::string>(kWeaponCount);
};

class NoTextPictures final : public TextPictures {
 public:
  std::optional<renderer::PictureView> image(std::int32_t) const override { return std::nullopt; }
  // MatchResources::scene_pictures subtracts one from this, so its team_panel_top is -1 with these
  // pieces. store() keeps its null default, which callers must expect.
  std::int32_t team_panel_height() const override { return 0; }
};

// Since repaint does nothing, the overlay is none before and after it, and the shown target stays
// 0.
class EmptyWeaponPanel final : public WeaponPanel {
 public:
  renderer::PictureView view() const override { return {}; }
  void repaint(const sim::MatchState&, controls::WeaponPanel&, const controls::ClaimList&,
               const TextDriver&) override {}
  std::optional<renderer::match_view::PanelOverlay> overlay(std::uint32_t) const override { return std::nullopt; }
  std::int32_t shown_target() const override { return 0; }
};

// Ignores drawing and pointer input. The row-stepping calls aren't overridden, so the base class
// ignores step_pointer and answers false to point_at.
class EmptyBoards final : public TextBoards {
 public:
  renderer::PictureView first_picture() const override { return {}; }
  renderer::PictureView second_picture() const override { return {}; }
  void draw_first_page(const sim::MatchState&, const sim::setup::SettingsBlock&, const FirstPage&,
                       std::span<const std::string>, const TextDriver&) override {}
  // 1.0 in 16.16, the same as the default volume of FirstPage.
  std::int32_t slider_value() const override { return 0x10000; }
  // A default MenuHit means that nothing was chosen, no sound is asked for and the pointer's
  // buttons aren't taken from the rest of the game.
  MenuHit first_page_hit(std::int32_t, std::int32_t, bool, const TextDriver&) override { return {}; }
  MenuHit confirm_page_hit(std::int32_t, std::int32_t, bool) override { return {}; }
};

// Keeps no history and no width, so updates, ticks, messages and resizes have no effect, and the
// band is 0 high.
class EmptyChatPanel final : public ChatPanel {
 public:
  renderer::PictureView band() const override { return {}; }
  void update(const ChatLineView&) override {}
  void tick(std::int64_t, std::int32_t, std::int32_t, std::int32_t) override {}
  void add_commands(std::span<const sim::InputMessage>, const ChatLineView&) override {}
  std::int32_t band_height() const override { return 0; }
  // Never fails. The command carries the caller's image id, but the border line is none, the blink
  // 0 and history_copied false. When the resources hold this panel, they answer the chat band's id
  // with a default view, not with none.
  std::expected<BandOutput, std::uint8_t> draw_band(std::int32_t, std::uint32_t, std::uint32_t image) override {
    BandOutput out;
    out.picture.image = image;
    return out;
  }
  void resize(std::int32_t) override {}
};

class PlaceholderMakers final : public MatchViewMakers {
 public:
  std::unique_ptr<MatchWords> make_words(const filesystem::GameFolder&, std::string_view,
                                         std::int32_t) const override {
    return std::make_unique<KeyWords>();
  }
  std::unique_ptr<TextDriver> make_text_driver(const FontList& fonts) const override {
    // TextDriver is a concrete class here, so this is the same driver type that real pieces use
    // and not an empty one.
    return std::make_unique<TextDriver>(fonts);
  }
  std::expected<std::unique_ptr<TextPictures>, TextSizeError> make_text_pictures(const TextDriver&,
                                                                                 std::int32_t) const override {
    // No width is refused, so loading with these makers can't fail at the text pictures.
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
  // A local static is built once even if threads race to the first call, and it lives until the
  // program ends. MatchResources stores the address of its makers, so a shorter-lived object would
  // leave that pointer dangling.
  static const PlaceholderMakers makers;
  return makers;
}

}  // namespace pvr::game
