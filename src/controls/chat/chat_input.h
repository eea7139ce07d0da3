/// @file chat_input.h The chat line as the match input runs it: the chat
/// line's state, its key step and open keys over the match input's context,
/// its set-up and its refit after a resize. Main thread only.
#pragma once

#include "controls/chat/chat_line.h"
#include "controls/match_input/input_context.h"

namespace pvr::controls {

class ChatLineInput final : public ChatInput {
 public:
  bool is_open() const override { return line_.open; }
  bool is_idle() const override { return line_.idle; }
  void open_keys(InputContext& context, const FrameFlags& flags) override;
  void key_step(InputContext& context, const FrameFlags& flags, ViewInput& view, ViewMarks& marks) override;
  void set_up(const ChatSetUp& set_up) override;
  /// Also keeps the host for the typing that follows.
  void refit(ChatHost* host) override;
  const ChatLine* line_state() const override { return &line_; }

  /// The screen the line asks about glyphs, widths and the clipboard; null
  /// until the match is shown.
  void set_host(ChatHost* host) { host_ = host; }
  const ChatLine& line() const { return line_; }
  ChatLine& line() { return line_; }

 private:
  ChatLine line_;
  ChatHost* host_ = nullptr;
};

}  // namespace pvr::controls
