/// @file match_input.cpp The match input's events, frames, steps and step
/// options, and the live input source.
#include "controls/match_input/match_input.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <utility>

#include "controls/match_input/team_step.h"
#include "sim/core/bodies/team.h"
#include "sim/objects/placement.h"

namespace pvr::controls {
namespace {

/// Calls f with every live Team body of the tree, in id order.
template <class F>
void for_each_live_team(const sim::MatchState& state, F&& f) {
  for (const sim::ObjectTree::Node& node : state.objects) {
    // Dead nodes can still sit in the object tree, so each walk has to skip them itself.
    if (node.dead != 0) continue;
    // std::get_if gives null for a body of another type, so those nodes are passed over without an
    // error.
    if (const auto* team = std::get_if<sim::Team>(&node.body)) f(*team);
  }
}

// If several live bodies carry the number, the first in tree order wins; null means none is alive.
// The pointer leads into the state's own tree, so use it only while that state is unchanged.
const sim::Team* first_live_team(const sim::MatchState& state, std::int32_t number) {
  for (const sim::ObjectTree::Node& node : state.objects) {
    if (node.dead != 0) continue;
    if (const auto* team = std::get_if<sim::Team>(&node.body); team != nullptr && team->team == number) return team;
  }
  return nullptr;
}

// Guards the index into team_keys_, which has six slots: team 1 uses slot 0 and team 6 slot 5,
// while 0 or 7 would fall outside the array.
bool numbered_team(std::int32_t number) { return number >= 1 && number <= 6; }

/// A panel that stays closed and follows nothing.
class ClosedPanel final : public PanelInput {
 public:
  void reset(const sim::MatchState&, std::int32_t, bool, std::int32_t) override {}
  void frame(const sim::MatchState&, std::int32_t, bool, std::int32_t) override {}
  bool is_open() const override { return false; }
  std::int32_t team() const override { return team_; }
  void set_team(std::int32_t team) override { team_ = team; }
  bool team_may_pick(const sim::MatchState&) const override { return false; }
  void show_team(const sim::MatchState&, std::int32_t team) override { team_ = team; }
  void select_row(std::int32_t) override {}
  void mark() override {}
  void close(ClaimList&) override {}
  void set_motion(std::int32_t, std::int32_t) override {}
  void allow_pick(InputContext&, const sim::Team&) override {}
  void team_panel(InputContext&, const sim::Team&, TeamKeys&) override {}
  void manager_panel(InputContext&, std::int32_t) override {}

