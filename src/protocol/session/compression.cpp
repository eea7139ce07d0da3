/// @file compression.cpp Packing with the outside game's match choice, and
/// checked unpacking.
#include "protocol/session/compression.h"

#include <algorithm>
#include <optional>

namespace pvr::protocol::session {

namespace {

constexpr std::size_t kWindow = 255;
constexpr std::size_t kMaxMatch = 273;
constexpr std::size_t kMinMatch = 3;
constexpr std::size_t kLongMatch = 18;
constexpr std::size_t kMaxLiteralRun = 256;

class BitWriter {
 public:
  explicit BitWriter(utils::Bytes& out) : out_(out) { out_.push_back(std::byte{0}); }

  void bit(bool set) {
    if (set) out_[bit_byte_] |= std::byte{static_cast<std::uint8_t>(0x80u >> bit_)};
    if (++bit_ == 8) {
      // The next bit byte goes at the stream's end at once.
      bit_ = 0;
      bit_byte_ = out_.size();
      out_.push_back(std::byte{0});
    }
  }

  void bits(std::uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) bit(((value >> i) & 1u) != 0);
  }

 private:
  utils::Bytes& out_;
  std::size_t bit_byte_ = 0;
  unsigned bit_ = 0;
};

struct Match {
  std::size_t length = 0;
  std::size_t distance = 0;
};

/// The match the plain scan picks: over the starts i-255 .. i-1 in
/// increasing order, the first strictly longer count of at least 3 wins, and
/// a count of 273 ends the scan. A start can only win when it also matches
/// at the position just past the best count so far, so that one byte is
/// compared first; the scan picks the same matches as comparing every start
/// whole.
Match longest_match(utils::ByteView in, std::size_t i) {
  Match best;
  const std::size_t limit = std::min(kMaxMatch, in.size() - i);
  if (limit < kMinMatch) return best;
  const std::byte* here = in.data() + i;
  for (std::size_t j = i > kWindow ? i - kWindow : 0; j < i; ++j) {
    // A winning count must exceed this many bytes.
    const std::size_t beat = std::max(best.length, kMinMatch - 1);
    if (beat >= limit) break;
    const std::byte* there = in.data() + j;
    if (there[beat] != here[beat]) continue;
    std::size_t count = 0;
    while (count < limit && there[count] == here[count]) ++count;
    if (count > beat) {
      best = {count, i - j};
      if (count == kMaxMatch) break;
    }
  }
  return best;
}

void write_literals(BitWriter& bits, utils::Bytes& out, utils::ByteView literals) {
  if (literals.empty()) return;
  bits.bit(false);
  bits.bits(static_cast<std::uint32_t>(literals.size() - 1), 8);
  out.insert(out.end(), literals.begin(), literals.end());
}

class BitReader {
 public:
  /// The stream holds at least one byte.
  explicit BitReader(utils::ByteView stream) : stream_(stream), current_(std::to_integer<std::uint8_t>(stream[0])) {}

  /// The next bit; none once the stream had no further bit byte to take.
  std::optional<std::uint32_t> bit() {
    if (missing_) return std::nullopt;
    const std::uint32_t value = (current_ >> (7 - bit_)) & 1u;
    if (bit_ == 7) {
      // Reading the eighth bit takes the next bit byte; without one, that
      // bit and every later one are missing.
      if (position_ >= stream_.size()) {
        missing_ = true;
        return std::nullopt;
      }
      current_ = std::to_integer<std::uint8_t>(stream_[position_++]);
      bit_ = 0;
    } else {
      ++bit_;
    }
    return value;
  }

  /// A value of several bits; `missing` is set when any bit was missing.
  std::uint32_t bits(int count, bool& missing) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
      const auto b = bit();
      if (!b) missing = true;
      value = (value << 1) | b.value_or(0);
    }
    return value;
  }

  /// Raw bytes left after the current position.
  std::size_t remaining() const { return stream_.size() - position_; }
  utils::ByteView take(std::size_t count) {
    const auto taken = stream_.subspan(position_, count);
    position_ += count;
    return taken;
  }

 private:
  utils::ByteView stream_;
  std::size_t position_ = 1;
  std::uint8_t current_;
  unsigned bit_ = 0;
  bool missing_ = false;
};

}  // namespace

