/// @file match_shown.cpp The shown match: its world made from the art at the
/// window's size and look, a live match's chat line with its screen, the
/// turn's frame drawn, and the views the screen gives it.
#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "controls/chat/chat_line.h"
#include "controls/match_input/input_context.h"
#include "game/chat/chat_panel.h"
#include "game/chat/screen_chat_host.h"
#include "game/match.h"
#include "game/resources/match_resources.h"
#include "game/sound_wiring/sound_wiring.h"
#include "game/view_makers/shown_art.h"
#include "game/world/match_world.h"
#include "sdl/basics.h"

namespace pvr::game {

namespace {

/// This machine's teams as the settings block gives them: each team of the
/// local player as its colour's chat target, in team order, and the mask of
/// their colours.
struct OwnTeams {
  // A colour shared by two of the player's teams stands here twice, while the mask below holds its
  // bit once.
  std::vector<std::int32_t> targets;
  // Bit n stands for colour n: teams of colours 0 and 2 give 1 | 4 = 5.
  std::uint32_t colours = 0;
};

OwnTeams own_teams(const sim::setup::SettingsBlock& settings) {
  OwnTeams own;
  const std::int8_t me = settings.local_record[0];
  // The count is held to the array's size, so a larger team count can't lead the loop past its
  // end.
  const std::size_t count = std::min<std::size_t>(settings.team_count, settings.teams.size());
  for (std::size_t t = 0; t < count; ++t) {
    const sim::setup::RequestTeam& team = settings.teams[t];
    if (team.player != me || team.slot_alliance >= controls::kChatColours) continue;
    own.targets.push_back(controls::kChatFirstColour + team.slot_alliance);
    own.colours |= 1u << team.slot_alliance;
  }
  return own;
}

}  // namespace

// Fails once a world exists or a step has run. On success the world, and the chat of a live match,
// are ready before the first step.
std::expected<void, std::string> Match::show(std::int32_t width, std::int32_t height, const MatchLook& look) {
  Playing& p = *playing_;
  if (p.world || p.steps != 0) return std::unexpected(std::string("a match is shown once, before its first step"));
  // A request still pending means the sound hasn't been loaded. It's loaded here ahead of the art,
  // and clearing the request keeps that from happening twice.
  if (p.pending_request) {
    if (p.resources) return std::unexpected(std::string("a match's sound is loaded once, before its art"));
    p.sound = load_match_sound(*p.pending_request, p.game, {});
    p.heard.sound = p.sound.get();
    p.pending_request.reset();
  }
  // Art that was loaded beforehand is kept. A failed load returns its error before any world is
  // made, so the match still counts as not shown.
  if (!p.resources) {
    if (auto loaded = load_art(width, {}); !loaded) return loaded;
  }
  p.make_world(width, height, look);
  if (p.sound) {
    const std::vector<std::int32_t> playlist = sound::random_playlist([] { return sdl::random_bits(); });
    p.sound->set_playlist(playlist);
  }
  return {};
}

void Match::Playing::make_world(std::int32_t width, std::int32_t height, const MatchLook& look) {
  // The new art first: the old world may still point into the old art.
  auto art = make_shown_art(*resources);
  auto made = std::make_unique<MatchWorld>(art->world, request, engine.state(), width, height, look, renderer == 1);
  // The old world goes here while its art is still held. The next line then lets the old art go,
  // so swapping the two lines would leave the old world pointing into freed art for a moment.
  world = std::move(made);
  shown_art = std::move(art);
  // This is a plain pointer to the world owned above, so it must be set again whenever the world
  // is replaced.
  heard.world = world.get();
  shown = ShownAs{width, height, look};
  if (live) set_up_chat(width, height);
}

void Match::Playing::set_up_chat(std::int32_t width, std::int32_t height) {
  controls::MatchInput& input = live->input();
  input.set_caption_height(resources ? resources->chat_font_height() : 0);
  const std::vector<std::string> names = player_names(request);
  // The views point into the names above, which therefore have to outlive each use of the
  // description.
  const std::vector<std::string_view> name_views(names.begin(), names.end());
  const OwnTeams own = own_teams(settings);
  const controls::ChatDescription description{.players = name_views,
                                              .own_player = settings.local_record[0],
                                              .by_player = online != nullptr,
                                              .targets = own.targets,
                                              .colour_mask = own.colours};
  input.set_up_chat(controls::ChatSettings{.open_lines = 0, .history_lines = -1, .history_open = 0}, description,
                    height);
  // The chat line gets its screen: the host measures with the art's fonts
  // at this size.
  make_chat_host(width, height);
  world->set_chat_line(input.chat_line());
  // The chat band's sidebar keeps a row for each of the table's colour
  // targets.
  const std::array<std::int32_t, 24> table = controls::chat_target_table(description);
  std::array<std::int32_t, 16> team_targets{};
  // The table's first 8 entries are skipped, and the other 24 - 8 = 16 fill the array exactly.
  std::copy(table.begin() + 8, table.end(), team_targets.begin());
  world->make_chat_panel(team_targets);
}

void Match::Playing::make_chat_host(std::int32_t width, std::int32_t height) {
  if (!live || !resources) return;
  // The input lets go of the old host before the next line destroys it, so it never holds a
  // dangling pointer.
  live->input().set_chat_host(nullptr);
  chat_host = std::make_unique<ScreenChatHost>(width, height, resources->text_driver());
  live->input().set_chat_host(chat_host.get());
  live->input().refit_chat();
}

MatchFrame Match::draw() {
  Playing& p = *playing_;
  MatchFrame frame;
  // Before the match is shown the caller gets a frame with nothing drawn in it.
  if (!p.world) return frame;
  const std::uint8_t level = p.engine.menu_level();
  // Menu levels other than 1 and 2 are drawn as 0, the closed menu.
  p.world->set_menu_state(level == 1 || level == 2 ? level : 0);
  const match_engine::Engine& e = p.engine;
  // After the end the step fraction is 0, as no next step follows to move towards. The round-end
  // fade is left out of the picture when the screen fade is on and renderer 0 draws.
  const FrameTimes times{
      .step_fraction = p.end.ended ? 0 : static_cast<std::int32_t>(p.pacing.fraction()),
      .ticks_shown = static_cast<std::int32_t>(p.ticks_shown),
      .shown_time = static_cast<std::int32_t>(p.elapsed_steps),
      .replay_catch_up = e.replay_clock_frames(),
      .replay_end_frame = e.replay_start_frame(),
      .round_end_fade = screen_fade_ && p.renderer == 0 ? 0 : e.round_end().fade(),
      .replay_fade = e.replay_fade_value(),
  };
  WorldFrames drawn = p.world->draw_frame(e.state(), times);
  const auto picture = [](const WorldFrame& f) {
    return std::visit([](const auto& held) { return MatchPicture(held); }, f);
  };
  frame.main = picture(drawn.match);
  if (drawn.hud) frame.hud = picture(*drawn.hud);
  // The palette is read after the frame is drawn and laid out flat, three bytes to a colour:
  // colour 5 takes bytes 15, 16 and 17.
  const PaletteColours& colours = p.world->palette();
  for (std::size_t i = 0; i < colours.size(); ++i) {
    frame.palette[3 * i] = colours[i].red;
    frame.palette[3 * i + 1] = colours[i].green;
    frame.palette[3 * i + 2] = colours[i].blue;
  }
  frame.band_marks = p.world->band_marks();
  return frame;
}

void Match::resize(const ViewSizes& sizes) {
  Playing& p = *playing_;
  if (!p.world) return;
  p.world->resize(sizes.width, sizes.height, sizes.hud_width, sizes.hud_height, sizes.zoomed);
  // The sizes are kept so that play_again can give them to the world it makes. A resize before
  // there is a world isn't remembered.
  p.view_sizes = sizes;
  if (p.chat_host && p.live) {
    // When zoomed, the chat line is fitted to the HUD's width instead of the match view's.
    p.chat_host->set_view_width(sizes.zoomed ? sizes.hud_width : sizes.width);
    p.live->input().refit_chat();
  }
}

void Match::draw_by(std::uint8_t renderer) {
  Playing& p = *playing_;
  // The choice is stored even without a world, and make_world reads it when one is made.
  p.renderer = renderer;
  if (p.world) p.world->draw_by(renderer == 1);
}

std::uint8_t Match::drawn_by() const { return playing_->renderer; }

void Match::scroll_view(std::int32_t dx, std::int32_t dy) {
  if (playing_->world) playing_->world->scroll_view(dx, dy);
}

void Match::end_fade_in() {
  if (playing_->world) playing_->world->end_fade_in();
}

// Empty until the match is shown. Afterwards it's the world's present look, which may differ from
// the one passed to show.
std::optional<MatchLook> Match::look() const {
  if (!playing_->world) return std::nullopt;
  return playing_->world->look();
}

void Match::forget_pictures() {
  if (playing_->world) playing_->world->forget_pictures();
}

}  // namespace pvr::game
