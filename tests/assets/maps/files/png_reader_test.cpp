/// @file png_reader_test.cpp Reading crafted PNG map pictures: the chunk
/// walk, its messages and warnings, the map rules and picture mode.
#include "assets/maps/files/png_reader.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/png_writer_raw.h"

namespace pvr::assets {
namespace {

using pvr::test::RawPng;
using pvr::test::sample_palette;
using Warnings = std::vector<std::string>;

// Builds PNG files byte by byte, with chosen parts altered, and checks what the map reader makes
// of them: pixels, palette, level fields, warnings, error codes and messages. Most tests start
// from a MapPng, whose defaults make a file that reads as a map, change one or two of its parts
// and pass build() to read_png_map. Where chunk order or the raw stream matters, a test drives
// RawPng directly or continues from head(). The last tests compare the row-by-row and head-only
// reads with the whole read, so that read is their reference.
LevelInfo test_level() {
  // The values differ from one another where they can, so a field read from the wrong offset shows
  // up in a comparison. spawn_places is 18 because the length tests expect 18 from a chunk with
  // nothing added to its 40 bytes.
  return {.land_seed = 1234567,
          .object_seed = 7654321,
          .cavern = 0,
          .shape = 2,
          .border = 1,
          .objects_percent = 50,
          .bridges_percent = 10,
          .water_level = 5,
          .theme_code = 7,
          .last_field = 0,
          .spawn_places = 18};
}

// Makes pixels that stay below colours and change along both axes, so a row or column shift is
// noticed. With 4 colours, x = 4 and y = 2 give 1 + 14 + 3 = 18, and 18 % 4 = 2. At 640 wide, x /
// 3 runs from 0 to 213 in row 0, so even 113 colours all get used there.
std::vector<std::uint8_t> pattern(std::uint32_t width, std::uint32_t height, std::uint32_t colours) {
  // Widening one factor first makes the product a std::size_t instead of a 32-bit number that
  // could wrap.
  std::vector<std::uint8_t> pixels(std::size_t{width} * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      pixels[std::size_t{y} * width + x] = static_cast<std::uint8_t>((x / 3 + y * 7 + (x * y) % 5) % colours);
    }
  }
  return pixels;
}

// A whole map picture; each part can be changed or left out.
struct MapPng {
  // width and height go into the IHDR and also cut pixels into rows. A test that changes them
  // needs pixels of the matching size if it calls build(); one that stops at head() can leave
  // pixels alone.
  std::uint32_t width = 640;
  std::uint32_t height = 32;
  // Three bytes for each colour, so palette[9] to palette[11] are colour 3. The default has 4
  // colours, as many as the default pixels use.
  std::vector<std::uint8_t> palette = sample_palette(4);
  std::vector<std::uint8_t> pixels = pattern(640, 32, 4);
  // The five PNG filter types, so that the default picture takes the reader through each way of
  // undoing a filter.
  std::vector<std::uint8_t> filters = {0, 1, 2, 3, 4};
  // Resetting this leaves the level chunk out. It is held as raw bytes, so a test can also
  // lengthen it.
  std::optional<utils::Bytes> level = level_chunk_bytes(test_level());
  std::string level_type = "waLV";
  std::optional<std::vector<std::uint8_t>> trns;
  std::size_t idat_piece = 4096;
  // Chunks put between the palette and the image data, and after it.
  std::function<void(RawPng&)> before_idat;
  // Runs after the last IDAT and before the IEND that build() adds.
  std::function<void(RawPng&)> after_idat;

  // Filters the rows and wraps them as a zlib stream of stored blocks. Nothing is compressed, so
  // the stream is a little longer than the 32 * 641 = 20'512 bytes of the default rows, and tests
  // can cut it at a known place.
  utils::Bytes image_data() const {
    return pvr::test::stored_zlib(pvr::test::filtered_rows(width, height, pixels, filters), 3000);
  }

  // Call it with trns set: the optional is dereferenced without a test, which head() makes first.
  utils::Bytes alphas() const {
    utils::Bytes bytes;
    for (auto a : *trns) bytes.push_back(std::byte{a});
    return bytes;
  }

  // Everything up to the image data.
  RawPng head() const {
    // The order matters to the tests: the level chunk comes before the palette, and tRNS after the
    // palette it refers to. before_idat comes last, so a chunk it adds is a second one whenever
    // the field for that chunk is set too.
    RawPng png;
    png.ihdr(width, height);
    if (level) png.chunk(level_type, *level);
    png.plte(palette);
    if (trns) png.chunk("tRNS", alphas());
    if (before_idat) before_idat(png);
    return png;
  }

  // Calls the two hooks anew on each call, so lambdas that capture by reference need their
  // variables alive at this point, not just when they are assigned.
  utils::Bytes build() const {
    RawPng png = head();
    png.idat(image_data(), idat_piece);
    if (after_idat) after_idat(png);
    png.iend();
    return png.bytes();
  }
};

// The default options stand for map file mode; the tests rely on that by expecting a missing level
// chunk to be refused with them.
PngReadOptions map_file() { return {}; }

PngReadOptions picture_mode() {
  PngReadOptions options;
  options.mode = PngMode::picture;
  return options;
}

utils::Bytes bytes_of(std::initializer_list<std::uint8_t> values) { return utils::make_bytes(values); }

TEST(PngReader, ReadsAMapFileWithEveryFilterAcrossSplitImageData) {
  MapPng map;
  map.idat_piece = 777;  // many IDAT chunks, pieces cut inside stored blocks
  const auto picture = read_png_map(map.build(), map_file());
  ASSERT_TRUE(picture.has_value()) << picture.error().text;
  EXPECT_EQ(picture->width, 640u);
  EXPECT_EQ(picture->height, 32u);
  EXPECT_EQ(picture->pixels, map.pixels);
  EXPECT_EQ(picture->colour_count, 4);
  EXPECT_EQ(picture->palette[1], (Rgb{1, 254, 0}));
  EXPECT_EQ(picture->palette[3], (Rgb{3, 252, 1}));
  // The file has 4 colours, so index 4 is the first one past its palette and stays black.
  EXPECT_EQ(picture->palette[4], Rgb{});
  EXPECT_EQ(picture->level, test_level());
  EXPECT_EQ(picture->has_level_chunk, 1);
  EXPECT_EQ(picture->from_w2lv, 0);
  EXPECT_EQ(picture->level_chunk_length, 40u);
  EXPECT_EQ(picture->background, 0);
  // The level came from the file, so no random numbers were drawn for it. A made-up level leaves
  // the generator's last state here instead.
  EXPECT_EQ(picture->seed, 1u);
  EXPECT_TRUE(picture->warnings.empty());
}

TEST(PngReader, RejectsWhatIsNotAPng) {
  MapPng map;
  auto bytes = map.build();
  // The second byte of the signature. The other two inputs are one byte short of the 8-byte
  // signature and empty, and all three give the same code with no message.
  bytes[1] = std::byte{'Q'};
  for (const auto& input : {bytes, utils::Bytes(bytes.begin(), bytes.begin() + 7), utils::Bytes{}}) {
    const auto result = read_png_map(input, map_file());
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code, PngErrorCode::not_png);
    EXPECT_TRUE(result.error().text.empty());
  }
}

