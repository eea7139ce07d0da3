/// @file host.cpp The lobby host's slots, joining, refusals, chat, ready
/// marks, answers after a round and players leaving.
#include "protocol/lobby/host.h"

#include <algorithm>
#include <tuple>
#include <fmt/format.h>

namespace pvr::protocol::lobby {

namespace {

using utils::ByteView;
using utils::Bytes;

// Bounds addresses_. When it is full, note_wrong_password drops an old record before adding a new
// one.
constexpr std::size_t kMaxAddressRecords = 64;
// Bounds game_guesses_. Wrong passwords are appended in time order, so dropping from the front
// loses the oldest guess.
constexpr std::size_t kMaxGameGuessRecords = 256;
// The host has no connection, so its player record holds a number beyond the guest slots. on_ready
// therefore can't match a guest to the host's record, and version_of falls through to kOwnVersion
// for it.
constexpr std::uint16_t kHostSlot = 0xFFFF;

// The states between connecting and getting a player index. Time limits, the per-address cap and
// giving way apply to these alone; a guest in the lobby is past them.
bool joining(SlotState state) {
  return state == SlotState::connected || state == SlotState::password_asked || state == SlotState::accepted;
}

/// The version a join request names: the block's first number less
/// 16,000,000, -3 below that, -4 without a block.
std::int32_t version_of_request(const JoinRequest& request) {
  if (!request.version) return -4;
  const std::uint32_t first = (*request.version)[0];
  if (first < 16'000'000) return -3;
  // 16,000,160 gives 160 and 16,000,058 gives 58. on_join_request turns away 58 and below, so the
  // negative results for a missing or too small number end up refused as well.
  return static_cast<std::int32_t>(first - 16'000'000);
}

bool is_loopback(std::uint32_t network_order) { return (network_order & 0xFF) == 127; }

/// How long the guest has owed the host answers in all.
std::int64_t owed(const GuestSlot& guest, std::int64_t now) {
  // Adds the stretch now running to those already closed. With owed_ms 2000, owing_since 5000 and
  // now 8000 the result is 5000; while the clock is stopped it is owed_ms alone.
  return guest.owed_ms + (guest.owing_since ? now - *guest.owing_since : 0);
}

/// The host is the one to answer now: the guest's clock stops.
void stop_owing(GuestSlot& guest, std::int64_t now) {
  // The total is taken before owing_since is cleared, or the running stretch would be lost. A
  // second call adds nothing, because no stretch is running any more.
  guest.owed_ms = owed(guest, now);
  guest.owing_since.reset();
}

}  // namespace

std::string Refusal::dotted_address() const {
  // Reads the octets from the lowest byte up, in keeping with is_loopback: 0x0100007F prints as
  // 127.0.0.1.
  return fmt::format("{}.{}.{}.{}", address & 0xFF, (address >> 8) & 0xFF, (address >> 16) & 0xFF, address >> 24);
}

// Player 0 is the host itself; guests get an index from 1 on in admit. The scheme source is kept
// as a pointer, so it has to outlive the Host.
Host::Host(LobbySettings settings, const SchemeSource& schemes) : settings_(std::move(settings)), schemes_(&schemes) {
  LobbyPlayer& host = players_[0];
  const auto writable = host.writable();
  Message name(kPlayerNameField.width);
  write_text(name, 0, settings_.name, kPlayerNameField);
  std::copy(name.begin(), name.end(), writable.begin() + LobbyPlayer::kName);
  const Bytes extension = make_extension(settings_.extension_source);
  const auto extension_text = std::find(extension.begin(), extension.end(), std::byte{0});
  // The extension is copied up to its first zero byte, or up to kMaxExtensionBytes if that comes
  // sooner. With no zero byte in it, find returns the end and the limit alone decides.
  const auto extension_length = std::min<std::ptrdiff_t>(extension_text - extension.begin(), kMaxExtensionBytes);
  std::copy_n(extension.begin(), extension_length, writable.begin() + LobbyPlayer::kExtension);
  host.set_slot(kHostSlot);
  host.set_mark(static_cast<std::int32_t>(settings_.mark));
  host[LobbyPlayer::kTrailer] = settings_.trailer;
  host[LobbyPlayer::kPresent] = 1;
  // all_back looks at the host's record too, so the host starts out as one who has answered.
  host[LobbyPlayer::kBack] = 1;
}

// Judges loose bytes through a stream of its own, so no guest's state changes. A frame that is
// still incomplete, or one that can't be read, counts as no join request.
bool holds_join_request(ByteView received) {
  session::FramedStream stream;
  if (!stream.append(received)) return false;
  const auto frame = stream.read_frame(session::kLobbyFrameMaximum);
  return frame && read_message_id(*frame) == id_of(MessageId::join_request);
}

// Takes the lowest free slot and gives nothing outside the lobby phase, at the per-address cap or
// with all slots in use. It doesn't push anybody out; accept_joiner does that.
std::optional<std::size_t> Host::accept_guest(std::uint32_t address, std::int64_t now) {
  if (phase_ != HostPhase::lobby) return std::nullopt;
  if (!is_loopback(address) && joining_from(address) >= kMaxJoiningPerAddress) return std::nullopt;
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].state == SlotState::free) return seat(i, address, now);
  }
  return std::nullopt;
}

// Tells whether a newcomer may take this guest's slot. A guest that has reached the lobby keeps
// its place however long it is silent.
bool Host::gives_way(const GuestSlot& guest, std::int64_t now) const {
  // Not a slot already left: its end frees it anyway.
  if (!joining(guest.state) || guest.ended) return false;
  // A wrong password is only waiting to be told; a held one waits for the
  // host, which the guest can't be blamed for.
  if (guest.answer_due) return true;
  if (guest.held_password) return false;
  // The sum over all stretches counts, not the latest one, so a guest can't keep a slot by
  // answering one step and then stalling at the next.
  return owed(guest, now) >= kGiveWayAfterMs;
}

