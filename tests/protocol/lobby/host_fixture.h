/// @file host_fixture.h A lobby host held in memory and guests scripted
/// frame by frame: what a guest sends is framed and fed through receive,
/// what the host queued for it is cut into messages again.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/schemes/scheme_file.h"
#include "protocol/lobby/catalogue.h"
#include "protocol/lobby/chat.h"
#include "protocol/lobby/extension.h"
#include "protocol/lobby/host.h"
#include "protocol/session/frame.h"

namespace pvr::protocol::lobby::test {

/// Built-in scheme 2 only when asked for; the program's default extended options.
class FixedSchemes : public SchemeSource {
 public:
  std::optional<assets::SchemeBlock> builtin(std::int32_t) const override { return std::nullopt; }
  std::array<std::uint8_t, assets::kExtendedSize> default_extended() const override {
    std::array<std::uint8_t, assets::kExtendedSize> block{};
    const auto defaults = assets::default_extended_options();
    std::copy(defaults.begin(), defaults.end(), block.begin());
    return block;
  }
  bool check(const assets::SchemeBlock&) const override { return true; }
};

/// A guest's address in network byte order from its dotted parts.
constexpr std::uint32_t address(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
  return std::uint32_t{a} | (std::uint32_t{b} << 8) | (std::uint32_t{c} << 16) | (std::uint32_t{d} << 24);
}

inline VersionBlock version_block(std::int32_t version) {
  VersionBlock block = make_version_block(0);
  block[0] = static_cast<std::uint32_t>(16'000'000 + version);
  return block;
}

/// A tagged extension record naming a build.
inline utils::Bytes extension_with_build(std::uint16_t build) {
  utils::ByteWriter record;
  record.u32(kTaggedMagic).u8(0).u8(2).u8(0).u16(build);
  return stuff_extension(record.bytes());
}

inline LobbySettings plain_settings() {
  LobbySettings settings;
  settings.name = "Host";
  settings.extension_source = ExtensionSource{0, true, 0, 0, 1, kStampBase};
  settings.map.need = -1;
  return settings;
}

inline std::uint16_t id_of_message(const Message& message) { return read_message_id(message).value_or(0xFFFF); }

class Lobby {
 public:
  explicit Lobby(LobbySettings settings = plain_settings()) : host(std::move(settings), schemes) {}

  std::size_t connect(std::uint32_t from = address(198, 51, 100, 7)) { return host.accept_guest(from, now).value(); }

  void send(std::size_t slot, const Message& message) {
    host.receive(slot, session::make_frame(1, message), now);
  }

  /// The messages queued for a slot, cut from its outgoing bytes.
  std::vector<Message> take(std::size_t slot) {
    session::FramedStream stream;
    const utils::Bytes bytes = host.take_outgoing(slot);
    stream.append(bytes);
    std::vector<Message> messages;
    while (auto frame = stream.read_frame(session::kLobbyFrameMaximum)) messages.push_back(*std::move(frame));
    return messages;
  }

  std::vector<std::uint16_t> ids(std::size_t slot) {
    std::vector<std::uint16_t> out;
    for (const Message& m : take(slot)) out.push_back(id_of_message(m));
    return out;
  }

  void service(std::array<std::size_t, kGuestSlots> pending = {}) { host.service(pending, now); }

  /// Connects and joins a guest; its messages are taken.
  std::size_t join(std::string_view name, std::int32_t version = 500, utils::ByteView extension = {},
                   std::uint32_t from = address(198, 51, 100, 7)) {
    const std::size_t slot = connect(from);
    send(slot, make_join_request(name, "extern", version_block(version)));
    if (host.settings().password) send(slot, make_password(*host.settings().password));
    send(slot, make_join_details(name, extension, 1, "", 0));
    take(slot);
    return slot;
  }

  std::size_t player_of(std::size_t slot) const { return static_cast<std::size_t>(host.slot(slot).player); }

  /// Drains every slot's outgoing bytes.
  void drain() {
    for (std::size_t i = 0; i < kGuestSlots; ++i) host.take_outgoing(i);
  }

  FixedSchemes schemes;
  Host host;
  std::int64_t now = 1'000;
};

inline utils::Bytes team_block(std::string_view name, std::uint8_t computer = 0) {
  utils::Bytes block(kTeamBlockBytes);
  std::copy(name.begin(), name.end(), reinterpret_cast<char*>(block.data()) + 1);
  block[154] = std::byte{computer};
  return block;
}

}  // namespace pvr::protocol::lobby::test
