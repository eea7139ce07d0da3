/// @file ui.cpp The interface layer: start-up, fonts, pages, focus, scale,
/// input and what passes through to the models, the page events and the
/// pictures.
#include "rmlui/ui.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "rml/core.h"
#include "rmlui/gpu_render.h"
#include "rmlui/system.h"

namespace pvr::rmlui {

namespace {

using Rml::Input::KeyIdentifier;

/// The toolkit key of each UiKey, in UiKey order.
constexpr std::array<KeyIdentifier, 23> kToolkitKeys = {
    Rml::Input::KI_UP,     Rml::Input::KI_DOWN,  Rml::Input::KI_LEFT,  Rml::Input::KI_RIGHT,  Rml::Input::KI_HOME,
    Rml::Input::KI_END,    Rml::Input::KI_PRIOR, Rml::Input::KI_NEXT,  Rml::Input::KI_RETURN, Rml::Input::KI_TAB,
    Rml::Input::KI_SPACE,  Rml::Input::KI_BACK,  Rml::Input::KI_DELETE, Rml::Input::KI_ESCAPE, Rml::Input::KI_A,
    Rml::Input::KI_C,      Rml::Input::KI_V,     Rml::Input::KI_X,     Rml::Input::KI_Q,      Rml::Input::KI_E,
    Rml::Input::KI_F5,     Rml::Input::KI_F6,    Rml::Input::KI_F7,
};

// The key's number is the index into kToolkitKeys, so a new UiKey needs its entry at the same
// place; a number past the table gives KI_UNKNOWN.
KeyIdentifier toolkit_key(controls::UiKey key) {
  const auto at = static_cast<std::size_t>(key);
  return at < kToolkitKeys.size() ? kToolkitKeys[at] : Rml::Input::KI_UNKNOWN;
}

/// The toolkit key of a pad key; none for the pad keys the pages don't take.
std::optional<KeyIdentifier> toolkit_key(controls::PadKey key) {
  // The cases are the raw numbers of PadKey, so reordering that enum changes what the pad does.
  // Numbers 5 to 9 and those above 12 give no key.
  switch (static_cast<std::uint8_t>(key)) {
    case 0: return Rml::Input::KI_UP;
    case 1: return Rml::Input::KI_DOWN;
    case 2: return Rml::Input::KI_LEFT;
    case 3: return Rml::Input::KI_RIGHT;
    case 4: return Rml::Input::KI_RETURN;
    case 10: return Rml::Input::KI_F5;
    case 11: return Rml::Input::KI_F6;
    case 12: return Rml::Input::KI_F7;
    default: return std::nullopt;
  }
}

int modifier_bits(bool shift, bool ctrl, bool alt) {
  return (ctrl ? Rml::Input::KM_CTRL : 0) | (shift ? Rml::Input::KM_SHIFT : 0) | (alt ? Rml::Input::KM_ALT : 0);
}

/// A pointer coordinate as the toolkit's whole pixels: truncated, and kept
/// within a billion pixels so that any float converts (none as 0).
int pointer_pixel(float value) {
  // clamp would let a NaN through, and converting one to int is undefined.
  if (std::isnan(value)) return 0;
  return static_cast<int>(std::clamp(value, -1e9f, 1e9f));
}

/// A wheel amount the toolkit can scroll by: finite, at most a million lines.
float wheel_amount(float value) { return std::isnan(value) ? 0.0f : std::clamp(value, -1e6f, 1e6f); }

// Gives the path's UTF-8 bytes whatever the platform's own path encoding is, for messages and for
// the toolkit's sources.
std::string utf8_of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// Rounds to the nearest pixel, halves away from zero (10.5 gives 11, -10.5 gives -11). The clamp
// keeps the value inside 32 bits before the conversion.
std::int32_t whole_pixels(float value) {
  if (std::isnan(value)) return 0;
  return static_cast<std::int32_t>(std::clamp(std::round(value), -2e9f, 2e9f));
}

}  // namespace

// Works out how many pixels one dp takes, from the tighter of the two window sides.
float scale_for(ScaleSetting setting, sdl::PixelSize size) {
  const auto w = static_cast<float>(size.width);
  const auto h = static_cast<float>(size.height);
  // Unlimited, a 1920 x 1080 window gives min(1.5, 1.5) = 1.5; a window smaller than 1280 x 720
  // stays at 1.
  if (!setting.limited) return std::max(1.0f, std::min(h / 720.0f, w / 1280.0f));
  // Limited, the same 1920 x 1080 window gives min(2.25, 3) = 2.25, then cut to the setting's
  // most. The cut comes last, so a most below 1 wins over the floor of 1.
  return std::min(setting.most, std::max(1.0f, std::min(h / 480.0f, w / 640.0f)));
}

struct UI::Impl {
  struct Page {
    // Belongs to the toolkit's context; this is a borrowed pointer, dropped when the page closes.
    Rml::ElementDocument* document = nullptr;
    PageMode mode = PageMode::page;
    // The element that had the focus before the page opened. It observes without owning, so it
    // turns empty once that element is destroyed.
    Rml::ObserverPtr<Rml::Element> focus_before;
  };

