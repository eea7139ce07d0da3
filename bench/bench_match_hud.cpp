/// @file bench_match_hud.cpp The whole HUD of a six-team match drawn into a
/// 1920 x 1080 frame: the scene's HUD parts (the turn timer with a blinking
/// turn column and the round line, the board line, the teams' panel with
/// every bar repainted as the levels move) made into requests, turned into
/// commands and run on the CPU display; then the same with the match menu's
/// boards open. The text pictures are ready-made pictures of their sizes:
/// rendering a text picture is measured with the text pictures.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

#include "renderer/cpu/surface_raster.h"
#include "renderer/display/display.h"
#include "renderer/draw/draw_commands.h"
#include "renderer/match_view/hud/hud_drawers.h"
#include "renderer/match_view/hud/menu_boards.h"
#include "sim/core/object_body.h"

namespace {

using namespace pvr;
namespace mv = renderer::match_view;

// The display finds no sprites here: each id is of kind none and has no frame, so the only
// pictures it can show come from the image source, HudPictureStore.
class NoHudSprites final : public renderer::SpriteSource {
 public:
  renderer::SpriteKind kind(std::uint32_t) const override { return renderer::SpriteKind::none; }
  std::optional<renderer::SpriteFrame> frame(std::uint32_t, std::int32_t) const override { return std::nullopt; }
  std::optional<renderer::DeviceFrame> device_frame(std::uint32_t, std::int32_t) const override { return std::nullopt; }
};

/// Glyphs 7 pixels wide with a one-pixel gap, spaces 4, lines 14 high.
class BlockFontDriver final : public mv::TextDriver {
 public:
  // Font ids are taken by their low 16 bits, 1 to 28, and the low byte is also the glyphs' colour;
  // other fonts give nullopt. The result holds the characters taken, their width and the line
  // height: "Menu item" has eight letters and a space, so with enough room it gives 9, 8 * 8 + 4 =
  // 68 and 14.
  std::optional<mv::DrawnText> draw(std::uint32_t font, renderer::IndexedSurface& target, std::int32_t x,
                                    std::int32_t y, std::string_view text) const override {
    if ((font & 0xFFFF) == 0 || (font & 0xFFFF) > 28) return std::nullopt;
    // A start left of or above the target, or a line that would pass its bottom, draws nothing and
    // still answers with the line height, so a caller sees zero characters rather than a failure.
    if (x < 0 || y < 0 || y + 14 > target.height()) return mv::DrawnText{0, 0, 14};
    std::int32_t advance = 0;
    std::int32_t count = 0;
    for (const char c : text) {
      // The text ends at a zero byte or where fewer than 9 pixels are left. On a 128-pixel target
      // from x = 0, the 15th glyph starts at 112 and fits (121), the 16th would start at 120 and
      // need 129, so 15 are drawn.
      if (c == '\0' || x + advance + 9 > target.width()) break;
      if (c != ' ') target.fill(x + advance, y, x + advance + 7, y + 14, font & 0xFF);
      advance += c == ' ' ? 4 : 8;
      ++count;
    }
    return mv::DrawnText{count, advance, 14};
  }
  std::optional<std::int32_t> advance(std::uint32_t font, std::uint8_t b) const override {
    if (font == 0 || font > 28) return std::nullopt;
    return b == ' ' ? 4 : 8;
  }
};

/// Every HUD picture as a ready-made picture of its store's size, and the
/// image source the display reads them from.
class HudPictureStore final : public mv::TurnTimerPictures, public mv::TeamPanelPictures, public renderer::ImageSource {
 public:
  // The ids are split by use: 100 to 107 for the timer's texts, 200 and 201 for the board line's,
  // 301 to 306 for the teams' texts. The bar pictures of teams 1 to 6 are kept apart in teams_.
  // The menus are held by reference and must outlive the store.
  explicit HudPictureStore(const mv::MenuBoards& menus) : menus_(menus) {
    for (std::int32_t i = 0; i < 8; ++i) add(100 + i, 90, 24);
    add(200, 1280, 30);
    add(201, 100, 20);
    for (std::int32_t t = 1; t <= 6; ++t) add(300 + t, 150, 17);
    for (std::int32_t t = 1; t <= 6; ++t) teams_.push_back(std::make_unique<renderer::IndexedSurface>(128, 15));
  }

