/// @file chat_input.cpp The chat line over the match input's context.
#include "controls/chat/chat_input.h"

#include <algorithm>

namespace pvr::controls {
namespace {

/// The view's replay and display keys with the frame they run in.
class ViewKeysWhileClosed final : public ClosedLineKeys {
 public:
  // Keeps references to all four arguments, so the object must not outlive the call that passed
  // them.
  ViewKeysWhileClosed(ViewInput& view, InputContext& context, const FrameFlags& flags, ViewMarks& marks)
      : view_(view), context_(context), flags_(flags), marks_(marks) {}
  void replay_and_display_keys() override { view_.replay_and_display_keys(context_, flags_, marks_); }

 private:
  ViewInput& view_;
  InputContext& context_;
  const FrameFlags& flags_;
  ViewMarks& marks_;
};

ChatFrameFlags chat_flags(const InputContext& context, const FrameFlags& flags) {
  return {.replaying = flags.replaying,
          .recording = flags.recording,
          .online = flags.online,
          .replay_requested = flags.replay_request,
          .replay_running = context.rules.replay_running,
          .logic_version = context.rules.logic,
          .players = context.state.settings.player_count()};
}

// The values are matched by position, so their order must follow that of ChatContext.
ChatContext chat_context(InputContext& context, ChatHost* host, ClosedLineKeys* closed) {
  return {context.keys,    context.table,         context.claims.pointer_claims, context.claims.worm_claims,
          host,            context.viewer,        context.away,                  context.weapon_chosen,
          context.messages, context.ui_actions, closed};
}

}  // namespace

// Runs chat_keys directly, without the checks of chat_step. The closed line's keys are null
// because chat_step is what calls them.
void ChatLineInput::open_keys(InputContext& context, const FrameFlags& flags) {
  ChatContext chat = chat_context(context, host_, nullptr);
  chat_keys(chat, chat_flags(context, flags), line_);
}

void ChatLineInput::key_step(InputContext& context, const FrameFlags& flags, ViewInput& view, ViewMarks& marks) {
  // The context below holds a pointer to this local, so it has to live until chat_step returns.
  ViewKeysWhileClosed closed(view, context, flags, marks);
  ChatContext chat = chat_context(context, host_, &closed);
  chat_step(chat, chat_flags(context, flags), line_);
}

void ChatLineInput::set_up(const ChatSetUp& set_up) {
  line_.targets = set_up.targets;
  line_.min_lines = set_up.min_lines;
  line_.open_lines = set_up.open_lines;
  line_.history_lines = set_up.history_lines;
  line_.history_open = set_up.history_open;
  line_.colour_mask = set_up.colour_mask;
  // Names beyond kChatPlayers are dropped, which keeps the loop inside the players array. Slots
  // past the count keep their old contents, and name lookups stop before them.
  line_.player_count = std::min(set_up.players.size(), kChatPlayers);
  for (std::size_t i = 0; i < line_.player_count; ++i) line_.players[i] = {set_up.players[i], true};
}

void ChatLineInput::refit(ChatHost* host) {
  host_ = host;
  // keep_in_view moves the start of the shown text forward and not back. Starting again from 0
  // lets a wider line show more of the text.
  line_.first_shown = 0;
  keep_in_view(line_, host_);
}

}  // namespace pvr::controls
