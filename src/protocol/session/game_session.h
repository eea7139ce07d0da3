/// @file game_session.h The in-game session of an online round: the
/// machines of a game in a star (the host in slot 0, guests in slots 1 to
/// 12) exchange their steps' input as numbered, compressed packets in
/// session frames; the host relays every guest's packets to the others.
/// Received input and the session's own notices wait in one inbound queue
/// per slot for the match engine. Main thread only; owns no link.
///
/// A packet (all little-endian):
///   0  u8      kind in the high four bits, the sender's slot in the low four
///   1  u24     sequence number (kind 0) or control value (kinds 1 to 3)
///   4  ...     kind 0 only: the compressed packed input
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "protocol/message_codec.h"
#include "protocol/session/link.h"
#include "sim/core/message_kinds.h"
#include "utils/bytes.h"

namespace pvr::protocol::session {

/// The most machines of a round: the host and 12 guests.
inline constexpr std::size_t kMaxMachines = 13;
/// The packing limit an online round gives.
inline constexpr std::size_t kPackingLimit = 1017;
/// The capacity of a slot's inbound queue.
inline constexpr std::uint64_t kInboundQueueBytes = 0x4000;
/// The capacity of the outbound queue, and what link backlogs are measured by.
inline constexpr std::uint64_t kOutboundQueueBytes = 4096;
/// The longest frame read from a link (its header included).
inline constexpr std::size_t kMaxPacketFrame = 1035;
/// The longest payload of a message that is packed.
inline constexpr std::uint32_t kMaxPackedPayload = 1032;

/// A machine's slot state.
namespace slot_state {
inline constexpr std::int32_t in_round = 1;  ///< received; every message delivered
inline constexpr std::int32_t leaving_on_request = 0;  ///< received; only the kept kinds delivered
inline constexpr std::int32_t leaving = -1;  ///< as 0, waiting for its grace to run out
inline constexpr std::int32_t gone = -2;     ///< nothing received from it or sent to it
}  // namespace slot_state

/// Why a slot leaves: the session's own reasons (1, 2) and the engine's (3 to 5).
namespace drop_reason {
inline constexpr std::int32_t gone = 1;         ///< dropped, or removed by the host's mask
inline constexpr std::int32_t link_closed = 2;  ///< its link closed
inline constexpr std::int32_t orderly = 3;      ///< an orderly leave
inline constexpr std::int32_t kept_waiting = 4;  ///< kept the engine waiting past its counter
inline constexpr std::int32_t backlog = 5;      ///< its link backlog stayed too long
}  // namespace drop_reason

/// What one peer's packets may make every machine record whenever they come
/// (chat lines; leaving, quitting, reports; the notices of what couldn't be
/// read and of missed packets), per sender: each kind of it is a budget of
/// kRecordedBurst messages that earns one back every kStepsPerRecorded
/// steps (five a second of the session's 50 steps), far above what a player
/// types or an honest machine sends. A message past its budget drops its
/// sender as a peer that can't be kept up with (drop_reason::backlog), and
/// the rest of its packet is left. The host holds its guests to it; a guest
/// holds the host's own packets to it and leaves the other guests' to the
/// host, which relays a guest's packets only until it drops it.
inline constexpr std::int32_t kRecordedBurst = 50;
inline constexpr std::uint64_t kStepsPerRecorded = 10;

/// The session's own notices in the inbound queues are message kinds of the
/// round (kUndecodableBody, kPlayerState, kRawPacket, kUnknownKind and
/// kSequenceGap of sim/core/message_kinds.h); each payload is little-endian
/// u32 words, then bytes.

/// Where a noted link error happened.
namespace link_place {
inline constexpr std::uint8_t host_receiving = 0;
inline constexpr std::uint8_t host_relaying = 1;
inline constexpr std::uint8_t guest_receiving = 2;
inline constexpr std::uint8_t host_sending = 3;
inline constexpr std::uint8_t guest_sending = 4;
/// The result of closing a link.
inline constexpr std::uint8_t closing = 255;
}  // namespace link_place

/// Packet kinds.
namespace packet_kind {
inline constexpr std::uint8_t data = 0;
/// From the host: the mask of slots still in the round.
inline constexpr std::uint8_t mask = 1;
/// The answer to kind 3: its value × 16 + the asking slot.
inline constexpr std::uint8_t answer = 2;
inline constexpr std::uint8_t question = 3;
}  // namespace packet_kind

/// What a session is made from.
struct SessionSetup {
  std::uint64_t machines = 0;
  /// 0: this machine is the host.
  std::uint64_t own_slot = 0;
  /// The round's logic version, handed to the message codec.
  std::uint32_t logic_version = 0;
  /// One per slot.
  std::vector<std::int32_t> logic_versions;
  /// The most packed input bytes one packet carries before compression.
  std::uint64_t packing_limit = kPackingLimit;
  /// Not owned. A guest has one, to the host; the host has machines − 1,
  /// link i − 1 leading to the guest in slot i.
  std::vector<Link*> links;
};

/// Why a setup was refused; the values are the error numbers.
enum class SetupError : std::uint8_t {
  machine_count = 0,  ///< no machines, or more than 13
  own_slot = 1,       ///< this machine's slot is not below the machines
  version_count = 2,  ///< not one logic version per machine
  link_count = 3,     ///< not one link on a guest, or machines − 1 on the host
  missing_link = 4,   ///< a link is null
};

std::string_view setup_error_text(SetupError error);

/// The setup, checked in the order of the error numbers.
std::expected<SessionSetup, SetupError> check_setup(std::uint64_t machines, std::uint64_t own_slot,
                                                    std::uint32_t logic_version,
                                                    std::vector<std::int32_t> logic_versions,
                                                    std::uint64_t packing_limit, std::vector<Link*> links);

/// A bounded packet queue that takes the room of a ring buffer of
/// `capacity` bytes: an entry of L bytes takes (L + 8) rounded up to 4, and
/// is placed whole, at the write position or wrapped to 0.
class PeerQueue {
 public:
  struct Entry {
    /// Where in the ring it was placed.
    std::uint64_t position = 0;
    utils::Bytes bytes;
  };