  // Draws through the caller's render interface: gpu stays empty, and render then begins and ends
  // no GPU frame.
  Impl(Rml::RenderInterface& base, std::unique_ptr<Platform> platform)
      : system(std::move(platform)), hints(events), renderer(base) {}
  // The renderer is built from *gpu, which works because gpu is declared before it and so is
  // already filled.
  Impl(std::unique_ptr<RenderInterface_SDL_GPU> gpu_renderer, std::unique_ptr<Platform> platform)
      : system(std::move(platform)), hints(events), gpu(std::move(gpu_renderer)), renderer(*gpu) {}
  ~Impl() {
    if (started) {
      // The shutdown runs in the body, while the members still live: the toolkit gives back its
      // textures and geometry through renderer and may still log through system. The interfaces
      // are cleared afterwards so that it keeps no pointers to members about to go.
      Rml::Shutdown();
      Rml::SetSystemInterface(nullptr);
      Rml::SetFileInterface(nullptr);
      Rml::SetRenderInterface(nullptr);
    }
    // Comes after the shutdown, which still needs the GPU renderer to release what it made.
    if (gpu) gpu->release();
  }
  // The toolkit holds the addresses of system, files and renderer, so an Impl must stay where it
  // was made.
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  Rml::Element* focused() const { return context->GetFocusElement(); }
  const Page* page(std::string_view name) const {
    const auto found = pages.find(name);
    return found == pages.end() ? nullptr : &found->second;
  }
  /// The element of that id on that page; none when either is missing.
  Rml::Element* element(std::string_view page_name, std::string_view id) const {
    const Page* found = page(page_name);
    return found == nullptr ? nullptr : found->document->GetElementById(std::string(id));
  }
  void apply_scale() {
    const Rml::Vector2i size = context->GetDimensions();
    const float ratio = scale_for(scale, {size.x, size.y});
    context->SetDensityIndependentPixelRatio(ratio);
    // Pages less wide than 1000 dp (640 x 480, or 853 x 480 at 1.5x) take
    // their shorter layouts: the document class "small".
    const bool small = static_cast<float>(size.x) / ratio < 1000.0f;
    // The class is also kept in the set, from which load_page dresses pages opened later.
    if (small) classes.insert(std::string(kSmallClass));
    else classes.erase(std::string(kSmallClass));
    for (auto& [page_name, page] : pages) page.document->SetClass(std::string(kSmallClass), small);
  }
  static constexpr std::string_view kSmallClass = "small";
  void follow_up() { events.follow_up(focused(), models, shown); }
  // Brings layout, hints and focus up to date for the next render. The second context update runs
  // only when the hints or the focus changed something, so that the change shows in the same
  // frame.
  void update() {
    context->Update();
    bool changed = false;
    // The call stands left of the ||, so it runs for every page; the other way round, the first
    // change would skip the remaining pages.
    for (auto& [page_name, page] : pages) changed = PageEvents::show_acting_hints(*page.document, focused()) || changed;
    if (events.check_focus_shows(focused())) {
      follow_up();
      changed = true;
    }
    if (changed) context->Update();
    events.caret_step();
  }
  void close_page(std::string_view name);
  void open_focus(Rml::ElementDocument& document);
  bool pass(const controls::UiInput& event);

