/// @file live_match_test.cpp An offline round's live match: why the offline
/// factory makes none, the live playing state, stepping it a turn at a
/// time, the instant replay on the real state image, and its recording
/// saved once, under the next copy of a taken name, kept when a save fails
/// and written on a retry as a first save writes it; its in-match menu, its
/// chat host and its chat band.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "assets/maps/files/map_file.h"
#include "assets/maps/files/png_writer.h"
#include "filesystem/game_folder.h"
#include "controls/chat/chat_line.h"
#include "game/chat/chat_panel.h"
#include "game/chat/screen_chat_host.h"
#include "game/match.h"
#include "game/resources/match_resources.h"
#include "game/view_makers/menu_text_boards.h"
#include "match_engine/recordings/recording_files.h"
#include "sim/core/message_kinds.h"
#include "sim/core/state_image.h"
#include "support/file_size_limit.h"
#include "utils/bytes.h"
#include "support/log_capture.h"
#include "support/offline_round.h"
#include "support/standin_folder.h"
#include "support/standin_game.h"
#include "support/temp_dir.h"
#include "support/unprivileged_child.h"

namespace pvr::game {
namespace {

namespace kinds = sim::kinds;

/// The stand-in folder, written once, with a fresh "User\Games" for each
/// test that saves.
const test::StandinGame& live_game() {
  static const test::StandinGame game;
  return game;
}

const std::filesystem::path& live_folder() { return live_game().path(); }
const assets::BuiltinSchemes& live_schemes() { return live_game().schemes(); }

std::expected<Match, std::string> offline_match(const SetupChoices& choices,
                                          const std::filesystem::path& folder = live_folder()) {
  auto match = Match::offline(choices, nullptr, 0, folder, live_schemes(), controls::default_bindings(), {});
  // A wall clock that doesn't move: the turns take the steps the pacing
  // clock gives, however slow the machine is.
  if (match) match->playing().wall_ns = [] { return std::uint64_t{0}; };
  return match;
}

/// Walking in the turn, left then right: a worm that moved takes its
/// turn's sync point.
std::vector<sim::InputMessage> walking_keys(const sim::MatchState& state) {
  const auto team = static_cast<std::uint32_t>(state.objects.manager_at(state.objects.root_id()).current_team);
  if (team == 0) return {};
  const std::uint32_t t = state.frame_block.frame % 150;
  if (t < 50) return {{kinds::kKeyLeft, 0, {team}, 4}};
  if (t >= 75 && t < 125) return {{kinds::kKeyRight, 0, {team}, 4}};
  return {};
}

TEST(OfflineMatch, SaysWhyNoMatchIsMade) {
  test::LogCapture log;
  SetupChoices seven = test::offline_choices(live_schemes(), 5);
  seven.places.resize(7, seven.places[0]);
  const auto refused = offline_match(seven);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "PELLIVAR doesn't play a match set up like this yet");
  EXPECT_TRUE(log.has("warning|the match isn't set up: an offline match of 1 to 6 teams")) << log.text();

