/// @file png_reader.cpp The chunk walk, the checks and the row decoding of
/// PNG map pictures; zlib only inflates and computes CRCs.
#include "assets/maps/files/png_reader.h"

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace pvr::assets {

namespace {

// Compressed bytes go to inflate in pieces of at most this size.
constexpr std::uint32_t kIdatPiece = 15'360;
// Counts down by one for each chunk that isn't IHDR, PLTE, tRNS, IDAT or IEND, level chunks
// included. From 32,767 it reaches 1 at the 32,766th such chunk, so the first 32,765 are looked at
// and later ones are skipped with just their CRC checked.
constexpr std::int32_t kChunkBudget = 32'767;
// The 40 level bytes plus a two-byte number of spawn places. A longer level chunk is still taken,
// but marked bad.
constexpr std::uint64_t kMaxLevelChunk = 42;
// The same limit as kMaxFileSpawnPlaces in map_file.h; keep the two equal.
constexpr std::uint16_t kMaxSpawnPlaces = 300;

// Thrown inside the reader only; read_png_map turns it into code 1.
struct PngAbort : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using ChunkType = std::array<std::uint8_t, 4>;

// Reads name[0] to name[3] unchecked, so the name must have at least four characters.
constexpr ChunkType chunk_type(std::string_view name) {
  return {static_cast<std::uint8_t>(name[0]), static_cast<std::uint8_t>(name[1]), static_cast<std::uint8_t>(name[2]),
          static_cast<std::uint8_t>(name[3])};
}

constexpr ChunkType kIHDR = chunk_type("IHDR");
constexpr ChunkType kPLTE = chunk_type("PLTE");
constexpr ChunkType kTRNS = chunk_type("tRNS");
constexpr ChunkType kIDAT = chunk_type("IDAT");
constexpr ChunkType kIEND = chunk_type("IEND");
// Both level chunk names start with a small letter, which makes them ancillary: a wrong CRC in one
// is a warning and doesn't end the read.
constexpr ChunkType kWaLV = chunk_type("waLV");
// The digit makes this an invalid chunk name by PNG's rules, so read_chunk_header excepts it from
// its letter check.
constexpr ChunkType kW2lv = chunk_type("w2lv");

bool is_letter(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The chunk's name for messages: letters as they are, other bytes as "[XX]".
std::string chunk_name(const ChunkType& type) {
  // A level chunk's name w2lv comes out as "w[32]lv", because the digit 2 is byte 0x32 and not a
  // letter.
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string name;
  for (auto c : type) {
    if (is_letter(c)) {
      name += static_cast<char>(c);
    } else {
      name += '[';
      name += kHex[c >> 4];
      name += kHex[c & 15];
      name += ']';
    }
  }
  return name;
}

// Each byte is widened to 32 bits before its shift, so that a first byte of 0x80 or more doesn't
// shift into an int's sign. The bytes 00 00 02 80 give 640.
std::uint32_t big_endian(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// The level chunk as the walk found it.
struct LevelRecord {
  std::array<std::byte, kLevelInfoSize> bytes{};
  std::uint16_t spawn_places = kDefaultSpawnPlaces;
  bool present = false;
  // Set for a chunk longer than 42 bytes or for more than 300 spawn places. It refuses the file in
  // map file mode; picture mode uses the level all the same.
  bool bad = false;
  bool from_w2lv = false;
  std::uint64_t chunk_length = 0;
};

// The background choice of picture mode, made before the rows are decoded
// and applied after.
struct Background {
  // The index to trade places with index 0. It may be one past the palette's last colour when the
  // picture has neither a transparent nor a black one.
  std::uint32_t index = 0;
  bool second_transparent = false;
  bool black_too = false;
  std::uint32_t black = 0;
};

// The chunk-walking state of one read.
class PngReader {
 public:
  // data starts after the PNG signature. The reader keeps references to level and warnings and a
  // pointer into data, so all three must outlive it; what it has found stays with the caller when
  // a PngAbort ends the read.
  PngReader(utils::ByteView data, LevelRecord& level, std::vector<std::string>& warnings)
      : data_(reinterpret_cast<const std::uint8_t*>(data.data())), size_(data.size()), level_(level),
        warnings_(warnings) {
    // stream_ is zeroed by its initializer, which tells zlib to use its own allocation functions.
    // A throw here skips the destructor, and a failed init leaves nothing to free.
    if (inflateInit_(&stream_, ZLIB_VERSION, static_cast<int>(sizeof(z_stream))) != Z_OK) {
      throw PngAbort(stream_.msg != nullptr ? stream_.msg : "Decompression error");
    }
    stream_open_ = true;
  }
  ~PngReader() {
    if (stream_open_) inflateEnd(&stream_);
  }
  // A copy would share zlib's inner state, and both destructors would then end the same stream.
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;

  // Walks the chunks up to the first IDAT.
  void walk_to_image_data() {
    // Returns right behind the header of the first IDAT chunk, with none of its data taken:
    // idat_left_ holds its length and crc_ already covers its type, which is the state fill_input
    // goes on from.
    for (;;) {
      const std::uint32_t length = read_chunk_header();
      if (type_ == kIHDR) {
        handle_ihdr(length);
      } else if (type_ == kIEND) {
        throw PngAbort("No image in file");
      } else if (type_ == kPLTE) {
        handle_plte(length);
      } else if (type_ == kTRNS) {
        handle_trns(length);
      } else if (type_ == kIDAT) {
        if (!seen_ihdr_) throw PngAbort("Missing IHDR before IDAT");
        // Only colour type 3 is sure to have a palette after this walk. Other types pass here and
        // are refused by read_png's format check, which must therefore come before palette() is
        // used.
        if (colour_type_ == 3 && !palette_) throw PngAbort("Missing PLTE before IDAT");
        idat_left_ = length;
        seen_idat_ = true;
        return;
      } else {
        handle_unknown(length);
      }
    }
  }

  // Deflate expands by at most about 1032 to 1: the pixels the rest of the
  // bytes can hold at most.
  std::uint64_t most_pixels() const { return (std::uint64_t{left()} + idat_left_) * 1032 + width_ + 1; }

  // Inflates and unfilters the rows, handing each to row, top to bottom.
  void decode_rows(const PngRowSink& row) {
    // One filter byte, then one byte per pixel. This holds only for 8-bit palette pictures without
    // interlacing, so read_png checks the format before it decodes.
    const std::size_t row_bytes = std::size_t{width_} + 1;
    std::vector<std::uint8_t> current(row_bytes, 0);
    // Starts as zeros because PNG's filters take the row above the first one as all zero.
    std::vector<std::uint8_t> previous(row_bytes, 0);
    for (std::uint32_t y = 0; y < height_; ++y) {
      inflate_row(current.data(), row_bytes);
      unfilter(current.data(), previous.data());
      // The span leaves out the filter byte and points into a buffer the next rows reuse, so a
      // sink must copy what it wants to keep.
      row(y, std::span<const std::uint8_t>(current).subspan(1));
      // Filters work on the finished bytes of the row above, so the unfiltered row becomes
      // previous. The older buffer is then overwritten in full by inflate_row.
      std::swap(current, previous);
    }
  }

  // Runs the stream to its end once the rows are full. The last row can be complete before inflate
  // has read the closing checksum, so the end usually still has to be reached here. If the IDAT
  // chunks run out first, fill_input throws and the picture is refused.
  void finish_stream() {
    if (!stream_ended_) {
      // One byte of room shows whether the stream holds more than the rows needed: if inflate
      // fills it, there is extra data, which is warned about and not decoded further.
      std::uint8_t spare = 0;
      stream_.next_out = &spare;
      stream_.avail_out = 1;
      for (;;) {
        if (stream_.avail_in == 0) fill_input();
        const int result = inflate(&stream_, Z_PARTIAL_FLUSH);
        // The clean end: no extra byte came out, and no input is left over in the buffer or in the
        // chunk.
        if (result == Z_STREAM_END && stream_.avail_out == 1 && stream_.avail_in == 0 && idat_left_ == 0) {
          stream_ended_ = true;
          break;
        }
        if (result == Z_STREAM_END || (result == Z_OK && stream_.avail_out == 0)) {
          warn("Extra compressed data");
          stream_ended_ = true;
          break;
        }
        if (result != Z_OK) throw PngAbort(stream_.msg != nullptr ? stream_.msg : "Decompression Error");
      }
    }
    // Bytes left in avail_in have already gone into the CRC, as fill_input took them. Those
    // counted by idat_left_ have not, and walk_to_end reads the CRC in front of them.
    if (idat_left_ != 0 || stream_.avail_in != 0) warn("Extra compression data");
    inflateReset(&stream_);
  }

  // Walks the chunks after the image data up to IEND.
  void walk_to_end() {
    // The CRC of the last IDAT chunk is read right where the image data
    // stopped: bytes of that chunk the stream did not take are not skipped,
    // so such a chunk fails its CRC check.
    skip_and_check_crc(0);
    idat_left_ = 0;
    // From here on handle_plte and handle_trns warn and skip their chunks, so the palette and
    // transparency the checks were made on can't change.
    after_idat_ = true;
    for (;;) {
      const std::uint32_t length = read_chunk_header();
      if (type_ == kIHDR) {
        throw PngAbort("Out of place IHDR");
      } else if (type_ == kIEND) {
        if (length != 0) warn("Incorrect IEND chunk length");
        skip_and_check_crc(length);
        // The walk ends at IEND; bytes after it are not looked at.
        return;
      } else if (type_ == kIDAT) {
        // Empty IDAT chunks may still follow the image data, and their CRC is checked. One with
        // data ends the read.
        if (length != 0) throw PngAbort("Too many IDATs found");
        skip_and_check_crc(0);
      } else if (type_ == kPLTE) {
        handle_plte(length);
      } else if (type_ == kTRNS) {
        handle_trns(length);
      } else {
        // Level chunks are still picked up here if none came before the image data, which matters
        // in picture mode.
        handle_unknown(length);
      }
    }
  }

  // The picture checks that need the header's fields; see read_png_map.
  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  std::uint8_t bit_depth() const { return bit_depth_; }
  std::uint8_t colour_type() const { return colour_type_; }
  std::uint8_t interlace() const { return interlace_; }
  bool has_trns() const { return has_trns_; }
  // Alpha values by palette index. The list may be shorter than the palette, and it stays empty
  // for grey and RGB pictures even when has_trns() is true.
  const std::vector<std::uint8_t>& trns() const { return trns_; }
  std::uint32_t trns_count() const { return trns_count_; }
  // Needs a palette to be there: call it only after walk_to_image_data has returned for a picture
  // of colour type 3.
  const std::vector<Rgb>& palette() const { return *palette_; }
  bool has_palette() const { return palette_.has_value(); }

 private:
  // Can't wrap around, because each step that moves position_ first checks that enough bytes are
  // left.
  std::size_t left() const { return size_ - position_; }

  // Reads n bytes into the CRC and gives where they start.
  const std::uint8_t* take(std::size_t n) {
    // Compares against what is left instead of adding n to the position, so a huge chunk length
    // can't overflow. The pointer returned points into the caller's bytes; nothing is copied.
    if (left() < n) throw PngAbort("Read Error");
    const std::uint8_t* start = data_ + position_;
    add_crc(start, n);
    position_ += n;
    return start;
  }

  void add_crc(const std::uint8_t* p, std::size_t n) {
    crc_ = png_crc(crc_, utils::ByteView(reinterpret_cast<const std::byte*>(p), n));
  }

  // Bit 0x20 of the first letter is its case: a capital, as in IDAT, marks a critical chunk, a
  // small letter, as in tRNS, an ancillary one.
  bool critical() const { return (type_[0] & 0x20) == 0; }

  [[noreturn]] void chunk_error(std::string_view message) const {
    throw PngAbort(chunk_name(type_) + ": " + std::string(message));
  }

  void warn(std::string text) { warnings_.push_back(std::move(text)); }

  // PNG keeps its four-byte numbers below 2^31, so a set top bit is refused. This covers chunk
  // lengths as well as the width and height.
  std::uint32_t read_u31(const std::uint8_t* p) const {
    const std::uint32_t value = big_endian(p);
    if ((value & 0x8000'0000u) != 0) throw PngAbort("PNG unsigned integer out of range");
    return value;
  }

  // Length and type of the next chunk; starts the chunk's CRC.
  std::uint32_t read_chunk_header() {
    if (left() < 8) throw PngAbort("Read Error");
    const std::uint8_t* p = data_ + position_;
    position_ += 8;
    const std::uint32_t length = read_u31(p);
    std::copy(p + 4, p + 8, type_.begin());
    // A chunk's CRC covers its type and data but not its length, so it starts with the four type
    // bytes, and take adds the data.
    crc_ = static_cast<std::uint32_t>(crc32(0, p + 4, 4));
    if (type_ != kW2lv && !std::all_of(type_.begin(), type_.end(), is_letter)) chunk_error("invalid chunk type");
    return length;
  }

  // Skips n data bytes into the CRC and checks the stored CRC. False after a
  // mismatch in an ancillary chunk (warned); a critical chunk ends the read.
  bool skip_and_check_crc(std::size_t n) {
    // n counts the data bytes not yet taken; callers that have taken the whole chunk pass 0. The
    // stored CRC must come next, so a wrong n makes the check read from the wrong place.
    take(n);
    if (left() < 4) throw PngAbort("Read Error");
    const std::uint32_t stored = big_endian(data_ + position_);
    position_ += 4;
    if (stored == crc_) return true;
    if (critical()) chunk_error("CRC error");
    warn(chunk_name(type_) + ": CRC error");
    return false;
  }

  void handle_ihdr(std::uint32_t length) {
    if (seen_ihdr_) throw PngAbort("Out of place IHDR");
    if (length != 13) throw PngAbort("Invalid IHDR chunk");
    const std::uint8_t* p = take(13);
    // IHDR is critical, so a wrong CRC throws here, before its fields are used.
    skip_and_check_crc(0);
    width_ = read_u31(p);
    height_ = read_u31(p + 4);
    bit_depth_ = p[8];
    colour_type_ = p[9];
    compression_ = p[10];
    filter_ = p[11];
    interlace_ = p[12];
    seen_ihdr_ = true;

    bool bad = false;
    // Collects a warning for each failed test, so that the caller sees all of them; the read ends
    // once after the last test.
    auto test = [&](bool failed, const char* text) {
      if (failed) {
        warn(text);
        bad = true;
      }
    };
    test(width_ == 0, "Image width is zero in IHDR");
    test(((width_ + 7) & ~7u) > 536'870'904u, "Image width is too large for this architecture");
    test(width_ > 1'000'000, "Image width exceeds user limit in IHDR");
    test(height_ == 0, "Image height is zero in IHDR");
    test(height_ > 1'000'000, "Image height exceeds user limit in IHDR");
    const auto depth = bit_depth_;
    // The tests here accept the depths and colour types PNG defines. A valid PNG that isn't an
    // 8-bit palette picture gets past them and is refused later as unsupported_format, not as
    // unreadable.
    test(depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16, "Invalid bit depth in IHDR");
    const auto colour = colour_type_;
    test(colour > 6 || colour == 1 || colour == 5, "Invalid color type in IHDR");
    test((colour == 3 && depth > 8) || ((colour == 2 || colour == 4 || colour == 6) && depth < 8),
         "Invalid color type/bit depth combination in IHDR");
    test(interlace_ > 1, "Unknown interlace method in IHDR");
    test(compression_ != 0, "Unknown compression method in IHDR");
    test(filter_ != 0, "Unknown filter method in IHDR");
    if (bad) throw PngAbort("Invalid IHDR data");
  }

  // Only a palette picture needs this chunk. For it a malformed palette ends the read; for RGB
  // types it is warned about and skipped, and for grey types the palette is ignored.
  void handle_plte(std::uint32_t length) {
    if (!seen_ihdr_) throw PngAbort("Missing IHDR before PLTE");
    if (after_idat_) {
      warn("Invalid PLTE after IDAT");
      skip_and_check_crc(length);
      return;
    }
    // Reached only before the image data: a second palette there ends the read, while one after
    // the image data was already skipped above.
    if (palette_) throw PngAbort("Duplicate PLTE chunk");
    if (colour_type_ == 0 || colour_type_ == 4) {
      warn("Ignoring PLTE chunk in grayscale PNG");
      skip_and_check_crc(length);
      return;
    }
    if (length > 768 || length % 3 != 0) {
      if (colour_type_ == 3) throw PngAbort("Invalid palette chunk");
      warn("Invalid palette chunk");
      skip_and_check_crc(length);
      return;
    }
    // A palette picture can't index more than 2^depth colours, and handle_ihdr has limited its
    // depth to 8, so the shift gives at most 256.
    const std::uint32_t most = colour_type_ == 3 ? (1u << bit_depth_) : 256u;
    // Surplus colours are dropped without a warning. At depth 4, a length of 60 means 20 colours:
    // 16 are kept from 48 bytes, and the last 12 bytes only go into the CRC.
    const std::uint32_t count = std::min(length / 3, most);
    const std::uint8_t* p = take(std::size_t{count} * 3);
    std::vector<Rgb> colours(count);
    for (std::uint32_t i = 0; i < count; ++i) colours[i] = {p[3 * i], p[3 * i + 1], p[3 * i + 2]};
    skip_and_check_crc(length - count * 3);
    palette_ = std::move(colours);
  }

  // Apart from a missing IHDR, the faults found here are warnings: the chunk is skipped and the
  // picture is read as if it had no transparency.
  void handle_trns(std::uint32_t length) {
    if (!seen_ihdr_) throw PngAbort("Missing IHDR before tRNS");
    auto skip_with = [&](const char* text) {
      warn(text);
      skip_and_check_crc(length);
    };
    if (after_idat_) return skip_with("Invalid tRNS after IDAT");
    if (has_trns_) return skip_with("Duplicate tRNS chunk");
    if (colour_type_ == 4 || colour_type_ == 6) return skip_with("tRNS chunk not allowed with alpha channel");
    std::vector<std::uint8_t> alphas;
    std::uint32_t count = 1;
    if (colour_type_ == 3) {
      if (!palette_) warn("Missing PLTE before tRNS");
      // Without a palette the limit is 0, so a tRNS that comes before PLTE in a palette picture is
      // skipped, whatever its length.
      const std::size_t colours = palette_ ? palette_->size() : 0;
      if (length > colours) return skip_with("Incorrect tRNS chunk length");
      if (length == 0) return skip_with("Zero length tRNS chunk");
      const std::uint8_t* p = take(length);
      alphas.assign(p, p + length);
      count = length;
    } else {
      if ((colour_type_ == 0 && length != 2) || (colour_type_ == 2 && length != 6)) {
        return skip_with("Incorrect tRNS chunk length");
      }
      // For grey and RGB pictures the transparent colour itself isn't kept, only that there is
      // one, which is enough for picture mode to refuse them.
      take(length);
    }
    // The values are stored only after the CRC has matched. tRNS is ancillary, so a mismatch
    // returns false here instead of throwing.
    if (!skip_and_check_crc(0)) return;
    trns_ = std::move(alphas);
    trns_count_ = count;
    has_trns_ = true;
  }

  // Takes the first level chunk and passes over other ancillary chunks. Unknown critical chunks
  // end the read, since the picture can't be understood without them.
  void handle_unknown(std::uint32_t length) {
    // Once the budget is used up, chunks are skipped before their type is looked at, so a level
    // chunk this late isn't taken.
    if (chunk_budget_ == 1) {
      skip_and_check_crc(length);
      return;
    }
    if (--chunk_budget_ == 1) {
      warn("No space in chunk cache for unknown chunk");
      skip_and_check_crc(length);
      return;
    }
    const std::uint8_t* p = take(length);
    // The first level chunk that fits wins; later ones are ignored. w2lv must have exactly 40
    // bytes, waLV at least 40, which also keeps the copy below inside the chunk.
    const bool level_chunk = !level_.present && ((type_ == kW2lv && length == 40) || (type_ == kWaLV && length >= 40));
    if (level_chunk) {
      level_.spawn_places = kDefaultSpawnPlaces;
      level_.present = true;
      level_.bad = length > kMaxLevelChunk;
      std::memcpy(level_.bytes.data(), p, kLevelInfoSize);
      // The number of spawn places is little-endian: bytes 2C 01 give 0x012C, which is 300 and
      // just allowed. With 41 bytes only the low byte is replaced, and the high byte stays the
      // default's.
      if (length > 40) level_.spawn_places = static_cast<std::uint16_t>((level_.spawn_places & 0xFF00) | p[40]);
      if (length > 41) level_.spawn_places = static_cast<std::uint16_t>((level_.spawn_places & 0x00FF) | (p[41] << 8));
      if (level_.spawn_places > kMaxSpawnPlaces) level_.bad = true;
      level_.from_w2lv = type_ == kW2lv;
      level_.chunk_length = length;
    } else if (critical()) {
      chunk_error("unknown critical chunk");
    }
    // A taken level chunk stays taken after a CRC warning.
    skip_and_check_crc(0);
  }

  // Fills inflate's input from the IDAT chunks, checking each used-up one.
  void fill_input() {
    // A loop, because IDAT chunks may be empty. Each used-up chunk has its CRC checked before the
    // next header is read, since that header starts a new CRC. The stream must go on in the very
    // next chunk: another type here ends the read.
    while (idat_left_ == 0) {
      skip_and_check_crc(0);
      const std::uint32_t length = read_chunk_header();
      if (type_ != kIDAT) throw PngAbort("Not enough image data");
      idat_left_ = length;
    }
    // A chunk of 40,000 bytes goes in as 15,360, 15,360 and 9,280. take also adds each piece to
    // the CRC, so the chunk is summed up by the time it is used up.
    const std::uint32_t piece = std::min(idat_left_, kIdatPiece);
    stream_.next_in = take(piece);
    stream_.avail_in = piece;
    idat_left_ -= piece;
  }

  // Fills exactly one row. Input that inflate hasn't used stays in stream_ for the next call, so
  // rows needn't line up with chunks or pieces.
  void inflate_row(std::uint8_t* row, std::size_t row_bytes) {
    stream_.next_out = row;
    stream_.avail_out = static_cast<uInt>(row_bytes);
    for (;;) {
      if (stream_.avail_in == 0) fill_input();
      const int result = inflate(&stream_, Z_PARTIAL_FLUSH);
      if (result == Z_OK) {
        if (stream_.avail_out == 0) return;
        continue;
      }
      if (result == Z_STREAM_END) {
        // The stream may end within a row call only on that row's last byte and with all input
        // used. An earlier end means missing pixels, and leftover input means extra data.
        if (stream_.avail_out != 0 || stream_.avail_in != 0 || idat_left_ != 0) throw PngAbort("Extra compressed data");
        // Tells finish_stream that the end has been reached, so that it doesn't ask for more
        // input.
        stream_ended_ = true;
        return;
      }
      throw PngAbort(stream_.msg != nullptr ? stream_.msg : "Decompression error");
    }
  }

  // Undoes the row's filter, one byte per pixel.
  void unfilter(std::uint8_t* row, const std::uint8_t* above) {
    // Works in place from left to right, so x[i - 1] is already unfiltered when x[i] needs it.
    // Sums wrap at 256, as PNG's filters require.
    std::uint8_t* x = row + 1;
    const std::uint8_t* up = above + 1;
    const std::size_t n = width_;
    switch (row[0]) {
      case 0:
        break;
      case 1:
        // Starts at 1: the pixel left of the first counts as 0, so the first stays as it is.
        for (std::size_t i = 1; i < n; ++i) x[i] = static_cast<std::uint8_t>(x[i] + x[i - 1]);
        break;
      case 2:
        for (std::size_t i = 0; i < n; ++i) x[i] = static_cast<std::uint8_t>(x[i] + up[i]);
        break;
      case 3:
        x[0] = static_cast<std::uint8_t>(x[0] + (up[0] >> 1));
        // The sum is formed as an int, so it keeps its ninth bit: 200 and 101 average to 150.
        for (std::size_t i = 1; i < n; ++i) x[i] = static_cast<std::uint8_t>(x[i] + ((x[i - 1] + up[i]) >> 1));
        break;
      case 4:
        for (std::size_t i = 0; i < n; ++i) {
          const int a = i > 0 ? x[i - 1] : 0;
          const int b = up[i];
          const int c = i > 0 ? up[i - 1] : 0;
          const int p = a + b - c;
          const int pa = std::abs(p - a);
          const int pb = std::abs(p - b);
          const int pc = std::abs(p - c);
          // Paeth's predictor: the neighbour nearest to a + b - c, with ties going to left, then
          // above, then above left. For a = 10, b = 20 and c = 12, p is 18 and the distances are
          // 8, 2 and 6, so b is taken.
          const int predictor = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
          x[i] = static_cast<std::uint8_t>(x[i] + predictor);
        }
        break;
      default:
        warn("Ignoring bad adaptive filter type");
        // An unknown filter type doesn't end the read: the row stays as inflated, but for its
        // first pixel, which becomes 0.
        if (n > 0) x[0] = 0;
        break;
    }
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
  LevelRecord& level_;
  std::vector<std::string>& warnings_;
  ChunkType type_{};
  std::uint32_t crc_ = 0;
  std::int32_t chunk_budget_ = kChunkBudget;
  bool seen_ihdr_ = false;
  bool seen_idat_ = false;
  bool after_idat_ = false;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::uint8_t bit_depth_ = 0;
  std::uint8_t colour_type_ = 0;
  std::uint8_t compression_ = 0;
  std::uint8_t filter_ = 0;
  std::uint8_t interlace_ = 0;
  // Empty until a PLTE chunk is accepted, which is how a missing palette is told from one with no
  // colours.
  std::optional<std::vector<Rgb>> palette_;
  bool has_trns_ = false;
  std::vector<std::uint8_t> trns_;
  std::uint32_t trns_count_ = 0;
  z_stream stream_{};
  bool stream_open_ = false;
  // Data bytes of the current IDAT chunk not yet handed to inflate.
  std::uint32_t idat_left_ = 0;
  bool stream_ended_ = false;
};

// One step of the rand generator that makes up levels.
std::uint32_t rand_draw(std::uint32_t& state) {
  // The state wraps at 32 bits and a draw is its bits 16 to 30, so 0 to 32,767. From state 0 the
  // next state is 2,531,011 and the draw is 38.
  state = state * 214'013u + 2'531'011u;
  return (state >> 16) & 0x7FFF;
}

// The level of a picture without a level chunk: an island of shape "any".
std::array<std::byte, kLevelInfoSize> made_up_level(std::uint32_t& state) {
  // The draws are separate statements because their order decides the level: the same seed must
  // give the same one. The caller's state is left four draws further on.
  const std::uint32_t r1 = rand_draw(state);
  const std::uint32_t r2 = rand_draw(state);
  const std::uint32_t r3 = rand_draw(state);
  const std::uint32_t r4 = rand_draw(state);
  // Two 15-bit draws make a 30-bit seed, and the lowest bit is set, so the land seed is odd and
  // can't be 0.
  LevelInfo level{.land_seed = (r1 << 15) | r2 | 1,
                  .object_seed = (r3 << 15) | r4,
                  .cavern = 0,
                  .shape = 0xFFFF'FFFFu,
                  .border = 1,
                  .objects_percent = 0,
                  .bridges_percent = 0,
                  .water_level = 0,
                  .theme_code = 65'536,
                  .last_field = 0,
                  .spawn_places = kDefaultSpawnPlaces};
  // Written out as bytes, so that a made-up level goes through the same steps as one from a chunk.
  // The spawn places are kept apart, and read_png sets them to 0.
  return write_level_info(level);
}

constexpr Rgb kBlack{};

// Picture mode: which index becomes colour 0. None when the picture has too
// many colours to make room for one.
std::optional<Background> choose_background(const PngReader& reader) {
  // The first fully transparent colour is taken, else the first black one, else a new index after
  // the palette. Of 100 colours with neither, the new index is 100.
  const auto& palette = reader.palette();
  std::optional<std::uint32_t> transparent;
  bool second_transparent = false;
  const auto& trns = reader.trns();
  for (std::uint32_t i = 0; i < trns.size(); ++i) {
    if (trns[i] != 0) continue;
    if (transparent) {
      second_transparent = true;
      break;
    }
    transparent = i;
  }
  std::optional<std::uint32_t> black;
  for (std::uint32_t i = 0; i < palette.size(); ++i) {
    if (palette[i] == kBlack) {
      black = i;
      break;
    }
  }
  Background background;
  if (transparent) {
    background.index = *transparent;
    background.second_transparent = second_transparent;
    if (black) {
      // Both may be the same index. exchange_background then finds both used or both unused and
      // changes nothing.
      background.black_too = true;
      background.black = *black;
    }
  } else if (black) {
    background.index = *black;
  } else if (palette.size() > 112) {
    // A new background would make a 113-colour palette of 112, which is as many as a map file may
    // have; a larger palette has no room for it.
    return std::nullopt;
  } else {
    background.index = static_cast<std::uint32_t>(palette.size());
  }
  return background;
}

// Needs the whole picture: it looks at which indexes the pixels use before it renumbers them, so
// it can't work row by row.
void exchange_background(PngPicture& picture, Background chosen, const std::vector<std::uint8_t>& trns,
                         bool prefer_black) {
  auto& pixels = picture.pixels;
  std::uint32_t b = chosen.index;
  if (chosen.second_transparent) {
    for (auto& pixel : pixels) {
      // The alpha list can be shorter than the palette; indexes past its end are opaque. This has
      // to come before the search below, which asks whether b is used after the merge.
      if (pixel < trns.size() && trns[pixel] == 0) pixel = static_cast<std::uint8_t>(b);
    }
  }
  if (chosen.black_too) {
    const bool uses_b = std::find(pixels.begin(), pixels.end(), b) != pixels.end();
    const bool uses_black = std::find(pixels.begin(), pixels.end(), chosen.black) != pixels.end();
    // The transparent colour isn't drawn at all but black is, so black is likely the real
    // backdrop. It is always reported, but becomes the background only with prefer_black.
    if (!uses_b && uses_black) {
      picture.black_is_background = 1;
      if (prefer_black) b = chosen.black;
    }
  }
  picture.background = static_cast<std::uint8_t>(b);
  // The old colour 0 moves to index b before index 0 turns black; the other way round it would be
  // lost. With b = 0 only the blackening has an effect.
  picture.palette[b] = picture.palette[0];
  picture.palette[0] = kBlack;
  const auto swapped = static_cast<std::uint8_t>(b);
  std::uint8_t largest = 0;
  for (auto& pixel : pixels) {
    // Both directions are done in one pass with else, so no pixel is changed twice. With b = 5 the
    // pixels 0, 5, 7 become 5, 0, 7, and the colour count is 8.
    if (pixel == 0) {
      pixel = swapped;
    } else if (pixel == swapped) {
      pixel = 0;
    }
    largest = std::max(largest, pixel);
  }
  // Counts up to the largest index in use, not the palette's size, so unused colours at its end
  // drop out.
  picture.colour_count = static_cast<std::uint16_t>(largest + 1);
}

}  // namespace

// Goes on from crc, with 0 to start, so data can be summed in pieces. Empty data gives crc back
// without calling zlib, whose crc32 would return its start value for a null pointer.
std::uint32_t png_crc(std::uint32_t crc, utils::ByteView data) {
  auto* p = reinterpret_cast<const Bytef*>(data.data());
  std::size_t n = data.size();
  // zlib counts in 32 bits: long data goes in pieces.
  while (n > 0) {
    const auto piece = static_cast<uInt>(std::min<std::size_t>(n, 1u << 30));
    crc = static_cast<std::uint32_t>(crc32(crc, p, piece));
    p += piece;
    n -= piece;
  }
  return crc;
}

std::string_view png_error_text(PngErrorCode code) {
  // Indexed by the code's number, so the texts must keep the order of PngErrorCode; at() throws
  // for a number past the last.
  static constexpr std::array<std::string_view, 16> kTexts = {
      "not a PNG",
      "the chunks or the image data don't read",
      "no level chunk",
      "a bad level chunk",
      "a transparency other than none or full",
      "transparency in a picture without a palette",
      "not an 8-bit palette picture without interlacing",
      "too small",
      "too large",
      "too large for an island",
      "a side not a multiple of 8",
      "colour 0 isn't black",
      "more than 113 colours",
      "no colour to take as the background",
      "a large picture",
      "more pixels than the limit"};
  return kTexts.at(static_cast<std::size_t>(code));
}

std::optional<PngErrorCode> check_map_size(std::uint32_t width, std::uint32_t height, bool cavern) {
  using E = PngErrorCode;
  // The tests run in this order and the first failure is the one reported: 600 by 30 is too small,
  // though neither side is a multiple of 8.
  if (width < 640 || height < 32) return E::too_small;
  if (width > 32'511 || height > 32'607) return E::too_large;
  // With the multiple of 8 below, the largest island is 28,408 by 30,552 and the largest cavern
  // 32,504 by 32,600.
  if (!cavern && (width >= 28'416 || height >= 30'560)) return E::too_large_for_island;
  if (width % 8 != 0 || height % 8 != 0) return E::side_not_multiple_of_8;
  return std::nullopt;
}

namespace {

// The reader of every form: with rows, map file mode only, the picture's
// fields go to start before the first row and the rows to rows; without,
// the pixels are kept in the picture; with head_only (map file mode only),
// the read ends with the picture's fields, before its rows.
std::expected<PngPicture, PngReadError> read_png(utils::ByteView bytes, const PngReadOptions& options,
                                                 const PngRowStart* start, const PngRowSink* rows,
                                                 bool head_only = false) {
  if (bytes.size() < kPngSignature.size() ||
      !std::equal(kPngSignature.begin(), kPngSignature.end(), bytes.begin(),
                  [](std::uint8_t a, std::byte b) { return a == std::to_integer<std::uint8_t>(b); })) {
    return std::unexpected(PngReadError{.code = PngErrorCode::not_png, .text = {}, .warnings = {}});
  }
  const bool picture_mode = options.mode == PngMode::picture;
  PngPicture picture;
  picture.seed = options.seed;
  LevelRecord level;
  using E = PngErrorCode;
  auto refuse = [&](PngErrorCode code) {
    // Moves the warnings out of picture, so each call must be returned at once.
    return std::unexpected(PngReadError{.code = code, .text = {}, .warnings = std::move(picture.warnings)});
  };
  try {
    PngReader reader(bytes.subspan(kPngSignature.size()), level, picture.warnings);
    reader.walk_to_image_data();

    // The picture checks, in order; the first failure refuses the picture.
    if (picture_mode && reader.has_trns()) {
      if (reader.colour_type() != 3) return refuse(E::alpha_without_palette);
      for (auto alpha : reader.trns()) {
        if (alpha != 0 && alpha != 255) return refuse(E::partial_alpha);
      }
    }
    if (level.present) {
      if (!picture_mode && level.bad) return refuse(E::bad_level_chunk);
    } else {
      if (!picture_mode) return refuse(E::no_level_chunk);
      level.bytes = made_up_level(picture.seed);
      // Zero, not the default a level chunk starts from, for a picture that brings no level.
      level.spawn_places = 0;
    }
    // Must stay ahead of palette() and decode_rows, which rely on a palette and on one byte per
    // pixel.
    if (reader.bit_depth() != 8 || reader.colour_type() != 3 || reader.interlace() != 0) {
      return refuse(E::unsupported_format);
    }
    const std::uint32_t width = reader.width();
    const std::uint32_t height = reader.height();
    // Offset 8 holds the level's cavern value, after the two seeds. Setting it lets a picture too
    // large for an island be checked against the wider cavern limits.
    if (picture_mode && (width >= 28'416 || height >= 30'560)) utils::store_u32(level.bytes, 8, 1);
    if (auto code = check_map_size(width, height, utils::get_u32(level.bytes, 8) != 0)) return refuse(*code);
    const std::uint64_t pixel_count = std::uint64_t{width} * height;
    if (picture_mode && options.large_check && pixel_count > options.large_pixels) {
      picture.large = 1;
      if (!options.allow_large) return refuse(E::large_refused);
    }
    const auto& colours = reader.palette();
    std::copy(colours.begin(), colours.end(), picture.palette.begin());
    picture.width = width;
    picture.height = height;
    std::optional<Background> background;
    if (!picture_mode) {
      if (picture.palette[0] != kBlack) return refuse(E::colour_0_not_black);
      if (colours.size() > 113) return refuse(E::too_many_colours);
      picture.colour_count = static_cast<std::uint16_t>(colours.size());
    } else {
      background = choose_background(reader);
      if (!background) return refuse(E::no_background);
    }
    // Comes before the pixel memory is reserved and the first row is decoded, so a small file
    // claiming a huge picture costs neither.
    if (pixel_count > options.pixel_limit) return refuse(E::above_pixel_limit);

    if (head_only) {
      // A map file's level is read before the image data: the picture is
      // whole but for its pixels.
      picture.level = read_level_info(level.bytes, level.spawn_places);
      picture.from_w2lv = level.from_w2lv ? 1 : 0;
      picture.has_level_chunk = 1;
      picture.level_chunk_length = level.chunk_length;
      return picture;
    }
    if (rows != nullptr) {
      // A map file's level is read before the image data.
      picture.level = read_level_info(level.bytes, level.spawn_places);
      // start may be empty. The rows go out before the stream's end and the later chunks are
      // checked, so the read can still fail after the last row, and a caller must then drop what
      // it has built.
      if (*start) (*start)(picture);
      reader.decode_rows(*rows);
    } else {
      // A short file never makes room for more pixels than it could hold.
      picture.pixels.reserve(std::min(pixel_count, reader.most_pixels()));
      reader.decode_rows([&](std::uint32_t, std::span<const std::uint8_t> row) {
        picture.pixels.insert(picture.pixels.end(), row.begin(), row.end());
      });
    }
    // This order is needed: walk_to_end reads the last IDAT chunk's CRC from where finish_stream
    // has left the position.
    reader.finish_stream();
    reader.walk_to_end();

    // Read again after the walk, because in picture mode a level chunk behind the image data
    // replaces the made-up level.
    picture.level = read_level_info(level.bytes, level.spawn_places);
    if (level.present) {
      picture.from_w2lv = level.from_w2lv ? 1 : 0;
      picture.has_level_chunk = 1;
      picture.level_chunk_length = level.chunk_length;
    }
    if (picture_mode) exchange_background(picture, *background, reader.trns(), options.prefer_black);
  } catch (const PngAbort& abort) {
    // Catches only PngAbort; an exception from start, from rows or from running out of memory
    // passes through to the caller.
    return std::unexpected(PngReadError{.code = E::unreadable, .text = abort.what(), .warnings = std::move(picture.warnings)});
  }
  return picture;
}

}  // namespace

std::expected<PngPicture, PngReadError> read_png_map(utils::ByteView bytes, const PngReadOptions& options) {
  return read_png(bytes, options, nullptr, nullptr);
}

std::expected<PngPicture, PngReadError> read_png_map_rows(utils::ByteView bytes, const PngReadOptions& options,
                                                          const PngRowStart& start, const PngRowSink& rows) {
  PngReadOptions map_file = options;
  // Overrides the caller's mode: picture mode renumbers the pixels once all are known, which rows
  // already handed out would miss.
  map_file.mode = PngMode::map_file;
  return read_png(bytes, map_file, &start, &rows);
}

std::expected<PngPicture, PngReadError> read_png_map_head(utils::ByteView bytes, const PngReadOptions& options) {
  PngReadOptions map_file = options;
  map_file.mode = PngMode::map_file;
  // A success here vouches for the chunks before the image data only; the pixels, the CRC of the
  // image data and the chunks after it are not looked at.
  return read_png(bytes, map_file, nullptr, nullptr, true);
}

}  // namespace pvr::assets
