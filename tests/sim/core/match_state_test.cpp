/// @file match_state_test.cpp Start values, generators, roster accessors,
/// fidelity notes and whole-state copies of the match state.
#include "sim/core/match_state.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <variant>

#include "sim/core/listeners.h"

namespace pvr::sim {
namespace {

TEST(MatchState, StartsFromTheEmptyValues) {
  const MatchState state;
  for (std::size_t n = 0; n < MatchSettings::kSize; ++n) {
    // Picks bytes 100, 116, 132, 148, 164 and 180, the first byte of six entries of 16 bytes. They
    // start at 255, which reads as -1 for no player; a start value of 0 would name player 0.
    const bool player_byte = n >= 100 && n < 196 && (n - 100) % 16 == 0;
    ASSERT_EQ(state.settings.byte(n), player_byte ? 255 : 0) << "settings byte " << n;
  }
  EXPECT_EQ(state.settings.team_player(0), -1);
  EXPECT_EQ(state.frame_block.frame_constant, 2048);
  EXPECT_EQ(state.frame_block.damage_factor, 1);
  EXPECT_EQ(state.frame_block.gravity_percent, 100);
  EXPECT_EQ(state.frame_block.frame, 0u);
  // Word 0 of a worm record starts at 100 while its health starts at 0, so the two are different
  // fields and a fresh roster has no living worms.
  EXPECT_EQ(state.teams.records[3].worms[5].words[0], 100);
  EXPECT_EQ(state.teams.records[3].worms[5].health(), 0);
  EXPECT_EQ(state.handles.depth[1023], -1);
  EXPECT_EQ(state.status.camera_focus, -1);
  EXPECT_EQ(state.status.host, -1);
  EXPECT_EQ(state.status.session_change.last_frame, -1);
  EXPECT_EQ(state.step_options.may_end_replay, 1);
  EXPECT_EQ(state.step_options.ticks, 1);
  EXPECT_EQ(state.step_options.no_tick, 0);
  // Ids begin at 1, which leaves 0 free to mean that there is no object, as worm_object() returns
  // it.
  EXPECT_EQ(state.objects.next_id(), 1u);
  EXPECT_TRUE(state.objects.empty());
  // The capacity jumps from 256 to 1024 between the arguments 59 and 60, so both sides of the
  // limit are checked.
  EXPECT_EQ(HandleRegistry::capacity_for(59), 256u);
  EXPECT_EQ(HandleRegistry::capacity_for(60), 1024u);
}

// Values are written by byte position and read back through the named accessors, which ties each
// accessor to its offset. Writing 0x1234 at 16 puts the low byte 0x34 first, and byte 289 with
// 0xFF reads as -1 because the player is signed.
TEST(MatchSettings, ReadsLittleEndianFieldsByPosition) {
  MatchSettings settings;
  settings.set_i32(0, -2);
  settings.set_u16(16, 0x1234);
  // Entry n of the proposed versions stands at 292 + 4 * n, so entry 12 is at byte 340.
  settings.set_i32(292 + 4 * 12, 500);
  settings.set_byte(289, 0xFF);
  EXPECT_EQ(settings.logic_version(), -2);
  EXPECT_EQ(settings.byte(16), 0x34);
  EXPECT_EQ(settings.cursor_reach(), 0x1234);
  EXPECT_EQ(settings.proposed_logic(12), 500);
  EXPECT_EQ(settings.own_player(), -1);
  EXPECT_THROW((void)settings.byte(348), std::out_of_range);
}

// The generators' sequences from 0 are the well-known ones of this
// multiplier and increment.
TEST(MatchState, GeneratorsDrawAsLinearCongruences) {
  // A draw stores value * 1664525 + 1013904223 modulo 2^32 and returns it. From 0 the first result
  // is therefore the increment itself. Three draws from the placement generator must leave the
  // second one where its own two draws put it.
  MatchState state;
  EXPECT_EQ(state.draw_second_random(), 1013904223u);
  EXPECT_EQ(state.draw_second_random(), 1196435762u);
  EXPECT_EQ(state.draw_placement_random(), 1013904223u);
  EXPECT_EQ(state.draw_placement_random(), 1196435762u);
  EXPECT_EQ(state.draw_placement_random(), 3519870697u);
  EXPECT_EQ(state.second_random, 1196435762u);  // independent of each other
  EXPECT_EQ(state.draw_main_random(), 1013904223u);

  // The main generator adds the frame counter before each step.
  state.main_random = 0;
  state.frame_block.frame = 5;
  // Starting from 0 at frame 5, the value multiplied is 0 + 5. The frame counter thus changes the
  // main sequence even when the stored value is the same.
  EXPECT_EQ(state.draw_main_random(), 5u * 1664525u + 1013904223u);
  state.frame_block.frame = 0xFFFFFFFF;  // wraps modulo 2^32
  // 1 + 0xFFFFFFFF wraps to 0, so just the increment is left.
  state.main_random = 1;
  EXPECT_EQ(state.draw_main_random(), 1013904223u);
}

// A team's stock row is its alliance, and the alliances are set to t - 1 so that each team gives a
// different row. Number 0 has no team record and takes its row from header word 1, here 4. The
// numbers 7 and -1 give 5 instead of throwing.
TEST(MatchState, StockRowReadsTheWordBeforeTheRecordsEnd) {
  MatchState state;
  state.teams.header[1] = 4;
  for (std::int32_t t = 1; t <= 6; ++t) {
    state.team(t).alliance = t - 1;
  }
  EXPECT_EQ(state.stock_row(0), 4);
  EXPECT_EQ(state.stock_row(1), 0);
  EXPECT_EQ(state.stock_row(5), 4);
  EXPECT_EQ(state.stock_row(6), 5);
  EXPECT_EQ(state.stock_row(7), 5);
  EXPECT_EQ(state.stock_row(-1), 5);
  // Team 3 has alliance 2, so its stock is row 2. Teams of one alliance would share a row.
  state.stock(3).ammo[10] = 9;
  EXPECT_EQ(state.teams.stocks[2].ammo[10], 9);
  // An alliance of 6 is beyond the last row, 5, and stock() throws rather than reach past it.
  // team() and worm() are just as strict: their numbers start at 1.
  state.team(2).alliance = 6;
  EXPECT_THROW(state.stock(2), std::out_of_range);
  EXPECT_THROW(state.team(0), std::out_of_range);
  EXPECT_THROW(state.worm(1, 9), std::out_of_range);
}

// Team 2 plays from stock row 1; weapon 10 has a running delay, weapon 40
// (Teleport) too, and weapon 59 (Select Worm) counts the team's living worms.
TEST(MatchState, AmmoHonoursDelaysTheGateAndSelectWorm) {
  struct Case {
    std::int32_t stock_logic;
    std::int32_t gate;
    std::int32_t living_worms;
    std::int32_t weapon;
    std::int32_t ammo;
  };
  const Case cases[] = {
      {500, 0, 2, 3, 4},    // no delay: the row's count
      {500, 0, 2, 10, 0},   // delay running
      {483, 1, 2, 10, 5},   // the gate lifts the delay below 484
      {484, 1, 2, 10, 0},   // but not from 484 on
      {484, 1, 2, 40, 6},   // except for weapon 40
      {484, 0, 2, 40, 0},
      {500, 0, 1, 59, 0},   // one living worm: no worm to select
      {500, 0, 2, 59, -1},  // two: the row's count, negative for unlimited
      {-2, 0, 1, 59, 0},
      {-3, 0, 1, 59, -1},   // below -2 the worms are not counted
  };
  for (const Case& c : cases) {
    MatchState state;
    state.stock_logic = c.stock_logic;
    state.teams.delay_gate = c.gate;
    // Alliance 1 makes team 2 draw from stocks[1], the row filled below. Without this line the
    // lookups would read row 0, which is empty.
    state.team(2).alliance = 1;
    state.team(2).worm_count = 3;
    // Three worms count but only the first few get health, so weapon 59 must go by living worms
    // and not by the worm count. With one alive the result is 0, with two it is the row's -1.
    for (std::int32_t w = 0; w < c.living_worms; ++w) {
      state.team(2).worms[static_cast<std::size_t>(w)].health() = 100;
    }
    WeaponStock& row = state.teams.stocks[1];
    row.ammo[3] = 4;
    row.ammo[10] = 5;
    row.delay[10] = 2;
    row.ammo[40] = 6;
    row.delay[40] = 1;
    row.ammo[59] = -1;
    EXPECT_EQ(state.ammo(2, c.weapon), c.ammo)
        << "logic " << c.stock_logic << ", gate " << c.gate << ", weapon " << c.weapon;
  }
  const MatchState state;
  // Weapon numbers run from 0 to 70, and both neighbours of that range throw.
  EXPECT_THROW((void)state.ammo(1, 71), std::out_of_range);
  EXPECT_THROW((void)state.ammo(1, -1), std::out_of_range);
}

// Unlike worm(), find_worm() answers numbers outside teams 1 to 6 and worms 1 to 8 with a null
// pointer. Valid numbers start at 1 and the arrays at 0, so team 6, worm 8 is records[5].worms[7].
TEST(MatchState, WormLookups) {
  MatchState state;
  EXPECT_EQ(state.find_worm(0, 1), nullptr);
  EXPECT_EQ(state.find_worm(7, 1), nullptr);
  EXPECT_EQ(state.find_worm(1, 0), nullptr);
  EXPECT_EQ(state.find_worm(1, 9), nullptr);
  EXPECT_EQ(state.find_worm(6, 8), &state.teams.records[5].worms[7]);

  // Only the first worm-count worms count, the count clamped to 0..8.
  TeamRecord& team = state.team(2);
  team.worms[0].health() = 50;
  team.worms[7].health() = 1;
  // The eighth worm is alive but lies outside a count of 1, so one worm is left. A count of 12 is
  // cut to 8 and reaches it, and -3 is raised to 0 and reaches none.
  team.worm_count = 1;
  EXPECT_FALSE(state.two_worms_alive(2));
  team.worm_count = 12;
  EXPECT_TRUE(state.two_worms_alive(2));
  team.worm_count = -3;
  EXPECT_FALSE(state.two_worms_alive(2));
  team.worm_count = 8;
  team.worms[7].health() = 0;
  EXPECT_FALSE(state.two_worms_alive(2));
}

// The counters in the status change when a team goes from 0 to another value or back, not when one
// active value replaces another. Team 1 going from 4 to 6 keeps the new value but is counted once.
// Team 4 has no player, so it adds to the total alone.
TEST(MatchState, ActiveTeamsAreCounted) {
  MatchState state;
  state.local_player = 2;
  state.team(1).player = 2;   // local
  state.team(3).player = 5;   // remote
  state.team(4).player = -1;  // none
  state.set_team_active(1, 4);
  state.set_team_active(1, 6);  // already active: counts unchanged
  state.set_team_active(3, 1);
  state.set_team_active(4, 2);
  EXPECT_EQ(state.team(1).active, 6);
  EXPECT_EQ(state.status.active_teams, 3);
  EXPECT_EQ(state.status.active_with_player, 2);
  EXPECT_EQ(state.status.active_local, 1);
  EXPECT_EQ(state.status.active_remote, 1);
  EXPECT_EQ(state.status.active_last_team, 4);
  EXPECT_EQ(state.status.active_last_player, -1);

  // Switching teams 3 and 1 off takes them out of the local, remote and player counts. Team 4
  // stays active, which leaves a total of 1 with no player.
  state.set_team_active(3, 0);
  state.set_team_active(1, 0);
  EXPECT_EQ(state.status.active_teams, 1);
  EXPECT_EQ(state.status.active_with_player, 0);
  EXPECT_EQ(state.status.active_local, 0);
  EXPECT_EQ(state.status.active_remote, 0);
  EXPECT_EQ(state.status.active_last_team, 4);  // the last team stays
}

// The call returns the negated argument, and this is also the limit: a field already below it is
// kept, otherwise the field is set to the positive value. The two fields are judged separately, so
// with 250 one stays at -300 while the other goes from -200 to 250.
TEST(MatchState, LoseControlTimersKeepALowerValue) {
  MatchState state;
  EXPECT_EQ(state.set_lose_control_timer(100), -100);
  EXPECT_EQ(state.frame_block.lose_control_twin, 100);
  EXPECT_EQ(state.status.lose_control_timer, 100);

  state.frame_block.lose_control_twin = -300;
  state.status.lose_control_timer = -200;
  EXPECT_EQ(state.set_lose_control_timer(250), -250);
  EXPECT_EQ(state.frame_block.lose_control_twin, -300);  // below -250: kept
  EXPECT_EQ(state.status.lose_control_timer, 250);        // -200 is not below -250
}

// A worm's tag is team * 16 + worm, so team 2, worm 3 has 35. Where two live nodes carry the same
// tag, the later one is found; once it is dead, the search falls back to the older one.
// worm_object() returns 0 for no match, where worm_body() throws.
TEST(MatchState, WormObjectIsTheLastLiveTaggedWorm) {
  MatchState state;
  const ObjectId root = state.objects.add_root(Manager{});
  EXPECT_EQ(state.worm_object(2, 3), 0u);
  try {
    (void)state.worm_body(2, 3);
    FAIL() << "no exception";
  } catch (const std::out_of_range& e) {
    EXPECT_EQ(std::string(e.what()), "pvr::sim::ObjectTree: no such object");
  }
  const ObjectId older = state.objects.add_child(root, Worm{BodyTag{2 * 16 + 3, kClassWorm}});
  const ObjectId newer = state.objects.add_child(root, Worm{BodyTag{2 * 16 + 3, kClassWorm}});
  EXPECT_EQ(state.worm_object(2, 3), newer);
  state.objects.at(newer).dead = 1;
  EXPECT_EQ(state.worm_object(2, 3), older);
  EXPECT_EQ(&state.worm_body(2, 3), &std::get<Worm>(state.objects.at(older).body));
  // A node that carries a worm's tag but is not a worm.
  state.objects.add_child(root, Crate{BodyTag{4 * 16 + 1, kClassWorm}});
  // The search goes by tag and class id, not by what the node really holds. Here it finds the
  // crate, and reading that as a worm throws.
  EXPECT_THROW((void)state.worm_body(4, 1), std::bad_variant_access);
}

// Team entries stand 16 bytes apart from byte 100, with the player in byte 0 and the alliance in
// byte 3, and byte 90 says how many are looked at. Player and alliance must match in the same
// entry.
TEST(MatchState, PlayerInAllianceLooksAtTheFirstSixTeamEntries) {
  MatchState state;
  state.settings.set_byte(90, 3);
  state.settings.set_byte(100 + 16 * 1, 4);      // team entry 1: player 4
  state.settings.set_byte(100 + 16 * 1 + 3, 2);  // alliance 2
  state.settings.set_byte(100 + 16 * 4, 5);      // team entry 4: beyond the count
  state.settings.set_byte(100 + 16 * 4 + 3, 1);
  EXPECT_TRUE(state.player_in_alliance(4, 2));
  EXPECT_FALSE(state.player_in_alliance(4, 1));
  EXPECT_FALSE(state.player_in_alliance(5, 1));
  EXPECT_TRUE(state.player_in_alliance(-1, 0));  // entry 0: no player, alliance 0
  // With the count raised from 3 to 200, entry 4 comes into reach and player 5 is found in
  // alliance 1.
  state.settings.set_byte(90, 200);
  EXPECT_TRUE(state.player_in_alliance(5, 1));
}

TEST(FidelityNotes, EachTextStandsOnce) {
  // The list holds views, not copies, so a noted text has to live as long as the list. String
  // literals do; the std::string below is not stored, since its text is already there.
  std::vector<std::string_view> notes;
  const std::string same_bytes = "a situation the rules do not survive";
  note_fidelity(notes, "a situation the rules do not survive");
  note_fidelity(notes, same_bytes);  // equal text elsewhere in memory
  note_fidelity(notes, "another situation");
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0], "a situation the rules do not survive");
  EXPECT_EQ(notes[1], "another situation");

