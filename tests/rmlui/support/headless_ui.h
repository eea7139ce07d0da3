/// @file headless_ui.h A started interface layer without a window: the UI
/// with the three interface fonts over the recording render interface (or
/// the CPU one, to take page pictures), a fake platform, the fixture pages,
/// and helpers that give it keys, clicks and typed text.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "controls/ui_input.h"
#include "rml/core.h"
#include "rml/support/cpu_render.h"
#include "rml/support/recording_render.h"
#include "rmlui/support/fake_platform.h"
#include "rmlui/ui.h"

namespace pvr::test {

/// What the UI draws through.
enum class Drawing : std::uint8_t { recording, cpu };

class HeadlessUi {
 public:
  /// Starts the UI (only one lives at a time) and loads the fonts; a failure
  /// leaves started() false, with the error in start_error().
  explicit HeadlessUi(sdl::PixelSize size = {1280, 720}, Drawing drawing = Drawing::recording);
  /// The same, drawing through a render interface of the caller's, which
  /// must outlive it.
  HeadlessUi(sdl::PixelSize size, Rml::RenderInterface& base);
  ~HeadlessUi();
  HeadlessUi(const HeadlessUi&) = delete;
  HeadlessUi& operator=(const HeadlessUi&) = delete;

  /// The folder of the fixture pages: $PVR_SOURCE_DIR/tests/rmlui/pages,
  /// else the source tree's.
  static std::filesystem::path pages();

  bool started() const { return ui_.has_value(); }
  const std::string& start_error() const { return start_error_; }
  rmlui::UI& ui() { return *ui_; }
  Rml::Context& context();
  FakePlatform& platform() { return *platform_; }
  /// The render interfaces (the one not chosen, or both when the caller's
  /// is used, are null).
  RecordingRenderInterface* recording() { return recording_.get(); }
  CpuRenderInterface* cpu() { return cpu_.get(); }

  /// Loads a fixture page and updates.
  std::expected<void, std::string> load(std::string_view name, std::string_view file,
                                        rmlui::PageMode mode = rmlui::PageMode::page);
  /// Updates and renders.
  void frame();
  /// The frame drawn by the CPU render interface, cleared first.
  RgbaPicture picture();

  // Input; each gives what UI::input gave, and updates after it.
  bool key(controls::UiKey key, bool down, bool repeat = false, bool shift = false, bool ctrl = false);
  /// A key pressed and released; what the press gave.
  bool press(controls::UiKey key, bool shift = false, bool ctrl = false);
  bool pad(controls::PadKey key, bool down);
  bool type(std::string text);
  bool move_to(float x, float y);
  bool button(std::uint8_t button, bool down, float x, float y);
  /// A press and release at a point; what the press gave.
  bool click_at(float x, float y, std::uint8_t button = 0);
  /// The centre of an element's box; none when it has no box.
  std::optional<std::pair<float, float>> centre(std::string_view page, std::string_view id);
  /// Clicks or hovers the centre of an element; false when it has no box.
  bool click(std::string_view page, std::string_view id, std::uint8_t button = 0);
  bool hover(std::string_view page, std::string_view id);

  /// The element of that id on any open document; null when none.
  Rml::Element* element(std::string_view id);
  /// The toolkit's own count of the bindings a model evaluated.
  int evaluations(std::string_view model);

 private:
  void start(sdl::PixelSize size, Rml::RenderInterface& base);

  std::unique_ptr<RecordingRenderInterface> recording_;
  std::unique_ptr<CpuRenderInterface> cpu_;
  FakePlatform* platform_ = nullptr;
  std::optional<rmlui::UI> ui_;
  std::string start_error_;
};

}  // namespace pvr::test
