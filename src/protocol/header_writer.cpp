/// @file header_writer.cpp Writing a header block: one walk over the fields
/// in stored order drives both the measuring pass, which tests every rule,
/// and the writing pass into a buffer of exactly the measured size.
#include "protocol/header_writer.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <set>
#include <variant>

namespace pvr::protocol::wagame {

using pvr::utils::Bytes;
using pvr::utils::ByteView;

namespace {

// Exclusive: a text's length is stored in one byte, so 255 bytes is the longest that fits.
constexpr std::size_t kTextLimit = 256;
constexpr std::size_t kOptionBytesV1 = 216;
constexpr std::size_t kOptionBytesV2 = 292;
// The largest count the 16-bit field in front of a list can hold.
constexpr std::size_t kMaxListEntries = 0xFFFF;

/// The measuring pass: adds up the bytes and keeps the first broken rule.
class Meter {
 public:
  // Starts from the prefix's size, so that size() ends up as the length of the whole header and
  // not of the body alone.
  explicit Meter(std::size_t start) : size_(start) {}

  // The value is ignored, only its width counts. Both passes have the same member names, so the
  // templates below take either one as their Sink.
  void u8(std::uint8_t) { size_ += 1; }
  void u16(std::uint16_t) { size_ += 2; }
  void u32(std::uint32_t) { size_ += 4; }
  void bytes(ByteView values) { size_ += values.size(); }
  // Doesn't stop the walk: the fields after a broken rule are still visited, and the error kept is
  // the earliest in stored order.
  void fail(HeaderWriteError error) {
    if (!error_) error_ = error;
  }

  std::size_t size() const { return size_; }
  std::optional<HeaderWriteError> error() const { return error_; }

 private:
  std::size_t size_;
  std::optional<HeaderWriteError> error_;
};

/// The writing pass, into a buffer whose capacity is the measured size. The
/// rules held when it was measured, so it checks none of them again.
class Filler {
 public:
  // Reserving keeps the prefix bytes already there, so the body is appended right behind them.
  Filler(Bytes prefix, std::size_t total) {
    prefix.reserve(total);
    out_ = pvr::utils::ByteWriter(std::move(prefix));
  }

  void u8(std::uint8_t value) { out_.u8(value); }
  void u16(std::uint16_t value) { out_.u16(value); }
  void u32(std::uint32_t value) { out_.u32(value); }
  void bytes(ByteView values) { out_.bytes(values); }
  // Needed only so that the shared templates compile for this pass too. It drops the error, so a
  // header must have gone through Meter without one before it is walked with a Filler.
  void fail(HeaderWriteError) {}

  Bytes take() { return out_.take(); }

