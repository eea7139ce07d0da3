/// @file match_input.h The match input: the player's keys into each live
/// step's input messages and options, the per-frame requests to the match
/// screen, the target cursor and the notices; and the live input source the
/// engine steps with. Main thread only: the simulation's events arrive on it
/// during the steps the match advances.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "controls/match_input/input_context.h"
#include "match_engine/engine/engine.h"
#include "sim/core/cursor_area.h"
#include "sim/core/event.h"
#include "sim/core/message.h"

namespace pvr::controls {

/// A kept simulation event, by what the match input does with it.
enum class KeptKind : std::uint8_t {
  turn_of_team = 0,    ///< event 5
  turn_flag = 1,       ///< event 11
  turn_ended = 2,      ///< event 7
  cursor_placed = 3,   ///< event 27
  turn_state = 4,      ///< event 28
  cursor_moved = 5,    ///< event 29
  cursor_area = 6,     ///< event 31
  weapon_selected = 7, ///< event 33
  crate_taken = 8,     ///< event 34
  weapon_used = 9,     ///< event 3
  answer_asked = 10,   ///< event 50
};

struct KeptEvent {
  KeptKind kind = KeptKind::turn_of_team;
  std::int32_t team = 0;
  std::int32_t x = 0;  ///< 16.16
  std::int32_t y = 0;  ///< 16.16
  std::uint8_t flag = 0;
  /// Event 33's fourth word of the selection, event 34's third word.
  std::int32_t word = 0;
  /// Event 3's fifth and seventh words.
  std::int32_t fifth = 0;
  std::int32_t seventh = 0;
  sim::CursorArea area{};
};

/// A kept event, or event 32's byte.
using QueuedEvent = std::variant<KeptEvent, std::uint8_t>;

/// The pieces the match input drives but does not own the rules of; any
/// left empty is one that does nothing.
struct InputPieces {
  std::unique_ptr<PanelInput> panel{};
  std::unique_ptr<ChatInput> chat{};
  std::unique_ptr<ViewInput> view{};
};

class MatchInput : public sim::MatchObserver {
 public:
  explicit MatchInput(KeyTable keys, InputPieces pieces = {});
  ~MatchInput() override;
  MatchInput(const MatchInput&) = delete;
  MatchInput& operator=(const MatchInput&) = delete;

  void on_message(sim::ObjectId, const sim::Message&) override {}
  void on_event(const sim::Event& event) override { observe(event); }
  void on_command(const sim::InputMessage&) override {}

  /// When it becomes true the panel context rule applies at once; when it
  /// becomes false the panel's context lets inputs pass.
  void set_panel_exclusive(bool value);
  /// Rebuilds the pointer-button lists from the bindings alone.
  void set_bound_pointer_only(bool value);
  /// Queues the events that change claims, the cursor and the panel.
  void observe(const sim::Event& event);
  /// Seeds the cursor and the panel once, clears stale notices, handles the
  /// queued events, applies the panel context rule.
  void update_input(const sim::MatchState& state, KeyState& keys);
  /// One display turn.
  void take_frame(const sim::MatchState& state, KeyState& keys, const FrameFlags& flags);
  /// The input messages of one simulation step.
  std::vector<sim::InputMessage> step_input(const sim::MatchState& state, KeyState& keys);
  /// The options of one simulation step; asks the replay keys without
  /// taking their presses.
  sim::StepOptions step_options(const sim::MatchState& state, const KeyState& keys);

  std::vector<sim::InputMessage> take_frame_messages();
  std::vector<UiAction> take_ui_actions();
  std::vector<std::uint8_t> take_sound_requests();
  std::vector<match_engine::Placement> take_placements();
  /// The notices since the first update_input after a step_input (not
  /// cleared).
  std::span<const std::string_view> notices() const { return notices_.current(); }
  /// The notices not yet taken in this match, each once, whether or not the
  /// list above was cleared since.
  std::vector<std::string_view> take_notices() { return notices_.take_fresh(); }
  /// Logs each notice not yet taken as a warning "this machine's keys
  /// reached what they don't do yet: {}".
  void log_notices();

