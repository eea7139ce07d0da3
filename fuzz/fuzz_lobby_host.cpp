/// @file fuzz_lobby_host.cpp The lobby host fed by six hostile guests: the
/// input is a list of commands (a frame of peer bytes or a well-formed
/// message for a slot, raw bytes, services, answers asked, host actions,
/// steps of "now", outgoing bytes taken), and by join exchanges beside the
/// slots (opened, fed messages or raw bytes, ended, seated). After each
/// command: at most 7 players, valid slot states, bounded outgoing bytes,
/// kMaxExchanges exchanges at most, a seated exchange only in a slot, and a
/// private chat line only ever queued for its recipient.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "assets/schemes/scheme_file.h"
#include "protocol/lobby/catalogue.h"
#include "protocol/lobby/chat.h"
#include "protocol/lobby/host.h"
#include "protocol/session/frame.h"
#include "support/fuzz_seeds.h"

using namespace pvr::protocol::lobby;
using pvr::utils::ByteView;
using pvr::utils::Bytes;

namespace {

// Offers no built-in scheme and passes every block, so the scheme check itself never refuses
// anything here.
class Schemes : public SchemeSource {
 public:
  std::optional<pvr::assets::SchemeBlock> builtin(std::int32_t) const override { return std::nullopt; }
  std::array<std::uint8_t, pvr::assets::kExtendedSize> default_extended() const override { return {}; }
  bool check(const pvr::assets::SchemeBlock&) const override { return true; }
};

void check(bool holds) {
  if (!holds) std::abort();
}

std::string guest_name(std::size_t slot) { return "G" + std::to_string(slot); }

/// A well-formed message a guest of that slot might send.
Message canned(std::size_t which, std::size_t slot, const Host& host) {
  // A slot without a player holds a negative number, which would turn into a huge unsigned one, so
  // 1 is sent in its place.
  const std::uint32_t own = host.slot(slot).player < 0 ? 1 : static_cast<std::uint32_t>(host.slot(slot).player);
  const std::string name = guest_name(slot);
  VersionBlock block = make_version_block(static_cast<std::uint32_t>(slot));
  switch (which % 14) {
    case 0: return make_join_request(name, "extern", block);
    case 1: return make_join_details(name, {}, 1, "", 0);
    case 2: return make_password("secret");
    case 3: return make_chat("GLB:" + name + ":ALL:hello");
    // The recipient is the next slot's guest, wrapping from the last slot to slot 0. The name
    // depends on the slot number alone, so it may belong to nobody in the lobby.
    case 4: return make_chat("PRV:" + name + ":" + guest_name((slot + 1) % kGuestSlots) + ":psst");
    case 5: return make_chat("PRV:" + name + ":Host:psst");
    case 6: return make_ready(1, own);
    case 7: {
      Bytes team(kTeamBlockBytes);
      // Capitals keep the guests' teams apart from the host's own, which use 'a' to 'h'. Slot 1
      // adds team 'B', and case 8 removes that same letter.
      team[1] = std::byte{static_cast<std::uint8_t>('A' + slot)};
      return make_add_team(own, 0, team);
    }
    case 8: return make_team_removed(std::string(1, static_cast<char>('A' + slot)));
    case 9: return make_number_message(id_of(MessageId::answer), own);
    case 10: return make_number_message(id_of(MessageId::leave_between_rounds), own);
    case 11: block[0] = 16'000'100; return make_join_request(name, "", block);
    case 12: return make_chat("SYS:" + name + ":ALL:" + name + " waves");
    // Reached for which 13, 27, 41 and so on: a message of one byte, shorter than a 16-bit id.
    default: return pvr::utils::make_bytes({static_cast<std::uint8_t>(which)});
  }
}

/// The invariants, and a PRV line only in the outgoing bytes of its recipient.
void take_and_check(Host& host, std::size_t slot) {
  const Bytes out = host.take_outgoing(slot);
  pvr::protocol::session::FramedStream stream;
  check(stream.append(out));
  const GuestSlot& guest = host.slot(slot);
  while (auto frame = stream.read_frame(pvr::protocol::session::kLobbyFrameMaximum)) {
    if (read_message_id(*frame) != id_of(MessageId::chat)) continue;
    const auto line = read_chat(*frame);
    if (!line || line->kind != "PRV") continue;
    // Player 0 is the host and a slot without a player has a negative number, so a private line
    // needs a number above 0. The player is looked up after the bytes are taken, so a line still
    // queued once its guest has lost the slot's player number fails too.
    check(guest.player > 0);
    check(host.players()[static_cast<std::size_t>(guest.player)].name() == line->to);
  }
}

// Recounts the tables and compares them with the host's own counters. Run after each command, it
// shows an entry removed without its count lowered, or counted twice, right after the command that
// caused it.
void check_state(const Host& host) {
  std::uint64_t present = 0;
  for (const LobbyPlayer& player : host.players()) present += player.present() ? 1 : 0;
  check(present == host.player_count() && present <= 7);
  std::uint64_t filled = 0;
  for (const LobbyTeam& team : host.places()) filled += team.present() ? 1 : 0;
  check(filled == host.team_count());
  for (std::size_t i = 0; i < kGuestSlots; ++i) {
    const GuestSlot& guest = host.slot(i);
    check(static_cast<std::uint8_t>(guest.state) <= 5);
    // Looks at the queue in place, so an overflow shows even if the input never drains this slot.
    check(guest.outgoing.size() <= kMaxOutgoing);
  }
  check(host.chat().size() <= kMaxChatLines);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Schemes schemes;
  LobbySettings settings;
  settings.name = "Host";
  if (size > 0 && (data[0] & 1) != 0) settings.password = "secret";
  if (size > 0 && (data[0] & 2) != 0) settings.map.data.assign(12'000, std::byte{1});
  Host host(settings, schemes);
  std::int64_t now = 0;
  std::size_t at = 1;
  // Ids from open_exchange() for later commands to aim at. An id is dropped when its exchange
  // gives way, is ended here or is seated.
  std::vector<std::size_t> exchanges;
  const auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
  while (at < size) {
    const std::uint8_t c = next();
    // Case 5 draws its action from the same five bits, which ties the two together: action 1 comes
    // from 1 or 18, so connection_ended() meets slot 1 or slot 0.
    const std::size_t slot = (c >> 3) % kGuestSlots;
    switch (c & 7) {
      case 0: {
        // A frame of peer bytes: a length and that many bytes.
        const std::size_t wanted = next();
        const std::size_t n = std::min(wanted, size - at);
        const ByteView message(reinterpret_cast<const std::byte*>(data + at), n);
        at += n;
        const Bytes frame = pvr::protocol::session::make_frame(1, message);
        // The length asked for, not the clipped one, selects this extra test. The frame still goes
        // to the slot afterwards.
        if ((wanted & 1) != 0 && holds_join_request(frame)) {
          // The same bytes from a connection no slot takes: told the game
          // is full in one frame.
          pvr::protocol::session::FramedStream answer;
          check(answer.append(host.refuse_seatless(0x0100007F, frame)));
          const auto told = answer.read_frame(pvr::protocol::session::kLobbyFrameMaximum);
          check(told && read_message_id(*told) == id_of(MessageId::game_full));
        }
        host.receive(slot, frame, now);
        break;
      }
      case 1: host.receive(slot, pvr::protocol::session::make_frame(1, canned(next(), slot, host)), now); break;
      case 2: {
        const std::size_t wanted = next();
        const std::size_t n = std::min(wanted, size - at);
        host.receive(slot, ByteView(reinterpret_cast<const std::byte*>(data + at), n), now);
        at += n;
        break;
      }
      case 3: {
        std::array<std::size_t, kGuestSlots> pending{};
        const std::uint8_t busy = next();
        // One bit for each slot: busy 5 reports 1 pending for slots 0 and 2, and 0 for the others.
        for (std::size_t i = 0; i < kGuestSlots; ++i) pending[i] = (busy >> i) & 1;
        host.service(pending, now);
        break;
      }
      case 4: (void)host.ask_answers(); break;
      case 5: {
        const std::uint8_t arg = next();
        switch ((c >> 3) % 17) {
          case 0: {
            // Odd arguments share one source and even ones give a different source each, so both
            // repeated and fresh peers occur. Bit 1 then picks the way in: arg 0 goes to
            // accept_guest(), arg 2 to accept_joiner().
            const std::uint32_t from = arg & 1 ? 0x0100007F : 0x0A6433C6u + arg;
            if ((arg & 2) == 0) {
              (void)host.accept_guest(from, now);
              break;
            }
            // A slot that gives way tells its former guest at most that its
            // password was wrong.
            if (const auto seat = host.accept_joiner(from, now); seat && !seat->farewell.empty()) {
              pvr::protocol::session::FramedStream told;
              check(told.append(seat->farewell));
              const auto frame = told.read_frame(pvr::protocol::session::kLobbyFrameMaximum);
              check(frame && read_message_id(*frame) == id_of(MessageId::wrong_password));
              check(!told.read_frame(pvr::protocol::session::kLobbyFrameMaximum));
            }
            break;
          }
          case 1: host.connection_ended(slot); break;
          case 2: host.say("GLB:Host:ALL:hi"); break;
          case 3: host.say("PRV:Host:" + guest_name(arg % kGuestSlots) + ":psst"); break;
          case 4: host.toggle_ready(); break;
          case 5: host.send_away(arg % 14); break;
          case 6: {
            Bytes team(kTeamBlockBytes);
            team[1] = std::byte{static_cast<std::uint8_t>('a' + arg % 8)};
            (void)host.add_team(arg, team);
            break;
          }
          case 7: (void)host.remove_team(arg % 7); break;
          case 8: host.step_colour(arg % 7, (arg & 8) ? 1 : -1); break;
          // Division truncates toward zero, giving steps from -8 to 7: arg 0xF0 is -16 and gives
          // -1, while 0x0F gives 0.
          case 9: host.step_worms(arg % 7, static_cast<std::int8_t>(arg) / 16); break;
          case 10: (void)host.start_match(arg); break;
          case 11: {
            // Each slot's stream is taken and given straight back before round_over() is called.
            // This happens even when no match was started.
            for (std::size_t i = 0; i < kGuestSlots; ++i) host.give_back_stream(i, host.take_stream(i));
            host.round_over(static_cast<pvr::game::RoundOutcome>(arg % 3), arg % 7 < 6 ? std::optional<std::uint8_t>(arg % 7) : std::nullopt, now);
            break;
          }
          case 12: (void)host.back_to_lobby(); break;
          case 13: (void)host.start_next_round(arg); break;
          case 14: {
            LobbyMap map;
            map.data.assign(std::size_t{arg} * 97, std::byte{2});
            host.set_map(map);
            break;
          }
          case 16: {
            // A join exchange beside the slots.
            const std::size_t which = exchanges.empty() ? 0 : exchanges[(arg >> 2) % exchanges.size()];
            switch (arg & 3) {
              case 0:
                if (const auto opened = host.open_exchange(arg & 16 ? 0x0100007F : 0x0A6433C6u + (arg >> 5), now)) {
                  // Dropping the displaced id before adding the new one keeps the new id listed
                  // even if both are the same number.
                  if (opened->gave_way) std::erase(exchanges, *opened->gave_way);
                  exchanges.push_back(opened->id);
                }
                break;
              case 1: {
                const Message message = canned(next(), slot, host);
                host.receive_exchange(which, pvr::protocol::session::make_frame(1, message), now);
                break;
              }
              case 2: {
                const std::size_t wanted = next();
                const std::size_t n = std::min(wanted, size - at);
                host.receive_exchange(which, ByteView(reinterpret_cast<const std::byte*>(data + at), n), now);
                at += n;
                break;
              }
              default:
                if (arg & 4) {
                  host.end_exchange(which);
                  std::erase(exchanges, which);
                }
                // Runs after end_exchange() as well, so asking for the bytes of an exchange just
                // ended has to work: arg 3 only takes, arg 7 ends first.
                check(host.take_exchange_outgoing(which).size() <= kMaxOutgoing);
                break;
            }
            // A seated exchange lives on in a slot, so its id leaves the list. The seated ones are
            // collected after each exchange command, whichever operation ran.
            for (const SeatedExchange& seated : host.take_seated()) {
              check(seated.slot < kGuestSlots);
              std::erase(exchanges, seated.id);
            }
            check(host.exchange_count() <= kMaxExchanges);
            break;
          }
          default: host.step_handicap(arg % 7, 1); break;
        }
        break;
      }
      // Moves the clock alone; the host learns of it at the next call that is given now.
      case 6: now += std::int64_t{c >> 3} * ((c & 0x80) ? 4'000 : 40); break;
      default:
        // An odd parameter drains every slot. An even one drains a single slot, and since an even
        // number modulo 6 stays even, that is slot 0, 2 or 4.
        if ((c >> 3) & 1) {
          for (std::size_t i = 0; i < kGuestSlots; ++i) take_and_check(host, i);
        } else {
          take_and_check(host, slot);
        }
        break;
    }
    check_state(host);
  }
  for (std::size_t i = 0; i < kGuestSlots; ++i) take_and_check(host, i);
  (void)host.take_refusals();
  return 0;
}

extern "C" void pvr_fuzz_seeds(std::vector<std::vector<std::uint8_t>>& seeds) {
  // Two guests join, chat, place teams and play a round.
  std::vector<std::uint8_t> script = {0};
  // The middle value is a slot for kind 1 but an action number for kind 5: on(5, 10, 9) writes 85
  // and 9, which is start_match(9).
  const auto on = [&](std::uint8_t kind, std::size_t slot, std::uint8_t arg) {
    script.push_back(static_cast<std::uint8_t>(kind | (slot << 3)));
    script.push_back(arg);
  };
  for (std::size_t s = 0; s < 2; ++s) {
    // The first guest comes with arg 0, through accept_guest(); the second with arg 2, through
    // accept_joiner() and from another source.
    on(5, 0, static_cast<std::uint8_t>(2 * s));  // accept
    on(1, s, 0);                                 // join_request
    on(1, s, 1);                                 // join_details
  }
  for (std::uint8_t m : {3, 4, 5, 12, 6, 7}) {
    on(1, 0, m);
    on(1, 1, m);
  }
  // The byte 15 drains every slot, which puts the private lines queued so far through the
  // recipient check.
  script.push_back(7 | 8);
  on(5, 6, 1);   // the host's team
  on(5, 4, 0);   // host ready
  on(1, 0, 6);
  on(1, 1, 6);
  on(5, 10, 9);  // start
  on(5, 11, 1);  // the round goes on
  on(1, 0, 9);
  on(1, 1, 9);
  script.push_back(3);
  script.push_back(0);
  on(5, 3, 1);   // a private line from the host
  script.push_back(7 | 8);
  seeds.push_back(script);
  std::vector<std::uint8_t> password = script;
  // Sets bits 0 and 1 together, so the same commands run with a password set and a 12,000-byte
  // map.
  password[0] = 3;
  seeds.push_back(password);
}
