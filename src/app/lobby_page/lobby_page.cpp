/// @file lobby_page.cpp The lobby page's model from a view, its refresh of
/// the changed fields, the questions' fields and the event readers.
#include "app/lobby_page/lobby_page.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>

namespace pvr::app {

namespace {

using rmlui::ModelContents;
using rmlui::ModelRow;
using rmlui::ModelValue;

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

/// The length of the well-formed UTF-8 sequence at `at`, or 0.
std::size_t sequence_length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  // `low` and `high` bound the second byte only. They narrow for four lead bytes: E0 and F0 would
  // otherwise admit overlong forms, ED surrogates, and F4 code points above U+10FFFF. Leads C0 and
  // C1 could only start overlong forms, so the two-byte range begins at C2.
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is refused here, before the checks below read its
  // bytes.
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
  }
  return length;
}

/// A peer's text may hold any bytes: each that doesn't start a well-formed
/// UTF-8 sequence shows as U+FFFD.
void make_utf8(std::string& text) {
  // The first pass only looks for a fault, so well-formed text returns unchanged and without a
  // copy. Otherwise the good beginning is kept and the second pass goes on from the first bad
  // byte.
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t length = sequence_length(text, at);
    if (length == 0) break;
    at += length;
  }
  if (at == text.size()) return;
  std::string mended(text.substr(0, at));
  while (at < text.size()) {
    const std::size_t length = sequence_length(text, at);
    if (length == 0) {
      // Only one byte is skipped, so the next byte gets its own chance to start a sequence. For
      // "a" followed by E2 82 at the end of the text, E2 lacks its third byte and 82 can't lead,
      // which gives "a" and two replacement characters.
      mended += kReplacement;
      ++at;
    } else {
      mended.append(text, at, length);
      at += length;
    }
  }
  text = std::move(mended);
}

// Mends a text value, or each text field in a list of rows; other kinds of value, such as flags,
// pass unchanged.
void make_utf8(ModelValue& value) {
  if (auto* text = std::get_if<std::string>(&value)) {
    make_utf8(*text);
  } else if (auto* rows = std::get_if<std::vector<ModelRow>>(&value)) {
    for (ModelRow& row : *rows) {
      for (auto& [name, field] : row) {
        if (auto* field_text = std::get_if<std::string>(&field)) make_utf8(*field_text);
      }
    }
  }
}

// A missing `rows` field counts as no rows, so this also works on the empty contents of a game not
// shown yet.
bool has_rows(const ModelContents& fields) {
  const auto rows = fields.find("rows");
  if (rows == fields.end()) return false;
  const auto* list = std::get_if<std::vector<ModelRow>>(&rows->second);
  return list != nullptr && !list->empty();
}

void set_field(LobbyModelLayer& layer, std::string_view field, ModelValue value) {
  if (auto set = layer.set_model_value(kLobbyModel, field, std::move(value)); !set) {
    spdlog::error("the lobby page can't show {}: {}", field, set.error());
  }
}

/// The start-up view: a closed hosted game with nothing in it.
LobbyView closed_view() {
  LobbyView view;
  HostStatus host;
  host.state = 5;
  view.status = host;
  return view;
}

}  // namespace

// One row beyond the teams is counted for adding a team, except in a round break. Two teams with
// `can_add` give 3 rows, or 2 in a break; the cap keeps a full game from counting a place that
// doesn't exist.
std::uint64_t LobbyView::team_rows_shown() const {
  const std::uint64_t rows = teams.size() + (can_add && !round_break ? 1 : 0);
  return std::min(rows, kTeamPlaces);
}

std::expected<void, std::string> UiLobbyLayer::set_model_value(std::string_view model, std::string_view value,
                                                               rmlui::ModelValue new_value) {
  return ui_.set_model_value(model, value, std::move(new_value));
}

void UiLobbyLayer::set_class(std::string_view name, bool on) { ui_.set_class(name, on); }

