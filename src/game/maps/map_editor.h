/// @file map_editor.h The state behind the map editor page: the level being
/// edited, the picture of a picture map with its PNG encoding, and the map
/// choice the editor stands for, remade on every change.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/maps/files/level_info.h"
#include "assets/maps/files/png_reader.h"
#include "assets/maps/files/png_writer.h"
#include "assets/pictures/pictures.h"
#include "game/maps/map_choice.h"
#include "utils/bytes.h"

namespace pvr::game {

/// Most colours a picture map may have.
inline constexpr std::uint16_t kMapEditorColourLimit = 113;

/// The ten steps of the objects and bridges shares: 0, 11, ..., 88, 100. The
/// value first snaps to its nearest step; 100 steps forward to 0, 0 back to 100.
std::int32_t step_percentage(std::int32_t value, bool back);

/// How the editor reads PNG pictures: as pictures, not map files, up to
/// 268,435,456 pixels.
assets::PngReadOptions editor_png_options();

class MapEditor {
 public:
  /// Starts from a choice: a seeded map file's level, a picture map file's
  /// picture with its level (its objects and bridges shares included),
  /// another choice's level, or the level of random seed 0 when the choice
  /// has none.
  explicit MapEditor(const MapChoice& choice);

  const assets::LevelInfo& level() const { return level_; }
  const std::optional<assets::PngPicture>& picture() const { return picture_; }
  const std::optional<assets::PngHalves>& png_halves() const { return png_halves_; }
  /// A generated level without a picture, a picture map file's bytes with one.
  const MapChoice& choice() const { return choice_; }

  /// Remakes the choice from the level and the picture's halves.
  void refresh();
  /// The shape clamped to 0..3, plus 4 for a cavern.
  std::int32_t shape() const;

  /// Without a picture: both seeds, the shape code (clamped to 0..7) and 18
  /// spawn places. With a picture: nothing.
  void set_generated(std::int32_t shape_code, std::uint32_t land_seed, std::uint32_t object_seed);
  /// Steps the seed objects are placed by: the land seed of a picture map,
  /// else the object seed.
  void reseed();
  void step_theme(bool back);
  /// Without a picture only.
  void step_objects(bool back);
  void step_bridges(bool back);
  void toggle_border();

  /// The picture becomes the map's picture; the level stays.
  void take_picture(const assets::PalettedPicture& picture);
  /// A new picture map's level (border on, seeds, shape and water 0, the
  /// previous theme group), then take_picture.
  void take_picture_level(const assets::PalettedPicture& picture);
  /// A custom map's level, then its picture.
  void take_cus(const assets::LevelInfo& level, const assets::PalettedPicture& picture);
  void take_cus_level(const assets::LevelInfo& level);
  /// A whole picture with its level (spawn places included). `stored` is
  /// the PNG file the picture was read from without warnings, if any: its
  /// compressed rows are kept where they give the same pixels.
  void take_png(const assets::PngPicture& picture, utils::ByteView stored = {});
  /// Cuts a picture of more than kMapEditorColourLimit colours down; otherwise nothing.
  void reduce_colours();

  bool too_many_colours() const;
  bool unplayable_size() const;

  /// The choice's bytes for a picture map, else the seeded map file of the level.
  utils::Bytes map_file_bytes() const;
  /// The PNG of a picture map; none without a picture.
  std::optional<utils::Bytes> png_bytes() const;

 private:
  /// The level keeps its objects and bridges shares; a water level outside
  /// 0..100 becomes 0.
  void adopt_level(const assets::LevelInfo& level);
  /// Encodes the picture, or cuts its halves from `stored` (see take_png).
  void encode_picture(utils::ByteView stored = {});

  assets::LevelInfo level_;
  std::optional<assets::PngPicture> picture_;
  std::optional<assets::PngHalves> png_halves_;
  MapChoice choice_;
};

/// What loading a saved map gives: the new editor and the PNG reader's
/// warnings (empty for the other formats).
struct LoadedMap {
  MapEditor editor;
  std::vector<std::string> warnings;
};

}  // namespace pvr::game
