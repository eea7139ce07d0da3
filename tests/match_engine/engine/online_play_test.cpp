/// @file online_play_test.cpp The engine's online play on a scripted
/// simulation over real sessions: a host and a guest joined by in-memory
/// links or by stream links over 127.0.0.1, or one machine whose peers'
/// messages the test files in its session's inbound queues. The exchange of steps and start checksums, the
/// sync reports, the watch over stalled and backlogged peers, link-error
/// reports, chat relay, a team whose player left and the end of the round.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>

#include "match_engine/engine/engine.h"
#include "protocol/message_codec.h"
#include "protocol/session/compression.h"
#include "protocol/session/game_session.h"
#include "scripted_simulation.h"
#include "support/fake_link.h"
#include "support/loopback_links.h"
#include "utils/bytes.h"

namespace pvr::match_engine {
namespace {

using pvr::protocol::session::GameSession;
using pvr::protocol::session::Link;
using pvr::sim::InputMessage;
using pvr::sim::StepOptions;
using pvr::utils::Bytes;

constexpr std::uint32_t kHostChecksum = 0x1234ABCD;
/// A cursor move {team, x, y}: one of a step's messages, which only the
/// machine in play makes.
constexpr std::int32_t kCursorKind = 17;

/// The local players: the same keys every step, or one cursor move a step
/// whose x counts the steps from 1.
class OnlineInput final : public LiveInput {
 public:
  std::vector<InputMessage> keys;
  bool counting = false;
  std::uint32_t counted = 0;
  std::vector<InputMessage> take_messages(const pvr::sim::MatchState&) override {
    if (counting) {
      ++counted;
      return {{kCursorKind, 0, {0, counted, 0}, 12}};
    }
    return keys;
  }
  StepOptions step_options(const pvr::sim::MatchState&) override { return {}; }
  std::vector<Placement> take_placements() override { return {}; }
};

struct MachineSetup {
  std::uint64_t machines = 2;
  std::uint64_t slot = 0;
  std::int32_t logic = 121;
  std::uint16_t stall_timeout = 150;
  std::uint16_t backlog_timeout = 150;
};

/// One machine of the round: its simulation, session, engine and players.
/// Its own player number is its slot; on the host its team is in play, on a
/// guest the host's.
struct Machine {
  test::ScriptedSimulation simulation;
  std::vector<std::unique_ptr<pvr::test::FakeLink>> links;
  std::unique_ptr<GameSession> session;
  std::unique_ptr<Engine> engine;
  OnlineInput input;

  /// Over the given links, or over in-memory links of its own when none.
  explicit Machine(const MachineSetup& setup, bool flush_each_step = false,
                   const std::function<void(pvr::sim::MatchState&)>& adjust = {}, std::vector<Link*> given = {}) {
    simulation.facts.local_player = static_cast<std::int8_t>(setup.slot);
    simulation.facts.player_count = static_cast<std::uint8_t>(setup.machines);
    simulation.facts.stall_timeout = setup.stall_timeout;
    simulation.facts.backlog_timeout = setup.backlog_timeout;
    simulation.checksum = kHostChecksum;
    if (flush_each_step) {
      // The step asks for its input to go out at once.
      simulation.on_step = [](pvr::sim::MatchState&, pvr::sim::MatchObserver* observer) {
        observer->on_event(pvr::sim::Event{std::in_place_index<71>});
      };
    }
    std::vector<Link*> link_list = std::move(given);
    const std::size_t count = link_list.empty() ? (setup.slot == 0 ? setup.machines - 1 : 1) : 0;
    for (std::size_t i = 0; i < count; ++i) {
      link_list.push_back(links.emplace_back(std::make_unique<pvr::test::FakeLink>()).get());
    }
    auto checked = pvr::protocol::session::check_setup(
        setup.machines, setup.slot, static_cast<std::uint32_t>(setup.logic),
        std::vector<std::int32_t>(setup.machines, setup.logic), pvr::protocol::session::kPackingLimit, link_list);
    session = std::make_unique<GameSession>(std::move(checked.value()));
    pvr::sim::MatchState state;
    state.settings.set_i32(0, setup.logic);
    const bool host = setup.slot == 0;
    state.status.active_local = host ? 1 : 0;
    state.status.active_remote = host ? 0 : 1;
    state.status.active_last_player = 0;
    if (adjust) adjust(state);
    EngineOptions options;
    options.clock = [] { return std::uint64_t{0}; };
    options.record = true;
    engine = std::make_unique<Engine>(simulation, std::move(state), static_cast<std::int32_t>(kHostChecksum),
                                      std::move(options), OnlineMode{session.get(), &input});
  }