  std::vector<std::uint8_t> codes;
  for (const std::uint8_t code : {2, 0, 2, 2, 0}) {
    note_quirk(codes, code);
  }
  // Codes keep the order in which they first came, not their numeric order.
  EXPECT_EQ(codes, (std::vector<std::uint8_t>{2, 0}));
}

TEST(Listeners, BuildTimeMasks) {
  // The two versions lie on either side of a limit: at -2 listener 25 also passes type 14, at -1
  // it does not. The other listeners are the same in both rounds.
  for (const std::int32_t logic : {-2, -1}) {
    MatchState state;
    state.settings.set_i32(0, logic);
    const ObjectId root = state.objects.add_root(Manager{});
    const ObjectId l25 = setup::make_listener_25(state);
    const ObjectId l24 = setup::make_listener_24(state);
    const ObjectId l23 = setup::make_listener_23(state);
    const ObjectId l27 = create_listener(state, root, 27, {1, 2, 3, 84});
    // The setup functions get no parent, yet they hang their listeners under the root. The
    // children stand in the order of the calls, which is also the order expected here.
    EXPECT_EQ(state.objects.at(root).children.ids, (std::vector<ObjectId>{l25, l24, l23, l27}));

    // Turns a listener's mask into the list of types it passes, so that a mismatch shows readable
    // numbers. It also checks that the tag's slot is 0.
    const auto passed = [&](ObjectId id) {
      const auto& body = std::get<Listener>(state.objects.at(id).body);
      std::vector<int> types;
      for (std::size_t t = 0; t < Listener::kMaskSize; ++t) {
        if (body.passes[t] != 0) {
          types.push_back(static_cast<int>(t));
        }
      }
      EXPECT_EQ(body.tag.slot, 0);
      return std::pair{body.tag.class_id, types};
    };
    const std::vector<int> with_14{1, 2, 3, 4, 5, 14, 21, 23, 28, 44, 45, 46, 75};
    const std::vector<int> without_14{1, 2, 3, 4, 5, 21, 23, 28, 44, 45, 46, 75};
    EXPECT_EQ(passed(l25), (std::pair<std::uint8_t, std::vector<int>>{25, logic < -1 ? with_14 : without_14}));
    EXPECT_EQ(passed(l24), (std::pair<std::uint8_t, std::vector<int>>{24, {1, 2, 3, 5}}));
    EXPECT_EQ(passed(l23), (std::pair<std::uint8_t, std::vector<int>>{23, {1, 2, 3, 5, 21, 24, 28}}));
    EXPECT_EQ(passed(l27), (std::pair<std::uint8_t, std::vector<int>>{27, {1, 2, 3, 84}}));
  }
}

