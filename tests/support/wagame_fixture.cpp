/// @file wagame_fixture.cpp Recording fixtures written field by field from
/// the stored layout of the format.
#include "support/wagame_fixture.h"

namespace pvr::test {

using pvr::utils::Bytes;
using pvr::utils::ByteView;
using pvr::utils::ByteWriter;

namespace {

// The length goes out as a single byte, so a text may hold at most 255 bytes.
void counted_text(ByteWriter& out, const std::string& text) {
  out.u8(static_cast<std::uint8_t>(text.size())).text(text);
}

// Logic versions up to 9 store a name in a field of fixed width 17, later ones as a length byte
// and the text, so the size of a team slot depends on the logic version.
void short_name(ByteWriter& out, const std::string& name, std::int32_t logic_version) {
  if (logic_version <= 9) {
    out.fixed_text(name, 17);
  } else {
    counted_text(out, name);
  }
}

// The header passed in must carry the resolved stream version, not the one the test set, because
// the byte between the two texts depends on it.
void team_slot(ByteWriter& out, const FixtureTeam& team, const FixtureHeader& h) {
  out.u8(team.code).i8(team.owner).u8(team.colour).u8(0);
  short_name(out, team.name, h.logic_version);
  for (int i = 0; i < 8; ++i) short_name(out, "Worm " + std::to_string(i + 1), h.logic_version);
  out.u8(1);
  counted_text(out, "English");
  if (h.stream_version >= 14) out.u8(0);
  counted_text(out, "Standard");
  out.i8(team.worms);
  out.u8(0).u8(0).u8(0).u8(0).u8(0);  // handicap, a byte, place id, special weapon, grave
  out.zeros(1024).zeros(340).zeros(1024).zeros(768);
}

// Options given by the test win whatever their count, so a block can hold fewer or more bytes than
// its scheme version calls for.
std::vector<std::uint8_t> scheme_options_of(const FixtureHeader& h) {
  if (!h.scheme_options.empty()) return h.scheme_options;
  switch (h.scheme_version) {
    case 1: return std::vector<std::uint8_t>(216, 0);
    case 3: return std::vector<std::uint8_t>(293, 0);
    default: return std::vector<std::uint8_t>(292, 0);
  }
}

}  // namespace

// Only the two blocks carry a length; the body simply runs to the end of the file.
Bytes write_wagame_file(std::uint16_t file_version, ByteView map_block, ByteView header_block, ByteView body) {
  ByteWriter out;
  out.u8(0x57).u8(0x41).u16(file_version);
  out.u32(static_cast<std::uint32_t>(map_block.size())).bytes(map_block);
  out.u32(static_cast<std::uint32_t>(header_block.size())).bytes(header_block);
  out.bytes(body);
  return out.take();
}

Bytes write_header_block(const FixtureHeader& h) {
  ByteWriter out;
  const std::uint16_t fv = h.file_version;
  // Before file version 10 no stream version is stored and the file version stands in for it: file
  // version 8 gives 8 even when the field says 20, so the scheme size and the local player byte
  // are left out.
  const std::uint16_t sv = fv >= 10 ? h.stream_version : fv;
  FixtureHeader effective = h;
  effective.stream_version = sv;
  if (fv >= 10) {
    out.u16(h.leading);
    if (fv >= 12) out.u8(h.class_byte);
    out.u16(h.stream_version);
    // No count is written before the times; only the byte after each one can tell a reader whether
    // another follows.
    for (const auto& [time, continuation] : h.times) out.u32(time).u8(continuation);
  }
  out.i32(h.logic_version).u8(h.header_kind);
  if (fv >= 7 && fv <= 9) out.u32(h.single_time);

  const auto options = scheme_options_of(h);
  if (h.header_kind == 1) {
    if (sv >= 3) out.u8(h.builtin_scheme);
    // The default counts the four magic bytes, the version byte and the options, 5 + 292 = 297 for
    // version 2. A set value is written as it is, even when it disagrees with the bytes that
    // follow.
    if (sv >= 20) out.u32(h.scheme_size.value_or(static_cast<std::uint32_t>(5 + options.size())));
    out.text(h.scheme_magic).u8(h.scheme_version);
    for (std::uint8_t b : options) out.u8(b);
    out.u32(h.map_seed).u8(0).u8(0);
    counted_text(out, h.scheme_text);
    if (sv >= 9) out.u8(h.local_player);
    for (const auto& player : h.players) {
      if (!player) {
        out.u8(0);
        continue;
      }
      out.u8(player->code);
      counted_text(out, player->name);
      counted_text(out, "");
      counted_text(out, "");
      out.i16(0).u8(0).u32(0).u8(0);
    }
  } else if (sv >= 13) {
    out.u8(h.alt_lead);
  }
  if (sv >= 16) out.u32(h.game_version_pair[0]).u32(h.game_version_pair[1]);
  for (const auto& team : h.teams) {
    if (!team) {
      out.u8(0);
      continue;
    }
    team_slot(out, *team, effective);
  }

  if (h.header_kind == 1) {
    out.u16(h.carry_over);
    if (h.carry_over != 0) {
      out.u8(h.starting_alliance);
      // The same option bytes written above choose the layout here. The size is tested first
      // because a test may give fewer than nine options.
      const bool stock_flags = options.size() > 8 && options[8] != 0;
      for (const auto& row : h.carry_rows) {
        out.u8(row.starting_team);
        if (stock_flags) {
          out.u8(row.stock_flag);
          if (row.stock_flag != 0) out.zeros(142);
        }
      }
      if (sv >= 12 && h.logic_version >= -1 && h.logic_version <= 1 && options.size() > 9 && options[9] != 0) {
        out.u8(h.last_flag);
      }
    }
  } else {
    out.u32(0x01020304);
    out.u8(static_cast<std::uint8_t>(h.alt_texts.size()));
    for (const auto& text : h.alt_texts) counted_text(out, text);
    for (int group = 0; group < 6; ++group) {
      out.u8(0);
      for (int item = 0; item < 8; ++item) {
        out.i16(0).u8(0).u8(group == 0 && item == 0 ? h.alt_item_c : 0).i16(0).u8(0).i16(0).u8(h.alt_item_g);
        // An item takes 10 bytes, or 18 with these two values.
        if (sv < 4 || h.alt_game_version == 144 || h.alt_item_g != 0) out.u32(0).u32(0);
      }
    }
    out.u8(0);
    for (std::size_t row = 0; row < h.alt_rows; ++row) out.u8(0).zeros(142).zeros(142);
    out.u16(0);  // no keyed entries
    out.u16(static_cast<std::uint16_t>(h.alt_values.size()));
    for (const auto& [type, payload] : h.alt_values) {
      // No length is written for a payload, so the given bytes must fit what the type byte
      // implies.
      out.u8(type);
      for (std::uint8_t b : payload) out.u8(b);
    }
    out.u8(0).u16(0).u8(0).u16(0).u16(0);
    out.zeros(408).zeros(11);
    if (h.alt_game_version >= 140 && h.alt_game_version <= 143) out.u8(0);
    out.zeros(41);
  }
  // Follows either kind's layout, so a test can make the block longer than its fields.
  for (std::uint8_t b : h.trailing) out.u8(b);
  return out.take();
}

}  // namespace pvr::test
