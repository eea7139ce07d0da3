/// @file make_match_request.cpp The steps of make_match_request, the
/// set-up generator and the reading of players' version records.
#include "sim/setup/make_match_request.h"

#include <algorithm>
#include <utility>

#include "sim/setup/names.h"
#include "sim/setup/option_tables.h"
#include "utils/bytes.h"

namespace pvr::sim::setup {

namespace {

// The 49 record bytes go to the front and the remaining 15 stay zero, so a search for the first
// zero byte succeeds at index 49 at the latest.
constexpr std::size_t kVersionBuffer = 64;

// Indexed by a slot's special_weapon. Row 3, for example, gives weapon 4: one below logic version
// -2, two from there on.
constexpr std::array<TeamWeapon, 8> kTeamWeapons{{
    {1, 1, 44},
    {3, 3, 26},
    {1, 1, 53},
    {1, 2, 4},
    {1, 1, 5},
    {3, 2, 52},
    {1, 1, 43},
    {1, 1, 24},
}};

// Indexed by weapon id; entry 0 is a filler, as the loops start at 1. Weapon 10 is {4, 8}, so its
// ammo is scheme byte 216 + 16 = 232 and its delay byte 234. Weapons may share a scheme number: 24
// and 25 both read the delay byte of number 37, while 19 and 22 share 15 but look in different
// halves of the scheme.
constexpr std::array<WeaponKind, kWeaponCount> kWeaponKinds{{
    {0, 0},  {0, 0},  {1, 0},  {2, 0},  {32, 0}, {36, 0}, {3, 0},  {4, 0},  {7, 0},  {20, 0},  // 0-9
    {4, 8},  {9, 0},  {8, 0},  {10, 0}, {11, 0}, {12, 0}, {16, 0}, {17, 0}, {18, 0}, {15, 8},  // 10-19
    {19, 0}, {28, 0}, {15, 0}, {29, 0}, {37, 0}, {37, 1}, {38, 0}, {13, 0}, {14, 0}, {17, 8},  // 20-29
    {2, 8},  {12, 8}, {21, 0}, {22, 0}, {23, 0}, {30, 0}, {3, 8},  {24, 0}, {26, 0}, {25, 0},  // 30-39
    {27, 0}, {5, 8},  {1, 8},  {34, 0}, {31, 0}, {11, 8}, {13, 8}, {6, 0},  {5, 0},  {6, 8},   // 40-49
    {16, 8}, {7, 8},  {33, 0}, {35, 0}, {14, 8}, {9, 8},  {18, 8}, {0, 2},  {0, 2},  {10, 8},  // 50-59
    {0, 8},  {8, 8},  {39, 3}, {40, 3}, {42, 3}, {41, 3}, {43, 6}, {44, 5}, {0, 7},  {0, 4},   // 60-69
    {0, 7},                                                                                    // 70
}};

/// Built-in schemes whose own bytes set-up reads.
constexpr std::array<std::int8_t, 11> kBuiltinsWithOwnBytes{1, 2, 3, 6, 8, 9, 13, 14, 15, 16, 17};

// Reads the byte as two's complement, so 0xFF becomes -1 and scheme bytes can carry negative ammo
// or delays.
std::int8_t signed_byte(std::uint8_t b) { return static_cast<std::int8_t>(b); }

/// Byte n of a view, 0 past its end.
std::uint8_t byte_or_zero(std::span<const std::byte> bytes, std::size_t n) {
  return n < bytes.size() ? std::to_integer<std::uint8_t>(bytes[n]) : 0;
}

// Turns 4-byte colour entries into packed 3-byte ones by dropping each entry's fourth byte: entry
// 2 goes from bytes 8-10 to bytes 6-8.
template <std::size_t N>
void copy_table_colours(std::array<std::uint8_t, 768>& colours, const std::array<std::byte, N>& table) {
  // The loop below reads up to byte 4 x 255 + 2 = 1022, so a smaller table has to be refused at
  // compile time.
  static_assert(N == 1024);
  for (std::size_t c = 0; c < 256; ++c) {
    for (std::size_t k = 0; k < 3; ++k) colours[3 * c + k] = std::to_integer<std::uint8_t>(table[4 * c + k]);
  }
}

// Both arrays share N, so a picture whose size differs from its destination doesn't compile.
template <std::size_t N>
void copy_art(std::array<std::uint8_t, N>& art, const std::array<std::byte, N>& bytes) {
  std::ranges::transform(bytes, art.begin(), [](std::byte b) { return std::to_integer<std::uint8_t>(b); });
}

// Keeps the low 16 bits, so sums past the range wrap instead of saturating: 32768 becomes -32768.
std::int16_t wrap16(std::int32_t v) { return static_cast<std::int16_t>(v); }

/// Health with handicap: e + (hc x e x 25) / 100, truncated toward zero.
std::int32_t handicapped_health(std::uint8_t energy, std::int8_t handicap) {
  // Energy 50 with handicap 1 gives 50 + 1250 / 100 = 62, and with handicap -1 gives 50 - 12 = 38.
  // Multiplying before dividing keeps the fraction until the last step.
  return energy + (handicap * energy * 25) / 100;
}

/// The delays every alliance starts with, by weapon id.
std::array<std::int16_t, kWeaponCount> initial_delays(const MatchRequest& record, const SettingsRecord& request) {
  const auto& scheme = request.scheme;
  // Taken from the request's options, not from record.logic_version, so copy_description must have
  // run first.
  const std::int32_t lv = request.block.options.logic_version();
  std::array<std::int16_t, kWeaponCount> delays{};
  for (std::size_t w = 1; w < kWeaponCount; ++w) {
    const auto [s, type] = kWeaponKinds[w];
    // The delay sits two bytes after the weapon's ammo byte at 36 + 4s. Types 2, 4 and 7 discard
    // this value and keep delay 0.
    const std::int8_t b = signed_byte(scheme[38 + 4 * s]);
    std::int32_t d = 0;
    switch (type) {
      case 0:
      case 1:
        d = b;
        break;
      case 3:
      case 6:
        d = lv >= 92 ? b : 0;
        break;
      case 5:
        d = lv >= 420 ? b : 0;
        break;
      case 8:
        d = signed_byte(scheme[218 + 4 * s]);
        break;
      default:
        break;
    }
    // From logic version 406 on, a negative delay moves one further down: -1 becomes -2, and -128
    // becomes -129, which no longer fits a byte.
    if (lv >= 406 && d < 0) --d;
    delays[w] = wrap16(d);
  }
  // Weapon 41 is a super weapon, so the built-in bytes read next can still give it a delay after
  // this reset.
  if (lv < 53) delays[41] = 0;
  // The built-in scheme's own bytes replace the delay of types 3 and 8 where they are non-zero; a
  // zero keeps the value found above. The replacement doesn't go through the step for negative
  // delays.
  if (const auto own = builtin_bytes_at_hand(record)) {
    for (std::size_t w = 1; w <= 67; ++w) {
      const auto [s, type] = kWeaponKinds[w];
      std::int8_t b = 0;
      if (type == 3) b = signed_byte(byte_or_zero(*own, 38 + 4 * s));
      if (type == 8) b = signed_byte(byte_or_zero(*own, 218 + 4 * s));
      if (b != 0) delays[w] = b;
    }
  }
  delays[0] = 0;
  return delays;
}

/// Adds one team's ammo from the scheme (and the built-in scheme's own
/// bytes) to its alliance row.
void add_team_ammo(const MatchRequest& record, const SettingsRecord& request, AllianceRow& row) {
  const auto& scheme = request.scheme;
  auto& ammo = row.ammo_counts;
  // Stops at 67, so the ammo of weapons 68 to 70 stays as the row already has it.
  for (std::size_t w = 1; w <= 67; ++w) {
    const auto [s, type] = kWeaponKinds[w];
    // Weapon 25 takes nothing from the scheme here; the second pass can stock it under built-in
    // scheme 17.
    if (type == 1) continue;
    if (type == 2) {
      ammo[w] = -1;
      continue;
    }
    // An unlimited stock (-1) stays unlimited whatever a further team would add. Super weapons are
    // exempt: -1 plus a scheme count of 2 becomes 1.
    if (type != 8 && ammo[w] == -1) continue;
    const std::int8_t c = signed_byte(type == 8 ? scheme[216 + 4 * s] : scheme[36 + 4 * s]);
    // A count of 10 means unlimited and replaces the sum; other counts add up, so 3 in the row and
    // 2 in the scheme make 5.
    ammo[w] = c == 10 ? std::int16_t{-1} : wrap16(ammo[w] + c);
  }
  const auto own = builtin_bytes_at_hand(record);
  if (!own) return;
  for (std::size_t w = 1; w <= 67; ++w) {
    const auto [s, type] = kWeaponKinds[w];
    // Here -1 is final for super weapons too, unlike in the first pass.
    if (ammo[w] == -1) continue;
    std::optional<std::size_t> at;
    if (type == 3 || (type == 1 && record.builtin_scheme == 17)) at = 36 + 4 * s;
    if (type == 8) at = 216 + 4 * s;
    if (!at) continue;
    const std::int8_t c = signed_byte(byte_or_zero(*own, *at));
    // A 10 in the built-in bytes is stored as -2, not -1. The tests for -1 don't match it, so
    // another team of the same alliance goes through the additions again.
    ammo[w] = c == 10 ? std::int16_t{-2} : wrap16(ammo[w] + c);
  }
}

}  // namespace

std::span<const TeamWeapon, 8> team_weapon_table() { return kTeamWeapons; }

std::span<const WeaponKind, kWeaponCount> weapon_kinds() { return kWeaponKinds; }

// The returned view borrows from record.builtin_scheme_bytes and mustn't outlive it or a change to
// it. It can end before the offsets its users compute, which is why they read it through
// byte_or_zero.
std::optional<std::span<const std::byte>> builtin_bytes_at_hand(const MatchRequest& record) {
  if (std::ranges::find(kBuiltinsWithOwnBytes, record.builtin_scheme) == kBuiltinsWithOwnBytes.end()) {
    return std::nullopt;
  }
  if (record.builtin_scheme_bytes.size() <= 5) return std::nullopt;
  return std::span<const std::byte>(record.builtin_scheme_bytes).subspan(5);
}

// Slots are tried in place order, so when two teams share a name the lowest slot wins.
std::optional<std::size_t> find_slot_by_name(const MatchRequest& record, std::span<const std::byte> name) {
  for (std::size_t k = 0; k < kTeamSlots; ++k) {
    const auto& slot = record.teams[k];
    if (slot.present && same_name(name_bytes(slot.team_name), name)) return k;
  }
  return std::nullopt;
}

// The set-up generator.

std::uint32_t setup_random_step(std::uint32_t state) {
  const std::uint32_t a = state * 214013u + 2531011u;
  const std::uint32_t b = a * 214013u + 2531011u;
  return (a & 0x7FFF0000u) + ((b >> 16) & 0x7FFFu);
}

// The state steps even when n is 1 and the value is bound to be 0, so the number of draws affects
// later draws and the round's seed. With state 7 and n = 3 the value is 1.
std::uint32_t setup_draw(std::uint32_t& state, std::uint32_t n) {
  const std::uint32_t value = state % n;
  state = setup_random_step(state);
  return value;
}

// Version records.

void read_version_item(std::span<const std::uint8_t> buffer, std::size_t position, PlayerVersion& version) {
  const auto bytes = std::as_bytes(buffer);
  const auto length = pvr::utils::load_u8(bytes, position);
  const auto tag = pvr::utils::load_u8(bytes, position + 1);
  // Both header bytes must lie in the buffer before the value is looked at.
  if (!length || !tag) return;
  const std::size_t at = position + 2;
  // Each value is read only where it lies wholly inside the buffer.
  const auto u16 = pvr::utils::load_u16(bytes, at);
  const auto u32 = pvr::utils::load_u32(bytes, at);
  const auto u64 = pvr::utils::load_u64(bytes, at);
  switch (*tag) {
    case 0:
      // The short form is widened through a signed type, so 0xFFFF reads as -1 and not 65535.
      if (*length == 2 && u16) version.game_version = static_cast<std::int16_t>(*u16);
      if (*length == 4 && u32) version.game_version = static_cast<std::int32_t>(*u32);
      break;
    case 1:
      if (*length == 2 && u16) version.tag1 = *u16;
      break;
    case 2: {
      std::optional<std::uint16_t> language;
      if (*length == 1) language = pvr::utils::load_u8(bytes, at);
      if (*length == 2) language = u16;
      // A value of 9 or more is ignored and leaves the language as it was.
      if (language && *language < 9) version.language = *language;
      break;
    }
    case 3:
      if (*length == 2 && u16) version.proposed_logic = static_cast<std::int16_t>(*u16);
      if (*length == 4 && u32) version.proposed_logic = static_cast<std::int32_t>(*u32);
      break;
    case 4:
      if (*length == 4 && u32) version.tag4 = *u32 ^ kVersionItemMasks.tag4;
      break;
    case 5:
      // The 4-byte form leaves the high word of tag5 zero.
      if (*length == 4 && u32) version.tag5 = *u32 ^ kVersionItemMasks.tag5_short;
      // Each 32-bit half is unmasked with its own mask before the two are joined again.
      if (*length == 8 && u64) {
        const std::uint64_t low = static_cast<std::uint32_t>(*u64) ^ kVersionItemMasks.tag5_low;
        const std::uint64_t high = static_cast<std::uint32_t>(*u64 >> 32) ^ kVersionItemMasks.tag5_high;
        version.tag5 = low | (high << 32);
      }
      break;
    default:
      break;
  }
}

std::expected<PlayerVersion, SetupFailure> parse_version_record(std::span<const std::uint8_t, 49> record) {
  std::array<std::uint8_t, kVersionBuffer> buffer{};
  std::ranges::copy(record, buffer.begin());
  PlayerVersion version;
  const auto bytes = std::as_bytes(std::span(buffer));
  const std::uint32_t magic = pvr::utils::get_u32(bytes, 0);
  // The plain form carries one unsigned byte, a game version of 0 to 255; the other fields keep
  // their defaults.
  if (magic == kPlainVersionMagic) {
    version.game_version = buffer[4];
    return version;
  }
  // An empty or unknown record isn't a failure: the player gets the defaults.
  if (magic != kItemVersionMagic) return version;

  // Both walks move by signed lengths read from the record; a position that
  // would leave the buffer ends the record as one the outside game can't
  // walk to its end (it would read and write outside its copy).
  const auto inside = [](std::int32_t p) { return p >= 0 && p < static_cast<std::int32_t>(kVersionBuffer); };
  // The text ends at its first zero byte. This must be found before the first walk, which writes
  // zeros into the buffer.
  const auto n = static_cast<std::int32_t>(std::ranges::find(buffer, std::uint8_t{0}) - buffer.begin());
  std::int32_t p = 4;
  // Restores the zero bytes that a zero-terminated text can't hold: each visited byte is the
  // distance to the next one and is itself replaced by 0. With 3 at byte 4 the walk goes on at
  // byte 7. Returning to a visited byte reads 0, which is how a loop is caught.
  while (p < n) {
    const std::int8_t step = signed_byte(buffer[static_cast<std::size_t>(p)]);
    if (step == 0) return std::unexpected(kEndlessVersionRecord);
    buffer[static_cast<std::size_t>(p)] = 0;
    p += step;
    if (!inside(p)) return std::unexpected(kEndlessVersionRecord);
  }
  if (p != n) return version;

  // A trial walk over the items, before any field is set. A length of 4 moves 6 bytes on, past
  // length, tag and value. A signed length of -2 would stand still, so the item count is limited
  // to n.
  p = 5;
  std::int32_t items = 0;
  while (p < n) {
    p += signed_byte(buffer[static_cast<std::size_t>(p)]) + 2;
    ++items;
    if (!inside(p) || items > n) return std::unexpected(kEndlessVersionRecord);
  }
  if (p != n) return version;

  // Two items of 2 + 4 bytes from byte 5 end at 17, hence the minimum n; the second one starts at
  // byte 11.
  version.plain_record = n >= 17 && pvr::utils::get_u16(bytes, 5) == 0x0304 && pvr::utils::get_u16(bytes, 11) == 0x0404;
  // Needs no checks of its own because the trial walk has already taken the same path and ended
  // exactly at n.
  for (p = 5; p < n; p += signed_byte(buffer[static_cast<std::size_t>(p)]) + 2) {
    read_version_item(buffer, static_cast<std::size_t>(p), version);
  }
  return version;
}

// The steps.

void copy_description(const MatchRequest& record, SettingsRecord& request) {
  // Replaces the whole request, so this step has to come before the others.
  request = clear_request();
  auto& block = request.block;
  block.map_kind = record.map.kind;
  if (record.map.kind <= 0) {
    block.map_value = static_cast<std::uint32_t>(record.map.seed);
    if (record.map.kind == -4 || record.map.kind == -3) {
      const auto number = static_cast<std::uint32_t>(record.map.number);
      // Stores the map number lowest byte first: 0x0102 becomes 2, 1, 0, 0.
      for (std::size_t k = 0; k < 4; ++k) block.map_bytes[k] = static_cast<std::uint8_t>(number >> (8 * k));
    }
    if (record.map.kind == -2) {
      // Longer names are cut at 32 bytes.
      const auto name =
          std::span<const std::byte>(record.map.name).first(std::min<std::size_t>(32, record.map.name.size()));
      std::ranges::transform(name, block.map_bytes.begin(),
                             [](std::byte b) { return std::to_integer<std::uint8_t>(b); });
    }
  }
  block.own_game_version = record.game_version;
  block.takes_part = record.from_recording != 0;
  block.stream_version_a = record.file_version;
  block.stream_version_b = record.stream_version;
  block.session_flag = {static_cast<std::uint8_t>(record.class_flag != 0),
                        static_cast<std::uint8_t>(record.class_flag != 0)};
  block.session_byte = record.class_level;
  block.options.set_logic_version(record.logic_version);
  block.options.set_i32(604, 1);
  request.scheme = record.scheme;
  // The turn order draws and the round's seed both continue from this state.
  request.setup_random = record.map_seed;
}

std::expected<void, SetupFailure> check_description(const MatchRequest& record, SettingsRecord& request) {
  auto& block = request.block;
  // Runs before anything else because colour and player are used as array indices below. A
  // negative player is let through, since it marks a computer team; absent slots aren't checked.
  for (const auto& slot : record.teams) {
    if (!slot.present) continue;
    if (slot.colour >= 6 || slot.player >= static_cast<std::int8_t>(kPlayerSlots) || slot.worms < 0 || slot.worms > 8) {
      return std::unexpected(kPastTables);
    }
  }

  const bool old_names = record.logic_version < 10;
  // Stays -1 when other players are present but the local one isn't; with no players at all it
  // becomes 0 further down.
  block.local_record = {-1, -1};
  std::array<bool, 6> alliance_used{};
  for (const auto& slot : record.teams) {
    if (slot.present) alliance_used[slot.colour] = true;
  }
  block.alliance_count = static_cast<std::uint8_t>(std::ranges::count(alliance_used, true));
  block.player_count = static_cast<std::uint8_t>(std::ranges::count_if(record.players, &MatchPlayer::present));
  block.team_count = static_cast<std::uint8_t>(std::ranges::count_if(record.teams, &TeamSlot::present));

  // A player number with no present entry keeps its number.
  std::array<std::int8_t, kPlayerSlots> record_index{};
  // Maps player numbers to positions in the packed player list: with players 0 and 2 present,
  // number 2 maps to 1.
  for (std::size_t k = 0; k < kPlayerSlots; ++k) record_index[k] = static_cast<std::int8_t>(k);
  std::size_t j = 0;
  for (std::size_t k = 0; k < kPlayerSlots; ++k) {
    const auto& entry = record.players[k];
    if (!entry.present) continue;
    record_index[k] = static_cast<std::int8_t>(j);
    if (static_cast<std::int32_t>(k) == record.local_player) {
      block.local_record = {static_cast<std::int8_t>(j), static_cast<std::int8_t>(j)};
    }
    block.player_slot[j] = static_cast<std::int32_t>(k);
    auto& player = block.players[j];
    store_name(player.name, entry.name, 16, old_names);
    store_name(player.version_record, entry.version_text, 48, true);
    // Parses the stored copy rather than the entry's text, so both see the same cut to 48 bytes.
    const auto version = parse_version_record(player.version_record);
    if (!version) return std::unexpected(version.error());
    if (version->proposed_logic != kNoProposedLogic) {
      player.proposed_logic = version->proposed_logic;
    } else {
      // Without a proposal, a player with no known game version counts as following the round's
      // logic version, and one with a version as proposing 44.
      player.proposed_logic = version->game_version < 0 ? record.logic_version : 44;
    }
    player.game_version = version->game_version;
    player.language = version->language;
    // The first present player decides host_plain; later players can clear it but not set it.
    if (j == 0) {
      const bool plain = (version->game_version == -1 && version->language == -1 && version->tag1 == 0) ||
                         (version->game_version == 29 && version->language == 1 && version->tag1 != 0);
      block.host_plain = version->tag5 == 0 && plain;
    } else if (version->plain_record) {
      block.host_plain = 0;
    }
    ++j;
  }
  if (j == 0) block.local_record = {0, 0};

  const std::uint8_t energy = request.scheme[21];
  const std::uint8_t worm_flag = request.scheme[6];
  // Numbers the alliances by first appearance: colours 4, 1, 4 become 0, 1, 0. This leaves no
  // gaps, so alliance numbers stay below alliance_count.
  std::array<std::int8_t, 6> renumbered;
  renumbered.fill(-1);
  std::int8_t next_alliance = 0;
  std::size_t t = 0;
  for (std::size_t k = 0; k < kTeamSlots; ++k) {
    const auto& slot = record.teams[k];
    if (!slot.present) continue;
    block.team_slot[t] = static_cast<std::int32_t>(k);
    auto& team = block.teams[t];
    team.player = slot.player < 0 ? slot.player : record_index[static_cast<std::size_t>(slot.player)];
    // The team's own picture (-1) becomes 0 and the built-in graves 0 to 5 become 1 to 6.
    team.slot_value_plus_one = slot.grave + 1;
    copy_table_colours(team.colours_a, slot.grave_palette);
    copy_art(team.art_b, slot.grave_picture);
    if (renumbered[slot.colour] < 0) renumbered[slot.colour] = next_alliance++;
    // The sign test must come before the lookup, as a computer team's negative number can't index
    // players.
    if (record.setup_options[0] != 0 && slot.player >= 0 &&
        record.players[static_cast<std::size_t>(slot.player)].present) {
      team.player_extra = signed_byte(record.players[static_cast<std::size_t>(slot.player)].extra);
    }
    team.alliance = renumbered[slot.colour];
    team.slot_flag = slot.no_stock;
    team.slot_alliance = slot.colour;
    team.wins = slot.wins;
    copy_table_colours(team.colours_b, slot.flag_palette);
    copy_art(team.art_a, slot.flag_picture);
    // Old names keep all 17 bytes because they may lack a terminator.
    store_name(team.name, name_bytes(slot.team_name), old_names ? 17 : 16, old_names);
    const auto health = static_cast<std::uint16_t>(handicapped_health(energy, slot.handicap));
    // Fills every worm record, whatever the slot's worm count; worm_count below says how many the
    // team has.
    for (std::size_t w = 0; w < team.worms.size(); ++w) {
      auto& worm = team.worms[w];
      worm.health = health;
      store_name(worm.name, name_bytes(slot.worm_names[w]), old_names ? 17 : 16, old_names);
      worm.worm_flag = worm_flag;
    }
    team.worm_count = static_cast<std::uint8_t>(slot.worms);
    ++t;
  }
  return {};
}

// The order of draws is part of the result: each one steps the shared state, so swapping or adding
// one changes the later draws and the seed.
void draw_turn_order(SettingsRecord& request) {
  auto& block = request.block;
  if (block.alliance_count == 0) return;
  block.first_alliance = static_cast<std::uint8_t>(setup_draw(request.setup_random, block.alliance_count));
  for (std::size_t i = 0; i < block.alliance_count; ++i) {
    const auto teams =
        std::count_if(block.teams.begin(), block.teams.begin() + std::min<std::size_t>(block.team_count, 6),
                      [&](const RequestTeam& team) { return team.alliance == static_cast<std::int8_t>(i); });
    // Drawing from zero teams would divide by zero. The drawn number counts within the alliance's
    // own teams and isn't an index into block.teams.
    if (teams > 0) {
      block.alliance_rows[i].first_team =
          static_cast<std::uint8_t>(setup_draw(request.setup_random, static_cast<std::uint32_t>(teams)));
    }
  }
}

void take_turn_order(const MatchRequest& record, SettingsRecord& request) {
  auto& block = request.block;
  const auto& carry = record.carry_over;
  request.rounds_counted = carry.value;
  // With 0xFFFF the carried values below overwrite the drawn ones wherever a row is carried, but
  // the generator has still advanced, which changes the seed.
  if (carry.value == 0 || carry.value == 0xFFFF) draw_turn_order(request);
  if (carry.value == 0) return;

  block.first_alliance = carry.starting_alliance;
  const std::size_t rows = std::min<std::size_t>(block.alliance_count, carry.rows.size());
  for (std::size_t i = 0; i < rows; ++i) {
    const auto& row = carry.rows[i];
    block.alliance_rows[i].first_team = std::to_integer<std::uint8_t>(row[0]);
    // An unfilled row still hands over its first team, but not its stocks.
    if (row[kCarryRowBytes - 1] == std::byte{0}) continue;
    for (std::size_t w = 0; w < kWeaponCount; ++w) {
      // Weapon w lies at bytes 1 + 2w and 2 + 2w, low byte first; the last, 70, ends at byte 142,
      // just before the filled flag.
      request.carried_ammo[i][w] = static_cast<std::int16_t>(std::to_integer<std::uint16_t>(row[1 + 2 * w]) |
                                                             (std::to_integer<std::uint16_t>(row[2 + 2 * w]) << 8));
    }
  }
  const bool old_logic = record.logic_version >= -1 && record.logic_version <= 1;
  if (carry.option && record.stream_version >= 12 && old_logic && request.scheme[9] != 0) {
    block.options.set_u8(429, *carry.option);
  }
}

void stock_alliances(const MatchRequest& record, SettingsRecord& request) {
  auto& block = request.block;
  const auto& scheme = request.scheme;
  const std::int32_t lv = block.options.logic_version();
  const std::int8_t option_482 = block.options.i8(482);
  const std::uint8_t stockpiling = scheme[8];

  const auto delays = initial_delays(record, request);
  for (auto& row : block.alliance_rows) row.delays = delays;
  for (std::size_t i = 0; i < std::min<std::size_t>(block.alliance_count, kAllianceRows); ++i) {
    block.alliance_rows[i].ammo_counts = request.carried_ammo[i];
  }

  // Counts the teams stocked so far in each alliance. Teams skipped below don't count, so it is
  // also the position of the current team among those stocked.
  std::array<std::int32_t, kAllianceRows> placed{};
  for (std::size_t t = 0; t < std::min<std::size_t>(block.team_count, 6); ++t) {
    const auto& team = block.teams[t];
    if (team.slot_flag != 0) continue;
    const auto r = static_cast<std::size_t>(team.alliance);
    auto& row = block.alliance_rows.at(r);
    // Clears the row before each team, so the alliance ends up with one team's stock and not a sum
    // or a carried one.
    if (option_482 < 0 && stockpiling == 0) row.ammo_counts.fill(0);
    // After the first round this mode keeps the carried stock as it is, with neither scheme ammo
    // nor team weapon added.
    if (stockpiling == 2 && request.rounds_counted != 0) continue;
    // For two allied teams and a scheme count of 3 on an empty row, option 0 gives the alliance 3
    // and a positive option 6. A negative option also gives 6, unless the row is cleared above.
    if (option_482 != 0 || placed[r] == 0) add_team_ammo(record, request, row);

    if (scheme[34] == 1) {
      if (const auto k = find_slot_by_name(record, name_bytes(team.name))) {
        const std::int8_t m = static_cast<std::int8_t>(record.teams[*k].special_weapon);
        // From logic version 21 on, with a non-negative option, just the team whose position
        // equals the alliance's first_team brings its weapon. In the other cases each stocked team
        // adds its own.
        if (m >= 0 && m <= 7 && (lv < 21 || option_482 < 0 || placed[r] == row.first_team)) {
          const auto& bonus = kTeamWeapons[static_cast<std::size_t>(m)];
          row.ammo_counts[bonus.weapon] =
              wrap16(row.ammo_counts[bonus.weapon] + (lv < -2 ? bonus.old_amount : bonus.amount));
        }
      }
    }
    ++placed[r];
  }
  // Comes after the loop, which tests the count of earlier rounds.
  ++request.rounds_counted;
}

void draw_seed(SettingsRecord& request) {
  // The seed is the state left by the turn order draws, so this step has to follow them.
  request.block.seed = request.setup_random;
  request.setup_random = setup_random_step(request.setup_random);
}

std::expected<SettingsRecord, SetupFailure> make_match_request(const MatchRequest& record) {
  SettingsRecord request;
  copy_description(record, request);
  // Needs the scheme bytes that copy_description stored, for the worms' health and flag.
  if (auto checked = check_description(record, request); !checked) return std::unexpected(checked.error());
  if (auto applied = apply_scheme(record, request); !applied) return std::unexpected(applied.error());
  // Applies just to the carry-over values that lead to a draw; a round with another value may pass
  // without an alliance.
  if (request.block.alliance_count == 0 && (record.carry_over.value == 0 || record.carry_over.value == 0xFFFF)) {
    return std::unexpected(kNoAllianceToDraw);
  }
  take_turn_order(record, request);
  stock_alliances(record, request);
  draw_seed(request);
  return request;
}

}  // namespace pvr::sim::setup
