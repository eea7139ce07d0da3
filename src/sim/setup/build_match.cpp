/*
 * Builds the state a round starts from, out of its settings record, a level and the level's
 * shapes. build_match copies the settings block into the result, and the later steps read that
 * copy and write their corrections back to it, so the request stays as it was. init_world then
 * works on that result in a fixed order: the border first, since limits and weapon rules depend on
 * it, then the weapon table, the stocks copied from the edited alliance rows, and the crate bags.
 * Logic version numbers choose between variants of many steps, so changing a threshold changes how
 * rounds of that version start.
 */
#include "sim/setup/build_match.h"

#include <algorithm>
#include <cstring>

#include "sim/core/session_players.h"
#include "sim/core/standings.h"
#include "sim/setup/scheme_weapons.h"
#include "sim/setup/version_flags.h"
#include "sim/setup/weapon_table.h"

namespace pvr::sim::setup {

namespace {

// Option positions build_match and init_world read.
constexpr std::size_t kPlacementOption = 428;
constexpr std::size_t kTurnTimeOption = 442;
// The three crate chances are percentages. init_shuffle_bags clips them and writes the clipped
// values back to these positions.
constexpr std::size_t kWeaponChance = 448;
constexpr std::size_t kHealthChance = 449;
constexpr std::size_t kUtilityChance = 450;
constexpr std::size_t kSuperWeaponsOption = 452;
constexpr std::size_t kOneShotOption = 461;
constexpr std::size_t kShotsOption = 462;
constexpr std::size_t kIndestructibleOption = 468;
constexpr std::size_t kSheepOption = 478;
constexpr std::size_t kBorderWeaponsOption = 481;
constexpr std::size_t kNoCrateChance = 498;
constexpr std::size_t kNoCrateChanceGiven = 499;
constexpr std::size_t kCrateWeaponsOption = 554;
constexpr std::size_t kRememberOption = 599;
/// Weapon settings area bytes that may not be 0.
constexpr std::array<std::size_t, 2> kNonZeroAreaBytes{242, 312};

// init_weapons copies 94 words of weapon 23's entry, from word 15 on, into the session bytes of
// the state.
constexpr std::size_t kSpareShotWeapon = 23;
constexpr std::size_t kSpareShotFirstWord = 15;
constexpr std::size_t kSpareShotWords = 94;
// The copy takes its length from the session field, so this ties that length to the 94 words read
// from the weapon entry.
static_assert(kSpareShotWords * 4 == sizeof(MatchState::session));

/// One field of the summary copied from an option position: a mark stores
/// 1 or 0.
struct SummaryField {
  // `at` is a byte offset in the summary and `position` one in the option area. A width other than
  // 1 or 2 is copied as four bytes.
  std::uint16_t at;
  std::uint16_t position;
  std::uint8_t width;
  bool mark;
};

constexpr SummaryField byte_of(std::uint16_t at, std::uint16_t position) { return {at, position, 1, false}; }
constexpr SummaryField mark_of(std::uint16_t at, std::uint16_t position) { return {at, position, 1, true}; }
constexpr SummaryField u16_of(std::uint16_t at, std::uint16_t position) { return {at, position, 2, false}; }
constexpr SummaryField i32_of(std::uint16_t at, std::uint16_t position) { return {at, position, 4, false}; }

// Each pair gives the summary offset first and the option position second: mark_of(6, 459) sets
// summary byte 6 to 1 when option byte 459 is not 0.
constexpr std::array kSummaryHead{
    mark_of(6, 459), mark_of(7, 457), mark_of(8, 463), mark_of(9, 464),
};

// Fills summary bytes 10 to 89. The offsets skipped, such as 26 and 27, keep the four-byte values
// on multiples of four.
constexpr std::array kSummaryOptions{
    byte_of(10, 430), mark_of(11, 466), mark_of(12, 483), byte_of(13, 475), mark_of(14, 467), byte_of(15, 474),
    u16_of(16, 472),  mark_of(18, 550), mark_of(19, 532), mark_of(20, 568), byte_of(21, 484), byte_of(22, 485),
    byte_of(23, 506), mark_of(24, 508), byte_of(25, 505), i32_of(28, 512),  i32_of(32, 516),  mark_of(36, 500),
    byte_of(37, 569), i32_of(40, 572),  i32_of(44, 576),  mark_of(48, 580), i32_of(52, 584),  mark_of(56, 588),
    byte_of(57, 589), mark_of(58, 590), i32_of(60, 592),  mark_of(64, 571), mark_of(65, 598), u16_of(66, 434),
    byte_of(68, 436), byte_of(69, 493), mark_of(70, 494), byte_of(71, 495), mark_of(72, 504), mark_of(73, 597),
    byte_of(74, 557), i32_of(76, 8),    mark_of(80, 13),  byte_of(81, 12),  mark_of(82, 507), mark_of(83, 551),
    mark_of(84, 486), byte_of(85, 487), mark_of(86, 488), mark_of(87, 503), mark_of(88, 600), mark_of(89, 601),
};

// Continues at 198, after the team entries and the local record byte that summarise_settings
// writes itself.
constexpr std::array kSummaryTurnOptions{
    u16_of(198, 16),   u16_of(200, 18),   u16_of(202, 442),  byte_of(204, 438), byte_of(205, 437), mark_of(206, 555),
    mark_of(207, 462), mark_of(208, 460), byte_of(209, 470), byte_of(210, 429), mark_of(211, 456), mark_of(212, 490),
    mark_of(213, 489), mark_of(214, 461), mark_of(215, 502), byte_of(216, 556), byte_of(217, 492), i32_of(220, 604),
    mark_of(224, 564), mark_of(225, 458), byte_of(226, 453), u16_of(228, 454),  i32_of(232, 560), byte_of(236, 567),
    mark_of(237, 565), u16_of(238, 496),  byte_of(240, 596), byte_of(241, 451), mark_of(242, 452), mark_of(243, 478),
    mark_of(244, 552), mark_of(245, 433), mark_of(246, 501), i32_of(248, 536),  i32_of(252, 540), i32_of(256, 544),
    byte_of(260, 548), i32_of(264, 520),  mark_of(268, 524), mark_of(269, 566), mark_of(270, 469), u16_of(272, 4),
    mark_of(274, 6),   byte_of(275, 558), byte_of(276, 491),
};

template <std::size_t N>
void copy_fields(MatchSettings& settings, const OptionArea& options, const std::array<SummaryField, N>& fields) {
  // The mark test comes first because a mark also has width 1; without it an option byte of 7
  // would be stored as 7, not as 1.
  for (const SummaryField& f : fields) {
    if (f.mark) {
      settings.set_byte(f.at, options.u8(f.position) != 0);
    } else if (f.width == 1) {
      settings.set_byte(f.at, options.u8(f.position));
    } else if (f.width == 2) {
      settings.set_u16(f.at, options.u16(f.position));
    } else {
      settings.set_i32(f.at, options.i32(f.position));
    }
  }
}

/// The alliance rows addressed as the outside game does: one table inside
/// the settings block, so that rows past the sixth read and write the bytes
/// that follow the six rows.
class AllianceTable {
 public:
  static constexpr std::size_t kAt = offsetof(SettingsBlock, alliance_rows);
  static constexpr std::size_t kAmmoAt = offsetof(AllianceRow, ammo_counts);
  static constexpr std::size_t kDelayAt = offsetof(AllianceRow, delays);
  /// The most rows whose weapon 25 count lies inside the block.
  static constexpr std::size_t kMostRows = (kSettingsBlockSize - kAt - (kAmmoAt + 2 * 26)) / sizeof(AllianceRow) + 1;

