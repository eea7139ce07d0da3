/// @file png_writer_test.cpp The writer's chunk layout, IDAT pieces, refusals
/// and round trips through the reader.
#include "assets/maps/files/png_writer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <random>
#include <string>

#include "support/png_writer_raw.h"

namespace pvr::assets {
namespace {

// Tests the PNG writer from both sides: its output is split into chunks here and compared byte by
// byte, then read back through read_png_map. write_png_map gives a head and a tail, and
// join_level_chunk sets a level chunk between them to make a whole file. The compressed rows are
// checked against a plain one-call zlib run, and cut_png_halves is checked on the writer's own
// file and on files put together by hand. split_chunks underlies the layout checks, so a wrong
// length or CRC shows up in whichever test calls it.
struct Chunk {
  std::string type;
  utils::Bytes data;
};

std::uint32_t be32(utils::ByteView bytes, std::size_t at) {
  return (std::to_integer<std::uint32_t>(bytes[at]) << 24) | (std::to_integer<std::uint32_t>(bytes[at + 1]) << 16) |
         (std::to_integer<std::uint32_t>(bytes[at + 2]) << 8) | std::to_integer<std::uint32_t>(bytes[at + 3]);
}

// Splits chunk-framed bytes into chunks, checking each CRC on the way.
std::vector<Chunk> split_chunks(utils::ByteView bytes) {
  std::vector<Chunk> chunks;
  std::size_t at = 0;
  while (at < bytes.size()) {
    // A chunk takes 12 bytes besides its data: four each for length, type and CRC. The expectation
    // records the failure without leaving the function, so the break after it is what keeps be32
    // and subspan inside the bytes.
    EXPECT_LE(at + 12, bytes.size());
    if (at + 12 > bytes.size()) break;
    const std::uint32_t length = be32(bytes, at);
    EXPECT_LE(at + 12 + length, bytes.size());
    if (at + 12 + length > bytes.size()) break;
    // The CRC covers the type and the data but not the length field, so the span starts 4 bytes in
    // and is 4 + length long.
    const auto covered = bytes.subspan(at + 4, 4 + length);
    EXPECT_EQ(be32(bytes, at + 8 + length), pvr::test::png_crc(covered));
    chunks.push_back({std::string(utils::text_of(covered.first(4))), utils::Bytes(covered.begin() + 4, covered.end())});
    at += 12 + length;
  }
  return chunks;
}

PngPicture two_colour_picture() {
  PngPicture picture;
  picture.width = 640;
  picture.height = 32;
  picture.palette[1] = {200, 100, 50};
  picture.palette[2] = {1, 2, 3};  // past colour_count: not written
  picture.colour_count = 2;
  picture.pixels.resize(640 * 32);
  // Runs of seven pixels alternate between colours 0 and 1, and i / 640 flips the pattern from row
  // to row. Pixel 7 gives 1 + 0 = 1; pixel 640 gives 91 + 1 = 92, so 0.
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) picture.pixels[i] = (i / 7 + i / 640) % 2;
  return picture;
}

LevelInfo level_with(std::uint16_t spawn_places) {
  LevelInfo level;
  level.land_seed = 42;
  level.object_seed = 43;
  level.border = 1;
  level.theme_code = 3;
  level.spawn_places = spawn_places;
  return level;
}

TEST(PngWriter, WritesTheMapChunkLayoutAndReadsBack) {
  const auto picture = two_colour_picture();
  const auto halves = write_png_map(picture);
  ASSERT_TRUE(halves.has_value());

  const auto signature = utils::make_bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A});
  ASSERT_GE(halves->head.size(), 8u);
  EXPECT_TRUE(std::equal(signature.begin(), signature.end(), halves->head.begin()));
  const auto head = split_chunks(utils::ByteView(halves->head).subspan(8));
  ASSERT_EQ(head.size(), 1u);
  EXPECT_EQ(head[0].type, "IHDR");
  // Width 640 is 2 * 256 + 128 in big-endian order, and height is 32. Then come bit depth 8,
  // colour type 3 (palette), and zeros for compression, filter and interlace.
  EXPECT_EQ(head[0].data, utils::make_bytes({0, 0, 2, 128, 0, 0, 0, 32, 8, 3, 0, 0, 0}));

  const auto tail = split_chunks(halves->tail);
  ASSERT_EQ(tail.size(), 4u);
  EXPECT_EQ(tail[0].type, "PLTE");
  // Two colours of three bytes each. Colour 0 stays black, and the entry set at index 2 must not
  // show up here.
  EXPECT_EQ(tail[0].data, utils::make_bytes({0, 0, 0, 200, 100, 50}));
  EXPECT_EQ(tail[1].type, "tRNS");
  // One alpha per palette entry: colour 0 is fully transparent, the other opaque.
  EXPECT_EQ(tail[1].data, utils::make_bytes({0, 255}));
  EXPECT_EQ(tail[2].type, "IDAT");
  EXPECT_EQ(tail[3].type, "IEND");
  EXPECT_TRUE(tail[3].data.empty());

  // The two counts give level chunks of different length, 40 and 42 bytes, so both forms go
  // through the join and the reader.
  for (const std::uint16_t spawn_places : {18, 300}) {
    SCOPED_TRACE(spawn_places);
    const auto level = level_with(spawn_places);
    const auto file = join_level_chunk(level, *halves);
    // The 8 signature bytes are not chunk-framed and must be skipped. What follows is IHDR, the
    // level chunk and the four tail chunks, six in all.
    const auto chunks = split_chunks(utils::ByteView(file).subspan(8));
    ASSERT_EQ(chunks.size(), 6u);
    EXPECT_EQ(chunks[1].type, "waLV");
    EXPECT_EQ(chunks[1].data, level_chunk_bytes(level));
    EXPECT_EQ(chunks[1].data.size(), spawn_places == 18 ? 40u : 42u);

    const auto read = read_png_map(file, {});
    ASSERT_TRUE(read.has_value()) << read.error().text;
    EXPECT_EQ(read->pixels, picture.pixels);
    EXPECT_EQ(read->palette[0], Rgb{});
    EXPECT_EQ(read->palette[1], picture.palette[1]);
    // Index 2 held {1, 2, 3} in the source picture. It lies past colour_count, so it comes back as
    // the default colour.
    EXPECT_EQ(read->palette[2], Rgb{});
    EXPECT_EQ(read->colour_count, 2);
    EXPECT_EQ(read->level, level);
    EXPECT_TRUE(read->warnings.empty());
  }
}

