/// @file input_context.h What the match input's per-team and per-panel steps
/// share: the requests to the match screen, the turn's frame flags, a team's
/// key memory, the pointer buttons, the claim lists, the notices, the rules
/// read from the state, and the interfaces of the weapon panel, the chat line
/// and the view keys that the match input drives. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "controls/actions.h"
#include "controls/claim_list.h"
#include "controls/key_state.h"
#include "controls/key_table.h"
#include "controls/view_keys/view_keys.h"
#include "match_engine/engine/simulation.h"
#include "sim/core/input_message.h"
#include "sim/core/match_state.h"

namespace pvr::sim {
struct Team;
}  // namespace pvr::sim

namespace pvr::controls {

/// One request of the match input to the match screen. Each alternative
/// names its request number in `kind`; the match takes the list once a
/// frame, right after take_frame.
namespace ui {
/// 0: the pacing clock's speed (a recording only); two 16.16 factors.
struct ReplaySpeed {
  static constexpr std::uint8_t kind = 0;
  std::int32_t speed = 0;
  std::int32_t second = 0;
  friend bool operator==(const ReplaySpeed&, const ReplaySpeed&) = default;
};
/// 1: the pacing clock's single step (a recording only).
struct SingleStep {
  static constexpr std::uint8_t kind = 1;
  friend bool operator==(const SingleStep&, const SingleStep&) = default;
};
/// 2: marks a frame (a recording only).
struct MarkFrame {
  static constexpr std::uint8_t kind = 2;
  std::int32_t frame = 0;
  friend bool operator==(const MarkFrame&, const MarkFrame&) = default;
};
/// 3: clears the mark (a recording only).
struct ClearMark {
  static constexpr std::uint8_t kind = 3;
  friend bool operator==(const ClearMark&, const ClearMark&) = default;
};
/// 4: sets the match's second flag (a recording only).
struct SecondFlag {
  static constexpr std::uint8_t kind = 4;
  friend bool operator==(const SecondFlag&, const SecondFlag&) = default;
};
/// 5: sets the engine's instant-replay request (live only).
struct AskReplay {
  static constexpr std::uint8_t kind = 5;
  friend bool operator==(const AskReplay&, const AskReplay&) = default;
};
/// 6: sets a flag of the match (a recording only).
struct MatchFlag {
  static constexpr std::uint8_t kind = 6;
  friend bool operator==(const MatchFlag&, const MatchFlag&) = default;
};
/// 7: the match sound's cut_effects (live only).
struct CutEffects {
  static constexpr std::uint8_t kind = 7;
  std::int32_t value = 0;
  friend bool operator==(const CutEffects&, const CutEffects&) = default;
};
/// 8: the match world's toggle_view with the display toggle number.
struct ToggleView {
  static constexpr std::uint8_t kind = 8;
  std::uint8_t toggle = 0;
  friend bool operator==(const ToggleView&, const ToggleView&) = default;
};
/// 9: the chat line opened (the match does not act on it).
struct ChatOpened {
  static constexpr std::uint8_t kind = 9;
  friend bool operator==(const ChatOpened&, const ChatOpened&) = default;
};
/// 10: plays WarningBeep (live only).
struct WarningBeep {
  static constexpr std::uint8_t kind = 10;
  friend bool operator==(const WarningBeep&, const WarningBeep&) = default;
};
/// 11: a chat line opening was put off (the match does not act on it).
struct ChatPending {
  static constexpr std::uint8_t kind = 11;
  friend bool operator==(const ChatPending&, const ChatPending&) = default;
};
/// 12: the match world's request_energy_toggle.
struct EnergyToggle {
  static constexpr std::uint8_t kind = 12;
  friend bool operator==(const EnergyToggle&, const EnergyToggle&) = default;
};
/// 13: the match world's scroll_view.
struct ScrollView {
  static constexpr std::uint8_t kind = 13;
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const ScrollView&, const ScrollView&) = default;
};
/// 15: the match world's team_action: the team's cursor moved between steps.
struct TeamAction {
  static constexpr std::uint8_t kind = 15;
  std::int32_t team = 0;
  std::int32_t x = 0;  ///< 16.16
  friend bool operator==(const TeamAction&, const TeamAction&) = default;
};
/// 16: a notice of the chat line (the match does not act on it).
struct ChatNotice {
  static constexpr std::uint8_t kind = 16;
  std::uint8_t code = 0;
  std::string text;
  friend bool operator==(const ChatNotice&, const ChatNotice&) = default;
};
/// 17: plays KeyErase (true) or KeyClick (false) (live only).
struct KeySound {
  static constexpr std::uint8_t kind = 17;
  bool erase = false;
  friend bool operator==(const KeySound&, const KeySound&) = default;
};
/// 18: a map command of the chat line (the match does not act on it).
struct MapCommand {
  static constexpr std::uint8_t kind = 18;
  friend bool operator==(const MapCommand&, const MapCommand&) = default;
};
/// 19: the chat line closed: the match world's cancel_phone.
struct ChatClosed {
  static constexpr std::uint8_t kind = 19;
  friend bool operator==(const ChatClosed&, const ChatClosed&) = default;
};
/// 20: the chat history closed: the match world's cancel_phone.
struct HistoryClosed {
  static constexpr std::uint8_t kind = 20;
  friend bool operator==(const HistoryClosed&, const HistoryClosed&) = default;
};
}  // namespace ui