  pvr::test::FakeLink& link(std::size_t i = 0) { return *links.at(i); }
  /// One display frame of the engine, then one session step.
  std::uint64_t frame() {
    const std::uint64_t steps = engine->set_live_input(&input);
    session->step();
    return steps;
  }
  /// Files a message from a slot in the session's inbound queue, as the
  /// session files what it receives.
  void deliver(std::uint64_t slot, std::uint32_t kind, std::vector<std::uint32_t> words = {}) {
    pvr::utils::ByteWriter entry;
    entry.u32(kind);
    for (std::uint32_t word : words) entry.u32(word);
    ASSERT_TRUE(session->inbound(slot).push(entry.take()));
  }
  std::size_t recorded_of_kind(std::int32_t kind) const {
    return static_cast<std::size_t>(std::ranges::count(engine->recorded(), kind, &InputMessage::kind));
  }
  std::vector<std::string_view> notes() const { return engine->fidelity_notes(); }
};

/// A host and a guest joined by a pair of in-memory links.
struct Round {
  Machine host;
  Machine guest;
  explicit Round(bool flush_each_step, std::int32_t logic = 121)
      : host({2, 0, logic}, flush_each_step), guest({2, 1, logic}, flush_each_step) {
    pvr::test::FakeLink::connect(host.link(), guest.link());
  }
  void frames(int count) {
    for (int i = 0; i < count; ++i) {
      host.frame();
      guest.frame();
    }
  }
};

/// A host and three guests, each guest's link wired to the host's link to
/// it. The team of the player in play is the in-play guest's; its steps'
/// cursor moves count up, and every step goes out at once.
struct FourMachines {
  static constexpr std::uint64_t kInPlay = 2;
  std::vector<std::unique_ptr<Machine>> machines;

