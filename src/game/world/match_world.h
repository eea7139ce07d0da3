/// @file match_world.h The match as drawn: the world that follows the
/// simulation's events, steps and ticks, owns the rasters, the display
/// landscape, the scene and the camera, and composes each turn's frame with
/// its palette and depth-band marks.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "assets/pictures/palette.h"
#include "audio/listener.h"
#include "controls/chat/chat_line.h"
#include "controls/claim_list.h"
#include "controls/weapon_panel/weapon_panel.h"
#include "game/display/world_raster.h"
#include "game/palette/tints.h"
#include "renderer/display/display.h"
#include "renderer/images/image_set.h"
#include "renderer/match_view/camera.h"
#include "renderer/match_view/display_landscape.h"
#include "renderer/match_view/hud/hud_drawers.h"
#include "renderer/match_view/hud/menu_boards.h"
#include "renderer/match_view/match_scene.h"
#include "renderer/match_view/object_walk.h"
#include "renderer/match_view/scene_effects.h"
#include "renderer/sprites/sprite_set.h"
#include "sim/core/input_message.h"
#include "sim/core/match_state.h"
#include "sim/core/message.h"
#include "sim/setup/match_request.h"

namespace pvr::game {

class ChatPanel;
class MatchResources;

/// The settings' match keys that change how a match looks.
struct MatchLook {
  std::int32_t detail = 5;  ///< 0 to 5
  std::uint8_t see_through_tags = 0;
  std::uint8_t precise_clocks = 0;
  std::uint8_t energy_bars = 0;
  std::uint8_t drop_shadow = 0;
  friend bool operator==(const MatchLook&, const MatchLook&) = default;
};

/// Where the drawing passes from one depth band to the next: the match
/// raster's GPU op count when the band began, and the band (0 to 5).
struct BandMark {
  std::uint64_t ops = 0;
  std::uint8_t band = 0;
  friend bool operator==(const BandMark&, const BandMark&) = default;
};

/// The depth band of a 16.16 layer.
std::uint8_t band_of(std::int32_t layer);

/// The seven times the match gives the world each frame.
struct FrameTimes {
  std::int32_t step_fraction = 0;
  std::int32_t ticks_shown = 0;
  std::int32_t shown_time = 0;
  std::int32_t replay_catch_up = 0;
  std::int32_t replay_end_frame = 0;
  std::int32_t round_end_fade = 0;
  std::int32_t replay_fade = 0;
};

/// The five easing rates of a turn, from the milliseconds since the last.
struct TurnRates {
  std::int32_t slow_step = 0;
  std::int32_t steps = 0;
  std::int32_t fast_step = 0;
  std::int32_t approach = 0;
  std::int32_t keep = 0;
  friend bool operator==(const TurnRates&, const TurnRates&) = default;
};

TurnRates make_turn_rates(std::int32_t milliseconds);

/// What the world draws with, from the match's resources; it outlives the
/// world. The palette banks are optional: without them the palette is
/// given as it stands.
struct WorldArt {
  const renderer::SpriteSource* sprites = nullptr;
  const renderer::ImageSource* images = nullptr;
  renderer::match_view::LandArt land;
  std::array<std::int32_t, 11> colours{};
  PaletteColours palette{};
  /// The Gfx, water and theme banks, tinted into the frame's palette.
  const assets::Palette* gfx_bank = nullptr;
  const assets::Palette* water_bank = nullptr;
  const assets::Palette* theme_bank = nullptr;
  std::optional<std::array<renderer::ColourTable, 2>> blend_tables;
  std::uint8_t blend_flag = 0;
  std::int32_t backdrop_colour = 0;
  std::int32_t water_colour = 0;
  /// The HUD's text pictures and flags; without them the HUD is not drawn.
  renderer::match_view::HudArt hud;
  /// The match menu's boards and the driver their items are drawn with;
  /// without them no menu is shown.
  renderer::match_view::MenuBoards* menus = nullptr;
  const renderer::match_view::TextDriver* menu_driver = nullptr;
  /// What the object walk draws with; without it the frames draw no
  /// objects.
  const renderer::match_view::ObjectArt* objects = nullptr;
  /// What the scene's effects draw with; without it they keep their own.
  std::optional<renderer::match_view::EffectArt> effects;
  /// The resources that make and hold the chat panel and the weapon panel's
  /// picture; without them a match has no chat band and no weapon panel.
  MatchResources* resources = nullptr;
};

/// The phone pop-up of a chat message to this machine.
struct PhonePopup {
  std::uint32_t countdown = 0;  ///< 16.16 ticks
  std::int32_t level = 0;       ///< 16.16
  std::int32_t side = -1;
};

/// A turn's pictures: the match raster's, and the HUD raster's while zoomed.
struct WorldFrames {
  WorldFrame match;
  std::optional<WorldFrame> hud;
};

/// The worm label mode after mode `current`: 0 to 3, or 0 to 2 while the
/// state's team-labels word is set.
std::int32_t next_worm_labels(std::int32_t current, std::int32_t team_labels);

/// The bottom of the view: the map's top + 768 or the water + 160, capped
/// at 32727 from logic version 287 on (16.16).
std::int32_t bottom_of(const sim::MatchState& state);

/// One per shown round; main thread only.
class MatchWorld final : public sim::MatchObserver {
 public:
  MatchWorld(const WorldArt& art, const sim::setup::MatchRequest& request, const sim::MatchState& state,
             std::int32_t width, std::int32_t height, const MatchLook& look, bool cpu);
  MatchWorld(const MatchWorld&) = delete;
  MatchWorld& operator=(const MatchWorld&) = delete;

