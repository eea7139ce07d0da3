/// @file fuzz_lobby_guest.cpp The lobby guest fed by a hostile host: the input
/// is a list of commands (a frame of host bytes or a well-formed host message,
/// raw bytes, steps of "now", the player's actions, a round's hand-over,
/// outgoing bytes taken). After each command: a close reason other than
/// round_started never changes once set, the map pieces stay within 16 MiB,
/// the chat within 100 lines, the outgoing bytes within their bound and
/// every outgoing byte belongs to a whole frame.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "assets/schemes/scheme_file.h"
#include "game/round/round_outcome.h"
#include "protocol/lobby/catalogue.h"
#include "protocol/lobby/chat.h"
#include "protocol/lobby/extension.h"
#include "protocol/lobby/guest.h"
#include "protocol/session/frame.h"
#include "support/fuzz_seeds.h"

using namespace pvr::protocol::lobby;
using pvr::utils::ByteView;
using pvr::utils::Bytes;

namespace {

// Fixed answers that reach both outcomes of a lookup. Number 3 alone yields a block, so
// make_builtin_scheme(arg % 19) names a known scheme for arg 3 or 22 and an unknown one for arg 4.
// A block starting with 0xFF is refused; canned() builds one for arg 0xFF.
class Schemes : public SchemeSource {
 public:
  std::optional<pvr::assets::SchemeBlock> builtin(std::int32_t number) const override {
    if (number != 3) return std::nullopt;
    return pvr::assets::SchemeBlock{};
  }
  std::array<std::uint8_t, pvr::assets::kExtendedSize> default_extended() const override { return {}; }
  bool check(const pvr::assets::SchemeBlock& block) const override { return block[0] != 0xFF; }
};

void check(bool holds) {
  if (!holds) std::abort();
}

constexpr std::uint32_t kMapTotal = 200'000;

// Two blocks differ in byte 1 alone. The letters used here run from 'a' to 'h', as they do in the
// team_removed message, so teams collide and removals can name a team that exists.
Bytes team_block(std::uint8_t letter) {
  Bytes block(kTeamBlockBytes);
  block[1] = std::byte{letter};
  return block;
}

LobbyTeam team(std::uint8_t letter, std::uint8_t owner) {
  return lobby_team_from_add_team(make_add_team(owner, 0, team_block(letter)), owner % 6, 3);
}

/// A well-formed message a host might send.
Message canned(std::uint8_t which, std::uint8_t arg) {
  // A command byte supplies 0 to 31, so 28 to 31 wrap to cases 0 to 3. The round's hand-over
  // passes its whole argument instead: 0x81 is 129, and 129 % 28 is 17, a map_data message.
  switch (which % 28) {
    case 0: return make_bare_message(id_of(MessageId::password_asked));
    case 1: return make_details_asked(arg & 1 ? 500 : 59 + arg);
    case 2: {
      std::array<LobbyPlayer, kLobbyPlayers> players{};
      for (std::size_t i = 0; i < 3; ++i) {
        const std::string name = i == 0 ? "Host" : i == 1 ? "Guest" : "Other";
        std::copy(name.begin(), name.end(), players[i].begin());
        players[i].set_mark(1);
        players[i][LobbyPlayer::kPresent] = 1;
        players[i][LobbyPlayer::kBack] = 1;
      }
      return make_player_list(1, players, 3, 0);
    }
    case 3: return make_team_place(arg % 6, team(static_cast<std::uint8_t>('a' + arg % 8), arg & 0x10 ? 2 : 0));
    case 4: {
      pvr::assets::SchemeBlock block{};
      block[0] = arg == 0xFF ? 0xFF : 1;
      Message scheme = make_scheme(arg % 20, arg & 1, block);
      // The length runs from 228 bytes at arg 0 to 411 at arg 255. Multiplying before dividing
      // keeps the lengths in between: arg 120 gives 228 + 21960 / 255 = 314.
      scheme.resize(std::size_t{228} + std::size_t{arg} * 183 / 255);
      return scheme;
    }
    case 5: return make_builtin_scheme(arg % 19);
    case 6: return make_player_joined(arg & 1 ? "Other" : "Newcomer", {}, arg % 52, arg % 7, "", 0);
    // Player numbers reach 13, past the seven players a lobby holds, so out-of-range indices are
    // tried too.
    case 7: return make_ready(arg & 1, arg % 14);
    case 8: return make_team_removed(std::string(1, static_cast<char>('a' + arg % 8)));
    case 9: {
      Message option = make_sized_message(static_cast<std::uint16_t>(17 + arg % 5), 5);
      option[4] = std::byte{arg};
      return option;
    }
    case 10: return make_step(static_cast<std::uint16_t>(22 + arg % 3), arg % 7, (arg & 8) ? 1 : -1);
    case 11: return make_step(id_of(MessageId::owner_colour_step), arg % 7, 1);
    case 12: return make_player_left(1 + arg % 13);
    case 13: {
      Message add = make_add_team(arg % 4, arg, team_block(static_cast<std::uint8_t>('a' + arg % 8)));
      // With the top bit set, the four bytes at offset 4 hold a negative number stored as
      // unsigned: arg 0x85 is 133, 133 % 120 is 13, and -13 becomes 0xFFFFFFF3.
      if (arg & 0x80) pvr::utils::store_u32(add, 4, static_cast<std::uint32_t>(-static_cast<std::int32_t>(arg % 120)));
      return add;
    }
    case 14: return make_bare_message(id_of(MessageId::sent_away));
    case 15: return make_round_start(arg, (arg & 1) != 0, static_cast<std::int32_t>(arg) * 2 - 4);
    case 16: return make_named_map(name_field("Map", arg & 1));
    case 17: {
      Bytes map(std::size_t{arg} % 64);
      if (map.size() >= 4) map[0] = std::byte{static_cast<std::uint8_t>(arg % 3)};
      return make_map_data(map);
    }
    case 18: {
      // Pieces of a 200,000-byte map, in any order.
      const std::uint32_t at = std::min<std::uint32_t>(static_cast<std::uint32_t>(arg % 40 * kMapPieceBytes), kMapTotal - kMapPieceBytes);
      // The cap on the offset keeps the end of a piece within kMapTotal. Arguments 40 apart share
      // an offset but not a fill byte, so 1 and 41 send the same place with different contents.
      return make_map_piece(kMapTotal, arg == 0 ? 0 : at, Bytes(kMapPieceBytes, std::byte{arg}));
    }
    // The piece agrees with its own total, as it ends at kMaxMapBytes - 8 + 16. The total itself
    // is 8 bytes too large, so a guest that compared pieces with the total alone would grow past
    // the limit checked in Watch.
    case 19: return make_map_piece(kMaxMapBytes + 8, kMaxMapBytes - 8, Bytes(16, std::byte{1}));
    case 20: return make_number_message(id_of(MessageId::answer_asked), 0);
    case 21: {
      std::array<std::uint8_t, kLobbyPlayers> back{};
      back.fill(arg & 1);
      return make_answer_list(back);
    }
    case 22: return make_bare_message(id_of(MessageId::back_to_lobby));
    case 23: return make_number_message(id_of(MessageId::leave_confirmed), 0);
    case 24: return make_chat(arg & 1 ? "PRV:Other:Someone:psst" : "GLB:Host:ALL:hello");
    case 25: return make_bare_message(id_of(MessageId::no_team_room));
    case 26: return make_bare_message(static_cast<std::uint16_t>(9 + arg % 2));
    default: return make_sized_message(id_of(MessageId::host_old_build), arg);
  }
}

struct Watch {
  CloseReason final_reason = CloseReason::none;

