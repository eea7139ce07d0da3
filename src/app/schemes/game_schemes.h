/// @file game_schemes.h The application's scheme source for its lobby
/// games, backed by the built-in schemes of the game folder's WA.exe, and a
/// hosted game's first settings: built-in scheme 2 and a library map drawn
/// at random.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "assets/schemes/builtin_schemes.h"
#include "filesystem/game_folder.h"
#include "protocol/lobby/host.h"

namespace pvr::app {

class GameSchemes final : public protocol::lobby::SchemeSource {
 public:
  /// Copies the 17 built-in schemes; until the first call there are none.
  void set_builtins(const assets::BuiltinSchemes& schemes);
  /// None without built-in schemes or for a number outside 1 to 17.
  std::optional<assets::SchemeBlock> builtin(std::int32_t number) const override;
  /// The program's default extended options, with or without built-in schemes.
  std::array<std::uint8_t, assets::kExtendedSize> default_extended() const override;
  /// The block's extended options break none of their range rules.
  bool check(const assets::SchemeBlock& block) const override;

 private:
  assets::BuiltinSchemes schemes_;
  bool present_ = false;
};

/// The settings a hosted game starts from before anything is chosen.
protocol::lobby::LobbySettings default_lobby_settings();
/// The defaults with built-in scheme 2 (when the source has it) and the
/// library map in row (random bits mod 52) of the map library.
protocol::lobby::LobbySettings initial_host_settings(const protocol::lobby::SchemeSource& schemes,
                                                     std::uint32_t random_bits);
/// A named library map, with its cavern flag.
protocol::lobby::LobbyMap library_map_choice(std::string_view name);
/// The round seed of a named map drawn from its hole table (the random bits
/// themselves where the table draws nothing); none for the host's own map.
std::optional<std::uint32_t> library_map_seed(const protocol::lobby::LobbyMap& map,
                                              const filesystem::GameFolder& folder, std::uint32_t random_bits);

}  // namespace pvr::app
