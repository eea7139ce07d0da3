/// @file team_editor.h The team editor: the one team being made or edited,
/// every change applied to its team record, the name checks, the page's
/// "editor:" action texts and its data model "editor". Plain values, main
/// thread only; the lists it chooses from and its pictures are in
/// team_files.h.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/teams/team_file.h"
#include "rmlui/models.h"
#include "rmlui/ui.h"

namespace pvr::app {

// The page's names.
inline constexpr std::string_view kEditorModel = "editor";
inline constexpr std::string_view kEditorActionPrefix = "editor:";
/// The worms' name fields are "name-1" to "name-8"; "name-0" is the team's.
inline constexpr std::string_view kEditorNameIdPrefix = "name-";
inline constexpr std::string_view kEditorDeleteId = "delete-team";
inline constexpr std::string_view kEditorDeleteCancelId = "team-delete-cancel";
inline constexpr std::string_view kTeamWeaponPicture = "team-weapon";
inline constexpr std::string_view kTeamGravePicture = "team-grave";
inline constexpr std::string_view kWeaponIconField = "weapon_icon";
inline constexpr std::string_view kGraveIconField = "grave_icon";
inline constexpr std::string_view kEditorBackYourTeams = "Your teams";
inline constexpr std::string_view kEditorBackAddTeam = "Add a team";

/// The most bytes of game text a team or worm name holds.
inline constexpr std::size_t kMaxNameBytes = 16;
/// Names: 0 the team's, 1 to 8 the worms'.
inline constexpr std::size_t kNameCount = 9;
/// The built-in gravestones 0 to 5.
inline constexpr std::uint8_t kBuiltinGraves = 6;
/// The flag every team falls back to, in the default flags' folder.
inline constexpr std::string_view kDefaultFlagName = "United Kingdom";

/// A listed custom gravestone: its file name without ".bmp" and its picture.
struct GraveEntry {
  std::string name;
  assets::GravePicture picture;
  friend bool operator==(const GraveEntry&, const GraveEntry&) = default;
};

/// A listed flag, voice or fanfare; the flag tells a flag of the default
/// folder, or a voice or fanfare under "Data".
struct ChoiceEntry {
  std::string name;
  bool flag = false;
  friend bool operator==(const ChoiceEntry&, const ChoiceEntry&) = default;
};

struct ChoiceList {
  std::vector<ChoiceEntry> entries;
  std::optional<std::uint64_t> chosen;
  friend bool operator==(const ChoiceList&, const ChoiceList&) = default;
};

/// A record's custom gravestone block: name, picture and present flag.
struct GraveBlock {
  assets::OwnGrave grave;
  bool present = false;
  friend bool operator==(const GraveBlock&, const GraveBlock&) = default;
};

/// What an "editor:" choice asks for.
enum class EditorChoiceKind : std::uint8_t {
  name = 0,
  weapon = 1,
  grave = 2,
  voice = 3,
  fanfare = 4,
  save = 5,
  ask_delete = 6,
  delete_cancel = 7,
  delete_team = 8,
};

struct EditorChoice {
  EditorChoiceKind kind = EditorChoiceKind::name;
  std::uint64_t index = 0;  ///< the name, 0 to 8
  std::string text;         ///< the name's UTF-8 text
  bool backwards = false;   ///< a step "down"
  friend bool operator==(const EditorChoice&, const EditorChoice&) = default;
};

/// What a team's two pictures depend on.
struct TeamLook {
  std::uint8_t weapon = 0;
  std::uint8_t grave = 0;
  std::string grave_name;  ///< a present custom gravestone's name, else empty
  friend bool operator==(const TeamLook&, const TeamLook&) = default;
};

/// The team weapon byte, the gravestone byte and the present custom
/// gravestone's name.
TeamLook team_look(const assets::WgtTeam& record);
/// The record's custom gravestone block.
GraveBlock grave_block_of(const assets::WgtTeam& record);
void set_grave_block(assets::WgtTeam& record, const GraveBlock& block);
/// The record's 17-byte name field: 0 the team's, 1 to 8 a worm's.
std::array<std::uint8_t, 17>& name_field(assets::WgtTeam& record, std::size_t index);
const std::array<std::uint8_t, 17>& name_field(const assets::WgtTeam& record, std::size_t index);

class TeamEditor {
 public:
  /// An existing team at its position in the team file.
  TeamEditor(const assets::WgtTeam& record, std::uint64_t position);
  /// A new team, to be inserted at the position.
  static TeamEditor new_team(const assets::WgtTeam& record, std::uint64_t position);

  /// Name 0 to 8 becomes the text as typed; the record takes it when it is
  /// game text of at most 16 bytes, else keeps its last name. An index
  /// above 8 does nothing.
  void set_name(std::uint64_t index, std::string_view text);
  void step_weapon(bool backwards);
  void step_grave(bool backwards);
  void step_voice(bool backwards);
  void step_fanfare(bool backwards);
  /// Choices 0 to 4; false (nothing done) for the others.
  bool apply_choice(const EditorChoice& choice);

