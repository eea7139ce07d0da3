/// @file bench_sim_setup.cpp Speed of setting a round up: the settings
/// record of a six-team set-up record with players, then the weapon table
/// with the scheme's weapon settings.
#include <benchmark/benchmark.h>

#include "sim/setup/make_match_request.h"
#include "sim/setup/scheme_weapons.h"
#include "sim/setup/weapon_table.h"
#include "support/match_request_fixture.h"

namespace {

using namespace pvr::sim::setup;

MatchRequest six_team_record() {
  auto record = pvr::test::offline_record(6, 3, 0x5EED);
  for (std::size_t p = 0; p < 6; ++p) {
    record.players[p] =
        pvr::test::player("Player", pvr::test::item_version_record({{2, 3, 0x01F4}, {1, 2, 1}, {2, 1, 0x0101}}));
    record.teams[p].player = static_cast<std::int8_t>(p);
  }
  for (std::size_t n = 36; n < 216; ++n) record.scheme[n] = static_cast<std::uint8_t>(n % 5);
  record.scheme[8] = 1;
  record.scheme[34] = 1;
  record.carry_over.value = 0xFFFF;
  return record;
}

void BM_MakeMatchRequestAndWeapons(benchmark::State& s) {
  const MatchRequest record = six_team_record();
  WeaponTable weapons;
  for (auto _ : s) {
    auto request = make_match_request(record);
    if (!request) {
      s.SkipWithError("the fixture doesn't set up");
      break;
    }
    const auto& o = request->block.options;
    build_weapon_table(weapons, make_weapon_flags(o.logic_version(), o.u8(491), 1920));
    apply_scheme_weapons(weapons, o.weapon_area());
    benchmark::DoNotOptimize(weapons);
    benchmark::DoNotOptimize(request);
  }
}
BENCHMARK(BM_MakeMatchRequestAndWeapons);

}  // namespace