 private:
  std::int32_t team_ = 0;
};

/// View keys that do nothing.
class NoViewKeys final : public ViewInput {
 public:
  void frame(InputContext&, const FrameFlags&, ViewMarks&) override {}
  void camera_keys(InputContext&, const FrameFlags&, std::int32_t, ViewMarks&) override {}
  void replay_and_display_keys(InputContext&, const FrameFlags&, ViewMarks&) override {}
};

/// A chat line that never opens; its key step is the view's replay and
/// display keys alone.
class ClosedChat final : public ChatInput {
 public:
  bool is_open() const override { return false; }
  void open_keys(InputContext&, const FrameFlags&) override {}
  void key_step(InputContext& context, const FrameFlags& flags, ViewInput& view, ViewMarks& marks) override {
    view.replay_and_display_keys(context, flags, marks);
  }
  void set_up(const ChatSetUp&) override {}
  void refit(ChatHost*) override {}
};

/// Whether the action is pressed, asked of a copy of the key state so that
/// the real press stays. The key table changes only for latching actions,
/// and the replay keys asked here are plain.
bool pressed_on_copy(KeyTable& table, const KeyState& keys, Action action) {
  // is_active may change the key state it is given, so only this throwaway copy is exposed to it.
  KeyState copy = keys;
  return table.is_active(copy, action, PressTag::pressed);
}

}  // namespace

// An empty piece is replaced by its do-nothing class, so panel_, chat_ and view_ are never null
// after construction and the other methods call them unchecked.
MatchInput::MatchInput(KeyTable keys, InputPieces pieces)
    : keys_(std::move(keys)),
      panel_(pieces.panel ? std::move(pieces.panel) : std::make_unique<ClosedPanel>()),
      chat_(pieces.chat ? std::move(pieces.chat) : std::make_unique<ClosedChat>()),
      view_(pieces.view ? std::move(pieces.view) : std::make_unique<NoViewKeys>()) {
  // Built from the member, because the parameter has already been moved from.
  buttons_.build(keys_, false);
  // The viewer's two claims are taken once here, and no method of this class gives them back. Team
  // claims, by contrast, come and go with the events in handle.
  viewer_worm_claim_ = claims_.worm_claims.acquire(1);
  viewer_pointer_claim_ = claims_.pointer_claims.acquire(0);
}

MatchInput::~MatchInput() = default;

void MatchInput::set_panel_exclusive(bool value) {
  // Setting the value it already has does nothing, so a first call with false on a new object
  // pushes no context.
  if (value == panel_exclusive_) return;
  panel_exclusive_ = value;
  if (value) {
    // Without this call the rule would wait for the end of the next update_input.
    apply_panel_context(keys_, true, panel_->is_open());
  } else {
    keys_.push_context(ActionContext::panel, context_passes);
  }
}

void MatchInput::set_bound_pointer_only(bool value) {
  bound_pointer_only_ = value;
  // Runs even when the value is unchanged, so every call builds the button lists anew.
  buttons_.build(keys_, value);
}

// Only records. Neither the match state nor the keys are at hand here, so the effects wait until
// update_input passes the queue to handle, in order of arrival. Event types not named in the chain
// are dropped.
void MatchInput::observe(const sim::Event& event) {
  namespace ev = sim::events;
  const auto team_event = [this](KeptKind kind, std::int32_t team) {
    event_queue_.emplace_back(KeptEvent{.kind = kind, .team = team});
  };
  if (const auto* e = std::get_if<ev::WeaponUsed>(&event)) {
    event_queue_.emplace_back(
        KeptEvent{.kind = KeptKind::weapon_used, .team = e->team, .fifth = e->shot_index, .seventh = e->repeating});
  } else if (const auto* e = std::get_if<ev::TurnOfTeam>(&event)) {
    team_event(KeptKind::turn_of_team, e->team);
  } else if (const auto* e = std::get_if<ev::TurnEnded>(&event)) {
    team_event(KeptKind::turn_ended, e->team);
  } else if (const auto* e = std::get_if<ev::TurnFlagCleared>(&event)) {
    team_event(KeptKind::turn_flag, e->team);
  } else if (const auto* e = std::get_if<ev::CursorPlaced>(&event)) {
    event_queue_.emplace_back(
        KeptEvent{.kind = KeptKind::cursor_placed, .team = e->team, .x = e->x, .y = e->y, .flag = e->at_water});
  } else if (const auto* e = std::get_if<ev::TeamTurnState>(&event)) {
    team_event(KeptKind::turn_state, e->team);
  } else if (const auto* e = std::get_if<ev::TeamAim>(&event)) {
    event_queue_.emplace_back(
        KeptEvent{.kind = KeptKind::cursor_moved, .team = e->team, .x = e->x, .y = e->y, .flag = e->first});
  } else if (const auto* e = std::get_if<ev::CursorAreaShown>(&event)) {
    // The team number is copied out of the area because handle checks the team before it looks at
    // the kind.
    event_queue_.emplace_back(KeptEvent{.kind = KeptKind::cursor_area, .team = e->area.team, .area = e->area});
  } else if (const auto* e = std::get_if<ev::ReplayMark>(&event)) {
    // Queued as the variant's bare byte instead of a KeptEvent, so handle tells it apart by type
    // and it skips the team checks.
    event_queue_.emplace_back(e->mark);
  } else if (const auto* e = std::get_if<ev::WeaponSelected>(&event)) {
    event_queue_.emplace_back(KeptEvent{.kind = KeptKind::weapon_selected, .team = e->team, .word = e->third});
  } else if (const auto* e = std::get_if<ev::TouchShown>(&event)) {
    event_queue_.emplace_back(KeptEvent{.kind = KeptKind::crate_taken, .team = e->team, .word = e->result});
  } else if (const auto* e = std::get_if<ev::TeamValue50>(&event)) {
    team_event(KeptKind::answer_asked, e->team);
  }
}

// Call it after the worm claim has been acquired, since the last step asks for the rank of the new
// claim. The pointer claim and cursor_shown are left as they are.
void MatchInput::reset_team_keys(KeyState& keys, TeamKeys& team) {
  team.fire_latched = false;
  team.placed_flag = false;
  team.answer_due = false;
  team.aim_lock = 0;
  // A turn whose worm keys are not on top uses up a pending fire press.
  if (team.worm_claim != -1 && claims_.worm_claims.rank(team.worm_claim) != 0) {
    // Called only for its side effect on the key state; whether fire was pressed doesn't matter
    // here.
    static_cast<void>(keys_.is_active(keys, Action::fire, PressTag::pressed));
  }
}

void MatchInput::handle(const sim::MatchState& state, KeyState& keys, const QueuedEvent& queued) {
  if (const auto* mark = std::get_if<std::uint8_t>(&queued)) {
    // Uses up a pending press of the key the mark answers.
    static_cast<void>(
        keys_.is_active(keys, *mark == 2 ? Action::skip_replay : Action::instant_replay, PressTag::pressed));
    return;
  }
  const KeptEvent& e = std::get<KeptEvent>(queued);
  if (!numbered_team(e.team)) return;
  // The event was queued earlier and meets the state of now, so its team may have died in between.
  // Such an event is dropped whole.
  const sim::Team* team = first_live_team(state, e.team);
  if (team == nullptr) return;
  const std::int32_t viewer = state.settings.own_player();
  const bool viewers = team->player == viewer;
  TeamKeys& k = team_keys_[static_cast<std::size_t>(e.team - 1)];
  switch (e.kind) {
    case KeptKind::turn_of_team:
      if (viewers) {
        // A claim still held from a turn whose end never came is given back
        // first, so that no stale claim stays in the list.
        claims_.worm_claims.release(k.worm_claim);
        claims_.cursor_claims.release(k.cursor_claim);
        k.worm_claim = claims_.worm_claims.acquire(2);
        k.cursor_claim = claims_.cursor_claims.acquire(2);
        // Follows both acquires, because the fire press is used up or kept according to the rank
        // of the claim just taken.
        reset_team_keys(keys, k);
      }
      // Tested before ownership, so viewer 12 gets a row selected at any team's turn, while other
      // viewers see the panel change only for their own teams.
      if (viewer == 12) {
        panel_->select_row(state.settings.team_alliance(static_cast<std::size_t>(e.team - 1)));
      } else if (viewers) {
        panel_->show_team(state, e.team);
      }
      panel_->mark();
      return;
    case KeptKind::turn_flag:
      if (viewers) {
        // Fills in only what is missing. If turn_of_team already took the worm claim, the latches
        // and flags of the running turn survive; a reset comes only with a new claim.
        if (k.worm_claim == -1) {
          k.worm_claim = claims_.worm_claims.acquire(2);
          reset_team_keys(keys, k);
        }
        if (k.cursor_claim == -1) k.cursor_claim = claims_.cursor_claims.acquire(2);
      }
      return;
    case KeptKind::turn_ended:
      claims_.worm_claims.release(k.worm_claim);
      claims_.cursor_claims.release(k.cursor_claim);
      panel_->mark();
      // Zero is no numbered team, so after this a weapon_selected event can't match the panel's
      // team until another is set.
      if (viewers) panel_->set_team(0);
      return;
    case KeptKind::cursor_placed:
      if (e.flag != 0) {
        // With the flag set, x stays and y can only get smaller: a cursor at y 300 goes to 250 for
        // an event at 250, but stays at 300 for one at 400.
        cursor_.cursor.y = std::min(e.y, cursor_.cursor.y);
      } else {
        cursor_.cursor = {e.x, e.y};
      }
      if (viewers) {
        k.cursor_shown = true;
        // A repeated placement keeps the claim it has; a second acquire would overwrite the only
        // record of the first. The turn_state event gives it back.
        if (k.pointer_claim == -1) k.pointer_claim = claims_.pointer_claims.acquire(2);
      }
      return;
    case KeptKind::turn_state:
      claims_.pointer_claims.release(k.pointer_claim);
      k.cursor_shown = false;
      return;
    case KeptKind::cursor_moved:
      cursor_.cursor = {e.x, e.y};
      // A zero flag leaves an earlier placed_flag standing; reset_team_keys clears it.
      if (e.flag != 0) k.placed_flag = true;
      return;
    case KeptKind::cursor_area: {
      // Clamps the cursor as it stands at this point in the queue, so a move queued before the
      // area is limited by it and one queued after is not.
      const sim::Spot spot = sim::clamp_to_area(e.area, {cursor_.cursor.x, cursor_.cursor.y});
      cursor_.cursor = {spot.x, spot.y};
      return;
    }
    case KeptKind::answer_asked:
      k.answer_due = true;
      return;
    case KeptKind::weapon_selected:
      // Closes only for the team the panel is showing, and only when the word is not zero.
      if (e.team == panel_->team() && panel_->is_open() && e.word != 0) panel_->close(claims_.pointer_claims);
      return;
    case KeptKind::crate_taken:
      panel_->mark();
      return;
    case KeptKind::weapon_used:
      // The first shot of a repeating weapon doesn't mark the panel: index 1 is passed over, index
      // 2 and later count.
      if (e.seventh != 0 && e.fifth > 1) panel_->mark();
      return;
  }
}

// take_frame and step_input both call this first, so whichever comes next handles the waiting
// events before any key is read.
void MatchInput::update_input(const sim::MatchState& state, KeyState& keys) {
  if (!seeded_) {
    // The middle of the map, in 32-bit arithmetic rounded toward zero.
    const auto middle = [](std::int32_t pixels) {
      // The unsigned product avoids signed overflow, which would be undefined. A width of 1921
      // gives 125894656, and half of it is 62947328, or 960.5 in 16.16. From 32768 pixels on, the
      // product no longer fits a positive 32-bit value.
      return static_cast<std::int32_t>(static_cast<std::uint32_t>(pixels) * 65536u) / 2;
    };
    cursor_.cursor = {middle(state.land.width), middle(state.land.height)};
    cursor_.sent = cursor_.cursor;
    // The caption height is read only here, so set_caption_height has to come before the first
    // frame or step to reach the reset.
    panel_->reset(state, state.settings.own_player(), input_rules(state).all_rows, caption_height_);
    seeded_ = true;
  }
  // Clearing happens once after each step, so the notices of several frames between two steps add
  // up.
  if (!notices_fresh_) {
    notices_.clear_current();
    notices_fresh_ = true;
  }
  // Handling an event queues none, but the queue is swapped out so that it
  // could not be changed under the loop.
  std::vector<QueuedEvent> queue = std::exchange(event_queue_, {});
  for (const QueuedEvent& queued : queue) handle(state, keys, queued);
  queue.clear();
  // Hands the emptied vector back to reuse its memory, unless something was queued meanwhile,
  // which must not be overwritten.
  if (event_queue_.empty()) event_queue_ = std::move(queue);
  // Comes after the events because a weapon_selected event may just have closed the panel.
  apply_panel_context(keys_, panel_exclusive_, panel_->is_open());
}

// Pieces and steps write their results through this context into the members and the given message
// list, so build it afresh for each call and don't keep it beyond that call.
InputContext MatchInput::context(const sim::MatchState& state, const InputRules& rules, KeyState& keys,
                                 std::vector<sim::InputMessage>& messages) {
  return InputContext{.state = state,
                      .rules = rules,
                      .keys = keys,
                      .table = keys_,
                      .buttons = buttons_,
                      .claims = claims_,
                      .cursor = cursor_,
                      .viewer = rules.viewer,
                      .all_rows = rules.all_rows,
                      .away = away_,
                      .messages = messages,
                      .notices = notices_,
                      .panel = *panel_,
                      .sound_requests = sound_requests_,
                      .weapon_chosen = weapon_chosen_,
                      .ui_actions = ui_actions_,
                      .placements = placements_,
                      .panel_exclusive = panel_exclusive_};
}

void MatchInput::take_frame(const sim::MatchState& state, KeyState& keys, const FrameFlags& flags) {
  update_input(state, keys);
  const InputRules rules = input_rules(state);
  InputContext ctx = context(state, rules, keys, frame_messages_);
  // While the chat is open the mark keeps its last value, so typing can't switch the camera lock.
  if (!chat_->is_open()) marks_.camera_lock_held = ctx.active(Action::camera_lock, PressTag::held);
  if (flags.online && chat_->is_open() && flags.round_phase != 2) chat_->open_keys(ctx, flags);
  for_each_live_team(state, [&](const sim::Team& team) { panel_->allow_pick(ctx, team); });
  panel_->manager_panel(ctx, viewer_pointer_claim_);
  panel_->frame(state, rules.viewer, rules.all_rows, flags.elapsed);
  view_->frame(ctx, flags, marks_);
  // Team keys between steps are left alone during either kind of replay. Messages made here gather
  // in frame_messages_ over the frames until take_frame_messages collects them.
  if (!rules.replay_running && !flags.replaying) {
    for_each_live_team(state, [&](const sim::Team& team) {
      if (numbered_team(team.team)) between_steps(ctx, team, team_keys_[static_cast<std::size_t>(team.team - 1)]);
    });
  }
  view_->camera_keys(ctx, flags, viewer_pointer_claim_, marks_);
  // The view goes along because its replay and display keys are not called from here: the chat
  // piece decides whether they run, and ClosedChat passes them straight on.
  chat_->key_step(ctx, flags, *view_, marks_);
}

std::vector<sim::InputMessage> MatchInput::step_input(const sim::MatchState& state, KeyState& keys) {
  update_input(state, keys);
  // Must follow update_input: set earlier, the flag would be used up by that same call, and this
  // step's notices would pile onto the next frame's.
  notices_fresh_ = false;
  std::vector<sim::InputMessage> messages;
  const InputRules rules = input_rules(state);
  InputContext ctx = context(state, rules, keys, messages);
  // Messages come out in the id order of the teams, since every team appends to the same list.
  for_each_live_team(state, [&](const sim::Team& team) {
    if (numbered_team(team.team)) team_step(ctx, team, team_keys_[static_cast<std::size_t>(team.team - 1)]);
  });
  return messages;
}

// Doesn't run update_input, so it reads claims and cursor as the last frame or step left them;
// events queued since then are not yet counted.
sim::StepOptions MatchInput::step_options(const sim::MatchState& state, const KeyState& keys) {
  sim::StepOptions options;
  options.may_end_replay = 1;
  options.ticks = 1;
  for_each_live_team(state, [&](const sim::Team& team) {
    if (team.in_turn == 0 || !numbered_team(team.team)) return;
    const TeamKeys& k = team_keys_[static_cast<std::size_t>(team.team - 1)];
    if (on_top(claims_.worm_claims, k.worm_claim)) {
      options.team_replay_request = pressed_on_copy(keys_, keys, Action::instant_replay) ? 1 : 0;
    }
  });
  if (on_top(claims_.worm_claims, viewer_worm_claim_)) {
    // One state, one key: during a sync replay only the skip key is asked, otherwise only the
    // instant replay key.
    if (state.status.sync_replaying != 0) {
      options.slowdown_end = pressed_on_copy(keys_, keys, Action::skip_replay) ? 1 : 0;
    } else {
      options.replay_request = pressed_on_copy(keys_, keys, Action::instant_replay) ? 1 : 0;
    }
  }
  // A skip mark counts for its own frame alone: set at frame 500, it gives 1 while the state is at
  // 500 and 0 at 501.
  options.slowdown_over = marks_.skip_set && marks_.skip_frame == state.frame_block.frame ? 1 : 0;
  if (!input_rules(state).all_rows) {
    options.cursor_x = cursor_.cursor.x;
    options.cursor_y = cursor_.cursor.y;
    // Tells a given position from an unset one, as x and y may themselves be zero.
    options.cursor_given = 1;
  }
  return options;
}

// Like the three below, hands over the gathered list and leaves an empty one, so each entry is
// delivered once and a second call returns nothing.
std::vector<sim::InputMessage> MatchInput::take_frame_messages() { return std::exchange(frame_messages_, {}); }
std::vector<UiAction> MatchInput::take_ui_actions() { return std::exchange(ui_actions_, {}); }
std::vector<std::uint8_t> MatchInput::take_sound_requests() { return std::exchange(sound_requests_, {}); }
std::vector<match_engine::Placement> MatchInput::take_placements() { return std::exchange(placements_, {}); }

void MatchInput::log_notices() {
  // Taking the notices empties the untaken list, so a repeated call doesn't log them again, and
  // any taken elsewhere through take_notices won't show up here.
  for (const std::string_view text : take_notices()) {
    spdlog::warn("this machine's keys reached what they don't do yet: {}", text);
  }
}

// Asks the real key state, unlike step_options, so the question may use up the press. Neither
// claims nor an open chat line are considered here.
bool MatchInput::menu_back_pressed(KeyState& keys) { return keys_.is_active(keys, Action::menu_back, PressTag::pressed); }

bool MatchInput::pause_menu_pressed(KeyState& keys) {
  return keys_.is_active(keys, Action::pause_menu, PressTag::pressed);
}

void MatchInput::set_up_chat(const ChatSettings& settings, const ChatDescription& description,
                             std::int32_t screen_height) {
  chat_->set_up(chat_set_up(settings, description, screen_height));
}

// Passes null until set_chat_host has been called, so set the host first.
void MatchInput::refit_chat() { chat_->refit(chat_host_); }

LiveKeys::LiveKeys(ActionBindings bindings, InputPieces pieces)
    : input_(KeyTable(std::move(bindings), default_contexts()), std::move(pieces)) {
  input_.set_panel_exclusive(true);
  // The MatchInput constructor has built the button lists with false, so they are rebuilt here.
  input_.set_bound_pointer_only(true);
}

std::vector<sim::InputMessage> LiveKeys::take_messages(const sim::MatchState& state) {
  // Without keys update_input doesn't run either, so queued events stay in place until a call that
  // has them.
  if (keys_ == nullptr) return {};
  return input_.step_input(state, *keys_);
}

sim::StepOptions LiveKeys::step_options(const sim::MatchState& state) {
  // These are the plain defaults, without the values MatchInput::step_options sets for every step.
  if (keys_ == nullptr) return {};
  return input_.step_options(state, *keys_);
}

// Needs no key state: it hands over whatever has gathered in the list.
std::vector<match_engine::Placement> LiveKeys::take_placements() { return input_.take_placements(); }

}  // namespace pvr::controls
