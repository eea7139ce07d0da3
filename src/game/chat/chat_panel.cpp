/// @file chat_panel.cpp The chat band's lines, sidebar, typed line and picture.
#include "game/chat/chat_panel.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include <fmt/format.h>

#include "renderer/pictures/blit.h"
#include "sim/core/message_kinds.h"
#include "utils/bytes.h"

namespace pvr::game {
namespace {

// Turns chat messages into drawn lines and composes the chat band from them. Messages are parsed,
// filtered and worded for the viewer, then drawn once into a history picture that moves up; their
// text isn't kept. update marks what changed in the typed line's state, tick advances the
// blinking, scrolling and opening, and draw_band redraws what is marked and copies the input,
// sidebar and history into the band. The dirty flags link these steps, so a change that sets none
// may not show.
constexpr std::int32_t kFullyOpen = 0x10000;
constexpr std::size_t kLongestHistoryLine = 559;
constexpr std::size_t kLongestName = 17;
constexpr std::size_t kMostNames = 13;
constexpr std::size_t kMostTeams = 6;
/// Colour roles of the match's colour record.
constexpr std::size_t kRoleGrey = 7;
constexpr std::size_t kRoleBlack = 8;
constexpr std::size_t kRoleWhite = 9;
constexpr std::int32_t kNoTeamColour = 9;

/// Chat font indices by the colour of a line.
constexpr std::size_t kFontSecondWhite = 0;
constexpr std::size_t kFontWhite = 1;
constexpr std::size_t kFontBlue = 3;
constexpr std::size_t kFontYellow = 4;
constexpr std::size_t kFontGreen = 5;
/// The chat font of team colour c (red, blue, green, yellow, purple, cyan).
constexpr std::array<std::size_t, 6> kTeamColourFont = {6, 3, 5, 4, 2, 7};

// Clears the lowest bit, which rounds down to an even number: 63 becomes 62.
std::int32_t chat_even(std::int32_t v) { return v & ~1; }

/// A picture of a size never below 0, in black.
renderer::IndexedSurface black_picture(std::int32_t width, std::int32_t height, std::uint8_t black) {
  renderer::IndexedSurface picture(std::max(width, 0), std::max(height, 0));
  std::ranges::fill(picture.pixels(), black);
  return picture;
}

/// Copies a picture opaque to (x, y), cut to the target.
void copy_into(renderer::IndexedSurface& target, const renderer::PictureView& source, std::int32_t x, std::int32_t y,
               std::int32_t source_x = 0, std::int32_t source_y = 0, std::int32_t width = -1,
               std::int32_t height = -1) {
  renderer::PictureDraw draw;
  draw.x = x;
  draw.y = y;
  // A negative size stands for the source's own. The cut further down takes off source_x and
  // source_y, so that the copy doesn't read past the source's edge.
  draw.width = width < 0 ? source.width : width;
  draw.height = height < 0 ? source.height : height;
  draw.source = source;
  draw.source_x = source_x;
  draw.source_y = source_y;
  draw.mode = renderer::draw_mode(renderer::DrawMode::opaque);
  // The sources here are whole pictures of their stated sizes, cut to them.
  draw.width = std::min(draw.width, source.width - source_x);
  draw.height = std::min(draw.height, source.height - source_y);
  (void)renderer::draw_picture(target, draw);
}

// Without a 0 character find gives npos, which min turns into the full length.
std::string_view cut_at_nul(std::string_view text) { return text.substr(0, std::min(text.find('\0'), text.size())); }

}  // namespace

std::vector<std::string> player_names(const sim::setup::MatchRequest& request) {
  // Counts the present players, then names that many entries from the front of the array, so
  // present players must come first.
  const std::size_t players = std::min<std::size_t>(
      static_cast<std::size_t>(std::ranges::count_if(request.players, &sim::setup::MatchPlayer::present)), kMostNames);
  std::vector<std::string> names;
  for (std::size_t i = 0; i < players; ++i) {
    const std::string_view name = utils::text_of(request.players[i].name);
    // The cut to 17 bytes comes before the search for a 0, so a name that fills its field without
    // one is bounded too.
    names.emplace_back(cut_at_nul(name.substr(0, std::min(name.size(), kLongestName))));
  }
  return names;
}

ChatLineView chat_line_view(const controls::ChatLine& line, bool away) {
  ChatLineView view;
  view.open = line.open;
  view.pinned = line.history_open;
  view.lines_open = line.open_lines;
  view.lines_pinned = line.history_lines;
  view.sidebar_rows = line.min_lines;
  view.text = line.text;
  view.cursor = line.cursor;
  view.first_shown = line.first_shown;
  view.away = away;
  view.shown = line.shown;
  view.colour_mask = line.colour_mask;
  return view;
}

std::optional<ChatMessage> parse_chat_message(const sim::InputMessage& message) {
  if (message.kind != sim::kinds::kChat) return std::nullopt;
  // A word past the end reads as 0, so a short message still gives a sender, speaker and target.
  const auto word = [&](std::size_t i) {
    return i < message.words.size() ? static_cast<std::int32_t>(message.words[i]) : 0;
  };
  ChatMessage out{word(0), word(1), word(2), {}};
  // The stated length is held between 0 and the bytes really there: length 20 with 4 words gives
  // 16, which leaves 4 bytes of text.
  const std::size_t end =
      std::min(static_cast<std::size_t>(std::max(message.length, 0)), message.words.size() * 4);
  // The text starts at byte 12, after the three words, with the lowest byte of each word first: at
  // = 13 takes bits 8 to 15 of word 3.
  for (std::size_t at = 12; at < end; ++at) {
    const auto ch = static_cast<char>((message.words[at / 4] >> (8 * (at % 4))) & 0xFF);
    if (ch == '\0') break;
    out.text.push_back(ch);
  }
  return out;
}

// The kFont constants index the result, so both lists must keep the same order. Each id for tall
// screens is 8 above its counterpart, and 720 is also where the constructor changes the line
// height.
std::array<std::int32_t, 8> chat_fonts(std::int32_t screen_height) {
  if (screen_height >= 720) return {16, 15, 13, 10, 12, 11, 9, 14};
  return {8, 7, 5, 2, 4, 3, 1, 6};
}

// The first matching case wins, from special to general: hidden sender, speaker who is no player,
// emote, team colour, line to one player, then open chat. Moving a case changes who reads what,
// since the later tests rely on the earlier ones having returned.
std::optional<ChatHistoryLine> format_chat_line(const ChatMessage& m, const ChatReaders& r,
                                                const std::array<std::int32_t, 8>& fonts) {
  const auto is_player = [&](std::int32_t i) { return i >= 0 && static_cast<std::size_t>(i) < r.names.size(); };
  const auto name = [&](std::int32_t i) { return is_player(i) ? r.names[static_cast<std::size_t>(i)] : ""; };
  const auto line = [&](std::size_t font, std::string text) {
    return ChatHistoryLine{fonts[font], std::move(text)};
  };
  const std::int32_t s = m.sender;
  const std::int32_t p = m.speaker;
  const std::int32_t k = m.target;
  // Only a stored false hides a sender; one beyond the end of shown is let through.
  if (is_player(s) && static_cast<std::size_t>(s) < r.shown.size() && !r.shown[static_cast<std::size_t>(s)]) {
    return std::nullopt;
  }
  if (!is_player(p)) return line(kFontYellow, fmt::format("[{}]", m.text));
  if (k == controls::kChatEmote) {
    // When speaker and sender differ, both are named, with the sender in braces. In the format
    // text a doubled brace prints one, so {{{}}} puts a name between single braces.
    if (p == s) return line(kFontGreen, fmt::format("{} {}", name(s), m.text));
    return line(kFontGreen, fmt::format("{{{}}} {} {}", name(s), name(p), m.text));
  }
  // c indexes the 6 entries of kTeamColourFont, so kChatColours must not be larger than that.
  if (k >= controls::kChatFirstColour && k < controls::kChatFirstColour + controls::kChatColours) {
    const auto c = static_cast<std::size_t>(k - controls::kChatFirstColour);
    const std::size_t font = kTeamColourFont[c];
    // A viewer whose mask lacks the colour's bit learns only that something was said, not by whom
    // or what. Mask 5 lets colours 0 and 2 be read.
    if ((r.colour_mask & (1u << c)) == 0) return line(font, fmt::format("*{}*", r.whisper));
    if (p == s) return line(font, fmt::format("<<{}>> {}", name(s), m.text));
    return line(font, fmt::format("{{{}}} <<{}>> {}", name(s), name(p), m.text));
  }
  if (is_player(k) && k != r.viewer && s == r.viewer) return line(kFontWhite, fmt::format("*{}* {}", name(k), m.text));
  if (k >= 0 && k == r.viewer) return line(kFontBlue, fmt::format("<{}> {}", name(s), m.text));
  // A target of 0 or more that reaches this test isn't the viewer, so a line from somebody else to
  // it is dropped. The viewer's own line to a number that is no player passes and shows as open
  // chat.
  if (k >= 0 && s != r.viewer) return std::nullopt;
  if (p == s) return line(kFontSecondWhite, fmt::format("[{}] {}", name(s), m.text));
  return line(kFontSecondWhite, fmt::format("{{{}}} [{}] {}", name(s), name(p), m.text));
}

ChatBandPanel::Text::Text(const TextDriver& driver, const MatchWords& words)
    : driver_(&driver),
      phrases_{words.phrase("GAME_AWAY"), words.phrase("GAME_CHATHINT"), words.phrase("GAME_CHATPINNED")} {}

const std::string& ChatBandPanel::Text::phrase(std::int32_t id) const {
  // The id less kAway is the index, so the constructor must list its phrases in the order of their
  // ids.
  if (id < kAway || id > kPinned) throw std::out_of_range("the chat band has no phrase of that id");
  return phrases_[static_cast<std::size_t>(id - kAway)];
}

std::optional<std::pair<std::int32_t, std::int32_t>> ChatBandPanel::Text::measure(std::int32_t font,
                                                                                  std::string_view text) const {
  const auto size = renderer::match_view::measure_text(*driver_, font, text);
  if (!size) return std::nullopt;
  return std::pair{size->width, size->height};
}

// The first number is where in the text the drawing stopped, from which add_line goes on; the
// second is the width, by which draw_input places what follows. None means only that there is no
// font of that number.
std::optional<std::pair<std::int32_t, std::int32_t>> ChatBandPanel::Text::draw(std::int32_t font,
                                                                               renderer::IndexedSurface& picture,
                                                                               std::int32_t x, std::int32_t y,
                                                                               std::string_view text) const {
  const assets::Font* f = driver_->font(static_cast<std::uint32_t>(font));
  if (f == nullptr) return std::nullopt;
  const assets::PictureView view{picture.pixels(), picture.stride(), picture.width(), picture.height()};
  const auto drawn = f->draw(view, x, y, text, false);
  // A position or picture the font refuses lays nothing out.
  if (!drawn) return std::pair{0, 0};
  return std::pair{drawn->stop, drawn->width};
}

// The pictures' sizes are built from chat_width_, line_height_, sidebar_width_ and the colours, so
// these members must be declared before the pictures. At 1024 x 768 the chat is 724 wide, the
// history 717 x 1026 and the band 1024 x 534. The history holds 64 lines of which the band shows
// 32, and the scroll starts at 32 lines so that the newest half is seen.
ChatBandPanel::ChatBandPanel(std::int32_t width, std::int32_t height, const ColourRecord& colours,
                             const ChatPanelSource& source, const TextDriver& driver, const MatchWords& words)
    : request_(source.request),
      colours_(colours),
      screen_height_(height),
      line_height_(height < 720 ? 12 : 16),
      chat_width_(width - (height < 720 ? 140 : 300)),
      sidebar_width_(height < 720 ? 140 : 300),
      fonts_(chat_fonts(height)),
      whisper_(words.phrase("GAME_WHISPER")),
      text_(driver, words),
      history_(black_picture(chat_width_ - 7, 64 * line_height_ + 2, colour(kRoleBlack))),
      band_(black_picture(width, 33 * line_height_ + 6, colour(kRoleBlack))),
      sidebar_(black_picture(sidebar_width_, (source.line.sidebar_rows + 1) * line_height_ + 1, colour(kRoleBlack))),
      input_(black_picture(chat_width_ - 3, line_height_, colour(kRoleBlack))),
      input_width_(chat_width_ - 3),
      scroll_(32 * line_height_),
      scroll_target_(32 * line_height_),
      view_(source.line) {
  // Without a request there are no names, so format_chat_line finds no player and puts each
  // message in plain brackets.
  if (request_ != nullptr) {
    names_ = player_names(*request_);
    for (const auto& team : request_->teams) {
      // Absent teams don't use up one of the 6 places.
      if (!team.present || teams_.size() == kMostTeams) continue;
      teams_.push_back({team.player, team.colour});
    }
  }
  for (const std::string& n : names_) name_views_.emplace_back(n);
  for (const std::int32_t t : source.team_targets) {
    if (t == -1) break;
    team_targets_.push_back(t);
  }
}

bool ChatBandPanel::fully_open() const { return open_fraction_ == kFullyOpen; }

// The new state is compared with the stored one, so the assignment must come last. A change of
// away or hint isn't marked here: draw_band notices it when the phrase differs from the last one
// drawn.
void ChatBandPanel::update(const ChatLineView& line) {
  if (line.open != view_.open) band_dirty_ = sidebar_dirty_ = true;
  if (line.pinned != view_.pinned || line.lines_open != view_.lines_open || line.lines_pinned != view_.lines_pinned) {
    band_dirty_ = true;
  }
  if (line.text != view_.text || line.cursor != view_.cursor || line.first_shown != view_.first_shown) {
    input_dirty_ = true;
  }
  view_ = line;
}

void ChatBandPanel::tick(std::int64_t now, std::int32_t steps, std::int32_t min_step, std::int32_t proportion) {
  // The blink starts anew with the cursor on when the clock ran back, when more than 2000 units
  // passed, or when blink_ is 2, which draw_band leaves after redrawing the typed line.
  if (now < blink_time_ || now - blink_time_ > 2000 || blink_ == 2) {
    blink_time_ = now;
    blink_ = 1;
  } else {
    // An even number of half periods changes nothing, and the remainder is carried over so the
    // rhythm doesn't drift. After 1300 units n is 2, the state stays and blink_time_ becomes now -
    // 300.
    const std::int64_t n = (now - blink_time_) / 500;
    blink_time_ = now - (now - blink_time_) % 500;
    if (n % 2 == 1) blink_ = blink_ == 0 ? 1 : 0;
  }

  // Catches up after add_line has lowered scroll_, at double speed while 10 or more rows remain.
  // With steps = 3 and 12 rows to go it moves 6, then 3, then the last 3.
  if (const std::int32_t d = scroll_target_ - scroll_; d > 0) {
    const std::int32_t s = d / 5 >= 2 ? steps * 2 : steps;
    scroll_ = s >= d ? scroll_target_ : scroll_ + s;
    band_dirty_ = true;
  }

  const std::int32_t target = view_.open ? kFullyOpen : 0;
  // At rest each tick asks for a new sidebar. While the band opens or closes this is skipped, and
  // draw_band then relies on other marks or its 150-frame refresh.
  if (open_fraction_ == target) {
    sidebar_dirty_ = true;
    return;
  }
  // Moves by a share of the remaining gap, with proportion in 65536ths: 0x4000 closes a quarter,
  // so a gap of 0x10000 shrinks by 0x4000 and then by 0x3000. The steps get ever smaller, and
  // min_step makes the movement end. The product needs 64 bits.
  const std::int64_t gap = std::abs(static_cast<std::int64_t>(target) - open_fraction_);
  const std::int64_t step = std::max<std::int64_t>(min_step, (gap * proportion) >> 16);
  if (gap <= step) {
    open_fraction_ = target;
  } else {
    open_fraction_ += static_cast<std::int32_t>(target > open_fraction_ ? step : -step);
  }
}

void ChatBandPanel::add_commands(std::span<const sim::InputMessage> messages, const ChatLineView& line) {
  // The filters in force now decide what is drawn. Since the history holds pixels, a later change
  // of shown or colour_mask affects only new lines. Without a request, player 0 is the viewer.
  const ChatReaders readers{name_views_, request_ != nullptr ? request_->local_player : 0, line.shown,
                            line.colour_mask, whisper_};
  for (const sim::InputMessage& message : messages) {
    const auto parsed = parse_chat_message(message);
    if (!parsed) continue;
    if (const auto formatted = format_chat_line(*parsed, readers, fonts_)) add_line(*formatted);
  }
}

// Draws the text on the bottom line and wraps it: each round moves the history up by one line,
// draws what fits and goes on with the rest. Lowering scroll_ by the same height keeps the old
// lines where they were in the band until tick scrolls the new one in, which also marks the band
// for copying.
void ChatBandPanel::add_line(const ChatHistoryLine& line) {
  std::string_view rest = cut_at_nul(std::string_view(line.text).substr(0, kLongestHistoryLine));
  const std::int32_t h = line_height_;
  const std::int32_t bottom = history_.height() - h - 2;
  const assets::Font* font = text_.font(line.font);
  std::int32_t x = 0;
  while (true) {
    // Up by one line: rows h and below move to row 0 on.
    const std::int32_t kept = std::max(history_.height() - h, 0);
    const auto pixels = history_.pixels();
    const auto stride = static_cast<std::size_t>(history_.stride());
    // Source and destination overlap. std::copy allows that because the destination starts before
    // the source.
    std::copy(pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(h) * stride),
              pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(h + kept) * stride),
              pixels.begin());
    history_.fill(0, bottom, history_.width(), history_.height(), colour(kRoleBlack));
    const auto drawn = text_.draw(line.font, history_, x, bottom, rest);
    // Ends on a missing font, before font is used below, and when no character was taken, since
    // rest would then never get shorter.
    if (!drawn || drawn->first <= 0) return;
    // Continued lines are indented by three spaces.
    x = 3 * font->space_width;
    scroll_ = std::max(scroll_ - h, 0);
    if (static_cast<std::size_t>(drawn->first) >= rest.size()) return;
    rest.remove_prefix(static_cast<std::size_t>(drawn->first));
  }
}

