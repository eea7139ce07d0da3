/// @file layout_check_test.cpp Every page document laid out, with the
/// fullest models (crowded_models) and drawn by the CPU render interface, at
/// each interface size the scale rule allows down to its floor: 640 x 480
/// and 853 x 480 (a 1280 x 720 window at "1.5x"), 1280 x 720 and 1920 x
/// 1080. A page fails when a box lies outside its parent's content box
/// where the parent neither scrolls nor clips, when two controls lie over
/// each other, or when a text's colour has less contrast than 4.5 : 1 (3 : 1
/// for a control that is off) against what is drawn behind it, over the
/// darkest and the lightest sky the menu shows and the white of its clouds,
/// when a label or any other of the page's own words is cut with an
/// ellipsis or a button's label wraps, when texts of two boxes touch on a
/// line, or when a control is cut off where nothing scrolls (a box that
/// scrolls shows its bar) or in the question the focus is in. Each page also opens with a control focused, and every control
/// shows its focus, its texts still readable on the focused colours.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "pages/support/page_kit.h"
#include "pages/support/page_models.h"
#include "rml/context.h"
#include "rml/element_document.h"
#include "rml/element_state.h"
#include "rml/layout/layout.h"

namespace pvr::test {
namespace {

struct Rect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 - x0 < 0.5f || y1 - y0 < 0.5f; }
  Rect intersect(const Rect& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  }
};

// Half a pixel either way is the layout's rounding, not an overflow.
constexpr float kSlack = 0.5f;

bool inside(const Rect& inner, const Rect& outer) {
  return inner.x0 >= outer.x0 - kSlack && inner.y0 >= outer.y0 - kSlack && inner.x1 <= outer.x1 + kSlack &&
         inner.y1 <= outer.y1 + kSlack;
}

Rect area(const Rml::Element& element, Rml::BoxArea which) {
  const Rml::Vector2f at = element.GetAbsoluteOffset(which);
  const Rml::Vector2f size = element.GetBox().GetSize(which);
  return {at.x, at.y, at.x + size.x, at.y + size.y};
}

bool is_text(const Rml::Element& element) { return element.GetTagName() == "#text"; }

std::string describe(const Rml::Element& element) {
  if (is_text(element)) {
    std::string text = static_cast<const Rml::ElementText&>(element).GetText();
    if (text.size() > 40) text = text.substr(0, 40) + "...";
    return fmt::format("text \"{}\" in {}", text, describe(*element.GetParentNode()));
  }
  std::string name = element.GetTagName();
  if (!element.GetId().empty()) name += "#" + element.GetId();
  std::string classes = element.GetClassNames();
  std::replace(classes.begin(), classes.end(), ' ', '.');
  if (!classes.empty()) name += "." + classes;
  return name;
}

std::string show(const Rect& r) { return fmt::format("({:.1f}, {:.1f})-({:.1f}, {:.1f})", r.x0, r.y0, r.x1, r.y1); }

/// The lines of a text as laid out: each fragment across its line's height,
/// the glyphs in its middle.
std::vector<Rect> text_lines(Rml::Element& text) {
  std::vector<Rect> lines;
  const auto& node = text.state().node;
  const float line_height = text.GetComputedValues().line_height_pixels();
  const float above = node.font.ascent + (line_height - node.font.ascent - node.font.descent) / 2.0f;
  const Rml::Vector2f at = text.GetAbsoluteOffset(Rml::BoxArea::Border);
  for (const auto& f : node.fragments) {
    if (f.size.x < 0.5f) continue;
    const float top = at.y + f.position.y - above;
    lines.push_back({at.x + f.position.x, top, at.x + f.position.x + f.size.x, top + line_height});
  }
  return lines;
}

bool shown(Rml::Element& element) {
  const auto& s = element.GetComputedValues();
  return element.state().laid_out && s.display() != Rml::Style::Display::None &&
         s.visibility == Rml::Style::Visibility::Visible && element.state().opacity > 0.0f;
}

bool is_control(Rml::Element& element) {
  if (is_text(element)) return false;
  const std::string& tag = element.GetTagName();
  return element.GetComputedValues().tab_index() == Rml::Style::TabIndex::Auto || tag == "input" || tag == "textarea";
}

