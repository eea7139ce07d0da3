/// @file page_hints_test.cpp The keys every menu page's hints offer, each
/// pressed as a real SDL key on the page as it shows on the stand-in folder:
/// each must change what the page shows (its page, its focus, its texts,
/// values or classes) and name no action the menu lacks. And the General
/// settings' name field, reached by Down and left by Escape as the other
/// fields are.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/running/app_fixture.h"
#include "rml/context.h"
#include "rml/core.h"
#include "rml/element_document.h"
#include "rml/element_form.h"

namespace pvr::app {
namespace {

/// A page as the walk finds it: the actions that lead there from the game
/// page, and the element focused then (none: the page's own focus).
struct HintPage {
  const char* name;
  std::vector<const char*> actions;
  const char* focus = nullptr;
  /// The page hosts a game on loopback first.
  bool online = false;
};

void PrintTo(const HintPage& page, std::ostream* out) { *out << page.name; }

/// The scancode of a key as a hint names it.
SDL_Scancode scancode_of(const std::string& name) {
  static const std::map<std::string, SDL_Scancode> keys = {
      {"PgUp", SDL_SCANCODE_PAGEUP}, {"PgDn", SDL_SCANCODE_PAGEDOWN}, {"Q", SDL_SCANCODE_Q},
      {"E", SDL_SCANCODE_E},         {"Enter", SDL_SCANCODE_RETURN},  {"Esc", SDL_SCANCODE_ESCAPE},
      {"F5", SDL_SCANCODE_F5},       {"F6", SDL_SCANCODE_F6},         {"F7", SDL_SCANCODE_F7},
      {"Left", SDL_SCANCODE_LEFT},   {"Right", SDL_SCANCODE_RIGHT},
  };
  const auto found = keys.find(name);
  return found == keys.end() ? SDL_SCANCODE_UNKNOWN : found->second;
}

/// The menu's page document: the one with the tabs.
Rml::ElementDocument* menu_document() {
  Rml::Context* context = Rml::GetContext("main");
  for (int i = 0; context != nullptr && i < context->GetNumDocuments(); ++i) {
    Rml::ElementDocument* document = context->GetDocument(i);
    if (document->IsShown() && document->GetElementById("tab-game") != nullptr) return document;
  }
  return nullptr;
}

/// What an element and those inside it show: texts, field values and
/// classes, leaving out what isn't displayed.
void shown_of(Rml::Element& element, std::string& out) {
  if (element.GetComputedValues().display() == Rml::Style::Display::None) return;
  if (const auto* text = dynamic_cast<const Rml::ElementText*>(&element)) out += text->GetText() + "|";
  if (auto* control = dynamic_cast<Rml::ElementFormControl*>(&element)) out += "=" + control->GetValue() + "|";
  out += element.GetClassNames() + ";";
  for (int i = 0; i < element.GetNumChildren(); ++i) shown_of(*element.GetChild(i), out);
}

/// A hint button the page shows: its key, and its middle, which the
/// pointer clicks.
struct HintButton {
  std::string key;
  float x = 0;
  float y = 0;
};

std::vector<HintButton> hint_buttons(Rml::ElementDocument& document) {
  Rml::ElementList buttons;
  document.QuerySelectorAll(buttons, ".hints button.hint");
  std::vector<HintButton> shown;
  for (Rml::Element* button : buttons) {
    if (!button->IsVisible(true)) continue;
    Rml::Element* key = button->QuerySelector(".key-hint .key");
    const Rml::Vector2f at = button->GetAbsoluteOffset(Rml::BoxArea::Border);
    const Rml::Vector2f size = button->GetBox().GetSize(Rml::BoxArea::Border);
    shown.push_back({key != nullptr ? key->GetInnerText() : std::string(), at.x + size.x / 2, at.y + size.y / 2});
  }
  return shown;
}

/// Each key a shown key hint names, in the page's order.
std::vector<std::vector<std::string>> hinted_keys(Rml::ElementDocument& document) {
  Rml::ElementList hints;
  document.QuerySelectorAll(hints, ".hints .key-hint");
  std::vector<std::vector<std::string>> keys;
  for (Rml::Element* hint : hints) {
    if (!hint->IsVisible(true)) continue;
    Rml::ElementList names;
    hint->QuerySelectorAll(names, ".key");
    std::vector<std::string> group;
    for (Rml::Element* name : names) group.push_back(name->GetInnerText());
    if (!group.empty()) keys.push_back(std::move(group));
  }
  return keys;
}

class PageHintsTest : public StandinAppTest, public ::testing::WithParamInterface<HintPage> {
 protected:
  void TearDown() override { app.reset(); }

  /// The application on the page, on loopback only.
  void open_page(const HintPage& page) {
    auto made = start();
    made.game_folder = game.path();
    made.settings.width = 1280;
    made.settings.height = 720;
    made.network.wormnet_host = "127.0.0.1";
    made.network.wormnat_host = "127.0.0.1";
    made.network.lan_endpoint = {0x7FFFFFFF, 0};
    made.network.lan_broadcast = {0x7FFFFFFF, 0};
    made.network.game_endpoint = {0x7F000001, 0};
    app = make(std::move(made));
    ASSERT_TRUE(app);
    turn();
    for (const char* action : page.actions) {
      running().route_page_action(action);
      turn();
    }
    if (page.focus != nullptr) {
      ASSERT_TRUE(running().ui().focus("menu", page.focus)) << page.focus;
      turn();
    }
  }
  RunningApp& running() { return running_of(app); }
  MenuPage menu_page() { return std::get<MenuScreen>(running().screen()).page(); }
  void turn() {
    running().update(now_ms);
    running().handle_events();
    running().ui().update();
    running().update(now_ms);
  }
  void tap(SDL_Scancode scancode) {
    const SDL_WindowID window = SDL_GetWindowID(running().window().get());
    push_key(window, scancode, true);
    push_key(window, scancode, false);
    turn();
  }
  /// The menu's page and the focused element's id.
  std::string place() { return std::to_string(static_cast<int>(menu_page())) + "#" + running().ui().focused_id("menu"); }
  /// What the menu shows now.
  std::string snapshot() {
    std::string shown = place() + "#";
    if (Rml::ElementDocument* document = menu_document()) shown_of(*document, shown);
    return shown;
  }

