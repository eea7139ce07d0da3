/// @file header_writer_test.cpp Writing header blocks: every refusal, and
/// blocks that read back and write again to the same bytes.
#include "protocol/header_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>

#include "assets/schemes/scheme_file.h"
#include "support/wagame_fixture.h"

namespace pvr::protocol::wagame {
namespace {

using pvr::test::FixtureHeader;
using pvr::test::FixtureTeam;
using pvr::utils::Bytes;

// Builds the fixture's block and reads it back, so callers start from a header in the reader's own
// form, prefix length included. A failed read is recorded but does not stop the test: the caller
// goes on with an empty header and its own checks run on that.
RecordingHeader read_fixture(const FixtureHeader& fixture) {
  auto header = read_recording_header(pvr::test::write_header_block(fixture), fixture.file_version);
  EXPECT_TRUE(header.has_value()) << int(header.error());
  return header.value_or(RecordingHeader{});
}

/// Generates headers that the reader takes: every field within the reader's
/// limits and present exactly where the versions say.
class HeaderGenerator {
 public:
  // The seed fixes the engine's numbers, but how a distribution maps them to a range is left to
  // the standard library, so a failing header's index need not repeat with another library.
  explicit HeaderGenerator(std::uint32_t seed) : random_(seed) {}

  // Draws the versions first, because they decide which later fields exist, then the teams, then
  // the set-up, whose rows depend on how many teams and distinct colours came out.
  RecordingHeader next() {
    RecordingHeader h;
    const auto fv = static_cast<std::uint16_t>(pick(2, 20));
    h.file_version = fv;
    // Only from file version 10 can the stream version differ, and then it is at most the file
    // version; below that the two must be equal.
    h.stream_version = fv >= 10 ? static_cast<std::uint16_t>(pick(1, fv)) : fv;
    h.class_flag = fv >= 8 ? 1 : 0;
    if (fv >= 12 && fv <= 17) h.class_level = static_cast<std::uint8_t>(pick(0, 2));
    if (fv >= 18) {
      // One drawn number gives both class fields: 0 is no flag, 1 is the flag at level 0, 2 and 3
      // are the flag at levels 1 and 2. A level without the flag is therefore never generated, and
      // the writer refuses one.
      const int stored = pick(0, 3);
      h.class_flag = stored != 0 ? 1 : 0;
      h.class_level = static_cast<std::uint8_t>(stored >= 2 ? stored - 1 : 0);
    }
    // File versions 7 to 9 hold exactly one time; its tag stays 0 because these versions store no
    // tag byte.
    if (fv >= 7 && fv <= 9) h.times = {{word(), 0}};
    if (fv >= 10) {
      const int items = pick(1, 3);
      for (int i = 0; i < items; ++i) {
        // Tag 0 ends the list, so only the last time may have it; three times get tags such as 2,
        // 1, 0.
        h.times.push_back({word(), static_cast<std::uint8_t>(i + 1 == items ? 0 : pick(1, 2))});
      }
    }
    // Half the headers take a value from this table, which favours the edges where the layout
    // changes: 9 and 10 for the form of names, -1 to 1 for the carry-over's last flag.
    static constexpr std::array<std::int32_t, 8> kLogic = {-4, -1, 0, 1, 9, 10, 100, 500};
    h.logic_version = chance(2) ? kLogic[static_cast<std::size_t>(pick(0, 7))] : pick(-4, 500);
    h.header_kind = static_cast<std::uint8_t>(chance(4) ? pick(2, 3) : 1);
    // The length must match what the writer lays out. File version 20 with one time gives 4 + 1 +
    // 5 + 5 = 15, file version 8 gives 5 + 4 = 9, and file version 6 just 5.
    h.prefix_length = (fv >= 10 ? 4u + (fv >= 12 ? 1 : 0) + 5 * h.times.size() : 0) + 5 + (fv >= 7 && fv <= 9 ? 4 : 0);

    const std::uint16_t sv = h.stream_version;
    if (sv >= 16) {
      static constexpr std::array<std::uint32_t, 6> kVersions = {144, 140, 141, 143, 0, 381};
      // Half the draws use listed versions, since 144 and 140 to 143 each switch on optional
      // fields in the alternative set-up. The number is stored masked, so the mask goes on here
      // and comes off in alt_setup.
      const std::uint32_t plain = chance(2) ? kVersions[static_cast<std::size_t>(pick(0, 5))] : word();
      h.game_version_pair = GameVersionPair{plain ^ kGameVersionMask, word()};
    }
    // Teams of one colour form one alliance, so the set's size is the alliance count: colours 2, 2
    // and 5 make two alliances.
    std::set<std::uint8_t> colours;
    std::size_t teams = 0;
    for (auto& slot : h.teams) {
      if (!chance(2)) continue;
      slot = team(sv, h.logic_version);
      colours.insert(slot->colour);
      ++teams;
    }
    // All six slots can stay empty. One team is then forced in, because setup picks indexes up to
    // the team and alliance counts less one, and a count of 0 would give an invalid range.
    if (teams == 0) {
      auto& slot = h.teams[static_cast<std::size_t>(pick(0, 5))];
      slot = team(sv, h.logic_version);
      colours.insert(slot->colour);
      teams = 1;
    }
    // The set-up's type must agree with the header kind, or the writer refuses the header with
    // kind_mismatch.
    if (h.header_kind == 1) {
      h.setup = setup(h, teams, colours.size());
    } else {
      h.setup = alt_setup(h, colours.size());
    }
    h.trailing = bytes(static_cast<std::size_t>(pick(0, 8)));
    return h;
  }