TEST(PngReader, TakesTheLevelChunkInItsThreeLengths) {
  struct Case {
    std::string type;
    std::vector<std::uint8_t> tail;
    // The number read from the bytes after the first 40: none gives 18, one byte is taken as it
    // is, and two are little-endian, so 0x2C, 0x01 is 0x012C = 300.
    std::optional<std::uint16_t> spawn_places;  // none: no level taken
    bool refused_as_map = false;                // code 3 in map file mode
  };
  // 300 is the highest number taken in map file mode and 301 is refused. The 43-byte chunk holds
  // 300 as well, so there it is the length that is refused. Picture mode takes the level from each
  // of the refused chunks.
  const std::vector<Case> cases = {
      {"waLV", {}, 18},
      {"waLV", {24}, 24},
      {"waLV", {0x2C, 0x01}, 300},
      {"waLV", {0x2D, 0x01}, 301, true},
      {"waLV", {0x2C, 0x01, 0x00}, 300, true},  // 43 bytes
      {"w2lv", {}, 18},
      {"w2lv", {24}, std::nullopt},  // not a level chunk at 41 bytes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type + " +" + std::to_string(c.tail.size()));
    MapPng map;
    auto chunk = level_chunk_bytes(test_level());
    for (auto b : c.tail) chunk.push_back(std::byte{b});
    map.level = chunk;
    map.level_type = c.type;
    const auto bytes = map.build();

    const auto as_map = read_png_map(bytes, map_file());
    const auto as_picture = read_png_map(bytes, picture_mode());
    ASSERT_TRUE(as_picture.has_value());
    // A w2lv chunk of 41 bytes counts as no level at all: map file mode reports the level as
    // missing, not as bad, and picture mode goes on without it.
    if (!c.spawn_places) {
      ASSERT_FALSE(as_map.has_value());
      EXPECT_EQ(as_map.error().code, PngErrorCode::no_level_chunk);
      EXPECT_EQ(as_picture->has_level_chunk, 0);
      continue;
    }
    if (c.refused_as_map) {
      ASSERT_FALSE(as_map.has_value());
      EXPECT_EQ(as_map.error().code, PngErrorCode::bad_level_chunk);
    } else {
      ASSERT_TRUE(as_map.has_value());
      EXPECT_EQ(as_map->level.spawn_places, *c.spawn_places);
    }
    EXPECT_EQ(as_picture->level.spawn_places, *c.spawn_places);
    EXPECT_EQ(as_picture->level.land_seed, test_level().land_seed);
    EXPECT_EQ(as_picture->from_w2lv, c.type == "w2lv" ? 1 : 0);
    EXPECT_EQ(as_picture->level_chunk_length, chunk.size());
  }
}

TEST(PngReader, FirstLevelChunkCountsAndOneAfterTheImageStillReplacesAMadeUpOne) {
  auto other = test_level();
  other.land_seed = 99;
  MapPng map;
  // head() has already written the level chunk of the map, so this one is the second and its land
  // seed of 99 must not show.
  map.before_idat = [&](RawPng& png) { png.chunk("waLV", level_chunk_bytes(other)); };
  auto picture = read_png_map(map.build(), map_file());
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->level.land_seed, test_level().land_seed);

  // Without a level before the image data, only picture mode can go on. The chunk behind the IDATs
  // must then win over the made-up level in full, which is why the whole struct is compared.
  map.level.reset();
  map.before_idat = nullptr;
  map.after_idat = [&](RawPng& png) { png.chunk("waLV", level_chunk_bytes(other)); };
  picture = read_png_map(map.build(), picture_mode());
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->level, other);
  EXPECT_EQ(picture->has_level_chunk, 1);
}

TEST(PngReader, MakesUpALevelForAPictureWithoutOne) {
  MapPng map;
  map.level.reset();
  const auto bytes = map.build();
  const auto as_map = read_png_map(bytes, map_file());
  ASSERT_FALSE(as_map.has_value());
  EXPECT_EQ(as_map.error().code, PngErrorCode::no_level_chunk);

  auto options = picture_mode();
  options.seed = 5;
  const auto picture = read_png_map(bytes, options);
  ASSERT_TRUE(picture.has_value());
  // Repeats the reader's generator to work out the expected seeds. The state wraps at 32 bits and
  // each draw is 15 bits of its upper half. From 5 the first state is 5 * 214013 + 2531011 =
  // 3'601'076, which gives the draw 54.
  std::uint32_t state = 5;
  std::uint32_t draws[4];
  for (auto& draw : draws) {
    state = state * 214013u + 2531011u;
    draw = (state >> 16) & 0x7FFF;
  }
  const auto& level = picture->level;
  // Two 15-bit draws make a 30-bit seed, and the last bit is forced on. With seed 5 the draws 54
  // and 28'693 give 54 * 32'768 + 28'693 = 1'798'165. The object seed is put together the same way
  // but may be even.
  EXPECT_EQ(level.land_seed, (draws[0] << 15) | draws[1] | 1);
  EXPECT_EQ(level.land_seed % 2, 1u);
  EXPECT_EQ(level.object_seed, (draws[2] << 15) | draws[3]);
  EXPECT_EQ(level.cavern, 0u);
  EXPECT_EQ(level.shape, 0xFFFFFFFFu);
  EXPECT_EQ(level.border, 1u);
  EXPECT_EQ(level.theme_code, 65536u);
  EXPECT_EQ(level.spawn_places, 0);
  // The state after exactly four draws is handed back, so one more or one fewer draw in the reader
  // would fail here.
  EXPECT_EQ(picture->seed, state);
  EXPECT_EQ(picture->has_level_chunk, 0);
}