  /// The players' stalls and backlogs wait 10 seconds (500 frames).
  FourMachines() {
    for (std::uint64_t slot = 0; slot < 4; ++slot) {
      machines.push_back(std::make_unique<Machine>(MachineSetup{4, slot, 121, 10, 10}, true,
                                                   [slot](pvr::sim::MatchState& state) {
                                                     const bool own = slot == kInPlay;
                                                     state.status.active_local = own ? 1 : 0;
                                                     state.status.active_remote = own ? 0 : 1;
                                                     state.status.active_last_player = kInPlay;
                                                   }));
    }
    for (std::uint64_t slot = 1; slot < 4; ++slot) {
      pvr::test::FakeLink::connect(host().link(slot - 1), at(slot).link());
    }
    at(kInPlay).input.counting = true;
  }
  Machine& at(std::uint64_t slot) { return *machines.at(slot); }
  Machine& host() { return at(0); }
  void frame() {
    for (auto& machine : machines) machine->frame();
  }
};

/// The counts of the cursor moves a machine stepped, in order.
std::vector<std::uint32_t> stepped_moves(const Machine& machine) {
  std::vector<std::uint32_t> moves;
  for (const auto& step : machine.simulation.steps) {
    for (const InputMessage& message : step.messages) {
      if (message.kind == kCursorKind) moves.push_back(message.words.at(1));
    }
  }
  return moves;
}

/// The bytes of a report message 112 after its two leading words.
Bytes report_blob(const InputMessage& report) {
  Bytes blob;
  for (std::size_t i = 0; i < report.words.at(1); ++i) {
    blob.push_back(static_cast<std::byte>(report.words.at(2 + i / 4) >> (8 * (i % 4))));
  }
  return blob;
}

const InputMessage* first_of_kind(const std::vector<InputMessage>& messages, std::int32_t kind) {
  const auto it = std::ranges::find(messages, kind, &InputMessage::kind);
  return it == messages.end() ? nullptr : &*it;
}

TEST(OnlinePlay, TheGuestStepsTheHostsMessagesOnceBothStartChecksumsAgree) {
  Round round(true);
  round.host.input.keys = {{17, 0, {1, 5, 6}, 12}};
  round.frames(1);
  // The first frame only exchanges the start checksums.
  EXPECT_TRUE(round.host.simulation.steps.empty());
  EXPECT_TRUE(round.guest.simulation.steps.empty());
  // The host hears the guest's checksum in its second frame and steps from
  // the third; each of its steps reaches the guest in the frame after.
  round.frames(6);
  EXPECT_EQ(round.host.engine->players()[1].verdict, 1);
  EXPECT_EQ(round.guest.engine->players()[0].verdict, 1);
  ASSERT_EQ(round.host.simulation.steps.size(), 5u);
  ASSERT_EQ(round.guest.simulation.steps.size(), 4u);
  const auto host_kinds = round.host.simulation.kinds();
  const auto guest_kinds = round.guest.simulation.kinds();
  EXPECT_EQ(std::vector(host_kinds.begin(), host_kinds.begin() + 4), guest_kinds);
  EXPECT_EQ(guest_kinds.front(), (std::vector<std::int32_t>{17, 2}));
  EXPECT_EQ(round.guest.simulation.steps.front().messages.front().words, (std::vector<std::uint32_t>{1, 5, 6}));
  for (Machine* machine : {&round.host, &round.guest}) {
    EXPECT_EQ(machine->recorded_of_kind(9), 1u);
    EXPECT_FALSE(machine->engine->send_start_checksum());
    EXPECT_TRUE(machine->notes().empty());
  }
  EXPECT_TRUE(round.guest.engine->inbound().empty());
}

TEST(OnlinePlay, WithoutAFlushRequestTheHostsStepWaitsForTheSessionsCountdown) {
  Round round(false);
  round.frames(50);
  EXPECT_EQ(round.host.simulation.steps.size(), 48u);
  EXPECT_TRUE(round.guest.simulation.steps.empty());
  EXPECT_EQ(round.guest.engine->players()[0].waiting, 1);
  round.frames(60);
  EXPECT_FALSE(round.guest.simulation.steps.empty());
}

TEST(OnlinePlay, AWrongStartChecksumDropsThePeer) {
  Round round(true);
  round.guest.simulation.checksum = 0xBAD;
  // The host's session receives the guest's checksum in the second frame,
  // its engine compares it in the third.
  round.frames(3);
  EXPECT_EQ(round.host.engine->players()[1].verdict, 255);
  const InputMessage* differs = first_of_kind(round.host.engine->recorded(), 107);
  ASSERT_NE(differs, nullptr);
  EXPECT_EQ(differs->words, (std::vector<std::uint32_t>{0xBAD, 1}));
  EXPECT_EQ(round.host.link().close_codes, std::vector<std::int32_t>{3});
  EXPECT_EQ(round.host.session->slot_state(1), pvr::protocol::session::slot_state::gone);
  // The host goes on alone.
  const std::size_t before = round.host.simulation.steps.size();
  round.host.frame();
  EXPECT_EQ(round.host.simulation.steps.size(), before + 1);
}

TEST(OnlinePlay, ASyncDisagreementIsReportedAndDropsThePlayerInPlay) {
  for (const std::int32_t logic : {121, 120}) {
    SCOPED_TRACE(logic);
    Machine guest({2, 1, logic});
    guest.simulation.snapshot_frames = {1};
    guest.deliver(0, 9, {kHostChecksum});
    guest.deliver(0, 2);
    EXPECT_EQ(guest.frame(), 1u);
    ASSERT_TRUE(guest.engine->sync_pending());
    const std::uint32_t own = guest.engine->sync_checksum();
    guest.deliver(0, 8, {1, own + 1});
    guest.deliver(0, 2);
    EXPECT_EQ(guest.frame(), 1u);
    EXPECT_FALSE(guest.engine->sync_pending());
    EXPECT_TRUE(guest.engine->inbound().empty());
    EXPECT_EQ(guest.recorded_of_kind(8), 1u);
    const InputMessage* report = first_of_kind(guest.engine->recorded(), 112);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->words.at(0), 1u);
    pvr::utils::ByteWriter expected;
    expected.u8(2).u8(0).u32(1).u32(own + 1).u32(1).u32(own);
    EXPECT_EQ(report_blob(*report), expected.take());
    EXPECT_EQ(report->length, 8 + 18);
    EXPECT_NE(guest.session->slot_state(0), pvr::protocol::session::slot_state::in_round);
    const bool old = logic < 121;
    EXPECT_EQ(guest.engine->outbound_reports().size(), old ? 0u : 1u);
    EXPECT_EQ(std::ranges::count(guest.notes(), "a sync report sent as a chat line, below logic version 121"),
              old ? 1 : 0);
  }
}

TEST(OnlinePlay, AnAgreeingSyncMessageIsRecordedAndStepped) {
  Machine guest({2, 1});
  guest.simulation.snapshot_frames = {1};
  guest.deliver(0, 9, {kHostChecksum});
  guest.deliver(0, 2);
  guest.frame();
  guest.deliver(0, 8, {1, guest.engine->sync_checksum()});
  guest.deliver(0, 2);
  EXPECT_EQ(guest.frame(), 1u);
  EXPECT_FALSE(guest.engine->sync_pending());
  EXPECT_EQ(guest.recorded_of_kind(8), 1u);
  EXPECT_EQ(guest.recorded_of_kind(112), 0u);
  EXPECT_EQ(guest.simulation.kinds().back(), (std::vector<std::int32_t>{8, 2}));
  EXPECT_EQ(guest.session->slot_state(0), pvr::protocol::session::slot_state::in_round);
}

TEST(OnlinePlay, AStalledPeerIsDroppedWhenItsCountdownRunsOut) {
  Machine host({2, 0, 121, 1});
  host.link().stalled_slots = {1};
  for (int i = 0; i < 50; ++i) EXPECT_EQ(host.frame(), 0u);
  EXPECT_TRUE(host.link().close_codes.empty());
  EXPECT_EQ(host.frame(), 0u);
  EXPECT_EQ(host.link().close_codes, std::vector<std::int32_t>{4});
  // The dropped guest never sent its start checksum: it counts as differing,
  // and the host steps on alone.
  EXPECT_EQ(host.engine->players()[1].verdict, 255);
  EXPECT_EQ(host.frame(), 1u);
}

TEST(OnlinePlay, OnlyWatchedPeersStallTheStep) {
  struct Case {
    std::uint64_t slot;
    std::uint64_t stalled;
    bool held;
  };
  // The host watches every guest; a guest watches only the host.
  for (const Case& c : {Case{0, 2, true}, Case{1, 2, false}, Case{1, 0, true}}) {
    SCOPED_TRACE(testing::Message() << "slot " << c.slot << " stalled " << c.stalled);
    Machine machine({3, c.slot});
    machine.link(c.slot == 0 ? c.stalled - 1 : 0).stalled_slots = {c.stalled};
    for (std::uint64_t peer = 0; peer < 3; ++peer) {
      if (peer != c.slot) machine.deliver(peer, 9, {kHostChecksum});
    }
    if (c.slot != 0) machine.deliver(0, 2);
    EXPECT_EQ(machine.frame(), c.held ? 0u : 1u);
  }
}

TEST(OnlinePlay, ABackloggedPeerIsDroppedAfterItsTimeOutAndAHeavyBacklogHoldsEveryStep) {
  struct Case {
    std::uint32_t pending;
    std::size_t steps_in_49_frames;
  };
  for (const Case& c : {Case{2048, 49}, Case{3300, 0}}) {
    SCOPED_TRACE(c.pending);
    Machine host({2, 0, 121, 150, 1});
    host.link().pending_bytes = c.pending;
    host.deliver(1, 9, {kHostChecksum});
    for (int i = 0; i < 49; ++i) host.frame();
    EXPECT_EQ(host.simulation.steps.size(), c.steps_in_49_frames);
    EXPECT_EQ(host.engine->players()[1].waiting, 1);
    EXPECT_TRUE(host.link().close_codes.empty());
    EXPECT_EQ(host.frame(), 1u);
    EXPECT_EQ(host.link().close_codes, std::vector<std::int32_t>{5});
    EXPECT_EQ(host.engine->players()[1].waiting, 0);
  }
}

TEST(OnlinePlay, LinkErrorsAreReported) {
  Machine host({2, 0});
  host.link().send_error = pvr::protocol::session::link_error::connection_lost;
  host.frame();  // the start checksum's send fails
  host.frame();
  const InputMessage* report = first_of_kind(host.engine->recorded(), 112);
  ASSERT_NE(report, nullptr);
  pvr::utils::ByteWriter expected;
  expected.u8(1).u32(1).u32(0).u16(54).u8(pvr::protocol::session::link_place::host_sending);
  EXPECT_EQ(report_blob(*report), expected.take());
  EXPECT_EQ(report->words.at(0), 0u);
}

TEST(OnlinePlay, ALinkLostBeforeTheStartIsReportedAfterTheStartChecksum) {
  // The guest's link fails while the machines load: the session notes it
  // before the engine's first frame.
  Machine host({2, 0});
  host.link().receive_error = pvr::protocol::session::link_error::connection_lost;
  host.session->step();
  host.frame();
  const auto& recorded = host.engine->recorded();
  ASSERT_FALSE(recorded.empty());
  EXPECT_EQ(recorded.front().kind, 9) << "a recording's start is its first message";
  const InputMessage* report = first_of_kind(recorded, 112);
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report_blob(*report).front(), std::byte{1}) << "a link's error";
}