using UiAction = std::variant<ui::ReplaySpeed, ui::SingleStep, ui::MarkFrame, ui::ClearMark, ui::SecondFlag,
                              ui::AskReplay, ui::MatchFlag, ui::CutEffects, ui::ToggleView, ui::ChatOpened,
                              ui::WarningBeep, ui::ChatPending, ui::EnergyToggle, ui::ScrollView, ui::TeamAction,
                              ui::ChatNotice, ui::KeySound, ui::MapCommand, ui::ChatClosed, ui::HistoryClosed>;

/// The request number of an action.
std::uint8_t ui_kind(const UiAction& action);

/// What the match tells take_frame about the turn.
struct FrameFlags {
  /// The turn's elapsed time in steps, 16.16 (0x10000 one 20 ms step).
  std::int32_t elapsed = 0;
  std::int32_t spare = -1;
  /// A recording plays.
  bool replaying = false;
  /// The engine records the round; with online false, live play of this
  /// machine alone.
  bool recording = false;
  bool online = false;
  /// The engine's instant-replay request (set when the match acted on
  /// ui::AskReplay).
  bool replay_request = false;
  /// 256 when the pointer motion came from the mouse, 0 from the stick.
  std::int32_t drag_threshold = 256;
  /// The camera's hold.
  std::uint32_t camera_hold = 0;
  /// The engine's round-end phase.
  std::uint32_t round_phase = 0;
};

/// A team's key memory, for teams 1 to 6.
struct TeamKeys {
  std::int32_t pointer_claim = -1;
  std::int32_t cursor_claim = -1;
  std::int32_t worm_claim = -1;
  bool cursor_shown = false;
  /// A fire message was sent and its release is still to be reported.
  bool fire_latched = false;
  /// The action whose press was latched.
  Action latched_action = Action::fire;
  /// 0 the aim keys are free; 2 and 1 hold them after an aim in state 102.
  std::uint8_t aim_lock = 0;
  /// A cursor move carried its placed flag.
  bool placed_flag = false;
  /// The simulation asked for message 44.
  bool answer_due = false;
  friend bool operator==(const TeamKeys&, const TeamKeys&) = default;
};

/// The three owners of groups of inputs; a claim on top (rank 0) owns its
/// group. Priorities: 6 the match's menu, 5 and 3 the open chat line, 4 the
/// open weapon panel, 2 a team's claims, 1 and 0 the viewer's own.
struct ClaimLists {
  ClaimList pointer_claims;  ///< the pointer and its buttons
  ClaimList cursor_claims;   ///< a target cursor's direction and shape keys
  ClaimList worm_claims;     ///< a worm's keys and the replay keys
};

/// The claim is on top of its list; -1 never is.
bool on_top(const ClaimList& list, std::int32_t claim);

/// The pointer's buttons: bits 1 primary, 2 secondary, 4 tertiary.
class PointerButtons {
 public:
  struct Reading {
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    std::uint32_t buttons = 0;
    friend bool operator==(const Reading&, const Reading&) = default;
  };