  // Keeps a pointer into the block and owns nothing, so the block must outlive the table, and each
  // set changes the block itself.
  explicit AllianceTable(SettingsBlock& block) : bytes_(reinterpret_cast<std::uint8_t*>(&block)) {}

  std::int16_t ammo(std::size_t row, std::size_t weapon) const { return get(offset(row, kAmmoAt, weapon)); }
  std::int16_t delay(std::size_t row, std::size_t weapon) const { return get(offset(row, kDelayAt, weapon)); }
  void set_ammo(std::size_t row, std::size_t weapon, std::int16_t v) { put(offset(row, kAmmoAt, weapon), v); }
  void set_delay(std::size_t row, std::size_t weapon, std::int16_t v) { put(offset(row, kDelayAt, weapon), v); }

 private:
  // Rows lie end to end and counts take two bytes each. The row is not checked here: row 6 simply
  // lands on the bytes after the six rows, and get and put test the end of the block.
  static std::size_t offset(std::size_t row, std::size_t field, std::size_t weapon) {
    return kAt + row * sizeof(AllianceRow) + field + 2 * weapon;
  }
  // Reads 0 where the two bytes would pass the end of the block. memcpy is used because the
  // address need not hold an int16 object.
  std::int16_t get(std::size_t at) const {
    std::int16_t v = 0;
    if (at + 2 <= kSettingsBlockSize) std::memcpy(&v, bytes_ + at, 2);
    return v;
  }
  // A write that would pass the end of the block is dropped.
  void put(std::size_t at, std::int16_t v) {
    if (at + 2 <= kSettingsBlockSize) std::memcpy(bytes_ + at, &v, 2);
  }
  std::uint8_t* bytes_;
};
// Ten is the largest alliance count that init_weapons accepts.
static_assert(AllianceTable::kMostRows == 10);

// A full bag, or one with a negative count, stays unchanged and the caller is not told.
void add_to_bag(ShuffleBag& bag, std::int32_t value) {
  if (bag.count >= 0 && bag.count < static_cast<std::int32_t>(bag.values.size())) {
    bag.values[static_cast<std::size_t>(bag.count)] = value;
    ++bag.count;
  }
}

/// n copies of value, only when all of them fit.
void add_group(ShuffleBag& bag, std::int32_t value, std::int32_t n) {
  // A group that does not fit is left out whole, since a part of it would shift the odds between
  // the values. An n of 0 or less adds nothing.
  if (n > 0 && bag.count + n <= static_cast<std::int32_t>(bag.values.size())) {
    for (std::int32_t k = 0; k < n; ++k) add_to_bag(bag, value);
  }
}

/// A spawn place once, and no more than kMaxPlaces of them.
void add_place(PlaceList& places, std::int32_t value) {
  // The linear search keeps the places in the order they were first met; the limit of kMaxPlaces
  // also bounds its cost.
  if (places.entries.size() >= kMaxPlaces ||
      std::ranges::any_of(places.entries, [&](const PlaceEntry& e) { return e.value == value; })) {
    return;
  }
  places.entries.push_back({value, 1});
}

// Multiplies as unsigned because signed overflow is undefined in C++; the result keeps the low 32
// bits.
std::int32_t wrapped_product(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// Puts a pixel number into the upper 16 bits, the form the land limits use: 3 becomes 196608.
std::int32_t shifted(std::int32_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) << 16); }

/// The first row of the level under water.
std::int32_t water_row(std::int32_t water_percent, std::int32_t height) {
  // With 10 percent water and a height of 696, 90 x 696 / 100 gives row 626. More than 100 percent
  // gives a negative row, which both callers deal with themselves.
  return wrapped_product(100 - water_percent, height) / 100;
}

void set_pixel(LandBitmap& bitmap, std::int64_t x, std::int64_t y) {
  // Pixels off the bitmap are skipped, so paint may be given strips that reach past the edges of a
  // small land.
  if (x < 0 || y < 0 || x >= bitmap.width || y >= bitmap.height) return;
  // The lowest bit of a byte is its leftmost pixel: x = 10 is bit 2 of the row's second byte.
  const std::size_t at = static_cast<std::size_t>(y) * bitmap.row_bytes + static_cast<std::size_t>(x) / 8;
  if (at < bitmap.bits.size()) bitmap.bits[at] |= static_cast<std::uint8_t>(1u << (x & 7));
}

// The end column x1 and end row y1 are not painted.
void paint(LandBitmap& bitmap, std::int64_t x0, std::int64_t x1, std::int64_t y0, std::int64_t y1) {
  for (std::int64_t y = y0; y < y1; ++y) {
    for (std::int64_t x = x0; x < x1; ++x) set_pixel(bitmap, x, y);
  }
}

/// Clears the first `width` pixels of rows y0 to y1 - 1: whole bytes, then
/// the low bits of the next.
void clear_rows(LandBitmap& bitmap, std::int32_t y0, std::int32_t y1, std::int32_t width) {
  // A width of 20 gives 2 whole bytes and 4 remaining bits, so the third byte is masked with 0xF0
  // and keeps pixels 20 to 23. The width and y0 must not be negative, since both are turned into
  // unsigned offsets.
  const auto whole = static_cast<std::size_t>(width / 8);
  const auto rest = static_cast<unsigned>(width & 7);
  for (std::int64_t y = y0; y < y1; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * bitmap.row_bytes;
    for (std::size_t k = 0; k < whole && row + k < bitmap.bits.size(); ++k) bitmap.bits[row + k] = 0;
    if (rest != 0 && row + whole < bitmap.bits.size()) {
      bitmap.bits[row + whole] &= static_cast<std::uint8_t>(~((1u << rest) - 1));
    }
  }
}

/// A name into a field: from logic 10 on at most 16 bytes cut at the first
/// NUL; below it, as the outside game's strcpy does, up to and with the NUL,
/// and a name without one is not copied (and noted) since the copy would run
/// past the field.
void copy_name(std::span<std::uint8_t> field, const std::array<std::uint8_t, kNameBytes>& name, std::int32_t logic,
               MatchState& state) {
  const auto nul = std::ranges::find(name, std::uint8_t{0});
  // Without a NUL this is the full kNameBytes, which the limit of 16 below cuts down.
  const auto c = static_cast<std::size_t>(nul - name.begin());
  if (logic >= 10) {
    const std::size_t n = std::min<std::size_t>(c, 16);
    // Clearing first leaves no old letters behind a shorter name. The field must hold at least 16
    // bytes, and bytes beyond the sixteenth are not touched.
    std::fill(field.begin(), field.begin() + 16, std::uint8_t{0});
    std::copy_n(name.begin(), n, field.begin());
    return;
  }
  if (nul == name.end()) {
    note_fidelity(state.fidelity_notes, kUnterminatedNameNote);
    return;
  }
  // The NUL is copied too, so "abc" writes 4 bytes; what follows in the field keeps its old value.
  std::copy_n(name.begin(), std::min(c + 1, field.size()), field.begin());
}

}  // namespace