std::optional<Seat> Host::accept_joiner(std::uint32_t address, std::int64_t now) {
  if (const auto slot = accept_guest(address, now)) return Seat{*slot, {}};
  // accept_guest doesn't say why it failed, so phase and cap are tested again. Past these two
  // lines the only reason left is that no slot was free.
  if (phase_ != HostPhase::lobby) return std::nullopt;
  if (!is_loopback(address) && joining_from(address) >= kMaxJoiningPerAddress) return std::nullopt;
  // The first to go: found wrong, then silent, then owing longest.
  const auto rank = [now](const GuestSlot& guest) {
    // Tuples compare from left to right and false sorts before true, so a pending wrong password
    // comes first, then a guest that has sent nothing. The owed time is negated to put the longest
    // first: of 9000 and 4000, -9000 is the smaller.
    return std::tuple(!guest.answer_due.has_value(), guest.heard, -owed(guest, now));
  };
  std::optional<std::size_t> way;
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (!gives_way(slots_[i], now)) continue;
    // The strict comparison leaves the lowest slot chosen when two guests rank alike.
    if (!way || rank(slots_[i]) < rank(slots_[*way])) way = i;
  }
  if (!way) return std::nullopt;
  Seat given{*way, {}};
  if (slots_[*way].answer_due) {
    // Told now what it would have been told a little later.
    given.farewell = session::make_frame(static_cast<std::uint8_t>(session::FrameKind::lobby),
                                         make_bare_message(id_of(MessageId::wrong_password)));
  }
  // seat wipes the old guest together with its queued bytes. The farewell therefore has to be made
  // before this and handed to the caller, who still has the old connection to write it to.
  seat(*way, address, now);
  return given;
}

std::optional<std::size_t> Host::seat(std::size_t slot, std::uint32_t address, std::int64_t now) {
  // A fresh GuestSlot keeps anything of the previous guest, such as half-read stream bytes, a name
  // or a pending answer, from reaching the new one.
  slots_[slot] = GuestSlot{};
  slots_[slot].state = SlotState::connected;
  slots_[slot].address = address;
  // Two clocks start together but serve different ends: joining_since is restarted by joining
  // messages and measured by service, while owing_since feeds the total that gives_way judges.
  slots_[slot].joining_since = now;
  slots_[slot].owing_since = now;
  return slot;
}

// For a connection that got no slot. There is no queue to write to, so the reply is returned for
// the caller to send. The refusal is recorded with an empty name unless a whole, readable join
// request with a name had arrived.
Bytes Host::refuse_seatless(std::uint32_t address, ByteView received) {
  std::string name;
  session::FramedStream stream;
  if (stream.append(received)) {
    if (const auto frame = stream.read_frame(session::kLobbyFrameMaximum)) {
      if (const auto request = read_join_request(*frame); request && request->name) name = *request->name;
    }
  }
  keep_refusal(Refusal{std::move(name), address, RefusalKind::full});
  return session::make_frame(static_cast<std::uint8_t>(session::FrameKind::lobby),
                             make_bare_message(id_of(MessageId::game_full)));
}

void Host::receive(std::size_t slot, ByteView bytes, std::int64_t now) {
  // take_bytes also accepts exchange ids, so the range is checked here to keep this entry to
  // slots.
  if (slot < slots_.size()) take_bytes(slot, bytes, now);
}

// Shared by slots and exchanges; key may be either. Bytes that come while a round is played, after
// the end, or for a guest already leaving are dropped unread.
void Host::take_bytes(std::size_t key, ByteView bytes, std::int64_t now) {
  GuestSlot* found = guest_of(key);
  if (!found || phase_ == HostPhase::playing || phase_ == HostPhase::ended) return;
  GuestSlot& guest = *found;
  if (guest.state == SlotState::free || guest.state == SlotState::gone || guest.ended) return;
  // One byte is enough to move the guest from the short allowance kSilentJoinWaitMs names to the
  // one of kJoinWaitMs, and to rank it behind the silent ones in accept_joiner.
  if (!bytes.empty()) guest.heard = true;
  if (!guest.stream.append(bytes)) {
    // Bytes of the stream are lost: what follows would read as garbage.
    guest.state = SlotState::gone;
    return;
  }
  read_frames(key, now);
}

// Join exchanges. Each is a GuestSlot of its own, kept apart from the six
// until its details are right: the joining messages are handled by the same
// code for both, reached through guest_of.

GuestSlot* Host::guest_of(std::size_t key) {
  // Keys below the slot count are slots and the rest are exchange ids, so ids have to start at or
  // above that count. A pointer to an exchange's guest is dead once end_exchange or settle has
  // erased the exchange.
  if (key < slots_.size()) return &slots_[key];
  Exchange* exchange = exchange_of(key);
  return exchange ? &exchange->guest : nullptr;
}

Host::Exchange* Host::exchange_of(std::size_t id) {
  const auto found = std::find_if(exchanges_.begin(), exchanges_.end(), [id](const Exchange& e) { return e.id == id; });
  return found != exchanges_.end() ? &*found : nullptr;
}

const GuestSlot* Host::exchange(std::size_t id) const {
  const auto found = std::find_if(exchanges_.begin(), exchanges_.end(), [id](const Exchange& e) { return e.id == id; });
  return found != exchanges_.end() ? &found->guest : nullptr;
}

// Follows an exchange id to the slot it took, for as long as the pair stays in seated_. Any other
// key, a slot number included, comes back unchanged.
std::size_t Host::settled(std::size_t key) const {
  for (const SeatedExchange& seated : seated_) {
    if (seated.id == key) return seated.slot;
  }
  return key;
}

