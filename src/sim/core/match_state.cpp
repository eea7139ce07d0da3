/// @file match_state.cpp The state's generators, roster accessors and
/// fidelity notes.
#include "sim/core/match_state.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <stdexcept>
#include <variant>

#include "utils/bytes.h"

namespace pvr::sim {

namespace {

// These are the working parts of the round state: settings read by byte position, random draws,
// lookups of teams, worms and weapon stock, and small lists and counters. Team and worm numbers
// count from 1 and become array indices here. Ammo is found through the team's alliance word, so
// allied teams share one stock row. Draws from the generators and the shuffle bags change the
// state, which makes their order part of the result.
[[noreturn]] void bad_roster_number() {
  throw std::out_of_range("pvr::sim::MatchState: team or worm number out of range");
}

std::size_t team_index(std::int32_t t) {
  if (t < 1 || t > 6) {
    bad_roster_number();
  }
  return static_cast<std::size_t>(t - 1);
}

/// Bytes n to n + count - 1 of the settings; past the end throws
/// std::out_of_range, as MatchSettings::byte does.
template <class Array>
auto settings_span(Array& bytes, std::size_t n, std::size_t count) {
  // Testing n first keeps the subtraction from wrapping. With 348 bytes, n = 346 and count = 4
  // leave only 2 bytes, so the call throws.
  if (n > bytes.size() || bytes.size() - n < count) {
    throw std::out_of_range("pvr::sim::MatchSettings: a value past the settings");
  }
  return std::span(bytes).subspan(n, count);
}

}  // namespace

MatchSettings::MatchSettings() {
  for (std::size_t t = 0; t < 6; ++t) {
    // team_player reads 255 as -1, no player; a zero byte would name player 0.
    bytes[team_offset(t)] = 255;
  }
}

std::uint16_t MatchSettings::u16(std::size_t n) const {
  return utils::get_u16(std::as_bytes(settings_span(bytes, n, 2)), 0);
}

std::int32_t MatchSettings::i32(std::size_t n) const {
  return static_cast<std::int32_t>(utils::get_u32(std::as_bytes(settings_span(bytes, n, 4)), 0));
}

void MatchSettings::set_u16(std::size_t n, std::uint16_t v) {
  utils::store_u16(std::as_writable_bytes(settings_span(bytes, n, 2)), 0, v);
}

void MatchSettings::set_i32(std::size_t n, std::int32_t v) {
  utils::store_u32(std::as_writable_bytes(settings_span(bytes, n, 4)), 0, static_cast<std::uint32_t>(v));
}

std::int8_t MatchSettings::team_player(std::size_t t) const {
  return static_cast<std::int8_t>(team_byte(t, 0));
}

std::int32_t MatchSettings::player_alliances(std::int32_t p) const {
  std::int32_t bits = 0;
  const std::size_t n = std::min<std::size_t>(team_count(), 6);
  for (std::size_t t = 0; t < n; ++t) {
    // The mask keeps the shift inside 32 bits. Alliance 2 sets the value 4, and a second team of
    // the same alliance sets the same bit again.
    if (team_player(t) == p) bits |= 1 << (team_slot_alliance(t) & 31);
  }
  return bits;
}

std::uint32_t MatchState::draw_main_random() {
  // The frame counter is added before the multiplication, so equal states give different draws in
  // different frames. The unsigned arithmetic wraps at 32 bits.
  main_random = (main_random + frame_block.frame) * kRandomMultiplier + kRandomIncrement;
  return main_random;
}

bool MatchState::side_blocks(std::int32_t a, std::int32_t b) const {
  if (a == 0 || b == 0) return false;
  // Allies are teams whose alliance words match, so a team counts as its own ally when a equals b.
  const bool allies = stock_row(a) == stock_row(b);
  return (allies ? settings.ally_collision() : settings.enemy_collision()) > 2;
}

std::uint32_t MatchState::draw_second_random() {
  second_random = second_random * kRandomMultiplier + kRandomIncrement;
  return second_random;
}

std::uint32_t MatchState::draw_placement_random() {
  status.placement_random = status.placement_random * kRandomMultiplier + kRandomIncrement;
  return status.placement_random;
}

TeamRecord& MatchState::team(std::int32_t t) {
  return teams.records[team_index(t)];
}

const TeamRecord& MatchState::team(std::int32_t t) const {
  return teams.records[team_index(t)];
}

WormRecord& MatchState::worm(std::int32_t t, std::int32_t w) {
  if (w < 1 || w > 8) {
    bad_roster_number();
  }
  return team(t).worms[static_cast<std::size_t>(w - 1)];
}

const WormRecord& MatchState::worm(std::int32_t t, std::int32_t w) const {
  // The non-const overload runs on a const state here, so it must stay a pure lookup; the same
  // holds for stock and entity_of.
  return const_cast<MatchState&>(*this).worm(t, w);
}

std::int32_t MatchState::stock_row(std::int32_t t) const {
  // The outside game reads the word just before team t's record ends; for
  // team 0 that is the region's second header word.
  if (t == 0) {
    return teams.header[1];
  }
  if (t >= 1 && t <= 5) {
    return teams.records[static_cast<std::size_t>(t - 1)].alliance;
  }
  return teams.records[5].alliance;
}

WeaponStock& MatchState::stock(std::int32_t t) {
  const std::int32_t row = stock_row(t);
  if (row < 0 || row >= static_cast<std::int32_t>(teams.stocks.size())) {
    throw std::out_of_range("pvr::sim::MatchState: stock row out of range");
  }
  return teams.stocks[static_cast<std::size_t>(row)];
}

const WeaponStock& MatchState::stock(std::int32_t t) const {
  return const_cast<MatchState&>(*this).stock(t);
}

std::int32_t MatchState::ammo(std::int32_t t, std::int32_t weapon) const {
  const WeaponStock& row = stock(t);
  if (weapon < 0 || weapon >= static_cast<std::int32_t>(kWeaponCount)) {
    throw std::out_of_range("pvr::sim::MatchState: weapon out of range");
  }
  const auto w = static_cast<std::size_t>(weapon);
  const bool delay_lifted = teams.delay_gate != 0 && (stock_logic < 484 || weapon == 40);
  if (row.delay[w] != 0 && !delay_lifted) {
    return 0;
  }
  // two_worms_alive takes only teams 1 to 6, so a call that gets this far throws for other
  // numbers, even though stock_row accepts them.
  if (weapon == 59 && stock_logic >= -2 && !two_worms_alive(t)) {
    return 0;
  }
  return row.ammo[w];
}

void MatchState::set_team_active(std::int32_t t, std::int32_t value) {
  TeamRecord& record = team(t);
  const bool was_active = record.active != 0;
  record.active = value;
  // Going from one worm to another, say 2 to 3, stores the new value but must not count the team
  // twice. Only a change between zero and non-zero moves the counters.
  if (was_active == (value != 0)) {
    return;
  }
  const std::int32_t step = value != 0 ? 1 : -1;
  status.active_teams += step;
  if (value != 0) {
    // These two are written only when a team becomes active, so they still name it after it has
    // gone idle.
    status.active_last_team = t;
    status.active_last_player = record.player;
  }
  // A team without a player counts in active_teams alone. The local or remote choice is made
  // afresh at each change, so the counters balance only if record.player and local_player stay the
  // same while the team is active.
  if (record.player >= 0) {
    status.active_with_player += step;
    if (static_cast<std::uint32_t>(record.player) == local_player) {
      status.active_local += step;
    } else {
      status.active_remote += step;
    }
  }
}

std::int32_t MatchState::set_lose_control_timer(std::int32_t n) {
  const std::int32_t floor = -n;
  // With n = 50 the floor is -50: a timer at -60 is kept, one at -50 or above becomes 50. The two
  // timers are tested separately, so one may change while the other stays.
  if (!(frame_block.lose_control_twin < floor)) {
    frame_block.lose_control_twin = n;
  }
  if (!(status.lose_control_timer < floor)) {
    status.lose_control_timer = n;
  }
  return floor;
}

bool MatchState::weapon_droppable(std::int32_t t, std::int32_t weapon, bool with_drop_flag) const {
  // ammo also checks the weapon number and the stock row, which the unchecked index into delay
  // below relies on. While a delay is running it returns 0 even for an unlimited weapon, so such a
  // weapon passes this test and is decided by its delay.
  if (ammo(t, weapon) < 0) {
    return false;
  }
  const std::int32_t delay = stock(t).delay[static_cast<std::size_t>(weapon)];
  if (delay == 0) {
    return true;
  }
  // stock has already held the row to 0 to 5, so the four bytes read at 4 * row lie inside the 24
  // flag bytes.
  const auto row = static_cast<std::size_t>(stock_row(t));
  const bool drop_flag =
      utils::get_u32(std::as_bytes(std::span(weapon_drop_flags)), 4 * row) != 0;
  return delay == 1 && with_drop_flag && drop_flag;
}

std::int32_t MatchState::read_worm_word(std::int32_t t, std::int32_t w, std::int64_t at) {
  // The outside game's layout: the shuffle bags, the rest of the random
  // block (21 words), then the team region; offsets from the team region.
  constexpr std::int64_t kRandomRest = 21 * 4;
  constexpr auto kBagBytes = static_cast<std::int64_t>(sizeof(bags));
  // Numbers out of range reach other memory of the layout instead of failing. Team 1, worm 1, at =
  // 0 gives offset 8 + 24 = 32, the worm's own first word. Team 0, worm 1 gives -1276, which is
  // byte 2848 of the bags: values[5] of bag 7.
  const std::int64_t offset = static_cast<std::int64_t>(offsetof(TeamRegion, records)) +
                              (static_cast<std::int64_t>(t) - 1) * static_cast<std::int64_t>(sizeof(TeamRecord)) +
                              static_cast<std::int64_t>(offsetof(TeamRecord, worms)) +
                              (static_cast<std::int64_t>(w) - 1) * static_cast<std::int64_t>(sizeof(WormRecord)) + at;
  std::uint32_t word = 0;
  if (offset >= 0 && offset + 4 <= static_cast<std::int64_t>(sizeof(TeamRegion))) {
    std::memcpy(&word, reinterpret_cast<const std::byte*>(&teams) + offset, 4);
  } else if (const std::int64_t in_bags = offset + kRandomRest + kBagBytes; in_bags >= 0 && in_bags + 4 <= kBagBytes) {
    std::memcpy(&word, reinterpret_cast<const std::byte*>(bags.data()) + in_bags, 4);
  } else {
    // The 84 bytes between the bags and the team region end here too, as does a word that
    // straddles an edge.
    note_fidelity(fidelity_notes, kWormRecordReadNote);
    return 0;
  }
  return static_cast<std::int32_t>(word);
}

bool MatchState::placing_worms() const {
  // The clamps here and on the worm count keep a stray count from making team throw or the worm
  // index leave its array.
  const std::int32_t count = std::clamp(teams.team_count, 0, 6);
  for (std::int32_t t = 1; t <= count; ++t) {
    const TeamRecord& record = team(t);
    if (record.out != 0) {
      continue;
    }
    const std::int32_t worms = std::clamp(record.worm_count, 0, 8);
    for (std::int32_t w = 0; w < worms; ++w) {
      if (record.worms[static_cast<std::size_t>(w)].state() == 100) {
        return true;
      }
    }
  }
  return false;
}

bool MatchState::worm_in_use_state(std::int32_t t, std::int32_t w) const {
  // For w = 0 the cast wraps to the largest index, so at() throws just as it does for w above 8.
  const std::int32_t s = team(t).worms.at(static_cast<std::size_t>(w - 1)).state();
  return s == 128 || s == 129 || s == 130 || s == 131 || s == 133 || s == 137;
}

void MatchState::note_land_change(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
  if (land_change_armed == 0 || land_change_over == 1) {
    return;
  }
  x0 = std::max(x0, 0);
  x1 = std::min(x1, land.width);
  y0 = std::max(y0, 0);
  y1 = std::min(y1, land.height);
  // A rectangle wholly off the land costs nothing, not even the fixed 24 below.
  if (x0 >= x1 || y0 >= y1) {
    return;
  }
  const std::int32_t rows = y1 - y0;
  // The width is widened to whole bytes. For x0 = 10, x1 = 20 and 2 rows it spans pixels 8 to 24,
  // so bytes is 2 * 2 = 4 and the whole cost is 24 + 20 + 4 + 4 = 52.
  const std::int32_t bytes = ((((x1 + 7) & ~7) - (x0 & ~7)) >> 3) * rows;
  for (const std::int32_t cost : {24, (x1 - x0) * rows, bytes, bytes}) {
    land_change_used += cost;
    // The count stops at the part that crosses the limit and the remaining parts are not added, so
    // land_change_used depends on the order of the costs.
    if (land_change_used > kLandChangeLimit) {
      land_change_over = 1;
      return;
    }
  }
}

WormRecord* MatchState::find_worm(std::int32_t t, std::int32_t w) {
  if (t < 1 || t > 6 || w < 1 || w > 8) {
    return nullptr;
  }
  return &teams.records[static_cast<std::size_t>(t - 1)].worms[static_cast<std::size_t>(w - 1)];
}

bool MatchState::two_worms_alive(std::int32_t t) const {
  const TeamRecord& record = team(t);
  const std::int32_t count = std::clamp(record.worm_count, 0, 8);
  int alive = 0;
  for (std::int32_t w = 0; w < count; ++w) {
    if (record.worms[static_cast<std::size_t>(w)].health() > 0) {
      ++alive;
    }
  }
  return alive > 1;
}

bool MatchState::player_in_alliance(std::int32_t player, std::int32_t alliance) const {
  const std::size_t count = std::min<std::size_t>(settings.team_count(), 6);
  for (std::size_t t = 0; t < count; ++t) {
    // This compares byte 3 of the team entry, while player_alliances collects byte 1; the two are
    // not interchangeable.
    if (settings.team_player(t) == player && settings.team_alliance(t) == alliance) {
      return true;
    }
  }
  return false;
}

ObjectId MatchState::worm_object(std::int32_t t, std::int32_t w) const {
  // The tag packs both numbers into one byte: team 2, worm 3 is 35. Nothing is checked here, and a
  // w of 16 or more would run into the team's part.
  return objects.find_by_tag(static_cast<std::uint8_t>(t * 16 + w), kClassWorm);
}

Worm& MatchState::worm_body(std::int32_t t, std::int32_t w) {
  return std::get<Worm>(objects.at(worm_object(t, w)).body);
}

void PlaceList::add(std::int32_t value) {
  // Adding a value again leaves its weight as it is, so repeated adds do not make a place more
  // likely.
  if (entries.size() >= kMaxEntries ||
      std::ranges::any_of(entries, [&](const PlaceEntry& e) { return e.value == value; })) {
    return;
  }
  entries.push_back({value, 1});
}

std::optional<std::int32_t> PlaceList::last() const {
  return entries.empty() ? std::nullopt : std::optional(entries.back().value);
}

std::optional<std::int32_t> PlaceList::first() const {
  return entries.empty() ? std::nullopt : std::optional(entries.front().value);
}

std::optional<std::int32_t> PlaceList::pick(std::uint32_t draw) const {
  std::int32_t total = 0;
  for (const PlaceEntry& e : entries) {
    total += e.weight;
  }
  // This covers the empty list and also keeps the division below from having a zero divisor.
  if (total == 0) {
    return std::nullopt;
  }
  const auto d = static_cast<std::int32_t>(draw & 0xFFFF);
  std::int32_t sum = 0;
  for (const PlaceEntry& e : entries) {
    sum += e.weight;
    // A x 65536 wraps at 32 bits; the quotient is taken as the game's
    // 32-bit one.
    const auto scaled = static_cast<std::int32_t>(static_cast<std::uint32_t>(sum) << 16);
    // Three entries of weight 1 give the thresholds 21845, 43690 and 65536, so a draw of 30000
    // picks the second. With a positive total, a running sum of 32768 scales to a negative number
    // and its entry is passed over, which is how a non-empty list can give none.
    if (d < static_cast<std::int32_t>(static_cast<std::int64_t>(scaled) / total)) {
      return e.value;
    }
  }
  return std::nullopt;
}

bool PlaceList::remove(std::int32_t value) {
  const auto it = std::ranges::find_if(entries, [&](const PlaceEntry& e) { return e.value == value; });
  if (it == entries.end()) {
    return false;
  }
  // Erasing keeps the order of the others, on which first, last and pick depend.
  entries.erase(it);
  return true;
}

Entity* entity_of(MatchState& state, ObjectId id) {
  ObjectTree::Node* node = state.objects.find(id);
  return node == nullptr ? nullptr : entity_in(node->body);
}

const Entity* entity_of(const MatchState& state, ObjectId id) {
  return entity_of(const_cast<MatchState&>(state), id);
}

void note_fidelity(std::vector<std::string_view>& notes, std::string_view text) {
  if (std::find(notes.begin(), notes.end(), text) == notes.end()) {
    // Only the view is stored, so the text must outlive the list and every copy of the state.
    notes.push_back(text);
  }
}

std::int32_t deep_limit_under(std::int32_t water_level, std::int32_t top_limit, std::int32_t logic_version) {
  // Both candidates are 16.16 and the larger, lower on the screen, wins. The 40 added at the end
  // counts as well: water level 696 with top limit 0 gives max(856, 768) + 40 = 896. The unsigned
  // sums let an overflow wrap.
  std::int32_t limit = std::max(static_cast<std::int32_t>((static_cast<std::uint32_t>(water_level) << 16) + 0xA00000u),
                                static_cast<std::int32_t>(static_cast<std::uint32_t>(top_limit) + 0x3000000u));
  // 0x7FD7 is 32727, so the capped result is 32767, the largest signed 16-bit value.
  if (logic_version >= 287 && (limit >> 16) + 40 >= 0x8000) limit = 0x7FD70000;
  return static_cast<std::int16_t>(limit >> 16) + 40;
}

void note_quirk(std::vector<std::uint8_t>& codes, std::uint8_t code) {
  if (std::find(codes.begin(), codes.end(), code) == codes.end()) {
    codes.push_back(code);
  }
}

std::optional<std::int32_t> MatchState::bag_draw(std::int32_t pair, std::uint32_t v) {
  if (pair < 0 || static_cast<std::size_t>(pair) * 2 + 1 >= bags.size()) {
    note_fidelity(fidelity_notes, "a shuffle bag pair past the bags");
    return std::nullopt;
  }
  ShuffleBag& left = bags[static_cast<std::size_t>(pair) * 2];
  ShuffleBag& drawn = bags[static_cast<std::size_t>(pair) * 2 + 1];
  const std::int32_t c = left.count;
  const std::int32_t i = drawn.count;
  if (c == 0) {
    note_fidelity(fidelity_notes, "a division WA.exe faults on (an empty shuffle bag)");
    return std::nullopt;
  }
  // The drawn bag needs a free slot for the value written below, hence its limit of 99 against 100
  // for the bag drawn from.
  if (c < 0 || c > 100 || i < 0 || i > 99) {
    note_fidelity(fidelity_notes, "a shuffle bag count out of range");
    return std::nullopt;
  }
  const auto j = static_cast<std::size_t>((v & 0xFFFF) % static_cast<std::uint32_t>(c));
  const std::int32_t value = left.values[j];
  drawn.values[static_cast<std::size_t>(i)] = value;
  ++drawn.count;
  --left.count;
  // The count is already lowered, so it indexes the last value left. Drawing 7 from 7, 8, 9 leaves
  // 9, 8; if the last value itself was drawn, it is copied onto itself.
  left.values[j] = left.values[static_cast<std::size_t>(left.count)];
  // The value just drawn is already in the drawn bag, so the refill holds at least one value and a
  // successful draw never leaves the left bag empty.
  if (left.count == 0) {
    std::copy_n(drawn.values.begin(), drawn.count, left.values.begin());
    left.count = drawn.count;
    drawn.count = 0;
  }
  return value;
}

}  // namespace pvr::sim

