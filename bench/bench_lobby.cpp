/// @file bench_lobby.cpp The lobby's message catalogue and host: decoding
/// and encoding a recorded mix of lobby messages against copying the same
/// bytes into records of the same sizes, a host relaying six guests' chat
/// against cutting and framing the same bytes, its memory over many ticks,
/// a service call with six idle slots, and a guest assembling a large map
/// from its pieces.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "assets/schemes/scheme_file.h"
#include "ratio.h"
#include "protocol/lobby/catalogue.h"
#include "protocol/lobby/chat.h"
#include "protocol/lobby/guest.h"
#include "protocol/lobby/host.h"
#include "protocol/session/frame.h"
#include "support/lobby_pipe.h"

namespace {

using namespace pvr::protocol::lobby;
using pvr::utils::Bytes;

// Both the host and the guest here are built with this source of schemes. It finds no built-in
// scheme, gives an all-zero extended block and accepts any block handed to it, so no scheme file
// is needed to run these benchmarks.
class Schemes : public SchemeSource {
 public:
  std::optional<pvr::assets::SchemeBlock> builtin(std::int32_t) const override { return std::nullopt; }
  std::array<std::uint8_t, pvr::assets::kExtendedSize> default_extended() const override { return {}; }
  bool check(const pvr::assets::SchemeBlock&) const override { return true; }
};

// The name is copied without a bound, so it must fit the start of the record; the bytes after it
// keep the zeros from the initialiser, apart from the mark and the present flag.
LobbyPlayer player(std::string_view name) {
  LobbyPlayer p{};
  std::copy(name.begin(), name.end(), p.begin());
  p.set_mark(1);
  p[LobbyPlayer::kPresent] = 1;
  return p;
}

/// What a guest receives joining a full lobby and chatting: a player list,
/// six team places and add_team relays, a page of chat, a large map's pieces.
std::vector<Bytes> recorded_mix() {
  std::vector<Bytes> mix;
  std::array<LobbyPlayer, kLobbyPlayers> players{};
  // Only the first 7 places are filled and the rest stay zero. The count of 7 passed below must
  // agree with this loop.
  for (std::size_t i = 0; i < 7; ++i) players[i] = player("Player" + std::to_string(i));
  mix.push_back(make_player_list(1, players, 7, 6));
  Bytes block(kTeamBlockBytes);
  // The filler runs from 1 to 200 and starts again: k = 199 gives 200 and k = 200 gives 1. It
  // holds no zero byte, so the only zeros in the block are the three set in the loop below.
  for (std::size_t k = 0; k < block.size(); ++k) block[k] = std::byte{static_cast<std::uint8_t>(k % 200 + 1)};
  for (std::size_t t = 0; t < 6; ++t) {
    block[1 + 16] = std::byte{0};
    block[155 + 64] = std::byte{0};
    block[189 + 64] = std::byte{0};
    // The add_team message is made first because the team place is derived from it, though the
    // place goes into the mix ahead of it.
    const Bytes add = make_add_team(static_cast<std::uint32_t>(t), 0, block);
    mix.push_back(make_team_place(static_cast<std::uint32_t>(t), lobby_team_from_add_team(add, 1, 3)));
    mix.push_back(add);
  }
  for (int i = 0; i < 40; ++i) mix.push_back(make_chat("GLB:Player1:ALL:a line of chat number " + std::to_string(i)));
  const Bytes map(60'000, std::byte{5});
  // The last piece is shorter: with pieces of 5,120 bytes, 60,000 bytes make 11 full ones and a
  // twelfth of 3,680.
  for (std::size_t at = 0; at < map.size(); at += kMapPieceBytes) {
    const std::size_t n = std::min(kMapPieceBytes, map.size() - at);
    mix.push_back(make_map_piece(60'000, static_cast<std::uint32_t>(at), pvr::utils::ByteView(map).subspan(at, n)));
  }
  return mix;
}

/// The records a decode fills, for the floor to copy into.
struct Records {
  PlayerList list;
  TeamPlace place;
  AddTeam team;
  ChatLine chat;
  MapPiece piece;
};

// Gives 1 for a message it decoded and 0 for any other id; a message too short to hold an id
// counts as 0xFFFF. The readers' results are used unchecked, so only well-formed messages may be
// passed. Each message overwrites the last record of its kind in out.
std::size_t decode(const Bytes& message, Records& out) {
  switch (static_cast<MessageId>(read_message_id(message).value_or(0xFFFF))) {
    case MessageId::player_list: out.list = *read_player_list(message, 500); return 1;
    case MessageId::team_place: out.place = *read_team_place(message); return 1;
    case MessageId::add_team: out.team = *read_add_team(message); return 1;
    case MessageId::chat: out.chat = *read_chat(message); return 1;
    case MessageId::map_piece: out.piece = *read_map_piece(message); return 1;
    default: return 0;
  }
}

/// The floor: the same bytes copied into fresh records of the same sizes,
/// as a decoder that gives its record as a value must make them.
std::size_t copy_floor(const Bytes& message, Records& out) {
  // The same choice by id as in decode(), so both sides of the ratio pay for reading the id and
  // add the same count to sink.
  switch (static_cast<MessageId>(read_message_id(message).value_or(0xFFFF))) {
    case MessageId::player_list: {
      PlayerList list;
      // Copies 13 player records from byte 8 on. The length is fixed, so a shorter message would
      // be read past its end.
      std::memcpy(list.players.data(), message.data() + 8, 13 * kLobbyPlayerBytes);
      out.list = list;
      return 1;
    }
    case MessageId::team_place: {
      TeamPlace place;
      std::memcpy(place.team.data(), message.data() + 8, kLobbyTeamBytes);
      out.place = place;
      return 1;
    }
    // An add_team record keeps the message's bytes themselves, so the floor makes a new buffer
    // too, cut to kAddTeamBytes.
    case MessageId::add_team: out.team.message = Bytes(message.begin(), message.begin() + kAddTeamBytes); return 1;
    case MessageId::chat:
      // Leaves out the 2 bytes in front and the last byte, hence size - 3: a message of 50 bytes
      // gives 47 characters. Unlike decode(), it keeps sender, receiver and text in one string. A
      // message under 3 bytes would make the length wrap round.
      out.chat.text = std::string(reinterpret_cast<const char*>(message.data()) + 2, message.size() - 3);
      return 1;
    case MessageId::map_piece: out.piece.bytes = Bytes(message.begin() + 16, message.end()); return 1;
    default: return 0;
  }
}

void decode_lobby_mix_against_copying(benchmark::State& state) {
  const std::vector<Bytes> mix = recorded_mix();
  // Each side has its own records, so neither reuses memory that the other has grown.
  Records ours;
  Records floor;
  std::size_t sink = 0;
  pvr::bench::Ratio ratio;
  for (auto _ : state) {
    ratio = pvr::bench::interleaved_ratio([&] { for (const Bytes& m : mix) sink += decode(m, ours); },
                                          [&] { for (const Bytes& m : mix) sink += copy_floor(m, floor); });
  }
  benchmark::DoNotOptimize(sink);
  pvr::bench::report(state, "vs_copy", ratio);
}
// One iteration, since each pass of the loop overwrites ratio and a second would only replace the
// first measurement.
BENCHMARK(decode_lobby_mix_against_copying)->Iterations(1)->Unit(benchmark::kMillisecond);

void encode_lobby_mix_against_copying(benchmark::State& state) {
  const std::vector<Bytes> mix = recorded_mix();
  Records records;
  for (const Bytes& m : mix) decode(m, records);
  // One set of records per message, because Records has room for just one of each kind. With a
  // shared set, all 40 chat lines would be encoded as the last one.
  std::vector<Records> decoded(mix.size());
  for (std::size_t i = 0; i < mix.size(); ++i) decode(mix[i], decoded[i]);
  std::size_t sink = 0;
  pvr::bench::Ratio ratio;
  // The id is read from the original message, as Records doesn't say which of its members was
  // filled.
  const auto encode = [&](std::size_t i) {
    const Records& r = decoded[i];
    switch (static_cast<MessageId>(read_message_id(mix[i]).value_or(0xFFFF))) {
      case MessageId::player_list: return make_player_list(r.list.receiver, r.list.players, r.list.player_count, r.list.team_count);
      case MessageId::team_place: return make_team_place(r.place.place, r.place.team);
      // This record already is the encoded message, so encoding it is a plain copy, just as in the
      // floor.
      case MessageId::add_team: return r.team.message;
      // Puts back the prefix that the reader split off: from "Player1" and to "ALL" become
      // "GLB:Player1:ALL:" before the text. The fixed "GLB:" fits because every chat line in the
      // mix starts with it.
      case MessageId::chat: return make_chat("GLB:" + r.chat.from + ":" + r.chat.to + ":" + r.chat.text);
      case MessageId::map_piece: return make_map_piece(r.piece.total, r.piece.offset, r.piece.bytes);
      default: return Bytes();
    }
  };
  for (auto _ : state) {
    ratio = pvr::bench::interleaved_ratio(
        [&] { for (std::size_t i = 0; i < mix.size(); ++i) sink += encode(i).size(); },
        [&] {
          for (const Bytes& m : mix) {
            Bytes copy(m.size());
            std::memcpy(copy.data(), m.data(), m.size());
            sink += copy.size();
          }
        });
  }
  benchmark::DoNotOptimize(sink);
  pvr::bench::report(state, "vs_copy", ratio);
}
BENCHMARK(encode_lobby_mix_against_copying)->Iterations(1)->Unit(benchmark::kMillisecond);

/// A host with six guests in its lobby; each tick starts a new second.
struct ChattyLobby {
  // Lines each guest sends in one tick.
  static constexpr int kLines = 100;
  // Declared before host, because members are built in the order of their declaration and the
  // host's constructor is given this one.
  Schemes schemes;
  Host host;
  std::int64_t now = 0;
  // The framed chat lines of each slot, joined into one buffer in advance, so that tick() doesn't
  // spend time making them.
  std::array<Bytes, kGuestSlots> ticks;

  // Each guest goes through accept, join request and join details in that order before its chat is
  // prepared. The lines are stored under the slot the host gave, which tick() later uses to send
  // them. The closing take_all() throws away the replies to the joins, so the first tick starts
  // with empty output.
  ChattyLobby() : host(settings(), schemes) {
    for (std::size_t s = 0; s < kGuestSlots; ++s) {
      const std::string name = "Guest" + std::to_string(s);
      const std::size_t slot = *host.accept_guest(0x0A000001, now);
      host.receive(slot, pvr::protocol::session::make_frame(1, make_join_request(name, "extern", make_version_block(1))), now);
      host.receive(slot, pvr::protocol::session::make_frame(1, make_join_details(name, {}, 1, "", 0)), now);
      for (int i = 0; i < kLines; ++i) {
        const Bytes frame = pvr::protocol::session::make_frame(1, make_chat("GLB:" + name + ":ALL:line " + std::to_string(i)));
        ticks[slot].insert(ticks[slot].end(), frame.begin(), frame.end());
      }
    }
    take_all();
  }

  // Static, because it is called while host is still being built; the map benchmark also uses it
  // without a ChattyLobby.
  static LobbySettings settings() {
    LobbySettings s;
    s.name = "Host";
    return s;
  }

  std::size_t take_all() {
    std::size_t taken = 0;
    for (std::size_t s = 0; s < kGuestSlots; ++s) taken += host.take_outgoing(s).size();
    return taken;
  }

  // The clock moves before anything is received, so all 100 lines of a guest fall into one new
  // second. Output is taken last, after the service call, so that no backlog is carried into the
  // next tick.
  std::size_t tick() {
    now += 1000;
    for (std::size_t s = 0; s < kGuestSlots; ++s) host.receive(s, ticks[s], now);
    host.service({}, now);
    return take_all();
  }

  // Counts the outgoing buffer's capacity and not its size: tick() has just taken the contents, so
  // only the memory kept would show growth.
  std::size_t held() const {
    std::size_t bytes = 0;
    for (std::size_t s = 0; s < kGuestSlots; ++s) {
      bytes += host.slot(s).outgoing.capacity() + host.slot(s).stream.buffer_held();
    }
    return bytes + host.chat().size();
  }
};

void relay_six_guests_chat_against_framing(benchmark::State& state) {
  ChattyLobby lobby;
  // These outlive the passes, so the floor reuses its buffers as a long-running host would.
  std::array<pvr::protocol::session::FramedStream, kGuestSlots> streams;
  std::array<Bytes, kGuestSlots> outgoing;
  std::size_t sink = 0;
  pvr::bench::Ratio ratio;
  for (auto _ : state) {
    ratio = pvr::bench::interleaved_ratio(
        [&] { sink += lobby.tick(); },
        [&] {
          // Cut every line; frame the second's share for the five others.
          for (std::size_t s = 0; s < kGuestSlots; ++s) {
            streams[s].append(lobby.ticks[s]);
            std::uint32_t framed = 0;
            while (auto frame = streams[s].read_frame(pvr::protocol::session::kLobbyFrameMaximum)) {
              // Skips with continue and not break: the lines over the limit must still be cut out
              // of the stream, or they would stay there and be read in the next pass.
              if (framed++ >= kMaxRelayedPerSecond) continue;
              for (std::size_t o = 0; o < kGuestSlots; ++o) {
                // A line isn't sent back to its sender. Each of the five others gets a frame of
                // its own, made anew and not copied from the first.
                if (o == s) continue;
                const Bytes relayed = pvr::protocol::session::make_frame(1, *frame);
                outgoing[o].insert(outgoing[o].end(), relayed.begin(), relayed.end());
              }
            }
          }
          for (Bytes& out : outgoing) {
            sink += out.size();
            // Clearing keeps the capacity, so later passes don't pay for growing the buffer again.
            out.clear();
          }
        });
  }
  benchmark::DoNotOptimize(sink);
  pvr::bench::report(state, "vs_framing", ratio);
  // Memory over 10,000 ticks: what the host holds after the first 100
  // ticks and after all of them.
  ChattyLobby fresh;
  // A lobby of its own, since the one above has run as many ticks as the timing took. The first
  // 100 ticks let the buffers reach their working size; memory that grows with time would show as
  // a higher figure after the 9,900 that follow.
  for (int t = 0; t < 100; ++t) fresh.tick();
  const std::size_t early = fresh.held();
  for (int t = 100; t < 10'000; ++t) fresh.tick();
  state.counters["held_bytes_at_100"] = static_cast<double>(early);
  state.counters["held_bytes_at_10000"] = static_cast<double>(fresh.held());
  state.counters["chat_lines_kept"] = static_cast<double>(fresh.host.chat().size());
}
BENCHMARK(relay_six_guests_chat_against_framing)->Iterations(1)->Unit(benchmark::kMillisecond);

void service_six_idle_slots(benchmark::State& state) {
  ChattyLobby lobby;
  const std::array<std::size_t, kGuestSlots> pending{};
  for (auto _ : state) {
    // Time moves by 10 per call against 1000 in tick(), so 100 calls cover one such second, and
    // nothing is received in between.
    lobby.now += 10;
    lobby.host.service(pending, lobby.now);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(service_six_idle_slots)->Unit(benchmark::kNanosecond);


/// A guest of our program in the lobby of a scripted host.
struct LobbyGuest {
  Schemes schemes;
  Guest guest;
  // The join must be started before the host's frames are fed in, as they answer it. The guest's
  // own replies are dropped, because no real host is there to read them.
  explicit LobbyGuest(const Bytes& lobby_frames) : guest(join(), schemes, 0) {
    guest.start_join(0);
    guest.receive(lobby_frames, 0);
    (void)guest.take_outgoing();
  }
  static GuestJoin join() {
    GuestJoin j;
    j.name = "Guest";
    return j;
  }
};

/// What a host sends a joining guest, framed: details asked, the players,
/// a built-in scheme.
Bytes joining_frames() {
  std::array<LobbyPlayer, kLobbyPlayers> players{};
  // The guest stands at index 1, which matches the receiver number 1 in the player list below, and
  // its name is the one join() gives.
  players[0] = player("Host");
  players[1] = player("Guest");
  Bytes frames;
  for (const Bytes& m : {make_details_asked(500), make_player_list(1, players, 2, 0), make_builtin_scheme(1)}) {
    const Bytes frame = pvr::protocol::session::make_frame(1, m);
    frames.insert(frames.end(), frame.begin(), frame.end());
  }
  return frames;
}

/// A map of that size in framed pieces of 5,120 bytes.
std::vector<Bytes> piece_frames(std::size_t size) {
  Bytes map(size);
  // The cast keeps the low 8 bits: i = 9 gives 279, stored as 23.
  for (std::size_t i = 0; i < size; ++i) map[i] = std::byte{static_cast<std::uint8_t>(i * 31)};
  std::vector<Bytes> frames;
  // 300,000 bytes make 59 pieces, 58 full ones and a last one of 3,040 bytes. Every piece carries
  // the total size and its own offset.
  for (std::size_t at = 0; at < size; at += kMapPieceBytes) {
    const std::size_t n = std::min(kMapPieceBytes, size - at);
    frames.push_back(pvr::protocol::session::make_frame(
        1, make_map_piece(static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(at),
                          pvr::utils::ByteView(map).subspan(at, n))));
  }
  return frames;
}

void assemble_16mib_map_from_pieces_against_one_copy(benchmark::State& state) {
  const Bytes joining = joining_frames();
  const std::vector<Bytes> pieces = piece_frames(kMaxMapBytes);
  const Bytes whole(kMaxMapBytes, std::byte{3});
  std::size_t sink = 0;
  pvr::bench::Ratio ratio;
  for (auto _ : state) {
    ratio = pvr::bench::interleaved_ratio(
        [&] {
          // A new guest in each pass, so that the map is assembled from nothing every time. The
          // cost of joining is therefore part of the measured time.
          LobbyGuest lobby(joining);
          for (const Bytes& frame : pieces) lobby.guest.receive(frame, 0);
          sink += lobby.guest.map_data().size();
        },
        [&] {
          Bytes copy(whole.size());
          std::memcpy(copy.data(), whole.data(), whole.size());
          sink += copy.size();
        },
        11, 50);
  }
  // What the framed stream alone costs the same pieces (appended, cut into
  // payloads), which the guest stands on.
  const pvr::bench::Ratio stream = pvr::bench::interleaved_ratio(
      [&] {
        // The same frames without a guest: the gap between the two ratios is what the guest adds
        // on top of the stream.
        pvr::protocol::session::FramedStream framed;
        for (const Bytes& frame : pieces) {
          (void)framed.append(frame);
          while (auto payload = framed.read_frame(pvr::protocol::session::kLobbyFrameMaximum)) sink += payload->size();
        }
      },
      [&] {
        Bytes copy(whole.size());
        std::memcpy(copy.data(), whole.data(), whole.size());
        sink += copy.size();
      },
      11, 50);
  benchmark::DoNotOptimize(sink);
  pvr::bench::report(state, "vs_one_copy", ratio);
  pvr::bench::report(state, "stream_alone_vs_one_copy", stream);
}
BENCHMARK(assemble_16mib_map_from_pieces_against_one_copy)->Iterations(1)->Unit(benchmark::kMillisecond);

/// Our host and guest through the in-memory pipes: the services a 300,000-byte
/// own map takes, and the guest's processor time per piece.
void join_with_a_300000_byte_map(benchmark::State& state) {
  const Bytes joining = joining_frames();
  const std::vector<Bytes> pieces = piece_frames(300'000);
  double per_piece_us = 0;
  for (auto _ : state) {
    LobbyGuest lobby(joining);
    // Started once the guest has joined, so only the pieces are counted. It is the thread's
    // processor time, divided by the 59 pieces: 590 microseconds in all would give 10 per piece.
    // The last iteration's figure is the one reported.
    const double start = pvr::bench::detail::thread_seconds();
    for (const Bytes& frame : pieces) lobby.guest.receive(frame, 0);
    per_piece_us = (pvr::bench::detail::thread_seconds() - start) * 1e6 / static_cast<double>(pieces.size());
    benchmark::DoNotOptimize(lobby.guest.map_data().size());
  }
  state.counters["pieces"] = static_cast<double>(pieces.size());
  state.counters["guest_us_per_piece"] = per_piece_us;

  Schemes schemes;
  Host host(ChattyLobby::settings(), schemes);
  pvr::test::LobbyPipes pipes(host, 0);
  Guest guest(LobbyGuest::join(), schemes, 0);
  (void)pipes.connect(guest, 0x0100007F);
  // Lets the guest finish joining before the map is set, so that the services counted below are
  // for the pieces alone.
  pipes.run(100);
  LobbyMap own;
  own.data.assign(300'000, std::byte{9});
  host.set_map(own);
  int services = 0;
  // Runs until the slot's map position falls below zero. The limit of 10,000 ends the loop if the
  // transfer stalls, and the counter then shows that number.
  while (host.slot(0).map_position >= 0 && services < 10'000) {
    pipes.step();
    ++services;
  }
  // Some more steps, so that pieces still in the pipes reach the guest before its map is compared
  // byte for byte.
  pipes.run(20);
  state.counters["services_for_pieces"] = services;
  state.counters["map_arrived"] = guest.map_data() == own.data ? 1 : 0;
}
// With a fixed count the library needn't call the function again to find one, so the untimed host
// and guest part after the loop isn't repeated for that.
BENCHMARK(join_with_a_300000_byte_map)->Iterations(200)->Unit(benchmark::kMicrosecond);

}  // namespace