 private:
  // Both ends are included, and low must not exceed high, which the distribution requires.
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool chance(int one_in) { return pick(1, one_in) == 1; }
  std::uint8_t byte() { return static_cast<std::uint8_t>(pick(0, 255)); }
  // The engine yields fewer than 32 bits, so the product with a large odd number, wrapping at 32
  // bits, spreads them over the whole word.
  std::uint32_t word() { return static_cast<std::uint32_t>(random_()) * 2654435761u + byte(); }
  Bytes bytes(std::size_t count) {
    Bytes out(count);
    for (auto& b : out) b = std::byte{byte()};
    return out;
  }
  Bytes text(int limit) { return bytes(static_cast<std::size_t>(pick(0, limit))); }
  template <std::size_t N>
  std::array<std::byte, N> fixed() {
    std::array<std::byte, N> out{};
    for (auto& b : out) b = std::byte{byte()};
    return out;
  }
  // Up to logic version 9 a name is a raw run of 17 bytes; from 10 it is a counted text of 0 to 16
  // bytes. The other form is refused with name_form.
  ShortName short_name(std::int32_t logic_version) {
    if (logic_version <= 9) return fixed<17>();
    return text(16);
  }

  TeamSlot team(std::uint16_t sv, std::int32_t lv) {
    TeamSlot t;
    // Starts at 1 because a present team with code 0 is refused.
    t.code = static_cast<std::uint8_t>(pick(1, 255));
    t.owner = static_cast<std::int8_t>(pick(-100, 12));
    t.colour = static_cast<std::uint8_t>(pick(0, 5));
    t.byte_a = byte();
    t.team_name = short_name(lv);
    for (auto& name : t.worm_names) name = short_name(lv);
    t.speech_flag = byte();
    t.speech_bank = text(64);
    // Present exactly from stream version 14; a missing or surplus flag would break the presence
    // rule.
    if (sv >= 14) t.fanfare_flag = byte();
    t.fanfare = text(64);
    t.worms = static_cast<std::int8_t>(pick(1, 8));
    t.handicap = byte();
    t.byte_b = byte();
    t.place_id = byte();
    t.special_weapon = byte();
    t.grave = byte();
    t.flag_palette = fixed<1024>();
    t.flag_picture = fixed<340>();
    t.grave_palette = fixed<1024>();
    t.grave_picture = fixed<768>();
    return t;
  }