utils::Bytes pack_bytes(utils::ByteView input) {
  utils::Bytes out;
  out.reserve(input.size() + input.size() / 8 + 4);
  BitWriter bits(out);
  // The pending literals are always the input bytes just before i.
  std::size_t literal_start = 0;
  std::size_t i = 0;
  while (i < input.size()) {
    const Match match = longest_match(input, i);
    if (match.length == 0) {
      ++i;
      if (i - literal_start == kMaxLiteralRun) {
        write_literals(bits, out, input.subspan(literal_start, kMaxLiteralRun));
        literal_start = i;
      }
      continue;
    }
    write_literals(bits, out, input.subspan(literal_start, i - literal_start));
    bits.bit(true);
    if (match.length < kLongMatch) {
      bits.bits(static_cast<std::uint32_t>(match.length - 2), 4);
      bits.bits(static_cast<std::uint32_t>(match.distance - 1), 8);
    } else {
      bits.bits(0, 4);
      bits.bits(static_cast<std::uint32_t>(match.distance), 8);
      bits.bits(static_cast<std::uint32_t>(match.length - kLongMatch), 8);
    }
    i += match.length;
    literal_start = i;
  }
  write_literals(bits, out, input.subspan(literal_start, i - literal_start));
  bits.bit(true);
  bits.bits(0, 12);
  return out;
}

std::string_view unpack_error_text(UnpackError error) {
  switch (error) {
    case UnpackError::distance_cut: return "a short match's distance runs past the end of the stream";
    case UnpackError::match_cut: return "a flag, a length or a long match runs past the end of the stream";
    case UnpackError::before_start: return "a match reaches back before the start of the output";
    case UnpackError::too_long: return "the output would pass 1024 bytes";
    case UnpackError::count_cut: return "a literal run's count runs past the end of the stream";
    case UnpackError::literal_cut: return "a literal run's bytes run past the end of the stream";
  }
  return "the stream doesn't expand";
}

std::expected<std::size_t, UnpackFailure> unpack_bytes(utils::ByteView stream,
                                                        std::span<std::byte, kUnpackedBytes> output) {
  if (stream.empty()) return std::unexpected(UnpackFailure{UnpackError::distance_cut, 0});
  BitReader reader(stream);
  std::size_t written = 0;
  const auto fail = [&written](UnpackError error) { return std::unexpected(UnpackFailure{error, written}); };
  for (;;) {
    // A missing flag bit counts as 1.
    if (reader.bit().value_or(1) == 0) {
      bool missing = false;
      const std::size_t count = reader.bits(8, missing) + 1;
      if (missing) return fail(UnpackError::count_cut);
      if (written + count > kUnpackedBytes) return fail(UnpackError::too_long);
      // Its raw bytes and at least one more byte must follow.
      if (reader.remaining() <= count) return fail(UnpackError::literal_cut);
      const auto literals = reader.take(count);
      std::copy(literals.begin(), literals.end(), output.begin() + static_cast<std::ptrdiff_t>(written));
      written += count;
      continue;
    }
    bool missing = false;
    const std::uint32_t short_length = reader.bits(4, missing);
    std::size_t length = 0;
    std::size_t distance = 0;
    if (!missing && short_length != 0) {
      length = short_length + 2;
      distance = std::size_t{reader.bits(8, missing)} + 1;
      if (missing) return fail(UnpackError::distance_cut);
    } else {
      // A missing length bit leads here too, and ends with a missing field.
      distance = reader.bits(8, missing);
      if (distance == 0 && !missing) return written;
      length = std::size_t{reader.bits(8, missing)} + kLongMatch;
      if (missing) return fail(UnpackError::match_cut);
    }
    if (distance > written) return fail(UnpackError::before_start);
    if (written + length > kUnpackedBytes) return fail(UnpackError::too_long);
    for (std::size_t k = 0; k < length; ++k, ++written) output[written] = output[written - distance];
  }
}

}  // namespace pvr::protocol::session
