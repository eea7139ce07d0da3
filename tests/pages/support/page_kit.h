/// @file page_kit.h The 23 page documents, where they lie, and a headless
/// interface layer holding every stand-in model and picture, for the pages'
/// tests and benchmark.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/menu_places/menu_place.h"
#include "rmlui/support/headless_ui.h"
#include "rmlui/ui.h"

namespace pvr::test {

struct PageDocument {
  std::string file;  ///< below the program's base folder: "pages/game.rml"
  std::string name;  ///< the page name it is shown under
  rmlui::PageMode mode;
  std::optional<app::MenuPage> page;  ///< none for the overlays
};

/// The 19 menu pages in page order, then the toast, the match mark and the
/// two waiting overlays.
const std::vector<PageDocument>& page_documents();

/// The folder holding "pages": $PVR_SOURCE_DIR, else the source tree.
std::filesystem::path base_folder();

/// A PNG file's picture as RGBA; none when it doesn't read.
std::optional<RgbaPicture> read_png(const std::filesystem::path& path);
/// The average of each block of a frame that is a whole number of blocks
/// wide and high, as a picture of the given size.
RgbaPicture shrink_picture(const RgbaPicture& frame, int width, int height);

/// A headless UI with every stand-in model and picture added; a failure
/// leaves the error in error().
class PageKit {
 public:
  explicit PageKit(sdl::PixelSize size = {1280, 720}, Drawing drawing = Drawing::recording);
  HeadlessUi& headless() { return *headless_; }
  rmlui::UI& ui() { return headless_->ui(); }
  const std::string& error() const { return error_; }
  /// Loads a document under its page name and updates.
  std::expected<void, std::string> load(const PageDocument& document);

 private:
  std::unique_ptr<HeadlessUi> headless_;
  std::string error_;
};

}  // namespace pvr::test