  // Fills the kind-1 set-up. The order matters: the scheme's option bytes come before the
  // carry-over that reads them, and the players before the local player chosen among them.
  HeaderSetup setup(const RecordingHeader& h, std::size_t teams, std::size_t alliances) {
    const std::uint16_t sv = h.stream_version;
    HeaderSetup s;
    if (sv >= 3) s.builtin_scheme = byte();
    // Scheme version 3 is drawn only at stream version 20.
    s.scheme_version = static_cast<std::uint8_t>(sv >= 20 ? pick(1, 3) : pick(1, 2));
    if (s.scheme_version == 3) {
      s.scheme_options = bytes(292);
      const auto defaults = pvr::assets::default_extended_options();
      // A version 3 scheme may stop partway through its extension, so only the first 1 to 110
      // default bytes follow the 292, for 293 to 402 in all.
      const auto extended = static_cast<std::size_t>(pick(1, 110));
      for (std::size_t i = 0; i < extended; ++i) s.scheme_options.push_back(std::byte{defaults[i]});
    } else {
      s.scheme_options = bytes(s.scheme_version == 1 ? 216 : 292);
    }
    // Option bytes 8 and 9 decide the carry-over's optional fields.
    s.scheme_options[8] = std::byte{static_cast<std::uint8_t>(chance(2) ? 0 : 1)};
    s.scheme_options[9] = std::byte{static_cast<std::uint8_t>(chance(2) ? 0 : 1)};
    s.map_seed = word();
    s.scheme_bytes = {byte(), byte()};
    s.scheme_text = text(40);
    // A non-zero class level asks for at least two draws, which always gives two players: the
    // first draw fills slot 0 and the second one of slots 1 to 12.
    const std::size_t wanted = h.class_level != 0 ? static_cast<std::size_t>(pick(2, 13))
                                                  : static_cast<std::size_t>(pick(0, 13));
    // Later draws may hit the same slot and replace its player, so fewer than wanted can remain:
    // three draws landing on 0, 4 and 4 leave two players.
    for (std::size_t i = 0; i < wanted; ++i) s.players[i == 0 ? 0 : static_cast<std::size_t>(pick(1, 12))] = player();
    std::vector<std::uint8_t> present;
    for (std::size_t i = 0; i < s.players.size(); ++i) {
      if (s.players[i]) present.push_back(static_cast<std::uint8_t>(i));
    }
    // Names a slot that really holds a player, or 0 when there are none. The field exists only
    // from stream version 9.
    if (sv >= 9)
      s.local_player = present.empty() ? 0 : present[static_cast<std::size_t>(pick(0, int(present.size()) - 1))];
    // A non-zero value and the rounds come together, as the writer refuses a value whose rounds
    // are missing. The other half of the headers carry nothing over.
    if (chance(2)) {
      s.carry_over.value = static_cast<std::uint16_t>(pick(1, 0xFFFF));
      CarryOverRounds rounds;
      rounds.starting_alliance = static_cast<std::uint8_t>(pick(0, int(alliances) - 1));
      const bool stock_flags = s.scheme_options[8] != std::byte{0};
      // The writer wants exactly one row for each alliance, not for each team.
      for (std::size_t i = 0; i < alliances; ++i) {
        CarryOverRow row;
        row.starting_team = static_cast<std::uint8_t>(pick(0, int(teams) - 1));
        // Two levels of presence: option byte 8 decides whether rows have a stock flag at all, and
        // a non-zero flag then brings the 142 stock bytes.
        if (stock_flags) {
          row.stock_flag = static_cast<std::uint8_t>(chance(2) ? 0 : pick(1, 255));
          if (*row.stock_flag != 0) row.stocks = fixed<142>();
        }
        rounds.rows.push_back(row);
      }
      const std::int32_t lv = h.logic_version;
      // All conditions must hold for this flag to be present: stream version 12 or later, logic
      // version -1 to 1, and option byte 9 not 0.
      if (sv >= 12 && lv >= -1 && lv <= 1 && s.scheme_options[9] != std::byte{0}) {
        rounds.last_flag = static_cast<std::uint8_t>(pick(0, 1));
      }
      s.carry_over.rounds = std::move(rounds);
    }
    return s;
  }

  PlayerEntry player() {
    PlayerEntry p;
    p.code = static_cast<std::uint8_t>(pick(1, 255));
    p.name = text(16);
    p.second_text = text(48);
    p.third_text = text(40);
    p.value = static_cast<std::int16_t>(pick(-32768, 32767));
    p.byte_a = byte();
    p.game_version = word();
    p.byte_b = byte();
    return p;
  }

  // Draws a type and a payload of the size that type demands. Types 1 and 2 take 5 bytes, type 3
  // takes 20, type 4 takes 19 and type 5 takes 24; 14, 18 and 19 take 4, type 7 varies, and 0, 6
  // and 200 have none.
  TaggedValue tagged() {
    static constexpr std::array<std::uint8_t, 12> kTypes = {0, 1, 2, 3, 4, 5, 6, 7, 14, 18, 19, 200};
    TaggedValue t;
    t.type = kTypes[static_cast<std::size_t>(pick(0, 11))];
    static constexpr std::array<std::size_t, 8> kSizes = {0, 5, 5, 20, 19, 24, 0, 0};
    // Types past the table's end, such as 200, must not index it and start from size 0.
    std::size_t size = t.type < kSizes.size() ? kSizes[t.type] : 0;
    if (t.type == 7) size = static_cast<std::size_t>(pick(0, 127));
    if (t.type == 14 || t.type == 18 || t.type == 19) size = 4;
    t.payload = bytes(size);
    return t;
  }

