/// @file page_kit.cpp The page documents and the headless kit that shows them.
#include "pages/support/page_kit.h"

#include <png.h>

#include <cstdlib>

#include "pages/support/page_models.h"

namespace pvr::test {

const std::vector<PageDocument>& page_documents() {
  static const std::vector<PageDocument> documents = [] {
    std::vector<PageDocument> all;
    for (std::size_t p = 0; p < app::menu_page_count; ++p) {
      const auto page = static_cast<app::MenuPage>(p);
      all.push_back({std::string(app::menu_page_document(page)), "menu", rmlui::PageMode::page, page});
    }
    all.push_back({"pages/toast.rml", "toast", rmlui::PageMode::overlay, std::nullopt});
    all.push_back({"pages/match-mark.rml", "match-mark", rmlui::PageMode::overlay, std::nullopt});
    all.push_back({"pages/please-wait.rml", "please-wait", rmlui::PageMode::modal, std::nullopt});
    all.push_back({"pages/loading-spinner.rml", "loading-spinner", rmlui::PageMode::overlay, std::nullopt});
    return all;
  }();
  return documents;
}

std::filesystem::path base_folder() {
  if (const char* root = std::getenv("PVR_SOURCE_DIR"); root != nullptr && *root != '\0') return root;
  return PVR_SOURCE_FOLDER;
}

PageKit::PageKit(sdl::PixelSize size, Drawing drawing) : headless_(std::make_unique<HeadlessUi>(size, drawing)) {
  if (!headless_->started() || !headless_->start_error().empty()) {
    error_ = headless_->start_error();
    return;
  }
  error_ = add_stand_in_models(ui());
  if (error_.empty()) error_ = add_stand_in_pictures(ui());
}

std::expected<void, std::string> PageKit::load(const PageDocument& document) {
  for (const auto& [name, value] : sections_for(document.page)) {
    if (auto set = ui().set_model_value("sections", name, value); !set) return std::unexpected(set.error());
  }
  // One kit may load several pages in turn, so the classes of the page before are cleared first. A
  // new class returned by classes_for() must join this list, or it stays set for the next page.
  for (const char* name : {"staged", "replays-listed", "lobby-players"}) ui().set_class(name, false);
  for (const auto& name : classes_for(document.page)) ui().set_class(name, true);
  auto loaded = ui().load_page(document.name, base_folder() / document.file, document.mode);
  ui().update();
  return loaded;
}

std::optional<RgbaPicture> read_png(const std::filesystem::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return std::nullopt;
  // The format must be set before PNG_IMAGE_SIZE, which works out the buffer's bytes from it. The
  // row stride of 0 below means rows without padding.
  image.format = PNG_FORMAT_RGBA;
  RgbaPicture picture{static_cast<int>(image.width), static_cast<int>(image.height),
                      std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
  if (png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr) == 0) return std::nullopt;
  return picture;
}

RgbaPicture shrink_picture(const RgbaPicture& frame, int width, int height) {
  // One block size serves both axes: 1280 shrunk to 320 gives 4, so 16 pixels make one. Half of 16
  // is added before dividing, so a sum of 24 gives 2 and 23 gives 1.
  const int block = frame.width / width;
  RgbaPicture small{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height * 4))};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < 4; ++c) {
        int sum = 0;
        for (int dy = 0; dy < block; ++dy) {
          for (int dx = 0; dx < block; ++dx) {
            sum += frame.pixels[static_cast<std::size_t>(((y * block + dy) * frame.width + x * block + dx) * 4 + c)];
          }
        }
        small.pixels[static_cast<std::size_t>((y * width + x) * 4 + c)] =
            static_cast<std::uint8_t>((sum + block * block / 2) / (block * block));
      }
    }
  }
  return small;
}

}  // namespace pvr::test