// Starts from an empty bitmap, so just the set pixels are written. The bitmap takes the picture's
// size, not the level's, and build_match limits its water clearing to the smaller of the two.
Level level_from_land(const assets::LandRecord& land) {
  Level level;
  level.width = static_cast<std::int32_t>(land.width);
  level.height = static_cast<std::int32_t>(land.height);
  level.border = static_cast<std::int32_t>(land.cavern);
  level.water_percent = land.water_level;
  level.spawns = land.spawns;
  level.land = empty_bitmap(land.land.width, land.land.height);
  for (std::int64_t y = 0; y < land.land.height; ++y) {
    for (std::int64_t x = 0; x < land.land.width; ++x) {
      if (land.land.pixel(x, y) != 0) set_pixel(level.land, x, y);
    }
  }
  return level;
}

// Reads the block and changes nothing in it. Both build_match and init_world call it, and the
// second result replaces the first, so edits made to the block between the two calls do reach the
// state.
MatchSettings summarise_settings(const SettingsBlock& block) {
  MatchSettings s;
  const OptionArea& options = block.options;
  s.set_i32(0, options.logic_version());
  s.set_byte(4, block.rules_301 != 0);
  const std::int8_t build = options.extension_build();
  // Needs a non-zero value at option 572 together with an extension build outside 2 to 34.
  s.set_byte(5, options.i32(572) != 0 && (build < 2 || build > 34));
  copy_fields(s, options, kSummaryHead);
  copy_fields(s, options, kSummaryOptions);

  s.set_byte(90, block.team_count);
  s.set_byte(91, block.alliance_count);
  s.set_byte(92, block.first_alliance);
  for (std::size_t i = 0; i < kAllianceRows; ++i) s.set_byte(93 + i, block.alliance_rows[i].first_team);
  for (std::size_t t = 0; t < kTeamSlots; ++t) {
    const RequestTeam& team = block.teams[t];
    const std::size_t at = MatchSettings::kTeamEntries + MatchSettings::kTeamEntrySize * t;
    // An entry holds four single bytes, the worm count as four bytes, then one byte for each worm
    // slot, whether or not the team uses the slot.
    s.set_byte(at, static_cast<std::uint8_t>(team.player));
    s.set_byte(at + 1, team.slot_alliance);
    s.set_byte(at + 2, team.slot_flag);
    s.set_byte(at + 3, static_cast<std::uint8_t>(team.alliance));
    s.set_i32(at + 4, team.worm_count);
    for (std::size_t j = 0; j < team.worms.size(); ++j) s.set_byte(at + 8 + j, team.worms[j].spare);
  }
  s.set_byte(196, static_cast<std::uint8_t>(block.local_record[0]));

  copy_fields(s, options, kSummaryTurnOptions);
  s.set_byte(277, block.takes_part != 0);
  s.set_byte(278, block.session_flag[0] != 0);
  s.set_byte(279, block.session_byte != 0);
  s.set_i32(280, static_cast<std::int32_t>(block.stream_version_a));
  s.set_i32(284, static_cast<std::int32_t>(block.stream_version_b));
  s.set_byte(288, block.player_count);
  s.set_byte(289, static_cast<std::uint8_t>(block.local_record[1]));
  for (std::size_t j = 0; j < kPlayerCount; ++j) s.set_i32(292 + 4 * j, block.players[j].proposed_logic);
  s.set_u16(344, block.scheme_event_count);
  s.set_u16(346, block.scheme_setup_count);
  return s;
}

