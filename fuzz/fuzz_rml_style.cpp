/// @file fuzz_rml_style.cpp Any style sheet reads, and a document styled by
/// it lays out and renders without a fault; any text is tried as selectors
/// and as a style attribute too.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rml/core.h"
#include "rml/style/style_sheet.h"
#include "rml/support/headless_toolkit.h"

namespace {

// The markup stays fixed so that only the styling varies. Its ids, classes and action attribute
// are there for selectors to hit: the seed's #a > .y span finds the span inside the paragraph.
constexpr const char* document_rml =
    "<rml><body><div id='a' class='x'><p class='y'>some text <span>in a span</span> and more</p>"
    "<img src='picture:p'/><div class='z' action='q'><div>a</div><div>b</div></div></div></body></rml>";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Shared by all runs, so each one closes its document and clears the render state before it
  // returns.
  static pvr::test::HeadlessToolkit toolkit({320, 240});
  toolkit.render.pictures.try_emplace("picture:p", Rml::Vector2i{8, 8});
  const std::string text(reinterpret_cast<const char*>(data), size);
  Rml::ElementDocument* document = toolkit.context->LoadDocumentFromMemory(document_rml, "fuzz.rml");
  auto sheet = std::make_shared<Rml::Style::StyleSheet>(document->GetStyleSheet());
  sheet->parse(text, "fuzz.rcss");
  // The sheet holding the input is set before the document is shown, so the first layout already
  // uses it.
  document->SetStyleSheet(sheet);
  document->Show();
  toolkit.context->Update();
  toolkit.context->Render();
  // The same text is tried as a selector, and the result is dropped because any answer will do as
  // long as the call returns.
  document->QuerySelector(text);
  if (Rml::Element* a = document->GetElementById("a")) {
    // The style attribute and the focus state change after the first render, so the second update
    // and render restyle a document that has already been laid out, not a fresh one.
    a->SetAttribute("style", text);
    a->SetPseudoClass("focus", true);
  }
  toolkit.context->Update();
  toolkit.context->Render();
  document->Close();
  toolkit.context->Update();
  toolkit.render.clear();
  return 0;
}

extern "C" void pvr_fuzz_seeds(std::vector<std::vector<std::uint8_t>>& seeds) {
  // The last text holds extreme sizes: a width of 1e30px, a negative height, a font size of zero
  // and another of a million pixels.
  const std::string_view texts[] = {
      "body { display: flex; flex-direction: column; padding: 1em 2dp; } .x { flex: 1 0 50%; gap: 3px 4px; "
      "border: 2px #ff000080; border-radius: 10px 0; } p { font-size: 150%; line-height: 1.4; white-space: pre-wrap; "
      "text-align: center; } span { display: inline-block; width: 120%; max-width: 10px; min-height: 3em; }",
      "#a > .y span, [action] div:focus { position: absolute; left: -5px; bottom: 10%; z-index: -2; opacity: 0.5; "
      "overflow: hidden auto; visibility: hidden; } .z { display: flex; flex-wrap: wrap; justify-content: space-evenly; "
      "align-items: center; align-content: space-between; } @media x { p { color: red } } /* c */ img { width: 0 }",
      "div { width: 1e30px; height: -5px; margin: auto; flex-grow: 1e30; font-size: 0; } p { font-size: 1000000px; }",
  };
  for (const auto text : texts) seeds.emplace_back(text.begin(), text.end());
}
