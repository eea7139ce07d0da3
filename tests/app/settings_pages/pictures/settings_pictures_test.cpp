/// @file settings_pictures_test.cpp The five settings sections and the
/// welcome page, usable and not, drawn headless on the CPU at 1280 x 720
/// with the fields the pages' own models make from fixed settings, match
/// their pictures (the frames shrunk to 320 x 180 by averaging, compared
/// exactly). PVR_UPDATE_GOLDEN=1 writes them anew
/// (`PVR_UPDATE_GOLDEN=1 ctest --test-dir build/test -R app_settings_pictures`).
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/settings_pages/controls_section.h"
#include "app/settings_pages/settings_page.h"
#include "app/settings_pages/welcome_page.h"
#include "pages/support/page_kit.h"
#include "rml/support/cpu_render.h"

namespace pvr::test {
namespace {

// Draws each page once on the CPU and compares the result with a stored PNG. A Shot picks the page
// and its optional extras; the test fills the page models from fixed settings, loads the matching
// document, draws one frame and shrinks it. The shrunk frame is then either written as the new
// picture or compared byte for byte with the stored one. The two sizes here set the shape of the
// stored pictures, so changing either makes the existing ones fail the size checks.
constexpr int kShrunkWidth = 320;
constexpr int kShrunkHeight = 180;

std::filesystem::path golden_folder() { return base_folder() / "tests" / "app" / "settings_pages" / "goldens"; }

// Uses libpng's simplified reader, which needs the structure zeroed and its version set before the
// first call. A file that can't be opened or decoded gives nullopt, which the test reports as a
// missing picture.
std::optional<RgbaPicture> read_png(const std::filesystem::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return std::nullopt;
  // Must come after the header is read, which sets the file's own format, and before
  // PNG_IMAGE_SIZE, which computes the buffer's size from it. libpng then converts whatever the
  // file holds to four bytes a pixel.
  image.format = PNG_FORMAT_RGBA;
  RgbaPicture picture{static_cast<int>(image.width), static_cast<int>(image.height),
                      std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
  // A row stride of 0 means tightly packed rows, the layout that shrink writes as well.
  if (png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr) == 0) return std::nullopt;
  return picture;
}

// Averages square blocks, each channel on its own. The block's side comes from the width alone,
// 1280 / 320 = 4, so the frame must be at least 180 * 4 = 720 pixels high or the reads run past
// its end.
RgbaPicture shrink(const RgbaPicture& frame) {
  const int block = frame.width / kShrunkWidth;
  RgbaPicture small{kShrunkWidth, kShrunkHeight, std::vector<std::uint8_t>(kShrunkWidth * kShrunkHeight * 4)};
  for (int y = 0; y < kShrunkHeight; ++y) {
    for (int x = 0; x < kShrunkWidth; ++x) {
      for (int c = 0; c < 4; ++c) {
        int sum = 0;
        for (int dy = 0; dy < block; ++dy) {
          for (int dx = 0; dx < block; ++dx) {
            sum += frame.pixels[static_cast<std::size_t>(((y * block + dy) * frame.width + x * block + dx) * 4 + c)];
          }
        }
        // Adding half the divisor rounds to nearest instead of down: with 16 pixels a sum of 104
        // gives 112 / 16 = 7, not 6. The largest sum, 16 * 255 = 4080, gives 4088 / 16 = 255, so
        // the cast loses nothing.
        small.pixels[static_cast<std::size_t>((y * kShrunkWidth + x) * 4 + c)] =
            static_cast<std::uint8_t>((sum + block * block / 2) / (block * block));
      }
    }
  }
  return small;
}

/// The settings the sections show: a player whose nick differs, a scale, a
/// detail and volumes off their defaults, and one binding changed.
startup::Settings shown_settings() {
  startup::Settings settings;
  settings.player_name = "Ada Lovelace";
  settings.ui_scale = startup::UiScale::x1_5;
  settings.detail = 3;
  settings.see_through_tags = true;
  settings.ui_audio = 80;
  settings.game_music = 45;
  settings.gpu_driver = "vulkan";
  return settings;
}

app::WelcomeCandidate usable_candidate() {
  app::WelcomeCandidate candidate;
  candidate.folder = "/home/player/.steam/steam/steamapps/common/Vizid Ezezaridev";
  candidate.check.has_exe = true;
  candidate.check.has_archive = true;
  // Holds a value rather than an error, so the schemes count as read.
  candidate.check.schemes = {};
  candidate.check.recordings = 12;
  return candidate;
}

app::WelcomeCandidate unusable_candidate() {
  app::WelcomeCandidate candidate;
  candidate.folder = "/home/player/Games/Copy";
  candidate.source = 1;
  candidate.check.has_archive = true;
  candidate.check.recordings = 1;
  // The error goes into the same member that holds a value in the usable candidate. With the
  // missed folder below, the page has two separate problems to draw.
  candidate.check.schemes =
      std::unexpected(assets::BuiltinSchemesError{assets::BuiltinSchemesErrorKind::no_wa_exe, 5, 0});
  candidate.missed = app::MissedFolder{"/tmp/empty", {}};
  return candidate;
}

// The name serves both as the picture's file name and as the test's name, so it must be unique and
// hold only letters, digits and underscores, as GoogleTest demands.
struct Shot {
  std::string name;
  app::MenuPage page;
  std::optional<app::ControlsAsked> asked;
  std::optional<app::WelcomeCandidate> welcome;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in its messages instead
// of the struct's raw bytes.
void PrintTo(const Shot& shot, std::ostream* out) { *out << shot.name; }

// A failed ASSERT leaves only this function: the remaining fields stay unset, but the calling test
// goes on and is marked as failed.
void set_all(rmlui::UI& ui, std::string_view model, const rmlui::ModelContents& fields) {
  for (const auto& [name, value] : fields) {
    ASSERT_TRUE(ui.set_model_value(model, name, value)) << model << "." << name;
  }
}

class SettingsPictures : public ::testing::TestWithParam<Shot> {};

TEST_P(SettingsPictures, MatchTheirPicture) {
  const Shot& shot = GetParam();
  PageKit kit({1280, 720}, Drawing::cpu);
  ASSERT_EQ(kit.error(), "") << "the fonts are missing (run scripts/setup.sh)";
  kit.ui().set_scale({1.0f, true});
  const startup::Settings settings = shown_settings();
  rmlui::UI& ui = kit.ui();
  set_all(ui, app::kSettingsModel, app::settings_fields(settings));
  const std::vector<std::string> screens{"Screen 1", "Screen 2"};
  set_all(ui, app::kSettingsModel, app::screen_fields(screens, "Screen 1"));
  const std::vector<std::string> drivers{"vulkan"};
  set_all(ui, app::kSettingsModel, app::renderer_fields(drivers, "vulkan", settings));
  // Only the controls shot has a value in asked; the other shots pass nullopt.
  set_all(ui, app::kSettingsModel, app::controls_fields(settings.bindings, shot.asked));
  set_all(ui, app::kTitleLineModel, app::settings_title_fields(shot.page));
  if (shot.welcome) set_all(ui, app::kWelcomeModel, app::welcome_fields(*shot.welcome));
  const auto& documents = page_documents();
  // The end iterator means that no document is listed for the page, so it is checked before the
  // dereference below.
  const auto document = std::ranges::find(documents, std::optional(shot.page), &PageDocument::page);
  ASSERT_NE(document, documents.end());
  ASSERT_TRUE(kit.load(*document).has_value());
  // A fixed, opaque background keeps the pixels that the page leaves uncovered the same from run
  // to run.
  kit.headless().cpu()->clear({22, 34, 66, 255});
  kit.headless().frame();
  const RgbaPicture frame = kit.headless().cpu()->frame();
  const RgbaPicture actual = shrink(frame);
  const std::string file = shot.name + ".png";
  // Being set is enough: an empty value or 0 also writes the pictures. Nothing is compared in that
  // case, so the test passes once the file is written.
  if (std::getenv("PVR_UPDATE_GOLDEN") != nullptr) {
    std::filesystem::create_directories(golden_folder());
    ASSERT_TRUE(write_png((golden_folder() / file).string(), actual));
    return;
  }
  const auto expected = read_png(golden_folder() / file);
  ASSERT_TRUE(expected.has_value()) << "no picture " << (golden_folder() / file);
  // Sizes are checked first because pictures of different shapes can hold equally many bytes.
  ASSERT_EQ(expected->width, actual.width);
  ASSERT_EQ(expected->height, actual.height);
  if (expected->pixels != actual.pixels) {
    // Writes the full 1280 x 720 frame, not the shrunk one, into the working directory for
    // viewing. It has the stored picture's name but not its size, so it can't be copied over it.
    write_png(file, frame);
    FAIL() << file << " differs; the page drawn is " << std::filesystem::absolute(file);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, SettingsPictures,
    ::testing::Values(Shot{"general", app::MenuPage::settings_general, std::nullopt, std::nullopt},
                      Shot{"display", app::MenuPage::settings_display, std::nullopt, std::nullopt},
                      Shot{"match", app::MenuPage::settings_match, std::nullopt, std::nullopt},
                      Shot{"sound", app::MenuPage::settings_sound, std::nullopt, std::nullopt},
                      Shot{"controls", app::MenuPage::settings_controls, app::ControlsAsked{43, 0}, std::nullopt},
                      Shot{"welcome_usable", app::MenuPage::welcome, std::nullopt, usable_candidate()},
                      Shot{"welcome_unusable", app::MenuPage::welcome, std::nullopt, unusable_candidate()}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace pvr::test