std::expected<BuiltMatch, SetupFailure> build_match(const SettingsRecord& request, const Level& level,
                                                    const LevelShapes& shapes, std::array<std::uint8_t, 2> extras) {
  // Refused before anything is copied; this is the one failure build_match itself returns.
  if (request.block.options.logic_version() == -2) {
    return std::unexpected(kLegacyObjectFailure);
  }
  BuiltMatch built;
  built.settings = request.block;
  if (built.settings.takes_part != 0) {
    // Must come before the summary is made, which stores this value in its byte 196.
    built.settings.local_record[0] = 12;
  }
  MatchState& state = built.state;
  state.settings = summarise_settings(built.settings);
  state.replay_rules = extras[0];
  state.announce_rules = extras[1];
  // Set here because init_weapons asks is_super_weapon with it, and that runs before
  // derive_version_flags.
  state.weapon59_super = version_flags(built.settings).third;

  // The land, dry above the water line.
  state.land_bitmap = level.land;
  // Rows from the water line down lose their land pixels. Water above 100 percent gives a negative
  // row, raised to 0 here so that the whole height is cleared and clear_rows gets a valid start.
  const std::int32_t y0 = std::max(water_row(level.water_percent, level.height), 0);
  const std::int32_t y1 = std::min<std::int64_t>(level.height, state.land_bitmap.height);
  const std::int32_t width = std::max<std::int32_t>(std::min<std::int64_t>(level.width, state.land_bitmap.width), 0);
  clear_rows(state.land_bitmap, y0, y1, width);
  state.solid_bitmap = LandBitmap{};
  // The order is left, top, right, bottom. They begin at the level's edges, and add_border moves
  // them inwards by the strips it paints.
  state.border_lines = {0, 0, static_cast<std::uint32_t>(level.width), static_cast<std::uint32_t>(level.height)};
  state.bitmap_flag = 0;
  // Byte 20 is the mark of option 568. The copy is taken after the water rows are cleared and
  // before add_border runs, so it has no painted border.
  if (state.settings.byte(20) != 0) {
    state.solid_bitmap = state.land_bitmap;
  }

  state.land.border = level.border != 0;
  state.land.width = level.width;
  state.land.height = level.height;
  state.land.water_percent = level.water_percent;

  state.land.sprite_timing = shapes.sprite_timing;
  state.land.collision_shapes = shapes.collision;
  state.land.cut_shapes = shapes.cut;
  state.land.girder_images = shapes.girder_images;
  state.land.full_images = shapes.full_images;
  // The landscape's shape is the land itself.
  state.land.collision_shapes[1] = ShapeMask{1, 0, 0, {}};

  for (const assets::LandSpawn& spawn : level.spawns) {
    // Packs x into the upper half and adds y: (100, 50) becomes 6553650. Two spawns at the same
    // point give the same number, and add_place keeps one of them.
    add_place(state.places, shifted(spawn.x) + spawn.y);
  }
  return built;
}