 private:
  pvr::utils::ByteWriter out_;
};

// One length byte, then the bytes. For a value that is too long the cast wraps (300 becomes 44),
// but such a header fails in the measuring pass and never reaches the buffer.
template <typename Sink>
void text(Sink& out, ByteView value) {
  if (value.size() >= kTextLimit) out.fail(HeaderWriteError::too_long);
  out.u8(static_cast<std::uint8_t>(value.size()));
  out.bytes(value);
}

// Writes no length: the size is part of the array's type.
template <typename Sink, std::size_t N>
void fixed(Sink& out, const std::array<std::byte, N>& value) {
  out.bytes(value);
}

/// A field that exists only under some versions or flags: a mismatch is
/// refused, and whatever is there is written.
template <typename Sink, typename T>
void optional_u8(Sink& out, const std::optional<T>& value, bool wanted) {
  // Refuses both ways, missing when wanted and present when not. With the condition sv > 8, for
  // example, a value must be absent at stream version 8 and set at 9.
  if (value.has_value() != wanted) out.fail(HeaderWriteError::presence);
  if (value) out.u8(static_cast<std::uint8_t>(*value));
}

// Below logic version 10 a name is a raw block of fixed size, from 10 on a text with a length
// byte. What gets written follows the form actually held, so std::get matches even when the
// version disagrees and the rule has failed.
template <typename Sink>
void short_name(Sink& out, const ShortName& name, std::int32_t logic_version) {
  const bool raw = std::holds_alternative<RawName>(name);
  if (raw != (logic_version < 10)) out.fail(HeaderWriteError::name_form);
  if (raw) {
    fixed(out, std::get<RawName>(name));
  } else {
    text(out, std::get<Bytes>(name));
  }
}

// An index past the end reads as 0, so a short option block counts as having that option off
// instead of being read out of range.
std::uint8_t setup_option_byte(const HeaderSetup& setup, std::size_t index) {
  return index < setup.scheme_options.size() ? std::to_integer<std::uint8_t>(setup.scheme_options[index]) : 0;
}

template <typename Sink>
void write_setup(Sink& out, const HeaderSetup& setup, std::uint16_t sv) {
  optional_u8(out, setup.builtin_scheme, sv > 2);
  const std::size_t options = setup.scheme_options.size();
  // Below stream version 20 no length is stored, so the option block's size has to follow from the
  // scheme version: 216 bytes for 1 and 292 for 2. From 20 on a length goes in front instead.
  if (sv < 20) {
    if ((setup.scheme_version == 1 && options != kOptionBytesV1) || (setup.scheme_version == 2 && options != kOptionBytesV2)) {
      out.fail(HeaderWriteError::scheme_options);
    }
  } else {
    // Comparing against the maximum less 5 makes sure that adding 5 below still fits the 32-bit
    // field.
    if (options > std::numeric_limits<std::uint32_t>::max() - 5) out.fail(HeaderWriteError::too_long);
    // The length also covers the four bytes of SCHM and the version byte that follow it: 216
    // option bytes are stored as 221.
    out.u32(static_cast<std::uint32_t>(options + 5));
  }
  out.bytes(pvr::utils::bytes_of("SCHM"));
  out.u8(setup.scheme_version);
  out.bytes(setup.scheme_options);
  out.u32(setup.map_seed);
  out.u8(setup.scheme_bytes[0]);
  out.u8(setup.scheme_bytes[1]);
  text(out, setup.scheme_text);
  optional_u8(out, setup.local_player, sv > 8);
  // An empty slot still takes its place as a single 0 byte. A present player therefore can't have
  // code 0, which would look the same as an empty slot.
  for (const auto& player : setup.players) {
    if (!player) {
      out.u8(0);
      continue;
    }
    if (player->code == 0) out.fail(HeaderWriteError::zero_code);
    out.u8(player->code);
    text(out, player->name);
    text(out, player->second_text);
    text(out, player->third_text);
    out.u16(static_cast<std::uint16_t>(player->value));
    out.u8(player->byte_a);
    out.u32(player->game_version);
    out.u8(player->byte_b);
  }
}

template <typename Sink>
void write_team(Sink& out, const TeamSlot& team, std::uint16_t sv, std::int32_t lv) {
  // write_body marks an empty team slot with a single 0 byte, so a present team must begin with
  // another value.
  if (team.code == 0) out.fail(HeaderWriteError::zero_code);
  out.u8(team.code);
  out.u8(static_cast<std::uint8_t>(team.owner));
  out.u8(team.colour);
  out.u8(team.byte_a);
  short_name(out, team.team_name, lv);
  for (const ShortName& name : team.worm_names) short_name(out, name, lv);
  out.u8(team.speech_flag);
  text(out, team.speech_bank);
  optional_u8(out, team.fanfare_flag, sv > 13);
  text(out, team.fanfare);
  out.u8(static_cast<std::uint8_t>(team.worms));
  out.u8(team.handicap);
  out.u8(team.byte_b);
  out.u8(team.place_id);
  out.u8(team.special_weapon);
  out.u8(team.grave);
  fixed(out, team.flag_palette);
  fixed(out, team.flag_picture);
  fixed(out, team.grave_palette);
  fixed(out, team.grave_picture);
}

/// The team and alliance counts the rows are checked against; none when a
/// present slot's colour is outside 0 to 5.
struct Counts {
  std::size_t teams = 0;
  std::size_t alliances = 0;
};

// Alliances are the distinct colours among the present teams: colours 0, 0 and 3 give three teams
// and two alliances.
std::optional<Counts> team_counts(const RecordingHeader& header) {
  std::set<std::uint8_t> colours;
  Counts counts;
  for (const auto& team : header.teams) {
    if (!team) continue;
    if (team->colour > 5) return std::nullopt;
    colours.insert(team->colour);
    ++counts.teams;
  }
  counts.alliances = colours.size();
  return counts;
}

template <typename Sink>
void rows_check(Sink& out, std::size_t rows, const std::optional<Counts>& counts) {
  // No row count is written in front of the rows, so their number has to agree with what the team
  // slots already tell. Without counts the test is left out.
  if (counts && rows != counts->alliances) out.fail(HeaderWriteError::rows_per_alliance);
}

template <typename Sink>
void write_carry_over(Sink& out, const HeaderSetup& setup, const RecordingHeader& header,
                      const std::optional<Counts>& counts) {
  const HeaderCarryOver& carry = setup.carry_over;
  out.u16(carry.value);
  // The value just written doubles as the presence mark: 0 means no rounds follow, and anything
  // else requires them.
  if (carry.rounds.has_value() != (carry.value != 0)) out.fail(HeaderWriteError::presence);
  if (!carry.rounds) return;
  const CarryOverRounds& rounds = *carry.rounds;
  out.u8(rounds.starting_alliance);
  rows_check(out, rounds.rows.size(), counts);
  const bool stock_flags = setup_option_byte(setup, 8) != 0;
  for (const CarryOverRow& row : rounds.rows) {
    out.u8(row.starting_team);
    optional_u8(out, row.stock_flag, stock_flags);
    // A missing flag counts as 0, so stocks are required after a non-zero flag and refused
    // otherwise.
    if (row.stocks.has_value() != (row.stock_flag.value_or(0) != 0)) out.fail(HeaderWriteError::presence);
    if (row.stocks) fixed(out, *row.stocks);
  }
  const std::int32_t lv = header.logic_version;
  // Wanted only when all of these hold: stream version 12 or later, logic version from -1 to 1,
  // and option byte 9 not zero.
  optional_u8(out, rounds.last_flag,
              header.stream_version >= 12 && lv >= -1 && lv <= 1 && setup_option_byte(setup, 9) != 0);
}

/// The payload size a tagged value's type chooses; none for type 7, whose
/// payload carries its own length.
std::optional<std::size_t> tagged_size(std::uint8_t type) {
  // Each sum lists the widths of the payload's fields in bytes: types 1 and 2 take 5, type 3 takes
  // 20, type 4 takes 19 and type 5 takes 24. A type not named here has to have an empty payload.
  switch (type) {
    case 1: case 2: return 2 + 2 + 1;
    case 3: return 4 + 4 + 2 + 2 + 1 + 4 + 1 + 1 + 1;
    case 4: return 4 + 4 + 2 + 2 + 4 + 1 + 1 + 1;
    case 5: return 4 + 4 + 2 + 2 + 1 + 4 + 4 + 1 + 1 + 1;
    case 7: return std::nullopt;
    case 14: case 18: case 19: return 4;
    default: return 0;
  }
}

template <typename Sink>
void write_tagged(Sink& out, const TaggedValue& tagged) {
  out.u8(tagged.type);
  const auto size = tagged_size(tagged.type);
  if (!size) {
    text(out, tagged.payload);
    return;
  }
  // The size itself isn't stored, so a payload of another length would shift every field after it.
  if (tagged.payload.size() != *size) out.fail(HeaderWriteError::tagged_type);
  out.bytes(tagged.payload);
}

template <typename Sink>
void list_count(Sink& out, std::size_t count) {
  if (count > kMaxListEntries) out.fail(HeaderWriteError::too_long);
  out.u16(static_cast<std::uint16_t>(count));
}

template <typename Sink>
void write_alt_part(Sink& out, const HeaderAltSetup& alt, const RecordingHeader& header,
                    const std::optional<Counts>& counts) {
  const std::int64_t game_version = unmasked_game_version(header.game_version_pair);
  out.u32(alt.value);
  // This count has a single byte, unlike the 16-bit counts that list_count writes further down.
  if (alt.texts.size() > 0xFF) out.fail(HeaderWriteError::too_long);
  out.u8(static_cast<std::uint8_t>(alt.texts.size()));
  for (const Bytes& value : alt.texts) text(out, value);
  for (const AltGroup& group : alt.groups) {
    out.u8(group.value);
    for (const AltItem& item : group.items) {
      out.u16(static_cast<std::uint16_t>(item.a));
      out.u8(item.b);
      out.u8(item.c);
      out.u16(static_cast<std::uint16_t>(item.d));
      out.u8(item.e);
      out.u16(static_cast<std::uint16_t>(item.f));
      out.u8(item.g);
      // Any one of the three is enough. At stream version 15 and game version 140, an item with g
      // equal to 0 has no extra pair, and one with g equal to 1 must have it.
      const bool wanted = header.stream_version < 4 || game_version == 144 || item.g != 0;
      if (item.extra.has_value() != wanted) out.fail(HeaderWriteError::presence);
      if (item.extra) {
        out.u32((*item.extra)[0]);
        out.u32((*item.extra)[1]);
      }
    }
  }
  out.u8(alt.after_groups);
  rows_check(out, alt.rows.size(), counts);
  for (const AltRow& row : alt.rows) {
    out.u8(row.value);
    fixed(out, row.first);
    fixed(out, row.second);
  }
  list_count(out, alt.entries.size());
  for (const AltEntry& entry : alt.entries) {
    out.u32(entry.key);
    write_tagged(out, entry.value);
  }
  list_count(out, alt.values.size());
  for (const TaggedValue& value : alt.values) write_tagged(out, value);
  out.u8(alt.fixed_a);
  out.u16(alt.fixed_b);
  out.u8(alt.fixed_c);
  out.u16(alt.fixed_d);
  out.u16(alt.fixed_e);
  fixed(out, alt.run_a);
  fixed(out, alt.run_b);
  optional_u8(out, alt.version_byte, game_version >= 140 && game_version <= 143);
  fixed(out, alt.run_c);
}

/// Everything after the prefix, in stored order.
template <typename Sink>
void write_body(Sink& out, const RecordingHeader& header) {
  // Runs once for each pass, so what it writes may depend on the header alone: if the two walks
  // differed, the measured size and the tested rules would no longer hold for the bytes written.
  const std::uint16_t sv = header.stream_version;
  const auto* setup = std::get_if<HeaderSetup>(&header.setup);
  const auto* alt = std::get_if<HeaderAltSetup>(&header.setup);
  if (setup) {
    write_setup(out, *setup, sv);
  } else {
    optional_u8(out, alt->lead, sv > 12);
  }
  if (header.game_version_pair.has_value() != (sv > 15)) out.fail(HeaderWriteError::presence);
  if (header.game_version_pair) {
    // Written as stored: the first value stays masked.
    out.u32(header.game_version_pair->masked_game_version);
    out.u32(header.game_version_pair->second_value);
  }
  for (const auto& team : header.teams) {
    if (team) {
      write_team(out, *team, sv, header.logic_version);
    } else {
      out.u8(0);
    }
  }
  // Taken from the same team slots that were just written, for the row checks of either part
  // below.
  const auto counts = team_counts(header);
  if (setup) {
    write_carry_over(out, *setup, header, counts);
  } else {
    write_alt_part(out, *alt, header, counts);
  }
  out.bytes(header.trailing);
}

// Tests that the prefix holds nothing its file version can't store, so that no value is lost
// silently and write_header_prefix can rely on the shape of times.
bool prefix_fits(const HeaderPrefix& prefix, std::uint16_t fv) {
  if (fv < 2 || fv > 20) return false;
  // Below 10 the stream version isn't written, so it must equal the file version.
  if (fv < 10 && prefix.stream_version != fv) return false;
  if (fv < 8 && prefix.class_flag != 0) return false;
  if (fv >= 8 && fv <= 17 && prefix.class_flag != 1) return false;
  if (fv < 12 && prefix.class_level != 0) return false;
  // From 18 on flag and level share one byte, 0 for no flag and else the level plus 1. A level
  // without the flag would be lost, and level 255 would wrap to 0 and look like no flag.
  if (fv >= 18 && prefix.class_level != 0 && (prefix.class_flag == 0 || prefix.class_level == 255)) return false;
  const auto& times = prefix.times;
  if (fv >= 7 && fv <= 9 && (times.size() != 1 || times[0].continuation != 0)) return false;
  if (fv >= 10) {
    if (times.empty()) return false;
    // A continuation of 0 ends the list, so it must be on the last item and on no earlier one: 1,
    // 1, 0 fits, while 1, 0, 0 and 1, 1 are refused.
    const auto end = std::find_if(times.begin(), times.end(), [](const TimeItem& t) { return t.continuation == 0; });
    if (end == times.end() || end + 1 != times.end()) return false;
  }
  if (fv <= 6 && !times.empty()) return false;
  return true;
}

}  // namespace

std::expected<Bytes, HeaderWriteError> write_header_prefix(const HeaderPrefix& prefix, std::uint16_t fv) {
  // Has to come first: the read of times[0] below depends on the list having exactly one item for
  // versions 7 to 9.
  if (!prefix_fits(prefix, fv)) return std::unexpected(HeaderWriteError::prefix_mismatch);
  pvr::utils::ByteWriter out;
  if (fv >= 10) out.u16(0);
  if (fv >= 12 && fv <= 17) out.u8(prefix.class_level);
  if (fv >= 18) out.u8(prefix.class_flag == 0 ? 0 : static_cast<std::uint8_t>(prefix.class_level + 1));
  if (fv >= 10) {
    out.u16(prefix.stream_version);
    for (const TimeItem& item : prefix.times) out.u32(item.time).u8(item.continuation);
  }
  out.i32(prefix.logic_version);
  out.u8(prefix.header_kind);
  if (fv >= 7 && fv <= 9) out.u32(prefix.times[0].time);
  // The length recorded in the header must match what was really written, else the header is
  // refused.
  if (out.size() != prefix.prefix_length) return std::unexpected(HeaderWriteError::prefix_length);
  return out.take();
}

std::expected<Bytes, HeaderWriteError> write_recording_header(const RecordingHeader& header) {
  auto prefix = write_header_prefix(header, header.file_version);
  if (!prefix) return std::unexpected(prefix.error());
  const std::uint8_t kind = header.header_kind;
  const bool kind_one_setup = std::holds_alternative<HeaderSetup>(header.setup);
  // Kind 1 goes with HeaderSetup, kinds 2 and 3 with the other setup. Tested before the walks
  // because write_body picks its branch by the setup held and never looks at the kind.
  if (kind < 1 || kind > 3 || (kind == 1) != kind_one_setup) return std::unexpected(HeaderWriteError::kind_mismatch);

  Meter meter(prefix->size());
  write_body(meter, header);
  // Returning here is what keeps a header with a broken rule from the writing pass, which would
  // write it without complaint.
  if (meter.error()) return std::unexpected(*meter.error());

  // The prefix is moved away here, so its size had to be taken for the meter before.
  Filler filler(std::move(*prefix), meter.size());
  write_body(filler, header);
  return filler.take();
}

}  // namespace pvr::protocol::wagame