  // The two draw overrides differ only in their first parameter: a std::uint8_t picks a timer
  // text, a std::int32_t a team's text. A changed argument type at a call can therefore pick the
  // other set.
  mv::TextResult draw(std::uint8_t index, const mv::TextStyle& style) override { return placed(100 + index, style); }
  renderer::IndexedSurface& glyph_sheet() override { return sheet_; }
  std::int32_t sheet_id() const override { return 17; }
  mv::TextResult draw(std::int32_t team, const mv::TextStyle& style) override { return placed(300 + team, style); }
  // Teams count from 1 while the vector counts from 0. Team 0 becomes a huge index after the cast,
  // and at() throws.
  renderer::IndexedSurface& team_picture(std::int32_t team) override {
    return *teams_.at(static_cast<std::size_t>(team - 1));
  }
  // Must agree with image(), which turns ids 311 to 316 back into indices 0 to 5.
  std::int32_t team_picture_id(std::int32_t team) const override { return 310 + team; }
  std::optional<renderer::PictureView> extra_picture(std::int32_t) const override { return std::nullopt; }

  /// The board line's store: its draws are numbered apart from the timer's.
  class Board final : public mv::BoardPictures {
   public:
    explicit Board(HudPictureStore& store) : store_(store) {}
    // The board's draw has the same signature as the timer's, so one class couldn't tell the two
    // apart; this nested class adds 200 instead of 100. Being nested, it may call the store's
    // private placed().
    mv::TextResult draw(std::uint8_t index, const mv::TextStyle& style) override {
      return store_.placed(200 + index, style);
    }
    void refresh(std::uint8_t) override {}

   private:
    HudPictureStore& store_;
  };

  // Gives views of the surfaces rather than copies, so the display reads what was last painted
  // into the sheet, the team bars and the menu boards. An unknown id gives nullopt.
  std::optional<renderer::PictureView> image(std::int32_t id) const override {
    if (id == 17) return sheet_.view();
    if (id >= 311 && id <= 316) return teams_[static_cast<std::size_t>(id - 311)]->view();
    // The two menu ids have the top bit set and are negative as std::int32_t, hence the casts.
    // They must stay equal to the ids the benchmark hands to board_commands.
    if (id == static_cast<std::int32_t>(0x80000003u)) return menus_.menu_picture().view();
    if (id == static_cast<std::int32_t>(0x80000004u)) return menus_.confirm_picture().view();
    const auto found = texts_.find(id);
    if (found == texts_.end()) return std::nullopt;
    return found->second->view();
  }

 private:
  // Fills the picture with the low byte of its id, so texts differ in colour: id 301 gives 301 -
  // 256 = 45.
  void add(std::int32_t id, std::int32_t w, std::int32_t h) {
    auto picture = std::make_unique<renderer::IndexedSurface>(w, h);
    picture->fill(0, 0, w, h, static_cast<std::uint32_t>(id & 0xFF));
    texts_.emplace(id, std::move(picture));
  }
  // The width follows the text at 8 pixels a character plus 7, but never exceeds the picture: on
  // the 90-pixel timer pictures 4 characters give 39, while 11 would give 95 and are cut to 90. An
  // id that wasn't added makes at() throw.
  mv::TextResult placed(std::int32_t id, const mv::TextStyle& style) const {
    const auto& picture = *texts_.at(id);
    const auto width = std::min(picture.width(), static_cast<std::int32_t>(style.text.size()) * 8 + 7);
    return mv::RenderedText{id, width, picture.height()};
  }