// Opens a join attempt that uses no slot yet. The result names the new id and, if room had to be
// made, the id of the exchange that was erased for it, so the caller can deal with that
// connection.
std::optional<OpenedExchange> Host::open_exchange(std::uint32_t address, std::int64_t now) {
  if (phase_ != HostPhase::lobby) return std::nullopt;
  if (!is_loopback(address) && joining_from(address) >= kMaxJoiningPerAddress) return std::nullopt;
  OpenedExchange opened;
  if (exchanges_.size() >= kMaxExchanges) {
    // The new one never gives way to the old: one found wrong goes first,
    // else the oldest that owes an answer.
    auto way = std::find_if(exchanges_.begin(), exchanges_.end(),
                            [](const Exchange& e) { return e.guest.answer_due.has_value(); });
    if (way == exchanges_.end()) {
      // New exchanges are appended, so the search from the front finds the oldest. One with held
      // details is skipped although its clock still runs, since it is waiting for a slot and not
      // for its guest.
      way = std::find_if(exchanges_.begin(), exchanges_.end(), [](const Exchange& e) {
        return e.guest.owing_since.has_value() && !e.held_details;
      });
    }
    // Everyone left is waiting on the host, so the newcomer is the one turned away.
    if (way == exchanges_.end()) return std::nullopt;
    opened.gave_way = way->id;
    exchanges_.erase(way);
  }
  // Ids count upwards and aren't handed out again when an exchange ends, so a late call with an
  // old id finds nothing instead of somebody else's exchange.
  opened.id = next_exchange_++;
  Exchange& exchange = exchanges_.emplace_back();
  exchange.id = opened.id;
  exchange.guest.state = SlotState::connected;
  exchange.guest.address = address;
  exchange.guest.joining_since = now;
  exchange.guest.owing_since = now;
  return opened;
}

void Host::receive_exchange(std::size_t id, ByteView bytes, std::int64_t now) {
  Exchange* exchange = exchange_of(id);
  if (!exchange || phase_ != HostPhase::lobby) return;
  // Counts over the whole life of the exchange, not per call, and before the bytes are looked at.
  // Many small pieces therefore reach the limit just as one large one does.
  exchange->received += bytes.size();
  if (exchange->received > kMaxExchangeBytes) {
    exchange->guest.state = SlotState::gone;
    return;
  }
  take_bytes(id, bytes, now);
}

// Moves the queued bytes out and leaves the queue empty. Once the exchange has a slot its queue
// has moved there, and this returns nothing; take_outgoing has the bytes then.
Bytes Host::take_exchange_outgoing(std::size_t id) {
  Exchange* exchange = exchange_of(id);
  return exchange ? std::exchange(exchange->guest.outgoing, Bytes{}) : Bytes{};
}

// An id that isn't found reads as over, and that includes one that has just taken a slot.
// take_seated tells the two cases apart, so it has to be looked at before a connection is closed
// on this answer.
bool Host::exchange_over(std::size_t id) const {
  const GuestSlot* guest = exchange(id);
  return !guest || guest->state == SlotState::gone || guest->state == SlotState::free;
}

void Host::end_exchange(std::size_t id) {
  std::erase_if(exchanges_, [id](const Exchange& e) { return e.id == id; });
}

// Hands over the pairs of exchange id and slot and forgets them. From then on the caller has to
// use the slot number for that connection, as settled no longer knows the id.
std::vector<SeatedExchange> Host::take_seated() { return std::exchange(seated_, {}); }

// Moves an exchange into the first free slot and returns it. With none free the details are kept
// in the exchange and service_exchanges tries them again later.
std::optional<std::size_t> Host::settle(std::size_t id, const Message& details) {
  Exchange* exchange = exchange_of(id);
  if (!exchange) return std::nullopt;
  for (std::size_t slot = 0; slot < slots_.size(); ++slot) {
    if (slots_[slot].state != SlotState::free) continue;
    // The guest moves as a whole, so unread stream bytes, queued messages and its state carry on
    // in the slot. The exchange is erased right after, and the pointer to it must not be used from
    // there on.
    slots_[slot] = std::move(exchange->guest);
    end_exchange(id);
    // read_frames looks this pair up on its next turn to go on with the frames that followed the
    // details.
    seated_.push_back({id, slot});
    return slot;
  }
  // A slot whose guest left frees once its connection is closed.
  exchange->held_details = details;
  return std::nullopt;
}

// Times out and refuses exchanges much as service does for slots, then retries details that waited
// for a slot.
void Host::service_exchanges(std::int64_t now) {
  std::vector<std::pair<std::size_t, Message>> waiting;
  for (Exchange& exchange : exchanges_) {
    GuestSlot& guest = exchange.guest;
    if (guest.answer_due && now >= *guest.answer_due) {
      guest.answer_due.reset();
      refuse(exchange.id, MessageId::wrong_password);
    }
    const std::int64_t wait = guest.heard ? kJoinWaitMs : kSilentJoinWaitMs;
    // While the host is the one to act, the guest's time limit doesn't run out on it.
    const bool host_answers = guest.answer_due || guest.held_password || exchange.held_details;
    if (joining(guest.state) && !host_answers && now - guest.joining_since >= wait) guest.state = SlotState::gone;
    if (exchange.held_details && guest.state == SlotState::accepted) {
      // The details are taken out here and only gathered. If there is still no slot, settle puts
      // them back.
      waiting.emplace_back(exchange.id, *std::exchange(exchange.held_details, std::nullopt));
    }
  }
  // on_join_details can erase an exchange through settle, which the loop above couldn't survive.
  // The order of arrival is kept, so the oldest gets the first free slot.
  for (const auto& [id, details] : waiting) on_join_details(id, details);
}

void Host::connection_ended(std::size_t slot) {
  // Only marks the slot. service frees it, because the player behind it may have to be removed and
  // the others told first.
  if (slot < slots_.size() && slots_[slot].state != SlotState::free) slots_[slot].ended = true;
}

Bytes Host::take_outgoing(std::size_t slot) {
  if (slot >= slots_.size()) return {};
  return std::exchange(slots_[slot].outgoing, Bytes{});
}

// Reads as many frames as the stream holds. The guest is looked up anew on each turn, since
// handling a frame can move it from an exchange into a slot.
void Host::read_frames(std::size_t slot, std::int64_t now) {
  for (;;) {
    // An exchange whose details took a slot goes on reading there.
    slot = settled(slot);
    GuestSlot* found = guest_of(slot);
    // While a password awaits its check or its refusal, later frames stay in the stream. A second
    // password sent along with the first is therefore not looked at.
    if (!found || found->state == SlotState::gone || found->answer_due || found->held_password) return;
    if (const Exchange* exchange = slot >= slots_.size() ? exchange_of(slot) : nullptr; exchange && exchange->held_details) return;
    GuestSlot& guest = *found;
    if (guest.stream.overrun()) {
      guest.state = SlotState::gone;
      break;
    }
    auto frame = guest.stream.read_frame(session::kLobbyFrameMaximum);
    // The stream's own answers are queued even when no whole frame came out, so this stands before
    // the test of frame.
    for (const Bytes& answer : guest.stream.take_answers()) queue(slot, answer);
    if (!frame) {
      if (frame.error() == session::FrameReadError::none_yet) break;
      if (guest.stream.kept() > 0) break;
      continue;
    }
    dispatch(slot, *frame, now);
  }
}

