/// @file wav_test.cpp The three sets of WAVE rules, each error reached by
/// crafted bytes, and the conversion to 16-bit samples.
#include "audio/wav.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/wav_writer.h"

namespace pvr::audio {
namespace {

using pvr::test::PcmFormat;
using pvr::test::WavChunk;
using pvr::test::fmt_body;
using pvr::test::riff_file;
using pvr::utils::Bytes;

// Mono 16-bit PCM at 22050 Hz by default, the same format that fmt_chunk() builds when called
// without an argument.
const PcmFormat kMono16;

Bytes text_bytes(std::string_view text) {
  const auto bytes = pvr::utils::bytes_of(text);
  return Bytes(bytes.begin(), bytes.end());
}
Bytes zeros(std::size_t n) { return Bytes(n, std::byte{0}); }
WavChunk fmt_chunk(const PcmFormat& format = PcmFormat()) { return {"fmt ", fmt_body(format)}; }
// Eight bytes are four mono 16-bit samples. That is enough for the bank and front-end rules but
// too little for streams, whose cases pass a size of 256 or more unless they test the limit.
WavChunk data_chunk(std::size_t bytes = 8) { return {"data", zeros(bytes)}; }
// Changes the block align alone, so that it contradicts the channels and bits: mono 16-bit needs
// 2.
PcmFormat with_block_align(std::uint16_t align) {
  PcmFormat format;
  format.block_align = align;
  return format;
}
// Takes its argument by value, so cutting the shared kGood leaves the original whole.
Bytes cut(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

struct ErrorCase {
  std::string what;
  Bytes file;
  WavError error;
};

// A failed ASSERT returns from this helper only: the remaining cases of the list are skipped, but
// the calling test goes on. The return type has to stay void for ASSERT to compile here.
void expect_errors(WavReading rules, const std::vector<ErrorCase>& cases) {
  for (const ErrorCase& c : cases) {
    const auto info = read_wav(c.file, rules);
    ASSERT_FALSE(info.has_value()) << c.what;
    EXPECT_EQ(info.error(), c.error) << c.what << ": " << wav_error_text(info.error());
  }
}

// 52 bytes in all: 12 of RIFF header, 8 + 16 for fmt, 8 of data header and 8 of data. It lives as
// long as the program, so parses that borrow from it stay valid.
const Bytes kGood = riff_file({fmt_chunk(), data_chunk()});

TEST(ReadWav, EveryRuleSetTakesAPlainFile) {
  for (const auto rules : {WavReading::bank, WavReading::frontend}) {
    const auto info = read_wav(kGood, rules);
    ASSERT_TRUE(info.has_value()) << wav_error_text(info.error());
    // The fields in order are format tag, channels, rate, bytes per second, block align, bits and
    // extension size. 44100 is 22050 frames of 2 bytes.
    EXPECT_EQ(info->fmt, (WavFormat{1, 1, 22050, 44100, 2, 16, 0}));
    EXPECT_EQ(info->data_offset, 44u);
    EXPECT_EQ(info->data_size, 8u);
    // The parse points into the file's own bytes and copies nothing, so the file has to outlive
    // the result.
    EXPECT_EQ(info->data.data(), kGood.data() + 44);
    EXPECT_EQ(info->data.size(), 8u);
  }
  // A stream wants at least 256 bytes of data.
  const Bytes stream = riff_file({fmt_chunk(), data_chunk(256)});
  // Exactly at the limit; the stream errors below try 255.
  EXPECT_TRUE(read_wav(stream, WavReading::stream).has_value());
}

TEST(ReadWav, BankRuleErrors) {
  // Each row should trip only the rule it names. A RIFF length of 20 ends at offset 28, inside the
  // fmt chunk that runs from 12 to 36. A length of 1000 makes the walk look for another header at
  // 36, where the file has ended. The last row also raises the RIFF length to 0x10000100, because
  // otherwise its huge data chunk would be refused as running past the RIFF before its size was
  // judged.
  expect_errors(WavReading::bank, {
      {"eleven bytes", cut(kGood, 11), WavError::too_short},
      {"not RIFF", riff_file({fmt_chunk(), data_chunk()}, {}, "AVI "), WavError::not_riff_wave},
      {"nothing after WAVE", riff_file({}), WavError::no_data},
      {"a chunk past the RIFF length", riff_file({fmt_chunk(), data_chunk()}, 20), WavError::chunk_past_riff},
      {"a header past the end", riff_file({fmt_chunk()}, 1000), WavError::chunk_past_end},
      {"fmt of 20 bytes", riff_file({{"fmt ", fmt_body(kMono16, zeros(4))}, data_chunk()}), WavError::format_too_long},
      {"data before fmt", riff_file({data_chunk(), fmt_chunk()}), WavError::data_before_fmt},
      {"LIST only", riff_file({{"LIST", text_bytes("INFOxxxx")}}), WavError::no_data},
      {"fmt only", riff_file({fmt_chunk()}), WavError::no_data},
      {"three channels", riff_file({fmt_chunk(PcmFormat(3)), data_chunk()}), WavError::unsupported_format},
      {"24 bits", riff_file({fmt_chunk(PcmFormat(1, 22050, 24)), data_chunk(9)}), WavError::unsupported_format},
      {"rate 99", riff_file({fmt_chunk(PcmFormat(1, 99)), data_chunk()}), WavError::unsupported_format},
      {"rate 200001", riff_file({fmt_chunk(PcmFormat(1, 200001)), data_chunk()}), WavError::unsupported_format},
      {"block align", riff_file({fmt_chunk(with_block_align(4)), data_chunk()}), WavError::unsupported_format},
      {"float", riff_file({fmt_chunk(PcmFormat(1, 22050, 16, 3)), data_chunk()}), WavError::unsupported_format},
      {"data of 2 bytes", riff_file({fmt_chunk(), data_chunk(2)}), WavError::data_size_out_of_range},
      {"data above 0x0FFFFFFF",
       riff_file({fmt_chunk(), {"data", zeros(8), 0x10000000, false}}, 0x10000100),
       WavError::data_size_out_of_range},
  });
}

TEST(ReadWav, FrontendRuleErrors) {
  // These rules name some faults differently from the bank rules: data placed before fmt is
  // reported as no data, and a float format as not PCM. Cutting the file at 30 leaves 10 of the 16
  // fmt bytes, since the body starts at 20. Data declared as 100 bytes with 8 present is an error
  // here, though the bank rules accept such a file.
  expect_errors(WavReading::frontend, {
      {"not RIFF WAVE", riff_file({fmt_chunk(), data_chunk()}, {}, "AVI "), WavError::not_riff_wave},
      {"too short for a chunk", cut(kGood, 7), WavError::not_riff_wave},
      {"no fmt", riff_file({data_chunk()}), WavError::no_fmt},
      {"fmt too long", riff_file({{"fmt ", fmt_body(kMono16, zeros(1100))}, data_chunk()}), WavError::format_too_long},
      {"fmt of 14 bytes", riff_file({{"fmt ", cut(fmt_body(kMono16), 14)}, data_chunk()}), WavError::format_too_short},
      {"fmt cut by the end", cut(riff_file({fmt_chunk()}), 30), WavError::format_cut},
      {"data before fmt", riff_file({data_chunk(), fmt_chunk()}), WavError::no_data},
      {"float", riff_file({fmt_chunk(PcmFormat(1, 22050, 16, 3)), data_chunk()}), WavError::not_pcm},
      {"24 bits", riff_file({fmt_chunk(PcmFormat(1, 22050, 24)), data_chunk(9)}), WavError::unsupported_format},
      {"empty data", riff_file({fmt_chunk(), data_chunk(0)}), WavError::empty_data},
      {"data of 2 bytes", riff_file({fmt_chunk(), data_chunk(2)}), WavError::data_size_out_of_range},
      {"data cut short", riff_file({fmt_chunk(), {"data", zeros(8), 100}}), WavError::data_cut},
  });
}

TEST(ReadWav, StreamRuleErrors) {
  const WavChunk junk{"JUNK", zeros(4)};
  // The JUNK chunk takes 8 + 4 bytes, so the RIFF header starts at offset 12. The file behind it
  // is valid for streams, which leaves the leading chunk as the only reason to refuse it.
  const Bytes junk_first = [&] {
    Bytes file = pvr::test::chunk_bytes(junk);
    const Bytes riff = riff_file({fmt_chunk(), data_chunk(256)});
    file.insert(file.end(), riff.begin(), riff.end());
    return file;
  }();
  // 69984 extra bytes on top of the usual 16 make the fmt body 70000 long.
  expect_errors(WavReading::stream, {
      {"a chunk before RIFF", junk_first, WavError::not_riff_wave},
      {"no fmt", riff_file({data_chunk(256)}), WavError::no_fmt},
      {"fmt of 70000 bytes", riff_file({{"fmt ", fmt_body(kMono16, zeros(69984))}, data_chunk(256)}),
       WavError::format_too_long},
      {"fmt cut by the end", cut(riff_file({fmt_chunk()}), 30), WavError::format_cut},
      {"no data", riff_file({fmt_chunk()}), WavError::no_data},
      {"float", riff_file({fmt_chunk(PcmFormat(1, 22050, 16, 3)), data_chunk(256)}), WavError::not_pcm},
      {"data of 255 bytes", riff_file({fmt_chunk(), data_chunk(255)}), WavError::data_too_short},
  });
  // The front-end rules look past a leading chunk for the RIFF.
  EXPECT_TRUE(read_wav(junk_first, WavReading::frontend).has_value());
}

TEST(ReadWav, StreamsLeaveTheLayoutToTheMusicPlayer) {
  // Data before fmt, and a layout the other rules refuse.
  const Bytes first = riff_file({data_chunk(256), fmt_chunk(PcmFormat(6, 22050, 24))});
  // Six channels of 24 bits are accepted, so whoever plays a stream has to check the layout
  // itself.
  const auto info = read_wav(first, WavReading::stream);
  ASSERT_TRUE(info.has_value()) << wav_error_text(info.error());
  EXPECT_EQ(info->fmt.channels, 6);
  // The data body comes right after the 12-byte RIFF header and its own 8-byte chunk header.
  EXPECT_EQ(info->data_offset, 20u);
  // A body cut short.
  const Bytes cut_short = riff_file({fmt_chunk(), {"data", zeros(16), 600}}, 700);
  const auto cut_info = read_wav(cut_short, WavReading::stream);
  ASSERT_TRUE(cut_info.has_value()) << wav_error_text(cut_info.error());
  // data_size is the declared length and data is what the file really holds. Only data.size() may
  // bound a read.
  EXPECT_EQ(cut_info->data_size, 600u);
  EXPECT_EQ(cut_info->data.size(), 16u);
}

TEST(ReadWav, BankRulesTakeWhatIsThere) {
  // The RIFF length claims more than the file holds, and so does the data:
  // the frames count what was declared, the samples what is present.
  const Bytes file = riff_file({fmt_chunk(), {"data", pvr::test::pcm16(std::vector<std::int16_t>{5, -6, 7, -8}), 100}},
                               1000);
  const auto info = read_wav(file, WavReading::bank);
  ASSERT_TRUE(info.has_value()) << wav_error_text(info.error());
  EXPECT_EQ(info->data_size, 100u);
  EXPECT_EQ(info->data.size(), 8u);
  const Sound sound = to_sound(*info);
  // 100 declared bytes over 2 bytes per frame make 50 frames, though only 4 samples exist. Code
  // that walks a sound must not take frames as the length of samples.
  EXPECT_EQ(sound.frames, 50u);
  EXPECT_EQ(sound.samples, (std::vector<std::int16_t>{5, -6, 7, -8}));

  // Two fmt chunks: the second one's fields hold.
  const auto twice = read_wav(riff_file({fmt_chunk(PcmFormat(1, 8000)), fmt_chunk(PcmFormat(2, 11025)),
                                         data_chunk()}),
                              WavReading::bank);
  ASSERT_TRUE(twice.has_value());
  // A later fmt chunk replaces the earlier one under the bank rules, so 8000 Hz mono is forgotten.
  EXPECT_EQ(twice->fmt.rate, 11025u);
  EXPECT_EQ(twice->fmt.channels, 2);
}

TEST(ReadWav, TwentyByteFmtUnderEachRuleSet) {
  // The usual 16 bytes, then a little-endian extension size of 2, then the two extension bytes, 20
  // in all. The front-end and stream rules read the size into extra; the bank rules refuse the
  // length outright.
  const Bytes file = riff_file({{"fmt ", fmt_body(kMono16, pvr::utils::make_bytes({2, 0, 0xAA, 0xBB}))}, data_chunk(256)});
  for (const auto rules : {WavReading::frontend, WavReading::stream}) {
    const auto info = read_wav(file, rules);
    ASSERT_TRUE(info.has_value()) << wav_error_text(info.error());
    EXPECT_EQ(info->fmt.extra, 2);
  }
  EXPECT_EQ(read_wav(file, WavReading::bank).error(), WavError::format_too_long);
  // Shorter than 18 bytes: no extension.
  const auto plain = read_wav(kGood, WavReading::frontend);
  // The plain fmt body has only 16 bytes, so there is no size field to read and extra stays 0.
  EXPECT_EQ(plain->fmt.extra, 0);
}

TEST(ToSound, SampleConversions) {
  // 8 bits: 0x80 is silence, 0x00 the lowest sample, 0xFF the highest.
  // The parse borrows the file's bytes, which must outlive it.
  const Bytes eight_bit =
      riff_file({fmt_chunk(PcmFormat(1, 22050, 8)), {"data", pvr::utils::make_bytes({0x80, 0x00, 0xFF, 0x81})}});
  const auto eight = read_wav(eight_bit, WavReading::bank);
  ASSERT_TRUE(eight.has_value());
  const Sound low = to_sound(*eight);
  EXPECT_EQ(low.rate, 22050u);
  EXPECT_EQ(low.channels, 1);
  EXPECT_EQ(low.frames, 4u);
  // Each byte has 0x80 subtracted and is then multiplied by 256: 0xFF gives 127 * 256 = 32512, and
  // 0x81 gives 256. The top therefore stays short of 32767.
  EXPECT_EQ(low.samples, (std::vector<std::int16_t>{0, -32768, 32512, 256}));

  // 16 bits of odd length: the whole samples stay, the last byte goes.
  const Bytes odd_length = riff_file({fmt_chunk(), {"data", pvr::utils::make_bytes({0x01, 0x02, 0xFF, 0xFF, 0x7F})}});
  const auto odd = read_wav(odd_length, WavReading::bank);
  ASSERT_TRUE(odd.has_value());
  const Sound sixteen = to_sound(*odd);
  // Five bytes divided by 2 per frame round down to 2 frames. The low byte comes first, so 0x01,
  // 0x02 reads as 0x0201.
  EXPECT_EQ(sixteen.frames, 2u);
  EXPECT_EQ(sixteen.samples, (std::vector<std::int16_t>{0x0201, -1}));

  // Stereo frames; samples beyond the declared frames are cut.
  WavInfo info;
  info.fmt = {1, 2, 8000, 32000, 4, 16, 0};
  // Needs a name of its own: info.data only borrows these bytes, and a temporary would be gone
  // before to_sound read them.
  const Bytes data = pvr::test::pcm16(std::vector<std::int16_t>{1, 2, 3, 4, 5});
  info.data = data;
  // Eight of the ten bytes present are declared. At 4 bytes per stereo frame that makes 2 frames,
  // or 4 samples, and the fifth sample is dropped.
  info.data_size = 8;
  const Sound stereo = to_sound(info);
  EXPECT_EQ(stereo.frames, 2u);
  EXPECT_EQ(stereo.samples, (std::vector<std::int16_t>{1, 2, 3, 4}));

  // No channels or no whole bytes per sample: no frames.
  info.fmt.channels = 0;
  // Zero channels would make the frame size zero, so this case has to be caught before the
  // declared size is divided by it.
  EXPECT_EQ(to_sound(info).frames, 0u);
  EXPECT_TRUE(to_sound(info).samples.empty());
}

TEST(FindChunk, WalkBoundsAndMatches) {
  // The first chunk starts at 12 and takes 8 + 3 bytes plus one byte of padding, so the fmt header
  // starts at 24 and its body at 32. Without counting the padding, the walk would read the next
  // header one byte early.
  const Bytes file = riff_file({{"odd ", zeros(3)}, fmt_chunk(), data_chunk()});
  // Through a chunk of odd length to the next on an even offset.
  const auto fmt = find_chunk(file, 12, file.size(), fourcc("fmt "), std::nullopt);
  ASSERT_TRUE(fmt.has_value());
  EXPECT_EQ(fmt->body, 12u + 8 + 4 + 8);
  EXPECT_EQ(fmt->length, 16u);

  // An id of nullopt matches any chunk, which leaves the form to decide. The same search for
  // another form must find nothing.
  const auto riff = find_chunk(file, 0, file.size(), std::nullopt, fourcc("WAVE"));
  ASSERT_TRUE(riff.has_value());
  EXPECT_EQ(riff->id, fourcc("RIFF"));
  EXPECT_EQ(riff->form, fourcc("WAVE"));
  EXPECT_FALSE(find_chunk(file, 0, file.size(), std::nullopt, fourcc("AVI ")).has_value());

  // Nothing from past the end, from at or past `to`, or from a chunk
  // starting at or past `to`.
  EXPECT_FALSE(find_chunk(file, file.size() + 1, file.size() + 10, std::nullopt, std::nullopt).has_value());
  EXPECT_FALSE(find_chunk(file, 12, 12, std::nullopt, std::nullopt).has_value());
  // fmt->body - 8 is 24, where the fmt header begins. The end of the range is exclusive, so a
  // chunk starting exactly there is not found.
  EXPECT_FALSE(find_chunk(file, 12, fmt->body - 8, fourcc("fmt "), std::nullopt).has_value());
  // A RIFF header without room for its form finds nothing.
  EXPECT_FALSE(find_chunk(cut(file, 10), 0, 10, std::nullopt, std::nullopt).has_value());
}

TEST(ParseFmt, MissingBytesReadAsZero) {
  // Six bytes cover the tag, the channels and the low half of the rate. 22050 is 0x5622 and fits
  // in that half, so the rate comes out whole while the later fields are 0.
  EXPECT_EQ(parse_fmt(cut(fmt_body(kMono16), 6)), (WavFormat{1, 1, 0x5622, 0, 0, 0, 0}));
  EXPECT_EQ(parse_fmt({}), WavFormat{});
}

}  // namespace
}  // namespace pvr::audio