// Builds the page's whole set of fields from the view alone: the common ones first, then those of
// the host or guest status, the open team, the round and the scheme. It sends nothing, so
// `show_lobby_page` can compare the result with the previous one.
ModelContents lobby_fields(const LobbyView& view) {
  const auto& b = view.round_break;
  const std::vector<LobbyPlayerRow> players = lobby_row_players(view);
  const std::uint64_t shown = view.team_rows_shown();
  ModelContents fields;
  fields.emplace("name", std::string(view.name));
  fields.emplace("hosted_by", view.room ? fmt::format(", hosted by {} in {}", view.host_name, *view.room)
                                        : fmt::format(", hosted by {}", view.host_name));
  fields.emplace("room", std::string(view.room.value_or(std::string_view())));
  fields.emplace("local", !view.room.has_value());
  fields.emplace("team_note", b ? lobby_match_length_text(view) : fmt::format("{} of {}", view.teams.size(), kTeamPlaces));
  fields.emplace("map_name",
                 view.map_name.empty() && view.hosting() ? std::string("Your map") : std::string(view.map_name));
  // Team rows take precedence; without them the target is the first player's row, and "none" if
  // nobody is there. `ready_up` below points at the last player's row instead: with three players,
  // rows 0 and 2.
  fields.emplace("match_left", shown > 0          ? std::string("auto")
                               : players.empty() ? std::string("none")
                                                 : "#" + player_row_id(0));
  fields.emplace("ready_up", players.empty() ? std::string("none") : "#" + player_row_id(players.size() - 1));
  const auto* guest = std::get_if<GuestStatus>(&view.status);
  // A host's toggle shows outside a break, and in one only while the match goes on with enough
  // sides. A guest's shows in a break until the match is over, and outside one only in state 2.
  const bool ready_shows = guest == nullptr ? !b || (!b->match_over && b->enough_sides)
                           : b              ? !b->match_over
                                            : guest->state == 2;
  fields.emplace("ready_shows", ready_shows);
  fields.emplace("say_shows", guest == nullptr || (guest->state >= 2 && guest->state <= 4));
  fields.emplace("status_shows", !b.has_value());
  fields.emplace("no_chat", view.chat.empty());
  fields.emplace("say_length", fmt::format("{}", kSayLength));
  fields.emplace("rows", lobby_player_rows(view, players, shown));
  std::vector<ModelRow> left;
  std::vector<ModelRow> right;
  // Every place gets a row, with a null team for places beyond the list. The first half of the
  // places goes left and the rest right, so the number of rows per side never changes.
  for (std::uint64_t j = 0; j < kTeamPlaces; ++j) {
    const LobbyTeamRow* team = j < view.teams.size() ? &view.teams[j] : nullptr;
    (j < kTeamPlaces / 2 ? left : right).push_back(lobby_team_row(j, team, view, players.size()));
  }
  fields.emplace("left_places", std::move(left));
  fields.emplace("right_places", std::move(right));
  fields.emplace("chat_lines", lobby_chat_rows(view));
  if (guest == nullptr) {
    // With no `GuestStatus` held, the status has to be a `HostStatus`; `std::get` would throw on
    // anything else.
    merge_fields(fields, host_view_fields(view, std::get<HostStatus>(view.status), players));
  } else {
    merge_fields(fields, guest_view_fields(view, *guest, players));
  }
  merge_fields(fields, open_team_fields(view));
  merge_fields(fields, round_fields(view));
  merge_fields(fields, view.scheme ? scheme_fields(*view.scheme) : no_scheme_fields());
  // Done last, after all merges, so that names, chat and every other text from a peer are covered
  // wherever they were added.
  for (auto& [name, value] : fields) make_utf8(value);
  return fields;
}

// The model is registered with every field the page binds at start. The five added here are kept
// out of the regular comparison: `about` is emptied by a game's first refresh, and the others
// change through the setters below.
ModelContents lobby_model_contents() {
  ModelContents fields = lobby_fields(closed_view());
  fields.emplace("about", std::string());
  fields.emplace("leave_asked", false);
  fields.emplace("map_window", false);
  fields.emplace("remove_asked", false);
  fields.emplace("remove_title", std::string());
  return fields;
}

