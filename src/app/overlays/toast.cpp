/// @file toast.cpp The toast's texts, its model and its timing.
#include "app/overlays/toast.h"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace pvr::app {

// Fills the toast's model, opens its page and keeps it clear of the controls the player needs. The
// model must be added before the first show, which only sets its fields. Show loads and places the
// page; the update of each turn places it again if those controls' boxes changed, starts the clock
// once and closes the page when the time is up.
std::string toast_reason(std::string_view error) {
  std::string reason(error);
  // Only ASCII letters: a UTF-8 lead byte or a digit stays as it is.
  if (!reason.empty() && reason.front() >= 'a' && reason.front() <= 'z') {
    reason.front() = static_cast<char>(reason.front() - 'a' + 'A');
  }
  return reason;
}

std::expected<void, std::string> add_toast_model(rmlui::UI& ui) {
  return ui.add_model(kToastModel, {{std::string(kToastHeading), std::string()},
                                    {std::string(kToastName), std::string()},
                                    {std::string(kToastReason), std::string()}});
}

void Toast::show(rmlui::UI& ui, const ToastText& text, std::optional<ToastTarget> target) {
  // The same texts with another target still count as a new toast, because the place has to be
  // worked out for that control.
  if (shown_ && text == shown_text_ && target == target_) return;
  const std::pair<std::string_view, const std::string&> fields[] = {
      {kToastHeading, text.heading}, {kToastName, text.name}, {kToastReason, text.reason}};
  for (const auto& [field, value] : fields) {
    if (auto set = ui.set_model_value(kToastModel, field, value); !set) {
      spdlog::error("the toast can't say {}: {}", field, set.error());
      return;
    }
  }
  ui.set_class(kToastHigh, false);
  if (auto loaded = ui.load_page(kToastPage, path_, rmlui::PageMode::overlay); !loaded) {
    spdlog::error("the toast doesn't show: {}", loaded.error());
    return;
  }
  target_ = std::move(target);
  // Makes place measure again even when the boxes to avoid equal the last toast's, since new texts
  // can change the toast's own box.
  placed_ = false;
  place(ui);
  shown_text_ = text;
  shown_ = true;
  // Show has no clock, so the next update sets the deadline: a first update at 1000 gives 5000.
  deadline_set_ = false;
}

namespace {

std::int64_t covered(const std::optional<rmlui::ElementBox>& toast, const std::optional<rmlui::ElementBox>& control) {
  if (!toast || !control || !rmlui::overlaps(*toast, *control)) return 0;
  // The shared length on one axis: 100 to 300 against 250 to 400 gives 300 - 250 = 50. The overlap
  // test above keeps it from going negative, and 64 bits hold the product of two such lengths.
  const auto span = [](std::int32_t a0, std::int32_t a1, std::int32_t b0, std::int32_t b1) {
    return static_cast<std::int64_t>(std::min(a1, b1) - std::max(a0, b0));
  };
  return span(toast->x, toast->x + toast->width, control->x, control->x + control->width) *
         span(toast->y, toast->y + toast->height, control->y, control->y + control->height);
}

}  // namespace

void Toast::place(rmlui::UI& ui) {
  Avoided avoided{ui.focused_box(), std::nullopt};
  if (target_) avoided.target = ui.element_border_box(target_->page, target_->id);
  if (placed_ && avoided == placed_for_) return;
  placed_ = true;
  placed_for_ = avoided;
  const auto cover = [&] {
    const auto toast = ui.element_border_box(kToastPage, kToastBox);
    // A focused target counts once.
    const bool same = avoided.focused == avoided.target;
    return covered(toast, avoided.focused) + (same ? 0 : covered(toast, avoided.target));
  };
  ui.set_class(kToastHigh, false);
  // Each class change needs an update before the boxes are read, or cover would measure the
  // earlier layout.
  ui.update();
  if (!avoided.focused && !avoided.target) return;
  const auto low = cover();
  if (low == 0) return;
  ui.set_class(kToastHigh, true);
  ui.update();
  // On a tie the toast goes back to the bottom; the top has to cover strictly less.
  if (cover() >= low) {
    ui.set_class(kToastHigh, false);
    ui.update();
  }
}

void Toast::update(rmlui::UI& ui, std::uint64_t now_ms) {
  if (!shown_) return;
  place(ui);
  if (!deadline_set_) {
    deadline_ = now_ms + kToastLifeMs;
    deadline_set_ = true;
  }
  if (now_ms >= deadline_) {
    ui.close_page(kToastPage);
    shown_ = false;
    deadline_set_ = false;
  }
}

std::optional<std::uint64_t> Toast::deadline() const {
  if (!deadline_set_) return std::nullopt;
  return deadline_;
}

}  // namespace pvr::app
