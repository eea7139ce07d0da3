/// @file bench_sim_setup.cpp Speed of setting a round up: the settings
/// record of a six-team set-up record with players, then the weapon table
/// with the scheme's weapon settings; the objects of a full round; and one
/// drop-point search on a full-size land.
#include <benchmark/benchmark.h>

#include "sim/core/drop_points.h"
#include "sim/setup/make_match_request.h"
#include "sim/setup/scheme_weapons.h"
#include "sim/setup/weapon_table.h"
#include "sim/start/build_objects.h"
#include "support/match_request_fixture.h"
#include "support/setup_round_fixture.h"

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

/// Six teams of eight worms and 16 mines and drums on a 1920 x 696 land
/// with 74 spawn places `above` pixels over the ground, built up to its
/// objects (every object falls to the ground pixel by pixel).
pvr::test::SetupRoundSpec full_round(std::int32_t above) {
  pvr::test::SetupRoundSpec spec;
  spec.width = 1920;
  spec.height = 696;
  spec.floor = 560;
  spec.water_percent = 10;
  spec.teams.assign(6, 8);
  spec.alliances = 3;
  spec.objects = 16;
  spec.object_kind = 2;
  spec.fuse = -1;
  for (std::int32_t x = 12; x < 1920; x += 26) spec.spawns.emplace_back(x, spec.floor - 1 - above);
  return spec;
}

/// The argument: the height of the spawn places over the ground.
void BM_BuildObjects(benchmark::State& s) {
  const BuiltMatch ready = pvr::test::setup_round(full_round(static_cast<std::int32_t>(s.range(0))));
  for (auto _ : s) {
    s.PauseTiming();
    BuiltMatch built = ready;
    s.ResumeTiming();
    if (!build_objects(built)) {
      s.SkipWithError("the round doesn't build");
      break;
    }
    benchmark::DoNotOptimize(built.state.objects.size());
  }
}
// Spawn places on the ground (a few pixels above it) and 250 pixels up.
BENCHMARK(BM_BuildObjects)->Arg(5)->Arg(250)->Unit(benchmark::kMicrosecond);

/// A crate's search (upward, away from objects) on the built round; the
/// argument 1 searches near objects too, so that a place is found and the
/// pick walks the candidates.
void BM_DropPointSearch(benchmark::State& s) {
  BuiltMatch built = pvr::test::setup_round(full_round(5));
  if (!build_objects(built)) {
    s.SkipWithError("the round doesn't build");
    return;
  }
  const bool away = s.range(0) == 0;
  for (auto _ : s) {
    const pvr::sim::DropPoint p =
        pvr::sim::drop_point(built.state, true, away, pvr::sim::kLargeDrop, pvr::sim::DropRandom::Main);
    if (!away && p.found == 0) {
      s.SkipWithError("no drop point");
      break;
    }
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_DropPointSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
