/// @file recording_header.cpp Reading a recording's header block: the prefix
/// with early returns, the rest with a cursor whose first fault sticks.
#include "protocol/recording_header.h"

#include <algorithm>
#include <set>

#include "assets/schemes/scheme_file.h"

namespace pvr::protocol::wagame {

using pvr::utils::ByteReader;
using pvr::utils::Bytes;
using pvr::utils::ByteView;

namespace {

// Must equal the size of HeaderSetup::players, because read_setup checks the local player against
// it before indexing.
constexpr std::size_t kPlayerPlaces = 13;
// 71 stocks of 2 bytes.
constexpr std::size_t kStockBytes = 142;
// The scheme sizes count the 4 magic bytes and the version byte as well as the options: 221 = 5 +
// 216 and 297 = 5 + 292. Version 3 has a range, 298 to 407, which leaves 293 to 402 option bytes.
constexpr std::uint32_t kSchemeSizeV1 = 221;
constexpr std::uint32_t kSchemeSizeV2 = 297;
constexpr std::uint32_t kSchemeSizeV3Min = 298;
constexpr std::uint32_t kSchemeSizeV3Max = 407;
constexpr std::size_t kOptionsV1 = 216;
constexpr std::size_t kOptionsV2 = 292;
constexpr std::size_t kMaxAltTexts = 13;
constexpr std::uint16_t kMaxAltList = 128;

/// A cursor whose first fault is kept: after it every read gives zeros and
/// reads nothing, so the reader runs through its steps and returns the code.
class StickyReader {
 public:
  explicit StickyReader(ByteView bytes, std::size_t start) : in_(bytes) { in_.seek(start); }

  bool failed() const { return error_.has_value(); }
  std::optional<HeaderError> error() const { return error_; }
  // Later faults are ignored, so checks that fail only because an earlier read gave zeros cannot
  // hide the real cause.
  void fail(HeaderError code) {
    if (!error_) error_ = code;
  }
  ByteView rest() const { return failed() ? ByteView{} : in_.rest(); }

  std::uint8_t u8() { return read<std::uint8_t>(in_.u8()); }
  std::int8_t i8() { return read<std::int8_t>(in_.i8()); }
  std::uint16_t u16() { return read<std::uint16_t>(in_.u16()); }
  std::int16_t i16() { return read<std::int16_t>(in_.i16()); }
  std::uint32_t u32() { return read<std::uint32_t>(in_.u32()); }

  // Returns a copy, so the result doesn't depend on the block staying alive. It is either the full
  // count or empty, never a part.
  Bytes bytes(std::size_t count) {
    if (failed()) return {};
    const auto view = in_.bytes(count);
    if (!view) {
      fail(HeaderError::cut_short);
      return {};
    }
    return Bytes(view->begin(), view->end());
  }

  template <std::size_t N>
  std::array<std::byte, N> fixed() {
    std::array<std::byte, N> out{};
    if (failed()) return out;
    const auto view = in_.bytes(N);
    if (!view) {
      fail(HeaderError::cut_short);
      return out;
    }
    std::copy(view->begin(), view->end(), out.begin());
    return out;
  }

  /// A length byte and that many bytes; a length above the limit is noted
  /// and read all the same.
  Bytes text(std::size_t limit) {
    const std::uint8_t length = u8();
    // Once this fault is set, the bytes call below returns empty: text(16) with a length byte of
    // 17 gives no text and text_too_long.
    if (length > limit) fail(HeaderError::text_too_long);
    return bytes(length);
  }

 private:
  // The value was already fetched from in_ when this runs, so after a fault the inner cursor may
  // still move; only the value is dropped. Don't rely on its position after a fault.
  template <typename T, typename Maybe>
  T read(Maybe value) {
    if (failed()) return T{};
    if (!value) {
      fail(HeaderError::cut_short);
      return T{};
    }
    return *value;
  }

