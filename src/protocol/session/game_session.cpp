/// @file game_session.cpp The in-game session: peer queues, packets, packing
/// and the session's step.
#include "protocol/session/game_session.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "protocol/session/compression.h"

namespace pvr::protocol::session {

namespace {

namespace kinds = pvr::sim::kinds;

/// Logic versions above this one give a closed link's slot a grace.
constexpr std::int32_t kGraceVersion = 120;
constexpr std::int32_t kHostLinkGrace = 25;
constexpr std::int32_t kGuestLinkGrace = 5;
/// The grace of an orderly leave, at logic version 120 and below.
constexpr std::int32_t kOrderlyGrace = 50;
/// The longest inbound entry kept when a slot's queue is cut to the kept kinds.
constexpr std::size_t kLongestKeptEntry = 1036;
/// Receiving from a slot pauses at this inbound fill (percent).
constexpr std::int32_t kInboundPause = 50;
/// A slot is dropped at this many refused data packets.
constexpr std::int32_t kRefusedPacketLimit = 16;
constexpr std::size_t kPacketHeaderBytes = 4;
/// Sending pauses above this backlog, and queued input goes out at once
/// above this outbound fill (percent).
constexpr std::int32_t kSendPause = 74;
constexpr std::int32_t kExplicitFlushCountdown = 100;
constexpr std::int32_t kStepFlushCountdown = 50;
constexpr std::uint32_t kValueMask = 0xFFFFFF;

std::uint64_t round_up_4(std::uint64_t value) { return (value + 3) / 4 * 4; }

/// Percent of the outbound queue's size, 1 when below 1 % but not 0.
std::int32_t backlog_percent(std::uint32_t pending) {
  const auto percent = static_cast<std::int32_t>(std::uint64_t{pending} * 100 / kOutboundQueueBytes);
  return percent == 0 && pending != 0 ? 1 : percent;
}

}  // namespace

std::string_view setup_error_text(SetupError error) {
  switch (error) {
    case SetupError::machine_count: return "a round has 1 to 13 machines";
    case SetupError::own_slot: return "this machine's slot is not one of the round's";
    case SetupError::version_count: return "the round doesn't give every machine a logic version";
    case SetupError::link_count: return "the round's links don't match its machines";
    case SetupError::missing_link: return "a link of the round is missing";
  }
  return "the session's setup is refused";
}

std::expected<SessionSetup, SetupError> check_setup(std::uint64_t machines, std::uint64_t own_slot,
                                                    std::uint32_t logic_version,
                                                    std::vector<std::int32_t> logic_versions,
                                                    std::uint64_t packing_limit, std::vector<Link*> links) {
  if (machines == 0 || machines > kMaxMachines) return std::unexpected(SetupError::machine_count);
  if (own_slot >= machines) return std::unexpected(SetupError::own_slot);
  if (logic_versions.size() != machines) return std::unexpected(SetupError::version_count);
  const std::uint64_t expected_links = own_slot == 0 ? machines - 1 : 1;
  if (links.size() != expected_links) return std::unexpected(SetupError::link_count);
  if (std::ranges::find(links, nullptr) != links.end()) return std::unexpected(SetupError::missing_link);
  return SessionSetup{machines, own_slot, logic_version, std::move(logic_versions), packing_limit, std::move(links)};
}

// --- PeerQueue -------------------------------------------------------------

PeerQueue::PeerQueue(std::uint64_t capacity) : capacity_(capacity) {}

std::uint64_t PeerQueue::entry_size(std::size_t length) { return round_up_4(std::uint64_t{length} + 8); }

bool PeerQueue::push(utils::ByteView bytes) {
  const std::uint64_t size = entry_size(bytes.size());
  std::uint64_t position = write_;
  if (write_ < read_) {
    // Wrapped: the entry must end before the oldest one.
    if (write_ + size >= read_) return false;
  } else if (write_ + size >= capacity_) {
    // No room before the end: it goes to the start, before the oldest.
    if (size >= read_) return false;
    position = 0;
  }
  entries_.push_back(Entry{position, utils::Bytes(bytes.begin(), bytes.end())});
  write_ = position + size;
  return true;
}

void PeerQueue::pop() {
  if (entries_.empty()) return;
  entries_.pop_front();
  if (entries_.empty()) {
    write_ = 0;
    read_ = 0;
  } else {
    read_ = entries_.front().position;
  }
}

utils::ByteView PeerQueue::front() const {
  if (entries_.empty()) return {};
  return entries_.front().bytes;
}

std::int32_t PeerQueue::fill() const {
  if (capacity_ == 0) return 0;
  const std::uint64_t used = write_ >= read_ ? write_ - read_ : write_ + capacity_ - read_;
  return static_cast<std::int32_t>(used * 100 / capacity_);
}

void PeerQueue::clear() {
  entries_.clear();
  write_ = 0;
  read_ = 0;
}

// --- Packets ---------------------------------------------------------------

// The header is one little-endian word: the kind and slot byte low, the
// 24-bit value above it.
utils::Bytes make_packet(const PacketHeader& header, utils::ByteView payload) {
  const std::uint32_t first = ((header.kind & 0x0Fu) << 4) | (header.slot & 0x0Fu);
  utils::ByteWriter out;
  out.u32(first | (header.value & kValueMask) << 8).bytes(payload);
  return out.take();
}

std::optional<PacketHeader> read_packet_header(utils::ByteView bytes) {
  const auto word = utils::load_u32(bytes, 0);
  if (!word) return std::nullopt;
  return PacketHeader{.kind = static_cast<std::uint8_t>((*word >> 4) & 0x0F),
                      .slot = static_cast<std::uint8_t>(*word & 0x0F),
                      .value = *word >> 8};
}

U32Prefix read_u32_prefix(utils::ByteView bytes) {
  U32Prefix prefix;
  const std::size_t count = std::min<std::size_t>(bytes.size(), 4);
  for (std::size_t i = 0; i < count; ++i) prefix.value |= std::to_integer<std::uint32_t>(bytes[i]) << (8 * i);
  prefix.rest = bytes.size() >= 4 ? bytes.subspan(4) : utils::ByteView{};
  return prefix;
}

bool kept_while_leaving(std::uint32_t kind) {
  switch (kind) {
    case kinds::kPlayerLeft: case kinds::kPlayerQuit: case kinds::kChat: case kinds::kPlayerState:
    case kinds::kRawPacket: case kinds::kUnknownKind: case kinds::kReport: case kinds::kSequenceGap:
      return true;
    default:
      return false;
  }
}

utils::Bytes pack_messages(MessageQueue& messages, std::size_t limit, std::uint32_t logic_version) {
  utils::Bytes buffer(limit);
  std::size_t position = 0;
  const wagame::MessageContext context{0, static_cast<std::int32_t>(logic_version), 20};
  std::array<std::byte, 1 + wagame::kPayloadBytes> record{};
  while (!messages.empty()) {
    const wagame::RecordedMessage& message = messages.front();
    if (message.length > kMaxPackedPayload) break;
    record[0] = std::byte{message.kind};
    std::ranges::copy(message.payload, record.begin() + 1);
    const auto written =
        wagame::encode_input_message(record, context, std::span<std::byte>(buffer).subspan(position));
    // A message the codec refuses adds nothing: the kind byte it may have
    // written at the position is overwritten by the next message or left
    // out of the packed bytes.
    if (written) position += *written;
    messages.pop_front();
  }
  buffer.resize(position);
  return buffer;
}

// --- GameSession -----------------------------------------------------------

GameSession::GameSession(SessionSetup setup)
    : machines_(setup.machines),
      own_slot_(setup.own_slot),
      logic_version_(setup.logic_version),
      packing_limit_(setup.packing_limit) {
  auto checked = check_setup(setup.machines, setup.own_slot, setup.logic_version, std::move(setup.logic_versions),
                             setup.packing_limit, std::move(setup.links));
  if (!checked) throw std::invalid_argument("the session's setup is refused");
  links_ = std::move(checked->links);
  records_.resize(machines_);
  for (std::uint64_t s = 0; s < machines_; ++s) records_[s].logic_version = checked->logic_versions[s];
  slot_states_.fill(slot_state::leaving);
  std::fill_n(slot_states_.begin(), machines_, slot_state::in_round);
  for (Link* link : links_) link->set_kind(static_cast<std::int32_t>(FrameKind::session));
}

GameSession::~GameSession() {
  for (Link* link : links_) link->set_kind(static_cast<std::int32_t>(FrameKind::lobby));
}

std::int32_t GameSession::slot_state(std::uint64_t slot) const {
  return slot < kMaxMachines ? slot_states_[slot] : slot_state::gone;
}

PeerQueue& GameSession::inbound(std::uint64_t slot) { return records_.at(slot).inbound; }
const PeerQueue& GameSession::inbound(std::uint64_t slot) const { return records_.at(slot).inbound; }

std::vector<NotedLinkError> GameSession::take_noted_errors() { return std::exchange(noted_, {}); }

Link* GameSession::link_towards(std::uint64_t slot) const {
  if (!is_host()) return links_.front();
  if (slot == 0 || slot >= machines_) return nullptr;
  return links_[slot - 1];
}

void GameSession::step() {
  ++steps_;
  watch_links();
  count_graces();
  if (!outbound_.empty()) {
    --flush_countdown_;
    if (flush_countdown_ < 0 || outbound_.fill() > kSendPause) {
      send_queued();
      flush_countdown_ = kStepFlushCountdown;
    }
  }
  receive();
}

void GameSession::watch_links() {
  const auto closed = [this](std::uint64_t slot, std::int32_t grace) {
    queue_words(slot, kinds::kPlayerState, {static_cast<std::uint32_t>(slot), drop_reason::link_closed});
    slot_states_[slot] = slot_state::leaving;
    leave_after(slot, records_[slot].logic_version > kGraceVersion ? grace : 0, drop_reason::link_closed);
  };
  if (!is_host()) {
    if (slot_states_[0] == slot_state::in_round && !links_.front()->is_open()) closed(0, kGuestLinkGrace);
    return;
  }
  for (std::uint64_t s = 1; s < machines_; ++s) {
    if (slot_states_[s] == slot_state::in_round && !links_[s - 1]->is_open()) closed(s, kHostLinkGrace);
  }
  // A gone guest leaves the mask once the engine has read all it sent.
  const std::uint32_t before = active_mask_;
  for (std::uint64_t s = 1; s < machines_; ++s) {
    const std::uint32_t bit = std::uint32_t{1} << s;
    if ((active_mask_ & bit) != 0 && slot_states_[s] == slot_state::gone && records_[s].inbound.empty()) {
      active_mask_ &= ~bit;
    }
  }
  if (active_mask_ != before) send_control(packet_kind::mask, active_mask_);
}

void GameSession::count_graces() {
  for (std::uint64_t s = 0; s < machines_; ++s) {
    Machine& record = records_[s];
    if (record.grace == 0) continue;
    --record.grace;
    if (record.grace == 0) drop_now(s, record.waiting_reason);
  }
}

void GameSession::receive() {
  utils::Bytes buffer(kUnpackedBytes);
  for (;;) {
    auto packet = is_host() ? receive_from_guests() : receive_from_host();
    if (!packet) return;
    if (packet->gap != 0) {
      if (!within_budget(packet->slot, kinds::kSequenceGap)) continue;
      queue_words(packet->slot, kinds::kSequenceGap,
                  {static_cast<std::uint32_t>(packet->slot), static_cast<std::uint32_t>(packet->gap)});
    }
    const auto expanded = unpack_bytes(packet->payload, std::span<std::byte, kUnpackedBytes>(buffer));
    if (expanded) {
      deliver_messages(packet->slot, utils::ByteView(buffer).first(*expanded));
    } else if (within_budget(packet->slot, kinds::kRawPacket)) {
      queue_words(packet->slot, kinds::kRawPacket,
                  {static_cast<std::uint32_t>(packet->slot), static_cast<std::uint32_t>(packet->payload.size())},
                  packet->payload);
    }
  }
}

bool GameSession::receiving_held(std::uint64_t slot) const {
  return slot != own_slot_ && slot < machines_ && live(slot) && records_[slot].inbound.fill() >= kInboundPause;
}

bool GameSession::within_budget(std::uint64_t sender, std::uint32_t kind) {
  RecordedBudget* budget = nullptr;
  switch (kind) {
    case kinds::kChat: budget = &records_[sender].chat; break;
    case kinds::kPlayerLeft: case kinds::kPlayerQuit: case kinds::kUndecodableBody: case kinds::kRawPacket:
    case kinds::kUnknownKind: case kinds::kReport: case kinds::kSequenceGap:
      budget = &records_[sender].notices;
      break;
    default: return true;
  }
  // A guest that dropped another guest on a count of its own would stop
  // stepping what the host still steps: it leaves the other guests to the
  // host, which relays their packets only until it drops them.
  if (!is_host() && sender != 0) return true;
  // Earned back one every kStepsPerRecorded steps since the last one
  // earned, never past the burst.
  const std::uint64_t earned = (steps_ - budget->earning_since) / kStepsPerRecorded;
  if (earned > 0) {
    const std::uint64_t room = static_cast<std::uint64_t>(kRecordedBurst - budget->left);
    budget->left += static_cast<std::int32_t>(std::min(earned, room));
    budget->earning_since = budget->left == kRecordedBurst ? steps_ : budget->earning_since + earned * kStepsPerRecorded;
  }
  if (budget->left > 0) {
    --budget->left;
    return true;
  }
  // One already leaving is left to its grace: dropping it again would only
  // queue another notice.
  if (slot_states_[sender] >= slot_state::leaving_on_request) drop_peer(sender, drop_reason::backlog);
  return false;
}

void GameSession::refuse_packet(std::uint64_t sender) {
  // Honest peers never send an empty payload: packing always gives at least
  // the end of the stream.
  if (++records_[sender].refused == kRefusedPacketLimit) drop_peer(sender, drop_reason::backlog);
}

std::optional<GameSession::DataPacket> GameSession::receive_from_host() {
  // Every packet comes down the one link, so a slot whose queue is half full
  // holds up the reading of all: the engine drops one that fills it out of
  // turn. Frames that give no data don't end the reading.
  for (;;) {
    if (slot_states_[0] == slot_state::gone) return std::nullopt;
    for (std::uint64_t s = 0; s < machines_; ++s) {
      if (receiving_held(s)) return std::nullopt;
    }
    auto frame = links_.front()->receive(kMaxPacketFrame);
    if (!frame) {
      note_error(0, link_place::guest_receiving, frame.error());
      return std::nullopt;
    }
    const auto header = read_packet_header(*frame);
    if (!header) continue;
    // The host relays the guests' packets with their makers' slots; one that
    // names this machine stands for the host.
    const std::uint64_t sender = header->slot == own_slot_ ? 0 : header->slot;
    if (sender >= machines_) continue;
    if (header->kind != packet_kind::data) {
      on_control(sender, header->kind, header->value);
      continue;
    }
    if (frame->size() == kPacketHeaderBytes) {
      refuse_packet(sender);
      continue;
    }
    return take_packet(sender, *header, *frame);
  }
}

std::optional<GameSession::DataPacket> GameSession::receive_from_guests() {
  for (std::uint64_t s = 1; s < machines_; ++s) {
    // A guest whose queue is half full waits on its own link; the others'
    // receiving goes on.
    if (slot_states_[s] == slot_state::gone || receiving_held(s)) continue;
    auto frame = links_[s - 1]->receive(kMaxPacketFrame);
    if (!frame) {
      note_error(s, link_place::host_receiving, frame.error());
      continue;
    }
    const auto header = read_packet_header(*frame);
    // The link names the sender: a packet whose header names another
    // machine is neither relayed nor read, so that no guest speaks for
    // another (or for the host).
    if (!header || header->slot != s) continue;
    if (header->kind != packet_kind::data) {
      on_control(s, header->kind, header->value);
      continue;
    }
    // Refused, it is not relayed either.
    if (frame->size() == kPacketHeaderBytes) {
      refuse_packet(s);
      continue;
    }
    for (std::uint64_t other = 1; other < machines_; ++other) {
      if (other == s || !live(other)) continue;
      if (auto sent = links_[other - 1]->send(*frame); !sent) {
        note_error(other, link_place::host_relaying, sent.error());
      }
    }
    return take_packet(s, *header, *frame);
  }
  return std::nullopt;
}

GameSession::DataPacket GameSession::take_packet(std::uint64_t sender, const PacketHeader& header,
                                                 utils::ByteView frame) {
  Machine& record = records_[sender];
  const auto sequence = static_cast<std::int32_t>(header.value);
  DataPacket packet;
  packet.slot = sender;
  packet.gap = static_cast<std::int32_t>(static_cast<std::uint32_t>(sequence) -
                                         static_cast<std::uint32_t>(record.expected_sequence));
  record.expected_sequence = sequence + 1;
  packet.payload.assign(frame.begin() + kPacketHeaderBytes, frame.end());
  return packet;
}

void GameSession::on_control(std::uint64_t sender, std::uint8_t kind, std::uint32_t value) {
  if (kind == packet_kind::mask) {
    if (sender != 0) return;
    for (std::uint64_t s = 0; s < machines_; ++s) {
      if ((value >> s & 1) != 0 || !live(s) || s == own_slot_) continue;
      queue_words(s, kinds::kPlayerState, {static_cast<std::uint32_t>(s), drop_reason::gone});
      if (slot_states_[s] >= slot_state::leaving_on_request) slot_states_[s] = slot_state::leaving;
      if (!is_host() && s != 0) {
        slot_states_[s] = slot_state::gone;
      } else {
        drop_now(s, drop_reason::gone);
      }
    }
  } else if (kind == packet_kind::question) {
    send_control(packet_kind::answer, value * 16 + static_cast<std::uint32_t>(sender));
  }
  // An answer (kind 2) and any other kind have no effect.
}

void GameSession::deliver_messages(std::uint64_t slot, utils::ByteView bytes) {
  const wagame::MessageContext context{static_cast<std::int32_t>(slot), static_cast<std::int32_t>(logic_version_),
                                       20};
  std::size_t position = 0;
  while (position < bytes.size()) {
    const utils::ByteView rest = bytes.subspan(position);
    auto decoded = wagame::decode_input_message(rest, context);
    if (!decoded) {
      const auto raw = [&](std::uint32_t kind) {
        if (!within_budget(slot, kind)) return;
        queue_words(slot, kind, {static_cast<std::uint32_t>(slot), static_cast<std::uint32_t>(rest.size())}, rest);
      };
      if (decoded.error() == wagame::DecodeError::not_allowed) {
        raw(kinds::kUnknownKind);
      } else if (decoded.error() == wagame::DecodeError::text_too_long &&
                 slot_states_[slot] == slot_state::in_round) {
        raw(kinds::kUndecodableBody);
      }
      return;
    }
    const wagame::RecordedMessage& message = decoded->message;
    // A message past its sender's budget drops the sender, and its
    // packet's rest is left.
    if (!within_budget(slot, message.kind)) return;
    if (slot_states_[slot] == slot_state::in_round || kept_while_leaving(message.kind)) {
      queue_bytes(slot, message.kind, utils::ByteView(message.payload).first(message.length));
    }
    position += decoded->taken;
  }
}

bool GameSession::queue_input(MessageQueue& messages) {
  return outbound_.push(pack_messages(messages, packing_limit_, logic_version_));
}

void GameSession::flush() {
  send_queued();
  flush_countdown_ = kExplicitFlushCountdown;
}

std::int32_t GameSession::outbound_fill() const {
  const std::int32_t fill = outbound_.fill();
  return fill == 0 && !outbound_.empty() ? 1 : fill;
}

std::int32_t GameSession::send_backlog(std::uint64_t slot) const {
  if (slot == own_slot_ || slot >= machines_ || slot_states_[slot] == slot_state::gone) return 0;
  const Link* link = link_towards(slot);
  return link != nullptr ? backlog_percent(link->pending()) : 0;
}

bool GameSession::peer_stalled(std::uint64_t slot) const {
  if (slot == own_slot_ || slot >= machines_) return false;
  const Link* link = link_towards(slot);
  return link != nullptr && link->stalled(slot);
}

std::int32_t GameSession::max_backlog() const {
  std::int32_t largest = 0;
  for (std::uint64_t s = 0; s < machines_; ++s) {
    if (s == own_slot_ || !live(s)) continue;
    if (const Link* link = link_towards(s)) largest = std::max(largest, backlog_percent(link->pending()));
  }
  return largest;
}

void GameSession::send_queued() {
  while (!outbound_.empty() && max_backlog() <= kSendPause) {
    utils::Bytes joined;
    do {
      const utils::ByteView entry = outbound_.front();
      // Every entry was packed within the limit; the first always goes, so
      // that the queue empties whatever the limit.
      if (!joined.empty() && joined.size() + entry.size() > packing_limit_) break;
      joined.insert(joined.end(), entry.begin(), entry.end());
      outbound_.pop();
    } while (!outbound_.empty());
    const PacketHeader header{packet_kind::data, static_cast<std::uint8_t>(own_slot_),
                              static_cast<std::uint32_t>(next_sequence_) & kValueMask};
    ++next_sequence_;
    send_packet(make_packet(header, pack_bytes(joined)));
  }
}

void GameSession::send_packet(utils::ByteView packet) {
  if (!is_host()) {
    if (slot_states_[0] == slot_state::gone) return;
    if (auto sent = links_.front()->send(packet); !sent) note_error(0, link_place::guest_sending, sent.error());
    return;
  }
  for (std::uint64_t s = 1; s < machines_; ++s) {
    if (!live(s)) continue;
    if (auto sent = links_[s - 1]->send(packet); !sent) note_error(s, link_place::host_sending, sent.error());
  }
}

void GameSession::send_control(std::uint8_t kind, std::uint32_t value) {
  send_packet(make_packet(PacketHeader{kind, static_cast<std::uint8_t>(own_slot_), value & kValueMask}, {}));
}

void GameSession::queue_bytes(std::uint64_t slot, std::uint32_t kind, utils::ByteView payload) {
  utils::Bytes entry;
  entry.reserve(4 + round_up_4(payload.size()));
  entry.push_back(static_cast<std::byte>(kind & 0xFF));
  entry.resize(4);
  entry.insert(entry.end(), payload.begin(), payload.end());
  entry.resize(4 + round_up_4(payload.size()));
  records_[slot].inbound.push(entry);
}

void GameSession::queue_words(std::uint64_t slot, std::uint32_t kind, std::initializer_list<std::uint32_t> words,
                              utils::ByteView bytes) {
  utils::ByteWriter payload;
  for (const std::uint32_t word : words) payload.u32(word);
  payload.bytes(bytes);
  queue_bytes(slot, kind, payload.bytes());
}

std::int32_t GameSession::leave_grace(std::uint64_t slot, std::int32_t reason) {
  Machine& record = records_[slot];
  std::int32_t grace = 0;
  if (reason == drop_reason::orderly) {
    keep_only_kept_kinds(slot);
    grace = record.logic_version <= kGraceVersion ? kOrderlyGrace : 0;
  } else if (reason == drop_reason::link_closed) {
    grace = record.logic_version > kGraceVersion ? (is_host() ? kHostLinkGrace : kGuestLinkGrace) : 0;
  }
  queue_words(slot, kinds::kPlayerState, {static_cast<std::uint32_t>(slot), static_cast<std::uint32_t>(reason)});
  return grace;
}

void GameSession::keep_only_kept_kinds(std::uint64_t slot) {
  Machine& record = records_[slot];
  PeerQueue kept(kInboundQueueBytes);
  for (const PeerQueue::Entry& entry : record.inbound.entries()) {
    if (entry.bytes.size() > kLongestKeptEntry) break;
    if (kept_while_leaving(read_u32_prefix(entry.bytes).value)) kept.push(entry.bytes);
  }
  record.inbound = std::move(kept);
}

bool GameSession::drop_flooding(std::uint64_t slot) {
  if (slot == own_slot_ || slot >= machines_) return false;
  keep_only_kept_kinds(slot);
  return drop_peer(slot, drop_reason::backlog);
}

bool GameSession::drop_peer(std::uint64_t slot, std::int32_t reason) {
  if (slot == own_slot_ || slot >= machines_) return false;
  const std::int32_t grace = leave_grace(slot, reason);
  if (slot_states_[slot] < 0) return false;
  slot_states_[slot] = reason == drop_reason::orderly ? slot_state::leaving_on_request : slot_state::leaving;
  if (is_host() || slot == 0) {
    leave_after(slot, grace, reason);
  } else if (reason != drop_reason::orderly) {
    slot_states_[slot] = slot_state::gone;
  }
  return true;
}

void GameSession::leave_after(std::uint64_t slot, std::int32_t grace, std::int32_t reason) {
  if (grace > 0) {
    records_[slot].grace = grace;
    records_[slot].waiting_reason = reason;
  } else {
    drop_now(slot, reason);
  }
}

void GameSession::drop_now(std::uint64_t slot, std::int32_t reason) {
  queue_words(slot, kinds::kPlayerState, {static_cast<std::uint32_t>(slot), drop_reason::gone});
  slot_states_[slot] = slot_state::gone;
  // A gone slot has no grace left to run out, so it is not dropped twice.
  records_[slot].grace = 0;
  if (!is_host()) {
    // Without the host a guest hears from nobody.
    std::fill_n(slot_states_.begin(), machines_, slot_state::gone);
    for (Machine& record : records_) record.grace = 0;
  }
  Link* link = link_towards(slot);
  if (link == nullptr) return;
  const std::int32_t closed = link->close(reason);
  if (collecting_ && closed != 0) noted_.push_back(NotedLinkError{slot, closed, link_place::closing});
}

void GameSession::note_error(std::uint64_t slot, std::uint8_t place, std::int32_t error) {
  if (!collecting_ || error == 0 || error == link_error::nothing_to_read) return;
  std::int32_t& last = records_[slot].last_error[place];
  if (last == error) return;
  last = error;
  noted_.push_back(NotedLinkError{slot, error, place});
}

}  // namespace pvr::protocol::session