  /// Whether the team's own flag and the default flag are in the game
  /// folder (their files read as flags). A missing flag makes the edited
  /// record take the default flag; true when that changed the record. The
  /// team file keeps the team as it was until the player saves it.
  bool use_listed_flag(bool team_flag_there, bool default_flag_there);
  /// Keeps the listed custom gravestones. A listed own gravestone takes its
  /// listed picture; one that is gone (neither listed nor read from its file
  /// past the list's end) gives way to Gravestone 1: true when the record
  /// changed so. The team file keeps the team as it was until the player
  /// saves it.
  bool use_grave_list(std::vector<GraveEntry> graves, bool own_grave_read = false);
  /// Fills both choice lists and chooses the team's voice and fanfare in
  /// them. Only a new team takes the choices into its record now; a saved
  /// team's record changes only when the player steps them.
  void list_sounds(std::vector<ChoiceEntry> voices, std::vector<ChoiceEntry> fanfares);

  /// The opened record's team name as UTF-8.
  std::string saved_name() const;

  std::uint64_t position() const { return position_; }
  bool is_new() const { return is_new_; }
  const assets::WgtTeam& opened() const { return opened_; }
  const assets::WgtTeam& edited() const { return edited_; }
  const std::array<std::string, kNameCount>& names() const { return names_; }
  const std::vector<GraveEntry>& graves() const { return graves_; }
  const ChoiceList& voices() const { return voices_; }
  const ChoiceList& fanfares() const { return fanfares_; }
  bool no_listed_flag() const { return no_listed_flag_; }
  const GraveBlock& kept_grave() const { return kept_grave_; }

 private:
  void write_sound_choices();

  std::uint64_t position_ = 0;
  bool is_new_ = false;
  assets::WgtTeam opened_;
  assets::WgtTeam edited_;
  std::array<std::string, kNameCount> names_;
  std::vector<GraveEntry> graves_;
  ChoiceList voices_;
  ChoiceList fanfares_;
  bool no_listed_flag_ = false;
  GraveBlock kept_grave_;
};

// Choice lists.
/// The first entry of exactly that name.
std::optional<std::uint64_t> find_in_list(const ChoiceList& list, std::string_view name);
/// Moves the chosen index by one, wrapping; nothing without a chosen index.
void step_in_list(ChoiceList& list, bool backwards);
/// The list takes the entries; the chosen one is the entry named like the
/// record's field when the team isn't new, else the default name's, else
/// the first.
void choose_in_list(const TeamEditor& editor, ChoiceList& list, std::vector<ChoiceEntry> entries,
                    std::string_view default_name, std::span<const std::uint8_t, 32> field);
/// The chosen name into the 32-byte field (cut at 32, one NUL after a
/// shorter name, the rest left as it was) and its flag into the byte;
/// without a chosen index only the byte changes, to 0.
void write_choice(const ChoiceList& list, std::span<std::uint8_t, 32> field, std::uint8_t& flag_byte);

/// The field's bytes up to the first NUL, from the system code page when
/// they convert, else from the game's text.
std::string file_name_of_field(std::span<const std::uint8_t> field);

// The page.
/// The first problem of the nine names, or empty.
std::string check_team_names(const TeamEditor& editor);
std::optional<EditorChoice> parse_editor_choice(std::string_view action);
/// The worms 1 to 8 whose names are drawn at random; "editor:random-name"
/// takes its worm from the focused name field.
std::optional<std::vector<std::uint64_t>> parse_editor_action(std::string_view action, std::string_view focused_id);
/// "weapon", "grave", "voice", "fanfare", "problem", "is_new", "saved_name"
/// and "name_0" to "name_8".
pvr::rmlui::ModelContents editor_fields(const TeamEditor& editor);
/// The model "editor" of an empty record with no problem shown; once at
/// start-up.
std::expected<void, std::string> add_editor_model(pvr::rmlui::UI& ui);
/// Every field of editor_fields; without names the "name_" fields are left
/// alone, so that a name being typed isn't overwritten.
void show_team_editor(pvr::rmlui::UI& ui, const TeamEditor& editor, bool with_names);
void show_team_editor_window(pvr::rmlui::UI& ui, bool open);
void show_team_in_match(pvr::rmlui::UI& ui, bool in_match);
void show_team_editor_back(pvr::rmlui::UI& ui, std::string_view text);

// The menu's side.
/// A voice or fanfare sample is heard this long after the last change.
inline constexpr std::uint64_t kPreviewDelayMs = 500;
/// The preview sounds: the team's voice or its fanfare.
inline constexpr std::uint8_t kPreviewVoice = 0;
inline constexpr std::uint8_t kPreviewFanfare = 1;

/// A preview sound asked for, waiting for its time.
struct PreviewRequest {
  std::uint8_t sound = kPreviewVoice;
  bool requested = false;
  bool started = false;
  std::uint64_t start_ms = 0;
};

/// What the menu keeps of the team editor: the editor while its page is
/// the game tab's, its delete question, the worms waiting for random names
/// and the preview sound.
struct MenuTeamEditor {
  std::optional<TeamEditor> editor;
  bool question = false;
  std::vector<std::uint64_t> random_names;
  PreviewRequest preview;
  std::optional<std::uint8_t> due;
};

/// The preview sound a choice asks for: the voice when a voice step changed
/// the speech bank's name or byte, the fanfare likewise.
std::optional<std::uint8_t> preview_change(const assets::WgtTeam& before, const assets::WgtTeam& after,
                                           EditorChoiceKind kind);
/// A new request; its wait starts at the next step.
void request_preview(MenuTeamEditor& state, std::uint8_t sound);
/// The timer at the millisecond time: without an editor the request goes;
/// a request falls due 500 ms after the step that first saw it.
void step_preview(MenuTeamEditor& state, std::uint64_t now_ms);

}  // namespace pvr::app