  ByteReader in_;
  std::optional<HeaderError> error_;
};

// The logic version picks the layout: 9 and below, negatives included, take 17 bytes with no
// length byte, while 10 takes a length byte and up to 16 bytes.
ShortName read_short_name(StickyReader& in, std::int32_t logic_version) {
  if (logic_version <= 9) return in.fixed<17>();
  return in.text(16);
}

// Returns the number of option bytes the scheme version calls for, or 0 when it is refused. The
// bytes themselves go to setup.
std::size_t read_scheme(StickyReader& in, std::uint16_t stream_version, HeaderSetup& setup) {
  std::optional<std::uint32_t> size;
  // Streams below version 20 store no size. Scheme versions 1 and 2 have fixed lengths and can do
  // without it; version 3 cannot.
  if (stream_version >= 20) size = in.u32();
  const Bytes magic = in.bytes(4);
  if (magic != pvr::utils::make_bytes({'S', 'C', 'H', 'M'})) in.fail(HeaderError::bad_scheme_magic);
  setup.scheme_version = in.u8();
  std::size_t options = 0;
  switch (setup.scheme_version) {
    case 1:
    case 2:
      options = setup.scheme_version == 1 ? kOptionsV1 : kOptionsV2;
      if (size && *size != (setup.scheme_version == 1 ? kSchemeSizeV1 : kSchemeSizeV2)) {
        in.fail(HeaderError::bad_scheme_size);
      }
      setup.scheme_options = in.bytes(options);
      return options;
    case 3:
      if (!size) {
        in.fail(HeaderError::scheme_size_missing);
        return 0;
      }
      if (*size < kSchemeSizeV3Min) {
        in.fail(HeaderError::scheme_too_small);
        return 0;
      }
      if (*size > kSchemeSizeV3Max) {
        in.fail(HeaderError::scheme_too_large);
        return 0;
      }
      // Takes off the magic and the version byte, which the size includes. The range checks above
      // keep this from wrapping below zero and bound the read at 402 bytes.
      options = *size - 5;
      setup.scheme_options = in.bytes(options);
      // After a short read scheme_options is empty, and begin() + kExtendedAt would point past its
      // end.
      if (!in.failed()) {
        // Extended bytes the file doesn't store take the defaults.
        std::array<std::uint8_t, pvr::assets::kExtendedSize> extended{};
        const auto defaults = pvr::assets::default_extended_options();
        std::copy(defaults.begin(), defaults.end(), extended.begin());
        // Stored bytes overwrite the front of the defaults, so the range check sees a full set.
        // Only the local array is completed; scheme_options keeps just what was stored. The array
        // needs room for 402 - kExtendedAt bytes.
        std::transform(setup.scheme_options.begin() + pvr::assets::kExtendedAt, setup.scheme_options.end(),
                       extended.begin(), [](std::byte b) { return std::to_integer<std::uint8_t>(b); });
        if (pvr::assets::check_extended_ranges(extended)) in.fail(HeaderError::bad_extended_options);
      }
      return options;
    default:
      in.fail(HeaderError::bad_scheme_version);
      return 0;
  }
}

// The caller has already read the code byte, since a code of 0 means that no entry follows.
PlayerEntry read_player(StickyReader& in, std::uint8_t code) {
  PlayerEntry player;
  player.code = code;
  player.name = in.text(16);
  player.second_text = in.text(48);
  player.third_text = in.text(40);
  player.value = in.i16();
  player.byte_a = in.u8();
  player.game_version = in.u32();
  player.byte_b = in.u8();
  return player;
}

// Reads in stored order, so moving a line shifts every later field. The carry-over is left out
// here because it comes after the team slots and needs their counts.
void read_setup(StickyReader& in, const HeaderPrefix& prefix, HeaderSetup& setup) {
  const std::uint16_t sv = prefix.stream_version;
  if (sv >= 3) setup.builtin_scheme = in.u8();
  read_scheme(in, sv, setup);
  setup.map_seed = in.u32();
  // Braces evaluate their items from left to right, so the two bytes keep their stored order;
  // function arguments would not promise that.
  setup.scheme_bytes = {in.u8(), in.u8()};
  setup.scheme_text = in.text(40);
  if (sv >= 9) setup.local_player = in.u8();
  std::size_t present = 0;
  for (auto& player : setup.players) {
    const std::uint8_t code = in.u8();
    // An absent player takes just this one byte.
    if (code == 0) continue;
    player = read_player(in, code);
    ++present;
  }
  if (prefix.class_level != 0 && present < 2) in.fail(HeaderError::too_few_players);
  if (present > 0 && !setup.players[0]) in.fail(HeaderError::player_zero_absent);
  if (setup.local_player) {
    const std::uint8_t local = *setup.local_player;
    // The range test must come first, as it guards the index into players.
    const bool names_absent = local >= kPlayerPlaces || !setup.players[local];
    // With players present, the local player must name a filled place: places 0 and 2 filled and
    // local 1 is a fault. With none present it must be 0.
    if (present > 0 ? names_absent : local != 0) in.fail(HeaderError::bad_local_player);
  }
}

// Reads one present slot after its code byte. After a fault the zeros can trip the worm check
// below, but the first code stays.
TeamSlot read_team(StickyReader& in, std::uint8_t code, const HeaderPrefix& prefix) {
  TeamSlot team;
  team.code = code;
  team.owner = in.i8();
  // The upper bound 12 is the last of the 13 player places. Whether that place holds a player is
  // not checked here.
  if (team.owner < -100 || team.owner > 12) in.fail(HeaderError::bad_team_owner);
  team.colour = in.u8();
  if (team.colour > 5) in.fail(HeaderError::bad_team_colour);
  team.byte_a = in.u8();
  team.team_name = read_short_name(in, prefix.logic_version);
  // Eight names are stored whatever the worm count, which is read later.
  for (auto& name : team.worm_names) name = read_short_name(in, prefix.logic_version);
  team.speech_flag = in.u8();
  team.speech_bank = in.text(64);
  if (prefix.stream_version >= 14) team.fanfare_flag = in.u8();
  team.fanfare = in.text(64);
  team.worms = in.i8();
  if (team.worms < 1 || team.worms > 8) in.fail(HeaderError::bad_team_worms);
  team.handicap = in.u8();
  team.byte_b = in.u8();
  team.place_id = in.u8();
  team.special_weapon = in.u8();
  team.grave = in.u8();
  // The four fixed blocks come to 1024 + 340 + 1024 + 768 = 3156 bytes a team.
  team.flag_palette = in.fixed<1024>();
  team.flag_picture = in.fixed<340>();
  team.grave_palette = in.fixed<1024>();
  team.grave_picture = in.fixed<768>();
  return team;
}

// An index past the stored options reads as 0, so a missing option counts as off.
std::uint8_t option_byte(const HeaderSetup& setup, std::size_t index) {
  return index < setup.scheme_options.size() ? std::to_integer<std::uint8_t>(setup.scheme_options[index]) : 0;
}

// Both counts come from the team slots: the alliance count sets the number of rows, and each count
// bounds an index. A wrong count would misplace the bytes that follow.
void read_carry_over(StickyReader& in, const HeaderPrefix& prefix, std::size_t team_count,
                     std::size_t alliance_count, HeaderSetup& setup) {
  HeaderCarryOver& carry = setup.carry_over;
  carry.value = in.u16();
  if (carry.value == 0) return;
  CarryOverRounds rounds;
  rounds.starting_alliance = in.u8();
  if (rounds.starting_alliance >= alliance_count) in.fail(HeaderError::bad_starting_alliance);
  // Option byte 8 decides whether rows carry a stock flag at all. A row therefore takes 1 byte
  // without flags, 2 with a flag of 0, and 144 with a flag that isn't 0.
  const bool stock_flags = option_byte(setup, 8) != 0;
  for (std::size_t i = 0; i < alliance_count; ++i) {
    CarryOverRow row;
    row.starting_team = in.u8();
    if (row.starting_team >= team_count) in.fail(HeaderError::bad_starting_team);
    if (stock_flags) {
      row.stock_flag = in.u8();
      if (*row.stock_flag != 0) row.stocks = in.fixed<kStockBytes>();
    }
    rounds.rows.push_back(std::move(row));
  }
  const std::int32_t lv = prefix.logic_version;
  // The extra byte exists only when all these conditions hold. Reading it otherwise would take a
  // byte that belongs to the trailing data.
  if (prefix.stream_version >= 12 && lv >= -1 && lv <= 1 && option_byte(setup, 9) != 0) {
    rounds.last_flag = in.u8();
    if (*rounds.last_flag > 1) in.fail(HeaderError::bad_last_flag);
  }
  carry.rounds = std::move(rounds);
}

// The type fixes the payload length, and the payload is kept undecoded. Types 1 and 2 take 5
// bytes, 3 takes 20, 4 takes 19 and 5 takes 24; type 7 stores its own length.
TaggedValue read_tagged(StickyReader& in) {
  TaggedValue tagged;
  tagged.type = in.u8();
  std::size_t size = 0;
  switch (tagged.type) {
    case 1: case 2: size = 2 + 2 + 1; break;
    case 3: size = 4 + 4 + 2 + 2 + 1 + 4 + 1 + 1 + 1; break;
    case 4: size = 4 + 4 + 2 + 2 + 4 + 1 + 1 + 1; break;
    case 5: size = 4 + 4 + 2 + 2 + 1 + 4 + 4 + 1 + 1 + 1; break;
    case 7: {
      const std::uint8_t length = in.u8();
      if (length > 127) in.fail(HeaderError::text_too_long);
      size = length;
      break;
    }
    case 14: case 18: case 19: size = 4; break;
    // Other types are no fault: the type is kept with an empty payload.
    default: break;
  }
  tagged.payload = in.bytes(size);
  return tagged;
}

// A count of 128 passes; 129 sets the fault and gives 0, so the caller's loop doesn't run.
std::uint16_t read_list_count(StickyReader& in) {
  const std::uint16_t count = in.u16();
  if (count > kMaxAltList) in.fail(HeaderError::list_too_long);
  // Past a fault every read gives nothing, so no more than the limit is
  // ever looped over.
  return in.failed() ? 0 : count;
}

// Reads the part of the alternative set-up after the team slots; lead was read before them. A
// game_version of -1 means that the header has no version pair, and it matches none of the version
// tests here.
void read_alt_part(StickyReader& in, const HeaderPrefix& prefix, std::int64_t game_version,
                   std::size_t alliance_count, HeaderAltSetup& alt) {
  alt.value = in.u32();
  const std::uint8_t count = in.u8();
  if (count > kMaxAltTexts) in.fail(HeaderError::too_many_texts);
  // The failed test stops the loop at once when the count was over the limit or a text is cut
  // short.
  for (std::size_t i = 0; i < count && !in.failed(); ++i) alt.texts.push_back(in.text(16));
  for (AltGroup& group : alt.groups) {
    group.value = in.u8();
    for (AltItem& item : group.items) {
      item.a = in.i16();
      item.b = in.u8();
      item.c = in.u8();
      if (item.c > 70) in.fail(HeaderError::bad_item_field);
      item.d = in.i16();
      item.e = in.u8();
      item.f = in.i16();
      item.g = in.u8();
      // An item takes 10 bytes, or 18 when the two extra numbers follow. Any one of the three
      // conditions is enough, so an old stream has them even with g at 0.
      if (prefix.stream_version < 4 || game_version == 144 || item.g != 0) {
        item.extra = std::array<std::uint32_t, 2>{in.u32(), in.u32()};
      }
    }
  }
  alt.after_groups = in.u8();
  // One row an alliance, each 1 + 142 + 142 = 285 bytes.
  for (std::size_t i = 0; i < alliance_count; ++i) {
    AltRow row;
    row.value = in.u8();
    row.first = in.fixed<kStockBytes>();
    row.second = in.fixed<kStockBytes>();
    alt.rows.push_back(row);
  }
  const std::uint16_t entries = read_list_count(in);
  for (std::size_t i = 0; i < entries; ++i) {
    AltEntry entry;
    entry.key = in.u32();
    entry.value = read_tagged(in);
    alt.entries.push_back(std::move(entry));
  }
  const std::uint16_t values = read_list_count(in);
  for (std::size_t i = 0; i < values; ++i) alt.values.push_back(read_tagged(in));
  alt.fixed_a = in.u8();
  alt.fixed_b = in.u16();
  alt.fixed_c = in.u8();
  alt.fixed_d = in.u16();
  alt.fixed_e = in.u16();
  alt.run_a = in.fixed<408>();
  alt.run_b = in.fixed<11>();
  // This byte sits between two fixed runs, so a wrong version test would shift run_c by one.
  if (game_version >= 140 && game_version <= 143) alt.version_byte = in.u8();
  alt.run_c = in.fixed<41>();
}

}  // namespace

// Works by early returns on a plain reader, as peek_recording_logic needs just these fields. The
// tests follow the stored order, so the first bad field decides the error.
std::expected<HeaderPrefix, HeaderError> read_header_prefix(ByteView block, std::uint16_t fv) {
  if (fv == 0 || fv > 20) return std::unexpected(HeaderError::bad_file_version);
  if (fv == 1) return std::unexpected(HeaderError::file_version_one);
  HeaderPrefix prefix;
  // The defaults for versions that store neither field: the flag is set from version 8 on, and the
  // stream version equals the file version. The branches below may replace both.
  prefix.class_flag = fv > 7 ? 1 : 0;
  prefix.stream_version = fv;
  ByteReader in(block);
  const auto cut_short = std::unexpected(HeaderError::cut_short);
  if (fv >= 10) {
    const auto leading = in.u16();
    if (!leading) return cut_short;
    if (*leading != 0) return std::unexpected(HeaderError::leading_not_zero);
    if (fv >= 12) {
      const auto class_byte = in.u8();
      if (!class_byte) return cut_short;
      // In versions 12 to 17 the byte is the level itself, 0 to 2, and the flag keeps its default.
      // From 18 it joins flag and level: 0 gives 0 and 0, 1 gives 1 and 0, 2 gives 1 and 1, 3
      // gives 1 and 2.
      if (fv <= 17) {
        if (*class_byte >= 3) return std::unexpected(HeaderError::bad_class);
        prefix.class_level = *class_byte;
      } else {
        if (*class_byte > 3) return std::unexpected(HeaderError::bad_class);
        prefix.class_flag = *class_byte != 0 ? 1 : 0;
        prefix.class_level = *class_byte >= 2 ? static_cast<std::uint8_t>(*class_byte - 1) : 0;
      }
    }
    const auto stream_version = in.u16();
    if (!stream_version) return cut_short;
    // A file may hold an older stream than its own version, never a newer one. Later field tests
    // go by the stream version.
    if (*stream_version == 0 || *stream_version > fv) return std::unexpected(HeaderError::bad_stream_version);
    prefix.stream_version = *stream_version;
    // Each item takes 5 bytes, so the list ends within the block.
    for (;;) {
      const auto time = in.u32();
      if (!time) return cut_short;
      const auto continuation = in.u8();
      if (!continuation) return cut_short;
      if (*continuation > 2) return std::unexpected(HeaderError::bad_continuation);
      prefix.times.push_back({*time, *continuation});
      // Tested after the push, so the closing entry is kept and the list has at least one. Values
      // 1 and 2 both go on.
      if (*continuation == 0) break;
    }
  }
  const auto logic_version = in.i32();
  if (!logic_version) return cut_short;
  if (*logic_version < -4 || *logic_version > 500) return std::unexpected(HeaderError::bad_logic_version);
  prefix.logic_version = *logic_version;
  const auto kind = in.u8();
  if (!kind) return cut_short;
  if (*kind == 0 || *kind > 3) return std::unexpected(HeaderError::bad_header_kind);
  prefix.header_kind = *kind;
  // Versions 7 to 9 store a single time, after the kind byte; it is kept as a list of one that
  // ends at once. Versions below 7 leave times empty.
  if (fv >= 7 && fv <= 9) {
    const auto time = in.u32();
    if (!time) return cut_short;
    prefix.times.push_back({*time, 0});
  }
  // read_recording_header starts its own cursor here, so this must be set after the last prefix
  // read.
  prefix.prefix_length = in.position();
  return prefix;
}

// Reads on from the prefix with a StickyReader: first set-up part, version pair, team slots, then
// the set-up part that depends on the teams. Faults are reported together at the end, where the
// half-filled header is dropped.
std::expected<RecordingHeader, HeaderError> read_recording_header(ByteView block, std::uint16_t fv) {
  auto prefix = read_header_prefix(block, fv);
  if (!prefix) return std::unexpected(prefix.error());
  RecordingHeader header;
  // Assigns the base part alone, so the prefix fields land in the header and its own members are
  // untouched.
  static_cast<HeaderPrefix&>(header) = *prefix;
  header.file_version = fv;

  StickyReader in(block, prefix->prefix_length);
  const std::uint16_t sv = prefix->stream_version;
  if (prefix->header_kind == 1) {
    read_setup(in, *prefix, header.setup.emplace<HeaderSetup>());
  } else {
    auto& alt = header.setup.emplace<HeaderAltSetup>();
    if (sv >= 13) alt.lead = in.u8();
  }
  if (sv >= 16) {
    GameVersionPair pair;
    pair.masked_game_version = in.u32();
    pair.second_value = in.u32();
    header.game_version_pair = pair;
  }
  // Distinct colours are the alliances: teams coloured 0, 0 and 3 make three teams but two
  // alliances.
  std::set<std::uint8_t> colours;
  std::size_t team_count = 0;
  for (auto& team : header.teams) {
    const std::uint8_t code = in.u8();
    // An empty slot is one byte. After a fault the code reads as 0, so the remaining slots are
    // passed over.
    if (code == 0) continue;
    team = read_team(in, code, *prefix);
    colours.insert(team->colour);
    ++team_count;
  }
  if (team_count == 0) in.fail(HeaderError::no_team);
  // Past a fault the counts can't be relied on, and they size the rows read next.
  if (!in.failed()) {
    if (auto* setup = std::get_if<HeaderSetup>(&header.setup)) {
      read_carry_over(in, *prefix, team_count, colours.size(), *setup);
    } else {
      read_alt_part(in, *prefix, unmasked_game_version(header.game_version_pair), colours.size(),
                    std::get<HeaderAltSetup>(header.setup));
    }
  }
  if (in.error()) return std::unexpected(*in.error());
  // Bytes left over are kept and are no fault.
  const ByteView rest = in.rest();
  header.trailing.assign(rest.begin(), rest.end());
  return header;
}

// Several codes share a number, so the cause can't be told from the result. A new HeaderError
// falls to -2 unless it is listed here.
int header_error_code(HeaderError error) {
  switch (error) {
    case HeaderError::leading_not_zero:
    case HeaderError::bad_logic_version:
    case HeaderError::bad_scheme_version:
    case HeaderError::scheme_size_missing:
    case HeaderError::scheme_too_large:
    case HeaderError::bad_file_version:
      return -3;
    case HeaderError::file_version_one:
      return -9;
    default:
      return -2;
  }
}

// The wider signed type keeps -1 apart from real versions, which come from 32 bits and are never
// negative.
std::int64_t unmasked_game_version(const std::optional<GameVersionPair>& pair) {
  if (!pair) return -1;
  return pair->masked_game_version ^ kGameVersionMask;
}

// A class flag of 0 gives false. With the flag set, level 0 gives true, and higher levels do so
// only up to file version 12: level 1 is true in version 12 and false in 13.
bool frames_implied(const RecordingHeader& header, std::uint16_t file_version) {
  return header.class_flag != 0 && (header.class_level == 0 || file_version <= 12);
}

// The limit is inclusive: 32 gives true and 33 false. The negative versions that the prefix
// accepts give true as well.
bool logic_too_old(std::int32_t logic_version) { return logic_version <= 32; }

}  // namespace pvr::protocol::wagame
