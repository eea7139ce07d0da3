/// @file game_session.cpp The in-game session.
#include "protocol/session/game_session.h"

#include <utility>

namespace pvr::protocol::session {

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
  return SessionSetup{machines, own_slot, logic_version, std::move(logic_versions), packing_limit, std::move(links)};
}

PeerQueue::PeerQueue(std::uint64_t capacity) : capacity_(capacity) {}
std::uint64_t PeerQueue::entry_size(std::size_t length) { return (std::uint64_t{length} + 8 + 3) / 4 * 4; }
bool PeerQueue::push(utils::ByteView) { return false; }
void PeerQueue::pop() {}
utils::ByteView PeerQueue::front() const { return {}; }
std::int32_t PeerQueue::fill() const { return 0; }
void PeerQueue::clear() {}

utils::Bytes make_packet(const PacketHeader&, utils::ByteView) { return {}; }
std::optional<PacketHeader> read_packet_header(utils::ByteView) { return std::nullopt; }
U32Prefix read_u32_prefix(utils::ByteView bytes) { return {0, bytes}; }
bool kept_while_leaving(std::uint32_t) { return false; }
utils::Bytes pack_messages(MessageQueue&, std::size_t, std::uint32_t) { return {}; }

GameSession::GameSession(SessionSetup setup)
    : machines_(setup.machines),
      own_slot_(setup.own_slot),
      logic_version_(setup.logic_version),
      packing_limit_(setup.packing_limit),
      links_(std::move(setup.links)) {}
GameSession::~GameSession() = default;
void GameSession::step() {}
bool GameSession::queue_input(MessageQueue&) { return false; }
void GameSession::flush() {}
std::int32_t GameSession::outbound_fill() const { return 0; }
std::int32_t GameSession::send_backlog(std::uint64_t) const { return 0; }
bool GameSession::peer_stalled(std::uint64_t) const { return false; }
bool GameSession::drop_peer(std::uint64_t, std::int32_t) { return false; }
std::int32_t GameSession::slot_state(std::uint64_t) const { return slot_state::gone; }
PeerQueue& GameSession::inbound(std::uint64_t slot) { return records_.at(slot).inbound; }
const PeerQueue& GameSession::inbound(std::uint64_t slot) const { return records_.at(slot).inbound; }
std::vector<NotedLinkError> GameSession::take_noted_errors() { return std::exchange(noted_, {}); }

}  // namespace pvr::protocol::session