// Lies between the closed height c, which is 0 unless pinned, and the open height o, by
// open_fraction_. With h = 12, 9 open lines, nothing pinned and a fraction of 0x8000, o is 126 and
// half of it 63, made even as 62.
std::int32_t ChatBandPanel::band_height() const {
  const std::int32_t h = line_height_;
  const std::int64_t o = static_cast<std::int64_t>(view_.lines_open + 1) * h + 6;
  const std::int64_t c = view_.pinned ? static_cast<std::int64_t>(view_.lines_pinned + 1) * h + 6 : 0;
  return chat_even(static_cast<std::int32_t>(c + (((o - c) * open_fraction_) >> 16)));
}

std::expected<void, ChatPanelError> ChatBandPanel::draw_sidebar() {
  const std::int32_t h = line_height_;
  const std::int32_t w = sidebar_width_;
  const std::uint8_t black = colour(kRoleBlack);
  sidebar_.fill(1, 1, w - 1, (view_.sidebar_rows + 1) * h + 4, black);
  const std::int32_t per_column = screen_height_ < 600 ? 8 : 11;
  const auto cell_of = [&](std::int32_t row) {
    return std::pair{(row / per_column) * w, (row % per_column) * h + 1};
  };
  // Errors are stored and not returned at once, so that the clip is reset below on each path. A
  // break in the team loop leaves only that loop; the test of result in the outer condition then
  // ends the rest.
  std::expected<void, ChatPanelError> result;
  std::int32_t row = 0;
  for (std::size_t player = 0; player < names_.size() && result; ++player, ++row) {
    const auto [x, y] = cell_of(row);
    // Keeps a long name inside its own row.
    sidebar_.set_clip({x, y, x + w, y + h});
    if (!text_.draw(fonts_[0], sidebar_, x + 24, y, names_[player])) {
      result = std::unexpected(ChatPanelError::no_font);
      break;
    }
    std::vector<std::int32_t> colours;
    for (const TeamPair& team : teams_) {
      if (team.player == static_cast<std::int32_t>(player)) colours.push_back(team.colour);
    }
    const auto n = static_cast<std::int32_t>(colours.size());
    if (n == 0) {
      sidebar_.fill(x + w - 7, y, x + w, y + h, black);
      continue;
    }
    // Each team gets a bar 5 wide every 6 pixels, set against the right edge. Two teams with w =
    // 140 start at 128 and 134, and the fill from 127 first cuts off a name that reaches that far.
    sidebar_.fill(x + w - (6 * n + 1), y, x + w, y + h, black);
    for (std::int32_t j = 0; j < n; ++j) {
      const std::int32_t c = colours[static_cast<std::size_t>(j)];
      // Colours 0 to 8 pass and become the roles 1 to 9.
      if (c < 0 || c >= kNoTeamColour) {
        result = std::unexpected(ChatPanelError::team_colour);
        break;
      }
      const std::int32_t sx = x + w - 6 * n + 6 * j;
      sidebar_.fill(sx, y + 1, sx + 5, y + 11, colour(static_cast<std::size_t>(1 + c)));
    }
  }
  // The chat targets after the players only take blank rows, which the fill made.
  sidebar_.set_clip({0, 0, sidebar_.width(), sidebar_.height()});
  return result;
}

