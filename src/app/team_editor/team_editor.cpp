/// @file team_editor.cpp The edited team's record changes, the name checks,
/// the action texts and the model "editor".
#include "app/team_editor/team_editor.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <utility>

#include "app/match_setup/saved_page.h"
#include "audio/names.h"
#include "filesystem/game_folder.h"
#include "filesystem/text.h"

namespace pvr::app {

namespace {

using pvr::rmlui::ModelContents;

// Only the first 16 of the field's 17 bytes go to the conversion. The last byte is not part of a
// name, and set_name leaves it 0.
std::string name_of_field(const std::array<std::uint8_t, 17>& field) {
  return pvr::filesystem::utf8_from_game_text(std::as_bytes(std::span<const std::uint8_t>(field.data(), kMaxNameBytes)));
}

// The top bit of the grave byte picks the case. When it is clear the byte is a built-in gravestone
// counted from 0, so byte 0 reads "Gravestone 1" and byte 5 "Gravestone 6". When it is set the
// text comes from the custom block, and stays empty if the record has none.
std::string grave_text(const assets::WgtTeam& record) {
  if ((record.grave & 0x80) == 0) return fmt::format("Gravestone {}", record.grave + 1);
  return record.has_own_grave ? file_name_of_field(record.own_grave.name) : std::string();
}

// The position counts within the custom list alone, without the built-in ones before it. An empty
// result covers three cases: a built-in gravestone, a record without a custom block, and a name
// the list doesn't hold. The comparison is exact, capitals included.
std::optional<std::size_t> listed_grave(const std::vector<GraveEntry>& graves, const assets::WgtTeam& record) {
  if ((record.grave & 0x80) == 0 || !record.has_own_grave) return std::nullopt;
  const std::string name = assets::text_of_fixed32(record.own_grave.name);
  for (std::size_t k = 0; k < graves.size(); ++k) {
    if (graves[k].name == name) return k;
  }
  return std::nullopt;
}

// The size is tested before the character is read, so an empty text is refused. So are "0", which
// is the team's own name field, and "12".
std::optional<std::vector<std::uint64_t>> worm_of(std::string_view digit) {
  if (digit.size() != 1 || digit[0] < '1' || digit[0] > '8') return std::nullopt;
  return std::vector<std::uint64_t>{static_cast<std::uint64_t>(digit[0] - '0')};
}

}  // namespace

TeamLook team_look(const assets::WgtTeam& record) {
  TeamLook look{record.special_weapon_byte, record.grave, {}};
  // The name is taken only when the custom gravestone is in use. A name left in the block of a
  // team with a built-in gravestone therefore doesn't make two equal looks differ.
  if ((record.grave & 0x80) != 0 && record.has_own_grave) look.grave_name = assets::text_of_fixed32(record.own_grave.name);
  return look;
}

GraveBlock grave_block_of(const assets::WgtTeam& record) { return {record.own_grave, record.has_own_grave}; }

// Name, picture and present flag move together, but the grave byte is left alone. Callers set it
// themselves, because it decides whether the block is used.
void set_grave_block(assets::WgtTeam& record, const GraveBlock& block) {
  record.own_grave = block.grave;
  record.has_own_grave = block.present;
}

// Index 3 gives worm_names[2]. The index isn't checked here, so callers must keep it below
// kNameCount, as set_name and the constructor do.
std::array<std::uint8_t, 17>& name_field(assets::WgtTeam& record, std::size_t index) {
  return index == 0 ? record.name : record.worm_names[index - 1];
}

const std::array<std::uint8_t, 17>& name_field(const assets::WgtTeam& record, std::size_t index) {
  return index == 0 ? record.name : record.worm_names[index - 1];
}

// The record is copied twice: edited_ takes the changes while opened_ stays as it came.
// kept_grave_ holds the gravestone block apart from both, so that step_grave can put it back after
// a custom gravestone was tried.
TeamEditor::TeamEditor(const assets::WgtTeam& record, std::uint64_t position)
    : position_(position), opened_(record), edited_(record), kept_grave_(grave_block_of(record)) {
  for (std::size_t i = 0; i < kNameCount; ++i) names_[i] = name_of_field(name_field(record, i));
}

TeamEditor TeamEditor::new_team(const assets::WgtTeam& record, std::uint64_t position) {
  TeamEditor editor(record, position);
  editor.is_new_ = true;
  // With the kept block marked absent, stepping back to a built-in gravestone leaves a new team
  // without a custom block, and team_record_to_save finds no kept picture to fall back on.
  editor.kept_grave_.present = false;
  return editor;
}

void TeamEditor::set_name(std::uint64_t index, std::string_view text) {
  if (index >= kNameCount) return;
  // The typed text is kept even when the record can't take it, so that check_team_names judges
  // what the player sees and can name the problem.
  names_[index] = std::string(text);
  const auto game = pvr::filesystem::game_text_from_utf8(text);
  // The limit counts bytes after the conversion, so the UTF-8 length of the typed text doesn't
  // matter.
  if (!game || game->size() > kMaxNameBytes) return;
  auto& field = name_field(edited_, index);
  // Clearing all 17 bytes removes the tail of a longer old name and leaves at least one NUL: "Bob"
  // over "Robert" gives three letters and 14 zeros.
  field.fill(0);
  std::ranges::transform(*game, field.begin(), [](std::byte b) { return static_cast<std::uint8_t>(b); });
}

void TeamEditor::step_weapon(bool backwards) {
  std::uint8_t& w = edited_.special_weapon_byte;
  // A byte above 7 is outside the ring of eight weapons, so a step in either direction lands on 0
  // instead of counting on from it.
  if (w > 7) {
    w = 0;
  } else {
    // Adding 7 modulo 8 goes back one without passing below zero: 3 gives 2, and 0 gives 7.
    w = static_cast<std::uint8_t>(backwards ? (w + 7) % 8 : (w + 1) % 8);
  }
}

// The gravestones form one ring: 0 to 5 are the built-in ones and 6 onwards the listed custom
// ones. With three listed, the last position is 8; with none it is 5.
void TeamEditor::step_grave(bool backwards) {
  const std::int64_t last = static_cast<std::int64_t>(graves_.size()) + 5;
  // The value -1 stands for a custom gravestone that isn't in the list. A step forwards then
  // reaches 0, and a step backwards gives -2, which wraps to the last position.
  std::int64_t current = -1;
  if ((edited_.grave & 0x80) == 0) {
    // Bytes 6 to 127 are held at 5, so a step from them goes on from the last built-in gravestone.
    current = std::min<std::int64_t>(edited_.grave, 5);
  } else if (const auto listed = listed_grave(graves_, edited_)) {
    current = 6 + static_cast<std::int64_t>(*listed);
  }
  std::int64_t d = current + (backwards ? -1 : 1);
  if (d > last) d = 0;
  if (d < 0) d = last;
  if (d < kBuiltinGraves) {
    edited_.grave = static_cast<std::uint8_t>(d);
    // The kept block comes back here, not the custom gravestone last stepped through, so trying
    // one and leaving it again doesn't stay in the record.
    set_grave_block(edited_, kept_grave_);
    return;
  }
  const GraveEntry& entry = graves_[static_cast<std::size_t>(d - kBuiltinGraves)];
  // 255 has the top bit set, which marks the custom case. The block must be filled and marked
  // present along with it, or grave_text would give an empty text.
  edited_.grave = 255;
  edited_.own_grave.name = assets::fixed32_of_text(entry.name);
  edited_.own_grave.picture = entry.picture;
  edited_.has_own_grave = true;
}

// A step writes only its own choice: the other stays as the record has it
// until the player steps it too.
void TeamEditor::step_voice(bool backwards) {
  // This check comes first because write_choice without a chosen entry would set the record's byte
  // to 0, although the player had nothing to step through.
  if (!voices_.chosen) return;
  step_in_list(voices_, backwards);
  write_choice(voices_, edited_.speech_bank_name, edited_.speech_bank_byte);
}

void TeamEditor::step_fanfare(bool backwards) {
  if (!fanfares_.chosen) return;
  step_in_list(fanfares_, backwards);
  write_choice(fanfares_, edited_.fanfare_name, edited_.fanfare_byte);
}

// True means that the kind is handled here, not that the record changed: a name index above 8 also
// gives true. To learn of a change, compare the record before and after, as preview_change does.
bool TeamEditor::apply_choice(const EditorChoice& choice) {
  switch (choice.kind) {
    case EditorChoiceKind::name: set_name(choice.index, choice.text); return true;
    case EditorChoiceKind::weapon: step_weapon(choice.backwards); return true;
    case EditorChoiceKind::grave: step_grave(choice.backwards); return true;
    case EditorChoiceKind::voice: step_voice(choice.backwards); return true;
    case EditorChoiceKind::fanfare: step_fanfare(choice.backwards); return true;
    default: return false;
  }
}

bool TeamEditor::use_listed_flag(bool team_flag_there, bool default_flag_there) {
  no_listed_flag_ = false;
  if (team_flag_there) return false;
  const auto name = assets::fixed32_of_text(kDefaultFlagName);
  // The comparison is made before the writes, so a record already on the default flag reports no
  // change.
  const bool changed = edited_.flag_name != name || edited_.flag_from_defaults != 1;
  edited_.flag_name = name;
  edited_.flag_from_defaults = 1;
  // This is remembered for team_record_to_save, which then writes 255 into the record's
  // from-defaults byte.
  no_listed_flag_ = !default_flag_there;
  return changed;
}

bool TeamEditor::use_grave_list(std::vector<GraveEntry> graves, bool own_grave_read) {
  // The new list must be in place before listed_grave searches it; step_grave later walks the same
  // list.
  graves_ = std::move(graves);
  if ((edited_.grave & 0x80) == 0) return false;
  if (edited_.has_own_grave) {
    if (const auto listed = listed_grave(graves_, edited_)) {
      edited_.own_grave.picture = graves_[*listed].picture;
      return false;
    }
    // A gravestone beyond the list's limit can still have its file. It stays in the record, and
    // step_grave treats it as unlisted.
    if (own_grave_read) return false;
  }
  edited_.grave = 0;
  // The kept block loses its name as well. Otherwise the set_grave_block below, and later steps to
  // a built-in gravestone, would bring the missing file's name back into the record.
  if (kept_grave_.present) kept_grave_.grave.name = {};
  set_grave_block(edited_, kept_grave_);
  return true;
}

void TeamEditor::list_sounds(std::vector<ChoiceEntry> voices, std::vector<ChoiceEntry> fanfares) {
  choose_in_list(*this, voices_, std::move(voices), audio::speech_bank_of_flag(0), edited_.speech_bank_name);
  choose_in_list(*this, fanfares_, std::move(fanfares), audio::fanfare_of_flag(0), edited_.fanfare_name);
  // A saved team's voice and fanfare stay as stored until the player steps
  // them: a bank that isn't listed (an unreadable Speech folder) is still
  // the team's.
  if (is_new_) write_sound_choices();
}

void TeamEditor::write_sound_choices() {
  write_choice(voices_, edited_.speech_bank_name, edited_.speech_bank_byte);
  write_choice(fanfares_, edited_.fanfare_name, edited_.fanfare_byte);
}

// This reads opened_, so the name doesn't follow what is typed into names_.
std::string TeamEditor::saved_name() const { return name_of_field(opened_.name); }

std::optional<std::uint64_t> find_in_list(const ChoiceList& list, std::string_view name) {
  for (std::size_t i = 0; i < list.entries.size(); ++i) {
    if (list.entries[i].name == name) return i;
  }
  return std::nullopt;
}

void step_in_list(ChoiceList& list, bool backwards) {
  if (!list.chosen || list.entries.empty()) return;
  const std::uint64_t n = list.entries.size();
  // A chosen index past the end counts as the last entry, so the result is inside the list. The
  // subtraction can't wrap, because an empty list has already returned.
  const std::uint64_t i = std::min(*list.chosen, n - 1);
  // With three entries, forwards from 2 gives 0 and backwards from 0 gives 2. The ends are tested
  // first because the index is unsigned.
  list.chosen = backwards ? (i == 0 ? n - 1 : i - 1) : (i + 1 == n ? 0 : i + 1);
}

void choose_in_list(const TeamEditor& editor, ChoiceList& list, std::vector<ChoiceEntry> entries,
                    std::string_view default_name, std::span<const std::uint8_t, 32> field) {
  list.entries = std::move(entries);
  // The weakest choice is set first and each later find overrides it. In an empty list both finds
  // fail and nothing stays chosen.
  list.chosen = list.entries.empty() ? std::nullopt : std::optional<std::uint64_t>(0);
  if (auto found = find_in_list(list, default_name)) list.chosen = found;
  if (!editor.is_new()) {
    if (auto own = find_in_list(list, assets::text_of_fixed32(field))) list.chosen = own;
  }
}

void write_choice(const ChoiceList& list, std::span<std::uint8_t, 32> field, std::uint8_t& flag_byte) {
  if (!list.chosen || *list.chosen >= list.entries.size()) {
    flag_byte = 0;
    return;
  }
  const ChoiceEntry& entry = list.entries[*list.chosen];
  const std::size_t length = std::min<std::size_t>(entry.name.size(), field.size());
  std::copy_n(entry.name.begin(), length, field.begin());
  // A name of 32 bytes fills the field and gets no NUL. file_name_of_field reads such a field too,
  // since it stops at 32 bytes.
  if (length < field.size()) field[length] = 0;
  flag_byte = entry.flag ? 1 : 0;
}

std::string file_name_of_field(std::span<const std::uint8_t> field) {
  // Without a NUL the search gives the end of the field, so all of it counts, up to 32 bytes.
  const std::size_t end = std::min<std::size_t>(std::ranges::find(field, 0) - field.begin(), 32);
  const std::string bytes(field.begin(), field.begin() + static_cast<std::ptrdiff_t>(end));
  if (auto text = pvr::filesystem::utf8_from_system_text(bytes)) return *text;
  return pvr::filesystem::utf8_from_game_text(std::as_bytes(std::span(bytes.data(), bytes.size())));
}

// The typed names are checked, not the record's, because the record silently keeps its last
// fitting name. The conversion and the limit are those of set_name, so a typed name that passes
// here is one the record took.
std::string check_team_names(const TeamEditor& editor) {
  for (std::size_t i = 0; i < kNameCount; ++i) {
    const std::string subject = i == 0 ? std::string("The team") : fmt::format("Worm {}", i);
    const std::string& name = editor.names()[i];
    if (name.empty()) return fmt::format("{} has no name", subject);
    const auto game = pvr::filesystem::game_text_from_utf8(name);
    if (!game) return fmt::format("{}'s name has a character the game doesn't have", subject);
    if (game->size() > kMaxNameBytes) return fmt::format("{}'s name is longer than {} characters", subject, kMaxNameBytes);
  }
  return {};
}

std::optional<EditorChoice> parse_editor_choice(std::string_view action) {
  if (!action.starts_with(kEditorActionPrefix)) return std::nullopt;
  const std::string_view r = action.substr(kEditorActionPrefix.size());
  static constexpr std::array<std::pair<std::string_view, EditorChoiceKind>, 4> kWords = {{
      {"save", EditorChoiceKind::save},
      {"delete", EditorChoiceKind::ask_delete},
      {"delete-cancel", EditorChoiceKind::delete_cancel},
      {"delete-team", EditorChoiceKind::delete_team},
  }};
  // Whole words are compared, so "delete" doesn't catch "delete-cancel".
  for (const auto& [word, kind] : kWords) {
    if (r == word) return EditorChoice{kind, 0, {}, false};
  }
  // The digit stands at 5, the colon at 6 and the text starts at 7: "editor:name-3:Ann" gives
  // index 3 and "Ann". Nothing after the colon gives an empty name, and further colons belong to
  // the text.
  if (r.starts_with(kEditorNameIdPrefix) && r.size() >= 7 && r[6] == ':') {
    if (r[5] < '0' || r[5] > '8') return std::nullopt;
    return EditorChoice{EditorChoiceKind::name, static_cast<std::uint64_t>(r[5] - '0'), std::string(r.substr(7)),
                        false};
  }
  static constexpr std::array<std::pair<std::string_view, EditorChoiceKind>, 4> kSteps = {{
      {"weapon:", EditorChoiceKind::weapon},
      {"grave:", EditorChoiceKind::grave},
      {"voice:", EditorChoiceKind::voice},
      {"fanfare:", EditorChoiceKind::fanfare},
  }};
  for (const auto& [prefix, kind] : kSteps) {
    if (!r.starts_with(prefix)) continue;
    const std::string_view way = r.substr(prefix.size());
    // "up" is the step forwards and "down" the one backwards, so "editor:grave:down" sets
    // backwards. Other endings refuse the whole action.
    if (way == "up") return EditorChoice{kind, 0, {}, false};
    if (way == "down") return EditorChoice{kind, 0, {}, true};
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::vector<std::uint64_t>> parse_editor_action(std::string_view action, std::string_view focused_id) {
  if (!action.starts_with(kEditorActionPrefix)) return std::nullopt;
  const std::string_view r = action.substr(kEditorActionPrefix.size());
  if (r == "random-names") return std::vector<std::uint64_t>{1, 2, 3, 4, 5, 6, 7, 8};
  if (r == "random-name") {
    // The focused field "name-4" gives worm 4. The team's own "name-0" is refused by worm_of, and
    // an id without the prefix here.
    if (!focused_id.starts_with(kEditorNameIdPrefix)) return std::nullopt;
    return worm_of(focused_id.substr(kEditorNameIdPrefix.size()));
  }
  // The prefix has 12 characters, so "random-name-5" leaves "5" for worm_of.
  if (r.starts_with("random-name-")) return worm_of(r.substr(12));
  return std::nullopt;
}

// The choices are read from the edited record, but the names come as typed, so a name the record
// refused still shows next to its problem.
ModelContents editor_fields(const TeamEditor& editor) {
  const assets::WgtTeam& record = editor.edited();
  ModelContents fields;
  fields.emplace("weapon", std::string(team_weapon_name(record)));
  fields.emplace("grave", grave_text(record));
  fields.emplace("voice", file_name_of_field(record.speech_bank_name));
  fields.emplace("fanfare", file_name_of_field(record.fanfare_name));
  fields.emplace("problem", check_team_names(editor));
  fields.emplace("is_new", editor.is_new());
  fields.emplace("saved_name", editor.saved_name());
  for (std::size_t i = 0; i < kNameCount; ++i) fields.emplace(fmt::format("name_{}", i), editor.names()[i]);
  return fields;
}

std::expected<void, std::string> add_editor_model(pvr::rmlui::UI& ui) {
  assets::WgtTeam empty{};
  ModelContents fields = editor_fields(TeamEditor(empty, 0));
  // The empty record has no names, so the check would report a problem before a team is opened.
  fields["problem"] = std::string();
  fields.emplace("about", std::string());
  fields.emplace("back", std::string(kEditorBackAddTeam));
  // These fields aren't among those of editor_fields; the icons, the question and the match state
  // are set one by one later, and need to exist in the model by then.
  for (const std::string_view flag : {kWeaponIconField, kGraveIconField, std::string_view("asking"),
                                      std::string_view("in_match")}) {
    fields.emplace(std::string(flag), false);
  }
  return ui.add_model(kEditorModel, std::move(fields));
}

void show_team_editor(pvr::rmlui::UI& ui, const TeamEditor& editor, bool with_names) {
  for (auto& [name, value] : editor_fields(editor)) {
    if (!with_names && name.starts_with("name_")) continue;
    // A field that can't be set is logged and the loop goes on, so the others are still shown.
    if (auto set = ui.set_model_value(kEditorModel, name, std::move(value)); !set) {
      spdlog::error("the Team editor can't show {}: {}", name, set.error());
    }
  }
}

void show_team_editor_window(pvr::rmlui::UI& ui, bool open) {
  if (auto set = ui.set_model_value(kEditorModel, "asking", open); !set) {
    spdlog::error("the Team editor can't show its window: {}", set.error());
  }
}

void show_team_in_match(pvr::rmlui::UI& ui, bool in_match) {
  if (auto set = ui.set_model_value(kEditorModel, "in_match", in_match); !set) {
    spdlog::error("the Team editor can't show whether its team is in the match: {}", set.error());
  }
}

void show_team_editor_back(pvr::rmlui::UI& ui, std::string_view text) {
  if (auto set = ui.set_model_value(kEditorModel, "back", std::string(text)); !set) {
    spdlog::error("the Team editor can't name its way back: {}", set.error());
  }
}

std::optional<std::uint8_t> preview_change(const assets::WgtTeam& before, const assets::WgtTeam& after,
                                           EditorChoiceKind kind) {
  // Both the kind and a real change are needed: a step in a list with one entry lands on the same
  // entry and asks for no sound.
  if (kind == EditorChoiceKind::voice && (before.speech_bank_name != after.speech_bank_name ||
                                          before.speech_bank_byte != after.speech_bank_byte)) {
    return kPreviewVoice;
  }
  if (kind == EditorChoiceKind::fanfare &&
      (before.fanfare_name != after.fanfare_name || before.fanfare_byte != after.fanfare_byte)) {
    return kPreviewFanfare;
  }
  return std::nullopt;
}

// The whole request is replaced and marked not started, so each change begins the wait anew, and
// quick steps through a list let only the last one fall due.
void request_preview(MenuTeamEditor& state, std::uint8_t sound) { state.preview = {sound, true, false, 0}; }

void step_preview(MenuTeamEditor& state, std::uint64_t now_ms) {
  if (!state.editor) {
    // Both the waiting and the due sound are dropped, so nothing is left to play for a team that
    // is no longer open.
    state.preview = {};
    state.due.reset();
    return;
  }
  PreviewRequest& p = state.preview;
  if (!p.requested) return;
  if (!p.started) {
    // request_preview knows no time, so the first step after it sets the start.
    p.started = true;
    p.start_ms = now_ms;
  }
  // A request first seen at 1000 ms falls due at the first step at or after 1500 ms. Clearing the
  // request makes that happen once; the due sound itself stays set here while the editor exists.
  if (now_ms >= p.start_ms + kPreviewDelayMs) {
    state.due = p.sound;
    p.requested = false;
  }
}

}  // namespace pvr::app