  explicit PeerQueue(std::uint64_t capacity);

  /// The ring bytes an entry of `length` bytes takes.
  static std::uint64_t entry_size(std::size_t length);

  /// Appends a copy of the bytes; false (and nothing changed) without room.
  bool push(utils::ByteView bytes);
  /// Removes the oldest entry; nothing when empty.
  void pop();
  /// The oldest entry's bytes; empty when the queue is.
  utils::ByteView front() const;
  /// The ring's fill in whole percent.
  std::int32_t fill() const;
  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }
  /// Every entry, oldest first.
  const std::deque<Entry>& entries() const { return entries_; }
  /// Removes every entry; both positions return to 0.
  void clear();

  std::uint64_t capacity() const { return capacity_; }
  std::uint64_t write_position() const { return write_; }
  std::uint64_t read_position() const { return read_; }

 private:
  std::uint64_t capacity_;
  std::uint64_t write_ = 0;
  std::uint64_t read_ = 0;
  std::deque<Entry> entries_;
};

/// The first 4 bytes of every packet.
struct PacketHeader {
  /// 0 to 15.
  std::uint8_t kind = 0;
  /// The slot of the machine that made the packet, 0 to 15.
  std::uint8_t slot = 0;
  /// 24 bits: the sequence number or the control value.
  std::uint32_t value = 0;
  friend bool operator==(const PacketHeader&, const PacketHeader&) = default;
};

/// The header (kind and slot cut to four bits each, the value to 24), then
/// the payload.
utils::Bytes make_packet(const PacketHeader& header, utils::ByteView payload);
/// The header of a packet; none below 4 bytes.
std::optional<PacketHeader> read_packet_header(utils::ByteView bytes);

struct U32Prefix {
  std::uint32_t value = 0;
  utils::ByteView rest;
};

/// The leading little-endian u32 (an inbound entry's kind) and the bytes
/// after it. Inbound entries always hold 4; shorter bytes read as far as
/// they go (the missing high bytes 0) with an empty rest.
U32Prefix read_u32_prefix(utils::ByteView bytes);

/// Whether a message kind is still delivered from a slot that is leaving:
/// a player's leaving, quitting, chat, state and reports, and the notices of
/// raw packets, unknown kinds and sequence gaps.
bool kept_while_leaving(std::uint32_t kind);

