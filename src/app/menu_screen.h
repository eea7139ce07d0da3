/// @file menu_screen.h The menu while it is the application's screen: one
/// page document at a time under the page name "menu", read from the
/// folder "pages" of the program's base folder; where the menu stands, the
/// focus each tab had when the menu left it, the menu's own keys and the
/// page actions it answers with moves or commands.
#pragma once

#include <SDL3/SDL_gpu.h>

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/match_setup/match_state.h"
#include "app/menu_backdrop/menu_backdrop.h"
#include "app/menu_lobby.h"
#include "app/menu_maps.h"
#include "app/menu_places/menu_command.h"
#include "app/menu_places/menu_place.h"
#include "app/scheme_state.h"
#include "app/team_editor/team_editor.h"
#include "assets/schemes/scheme_in_use.h"
#include "controls/ui_input.h"
#include "game/maps/map_choice.h"
#include "rmlui/ui.h"
#include "sdl/gpu.h"
#include "sound/menu_sound.h"

namespace pvr::app {

/// The page name the menu's documents open under.
inline constexpr std::string_view kMenuPageName = "menu";

/// What a new menu keeps of the one before it: Match setup's scheme, its
/// places and its map choice with the map's own name.
struct MenuChoices {
  assets::SchemeInUse scheme{kFirstBuiltinScheme, false, assets::SchemeBlock{}};
  MatchRoster roster;
  std::optional<game::MapChoice> map;
  std::string map_name;
};

/// Where a menu made after a match opens: the replays tab, or the game tab
/// (on Match setup when it shows), with the kept choices and the summary of
/// the round just counted.
struct MenuStart {
  MenuTab tab = MenuTab::game;
  bool match_setup = false;
  MenuChoices choices;
  std::optional<RoundSummary> summary;
};

class MenuScreen {
 public:
  /// The menu on its game page. The error is the page's load error.
  static std::expected<MenuScreen, std::string> create(pvr::rmlui::UI& ui, const std::filesystem::path& base_folder);
  /// The menu on the start's tab with its choices; Match setup shows its
  /// summary and focuses its start button.
  static std::expected<MenuScreen, std::string> create(pvr::rmlui::UI& ui, const std::filesystem::path& base_folder,
                                                       MenuStart start);
  /// A fresh menu on the welcome page; no focus is set.
  static std::expected<MenuScreen, std::string> create_on_welcome(pvr::rmlui::UI& ui,
                                                                 const std::filesystem::path& base_folder);

  MenuPage page() const { return place_.current; }
  const MenuPlace& place() const { return place_; }

  /// The menu's own keys: the tabs (Page Up, Page Down, the shoulders), the
  /// sections (q, e, the triggers) and the way back (Escape, the east
  /// button). True when the menu took the input; the application passes it
  /// to the pages only otherwise. A key's repeat is taken but moves nothing.
  bool input(const pvr::controls::UiInput& input, pvr::rmlui::UI& ui);
  /// One page action the pages queued; the command the application then
  /// carries out (none for most).
  MenuCommand run_action(std::string_view action, pvr::rmlui::UI& ui);
  /// A navigation key's action.
  void key_action(MenuAction action, pvr::rmlui::UI& ui);
  /// The one way the menu changes its page: applies the move, opens the new
  /// page's document and puts the focus. A page that doesn't open leaves the
  /// menu on its page and place; the move's command is returned all the same.
  MenuCommand navigate(MenuAction action, pvr::rmlui::UI& ui);
  /// The focused element's id on the menu's page, when it lies on the
  /// current tab and isn't a tab button, is what the tab shows again.
  void remember_tab_focus(pvr::rmlui::UI& ui);
  /// On the welcome page: whether a text field has the focus shows on its
  /// hints when it changed.
  void set_welcome_typing(pvr::rmlui::UI& ui);
  /// The updates that follow the focus each turn: the lit weapon, the
  /// welcome page's typing, the tab's remembered focus and the stop the
  /// focus left for a text field.
  void follow_focus(pvr::rmlui::UI& ui);
  bool focus(pvr::rmlui::UI& ui, std::string_view id) const { return ui.focus(kMenuPageName, id); }
  std::string focused_id(const pvr::rmlui::UI& ui) const { return ui.focused_id(kMenuPageName); }

