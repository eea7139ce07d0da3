/// @file main.cpp pvr-rml-render: lays out an interface document with the
/// three interface fonts and writes what it shows as a PNG. Pictures of the
/// document are read from files; "picture:" sources show nothing. Exits 0
/// when the picture is written, 1 when a font, the document or the picture
/// fails, 2 on a usage error.
#include <SDL3/SDL.h>
#include <SDL3_image/SDL_image.h>
#include <cxxopts.hpp>
#include <fmt/format.h>

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "rml/core.h"
#include "rml/support/cpu_render.h"
#include "rml/support/test_fonts.h"

namespace {

// The command line is parsed and checked first, so that a usage error leaves before the interface
// library is started. Then one pass runs: the library is given its system interface and
// initialised, the fonts are loaded, the document is laid out in a context of the requested size,
// and the rendered frame goes to write_png. The library's messages reach standard error through
// the system interface, and pictures reach the renderer through its loader callback. The library
// keeps pointers to both interfaces, so they must live until Rml::Shutdown has returned.
class PrintingSystem : public Rml::SystemInterface {
 public:
  bool LogMessage(Rml::Log::Type, const Rml::String& message) override {
    fmt::print(stderr, "{}\n", message);
    // True tells RmlUi to carry on after the message; false asks it to break into the debugger.
    return true;
  }
};

std::optional<pvr::test::RgbaPicture> load_picture(const std::string& path) {
  SDL_Surface* loaded = IMG_Load(path.c_str());
  if (loaded == nullptr) return std::nullopt;
  // ABGR8888 names a packed 32-bit value, so on a little-endian machine the bytes lie in memory as
  // R, G, B, A, whatever format the file had.
  SDL_Surface* rgba = SDL_ConvertSurface(loaded, SDL_PIXELFORMAT_ABGR8888);
  SDL_DestroySurface(loaded);
  if (rgba == nullptr) return std::nullopt;
  pvr::test::RgbaPicture picture{rgba->w, rgba->h, {}};
  for (int y = 0; y < rgba->h; ++y) {
    // Rows are found by pitch, since a surface may pad them. Only w * 4 bytes of each are copied,
    // so a row 3 pixels wide adds 12 bytes even when its pitch is larger.
    const auto* row = static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::ptrdiff_t>(y) * rgba->pitch;
    picture.pixels.insert(picture.pixels.end(), row, row + rgba->w * 4);
  }
  SDL_DestroySurface(rgba);
  return picture;
}

constexpr std::string_view kUsage =
    "usage: pvr-rml-render DOCUMENT OUTPUT.png [--width W] [--height H] [--dp R] [--fonts DIR]\n";

}  // namespace

int main(int argc, char** argv) {
  cxxopts::Options options("pvr-rml-render", "Renders an interface document to a PNG.");
  options.add_options()("document", "the document (.rml)", cxxopts::value<std::string>())(
      "output", "the PNG to write", cxxopts::value<std::string>())(
      "width", "width in pixels", cxxopts::value<int>()->default_value("1280"))(
      "height", "height in pixels", cxxopts::value<int>()->default_value("720"))(
      "dp", "pixels per density-independent pixel", cxxopts::value<float>()->default_value("1"))(
      "fonts", "folder of the fonts", cxxopts::value<std::string>()->default_value(pvr::test::TestFonts::folder()))(
      "h,help", "this text");
  options.parse_positional({"document", "output"});
  options.positional_help("DOCUMENT OUTPUT.png");
  try {
    const auto args = options.parse(argc, argv);
    if (args.count("help") != 0) {
      fmt::print("{}", options.help());
      return 0;
    }
    // A third bare argument has no option to go to and lands in unmatched(), which makes it a
    // usage error.
    if (args.count("document") == 0 || args.count("output") == 0 || !args.unmatched().empty()) {
      fmt::print(stderr, "{}", kUsage);
      return 2;
    }
    const int width = args["width"].as<int>();
    const int height = args["height"].as<int>();
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
      fmt::print(stderr, "pvr-rml-render: the size must be from 1 to 16384 pixels a side\n{}", kUsage);
      return 2;
    }
    PrintingSystem system;
    pvr::test::CpuRenderInterface render(width, height, {0, 0, 0, 255});
    render.loader = load_picture;
    // Set before Initialise, so that messages of the start-up are printed too.
    Rml::SetSystemInterface(&system);
    Rml::Initialise();
    pvr::test::TestFonts fonts;
    if (!fonts.load(args["fonts"].as<std::string>())) {
      // A picture drawn without its fonts would show no text: none is written.
      fmt::print(stderr, "pvr-rml-render: the fonts of {} don't load\n", args["fonts"].as<std::string>());
      Rml::Shutdown();
      Rml::SetSystemInterface(nullptr);
      return 1;
    }
    Rml::Context* context = Rml::CreateContext("main", {width, height}, &render);
    context->SetDensityIndependentPixelRatio(args["dp"].as<float>());
    Rml::ElementDocument* document = context->LoadDocument(args["document"].as<std::string>());
    // Failure is assumed until the PNG is written, so a document that doesn't load still passes
    // through the shutdown below and exits with 1.
    int result = 1;
    if (document != nullptr) {
      document->Show();
      // A loaded document is hidden until Show, and Render draws the layout that Update has worked
      // out, so the three calls keep this order.
      context->Update();
      context->Render();
      result = pvr::test::write_png(args["output"].as<std::string>(), render.frame()) ? 0 : 1;
      if (result != 0) fmt::print(stderr, "pvr-rml-render: {} isn't written\n", args["output"].as<std::string>());
    }
    Rml::Shutdown();
    Rml::SetSystemInterface(nullptr);
    return result;
  } catch (const cxxopts::exceptions::exception& error) {
    // cxxopts' exceptions derive from std::exception, so this clause must stand first for usage
    // errors to exit with 2.
    fmt::print(stderr, "pvr-rml-render: {}\n{}", error.what(), kUsage);
    return 2;
  } catch (const std::exception& error) {
    fmt::print(stderr, "pvr-rml-render: {}\n", error.what());
    return 1;
  }
}