  log.clear();
  const test::TempDir empty;
  const auto no_files = offline_match(test::offline_choices(live_schemes(), 5), empty.path());
  ASSERT_FALSE(no_files.has_value());
  EXPECT_EQ(no_files.error(), "the game's files don't set it up");
  EXPECT_EQ(log.text().rfind("warning|the match doesn't set up: ", 0), 0u) << log.text();
}

TEST(OfflineMatch, IsALiveMatchThatRecordsItsRound) {
  test::LogCapture log;
  auto match = offline_match(test::offline_choices(live_schemes(), 5));
  ASSERT_TRUE(match.has_value()) << match.error();
  EXPECT_TRUE(log.has("info|a match of 2 teams starts on the map seeded with 5, scheme Beginner")) << log.text();
  Match::Playing& p = match->playing();
  EXPECT_TRUE(match->has_live_input());
  EXPECT_EQ(p.replay_input, nullptr);
  EXPECT_EQ(p.heard.input, &p.live->input());
  EXPECT_EQ(p.engine.heard_queue(), nullptr);
  EXPECT_TRUE(p.engine.options().record);
  EXPECT_FALSE(static_cast<bool>(p.engine.options().step_ahead));
  EXPECT_FALSE(p.check.has_value());
  EXPECT_EQ(match->load_step_count(), 923);
  ASSERT_TRUE(p.round_record.has_value());
  EXPECT_EQ(p.round_record->kind, kOfflineRound);
  EXPECT_EQ(p.round_record->round_index, 0);
  EXPECT_GT(p.round_record->start_time, 0u);
  EXPECT_FALSE(p.round_record->map_block.empty());
  const auto counting = match->take_counting();
  ASSERT_TRUE(counting.has_value());
  EXPECT_NE(counting->settings, nullptr);
  EXPECT_EQ(counting->request, p.round_record->request);
  EXPECT_FALSE(match->take_counting().has_value()) << "counted once";
}

TEST(OfflineMatch, OnAPictureMapWithoutSpawnPlacesThePlayersPlaceTheirWorms) {
  // A picture of sky alone that carves no spawn place: no place for a worm.
  assets::PngPicture picture;
  picture.width = 640;
  picture.height = 320;
  picture.colour_count = 2;
  picture.palette[1] = {120, 90, 40};
  picture.pixels.assign(std::size_t{picture.width} * picture.height, 0);
  const auto halves = assets::write_png_map(picture);
  ASSERT_TRUE(halves.has_value());
  SetupChoices choices = test::offline_choices(live_schemes(), 5);
  choices.map =
      assets::write_picture_map(assets::LevelInfo{.land_seed = 5, .object_seed = 6, .spawn_places = 0}, *halves);
  test::LogCapture log;
  auto match = offline_match(choices);
  ASSERT_TRUE(match.has_value()) << match.error();
  EXPECT_TRUE(log.has("warning|a map file has 0 spawn places for 6 worms: the players place their worms"))
      << log.text();
  const sim::MatchState& state = match->playing().engine.state();
  std::int32_t waiting = 0;
  for (const sim::ObjectTree::Node& node : state.objects) {
    const auto* worm = std::get_if<sim::Worm>(&node.body);
    if (worm == nullptr) continue;
    ++waiting;
    EXPECT_EQ(worm->entity.state, 100);
    EXPECT_EQ(worm->awaiting_placement, 1u);
    EXPECT_EQ(worm->entity.y, static_cast<std::int32_t>(0xD8F00000u)) << "above the map until placed";
  }
  EXPECT_EQ(waiting, 6);

  // A map with room for every worm makes no such line.
  log.clear();
  ASSERT_TRUE(offline_match(test::offline_choices(live_schemes(), 5)).has_value());
  EXPECT_EQ(log.text().find("spawn places for"), std::string::npos) << log.text();
}

TEST(LiveMatchStepping, HeldTakesNoStepAndATurnOfThreeFramesCarriesTwo) {
  auto match = offline_match(test::offline_choices(live_schemes(), 5));
  ASSERT_TRUE(match.has_value()) << match.error();
  Match::Playing& p = match->playing();
  match->set_scripted_input(std::make_unique<test::ScriptedInput>(test::StepScript{}));
  controls::KeyState keys;
  match->step(1000, keys);
  EXPECT_EQ(p.steps, 0u) << "the first turn starts the ticker";
  match->step(1060, keys);
  EXPECT_EQ(p.steps, 3u);
  EXPECT_EQ(p.engine.extra_frames(), 2);
  match->step(1080, keys);
  EXPECT_EQ(p.steps, 4u);
  EXPECT_EQ(p.engine.extra_frames(), 2) << "a turn of one frame adds nothing";

  match->hold(true, keys);
  EXPECT_TRUE(p.engine.options().record);
  for (std::uint64_t now = 1100; now <= 1300; now += 20) match->step(now, keys);
  EXPECT_EQ(p.steps, 4u);
  EXPECT_EQ(p.last_step_ms, 1300u);
  match->hold(false, keys);
  match->step(1320, keys);
  EXPECT_GT(p.steps, 4u);
}

TEST(LiveMatchStepping, EachTurnRepaintsTheWeaponPanelAndHandsTheViewKeysToTheWorld) {
  constexpr std::uint8_t kHome = 74;  // camera_lock
  constexpr std::uint8_t kSecondary = 1;
  auto match = offline_match(test::offline_choices(live_schemes(), 5));
  ASSERT_TRUE(match.has_value()) << match.error();
  Match::Playing& p = match->playing();
  match->draw_by(1);
  ASSERT_TRUE(match->show(640, 480, {}).has_value());
  match->end_fade_in();
  const auto team_in_play = [&] {
    return p.engine.state().objects.manager_at(p.engine.state().objects.root_id()).current_team;
  };
  controls::KeyState keys;
  std::uint64_t now = 1000;
  EXPECT_FALSE(p.resources->weapon_panel_overlay().has_value()) << "not painted before a turn of the match";
  match->step(now, keys);
  ASSERT_TRUE(p.resources->weapon_panel_overlay().has_value()) << "every turn repaints the panel's picture";
  EXPECT_EQ(p.resources->weapon_panel_overlay()->slide, 0);

  // The camera lock while its key is held, and off again the turn after.
  keys.feed(controls::record::Key{kHome, true});
  match->step(now += 20, keys);
  EXPECT_TRUE(p.world->camera_locked());
  keys.feed(controls::record::Key{kHome, false});
  match->step(now += 20, keys);
  EXPECT_FALSE(p.world->camera_locked());

  // A right click in this machine's team's turn opens the panel: its
  // picture is repainted as it slides in, and the frames show it.
  for (int turn = 0; turn < 500 && team_in_play() == 0; ++turn) match->step(now += 20, keys);
  ASSERT_NE(team_in_play(), 0);
  for (int turn = 0; turn < 100 && !p.live->input().panel().is_open(); ++turn) {
    keys.feed(controls::record::MouseButton{kSecondary, true});
    match->step(now += 20, keys);
    keys.feed(controls::record::MouseButton{kSecondary, false});
    match->step(now += 20, keys);
  }
  ASSERT_TRUE(p.live->input().panel().is_open());
  for (int turn = 0; turn < 100 && p.resources->weapon_panel_overlay()->slide != 0x10000; ++turn) {
    match->step(now += 20, keys);
  }
  const auto overlay = p.resources->weapon_panel_overlay();
  ASSERT_TRUE(overlay.has_value());
  EXPECT_TRUE(overlay->open);
  EXPECT_EQ(overlay->slide, 0x10000);
  EXPECT_EQ(p.resources->weapon_panel_shown(), 0x10000);
  ASSERT_GT(overlay->width, 0);
  const renderer::PictureView panel = p.resources->weapon_panel_view();
  const MatchFrame frame = match->draw();
  const auto* const* surface = std::get_if<const renderer::IndexedSurface*>(&frame.main);
  ASSERT_NE(surface, nullptr);
  // The picture lies at the view's bottom right, 12 pixels in from the
  // right and 24 up from the bottom; its grey border shows there.
  const std::int32_t left = 320 + (320 - (overlay->width - 1) / 2 - 12) - overlay->width / 2;
  const std::int32_t top = 240 + (240 - (overlay->height - 1) / 2 - 24) - overlay->height / 2;
  std::int32_t same = 0;
  std::int32_t border = 0;
  for (std::int32_t x = 1; x < overlay->width - 1; ++x) {
    const std::uint8_t painted = panel.bytes[static_cast<std::size_t>(x)];
    if (painted == 0) continue;
    ++border;
    if ((*surface)->at(left + x, top) == painted) ++same;
  }
  EXPECT_GT(border, 0);
  EXPECT_EQ(same, border) << "the panel's top border in the frame";
}

TEST(LiveMatchMenu, ThePauseKeyOpensAndClosesTheMenuAndItsClaimsFollow) {
  constexpr std::uint8_t kEscape = 41;
  auto match = offline_match(test::offline_choices(live_schemes(), 5));
  ASSERT_TRUE(match.has_value()) << match.error();
  Match::Playing& p = match->playing();
  match->set_scripted_input(std::make_unique<test::ScriptedInput>(test::StepScript{}));
  controls::KeyState keys;
  std::uint64_t now = 1000;
  match->step(now, keys);
  keys.feed(controls::record::Key{kEscape, true});
  match->step(now += 20, keys);
  EXPECT_EQ(p.engine.menu_level(), 1);
  EXPECT_NE(p.panel_claims.pointer, -1);
  EXPECT_EQ(p.live->input().claims().pointer_claims.rank(p.panel_claims.pointer), 0);
  keys.feed(controls::record::Key{kEscape, false});
  keys.feed(controls::record::Key{kEscape, true});
  match->step(now += 20, keys);
  EXPECT_EQ(p.engine.menu_level(), 0);
  EXPECT_EQ(p.panel_claims, PanelClaims{});
  EXPECT_FALSE(match->take_minimise_wanted());
  EXPECT_EQ(match->take_volume_change(), std::nullopt);
}

/// A match of no scripted steps drawn on a small window, its fade-in over:
/// the in-match menu's pages show at once.
std::expected<Match, std::string> shown_menu_match() {
  auto match = offline_match(test::offline_choices(live_schemes(), 5));
  if (!match) return match;
  match->set_scripted_input(std::make_unique<test::ScriptedInput>(test::StepScript{}));
  match->draw_by(1);
  if (auto shown = match->show(640, 480, {}); !shown) return std::unexpected(shown.error());
  match->end_fade_in();
  return match;
}

// The menu's question answers a click on either of its answers: "no" goes
// back to the first page, "yes" carries the row out (here the quit, which
// ends the round). The pointer is moved by relative motion, as a held
// mouse moves it.
TEST(LiveMatchMenu, TheQuestionTakesAClickOnEitherAnswer) {
  constexpr std::uint8_t kEscape = 41;
  auto match = shown_menu_match();
  ASSERT_TRUE(match.has_value()) << match.error();
  Match::Playing& p = match->playing();
  ASSERT_NE(p.resources, nullptr);
  const auto* pages = dynamic_cast<MenuTextBoards*>(&p.resources->text_boards());
  ASSERT_NE(pages, nullptr);
  const renderer::match_view::MenuBoards& boards = pages->boards();
  controls::KeyState keys;
  std::uint64_t now = 1000;
  match->step(now, keys);
  const auto tap = [&](const controls::InputRecord& down, const controls::InputRecord& up) {
    keys.feed(down);
    match->step(now += 20, keys);
    keys.feed(up);
    match->step(now += 20, keys);
  };
  const auto click_on = [&](const renderer::match_view::BoardMenu& items, std::int32_t id) {
    const auto item = std::ranges::find(items.items(), id, &renderer::match_view::MenuItem::id);
    ASSERT_NE(item, items.items().end()) << id;
    keys.feed(controls::record::PointerMotion{(item->x1 + item->x2) / 2 - items.pointer_x(),
                                              (item->y1 + item->y2) / 2 - items.pointer_y()});
    match->step(now += 20, keys);
    tap(controls::record::MouseButton{0, true}, controls::record::MouseButton{0, false});
  };
  tap(controls::record::Key{kEscape, true}, controls::record::Key{kEscape, false});
  ASSERT_EQ(p.engine.menu_level(), 1);
  click_on(boards.menu_items(), renderer::match_view::kQuitItem);
  ASSERT_EQ(p.engine.menu_level(), 2);
  click_on(boards.confirm_items(), 1);
  EXPECT_EQ(p.engine.menu_level(), 1);
  click_on(boards.menu_items(), renderer::match_view::kQuitItem);
  ASSERT_EQ(p.engine.menu_level(), 2);
  click_on(boards.confirm_items(), 0);
  EXPECT_EQ(p.engine.menu_level(), 0);
  EXPECT_NE(p.engine.round_end().reason(), 0) << "the quit ends the round";
}

// The Escape menu opens lit on its first entry, Minimise: the first Down
// lights the entry after it, and Enter there asks its question instead of
// minimising the window.
TEST(LiveMatchMenu, TheMenuOpensOnItsFirstEntry) {
  constexpr std::uint8_t kEscape = 41, kReturn = 40, kDown = 81;
  auto match = shown_menu_match();
  ASSERT_TRUE(match.has_value()) << match.error();
  Match::Playing& p = match->playing();
  const auto* pages = dynamic_cast<MenuTextBoards*>(&p.resources->text_boards());
  ASSERT_NE(pages, nullptr);
  const renderer::match_view::BoardMenu& items = pages->boards().menu_items();
  const auto lit = [&]() -> std::int32_t {
    const std::int32_t at = items.item_at(items.pointer_x(), items.pointer_y());
    if (!items.pointer_active() || at < 0) return -1;
    return items.items()[static_cast<std::size_t>(at)].id;
  };
  controls::KeyState keys;
  std::uint64_t now = 1000;
  match->step(now, keys);
  const auto tap = [&](std::uint8_t key) {
    keys.feed(controls::record::Key{key, true});
    keys.feed(controls::record::Key{key, false});
    match->step(now += 20, keys);
  };
  tap(kEscape);
  ASSERT_EQ(p.engine.menu_level(), 1);
  ASSERT_FALSE(items.items().empty());
  EXPECT_EQ(items.items().front().id, renderer::match_view::kMinimiseItem);
  EXPECT_EQ(lit(), renderer::match_view::kMinimiseItem);
  tap(kDown);
  EXPECT_EQ(lit(), items.items()[1].id);
  tap(kReturn);
  EXPECT_EQ(p.engine.menu_level(), 2) << "the entry after Minimise asks its question";
  EXPECT_FALSE(match->take_minimise_wanted());
}

// The keys answer too: the arrows walk a page's rows (Up from the first
// wraps to the last, the quit), Enter chooses the row under the pointer,
// which starts on "yes" on the question, and Y and N answer it.
TEST(LiveMatchMenu, TheKeysChooseARowAndAnswerTheQuestion) {
  constexpr std::uint8_t kEscape = 41, kReturn = 40, kY = 28, kN = 17, kRight = 79, kLeft = 80, kUp = 82;
  struct Case {
    const char* name;
    std::vector<std::uint8_t> answer;
    bool quits;
  };
  const Case cases[] = {
      {"Y", {kY}, true},
      {"N", {kN}, false},
      {"Enter on the first answer", {kReturn}, true},
      {"Left, then Enter", {kLeft, kReturn}, false},
      {"Right twice, then Enter", {kRight, kRight, kReturn}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto match = shown_menu_match();
    ASSERT_TRUE(match.has_value()) << match.error();
    Match::Playing& p = match->playing();
    controls::KeyState keys;
    std::uint64_t now = 1000;
    match->step(now, keys);
    // Each key goes down and up again before the next turn, as a quick tap.
    const auto tap = [&](std::uint8_t key) {
      keys.feed(controls::record::Key{key, true});
      keys.feed(controls::record::Key{key, false});
      match->step(now += 20, keys);
    };
    for (const std::uint8_t key : {kEscape, kUp, kReturn}) tap(key);
    ASSERT_EQ(p.engine.menu_level(), 2);
    for (const std::uint8_t key : c.answer) tap(key);
    EXPECT_EQ(p.engine.menu_level(), c.quits ? 0 : 1);
    EXPECT_EQ(p.engine.round_end().reason() != 0, c.quits);
  }
}

// Minimised, a live match lets go of its held keys; restored, it takes
// them again from the keyboard and the mouse is to be held again.
TEST(LiveMatch, AMinimisedWindowLetsGoOfTheHeldKeys) {
  constexpr std::uint8_t kLeft = 80;
  auto match = offline_match(test::offline_choices(live_schemes(), 5));
  ASSERT_TRUE(match.has_value()) << match.error();
  EXPECT_FALSE(match->wants_text());
  controls::KeyState keys;
  keys.feed(controls::record::Key{kLeft, true});
  ASSERT_TRUE(keys.slots[kLeft].held);
  EXPECT_FALSE(match->set_minimised(false, keys)) << "no change";
  EXPECT_FALSE(match->set_minimised(true, keys));
  EXPECT_FALSE(keys.slots[kLeft].held);
  EXPECT_FALSE(keys.focused);
  EXPECT_FALSE(match->set_minimised(true, keys));
  EXPECT_TRUE(match->set_minimised(false, keys));
  EXPECT_TRUE(keys.focused);
  EXPECT_TRUE(keys.slots[kLeft].held);
}

TEST(LiveMatchScreen, TheChatHostIsMadeForTheScreenOnceTheArtIsLoaded) {
  auto match = offline_match(test::offline_choices(live_schemes(), 5));
  ASSERT_TRUE(match.has_value()) << match.error();
  Match::Playing& p = match->playing();
  p.make_chat_host(1280, 720);
  EXPECT_EQ(p.chat_host, nullptr) << "no fonts before the art";
  ASSERT_TRUE(match->load_art(1280, {}).has_value());
  p.make_chat_host(1280, 720);
  ASSERT_NE(p.chat_host, nullptr);
  EXPECT_EQ(p.chat_host->line_width(), 1280 - 303);
  EXPECT_EQ(p.chat_host->measure_font(), 16);
  EXPECT_TRUE(p.chat_host->can_show('A')) << "the stand-in's chat font has letters";
}

TEST(LiveMatchChat, ShowingMakesTheChatHostAndResizingRefitsItsLine) {
  // The side room is 300 on a screen 720 or more high, else 140; the line
  // is 3 short of what is left of the view the chat band lies across (the
  // HUD view's while zoomed).
  for (const auto& [height, line] : {std::pair{720, 977}, std::pair{600, 1137}}) {
    auto match = offline_match(test::offline_choices(live_schemes(), 5));
    ASSERT_TRUE(match.has_value()) << match.error();
    Match::Playing& p = match->playing();
    match->draw_by(1);
    ASSERT_TRUE(match->show(1280, height, MatchLook{}).has_value());
    ASSERT_NE(p.chat_host, nullptr) << height;
    EXPECT_EQ(p.chat_host->line_width(), line) << height;
    match->resize({1280, height, 1024, height, true});
    EXPECT_EQ(p.chat_host->line_width(), line - 256) << height;
    match->resize({1280, height, 1024, height, false});
    EXPECT_EQ(p.chat_host->line_width(), line) << height;
  }
}

/// A live offline match on scripted input, drawn by the CPU and shown at
/// 1280 x 720. An offline round has no players of its own: its first is
/// named here, as an online round's are.
std::expected<Match, std::string> shown_named_match(std::string_view name) {
  auto match = offline_match(test::offline_choices(live_schemes(), 5));
  if (!match) return match;
  Match::Playing& p = match->playing();
  match->set_scripted_input(std::make_unique<test::ScriptedInput>(test::StepScript{}));
  match->draw_by(1);
  p.request.players[0].present = true;
  p.request.players[0].name.assign(utils::bytes_of(name).begin(), utils::bytes_of(name).end());
  if (auto shown = match->show(1280, 720, MatchLook{}); !shown) return std::unexpected(shown.error());
  return match;
}

TEST(LiveMatchChat, ShowingSetsUpTheLineForTheRoundAndAnOpenLineHoldsTheEngine) {
  constexpr std::uint8_t kPageDown = 78;  // open_chat
  constexpr std::uint8_t kPageUp = 75;    // close_chat
  // A name that runs past a player record's 17 bytes.
  const std::string_view long_name = "Annabel-Louise-Marie";
  auto match = shown_named_match(long_name);
  ASSERT_TRUE(match.has_value()) << match.error();
  Match::Playing& p = match->playing();
  const controls::ChatLine* line = p.live->input().chat_line();
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(p.world->chat_line(), line) << "the world reads the input's line";
  // This machine's player and its two teams, red and blue: the teams are
  // the line's colour targets from the table's ninth entry on.
  ASSERT_EQ(line->player_count, 1u);
  EXPECT_EQ(line->players[0].name, long_name.substr(0, 17));
  EXPECT_TRUE(line->players[0].in_use);
  EXPECT_EQ(line->targets[8], controls::kChatFirstColour + 0);
  EXPECT_EQ(line->targets[9], controls::kChatFirstColour + 1);
  EXPECT_EQ(line->targets[10], -1);
  EXPECT_EQ(line->colour_mask, 0b11u);
  EXPECT_EQ(line->min_lines, 2) << "one player and two team targets, less one";
  EXPECT_EQ(line->open_lines, 10) << "a screen 720 high";

  controls::KeyState keys;
  std::uint64_t now = 1000;
  match->step(now, keys);
  for (int i = 0; i < 5; ++i) match->step(now += 20, keys);
  const std::uint64_t before = p.steps;
  ASSERT_GT(before, 0u);
  keys.feed(controls::record::Key{kPageDown, true});
  match->step(now += 20, keys);
  keys.feed(controls::record::Key{kPageDown, false});
  ASSERT_TRUE(line->open);
  EXPECT_TRUE(p.live->input().typing());
  EXPECT_TRUE(match->wants_text());
  const std::uint64_t opened = p.steps;
  for (int i = 0; i < 10; ++i) match->step(now += 20, keys);
  EXPECT_EQ(p.steps, opened) << "the open line holds the recording round";

  keys.feed(controls::record::Key{kPageUp, true});
  match->step(now += 20, keys);
  keys.feed(controls::record::Key{kPageUp, false});
  EXPECT_FALSE(line->open);
  EXPECT_FALSE(match->wants_text());
  for (int i = 0; i < 5; ++i) match->step(now += 20, keys);
  EXPECT_GT(p.steps, opened) << "the closed line lets the round go on";
}

/// The rows above `rows` of a CPU-drawn frame.
std::vector<std::uint8_t> top_rows(const MatchFrame& frame, std::int32_t rows) {
  const auto* const* surface = std::get_if<const renderer::IndexedSurface*>(&frame.main);
  if (surface == nullptr) return {};
  const auto pixels = (*surface)->pixels();
  return {pixels.begin(), pixels.begin() + static_cast<std::ptrdiff_t>(rows) * (*surface)->width()};
}

TEST(LiveMatchChat, TheChatBandIsMadeOnceAndFollowsTheLineAndTheRoundsChat) {
  constexpr std::uint8_t kPageDown = 78;  // open_chat
  auto match = shown_named_match("Ada");
  ASSERT_TRUE(match.has_value()) << match.error();
  Match::Playing& p = match->playing();
  ChatPanel* const made = p.resources->chat_panel();
  ASSERT_NE(made, nullptr) << "a live match's chat panel comes with its world";
  EXPECT_EQ(p.world->chat_panel(), made);
  auto* panel = dynamic_cast<ChatBandPanel*>(made);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->line_height(), 16) << "a screen 720 high";
  EXPECT_EQ(panel->chat_width(), 1280 - 300);

  controls::KeyState keys;
  std::uint64_t now = 1000;
  match->step(now, keys);
  for (int i = 0; i < 5; ++i) match->step(now += 20, keys);
  match->end_fade_in();
  EXPECT_EQ(p.resources->chat_panel(), made) << "made once, not every turn";
  EXPECT_EQ(panel->band_height(), 0) << "closed and not pinned";
  const std::vector<std::uint8_t> closed = top_rows(match->draw(), 182);

  // The opened line slides the band down to its eleven rows of 16 and 6.
  keys.feed(controls::record::Key{kPageDown, true});
  match->step(now += 20, keys);
  keys.feed(controls::record::Key{kPageDown, false});
  ASSERT_TRUE(p.live->input().chat_line()->open);
  for (int i = 0; i < 20; ++i) match->step(now += 20, keys);
  EXPECT_EQ(panel->open_fraction(), 0x10000);
  EXPECT_EQ(panel->band_height(), 182);
  const std::vector<std::uint8_t> input_before(panel->input().pixels().begin(), panel->input().pixels().end());
  const MatchFrame open_frame = match->draw();
  const std::vector<std::uint8_t> open = top_rows(open_frame, 182);
  ASSERT_EQ(open.size(), closed.size());
  EXPECT_NE(open, closed) << "the band lies across the top of the screen";
  // The band picture's bottom rows are the screen's top 182 rows, under
  // the open band's top border in white.
  const auto white = static_cast<std::uint8_t>(p.resources->art().colours[9]);
  EXPECT_TRUE(std::all_of(open.begin(), open.begin() + 1280, [&](std::uint8_t c) { return c == white; }));
  const renderer::PictureView band = panel->band();
  std::int32_t mismatches = 0;
  for (std::int32_t y = 1; y < 182; ++y) {
    for (std::int32_t x = 0; x < 1280; ++x) {
      const std::uint8_t want = band.bytes[static_cast<std::size_t>((y + band.height - 182) * band.stride + x)];
      if (want != 0 && open[static_cast<std::size_t>(y * 1280 + x)] != want) ++mismatches;
    }
  }
  EXPECT_EQ(mismatches, 0);

  // Typing reaches the panel's line.
  for (const char ch : std::string_view("hello")) keys.feed(controls::record::Text{static_cast<unsigned char>(ch)});
  match->step(now += 20, keys);
  static_cast<void>(match->draw());
  EXPECT_NE(std::vector<std::uint8_t>(panel->input().pixels().begin(), panel->input().pixels().end()), input_before);

  // The sent line comes back through the engine as the turn's chat and is
  // written into the history, and it rings this machine's phone.
  const std::vector<std::uint8_t> history_before(panel->history().pixels().begin(),
                                                 panel->history().pixels().end());
  keys.feed(controls::record::Text{13});
  match->step(now += 20, keys);
  EXPECT_NE(std::vector<std::uint8_t>(panel->history().pixels().begin(), panel->history().pixels().end()),
            history_before);
  EXPECT_EQ(p.world->phone().countdown, 0x960000u);

  // A narrower screen narrows the band.
  match->resize({1024, 720, 1024, 720, false});
  EXPECT_EQ(p.resources->chat_panel(), made);
  EXPECT_EQ(panel->chat_width(), 1024 - 300);
  EXPECT_EQ(panel->band().width, 1024);
  // Zoomed, the band is the HUD's and as wide as it.
  match->resize({1280, 720, 960, 720, true});
  EXPECT_EQ(panel->chat_width(), 960 - 300);
  const MatchFrame zoomed = match->draw();
  ASSERT_TRUE(zoomed.hud.has_value());
  const auto* const* hud = std::get_if<const renderer::IndexedSurface*>(&*zoomed.hud);
  ASSERT_NE(hud, nullptr);
  const auto hud_top = (*hud)->pixels().first(960);
  EXPECT_TRUE(std::all_of(hud_top.begin(), hud_top.end(), [&](std::uint8_t c) { return c == white; }));
}

TEST(LiveMatchRecording, ASaveThatFailsKeepsTheRoundForAnotherTry) {
  auto match = offline_match(test::offline_choices(live_schemes(), 6, "Savers", "Keepers"));
  ASSERT_TRUE(match.has_value()) << match.error();
  test::play_scripted(*match, 200, walking_keys);
  const auto count_22 = [](std::span<const sim::InputMessage> messages) {
    return std::count_if(messages.begin(), messages.end(), [](const auto& m) { return m.kind == kinds::kRoundEnd; });
  };
  {
    const test::FileSizeLimit limit(64);
    const auto failed = match->save_recording();
    ASSERT_FALSE(failed.has_value());
    EXPECT_NE(failed.error().find(" can't be written: File too large"), std::string::npos) << failed.error();
  }
  const auto& p = match->playing();
  EXPECT_TRUE(p.round_record.has_value());
  EXPECT_EQ(count_22(p.engine.recorded()), 1);
  const std::size_t kept = p.engine.recorded().size();

  const auto saved = match->save_recording();
  ASSERT_TRUE(saved.has_value()) << saved.error();
  ASSERT_TRUE(saved->has_value());
  const auto path = match_engine::recording_path(filesystem::GameFolder(live_folder()), (*saved)->file_name);
  ASSERT_TRUE(path.has_value());
  auto replay = Match::from_recording(*path, live_folder(), live_schemes(), controls::default_bindings(), {});
  ASSERT_TRUE(replay.has_value()) << replay.error();
  EXPECT_EQ(replay->playing().recording.size(), kept) << "the round's messages, its end once";
  EXPECT_EQ(match->save_recording().value(), std::nullopt);
  std::filesystem::remove(*path);
}

TEST(LiveMatchRecording, ANameAlreadyTakenGivesTheSaveTheNextCopyOfIt) {
  auto match = offline_match(test::offline_choices(live_schemes(), 8, "Takers", "Givers"));
  ASSERT_TRUE(match.has_value()) << match.error();
  test::play_scripted(*match, 50, walking_keys);
  // Another round of the same teams, started in the same second, has the
  // name.
  const RoundRecord& record = *match->playing().round_record;
  const std::string name =
      match_engine::recording_file_name(record.start_time, record.kind, match_engine::recording_names(record), 0);
  const auto games = filesystem::GameFolder(live_folder()).path_of("User\\Games", true);
  ASSERT_TRUE(games.has_value());
  std::filesystem::create_directories(*games);
  const std::filesystem::path taken = *games / name;
  std::ofstream(taken) << "the other round's";
  const auto saved = match->save_recording();
  ASSERT_TRUE(saved.has_value()) << saved.error();
  ASSERT_TRUE(saved->has_value());
  EXPECT_EQ((*saved)->file_name, match_engine::recording_copy_name(name, 2));
  EXPECT_EQ(test::read_text(taken), "the other round's");
  const auto path = match_engine::recording_path(filesystem::GameFolder(live_folder()), (*saved)->file_name);
  ASSERT_TRUE(path.has_value());
  EXPECT_TRUE(Match::from_recording(*path, live_folder(), live_schemes(), controls::default_bindings(), {}).has_value());
  std::filesystem::remove(*path);
  std::filesystem::remove(taken);
}

TEST(LiveMatchRecording, ARetryAfterAReadOnlyFolderWritesWhatAFirstSaveWrites) {
  namespace fs = std::filesystem;
  auto match = offline_match(test::offline_choices(live_schemes(), 7, "Readers", "Writers"));
  ASSERT_TRUE(match.has_value()) << match.error();
  test::play_scripted(*match, 200, walking_keys);
  const auto found = filesystem::GameFolder(live_folder()).path_of("User\\Games", true);
  ASSERT_TRUE(found.has_value());
  const fs::path games = *found;
  for (const fs::path& open : {live_folder(), games.parent_path(), games}) test::open_for_reading(open);
  // The folder is the child's own, so that it can take its writing away
  // and give it back.
  constexpr uid_t kNobody = 65534;
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(games.c_str(), kNobody, kNobody), 0);
  }

  // The child tries the round's save in a folder that can't be written,
  // then again once it can be; the parent then saves the same round once.
  const std::string child = test::in_unprivileged_child([&]() -> std::string {
    fs::permissions(games, fs::perms::owner_write, fs::perm_options::remove);
    const auto failed = match->save_recording();
    if (failed) return "the save went through a folder that can't be written";
    fs::permissions(games, fs::perms::owner_write, fs::perm_options::add);
    const auto saved = match->save_recording();
    if (!saved) return "the retry failed: " + saved.error();
    if (!*saved) return "the retry had nothing to save";
    return failed.error() + "\n" + (*saved)->file_name;
  });
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(games.c_str(), 0, 0), 0);
  }
  const auto cut = child.find('\n');
  ASSERT_NE(cut, std::string::npos) << child;
  EXPECT_NE(child.find("is in use or can't be changed: close the game and try again (Permission denied)"),
            std::string::npos)
      << child;
  const fs::path retried = games / child.substr(cut + 1);
  const utils::Bytes retried_bytes = test::read_file(retried);
  fs::remove(retried);

  const auto first = match->save_recording();
  ASSERT_TRUE(first.has_value()) << first.error();
  ASSERT_TRUE(first->has_value());
  const fs::path saved = games / (*first)->file_name;
  EXPECT_EQ(saved, retried);
  EXPECT_FALSE(retried_bytes.empty());
  EXPECT_EQ(test::read_file(saved), retried_bytes) << "a retry writes what a first save writes";
  fs::remove(saved);
}