namespace pvr::sim {

std::int32_t MatchState::settle_speed() const {
  return static_cast<std::int32_t>(utils::get_u32(std::as_bytes(std::span(world_settling)), 0));
}

std::int32_t MatchState::rest_limit() const {
  // Byte 8 is the third word; the one between, at byte 4, is not read by these accessors.
  return static_cast<std::int32_t>(utils::get_u32(std::as_bytes(std::span(world_settling)), 8));
}

std::uint32_t LandBitmap::bits32(std::int64_t row, std::int64_t column) const {
  if (row < 0 || row >= static_cast<std::int64_t>(height)) {
    return 0;
  }
  const std::int64_t w = width;
  // Pixels column .. column + 31 that lie in the picture.
  const std::int64_t first = std::max<std::int64_t>(column, 0);
  // The end is exclusive and stops at the picture's width, so padding pixels of the last row byte
  // are not reported.
  const std::int64_t last = std::min<std::int64_t>(column + 32, w);
  if (first >= last) {
    return 0;
  }
  // Gather the bytes that hold them, least significant first.
  const auto base = static_cast<std::uint64_t>(row) * row_bytes;
  const std::int64_t first_byte = first / 8;
  // 32 pixels can touch five bytes, such as bytes 0 to 4 for column 5, which is more than a 32-bit
  // value could gather.
  std::uint64_t gathered = 0;
  for (std::int64_t b = first_byte; b <= (last - 1) / 8; ++b) {
    const std::uint64_t index = base + static_cast<std::uint64_t>(b);
    if (index < bits.size()) {
      gathered |= static_cast<std::uint64_t>(bits[index]) << (8 * (b - first_byte));
    }
  }
  // Bit 0 of gathered is pixel first_byte x 8.
  gathered >>= first - first_byte * 8;
  const std::int64_t count = last - first;
  // The last byte may hold pixels past the wanted range, and the mask drops them.
  gathered &= count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
  // A column left of the picture moves the pixels up: for column -3, pixel 0 becomes bit 3 and
  // bits 0 to 2 stay 0.
  return static_cast<std::uint32_t>(gathered << (first - column));
}

Entity::Entity(const MatchState& state, std::uint32_t entity_layer, std::uint32_t entity_shape)
    : layer(entity_layer), shape(entity_shape), friction(state.settings.friction()) {}

}  // namespace pvr::sim