TEST(OnlinePlay, ChatIsRelayedToTheOtherMachines) {
  Round round(true);
  round.frames(2);
  // {sender, x, recipient, text}
  const InputMessage chat{15, 0, {0, 0, 1, 'h' | ('i' << 8)}, 14};
  round.host.engine->take_chat({&chat, 1});
  EXPECT_TRUE(round.host.engine->chat_lines().empty());
  EXPECT_EQ(round.host.engine->outbound_chat().size(), 1u);
  round.frames(2);
  EXPECT_TRUE(round.host.engine->outbound_chat().empty());
  EXPECT_EQ(round.host.engine->chat_lines().size(), 1u);
  ASSERT_EQ(round.guest.engine->chat_lines().size(), 1u);
  const InputMessage& heard = round.guest.engine->chat_lines().front();
  EXPECT_EQ(heard.kind, 15);
  EXPECT_EQ(heard.words.at(2), 1u);
  EXPECT_EQ(heard.words.at(3) & 0xFFFFFF, static_cast<std::uint32_t>('h' | ('i' << 8)));
  // Sent by this machine's player and to the guest's: both record it.
  EXPECT_EQ(round.host.recorded_of_kind(15), 1u);
  EXPECT_EQ(round.guest.recorded_of_kind(15), 1u);
}

TEST(OnlinePlay, ATeamWhosePlayerLeftIsSteppedOut) {
  Machine guest({2, 1}, false, [](pvr::sim::MatchState& state) {
    state.status.active_last_team = 2;
    state.team(2).active = 1;  // and its worm never leaves play
  });
  guest.session->drop_peer(0, 4);
  EXPECT_EQ(guest.frame(), 0u);  // the host left before its start checksum
  EXPECT_EQ(guest.frame(), 1000u);
  EXPECT_EQ(guest.simulation.kinds().front(), (std::vector<std::int32_t>{43, 2}));
  EXPECT_EQ(guest.simulation.steps.front().messages.front().words, (std::vector<std::uint32_t>{2}));
  EXPECT_EQ(guest.simulation.kinds().back(), (std::vector<std::int32_t>{2}));
  EXPECT_EQ(std::ranges::count(guest.notes(), "a quit team whose worm stays in play"), 1);
}

TEST(OnlinePlay, ATeamWhosePlayerLeftIsSteppedOutUntilItLeavesPlay) {
  Machine guest({2, 1}, false, [](pvr::sim::MatchState& state) {
    state.status.active_last_team = 2;
    state.team(2).active = 1;
  });
  guest.simulation.on_step = [&guest](pvr::sim::MatchState& state, pvr::sim::MatchObserver*) {
    if (guest.simulation.steps.size() == 3) state.team(2).active = 0;
  };
  guest.session->drop_peer(0, 4);
  EXPECT_EQ(guest.frame(), 0u);
  EXPECT_EQ(guest.frame(), 3u);
  EXPECT_EQ(guest.simulation.kinds(), (std::vector<std::vector<std::int32_t>>{{43, 2}, {2}, {2}}));
  EXPECT_TRUE(guest.notes().empty());
}

