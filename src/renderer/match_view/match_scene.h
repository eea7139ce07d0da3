/// @file match_scene.h The view's memory of one shown round between frames,
/// fed by the simulation's events, steps and ticks, and the frame build that
/// turns the state into draw requests, reporting each of the fifteen frame
/// parts as drawn or failed.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "renderer/draw/draw_commands.h"
#include "renderer/draw/draw_list.h"
#include "renderer/match_view/display_land.h"
#include "renderer/match_view/panel_overlay.h"
#include "renderer/match_view/scene_effects.h"
#include "sim/core/event.h"
#include "sim/core/match_state.h"
#include "sim/setup/match_request.h"

namespace pvr::renderer::match_view {

/// Who may see which team's own information on this machine.
struct TeamVisibility {
  /// Byte t (1 to 6) is 1 when team t may be shown; byte 0 is unused.
  std::array<std::uint8_t, 7> visible{};
  /// Alliance numbers + 16 of other machines' teams allied with this
  /// machine's, each once.
  std::vector<std::int32_t> alliances;
  std::uint32_t own_mask = 0;
};

/// What the visibility is made from.
struct VisibilityInput {
  struct Team {
    /// The controlling player, negative for none.
    std::int8_t player = -1;
    std::uint8_t alliance = 0;
  };
  std::vector<Team> teams;  ///< at most 6 count
  std::int8_t me = 0;
  bool hidden_teams = false;
  bool open_view = false;
  std::int32_t logic_version = 0;
};

TeamVisibility make_team_visibility(const VisibilityInput& input);
/// The request's present teams, their players and colours (the alliance).
/// The request carries no hidden-teams or open-view flag: both are off.
VisibilityInput visibility_input(const sim::setup::MatchRequest& request);

/// The per-frame record every drawing piece reads.
struct ViewInfo {
  std::array<std::int32_t, 11> colours{};
  std::int32_t hud_width = 0;
  std::int32_t hud_height = 0;
  std::int32_t previous_hud_view_height = 0;
  std::int32_t step_fraction = 0;
  std::int32_t frames = 0;
  std::int32_t shown_time = 0;
  std::int32_t replay_end_frame = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint8_t precise_clocks = 0;
  std::int32_t worm_labels = 0;
  std::uint8_t see_through = 0;
  std::int32_t step_fraction_2 = 0;
  std::int32_t origin_x = 0;
  std::int32_t origin_y = 0;
  std::int32_t centre_x = 0;
  std::int32_t centre_y = 0;
  std::int32_t cursor_x = 0;
  std::int32_t cursor_y = 0;
  /// The weapon panel's picture; none while it has not been painted.
  std::optional<PanelOverlay> panel;
};

inline constexpr std::size_t kFrameParts = 15;

/// The frame parts by number, with the names the world logs them by.
enum class FramePart : std::uint8_t {
  turn_timer, board, replay_clock, teams_panel, board_line, land_view, land, wind_bar,
  objects, shots, worms, worm_icons, team_strip, ready_prompt, popups,
};
inline constexpr std::array<std::string_view, kFrameParts> kFramePartNames = {
    "the turn's timer", "the board",  "the replay's clock", "the teams' panel", "a line of the board",
    "the land's view",  "the land",   "the wind bar",       "the objects",      "the shots",
    "the worms",        "the worms' icons", "the teams' strip", "the ready prompt", "the pop-ups"};

/// One optional error per part; none is drawn.
struct FrameParts {
  std::array<std::optional<std::int32_t>, kFrameParts> errors{};
  bool failed(FramePart p) const { return errors[static_cast<std::size_t>(p)].has_value(); }
  /// Keeps the first error of the part.
  void fail(FramePart p, std::int32_t code) {
    auto& e = errors[static_cast<std::size_t>(p)];
    if (!e) e = code;
  }
};

/// The drawers of the frame's parts and the memory they keep between
/// frames, fed by the scene's events, steps and turns. The default draws
/// nothing and reports every part drawn. Frame build calls them in part
/// order, then walks the objects (the land, the objects, the worms and the
/// teams) once object art is given.
class PartDrawers {
 public:
  virtual ~PartDrawers() = default;
  /// An error code when the part failed.
  virtual std::optional<std::int32_t> draw(FramePart part, const sim::MatchState& state, const ViewInfo& view,
                                           DrawList& list);
  /// Every event the scene hears; an error code for a board line that
  /// can't be kept.
  virtual std::optional<std::int32_t> hear(const sim::Event&) { return std::nullopt; }
  /// After every simulation step; `hud_hidden` when the step hid the HUD.
  virtual void step(const sim::MatchState&, bool /*hud_hidden*/) {}
  /// Once a turn with the turn's slow step rate and the energy-bars toggle.
  virtual void turn(const sim::MatchState&, std::int32_t /*slow_step*/, bool /*energy_toggle*/) {}
};

/// The team changes of events 27 to 30, kept until the next step.
struct TeamChange {
  std::int32_t team = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t value = 0;
  std::uint8_t flag = 0;
  std::uint8_t kind = 0;  ///< 0 start, 1 clear, 2 move, 3 set
};

struct SceneArgs {
  const sim::setup::MatchRequest* request = nullptr;
  bool energy_bars = false;
  std::int32_t detail = 5;
  std::int32_t strip_tint = static_cast<std::int32_t>(0x80000000u);
  std::int32_t backdrop_colour = 0;
  std::int32_t water_colour = 0;
  std::int32_t debris_depth = 5 << 16;
};

struct ObjectArt;
struct ObjectMemory;

class MatchScene {
 public:
  explicit MatchScene(const SceneArgs& args);
  ~MatchScene();
  MatchScene(MatchScene&&) noexcept;
  MatchScene& operator=(MatchScene&&) noexcept;