TEST(PngReader, ChunkTypesMustBeLettersButForTheOldLevelChunk) {
  MapPng map;
  // The digit 3 is no letter, and the message shows such a byte as its hex code in brackets, 0x33.
  // The digit 2 in w2lv is let through.
  map.before_idat = [](RawPng& png) { png.chunk("w3lv", bytes_of({1, 2})); };
  const auto result = read_png_map(map.build(), map_file());
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().code, PngErrorCode::unreadable);
  EXPECT_EQ(result.error().text, "w[33]lv: invalid chunk type");
}

TEST(PngReader, AncillaryCrcFailuresWarnAndCriticalOnesEndTheRead) {
  // A bad CRC on a level chunk warns with its name, and the level stays.
  MapPng map;
  map.level.reset();
  map.before_idat = [](RawPng& png) {
    // A non-zero third argument spoils the chunk's CRC. This w2lv chunk is the only level in the
    // file, so the map reads only if the chunk is kept in spite of the warning.
    png.chunk("w2lv", level_chunk_bytes(test_level()), 1);
    png.chunk("tEXt", bytes_of({'a', 0, 'b'}), 0x100);
  };
  const auto picture = read_png_map(map.build(), map_file());
  ASSERT_TRUE(picture.has_value()) << picture.error().text;
  EXPECT_EQ(picture->warnings, (Warnings{"w[32]lv: CRC error", "tEXt: CRC error"}));
  EXPECT_EQ(picture->level, test_level());
  EXPECT_EQ(picture->from_w2lv, 1);

  // A bad tRNS is dropped: picture mode then takes black as the background.
  MapPng with_trns;
  // Colour 2 is transparent and would become the background if this table were kept. Background 0
  // therefore shows that the chunk was dropped and not just warned about.
  with_trns.trns = {255, 255, 0};
  auto bytes = with_trns.build();
  // The tRNS CRC is the four bytes before the first IDAT's length.
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const auto idat = text.find("IDAT");
  // The text IDAT starts after its 4-byte length, so idat - 5 is the last byte of the chunk before
  // it.
  bytes[idat - 5] ^= std::byte{0xFF};
  const auto dropped = read_png_map(bytes, picture_mode());
  ASSERT_TRUE(dropped.has_value());
  EXPECT_EQ(dropped->warnings, (Warnings{"tRNS: CRC error"}));
  EXPECT_EQ(dropped->background, 0);

  // These files still hold the w2lv chunk with its bad CRC from above. For PLTE and IDAT the read
  // has therefore already passed one CRC failure that only warns.
  for (const std::string type : {"PLTE", "IDAT", "IHDR"}) {
    auto broken = map.build();
    const std::string_view view(reinterpret_cast<const char*>(broken.data()), broken.size());
    const auto at = view.find(type);
    const auto length = utils::load_u32(broken, at - 4).value();
    // PNG lengths are big-endian and load_u32 reads little-endian, so the bytes are swapped. The
    // CRC lies behind the 4 type bytes and the data: a palette of 4 colours has 12 bytes, so its
    // CRC starts at at + 16.
    const auto be = std::byteswap(length);
    broken[at + 4 + be] ^= std::byte{1};  // first byte of its CRC
    const auto result = read_png_map(broken, map_file());
    ASSERT_FALSE(result.has_value()) << type;
    EXPECT_EQ(result.error().code, PngErrorCode::unreadable);
    EXPECT_EQ(result.error().text, type + ": CRC error");
  }
}