TEST(OnlinePlay, AMissingStartChecksumDropsThePeerOnTheHostAndOnlyTheHostOnAGuest) {
  // Stalls wait one second (50 frames); no machine hears a start checksum.
  Machine host({3, 0, 121, 1});
  Machine guest({3, 1, 121, 1});
  for (int i = 0; i < 49; ++i) {
    EXPECT_EQ(host.frame(), 0u);
    EXPECT_EQ(guest.frame(), 0u);
  }
  EXPECT_TRUE(host.link(0).close_codes.empty());
  host.frame();
  guest.frame();
  EXPECT_EQ(host.link(0).close_codes, std::vector<std::int32_t>{4});
  EXPECT_EQ(host.link(1).close_codes, std::vector<std::int32_t>{4});
  EXPECT_EQ(guest.link().close_codes, std::vector<std::int32_t>{4});
  EXPECT_EQ(guest.engine->players()[2].stall_countdown, 50) << "a guest waits on the other guests uncounted";
}

TEST(OnlinePlay, TheRoundEndsOnceEveryPlayerLeftOrTheEndCountdownRunsOut) {
  for (const bool guest_leaves : {true, false}) {
    SCOPED_TRACE(guest_leaves);
    // Each step's input goes out at once, so that nothing waits to be sent.
    Machine host({2, 0}, true);
    host.deliver(1, 9, {kHostChecksum});
    host.frame();
    host.simulation.status.round_over = true;
    host.frame();
    EXPECT_EQ(host.engine->round_end().phase(), 2);
    EXPECT_EQ(host.simulation.left, (std::vector<std::int32_t>{0}));
    const InputMessage* left = first_of_kind(host.engine->recorded(), 6);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->words, (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(host.engine->players()[1].backlog_countdown, 1000);
    if (guest_leaves) host.deliver(1, 6);
    int frames = 1;
    while (host.engine->round_end().phase() == 2 && frames < 1000) {
      host.frame();
      ++frames;
    }
    EXPECT_EQ(host.engine->round_end().phase(), 4);
    EXPECT_EQ(frames, guest_leaves ? 2 : 500);
    EXPECT_EQ(host.simulation.posts_117, 1);
    EXPECT_EQ(host.engine->end_countdown(), guest_leaves ? 498 : 0);
  }
}

TEST(OnlinePlay, AQuitGoesToTheOtherMachines) {
  Round round(true);
  round.frames(2);
  ASSERT_TRUE(round.host.engine->quit_round());
  EXPECT_EQ(round.host.engine->round_end().phase(), 3);
  round.frames(2);
  // Nothing was left to send: the host's round ended in its next frame.
  EXPECT_EQ(round.host.engine->round_end().phase(), 4);
  EXPECT_TRUE(round.host.simulation.steps.empty());
  EXPECT_EQ(round.guest.simulation.quits, (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 1}}));
}

// A network match can't be drawn: its menu offers the first entry and the
// quit, not the draw, on every machine.
TEST(OnlinePlay, TheMenuOffersNoDraw) {
  Round round(true);
  round.frames(2);
  for (Engine* engine : {round.host.engine.get(), round.guest.engine.get()}) {
    EXPECT_EQ(engine->menu_entries(), (MenuEntries{true, false}));
    ASSERT_TRUE(engine->open_menu());
    EXPECT_FALSE(engine->draw_round());
    EXPECT_EQ(engine->round_end().reason(), 0);
  }
}

TEST(OnlinePlay, AGuestFloodingTheHostIsDroppedAndTheGuestInPlayIsHeardWhole) {
  namespace session = pvr::protocol::session;
  session::MessageQueue move{pvr::protocol::wagame::to_recorded_message({kCursorKind, 0, {1, 0xBAD, 0}, 12})};
  const Bytes out_of_turn = session::pack_bytes(session::pack_messages(move, session::kPackingLimit, 121));
  struct Attack {
    const char* name;
    std::uint64_t attacker;
    /// Packets sent once, in the fifth frame, and in every frame from it.
    int burst;
    int each_frame;
    /// The packets' payload: none, or a step's cursor move.
    bool empty;
  };
  const Attack attacks[] = {
      {"a burst of empty packets from the first guest", 1, 600, 0, true},
      {"an empty packet a frame from the first guest", 1, 0, 1, true},
      {"a step's messages out of turn, 40 packets a frame from the last guest", 3, 0, 40, false},
  };
  constexpr int kMovingFrames = 700;
  for (const Attack& attack : attacks) {
    SCOPED_TRACE(attack.name);
    FourMachines round;
    std::uint32_t sequence = 1000;
    const auto send = [&](int count) {
      for (int i = 0; i < count; ++i) {
        const session::PacketHeader header{session::packet_kind::data, static_cast<std::uint8_t>(attack.attacker),
                                           sequence++};
        const auto sent = round.at(attack.attacker).link().send(
            session::make_packet(header, attack.empty ? Bytes{} : out_of_turn));
        ASSERT_TRUE(sent.has_value());
      }
    };
    for (int frame = 0; frame < kMovingFrames; ++frame) {
      if (frame == 4) send(attack.burst);
      if (frame >= 4) send(attack.each_frame);
      round.frame();
    }
    // The guest in play stops moving its cursor; the others catch up with it.
    round.at(FourMachines::kInPlay).input.counting = false;
    for (int frame = 0; frame < 20; ++frame) round.frame();

    const std::uint32_t made = round.at(FourMachines::kInPlay).input.counted;
    ASSERT_GT(made, kMovingFrames - 10u);
    std::vector<std::uint32_t> all(made);
    std::iota(all.begin(), all.end(), 1u);
    for (std::uint64_t slot = 0; slot < 4; ++slot) {
      if (slot == attack.attacker) continue;
      SCOPED_TRACE(testing::Message() << "machine " << slot);
      EXPECT_EQ(stepped_moves(round.at(slot)), all);
      for (std::uint64_t peer = 0; peer < 4; ++peer) {
        if (peer == slot) continue;
        const bool dropped = peer == attack.attacker;
        EXPECT_EQ(round.at(slot).session->slot_state(peer) < session::slot_state::leaving, dropped) << peer;
      }
    }
    for (std::uint64_t slot = 1; slot < 4; ++slot) {
      const auto expected = slot == attack.attacker ? std::vector<std::int32_t>{session::drop_reason::backlog}
                                                    : std::vector<std::int32_t>{};
      EXPECT_EQ(round.host().link(slot - 1).close_codes, expected) << slot;
    }
  }
}

