/// @file compression_test.cpp The packet code's exact streams, every unpack
/// error, round trips, and the match choice against a plain scan.
#include "protocol/session/compression.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>

namespace pvr::protocol::session {
namespace {

using utils::Bytes;
using utils::make_bytes;

Bytes text(std::string_view s) {
  const auto view = utils::bytes_of(s);
  return {view.begin(), view.end()};
}

// Keeps the whole output buffer beside the result, so a test can look at the bytes as well as the
// count or the failure.
struct Unpacked {
  std::expected<std::size_t, UnpackFailure> result;
  std::array<std::byte, kUnpackedBytes> output{};
};

Unpacked unpack(const Bytes& stream) {
  Unpacked u{std::size_t{0}, {}};
  u.result = unpack_bytes(stream, u.output);
  return u;
}

// A failed unpack comes back as empty Bytes, which a test expecting non-empty input back cannot
// mistake for success.
Bytes expanded(const Bytes& stream) {
  const auto u = unpack(stream);
  if (!u.result) return {};
  return {u.output.begin(), u.output.begin() + static_cast<std::ptrdiff_t>(*u.result)};
}

/// The bits of a stream as the reader takes them, for building streams by hand.
class StreamBuilder {
 public:
  // The first bit byte is reserved up front, because bits() writes into a byte that already stands
  // in the stream.
  StreamBuilder() { out_.push_back(std::byte{0}); }
  // Writes the low count bits of value, highest first; bits above count are dropped.
  StreamBuilder& bits(std::uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) {
      if ((value >> i) & 1u) out_[bit_byte_] |= std::byte{static_cast<std::uint8_t>(0x80u >> bit_)};
      if (++bit_ == 8) {
        // A full bit byte is replaced at once, before any raw bytes follow. Later bits therefore
        // land in a byte that precedes those raw bytes, and a stream whose bits end on a byte
        // boundary still carries one more zero byte.
        bit_ = 0;
        bit_byte_ = out_.size();
        out_.push_back(std::byte{0});
      }
    }
    return *this;
  }
  // Raw bytes go to the end of the stream while the bit position stays where it was, so bits and
  // whole bytes interleave.
  StreamBuilder& raw(std::size_t count, std::uint8_t value) {
    out_.insert(out_.end(), count, std::byte{value});
    return *this;
  }
  // A run token is flag 0 and the count less one in 8 bits, so count must be 1 to 256; 0 would
  // wrap.
  StreamBuilder& literals(std::size_t count, std::uint8_t value) {
    return bits(0, 1).bits(static_cast<std::uint32_t>(count - 1), 8).raw(count, value);
  }
  // The zero in the 4-bit field marks the long form. Distance is stored as it is, 1 to 255, and
  // length less 18, which covers 18 to 273.
  StreamBuilder& long_match(std::uint32_t distance, std::uint32_t length) {
    return bits(1, 1).bits(0, 4).bits(distance, 8).bits(length - 18, 8);
  }
  // The end is a long match with distance 0, a value no real match uses, and it has no length
  // field.
  StreamBuilder& end() { return bits(1, 1).bits(0, 12); }
  // Moves the stream out, so this must be the last call on a builder.
  Bytes take() { return std::move(out_); }

