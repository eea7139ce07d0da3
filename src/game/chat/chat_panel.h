/// @file chat_panel.h The chat band of a live match: chat messages turned
/// into coloured history lines, the sidebar of players, the typed line, and
/// the band picture they make together. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "controls/chat/chat_line.h"
#include "game/resources/view_interfaces.h"
#include "renderer/pictures/surface.h"
#include "sim/core/input_message.h"
#include "sim/setup/match_request.h"

namespace pvr::game {

/// What a chat input message carries.
struct ChatMessage {
  std::int32_t sender = 0;
  std::int32_t speaker = 0;
  std::int32_t target = 0;
  std::string text;
  friend bool operator==(const ChatMessage&, const ChatMessage&) = default;
};

/// A history line: its match font number and text.
struct ChatHistoryLine {
  std::int32_t font = 0;
  std::string text;
  friend bool operator==(const ChatHistoryLine&, const ChatHistoryLine&) = default;
};

/// What a batch of messages is read with.
struct ChatReaders {
  std::span<const std::string_view> names;
  std::int32_t viewer = 0;
  std::array<bool, 13> shown{};
  std::uint32_t colour_mask = 0;
  std::string_view whisper;
};

/// The panel's error bytes.
enum class ChatPanelError : std::uint8_t {
  team_colour = 1,  ///< a team's colour has no colour role
  no_font = 2,      ///< a chat font is missing
};

/// The names of the round's players, at most 13: each present player
/// record's name up to its first NUL, at most 17 bytes.
std::vector<std::string> player_names(const sim::setup::MatchRequest& request);

/// The chat line's state as the panel reads it.
ChatLineView chat_line_view(const controls::ChatLine& line, bool away);

/// None for a message of another kind.
std::optional<ChatMessage> parse_chat_message(const sim::InputMessage& message);

/// The eight chat fonts by colour index: 0 second white, 1 white, 2 purple,
/// 3 blue, 4 yellow, 5 green, 6 red, 7 cyan.
std::array<std::int32_t, 8> chat_fonts(std::int32_t screen_height);
/// The history line of a message, or none when the viewer doesn't see it.
std::optional<ChatHistoryLine> format_chat_line(const ChatMessage& message, const ChatReaders& readers,
                                                const std::array<std::int32_t, 8>& fonts);

class ChatBandPanel final : public ChatPanel {
 public:
  /// The three phrases the typed line shows, over the match's text driver.
  class Text {
   public:
    static constexpr std::int32_t kAway = 1751;
    static constexpr std::int32_t kHint = 1752;
    static constexpr std::int32_t kPinned = 1753;

    Text(const TextDriver& driver, const MatchWords& words);
    /// Throws std::out_of_range for an id other than the three.
    const std::string& phrase(std::int32_t id) const;
    std::optional<std::pair<std::int32_t, std::int32_t>> measure(std::int32_t font, std::string_view text) const;
    /// The text with its top left at (x, y), as far as it fits: the
    /// characters laid out and the width they took; none without the font.
    std::optional<std::pair<std::int32_t, std::int32_t>> draw(std::int32_t font, renderer::IndexedSurface& picture,
                                                              std::int32_t x, std::int32_t y,
                                                              std::string_view text) const;
    const assets::Font* font(std::int32_t font) const { return driver_->font(font); }

   private:
    const TextDriver* driver_;
    std::array<std::string, 3> phrases_;
  };

  ChatBandPanel(std::int32_t width, std::int32_t height, const ColourRecord& colours, const ChatPanelSource& source,
                const TextDriver& driver, const MatchWords& words);

  renderer::PictureView band() const override { return band_.view(); }
  void update(const ChatLineView& line) override;
  void tick(std::int64_t now, std::int32_t steps, std::int32_t min_step, std::int32_t proportion) override;
  void add_commands(std::span<const sim::InputMessage> messages, const ChatLineView& line) override;
  std::int32_t band_height() const override;
  std::expected<BandOutput, std::uint8_t> draw_band(std::int32_t band_height, std::uint32_t frames,
                                                    std::uint32_t image) override;
  void resize(std::int32_t width) override;

  /// Wraps a line into the history, newest at the bottom.
  void add_line(const ChatHistoryLine& line);

  std::int32_t line_height() const { return line_height_; }
  std::int32_t chat_width() const { return chat_width_; }
  std::int32_t sidebar_width() const { return sidebar_width_; }
  const renderer::IndexedSurface& history() const { return history_; }
  const renderer::IndexedSurface& sidebar() const { return sidebar_; }
  const renderer::IndexedSurface& input() const { return input_; }
  std::int32_t scroll() const { return scroll_; }
  std::int32_t open_fraction() const { return open_fraction_; }
  std::int32_t blink() const { return blink_; }

 private:
  struct TeamPair {
    std::int32_t player = 0;
    std::int32_t colour = 0;
  };

  std::uint8_t colour(std::size_t role) const { return static_cast<std::uint8_t>(colours_[role]); }
  bool closed_and_pinned() const { return view_.pinned && !view_.open; }
  bool fully_open() const;
  std::expected<void, ChatPanelError> draw_sidebar();
  std::expected<void, ChatPanelError> draw_input(bool cursor_shown, std::int32_t phrase);

  const sim::setup::MatchRequest* request_;
  ColourRecord colours_;
  std::int32_t screen_height_;
  std::int32_t line_height_;
  std::int32_t chat_width_;
  std::int32_t sidebar_width_;
  std::array<std::int32_t, 8> fonts_;
  std::string whisper_;
  std::vector<std::string> names_;
  std::vector<std::string_view> name_views_;
  std::vector<TeamPair> teams_;
  std::vector<std::int32_t> team_targets_;
  Text text_;
  renderer::IndexedSurface history_;
  renderer::IndexedSurface band_;
  renderer::IndexedSurface sidebar_;
  renderer::IndexedSurface input_;

  bool input_dirty_ = true;
  std::int32_t input_width_;
  struct InputRendering {
    bool cursor_shown = false;
    std::int32_t phrase = 0;
    bool rendered = false;
    std::int32_t width = 0;
    std::int32_t height = 0;
  } last_input_;

  std::int32_t open_fraction_ = 0;
  std::int32_t scroll_;
  std::int32_t scroll_target_;
  bool band_dirty_ = true;
  std::int32_t blink_ = 0;
  bool sidebar_dirty_ = true;
  ChatLineView view_;
  std::int64_t blink_time_ = 0;
};

}  // namespace pvr::game