  std::optional<App> app;
};

TEST_P(PageHintsTest, EveryKeyAHintOffersDoesSomething) {
  const HintPage& page = GetParam();
  ASSERT_NO_FATAL_FAILURE(open_page(page));
  Rml::ElementDocument* document = menu_document();
  ASSERT_NE(document, nullptr);
  const auto hints = hinted_keys(*document);
  ASSERT_FALSE(hints.empty()) << page.name << " offers no keys";
  const auto buttons = hint_buttons(*document);
  app.reset();
  // Each hint on the page as it opened; its keys one after another.
  for (const auto& keys : hints) {
    ASSERT_NO_FATAL_FAILURE(open_page(page));
    for (const std::string& key : keys) {
      SCOPED_TRACE(std::string(page.name) + ", " + key);
      const SDL_Scancode scancode = scancode_of(key);
      ASSERT_NE(scancode, SDL_SCANCODE_UNKNOWN) << "a hint names the key " << key;
      LogCapture log;
      const std::string before = snapshot();
      tap(scancode);
      EXPECT_NE(snapshot(), before) << "the key changes nothing";
      EXPECT_EQ(log.text().find("the menu has no action named"), std::string::npos) << log.text();
    }
    app.reset();
  }
  // A hint button's click does what its key does, on the control the
  // pointer passed over it from.
  for (const HintButton& button : buttons) {
    SCOPED_TRACE(std::string(page.name) + ", a click on the hint button of " + button.key);
    ASSERT_NO_FATAL_FAILURE(open_page(page));
    tap(scancode_of(button.key));
    const std::string by_key = place();
    app.reset();
    ASSERT_NO_FATAL_FAILURE(open_page(page));
    LogCapture log;
    const std::string before = snapshot();
    push_click(SDL_GetWindowID(running().window().get()), button.x, button.y);
    turn();
    EXPECT_NE(snapshot(), before) << "the click changes nothing";
    EXPECT_EQ(place(), by_key) << "the click leaves the focus elsewhere than the key";
    EXPECT_EQ(log.text().find("the menu has no action named"), std::string::npos) << log.text();
    app.reset();
  }
}

// Every menu page, on what it shows first, and the team editor on a worm's
// name, where F5 draws that worm a name.
INSTANTIATE_TEST_SUITE_P(
    Pages, PageHintsTest,
    ::testing::Values(HintPage{"game", {}}, HintPage{"replays", {"tab:replays"}},
                      HintPage{"settings_general", {"tab:settings"}},
                      HintPage{"settings_display", {"tab:settings", "section:display"}, "vsync"},
                      HintPage{"settings_match", {"tab:settings", "section:match"}},
                      HintPage{"settings_sound", {"tab:settings", "section:sound"}, "ui-audio"},
                      HintPage{"settings_controls", {"tab:settings", "section:controls"}},
                      HintPage{"match_setup", {"game:play"}}, HintPage{"scheme_rules", {"game:play", "match:rules"}},
                      HintPage{"scheme_weapons", {"game:play", "match:weapons"}},
                      HintPage{"map_editor", {"game:play", "match:map-editor"}},
                      HintPage{"map_library", {"game:play", "match:map-library"}},
                      HintPage{"add_team", {"game:play", "match:add-team"}}, HintPage{"teams", {"game:teams"}},
                      HintPage{"team_editor", {"game:teams", "editor:open"}, "name-3"},
                      HintPage{"join_game", {"game:join"}}, HintPage{"host_game", {"game:join", "join:host"}},
                      HintPage{"lobby", {"game:join", "join:host", "host:open"}}),
    [](const ::testing::TestParamInfo<HintPage>& info) { return std::string(info.param.name); });

class GeneralSettingsTest : public PageHintsTest {};

// Down from the game's folder reaches YOUR NAME, whose field then types;
// Escape there ends the typing, the focus back on the folder's row, and the
// next Escape leaves Settings.
TEST_F(GeneralSettingsTest, DownReachesTheNameAndEscapeEndsItsTyping) {
  ASSERT_NO_FATAL_FAILURE(open_page({"settings_general", {"tab:settings"}}));
  ASSERT_EQ(running().ui().focused_id("menu"), "game-folder");
  tap(SDL_SCANCODE_DOWN);
  EXPECT_EQ(running().ui().focused_id("menu"), "player-name");
  EXPECT_TRUE(running().ui().text_focused());
  tap(SDL_SCANCODE_ESCAPE);
  EXPECT_EQ(menu_page(), MenuPage::settings_general);
  EXPECT_EQ(running().ui().focused_id("menu"), "game-folder");
  EXPECT_FALSE(running().ui().text_focused());
  tap(SDL_SCANCODE_ESCAPE);
  EXPECT_NE(menu_page(), MenuPage::settings_general);
}

}  // namespace
}  // namespace pvr::app