 private:
  Bytes out_;
  std::size_t bit_byte_ = 0;
  unsigned bit_ = 0;
};

/// The match search exactly as described for the wire format: every start
/// compared whole, no shortcut. The packer must choose what this chooses.
Bytes plain_scan_pack(const Bytes& in) {
  StreamBuilder out;
  Bytes pending;
  // Writes the waiting literals as one run. The early return matters: with none waiting, size less
  // one would wrap.
  auto flush = [&] {
    if (pending.empty()) return;
    out.bits(0, 1).bits(static_cast<std::uint32_t>(pending.size() - 1), 8);
    for (auto b : pending) out.raw(1, std::to_integer<std::uint8_t>(b));
    pending.clear();
  };
  std::size_t i = 0;
  while (i < in.size()) {
    std::size_t best = 0;
    std::size_t distance = 0;
    // Starts run from the farthest, 255 back, to the nearest. The order decides which of several
    // equal matches is taken.
    for (std::size_t j = i >= 255 ? i - 255 : 0; j < i; ++j) {
      // The compared stretch may run past i into the bytes being matched, which is how a run of
      // one byte matches itself at distance 1.
      std::size_t k = 0;
      while (i + k < in.size() && k < 273 && in[j + k] == in[i + k]) ++k;
      // Strictly longer only, so the earlier and farther start keeps a tie. Matches under 3 bytes
      // stay literals.
      if (k >= 3 && k > best) {
        best = k;
        distance = i - j;
        if (k == 273) break;
      }
    }
    if (best == 0) {
      pending.push_back(in[i++]);
      // 256 is the most the 8-bit count can hold, stored as 255.
      if (pending.size() == 256) flush();
      continue;
    }
    // Literals waiting from before the match have to reach the stream first, or the output order
    // would change.
    flush();
    // Lengths 3 to 17 become 1 to 15 in the 4-bit field, leaving 0 for the long form. Here the
    // distance is stored less one, unlike in long_match.
    if (best < 18) {
      out.bits(1, 1).bits(static_cast<std::uint32_t>(best - 2), 4).bits(static_cast<std::uint32_t>(distance - 1), 8);
    } else {
      out.long_match(static_cast<std::uint32_t>(distance), static_cast<std::uint32_t>(best));
    }
    i += best;
  }
  flush();
  return out.end().take();
}

TEST(PackBytes, GivesTheWireStreamsOfSmallInputs) {
  struct Case {
    std::string name;
    Bytes input;
    Bytes stream;
  };
  // For "abc", flag 0 and count 2 give 0x01 and a first 0 bit in the next byte. The three letters
  // follow that byte, then the end's 1 bit makes it 0x40 and the remaining zeros spill into the
  // last byte.
  const std::vector<Case> cases = {
      {"empty", {}, make_bytes({0x80, 0x00})},
      {"three literals", text("abc"), make_bytes({0x01, 0x40, 0x61, 0x62, 0x63, 0x00})},
      {"a run at distance 1", text("aaaaaa"), make_bytes({0x00, 0x4C, 0x61, 0x02, 0x00, 0x00})},
      {"a repeat at distance 3", text("abcabcabc"), make_bytes({0x01, 0x50, 0x61, 0x62, 0x63, 0x0A, 0x00, 0x00})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pack_bytes(c.input), c.stream) << c.name;
    // Unpacks the handwritten stream, not the packer's output, so the two directions are checked
    // apart.
    EXPECT_EQ(expanded(c.stream), c.input) << c.name;
  }
}

TEST(PackBytes, LongRunsTakeTheFarthestOfEqualMatches) {
  const Bytes input(300, std::byte{0x61});
  // One literal, 273 at distance 1, then the 26 left: every start of the
  // window matches them, and the farthest (255 back) wins.
  const Bytes expected = StreamBuilder().literals(1, 0x61).long_match(1, 273).long_match(255, 26).end().take();
  EXPECT_EQ(pack_bytes(input), expected);
  EXPECT_EQ(expanded(expected), input);
}

TEST(PackBytes, SplitsLiteralRunsAt256) {
  // A de Bruijn-like sequence without any repeat of three bytes.
  Bytes input;
  // 97 is odd, so the first 256 values all differ; the last, 13, is a single byte and too short to
  // match.
  for (int i = 0; i < 257; ++i) input.push_back(static_cast<std::byte>((i * 97 + (i / 256) * 13) & 0xFF));
  const Bytes first(input.begin(), input.begin() + 256);
  StreamBuilder expected;
  expected.bits(0, 1).bits(255, 8);
  for (auto b : first) expected.raw(1, std::to_integer<std::uint8_t>(b));
  expected.bits(0, 1).bits(0, 8).raw(1, std::to_integer<std::uint8_t>(input[256]));
  EXPECT_EQ(pack_bytes(input), expected.end().take());
  // The run's 9 bits and the end's 13 make 22, which take 3 bytes.
  EXPECT_EQ(pack_bytes(first).size(), 256u + 3u) << "one run of 256 with its count 255";
}

TEST(PackBytes, ChoosesTheMatchesOfThePlainScanOnRandomInputs) {
  // A fixed seed repeats the same inputs on each run, so the round number identifies a failing
  // one.
  std::mt19937 random(29);
  for (int round = 0; round < 400; ++round) {
    // Few symbols and copied stretches give matches of every length.
    const std::size_t size = random() % 1025;
    const unsigned symbols = 1 + random() % (round % 2 == 0 ? 4 : 256);
    Bytes input;
    while (input.size() < size) {
      if (!input.empty() && random() % 4 == 0) {
        // Reaches up to 300 back, past the 255-byte window, so some copies are out of the packer's
        // range.
        const std::size_t back = 1 + random() % std::min<std::size_t>(input.size(), 300);
        const std::size_t length = 1 + random() % 300;
        // The source moves along as input grows, so a length greater than back repeats the copied
        // stretch.
        for (std::size_t k = 0; k < length && input.size() < size; ++k) input.push_back(input[input.size() - back]);
      } else {
        input.push_back(static_cast<std::byte>(random() % symbols));
      }
    }
    const Bytes packed = pack_bytes(input);
    ASSERT_EQ(packed, plain_scan_pack(input)) << "round " << round;
    ASSERT_EQ(expanded(packed), input) << "round " << round;
  }
}

TEST(PackBytes, ChoosesTheMatchesOfThePlainScanOnFullPackets) {
  // The cases draw from this one engine in turn, so adding one changes the random bytes of those
  // after it.
  std::mt19937 random(1017);
  const auto random_bytes = [&](std::size_t n) {
    Bytes bytes(n);
    for (auto& b : bytes) b = static_cast<std::byte>(random());
    return bytes;
  };
  const auto periodic = [&](std::size_t period) {
    const Bytes pattern = random_bytes(period);
    Bytes bytes;
    for (std::size_t k = 0; k < 1017; ++k) bytes.push_back(pattern[k % period]);
    return bytes;
  };
  const auto text_like = [&] {
    const std::string_view words[] = {"the ", "worm ", "jumps ", "over ", "a ", "crate ", "and ", "fires "};
    Bytes bytes;
    while (bytes.size() < 1017) {
      for (char c : words[random() % std::size(words)]) bytes.push_back(static_cast<std::byte>(c));
    }
    bytes.resize(1017);
    return bytes;
  };
  struct Case {
    std::string name;
    Bytes input;
  };
  // Periods of 1 to 3 and 255 to 257 sit at the edges of the shortest
  // match and of the window.
  std::vector<Case> cases = {{"zero", Bytes(1017, std::byte{0})}, {"random", random_bytes(1017)},
                             {"text-like", text_like()}};
  for (std::size_t period : {1, 2, 3, 7, 64, 255, 256, 257}) cases.push_back({"period " + std::to_string(period), periodic(period)});
  for (const auto& c : cases) {
    const Bytes packed = pack_bytes(c.input);
    EXPECT_EQ(packed, plain_scan_pack(c.input)) << c.name;
    EXPECT_EQ(expanded(packed), c.input) << c.name;
  }
}

TEST(UnpackBytes, ReportsEachFaultWithTheBytesWrittenSoFar) {
  // The packed form of six "a": one literal, a match of 5 at distance 1, and the end.
  const Bytes six_a = make_bytes({0x00, 0x4C, 0x61, 0x02, 0x00, 0x00});
  auto cut = [&](std::size_t n) { return Bytes(six_a.begin(), six_a.begin() + static_cast<std::ptrdiff_t>(n)); };
  struct Case {
    std::string name;
    Bytes stream;
    UnpackError error;
    std::size_t written;
  };
  // Written counts finished tokens only. Cut to 4 bytes, the literal and the match have given 1 +
  // 5 = 6 before the end breaks off. The match past the limit would reach 820 + 205 = 1025, and
  // none of it is counted.
  const std::vector<Case> cases = {
      {"empty stream", {}, UnpackError::distance_cut, 0},
      {"cut to 1 byte", cut(1), UnpackError::count_cut, 0},
      {"cut to 2 bytes", cut(2), UnpackError::literal_cut, 0},
      {"cut to 3 bytes", cut(3), UnpackError::literal_cut, 0},
      {"cut to 4 bytes", cut(4), UnpackError::match_cut, 6},
      {"cut to 5 bytes", cut(5), UnpackError::match_cut, 6},
      {"a literal without its byte", make_bytes({0x00, 0x00}), UnpackError::literal_cut, 0},
      // Flag 1, length field 3, and the distance's eighth bit needs a next byte.
      {"a short match whose distance is cut", make_bytes({0x98}), UnpackError::distance_cut, 0},
      {"a first token that is a match", StreamBuilder().long_match(1, 20).end().take(), UnpackError::before_start, 0},
      {"a distance past the output", StreamBuilder().literals(2, 7).long_match(3, 20).end().take(),
       UnpackError::before_start, 2},
      {"a match past 1024 bytes",
       StreamBuilder().literals(1, 7).long_match(1, 273).long_match(1, 273).long_match(1, 273).long_match(1, 205).end().take(),
       UnpackError::too_long, 820},
      {"a literal past 1024 bytes",
       StreamBuilder().literals(1, 7).long_match(1, 273).long_match(1, 273).long_match(1, 273).long_match(1, 204).literals(2, 9).end().take(),
       UnpackError::too_long, 1024},
  };
  for (const auto& c : cases) {
    const auto u = unpack(c.stream);
    ASSERT_FALSE(u.result.has_value()) << c.name;
    EXPECT_EQ(u.result.error(), (UnpackFailure{c.error, c.written})) << c.name;
    EXPECT_FALSE(unpack_error_text(c.error).empty());
  }
}

TEST(UnpackBytes, FillsTheBufferToItsLastByte) {
  // 1 + 3 * 273 + 204 = 1024, so the end token is read with the buffer already full and must still
  // be accepted.
  const Bytes stream =
      StreamBuilder().literals(1, 7).long_match(1, 273).long_match(1, 273).long_match(1, 273).long_match(1, 204).end().take();
  const auto u = unpack(stream);
  ASSERT_TRUE(u.result.has_value());
  EXPECT_EQ(*u.result, 1024u);
}

}  // namespace
}  // namespace pvr::protocol::session
