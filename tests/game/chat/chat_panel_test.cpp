/// @file chat_panel_test.cpp The chat band's line formats, history, slide and band picture.
#include "game/chat/chat_panel.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/pictures/palette.h"
#include "assets/text/font.h"
#include "support/font_writer.h"
#include "utils/bytes.h"

namespace pvr::game {
namespace {

constexpr std::uint8_t kBlack = 30;
constexpr std::uint8_t kWhite = 31;
constexpr std::uint8_t kGrey = 32;
/// Roles: 0 transparent, 1-6 team colours 40-45, 7 grey, 8 black, 9 white, 10 none.
const ColourRecord kColours = {0, 40, 41, 42, 43, 44, 45, kGrey, kBlack, kWhite, 0};

/// Letters four pixels wide (five with the gap) and ten high, space 3; the
/// glyphs' pixels are the palette's first indices, below every colour role.
assets::Font letters_font() {
  std::vector<std::pair<char, std::uint16_t>> widths;
  for (char c = 'a'; c <= 'z'; ++c) widths.emplace_back(c, 4);
  for (char c = 'A'; c <= 'Z'; ++c) widths.emplace_back(c, 4);
  assets::Palette palette(1, 255);
  auto font = assets::read_fnt(test::write_fnt(test::simple_fnt(10, widths)), palette);
  EXPECT_TRUE(font.has_value());
  return font ? std::move(*font) : assets::Font{};
}

/// The 31 font slots, every one the letters until a test empties one.
struct LetterFonts {
  LetterFonts() { restore(); }
  void drop(std::int32_t id) { slots[static_cast<std::size_t>(id - 1)] = nullptr; }
  void restore() { slots.fill(&letters); }
  assets::Font letters = letters_font();
  std::array<const assets::Font*, 31> slots{};
};

struct KeyWords final : MatchWords {
  std::string phrase(std::string_view key) const override {
    if (key == "GAME_WHISPER") return "whisper";
    if (key == "GAME_AWAY") return "Away";
    return std::string(key);
  }
  std::string phrase(std::string_view key, std::int32_t) const override { return std::string(key); }
  std::span<const std::string> weapon_names() const override { return {}; }
};

void add_team(sim::setup::MatchRequest& request, std::size_t slot, std::int8_t player, std::uint8_t colour) {
  request.teams[slot].player = player;
  request.teams[slot].colour = colour;
  request.teams[slot].present = true;
}

sim::setup::MatchRequest three_players() {
  sim::setup::MatchRequest request;
  request.local_player = 1;
  const char* names[] = {"Ann", "Bob", "Cy"};
  for (std::size_t i = 0; i < 3; ++i) {
    request.players[i].present = true;
    request.players[i].name = utils::Bytes(utils::bytes_of(names[i]).begin(), utils::bytes_of(names[i]).end());
  }
  // Bob plays red and green; Ann one blue team; Cy none.
  add_team(request, 0, 1, 0);
  add_team(request, 1, 0, 1);
  add_team(request, 2, 1, 2);
  return request;
}

sim::InputMessage chat_input(std::int32_t sender, std::int32_t speaker, std::int32_t target, std::string_view text) {
  utils::Bytes payload(296);
  utils::store_u32(payload, 0, static_cast<std::uint32_t>(sender));
  utils::store_u32(payload, 4, static_cast<std::uint32_t>(speaker));
  utils::store_u32(payload, 8, static_cast<std::uint32_t>(target));
  for (std::size_t i = 0; i < text.size(); ++i) payload[12 + i] = static_cast<std::byte>(text[i]);
  sim::InputMessage m{sim::kinds::kChat, 0, {}, 296};
  for (std::size_t at = 0; at < payload.size(); at += 4) m.words.push_back(utils::get_u32(payload, at));
  return m;
}

/// Whether a row has glyph pixels.
bool row_has_ink(const renderer::IndexedSurface& picture, std::int32_t y) {
  for (std::int32_t x = 0; x < picture.width(); ++x) {
    const std::uint8_t v = picture.at(x, y);
    if (v < kBlack) return true;
  }
  return false;
}

/// The first column with glyph pixels in a row, or -1.
std::int32_t first_ink(const renderer::IndexedSurface& picture, std::int32_t y) {
  for (std::int32_t x = 0; x < picture.width(); ++x) {
    const std::uint8_t v = picture.at(x, y);
    if (v < kBlack) return x;
  }
  return -1;
}

class ChatPanelTest : public ::testing::Test {
 protected:
  ChatBandPanel make(std::int32_t width, std::int32_t height) {
    ChatPanelSource source{view, &request, {}};
    source.team_targets.fill(-1);
    return ChatBandPanel(width, height, kColours, source, driver, words);
  }