// Gives many parts of the state, from plain arrays to nested vectors and the object tree, a value
// that differs from an empty state, so that a part lost or shared in a copy or move shows up.
MatchState populated_state() {
  MatchState state;
  state.settings.set_i32(0, 500);
  state.land.girder_images.push_back(TargetImage{4, 2, 1, {0x0F, 0xF0}, 1});
  state.weapons[70].words[115] = 7;
  state.teams.stocks[1].ammo[3] = 2;
  const ObjectId root = state.objects.add_root(Manager{});
  const ObjectId l = setup::make_listener_25(state);
  state.objects.add_child(l, Worm{BodyTag{0x11, kClassWorm}});
  // The worm is the third object created, after root 1 and listener 2, so the literal 3 here and
  // in the layer is its id. Adding an object earlier would break this.
  state.entities.push(3);
  state.layers[4].push(3);
  state.land_bitmap = LandBitmap{16, 2, 2, {1, 2, 3, 4}};
  state.places.entries.push_back(PlaceEntry{(10 << 16) + 20, 1});
  state.status.replay_log.push_back(ReplayLogEntry{0, 2, {9, 8}, 8});
  note_fidelity(state.fidelity_notes, "noted");
  state.quirk_codes.push_back(1);
  (void)root;
  return state;
}

