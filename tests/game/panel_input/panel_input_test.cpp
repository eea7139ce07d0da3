/// @file panel_input_test.cpp The in-match menu's frame on a live engine: the
/// pause key opening and closing it, a barred menu's beep, the claims that
/// keep the pointer, the pointer's choices on both pages and the volume.
#include "game/panel_input/panel_input.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "controls/actions.h"
#include "controls/key_table.h"
#include "match_engine/engine/scripted_simulation.h"

namespace pvr::game {
namespace {

// The code that the default bindings read as the pause key.
constexpr std::uint8_t kEscape = 41;

/// Boards that answer the hits a test queues and count what is asked.
class ScriptedBoards final : public TextBoards {
 public:
  renderer::PictureView first_picture() const override { return {}; }
  renderer::PictureView second_picture() const override { return {}; }
  void draw_first_page(const sim::MatchState&, const sim::setup::SettingsBlock&, const FirstPage& page,
                       std::span<const std::string> phrases, const TextDriver&) override {
    // The page is kept as a copy, so a test can look at it after the frame that drew it; of the
    // phrases only the number is kept.
    drawn.push_back(page);
    phrase_count = phrases.size();
  }
  std::int32_t slider_value() const override { return slider; }
  // The vertical distance is dropped. The 1 stored here, against the 2 of the confirm page, tells
  // a test which page was asked.
  MenuHit first_page_hit(std::int32_t dx, std::int32_t, bool pressed, const TextDriver&) override {
    asked.push_back({1, dx, pressed});
    return next;
  }
  MenuHit confirm_page_hit(std::int32_t dx, std::int32_t, bool pressed) override {
    asked.push_back({2, dx, pressed});
    return next;
  }

  struct Asked {
    int page = 0;
    std::int32_t dx = 0;
    bool pressed = false;
    friend bool operator==(const Asked&, const Asked&) = default;
  };
  std::vector<FirstPage> drawn;
  std::size_t phrase_count = 0;
  std::vector<Asked> asked;
  // Given as the answer to each hit on either page and not cleared afterwards, so a test sets it
  // before the frame that should meet it.
  MenuHit next;
  // Volumes are 16.16 fractions, so this is full volume.
  std::int32_t slider = 0x10000;
};

// A live engine on a scripted simulation with the input state and claims that a menu frame works
// on. The simulation is declared before the engine built on it, and so is destroyed after it;
// `no_fonts` likewise comes before the driver made from it.
struct MenuRig {
  MenuRig() {
    match_engine::EngineOptions options;
    // The clock stands still, so no time passes between frames.
    options.clock = [] { return std::uint64_t{0}; };
    engine = std::make_unique<match_engine::Engine>(simulation, sim::MatchState{}, 7, std::move(options),
                                                    match_engine::LiveMode{});
  }

  PanelResult frame(bool with_pages = true) {
    // Left empty when `with_pages` is false, which is how a frame runs without the menu's art.
    std::optional<MenuPages> pages;
    if (with_pages) pages.emplace(MenuPages{boards, driver, phrases});
    PanelResult result = menu_frame(claims, *engine, input, keys, pages, settings, context);
    // As the match does once a turn's steps have run.
    keys.forget_taps();
    return result;
  }
  /// A fresh press of the pause key, held until the next press.
  void press_escape() {
    // The key may still be down from an earlier call. Releasing it first makes the next record a
    // new press rather than a key held on.
    keys.feed(controls::record::Key{kEscape, false});
    keys.feed(controls::record::Key{kEscape, true});
  }
  /// Opens the menu and lets its claims count.
  void open() {
    // Opening takes one frame. The pointer becomes the menu's only in the frame after it, so tests
    // queue their pointer input once this has returned. A failed assertion here ends this helper,
    // not the calling test.
    press_escape();
    frame();
    ASSERT_EQ(engine->menu_level(), 1);
  }

