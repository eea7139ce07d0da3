/// @file compression.cpp Packing with the outside game's match choice, and
/// checked unpacking.
#include "protocol/session/compression.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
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

  void bit(bool set) { bits(set ? 1u : 0u, 1); }

  /// The low count bits of value, most significant first, as many at a time
  /// as the current bit byte takes.
  void bits(std::uint32_t value, unsigned count) {
    while (count > 0) {
      const unsigned room = 8 - bit_;
      const unsigned take = std::min(room, count);
      const std::uint32_t chunk = (value >> (count - take)) & ((1u << take) - 1u);
      out_[bit_byte_] |= std::byte{static_cast<std::uint8_t>(chunk << (room - take))};
      bit_ += take;
      count -= take;
      if (bit_ == 8) {
        // The next bit byte goes at the stream's end at once.
        bit_ = 0;
        bit_byte_ = out_.size();
        out_.push_back(std::byte{0});
      }
    }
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

/// How many bytes from a and b on are equal, up to limit; eight at a time.
std::size_t common_length(const std::byte* a, const std::byte* b, std::size_t limit) {
  std::size_t k = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; k + 8 <= limit; k += 8) {
      std::uint64_t x = 0;
      std::uint64_t y = 0;
      std::memcpy(&x, a + k, 8);
      std::memcpy(&y, b + k, 8);
      // The lowest differing bit lies in the first differing byte.
      if (x != y) return k + static_cast<std::size_t>(std::countr_zero(x ^ y)) / 8;
    }
  }
  while (k < limit && a[k] == b[k]) ++k;
  return k;
}

/// The earlier starts that can match at a position. A match counts only
/// from 3 bytes on, so only starts whose next three bytes equal the
/// position's can win: each start is chained to the one before it with the
/// same hash of its three bytes. The chains reach back over the window
/// only, so a ring of 256 links holds them.
class MatchFinder {
 public:
  explicit MatchFinder(utils::ByteView in) : in_(in) { head_.fill(kNone); }

  /// The match the plain scan picks at i: over the starts i-255 .. i-1 in
  /// increasing order, the first strictly longer count of at least 3 wins,
  /// and a count of 273 ends the scan. Starts before i are chained first.
  Match longest(std::size_t i) {
    chain_up_to(i);
    Match best;
    const std::size_t limit = std::min(kMaxMatch, in_.size() - i);
    if (limit < kMinMatch) return best;
    // The chain runs from the nearest start back; the scan's order is the
    // reverse.
    std::array<std::int64_t, kWindow> starts;
    std::size_t count = 0;
    const auto first = static_cast<std::int64_t>(i) - static_cast<std::int64_t>(kWindow);
    for (std::int64_t j = head_[hash_at(i)]; j != kNone && j >= first; j = links_[static_cast<std::size_t>(j) & 255]) {
      starts[count++] = j;
    }
    const std::byte* here = in_.data() + i;
    while (count > 0) {
      const std::byte* there = in_.data() + starts[--count];
      // A winning count must exceed this many bytes: one byte tells first.
      const std::size_t beat = std::max(best.length, kMinMatch - 1);
      if (there[beat] != here[beat]) continue;
      const std::size_t length = common_length(there, here, limit);
      if (length > beat) {
        best = {length, static_cast<std::size_t>(here - there)};
        if (length == limit) break;  // nothing longer can follow
      }
    }
    return best;
  }

 private:
  static constexpr std::int64_t kNone = -1;
  static constexpr unsigned kHashBits = 10;

  std::size_t hash_at(std::size_t j) const {
    const auto b = [&](std::size_t k) { return std::to_integer<std::uint32_t>(in_[j + k]); };
    return ((b(0) | b(1) << 8 | b(2) << 16) * 2654435761u) >> (32 - kHashBits);
  }

  /// Chains every start below i that has three bytes.
  void chain_up_to(std::size_t i) {
    const std::size_t end = std::min(i, in_.size() >= kMinMatch ? in_.size() - kMinMatch + 1 : 0);
    for (; next_ < end; ++next_) {
      const std::size_t h = hash_at(next_);
      links_[next_ & 255] = head_[h];
      head_[h] = static_cast<std::int64_t>(next_);
    }
  }

  utils::ByteView in_;
  std::array<std::int64_t, std::size_t{1} << kHashBits> head_;
  std::array<std::int64_t, 256> links_{};
  std::size_t next_ = 0;
};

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
  MatchFinder finder(input);
  while (i < input.size()) {
    const Match match = finder.longest(i);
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
