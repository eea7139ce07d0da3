/// @file recording_surface.h A page surface that writes down every call,
/// holds the values it was given and the focused element, and refuses the
/// values a test names.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/online_pages/page_surface.h"

namespace pvr::test {

// Lets a test drive code through app::PageSurface and then inspect the public members. The calls
// that change something append to one list, so a test can check their order across values,
// classes, updates and focus. Setting refused or focusable beforehand steers what the calls
// return.
class RecordingSurface final : public app::PageSurface {
 public:
  // Values and refusals are keyed by the value's name alone, so the same name in two models shares
  // one entry.
  std::expected<void, std::string> set_model_value(std::string_view model, std::string_view value,
                                                   rmlui::ModelValue new_value) override {
    calls.push_back(std::string(model) + "." + std::string(value));
    // A refused call is already in the list, and any earlier value stays.
    if (refused.contains(std::string(value))) return std::unexpected(std::string("refused"));
    values[std::string(value)] = std::move(new_value);
    return {};
  }
  void set_class(std::string_view name, bool on) override {
    calls.push_back("class " + std::string(name) + (on ? " on" : " off"));
    classes[std::string(name)] = on;
  }
  void update() override { calls.push_back("update"); }
  bool focus(std::string_view id) override {
    calls.push_back("focus " + std::string(id));
    // A failed focus leaves the previous element focused.
    if (!focusable) return false;
    focused = std::string(id);
    return true;
  }
  std::string focused_id() const override { return focused; }

  // Throws when the name was never set or holds another type.
  const std::string& text(const std::string& name) const { return std::get<std::string>(values.at(name)); }
  bool flag(const std::string& name) const { return std::get<bool>(values.at(name)); }
  const std::vector<rmlui::ModelRow>& rows() const { return std::get<std::vector<rmlui::ModelRow>>(values.at("rows")); }

  std::vector<std::string> calls;
  std::map<std::string, rmlui::ModelValue> values;
  std::map<std::string, bool> classes;
  std::set<std::string> refused;
  std::string focused = "tab-game";
  bool focusable = true;
};

}  // namespace pvr::test