// Paints strips 8 pixels thick and moves the matching border line with each. It must run before
// the limits and init_weapons, because both read land.border, which may change here.
void add_border(BuiltMatch& built) {
  MatchState& state = built.state;
  LandBitmap& land = state.land_bitmap;
  const std::int64_t w = state.land.width;
  const std::int64_t h = state.land.height;
  // The option takes precedence over the land's own flag and closes all four sides; a land that
  // merely has the flag gets the top strip alone.
  if (built.settings.options.u8(kBorderOption) != 0) {
    paint(land, 0, 8, 0, h);
    paint(land, w - 8, w, 0, h);
    state.border_lines[0] = 8;
    state.border_lines[2] = static_cast<std::uint32_t>(w - 8);
    paint(land, 0, w, 0, 8);
    state.border_lines[1] = 8;
    paint(land, 0, w, h - 8, h);
    state.border_lines[3] = static_cast<std::uint32_t>(h - 8);
    // A land that came without a border counts as bordered from here on, for the limits as well as
    // for weapon_rule.
    state.land.border = 1;
  } else if (state.land.border != 0) {
    paint(land, 0, w, 0, 8);
    state.border_lines[1] = 8;
  }
}

// The tests run in order and the first that applies decides, so a weapon ruled out by its own
// option returns 0 even if the border test would have given -2. Nothing is changed here;
// init_weapons passes each result other than 1 to weapon_unavailable.
std::int32_t weapon_rule(const BuiltMatch& built, std::int32_t w) {
  const MatchState& state = built.state;
  const SettingsBlock& block = built.settings;
  const OptionArea& options = block.options;
  const std::int32_t logic = options.logic_version();
  bool out = false;
  if (w == 10 || w == 55 || w == 56) {
    out = options.u8(kShotsOption) != 0 && options.u8(kCrateWeaponsOption) == 0;
  } else if (w == 54) {
    out = options.u8(kIndestructibleOption) != 0;
  } else if (w == 66) {
    // A player taking part needs at least two players for weapon 66; otherwise the announcement
    // rules byte handed to build_match decides.
    out = block.takes_part != 0 ? block.player_count <= 1 : state.announce_rules == 0;
  } else if (w == 69) {
    // The turn time is read as signed, so a stored 0xFFFF counts as -1 and takes weapon 69 out
    // from logic 210 on.
    out = logic >= 210 && static_cast<std::int16_t>(options.u16(kTurnTimeOption)) < 0;
  }
  if (out) {
    return 0;
  }
  const WeaponEntry& row = weapon_or_none(state.weapons, w);
  if (state.land.border != 0 && row.words[weapon_word::usable_with_border] == 0) {
    // The -2 keeps the ammunition and blocks the weapon by its delay; below logic 42, or without
    // the option, the stock is cleared as well.
    return (logic >= 42 && options.u8(kBorderWeaponsOption) != 0) ? -2 : 0;
  }
  // From logic 42 on a super weapon returns -1, so it loses its crate weight but teams keep what
  // they hold. Below that its stock goes too.
  if (is_super_weapon(w, state.weapon59_super != 0) && options.u8(kSuperWeaponsOption) == 0) {
    return logic < 42 ? 0 : -1;
  }
  const bool sheep_option = options.u8(kSheepOption) != 0;
  // Leaves one of weapons 24 and 25 in play: 25 with the sheep option, 24 without it. This matches
  // the stock that init_weapons moves or clears.
  if (state.single_super_sheep != 0 && ((w == 24 && sheep_option) || (w == 25 && !sheep_option))) {
    return 0;
  }
  return 1;
}

// The crate weight goes to 0 for each rule passed in. Rule 0 also clears ammunition and delay, -2
// makes the delay -1, and -1 leaves the rows alone. The edits go to the settings copy, so they
// must precede copy_alliances.
void weapon_unavailable(BuiltMatch& built, std::int32_t w, std::int32_t rule) {
  WeaponEntry* row = find_weapon(built.state.weapons, w);
  if (row == nullptr) return;
  row->words[weapon_word::crate_weight] = 0;
  const std::int32_t logic = built.settings.options.logic_version();
  AllianceTable table(built.settings);
  const auto weapon = static_cast<std::size_t>(w);
  for (std::size_t r = 0; r < kAllianceRows; ++r) {
    if (rule == 0) {
      table.set_ammo(r, weapon, 0);
      table.set_delay(r, weapon, 0);
    } else if (rule == -2 && (logic < 406 || table.delay(r, weapon) >= 0)) {
      // From logic 406 on a delay that is already negative keeps its own value; below it the delay
      // is overwritten with -1.
      table.set_delay(r, weapon, -1);
    }
  }
}

