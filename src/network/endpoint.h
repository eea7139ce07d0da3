/// @file endpoint.h IPv4 endpoints and their dotted text.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pvr::network {

/// An IPv4 endpoint, both numbers in host byte order: the dotted text a.b.c.d
/// is a * 2^24 + b * 2^16 + c * 2^8 + d.
struct Endpoint {
  std::uint32_t address = 0;
  std::uint16_t port = 0;
  friend bool operator==(const Endpoint&, const Endpoint&) = default;
};

/// "a.b.c.d", most significant byte first.
std::string ipv4_text(std::uint32_t address);
/// Exactly four decimal parts of 0 to 255 separated by single dots, without
/// leading zeros (a lone 0 is fine); none for any other text.
std::optional<std::uint32_t> read_ipv4(std::string_view text);

/// 10.0.0.0/8, 172.16.0.0/12, 192.168.0.0/16 or 169.254.0.0/16 (host byte order).
bool is_private_address(std::uint32_t address);
/// An address no guest can connect to: unspecified (0.0.0.0), multicast
/// (224.0.0.0/4) or the broadcast 255.255.255.255 (host byte order).
bool is_unjoinable_address(std::uint32_t address);
/// The first address that is neither private nor in 127.0.0.0/8.
std::optional<std::uint32_t> first_public_address(std::span<const std::uint32_t> addresses);

}  // namespace pvr::network
