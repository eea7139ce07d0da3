/// @file map_editor.cpp The map editor's state and its operations.
#include "game/maps/map_editor.h"

#include <algorithm>
#include <cstdlib>

#include "assets/maps/files/map_file.h"
#include "assets/pictures/colour_cut.h"

namespace pvr::game {
namespace {

/// The seed step of the editor's "new seed" action.
std::uint32_t step_seed(std::uint32_t x) { return x * 1664525u + 1013904223u; }

// A level that comes with a picture or from a custom map is reset past this bound, not clamped:
// 101 becomes 0, not 100.
constexpr std::uint32_t kMaxWaterLevel = 100;

}  // namespace

// The pixel limit is 2^28, as many as 16384 x 16384. The constructor decodes a picture map's PNG
// with these options.
assets::PngReadOptions editor_png_options() {
  return assets::PngReadOptions{.mode = assets::PngMode::picture,
                                .seed = 1,
                                .large_pixels = 0,
                                .large_check = false,
                                .allow_large = true,
                                .prefer_black = false,
                                .pixel_limit = 268'435'456};
}

namespace {

// The index comes from the caller and the group from an existing code, so the theme can change
// while the group stays.
std::uint32_t theme_code_in_group(std::int32_t index, std::uint32_t code_of_group) {
  return assets::theme_code({.index = index, .group = assets::theme_index(code_of_group).group});
}

}  // namespace

std::int32_t step_percentage(std::int32_t value, bool back) {
  // Rounds to the nearest of steps 0 to 9: 50 gives (450 + 50) / 100 = 5. The product is made in
  // 64 bits so that no value overflows, and the clamp puts negative values on step 0 and large
  // ones on step 9.
  std::int64_t k = std::clamp<std::int64_t>((9 * std::int64_t{value} + 50) / 100, 0, 9);
  // Going back adds 9 instead of taking 1 away, because -1 % 10 is -1 in C++. Step 0 goes back to
  // (0 + 9) % 10 = 9.
  k = back ? (k + 9) % 10 : (k + 1) % 10;
  // The division rounds down, so step 5 gives 55 and step 9 exactly 100. Each result snaps back to
  // its own step, so repeated calls don't drift.
  return static_cast<std::int32_t>(k * 100 / 9);
}

// First finds a level that can stand without a picture, then lets a picture map's own level and
// picture replace it. If the picture can't be taken out or decoded, the editor stays on the first
// level.
MapEditor::MapEditor(const MapChoice& choice) {
  std::optional<assets::LevelInfo> start;
  if (const auto* bytes = std::get_if<utils::Bytes>(&choice)) {
    const auto file = assets::read_map_file(*bytes);
    // Bytes of another kind, or bytes that don't read, leave start empty and get the level of
    // random seed 0 for now.
    if (file && file->kind == static_cast<std::uint32_t>(assets::MapFileKind::seeded)) start = file->level;
  } else {
    start = level_of_choice(choice);
  }
  if (!start) start = level_of_choice(random_map_choice(0));
  level_ = start.value_or(assets::LevelInfo{});
  // Set here because the early returns below skip refresh().
  choice_ = level_;

  const auto* bytes = std::get_if<utils::Bytes>(&choice);
  if (!bytes) return;
  const auto png = assets::picture_map_png(*bytes);
  if (!png) return;
  auto picture = assets::read_png_map(*png, editor_png_options());
  if (!picture) return;
  // The picture map's own level, its shares too: an editor opened again on
  // the map it made shows the values that map was made with.
  level_ = picture->level;
  // The check adopt_level makes is repeated here, since adopt_level would keep the old shares
  // instead of the picture's.
  if (level_.water_level > kMaxWaterLevel) level_.water_level = 0;
  picture_ = std::move(*picture);
  // After warnings the stored PNG is not reused: the empty view makes encode_picture write the
  // pixels anew. picture_ must be set first, as encode_picture reads it.
  encode_picture(picture_->warnings.empty() ? *png : utils::ByteView{});
  refresh();
}

void MapEditor::refresh() {
  if (png_halves_) {
    // Works on a copy, so the file written has last_field 0 while level_ keeps its own value.
    assets::LevelInfo level = level_;
    level.last_field = 0;
    choice_ = assets::write_picture_map(level, *png_halves_);
  } else {
    choice_ = level_;
  }
}

std::int32_t MapEditor::shape() const {
  return static_cast<std::int32_t>(std::min<std::uint32_t>(level_.shape, 3)) + (level_.cavern != 0 ? 4 : 0);
}

void MapEditor::set_generated(std::int32_t shape_code, std::uint32_t land_seed, std::uint32_t object_seed) {
  if (picture_) return;
  // Code 6 splits into cavern 1 and shape 6 % 4 = 2, which shape() joins to 6 again.
  const std::int32_t code = std::clamp(shape_code, 0, 7);
  level_.land_seed = land_seed;
  level_.object_seed = object_seed;
  level_.cavern = code >= 4 ? 1 : 0;
  level_.shape = static_cast<std::uint32_t>(code % 4);
  level_.spawn_places = assets::kDefaultSpawnPlaces;
  refresh();
}

void MapEditor::reseed() {
  // A reference, so the step below changes the field in level_ itself. The other seed stays as it
  // is.
  std::uint32_t& seed = picture_ ? level_.land_seed : level_.object_seed;
  seed = step_seed(seed);
  refresh();
}

void MapEditor::step_theme(bool back) {
  const assets::ThemeIndex theme = assets::theme_index(level_.theme_code);
  const std::int32_t i = theme.index;
  // Adding kThemeCount - 1 steps back without a negative operand: index 0 goes to the last theme,
  // and the last one forward to 0.
  const std::int32_t next = back ? (i + assets::kThemeCount - 1) % assets::kThemeCount : (i + 1) % assets::kThemeCount;
  level_.theme_code = assets::theme_code({.index = next, .group = picture_ ? theme.group : 0});
  refresh();
}

void MapEditor::step_objects(bool back) {
  if (picture_) return;
  // A share between steps snaps before it moves: 50 counts as step 5, so forward gives 66 and back
  // 44.
  level_.objects_percent =
      static_cast<std::uint32_t>(step_percentage(static_cast<std::int32_t>(level_.objects_percent), back));
  refresh();
}

void MapEditor::step_bridges(bool back) {
  if (picture_) return;
  level_.bridges_percent =
      static_cast<std::uint32_t>(step_percentage(static_cast<std::int32_t>(level_.bridges_percent), back));
  refresh();
}

void MapEditor::toggle_border() {
  // Any value but 0 counts as on, so toggling a 2 twice leaves 1.
  level_.border = level_.border == 0 ? 1 : 0;
  refresh();
}

// The new PngPicture's own level is left unset, since refresh writes level_ with the picture.
// encode_picture needs picture_, and refresh needs the halves it makes, so the order matters.
void MapEditor::take_picture(const assets::PalettedPicture& picture) {
  assets::PngPicture png;
  png.width = picture.width;
  png.height = picture.height;
  png.palette = picture.palette;
  png.colour_count = picture.colour_count;
  png.pixels = picture.pixels;
  picture_ = std::move(png);
  encode_picture();
  refresh();
}

void MapEditor::take_picture_level(const assets::PalettedPicture& picture) {
  // The new level is complete before it is assigned, so the shares and theme code read from level_
  // are still the old ones.
  level_ = assets::LevelInfo{.land_seed = 0,
                             .object_seed = 0,
                             .cavern = 0,
                             .shape = 0,
                             .border = 1,
                             .objects_percent = level_.objects_percent,
                             .bridges_percent = level_.bridges_percent,
                             .water_level = 0,
                             .theme_code = theme_code_in_group(0, level_.theme_code),
                             .last_field = 0,
                             .spawn_places = 0};
  take_picture(picture);
}

void MapEditor::take_cus(const assets::LevelInfo& level, const assets::PalettedPicture& picture) {
  take_cus_level(level);
  take_picture(picture);
}

// Doesn't remake the choice; in take_cus the take_picture that follows does.
void MapEditor::take_cus_level(const assets::LevelInfo& level) {
  // Saved before adopt_level overwrites it: the group kept is the editor's, not the custom map's.
  const std::uint32_t previous_code = level_.theme_code;
  adopt_level(level);
  level_.theme_code = theme_code_in_group(0, previous_code);
  level_.last_field = 0;
  level_.spawn_places = 0;
}

void MapEditor::take_png(const assets::PngPicture& picture, utils::ByteView stored) {
  adopt_level(picture.level);
  picture_ = picture;
  encode_picture(stored);
  refresh();
}

void MapEditor::reduce_colours() {
  if (!picture_ || picture_->colour_count <= kMapEditorColourLimit) return;
  assets::PalettedPicture paletted{.width = picture_->width,
                                   .height = picture_->height,
                                   .palette = picture_->palette,
                                   .colour_count = picture_->colour_count,
                                   .pixels = picture_->pixels};
  // Going through take_picture remakes the halves and the choice too, while the level stays.
  take_picture(assets::cut_map_colours(paletted));
}

bool MapEditor::too_many_colours() const { return picture_ && picture_->colour_count > kMapEditorColourLimit; }

bool MapEditor::unplayable_size() const {
  return picture_ && assets::check_map_size(picture_->width, picture_->height, level_.cavern != 0).has_value();
}

utils::Bytes MapEditor::map_file_bytes() const {
  // refresh stores bytes only when there are picture halves, so a generated level falls through to
  // the seeded file.
  if (const auto* bytes = std::get_if<utils::Bytes>(&choice_)) return *bytes;
  return assets::write_seeded_map(level_);
}

std::optional<utils::Bytes> MapEditor::png_bytes() const {
  const auto* bytes = std::get_if<utils::Bytes>(&choice_);
  if (!bytes) return std::nullopt;
  const auto png = assets::picture_map_png(*bytes);
  if (!png) return std::nullopt;
  // A copy, so the result stays valid when a later change replaces choice_.
  return utils::Bytes(png->begin(), png->end());
}

void MapEditor::adopt_level(const assets::LevelInfo& level) {
  const assets::LevelInfo kept = level_;
  level_ = level;
  level_.objects_percent = kept.objects_percent;
  level_.bridges_percent = kept.bridges_percent;
  if (level_.water_level > kMaxWaterLevel) level_.water_level = 0;
}

void MapEditor::encode_picture(utils::ByteView stored) {
  // Needs picture_ to be set, as it is dereferenced unchecked. Without a stored file, or when no
  // halves can be cut from it, the next line encodes the pixels afresh.
  png_halves_ = stored.empty() ? std::nullopt : assets::cut_png_halves(*picture_, stored);
  if (!png_halves_) png_halves_ = assets::write_png_map(*picture_);
  // The editor's pictures always have width * height pixels and at most 256
  // colours, so encoding them cannot fail.
  if (!png_halves_) std::abort();
}

}  // namespace pvr::game
