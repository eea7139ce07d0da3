/// @file match_view_makers.cpp The match view's makers, one method per piece.
#include "game/view_makers/match_view_makers.h"

#include "game/chat/chat_panel.h"
#include "game/view_makers/match_language.h"
#include "game/view_makers/menu_text_boards.h"
#include "game/view_makers/store_text_pictures.h"
#include "game/view_makers/weapon_panel_maker.h"

namespace pvr::game {
namespace {

// Binds the abstract makers of the match view's pieces to their concrete classes, so that callers
// depend on the interface alone. Each method builds a new piece and hands its ownership to the
// caller, and the class holds no state between calls. Making text pictures can fail, and its error
// is passed on unchanged.
class ViewMakers final : public MatchViewMakers {
 public:
  std::unique_ptr<MatchWords> make_words(const filesystem::GameFolder& folder, std::string_view language,
                                         std::int32_t logic_version) const override {
    return std::make_unique<MatchLanguage>(folder, language, logic_version);
  }

  std::unique_ptr<TextDriver> make_text_driver(const FontList& fonts) const override {
    return std::make_unique<TextDriver>(fonts);
  }

  std::expected<std::unique_ptr<TextPictures>, TextSizeError> make_text_pictures(const TextDriver& driver,
                                                                                 std::int32_t width) const override {
    return make_store_text_pictures(driver, width);
  }

  std::unique_ptr<WeaponPanel> make_weapon_panel(const WeaponPanelInputs& inputs) const override {
    return make_weapon_panel_maker(inputs);
  }

  std::unique_ptr<TextBoards> make_text_boards(const std::array<std::int32_t, 4>& colours,
                                               std::int32_t scale) const override {
    return std::make_unique<MenuTextBoards>(colours, scale);
  }

  std::unique_ptr<ChatPanel> make_chat_panel(const ChatPanelSource& chat, std::int32_t width, std::int32_t height,
                                             const ColourRecord& colours, const TextDriver& driver,
                                             const MatchWords& words) const override {
    // The panel's constructor takes the size and colours before the chat source, unlike this
    // method, so the arguments are reordered here.
    return std::make_unique<ChatBandPanel>(width, height, colours, chat, driver, words);
  }
};

}  // namespace

// The object is built on the first call, which C++ makes safe even when several threads arrive
// together. Later calls return the same object, so callers may keep the reference but must not
// delete it.
const MatchViewMakers& match_view_makers() {
  static const ViewMakers makers;
  return makers;
}

}  // namespace pvr::game
