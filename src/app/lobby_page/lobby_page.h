/// @file lobby_page.h The lobby page's data model "lobby": made from a lobby
/// view, added once at start-up and refreshed with only the fields that
/// changed; the fields of its two questions and map window; and the readers
/// of its events. Main thread only.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "app/lobby_page/lobby_texts.h"
#include "app/lobby_page/lobby_view.h"
#include "rmlui/models.h"
#include "rmlui/ui.h"

namespace pvr::app {

/// The lobby page's data model.
inline constexpr std::string_view kLobbyModel = "lobby";
/// The global class set while the page shows a player row.
inline constexpr std::string_view kLobbyPlayersClass = "lobby-players";
/// The chat input's length limit.
inline constexpr std::size_t kSayLength = 500;

/// What the refresh and the setters need of the interface layer; the UI
/// gives it, and a test records it.
class LobbyModelLayer {
 public:
  LobbyModelLayer() = default;
  LobbyModelLayer(const LobbyModelLayer&) = delete;
  LobbyModelLayer& operator=(const LobbyModelLayer&) = delete;
  virtual ~LobbyModelLayer() = default;
  virtual std::expected<void, std::string> set_model_value(std::string_view model, std::string_view value,
                                                           rmlui::ModelValue new_value) = 0;
  virtual void set_class(std::string_view name, bool on) = 0;
};

/// The interface layer as the lobby page uses it.
class UiLobbyLayer final : public LobbyModelLayer {
 public:
  explicit UiLobbyLayer(rmlui::UI& ui) : ui_(ui) {}
  std::expected<void, std::string> set_model_value(std::string_view model, std::string_view value,
                                                   rmlui::ModelValue new_value) override;
  void set_class(std::string_view name, bool on) override;

 private:
  rmlui::UI& ui_;
};

/// Every field of the view, merged from its groups.
rmlui::ModelContents lobby_fields(const LobbyView& view);
/// The fields of the start-up view (a closed hosted game with nothing in
/// it) with the five page-state fields: what the model is added with.
rmlui::ModelContents lobby_model_contents();
/// Adds the model "lobby"; the interface's error when it can't.
std::expected<void, std::string> add_lobby_model(rmlui::UI& ui);

/// Sets the fields of the view that differ from `shown` (all of them, and
/// "about" emptied, when `shown` is empty), sets the class "lobby-players"
/// and makes the new fields the shown ones. A field the layer refuses is
/// logged "the lobby page can't show {}: {}" and the others are still set.
void show_lobby_page(LobbyModelLayer& layer, const LobbyView& view, rmlui::ModelContents& shown);
void show_lobby_page(rmlui::UI& ui, const LobbyView& view, rmlui::ModelContents& shown);

// The questions' and the map window's fields.
void set_leave_asked(rmlui::UI& ui, bool asked);
/// True when the value was set.
bool set_map_window(rmlui::UI& ui, bool open);
/// "remove_asked" and "remove_title" ("Remove {} from the game?"), or both
/// cleared without a name.
void show_lobby_remove_question(rmlui::UI& ui, const std::optional<std::string>& player);

/// One of the open team's four controls.
bool is_team_editor_control(std::string_view id);

// The page's events; each gives none for an event of another form.

std::optional<std::string_view> read_say_action(std::string_view event);
std::optional<std::string_view> read_send_action(std::string_view event);
/// "lobby:password:" gives {text, false}; "lobby:join:" {text, true};
/// "lobby:join" {none, true}.
struct PasswordAction {
  std::optional<std::string_view> password;
  bool join = false;
  friend bool operator==(const PasswordAction&, const PasswordAction&) = default;
};
std::optional<PasswordAction> read_password_action(std::string_view event);
/// "lobby:" and a team row's action.
std::optional<TeamAction> read_lobby_team_action(std::string_view event);
/// The player's name after "lobby:ask-remove:".
std::optional<std::string_view> read_ask_remove_action(std::string_view event);
/// The team number after "lobby:take-back:": decimal digits only, fitting
/// 64 bits.
std::optional<std::uint64_t> read_take_back_action(std::string_view event);

}  // namespace pvr::app
