/// @file board_menu.h The clickable part of a match menu board: up to 16
/// text items, one of which may be a slider, and the pointer the player
/// moves over the board's picture. Items are placed in the plain interface
/// font (15) and drawn in its second white (16) until pointed at; only the
/// items whose highlight changed are drawn again. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "renderer/match_view/hud/hud_texts.h"
#include "renderer/pictures/surface.h"

namespace pvr::renderer::match_view {

struct MenuItem {
  std::int32_t id = 0;
  std::string text;
  std::int32_t text_x = 0;
  std::int32_t text_y = 0;
  /// The box, all four inclusive.
  std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::int32_t font = kQuietItemFont;
  std::int32_t highlight_font = kInterfaceFont;
  /// 0 plain, 1 highlighted, -1 not yet drawn.
  std::int32_t drawn_state = -1;
  std::int32_t state = -1;
  bool slider = false;
  std::int32_t slider_colour = 0;
};

/// A slider item's colour; off for a plain item.
struct SliderLook {
  std::int32_t colour = 0;
  bool on = false;
};

/// What a click gives: nothing, an item or a moved slider, with the item's id.
struct MenuClick {
  enum class Kind : std::uint8_t { none, item, slider };
  Kind kind = Kind::none;
  std::int32_t id = 0;
};

class BoardMenu {
 public:
  static constexpr std::size_t kMaxItems = 16;

  /// The pointer at the board's centre, inactive; no items.
  BoardMenu(std::int32_t width, std::int32_t height, std::int32_t background, std::int32_t highlight);

  /// Removes every item; with `centre` the pointer goes to the centre, else
  /// it is clamped into the new size.
  void reset(std::int32_t width, std::int32_t height, bool centre);
  /// Places an item's words at (x, y), centred on x when asked. Refused
  /// (false) when 16 items exist or font 15 is missing.
  bool add_item(const TextDriver& driver, std::int32_t x, std::int32_t id, std::string_view text, std::int32_t y,
                bool centre, SliderLook slider);
  void set_bounds(std::int32_t width, std::int32_t height);
  /// Puts the pointer on the centre of each item of id 0.
  void point_at_first();
  /// Puts the pointer on the centre of the first item of the id; false
  /// (nothing moves) when there is none.
  bool point_at(std::int32_t id);
  /// Moves the pointer by the keys: to the centre of the next plain item
  /// after the one under it (step 1) or the one before it (step -1), from
  /// the last to the first and back; from no item, to the first or last.
  void step_pointer(std::int32_t step);
  void move_pointer(std::int32_t dx, std::int32_t dy);
  /// The dragged slider while one is held, else the first item whose box
  /// holds the point, else -1 (indices into items()).
  std::int32_t item_at(std::int32_t x, std::int32_t y) const;
  /// A click at the pointer; a slider stores its new 16.16 value.
  MenuClick click(std::int32_t& value);
  /// Draws the items whose highlight changed since they were last drawn.
  void draw_items(IndexedSurface& picture, const TextDriver& driver, std::int32_t value);

  std::int32_t pointer_x() const { return pointer_x_; }
  std::int32_t pointer_y() const { return pointer_y_; }
  bool pointer_active() const { return pointer_active_; }
  std::int32_t held() const { return held_; }
  /// Ends a slider drag.
  void release() { held_ = 0; }
  const std::vector<MenuItem>& items() const { return items_; }

 private:
  void outline(IndexedSurface& picture, const MenuItem& item, std::int32_t colour) const;

  std::int32_t background_;
  std::int32_t highlight_;
  std::int32_t pointer_x_;
  std::int32_t pointer_y_;
  bool pointer_active_ = false;
  std::int32_t max_x_;
  std::int32_t max_y_;
  std::int32_t held_ = 0;
  std::int32_t slider_width_;
  std::vector<MenuItem> items_;
};

}  // namespace pvr::renderer::match_view