TEST(PngWriter, CutsTheStreamIntoIdatPiecesOf15360Bytes) {
  // The sizes sit around the piece limit: a single byte, exactly one full piece, one byte over,
  // and several pieces.
  for (const std::size_t size : {std::size_t{1}, std::size_t{15'360}, std::size_t{15'361}, std::size_t{40'000}}) {
    SCOPED_TRACE(size);
    utils::Bytes stream(size);
    for (std::size_t i = 0; i < size; ++i) stream[i] = static_cast<std::byte>(i * 31);
    utils::Bytes out;
    append_idat_chunks(out, stream);
    const auto chunks = split_chunks(out);
    // Division rounded up: 40,000 bytes give 55,359 / 15,360 = 3 pieces.
    ASSERT_EQ(chunks.size(), (size + 15'359) / 15'360);
    utils::Bytes joined;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
      EXPECT_EQ(chunks[i].type, "IDAT");
      // Every piece but the last is full and the last takes the rest. For 40,000 bytes that is
      // 15,360, 15,360 and 9,280.
      EXPECT_EQ(chunks[i].data.size(), i + 1 < chunks.size() ? 15'360u : size - 15'360 * i);
      joined.insert(joined.end(), chunks[i].data.begin(), chunks[i].data.end());
    }
    EXPECT_EQ(joined, stream);
  }
}

TEST(PngWriter, NoisyPictureSpansSeveralIdatChunksAndReadsBack) {
  PngPicture picture;
  picture.width = 1024;
  picture.height = 64;
  picture.colour_count = 256;
  for (std::size_t i = 1; i < 256; ++i) picture.palette[i] = {static_cast<std::uint8_t>(i), 0, 0};
  // The fixed seed gives the same noise on each run. Random bytes hardly compress, so 65,536
  // pixels and 64 filter bytes are enough to fill several IDAT chunks.
  std::mt19937 random(7);
  picture.pixels.resize(1024 * 64);
  for (auto& p : picture.pixels) p = static_cast<std::uint8_t>(random());
  const auto halves = write_png_map(picture);
  ASSERT_TRUE(halves.has_value());
  const auto tail = split_chunks(halves->tail);
  ASSERT_GT(tail.size(), 5u);  // PLTE, tRNS, at least three IDAT, IEND
  EXPECT_EQ(tail[1].data.size(), 256u);
  // A picture-mode read: 256 colours fit a picture, not a map file.
  PngReadOptions options;
  options.mode = PngMode::picture;
  const auto read = read_png_map(join_level_chunk(level_with(18), *halves), options);
  ASSERT_TRUE(read.has_value()) << read.error().text;
  EXPECT_EQ(read->pixels, picture.pixels);
  EXPECT_EQ(read->background, 0);
}

// The rows compressed at once, with room for the worst case from the start.
utils::Bytes deflate_in_one_call(const PngPicture& picture) {
  utils::Bytes rows;
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    // Each PNG row is led by its filter type; 0 means the pixels follow unfiltered.
    rows.push_back(std::byte{0});
    const auto* row = picture.pixels.data() + std::size_t{y} * picture.width;
    for (std::uint32_t x = 0; x < picture.width; ++x) rows.push_back(static_cast<std::byte>(row[x]));
  }
  z_stream stream{};
  // Level, window size, memory level and strategy all shape the compressed bytes. The comparison
  // with deflate_map_rows holds only while both use settings that give the same stream.
  EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // deflateBound needs the initialised stream, as the bound depends on its settings. With that
  // much room a single deflate call with Z_FINISH must reach Z_STREAM_END.
  utils::Bytes out(deflateBound(&stream, static_cast<uLong>(rows.size())));
  stream.next_in = reinterpret_cast<Bytef*>(rows.data());
  stream.avail_in = static_cast<uInt>(rows.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  // The bound is an upper limit, so the buffer is cut to the bytes in fact written.
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

TEST(PngWriter, AStreamLargerThanTheFirstBufferIsTheSameStream) {
  // Half noise, half bands: some 300 KB of stream, for which the output
  // buffer grows several times.
  PngPicture picture;
  picture.width = 1024;
  picture.height = 600;
  picture.colour_count = 200;
  std::mt19937 random(9);
  picture.pixels.resize(std::size_t{1024} * 600);
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
    // The left 512 columns are noise and the right 512 hold bands eight rows high. Row 16, column
    // 600 gives 16 / 8 = 2. Values stay below 200, within colour_count. The 307,200 noise pixels
    // carry over seven bits each, which keeps the stream well above 200,000 bytes.
    picture.pixels[i] = static_cast<std::uint8_t>(i % 1024 < 512 ? random() % 200 : (i / 1024 / 8) % 200);
  }
  const auto stream = deflate_map_rows(picture);
  ASSERT_TRUE(stream.has_value());
  EXPECT_GT(stream->size(), 200'000u);
  EXPECT_TRUE(*stream == deflate_in_one_call(picture));
}

TEST(PngWriter, RefusesPicturesItCannotWrite) {
  auto picture = two_colour_picture();
  // A pixel is one byte, so 256 colours are the most it can index.
  picture.colour_count = 257;
  EXPECT_FALSE(write_png_map(picture).has_value());
  // The count is put back first, so the missing pixel is the sole reason for the second refusal.
  picture.colour_count = 2;
  picture.pixels.pop_back();
  EXPECT_FALSE(write_png_map(picture).has_value());

  // An empty palette still writes empty PLTE and tRNS chunks.
  picture = two_colour_picture();
  picture.colour_count = 0;
  const auto halves = write_png_map(picture);
  ASSERT_TRUE(halves.has_value());
  const auto tail = split_chunks(halves->tail);
  ASSERT_GE(tail.size(), 2u);
  EXPECT_TRUE(tail[0].data.empty());
  EXPECT_TRUE(tail[1].data.empty());
}

// A picture-mode read, as the map editor reads its pictures.
PngPicture read_as_picture(utils::ByteView file) {
  PngReadOptions options;
  options.mode = PngMode::picture;
  auto read = read_png_map(file, options);
  // A failed read is recorded as a test failure and gives an empty picture, so the caller goes on
  // without touching a missing result.
  if (!read) {
    ADD_FAILURE() << read.error().text;
    return {};
  }
  EXPECT_TRUE(read->warnings.empty());
  return std::move(*read);
}

// The IDAT data of chunk-framed bytes, joined.
utils::Bytes image_data(utils::ByteView chunk_bytes) {
  utils::Bytes data;
  for (const Chunk& chunk : split_chunks(chunk_bytes)) {
    if (chunk.type == "IDAT") data.insert(data.end(), chunk.data.begin(), chunk.data.end());
  }
  return data;
}

TEST(PngWriter, CutHalvesAreTheWritersWithTheFilesOwnRows) {
  // A file of the writer's own gives the writer's halves byte for byte.
  const auto own = join_level_chunk(level_with(18), *write_png_map(two_colour_picture()));
  const PngPicture from_own = read_as_picture(own);
  const auto cut = cut_png_halves(from_own, own);
  // The picture as read is written again to give the reference halves that the cut ones must
  // equal.
  const auto written = write_png_map(from_own);
  ASSERT_TRUE(cut.has_value());
  EXPECT_EQ(cut->head, written->head);
  EXPECT_EQ(cut->tail, written->tail);

  // Another program's file (stored blocks, every filter, small IDAT chunks,
  // a palette longer than the pixels use) keeps its compressed rows, framed
  // as the writer frames them, and reads back as the same picture.
  const std::uint32_t width = 640;
  const std::uint32_t height = 32;
  std::vector<std::uint8_t> pixels(width * height);
  // The values run through 0 to 4, while the palette below has eight entries, so three colours go
  // unused.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7 % 5);
  const auto stream = test::stored_zlib(test::filtered_rows(width, height, pixels, {0, 1, 2, 3, 4}), 3000);
  test::RawPng foreign;
  // Three alphas for eight colours: PNG takes the entries left out as opaque. Colour 0 alone is
  // transparent, and the read reports it as the background.
  foreign.ihdr(width, height).plte(test::sample_palette(8)).chunk("tRNS", utils::make_bytes({0, 255, 255}));
  foreign.idat(stream, 5000).iend();
  const PngPicture from_foreign = read_as_picture(foreign.bytes());
  ASSERT_EQ(from_foreign.background, 0);
  const auto kept = cut_png_halves(from_foreign, foreign.bytes());
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->head, write_png_map(from_foreign)->head);
  // The compressed bytes are the file's own, not a new compression of the pixels; only the cut
  // into IDAT chunks may differ.
  EXPECT_EQ(image_data(kept->tail), stream);
  const auto chunks = split_chunks(kept->tail);
  // The 3 stands for PLTE, tRNS and IEND. The rows take 641 * 32 = 20,512 bytes before framing, so
  // pieces of 15,360 bytes make two IDAT chunks and five chunks in all.
  ASSERT_EQ(chunks.size(), 3 + (stream.size() + kIdatChunkSize - 1) / kIdatChunkSize);
  EXPECT_EQ(chunks[0].data.size(), 3u * from_foreign.colour_count);
  const PngPicture again = read_as_picture(join_level_chunk(level_with(18), *kept));
  EXPECT_EQ(again.pixels, from_foreign.pixels);
  ASSERT_EQ(again.colour_count, from_foreign.colour_count);
  EXPECT_TRUE(std::equal(again.palette.begin(), again.palette.begin() + again.colour_count, from_foreign.palette.begin()));
}

TEST(PngWriter, CutsNoHalvesWhereTheFilesRowsDifferFromThePixels) {
  const std::uint32_t width = 640;
  const std::uint32_t height = 32;
  std::vector<std::uint8_t> pixels(width * height);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i % 4);
  const auto stream = test::stored_zlib(test::filtered_rows(width, height, pixels));
  // Builds the same picture with chosen alphas. The stream is always cut after 10 bytes into two
  // IDAT chunks; split puts a text chunk between them, which breaks the unbroken run PNG asks for.
  const auto file = [&](utils::Bytes alphas, bool split) {
    test::RawPng png;
    png.ihdr(width, height).plte(test::sample_palette(4)).chunk("tRNS", alphas);
    png.idat(utils::ByteView(stream).first(10));
    if (split) png.chunk("teXt", utils::make_bytes({'a', 0, 'b'}));
    png.idat(utils::ByteView(stream).subspan(10)).iend();
    return png.bytes();
  };
  // The rows give the pixels as they stand: halves are cut.
  const auto plain = file(utils::make_bytes({0, 255, 255, 255}), false);
  const PngPicture picture = read_as_picture(plain);
  ASSERT_TRUE(cut_png_halves(picture, plain).has_value());

  // Colour 2 transparent: it and colour 0 are exchanged in the pixels.
  const auto exchanged = file(utils::make_bytes({255, 255, 0, 255}), false);
  EXPECT_FALSE(cut_png_halves(read_as_picture(exchanged), exchanged).has_value());
  // Two transparent colours: the second becomes colour 0 in the pixels.
  const auto two = file(utils::make_bytes({0, 255, 0, 255}), false);
  EXPECT_FALSE(cut_png_halves(read_as_picture(two), two).has_value());
  // Image data in two runs, a file cut short, no image data.
  EXPECT_FALSE(cut_png_halves(picture, file(utils::make_bytes({0, 255, 255, 255}), true)).has_value());
  // IEND takes 12 bytes, so dropping 6 damages that chunk alone. The image data is still whole,
  // yet the file is refused.
  EXPECT_FALSE(cut_png_halves(picture, utils::ByteView(plain).first(plain.size() - 6)).has_value());
  test::RawPng empty;
  empty.ihdr(width, height).plte(test::sample_palette(4)).iend();
  EXPECT_FALSE(cut_png_halves(picture, empty.bytes()).has_value());
  PngPicture short_pixels = picture;
  // Here the file is sound and the picture is one pixel short of width * height.
  short_pixels.pixels.pop_back();
  EXPECT_FALSE(cut_png_halves(short_pixels, plain).has_value());
}

// Fails the n-th allocation zlib asks for.
int allocations_left = 0;
void* failing_alloc(void*, unsigned items, unsigned size) {
  // The count is tested before it drops: with 2 left, two requests succeed and the third fails. It
  // goes below zero on failure, so it must be set again before every run.
  if (allocations_left-- <= 0) return nullptr;
  return std::calloc(items, size);
}

TEST(PngWriter, GivesNothingWhenTheCompressorFails) {
  const auto picture = two_colour_picture();
  // Let zlib's set-up fail at each of its first allocations.
  for (int allowed = 0; allowed < 5; ++allowed) {
    SCOPED_TRACE(allowed);
    allocations_left = allowed;
    EXPECT_FALSE(deflate_map_rows(picture, failing_alloc).has_value());
  }
  // Far more than is needed, so the same allocator now succeeds and must give the same stream as
  // the default one.
  allocations_left = 1000;
  const auto stream = deflate_map_rows(picture, failing_alloc);
  ASSERT_TRUE(stream.has_value());
  EXPECT_EQ(stream, deflate_map_rows(picture));
}

}  // namespace
}  // namespace pvr::assets