  /// Each list holds the mouse button itself unless bound_only is set, then
  /// the inputs of the action's bindings, each once, modifiers ignored.
  void build(const KeyTable& keys, bool bound_only);
  /// The gathered motion (not cleared) and the held, armed buttons; a button
  /// seen released is armed again.
  Reading read(const KeyState& keys);
  /// Silences the held buttons of the mask until they are seen released.
  void consume(const KeyState& keys, std::uint32_t mask);
  std::span<const InputCode> codes(std::size_t list) const { return lists_.at(list); }

 private:
  std::uint32_t held(const KeyState& keys) const;

  std::array<std::vector<InputCode>, 3> lists_;
  std::uint32_t armed_ = 0xFFFFFFFFu;
};

/// The target cursor in 16.16 map coordinates, and the cursor last sent to
/// the simulation.
struct CursorPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const CursorPoint&, const CursorPoint&) = default;
};
struct TargetCursor {
  CursorPoint cursor;
  CursorPoint sent;
  friend bool operator==(const TargetCursor&, const TargetCursor&) = default;
};

/// Texts naming situations these keys reach that the program does not
/// reproduce as the outside game does. `current` is the list since it was
/// last cleared (repeats kept); every text also waits, once per match, to be
/// taken for the log, whether or not the list was cleared meanwhile.
class NoticeList {
 public:
  void add(std::string_view text);
  std::span<const std::string_view> current() const { return current_; }
  void clear_current() { current_.clear(); }
  /// The texts not taken yet in this match, each once; they count as taken.
  std::vector<std::string_view> take_fresh();

 private:
  std::vector<std::string_view> current_;
  std::vector<std::string_view> fresh_;
  std::vector<std::string_view> taken_;
};

/// The match settings the match input obeys that the state does not keep:
/// the match may give them; by default they are off and the keys on.
struct InputSwitches {
  /// Every alliance's row shows on the weapon panel; no cursor is given
  /// with the step options.
  bool all_rows = false;
  /// The live input acts only while it is set.
  bool keys_on = true;
  bool held_keys_rule = false;
  std::int32_t aim_lock_rule = 0;
  bool jump_out_rule = false;
  friend bool operator==(const InputSwitches&, const InputSwitches&) = default;
};

/// The rules the match input reads, gathered once per call: the state's,
/// with the switches it does not keep.
struct InputRules {
  std::int32_t logic = 0;
  std::int32_t viewer = 0;  ///< this machine's player
  bool all_rows = false;
  bool keys_on = true;
  bool held_keys_rule = false;
  bool jump_after_place_rule = false;
  std::int32_t aim_lock_rule = 0;
  bool wide_settings = false;
  std::int32_t settings_level = 0;
  bool worm_select_on = false;
  bool delay_rule = false;
  bool jump_out_rule = false;
  /// An instant replay runs.
  bool replay_running = false;
  /// The map has an indestructible border.
  bool bounded = false;
  std::int32_t left_bound = 0;   ///< 16.16
  std::int32_t right_bound = 0;  ///< 16.16
  std::int32_t water_level = 0;  ///< pixels
};

InputRules input_rules(const sim::MatchState& state, const InputSwitches& switches = {});

class PanelInput;

/// What every per-team and per-panel step receives; made afresh by
/// take_frame and step_input.
struct InputContext {
  const sim::MatchState& state;
  const InputRules& rules;
  KeyState& keys;
  KeyTable& table;
  PointerButtons& buttons;
  ClaimLists& claims;
  TargetCursor& cursor;
  std::int32_t viewer = 0;
  bool all_rows = false;
  bool& away;
  /// take_frame's between-steps messages, or step_input's result.
  std::vector<sim::InputMessage>& messages;
  NoticeList& notices;
  PanelInput& panel;
  /// The frame's sound requests: 1 CursorSelect (sound 119), 2 WarningBeep (120).
  std::vector<std::uint8_t>& sound_requests;
  bool& weapon_chosen;
  std::vector<UiAction>& ui_actions;
  std::vector<match_engine::Placement>& placements;
  bool panel_exclusive = false;

  /// The key table's is_active test.
  bool active(Action action, PressTag tag) { return table.is_active(keys, action, tag); }
};

/// The panel context rule: nothing unless exclusive; while the panel is
/// open its context (3) is put on top with mode 3, while closed it is
/// removed.
void apply_panel_context(KeyTable& table, bool exclusive, bool panel_open);

