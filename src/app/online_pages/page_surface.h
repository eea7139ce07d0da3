/// @file page_surface.h What the online pages use of the interface layer:
/// a model's values, global classes, the update that makes new elements,
/// and the focus on the menu's page. The program's surface is the interface
/// layer itself; tests give one that writes the calls down.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "rmlui/ui.h"

namespace pvr::app {

class PageSurface {
 public:
  PageSurface() = default;
  PageSurface(const PageSurface&) = delete;
  PageSurface& operator=(const PageSurface&) = delete;
  virtual ~PageSurface() = default;
  virtual std::expected<void, std::string> set_model_value(std::string_view model, std::string_view value,
                                                           rmlui::ModelValue new_value) = 0;
  virtual void set_class(std::string_view name, bool on) = 0;
  virtual void update() = 0;
  /// On the menu's page.
  virtual bool focus(std::string_view id) = 0;
  virtual std::string focused_id() const = 0;
};

/// The interface layer, with the menu's page "menu".
class UiSurface final : public PageSurface {
 public:
  explicit UiSurface(rmlui::UI& ui) : ui_(ui) {}
  std::expected<void, std::string> set_model_value(std::string_view model, std::string_view value,
                                                   rmlui::ModelValue new_value) override {
    return ui_.set_model_value(model, value, std::move(new_value));
  }
  void set_class(std::string_view name, bool on) override { ui_.set_class(name, on); }
  void update() override { ui_.update(); }
  bool focus(std::string_view id) override { return ui_.focus("menu", id); }
  std::string focused_id() const override { return ui_.focused_id("menu"); }

 private:
  rmlui::UI& ui_;
};

}  // namespace pvr::app