/// A failed link call, for the engine's reports.
struct NotedLinkError {
  std::uint64_t slot = 0;
  /// The socket error number.
  std::int32_t error = 0;
  /// One of link_place.
  std::uint8_t place = 0;
  friend bool operator==(const NotedLinkError&, const NotedLinkError&) = default;
};

/// The messages of a step's input, oldest first.
using MessageQueue = std::deque<wagame::RecordedMessage>;

/// Packs messages one after another with the message codec, into at most
/// `limit` bytes. Each message is removed from the queue, except that one
/// with a payload above 1032 bytes ends the packing and stays, with those
/// after it. Messages the codec doesn't send add nothing.
utils::Bytes pack_messages(MessageQueue& messages, std::size_t limit, std::uint32_t logic_version);

/// The in-game session. It uses its links but never destroys them; while it
/// lives they carry session frames. Not copyable or movable: the engine
/// holds it by pointer.
class GameSession {
 public:
  /// From a setup check_setup accepted (std::invalid_argument for one it
  /// refuses). Sets every link to session frames; the links must outlive
  /// the session.
  explicit GameSession(SessionSetup setup);
  /// Sets every link back to lobby frames.
  ~GameSession();
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  /// One step: watch the links, count the graces down, flush on the
  /// countdown, and receive what may be received.
  void step();

  /// Packs the messages (those taken leave the caller's queue) and queues
  /// the packed bytes, even when empty, as one outbound entry; false when
  /// the outbound queue has no room (the packed bytes are lost).
  bool queue_input(MessageQueue& messages);
  /// Sends what the outbound queue holds now and restarts the countdown at 100.
  void flush();
  /// The outbound queue's fill in percent; 1 when it holds anything below 1 %.
  std::int32_t outbound_fill() const;
  /// The bytes pending on the link towards a slot, in percent of 4096 (1
  /// when below 1 % but not zero); 0 for this machine's slot and gone slots.
  std::int32_t send_backlog(std::uint64_t slot) const;
  /// Whether the link towards a slot reports it stalled; false for this
  /// machine's own slot.
  bool peer_stalled(std::uint64_t slot) const;
  /// Lets a slot leave for a reason (3 orderly, 4 kept waiting, 5 backlog;
  /// the session's own drops use 1 and 2) with the grace the reason and the
  /// slot's logic version give. False for this machine's own slot and for a
  /// slot already leaving.
  bool drop_peer(std::uint64_t slot, std::int32_t reason);
  /// Drops a slot that fills its inbound queue with messages the engine
  /// doesn't take from it (a step's messages out of its turn): the queue
  /// keeps only the kinds kept while leaving, as an orderly leave's does, and
  /// the slot leaves as a peer that can't be kept up with
  /// (drop_reason::backlog). False as drop_peer is.
  bool drop_flooding(std::uint64_t slot);
  /// Whether receiving waits for the engine to read a slot's inbound queue
  /// (half full or more); never for this machine's own slot or a gone one.
  /// The host then skips only that slot's link; a guest, whose packets all
  /// come down one link, waits for every slot.
  bool receiving_held(std::uint64_t slot) const;

  std::uint64_t machines() const { return machines_; }
  std::uint64_t own_slot() const { return own_slot_; }
  bool is_host() const { return own_slot_ == 0; }
  std::uint32_t logic_version() const { return logic_version_; }
  /// The state of a slot (slot_state); gone for a slot of 13 or more.
  std::int32_t slot_state(std::uint64_t slot) const;
  /// The inbound queue of a slot below machines(); the engine reads the
  /// front entry and pops it.
  PeerQueue& inbound(std::uint64_t slot);
  const PeerQueue& inbound(std::uint64_t slot) const;
  /// While collecting, failed link calls are noted for the engine.
  void set_error_collecting(bool collecting) { collecting_ = collecting; }
  bool error_collecting() const { return collecting_; }
  /// The link errors noted so far; the session's list is left empty.
  std::vector<NotedLinkError> take_noted_errors();

  /// The host's mask of slots still in the round (bit s for slot s).
  std::uint32_t active_mask() const { return active_mask_; }
  /// Steps left before queued input goes out by itself.
  std::int32_t flush_countdown() const { return flush_countdown_; }
  /// The sequence number of the next data packet sent.
  std::int32_t next_sequence() const { return next_sequence_; }
  const PeerQueue& outbound() const { return outbound_; }

