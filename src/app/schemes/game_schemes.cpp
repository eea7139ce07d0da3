/// @file game_schemes.cpp The built-in schemes as the lobby asks for them,
/// and a hosted game's first settings.
#include "app/schemes/game_schemes.h"

#include <algorithm>

#include "assets/maps/files/map_file.h"
#include "assets/maps/land_of_map.h"
#include "assets/schemes/scheme_file.h"

namespace pvr::app {

namespace lobby = protocol::lobby;

// Each call replaces the whole set, and nothing sets present_ back to false, so builtin answers
// from the latest set from then on.
void GameSchemes::set_builtins(const assets::BuiltinSchemes& schemes) {
  schemes_ = schemes;
  present_ = true;
}

std::optional<assets::SchemeBlock> GameSchemes::builtin(std::int32_t number) const {
  // The range is tested before the lookup, so the -1 that default_lobby_settings puts in
  // scheme_number gives none instead of reaching builtin_scheme_block.
  if (!present_ || number < 1 || number > static_cast<std::int32_t>(assets::kBuiltinSchemeCount)) return std::nullopt;
  return assets::builtin_scheme_block(schemes_, number);
}

std::array<std::uint8_t, assets::kExtendedSize> GameSchemes::default_extended() const {
  // The array starts zeroed, so bytes the defaults don't cover stay 0; the defaults must not be
  // longer than kExtendedSize.
  std::array<std::uint8_t, assets::kExtendedSize> block{};
  const auto defaults = assets::default_extended_options();
  std::copy(defaults.begin(), defaults.end(), block.begin());
  return block;
}

bool GameSchemes::check(const assets::SchemeBlock& block) const {
  // Only the extended options are looked at: a block passes whatever its other bytes hold. The
  // call gives a value for a broken rule, hence the negation.
  return !assets::check_extended_ranges(std::span(block).subspan(assets::kExtendedAt, assets::kExtendedSize));
}

lobby::LobbySettings default_lobby_settings() {
  lobby::LobbySettings settings;
  settings.extension_source = lobby::ExtensionSource{0, true, 0, 0, 1, lobby::kStampBase};
  settings.mark = 1;
  settings.trailer = 0;
  settings.game_key = "extern";
  settings.key_required = 0;
  settings.password.reset();
  settings.player_limit = 7;
  settings.team_worms = 3;
  settings.scheme_number = -1;
  settings.scheme_edited = 0;
  settings.scheme_block = {};
  settings.scheme_need = -7;
  settings.map = lobby::LobbyMap{};
  settings.map.need = -1;
  return settings;
}

lobby::LobbySettings initial_host_settings(const lobby::SchemeSource& schemes, std::uint32_t random_bits) {
  lobby::LobbySettings settings = default_lobby_settings();
  // Without built-in schemes the settings keep number -1 and the empty block.
  if (const auto block = schemes.builtin(2)) {
    settings.scheme_number = 2;
    settings.scheme_block = *block;
  }
  const auto names = assets::map_library_names();
  // The remainder keeps the row inside the library: with 52 maps, random bits 105 pick row 1. The
  // default map is replaced whole, its need of -1 included.
  settings.map = library_map_choice(names[random_bits % names.size()].name);
  return settings;
}

lobby::LobbyMap library_map_choice(std::string_view name) {
  lobby::LobbyMap map;
  // The cavern flag is looked up by name and goes into the field with it; the field must fit
  // map.name.
  const utils::Bytes field = lobby::name_field(name, assets::is_cavern_library_map(name));
  std::copy(field.begin(), field.end(), map.name.begin());
  map.kind = 1;
  map.need = -7;
  return map;
}

std::optional<std::uint32_t> library_map_seed(const lobby::LobbyMap& map, const filesystem::GameFolder& folder,
                                              std::uint32_t random_bits) {
  // Kind 0 is the host's own map, which has no library name to look up; library_map_choice sets
  // kind 1.
  if (map.kind == 0) return std::nullopt;
  return assets::read_library_map_number(folder, lobby::name_text(map.name), random_bits);
}

}  // namespace pvr::app
