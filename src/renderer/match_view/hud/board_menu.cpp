/// @file board_menu.cpp The board menu's items and pointer.
#include "renderer/match_view/hud/board_menu.h"

#include <algorithm>

namespace pvr::renderer::match_view {

// Lays out a board's items as boxes, finds the one under the pointer and redraws those whose look
// changed. add_item fixes the boxes from the measured text, the pointer methods move one shared
// point, and click and draw_items both look that point up through item_at. A slider being dragged
// overrides the lookup until release or reset. Call reset before adding the items of a new board,
// as slider boxes take their right edge from the width given there.
BoardMenu::BoardMenu(std::int32_t width, std::int32_t height, std::int32_t background, std::int32_t highlight)
    : background_(background),
      highlight_(highlight),
      pointer_x_(width / 2),
      pointer_y_(height / 2),
      max_x_(width),
      max_y_(height),
      slider_width_(width) {}

void BoardMenu::reset(std::int32_t width, std::int32_t height, bool centre) {
  pointer_active_ = false;
  // Sliders added later end at this width; set_bounds changes the pointer's range but not this.
  slider_width_ = max_x_ = width;
  max_y_ = height;
  if (centre) {
    pointer_x_ = width / 2;
    pointer_y_ = height / 2;
  } else {
    // std::clamp needs its upper bound not to be below the lower one, hence the max with 0 for a
    // negative size.
    pointer_x_ = std::clamp(pointer_x_, 0, std::max(width, 0));
    pointer_y_ = std::clamp(pointer_y_, 0, std::max(height, 0));
  }
  // held_ is an index into items_, so it must not outlive them.
  held_ = 0;
  items_.clear();
}

bool BoardMenu::add_item(const TextDriver& driver, std::int32_t x, std::int32_t id, std::string_view text,
                         std::int32_t y, bool centre, SliderLook slider) {
  if (items_.size() >= kMaxItems) return false;
  const auto size = measure_line(driver, kInterfaceFont, text);
  if (!size) return false;
  if (centre) x -= size->width / 2;
  MenuItem item;
  item.id = id;
  // Stores the text up to its first NUL; without one, the min turns npos into the full length.
  item.text.assign(text.substr(0, std::min(text.find('\0'), text.size())));
  item.text_x = x;
  item.text_y = y;
  if (slider.on) {
    // A slider's box covers the bar to the right of the words, not the words. Words 40 wide at x
    // 10 on a board 200 wide give a box from 51 to 195.
    item.x1 = x + size->width + 1;
    item.y1 = y + 1;
    item.x2 = slider_width_ - 5;
    item.y2 = y + size->height;
    item.slider = true;
    item.slider_colour = slider.colour;
  } else {
    item.x1 = x - 3;
    item.y1 = y;
    item.x2 = x + size->width + 1;
    item.y2 = y + size->height + 1;
  }
  items_.push_back(std::move(item));
  return true;
}

void BoardMenu::set_bounds(std::int32_t width, std::int32_t height) {
  max_x_ = width;
  max_y_ = height;
  pointer_x_ = std::clamp(pointer_x_, 0, std::max(width, 0));
  pointer_y_ = std::clamp(pointer_y_, 0, std::max(height, 0));
}

void BoardMenu::point_at_first() {
  // Runs through all items, so with several of id 0 the pointer ends on the last; with none it
  // stays as it was.
  for (const MenuItem& item : items_) {
    if (item.id != 0) continue;
    pointer_active_ = true;
    pointer_x_ = (item.x1 + item.x2) / 2;
    pointer_y_ = (item.y1 + item.y2) / 2;
  }
}

bool BoardMenu::point_at(std::int32_t id) {
  const auto item = std::ranges::find(items_, id, &MenuItem::id);
  if (item == items_.end()) return false;
  pointer_active_ = true;
  pointer_x_ = (item->x1 + item->x2) / 2;
  pointer_y_ = (item->y1 + item->y2) / 2;
  return true;
}

void BoardMenu::step_pointer(std::int32_t step) {
  std::vector<std::size_t> plain;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (!items_[i].slider) plain.push_back(i);
  }
  if (plain.empty() || step == 0) return;
  const std::int32_t under = pointer_active_ ? item_at(pointer_x_, pointer_y_) : -1;
  const auto at = std::ranges::find(plain, static_cast<std::size_t>(under));
  std::size_t next = 0;
  // A slider under the pointer isn't in `plain` and counts as no item.
  if (under < 0 || at == plain.end()) {
    next = step > 0 ? 0 : plain.size() - 1;
  } else {
    const auto from = static_cast<std::size_t>(at - plain.begin());
    // Adding the size before subtracting 1 keeps the unsigned index from wrapping below zero: from
    // 0 of 3 items a step back gives 2.
    next = step > 0 ? (from + 1) % plain.size() : (from + plain.size() - 1) % plain.size();
  }
  const MenuItem& item = items_[plain[next]];
  pointer_active_ = true;
  pointer_x_ = (item.x1 + item.x2) / 2;
  pointer_y_ = (item.y1 + item.y2) / 2;
}