TEST(MatchState, CopiesAreDeepAndIndependent) {
  const MatchState source = populated_state();
  MatchState copy = source;
  ASSERT_EQ(copy.objects.size(), 3u);
  EXPECT_EQ(copy.objects.at(3).parent, 2u);
  EXPECT_EQ(copy.objects.next_id(), 4u);

  // Each change below touches storage that a shallow copy would share with the source: a mask, a
  // node, a child list, pixels, bits, id lists and log words. The source is then checked part by
  // part.
  std::get<Listener>(copy.objects.at(2).body).passes[60] = 1;
  copy.objects.at(3).dead = 1;
  // Adds to the root's children in the copy. The source's root must still list just the listener,
  // and its tree must still hold three objects.
  copy.objects.add_child(1, Team{});
  copy.land.girder_images[0].pixels[0] = 0;
  copy.land_bitmap.bits[0] = 0xFF;
  copy.entities.remove(3);
  copy.layers[4].push(9);
  copy.status.replay_log[0].words[0] = 0;
  copy.places.entries.clear();
  copy.weapons[70].words[115] = 0;

  EXPECT_EQ(std::get<Listener>(source.objects.at(2).body).passes[60], 0);
  EXPECT_EQ(source.objects.at(3).dead, 0);
  EXPECT_EQ(source.objects.size(), 3u);
  EXPECT_EQ(source.objects.at(1).children.ids, (std::vector<ObjectId>{2}));
  EXPECT_EQ(source.land.girder_images[0].pixels[0], 0x0F);
  EXPECT_EQ(source.land_bitmap.bits[0], 1);
  EXPECT_EQ(source.entities.ids, (std::vector<ObjectId>{3}));
  EXPECT_EQ(source.layers[4].ids, (std::vector<ObjectId>{3}));
  EXPECT_EQ(source.status.replay_log[0].words[0], 9u);
  EXPECT_EQ(source.places.entries.size(), 1u);
  EXPECT_EQ(source.weapons[70].words[115], 7);
}

TEST(MatchState, MovedStateKeepsAWorkingTree) {
  MatchState moved = populated_state();
  // Built a second time because the moved-from state may no longer be compared with. It works
  // since populated_state() gives equal results on every call.
  const MatchState expected = populated_state();
  const MatchState taken = std::move(moved);
  // Parent links and the search by tag must still work after the move, so the tree may not depend
  // on the address of the state that first held it.
  EXPECT_EQ(taken.objects.at(3).parent, 2u);
  EXPECT_EQ(taken.objects.find_by_tag(0x11, kClassWorm), 3u);
  EXPECT_EQ(taken.land_bitmap, expected.land_bitmap);
  EXPECT_EQ(taken.status, expected.status);
  EXPECT_EQ(taken.fidelity_notes, expected.fidelity_notes);

  MatchState assigned;
  // Assigns over a state that already exists, a different path from the construction above.
  assigned = populated_state();
  EXPECT_EQ(assigned.objects.size(), 3u);
  EXPECT_EQ(assigned.teams, expected.teams);
}

}  // namespace
}  // namespace pvr::sim