  /// Closes the page "menu": the loading screen shows in its place.
  void close(pvr::rmlui::UI& ui) const { ui.close_page(kMenuPageName); }
  /// Opens the current page's document again (after the loading screen
  /// closed it), its data refreshed first.
  /// The lobby page opened again takes the focus it opens with.
  std::expected<void, std::string> open_current_page(pvr::rmlui::UI& ui) const;

  /// The menu's own step at the millisecond time: the sky's clouds, and
  /// the stage's worm on the game page.
  void update(std::uint64_t now_ms);
  /// After the interface's update: the stage's face and its box on the game
  /// page, with the class "staged".
  void update_stage_box(pvr::rmlui::UI& ui);
  /// The backdrop into the target: the sky, then the stage on the game page
  /// when its box holds it. A part that fails to draw is dropped after one
  /// warning; the result is always success.
  std::expected<void, std::string> draw(SDL_GPUDevice* device, SDL_GPUCommandBuffer* command_buffer,
                                        const pvr::sdl::SwapchainPicture& target);
  /// Replaces or drops the sky.
  void set_sky(std::optional<SkyPart> sky) { backdrop_.set_sky(std::move(sky)); }
  /// Replaces or drops the stage; the class "staged" is whether one is held.
  void set_stage(std::optional<StagePart> stage, pvr::rmlui::UI& ui) { backdrop_.set_stage(std::move(stage), ui); }
  /// Moves the sky's and the stage's drawing to the CPU or the GPU; false,
  /// with the sky where it was, when either couldn't follow.
  bool set_renderer(SDL_GPUDevice* device, bool cpu) { return backdrop_.set_renderer(device, cpu); }
  const MenuBackdrop& backdrop() const { return backdrop_; }

  // The lobby pages while a lobby game lives, fed every turn.
  /// Stores the lobby's team rows when they changed.
  void set_lobby_rows(std::vector<LobbyTeamRow> rows, pvr::rmlui::UI& ui);
  void set_lobby_map(LobbyMap map) { lobby_.map = std::move(map); }
  /// The joined game's password state: the countdown's seconds, a soft
  /// click for each second less, and the focus moved to the password or
  /// back once the lobby page shows.
  void set_lobby_status(const PasswordState& status, pvr::rmlui::UI& ui);
  /// A shown leave question closes when it no longer applies (neither
  /// between rounds nor guests in the hosted lobby) or the page isn't the
  /// lobby.
  void set_between_rounds(bool between, pvr::rmlui::UI& ui);
  /// The guests the host may send away; a shown question to send one away
  /// closes when the player left, and the leave question as above.
  void set_guest_names(std::vector<std::string> names, pvr::rmlui::UI& ui);
  /// The lobby's chat shows its newest line whenever a line comes.
  void follow_lobby_chat(const pvr::rmlui::ModelContents& shown, pvr::rmlui::UI& ui);
  /// The chat line takes the focus; the focus it had is kept.
  void focus_chat(pvr::rmlui::UI& ui);
  /// The focus goes back from the chat line, with a soft click.
  void leave_chat(pvr::rmlui::UI& ui);
  void set_leave_question(bool shown, pvr::rmlui::UI& ui);
  void set_remove_question(std::optional<std::string> player, pvr::rmlui::UI& ui);
  void set_lobby_map_window(bool open, pvr::rmlui::UI& ui);
  /// The lobby took a team added from Add a team (its row), or refused it;
  /// the team's name tells the player's own team when the lobby's rows
  /// show it.
  void lobby_team_added(std::optional<std::uint64_t> row, pvr::rmlui::UI& ui, std::string_view team_name = {});
  /// Leaves the lobby page when it shows (a joined game ended).
  void go_back_from_lobby(pvr::rmlui::UI& ui);
  /// The player kept by the question to send a player away, taken out.
  std::string take_player_to_send_away() { return std::exchange(lobby_.send_away, {}); }
  /// The map made for the hosted game, when there is one.
  const std::optional<utils::Bytes>& edited_lobby_map() const { return lobby_.edited_map; }
  const MenuLobby& lobby() const { return lobby_; }

