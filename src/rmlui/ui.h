/// @file ui.h The program's one bridge to the interface toolkit: its
/// context "main", fonts, pages with their focus bookkeeping, global
/// classes, the interface scale, input, pictures, data models and the
/// actions and sounds pages queue. Main thread only; nothing throws.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "controls/ui_input.h"
#include "rmlui/models.h"
#include "rmlui/page_events.h"
#include "rmlui/platform.h"
#include "rmlui/renderer.h"
#include "sdl/gpu.h"
#include "sdl/window.h"
#include "sound/menu_sound.h"

namespace Rml {
class RenderInterface;
}

namespace pvr::rmlui {

/// How a page is shown: a page (z-index 2), a modal page (3, keeps the
/// pointer and the focus from the pages below) or an overlay (4, never
/// takes or moves the focus, no hover focusing).
enum class PageMode : std::uint8_t { page = 1, modal = 2, overlay = 3 };

/// The interface scale: automatic (limited false) or at most `most`.
struct ScaleSetting {
  float most = 1.0f;
  bool limited = false;
  friend bool operator==(const ScaleSetting&, const ScaleSetting&) = default;
};

/// The scale for a window of that size in pixels: automatic
/// max(1, min(h / 720, w / 1280)); limited min(most, max(1, min(h / 480,
/// w / 640))).
float scale_for(ScaleSetting setting, sdl::PixelSize size);

/// An element's content box in window pixels.
struct ElementBox {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const ElementBox&, const ElementBox&) = default;
};

/// Whether two boxes share any pixel (boxes that only touch don't).
constexpr bool overlaps(const ElementBox& a, const ElementBox& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

class UI {
 public:
  UI(UI&& other) noexcept;
  UI& operator=(UI&& other) noexcept;
  UI(const UI&) = delete;
  UI& operator=(const UI&) = delete;
  /// Shuts the toolkit down (when it started) before anything it uses goes.
  ~UI();

  /// Reads a font file and hands it to the toolkit, which reads it from the
  /// UI's memory; the face is also a fallback of every other face loaded,
  /// for the letters they lack. Errors: "no font in {}" (missing or empty), "RmlUi can't
  /// read the font in {}".
  std::expected<void, std::string> load_font(const std::filesystem::path& path);

  /// Stores the setting (it survives resizes) and applies it.
  void set_scale(ScaleSetting setting);
  /// The context's density-independent pixel ratio.
  float scale() const;
  /// A new window size applies the scale again; then the work of update.
  void resize(sdl::PixelSize size);

  /// Loads a page document and shows it under a name, closing an open page
  /// of that name first. Error: "RmlUi can't read the page {}", which leaves
  /// an open page of that name as it was; other faults of a page are logged.
  std::expected<void, std::string> load_page(std::string_view name, const std::filesystem::path& path, PageMode mode);
  /// Gives the focus back to what had it when the page opened, when the
  /// focus was on the page. Nothing for an unknown name.
  void close_page(std::string_view name);
  /// Focuses (visibly) and scrolls to the element of that id on the page;
  /// false when there is none or it refuses.
  bool focus(std::string_view page, std::string_view id);
  /// The id of the focused element when it lies on the page (the page's
  /// document itself doesn't count); else empty.
  std::string focused_id(std::string_view page) const;
  /// A page of mode page or modal is open.
  bool takes_input() const;
  bool mode_open(PageMode mode) const;
  /// The focused element is a text field.
  bool text_focused() const;
  /// Sets or clears a class on every open page and every page opened later.
  void set_class(std::string_view name, bool on);
  /// The element's content box, rounded to whole pixels (halves away from
  /// zero), as of the last update; none when the page or element is
  /// missing or it or an ancestor has display none.
  std::optional<ElementBox> element_box(std::string_view page, std::string_view id) const;
  /// The element's border box, what a person sees of it, as element_box
  /// gives the content box.
  std::optional<ElementBox> element_border_box(std::string_view page, std::string_view id) const;
  /// Lays the pages out and scrolls the contents of the element of that id
  /// on the page to their end; false when there is none.
  bool scroll_to_end(std::string_view page, std::string_view id);
  /// The border box of the element that has the focus, on any page; none
  /// when no element (or only a document) has it.
  std::optional<ElementBox> focused_box() const;
  /// A focused text field's caret moves to the end at the next update,
  /// resize or input.
  void caret_to_end();

  /// Passes an input event to the pages; true when a page took it (or a
  /// page of mode page or modal is open).
  bool input(const controls::UiInput& event);
  /// Updates the pages and applies what a new focus brings.
  void update();
  /// Draws the pages over what the command buffer drew into the target.
  /// A UI started on a base render interface draws through it instead, and
  /// the command buffer and target are not used.
  void render(SDL_GPUCommandBuffer* command_buffer, const sdl::SwapchainPicture& target);

  /// Keeps a picture that pages show as "picture:" and the name; pages that
  /// showed an earlier one of that name load the new one. Error: "the
  /// picture {} is {} x {} with {} bytes"; nothing changes then.
  std::expected<void, std::string> add_picture(std::string_view name, RgbaPicture picture);

  /// Data models (see models.h).
  std::expected<void, std::string> add_model(std::string_view name, ModelContents contents);
  std::expected<void, std::string> set_model_value(std::string_view model, std::string_view value,
                                                   ModelValue new_value);
  /// A model's value as last set; null when there is no such model or value.
  const ModelValue* model_value(std::string_view model, std::string_view value) const;

  /// Each moves its queue out and leaves it empty.
  std::vector<std::string> take_actions();
  std::vector<sound::UiSound> take_sounds();
  std::vector<ShownValue> take_shown();

 private:
  struct Impl;
  explicit UI(std::unique_ptr<Impl> impl);
  static std::expected<UI, std::string> start(std::unique_ptr<Impl> impl, sdl::PixelSize size);
  friend std::expected<UI, std::string> start_ui(Rml::RenderInterface& base, std::unique_ptr<Platform> platform,
                                                 sdl::PixelSize size);
  friend std::expected<UI, std::string> start_ui(const sdl::GpuWindow& target);

  std::unique_ptr<Impl> impl_;
};

/// Starts the toolkit with its context "main" of the window's size in
/// pixels, drawing through the base render interface (which must outlive
/// the UI) and using the platform's services. Only one UI may live at a
/// time. Errors: "RmlUi didn't start", "RmlUi made no context".
std::expected<UI, std::string> start_ui(Rml::RenderInterface& base, std::unique_ptr<Platform> platform,
                                        sdl::PixelSize size);

/// Starts the toolkit on the claimed window: its size, its platform
/// services, and drawing on the window's GPU device with 4x multisampling
/// (else 2x, else none). Errors: the window's size error, "RmlUi didn't
/// start", "RmlUi made no context".
std::expected<UI, std::string> start_ui(const sdl::GpuWindow& target);

}  // namespace pvr::rmlui