  // Fills the set-up of header kinds 2 and 3. The game version pair must already be set in the
  // header, since two optional fields here depend on the unmasked version.
  HeaderAltSetup alt_setup(const RecordingHeader& h, std::size_t alliances) {
    const std::uint16_t sv = h.stream_version;
    const std::int64_t game_version = unmasked_game_version(h.game_version_pair);
    HeaderAltSetup a;
    if (sv >= 13) a.lead = byte();
    a.value = word();
    const int texts = pick(0, 13);
    for (int i = 0; i < texts; ++i) a.texts.push_back(text(16));
    for (AltGroup& group : a.groups) {
      group.value = byte();
      for (AltItem& item : group.items) {
        item.a = static_cast<std::int16_t>(pick(-32768, 32767));
        item.b = byte();
        item.c = static_cast<std::uint8_t>(pick(0, 70));
        item.d = static_cast<std::int16_t>(pick(-32768, 32767));
        item.e = byte();
        item.f = static_cast<std::int16_t>(pick(-32768, 32767));
        // Mostly 0, so that both outcomes of the test on the next line turn up often.
        item.g = chance(3) ? byte() : 0;
        // The extra pair is present below stream version 4, at game version 144, or when the
        // item's last byte is not 0. At stream version 20 and game version 141, for example, that
        // byte alone decides.
        if (sv < 4 || game_version == 144 || item.g != 0) item.extra = std::array<std::uint32_t, 2>{word(), word()};
      }
    }
    a.after_groups = byte();
    for (std::size_t i = 0; i < alliances; ++i) a.rows.push_back({byte(), fixed<142>(), fixed<142>()});
    const int entries = pick(0, 4);
    for (int i = 0; i < entries; ++i) a.entries.push_back({word(), tagged()});
    const int values = pick(0, 4);
    for (int i = 0; i < values; ++i) a.values.push_back(tagged());
    a.fixed_a = byte();
    a.fixed_b = static_cast<std::uint16_t>(pick(0, 0xFFFF));
    a.fixed_c = byte();
    a.fixed_d = static_cast<std::uint16_t>(pick(0, 0xFFFF));
    a.fixed_e = static_cast<std::uint16_t>(pick(0, 0xFFFF));
    a.run_a = fixed<408>();
    a.run_b = fixed<11>();
    if (game_version >= 140 && game_version <= 143) a.version_byte = byte();
    a.run_c = fixed<41>();
    return a;
  }