  void on_message(sim::ObjectId, const sim::Message&) override {}
  void on_event(const sim::Event& event) override;
  void on_command(const sim::InputMessage&) override {}

  void show_state(const sim::MatchState& state);
  void step_taken(const sim::MatchState& state);
  void update_turn(const sim::MatchState& state, const TurnRates& rates);
  WorldFrames draw_frame(const sim::MatchState& state, const FrameTimes& times);

  /// Once a turn of a live match: the weapon panel's picture repaints what
  /// the panel's hover changes name and takes its overlay, which the frames
  /// show from then on. Nothing without resources.
  void draw_weapon_panel_picture(const sim::MatchState& state, controls::WeaponPanel& panel,
                                 const controls::ClaimList& pointer_claims);
  void set_menu_state(std::uint8_t state) { menu_state_ = state; }
  /// The input holds the view, handed over every turn: the camera doesn't
  /// follow while it is held.
  void set_view_held(bool held) { view_held_ = held; }
  bool view_held() const { return view_held_; }
  void set_chat_open(bool open) { chat_open_ = open; }
  /// A live match's chat line, which the chat panel is made from and reads
  /// its messages with. It outlives the world.
  void set_chat_line(const controls::ChatLine* line) { chat_line_ = line; }
  const controls::ChatLine* chat_line() const { return chat_line_; }
  /// Has the resources make their chat panel anew from the chat line, for
  /// the screen (the HUD's while zoomed), with the chat target table's
  /// entries from 8 on. Nothing without a chat line or resources.
  void make_chat_panel(const std::array<std::int32_t, 16>& team_targets);
  /// Once a turn: the chat line counts as open while it is open or its
  /// history pinned, and the chat panel takes its state and the away flag.
  void set_chat_state(bool away);
  /// Once a turn, when the chat panel exists: its blink, scroll and slide.
  void tick_chat(std::uint64_t now_ms, std::int32_t steps, const TurnRates& rates);
  void toggle_view(std::uint8_t which, const sim::MatchState& state);
  void request_energy_toggle() { energy_toggle_ = true; }
  void scroll_view(std::int32_t dx, std::int32_t dy) { camera_.scroll_by(dx, dy); }
  void team_action(const sim::MatchState& state, std::int32_t team, std::int32_t x) {
    scene_.team_action(state, team, x);
  }
  void cancel_phone() { phone_.countdown = 0; }
  /// The input's camera lock, handed over every turn: a locked camera is
  /// carried into the world of a recording played again.
  void set_camera_lock(bool locked) { camera_locked_ = locked; }
  bool camera_locked() const { return camera_locked_; }
  void set_worm_labels(std::int32_t mode) { worm_labels_ = mode; }
  renderer::match_view::CameraPlace camera_place() const { return camera_.place(); }
  void move_camera(const renderer::match_view::CameraPlace& place) { camera_.move_to(place); }
  /// The look, a pending energy-bars toggle already counted.
  MatchLook look() const;
  void resize(std::int32_t width, std::int32_t height, std::int32_t hud_width, std::int32_t hud_height, bool zoomed);
  void draw_by(bool cpu);
  void end_fade_in();
  void forget_pictures();
  /// The turn's input messages: the phone pop-up's trigger, then the chat
  /// panel's history read with the chat line.
  void hear_commands(const std::vector<sim::InputMessage>& commands);
  std::vector<sim::events::SoundPlay> take_sound_requests() { return scene_.take_sound_requests(); }
  /// The camera's shown point, heard as far as the narrower of the window
  /// and the map.
  audio::Listener listener() const {
    return {camera_.shown().x, camera_.shown().y, std::min(width_, map_width_)};
  }