/// A chat line of `letters` letters from a player to the team colour every
/// machine records, in the 296 bytes the chat line sends.
InputMessage chat_line(std::uint32_t player, std::size_t letters) {
  Bytes payload(296);
  pvr::utils::store_u32(payload, 0, player);
  pvr::utils::store_u32(payload, 4, player);
  pvr::utils::store_u32(payload, 8, 16);
  std::fill_n(payload.begin() + 12, letters, std::byte{'z'});
  InputMessage line{15, 0, {}, 296};
  for (std::size_t at = 0; at < payload.size(); at += 4) line.words.push_back(pvr::utils::get_u32(payload, at));
  return line;
}

TEST(OnlinePlay, WhatAGuestMakesEveryMachineRecordIsBoundedAndAChattingPlayerKept) {
  namespace session = pvr::protocol::session;
  struct Sender {
    const char* name;
    std::uint64_t guest;
    /// Each frame from the fifth: chat lines of 260 letters, each in a
    /// packet of its own, every `every` frames; or, each frame, packets of
    /// one message each of kinds the session refuses.
    int lines;
    int every;
    bool refused_kinds;
    bool dropped;
  };
  const Sender senders[] = {
      {"40 chat lines of 260 letters a frame", 3, 40, 1, false, true},
      {"7 packets a frame of refused kinds", 1, 0, 1, true, true},
      {"a player chatting a line a second", 3, 1, 50, false, false},
      {"40 lines held up at once, twice ten seconds apart", 1, 40, 500, false, false},
  };
  constexpr int kFrames = 520;
  const std::uint8_t kRefused[] = {0, 22, 58, 103, 108, 116, 200};
  for (const Sender& sender : senders) {
    SCOPED_TRACE(sender.name);
    FourMachines round;
    Machine& guest = round.at(sender.guest);
    // The sender's own session stops once the round is under way, and its
    // packets go on from its sequence.
    std::uint32_t sequence = 0;
    int lines_sent = 0;
    const auto send = [&](const Bytes& packed) {
      const session::PacketHeader header{session::packet_kind::data, static_cast<std::uint8_t>(sender.guest),
                                         sequence++};
      ASSERT_TRUE(guest.link().send(session::make_packet(header, session::pack_bytes(packed))).has_value());
    };
    for (int frame = 0; frame < kFrames; ++frame) {
      if (frame == 4) sequence = static_cast<std::uint32_t>(guest.session->next_sequence());
      if (frame >= 4 && sender.refused_kinds) {
        for (const std::uint8_t kind : kRefused) send(pvr::utils::make_bytes({kind, 1, 0, 0, 0, 2, 0, 0, 0}));
      }
      if (frame >= 4 && (frame - 4) % sender.every == 0) {
        for (int i = 0; i < sender.lines; ++i) {
          session::MessageQueue line{pvr::protocol::wagame::to_recorded_message(
              chat_line(static_cast<std::uint32_t>(sender.guest), 260))};
          send(session::pack_messages(line, session::kPackingLimit, 121));
          ++lines_sent;
        }
      }
      for (std::uint64_t slot = 0; slot < 4; ++slot) {
        if (slot != sender.guest || frame < 4) round.at(slot).frame();
      }
    }
    const std::uint32_t made = round.at(FourMachines::kInPlay).input.counted;
    for (std::uint64_t slot = 0; slot < 4; ++slot) {
      if (slot == sender.guest) continue;
      SCOPED_TRACE(testing::Message() << "machine " << slot);
      const Machine& machine = round.at(slot);
      EXPECT_EQ(machine.session->slot_state(sender.guest) < session::slot_state::leaving, sender.dropped);
      const auto from_sender = [&](std::int32_t kind) {
        return std::ranges::count_if(machine.engine->recorded(), [&](const InputMessage& m) {
          return m.kind == kind && !m.words.empty() && m.words[0] == sender.guest;
        });
      };
      if (sender.dropped) {
        // The burst and what it earned back in the frames the attack took;
        // the host relays the packet that goes past the budget before it
        // reads it, so the guests may record one more.
        EXPECT_LE(from_sender(15) + from_sender(111), session::kRecordedBurst + 2);
        EXPECT_GE(from_sender(15) + from_sender(111), session::kRecordedBurst);
      } else {
        EXPECT_EQ(from_sender(15), lines_sent);
      }
      // The round went on whole for everyone else.
      const std::vector<std::uint32_t> moves = stepped_moves(machine);
      EXPECT_GE(moves.size() + 3, made);
      for (std::size_t i = 0; i < moves.size(); ++i) ASSERT_EQ(moves[i], i + 1);
    }
    const auto expected = sender.dropped ? std::vector<std::int32_t>{session::drop_reason::backlog}
                                         : std::vector<std::int32_t>{};
    for (std::uint64_t slot = 1; slot < 4; ++slot) {
      EXPECT_EQ(round.host().link(slot - 1).close_codes, slot == sender.guest ? expected : std::vector<std::int32_t>{})
          << slot;
    }
  }
}

