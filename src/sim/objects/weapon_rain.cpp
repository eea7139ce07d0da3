/// @file weapon_rain.cpp The weapon rain's frame: its delay, the launch
/// point and speed drawn from the main generator, and the shot.
#include <string_view>

#include "sim/objects/projectiles.h"
#include "sim/objects/services.h"
#include "sim/objects/turn_rules.h"

namespace pvr::sim::turn_rules {

namespace {

constexpr std::string_view kRainLauncherNote = "a rain's shot without its launcher";
constexpr std::string_view kRainWeaponNote = "a rain of a weapon past the table";
constexpr std::string_view kRainWidthNote = "a division WA.exe faults on (the rain's map width)";
/// Where the rain weapon's entry keeps its ShotSpec.
constexpr std::size_t kRainShotSpecWord = 14;
/// The rain's falling speed: 20 pixels a frame.
constexpr std::int32_t kRainFall = 0x140000;

std::int32_t rain_low_bits(std::uint32_t v) { return static_cast<std::int32_t>(v & 0xFFFF); }

}  // namespace

void weapon_rain(Manager& body, ObjectRef self) {
  // The return comes before any draw, so frames without rain leave the main generator untouched.
  if (body.rain_shots == 0) return;
  // The delay falls by 20 a frame and a shot comes due at 0 or below: a delay of 166 runs out on
  // the ninth frame, at -14.
  body.rain_delay -= 20;
  if (body.rain_delay >= 1) return;
  MatchState& state = self.state();
  // Adding instead of assigning keeps the overshoot: -14 with a draw of 37 and an interval of 166
  // gives 189. The delay restarts here even when a check below stops the shot.
  body.rain_delay += rain_low_bits(state.draw_main_random()) % 100 + body.rain_interval;
  // A shot over the load limit is put off, not lost: the count of shots stays as it is and the
  // next try waits for the new delay.
  if (state.status.weapon_load + kProjectileWeight > kWeaponLoadLimit) {
    if (logic(state) < 60) state.outcome = 6;
    return;
  }
  const ObjectId launcher = state.objects.find_by_tag(0, kClassObjectListener);
  if (launcher == 0) {
    note_fidelity(state.fidelity_notes, kRainLauncherNote);
    return;
  }
  if (body.rain_weapon < 0 || body.rain_weapon >= static_cast<std::int32_t>(kWeaponCount)) {
    note_fidelity(state.fidelity_notes, kRainWeaponNote);
    return;
  }
  // The order of the draws fixes what each value gets from the generator; a zero width stops after
  // this one, before the modulo below could divide by it.
  const std::int32_t g = rain_low_bits(state.draw_main_random());
  const std::int32_t width = state.land.width;
  if (width == 0) {
    note_fidelity(state.fidelity_notes, kRainWidthNote);
    return;
  }
  const std::int32_t l = rain_low_bits(state.draw_main_random()) % 401 - 200;
  const std::int32_t h = state.land.reach[1];
  ShotLaunch launch;
  launch.team = logic(state) >= 101 ? body.rain_team : 0;
  // The start is moved sideways against the drift. With h 600 and l 100 it shifts 600 pixels left,
  // while vx is 10 and vy 20 pixels a frame; at constant speed, 60 frames bring the shot from y
  // -600 to 600 and back over column g % width.
  launch.x = static_cast<std::int32_t>(static_cast<std::uint32_t>(g % width - h * l / 100) << 16);
  launch.y = -static_cast<std::int32_t>(static_cast<std::uint32_t>(h) << 16);
  launch.vx = l * 5 * 0x20000 / 100;
  launch.vy = kRainFall;
  launch.target_x = static_cast<std::int32_t>(static_cast<std::uint32_t>(width) << 16) / 2;
  launch.target_y = static_cast<std::int32_t>(static_cast<std::uint32_t>(state.land.height) << 16) / 2;
  // The sign bit of a fresh draw decides the sound, and the draw is made whether or not the sound
  // plays.
  if (static_cast<std::int32_t>(state.draw_main_random()) >= 0) {
    play_sound_at_point(self, launch.x, launch.y, SoundRef::effect(44), 8);
  }
  const WeaponEntry& entry = state.weapons[static_cast<std::size_t>(body.rain_weapon)];
  spawn_projectile(self, launcher, shot_spec_at(entry, kRainShotSpecWord), launch);
  self.context().emit(events::WeaponRain{launch.x, launch.y});
  body.rain_shots -= 1;
}

}  // namespace pvr::sim::turn_rules