// Builds the table, lays the scheme's values over it, then adjusts stocks and applies the rules.
// The order matters: the later steps override what the scheme set.
std::expected<void, SetupFailure> init_weapons(BuiltMatch& built) {
  MatchState& state = built.state;
  SettingsBlock& block = built.settings;
  OptionArea& options = block.options;
  const std::int32_t logic = options.logic_version();
  // Tested before any change, so a refusal leaves both the weapon table and the settings copy as
  // they were.
  if (block.alliance_count > AllianceTable::kMostRows) {
    return std::unexpected(kAllianceRowsPastBlock);
  }
  build_weapon_table(state.weapons, make_weapon_flags(logic, options.u8(kObjectCollisionOption), state.land.width));

  const auto keep_spare_shot = [&] {
    std::memcpy(state.session.data(), &state.weapons[kSpareShotWeapon].words[kSpareShotFirstWord],
                sizeof(state.session));
  };
  // Below logic -1 the copy is taken before the scheme is applied and so holds the table's
  // built-in values; from -1 on it is taken further down, after the scheme.
  if (logic < -1) {
    keep_spare_shot();
  }
  for (std::size_t k : kNonZeroAreaBytes) {
    // Must come before apply_scheme_weapons, which is given this area.
    if (options.u8(kWeaponAreaAt + k) == 0) options.set_u8(kWeaponAreaAt + k, 1);
  }
  if (logic < 52) {
    // Replaces the 0 that init_world stores just before calling this method.
    state.random_tail.back() = 6;
  }
  apply_scheme_weapons(state.weapons, options.weapon_area());
  if (options.u8(kRememberOption) != 0) {
    for (std::size_t w = 1; w < kWeaponCount; ++w) state.weapons[w].words[weapon_word::remembered] = 1;
  }

  AllianceTable table(block);
  // Runs to the stated alliance count, not to six. Rows 6 to 9 therefore read and change the bytes
  // behind the row array, within the limit checked above.
  for (std::size_t r = 0; r < block.alliance_count; ++r) {
    if (options.u8(kSheepOption) != 0) {
      const std::int16_t sheep = table.ammo(r, 24);
      // With 2 of weapon 24 and 1 of weapon 25, logic 10 and later gives 3 of weapon 25, while
      // earlier logic gives 2 and forgets the 1. Weapon 24 ends at 0 either way.
      const std::int16_t super_sheep = logic >= 10 ? static_cast<std::int16_t>(table.ammo(r, 25) + sheep) : sheep;
      table.set_ammo(r, 25, super_sheep);
      table.set_ammo(r, 24, 0);
    } else {
      table.set_ammo(r, 25, 0);
    }
  }
  if (options.u8(kShotsOption) != 0 && options.u8(kOneShotOption) != 0) {
    state.weapons[11].words[weapon_word::shots_per_turn] = 1;
    state.weapons[15].words[weapon_word::shots_per_turn] = 1;
  }
  if (logic >= -1) {
    keep_spare_shot();
  }
  // Overwrites single words of the copy, so it has to follow both places where keep_spare_shot can
  // run.
  const auto spare_word = [&](std::size_t k, std::int32_t v) { std::memcpy(state.session.data() + 4 * k, &v, 4); };
  spare_word(3, 126);
  spare_word(25, 0);

  // Runs before the rules loop, which takes the weight away again from super weapons that are out
  // of play.
  for (std::int32_t w = 1; w < static_cast<std::int32_t>(kWeaponCount); ++w) {
    if (is_super_weapon(w, state.weapon59_super != 0)) {
      state.weapons[static_cast<std::size_t>(w)].words[weapon_word::crate_weight] = 1;
    }
  }
  for (std::int32_t w = 1; w < static_cast<std::int32_t>(kWeaponCount); ++w) {
    const std::int32_t rule = weapon_rule(built, w);
    if (rule != 1) weapon_unavailable(built, w, rule);
  }
  return {};
}

// The index must be below kTeamSlots; copy_alliances limits its loop to that.
void copy_team(BuiltMatch& built, std::size_t index) {
  MatchState& state = built.state;
  const RequestTeam& from = built.settings.teams[index];
  TeamRecord& team = state.teams.records[index];
  const std::int32_t logic = built.settings.options.logic_version();

  if (logic >= 10) {
    copy_name(team.name, from.name, logic, state);
  } else {
    // Unlike copy_name, this branch clears the field when the name has no terminator, instead of
    // leaving its old bytes.
    const auto nul = std::ranges::find(from.name, std::uint8_t{0});
    if (nul == from.name.end()) {
      team.name.fill(0);
      note_fidelity(state.fidelity_notes, kUnterminatedNameNote);
    } else {
      const auto c = static_cast<std::size_t>(nul - from.name.begin());
      std::copy_n(from.name.begin(), std::min<std::size_t>(c + 1, 16), team.name.begin());
      // A name of 16 letters uses up the 16 bytes copied, so its terminator is written separately
      // into byte 16.
      if (c == 16) team.name[16] = 0;
    }
  }

  std::int32_t health = 0;
  const std::size_t worms = std::min<std::size_t>(from.worm_count, team.worms.size());
  for (std::size_t j = 0; j < worms; ++j) {
    WormRecord& worm = team.worms[j];
    const WormEntry& entry = from.worms[j];
    // Word 2 is the one word that survives the clearing of the worm's record.
    const std::int32_t kept = worm.words[2];
    worm.words.fill(0);
    worm.words[2] = kept;
    worm.words[0] = 100;
    worm.start_health() = entry.health;
    worm.health() = entry.health;
    // Starts as zeros, so the bytes after a short name are zeros too when all 20 are copied into
    // the record.
    std::array<std::uint8_t, 20> name{};
    copy_name(name, entry.name, logic, state);
    std::memcpy(reinterpret_cast<std::uint8_t*>(worm.words.data()) + WormRecord::kNameOffset, name.data(),
                name.size());
    // The team's starting health is the sum over its worms: three worms of 100 give 300.
    health += entry.health;
  }
  team.start_health = health;
  team.player = from.player;
  team.worm_count = from.worm_count;
  team.from_request = from.slot_flag;
  team.alliance = from.alliance;
  team.reported = 0;
  team.cleared_a = 0;
  team.out = 0;
  team.active = 0;
  team.cleared_b = 0;
}