  const mv::MenuBoards& menus_;
  renderer::IndexedSurface sheet_{56, 42};
  std::map<std::int32_t, std::unique_ptr<renderer::IndexedSurface>> texts_;
  std::vector<std::unique_ptr<renderer::IndexedSurface>> teams_;
};

class LongLines final : public mv::BoardTexts {
 public:
  // Any phrase gives the same 54 characters, which placed() would make 54 * 8 + 7 = 439 pixels
  // wide.
  std::string phrase(const mv::Phrase&) const override {
    return "A line of the board as long as the longest of them are";
  }
};

/// Six teams in three alliances of two, team 1's turn with 4.5 s left.
sim::MatchState six_team_round() {
  sim::MatchState state;
  sim::Manager manager;
  manager.current_team = 1;
  manager.current_worm = 1;
  manager.turn_time_shown = 4500;
  manager.round_time_left = 600000;
  manager.meter_level = 0x10000;
  manager.strip_level = 0x10000;
  state.objects.add_root(manager);
  state.teams.team_count = 6;
  auto& order = state.status.turn_order;
  order.panel = {3, {0, 1, 2}, 1, 0x6000, 0, -1, 0, 0, 0};
  for (std::int32_t a = 0; a < 3; ++a) {
    // Alliance a holds teams 2a + 1 and 2a + 2: 1 and 2, 3 and 4, 5 and 6.
    order.alliance_panels[static_cast<std::size_t>(a)] = {2, {2 * a + 1, 2 * a + 2}, -1, 0, 0, -1, 0, 0, 0};
  }
  for (std::size_t t = 0; t < 6; ++t) {
    auto& record = state.teams.records[t];
    const char name[] = "Team name here";
    // std::end of the array lies past the terminating zero, so the zero is copied too and ends the
    // name in the record.
    std::copy(std::begin(name), std::end(name), record.name.begin());
    record.active = t == 0 ? 1 : 0;
    state.random_tail[t] = 0x8000 + static_cast<std::int32_t>(t) * 0x2000;
  }
  state.status.board = {0, 1, 2, 0, 0x10000, {}};
  return state;
}

void BM_MatchHudFrame(benchmark::State& bench) {
  const bool menu_open = bench.range(0) != 0;
  sim::setup::MatchRequest request;
  for (std::size_t t = 0; t < 6; ++t) {
    request.teams[t].present = true;
    request.teams[t].colour = static_cast<std::uint8_t>(t);
  }
  request.scheme[3] = 1;  // the round time shows
  sim::MatchState state = six_team_round();
  // The order of these objects matters: the store refers to the menus, the board to the store, and
  // the drawers take the scene's visibility before the scene is given the drawers.
  mv::MenuBoards menus(8, 7, 4, 1);
  HudPictureStore store(menus);
  HudPictureStore::Board board(store);
  BlockFontDriver driver;
  mv::MatchScene scene({.request = &request});
  mv::HudDrawers hud(request, scene.visibility(), true);
  mv::TeamFlags flags{};
  const LongLines lines;
  hud.set_art({&store, &board, &store, flags, 14, &lines});
  scene.set_drawers(&hud);
  sim::events::BoardLine line;
  line.line.words[4] = 23;
  line.slot = 1;
  scene.hear(line);
  // The turn is brought forward here, outside the timing, after the scene has heard the board
  // line. The timed loop doesn't call update_turn again.
  for (int i = 0; i < 30; ++i) scene.update_turn(state, 4915, false);
  const mv::BoardWords words =
      mv::MenuBoards::make_board_words([](std::int32_t, std::int32_t) { return std::string("Menu item"); }, 3);
  // The menu board is painted once, before the timing; the loop measures only making and running
  // its commands.
  if (menu_open) {
    mv::MenuOptions options{true, {}, true, true};
    for (std::int32_t t = 0; t < 6; ++t) options.rows.push_back({"Team name here", t, t % 3, 100 * t});
    menus.draw_menu_board(options, words, driver);
    menus.set_shown(0x10000, 0);
  }

  renderer::IndexedSurface frame(1920, 1080);
  renderer::cpu::SurfaceRaster raster(frame);
  NoHudSprites sprites;
  renderer::Display display(raster, sprites, store);
  // Positions are 16.16 fixed point: the origin is the middle of the frame and the clip its whole
  // area.
  display.set_origin(960 << 16, 540 << 16);
  display.set_clip(0, 0, 1920 << 16, 1080 << 16);
  mv::ViewInfo view;
  view.colours = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0};
  view.hud_width = 1920;
  view.hud_height = 1080;
  view.previous_hud_view_height = 1080;
  std::int32_t tick = 0;
  std::size_t commands_run = 0;
  for (auto _ : bench) {
    // The bars move and the turn column blinks, so the bar pictures and the
    // texts change every frame.
    ++tick;
    view.frames = tick;
    // The mask keeps each level from 0x8000 to 0xFFFF. In frame 1 team 1 gets 0x8000 + 97 = 0x8061
    // and team 2 0xA061; team 5's offset of 0x8000 is masked away, so it moves with team 1.
    for (std::size_t t = 0; t < 6; ++t)
      state.random_tail[t] = 0x8000 + ((tick * 97 + static_cast<std::int32_t>(t) * 0x2000) & 0x7FFF);
    renderer::DrawList list;
    benchmark::DoNotOptimize(scene.build_frame(state, view, list));
    const auto commands = renderer::make_commands(list, scene.view_projection(view), nullptr, nullptr);
    // A frame whose commands can't be made runs none of them and adds nothing to the count, which
    // would lower the reported average.
    if (commands) {
      for (const auto& command : *commands) benchmark::DoNotOptimize(display.run(command));
      commands_run += commands->size();
    }
    if (menu_open) {
      // The boards' commands bypass the draw list and run after the scene's, so the boards land on
      // top of the HUD.
      for (const auto& command : menus.board_commands(1, 1920, driver, 0x80000003, 0x80000004)) {
        benchmark::DoNotOptimize(display.run(command));
        ++commands_run;
      }
    }
  }
  // Divides the total by the iterations, giving commands per frame.
  bench.counters["commands"] =
      benchmark::Counter(static_cast<double>(commands_run), benchmark::Counter::kAvgIterations);
}
// {menu open}
BENCHMARK(BM_MatchHudFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