TEST(OnlinePlay, ASessionCommandGoesOutAtOnceAndKeepsAPeerWithoutAVerdictAlive) {
  Round round(false);
  // The guest counts down the host's stall clock while it waits for its
  // start checksum; the host's message 10 sets it back.
  round.host.engine->send_session_command(*round.host.session, 77);
  round.guest.frame();
  EXPECT_EQ(round.guest.engine->players()[0].stall_countdown, 150 * 50 - 1);
  round.guest.frame();
  EXPECT_EQ(round.guest.engine->players()[0].reported_checksum, 77);
  EXPECT_EQ(round.guest.engine->players()[0].stall_countdown, 150 * 50 - 1);
}


TEST(OnlinePlay, AGuestWatchesOnlyTheHostsBacklogAndTurn) {
  const auto in_play_2 = [](pvr::sim::MatchState& state) {
    state.status.active_local = 0;
    state.status.active_remote = 1;
    state.status.active_last_player = 2;
  };
  {
    SCOPED_TRACE("backlog");
    // A guest's one link is the host's: its backlog is the host's alone.
    Machine guest({3, 1, 121, 150, 1}, false, in_play_2);
    guest.link().pending_bytes = 2048;
    guest.deliver(0, 9, {kHostChecksum});
    guest.deliver(2, 9, {kHostChecksum});
    guest.frame();
    EXPECT_EQ(guest.engine->players()[0].waiting, 1);
    EXPECT_EQ(guest.engine->players()[2].waiting, 1);  // owes its turn
    EXPECT_EQ(guest.engine->players()[2].backlog_countdown, 50);
    for (int i = 0; i < 49; ++i) guest.frame();
    EXPECT_EQ(guest.link().close_codes, std::vector<std::int32_t>{5});
  }
  {
    SCOPED_TRACE("turn");
    // Player 2 owes its turn; only the host counts a guest's turn down.
    Machine guest({3, 1, 121, 150, 1}, false, in_play_2);
    guest.deliver(0, 9, {kHostChecksum});
    guest.deliver(2, 9, {kHostChecksum});
    for (int i = 0; i < 60; ++i) EXPECT_EQ(guest.frame(), 0u);
    EXPECT_EQ(guest.engine->players()[2].waiting, 1);
    EXPECT_EQ(guest.engine->players()[2].turn_countdown, 50);
    EXPECT_EQ(guest.session->slot_state(2), pvr::protocol::session::slot_state::in_round);
    Machine host({3, 0, 121, 150, 1}, false, in_play_2);
    host.deliver(1, 9, {kHostChecksum});
    host.deliver(2, 9, {kHostChecksum});
    for (int i = 0; i < 60; ++i) host.frame();
    EXPECT_NE(host.session->slot_state(2), pvr::protocol::session::slot_state::in_round);
  }
}

TEST(OnlinePlay, AStepTheOutboundQueueHasNoRoomForWaitsAndNoMessageIsLost) {
  Round round(true);
  round.host.input.counting = true;
  round.frames(3);
  ASSERT_FALSE(round.host.simulation.steps.empty());
  // A slow guest: more waits on the host's link than the session sends past
  // (74 %), and the outbound queue fills up meanwhile.
  GameSession& session = *round.host.session;
  round.host.link().pending_bytes = 3100;
  const InputMessage long_chat{15, 0, std::vector<std::uint32_t>(100, 0x41414141), 400};
  const InputMessage short_chat{15, 0, {0}, 4};
  while (queue_messages(session, {&long_chat, 1})) {
  }
  while (queue_messages(session, {&short_chat, 1})) {
  }
  const std::size_t stepped = round.host.simulation.steps.size();
  EXPECT_EQ(round.host.frame(), 0u);  // a backlog above 70 % holds every step
  // The guest reads again: its backlog is watched but no longer holds steps,
  // while the queue has no room yet for the step's messages.
  round.host.link().pending_bytes = 2048;
  EXPECT_EQ(round.host.frame(), 0u);
  EXPECT_TRUE(round.host.engine->step_unsent());
  EXPECT_EQ(round.host.simulation.steps.size(), stepped);
  // The session has sent the queue meanwhile: the held step goes out and is taken.
  EXPECT_EQ(round.host.frame(), 1u);
  EXPECT_FALSE(round.host.engine->step_unsent());
  round.frames(20);
  const std::vector<std::uint32_t> host_moves = stepped_moves(round.host);
  std::vector<std::uint32_t> counted(host_moves.size());
  std::iota(counted.begin(), counted.end(), 1u);
  EXPECT_EQ(host_moves, counted);
  const std::vector<std::uint32_t> guest_moves = stepped_moves(round.guest);
  // Each step reaches the guest a frame or two after the host took it.
  ASSERT_GE(guest_moves.size(), host_moves.size() - 2);
  EXPECT_TRUE(std::equal(guest_moves.begin(), guest_moves.end(), host_moves.begin()));
  EXPECT_TRUE(round.host.notes().empty());
}