TEST(LiveInstantReplay, PlaysTheTurnAgainFromTheRealSnapshot) {
  auto match = offline_match(test::quick_round(test::offline_choices(live_schemes(), 22)));
  ASSERT_TRUE(match.has_value()) << match.error();
  Match::Playing& p = match->playing();
  match->set_scripted_input(std::make_unique<test::ScriptedInput>(walking_keys));
  // Shown, so that the world follows the restored state and the one the
  // replay ends on.
  ASSERT_TRUE(match->show(640, 480, {}).has_value());
  match->end_fade_in();
  controls::KeyState keys;
  std::uint64_t now = 1000;
  match->step(now, keys);

  // No snapshot yet: a note, once, and the match goes on.
  p.engine.ask_instant_replay();
  match->step(now += 20, keys);
  p.engine.ask_instant_replay();
  match->step(now += 20, keys);
  EXPECT_EQ(p.engine.fidelity_notes(), (std::vector<std::string_view>{"an instant replay with no snapshot"}));
  EXPECT_FALSE(match->end().ended);
  EXPECT_EQ(p.steps, 2u);

  while (!p.engine.snapshot() && !match->end().ended && p.steps < 3000) match->step(now += 20, keys);
  ASSERT_TRUE(p.engine.snapshot().has_value()) << "the walking_keys worm takes a sync point";
  const std::uint32_t snapshot_frame = p.engine.sync_frame();
  for (int i = 0; i < 30; ++i) match->step(now += 20, keys);
  const std::uint32_t asked_at = p.engine.state().frame_block.frame;

  p.engine.ask_instant_replay();
  const sim::MatchState before_replay = p.engine.state();
  const std::uint64_t recorded_before = p.engine.recorded_steps();
  match->step(now += 20, keys);
  EXPECT_EQ(p.engine.state().status.sync_replaying, 1);
  EXPECT_LE(p.engine.state().frame_block.frame, snapshot_frame + 1) << "the state is the snapshot's again";
  // The fade back in: no step until it rests, 17 frames at 3932 a frame
  // (the frame it comes to rest in steps again).
  int fading = 0;
  for (const std::uint64_t before = p.steps; p.engine.replay_fade().direction != 0; ++fading) {
    match->step(now += 20, keys);
    if (p.engine.replay_fade().direction != 0) {
      ASSERT_EQ(p.steps, before) << "no step while the fade moves";
    }
    ASSERT_LT(fading, 100);
  }
  EXPECT_EQ(fading, 17);
  std::uint64_t most = 0;
  while (p.engine.state().status.sync_replaying != 0 && !match->end().ended) {
    const std::uint64_t before = p.steps;
    match->step(now += 20, keys);
    most = std::max(most, p.steps - before);
    ASSERT_LT(p.steps, 100'000u);
  }
  EXPECT_LE(most, 51u) << "no frame takes more than 51 steps";
  EXPECT_GE(p.engine.state().frame_block.frame, asked_at - 1) << "the replay plays the turn up to where it was";
  EXPECT_EQ(p.engine.state().frame_block.frame, before_replay.frame_block.frame);
  EXPECT_EQ(sim::state_checksum(p.engine.state()), sim::state_checksum(before_replay))
      << "the round goes on from the state the replay found";
  EXPECT_EQ(p.engine.recorded_steps(), recorded_before) << "the replay's steps are shown, not recorded";
  EXPECT_GT(p.steps, recorded_before);
  for (int i = 0; i < 20; ++i) match->step(now += 20, keys);
  EXPECT_FALSE(match->end().ended);

  // The round's end is told at the recording's step, which a replay of the
  // saved recording reaches too.
  test::LogCapture log;
  while (!match->end().ended && p.steps < 200'000u) match->step(now += 20, keys);
  ASSERT_TRUE(match->end().ended);
  EXPECT_TRUE(log.has("info|the round ended at step " + std::to_string(p.engine.recorded_steps()))) << log.text();
  const auto ticks = std::count_if(p.engine.recorded().begin(), p.engine.recorded().end(),
                                   [](const sim::InputMessage& m) { return m.kind == kinds::kFrameTick; });
  EXPECT_EQ(static_cast<std::uint64_t>(ticks), p.engine.recorded_steps());
}

}  // namespace
}  // namespace pvr::game