  void hear(const sim::Event& event);
  /// A dirt hit (event 68), after hear: its particle takes the colour of the
  /// view's land under it.
  void hear_land_change(const sim::events::LandChanged& event, const DisplayLand& land);
  void update(const sim::MatchState& state);
  void show_state(const sim::MatchState& state);
  /// Once a turn: the HUD's fades and the teams' strips, which hide while
  /// the weapon panel is shown (`panel_shown`, its 16.16 slide target).
  void update_turn(const sim::MatchState& state, std::int32_t slow_step, bool energy_toggle,
                   std::int32_t panel_shown = 0);
  FrameParts build_frame(const sim::MatchState& state, const ViewInfo& view, DrawList& list);
  /// Team t's cursor turns toward the side of the map x lies on.
  void team_action(const sim::MatchState& state, std::int32_t team, std::int32_t x);
  DrawView view_projection(const ViewInfo& view) const;
  std::vector<sim::events::SoundPlay> take_sound_requests() { return std::exchange(sound_requests_, {}); }

  /// The drawers the frame build calls; the default draws nothing. Not owned.
  void set_drawers(PartDrawers* drawers) { drawers_ = drawers; }
  void set_view_anchor(const std::array<std::int32_t, 4>& anchor) { view_anchor_ = anchor; }
  /// What the object walk draws with; until it is given the frames draw no
  /// objects. Not owned.
  void set_object_art(const ObjectArt* art) { object_art_ = art; }
  /// The view's own effects and what they draw with.
  SceneEffects& effects() { return effects_; }
  const SceneEffects& effects() const { return effects_; }
  /// The scene's memory of the objects between steps and frames.
  ObjectMemory& objects() { return *objects_; }
  const ObjectMemory& objects() const { return *objects_; }

  std::int32_t detail() const { return detail_; }
  void set_detail(std::int32_t detail) { detail_ = detail; }
  bool energy_bars() const { return energy_bars_; }
  const TeamVisibility& visibility() const { return visibility_; }
  bool crate_spy() const { return crate_spy_; }
  std::int32_t side_count() const { return side_count_; }
  std::size_t explosion_hits() const { return explosion_hits_.size(); }
  const std::vector<TeamChange>& team_changes() const { return team_changes_; }
  /// Team t's cursor target angle set by team_action (0 before any).
  std::int32_t team_target_angle(std::int32_t t) const;
  /// A board line that failed outside a frame, reported by the next one.
  void keep_board_line_error(std::int32_t code);
  void keep_weather_error(std::int32_t code);

 private:
  const sim::setup::MatchRequest* request_;
  TeamVisibility visibility_;
  bool energy_bars_ = false;
  std::int32_t detail_ = 5;
  std::int32_t strip_tint_ = 0;
  std::int32_t backdrop_colour_ = 0;
  std::int32_t water_colour_ = 0;
  std::int32_t debris_depth_ = 5 << 16;
  std::array<std::int32_t, 4> view_anchor_{};
  std::vector<sim::events::ExplosionShown> explosion_hits_;
  std::vector<sim::events::SoundPlay> sound_requests_;
  std::vector<sim::events::ShotLaunched> projectile_notes_;
  bool hud_hide_seen_ = false;
  std::vector<std::int32_t> crate_spy_queue_;
  bool crate_spy_ = false;
  std::vector<TeamChange> team_changes_;
  std::int32_t worm_labels_ = 1;
  std::int32_t side_count_ = 0;
  std::optional<std::int32_t> board_line_error_;
  std::optional<std::int32_t> weather_error_;
  PartDrawers default_drawers_;
  PartDrawers* drawers_ = &default_drawers_;
  const ObjectArt* object_art_ = nullptr;
  std::unique_ptr<ObjectMemory> objects_;
  SceneEffects effects_;
};

}  // namespace pvr::renderer::match_view