  /// The sounds the menu asked for, taken out.
  std::vector<pvr::sound::UiSound> take_sounds();
  /// Set when a move the menu refused between rounds left Match setup for
  /// another tab: the caller says why; taken once.
  bool take_tab_refused() { return std::exchange(tab_refused_, false); }

  /// The scheme pages' state, with the scheme Match setup plays with.
  MenuSchemes& schemes() { return schemes_; }
  const MenuSchemes& schemes() const { return schemes_; }
  /// The rules page's group shown, its title line and its first rule focused.
  void show_rules_group(std::uint8_t group, pvr::rmlui::UI& ui);
  /// The weapons page's shown setting.
  void show_weapons_group(std::uint8_t group, pvr::rmlui::UI& ui);
  /// Every turn on the weapons page: the focused element lights its weapon.
  void light_weapon(pvr::rmlui::UI& ui);
  /// The scheme in use changed outside the menu's pages (stepped, saved or
  /// its file deleted): Match setup shows it again.
  void scheme_changed(pvr::rmlui::UI& ui);

  // Match setup and the teams pages.
  /// Match setup's choices: the scheme in use, the roster's teams with their
  /// colours, worms and handicaps, and the standings of a match in progress.
  const MatchSetupState& match_setup() const { return match_setup_; }
  /// The choices a menu made after this one keeps.
  MenuChoices choices() const { return {schemes_.scheme, match_setup_.roster, maps_.choice, maps_.choice_name}; }
  /// The saved teams (or the message why there are none) as the teams pages
  /// show them; refreshes the add-a-team rows and updates the interface.
  void take_saved_teams(SavedTeams saved, pvr::rmlui::UI& ui);
  /// The element the teams pages focus after their teams were shown: the
  /// first team that can still be added, else "new-team" when a new team
  /// can be made.
  void focus_saved_teams(pvr::rmlui::UI& ui);
  /// The game folder changed: the roster, the match in progress, the open
  /// row and the saved teams go, and the game tab forgets the team pages.
  void forget_teams();
  /// The team file was read again: the roster and the saved teams go.
  void clear_teams(pvr::rmlui::UI& ui);
  bool on_team_list_page() const { return place_.current == MenuPage::add_team || place_.current == MenuPage::teams; }
  bool roster_full() const { return match_setup_.roster.full(); }
  /// The summary of the last counted round of the match in progress (none:
  /// no match), shown at once on Match setup.
  void set_match_in_progress(std::optional<RoundSummary> summary, pvr::rmlui::UI& ui);
  /// Drops the match in progress and shows Match setup ready for a new one.
  void end_match(pvr::rmlui::UI& ui);
  /// Shows a window of Match setup and focuses its first control (not the
  /// map window's between rounds); false when the focus didn't take.
  bool show_match_window(pvr::rmlui::UI& ui, MatchSetupWindow window);
  /// The focus moved on Match setup to the element: the classes and the
  /// title line follow its window, the focus stays.
  void follow_match_focus(std::string_view id, pvr::rmlui::UI& ui);
  /// "add-team" for an empty roster, else the first team row.
  static std::string first_team_focus(const MatchRoster& roster);