// Routes by the guest's state first and by the phase after that. A message without a readable id
// ends the connection of a joining guest but is merely ignored from one in the lobby.
void Host::dispatch(std::size_t slot, const Message& message, std::int64_t now) {
  GuestSlot& guest = *guest_of(slot);
  const auto message_id = read_message_id(message);
  if (joining(guest.state)) {
    if (!message_id) {
      guest.state = SlotState::gone;
      return;
    }
    switch (static_cast<MessageId>(*message_id)) {
      case MessageId::join_request: on_join_request(slot, message, now); break;
      // on_join_details takes no time, being also called for held details, so the clock is
      // restarted here. A retry from service_exchanges leaves it alone.
      case MessageId::join_details: guest.joining_since = now; on_join_details(slot, message); break;
      case MessageId::password: on_password(slot, message, now); break;
      case MessageId::leave: guest.state = SlotState::gone; break;
      case MessageId::unsupported_join: refuse(slot, MessageId::version_refused); break;
      default: break;
    }
    return;
  }
  if (guest.state != SlotState::in_lobby || !message_id) return;
  const auto kind = static_cast<MessageId>(*message_id);
  if (phase_ != HostPhase::lobby && phase_ != HostPhase::between_rounds && phase_ != HostPhase::match_over) return;
  // Chat is relayed at most so often a second, and what goes past that is
  // dropped: a line is only a line. A state change is never dropped: the
  // guest waits for its echo, so a guest that sends more than a player can
  // is let go with the reason told upstream.
  start_relay_second(slot, now);
  // The old count is compared, so with a limit of 5 the fifth line sees 4 and passes while the
  // sixth sees 5 and is dropped. Only chat reaches the increment.
  if (kind == MessageId::chat && guest.relayed++ >= kMaxRelayedPerSecond) return;
  const bool change = kind == MessageId::ready || kind == MessageId::add_team || kind == MessageId::team_removed ||
                      kind == MessageId::answer || kind == MessageId::leave_between_rounds;
  // The new count is compared here, so exactly kMaxChangesPerSecond changes pass and the next one
  // ends the connection. The marks of all five kinds share one count.
  if (change && ++guest.changes > kMaxChangesPerSecond) {
    guest.state = SlotState::gone;
    note_refusal(slot, RefusalKind::flooded, guest.name);
    return;
  }
  switch (phase_) {
    case HostPhase::lobby:
      if (kind == MessageId::chat) on_chat(slot, message);
      if (kind == MessageId::ready) on_ready(slot, message);
      if (kind == MessageId::team_removed) on_team_removed(slot, message);
      if (kind == MessageId::add_team) on_add_team(slot, message);
      break;
    case HostPhase::between_rounds:
      if (kind == MessageId::chat) on_chat(slot, message);
      if (kind == MessageId::ready) on_ready(slot, message);
      if (kind == MessageId::answer) on_answer(slot, message);
      if (kind == MessageId::leave_between_rounds) {
        // Only notes that the leaving was announced, which left_players reports separately. The
        // guest stays in its slot until its connection ends.
        guest.left_notice = true;
        send_to(slot, make_number_message(id_of(MessageId::leave_confirmed), 0));
      }
      break;
    case HostPhase::match_over:
      if (kind == MessageId::answer) on_answer(slot, message);
      if (kind == MessageId::chat) on_chat(slot, message);
      break;
    default: break;
  }
}

void Host::start_relay_second(std::size_t slot, std::int64_t now) {
  GuestSlot& guest = slots_[slot];
  // The second starts with the first message after the previous one ran out. Begun at 5000, it
  // still covers 5999, and 6000 opens a new one. A clock that went backwards opens a new one too,
  // or the counts might stay full for long.
  if (now - guest.relay_second < 1000 && now >= guest.relay_second) return;
  guest.relay_second = now;
  guest.relayed = 0;
  guest.changes = 0;
}

// Slots and exchanges count together, so an address can't get twice its share by using both.
// Players already in the lobby don't count.
std::size_t Host::joining_from(std::uint32_t address) const {
  const auto from = [address](const GuestSlot& guest) { return joining(guest.state) && guest.address == address; };
  return static_cast<std::size_t>(std::count_if(slots_.begin(), slots_.end(), from) +
                                  std::count_if(exchanges_.begin(), exchanges_.end(),
                                                [&](const Exchange& exchange) { return from(exchange.guest); }));
}