/// The weapon panel as the match input drives it: the events it follows and
/// the steps the match input runs. Its picture and its sources belong to the
/// panel; with none given the match input uses one that stays closed.
class PanelInput {
 public:
  virtual ~PanelInput() = default;
  virtual void reset(const sim::MatchState& state, std::int32_t viewer, bool all_rows,
                     std::int32_t caption_height) = 0;
  /// Slide, rebuild when marked, hovered weapon, pending motion.
  virtual void frame(const sim::MatchState& state, std::int32_t viewer, bool all_rows, std::int32_t elapsed) = 0;
  virtual bool is_open() const = 0;
  /// The team (1 to 6) whose panel is open; 0 for the viewer's browsing.
  virtual std::int32_t team() const = 0;
  virtual void set_team(std::int32_t team) = 0;
  virtual bool team_may_pick(const sim::MatchState& state) const = 0;
  virtual void show_team(const sim::MatchState& state, std::int32_t team) = 0;
  virtual void select_row(std::int32_t row) = 0;
  /// Marks the grid for rebuilding.
  virtual void mark() = 0;
  virtual void close(ClaimList& pointer_claims) = 0;
  /// 16.16 pointer motion; a value that is not 0 replaces the pending one.
  virtual void set_motion(std::int32_t dx, std::int32_t dy) = 0;
  virtual void allow_pick(InputContext& context, const sim::Team& team) = 0;
  /// The team's panel step; a pick selects the weapon (select_weapon) and
  /// sets the weapon-chosen mark.
  virtual void team_panel(InputContext& context, const sim::Team& team, TeamKeys& keys) = 0;
  virtual void manager_panel(InputContext& context, std::int32_t claim) = 0;
};


/// The view, camera, replay and display keys as take_frame runs them.
class ViewInput {
 public:
  virtual ~ViewInput() = default;
  /// The frame's work on the view keys.
  virtual void frame(InputContext& context, const FrameFlags& flags, ViewMarks& marks) = 0;
  virtual void camera_keys(InputContext& context, const FrameFlags& flags, std::int32_t claim, ViewMarks& marks) = 0;
  /// The replay and display keys, which the chat line runs while closed.
  virtual void replay_and_display_keys(InputContext& context, const FrameFlags& flags, ViewMarks& marks) = 0;
};

class ChatHost;
struct ChatLine;

/// What set_up_chat gives the chat line: its targets, line counts and
/// player names.
struct ChatSetUp {
  std::array<std::int32_t, 12> targets{};
  std::int32_t min_lines = 1;
  std::int32_t open_lines = 0;
  std::int32_t history_lines = 0;
  bool history_open = false;
  std::uint32_t colour_mask = 0;
  /// At most 13.
  std::vector<std::string> players;
  friend bool operator==(const ChatSetUp&, const ChatSetUp&) = default;
};

struct ChatSettings {
  std::int32_t open_lines = 0;
  std::int32_t history_lines = -1;
  std::uint8_t history_open = 0;
};

struct ChatDescription {
  std::span<const std::string_view> players{};
  std::int32_t own_player = 0;
  bool by_player = false;
  std::span<const std::int32_t> targets{};
  std::uint32_t colour_mask = 0;
};

/// The chat line's 24-entry target table, its first 12 entries being the
/// chat line's targets (the chat panel builds the same one).
std::array<std::int32_t, 24> chat_target_table(const ChatDescription& description);
ChatSetUp chat_set_up(const ChatSettings& settings, const ChatDescription& description, std::int32_t screen_height);

/// The chat line as take_frame runs it; with none given the match input
/// uses one that never opens.
class ChatInput {
 public:
  virtual ~ChatInput() = default;
  virtual bool is_open() const = 0;
  /// Open by itself and not yet woken by its open key: it takes no key.
  virtual bool is_idle() const { return false; }
  /// The open chat line's keys (online, open, not at round-end phase 2).
  virtual void open_keys(InputContext& context, const FrameFlags& flags) = 0;
  /// The chat line's key step; while closed it runs the view's replay and
  /// display keys.
  virtual void key_step(InputContext& context, const FrameFlags& flags, ViewInput& view, ViewMarks& marks) = 0;
  virtual void set_up(const ChatSetUp& set_up) = 0;
  /// After a resize: the first shown line back to 0, then keep in view.
  virtual void refit(ChatHost* host) = 0;
  /// The line's state; none for a line that never opens.
  virtual const ChatLine* line_state() const { return nullptr; }
};

}  // namespace pvr::controls