  // The team editor (menu_screen_editor.cpp).
  const std::optional<TeamEditor>& team_editor() const { return editor_.editor; }
  bool editor_question() const { return editor_.question; }
  /// Opens the editor on a new team's record at the first free position and
  /// moves to its page; false when no new team can be made now.
  bool open_new_team(const assets::WgtTeam& record, pvr::rmlui::UI& ui);
  /// The edited team was stored: the roster's place of a saved team takes
  /// it, the teams pages take the file's teams, and the menu moves back to
  /// the team's row.
  void team_saved(const assets::WgtTeam& stored, SavedTeams saved, pvr::rmlui::UI& ui);
  /// The edited team was deleted: back to the row that took its place.
  void team_deleted(SavedTeams saved, pvr::rmlui::UI& ui);
  /// The edited team is a saved one that a Match setup place holds.
  bool edited_team_in_match() const;
  void set_editor_question(bool shown, pvr::rmlui::UI& ui);
  void close_editor_question(pvr::rmlui::UI& ui);
  /// The worms that asked for names take the default names the eight
  /// random values choose.
  void take_random_names(std::span<const std::uint32_t, 8> values, pvr::rmlui::UI& ui);
  /// The preview sound that fell due, once.
  std::optional<std::uint8_t> take_preview_sound() { return std::exchange(editor_.due, std::nullopt); }
  void reset_editor() { editor_.editor.reset(); }
  /// The lists and flags handed to the editor, which is shown again
  /// without names; nothing without an editor.
  bool use_listed_flag(bool team_flag_there, bool default_flag_there, pvr::rmlui::UI& ui);
  /// True when the team's own gravestone was gone and it took Gravestone 1.
  bool list_editor_graves(std::vector<GraveEntry> graves, bool own_grave_read, pvr::rmlui::UI& ui);
  /// The saved teams as the teams pages show them take these records.
  void set_saved_teams(std::vector<assets::WgtTeam> teams, pvr::rmlui::UI& ui);
  void list_editor_sounds(std::vector<ChoiceEntry> voices, std::vector<ChoiceEntry> fanfares, pvr::rmlui::UI& ui);
  /// The window an element of Match setup lies in.
  static MatchSetupWindow match_window_of(std::string_view id);

  // The map pages (menu_screen_maps.cpp).
  const MenuMaps& maps() const { return maps_; }
  /// Match setup's map becomes a random map of the seed, and shows its kind.
  void set_random_map(std::uint32_t seed, pvr::rmlui::UI& ui);
  /// The editor's map rolled with the kept next shape and the two seeds.
  void roll_edited_map(std::uint32_t land_seed, std::uint32_t object_seed, pvr::rmlui::UI& ui);
  /// The map files window's pending picture step: 1 read the chosen
  /// picture, 2 fit it to the map; 0 none.
  std::uint8_t map_files_request() const { return maps_.files.picture_step; }
  /// The picture read for import goes to the window, which asks how to fit it.
  void map_files_take_picture(assets::RgbPicture picture, pvr::rmlui::UI& ui);
  /// The chosen picture didn't read: the window is back at its list.
  void map_files_refresh(pvr::rmlui::UI& ui);
  /// The imported picture fitted to the map becomes the editor's map.
  void fit_picture(pvr::rmlui::UI& ui);
  /// A listing of saved maps or pictures for the window, when it lists.
  void show_map_file_rows(std::vector<FilesEntry> entries, pvr::rmlui::UI& ui);
  /// A saved map loaded: the editor takes it and the window closes.
  void map_loaded(game::MapEditor editor, std::string name, pvr::rmlui::UI& ui);
  /// The saved map's name was found taken: the window asks to save over it.
  void map_name_taken(pvr::rmlui::UI& ui);
  void map_saved(pvr::rmlui::UI& ui);
  /// After a delete, done or not: the window is back at its list.
  void map_deleted(pvr::rmlui::UI& ui);
  /// The lobby's map name while the lobby is open, else Match setup's
  /// library map's; empty when neither.
  std::string current_map_name() const;
  /// The picked library map that needs a number drawn; none when the pick
  /// is the shown entry, whose number was drawn when it was lit.
  std::optional<std::string> chosen_library_map() const;
  bool is_chosen_library_map(std::string_view name) const;
  /// The lit row's name when its number must be drawn.
  std::optional<std::string> library_choice(std::uint64_t row) const;
  void set_library_choice(std::uint64_t row, std::optional<std::int32_t> number);
  /// Takes the pick with the number drawn for it: on the map library the
  /// choice it makes (Match setup's, unless the lobby is open), after which
  /// the menu moves back.
  std::optional<game::LibraryChoice> take_library_pick(std::optional<std::int32_t> number, pvr::rmlui::UI& ui);