std::expected<void, std::string> add_lobby_model(rmlui::UI& ui) { return ui.add_model(kLobbyModel, lobby_model_contents()); }

// Empty `shown` marks a game's first refresh, which sends every field because the page may still
// hold another game's values. Later calls send only fields that are new or differ from `shown`.
void show_lobby_page(LobbyModelLayer& layer, const LobbyView& view, ModelContents& shown) {
  ModelContents fields = lobby_fields(view);
  const bool first = shown.empty();
  // A game's first refresh empties the help panel too.
  if (first) fields.emplace("about", std::string());
  for (const auto& [name, value] : fields) {
    if (!first) {
      const auto before = shown.find(name);
      if (before != shown.end() && before->second == value) continue;
    }
    set_field(layer, name, value);
  }
  const bool players = has_rows(fields);
  // Compares with the old contents, so it has to come before `shown` is replaced. The first
  // refresh sets the class even when there are no rows, as an earlier game may have left it on.
  if (first || players != has_rows(shown)) layer.set_class(kLobbyPlayersClass, players);
  shown = std::move(fields);
}

void show_lobby_page(rmlui::UI& ui, const LobbyView& view, ModelContents& shown) {
  UiLobbyLayer layer(ui);
  show_lobby_page(layer, view, shown);
}

void set_leave_asked(rmlui::UI& ui, bool asked) {
  UiLobbyLayer layer(ui);
  set_field(layer, "leave_asked", asked);
}

// Unlike `set_field`, this tells the caller whether the value was set, so it goes to the UI
// directly.
bool set_map_window(rmlui::UI& ui, bool open) {
  if (auto set = ui.set_model_value(kLobbyModel, "map_window", open); !set) {
    spdlog::error("the lobby page can't show {}: {}", "map_window", set.error());
    return false;
  }
  return true;
}

// A player opens the question with their name in the title; none closes it and empties the title.
void show_lobby_remove_question(rmlui::UI& ui, const std::optional<std::string>& player) {
  UiLobbyLayer layer(ui);
  set_field(layer, "remove_asked", player.has_value());
  set_field(layer, "remove_title", player ? fmt::format("Remove {} from the game?", *player) : std::string());
}

// `HostGame::refresh_lobby` uses this to tell whether the focus sat on the editor of a team that
// has gone. A new control of that editor belongs in this list, or its focus won't move.
bool is_team_editor_control(std::string_view id) {
  return id == "lobby-team-colour" || id == "lobby-team-worms" || id == "lobby-team-handicap" ||
         id == "lobby-team-remove";
}

std::optional<std::string_view> read_say_action(std::string_view event) { return after_prefix(event, "lobby:say:"); }

std::optional<std::string_view> read_send_action(std::string_view event) { return after_prefix(event, "lobby:send:"); }

// Text after "lobby:password:" is only typed, while text after "lobby:join:" is also to be sent:
// "lobby:join:abc" gives "abc" and true. A bare "lobby:join" sends without bringing a text of its
// own.
std::optional<PasswordAction> read_password_action(std::string_view event) {
  if (const auto typed = after_prefix(event, "lobby:password:")) return PasswordAction{*typed, false};
  if (const auto typed = after_prefix(event, "lobby:join:")) return PasswordAction{*typed, true};
  if (event == "lobby:join") return PasswordAction{std::nullopt, true};
  return std::nullopt;
}

// Takes off the page's prefix and leaves the rest to `read_team_action`, which knows nothing of
// the page the event came from.
std::optional<TeamAction> read_lobby_team_action(std::string_view event) {
  const auto rest = after_prefix(event, "lobby:");
  return rest ? read_team_action(*rest) : std::nullopt;
}

std::optional<std::string_view> read_ask_remove_action(std::string_view event) {
  return after_prefix(event, "lobby:ask-remove:");
}

// "lobby:take-back:3" gives 3; an event without the prefix gives none.
std::optional<std::uint64_t> read_take_back_action(std::string_view event) {
  const auto digits = after_prefix(event, "lobby:take-back:");
  return digits ? read_decimal(*digits) : std::nullopt;
}

}  // namespace pvr::app
