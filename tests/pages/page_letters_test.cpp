/// @file page_letters_test.cpp Names in three scripts where the online pages
/// show them, in each of their fonts: Play online's room headings and game
/// names in the heading font, the rooms' topics in the text font, Host a
/// game's room tag and its note. Every letter of every text is drawn from a
/// font that has it: a letter the text's own font lacks comes from another
/// of the program's fonts, never as the missing-glyph shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "pages/support/page_kit.h"
#include "pages/support/page_models.h"
#include "rml/element_document.h"
#include "rml/element_state.h"

namespace pvr::test {
namespace {

// Latin with its accents and a sign, Greek, Cyrillic: the heading font has
// only the first's letters.
const std::vector<std::string> kNames = {"#Zürich-Ω", "#Αθήνα", "#Москва"};

struct DrawnText {
  std::string text;
  std::size_t missing = 0;  ///< glyphs drawn as the missing-glyph shape
};

void drawn_texts(Rml::Element& element, std::vector<DrawnText>& out) {
  if (!element.state().laid_out) return;
  if (element.GetTagName() == "#text") {
    DrawnText drawn{static_cast<Rml::ElementText&>(element).GetText(), 0};
    for (const auto& glyph : element.state().shaped.glyphs) drawn.missing += glyph.glyph == 0 ? 1 : 0;
    out.push_back(std::move(drawn));
    return;
  }
  for (int i = 0; i < element.GetNumChildren(); ++i) drawn_texts(*element.GetChild(i), out);
}

rmlui::ModelRow join_row(bool head, const std::string& name, bool last) {
  return {{"head", head},
          {"title", head ? name : std::string()},
          {"topic", head ? "The room of " + name : std::string()},
          {"players", std::string(head ? "3 players" : "")},
          {"local", false},
          {"empty_note", std::string()},
          {"name", head ? std::string() : name},
          {"host", head ? std::string() : "Hosted by " + name},
          {"country", std::string(head ? "" : "GR")},
          {"password", false},
          {"first", false},
          {"last", last}};
}

struct Shown {
  app::MenuPage page;
  std::vector<std::tuple<const char*, const char*, rmlui::ModelValue>> fields;
};

TEST(PageLetters, NamesInGreekAndCyrillicAreDrawnFromFontsThatHaveTheirLetters) {
  std::vector<rmlui::ModelRow> rows;
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    rows.push_back(join_row(true, kNames[i], false));
    rows.push_back(join_row(false, kNames[i], i + 1 == kNames.size()));
  }
  rows.front()["first"] = true;
  std::vector<Shown> shown = {{app::MenuPage::join_game, {{"join", "rows", rows}}}};
  for (const auto& name : kNames) {
    shown.push_back({app::MenuPage::host_game, {{"host", "room", name}, {"host", "local", false}}});
  }
  for (const Shown& case_shown : shown) {
    PageKit kit;
    ASSERT_EQ(kit.error(), "") << "the fonts are missing (run scripts/setup.sh)";
    for (const auto& [model, field, value] : case_shown.fields) ASSERT_TRUE(kit.ui().set_model_value(model, field, value));
    const auto& document = page_documents()[static_cast<std::size_t>(case_shown.page)];
    ASSERT_TRUE(kit.load(document).has_value());
    kit.headless().frame();
    Rml::Element* page = kit.headless().element("tab-game");
    ASSERT_NE(page, nullptr);
    std::vector<DrawnText> texts;
    drawn_texts(*page->GetOwnerDocument(), texts);
    for (const auto& name : kNames) {
      if (case_shown.page == app::MenuPage::host_game &&
          std::get<std::string>(std::get<2>(case_shown.fields.front())) != name) {
        continue;
      }
      const auto shows = std::count_if(texts.begin(), texts.end(),
                                       [&](const DrawnText& t) { return t.text.find(name) != std::string::npos; });
      EXPECT_GE(shows, 2) << document.file << " shows " << name << " in a heading and a line";
    }
    for (const auto& text : texts) {
      EXPECT_EQ(text.missing, 0u) << document.file << ": \"" << text.text << "\" draws " << text.missing
                                  << " letters as missing";
    }
  }
}

}  // namespace
}  // namespace pvr::test