// Must follow init_weapons, whose edits to the rows are what the stocks receive. At most six rows
// become stocks, though the count is stored as given.
void copy_alliances(BuiltMatch& built) {
  MatchState& state = built.state;
  const SettingsBlock& block = built.settings;
  const std::int32_t logic = block.options.logic_version();
  state.stock_logic = logic;
  state.teams.header = {};
  const std::size_t rows = std::min<std::size_t>(block.alliance_count, kAllianceRows);
  for (std::size_t i = 0; i < rows; ++i) {
    const AllianceRow& row = block.alliance_rows[i];
    WeaponStock& stock = state.teams.stocks[i];
    for (std::size_t w = 0; w < kWeaponCount; ++w) {
      stock.ammo[w] = row.ammo_counts[w];
      // Below logic 406 a weapon without ammunition loses its delay: 0 ammunition with delay 3 is
      // stored as delay 0, and even a -1 set by weapon_unavailable is dropped. Later logic keeps
      // the delay.
      stock.delay[w] = (logic < 406 && row.ammo_counts[w] == 0) ? 0 : row.delays[w];
    }
    std::fill_n(state.weapon_drop_flags.begin() + static_cast<std::ptrdiff_t>(4 * i), 4, std::uint8_t{0});
  }
  state.teams.alliance_count = block.alliance_count;
  const std::size_t teams = std::min<std::size_t>(block.team_count, kTeamSlots);
  for (std::size_t t = 0; t < teams; ++t) copy_team(built, t);
  state.teams.team_count = block.team_count;
  state.local_player = static_cast<std::uint32_t>(static_cast<std::int32_t>(block.local_record[1]));
}

// Adds to the bags without emptying them, so a second call would put the same values in again
// where they fit.
void init_shuffle_bags(BuiltMatch& built) {
  MatchState& state = built.state;
  OptionArea& options = built.settings.options;
  ShuffleBag& first = state.bags[0];
  // Together with the next line this puts in five 0s for one 1.
  if (first.count + 5 <= 100) add_group(first, 0, 5);
  add_to_bag(first, 1);

  std::int32_t weapon = options.u8(kWeaponChance);
  std::int32_t health = options.u8(kHealthChance);
  std::int32_t utility = options.u8(kUtilityChance);
  // Trims the chances to a total of 100, weapons first, then health, then utilities. 60, 50 and 20
  // become 60, 40 and 0; 50, 30 and 40 become 50, 30 and 20.
  if (weapon > 100) {
    weapon = 100;
    health = 0;
    utility = 0;
  } else if (weapon + health > 100) {
    health = 100 - weapon;
    utility = 0;
  } else if (weapon + health + utility > 100) {
    utility = 100 - weapon - health;
  }
  // Cannot be negative after the trimming above.
  const std::int32_t rest = 100 - weapon - health - utility;
  options.set_u8(kWeaponChance, static_cast<std::uint8_t>(weapon));
  options.set_u8(kHealthChance, static_cast<std::uint8_t>(health));
  options.set_u8(kUtilityChance, static_cast<std::uint8_t>(utility));
  // When no chance for an empty draw is given, it takes the rest. A given one above the rest
  // becomes 0 and is not trimmed: after 50, 20 and 10 the rest is 20, so 30 turns into 0 while 15
  // stays.
  if (options.u8(kNoCrateChanceGiven) == 0) {
    options.set_u8(kNoCrateChance, static_cast<std::uint8_t>(rest));
  } else if (options.u8(kNoCrateChance) > rest) {
    options.set_u8(kNoCrateChance, 0);
  }

  // Each value goes in as many times as its percentage, so the counts are the odds. Value 0 stands
  // for no crate.
  ShuffleBag& crates = state.bags[6];
  add_group(crates, 1, weapon);
  add_group(crates, 2, health);
  add_group(crates, 4, utility);
  add_group(crates, 0, options.u8(kNoCrateChance));
  add_to_bag(state.bags[2], 0);
  add_to_bag(state.bags[2], 1);
  for (std::int32_t v = 0; v < 4; ++v) add_to_bag(state.bags[8], v);
}