TEST(PngReader, GivesTheMessageOfEachBrokenStructure) {
  const auto palette = sample_palette(4);
  const MapPng map;
  const auto data = map.image_data();
  const auto level = level_chunk_bytes(test_level());
  // Returns a new writer each time, since the cases append to it. It stops before the palette so
  // that a case can leave the palette out or write it twice.
  auto head = [&] {
    RawPng png;
    png.ihdr(640, 32).chunk("waLV", level);
    return png;
  };
  struct Case {
    std::string text;
    std::function<RawPng()> make;
  };
  // The stream ends inside the last row.
  auto short_rows = pvr::test::filtered_rows(640, 32, pattern(640, 32, 4));
  // A row is 641 bytes with its filter byte, so the last row keeps 541. The stream around it is
  // complete, and its early end gives the same message as a byte too many.
  short_rows.resize(short_rows.size() - 100);
  const auto short_stream = pvr::test::stored_zlib(short_rows);
  // Bytes after the stream inside the chunk that ends it.
  auto trailing = data;
  trailing.push_back(std::byte{0});
  auto bad_zlib = data;
  // The two header bytes of a zlib stream, taken as one big-endian number, must be a multiple of
  // 31. Changing just the first one breaks that, and inflate's own text comes out as the message.
  bad_zlib[0] = std::byte{0x79};
  // The sizes sit next to valid ones: an IHDR has 13 bytes, not 12; 7 is no multiple of 3; and 771
  // bytes are 257 colours, one more than a palette can hold. The last case has its whole image and
  // fails just because no IEND follows.
  const std::vector<Case> cases = {
      {"Read Error", [] { return RawPng(); }},
      {"Read Error", [] { return RawPng().raw(bytes_of({0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0})); }},
      {"PNG unsigned integer out of range", [] { return RawPng().raw(bytes_of({0x80, 0, 0, 13, 'I', 'H', 'D', 'R'})); }},
      {"PNG unsigned integer out of range", [] { return RawPng().ihdr(0x80000000u, 32); }},
      {"Out of place IHDR", [&] { return head().ihdr(640, 32); }},
      {"Invalid IHDR chunk", [] { return RawPng().chunk("IHDR", utils::Bytes(12)); }},
      {"No image in file", [&] { return head().plte(palette).iend(); }},
      {"Missing IHDR before PLTE", [&] { return RawPng().plte(palette); }},
      {"Missing IHDR before tRNS", [] { return RawPng().chunk("tRNS", bytes_of({0})); }},
      {"Missing IHDR before IDAT", [&] { return RawPng().idat(data); }},
      {"Missing PLTE before IDAT", [&] { return head().idat(data); }},
      {"Duplicate PLTE chunk", [&] { return head().plte(palette).plte(palette); }},
      {"Invalid palette chunk", [&] { return head().chunk("PLTE", utils::Bytes(7)); }},
      {"Invalid palette chunk", [&] { return head().chunk("PLTE", utils::Bytes(771)); }},
      {"ABCD: unknown critical chunk", [&] { return head().chunk("ABCD", bytes_of({1})); }},
      {"Too many IDATs found", [&] { return head().plte(palette).idat(data).chunk("IDAT", bytes_of({0})).iend(); }},
      {"Not enough image data", [&] { return head().plte(palette).chunk("IDAT", utils::Bytes(data.begin(), data.begin() + 500)).iend(); }},
      {"Extra compressed data", [&] { return head().plte(palette).idat(short_stream).iend(); }},
      {"Extra compressed data", [&] { return head().plte(palette).idat(trailing).iend(); }},
      {"incorrect header check", [&] { return head().plte(palette).idat(bad_zlib).iend(); }},
      {"Read Error", [&] { return head().plte(palette).idat(data); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto result = read_png_map(c.make().bytes(), map_file());
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code, PngErrorCode::unreadable);
    EXPECT_EQ(result.error().text, c.text);
  }
}

TEST(PngReader, ListsEveryFailedHeaderTestBeforeRefusingIt) {
  struct Case {
    // The fields follow the order of the ihdr arguments. The warnings don't: the interlace method
    // is reported before the compression and filter methods.
    std::uint32_t width, height;
    std::uint8_t depth, colour, compression, filter, interlace;
    Warnings warnings;
  };
  // The second width fails two tests and gives two warnings, while 1'000'001 passes the first of
  // them and gives one. Depth 16 with colour type 3 and depth 4 with type 2 are each valid alone
  // and fail only as a pair.
  const std::vector<Case> cases = {
      {0, 0, 3, 7, 1, 1, 2,
       {"Image width is zero in IHDR", "Image height is zero in IHDR", "Invalid bit depth in IHDR",
        "Invalid color type in IHDR", "Unknown interlace method in IHDR", "Unknown compression method in IHDR",
        "Unknown filter method in IHDR"}},
      {536'870'905, 1'000'001, 16, 3, 0, 0, 0,
       {"Image width is too large for this architecture", "Image width exceeds user limit in IHDR",
        "Image height exceeds user limit in IHDR", "Invalid color type/bit depth combination in IHDR"}},
      {1'000'001, 32, 4, 2, 0, 0, 0,
       {"Image width exceeds user limit in IHDR", "Invalid color type/bit depth combination in IHDR"}},
  };
  for (const auto& c : cases) {
    // The file ends after the IHDR. The expected message is about the header and not a read error,
    // so the refusal comes before the next chunk is looked for.
    RawPng png;
    png.ihdr(c.width, c.height, c.depth, c.colour, c.compression, c.filter, c.interlace);
    const auto result = read_png_map(png.bytes(), map_file());
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().text, "Invalid IHDR data");
    EXPECT_EQ(result.error().warnings, c.warnings);
  }
}