std::expected<void, ChatPanelError> ChatBandPanel::draw_input(bool cursor_shown, std::int32_t phrase) {
  std::ranges::fill(input_.pixels(), colour(kRoleBlack));
  // Records what this drawing shows; draw_band compares the cursor and phrase with it to decide
  // whether the picture can be used again.
  last_input_ = {cursor_shown, phrase, true, 0, line_height_};
  if (phrase != 0) {
    const std::int32_t font = closed_and_pinned() ? fonts_[0] : fonts_[1];
    const std::string& text = text_.phrase(phrase);
    const auto size = text_.measure(font, text);
    if (!size) return std::unexpected(ChatPanelError::no_font);
    const std::int32_t x = (input_width_ - size->first) / 2;
    if (!text_.draw(font, input_, x, 0, text)) return std::unexpected(ChatPanelError::no_font);
    last_input_.width = x + size->first;
    last_input_.height = size->second;
    return {};
  }
  const std::string_view text = view_.text;
  // The cursor is held to the text's length and the first shown character to the cursor, so substr
  // can't throw and c - f can't wrap. With 5 characters, cursor 9 and first shown 7, both become
  // 5.
  const auto c = static_cast<std::size_t>(std::min<std::uint64_t>(view_.cursor, text.size()));
  const auto f = static_cast<std::size_t>(std::min<std::uint64_t>(view_.first_shown, c));
  const std::int32_t font = fonts_[0];
  // The text is drawn in two parts because the width of the first tells where the cursor goes.
  const auto before = text_.draw(font, input_, 0, 0, text.substr(f, c - f));
  if (!before) return std::unexpected(ChatPanelError::no_font);
  const auto after = text_.draw(font, input_, before->second, 0, text.substr(c));
  if (!after) return std::unexpected(ChatPanelError::no_font);
  const std::int32_t line = text_.font(font)->height;
  if (cursor_shown) {
    for (std::int32_t x = before->second; x < before->second + 2; ++x) {
      input_.vline(x, 1, line - 1, colour(kRoleWhite));
    }
  }
  last_input_.width = before->second + after->second + 2;
  last_input_.height = line;
  return {};
}