  const PaletteColours& palette() const { return palette_; }
  const std::vector<BandMark>& band_marks() const { return band_marks_; }
  std::int32_t fade() const { return fade_; }
  std::int32_t worm_labels() const { return worm_labels_; }
  const PhonePopup& phone() const { return phone_; }
  std::int32_t flash_white() const { return flash_white_; }
  std::int32_t flash_white_2() const { return flash_white_2_; }
  renderer::match_view::Point origin() const { return origin_; }
  renderer::match_view::Point cursor() const { return cursor_; }
  const renderer::match_view::Camera& camera() const { return camera_; }
  renderer::match_view::MatchScene& scene() { return scene_; }
  const renderer::match_view::HudDrawers& hud() const { return hud_; }
  /// The resources' chat panel; none for a recording or before it is made.
  ChatPanel* chat_panel() const;
  renderer::match_view::DisplayLandscape& landscape() { return landscape_; }

 private:
  void step_phone(const TurnRates& rates);
  renderer::Display& band_five();
  void run_on(renderer::Display& display, const renderer::DrawCommand& command);
  void place(renderer::Display& display, std::int32_t w, std::int32_t h, std::int32_t vw, std::int32_t vh,
             std::int32_t band);
  void warn_once(bool& flag, const std::string& text);
  void draw_chat_band(std::int32_t band, std::int32_t hud_vw, std::int32_t hud_vh, std::uint32_t frames);

  const WorldArt* art_;
  const sim::setup::MatchRequest* request_;
  MatchLook look_;
  std::int32_t worm_labels_ = 1;
  bool energy_toggle_ = false;
  std::int32_t width_;
  std::int32_t height_;
  std::int32_t map_width_;
  std::int32_t hud_width_;
  std::int32_t hud_height_;
  bool zoomed_ = false;
  WorldRaster match_raster_;
  renderer::Display match_display_;
  WorldRaster hud_raster_;
  renderer::Display hud_display_;
  renderer::match_view::DisplayLandscape landscape_;
  renderer::match_view::MatchScene scene_;
  renderer::match_view::HudDrawers hud_;
  std::int32_t fade_ = 0x10000;
  std::int32_t flash_white_ = 0;
  std::int32_t flash_white_2_ = 0;
  renderer::match_view::Camera camera_;
  /// The camera hints of the steps taken since the last tick; none when no
  /// step was taken since (the tick reads the state's own).
  std::optional<renderer::match_view::CameraHints> gathered_hints_;
  renderer::match_view::Point origin_;
  renderer::match_view::Point centre_;
  renderer::match_view::Point cursor_;
  bool view_held_ = false;
  bool camera_locked_ = false;
  std::uint8_t menu_state_ = 0;
  PhonePopup phone_;
  bool chat_open_ = false;
  const controls::ChatLine* chat_line_ = nullptr;
  std::int32_t band_height_ = 0;
  std::int32_t last_hud_view_height_ = 0;
  std::int32_t phase_ = 0;
  PaletteColours palette_{};
  std::vector<BandMark> band_marks_;
  std::uint8_t band_ = 0;
  bool fill_logged_ = false;
  bool display_logged_ = false;
  bool drain_logged_ = false;
  bool chat_logged_ = false;
  std::uint32_t parts_logged_ = 0;
};

}  // namespace pvr::game