// The checks run in a fixed order: locked address, full game, game key, name, version, then the
// password. The first that fails decides what is sent and what is recorded.
void Host::on_join_request(std::size_t slot, const Message& message, std::int64_t now) {
  GuestSlot& guest = *guest_of(slot);
  const auto request = read_join_request(message);
  // A request with a version block is good only as the guest's first step. Sent again at a later
  // stage, it ends the connection.
  if (!request || (request->version && guest.state != SlotState::connected)) {
    guest.state = SlotState::gone;
    return;
  }
  guest.joining_since = now;
  guest.version = version_of_request(*request);
  const std::string name = request->name.value_or(std::string());
  if (AddressRecord* record = address_record(guest.address); record && now < record->locked_until) {
    // An address that guessed too often is dropped without an answer; the
    // first such drop is told upstream, the later ones are not.
    guest.state = SlotState::gone;
    if (!record->lock_noted) {
      record->lock_noted = true;
      note_refusal(slot, RefusalKind::wrong_password, name);
    }
    return;
  }
  if (player_count_ >= settings_.player_limit) {
    refuse(slot, MessageId::game_full);
    note_refusal(slot, RefusalKind::full, name);
    return;
  }
  // The version has to be set before this line, as guests from 160 on must show the key whatever
  // the settings say. An older guest that sends a key of its own has it checked too.
  const bool key_needed = guest.version >= 160 || settings_.key_required != 0 || request->key[0] != std::byte{0};
  if (key_needed && !same_game_key(request->key, settings_.game_key)) {
    // Two messages go out, the particular one first: refuse marks the guest gone after queueing
    // the second.
    send_to(slot, make_bare_message(id_of(MessageId::not_from_list)));
    refuse(slot, MessageId::game_full);
    note_refusal(slot, RefusalKind::not_from_list, name);
    return;
  }
  // The name is tested for presence before it is read, and the same order holds in the condition
  // below.
  const bool taken = request->name && name_present(*request->name);
  if (!request->name || !is_lobby_name(*request->name) || taken) {
    refuse(slot, MessageId::name_refused);
    note_refusal(slot, taken ? RefusalKind::name_taken : RefusalKind::bad_name, name);
    return;
  }
  // Kept because on_join_details accepts only the same name again.
  guest.name = name;
  if (guest.version <= 58) {
    // Guests this old get no message at all; the refusal is only recorded for the host.
    guest.state = SlotState::gone;
    note_refusal(slot, RefusalKind::too_old, name);
    return;
  }
  if (settings_.password) {
    guest.state = SlotState::password_asked;
    send_to(slot, make_bare_message(id_of(MessageId::password_asked)));
  } else {
    accept_join(slot);
  }
}

// Asks for the details, whether no password was needed or the right one came. The guest becomes a
// player only once on_join_details accepts them.
void Host::accept_join(std::size_t slot) {
  guest_of(slot)->state = SlotState::accepted;
  send_to(slot, make_details_asked(kOwnVersion));
}

void Host::on_password(std::size_t slot, const Message& message, std::int64_t now) {
  GuestSlot& guest = *guest_of(slot);
  const auto password = read_password(message);
  if (!password) {
    guest.state = SlotState::gone;
    return;
  }
  guest.joining_since = now;
  if (player_count_ >= settings_.player_limit) {
    refuse(slot, MessageId::game_full);
    note_refusal(slot, RefusalKind::full, guest.name);
    return;
  }
  if (guest.state != SlotState::password_asked) {
    guest.state = SlotState::gone;
    return;
  }
  // From here the guest waits for the host, so the time until the answer doesn't count towards
  // giving up its slot.
  stop_owing(guest, now);
  while (!game_guesses_.empty() && now - game_guesses_.front() >= kGameGuessWindowMs) game_guesses_.pop_front();
  if (game_guesses_.size() >= kGameGuesses) {
    // The game is being guessed at: passwords wait for their turn, one
    // checked each kCheckIntervalMs, so that no number of connections guesses
    // faster and one that hangs up before its turn learns nothing. The turns
    // go in the order the passwords came: the player who knows it waits for
    // those of the other slots at most.
    guest.held_password = *password;
    guest.held_since = now;
    // The next turn may already be open, in which case a password is checked now and not at the
    // next service call.
    check_held_passwords(now);
    return;
  }
  answer_password(slot, *password, now);
}

void Host::check_held_passwords(std::int64_t now) {
  // Each check moves next_check_ on from now, not from the missed time. A late call therefore
  // makes one check and doesn't catch up on the turns that went by.
  while (now >= next_check_) {
    // The first that came, of the slots and the exchanges alike.
    std::optional<std::size_t> first;
    std::int64_t first_since = 0;
    const auto consider = [&](std::size_t key, const GuestSlot& guest) {
      // One that left before its turn takes none.
      if (!guest.held_password || guest.ended || guest.state != SlotState::password_asked) return;
      // On equal times the one considered first stays: slots before exchanges, and lower slots
      // before higher.
      if (!first || guest.held_since < first_since) {
        first = key;
        first_since = guest.held_since;
      }
    };
    for (std::size_t i = 0; i < slots_.size(); ++i) consider(i, slots_[i]);
    for (const Exchange& exchange : exchanges_) consider(exchange.id, exchange.guest);
    if (!first) return;
    // The outer optional says that a password is held; the inner one may be empty, and
    // answer_password counts that as wrong. It is taken out before the answer, since a held
    // password keeps read_frames from going on.
    const std::optional<std::string> given = *std::exchange(guest_of(*first)->held_password, std::nullopt);
    next_check_ = now + kCheckIntervalMs;
    answer_password(*first, given, now);
  }
}

void Host::answer_password(std::size_t slot, const std::optional<std::string>& given, std::int64_t now) {
  GuestSlot& guest = *guest_of(slot);
  if (given && settings_.password && *given == *settings_.password) {
    // Both clocks start afresh, so the time spent waiting for a turn isn't taken from what the
    // guest has for its details.
    guest.joining_since = now;
    guest.owing_since = now;
    accept_join(slot);
    return;
  }
  // The answer waits, so that a connection can't guess at line speed.
  const bool guessed_at = game_guesses_.size() >= kGameGuesses;
  // The guest stays in password_asked with this time set, and service or service_exchanges sends
  // the refusal once it is reached. guessed_at was read before this guess is added, so the guess
  // that reaches the threshold still gets the ordinary delay.
  guest.answer_due = now + (guessed_at ? kGuessedWrongDelayMs : kWrongPasswordDelayMs);
  note_refusal(slot, RefusalKind::wrong_password, guest.name);
  note_wrong_password(guest.address, now);
  if (game_guesses_.size() >= kMaxGameGuessRecords) game_guesses_.pop_front();
  game_guesses_.push_back(now);
}

Host::AddressRecord* Host::address_record(std::uint32_t address) {
  for (AddressRecord& record : addresses_) {
    if (record.address == address) return &record;
  }
  return nullptr;
}