std::expected<BandOutput, std::uint8_t> ChatBandPanel::draw_band(std::int32_t band_height, std::uint32_t frames,
                                                                 std::uint32_t image) {
  const auto error = [](ChatPanelError e) { return std::unexpected(static_cast<std::uint8_t>(e)); };
  const std::int32_t h = line_height_;
  const std::int32_t w = band_.width();
  const std::int32_t height = band_.height();
  // Besides the marks, each frame number divisible by 150 redraws the sidebar, frame 0 included.
  if (frames % 150 == 0 || sidebar_dirty_) {
    sidebar_dirty_ = false;
    if (auto drawn = draw_sidebar(); !drawn) return error(drawn.error());
  }

  // After a change the cursor shows even in the dark half of the blink. This reads input_dirty_,
  // so it must stand before the flag is cleared below.
  const bool cursor_shown = view_.open && (blink_ != 0 || input_dirty_);
  std::int32_t phrase = 0;
  // Away wins over the hint and the hint over the pinned phrase, which also gives way to typed
  // text. A phrase of 0 lets draw_input show the typed line.
  if (view_.away) {
    phrase = Text::kAway;
  } else if (view_.hint) {
    phrase = Text::kHint;
  } else if (closed_and_pinned() && view_.text.empty()) {
    phrase = Text::kPinned;
  }
  const bool reused = !input_dirty_ && !band_dirty_ && last_input_.rendered &&
                      last_input_.cursor_shown == cursor_shown && last_input_.phrase == phrase;
  if (!reused) {
    if (auto drawn = draw_input(cursor_shown, phrase); !drawn) return error(drawn.error());
    input_dirty_ = false;
    blink_ = 2;
  }

  const std::uint8_t frame = closed_and_pinned() ? colour(kRoleGrey) : colour(kRoleWhite);
  const std::uint8_t black = colour(kRoleBlack);
  // The band is 33 * h + 6 high: history from row 1, a dividing line at 32 * h + 3 and the typed
  // line just below. With h = 16 the divider is row 515 and the typed line starts at 516.
  copy_into(band_, input_.view(), 2, 32 * h + 4);

  const bool shows_top = view_.pinned || fully_open();
  // When pinned or fully open, the sidebar starts band_height rows above the bottom edge.
  // Otherwise it takes its place for the full open height at once, so it doesn't move while the
  // band opens.
  const std::int32_t sidebar_y = shows_top ? height - band_height : height - ((view_.lines_open + 1) * h + 6);
  copy_into(band_, sidebar_.view(), chat_width_, sidebar_y);
  // sidebar_y changes between calls, so rows of an earlier copy could remain below the sidebar
  // without this fill.
  band_.fill(chat_width_, sidebar_y + sidebar_.height(), w, height, black);

  // The frame has to follow the sidebar's copy and fill, which cover its lines at chat_width_ and
  // at the right edge.
  band_.hline(0, w, height - 1, frame);
  band_.hline(0, chat_width_, height - h - 3, frame);
  band_.vline(chat_width_, 0, height, frame);
  band_.vline(w - 1, 0, height, frame);
  band_.vline(0, 0, height, frame);
  band_.vline(chat_width_ - 4, 0, 32 * h + 3, closed_and_pinned() ? black : frame);

  BandOutput out;
  out.history_copied = band_dirty_;
  if (band_dirty_) {
    // Though it comes after the frame, this copy stays inside it: it ends at column chat_width_ -
    // 6 and row 32 * h + 2, just short of both lines. At the largest scroll_, 32 * h, it reads
    // exactly to the history's last row.
    copy_into(band_, history_.view(), 2, 1, 0, scroll_, chat_width_ - 7, 32 * h + 2);
    band_dirty_ = false;
  }
  out.picture = renderer::PictureCommand{0, 0, image, 0, 0, w, height, 0x100000};
  // The line's end is in 65536ths of a pixel, so w must be below 32768 to fit 32 bits.
  if (shows_top) out.line = renderer::LineCommand{0, 0, w * 0x10000, 0, frame};
  out.blink = blink_;
  return out;
}

// Only what depends on the width is rebuilt; line height, fonts and sidebar stay. Lines already
// drawn are copied as pixels and not wrapped again, so a wider chat has black at their right and a
// narrower one loses their ends.
void ChatBandPanel::resize(std::int32_t width) {
  chat_width_ = width - sidebar_width_;
  const std::uint8_t black = colour(kRoleBlack);
  renderer::IndexedSurface history = black_picture(chat_width_ - 7, 64 * line_height_ + 2, black);
  copy_into(history, history_.view(), 0, 0);
  history_ = std::move(history);
  band_ = black_picture(width, 33 * line_height_ + 6, black);
  input_ = black_picture(chat_width_ - 3, line_height_, black);
  input_width_ = chat_width_ - 3;
  // The new input and band are blank, so both flags are needed to have the typed line and the
  // history put back at the next draw.
  input_dirty_ = true;
  band_dirty_ = true;
}

}  // namespace pvr::game