TEST(PngReader, RefusesPicturesAgainstTheMapRulesBeforeInflating) {
  struct Case {
    std::uint8_t code;
    PngMode mode;
    std::function<void(MapPng&, PngReadOptions&)> change;
  };
  // Returns a change that sets the two sides. It copies w and h, which are gone by the time the
  // change runs, and leaves pixels as they are, since these cases never use image_data().
  auto size = [](std::uint32_t w, std::uint32_t h) {
    return [=](MapPng& m, PngReadOptions&) {
      m.width = w;
      m.height = h;
    };
  };
  // Each size case breaks one side and keeps the other valid, so the code can be put down to that
  // side. An alpha of 128, neither 0 nor 255, gives code 4, and a colour 0 that isn't black gives
  // code 11.
  const std::vector<Case> cases = {
      {4, PngMode::picture, [](MapPng& m, PngReadOptions&) { m.trns = {0, 128}; }},
      {7, PngMode::map_file, size(632, 32)},
      {7, PngMode::map_file, size(640, 24)},
      {8, PngMode::map_file, size(32'512, 32)},
      {8, PngMode::picture, size(640, 32'608)},
      {9, PngMode::map_file, size(28'416, 32)},
      {9, PngMode::map_file, size(640, 30'560)},
      {10, PngMode::map_file, size(644, 32)},
      {10, PngMode::picture, size(640, 36)},
      {11, PngMode::map_file, [](MapPng& m, PngReadOptions&) { m.palette[2] = 1; }},
      {12, PngMode::map_file, [](MapPng& m, PngReadOptions&) { m.palette = sample_palette(114); }},
      {13, PngMode::picture,
       [](MapPng& m, PngReadOptions&) {
         // With 113 colours, none of them black or transparent, there is no index left to move
         // colour 0 to. With 112 colours the same picture would read, with index 112 as the free
         // one.
         m.palette = sample_palette(113);
         m.palette[0] = 9;
       }},
      {14, PngMode::picture,
       [](MapPng&, PngReadOptions& o) {
         o.large_check = true;
         // The picture has 640 * 32 = 20'480 pixels, one more than this limit. The pixel_limit
         // case below is set one short in the same way.
         o.large_pixels = 640 * 32 - 1;
         o.allow_large = false;
       }},
      {15, PngMode::map_file, [](MapPng&, PngReadOptions& o) { o.pixel_limit = 640 * 32 - 1; }},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(i);
    MapPng map;
    PngReadOptions options;
    options.mode = c.mode;
    c.change(map, options);
    // The image data is broken: every refusal comes before it is inflated,
    // so none of these files reads as code 1.
    const auto bytes = map.head().chunk("IDAT", bytes_of({1, 2, 3})).iend().bytes();
    const auto result = read_png_map(bytes, options);
    ASSERT_FALSE(result.has_value());
    // The table gives each refusal by its number.
    EXPECT_EQ(result.error().code, static_cast<PngErrorCode>(c.code)) << result.error().text;
  }

  // A grey picture with a grey tRNS, and an interlaced palette picture.
  RawPng grey;
  // The same file gives two codes. Map file mode asks for the level chunk before it looks at the
  // transparency, so there the missing level is reported.
  grey.ihdr(640, 32, 8, 0).chunk("tRNS", bytes_of({0, 0})).idat(MapPng().image_data()).iend();
  auto result = read_png_map(grey.bytes(), picture_mode());
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().code, PngErrorCode::alpha_without_palette);
  result = read_png_map(grey.bytes(), map_file());
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().code, PngErrorCode::no_level_chunk);
  RawPng interlaced;
  // The last argument of ihdr turns interlacing on. The level and palette are valid, so the
  // refusal can only come from the header.
  interlaced.ihdr(640, 32, 8, 3, 0, 0, 1).chunk("waLV", level_chunk_bytes(test_level())).plte(sample_palette(4));
  interlaced.idat(MapPng().image_data()).iend();
  result = read_png_map(interlaced.bytes(), map_file());
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().code, PngErrorCode::unsupported_format);
}

TEST(PngReader, AcceptsTheLimitsOfTheMapRules) {
  // 113 colours with colour 0 black make a map file.
  MapPng map;
  map.palette = sample_palette(113);
  map.pixels = pattern(640, 32, 113);
  auto picture = read_png_map(map.build(), map_file());
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->colour_count, 113);
  EXPECT_EQ(picture->pixels, map.pixels);

  // A picture as wide as an island can't be becomes a cavern; a map file
  // of that width reads when its level is a cavern.
  MapPng wide;
  wide.width = 28'416;
  wide.pixels = pattern(28'416, 32, 4);
  picture = read_png_map(wide.build(), picture_mode());
  ASSERT_TRUE(picture.has_value());
  // The chunk in this file says cavern 0, so picture mode has overruled the level it read. Map
  // file mode refuses that width unless the chunk itself says cavern.
  EXPECT_EQ(picture->level.cavern, 1u);
  auto cavern = test_level();
  cavern.cavern = 1;
  wide.level = level_chunk_bytes(cavern);
  picture = read_png_map(wide.build(), map_file());
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->pixels, wide.pixels);

  // A large picture that is allowed is only marked.
  auto options = picture_mode();
  options.large_check = true;
  // 20'480 pixels are far above 1000, and allow_large keeps its default. The picture is read and
  // marked, where the same check with allow_large off refuses it.
  options.large_pixels = 1000;
  picture = read_png_map(map.build(), options);
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->large, 1);
}

TEST(PngReader, WarnsAndGoesOnPastAncillaryTrouble) {
  struct Case {
    std::function<void(MapPng&)> change;
    Warnings warnings;
  };
  // Gives back a hook that writes a tRNS chunk. The inner lambda holds its own copy of the alphas,
  // because it runs in build(), long after this call has returned.
  const auto trns = [](std::vector<std::uint8_t> a) {
    return [a](RawPng& png) {
      utils::Bytes bytes;
      for (auto v : a) bytes.push_back(std::byte{v});
      png.chunk("tRNS", bytes);
    };
  };
  // The two hooks put the same chunk on either side of the image data. Five alphas are one more
  // than the 4 colours. The IEND with a byte in it ends the read, so the one from build() is not
  // needed. An empty IDAT after the stream's end brings no warning, while one with data ends the
  // read.
  const std::vector<Case> cases = {
      {[&](MapPng& m) { m.after_idat = [&](RawPng& p) { p.plte(sample_palette(2)); }; }, {"Invalid PLTE after IDAT"}},
      {[&](MapPng& m) { m.after_idat = trns({0}); }, {"Invalid tRNS after IDAT"}},
      {[&](MapPng& m) {
         m.trns = {0};
         m.before_idat = trns({0});
       },
       {"Duplicate tRNS chunk"}},
      {[&](MapPng& m) { m.before_idat = trns({}); }, {"Zero length tRNS chunk"}},
      {[&](MapPng& m) { m.before_idat = trns({0, 0, 0, 0, 0}); }, {"Incorrect tRNS chunk length"}},
      {[&](MapPng& m) { m.after_idat = [](RawPng& p) { p.chunk("IEND", bytes_of({1})); }; }, {"Incorrect IEND chunk length"}},
      {[&](MapPng& m) { m.after_idat = [](RawPng& p) { p.chunk("IDAT", {}); }; }, {}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    MapPng map;
    cases[i].change(map);
    const auto picture = read_png_map(map.build(), map_file());
    ASSERT_TRUE(picture.has_value()) << picture.error().text;
    EXPECT_EQ(picture->warnings, cases[i].warnings);
    // The map must come through unchanged, whatever the warning.
    EXPECT_EQ(picture->pixels, map.pixels);
  }

  // tRNS before the palette of a palette picture.
  RawPng png;
  // The one tRNS chunk gives two warnings: the missing palette is reported, and its length is
  // still tested after that.
  png.ihdr(640, 32).chunk("tRNS", bytes_of({0})).chunk("waLV", level_chunk_bytes(test_level()));
  png.plte(sample_palette(4)).idat(MapPng().image_data()).iend();
  const auto picture = read_png_map(png.bytes(), map_file());
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->warnings, (Warnings{"Missing PLTE before tRNS", "Incorrect tRNS chunk length"}));
}

TEST(PngReader, OtherColourTypesWarnOfTheirChunksBeforeTheyAreRefused) {
  struct Case {
    std::uint8_t colour_type;
    std::function<void(RawPng&)> chunks;
    Warnings warnings;
  };
  // The bad palette of 7 bytes ends the read of a palette picture but only warns for colour type
  // 6, where a palette isn't needed. A tRNS chunk takes 2 bytes for grey and 6 for RGB, so 3 and 5
  // are wrong lengths.
  const std::vector<Case> cases = {
      {0, [](RawPng& p) { p.plte(sample_palette(2)); }, {"Ignoring PLTE chunk in grayscale PNG"}},
      {4, [](RawPng& p) { p.chunk("tRNS", bytes_of({0, 0})); }, {"tRNS chunk not allowed with alpha channel"}},
      {6, [](RawPng& p) { p.chunk("PLTE", utils::Bytes(7)); }, {"Invalid palette chunk"}},
      {0, [](RawPng& p) { p.chunk("tRNS", bytes_of({0, 0, 0})); }, {"Incorrect tRNS chunk length"}},
      {2, [](RawPng& p) { p.chunk("tRNS", bytes_of({0, 0, 0, 0, 0})); }, {"Incorrect tRNS chunk length"}},
      {2, [](RawPng& p) { p.plte(sample_palette(256)); }, {}},  // 768 bytes: taken
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    RawPng png;
    png.ihdr(640, 32, 8, cases[i].colour_type).chunk("waLV", level_chunk_bytes(test_level()));
    cases[i].chunks(png);
    png.idat(MapPng().image_data()).iend();
    const auto result = read_png_map(png.bytes(), map_file());
    ASSERT_FALSE(result.has_value());
    // The level chunk is valid, so the colour type is what is refused. The warnings still reach
    // the caller through the error.
    EXPECT_EQ(result.error().code, PngErrorCode::unsupported_format);
    EXPECT_EQ(result.error().warnings, cases[i].warnings);
  }
}

TEST(PngReader, BadFilterTypeZeroesTheRowsFirstPixel) {
  MapPng map;
  map.filters = {0};
  auto rows = pvr::test::filtered_rows(map.width, map.height, map.pixels);
  // Each row is a filter byte and 640 pixels, so this is the filter byte of row 3, and 5 is one
  // past the last filter type.
  rows[3 * 641] = std::byte{5};  // row 3
  RawPng png;
  png.ihdr(640, 32).chunk("waLV", *map.level).plte(map.palette).idat(pvr::test::stored_zlib(rows)).iend();
  const auto picture = read_png_map(png.bytes(), map_file());
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->warnings, (Warnings{"Ignoring bad adaptive filter type"}));
  auto expected = map.pixels;
  // The pattern has 21 % 4 = 1 at this place, so the zero is a visible change. The other 639
  // pixels of the row are taken as they stand.
  expected[3 * 640] = 0;
  EXPECT_EQ(picture->pixels, expected);
}

TEST(PngReader, FinishesAStreamWhoseCheckSumComesInALaterChunk) {
  MapPng map;
  const auto data = map.image_data();
  const utils::ByteView view(data);
  struct Case {
    std::size_t extra;
    Warnings warnings;
    std::string error;  // empty when the picture reads
  };
  // The rows end in the first chunk; the Adler-32 follows in the next, with
  // extra bytes after it. Extra bytes within the piece inflate was handed
  // are in the CRC; when more of the chunk is left than that piece, its CRC
  // is looked for right after the piece, inside the chunk, and fails.
  for (const auto& c : std::vector<Case>{
           {0, {}, ""},
           {2, {"Extra compressed data", "Extra compression data"}, ""},
           {15'356, {"Extra compressed data", "Extra compression data"}, ""},
           {15'357, {"Extra compressed data", "Extra compression data"}, "IDAT: CRC error"},
           {20'000, {"Extra compressed data", "Extra compression data"}, "IDAT: CRC error"}}) {
    SCOPED_TRACE(c.extra);
    // The last four bytes of a zlib stream are its Adler-32. The filler is added behind them, so
    // the second chunk is 4 + extra bytes long.
    utils::Bytes last(view.end() - 4, view.end());
    last.resize(4 + c.extra, std::byte{0x55});
    RawPng png = map.head();
    png.chunk("IDAT", view.first(view.size() - 4)).chunk("IDAT", last).iend();
    const auto picture = read_png_map(png.bytes(), map_file());
    // The limit lies at 4 + 15'356 = 15'360 bytes, the whole chunk in one piece. One extra byte
    // more leaves a byte of the chunk unread, and it is then taken as the first byte of the CRC.
    // The two warnings are the same on both sides of the limit.
    if (!c.error.empty()) {
      ASSERT_FALSE(picture.has_value());
      EXPECT_EQ(picture.error().code, PngErrorCode::unreadable);
      EXPECT_EQ(picture.error().text, c.error);
      EXPECT_EQ(picture.error().warnings, c.warnings);
      continue;
    }
    ASSERT_TRUE(picture.has_value()) << picture.error().text;
    EXPECT_EQ(picture->warnings, c.warnings);
    EXPECT_EQ(picture->pixels, map.pixels);
  }
}

TEST(PngReader, StopsExaminingUnknownChunksWhenItsBudgetIsSpent) {
  MapPng map;
  map.before_idat = [](RawPng& png) {
    // A small first letter marks a chunk as ancillary, so these are passed over without a warning
    // of their own. Each one still uses up part of the budget.
    for (int i = 0; i < 32'766; ++i) png.chunk("abCd", {});
    // Past the budget even a critical unknown chunk is skipped.
    png.chunk("ABCD", bytes_of({1}));
  };
  const auto picture = read_png_map(map.build(), map_file());
  ASSERT_TRUE(picture.has_value()) << picture.error().text;
  // One warning stands for the whole run. Within the budget, ABCD would have ended the read as an
  // unknown critical chunk.
  EXPECT_EQ(picture->warnings, (Warnings{"No space in chunk cache for unknown chunk"}));
}

TEST(PngReader, PictureModeMovesTheTransparentColourToZero) {
  MapPng map;
  map.level.reset();
  map.palette = sample_palette(5);
  map.palette[0] = 40;  // colour 0 not black
  map.pixels = pattern(640, 32, 4);
  map.trns = {255, 255, 0, 0};  // 2 and 3 are both transparent
  const auto picture = read_png_map(map.build(), picture_mode());
  ASSERT_TRUE(picture.has_value());
  // The first of the two transparent colours becomes the background. It changes places with colour
  // 0, so the old colour 0 is found at index 2.
  EXPECT_EQ(picture->background, 2);
  EXPECT_EQ(picture->palette[0], Rgb{});
  EXPECT_EQ(picture->palette[2], (Rgb{40, 0, 0}));
  for (std::size_t i = 0; i < map.pixels.size(); ++i) {
    const auto before = map.pixels[i];
    // Pixels of 0 and 2 change places, and 3 becomes 0 too because it is transparent as well. Only
    // 1 stays as it was.
    const std::uint8_t after = before == 0 ? 2 : (before == 2 || before == 3) ? 0 : before;
    ASSERT_EQ(picture->pixels[i], after) << i;
  }
  // The file has 5 colours, but after the move the pixels use just 0, 1 and 2, so 3 and 4 are no
  // longer counted.
  EXPECT_EQ(picture->colour_count, 3);
  EXPECT_EQ(picture->black_is_background, 0);
}

TEST(PngReader, PictureModeFallsBackToBlackOrToAFreeIndex) {
  // Transparent colour unused, black used: marked, and with prefer_black
  // black becomes colour 0.
  MapPng map;
  map.level.reset();
  map.palette = sample_palette(5);  // colour 0 black
  // Colour 4 is transparent, and the pattern uses only 0 to 3.
  map.trns = {255, 255, 255, 255, 0};
  auto picture = read_png_map(map.build(), picture_mode());
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->black_is_background, 1);
  EXPECT_EQ(picture->background, 4);
  // The black pixels were 0 and have moved to index 4, where the unused transparent colour was.
  // Counting them shows that none was lost or left behind.
  EXPECT_EQ(std::count(picture->pixels.begin(), picture->pixels.end(), 4),
            std::count(map.pixels.begin(), map.pixels.end(), 0));
  auto options = picture_mode();
  options.prefer_black = true;
  picture = read_png_map(map.build(), options);
  ASSERT_TRUE(picture.has_value());
  // Black is already colour 0 here, so preferring it moves nothing and the pixels stay the same.
  EXPECT_EQ(picture->background, 0);
  EXPECT_EQ(picture->pixels, map.pixels);

  // No transparency, black at 3.
  map.trns.reset();
  map.palette = sample_palette(5);
  map.palette[0] = 77;
  // Makes colour 3 black, and colour 0 was just given another colour, so the reader has to find
  // black by its value. Colour 0 then moves to index 3.
  map.palette[9] = map.palette[10] = map.palette[11] = 0;
  picture = read_png_map(map.build(), picture_mode());
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->background, 3);
  EXPECT_EQ(picture->palette[3], (Rgb{77, 0, 0}));

  // 112 colours, neither black nor transparent: colour 112 is made free.
  map.palette = sample_palette(112);
  map.palette[0] = 9;
  picture = read_png_map(map.build(), picture_mode());
  ASSERT_TRUE(picture.has_value());
  // The pixels still use only 0 to 3, yet the free index is taken from behind the palette's 0 to
  // 111 and not from its unused colours.
  EXPECT_EQ(picture->background, 112);
  EXPECT_EQ(picture->palette[112], (Rgb{9, 0, 0}));
  for (std::size_t i = 0; i < map.pixels.size(); ++i) {
    ASSERT_EQ(picture->pixels[i], map.pixels[i] == 0 ? 112 : map.pixels[i]);
  }
  // Index 112 now holds the old colour 0, so the count rises to 113, the most a map can have.
  EXPECT_EQ(picture->colour_count, 113);
}

TEST(PngReader, CheckMapSizeNamesTheBrokenRule) {
  EXPECT_EQ(check_map_size(640, 32, false), std::nullopt);
  // 639 is also no multiple of 8, so this shows that the smallest size is tested first.
  EXPECT_EQ(check_map_size(639, 32, false), PngErrorCode::too_small);
  // The largest sides taken: 8 more in width gives too_large on the next line.
  EXPECT_EQ(check_map_size(32'504, 32'600, true), std::nullopt);
  EXPECT_EQ(check_map_size(32'512, 32, true), PngErrorCode::too_large);
  EXPECT_EQ(check_map_size(28'416, 32, false), PngErrorCode::too_large_for_island);
  EXPECT_EQ(check_map_size(28'416, 32, true), std::nullopt);
  EXPECT_EQ(check_map_size(640, 33, false), PngErrorCode::side_not_multiple_of_8);
}

// The row-by-row read gives what the whole read gives, a row at a time, and
// hands out each row before the next is decoded: a stream cut short in its
// twentieth row has given the nineteen before it when the read fails.
TEST(PngReader, RowsComeOneAtATimeAsTheWholeReadGivesThem) {
  MapPng whole;
  whole.idat_piece = 777;
  MapPng picture_options = whole;
  MapPng without_level;
  without_level.level.reset();
  const auto rows = pvr::test::filtered_rows(640, 32, pattern(640, 32, 4));
  RawPng cut = whole.head();
  // 641 * 19 + 100 bytes are nineteen whole rows with their filter bytes and the start of the
  // twentieth. The zlib stream around them is complete, so the failure comes from missing rows and
  // not from bad data.
  cut.idat(pvr::test::stored_zlib(utils::Bytes(rows.begin(), rows.begin() + 641 * 19 + 100)));
  cut.iend();
  const struct {
    std::string_view what;
    utils::Bytes png;
    PngReadOptions options;
    std::size_t rows;
  } cases[] = {
      {"a whole map", whole.build(), map_file(), 32},
      {"read as a map file whatever the mode", picture_options.build(), picture_mode(), 32},
      {"no level chunk", without_level.build(), map_file(), 0},
      {"cut in row 20", cut.bytes(), map_file(), 19},
  };
  for (const auto& c : cases) {
    // Always in map file mode, even for the case that hands picture mode to the row read, since
    // that read is expected to ignore the mode.
    const auto all = read_png_map(c.png, map_file());
    std::optional<PngPicture> started;
    std::vector<std::uint8_t> pixels;
    std::uint32_t next = 0;
    const auto read = read_png_map_rows(
        c.png, c.options,
        [&](const PngPicture& head) {
          // The start must come once and before any row, so next is still 0 when it is called.
          EXPECT_FALSE(started.has_value()) << c.what;
          EXPECT_EQ(next, 0u) << c.what;
          started = head;
        },
        [&](std::uint32_t y, std::span<const std::uint8_t> row) {
          EXPECT_EQ(y, next++) << c.what;
          // An ASSERT in a lambda leaves just the lambda, so a row of the wrong length is not
          // added and the read goes on. The length is 640 because the filter byte is not handed
          // out.
          ASSERT_EQ(row.size(), 640u) << c.what;
          pixels.insert(pixels.end(), row.begin(), row.end());
        });
    EXPECT_EQ(next, c.rows) << c.what;
    ASSERT_EQ(read.has_value(), all.has_value()) << c.what;
    if (!all) {
      EXPECT_EQ(read.error().code, all.error().code) << c.what;
      EXPECT_EQ(read.error().text, all.error().text) << c.what;
      EXPECT_EQ(read.error().warnings, all.error().warnings) << c.what;
      continue;
    }
    ASSERT_TRUE(started.has_value()) << c.what;
    // Neither the head nor the final result holds pixels; the rows reach the caller through the
    // second callback alone.
    EXPECT_TRUE(started->pixels.empty()) << c.what;
    EXPECT_TRUE(read->pixels.empty()) << c.what;
    EXPECT_EQ(pixels, all->pixels) << c.what;
    for (const PngPicture* got : std::initializer_list<const PngPicture*>{&*started, &*read}) {
      EXPECT_EQ(got->level, all->level) << c.what;
      EXPECT_EQ(got->width, all->width) << c.what;
      EXPECT_EQ(got->height, all->height) << c.what;
      EXPECT_EQ(got->palette, all->palette) << c.what;
      EXPECT_EQ(got->colour_count, all->colour_count) << c.what;
    }
    // Checked on the final result only, because chunks behind the image data can still add
    // warnings after the head was handed out.
    EXPECT_EQ(read->has_level_chunk, all->has_level_chunk) << c.what;
    EXPECT_EQ(read->level_chunk_length, all->level_chunk_length) << c.what;
    EXPECT_EQ(read->warnings, all->warnings) << c.what;
  }
}

// The head is what the rows' read hands its start, read without the image
// data: a stream that doesn't inflate, or a file cut inside it, still
// gives it; what refuses the picture before its image data refuses it the
// same.
TEST(PngReader, TheHeadIsReadUpToTheImageDataAlone) {
  MapPng whole;
  RawPng garbage = whole.head();
  garbage.idat(bytes_of({0x12, 0x34, 0x56, 0x78, 0x9A}));
  garbage.iend();
  utils::Bytes cut = whole.build();
  // The chunks before the IDAT take up a small part of the file, so half its length lies well
  // inside the image data.
  cut.resize(cut.size() / 2);
  MapPng without_level;
  without_level.level.reset();
  MapPng small;
  small.width = 632;
  // Resized with the width, as build() cuts the pixels into rows of 632.
  small.pixels = pattern(632, 32, 4);
  const struct {
    std::string_view what;
    utils::Bytes png;
    bool whole_reads;
  } cases[] = {
      {"a whole map", whole.build(), true},
      {"image data that doesn't inflate", garbage.bytes(), false},
      {"cut inside the image data", cut, false},
  };
  for (const auto& c : cases) {
    std::optional<PngPicture> started;
    // The start callback has run even when the read fails later, so started can be compared in the
    // broken cases too.
    const auto rows = read_png_map_rows(
        c.png, map_file(), [&](const PngPicture& head) { started = head; }, [](std::uint32_t, std::span<const std::uint8_t>) {});
    EXPECT_EQ(rows.has_value(), c.whole_reads) << c.what;
    // Picture mode is passed on purpose while the row read above used map file mode: the head must
    // come out the same.
    const auto head = read_png_map_head(c.png, picture_mode());
    ASSERT_TRUE(head.has_value()) << c.what;
    ASSERT_TRUE(started.has_value()) << c.what;
    EXPECT_TRUE(head->pixels.empty()) << c.what;
    EXPECT_EQ(head->level, started->level) << c.what;
    EXPECT_EQ(head->width, started->width) << c.what;
    EXPECT_EQ(head->height, started->height) << c.what;
    EXPECT_EQ(head->palette, started->palette) << c.what;
    EXPECT_EQ(head->colour_count, started->colour_count) << c.what;
    EXPECT_EQ(head->has_level_chunk, 1) << c.what;
    EXPECT_EQ(head->level_chunk_length, 40u) << c.what;
  }
  for (const auto& [what, png] : {std::pair{"no level chunk", without_level.build()}, std::pair{"too narrow", small.build()},
                                 std::pair{"no PNG", bytes_of({1, 2, 3})}}) {
    const auto head = read_png_map_head(png, map_file());
    const auto all = read_png_map(png, map_file());
    ASSERT_FALSE(head.has_value()) << what;
    ASSERT_FALSE(all.has_value()) << what;
    // The three files fail at different points, namely after the chunks, at the size rule and at
    // the signature, and each must give the code of the whole read.
    EXPECT_EQ(head.error().code, all.error().code) << what;
  }
}

}  // namespace
}  // namespace pvr::assets