// Counts wrong passwords per address within a sliding window and locks the address when they reach
// kPasswordGuesses. Loopback is left out, so it can't be locked.
void Host::note_wrong_password(std::uint32_t address, std::int64_t now) {
  if (is_loopback(address)) return;
  AddressRecord* record = address_record(address);
  if (!record) {
    if (addresses_.size() >= kMaxAddressRecords) {
      // The record that locks nothing now and was made first goes.
      const auto unlocked = std::find_if(addresses_.begin(), addresses_.end(),
                                         [now](const AddressRecord& r) { return r.locked_until <= now; });
      // If every record is still locked, the oldest goes all the same, which ends that address's
      // lock early but keeps the list bounded.
      addresses_.erase(unlocked != addresses_.end() ? unlocked : addresses_.begin());
    }
    addresses_.push_back(AddressRecord{address, {}, 0, false});
    record = &addresses_.back();
  }
  while (!record->wrong.empty() && now - record->wrong.front() >= kPasswordWindowMs) record->wrong.pop_front();
  record->wrong.push_back(now);
  if (record->wrong.size() >= kPasswordGuesses) {
    // The count starts over after a lock, so the address has its full number of guesses again.
    // Clearing lock_noted lets the first drop under the new lock be recorded.
    record->wrong.clear();
    record->locked_until = now + kPasswordLockMs;
    record->lock_noted = false;
  }
}

// Reached from dispatch and again from service_exchanges for held details. The lobby may have
// filled or changed in between, so everything is checked anew each time.
void Host::on_join_details(std::size_t slot, const Message& message) {
  GuestSlot& guest = *guest_of(slot);
  const auto details = read_join_details(message);
  if (!details) {
    guest.state = SlotState::gone;
    return;
  }
  if (player_count_ >= settings_.player_limit) {
    refuse(slot, MessageId::game_full);
    note_refusal(slot, RefusalKind::full, guest.name);
    return;
  }
  if (guest.state != SlotState::accepted) {
    guest.state = SlotState::gone;
    return;
  }
  // Worked out before settle is called, because settle ends an exchange and guest would then refer
  // to something that no longer exists.
  const Bytes extension = restamp_extension(details->extension, guest.version, guest.address);
  // Two guests can be joining under one name, as only players are compared. The first to be
  // admitted keeps it and the second is caught here.
  const bool taken = details->name && name_present(*details->name);
  const bool fits = details->name && *details->name == guest.name && details->mark >= 1 && details->mark <= 50 &&
                    details->remark.has_value();
  if (!fits || taken) {
    refuse(slot, MessageId::name_refused);
    note_refusal(slot, taken ? RefusalKind::name_taken : RefusalKind::bad_details, guest.name);
    return;
  }
  // Starts at 1, since index 0 is the host's.
  for (std::size_t index = 1; index < kLobbyPlayers; ++index) {
    if (!players_[index].present()) {
      // An exchange takes its place only now, its every answer given.
      if (slot >= slots_.size()) {
        const auto place = settle(slot, message);
        // No slot is free. The guest stays accepted with its details held, and nothing is sent
        // yet.
        if (!place) return;
        slot = *place;
      }
      admit(slot, *details, extension, index);
      return;
    }
  }
}

// Makes the guest a player: fills its record, sends it the state of the lobby, then tells the
// others. slot must be a real slot here, not an exchange id.
void Host::admit(std::size_t slot, const JoinDetails& details, const Bytes& extension, std::size_t index) {
  GuestSlot& guest = slots_[slot];
  LobbyPlayer& player = players_[index];
  player = LobbyPlayer{};
  Message fields(kLobbyPlayerBytes);
  write_text(fields, LobbyPlayer::kName, *details.name, kPlayerNameField);
  write_text(fields, LobbyPlayer::kExtension, utils::text_of(extension), TextField{49, 48, 49});
  write_text(fields, LobbyPlayer::kRemark, *details.remark, TextField{41, 40, 41});
  // Copies the whole record, zeros included, so slot, mark and flags have to be set after it or
  // they would be wiped.
  std::copy(fields.begin(), fields.end(), player.writable().begin());
  player.set_slot(static_cast<std::uint16_t>(slot));
  // on_join_details let only 1 to 50 through, so the narrow type loses nothing.
  player.set_mark(static_cast<std::int8_t>(details.mark));
  player[LobbyPlayer::kPresent] = 1;
  player[LobbyPlayer::kBack] = 1;
  player[LobbyPlayer::kTrailer] = details.trailer;
  ++player_count_;
  guest.player = static_cast<std::int32_t>(index);

  // Sent after the record is filled and counted, so the newcomer finds itself in the list.
  send_to(slot, make_player_list(static_cast<std::uint32_t>(index), players_, static_cast<std::uint8_t>(player_count_),
                                 static_cast<std::uint8_t>(team_count_)));
  for (std::size_t place = 0; place < places_.size(); ++place) {
    if (places_[place].present()) send_to(slot, make_team_place(static_cast<std::uint32_t>(place), places_[place]));
  }
  if (settings_.scheme_number >= 0 && settings_.scheme_edited == 0) {
    send_to(slot, make_builtin_scheme(static_cast<std::uint32_t>(settings_.scheme_number)));
    unready_host();
  } else {
    send_scheme(slot);
  }
  send_map(slot);
  send_to_others(make_player_joined(*details.name, player.view().subspan(LobbyPlayer::kExtension, 48), details.mark,
                                    static_cast<std::uint8_t>(slot), *details.remark, details.trailer),
                 slot);
  // Set last: until now send_to_all has passed the newcomer by, and it got only what was addressed
  // to it above.
  guest.state = SlotState::in_lobby;
  clear_ready();
}

