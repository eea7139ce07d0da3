/// @file host_page.cpp The Host a game page's model and events.
#include "app/online_pages/host_page.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

namespace pvr::app {

namespace {
// The view returned points into the action's own characters, so it lasts no longer than they do. A
// bare prefix gives an empty view and not none, which tells a cleared field from an event of
// another kind.
std::optional<std::string_view> rest_after(std::string_view action, std::string_view prefix) {
  if (!action.starts_with(prefix)) return std::nullopt;
  return action.substr(prefix.size());
}
}  // namespace

rmlui::ModelContents host_model(const HostPageView& view) {
  rmlui::ModelContents model;
  model["room"] = view.room ? *view.room : std::string("Local network");
  // Told apart by the missing room and not by the label, so a room named "Local network" still
  // counts as a room.
  model["local"] = !view.room.has_value();
  model["name"] = view.name;
  model["password"] = view.password;
  model["wormnat2"] = view.wormnat2;
  model["port"] = fmt::format("{}", view.port);
  return model;
}

std::expected<void, std::string> add_host_model(rmlui::UI& ui) {
  auto model = host_model({});
  // Added only here: host_model leaves it out, so show_host_page never overwrites it.
  model["about"] = std::string();
  return ui.add_model(kHostModel, std::move(model));
}

void show_host_page(PageSurface& surface, const HostPageView& view) {
  // The temporary model lives for the whole loop, so its values can be moved out. A refused value
  // is logged and the others still go through.
  for (auto& [name, value] : host_model(view)) {
    if (auto set = surface.set_model_value(kHostModel, name, std::move(value)); !set) {
      spdlog::error("Host a game can't show {}: {}", name, set.error());
    }
  }
  surface.set_class(kHostLocalClass, !view.room.has_value());
}

std::optional<std::string_view> parse_host_name(std::string_view action) { return rest_after(action, "host:name:"); }
std::optional<std::string_view> parse_host_password(std::string_view action) {
  return rest_after(action, "host:password:");
}
std::optional<bool> parse_wormnat2(std::string_view action) {
  if (action == "host:wormnat2:on") return true;
  if (action == "host:wormnat2:off") return false;
  return std::nullopt;
}

std::string number_text(std::int32_t value) { return fmt::format("{}", value); }

}  // namespace pvr::app