bool has_text(const Rml::Element& text) {
  const std::string& t = static_cast<const Rml::ElementText&>(text).GetText();
  return std::any_of(t.begin(), t.end(), [](char c) { return c != ' ' && c != '\n' && c != '\t'; });
}

// WCAG's relative luminance and contrast ratio.
double channel(double c) {
  c /= 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
struct Rgb {
  double r, g, b;
};
double luminance(const Rgb& c) { return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b); }
double contrast(const Rgb& a, const Rgb& b) {
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
Rgb over(const Rgb& below, Rml::Colourb colour, float opacity) {
  const double a = colour.alpha / 255.0 * opacity;
  return {colour.red * a + below.r * (1 - a), colour.green * a + below.g * (1 - a), colour.blue * a + below.b * (1 - a)};
}

// The skies behind the pages: the dusk blue of the page pictures, the
// stand-in beach gradient's light blue, black where no sky is drawn, and
// the white of the clouds that drift behind the panels.
constexpr Rgb kSkies[] = {{22, 34, 66}, {125, 169, 230}, {0, 0, 0}, {250, 250, 250}};

struct Size {
  int width;   ///< window pixels
  int height;
  float scale;
  const char* name;  ///< the interface size
};
constexpr Size kSizes[] = {
    {640, 480, 1.0f, "640x480"}, {1280, 720, 1.5f, "853x480"}, {1280, 720, 1.0f, "1280x720"}, {1920, 1080, 1.0f, "1920x1080"}};

/// A state of a page worth laying out on its own: the fields and classes
/// that change from the crowded models.
struct Variant {
  const char* name;
  std::optional<app::MenuPage> page;
  std::vector<std::tuple<const char*, const char*, rmlui::ModelValue>> fields;
  std::vector<const char*> classes;
  const char* focus = nullptr;  ///< the element focused, by id
  std::set<std::string> whole = {};  ///< texts shown whole, never cut: the game's own names
};

std::vector<Variant> variants() {
  using app::MenuPage;
  return {
      {"between-rounds",
       MenuPage::match_setup,
       {{"match", "between", true},
        {"match", "banner_title", std::string("Round 2")},
        {"match", "banner_line", std::string("Wormington Hedgehogs XI won round 1")},
        {"match", "banner_score", std::string("1 : 0")},
        {"match", "banner_score_note", std::string("2 wins needed")},
        {"match", "banner_colour", std::string("team-0")},
        {"match", "start_text", std::string("START ROUND 2")}},
       {}},
      {"map-window", MenuPage::match_setup, {}, {"map-window"}},
      {"team-open", MenuPage::match_setup, {{"match", "team_open", true}, {"match", "open_name", std::string("Wormington Hedgehogs XI")}}, {"team-open"}},
      // The save box as SAVE AS… opens it, the name field focused.
      {"save-scheme", MenuPage::match_setup,
       {{"match", "scheme_window", std::string("save")},
        {"match", "save_name", std::string("My scheme")},
        {"match", "save_note", std::string("It goes in the game's Schemes folder, where Vizid Ezezaridev finds it too.")},
        {"match", "save_button", std::string("SAVE")}},
       {}, "scheme-name"},
      // The stand-in's own values beside the crowded ones: the longest
      // built-in scheme name is one word that can't wrap.
      {"builtin-scheme", MenuPage::match_setup, {{"match", "scheme_name", std::string("Intermediate")}}, {}, "scheme",
       {"Intermediate"}},
      {"options", MenuPage::map_editor,
       {{"mapedit", "files_window", std::string()}, {"mapedit", "shape", std::string("Cavern 4")}}, {}, "map-shape",
       {"Cavern 4", "Construction"}},
      // Opened from Match setup, or back from an import: the map's theme
      // and places beside the title, its name below.
      {"opened", MenuPage::map_editor,
       {{"mapedit", "files_window", std::string()},
        {"mapedit", "map_theme", std::string("Snow")},
        {"mapedit", "map_places", std::string("32 worm places")},
        {"mapedit", "map_name", std::string("Hills")}},
       {}, "import-map"},
      {"import", MenuPage::map_editor,
       {{"mapedit", "files_window", std::string("import")},
        {"mapedit", "files_kinds",
         std::string("BMP, JPG, PCX and TGA pictures are listed. Save a PNG or another kind as one of these to import it.")}},
       {}},
      {"fit", MenuPage::map_editor,
       {{"mapedit", "files_window", std::string("fit")},
        {"mapedit", "files_title", std::string("Fit the picture to the map")},
        {"mapedit", "files_place", std::string("User \\ Import \\ Hills.bmp")},
        {"mapedit", "files_question",
         std::string("The picture is smaller than a map, 1920 x 696. Stretch it to fill the map, or centre it?")},
        {"mapedit", "files_back", std::string("Cancel")}},
       {}, "files-cancel"},
      {"save", MenuPage::map_editor,
       {{"mapedit", "files_window", std::string("save")},
        {"mapedit", "files_name", std::string("Hills")},
        {"mapedit", "files_note", std::string("A map of that name is saved already: save over it?")},
        {"mapedit", "files_refused", true},
        {"mapedit", "files_button", std::string("SAVE OVER IT")}},
       {}, "map-name"},
      {"delete", MenuPage::map_editor,
       {{"mapedit", "files_window", std::string("delete")}, {"mapedit", "files_delete", std::string("Saved map 7")},
        {"mapedit", "files_back", std::string("Back to the list")}},
       {}, "map-delete-cancel"},
      {"typed-folder", MenuPage::settings_general, {{"settings", "type_folder", true}}, {}, "folder-path"},
      // A fresh start: no folder chosen, no name typed.
      {"fresh-start", MenuPage::settings_general,
       {{"settings", "game_folder", std::string()},
        {"settings", "has_game_folder", false},
        {"settings", "player_name", std::string()},
        {"settings", "wormnet_name", std::string()}},
       {}, "reset"},
      {"key-taken", MenuPage::settings_controls,
       {{"settings", "taken_note", std::string("F was Fire's: Fire has no key now.")},
        {"settings", "swap_offer", std::string("GIVE FIRE ENTER")}},
       {}, "controls-swap"},
      {"damaged-teams", MenuPage::teams,
       {{"saved", "problem", std::string("User\\Teams\\WG.WGT can't be read: team 5 of 5 is cut short: the file ends after 7000 bytes")},
        {"saved", "file_fix", std::string("set-aside")}},
       {}, "team-file-fix"},
      {"damaged-teams-asked", MenuPage::add_team,
       {{"saved", "problem", std::string("User\\Teams\\WG.WGT can't be read: it holds text, not teams")},
        {"saved", "file_fix", std::string("set-aside")},
        {"saved", "file_fix_asked", true},
        {"saved", "file_fix_kept", std::string("WG.WGT.damaged.2")}},
       {}, "team-file-no"},
      // Every group of the rules, each with its longest values.
      {"rules-time", MenuPage::scheme_rules, {{"rules", "group", std::string("time")}}, {}},
      {"rules-crates", MenuPage::scheme_rules, {{"rules", "group", std::string("crates")}}, {}},
      {"rules-objects", MenuPage::scheme_rules, {{"rules", "group", std::string("objects")}}, {}, nullptr,
       {"Mines and oil drums"}},
      {"rules-sudden-death", MenuPage::scheme_rules, {{"rules", "group", std::string("sudden-death")}}, {}},
      {"rules-general", MenuPage::scheme_rules, {{"rules", "group", std::string("general")}}, {}},
      // The local network with no game on it: the page's own words, whole.
      {"no-local-games", MenuPage::join_game,
       {{"join", "rows",
         std::vector<rmlui::ModelRow>{{{"head", true},
                                       {"title", std::string("Local network")},
                                       {"topic", std::string()},
                                       {"players", std::string()},
                                       {"local", true},
                                       {"empty_note", std::string("No games on your local network right now.")},
                                       {"first", true},
                                       {"last", true}}}}},
       {}, "join-row-0", {"No games on your local network right now."}},
      {"room-focused", MenuPage::join_game, {}, {}, "join-row-1"},
      {"network-focused", MenuPage::join_game, {}, {}, "join-row-0"},
  };
}

struct Case {
  PageDocument document;
  Size size;
  const Variant* variant = nullptr;
};

std::vector<Case> cases() {
  static const std::vector<Variant> all_variants = variants();
  std::vector<Case> all;
  for (const Size& size : kSizes) {
    for (const auto& document : page_documents()) all.push_back({document, size, nullptr});
    for (const auto& variant : all_variants) {
      for (const auto& document : page_documents()) {
        if (document.page == variant.page) all.push_back({document, size, &variant});
      }
    }
  }
  return all;
}

std::string case_name(const Case& c) {
  std::string name = std::filesystem::path(c.document.file).stem().string();
  if (c.variant != nullptr) name += std::string("_") + c.variant->name;
  name += std::string("_") + c.size.name;
  for (char& ch : name) {
    if (ch == '-' || ch == '.') ch = '_';
  }
  return name;
}

// A text as the page's markup writes it: its runs of white space as one
// space, none at its ends.
std::string collapsed(std::string_view text) {
  std::string out;
  bool space = false;
  for (const char c : text) {
    if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

/// The texts a page document writes itself, between its tags, without a
/// model's value in them: the page's own words, which it shows whole.
std::set<std::string> page_written_texts(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::set<std::string> texts;
  for (std::size_t at = source.find('>'); at != std::string::npos; at = source.find('>', at + 1)) {
    const std::size_t end = source.find('<', at + 1);
    if (end == std::string::npos) break;
    std::string text = collapsed(std::string_view(source).substr(at + 1, end - at - 1));
    for (const auto& [entity, letter] : {std::pair{"&lt;", "<"}, std::pair{"&gt;", ">"}, std::pair{"&quot;", "\""},
                                         std::pair{"&apos;", "'"}, std::pair{"&amp;", "&"}}) {
      for (auto found = text.find(entity); found != std::string::npos; found = text.find(entity, found + 1)) {
        text.replace(found, std::string_view(entity).size(), letter);
      }
    }
    if (!text.empty() && text.find("{{") == std::string::npos) texts.insert(std::move(text));
  }
  return texts;
}

// Texts of two boxes side by side keep this far apart, in pixels at the
// interface's scale (a space of the smallest type): less reads as one run
// of words.
constexpr float kTextGap = 4.0f;

class Checker {
 public:
  /// With `only`, just the contrast of the texts inside that element.
  /// Texts in `whole` are held whole wherever they stand, as labels are.
  explicit Checker(Rml::ElementDocument& document, Rect viewport, const Rml::Element* only = nullptr,
                   std::set<std::string> whole = {}, float scale = 1.0f)
      : viewport_(viewport), only_(only), whole_(std::move(whole)), scale_(scale) {
    walk(document, viewport, kSkiesBelow());
    if (only_ != nullptr) findings = std::move(contrast_findings_);
    else findings.insert(findings.end(), contrast_findings_.begin(), contrast_findings_.end());
  }
  std::vector<std::string> findings;

  /// Texts of different boxes neither lie over each other nor touch on a
  /// line: each stands apart from its neighbours.
  void check_texts() {
    for (std::size_t i = 0; i < texts_.size(); ++i) {
      for (std::size_t j = i + 1; j < texts_.size(); ++j) {
        const ShownText& a = texts_[i];
        const ShownText& b = texts_[j];
        if (a.container == b.container || a.goes_on || b.goes_on) continue;
        const float across = std::min(a.line.y1, b.line.y1) - std::max(a.line.y0, b.line.y0);
        if (across < std::min(a.line.y1 - a.line.y0, b.line.y1 - b.line.y0) / 2.0f) continue;
        const float gap = std::max(a.line.x0, b.line.x0) - std::min(a.line.x1, b.line.x1);
        if (gap < kTextGap * scale_ - kSlack) {
          findings.push_back(fmt::format("{} {} and {} {} stand {:.1f} px apart on a line", describe(*a.node), show(a.line),
                                         describe(*b.node), show(b.line), std::max(gap, 0.0f)));
        }
      }
    }
  }

  void check_controls() {
    for (std::size_t i = 0; i < controls_.size(); ++i) {
      for (std::size_t j = i + 1; j < controls_.size(); ++j) {
        const auto& [a, ra] = controls_[i];
        const auto& [b, rb] = controls_[j];
        if (contains(*a, *b) || contains(*b, *a)) continue;
        if (!ra.intersect(rb).empty()) {
          findings.push_back(fmt::format("{} {} and {} {} lie over each other", describe(*a), show(ra), describe(*b), show(rb)));
        }
      }
    }
  }

 private:
  using Backdrops = std::vector<Rgb>;
  static Backdrops kSkiesBelow() { return {std::begin(kSkies), std::end(kSkies)}; }

  // Whether the focus is in the question.
  static bool asked(const Rml::Element& question) {
    const Rml::Context* context = question.GetContext();
    const Rml::Element* focused = context != nullptr ? context->GetFocusElement() : nullptr;
    return focused != nullptr && contains(question, *focused);
  }

  static bool contains(const Rml::Element& outer, const Rml::Element& inner) {
    for (const Rml::Element* e = inner.GetParentNode(); e != nullptr; e = e->GetParentNode()) {
      if (e == &outer) return true;
    }
    return false;
  }

  // Whether a control that is off draws this text: its colour may then be dimmer.
  static bool off(const Rml::Element& element) {
    for (const Rml::Element* e = &element; e != nullptr; e = e->GetParentNode()) {
      if (is_text(*e)) continue;
      const std::string classes = " " + e->GetClassNames() + " ";
      if (classes.find(" off ") != std::string::npos || classes.find(" dim ") != std::string::npos ||
          classes.find(" taken ") != std::string::npos) {
        return true;
      }
    }
    return false;
  }

  void walk(Rml::Element& element, Rect clip, Backdrops below) {
    if (!element.state().laid_out || element.GetComputedValues().display() == Rml::Style::Display::None) return;
    const auto& s = element.GetComputedValues();
    const bool visible = shown(element);
    if (visible && !is_text(element)) {
      for (Rgb& b : below) b = over(b, s.background_color, element.state().opacity);
    }
    if (visible && is_control(element)) {
      const Rect whole = area(element, Rml::BoxArea::Border);
      const Rect r = whole.intersect(clip);
      if (!r.empty()) controls_.push_back({&element, r});
      // A control cut off shows where it went: a box around it scrolls.
      const bool cut = r.x1 - r.x0 < whole.x1 - whole.x0 - 1.0f || r.y1 - r.y0 < whole.y1 - whole.y0 - 1.0f;
      if (cut && scrolling_ == 0) {
        findings.push_back(fmt::format("{} {} is cut off to {} with no sign that anything scrolls", describe(element),
                                       show(whole), show(r)));
      } else if (cut && !questions_.empty() && asked(*questions_.back())) {
        // The question being answered shows its answers beside the focus,
        // scrolling or not.
        findings.push_back(fmt::format("{} {} of the question the focus is in is cut off to {}", describe(element),
                                       show(whole), show(r)));
      }
    }
    Rect inner = clip;
    if (s.clips()) inner = clip.intersect(area(element, Rml::BoxArea::Padding));
    using Rml::Style::Overflow;
    const bool scrolls = (s.overflow_y == Overflow::Auto || s.overflow_y == Overflow::Scroll) && !is_text(element) &&
                         element.GetScrollHeight() > element.GetClientHeight() + 1.0f;
    scrolling_ += scrolls ? 1 : 0;
    const bool question = (" " + element.GetClassNames() + " ").find(" question ") != std::string::npos;
    if (question) questions_.push_back(&element);
    // Its bar is drawn in the strip along its right, inside its border.
    if (scrolls) {
      const Rect border = area(element, Rml::BoxArea::Border);
      const float right = border.x1 - element.state().node.border.right;
      bars_.push_back({right - Rml::Layout::kScrollMarkStrip, border.y0, right, border.y1});
    }
    const Rect content = element.GetParentNode() == nullptr ? viewport_ : area(element, Rml::BoxArea::Content);
    const Rect padding = element.GetParentNode() == nullptr ? viewport_ : area(element, Rml::BoxArea::Padding);
    for (int i = 0; i < element.GetNumChildren(); ++i) {
      Rml::Element& child = *element.GetChild(i);
      if (!child.state().laid_out) continue;
      if (is_text(child)) {
        if (!has_text(child) || !visible) continue;
        text(child, text_box(s, content), inner, below);
        continue;
      }
      if (child.GetComputedValues().display() == Rml::Style::Display::None) continue;
      if (!s.clips() && shown(child)) {
        const Rect box = area(child, Rml::BoxArea::Border);
        const bool absolute = child.GetComputedValues().position == Rml::Style::Position::Absolute;
        Rect within = absolute ? padding : content;
        // An inline box's padding and border stand out of its line above and below.
        if (child.GetComputedValues().display() == Rml::Style::Display::Inline) {
          within.y0 = std::min(within.y0, box.y0);
          within.y1 = std::max(within.y1, box.y1);
        }
        if (!box.empty() && !inside(box, within)) {
          findings.push_back(fmt::format("{} {} lies outside {}'s {} box {}", describe(child), show(box), describe(element),
                                         absolute ? "padding" : "content", show(absolute ? padding : content)));
        }
      }
      walk(child, inner, below);
    }
    scrolling_ -= scrolls ? 1 : 0;
    if (question) questions_.pop_back();
    if (scrolls) bars_.pop_back();
  }

  // The element a text stands in, past the wordings a button holds.
  static const Rml::Element& holder(const Rml::Element& text) {
    const Rml::Element* e = text.GetParentNode();
    const auto wording = [](const Rml::Element& w) {
      const std::string classes = " " + w.GetClassNames() + " ";
      return classes.find(" small-only ") != std::string::npos || classes.find(" wide-only ") != std::string::npos;
    };
    while (wording(*e) && e->GetParentNode() != nullptr && e->GetParentNode()->GetTagName() == "button") {
      e = e->GetParentNode();
    }
    return *e;
  }
  // A label the page itself writes: an option's name or a button's own text.
  static bool is_label(const Rml::Element& text) {
    const Rml::Element& parent = holder(text);
    const std::string classes = " " + parent.GetClassNames() + " ";
    // A key cell's text is the binding, not the page's: it wraps by design.
    if (classes.find(" cell ") != std::string::npos) return false;
    return parent.GetTagName() == "button" || classes.find(" label ") != std::string::npos;
  }

  // Where a text's lines must stay: its parent's content box; across only
  // when the parent clips without scrolling (a line cut there with an
  // ellipsis ends inside it, one cut mid-glyph runs out), nowhere when it scrolls.
  static std::optional<Rect> text_box(const Rml::Style::ComputedValues& parent, Rect content) {
    using Rml::Style::Overflow;
    if (!parent.clips()) return content;
    if (parent.overflow_x != Overflow::Hidden) return std::nullopt;
    content.y0 = -std::numeric_limits<float>::infinity();
    content.y1 = std::numeric_limits<float>::infinity();
    return content;
  }

  void text(Rml::Element& node, std::optional<Rect> within, Rect clip, const Backdrops& below) {
    const auto& s = node.GetComputedValues();
    bool drawn = false;
    const auto& fragments = node.state().node.fragments;
    const std::string& words = static_cast<const Rml::ElementText&>(node).GetText();
    if (is_label(node) || whole_.contains(collapsed(words))) {
      const bool cut = std::any_of(fragments.begin(), fragments.end(), [](const auto& f) { return f.ellipsis; });
      if (cut) findings.push_back(fmt::format("{} is cut with an ellipsis", describe(node)));
      if (holder(node).GetTagName() == "button" && text_lines(node).size() > 1) {
        findings.push_back(fmt::format("{} wraps onto {} lines", describe(node), text_lines(node).size()));
      }
    }
    // A field's typed line scrolls sideways inside it, as the caret moves.
    const bool typed = node.GetParentNode() != nullptr && node.GetParentNode()->GetTagName() == "input";
    if (within && typed) {
      within->x0 = -std::numeric_limits<float>::infinity();
      within->x1 = std::numeric_limits<float>::infinity();
    }
    for (const Rect& line : text_lines(node)) {
      if (within && !inside(line, *within)) {
        findings.push_back(fmt::format("{} {} runs out of {}", describe(node), show(line), show(*within)));
      }
      // A field shows its typed line only inside it.
      const Rect shown_line = typed ? line.intersect(area(*node.GetParentNode(), Rml::BoxArea::Content)) : line;
      for (const Rect& bar : bars_) {
        if (!shown_line.intersect(bar).intersect(clip).empty()) {
          findings.push_back(fmt::format("{} {} lies under the scroll bar {}", describe(node), show(line), show(bar)));
        }
      }
      drawn = drawn || !line.intersect(clip).empty();
      const Rect visible = shown_line.intersect(clip);
      if (!visible.empty() && s.visibility == Rml::Style::Visibility::Visible && node.state().opacity > 0.0f) {
        // A text that begins with a comma goes on the words before it.
        const std::string words_shown = collapsed(words);
        texts_.push_back({&node, &container_of(node), visible,
                          !words_shown.empty() && (words_shown.front() == ',' || words_shown.front() == '.')});
      }
    }
    if (!drawn || s.visibility != Rml::Style::Visibility::Visible) return;
    const float opacity = node.state().opacity;
    const double least = off(node) ? 3.0 : 4.5;
    if (only_ != nullptr && !contains(*only_, node)) return;
    for (const Rgb& b : below) {
      const double ratio = contrast(over(b, s.color, opacity), b);
      if (ratio < least) {
        contrast_findings_.push_back(fmt::format("{} has a contrast of {:.2f} : 1 on ({:.0f}, {:.0f}, {:.0f}), less than {:.1f} : 1",
                                       describe(node), ratio, b.r, b.g, b.b, least));
        break;
      }
    }
  }

  // The box whose lines a text runs in: past the inline boxes around it.
  static const Rml::Element& container_of(const Rml::Element& text) {
    const Rml::Element* e = text.GetParentNode();
    while (e->GetParentNode() != nullptr && e->GetComputedValues().display() == Rml::Style::Display::Inline) {
      e = e->GetParentNode();
    }
    return *e;
  }

  struct ShownText {
    const Rml::Element* node;
    const Rml::Element* container;
    Rect line;  ///< the part of a line that shows
    bool goes_on = false;  ///< the text runs on from the one before it
  };

  Rect viewport_;
  std::vector<ShownText> texts_;
  std::vector<std::pair<Rml::Element*, Rect>> controls_;
  int scrolling_ = 0;  ///< how many boxes around the one walked scroll
  std::vector<const Rml::Element*> questions_;  ///< the questions around the one walked
  std::vector<Rect> bars_;  ///< the strips their bars are drawn in
  const Rml::Element* only_ = nullptr;
  std::set<std::string> whole_;
  float scale_ = 1.0f;
  std::vector<std::string> contrast_findings_;
};

// The pages that don't hold yet at the smallest sizes: each still has
// findings, and leaves this list once it holds (the test fails until then).
const std::set<std::string>& still_failing() {
  static const std::set<std::string> names{
  };
  return names;
}

void PrintTo(const Case& c, std::ostream* out) { *out << case_name(c); }

class PageLayout : public ::testing::TestWithParam<Case> {};

TEST_P(PageLayout, HoldsAtThisSize) {
  const Case& c = GetParam();
  PageKit kit({c.size.width, c.size.height}, Drawing::cpu);
  ASSERT_EQ(kit.error(), "") << "the fonts are missing (run scripts/setup.sh)";
  kit.ui().set_scale({c.size.scale, true});
  ASSERT_EQ(show_crowded_models(kit.ui()), "");
  if (c.variant != nullptr) {
    for (const auto& [model, field, value] : c.variant->fields) ASSERT_TRUE(kit.ui().set_model_value(model, field, value));
    for (const char* name : c.variant->classes) kit.ui().set_class(name, true);
  }
  ASSERT_TRUE(kit.load(c.document).has_value());
  if (c.variant != nullptr) {
    for (const char* name : c.variant->classes) kit.ui().set_class(name, true);
    if (c.variant->focus != nullptr) {
      ASSERT_TRUE(kit.ui().focus(c.document.name, c.variant->focus));
    }
  }
  kit.headless().frame();
  Rml::ElementDocument* document = nullptr;
  Rml::Context& context = kit.headless().context();
  for (int i = 0; i < context.GetNumDocuments(); ++i) {
    if (context.GetDocument(i)->IsVisible()) document = context.GetDocument(i);
  }
  ASSERT_NE(document, nullptr);
  const Rect viewport{0, 0, static_cast<float>(c.size.width), static_cast<float>(c.size.height)};
  // The page's own words and the variant's names stay whole.
  std::set<std::string> whole = page_written_texts(base_folder() / c.document.file);
  if (c.variant != nullptr) whole.insert(c.variant->whole.begin(), c.variant->whole.end());
  Checker checker(*document, viewport, nullptr, std::move(whole), c.size.scale);
  checker.check_controls();
  checker.check_texts();
  std::string all;
  for (const auto& finding : checker.findings) all += "\n  " + finding;
  if (still_failing().contains(case_name(c))) {
    EXPECT_FALSE(checker.findings.empty()) << case_name(c) << " holds now: take it off the list of pages still failing";
    std::cout << case_name(c) << " still has " << checker.findings.size() << " findings, first:";
    for (std::size_t i = 0; i < std::min<std::size_t>(checker.findings.size(), 5); ++i) std::cout << "\n  " << checker.findings[i];
    std::cout << "\n";
    return;
  }
  EXPECT_TRUE(checker.findings.empty()) << checker.findings.size() << " findings:" << all;
}

INSTANTIATE_TEST_SUITE_P(Pages, PageLayout, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return case_name(info.param); });

// What a control looks like: the colours of it and of everything in it.
std::vector<std::uint32_t> looks(Rml::Element& element) {
  std::vector<std::uint32_t> all;
  const auto packed = [](Rml::Colourb c) {
    return static_cast<std::uint32_t>(c.red) << 24 | static_cast<std::uint32_t>(c.green) << 16 |
           static_cast<std::uint32_t>(c.blue) << 8 | c.alpha;
  };
  const auto& s = element.GetComputedValues();
  all.push_back(packed(s.color));
  all.push_back(packed(s.background_color));
  for (const auto& c : s.border_colour) all.push_back(packed(c));
  for (int i = 0; i < element.GetNumChildren(); ++i) {
    if (is_text(*element.GetChild(i))) continue;
    const auto inner = looks(*element.GetChild(i));
    all.insert(all.end(), inner.begin(), inner.end());
  }
  return all;
}

void shown_controls(Rml::Element& element, std::vector<Rml::Element*>& out) {
  if (!shown(element) || is_text(element)) return;
  if (is_control(element)) out.push_back(&element);
  for (int i = 0; i < element.GetNumChildren(); ++i) shown_controls(*element.GetChild(i), out);
}

std::vector<PageDocument> focus_pages() {
  std::vector<PageDocument> all;
  for (const auto& document : page_documents()) {
    if (document.page) all.push_back(document);
  }
  return all;
}

}  // namespace

void PrintTo(const PageDocument& document, std::ostream* out) { *out << document.file; }

namespace {

class PageFocus : public ::testing::TestWithParam<PageDocument> {};

TEST_P(PageFocus, OpensWithAControlFocusedAndEachShowsItsFocusReadably) {
  const PageDocument& page = GetParam();
  constexpr int kWidth = 1280;
  constexpr int kHeight = 720;
  PageKit kit({kWidth, kHeight}, Drawing::cpu);
  ASSERT_EQ(kit.error(), "") << "the fonts are missing (run scripts/setup.sh)";
  ASSERT_EQ(show_crowded_models(kit.ui()), "");
  ASSERT_TRUE(kit.load(page).has_value());
  kit.headless().frame();
  Rml::Context& context = kit.headless().context();
  Rml::ElementDocument* document = nullptr;
  for (int i = 0; i < context.GetNumDocuments(); ++i) {
    if (context.GetDocument(i)->IsVisible()) document = context.GetDocument(i);
  }
  ASSERT_NE(document, nullptr);
  Rml::Element* opened = context.GetFocusElement();
  ASSERT_NE(opened, nullptr) << page.file << " opens with nothing focused";
  EXPECT_TRUE(opened->GetOwnerDocument() == document && opened != document && is_control(*opened))
      << page.file << " opens with " << describe(*opened) << " focused, not one of its controls";

  const Rect viewport{0, 0, static_cast<float>(kWidth), static_cast<float>(kHeight)};
  std::vector<Rml::Element*> controls;
  shown_controls(*document, controls);
  ASSERT_FALSE(controls.empty());
  std::vector<std::string> findings;
  for (Rml::Element* control : controls) {
    if (control == opened) {
      context.GetFocusElement()->Blur();
      context.Update();
    }
    const auto before = looks(*control);
    if (!control->Focus(true)) continue;
    context.Update();
    if (looks(*control) == before) findings.push_back(describe(*control) + " shows no focus");
    Checker focused(*document, viewport, control);
    for (auto& finding : focused.findings) findings.push_back("focused " + describe(*control) + ": " + finding);
  }
  std::string all;
  for (const auto& finding : findings) all += "\n  " + finding;
  EXPECT_TRUE(findings.empty()) << findings.size() << " findings:" << all;
}

INSTANTIATE_TEST_SUITE_P(Pages, PageFocus, ::testing::ValuesIn(focus_pages()), [](const auto& info) {
  std::string name = std::filesystem::path(info.param.file).stem().string();
  for (char& ch : name) {
    if (ch == '-') ch = '_';
  }
  return name;
});

}  // namespace
}  // namespace pvr::test