void Host::on_chat(std::size_t slot, const Message& message) {
  if (message.size() <= 2) return;
  Message copy = message;
  // Forces the text to end inside the message whatever the guest sent as its last byte.
  copy.back() = std::byte{0};
  auto line = read_chat(copy);
  const GuestSlot& guest = slots_[slot];
  // The sender's name in the line must be that of the guest's own player, so nobody can speak
  // under another name.
  if (!line || guest.player < 0 || line->from != players_[static_cast<std::size_t>(guest.player)].name()) return;
  // A line longer than the lobby's own is relayed cut to their length.
  if (cut_chat(*line)) copy = make_chat(joined_chat(*line));
  const bool to_all = line->to == "ALL";
  // A SYS line has to begin with the sender's name and a space. From Ann, "Ann waves" is relayed
  // and "Bob waves" is dropped.
  if ((line->kind == "GLB" && to_all) || (line->kind == "SYS" && to_all && line->text.starts_with(line->from + " "))) {
    send_to_others(copy, slot);
    keep_chat(*std::move(line));
    return;
  }
  if (line->kind != "PRV") return;
  for (std::size_t index = 0; index < kLobbyPlayers; ++index) {
    if (!players_[index].present() || players_[index].name() != line->to) continue;
    // A private line to the host isn't sent anywhere, only kept for it. The return below ends the
    // search at the first player of that name.
    if (index == 0) {
      keep_chat(*std::move(line));
    } else if (const auto to = slot_of(index); to && !slots_[*to].ended) {
      send_to(*to, copy);
    }
    return;
  }
}

// The host's own line. Unlike a guest's it is kept in every case that parses, private ones
// included, so the host sees what it said.
void Host::say(std::string_view text) {
  if (phase_ != HostPhase::lobby && phase_ != HostPhase::between_rounds && phase_ != HostPhase::match_over) return;
  const Message message = make_chat(text);
  auto line = read_chat(message);
  if (!line) return;
  if (line->kind == "PRV") {
    // A private line goes to its recipient alone.
    for (std::size_t index = 1; index < kLobbyPlayers; ++index) {
      if (!players_[index].present() || players_[index].name() != line->to) continue;
      if (const auto to = slot_of(index); to && in_lobby(*to)) send_to(*to, message);
      break;
    }
  } else {
    send_to_all(message);
  }
  keep_chat(*std::move(line));
}

void Host::on_ready(std::size_t slot, const Message& message) {
  const GuestSlot& guest = slots_[slot];
  if (guest.map_position >= 0 || message.size() < 12) return;
  const auto ready = read_ready(message);
  if (!ready || ready->player >= kLobbyPlayers) return;
  LobbyPlayer& player = players_[ready->player];
  // The record must belong to the sending slot, so a guest can mark only itself.
  if (!player.present() || player.slot() != slot) return;
  // Kept as 0 or 1 whatever the byte held, so that every later player list reads.
  const std::uint8_t mark = std::to_integer<std::uint8_t>(message[4]) != 0 ? 1 : 0;
  player[LobbyPlayer::kReady] = mark;
  // Goes to the sender as well, which is the echo it waits for.
  send_to_all(make_ready(mark, ready->player));
}

// Without a team there is nothing to be ready with. Between rounds everybody must also have
// answered and enough sides be left.
bool Host::may_toggle_ready() const {
  if (team_count_ == 0) return false;
  return phase_ == HostPhase::lobby || (phase_ == HostPhase::between_rounds && all_back() && enough_sides());
}

void Host::toggle_ready() {
  if (!may_toggle_ready()) return;
  const std::uint8_t mark = players_[0].ready() ? 0 : 1;
  players_[0][LobbyPlayer::kReady] = mark;
  send_to_all(make_ready(mark, 0));
}

// Returns true while somebody still has to answer, having asked everyone in the lobby again. Once
// all are back the pending mark is dropped and nothing is sent.
bool Host::ask_answers() {
  if (!answers_pending_) return false;
  if (all_back()) {
    answers_pending_ = false;
    return false;
  }
  send_to_all(make_number_message(id_of(MessageId::answer_asked), 0));
  return true;
}

void Host::on_answer(std::size_t slot, const Message& message) {
  const auto index = read_player_index(message);
  const GuestSlot& guest = slots_[slot];
  // A guest answers for its own player only. A repeated answer changes nothing but sends the list
  // again.
  if (!index || guest.player < 0 || *index != static_cast<std::uint32_t>(guest.player)) return;
  players_[*index][LobbyPlayer::kBack] = 1;
  if (all_back()) answers_pending_ = false;
  send_answer_list();
}

void Host::send_answer_list() {
  std::array<std::uint8_t, kLobbyPlayers> back{};
  for (std::size_t i = 0; i < kLobbyPlayers; ++i) back[i] = players_[i][LobbyPlayer::kBack];
  send_to_all(make_answer_list(back));
}

bool Host::all_back() const {
  // An empty place counts as back, so only players who are present can hold up the others.
  return std::all_of(players_.begin(), players_.end(), [](const LobbyPlayer& p) { return !p.present() || p.back(); });
}

// The regular step that moves everything time decides: password turns, delayed refusals, join
// limits, leaving players and map pieces. It does nothing while a round is played or after the
// end.
void Host::service(const std::array<std::size_t, kGuestSlots>& pending, std::int64_t now) {
  if (phase_ == HostPhase::playing || phase_ == HostPhase::ended) return;
  const bool lobby = phase_ == HostPhase::lobby;
  check_held_passwords(now);
  service_exchanges(now);
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    GuestSlot& guest = slots_[i];
    if (guest.answer_due && now >= *guest.answer_due) {
      guest.answer_due.reset();
      // The refusal leaves the guest gone with a message queued, so the slot survives this pass
      // and is freed in a later one, after take_outgoing.
      refuse(i, MessageId::wrong_password);
    }
    const std::int64_t wait = guest.heard ? kJoinWaitMs : kSilentJoinWaitMs;
    const bool host_answers = guest.answer_due || guest.held_password;
    if (joining(guest.state) && !host_answers && now - guest.joining_since >= wait) guest.state = SlotState::gone;
    if (guest.ended || guest.state == SlotState::gone) {
      // A gone slot keeps its last message until the owner has taken it.
      if (!guest.ended && !guest.outgoing.empty()) continue;
      if (guest.player >= 0) {
        const auto index = static_cast<std::size_t>(guest.player);
        if (lobby) {
          remove_player(index);
          send_to_all(make_player_left(static_cast<std::uint32_t>(index)));
          unready_host();
          clear_ready();
        } else {
          // Shown present until everybody else has answered.
          players_[index][LobbyPlayer::kBack] = 1;
          // The slot keeps its player and comes through here on each call until the last answer is
          // in. Its own mark was set above, so it doesn't hold itself up.
          if (!all_back()) continue;
          remove_player(index);
          send_to_all(make_player_left(static_cast<std::uint32_t>(index)));
          if (phase_ == HostPhase::between_rounds) {
            send_answer_list();
            unready_host();
          }
        }
        guest.player = -1;
      }
      free_slot(i);
      continue;
    }
    // The next piece waits until the earlier bytes have been taken and nothing is pending for the
    // slot, so a map doesn't fill the queue past kMaxOutgoing.
    if ((lobby || phase_ == HostPhase::between_rounds) && in_lobby(i) && pending[i] == 0 && guest.outgoing.empty()) {
      send_map_piece(i);
    }
  }
}