  System system;
  Files files;
  PageEvents events;
  HintKeys hints;
  /// The GPU drawing when the UI was started on the GPU; the picture layer
  /// draws through it.
  std::unique_ptr<RenderInterface_SDL_GPU> gpu;
  // Must stay declared after gpu, whose object it may draw through for its whole life.
  Renderer renderer;
  // The toolkit goes on reading font data from these buffers until its shutdown. When the outer
  // vector grows it moves the inner ones, which keeps their bytes at the same address.
  std::vector<std::vector<Rml::byte>> fonts;
  // Set once Rml::Initialise succeeded; the destructor shuts the toolkit down only then, so a
  // failed start doesn't stop a toolkit someone else runs.
  bool started = false;
  // Owned by the toolkit and destroyed by its shutdown.
  Rml::Context* context = nullptr;
  ScaleSetting scale;
  std::map<std::string, Page, std::less<>> pages;
  // The classes that are on for all pages: set on the open ones and given to each page as it
  // loads.
  std::set<std::string, std::less<>> classes;
  Models models;
  // Collected by follow_up until take_shown hands the list out and empties it.
  std::vector<ShownValue> shown;
  /// Where the last pointer move or button put the pointer; none before one.
  std::optional<Rml::Vector2i> pointer_at;
  /// The last pointer move told the pointer's place again: the hover there
  /// moved no focus.
  bool hover_unfollowed = false;
};

// Closes a page and, if it held the focus, gives the focus back to the element that had it before
// the page opened. An unknown name changes nothing, which load_page relies on when it opens a new
// name.
void UI::Impl::close_page(std::string_view name) {
  const auto found = pages.find(name);
  if (found == pages.end()) return;
  Rml::ElementDocument* document = found->second.document;
  const Rml::Element* had = focused();
  // Asked before Close, which can move the focus off the page.
  const bool focus_on_page = had != nullptr && had->GetOwnerDocument() == document;
  // A copy, because the erase below destroys the page's own observer.
  const Rml::ObserverPtr<Rml::Element> before = found->second.focus_before;
  document->Close();
  pages.erase(found);
  if (focus_on_page && before) {
    const Rml::ElementDocument* owner = before->GetOwnerDocument();
    // A closed document lives on until the context's next update, so the observer can still point
    // into one. The focus returns only to a page that is still open.
    const bool open = std::any_of(pages.begin(), pages.end(), [&](const auto& p) { return p.second.document == owner; });
    if (open) before->Focus(false);
  }
  follow_up();
}

namespace {

// The first navigation stop shown below an element, in document order.
Rml::Element* first_stop(Rml::Element& element) {
  if (element.GetTagName() == "#text") return nullptr;
  // A stop is an element in the tab order that is visible along with its ancestors and has no
  // disabled attribute.
  if (element.GetComputedValues().tab_index() == Rml::Style::TabIndex::Auto && element.IsVisible(true) &&
      !element.HasAttribute("disabled")) {
    return &element;
  }
  // The element itself was tried before its children, and they go in order, which makes the search
  // follow the document.
  for (int i = 0; i < element.GetNumChildren(); ++i) {
    if (Rml::Element* found = first_stop(*element.GetChild(i))) return found;
  }
  return nullptr;
}

// The first stop of the page's own content (below its element of class
// "page"), else the document's first: a page that names no element to
// focus, or whose element can't take it, still opens with one focused.
Rml::Element* first_page_stop(Rml::ElementDocument& document) {
  Rml::ElementList pages;
  document.QuerySelectorAll(pages, ".page");
  for (Rml::Element* page : pages) {
    if (Rml::Element* found = first_stop(*page)) return found;
  }
  return first_stop(document);
}

}  // namespace

// Chooses the focus of a page just shown, in three steps: the element its open-focus attribute
// names, then a control that already took the focus by itself, then the first stop. A name that
// can't be used is logged and falls through to the later steps.
void UI::Impl::open_focus(Rml::ElementDocument& document) {
  const Rml::Variant* attribute = document.GetAttribute("open-focus");
  const std::string* id = attribute != nullptr ? attribute->GetString() : nullptr;
  if (id != nullptr) {
    Rml::Element* element = document.GetElementById(*id);
    if (element == nullptr) {
      spdlog::warn("the page {} names no element {} to take the focus", document.GetSourceURL(), *id);
    } else if (element->Focus(true)) {
      return;
    } else {
      spdlog::warn("the element {} the page {} names can't take the focus", *id, document.GetSourceURL());
    }
  }
  // A control the document focused itself (autofocus) keeps the focus.
  const Rml::Element* now = focused();
  // The focus on the document itself doesn't count, since no control would be marked.
  if (now != nullptr && now != &document && now->GetOwnerDocument() == &document) return;
  // The page is laid out first: which of its stops are shown depends on its models.
  if (Rml::Context* context = document.GetDocumentContext()) context->Update();
  if (Rml::Element* stop = first_page_stop(document)) stop->Focus(true);
}

// Translates one input event into the toolkit's calls and tells whether a page consumed it. The
// toolkit's Process calls return true when an event was not consumed, hence the negations.
bool UI::Impl::pass(const controls::UiInput& event) {
  namespace in = controls::ui_input;
  if (const auto* key = std::get_if<in::Key>(&event)) {
    const KeyIdentifier k = toolkit_key(key->key);
    // A held F5, F6 or F7 acts once; its repeats reach no page and are reported as not consumed.
    if (key->repeat && (k == Rml::Input::KI_F5 || k == Rml::Input::KI_F6 || k == Rml::Input::KI_F7)) return false;
    const int bits = modifier_bits(key->shift, key->ctrl, key->alt);
    // Releases leave here, so the rules for Return and Space below concern presses alone.
    if (!key->down) return !context->ProcessKeyUp(k, bits);
    if (key->repeat && (k == Rml::Input::KI_RETURN || k == Rml::Input::KI_NUMPADENTER || k == Rml::Input::KI_SPACE)) {
      // A held key presses a button once, as in any desktop toolkit; a
      // multi-line field still types the repeated line breaks.
      return k == Rml::Input::KI_RETURN && !context->ProcessTextInput("\n");
    }
    bool consumed = !context->ProcessKeyDown(k, bits);
    // Return is both a key and a line break for text fields. The text call stands first in the ||,
    // so it runs even when the key press was already consumed.
    if (k == Rml::Input::KI_RETURN) consumed = !context->ProcessTextInput("\n") || consumed;
    return consumed;
  }
  if (const auto* pad = std::get_if<in::Pad>(&event)) {
    const auto k = toolkit_key(pad->key);
    if (!k) return false;
    // Pad keys go in without modifiers, and the pad's Return sends no line break, unlike the
    // keyboard's.
    return pad->down ? !context->ProcessKeyDown(*k, 0) : !context->ProcessKeyUp(*k, 0);
  }
  if (const auto* text = std::get_if<in::Text>(&event)) return !context->ProcessTextInput(text->text);
  if (const auto* move = std::get_if<in::PointerMove>(&event)) {
    // The platform tells the pointer again where it was when the window
    // changes under it: the hover follows what lies there now, the focus
    // stays where the keys left it.
    const Rml::Vector2i at{pointer_pixel(move->x), pointer_pixel(move->y)};
    // Compared in whole pixels: a move from 100.2 to 100.9 counts as still, both being 100. Before
    // the first pointer event pointer_at is empty, so the first move isn't still.
    const bool still = pointer_at == at;
    pointer_at = at;
    if (!still && hover_unfollowed) {
      // The pointer moves again over what came under it: the hover starts
      // afresh there, and the focus follows it as any move's does.
      events.set_pointer_still(true);
      // Leaving makes the toolkit forget what it hovers, so the real move below enters the element
      // again and sends its mouseover, even if the pointer never left it.
      context->ProcessMouseLeave();
    }
    // Remembered for the next move: a still one leaves the hover without a focus to match, which
    // the first real move then repairs.
    hover_unfollowed = still;
    events.set_pointer_still(still);
    const bool consumed = !context->ProcessMouseMove(at.x, at.y, modifier_bits(move->shift, move->ctrl, move->alt));
    // The flag covers just this one call, so the move a button event makes is handled as a real
    // one.
    events.set_pointer_still(false);
    return consumed;
  }
  if (const auto* button = std::get_if<in::PointerButton>(&event)) {
    const int bits = modifier_bits(button->shift, button->ctrl, button->alt);
    const int index = button->button <= 4 ? button->button : 0;
    // The button's place is recorded too, so a later move that repeats it counts as still.
    pointer_at = Rml::Vector2i{pointer_pixel(button->x), pointer_pixel(button->y)};
    // The toolkit sends a button to the element it hovers, so the pointer has to be brought to the
    // button's place first.
    context->ProcessMouseMove(pointer_at->x, pointer_at->y, bits);
    return button->down ? !context->ProcessMouseButtonDown(index, bits) : !context->ProcessMouseButtonUp(index, bits);
  }
  if (const auto* wheel = std::get_if<in::Wheel>(&event)) {
    // The toolkit scrolls down for a positive y, so the sign is turned: an amount of 1 goes in as
    // -1 and scrolls up.
    return !context->ProcessMouseWheel({wheel_amount(wheel->x), -wheel_amount(wheel->y)},
                                       modifier_bits(wheel->shift, wheel->ctrl, wheel->alt));
  }
  // Whatever event is left means the pointer is no longer over the pages, so the hover ends; it
  // never counts as consumed.
  context->ProcessMouseLeave();
  return false;
}

std::expected<UI, std::string> start_ui(Rml::RenderInterface& base, std::unique_ptr<Platform> platform,
                                        sdl::PixelSize size) {
  return UI::start(std::make_unique<UI::Impl>(base, std::move(platform)), size);
}

std::expected<UI, std::string> start_ui(const sdl::GpuWindow& target) {
  auto size = target.pixel_size();
  // The size is asked for before anything is made, so a failure here leaves nothing to undo.
  if (!size) return std::unexpected(size.error());
  auto gpu = std::make_unique<RenderInterface_SDL_GPU>(target.device, target.swapchain_format(), SDL_GPU_SAMPLECOUNT_4);
  return UI::start(std::make_unique<UI::Impl>(std::move(gpu), std::make_unique<SdlPlatform>(target.window)), *size);
}

// Registers the interfaces, starts the toolkit and makes its one context. The interfaces have to
// be set before Rml::Initialise, which takes them up.
std::expected<UI, std::string> UI::start(std::unique_ptr<Impl> impl, sdl::PixelSize size) {
  // Kept so that a refused start can put them back.
  Rml::SystemInterface* old_system = Rml::GetSystemInterface();
  Rml::FileInterface* old_files = Rml::GetFileInterface();
  Rml::RenderInterface* old_render = Rml::GetRenderInterface();
  Rml::SetSystemInterface(&impl->system);
  Rml::SetFileInterface(&impl->files);
  Rml::SetRenderInterface(&impl->renderer);
  if (!Rml::Initialise()) {
    // The toolkit runs for someone else: what they registered stays.
    Rml::SetSystemInterface(old_system);
    Rml::SetFileInterface(old_files);
    Rml::SetRenderInterface(old_render);
    return std::unexpected(std::string("RmlUi didn't start"));
  }
  // Set before the context is made: if that fails, destroying impl on the way out shuts the
  // toolkit down again.
  impl->started = true;
  impl->context = Rml::CreateContext("main", {size.width, size.height}, &impl->renderer);
  if (impl->context == nullptr) return std::unexpected(std::string("RmlUi made no context"));
  impl->apply_scale();
  // SDL numbers its sample counts by powers of two, so SDL_GPU_SAMPLECOUNT_4, which is 2, gives 1
  // << 2 = 4. Without a GPU renderer the log says 1.
  const int samples = impl->gpu ? 1 << static_cast<int>(impl->gpu->sample_count()) : 1;
  spdlog::info("RmlUi {}, {}x MSAA", Rml::GetVersion(), samples);
  return UI(std::move(impl));
}

UI::UI(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Moving hands over the pointer alone, so the Impl the toolkit points into stays in place. A
// moved-from UI has none and can just be assigned to or destroyed.
UI::UI(UI&& other) noexcept = default;
UI& UI::operator=(UI&& other) noexcept = default;
UI::~UI() = default;

std::expected<void, std::string> UI::load_font(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<Rml::byte> bytes;
  if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // A file that is missing and one that is empty give the same error.
  if (!in.is_open() || bytes.empty()) return std::unexpected(fmt::format("no font in {}", utf8_of(path)));
  // Stored before the toolkit sees it, since the face reads from the kept buffer and not from the
  // local one; a face that fails to load takes its buffer out again.
  impl_->fonts.push_back(std::move(bytes));
  // Every face lends its letters to the others: a name in a script the
  // heading face lacks (a Greek or Cyrillic room) is drawn from the first
  // other face that has them, never as empty boxes.
  if (!Rml::LoadFontFace(impl_->fonts.back(), "", Rml::Style::FontStyle::Normal, Rml::Style::FontWeight::Auto,
                         true)) {
    impl_->fonts.pop_back();
    return std::unexpected(fmt::format("RmlUi can't read the font in {}", utf8_of(path)));
  }
  return {};
}

void UI::set_scale(ScaleSetting setting) {
  impl_->scale = setting;
  impl_->apply_scale();
}

float UI::scale() const { return impl_->context->GetDensityIndependentPixelRatio(); }

// The scale is worked out again only for a new size, but the update runs in either case.
void UI::resize(sdl::PixelSize size) {
  const Rml::Vector2i dimensions{size.width, size.height};
  if (dimensions != impl_->context->GetDimensions()) {
    impl_->context->SetDimensions(dimensions);
    impl_->apply_scale();
  }
  impl_->update();
}

// Opens a page under a name, replacing the one of that name. The new document loads before the old
// page closes, so a page that can't be read leaves the old one open.
std::expected<void, std::string> UI::load_page(std::string_view name, const std::filesystem::path& path,
                                               PageMode mode) {
  Impl& ui = *impl_;
  std::string source = utf8_of(path);
  // The toolkit resolves a page's relative links against its source with forward slashes:
  // "ui\menu.rml" becomes "ui/menu.rml".
  std::replace(source.begin(), source.end(), '\\', '/');
  Rml::ElementDocument* document = ui.context->LoadDocument(source);
  if (document == nullptr) return std::unexpected(fmt::format("RmlUi can't read the page {}", utf8_of(path)));
  ui.close_page(name);
  document->AddEventListener("mousedown", &ui.events);
  document->AddEventListener("click", &ui.events);
  document->AddEventListener("keydown", &ui.events);
  document->AddEventListener("change", &ui.events);
  // In the capture phase, so the hints see a key before the element it is meant for.
  document->AddEventListener("keydown", &ui.hints, true);
  // Focus and blur don't bubble, so the document hears of its elements' events only in the capture
  // phase.
  document->AddEventListener("focus", &ui.events, true);
  document->AddEventListener("blur", &ui.events, true);
  const bool takes_focus = mode != PageMode::overlay;
  // An overlay takes no focus, so the hover events that could move the focus aren't listened to
  // there.
  if (takes_focus) {
    document->AddEventListener("mouseover", &ui.events);
    document->AddEventListener("mouseout", &ui.events);
  }
  for (const std::string& name_of_class : ui.classes) document->SetClass(name_of_class, true);
  // Pages stack by the number of their mode: a higher mode draws over a lower one, and a mode of 0
  // gets z-index 1.
  document->SetProperty("z-index", std::to_string(static_cast<int>(mode) + 1));
  Rml::ObserverPtr<Rml::Element> before;
  // Read after the old page of that name closed and before Show moves the focus, so it names an
  // element outside the page being replaced.
  if (takes_focus && ui.focused() != nullptr) before = ui.focused()->GetObserverPtr();
  document->Show(mode == PageMode::modal ? Rml::ModalFlag::Modal : Rml::ModalFlag::None,
                 takes_focus ? Rml::FocusFlag::Auto : Rml::FocusFlag::None, Rml::ScrollFlag::Auto);
  if (takes_focus) ui.open_focus(*document);
  ui.pages.insert_or_assign(std::string(name), Impl::Page{document, mode, before});
  ui.follow_up();
  return {};
}

void UI::close_page(std::string_view name) { impl_->close_page(name); }

// Gives false when the page or the element is missing or the element refuses the focus; nothing
// scrolls then.
bool UI::focus(std::string_view page, std::string_view id) {
  Rml::Element* element = impl_->element(page, id);
  if (element == nullptr || !element->Focus(true)) return false;
  element->ScrollIntoView(Rml::ScrollIntoViewOptions{Rml::ScrollAlignment::CenterIfNeeded,
                                                     Rml::ScrollAlignment::Nearest, Rml::ScrollBehavior::Instant,
                                                     Rml::ScrollParentage::All});
  impl_->follow_up();
  return true;
}

// The result is also empty when the focus is on another page or on the document itself, or when
// the focused element has no id.
std::string UI::focused_id(std::string_view page) const {
  const Impl::Page* found = impl_->page(page);
  const Rml::Element* element = impl_->focused();
  if (found == nullptr || element == nullptr || element == found->document ||
      element->GetOwnerDocument() != found->document) {
    return {};
  }
  return element->GetId();
}

// Overlays alone don't take input; one open page of another mode is enough.
bool UI::takes_input() const {
  return std::any_of(impl_->pages.begin(), impl_->pages.end(),
                     [](const auto& p) { return p.second.mode != PageMode::overlay; });
}

bool UI::mode_open(PageMode mode) const {
  return std::any_of(impl_->pages.begin(), impl_->pages.end(), [&](const auto& p) { return p.second.mode == mode; });
}

bool UI::text_focused() const { return is_text_field(impl_->focused()); }

// The name is remembered for pages loaded later. "small" is no free choice: apply_scale sets or
// clears it again by the window's width.
void UI::set_class(std::string_view name, bool on) {
  const std::string text(name);
  if (on) {
    impl_->classes.insert(text);
  } else {
    impl_->classes.erase(text);
  }
  for (auto& [page_name, page] : impl_->pages) page.document->SetClass(text, on);
}

namespace {

// An element's content area in whole pixels; none when it or an ancestor
// isn't displayed.
std::optional<ElementBox> shown_box(const Rml::Element& element, Rml::BoxArea area) {
  // An element's own display value doesn't tell of a hidden ancestor, so the whole chain is
  // walked.
  for (const Rml::Element* e = &element; e != nullptr; e = e->GetParentNode()) {
    if (e->GetComputedValues().display() == Rml::Style::Display::None) return std::nullopt;
  }
  const Rml::Vector2f at = element.GetAbsoluteOffset(area);
  const Rml::Vector2f size = element.GetBox().GetSize(area);
  ElementBox box{whole_pixels(at.x), whole_pixels(at.y), 0, 0};
  // The size is the distance between rounded edges, so boxes that touch still touch. At 10.4 with
  // a width of 20.3 the edges are 10 and 31, giving 21, where rounding the width alone would give
  // 20.
  box.width = whole_pixels(at.x + size.x) - box.x;
  box.height = whole_pixels(at.y + size.y) - box.y;
  return box;
}

}  // namespace

std::optional<ElementBox> UI::element_box(std::string_view page, std::string_view id) const {
  const Rml::Element* element = impl_->element(page, id);
  if (element == nullptr) return std::nullopt;
  return shown_box(*element, Rml::BoxArea::Content);
}

std::optional<ElementBox> UI::element_border_box(std::string_view page, std::string_view id) const {
  const Rml::Element* element = impl_->element(page, id);
  if (element == nullptr) return std::nullopt;
  return shown_box(*element, Rml::BoxArea::Border);
}

bool UI::scroll_to_end(std::string_view page, std::string_view id) {
  // Content added since the last layout has to be measured first, or the scroll height would be
  // the old one.
  update();
  Rml::Element* element = impl_->element(page, id);
  if (element == nullptr) return false;
  // The scroll stops at its end.
  element->SetScrollTop(element->GetScrollHeight());
  return true;
}

std::optional<ElementBox> UI::focused_box() const {
  const Rml::Element* element = impl_->focused();
  if (element == nullptr || element == element->GetOwnerDocument()) return std::nullopt;
  return shown_box(*element, Rml::BoxArea::Border);
}

void UI::caret_to_end() { impl_->events.remember_caret(impl_->focused()); }

// The order matters: arm sees the focus as it was before the event and disarm the focus as the
// event left it, so pass must lie between them. follow_up comes last and works from the final
// focus.
bool UI::input(const controls::UiInput& event) {
  Impl& ui = *impl_;
  ui.events.caret_step();
  ui.events.arm(ui.focused());
  const bool consumed = ui.pass(event);
  ui.events.disarm(ui.focused());
  ui.follow_up();
  // While a page that isn't an overlay is open, the event counts as consumed even if no element
  // used it, so it doesn't act on what lies behind.
  return consumed || takes_input();
}

void UI::update() { impl_->update(); }

// The context's draw calls must fall between begin_frame and end_frame. With a caller's own render
// interface both arguments go unused.
void UI::render(SDL_GPUCommandBuffer* command_buffer, const sdl::SwapchainPicture& target) {
  if (impl_->gpu) impl_->gpu->begin_frame(command_buffer, target.texture, target.width, target.height);
  impl_->context->Render();
  if (impl_->gpu) impl_->gpu->end_frame();
}

std::expected<void, std::string> UI::add_picture(std::string_view name, RgbaPicture picture) {
  // keep_picture takes the picture unchecked, so a bad one has to be turned away here.
  if (auto checked = check_picture(name, picture); !checked) return checked;
  impl_->renderer.keep_picture(std::string(name), std::move(picture));
  // The toolkit keeps the texture it loaded for a source. Releasing it after the new picture is
  // stored makes the next use load again and find that picture.
  Rml::ReleaseTexture(picture_source(name), &impl_->renderer);
  return {};
}

std::expected<void, std::string> UI::add_model(std::string_view name, ModelContents contents) {
  return impl_->models.add(*impl_->context, name, std::move(contents));
}

std::expected<void, std::string> UI::set_model_value(std::string_view model, std::string_view value,
                                                     ModelValue new_value) {
  return impl_->models.set(model, value, std::move(new_value));
}

const ModelValue* UI::model_value(std::string_view model, std::string_view value) const {
  return impl_->models.get(model, value);
}

std::vector<std::string> UI::take_actions() { return impl_->events.take_actions(); }
std::vector<sound::UiSound> UI::take_sounds() { return impl_->events.take_sounds(); }
// The exchange leaves an empty list behind, so a value is handed out once.
std::vector<ShownValue> UI::take_shown() { return std::exchange(impl_->shown, {}); }

}  // namespace pvr::rmlui
