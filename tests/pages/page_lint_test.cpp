/// @file page_lint_test.cpp The page documents as the program relies on
/// them: each loads with every model the application adds without one
/// toolkit warning; holds the element ids, action texts and model bindings
/// the menu, the page models and the page events name; sets its faces from
/// the three interface fonts only; makes every element with an action a
/// navigation stop; and the style sheet styles every class the program sets.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "pages/support/page_kit.h"
#include "rml/core.h"
#include "rml/style/style_sheet.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace pvr::test {

// Holds every page document against a hand-kept table of what the program expects in it. PageLint
// runs its tests once for each entry of page_documents(), loading the page into a fresh kit and
// walking its element tree; the table, needs(), is searched by file name, and the first character
// of each need picks how it is checked. Text bindings are looked up in the file's source instead
// of the tree. The PageStyle tests load no page and read only the sheet and the sources. PrintTo
// makes googletest name a failing document by its file.
void PrintTo(const PageDocument& document, std::ostream* out) { *out << document.file; }

namespace {

// What a document must hold: "#id" an element of that id (a literal id or
// one a list of the stand-in models makes), "text" an action text (literal,
// or a quoted part of a bound action), "=attribute:field" an attribute bound
// to an expression naming the field, "{field}" a text binding of the field.
struct Needs {
  // Must equal PageDocument::file character for character, since the lookup compares the two
  // whole.
  std::string file;
  // May be empty: the document then only has to be listed and to load. A single need may not be
  // empty, because its first character is read to tell its kind.
  std::vector<std::string> needs;
};

// The ids and actions of the three tabs, put into the list of each page that has the tab bar; the
// welcome page, the toast and the small overlays go without.
std::vector<std::string> tabs() { return {"#tab-game", "#tab-replays", "#tab-settings", "tab:game", "tab:replays", "tab:settings"}; }

// Gives both directions of every stepped value: steps("team:", {"worms"}) makes "team:worms:up"
// and "team:worms:down". The prefix brings its own colon.
std::vector<std::string> steps(const std::string& prefix, std::initializer_list<const char*> words) {
  std::vector<std::string> all;
  for (const char* word : words) {
    all.push_back(prefix + word + ":up");
    all.push_back(prefix + word + ":down");
  }
  return all;
}

// Keeps the order of the parts and any duplicates; a need listed twice is merely checked twice.
std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Each key stands for one row of the rules page and is used in both its id and its two actions, so
// a renamed rule has to change here and in the page together.
constexpr const char* rule_keys[] = {
    "worm-energy", "wins", "worm-select", "placing-worms", "artillery-mode", "stockpiling", "donor-cards",
    "fall-damage", "round-time", "turn-time", "retreat-time", "rope-retreat-time", "hot-seat-delay",
    "show-round-time", "weapon-crates", "health-crates", "utility-crates", "health-crate-energy",
    "set-no-crate-chance", "no-crate-chance", "objects", "object-count", "dud-mines", "mine-fuse", "sudden-death",
    "water-rise", "automatic-replays"};

// For "wins" this asks for "#rule-wins", "rule:wins:up" and "rule:wins:down". The 27 keys give 81
// needs, and the tabs add 6.
std::vector<std::string> rules_needs() {
  std::vector<std::string> all = tabs();
  for (const char* key : rule_keys) {
    all.push_back(std::string("#rule-") + key);
    all.push_back(std::string("rule:") + key + ":up");
    all.push_back(std::string("rule:") + key + ":down");
  }
  return all;
}

// The fixed controls are listed by hand and the rows of the two weapon lists by number, as those
// ids come from lists and not from the document's own text.
std::vector<std::string> weapons_needs() {
  std::vector<std::string> all = join({tabs(), {"#team-weapons", "#super-weapons", "#weapon-show", "weapons:team",
                                                "weapons:super", "weapons:next-value", "weapons:previous-value",
                                                "=data-attr-action:w.action", "=data-attr-step-left:w.less_action",
                                                "{show}", "{scheme_name}"}});
  // Asks for #weapon-0 to #weapon-38, and the next loop for #super-0 to #super-18. A missing row
  // fails, but a row beyond the last number goes unnoticed.
  for (int i = 0; i < 39; ++i) all.push_back("#weapon-" + std::to_string(i));
  for (int i = 0; i < 19; ++i) all.push_back("#super-" + std::to_string(i));
  return all;
}

// Joins the tabs, the up and down steps of four choices, the fixed controls and the numbered name
// fields.
std::vector<std::string> editor_needs() {
  std::vector<std::string> all = join({tabs(), steps("editor:", {"weapon", "grave", "voice", "fanfare"}),
                                       {"#team-delete-cancel", "#delete-team", "editor:save", "editor:delete",
                                        "editor:delete-cancel", "editor:delete-team", "editor:random-names",
                                        "editor:random-name", "{problem}", "{back}", "=data-if:asking"}});
  // Nine name actions are needed, 0 to 8, but ids only for 1 to 8: number 0 is asked for by its
  // action alone.
  for (int i = 0; i <= 8; ++i) {
    all.push_back("editor:name-" + std::to_string(i));
    if (i > 0) all.push_back("#name-" + std::to_string(i));
  }
  return all;
}

// What the settings pages share, the tabs and a list of rows each with an action and a title,
// followed by what the one page adds.
std::vector<std::string> settings_needs(std::vector<std::string> more) {
  return join({tabs(), {"=data-attr-action:row.action", "{row.title}"}, more});
}

// The table is built at the first call and kept, so every call returns the same vector. The lookup
// depends on that: it takes begin() and end() from separate calls and compares the iterators.
const std::vector<Needs>& needs() {
  static const std::vector<Needs> all{
      {"pages/game.rml",
       join({tabs(), {"#stage", "#kind-local", "#kind-wormnet", "#kind-steam", "#edit-teams", "#play-face",
                      "game:play", "game:join", "game:teams", "quit"}})},
      {"pages/replays.rml",
       join({tabs(), {"#replay-0", "#replay-4", "#card-play", "=data-attr-action:row.action",
                      "=data-attr-focus-shows:row.action", "=data-attr-action:card_action",
                      "=data-style-nav-right:row_right", "=data-style-nav-left:card_back", "{count_note}",
                      "{card_title}", "{place_note}"}})},
      {"pages/settings-general.rml",
       settings_needs({"settings:game-folder", "settings:name", "settings:reset", "=data-value:player_name",
                       "=data-if:reset_step", "{game_folder}"})},
      {"pages/settings-display.rml",
       settings_needs({"settings:window:fullscreen", "settings:window:windowed", "settings:vsync:on",
                       "settings:vsync:off", "settings:modern-loading:on", "settings:modern-loading:off",
                       "=data-attr-action:ui_scale_next", "=data-attr-step-left:ui_scale_less",
                       "=data-attr-step-right:ui_scale_more", "=data-attr-action:screen_next",
                       "=data-attr-step-left:screen_less", "=data-attr-step-right:screen_more",
                       "=data-attr-action:renderer_next", "=data-attr-step-left:renderer_less",
                       "=data-attr-step-right:renderer_more", "{ui_scale}", "{renderer}", "{screen}"})},
      {"pages/settings-match.rml",
       settings_needs({"=data-attr-action:detail_next", "=data-attr-step-left:detail_less",
                       "=data-attr-step-right:detail_more", "settings:match:see-through-tags:on",
                       "settings:match:see-through-tags:off", "settings:match:replay-info:on",
                       "settings:match:replay-info:off", "settings:match:drop-shadow:on",
                       "settings:match:drop-shadow:off"})},
      {"pages/settings-sound.rml",
       settings_needs({"settings:sound:ui_audio", "settings:sound:ui_music", "settings:sound:game_volume",
                       "settings:sound:game_music", "settings:sound-in-background:on",
                       "settings:sound-in-background:off", "=data-value:ui_audio", "=data-value:game_music",
                       "=data-attr-max:full_volume", "=data-attr-step:volume_step"})},
      {"pages/settings-controls.rml",
       settings_needs({"settings:controls:reset", "=data-attr-action:row.keys_action",
                       "=data-attr-action:row.pad_action", "=data-attr-id:row.keys_id", "=data-attr-id:row.pad_id",
                       "{asked_name}", "{row.keys}", "{row.pad}"})},
      {"pages/welcome.rml",
       {"#use-folder", "#choose-folder", "welcome:use-folder", "settings:game-folder", "{card_title}", "{folder}",
        "{choose_label}", "{missed}"}},
      {"pages/match-setup.rml",
       join({tabs(), steps("scheme:", {"pick", "turn-time", "round-time", "wins", "worm-select", "worm-energy",
                                       "placing-worms"}),
             steps("team:", {"colour", "worms", "handicap"}),
             {"#team-0", "#team-2", "#team-colour", "#add-team", "#start-match", "#end-match", "#scheme",
              "#all-rules", "#weapons", "#new-map", "#map-editor", "#map-library", "#save-scheme",
              "#delete-scheme", "#scheme-name", "#delete-cancel", "team:remove", "match:add-team", "match:rules",
              "match:weapons", "match:map-editor", "match:map-library", "map:new", "match:end", "scheme:save-as",
              "scheme:delete", "scheme:delete-file", "scheme:cancel", "scheme:save", "scheme:name",
              "=data-attr-action:start_action", "=data-attr-action:team.action", "=data-style-nav-down:team.down",
              "=data-style-nav-down:add_down", "=data-style-nav-up:open_row", "=data-value:save_name",
              "{start_text}", "{team_note}", "{scheme_name}", "{map_kind}", "{open_colour}", "{banner_title}"}})},
      {"pages/add-team.rml",
       join({tabs(), {"#saved-0", "#saved-3", "#new-team", "editor:open", "=data-attr-action:row.action",
                      "=data-attr-id:row.id", "{count_note}", "{problem}"}})},
      {"pages/team-editor.rml", editor_needs()},
      {"pages/teams.rml", join({tabs(), {"#saved-0", "#new-team", "editor:open", "=data-attr-id:row.id", "{count_note}"}})},
      {"pages/scheme-rules.rml", rules_needs()},
      {"pages/map-editor.rml",
       join({tabs(), steps("mapedit:", {"shape", "theme", "bridges", "objects", "border"}),
             {"#load-map", "#save-map", "#import-map", "#map-fit-stretch", "#map-name", "#map-delete-cancel",
              "#files-cancel", "#saved-map-0", "#saved-map-1", "mapedit:roll", "mapedit:reseed", "mapedit:use",
              "mapfiles:load", "mapfiles:save-as", "mapfiles:import", "mapfiles:save", "mapfiles:name",
              "mapfiles:cancel", "mapfiles:delete", "mapfiles:delete-file", "mapfiles:stretch", "mapfiles:place",
              "=data-attr-action:row.action", "=data-style-nav-up:files_last", "=data-value:files_name",
              "{shape}", "{files_note}", "{files_question}"}})},
      {"pages/map-library.rml",
       join({tabs(), {"#library-0", "#library-5", "=data-attr-action:row.action", "=data-attr-focus-shows:row.key",
                      "{count_note}", "{back_hint}"}})},
      {"pages/scheme-weapons.rml", weapons_needs()},
      {"pages/join-game.rml",
       join({tabs(), {"#join-row-0", "#join-row-5", "join:read", "join:host:", "join:game:",
                      "=data-attr-action:join_action", "=data-attr-focus-shows:i", "=data-style-nav-up:join_up",
                      "{status}", "{help}", "{read_hint}"}})},
      {"pages/host-game.rml",
       join({tabs(), {"host:name", "host:password", "host:wormnat2:on", "host:wormnat2:off", "host:open",
                      "=data-value:name", "=data-value:password", "{room}", "{port}"}})},
      {"pages/lobby.rml",
       join({tabs(), {"#lobby-say", "#lobby-password", "#lobby-leave-stay", "#lobby-remove-cancel",
                      "#lobby-new-map", "#match-map", "#match-scheme", "#lobby-ready", "#lobby-start", "#lobby-back",
                      "#lobby-team-colour", "#lobby-team-worms", "#lobby-team-handicap", "#lobby-team-remove",
                      "#player-0", "#team-0", "#team-2", "lobby:chat", "lobby:cancel", "lobby:stay", "lobby:leave",
                      "lobby:keep-player", "lobby:remove-player", "map:new", "lobby:ready", "lobby:start",
                      "lobby:back-to-lobby", "lobby:say", "lobby:send", "lobby:password", "lobby:join",
                      "lobby:team:colour:up", "lobby:team:colour:down", "lobby:team:worms:up",
                      "lobby:team:worms:down", "lobby:team:handicap:up", "lobby:team:handicap:down",
                      "lobby:team:remove", "match:map-library", "match:map-editor",
                      "=data-attr-action:map_action", "=data-attr-action:row.action", "=data-attr-action:p.action",
                      "=data-attr-focus-shows:row.shows", "=data-attr-sound:row.sound", "=data-value:typed",
                      "=data-value:password", "{remove_title}", "{leave_title}", "{status}", "{start_text}",
                      "#player-1", "#team-5", "=data-style-nav-right:row.right", "=data-style-nav-down:row.down",
                      "=data-style-nav-left:p.left", "=data-style-nav-down:p.down", "=data-style-nav-up:ready_up",
                      "=data-style-nav-left:match_left", "=data-style-nav-up:open_row", "=data-style-nav-up:start_up",
                      "=data-if:p.pips", "{p.wins}", "{banner_title}", "{match_note}", "{password_time}"}})},
      {"pages/toast.rml", {"{heading}", "{name}", "{reason}"}},
      {"pages/match-mark.rml", {"{version}", "{wa_version}", "=data-if:wa_known"}},
      {"pages/please-wait.rml", {}},
      {"pages/loading-spinner.rml", {}},
  };
  return all;
}

// The attributes that count as sending an action. The need check reads each one plain and with
// "data-attr-" before it, and the navigation check takes an element with any of them as one that
// acts, so a new kind of action belongs here to be seen by both.
constexpr const char* action_attributes[] = {"action", "alternate-action", "middle-action", "step-left", "step-right",
                                              "send-action"};

// Visits an element before its children, in document order. A visitor that returns early skips
// only the rest of its work on that one element; the walk still goes on into the children.
void walk(Rml::Element& element, const std::function<void(Rml::Element&)>& visit) {
  visit(element);
  for (int i = 0; i < element.GetNumChildren(); ++i) walk(*element.GetChild(i), visit);
}

// An attribute that is absent, empty or not a string gives the same empty text. Where presence
// itself matters, the tests ask HasAttribute instead.
std::string text_attribute(Rml::Element& element, const std::string& name) {
  const Rml::Variant* value = element.GetAttribute(name);
  if (value == nullptr) return {};
  const std::string* text = value->GetString();
  return text != nullptr ? *text : std::string();
}

// Finds the field as a whole name, not as part of a longer one. "row.key" is not found in
// "row.keys_action", since an "s" follows it, and "action" is not found in "row.action", since a
// dot counts as part of a name. The search goes on after a rejected hit: in "player_name + name"
// the field "name" fails at 7 and is found at 14.
bool names_field(const std::string& expression, const std::string& field) {
  for (auto at = expression.find(field); at != std::string::npos; at = expression.find(field, at + 1)) {
    // The cast is needed because std::isalnum is undefined for a negative char, which a byte
    // outside ASCII can be.
    const auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.'; };
    // The test for position 0 comes first so that the character before the string is never read;
    // the next line guards the far end likewise.
    const bool starts = at == 0 || !word(expression[at - 1]);
    const bool ends = at + field.size() == expression.size() || !word(expression[at + field.size()]);
    if (starts && ends) return true;
  }
  return false;
}

// Makes a computed family comparable with the plain face names: quotes go wherever they stand,
// then spaces at both ends, while the space inside "Lilita One" stays. A list such as "Nunito,
// serif" is left whole and so matches no single face.
std::string trimmed_family(std::string family) {
  std::erase_if(family, [](char c) { return c == '"' || c == '\''; });
  while (!family.empty() && family.front() == ' ') family.erase(family.begin());
  while (!family.empty() && family.back() == ' ') family.pop_back();
  return family;
}


// Googletest makes a new fixture for each test and document, so every page is loaded into a kit of
// its own.
class PageLint : public ::testing::TestWithParam<PageDocument> {
 protected:
  /// The page of the test's document, loaded; null (the test failed) when it doesn't load.
  Rml::ElementDocument* loaded_page() {
    // An EXPECT, because the ASSERT macros return without a value and can't be used in a function
    // that returns a pointer. The callers end their test themselves when they get null.
    EXPECT_EQ(kit.error(), "");
    if (!kit.error().empty() || !kit.load(GetParam()).has_value()) {
      ADD_FAILURE() << GetParam().file << " doesn't load";
      return nullptr;
    }
    Rml::Context& context = kit.headless().context();
    if (context.GetNumDocuments() == 0) return nullptr;
    // The page is taken to be the last document in the context. The pointer is used only while the
    // fixture's kit, whose context it comes from, is alive.
    return context.GetDocument(context.GetNumDocuments() - 1);
  }
  PageKit kit;
};

TEST_P(PageLint, LoadsWithoutAWarning) {
  ASSERT_EQ(kit.error(), "");
  // Begins after the kit's own check and before the load, so the capture covers both the loading
  // and the first frame.
  LogCapture log;
  ASSERT_TRUE(kit.load(GetParam()).has_value());
  // Without this frame only the load would be tested, and a warning raised while the page is
  // updated or drawn would be missed.
  kit.headless().frame();
  EXPECT_EQ(log.text(), "");
}

TEST_P(PageLint, HoldsWhatTheProgramReliesOn) {
  const PageDocument& document = GetParam();
  // Matches the table to the document by file name. A document with no entry fails at the next
  // line, so a new page can't join page_documents() without an entry here, even if its list is
  // empty.
  const auto wanted = std::find_if(needs().begin(), needs().end(), [&](const Needs& n) { return n.file == document.file; });
  ASSERT_NE(wanted, needs().end()) << "no needs listed for " << document.file;
  Rml::ElementDocument* page = loaded_page();
  ASSERT_NE(page, nullptr);

  // The tree is walked once to gather ids, actions and bindings; the needs are then looked up in
  // these, so one missing need doesn't hide the next.
  std::set<std::string> ids;
  std::vector<std::string> actions;      // literal action texts
  std::vector<std::string> expressions;  // bound action expressions
  std::vector<std::pair<std::string, std::string>> bindings;  // attribute, expression
  walk(*page, [&](Rml::Element& e) {
    if (!e.GetId().empty()) ids.insert(e.GetId());
    for (const char* name : action_attributes) {
      if (const auto text = text_attribute(e, name); !text.empty()) actions.push_back(text);
      // A bound action is kept as its expression, apart from the literal texts, because the two
      // are matched differently below: literals whole, expressions by a quoted part.
      if (const auto bound = text_attribute(e, std::string("data-attr-") + name); !bound.empty()) {
        expressions.push_back(bound);
      }
    }
    // Gathers every data- attribute, so a bound action lands here as well as among the
    // expressions: here to be searched for a field's name, there for an action text.
    for (const auto& [name, value] : e.GetAttributes()) {
      if (name.starts_with("data-") && value.GetString() != nullptr) bindings.emplace_back(name, *value.GetString());
    }
  });
  // The double braces are looked for in the file as written, because the loaded page shows the
  // bound values in their place.
  const std::string source = pvr::test::read_text(base_folder() / document.file);

  for (const std::string& need : wanted->needs) {
    if (need.front() == '#') {
      EXPECT_TRUE(ids.contains(need.substr(1))) << document.file << " has no element " << need;
    } else if (need.front() == '=') {
      // Cuts at the first colon: "=data-if:p.pips" has it at 8, which gives the attribute
      // "data-if" and the field "p.pips".
      const auto colon = need.find(':');
      const std::string attribute = need.substr(1, colon - 1);
      const std::string field = need.substr(colon + 1);
      // Attribute and field must meet in one binding; the field bound to some other attribute
      // doesn't satisfy the need.
      const bool bound = std::any_of(bindings.begin(), bindings.end(), [&](const auto& b) {
        return b.first == attribute && names_field(b.second, field);
      });
      EXPECT_TRUE(bound) << document.file << " binds no " << attribute << " to " << field;
    } else if (need.front() == '{') {
      // Drops the outer braces, so "{p.wins}" becomes "p.wins" and is sought as "{{p.wins". The
      // closing braces are left out, which lets an expression go on after the field, but nothing
      // may stand between the opening braces and the field.
      const std::string field = need.substr(1, need.size() - 2);
      EXPECT_NE(source.find("{{" + field), std::string::npos) << document.file << " shows no " << field;
    } else {
      // A literal action has to be the very text of the need, so a need that is only a prefix
      // can't be met this way.
      const bool literal = std::find(actions.begin(), actions.end(), need) != actions.end();
      // Only the opening quote is part of the search, so the need may be the start of a quoted
      // text. That is how "join:host:" can be met by an expression that adds a row's number to it.
      const bool quoted = std::any_of(expressions.begin(), expressions.end(),
                                      [&](const std::string& e) { return e.find("'" + need) != std::string::npos; });
      EXPECT_TRUE(literal || quoted) << document.file << " sends no action " << need;
    }
  }
}

TEST_P(PageLint, UsesOnlyTheInterfaceFacesAndMakesEveryActionANavigationStop) {
  const PageDocument& document = GetParam();
  Rml::ElementDocument* page = loaded_page();
  ASSERT_NE(page, nullptr);
  const std::set<std::string> faces{"Nunito", "Lilita One", "JetBrains Mono"};
  walk(*page, [&](Rml::Element& e) {
    // The computed value is checked on every element, so a face that is inherited or comes from
    // the style sheet counts like one set on the element itself.
    const std::string family = trimmed_family(e.GetComputedValues().font_family);
    EXPECT_TRUE(faces.contains(family)) << document.file << ": <" << e.GetTagName() << " id='" << e.GetId()
                                        << "'> is set in '" << family << "'";
    bool acts = false;
    for (const char* name : action_attributes) acts = acts || e.HasAttribute(name);
    // The face check above holds for all elements, the rest only for those that send an action.
    if (!acts) return;
    bool stop = false;
    // Climbs from the element towards the root until something can take the focus. An arrow inside
    // a row passes through its row, which is the stop, without being one itself.
    for (Rml::Element* at = &e; at != nullptr && !stop; at = at->GetParentNode()) {
      stop = at->GetComputedValues().tab_index() == Rml::Style::TabIndex::Auto;
    }
    // A hint button acts on the focused control, which it never takes the
    // focus from.
    if (e.HasAttribute("extra") || e.HasAttribute("alternate") || e.HasAttribute("menu")) {
      // The climb has taken in the ancestors too, so a hint button placed inside a focusable box
      // fails as well.
      EXPECT_FALSE(stop) << document.file << ": the hint button '" << text_attribute(e, "action")
                         << "' is a navigation stop";
      return;
    }
    EXPECT_TRUE(stop) << document.file << ": <" << e.GetTagName() << " id='" << e.GetId() << "' action='"
                      << text_attribute(e, "action") << "'> is no navigation stop";
  });
}

// A row that steps with Left and Right steps the same way by a click on its
// arrows: "<" sends the row's Left step, ">" its Right step, never the row's
// own action.
TEST_P(PageLint, ArrowsOfAStepRowSendTheirSidesStep) {
  const PageDocument& document = GetParam();
  Rml::ElementDocument* page = loaded_page();
  ASSERT_NE(page, nullptr);
  walk(*page, [&](Rml::Element& e) {
    if (!e.IsClassSet("arrow")) return;
    Rml::Element* row = e.GetParentNode();
    // Goes up to the nearest ancestor with a step on either side. One side is enough, as a row at
    // the end of its range may step only one way.
    while (row != nullptr && !row->HasAttribute("step-left") && !row->HasAttribute("step-right")) {
      row = row->GetParentNode();
    }
    // An arrow outside any stepping row has nothing to be compared with and is passed over.
    if (row == nullptr) return;
    // Only the exact text "<" means left; an arrow with any other text is compared with the right
    // step.
    const bool left = e.GetInnerText() == "<";
    // If the row has no step on the arrow's side, the arrow must have no action either, since both
    // then read as empty texts.
    EXPECT_EQ(text_attribute(e, "action"), text_attribute(*row, left ? "step-left" : "step-right"))
        << document.file << ": the arrow '" << e.GetInnerText() << "' of the row '" << text_attribute(*row, "action")
        << "'";
  });
}

// Names each case after its document, so "pages/settings-general.rml" runs as settings_general.
// Googletest wants these names unique, so two documents may not share a file name, even in
// different folders.
INSTANTIATE_TEST_SUITE_P(Pages, PageLint, ::testing::ValuesIn(page_documents()), [](const auto& info) {
  std::string name = std::filesystem::path(info.param.file).stem().string();
  for (char& c : name) {
    // Googletest allows only letters, digits and underscores in a parameter's name, and the file
    // names have hyphens.
    if (c == '-') c = '_';
  }
  return name;
});

TEST(PageStyle, StylesEveryClassTheProgramSets) {
  Rml::Style::StyleSheet sheet;
  sheet.parse(pvr::test::read_text(base_folder() / "pages" / "menu.rcss"), "menu.rcss");
  std::set<std::string> styled;
  for (const auto& rule : sheet.rules()) {
    // Takes the classes from every part of each selector, not just the last, so a class that is
    // set high in the page to restyle something below it counts as styled.
    for (const auto& compound : rule.selector.compounds) styled.insert(compound.classes.begin(), compound.classes.end());
  }
  // These names are kept by hand: a class the program starts to set has to be added here to be
  // checked. A class without a rule would cause no error, just no change on the page.
  for (const char* name : {"staged", "teams-window", "map-window", "team-open", "replays-listed", "pad", "lit",
                           "host-local", "lobby-players"}) {
    EXPECT_TRUE(styled.contains(name)) << "the style sheet has no rule for the class " << name;
  }
}

TEST(PageStyle, EveryPageReadsTheOneStyleSheet) {
  for (const auto& document : page_documents()) {
    const std::string source = pvr::test::read_text(base_folder() / document.file);
    // The line is compared as text, so another order of the attributes or other spacing fails even
    // where it would mean the same.
    EXPECT_NE(source.find(R"(<link type="text/rcss" href="menu.rcss"/>)"), std::string::npos) << document.file;
    // The tag is sought without its closing bracket, so one with attributes is found too.
    EXPECT_EQ(source.find("<style"), std::string::npos) << document.file << " has a style of its own";
  }
}

}  // namespace
}  // namespace pvr::test