void BoardMenu::move_pointer(std::int32_t dx, std::int32_t dy) {
  pointer_active_ = true;
  pointer_x_ =
      static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{pointer_x_} + dx, 0, std::max(max_x_, 0)));
  pointer_y_ =
      static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{pointer_y_} + dy, 0, std::max(max_y_, 0)));
}

std::int32_t BoardMenu::item_at(std::int32_t x, std::int32_t y) const {
  // While a slider is held the point is ignored, so a drag goes on outside its box. 0 stands for
  // nothing held, so a drag can hold only a slider at index 1 or later.
  if (held_ != 0) return held_;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const MenuItem& item = items_[i];
    if (item.x1 <= x && x <= item.x2 && item.y1 <= y && y <= item.y2) return static_cast<std::int32_t>(i);
  }
  return -1;
}

MenuClick BoardMenu::click(std::int32_t& value) {
  const std::int32_t i = item_at(pointer_x_, pointer_y_);
  if (i < 0 || static_cast<std::size_t>(i) >= items_.size()) return {};
  MenuItem& item = items_[static_cast<std::size_t>(i)];
  if (!item.slider) return {MenuClick::Kind::item, item.id};
  const std::int64_t span = std::int64_t{item.x2} - item.x1 - 5;
  if (span == 0) return {};
  // The bar starts 3 pixels inside the box. For a box from 51 to 195 the span is 139: pointer 54
  // gives 0, 193 gives 1.0, and anything beyond is clamped.
  const std::int64_t v = (std::int64_t{pointer_x_} - item.x1 - 3) * 65536 / span;
  value = static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, 0x10000));
  // Moving the slider leaves its highlight unchanged, so this is what makes draw_items paint the
  // new value.
  item.drawn_state = -1;
  held_ = i;
  if (i == 0) return {};
  return {MenuClick::Kind::slider, item.id};
}

void BoardMenu::outline(IndexedSurface& picture, const MenuItem& item, std::int32_t colour) const {
  const auto c = static_cast<std::uint32_t>(colour);
  picture.hline(item.x1, item.x2, item.y1, c);
  picture.hline(item.x1, item.x2, item.y2, c);
  picture.vline(item.x1, item.y1, item.y2 + 1, c);
  picture.vline(item.x2, item.y1, item.y2 + 1, c);
}

void BoardMenu::draw_items(IndexedSurface& picture, const TextDriver& driver, std::int32_t value) {
  for (MenuItem& item : items_) item.state = 0;
  if (pointer_active_) {
    const std::int32_t i = item_at(pointer_x_, pointer_y_);
    if (i >= 0 && static_cast<std::size_t>(i) < items_.size()) items_[static_cast<std::size_t>(i)].state = 1;
  }
  for (MenuItem& item : items_) {
    if (item.state == item.drawn_state) continue;
    const bool lit = item.state == 1;
    driver.draw(static_cast<std::uint32_t>(lit ? item.highlight_font : item.font), picture, item.text_x, item.text_y,
                item.text);
    if (!lit) outline(picture, item, background_);
    if (item.slider) {
      picture.fill(item.x1 + 3, item.y1 + 3, item.x2 - 2, item.y2 - 2, static_cast<std::uint32_t>(background_));
      // Matches the span in click() when the picture is as wide as the board given to reset: 200 -
      // 51 - 10 = 139.
      const auto fill = static_cast<std::int32_t>((std::int64_t{picture.width() - item.x1 - 10} * value) >> 16);
      picture.fill(item.x1 + 3, item.y1 + 3, item.x1 + 3 + fill, item.y2 - 2,
                   static_cast<std::uint32_t>(item.slider_colour));
    }
  }
  // Highlight outlines wait for a second pass, so that a neighbour's background outline can't wipe
  // a shared edge. drawn_state is updated here because both passes compare against it.
  for (MenuItem& item : items_) {
    if (item.state == item.drawn_state) continue;
    if (item.state == 1) outline(picture, item, highlight_);
    item.drawn_state = item.state;
  }
}

}  // namespace pvr::renderer::match_view