  bool menu_back_pressed(KeyState& keys);
  bool pause_menu_pressed(KeyState& keys);
  /// Fills the chat line's players, targets and line counts.
  void set_up_chat(const ChatSettings& settings, const ChatDescription& description, std::int32_t screen_height);
  void refit_chat();
  void set_chat_host(ChatHost* host) { chat_host_ = host; }
  /// The chat line's state, which the match world's chat band reads; none
  /// without a chat line.
  const ChatLine* chat_line() const { return chat_->line_state(); }
  /// The player is typing: the chat line is open, not idle (opened by
  /// itself and not yet woken by its open key, it leaves the worm its keys)
  /// and the player is not away. A live match holds its engine while this
  /// is so.
  bool typing() const { return chat_->is_open() && !chat_->is_idle() && !away_; }
  /// The settings the state does not keep.
  void set_switches(const InputSwitches& switches) { switches_ = switches; }
  /// The caption line's height under the panel's grid, in pixels.
  void set_caption_height(std::int32_t pixels) { caption_height_ = pixels; }

  const TargetCursor& cursor() const { return cursor_; }
  const ViewMarks& view_marks() const { return marks_; }
  const TeamKeys& team_keys(std::int32_t team) const { return team_keys_.at(static_cast<std::size_t>(team - 1)); }
  const ClaimLists& claims() const { return claims_; }
  ClaimLists& claims() { return claims_; }
  std::int32_t viewer_worm_claim() const { return viewer_worm_claim_; }
  std::int32_t viewer_pointer_claim() const { return viewer_pointer_claim_; }
  bool away() const { return away_; }
  bool weapon_chosen() const { return weapon_chosen_; }
  bool panel_exclusive() const { return panel_exclusive_; }
  bool bound_pointer_only() const { return bound_pointer_only_; }
  const PointerButtons& pointer_buttons() const { return buttons_; }
  PointerButtons& pointer_buttons() { return buttons_; }
  PanelInput& panel() { return *panel_; }
  const KeyTable& key_table() const { return keys_; }

 private:
  InputContext context(const sim::MatchState& state, const InputRules& rules, KeyState& keys,
                       std::vector<sim::InputMessage>& messages);
  void handle(const sim::MatchState& state, KeyState& keys, const QueuedEvent& queued);
  void reset_team_keys(KeyState& keys, TeamKeys& team);

  KeyTable keys_;
  PointerButtons buttons_;
  ClaimLists claims_;
  std::int32_t viewer_worm_claim_ = -1;
  std::int32_t viewer_pointer_claim_ = -1;
  std::unique_ptr<PanelInput> panel_;
  bool panel_exclusive_ = false;
  bool bound_pointer_only_ = false;
  std::int32_t caption_height_ = 0;
  std::vector<std::uint8_t> sound_requests_;
  bool weapon_chosen_ = false;
  std::vector<UiAction> ui_actions_;
  std::unique_ptr<ChatInput> chat_;
  std::unique_ptr<ViewInput> view_;
  ChatHost* chat_host_ = nullptr;
  std::vector<sim::InputMessage> frame_messages_;
  std::vector<match_engine::Placement> placements_;
  ViewMarks marks_;
  TargetCursor cursor_;
  std::array<TeamKeys, 6> team_keys_{};
  bool away_ = false;
  bool notices_fresh_ = false;
  bool seeded_ = false;
  InputSwitches switches_;
  std::vector<QueuedEvent> event_queue_;
  NoticeList notices_;
};

/// The match's live input source: the engine's three calls are the match
/// input's, with the key state the match lends while it advances its
/// engine (none outside: then no messages, no placements and the engine's
/// default options).
class LiveKeys : public match_engine::LiveInput {
 public:
  /// A key table from the player's bindings and the default contexts, in
  /// panel-exclusive and bound-pointer-only mode.
  explicit LiveKeys(ActionBindings bindings, InputPieces pieces = {});

  std::vector<sim::InputMessage> take_messages(const sim::MatchState& state) override;
  sim::StepOptions step_options(const sim::MatchState& state) override;
  std::vector<match_engine::Placement> take_placements() override;

  /// Lent before the engine advances, null again after.
  void set_key_state(KeyState* keys) { keys_ = keys; }
  MatchInput& input() { return input_; }

 private:
  MatchInput input_;
  KeyState* keys_ = nullptr;
};

}  // namespace pvr::controls
