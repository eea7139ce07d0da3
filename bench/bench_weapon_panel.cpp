/// @file bench_weapon_panel.cpp The weapon panel picture's whole rebuild: a
/// full grid of 13 rows of five weapons with icons, tabs for three
/// alliances, every label and a caption drawn in real in-memory fonts
/// through the match's font driver, as a repaint after a rebuild does.
#include <benchmark/benchmark.h>

#include <vector>

#include "assets/text/font.h"
#include "game/resources/view_interfaces.h"
#include "game/view_makers/weapon_panel_maker.h"
#include "sim/setup/weapon_table.h"
#include "support/font_writer.h"

namespace {

using namespace pvr;

// The state, font, icons and panel are all prepared before the loop, so the time is that of the
// repaint and of putting its hover events back.
void BM_WeaponPanelRebuild(benchmark::State& bench) {
  sim::MatchState state;
  state.settings.set_i32(0, 500);
  state.settings.set_byte(90, 3);
  state.settings.set_byte(91, 3);
  for (std::size_t t = 0; t < 3; ++t) {
    const std::size_t at = sim::MatchSettings::kTeamEntries + sim::MatchSettings::kTeamEntrySize * t;
    state.settings.set_byte(at, 0);
    state.settings.set_byte(at + 1, static_cast<std::uint8_t>(t));
    state.settings.set_byte(at + 3, static_cast<std::uint8_t>(t));
  }
  for (std::int32_t w = 1; w <= 65; ++w) {
    // Five weapons share a row: weapons 1 to 5 get row 0 and weapons 61 to 65 get row 12, which
    // makes the 13 rows checked before the loop. The ammo runs from 1 to 4 and is never 0, and
    // every seventh weapon gets a delay of 1.
    state.weapons[static_cast<std::size_t>(w)].words[sim::setup::weapon_word::panel_row] = (w - 1) / 5;
    state.teams.stocks[0].ammo[static_cast<std::size_t>(w)] = 1 + w % 4;
    state.teams.stocks[0].delay[static_cast<std::size_t>(w)] = w % 7 == 0 ? 1 : 0;
  }
  state.team(1).active = 1;
  state.worm(1, 1).state() = 101;

  assets::Palette palette(1, 250);
  std::vector<std::pair<char, std::uint16_t>> widths;
  // The characters from 0 to z take in the digits and both cases of letters, with widths of 3 to 6
  // by turns; the space lies outside this range.
  for (char c = '0'; c <= 'z'; ++c) widths.emplace_back(c, static_cast<std::uint16_t>(3 + c % 4));
  const auto bytes = test::write_fnt(test::simple_fnt(12, widths));
  const auto font = assets::read_fnt(bytes, palette);
  if (!font) {
    bench.SkipWithError("the font doesn't read");
    return;
  }
  game::FontList fonts{};
  // Font ids count from 1 and slots from 0, so id 7 fills slot 6. All four slots point to the one
  // font, which must outlive the list.
  for (const std::int32_t id : {7, 8, 9, 15}) fonts[static_cast<std::size_t>(id - 1)] = &*font;
  const auto driver = game::placeholder_view_makers().make_text_driver(fonts);

  std::array<game::IconPair, game::kWeaponCount> icons{};
  assets::ImgPicture icon;
  icon.width = 28;
  icon.height = 28;
  icon.stride = 28;
  // The stride equals the width, so the rows have no padding and 28 * 28 = 784 bytes fill the
  // icon.
  icon.pixels.assign(28 * 28, 40);
  for (auto& pair : icons) pair = {icon, icon};
  const game::ColourRecord colours{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0};
  std::vector<std::string> names(71, "Weapon name");
  const game::WeaponPanelInputs inputs{colours, palette, palette, palette, icons, "Util", names, 12};
  const auto picture = game::make_weapon_panel_maker(inputs);

  controls::WeaponPanel panel;
  controls::ClaimList claims;
  panel.reset(state, 0, true, 12);
  panel.show_team(state, 1);
  panel.set_may_pick(true, false);
  panel.open(claims);
  panel.rebuild(state, 0, true);
  // The pointer takes positions with 16 fractional bits, hence the shifts. It moves after the
  // rebuild, so that it meets the finished grid, and the hover events it causes are saved for the
  // loop.
  panel.move_pointer(panel.cell_x(2) << 16, panel.cell_y(3) << 16);
  const std::vector<controls::PanelEvent> events = panel.hover_events;
  // Fewer rows or no hover events would mean a lighter repaint than the one to be measured, so the
  // benchmark stops here instead of reporting a misleading time.
  if (panel.row_total != 13 || events.empty()) {
    bench.SkipWithError("the panel isn't full");
    return;
  }
  for (auto _ : bench) {
    // Each repaint starts with the same hover events, whatever the previous one did to the panel's
    // list.
    panel.hover_events = events;
    picture->repaint(state, panel, claims, *driver);
    benchmark::DoNotOptimize(picture->view().bytes.data());
  }
}
BENCHMARK(BM_WeaponPanelRebuild)->Unit(benchmark::kMicrosecond);

}  // namespace