 private:
  MenuScreen(std::filesystem::path base_folder, MenuPlace place)
      : base_folder_(std::move(base_folder)), place_(place) {}
  static std::expected<MenuScreen, std::string> open(pvr::rmlui::UI& ui, const std::filesystem::path& base_folder,
                                                     MenuPlace place);
  /// Refreshes the page's data, then loads its document.
  std::expected<void, std::string> open_page(MenuPage page, pvr::rmlui::UI& ui) const;
  /// The data of the page about to open, set on its models.
  void refresh_page(MenuPage page, pvr::rmlui::UI& ui) const;
  /// What a page shows once its document is there: its title line.
  void show_page_titles(MenuPage page, pvr::rmlui::UI& ui) const;
  void focus_after_move(MenuPage from, MenuPage to, bool tab_changed, pvr::rmlui::UI& ui);
  /// The lobby's place that adds a team (the last team's once six are in):
  /// the lobby page opens with it focused, so that its keys work wherever
  /// the pointer is, and Add a team comes back to it.
  bool focus_lobby_team_place(pvr::rmlui::UI& ui) const;
  void queue_sound(pvr::sound::UiSound sound) { sounds_.push_back(sound); }

  // The page actions' tests, in the order run_action tries them; each gives
  // the command when it took the action. Those of the pages still to come
  // take nothing.
  std::optional<MenuCommand> refused_between_rounds(std::string_view action, pvr::rmlui::UI& ui);
  std::optional<MenuCommand> scheme_files_route(std::string_view action, pvr::rmlui::UI& ui);
  std::optional<MenuCommand> map_files_route(std::string_view action, pvr::rmlui::UI& ui);
  std::optional<MenuCommand> scheme_route(std::string_view action, pvr::rmlui::UI& ui);
  std::optional<MenuCommand> rule_route(std::string_view action, pvr::rmlui::UI& ui);
  std::optional<MenuCommand> match_start_end_route(std::string_view action, pvr::rmlui::UI& ui);
  std::optional<MenuCommand> library_route(std::string_view action, pvr::rmlui::UI& ui);
  std::optional<MenuCommand> lobby_route(std::string_view action, pvr::rmlui::UI& ui);
  /// The lobby's questions and map window take the navigation keys first;
  /// true when one took the key.
  bool lobby_key(MenuAction action, pvr::rmlui::UI& ui);
  /// Puts the focus on the lobby page, warning "the lobby's {} takes no
  /// focus" when it doesn't take.
  bool lobby_focus(pvr::rmlui::UI& ui, std::string_view id);
  bool leave_asks() const;
  std::optional<MenuCommand> new_map_route(std::string_view action, pvr::rmlui::UI& ui);
  std::optional<MenuCommand> map_editor_route(std::string_view action, pvr::rmlui::UI& ui);
  std::optional<MenuCommand> rules_group_route(std::string_view action, pvr::rmlui::UI& ui);
  std::optional<MenuCommand> weapons_route(std::string_view action, pvr::rmlui::UI& ui);
  std::optional<MenuCommand> team_route(std::string_view action, pvr::rmlui::UI& ui);
  std::optional<MenuCommand> saved_team_route(std::string_view action, pvr::rmlui::UI& ui);
  std::optional<MenuCommand> team_editor_route(std::string_view action, pvr::rmlui::UI& ui);
  std::optional<MenuCommand> match_window_route(std::string_view action, pvr::rmlui::UI& ui);
  // The scheme pages' parts of the routes, the keys and the page opening.
  std::optional<MenuCommand> scheme_pick_route(std::string_view action);
  MenuCommand scheme_files_action(const SchemeFilesAction& action, pvr::rmlui::UI& ui);
  std::optional<bool> scheme_files_key(bool back, bool done, pvr::rmlui::UI& ui);
  bool scheme_section_key(MenuAction action, pvr::rmlui::UI& ui);
  std::optional<bool> weapons_pad_key(const pvr::controls::UiInput& input, pvr::rmlui::UI& ui);
  void enter_scheme_page(MenuPage from, MenuPage to);
  void refresh_scheme_page(MenuPage page, pvr::rmlui::UI& ui) const;
  void title_scheme_page(MenuPage page, pvr::rmlui::UI& ui) const;
  MenuCommand place_route(std::string_view action, pvr::rmlui::UI& ui);
  // The map pages' parts of the routes, the keys, the moves and the page opening.
  MenuCommand map_files_action(const FilesAction& action, pvr::rmlui::UI& ui);
  void focus_map_files(const FilesWindow& previous, pvr::rmlui::UI& ui);
  void focus_map_editor(std::string_view id, pvr::rmlui::UI& ui);
  std::optional<bool> map_files_key(bool back, bool done, pvr::rmlui::UI& ui);
  void enter_map_page(MenuPage from, MenuPage to);
  void leave_map_pages();
  void focus_map_library(MenuPage from, MenuPage to, pvr::rmlui::UI& ui);
  void refresh_map_page(MenuPage page, pvr::rmlui::UI& ui) const;
  /// Whether a new team may be made now: on a teams page, the lobby not
  /// open, the saved teams editable and shown, and a team number free.
  bool new_team_allowed() const;
  /// The team editor opened on the focused saved team.
  bool open_editor_on_focus(pvr::rmlui::UI& ui);
  /// The editor's page: shown with names, whether the team is in the match
  /// and its way back.
  void show_opened_editor(pvr::rmlui::UI& ui);
  /// The page the game tab shows, also while another tab is shown.
  MenuPage game_tab_page() const;
  /// The back key while the editor's question shows; none otherwise.
  std::optional<bool> editor_question_key(bool back, bool done, pvr::rmlui::UI& ui);
  // Match setup's own steps.
  std::optional<std::string> run_team_action(const TeamAction& action);
  void add_saved_team(std::uint64_t index, pvr::rmlui::UI& ui);
  /// Add a team's rows: in their lobby form while the lobby is open, else
  /// with Match setup's roster.
  void refresh_add_team_rows(pvr::rmlui::UI& ui) const;
  /// The team names of the lobby's rows.
  std::vector<std::string> lobby_team_names() const;
  /// Match setup's fields, shown before its document opens.
  void show_match_page(pvr::rmlui::UI& ui) const;
  /// Escape in a text field of the settings pages ends its typing: the
  /// focus goes back to the stop it came from, else to the page's tab.
  void end_typing(pvr::rmlui::UI& ui);
  /// The keys Match setup takes first: its windows' ring and the way out of
  /// a match in progress; true when one took the key.
  bool match_key_action(MenuAction action, pvr::rmlui::UI& ui);

  std::filesystem::path base_folder_;
  MenuPlace place_;
  /// The element focused when the menu last left each tab, by MenuTab.
  std::array<std::string, menu_tab_count> tab_focus_;
  std::vector<pvr::sound::UiSound> sounds_;
  bool tab_refused_ = false;
  MenuBackdrop backdrop_;
  MenuSchemes schemes_;
  MatchSetupState match_setup_;
  MenuLobby lobby_;
  MenuTeamEditor editor_;
  MenuMaps maps_;
  /// A text field of the welcome page had the focus when last shown.
  bool welcome_typing_ = false;
  /// The last element focused on the page that wasn't a text field: where
  /// the focus goes back when a settings field's typing ends.
  std::string before_typing_;
};

}  // namespace pvr::app
