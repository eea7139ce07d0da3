/// @file headless_ui.cpp The headless interface layer of the tests.
#include "rmlui/support/headless_ui.h"

#include <cstdlib>

#include "rml/data_binding.h"
#include "rml/support/test_fonts.h"

namespace pvr::test {

namespace in = controls::ui_input;

// Runs an interface layer with no window: the constructors pick a render interface and pass it to
// start(), which starts the UI over a FakePlatform and loads the fonts. The input helpers send an
// event, update at once so its effects can be read, and hand back what the input gave. Clicks and
// hovers on an element first find its centre. The helpers use the UI unchecked, so a test must
// look at started() before calling them.
HeadlessUi::HeadlessUi(sdl::PixelSize size, Drawing drawing) {
  Rml::RenderInterface* base = nullptr;
  if (drawing == Drawing::cpu) {
    cpu_ = std::make_unique<CpuRenderInterface>(size.width, size.height);
    base = cpu_.get();
  } else {
    recording_ = std::make_unique<RecordingRenderInterface>();
    base = recording_.get();
  }
  start(size, *base);
}

HeadlessUi::HeadlessUi(sdl::PixelSize size, Rml::RenderInterface& base) { start(size, base); }

void HeadlessUi::start(sdl::PixelSize size, Rml::RenderInterface& base) {
  auto platform = std::make_unique<FakePlatform>();
  // Taken before the move below, since the UI then owns the platform; the pointer is good only
  // while the UI lives.
  platform_ = platform.get();
  auto started = rmlui::start_ui(base, std::move(platform), size);
  if (!started) {
    platform_ = nullptr;
    start_error_ = started.error();
    return;
  }
  ui_.emplace(std::move(*started));
  for (const char* file : {"Nunito-Bold.ttf", "LilitaOne-Regular.ttf", "JetBrainsMono-Bold.ttf"}) {
    if (auto loaded = ui_->load_font(TestFonts::folder() / file); !loaded) start_error_ = loaded.error();
  }
}

// Ends the UI while the render interface it draws through still exists.
HeadlessUi::~HeadlessUi() { ui_.reset(); }

std::filesystem::path HeadlessUi::pages() {
  // An empty variable counts as unset; otherwise the folder would be relative to the working
  // directory.
  if (const char* root = std::getenv("PVR_SOURCE_DIR"); root != nullptr && *root != '\0') {
    return std::filesystem::path(root) / "tests" / "rmlui" / "pages";
  }
  return PVR_RMLUI_PAGES;
}

Rml::Context& HeadlessUi::context() { return *Rml::GetContext("main"); }

std::expected<void, std::string> HeadlessUi::load(std::string_view name, std::string_view file, rmlui::PageMode mode) {
  auto loaded = ui_->load_page(name, pages() / file, mode);
  ui_->update();
  return loaded;
}

void HeadlessUi::frame() {
  ui_->update();
  context().Render();
}

RgbaPicture HeadlessUi::picture() {
  // Needs Drawing::cpu, since cpu_ is null otherwise.
  cpu_->clear();
  frame();
  return cpu_->frame();
}

bool HeadlessUi::key(controls::UiKey key, bool down, bool repeat, bool shift, bool ctrl) {
  const bool taken = ui_->input(in::Key{key, down, repeat, shift, ctrl, false});
  ui_->update();
  return taken;
}

bool HeadlessUi::press(controls::UiKey k, bool shift, bool ctrl) {
  const bool taken = key(k, true, false, shift, ctrl);
  // The release is sent and updated as an event of its own, and its answer is dropped.
  key(k, false, false, shift, ctrl);
  return taken;
}

bool HeadlessUi::pad(controls::PadKey key, bool down) {
  const bool taken = ui_->input(in::Pad{key, down});
  ui_->update();
  return taken;
}

bool HeadlessUi::type(std::string text) {
  const bool taken = ui_->input(in::Text{std::move(text)});
  ui_->update();
  return taken;
}

bool HeadlessUi::move_to(float x, float y) {
  const bool taken = ui_->input(in::PointerMove{x, y});
  ui_->update();
  return taken;
}

bool HeadlessUi::button(std::uint8_t b, bool down, float x, float y) {
  const bool taken = ui_->input(in::PointerButton{b, down, x, y});
  ui_->update();
  return taken;
}

bool HeadlessUi::click_at(float x, float y, std::uint8_t b) {
  const bool taken = button(b, true, x, y);
  button(b, false, x, y);
  return taken;
}

std::optional<std::pair<float, float>> HeadlessUi::centre(std::string_view page, std::string_view id) {
  const auto box = ui_->element_box(page, id);
  if (!box) return std::nullopt;
  // Halved as floats, so an odd size keeps its half: x 10 and width 25 give 22.5.
  return std::pair{static_cast<float>(box->x) + static_cast<float>(box->width) / 2,
                   static_cast<float>(box->y) + static_cast<float>(box->height) / 2};
}

bool HeadlessUi::click(std::string_view page, std::string_view id, std::uint8_t b) {
  const auto at = centre(page, id);
  if (!at) return false;
  click_at(at->first, at->second, b);
  // True says only that the element had a box, not that the UI took the press.
  return true;
}

bool HeadlessUi::hover(std::string_view page, std::string_view id) {
  const auto at = centre(page, id);
  if (!at) return false;
  move_to(at->first, at->second);
  return true;
}

Rml::Element* HeadlessUi::element(std::string_view id) {
  Rml::Context& c = context();
  for (int i = 0; i < c.GetNumDocuments(); ++i) {
    Rml::ElementDocument* document = c.GetDocument(i);
    // A closed document can still be listed, and its elements must not be found. When two open
    // pages share an id, the first in the context's order wins.
    if (document->IsClosed()) continue;
    if (Rml::Element* found = document->GetElementById(std::string(id))) return found;
  }
  return nullptr;
}

int HeadlessUi::evaluations(std::string_view model) {
  const Rml::DataModel* found = context().data_model(std::string(model));
  // -1 tells an unknown model from one that has evaluated nothing, which gives 0.
  return found == nullptr ? -1 : found->evaluations();
}

}  // namespace pvr::test
