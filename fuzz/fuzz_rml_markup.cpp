/// @file fuzz_rml_markup.cpp Any markup loads into a document that updates,
/// renders and closes without a fault.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rml/core.h"
#include "rml/support/headless_toolkit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The toolkit is built on the first run and shared by all later ones, so whatever a run leaves
  // in the context carries over to the next. That is why the document is closed and the render
  // state cleared at the end.
  static pvr::test::HeadlessToolkit toolkit({320, 240});
  // The 4 by 4 picture gives markup a source that exists; try_emplace leaves an entry already
  // there alone.
  toolkit.render.pictures.try_emplace("picture:p", Rml::Vector2i{4, 4});
  const std::string text(reinterpret_cast<const char*>(data), size);
  Rml::ElementDocument* document = toolkit.context->LoadDocumentFromMemory(text, "fuzz.rml");
  document->Show();
  toolkit.context->Update();
  toolkit.context->Render();
  // The ratio flips between 1.0 and 1.5 while the document is shown, and the next render follows
  // without an update in between. It isn't set back, so a run that finds 1.5 flips it to 1.0.
  toolkit.context->SetDensityIndependentPixelRatio(toolkit.context->GetDensityIndependentPixelRatio() == 1.0f ? 1.5f : 1.0f);
  toolkit.context->Render();
  document->Close();
  toolkit.context->Update();
  toolkit.render.clear();
  return 0;
}

extern "C" void pvr_fuzz_seeds(std::vector<std::vector<std::uint8_t>>& seeds) {
  // The last text closes a div over an open paragraph, leaves body and rml unclosed and names a
  // picture that isn't registered here.
  const std::string_view texts[] = {
      "<rml><head><title>t &amp; u</title><style>body { display: flex; flex-wrap: wrap; gap: 2dp; } "
      "p { width: 40%; font-family: Nunito; } .a > span { color: #f00; }</style></head>"
      "<body open-focus='x'><p class='a'>one two&nbsp;three <span>four</span></p><img src='picture:p'/>"
      "<div style='position: absolute; right: 0; overflow: hidden; width: 10px'><p>x</p></div>"
      "<input type='text' value='v'/><textarea>t</textarea></body></rml>",
      "<rml><body><div style='display: inline-block; border: 1px red; border-radius: 40px'>a<span>b</span>c</div>"
      "<p style='white-space: pre; font-family: JetBrains Mono'>  x\n\n  y  </p></body></rml>",
      "<rml><body><div><p>unclosed</div><img src='missing.png'/>",
  };
  for (const auto text : texts) seeds.emplace_back(text.begin(), text.end());
}
