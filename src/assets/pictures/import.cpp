/// @file import.cpp Listing and importing pictures of "User\Import".
#include "assets/pictures/import.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "filesystem/game_folder.h"
#include "utils/ascii.h"

namespace pvr::assets {

namespace {

// Finds pictures in one fixed folder by their file name endings, and turns a chosen one into a
// vector of colours through a decoder the caller supplies. The name's ending alone picks the type
// passed to the decoder. The size rule at the end is independent of importing.
constexpr std::string_view kImportFolder = "User\\Import";

bool ends_with_folded(std::string_view name, std::string_view ending) {
  return pvr::utils::ends_with_ignoring_ascii_case(name, ending);
}

std::int32_t divide_up(std::int32_t value, std::int32_t scale) {
  // The sum is made in 64 bits because value + scale - 1 can pass the 32-bit range. With scale 2,
  // 1921 gives 961, and 0 is raised to 1.
  const auto result = (static_cast<std::int64_t>(value) + scale - 1) / scale;
  return static_cast<std::int32_t>(std::max<std::int64_t>(result, 1));
}

}  // namespace

std::optional<PictureType> picture_type_of_name(std::string_view name) {
  // The order must match PictureType's numbers, since the position found is cast straight to the
  // type.
  static constexpr std::array<std::string_view, 4> kEndings = {".bmp", ".jpg", ".pcx", ".tga"};
  for (std::size_t i = 0; i < kEndings.size(); ++i) {
    if (ends_with_folded(name, kEndings[i])) return static_cast<PictureType>(i);
  }
  return std::nullopt;
}

std::vector<std::string> list_import_pictures(const std::filesystem::path& folder) {
  auto names = pvr::filesystem::GameFolder(folder).entries(kImportFolder, pvr::filesystem::EntryKind::files);
  std::erase_if(names, [](const std::string& name) { return !picture_type_of_name(name); });
  std::sort(names.begin(), names.end());
  return names;
}

std::expected<ImportedPicture, std::string> import_picture(const std::filesystem::path& folder, std::string_view name,
                                                           const PictureDecoder& decode) {
  const auto game_path = fmt::format("{}\\{}", kImportFolder, name);
  const auto shown = pvr::filesystem::utf8_from_system_text(game_path).value_or(game_path);
  const auto type = picture_type_of_name(name);
  // A name is one file of the folder: one holding a separator is refused
  // rather than followed into another folder.
  const bool plain_name = name.find_first_of("\\/") == std::string_view::npos;
  // A name with an unknown ending or a separator never reaches the disk and fails like an
  // unreadable file. Bytes therefore exist only when type does, which the *type below relies on.
  const auto bytes = type && plain_name ? pvr::filesystem::GameFolder(folder).read_whole(game_path) : std::nullopt;
  if (!bytes) return std::unexpected(fmt::format("{} can't be read", shown));

  auto decoded = decode(*bytes, *type);
  if (!decoded) return std::unexpected(fmt::format("{} can't be imported: {}", shown, decoded.error()));
  ImportedPicture picture{decoded->width, decoded->height, {}};
  picture.pixels.reserve(decoded->pixels.size() / 3);
  for (std::size_t i = 0; i + 2 < decoded->pixels.size(); i += 3) {
    picture.pixels.push_back({decoded->pixels[i], decoded->pixels[i + 1], decoded->pixels[i + 2]});
  }
  return picture;
}

LowResolutionSize low_resolution_size(std::int32_t width, std::int32_t height) {
  // The division rounds down: height 1079 keeps scale 1, while 1920 x 1080 gives scale 2 and 960 x
  // 540.
  const std::int32_t scale = std::max(height / 540, 1);
  return {divide_up(width, scale), divide_up(height, scale), scale};
}

}  // namespace pvr::assets