/// What a guest that does not play sends its host, turn by turn.
enum class Hostile : std::uint8_t {
  /// One frame header claiming 65,535 bytes, a few of them, then nothing.
  stalls_in_a_huge_frame,
  /// Frames claiming 65,535 bytes, as fast as the connection takes them.
  floods_huge_frames,
  /// Closes its connection, then connects again and closes, every turn.
  reconnects,
};

// The host's steps reach the honest guest over its stream link in the turn
// after they are sent, the hostile guest's drop notwithstanding: small sends
// are not held back for the peer's acknowledgement of earlier ones, which
// could take longer than the guest's one-second turn clock.
TEST(OnlinePlay, AHostileGuestOverLoopbackIsDroppedWithinBoundsAndTheOthersPlayOn) {
  Bytes huge_header{std::byte{2}, std::byte{0}, std::byte{0xFF}, std::byte{0xFF}};
  Bytes huge_frame = huge_header;
  huge_frame.resize(0xFFFF, std::byte{0x5A});
  struct Case {
    Hostile hostile;
    /// Why the host drops it: its start checksum never comes (frames too long
    /// for a packet are read and dropped), or its connection ends.
    std::int32_t reason;
  };
  for (const Case& c : {Case{Hostile::stalls_in_a_huge_frame, pvr::protocol::session::drop_reason::kept_waiting},
                        Case{Hostile::floods_huge_frames, pvr::protocol::session::drop_reason::kept_waiting},
                        Case{Hostile::reconnects, pvr::protocol::session::drop_reason::link_closed}}) {
    const Hostile hostile = c.hostile;
    SCOPED_TRACE(static_cast<int>(hostile));
    pvr::test::LoopbackStar star(2);
    ASSERT_EQ(star.host_ends.size(), 2u);
    // Stalls and backlogs wait one second (50 frames); every step goes out at once.
    Machine host({3, 0, 121, 1, 1}, true, {}, star.host_links());
    Machine guest({3, 1, 121, 1, 1}, true, {}, star.guest_links(0));
    host.input.counting = true;
    pvr::network::Connection& bad = star.guest_ends[1]->connection;
    std::optional<pvr::network::Connection> again;
    if (hostile == Hostile::stalls_in_a_huge_frame) {
      Bytes start = huge_header;
      start.resize(100, std::byte{1});
      bad.send(start);
    }
    if (hostile == Hostile::reconnects) bad.close();

    const auto& hostile_end = *star.host_ends[1];
    std::size_t most_buffered = 0;
    std::uint64_t most_unsent = 0;
    std::optional<std::size_t> dropped_at;
    const auto least = [&] { return std::min(host.simulation.steps.size(), guest.simulation.steps.size()); };
    const auto turn = [&] {
      for (auto& end : star.host_ends) end->pump();
      star.guest_ends[0]->pump();
      switch (hostile) {
        case Hostile::stalls_in_a_huge_frame: bad.poll(); break;
        case Hostile::floods_huge_frames:
          if (bad.unsent() < huge_frame.size()) bad.send(huge_frame);
          bad.poll();
          static_cast<void>(bad.take_received());
          break;
        case Hostile::reconnects:
          if (again) again->close();
          again.emplace(pvr::network::ipv4_text(pvr::test::LoopbackStar::kLoopbackAddress),
                        star.server->local_endpoint().value_or(pvr::network::Endpoint{}).port);
          again->poll();
          break;
      }
      host.frame();
      guest.frame();
      most_buffered = std::max(most_buffered, hostile_end.link.buffered());
      most_unsent = std::max(most_unsent, hostile_end.connection.unsent());
      if (!dropped_at && host.session->slot_state(2) == pvr::protocol::session::slot_state::gone) {
        dropped_at = host.simulation.steps.size();
      }
    };
    // Until both have stepped 200 frames past the hostile guest's drop, for
    // as long as both machines make progress.
    std::uint64_t idle_frames = 0;
    while (idle_frames < 1000 && (!dropped_at || least() < *dropped_at + 200)) {
      const std::size_t before = least();
      turn();
      idle_frames = least() == before ? idle_frames + 1 : 0;
    }
    ASSERT_TRUE(dropped_at.has_value()) << "the hostile guest was never dropped";
    EXPECT_LE(*dropped_at, 5u) << "the host stepped long before the drop";
    EXPECT_GE(least(), *dropped_at + 200) << "the others' round stopped";
    EXPECT_EQ(hostile_end.link.close_code(), c.reason);
    // The host stops moving its cursor, and the guest catches up with it.
    host.input.counting = false;
    for (int frame = 0; frame < 1000 && stepped_moves(guest).size() < host.input.counted; ++frame) turn();

    // What the host holds for the hostile guest stays within the stream's bounds.
    EXPECT_LE(most_buffered, pvr::protocol::session::FramedStream::kMaxBuffered);
    EXPECT_LE(most_unsent, pvr::protocol::session::StreamLink::kMaxPending);
    // The honest guest steps what the host stepped, in order, and stays.
    std::vector<std::uint32_t> all(host.input.counted);
    std::iota(all.begin(), all.end(), 1u);
    EXPECT_EQ(stepped_moves(host), all);
    EXPECT_EQ(stepped_moves(guest), all);
    EXPECT_EQ(host.session->slot_state(1), pvr::protocol::session::slot_state::in_round);
    EXPECT_EQ(guest.session->slot_state(0), pvr::protocol::session::slot_state::in_round);
    EXPECT_TRUE(guest.notes().empty());
  }
}

}  // namespace
}  // namespace pvr::match_engine
