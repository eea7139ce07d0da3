/// @file host_page.h The Host a game page: the model "host" of the hosted
/// game's page fields, the global class "host-local", and the readers of
/// the page's form events. Main thread only.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "app/online_pages/page_surface.h"
#include "rmlui/models.h"

namespace pvr::app {

inline constexpr std::string_view kHostModel = "host";
inline constexpr std::string_view kHostLocalClass = "host-local";

struct HostPageView {
  /// None: the game is for the local network.
  std::optional<std::string> room;
  std::string name;
  std::string password;
  bool wormnat2 = true;
  std::uint16_t port = 0;
};

/// The six values of the view ("about" is the page's own).
rmlui::ModelContents host_model(const HostPageView& view);
/// Adds the model "host" of an empty view, with "about" empty.
std::expected<void, std::string> add_host_model(rmlui::UI& ui);
/// Gives the page every value ("Host a game can't show {}: {}" for a
/// refused one) and sets the class "host-local" while there is no room.
void show_host_page(PageSurface& surface, const HostPageView& view);

/// The rest of "host:name:" and of "host:password:", maybe empty.
std::optional<std::string_view> parse_host_name(std::string_view action);
std::optional<std::string_view> parse_host_password(std::string_view action);
/// "host:wormnat2:on" true, "host:wormnat2:off" false.
std::optional<bool> parse_wormnat2(std::string_view action);

/// Decimal, '-' before a negative value.
std::string number_text(std::int32_t value);

}  // namespace pvr::app