void fill_crate_weapon_bag(BuiltMatch& built) {
  const std::int32_t logic = built.settings.options.logic_version();
  for (std::int32_t w = 1; w < static_cast<std::int32_t>(kWeaponCount); ++w) {
    const std::int32_t rule = weapon_rule(built, w);
    // Below logic 77 weapons with rule -1 or -2 still enter the bag; from 77 on just those in play
    // do.
    if (logic < 77 ? rule != 0 : rule == 1) add_to_bag(built.state.bags[4], w);
  }
}

// Expects the result of build_match and finishes it in place. Several steps depend on values set
// by earlier ones, so they cannot be reordered freely.
void init_world(BuiltMatch& built) {
  MatchState& state = built.state;
  const SettingsBlock& block = built.settings;
  const OptionArea& options = block.options;
  const std::int32_t logic = options.logic_version();
  state.settings = summarise_settings(block);
  // Settings the rules read whose bytes this program does not know take
  // this program's own values (match_state.h says why each).
  state.mine_limit = kMineSlots;
  state.fire_limit = kFireSlots;
  state.fire_burn_cost = kFireBurnCost;
  state.fire_turn_cost = kFireTurnCost;

  HandleRegistry& handles = state.handles;
  // All n handles start free, in rising order, with a depth of -1; the number depends on the logic
  // version.
  const std::uint32_t n = HandleRegistry::capacity_for(logic);
  for (std::uint32_t i = 0; i < n; ++i) {
    handles.free_handles[i] = i;
    handles.depth[i] = -1;
  }
  handles.free_count = n;
  handles.live_count = 0;
  handles.capacity = n;

  state.world_water = {};
  state.world_settling = {};
  state.entities = {};
  state.layers = {};

  add_border(built);

  LandInfo& land = state.land;
  const std::int32_t b = land.width;
  if (land.border != 0) {
    // Limits hold pixels in the upper 16 bits, so 0x20000 is 2 pixels. Below logic -1 a land 1920
    // wide is limited to 2 and 1918; later logic uses its full width.
    land.left_limit = logic < -1 ? 0x20000 : 0;
    land.top_limit = 0x20000;
    land.right_limit = shifted(b) - land.left_limit;
  } else {
    // Without a border the limits lie far outside: this value is -2046 pixels, and the right limit
    // is the width plus 2046. The sum is unsigned so that it wraps instead of overflowing.
    land.left_limit = static_cast<std::int32_t>(0xF8020000u);
    land.top_limit = land.left_limit;
    land.right_limit = static_cast<std::int32_t>(static_cast<std::uint32_t>(shifted(b)) + 0x7FE0000u);
  }
  // Up to logic 50 the first value is fixed and the second follows the height; later it is the
  // reverse. A land of 1920 by 696 gives 12500 and 696 in both cases.
  land.reach = {logic <= 50 ? 12500 : b + 10580, logic <= 50 ? land.height : 696};
  land.scheme_value = options.u8(kPlacementOption);
  const std::size_t teams = std::min<std::size_t>(block.team_count, kTeamSlots);
  for (std::size_t t = 0; t < teams; ++t) {
    // A single team in use with a negative player number replaces the placement option by -1.
    if (block.teams[t].player < 0) land.scheme_value = -1;
  }

  // Must precede init_weapons, which puts 6 here below logic 52.
  state.random_tail.back() = 0;
  if (const auto weapons = init_weapons(built); !weapons) {
    note_fidelity(state.fidelity_notes, weapons.error().text);
  }
  copy_alliances(built);

  FrameBlock& frame = state.frame_block;
  frame = FrameBlock{};
  frame.frame_constant = logic >= -1 ? 2048 : 1792;
  // Both generators, and the placement generator set further down, start from the same seed.
  state.main_random = block.seed;
  state.second_random = block.seed;
  std::int32_t h = water_row(land.water_percent, land.height);
  // From logic 378 on water above 100 percent starts at row 0; earlier logic keeps the negative
  // row. The deep limit below uses the value after this step, and the top limit set earlier.
  if (h < 0 && logic >= 378) h = 0;
  frame.water_level = h;
  frame.deep_limit = deep_limit_under(h, land.top_limit, logic);
  frame.start_water_level = h;
  frame.damage_factor = 1;
  frame.gravity_percent = 100;
  state.crate_sheep_option = options.u8(477);
  state.god_mode = options.u8(480);
  state.fall_mark = options.u8(479);

  init_shuffle_bags(built);
  state.status.placement_random = block.seed;
  derive_version_flags(built.settings, state);

  // Half the width with pixels in the upper 16 bits, which is the middle of the land: 1920 x
  // 0x8000 is pixel 960. Cutting the width to a signed 16-bit number keeps the product inside 32
  // bits.
  state.status.cursor_x = static_cast<std::int32_t>(static_cast<std::int16_t>(land.width)) * 0x8000;
  state.status.cursor_y = static_cast<std::int32_t>(static_cast<std::int16_t>(land.height)) * 0x8000;
  land.indestructible = options.u8(kIndestructibleOption) != 0;

  init_session_players(state);
  // Asks weapon_rule again, so the weapon table and the border must be final by now.
  fill_crate_weapon_bag(built);
  reset_standings(state);
}

}  // namespace pvr::sim::setup