 private:
  /// Messages a peer may still make every machine record, and the step
  /// from which the next one is earned.
  struct RecordedBudget {
    std::int32_t left = kRecordedBurst;
    std::uint64_t earning_since = 0;
  };

  struct Machine {
    PeerQueue inbound{kInboundQueueBytes};
    std::int32_t logic_version = 0;
    /// The last error noted at each of the places 0 to 4.
    std::array<std::int32_t, 5> last_error{-1, -1, -1, -1, -1};
    std::int32_t expected_sequence = 1;
    std::int32_t grace = 0;
    std::int32_t waiting_reason = 0;
    /// Data packets refused for an empty payload; at 16 the slot is dropped.
    std::int32_t refused = 0;
    /// What its chat lines and its other recorded messages have left of
    /// their budgets (kRecordedBurst).
    RecordedBudget chat;
    RecordedBudget notices;
  };

  /// A data packet taken from a link.
  struct DataPacket {
    std::uint64_t slot = 0;
    std::int32_t gap = 0;
    utils::Bytes payload;
  };

  void watch_links();
  void count_graces();
  void receive();
  /// The next data packet; frames that give none are handled on the way.
  std::optional<DataPacket> receive_from_host();
  /// One scan of the guests' links in slot order, up to the first data packet.
  std::optional<DataPacket> receive_from_guests();
  /// Counts a data packet with an empty payload against its sender.
  void refuse_packet(std::uint64_t sender);
  /// Counts a message of a kind every machine records against its sender's
  /// budget; false when it is past it, and the sender is dropped. Kinds
  /// nobody records, and senders this machine doesn't hold to a budget,
  /// always pass.
  bool within_budget(std::uint64_t sender, std::uint32_t kind);
  /// Cuts a slot's inbound queue to the kinds kept while leaving.
  void keep_only_kept_kinds(std::uint64_t slot);
  /// The data packet of a received frame; counts the sender's sequence.
  DataPacket take_packet(std::uint64_t sender, const PacketHeader& header, utils::ByteView frame);
  void on_control(std::uint64_t sender, std::uint8_t kind, std::uint32_t value);
  void deliver_messages(std::uint64_t slot, utils::ByteView bytes);
  void send_queued();
  std::int32_t max_backlog() const;
  void send_packet(utils::ByteView packet);
  void send_control(std::uint8_t kind, std::uint32_t value);
  /// Queues an inbound message (kind, then the payload padded to 4 bytes)
  /// for a slot; lost when its queue is full.
  void queue_bytes(std::uint64_t slot, std::uint32_t kind, utils::ByteView payload);
  void queue_words(std::uint64_t slot, std::uint32_t kind, std::initializer_list<std::uint32_t> words,
                   utils::ByteView bytes = {});
  std::int32_t leave_grace(std::uint64_t slot, std::int32_t reason);
  /// Drops the slot once the grace has run out, or now without one.
  void leave_after(std::uint64_t slot, std::int32_t grace, std::int32_t reason);
  void drop_now(std::uint64_t slot, std::int32_t reason);
  void note_error(std::uint64_t slot, std::uint8_t place, std::int32_t error);
  /// The link towards a slot: on a guest always the host's.
  Link* link_towards(std::uint64_t slot) const;
  bool live(std::uint64_t slot) const { return slot_states_[slot] >= slot_state::leaving; }

  std::uint64_t machines_;
  std::uint64_t own_slot_;
  std::uint32_t logic_version_;
  std::uint64_t packing_limit_;
  std::vector<Link*> links_;
  std::vector<Machine> records_;
  std::array<std::int32_t, kMaxMachines> slot_states_{};
  PeerQueue outbound_{kOutboundQueueBytes};
  std::int32_t flush_countdown_ = 100;
  /// The steps taken, the budgets' clock.
  std::uint64_t steps_ = 0;
  std::int32_t next_sequence_ = 1;
  std::uint32_t active_mask_ = 0xFFFFFFFFu;
  bool collecting_ = false;
  std::vector<NotedLinkError> noted_;
};

}  // namespace pvr::protocol::session