  void after(const Guest& guest) {
    const CloseReason reason = guest.reason();
    // This comparison has to come before the assignment below, or a changed reason would be stored
    // first and then compared with itself. round_started is not kept, because the guest can go on
    // after round_over() and close later for another reason.
    if (final_reason != CloseReason::none) check(guest.state() == GuestState::closed && reason == final_reason);
    if (guest.state() == GuestState::closed && reason != CloseReason::round_started) final_reason = reason;
    // Capacity is checked beside size, so memory reserved on the strength of a claimed total
    // counts before any bytes arrive.
    check(guest.piece_buffer().size() <= kMaxMapBytes && guest.piece_buffer().capacity() <= kMaxMapBytes);
    check(guest.chat().size() <= kMaxChatLines);
    check(static_cast<std::uint8_t>(guest.state()) <= 5);
  }
};

/// The outgoing bytes are whole lobby frames within their bound.
void take_and_check(Guest& guest) {
  const Bytes out = guest.take_outgoing();
  check(out.size() <= kMaxOutgoing);
  std::size_t at = 0;
  while (at < out.size()) {
    const auto header = pvr::protocol::session::read_frame_header(ByteView(out).subspan(at));
    // The length includes the header, and the minimum of 4 makes the walk advance; a zero length
    // would loop for ever. The upper bound makes the last frame end where the bytes end: frames of
    // 6 and 4 bytes move at from 0 to 6 to 10.
    check(header && header->length >= 4 && at + header->length <= out.size());
    at += header->length;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Schemes schemes;
  GuestJoin join;
  join.name = "Guest";
  if (size > 0 && (data[0] & 1) != 0) join.password = "secret";
  std::int64_t now = 0;
  Guest guest(join, schemes, now);
  Watch watch;
  pvr::protocol::session::FramedStream round;
  bool in_round = false;
  std::size_t at = 1;
  // Gives 0 once the input is used up, so a command cut off before its argument still runs. at
  // never passes size inside the loop, which keeps size - at from wrapping.
  const auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
  while (at < size) {
    const std::uint8_t c = next();
    switch (c & 7) {
      case 0: {
        // A length byte reaches 255 bytes. When the upper five bits of c are zero it counts in
        // fours, up to 1,020, before the cut to what is left.
        const std::size_t wanted = std::size_t{next()} * (c >> 3 ? 1 : 4);
        const std::size_t n = std::min(wanted, size - at);
        guest.receive(pvr::protocol::session::make_frame(1, ByteView(reinterpret_cast<const std::byte*>(data + at), n)), now);
        at += n;
        break;
      }
      case 1: guest.receive(pvr::protocol::session::make_frame(1, canned(c >> 3, next())), now); break;
      case 2: {
        const std::size_t wanted = next();
        const std::size_t n = std::min(wanted, size - at);
        guest.receive(ByteView(reinterpret_cast<const std::byte*>(data + at), n), now);
        at += n;
        break;
      }
      case 3:
        // The top bit of c is also the top bit of c >> 3, so fine steps span 0 to 600 and coarse
        // ones 64,000 to 124,000. Time never runs backwards.
        now += std::int64_t{c >> 3} * ((c & 0x80) ? 4'000 : 40);
        guest.check_timeouts(now);
        break;
      case 4: {
        const std::uint8_t arg = next();
        switch ((c >> 3) % 14) {
          case 0: guest.start_join(now); break;
          case 1: guest.connect_failed(); break;
          case 2: guest.give_password(arg & 1 ? "secret" : ""); break;
          case 3: guest.leave(); break;
          case 4: (void)guest.send_ready(); break;
          case 5: guest.say(arg & 1 ? "PRV:Guest:Other:hi" : "GLB:Guest:ALL:hi"); break;
          case 6: guest.away(); break;
          case 7: guest.end_away(); break;
          case 8: (void)guest.add_team(arg, team_block(static_cast<std::uint8_t>('a' + arg % 8))); break;
          case 9: (void)guest.take_back_team(arg % 7); break;
          case 10: guest.lose_connection(); break;
          case 11: (void)guest.password_deadline(); break;
          case 12: (void)guest.can_toggle_ready(); break;
          default: (void)guest.teams(); break;
        }
        break;
      }
      case 5: {
        // The round's hand-over: the stream taken, bytes meanwhile, given back.
        const std::uint8_t arg = next();
        // The stream is taken in whatever state the guest is, but in_round is set only if it
        // closed for a round. Otherwise the next such command takes the stream again and
        // round_over() is not reached.
        if (!in_round) {
          round = guest.take_stream();
          round.set_kind(2);
          in_round = guest.state() == GuestState::closed && guest.reason() == CloseReason::round_started;
          break;
        }
        if (arg & 0x80) {
          (void)round.append(pvr::protocol::session::make_frame(1, canned(arg, arg)));
          break;
        }
        in_round = false;
        // Remainders 0 to 5 name a winner and 6 means none: arg 1 gives outcome 1 with winner 1,
        // arg 6 gives outcome 0 without a winner.
        const std::optional<std::uint8_t> winner = arg % 7 < 6 ? std::optional<std::uint8_t>(arg % 7) : std::nullopt;
        guest.round_over(std::move(round), static_cast<pvr::game::RoundOutcome>(arg % 3), winner, now);
        round = {};
        break;
      }
      default: take_and_check(guest); break;
    }
    watch.after(guest);
  }
  take_and_check(guest);
  return 0;
}

extern "C" void pvr_fuzz_seeds(std::vector<std::vector<std::uint8_t>>& seeds) {
  // Joins, takes teams, a map in pieces and a scheme, plays two rounds.
  std::vector<std::uint8_t> script = {0};
  // Writes the encoding the loop reads: 1 in the low three bits, which above them, then arg.
  // host(18, 0) becomes the bytes 145 and 0; which has to stay below 32 to fit.
  const auto host = [&](std::uint8_t which, std::uint8_t arg) {
    script.push_back(static_cast<std::uint8_t>(1 | (which << 3)));
    script.push_back(arg);
  };
  const auto act = [&](std::uint8_t which, std::uint8_t arg) {
    script.push_back(static_cast<std::uint8_t>(4 | (which << 3)));
    script.push_back(arg);
  };
  act(0, 0);       // start_join
  host(1, 1);      // details_asked 500
  host(2, 0);      // player_list
  host(3, 0);      // a team place
  host(4, 120);    // scheme
  host(6, 2);      // a player joins
  act(8, 5);       // add a team
  // Argument 5 yields the letter 'f' in both commands, and 5 % 4 = 1 is the guest's own index in
  // the player list sent earlier.
  host(13, 5);     // its add_team comes back
  for (std::uint8_t piece = 0; piece < 40; ++piece) host(18, piece);
  host(24, 1);     // a stray private line
  act(4, 0);       // ready
  host(7, 1);      // ready comes back
  host(15, 9);     // round_start
  script.push_back(5);
  script.push_back(0);  // take the stream
  script.push_back(5);
  script.push_back(0x81);  // a lobby frame meanwhile
  script.push_back(5);
  script.push_back(1);  // the round goes on
  host(20, 0);     // answer_asked
  host(21, 1);     // answer_list
  host(22, 0);     // back_to_lobby
  script.push_back(7);
  seeds.push_back(script);
  // The host asks for a password: typed late, or given at the start.
  std::vector<std::uint8_t> password = {0};
  password.insert(password.end(), script.begin() + 1, script.begin() + 3);
  password.push_back(1);
  password.push_back(0);  // password_asked
  password.push_back(3 | (12 << 3));  // 12 s
  password.push_back(4 | (2 << 3));
  password.push_back(1);  // the typed password
  password.insert(password.end(), script.begin() + 3, script.end());
  seeds.push_back(password);
  // Bit 0 of the first byte fills join.password before the guest is built; the commands stay the
  // same.
  password[0] = 1;
  seeds.push_back(password);
}