  LetterFonts fonts;
  TextDriver driver{fonts.slots};
  KeyWords words;
  sim::setup::MatchRequest request = three_players();
  ChatLineView view = [] {
    ChatLineView v;
    v.lines_open = 10;
    v.lines_pinned = 3;
    v.sidebar_rows = 2;
    return v;
  }();
};

TEST_F(ChatPanelTest, SizesGoByTheScreenHeight) {
  struct Case {
    std::int32_t height;
    std::int32_t line;
    std::int32_t sidebar;
    std::int32_t first_font;
  };
  for (const Case c : {Case{719, 12, 140, 8}, Case{720, 16, 300, 16}}) {
    const ChatBandPanel panel = make(1000, c.height);
    EXPECT_EQ(panel.line_height(), c.line) << c.height;
    EXPECT_EQ(panel.sidebar_width(), c.sidebar) << c.height;
    EXPECT_EQ(panel.chat_width(), 1000 - c.sidebar);
    EXPECT_EQ(panel.history().width(), 1000 - c.sidebar - 7);
    EXPECT_EQ(panel.history().height(), 64 * c.line + 2);
    EXPECT_EQ(panel.band().width, 1000);
    EXPECT_EQ(panel.band().height, 33 * c.line + 6);
    EXPECT_EQ(panel.sidebar().height(), 3 * c.line + 1);
    EXPECT_EQ(panel.input().width(), 1000 - c.sidebar - 3);
    EXPECT_EQ(panel.input().height(), c.line);
    EXPECT_EQ(chat_fonts(c.height)[0], c.first_font);
  }
  EXPECT_EQ(chat_fonts(480), (std::array<std::int32_t, 8>{8, 7, 5, 2, 4, 3, 1, 6}));
  EXPECT_EQ(chat_fonts(1080), (std::array<std::int32_t, 8>{16, 15, 13, 10, 12, 11, 9, 14}));
  // A screen narrower than the sidebar makes empty pictures, not a throw.
  EXPECT_EQ(make(100, 480).history().width(), 0);
}

TEST(FormatChatLine, TheFormattingTable) {
  const std::vector<std::string_view> names = {"Ann", "Bob", "Cy"};
  std::array<bool, 13> shown{};
  shown.fill(true);
  shown[2] = false;  // Cy is ignored
  const ChatReaders readers{names, 1, shown, 0b000001, "whisper"};
  const auto fonts = chat_fonts(480);  // by index: 8, 7, 5, 2, 4, 3, 1, 6
  struct Case {
    ChatMessage message;
    std::optional<ChatHistoryLine> line;
  };
  const std::vector<Case> cases = {
      {{0, 0, -1, "hi"}, ChatHistoryLine{8, "[Ann] hi"}},
      {{0, 1, -1, "hi"}, ChatHistoryLine{8, "{Ann} [Bob] hi"}},
      {{0, -1, -1, "hi"}, ChatHistoryLine{4, "[hi]"}},
      {{5, 5, -1, "hi"}, ChatHistoryLine{4, "[hi]"}},  // a speaker not among the players
      {{0, 0, -2, "waves"}, ChatHistoryLine{3, "Ann waves"}},
      {{0, 1, -2, "waves"}, ChatHistoryLine{3, "{Ann} Bob waves"}},
      {{0, 0, 16, "go"}, ChatHistoryLine{1, "<<Ann>> go"}},
      {{0, 1, 16, "go"}, ChatHistoryLine{1, "{Ann} <<Bob>> go"}},
      {{0, 0, 17, "go"}, ChatHistoryLine{2, "*whisper*"}},  // blue isn't the viewer's
      {{1, 1, 0, "psst"}, ChatHistoryLine{7, "*Ann* psst"}},
      {{0, 0, 1, "psst"}, ChatHistoryLine{2, "<Ann> psst"}},
      {{0, 0, 2, "psst"}, std::nullopt},       // between two other players
      {{0, 0, 9, "psst"}, std::nullopt},       // to no player, from another
      {{1, 1, 9, "psst"}, ChatHistoryLine{8, "[Bob] psst"}},  // to no player, from the viewer
      {{2, 2, -1, "hi"}, std::nullopt},        // an ignored sender
      {{0, 0, -5, "hi"}, ChatHistoryLine{8, "[Ann] hi"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_chat_line(c.message, readers, fonts), c.line)
        << c.message.sender << " " << c.message.speaker << " " << c.message.target;
  }
}

TEST(ParseChatMessage, ReadsTheWordsAndTheTextAsFarAsTheMessageGoes) {
  EXPECT_EQ(parse_chat_message(chat_input(1, 2, -1, "hey")), (ChatMessage{1, 2, -1, "hey"}));
  sim::InputMessage cut = chat_input(1, 1, -1, "hello");
  cut.length = 15;
  EXPECT_EQ(parse_chat_message(cut), (ChatMessage{1, 1, -1, "hel"}));
  cut.length = -4;
  EXPECT_EQ(parse_chat_message(cut), (ChatMessage{1, 1, -1, ""}));
  cut.length = 296;
  cut.words.resize(4);  // the length reaches past the words
  EXPECT_EQ(parse_chat_message(cut), (ChatMessage{1, 1, -1, "hell"}));
  EXPECT_EQ(parse_chat_message(sim::InputMessage{sim::kinds::kChat, 0, {7}, 4}), (ChatMessage{7, 0, 0, ""}));
  EXPECT_EQ(parse_chat_message(sim::InputMessage{sim::kinds::kFrameTick, 0, {}, 0}), std::nullopt);
}

TEST_F(ChatPanelTest, ALongLineWrapsIndentedByThreeSpaces) {
  ChatBandPanel panel = make(240, 480);  // history 93 pixels wide: 18 letters, then 16 behind the indent
  const std::int32_t h = 12;
  const std::int32_t bottom = panel.history().height() - h - 2;
  panel.add_line({7, std::string(40, 'a')});
  EXPECT_EQ(panel.scroll(), 32 * h - 3 * h);
  EXPECT_EQ(first_ink(panel.history(), bottom - 2 * h), 0);
  EXPECT_EQ(first_ink(panel.history(), bottom - h), 9);
  EXPECT_EQ(first_ink(panel.history(), bottom), 9);
  EXPECT_FALSE(row_has_ink(panel.history(), bottom - 3 * h));
  // A missing font ends the line after the history moved up once.
  fonts.drop(7);
  panel.add_line({7, "abc"});
  EXPECT_EQ(panel.scroll(), 32 * h - 3 * h);
  EXPECT_FALSE(row_has_ink(panel.history(), bottom));
  EXPECT_EQ(first_ink(panel.history(), bottom - h), 9);
}

TEST_F(ChatPanelTest, AHistoryLineIsCutAt559BytesAndAtItsFirstNul) {
  const std::int32_t h = 12;
  // 18 letters, then 16 a row: 559 letters take 35 rows, 600 would take 38.
  ChatBandPanel panel = make(240, 480);
  const std::int32_t bottom = panel.history().height() - h - 2;
  panel.add_line({7, std::string(600, 'a')});
  EXPECT_TRUE(row_has_ink(panel.history(), bottom - 34 * h));
  EXPECT_FALSE(row_has_ink(panel.history(), bottom - 35 * h));
  EXPECT_EQ(panel.scroll(), 0);

  ChatBandPanel nul = make(240, 480);
  nul.add_line({7, std::string("ab\0cdef", 7)});
  EXPECT_EQ(nul.scroll(), 32 * h - h);
  std::int32_t last = 0;
  for (std::int32_t x = 0; x < nul.history().width(); ++x) {
    if (nul.history().at(x, bottom) != kBlack) last = x;
  }
  EXPECT_EQ(last, 8);  // two letters: columns 0-3 and 5-8
}

TEST_F(ChatPanelTest, MessagesTheViewerMayNotReadMakeNoLine) {
  ChatBandPanel panel = make(640, 480);
  ChatLineView line = view;
  line.shown[0] = false;
  const std::vector<sim::InputMessage> messages = {chat_input(2, 2, 0, "psst"), chat_input(0, 0, -1, "hi"),
                                                   sim::InputMessage{sim::kinds::kFrameTick, 0, {}, 0}};
  panel.add_commands(messages, line);
  EXPECT_EQ(panel.scroll(), 32 * 12);
  panel.add_commands(std::vector{chat_input(2, 2, 1, "psst")}, line);
  EXPECT_EQ(panel.scroll(), 31 * 12);
}

TEST_F(ChatPanelTest, TheBandSlidesBetweenClosedPinnedAndOpen) {
  ChatBandPanel panel = make(640, 480);
  EXPECT_EQ(panel.band_height(), 0);
  view.pinned = true;
  panel.update(view);
  EXPECT_EQ(panel.band_height(), 4 * 12 + 6);
  view.open = true;
  panel.update(view);
  // Half-way: 54 + (138 - 54) / 2 = 96; a step that ends on an odd height is made even.
  panel.tick(0, 1, 0x8000, 0);
  EXPECT_EQ(panel.open_fraction(), 0x8000);
  EXPECT_EQ(panel.band_height(), 96);
  panel.tick(20, 1, 0x980, 0);
  EXPECT_EQ(panel.band_height(), 98);  // 54 + 45
  panel.tick(40, 1, 0, 0x10000);  // the whole gap in one step
  EXPECT_EQ(panel.open_fraction(), 0x10000);
  EXPECT_EQ(panel.band_height(), 11 * 12 + 6);
}

TEST_F(ChatPanelTest, TheCursorBlinksEveryHalfSecond) {
  ChatBandPanel panel = make(640, 480);
  const std::vector<std::pair<std::int64_t, std::int32_t>> ticks = {
      {5000, 1},  // more than two seconds after the last: a restart
      {5400, 1}, {5600, 0}, {6100, 1}, {6200, 1}, {6600, 0},
      {9000, 1},  // a long gap restarts it
      {9500, 0},
      {100, 1},  // so does time going back
  };
  for (const auto& [now, blink] : ticks) {
    panel.tick(now, 0, 0, 0);
    EXPECT_EQ(panel.blink(), blink) << now;
  }
}

TEST_F(ChatPanelTest, NewLinesScrollIntoViewStepByStep) {
  ChatBandPanel panel = make(640, 480);
  panel.add_line({7, "a"});
  panel.add_line({7, "b"});
  EXPECT_EQ(panel.scroll(), 30 * 12);
  panel.tick(0, 3, 0, 0);  // 24 rows to go: the steps doubled
  EXPECT_EQ(panel.scroll(), 30 * 12 + 6);
  panel.tick(0, 100, 0, 0);
  EXPECT_EQ(panel.scroll(), 32 * 12);
}

TEST_F(ChatPanelTest, TheBandPicture) {
  view.open = true;
  view.text = "ab";
  view.cursor = 99;  // past the end: the text's end
  ChatBandPanel panel = make(640, 480);
  panel.update(view);
  panel.tick(0, 1, 0x10000, 0);
  const std::int32_t h = 12;
  const std::int32_t band_height = panel.band_height();
  const auto out = panel.draw_band(band_height, 1, 0x80000005);
  ASSERT_TRUE(out.has_value()) << int(out.error());
  EXPECT_EQ(out->picture, (renderer::PictureCommand{0, 0, 0x80000005, 0, 0, 640, 33 * h + 6, 0x100000}));
  ASSERT_TRUE(out->line.has_value());
  EXPECT_EQ(*out->line, (renderer::LineCommand{0, 0, 640 << 16, 0, kWhite}));
  EXPECT_EQ(out->blink, 2);
  EXPECT_TRUE(out->history_copied);

  // The typed line: "ab" from x 0 and the cursor's two white columns behind it.
  const auto& input = panel.input();
  EXPECT_EQ(first_ink(input, 0), 0);
  EXPECT_EQ(input.at(10, 1), kWhite);
  EXPECT_EQ(input.at(11, 8), kWhite);
  EXPECT_EQ(input.at(10, 0), kBlack);
  EXPECT_EQ(input.at(12, 1), kBlack);

  // The sidebar: Bob's row has red and green swatches at its right end, Cy's row a black end.
  const auto& sidebar = panel.sidebar();
  const std::int32_t w = panel.sidebar_width();
  EXPECT_EQ(first_ink(sidebar, 1 + h + 1), 24);
  EXPECT_EQ(sidebar.at(w - 12, h + 2), 40);
  EXPECT_EQ(sidebar.at(w - 8, h + 11), 40);
  EXPECT_EQ(sidebar.at(w - 7, h + 2), kBlack);
  EXPECT_EQ(sidebar.at(w - 6, h + 2), 42);
  EXPECT_EQ(sidebar.at(w - 1, h + 2), kBlack);
  EXPECT_EQ(sidebar.at(w - 6, 2), 41);  // Ann's blue team

  // The frame: the columns at 0, the chat width and the right edge, the row above the typed line.
  const auto band = panel.band();
  const auto at = [&](std::int32_t x, std::int32_t y) { return band.bytes[static_cast<std::size_t>(y * band.stride + x)]; };
  EXPECT_EQ(at(0, 5), kWhite);
  EXPECT_EQ(at(panel.chat_width(), 5), kWhite);
  EXPECT_EQ(at(639, 5), kWhite);
  EXPECT_EQ(at(5, band.height - h - 3), kWhite);
  EXPECT_EQ(at(5, band.height - 1), kWhite);
  EXPECT_EQ(at(2 + 10, 32 * h + 4 + 1), kWhite);  // the cursor, copied in at (2, 32 h + 4)

  // Nothing changed: the last rendering is kept and the history isn't copied again.
  const auto again = panel.draw_band(band_height, 1, 0x80000005);
  ASSERT_TRUE(again.has_value());
  EXPECT_FALSE(again->history_copied);

  // A first visible character past the end shows nothing before the cursor.
  view.first_shown = 99;
  panel.update(view);
  ASSERT_TRUE(panel.draw_band(band_height, 1, 0x80000005).has_value());
  EXPECT_EQ(first_ink(input, 3), -1);
  EXPECT_EQ(input.at(0, 1), kWhite);
}

TEST_F(ChatPanelTest, PinnedAndClosedTheBandIsGreyAndShowsItsPhrase) {
  view.pinned = true;
  view.away = true;
  ChatBandPanel panel = make(640, 480);
  const auto out = panel.draw_band(panel.band_height(), 1, 5);
  ASSERT_TRUE(out.has_value());
  ASSERT_TRUE(out->line.has_value());
  EXPECT_EQ(out->line->colour, kGrey);
  // "Away" centred: four letters of five pixels.
  EXPECT_EQ(first_ink(panel.input(), 3), (panel.input().width() - 20) / 2);
  const auto band = panel.band();
  EXPECT_EQ(band.bytes[static_cast<std::size_t>(5 * band.stride)], kGrey);
  EXPECT_EQ(band.bytes[static_cast<std::size_t>(5 * band.stride + panel.chat_width() - 4)], kBlack);
  // Closed and not pinned: no top line.
  view.pinned = false;
  view.away = false;
  panel.update(view);
  EXPECT_FALSE(panel.draw_band(0, 2, 5)->line.has_value());
}

TEST_F(ChatPanelTest, ErrorsOfTheFontsAndTeamColoursEndTheDraw) {
  fonts.drop(8);  // chat font 0 at this height
  ChatBandPanel panel = make(640, 480);
  EXPECT_EQ(panel.draw_band(0, 0, 5), std::unexpected(std::uint8_t{2}));
  fonts.restore();
  add_team(request, 3, 2, 9);
  ChatBandPanel bad_colour = make(640, 480);
  EXPECT_EQ(bad_colour.draw_band(0, 0, 5), std::unexpected(std::uint8_t{1}));
  EXPECT_THROW((void)ChatBandPanel::Text(driver, words).phrase(1750), std::out_of_range);
  EXPECT_EQ(ChatBandPanel::Text(driver, words).phrase(1751), "Away");
}

TEST_F(ChatPanelTest, AResizeKeepsTheHistoryThatFits) {
  ChatBandPanel panel = make(640, 480);
  const std::int32_t bottom = panel.history().height() - 12 - 2;
  panel.add_line({7, "abc"});
  panel.resize(800);
  EXPECT_EQ(panel.chat_width(), 660);
  EXPECT_EQ(panel.history().width(), 653);
  EXPECT_EQ(panel.band().width, 800);
  EXPECT_EQ(panel.input().width(), 657);
  EXPECT_EQ(first_ink(panel.history(), bottom), 0);
  EXPECT_EQ(panel.history().at(600, bottom), kBlack);
}

TEST(ChatLineView, TheChatLineAsThePanelReadsIt) {
  controls::ChatLine line;
  line.open = true;
  line.history_open = true;
  line.open_lines = 9;
  line.history_lines = 4;
  line.min_lines = 3;
  line.text = "hi";
  line.cursor = 2;
  line.shown[4] = false;
  line.colour_mask = 5;
  const ChatLineView view = chat_line_view(line, true);
  EXPECT_TRUE(view.open && view.pinned && view.away);
  EXPECT_EQ(view.lines_open, 9);
  EXPECT_EQ(view.lines_pinned, 4);
  EXPECT_EQ(view.sidebar_rows, 3);
  EXPECT_EQ(view.text, "hi");
  EXPECT_EQ(view.cursor, 2u);
  EXPECT_FALSE(view.shown[4]);
  EXPECT_EQ(view.colour_mask, 5u);
}

}  // namespace
}  // namespace pvr::game