  match_engine::test::ScriptedSimulation simulation;
  std::unique_ptr<match_engine::Engine> engine;
  controls::MatchInput input{controls::KeyTable{controls::default_bindings(), controls::default_contexts()}};
  controls::KeyState keys;
  ScriptedBoards boards;
  std::array<const assets::Font*, 31> no_fonts{};
  TextDriver driver{no_fonts};
  std::array<std::string, 9> phrases{};
  sim::setup::SettingsBlock settings{};
  // Offline, at half volume; the opening test finds the same 0x8000 on the drawn page.
  PanelContext context{false, 0x8000};
  PanelClaims claims;
};

TEST(PanelInput, PauseOpensTheMenuOnceWithItsFirstPageAndHoldsThePointer) {
  MenuRig rig;
  rig.press_escape();
  const PanelResult opened = rig.frame();
  EXPECT_EQ(rig.engine->menu_level(), 1);
  EXPECT_TRUE(opened.sounds.empty());
  ASSERT_EQ(rig.boards.drawn.size(), 1u);
  EXPECT_TRUE(rig.boards.drawn[0].list_teams);
  EXPECT_TRUE(rig.boards.drawn[0].offer_first);
  EXPECT_TRUE(rig.boards.drawn[0].offer_draw);
  EXPECT_EQ(rig.boards.drawn[0].volume, 0x8000);
  EXPECT_EQ(rig.boards.phrase_count, 9u);
  // The claims are taken on opening but the pointer is the menu's only from
  // the next frame on.
  EXPECT_NE(rig.claims.pointer, -1);
  EXPECT_NE(rig.claims.worm, -1);
  EXPECT_TRUE(rig.boards.asked.empty());
  // The pause key is still held, but its tap was forgotten at the end of the last frame, so the
  // menu neither closes nor draws its page again. It only asks for the pointer's hit, with no
  // motion and no button.
  rig.frame();
  EXPECT_EQ(rig.boards.asked, (std::vector<ScriptedBoards::Asked>{{1, 0, false}}));
  EXPECT_EQ(rig.boards.drawn.size(), 1u);

  // The settings' option hides the standings.
  MenuRig hidden;
  // Set before opening, because the page is drawn in the frame that opens the menu.
  hidden.settings.options.set_u8(kHideStandingsOption, 1);
  hidden.open();
  EXPECT_FALSE(hidden.boards.drawn.at(0).list_teams);
}

TEST(PanelInput, ABarredMenuBeepsOnceAndOpensNothing) {
  MenuRig rig;
  // Either a finished round or a finished match bars the menu; the second half of the test uses
  // the other flag.
  rig.simulation.status.round_over = true;
  rig.press_escape();
  const PanelResult result = rig.frame();
  ASSERT_EQ(result.sounds.size(), 1u);
  EXPECT_EQ(result.sounds[0].sound, 120);
  EXPECT_EQ(result.sounds[0].fixed, 0);
  EXPECT_EQ(result.sounds[0].priority, 8);
  EXPECT_EQ(result.sounds[0].volume, 0x10000);
  EXPECT_EQ(rig.engine->menu_level(), 0);
  EXPECT_EQ(rig.claims, PanelClaims{});
  EXPECT_TRUE(rig.boards.drawn.empty());
  // An open menu closes once it is barred, and lets its claims go.
  MenuRig open;
  open.open();
  // No new pause press follows, so it is the bar itself that closes the menu.
  open.simulation.status.match_over = true;
  open.frame();
  EXPECT_EQ(open.engine->menu_level(), 0);
  EXPECT_EQ(open.claims, PanelClaims{});
  EXPECT_TRUE(open.boards.asked.empty());
}

// From the confirm page, level 2, pause leads back to level 1 and the claims stay; from the first
// page it leads to level 0 and they are let go.
TEST(PanelInput, PauseGoesBackOneLevelAndIgnoresThePointerThatFrame) {
  for (const bool confirm_page : {false, true}) {
    MenuRig rig;
    rig.open();
    if (confirm_page) rig.engine->menu_forward();
    // The button goes down in the same frame as pause, so an empty `asked` shows that the key wins
    // over the pointer.
    rig.keys.feed(controls::record::MouseButton{0, true});
    rig.press_escape();
    rig.frame();
    EXPECT_EQ(rig.engine->menu_level(), confirm_page ? 1 : 0);
    EXPECT_TRUE(rig.boards.asked.empty());
    // The press that closed the first page doesn't open it again.
    EXPECT_EQ(rig.boards.drawn.size(), 1u);
    EXPECT_EQ(rig.claims == PanelClaims{}, !confirm_page);
  }
}

TEST(PanelInput, AClaimAboveTheMenusLeavesKeysAndPointerAloneButKeepsTheClaims) {
  MenuRig rig;
  rig.open();
  const PanelClaims held = rig.claims;
  // Taken after the menu's own claim and ranking above it, as another user of the pointer would.
  std::int32_t above = rig.input.claims().pointer_claims.acquire(7);
  rig.press_escape();
  rig.frame();
  EXPECT_EQ(rig.engine->menu_level(), 1);
  EXPECT_TRUE(rig.boards.asked.empty());
  EXPECT_EQ(rig.claims, held);
  // The key comes up before the upper claim goes. The menu staying at level 1 then shows that the
  // press made under that claim is not acted on later.
  rig.keys.feed(controls::record::Key{kEscape, false});
  rig.input.claims().pointer_claims.release(above);
  rig.frame();
  EXPECT_EQ(rig.boards.asked.size(), 1u);
  EXPECT_EQ(rig.engine->menu_level(), 1);
}

// Each case runs on a new rig with one queued hit and checks the menu level, the request to
// minimise, the sound and what became of the pointer's input.
TEST(PanelInput, TheHitsChoicesBecomeMenuOperationsAndRequests) {
  struct Case {
    const char* what;
    bool online;
    bool on_confirm_page;
    // In order: the choice, its row, whether it takes the buttons, its sound and whether there is
    // a sound to play.
    MenuHit hit;
    // 0 is a closed menu, 1 the first page and 2 the confirm page. Minimising closes the menu
    // online but leaves it open offline.
    std::uint8_t level_after;
    bool minimise;
  };
  const std::vector<Case> cases = {
      {"a row", false, false, {MenuHit::chosen_row, 2, true, 119, true}, 2, false},
      {"minimise offline", false, false, {MenuHit::minimise, 3, true, 0, false}, 1, true},
      {"minimise online", true, false, {MenuHit::minimise, 3, true, 0, false}, 0, true},
      {"a miss", false, false, {MenuHit::missed, 0, true, 120, true}, 1, false},
      {"no", false, true, {MenuHit::no, 0, true, 119, true}, 1, false},
      {"yes to quitting", false, true, {MenuHit::yes, 2, true, 119, true}, 0, false},
      {"yes to a drawn round", false, true, {MenuHit::yes, 1, true, 119, true}, 0, false},
      {"yes to the first entry", false, true, {MenuHit::yes, 0, true, 119, true}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MenuRig rig;
    rig.context.online = c.online;
    rig.open();
    // Goes to level 2 directly, so the queued hit is the first one asked for.
    if (c.on_confirm_page) rig.engine->menu_forward();
    rig.boards.next = c.hit;
    // The motion of 5 should reach the boards as `dx`, which shows that a frame passes on the
    // motion gathered before it.
    rig.keys.feed(controls::record::PointerMotion{5, 0});
    rig.keys.feed(controls::record::MouseButton{0, true});
    const PanelResult result = rig.frame();
    ASSERT_EQ(rig.boards.asked.size(), 1u);
    EXPECT_EQ(rig.boards.asked[0], (ScriptedBoards::Asked{c.on_confirm_page ? 2 : 1, 5, true}));
    EXPECT_EQ(rig.engine->menu_level(), c.level_after);
    EXPECT_EQ(result.minimise, c.minimise);
    EXPECT_FALSE(result.volume.has_value());
    if (c.hit.has_sound) {
      ASSERT_EQ(result.sounds.size(), 1u);
      EXPECT_EQ(result.sounds[0].sound, c.hit.sound);
      // A hit's sound has `fixed` at 1, while the beep of a barred menu has 0.
      EXPECT_EQ(result.sounds[0].fixed, 1);
      EXPECT_EQ(result.sounds[0].priority, 8);
    } else {
      EXPECT_TRUE(result.sounds.empty());
    }
    // The motion was the menu's; the buttons it took stay silent while held.
    EXPECT_EQ(rig.keys.motion.dx, 0);
    // The button is still down in `keys`; it is the reading through `pointer_buttons` that hides
    // it once the menu has taken it.
    EXPECT_EQ(rig.input.pointer_buttons().read(rig.keys).buttons & 1u, 0u);
    // Of the three rows answered with yes, only row 0 asks for this message; rows 1 and 2 close
    // the menu without it.
    EXPECT_EQ(rig.engine->message_58_wanted(), c.hit.choice == MenuHit::yes && c.hit.row == 0);
  }
}

TEST(PanelInput, TheSliderGivesItsVolumeAndLeavesTheButtons) {
  MenuRig rig;
  rig.open();
  // The hit carries no volume, so the boards' slider is set beside it.
  rig.boards.slider = 0x8000;
  rig.boards.next = {MenuHit::slider, 0, false, 119, true};
  rig.keys.feed(controls::record::MouseButton{0, true});
  const PanelResult result = rig.frame();
  EXPECT_EQ(result.volume, 0x8000);
  EXPECT_EQ(percent_of_menu_volume(*result.volume), 50);
  // The third value of this hit is false, so the button stays visible to other readers and a drag
  // can go on.
  EXPECT_NE(rig.input.pointer_buttons().read(rig.keys).buttons & 1u, 0u);
}

TEST(PanelInput, WithoutTheArtTheMenuStillOpensAndClosesByTheKeys) {
  MenuRig rig;
  rig.press_escape();
  rig.frame(false);
  EXPECT_EQ(rig.engine->menu_level(), 1);
  // With no pages there is nothing to ask for a hit, so the press changes nothing and only the
  // pause key closes the menu.
  rig.keys.feed(controls::record::MouseButton{0, true});
  rig.frame(false);
  EXPECT_EQ(rig.engine->menu_level(), 1);
  rig.press_escape();
  rig.frame(false);
  EXPECT_EQ(rig.engine->menu_level(), 0);
  EXPECT_TRUE(rig.boards.drawn.empty());
  EXPECT_TRUE(rig.boards.asked.empty());
  EXPECT_EQ(rig.claims, PanelClaims{});
}

TEST(PanelInput, VolumesConvertBetweenPercentAndSixteenSixteen) {
  EXPECT_EQ(percent_of_menu_volume(0x8000), 50);
  EXPECT_EQ(percent_of_menu_volume(0x10000), 100);
  EXPECT_EQ(percent_of_menu_volume(0x518), 2);  // 1.99 percent, rounded up
  EXPECT_EQ(menu_volume_of_percent(100), 0x10000);
  // 33 percent is 21,626.88 before truncation. Rounding up on the way back gives 33 again, since
  // 21,626 is 32.999 percent; truncating both ways would lose one.
  EXPECT_EQ(menu_volume_of_percent(33), 21626);  // truncated
}

}  // namespace
}  // namespace pvr::game