void Host::free_slot(std::size_t slot) {
  slots_[slot] = GuestSlot{};
}

void Host::send_away(std::size_t player) {
  if (phase_ != HostPhase::lobby || player < 1 || player > 12) return;
  clear_ready();
  if (!players_[player].present()) return;
  if (const auto slot = slot_of(player)) {
    send_to(*slot, make_bare_message(id_of(MessageId::sent_away)));
    // Only marks the guest. service removes the player and tells the others once the message has
    // been taken.
    slots_[*slot].state = SlotState::gone;
  }
}

// Lists players whose guest has left but who still hold an index, split by whether they announced
// it. Slot order isn't player order, hence the sort.
std::vector<std::size_t> Host::left_players(bool with_notice) const {
  std::vector<std::size_t> left;
  for (const GuestSlot& guest : slots_) {
    if (guest.player < 0 || guest.left_notice != with_notice) continue;
    if (guest.ended || guest.state == SlotState::gone) left.push_back(static_cast<std::size_t>(guest.player));
  }
  std::sort(left.begin(), left.end());
  return left;
}

std::vector<Refusal> Host::take_refusals() {
  std::vector<Refusal> taken(std::make_move_iterator(refusals_.begin()), std::make_move_iterator(refusals_.end()));
  refusals_.clear();
  return taken;
}

void Host::queue(std::size_t slot, ByteView frame) {
  GuestSlot& guest = *guest_of(slot);
  if (guest.outgoing.size() + frame.size() > kMaxOutgoing) {
    // A peer that doesn't read what it is sent is let go.
    guest.outgoing.clear();
    guest.outgoing.shrink_to_fit();
    guest.state = SlotState::gone;
    // Marked ended as well as gone, because service would otherwise treat it as a guest with a
    // last message to deliver, and send_to must add nothing more.
    guest.ended = true;
    return;
  }
  guest.outgoing.insert(guest.outgoing.end(), frame.begin(), frame.end());
}

void Host::send_to(std::size_t slot, ByteView message) {
  // Tests ended and not gone, so a last message can still be queued for a guest that is on its way
  // out.
  if (guest_of(slot)->ended) return;
  queue(slot, session::make_frame(static_cast<std::uint8_t>(session::FrameKind::lobby), message));
}

void Host::send_to_all(ByteView message) {
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (in_lobby(i)) send_to(i, message);
  }
}

void Host::send_to_others(ByteView message, std::size_t slot) {
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (i != slot && in_lobby(i)) send_to(i, message);
  }
}

void Host::refuse(std::size_t slot, MessageId message_id) {
  // Every refusal ends the connection once its message is written.
  send_to(slot, make_bare_message(id_of(message_id)));
  guest_of(slot)->state = SlotState::gone;
}

void Host::note_refusal(std::size_t slot, RefusalKind kind, std::string name) {
  // The address is read from the guest, so this has to run before the slot or exchange is wiped.
  keep_refusal(Refusal{std::move(name), guest_of(slot)->address, kind});
}

void Host::keep_refusal(Refusal refusal) {
  refusals_.push_back(std::move(refusal));
  while (refusals_.size() > kMaxRefusals) refusals_.pop_front();
}

void Host::keep_chat(ChatLine line) {
  chat_.push_back(std::move(line));
  while (chat_.size() > kMaxChatLines) chat_.pop_front();
}

// Withdraws the host's mark and tells the guests, but sends nothing if it wasn't set.
void Host::unready_host() {
  if (!players_[0].ready()) return;
  players_[0][LobbyPlayer::kReady] = 0;
  send_to_all(make_ready(0, 0));
}

void Host::clear_ready() {
  // Clears every mark, the host's too, without sending anything.
  for (LobbyPlayer& player : players_) player[LobbyPlayer::kReady] = 0;
}

void Host::remove_player(std::size_t index) {
  for (std::size_t place = 0; place < places_.size(); ++place) {
    // The teams go first, while the owner's record still exists to have its count lowered.
    if (places_[place].present() && places_[place].owner() == index) empty_place(place);
  }
  if (players_[index].present()) {
    players_[index] = LobbyPlayer{};
    // Counted down only for a present player, so a second call for the same index does no harm.
    --player_count_;
  }
}

void Host::empty_place(std::size_t place) {
  // The owner is read before the place is blanked. The place must be occupied, since team_count_
  // is lowered without a test.
  const std::uint8_t owner = places_[place].owner();
  if (owner < kLobbyPlayers && players_[owner][LobbyPlayer::kTeams] > 0) --players_[owner][LobbyPlayer::kTeams];
  places_[place] = LobbyTeam{};
  --team_count_;
}

bool Host::in_lobby(std::size_t slot) const {
  return slots_[slot].state == SlotState::in_lobby && !slots_[slot].ended;
}

// Compares with players only, the host included; guests still joining don't reserve their names.
bool Host::name_present(std::string_view name) const {
  return std::any_of(players_.begin(), players_.end(),
                     [name](const LobbyPlayer& p) { return p.present() && p.name() == name; });
}

// Finds the guest behind a player index. The host gives nothing, since admit hands out indices
// from 1 on.
std::optional<std::size_t> Host::slot_of(std::size_t player) const {
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].player == static_cast<std::int32_t>(player)) return i;
  }
  return std::nullopt;
}

std::int32_t Host::version_of(std::size_t player) const {
  const std::uint16_t slot = players_[player].slot();
  return slot < slots_.size() ? slots_[slot].version : kOwnVersion;
}

}  // namespace pvr::protocol::lobby