  // Every helper draws from this one engine, so adding, removing or moving a draw changes all
  // values after it.
  std::minstd_rand random_;
};

// Compares bytes rather than header fields: what the reader takes from the first block must be
// enough for the writer to make the same block again.
TEST(HeaderWriter, GeneratedHeadersWriteReadAndWriteToTheSameBytes) {
  HeaderGenerator generator(20240601);
  for (int i = 0; i < 600; ++i) {
    const RecordingHeader header = generator.next();
    const auto first = write_recording_header(header);
    ASSERT_TRUE(first.has_value()) << "header " << i << ": refusal " << int(first.error());
    const auto read = read_recording_header(*first, header.file_version);
    ASSERT_TRUE(read.has_value()) << "header " << i << ": reader code " << int(read.error());
    const auto second = write_recording_header(*read);
    ASSERT_TRUE(second.has_value()) << "header " << i;
    ASSERT_EQ(*second, *first) << "header " << i << " of file version " << header.file_version;
  }
}

// Unlike the generated headers, these blocks come from the fixture's own code, so a mistake shared
// by the reader and the writer can still show. It covers 19 file versions in 3 kinds, 57 blocks.
TEST(HeaderWriter, WritesBackFixtureBlocksOfEveryFileVersionByteForByte) {
  for (std::uint16_t fv = 2; fv <= 20; ++fv) {
    for (std::uint8_t kind = 1; kind <= 3; ++kind) {
      FixtureHeader fixture;
      fixture.file_version = fv;
      fixture.stream_version = fv;
      fixture.class_byte = 0;
      // Tag 2 lets the list go on and tag 0 ends it, so two times are stored from file version 10.
      fixture.times = fv >= 10 ? std::vector<std::pair<std::uint32_t, std::uint8_t>>{{5, 2}, {7, 0}}
                               : std::vector<std::pair<std::uint32_t, std::uint8_t>>{};
      // Logic version 9 gives raw names and 120 counted ones, so both forms are covered.
      fixture.logic_version = fv < 6 ? 9 : 120;
      fixture.header_kind = kind;
      fixture.teams[2] = FixtureTeam{3, -5, 2, "Two", 6};
      fixture.carry_over = 1;
      // The team added above brings a second alliance, so both the carry-over and the alternative
      // set-up need two rows.
      fixture.carry_rows = {{0, 0}, {1, 0}};
      fixture.alt_rows = 2;
      // The type-7 payload opens with its own length, 3, before the three letters; type 1 has its
      // fixed 5 bytes and type 9 none.
      fixture.alt_values = {{7, {3, 'a', 'b', 'c'}}, {1, {1, 2, 3, 4, 5}}, {9, {}}};
      fixture.trailing = {9, 8, 7};
      const Bytes block = pvr::test::write_header_block(fixture);
      const auto header = read_recording_header(block, fv);
      ASSERT_TRUE(header.has_value()) << fv << "/" << int(kind) << ": " << int(header.error());
      const auto written = write_recording_header(*header);
      ASSERT_TRUE(written.has_value()) << fv << "/" << int(kind) << ": " << int(written.error());
      EXPECT_EQ(*written, block) << "file version " << fv << ", kind " << int(kind);
    }
  }
}

TEST(HeaderWriter, KeepsAVersion3SchemeAsStoredWithoutItsDefaultExtension) {
  FixtureHeader fixture;
  fixture.scheme_version = 3;
  // 293 bytes are the 292 base options and one byte of extension. Filling the extension up on
  // reading or writing would make the block longer and fail the comparison.
  fixture.scheme_options.assign(293, 0);
  const Bytes block = pvr::test::write_header_block(fixture);
  const auto written = write_recording_header(read_fixture(fixture));
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(*written, block);
}

// One case: the change to make, the error it must cause, and the text shown when the case fails.
struct Refusal {
  const char* what;
  std::function<void(RecordingHeader&)> change;
  HeaderWriteError error;
};

/// Each change of a header that writes breaks the rule its case names.
void expect_refusals(const RecordingHeader& base, const std::vector<Refusal>& cases) {
  // The unchanged header must write, otherwise a refusal could come from the base and not from the
  // change.
  ASSERT_TRUE(write_recording_header(base).has_value());
  for (const Refusal& refusal : cases) {
    // Each case works on a fresh copy, so no change reaches the next case.
    RecordingHeader header = base;
    refusal.change(header);
    const auto written = write_recording_header(header);
    ASSERT_FALSE(written.has_value()) << refusal.what;
    EXPECT_EQ(written.error(), refusal.error) << refusal.what;
  }
}

TEST(HeaderWriter, RefusesEachBrokenRule) {
  const auto setup = [](RecordingHeader& h) -> HeaderSetup& { return std::get<HeaderSetup>(h.setup); };
  const auto team = [](RecordingHeader& h) -> TeamSlot& { return *h.teams[0]; };
  // Each change keeps the rest of the header consistent, so that only the named rule breaks.
  // Adding or removing a time, for instance, also moves the prefix length by 5.
  const std::vector<Refusal> cases = {
      {"an old file version with a stream version of its own",
       [](RecordingHeader& h) { h.file_version = 9; }, HeaderWriteError::prefix_mismatch},
      {"a class level without the class flag at file version 20",
       [](RecordingHeader& h) { h.class_level = 1; }, HeaderWriteError::prefix_mismatch},
      {"a class level of 255", [](RecordingHeader& h) { h.class_flag = 1, h.class_level = 255; },
       HeaderWriteError::prefix_mismatch},
      {"two times whose first ends the list",
       [](RecordingHeader& h) { h.times = {{1, 0}, {2, 0}}, h.prefix_length += 5; },
       HeaderWriteError::prefix_mismatch},
      {"no time at file version 20", [](RecordingHeader& h) { h.times.clear(), h.prefix_length -= 5; },
       HeaderWriteError::prefix_mismatch},
      {"a file version past 20", [](RecordingHeader& h) { h.file_version = 21; }, HeaderWriteError::prefix_mismatch},
      {"a prefix length one byte off", [](RecordingHeader& h) { h.prefix_length += 1; },
       HeaderWriteError::prefix_length},
      {"header kind 4", [](RecordingHeader& h) { h.header_kind = 4; }, HeaderWriteError::kind_mismatch},
      {"kind 1 with the alternative set-up", [](RecordingHeader& h) { h.setup = HeaderAltSetup{}; },
       HeaderWriteError::kind_mismatch},
      {"kind 2 with the kind-1 set-up", [](RecordingHeader& h) { h.header_kind = 2; },
       HeaderWriteError::kind_mismatch},
      {"no built-in scheme number at stream version 20",
       [&](RecordingHeader& h) { setup(h).builtin_scheme.reset(); }, HeaderWriteError::presence},
      {"no local player at stream version 20", [&](RecordingHeader& h) { setup(h).local_player.reset(); },
       HeaderWriteError::presence},
      {"stream version 16 without the game version pair",
       [](RecordingHeader& h) { h.stream_version = 16, h.game_version_pair.reset(); }, HeaderWriteError::presence},
      {"stream version 15 with the game version pair", [](RecordingHeader& h) { h.stream_version = 15; },
       HeaderWriteError::presence},
      {"a fanfare flag missing at stream version 20", [&](RecordingHeader& h) { team(h).fanfare_flag.reset(); },
       HeaderWriteError::presence},
      {"a carry-over value without its rounds", [&](RecordingHeader& h) { setup(h).carry_over.value = 3; },
       HeaderWriteError::presence},
      {"stock bytes while the stock flag is 0",
       [&](RecordingHeader& h) {
         // Option byte 8 must be set first: it makes the row's stock flag legitimate, leaving the
         // stock bytes beside a flag of 0 as the only fault.
         setup(h).scheme_options[8] = std::byte{1};
         setup(h).carry_over = {1, CarryOverRounds{0, {CarryOverRow{0, 0, std::array<std::byte, 142>{}}}, {}}};
       },
       HeaderWriteError::presence},
      {"a counted team name at logic version 9",
       [](RecordingHeader& h) {
         // Logic version 9 wants raw names throughout. The worm names are made raw, so only the
         // team name still has the wrong form.
         h.logic_version = 9;
         for (auto& name : h.teams[0]->worm_names) name = RawName{};
       },
       HeaderWriteError::name_form},
      {"raw worm names at logic version 10", [&](RecordingHeader& h) { team(h).worm_names[3] = RawName{}; },
       HeaderWriteError::name_form},
      {"a version 1 scheme of 217 option bytes below stream version 20",
       [&](RecordingHeader& h) {
         // At stream version 19 a version 1 scheme has exactly 216 option bytes, so 217 is one too
         // many. The version is still above 15, so the game version pair stays valid.
         h.stream_version = 19;
         setup(h).scheme_version = 1;
         setup(h).scheme_options.assign(217, std::byte{0});
       },
       HeaderWriteError::scheme_options},
      {"a present player of code 0", [&](RecordingHeader& h) { setup(h).players[0]->code = 0; },
       HeaderWriteError::zero_code},
      {"a present team of code 0", [&](RecordingHeader& h) { team(h).code = 0; }, HeaderWriteError::zero_code},
      {"two carry-over rows for one alliance",
       [&](RecordingHeader& h) { setup(h).carry_over = {1, CarryOverRounds{0, {{}, {}}, {}}}; },
       HeaderWriteError::rows_per_alliance},
      {"a scheme text of 256 bytes", [&](RecordingHeader& h) { setup(h).scheme_text.assign(256, std::byte{'x'}); },
       HeaderWriteError::too_long},
      {"a speech bank name of 256 bytes", [&](RecordingHeader& h) { team(h).speech_bank.assign(256, std::byte{1}); },
       HeaderWriteError::too_long},
  };
  FixtureHeader fixture;
  // 10 is the lowest logic version with counted names, so the two name cases test both sides of
  // the border.
  fixture.logic_version = 10;
  const RecordingHeader base = read_fixture(fixture);
  expect_refusals(base, cases);
}

TEST(HeaderWriter, RefusesBrokenAlternativeBodies) {
  const auto alt = [](RecordingHeader& h) -> HeaderAltSetup& { return std::get<HeaderAltSetup>(h.setup); };
  // The sizes sit just past what is allowed: type 3 needs 20 bytes and gets 19, type 9 takes none
  // and gets 1, while 256 and 65,536 are one more than a one-byte and a two-byte count can hold.
  const std::vector<Refusal> cases = {
      {"no leading byte at stream version 20", [&](RecordingHeader& h) { alt(h).lead.reset(); },
       HeaderWriteError::presence},
      {"an item's extra values while its last byte is 0",
       [&](RecordingHeader& h) { alt(h).groups[1].items[2].extra = std::array<std::uint32_t, 2>{}; },
       HeaderWriteError::presence},
      {"the version byte for a game version outside 140 to 143",
       [&](RecordingHeader& h) { alt(h).version_byte = 0; }, HeaderWriteError::presence},
      {"no rows for the one alliance", [&](RecordingHeader& h) { alt(h).rows.clear(); },
       HeaderWriteError::rows_per_alliance},
      {"a tagged value of type 3 with a type-4 payload",
       [&](RecordingHeader& h) { alt(h).values.push_back({3, Bytes(19)}); }, HeaderWriteError::tagged_type},
      {"a tagged value of type 9 with a payload", [&](RecordingHeader& h) { alt(h).values.push_back({9, Bytes(1)}); },
       HeaderWriteError::tagged_type},
      {"a type-7 payload of 256 bytes", [&](RecordingHeader& h) { alt(h).values.push_back({7, Bytes(256)}); },
       HeaderWriteError::too_long},
      {"256 texts", [&](RecordingHeader& h) { alt(h).texts.assign(256, Bytes{}); }, HeaderWriteError::too_long},
      {"65,536 tagged values", [&](RecordingHeader& h) { alt(h).values.assign(65536, TaggedValue{}); },
       HeaderWriteError::too_long},
  };
  FixtureHeader fixture;
  // Kind 2 makes the reader return the alternative set-up; with kind 1 the cases' std::get would
  // throw.
  fixture.header_kind = 2;
  const RecordingHeader base = read_fixture(fixture);
  expect_refusals(base, cases);
}

// Two rules are broken at once, and the error returned shows which part the writer reached first.
// Checking the teams ahead of the set-up would give zero_code instead.
TEST(HeaderWriter, KeepsTheFirstBrokenRuleInWalkingOrder) {
  FixtureHeader fixture;
  RecordingHeader header = read_fixture(fixture);
  // A too-long scheme text comes before a team's zero code in the block.
  std::get<HeaderSetup>(header.setup).scheme_text.assign(300, std::byte{1});
  header.teams[0]->code = 0;
  EXPECT_EQ(write_recording_header(header).error(), HeaderWriteError::too_long);
}

TEST(HeaderWriter, WritesThePrefixOfEachFileVersion) {
  HeaderPrefix prefix;
  prefix.stream_version = 20;
  prefix.times = {{0x01020304, 0}};
  prefix.logic_version = -1;
  prefix.header_kind = 1;
  prefix.class_flag = 1;
  prefix.class_level = 1;
  prefix.prefix_length = 15;
  // Class level 1 is stored as 2. The time is written low byte first as 4, 3, 2, 1, followed by
  // its end tag 0; logic version -1 becomes four 0xFF bytes and the kind comes last, 15 bytes in
  // all.
  EXPECT_EQ(write_header_prefix(prefix, 20),
            pvr::utils::make_bytes({0, 0, 2, 20, 0, 4, 3, 2, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1}));

  HeaderPrefix old;
  old.stream_version = 8;
  old.class_flag = 1;
  old.times = {{7, 0}};
  old.logic_version = 3;
  old.header_kind = 1;
  old.prefix_length = 9;
  // Here the time follows the kind and has no tag: 4 bytes of logic version, 1 of kind and 4 of
  // time make 9. The stream version and class flag are not stored.
  EXPECT_EQ(write_header_prefix(old, 8), pvr::utils::make_bytes({3, 0, 0, 0, 1, 7, 0, 0, 0}));
  // With no byte to hold the flag, file version 8 stands for a flag of 1, and a 0 would be lost on
  // reading back, so it is refused.
  old.class_flag = 0;
  EXPECT_EQ(write_header_prefix(old, 8).error(), HeaderWriteError::prefix_mismatch);
}

}  // namespace
}  // namespace pvr::protocol::wagame
