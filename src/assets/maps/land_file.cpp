/// @file land_file.cpp Writing and reading land files.
#include "assets/maps/land_file.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pvr::assets {

namespace {

constexpr std::size_t kLandImgLimit = 268'435'456;
constexpr std::size_t kMaxLandColours = 254;

std::size_t row_length(const ImgPicture& picture) {
  return (std::size_t{picture.bits} * picture.width + 7) / 8;
}

bool holds_its_rows(const ImgPicture& picture) {
  return picture.stride >= row_length(picture) && picture.pixels.size() >= std::uint64_t{picture.height} * picture.stride;
}

bool is_mask(const std::optional<ImgPicture>& mask) { return mask && mask->bits == 1; }

void write_name(utils::ByteWriter& out, const std::string& name) {
  out.u8(static_cast<std::uint8_t>(name.size()));
  out.text(name);
}

/// Runs of colour indices that are set, each its first index and its
/// length less one, as sixteen bytes apiece: the test of whether sixteen
/// pixels' indices all fall in the runs takes a few steps. Only the first
/// four runs are kept (the rest stand as the run of index 0 alone), so the
/// test may say no for indices that are set, never yes for one that isn't.
constexpr std::size_t kMostColourRuns = 4;
struct ColourRuns {
  std::size_t count = 0;
#if defined(__SSE2__)
  __m128i first[kMostColourRuns]{};
  __m128i extent[kMostColourRuns]{};
#endif
};

/// The runs of a set that holds index 0.
ColourRuns colour_runs(const std::array<bool, 256>& set) {
  ColourRuns runs;
#if defined(__SSE2__)
  std::size_t& count = runs.count;
  for (std::size_t i = 0; i < 256 && count < kMostColourRuns;) {
    if (!set[i]) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end + 1 < 256 && set[end + 1]) ++end;
    runs.first[count] = _mm_set1_epi8(static_cast<char>(i));
    runs.extent[count] = _mm_set1_epi8(static_cast<char>(end - i));
    ++count;
    i = end + 1;
  }
#else
  (void)set;
#endif
  return runs;
}

#if defined(__SSE2__)
/// Not 0 in each byte of the sixteen from p that lies outside every run.
__m128i outside_runs(const ColourRuns& runs, const std::uint8_t* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __m128i outside = _mm_subs_epu8(_mm_sub_epi8(v, runs.first[0]), runs.extent[0]);
  for (std::size_t k = 1; k < runs.count; ++k) {
    outside = _mm_min_epu8(outside, _mm_subs_epu8(_mm_sub_epi8(v, runs.first[k]), runs.extent[k]));
  }
  return outside;
}

/// Whether each of the sixteen bytes from p lies in one of the runs.
bool all_seen(const ColourRuns& runs, const std::uint8_t* p) {
  return _mm_movemask_epi8(_mm_cmpeq_epi8(outside_runs(runs, p), _mm_setzero_si128())) == 0xFFFF;
}

/// The same of the 64 bytes from p.
bool all_seen64(const ColourRuns& runs, const std::uint8_t* p) {
  const __m128i outside = _mm_or_si128(_mm_or_si128(outside_runs(runs, p), outside_runs(runs, p + 16)),
                                       _mm_or_si128(outside_runs(runs, p + 32), outside_runs(runs, p + 48)));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(outside, _mm_setzero_si128())) == 0xFFFF;
}
#endif

}  // namespace

namespace {

/// Marks the colours of a row of width pixels in occurs; seen holds the
/// runs of the colours marked so far.
void mark_row_colours(const std::uint8_t* row, std::size_t width, std::array<bool, 256>& occurs, ColourRuns& seen) {
  std::size_t x = 0;
#if defined(__SSE2__)
  // Sixteen pixels whose colours are all known already are passed over
  // in a few steps; the others are marked one by one.
  for (; x + 16 <= width; x += 16) {
    if (x % 64 == 0 && x + 64 <= width && all_seen64(seen, row + x)) {
      x += 48;
      continue;
    }
    if (all_seen(seen, row + x)) continue;
    bool more = false;
    for (std::size_t k = 0; k < 16; ++k) {
      more = more || !occurs[row[x + k]];
      occurs[row[x + k]] = true;
    }
    if (more) seen = colour_runs(occurs);
  }
#else
  (void)seen;
#endif
  for (; x < width; ++x) occurs[row[x]] = true;
}

/// The indices the palette has handed out, 0 aside.
std::array<bool, 256> handed_out_of(const Palette& palette) {
  std::array<bool, 256> handed_out{};
  for (std::size_t i = 0; i < palette.handed_out_count; ++i) handed_out[palette.handed_out[i]] = true;
  handed_out[0] = false;
  return handed_out;
}

/// The remap of the colours that occur, numbered from 1 in index order;
/// none when one of them isn't handed out.
std::optional<ColourRemap> remap_of(const std::array<bool, 256>& occurs, const Palette& palette) {
  const std::array<bool, 256> handed_out = handed_out_of(palette);
  ColourRemap remap;
  for (std::size_t index = 1; index < 256; ++index) {
    if (!occurs[index]) continue;
    if (!handed_out[index]) return std::nullopt;
    remap.colours.push_back(palette.colours[index]);
    remap.table[index] = static_cast<std::uint8_t>(remap.colours.size());
  }
  return remap;
}

/// Index 0 and the colours that occur, marked from every row of the land.
std::array<bool, 256> colours_of(const ImgPicture& land) {
  std::array<bool, 256> occurs{};
  occurs[0] = true;  // index 0 is never listed
  ColourRuns seen = colour_runs(occurs);
  for (std::size_t y = 0; y < land.height; ++y) {
    mark_row_colours(land.pixels.data() + y * land.stride, land.width, occurs, seen);
  }
  return occurs;
}

}  // namespace

std::optional<ColourRemap> land_colour_remap(const ImgPicture& land, const Palette& palette) {
  if (!holds_its_rows(land)) return std::nullopt;
  return remap_of(colours_of(land), palette);
}

namespace {

/// The header of an IMG with a palette of that many colours: magic, size,
/// depth, colour count, the colours, width and height.
constexpr std::size_t palette_img_header(std::size_t colours) { return 4 + 4 + 2 + 2 + 3 * colours + 2 + 2; }

/// The bytes write_img appends for a picture.
std::size_t img_size(const ImgPicture& picture, const ColourRemap* remap) {
  const std::size_t header = remap != nullptr ? palette_img_header(remap->colours.size()) : 4 + 4 + 2 + 2 + 2;
  const std::size_t row = remap != nullptr ? picture.width : row_length(picture);
  return header + std::size_t{picture.height} * row;
}

/// A remap's colour numbers as steps down: where the remap lists every
/// index a picture uses, the colour number of an index is the index less
/// the unlisted indices below it, that is less the sum of the steps whose
/// threshold it passes. Index 0 passes none.
constexpr std::size_t kMostRemapSteps = 8;
struct RemapSteps {
  std::size_t count = 0;
  std::array<std::uint8_t, kMostRemapSteps> above{};  ///< indices above this one take the step
  std::array<std::uint8_t, kMostRemapSteps> down{};
};

/// The steps of a remap, or none when it has more than the most.
std::optional<RemapSteps> remap_steps(const ColourRemap& remap) {
  RemapSteps steps;
  std::size_t listed = 0;  // the last listed index so far
  for (std::size_t index = 1; index < 256; ++index) {
    if (remap.table[index] == 0) continue;
    if (index - 1 > listed) {
      if (steps.count == kMostRemapSteps) return std::nullopt;
      steps.above[steps.count] = static_cast<std::uint8_t>(index - 1);
      steps.down[steps.count] = static_cast<std::uint8_t>(index - 1 - listed);
      ++steps.count;
    }
    listed = index;
  }
  return steps;
}

/// The colour numbers of width pixels by the steps, sixteen pixels at a
/// time; the rest (past the last whole sixteen) by the table. to may lie
/// before row in the same bytes: every byte is read before a write reaches
/// it.
void remap_row_by_steps(std::uint8_t* to, const std::uint8_t* row, std::size_t width, const RemapSteps& steps,
                        const std::uint8_t* table) {
  std::size_t x = 0;
#if defined(__SSE2__)
  // Bytes are compared as signed: both sides are moved by 0x80.
  // Steps past the count stand as steps of 0 that every index takes.
  const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
  __m128i above[kMostRemapSteps];
  __m128i down[kMostRemapSteps];
  for (std::size_t k = 0; k < kMostRemapSteps; ++k) {
    above[k] = _mm_set1_epi8(static_cast<char>(k < steps.count ? steps.above[k] ^ 0x80 : 0x80));
    down[k] = _mm_set1_epi8(static_cast<char>(k < steps.count ? steps.down[k] : 0));
  }
  for (; x + 16 <= width; x += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
    const __m128i flipped = _mm_xor_si128(v, flip);
    __m128i number = v;
    for (std::size_t k = 0; k < steps.count; ++k) {
      number = _mm_sub_epi8(number, _mm_and_si128(_mm_cmpgt_epi8(flipped, above[k]), down[k]));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x), number);
  }
#else
  (void)steps;
#endif
  for (; x < width; ++x) to[x] = table[row[x]];
}

/// The colour numbers of n pixels by the table, eight at a time where
/// they are all 0 (index 0 is colour 0). to may lie before from in the
/// same bytes: every byte is read before a write reaches it.
void number_by_table(std::uint8_t* to, const std::uint8_t* from, std::size_t n, const std::uint8_t* table) {
  std::size_t x = 0;
  for (; x + 8 <= n; x += 8) {
    std::uint64_t eight = 0;
    std::memcpy(&eight, from + x, 8);
    if (eight == 0) {
      std::memset(to + x, 0, 8);
      continue;
    }
    for (std::size_t k = 0; k < 8; ++k) to[x + k] = table[from[x + k]];
  }
  for (; x < n; ++x) to[x] = table[from[x]];
}

/// Writes an IMG's header (all but its rows) into img: its magic, the
/// whole IMG's size, the depth, the remap's colours and the size.
void put_img_header(std::span<std::byte> img, const ImgPicture& picture, const ColourRemap* remap, std::size_t size) {
  std::size_t at = 0;
  const auto u16 = [&](std::uint16_t value) {
    utils::store_u16(img, at, value);
    at += 2;
  };
  utils::store_u32(img, 0, kImgMagic);
  utils::store_u32(img, 4, static_cast<std::uint32_t>(size));
  at = 8;
  u16(static_cast<std::uint16_t>(picture.bits | (remap != nullptr ? 0x8000 : 0)));
  if (remap != nullptr) {
    u16(static_cast<std::uint16_t>(remap->colours.size()));
    for (const auto& c : remap->colours) {
      img[at++] = std::byte{c.red};
      img[at++] = std::byte{c.green};
      img[at++] = std::byte{c.blue};
    }
  }
  u16(picture.width);
  u16(picture.height);
}

void append_bytes(utils::Bytes& out, const std::uint8_t* bytes, std::size_t length) {
  const auto* from = reinterpret_cast<const std::byte*>(bytes);
  out.insert(out.end(), from, from + length);
}

void write_img_of(utils::Bytes& out, const ImgPicture& picture, const ColourRemap* remap) {
  // The IMG is written in one pass into room made for it at once: the
  // header in place, the rows appended (so that no byte is zeroed first).
  const std::size_t start = out.size();
  const std::size_t size = img_size(picture, remap);
  const std::size_t row = remap != nullptr ? picture.width : row_length(picture);
  const std::size_t header = size - std::size_t{picture.height} * row;
  out.reserve(start + size);
  out.resize(start + header);
  put_img_header(std::span<std::byte>(out.data() + start, header), picture, remap, size);
  if (remap == nullptr) {
    for (std::size_t y = 0; y < picture.height; ++y) append_bytes(out, picture.pixels.data() + y * picture.stride, row);
    return;
  }
  // Each row's colour numbers are made in a row of room, then appended.
  std::vector<std::uint8_t> numbers(row);
  for (std::size_t y = 0; y < picture.height; ++y) {
    number_by_table(numbers.data(), picture.pixels.data() + y * picture.stride, picture.width, remap->table.data());
    append_bytes(out, numbers.data(), row);
  }
}

/// Appends the land's IMG with the colours it uses. Its rows are copied
/// into the file while their colours are found, at the place they take
/// when every colour the palette handed out is used; when fewer are, or
/// their numbers aren't their indices, the copied rows are moved into
/// place and numbered in one more pass. Nothing is appended on an error.
std::expected<void, LandWriteError> append_land_img(utils::Bytes& out, const ImgPicture& land, const Palette& palette) {
  const std::array<bool, 256> handed_out = handed_out_of(palette);
  const auto most = static_cast<std::size_t>(std::count(handed_out.begin(), handed_out.end(), true));
  const std::size_t start = out.size();
  const std::size_t pixels = std::size_t{land.height} * land.width;
  const std::size_t room = palette_img_header(most);
  out.reserve(start + room + pixels);
  out.resize(start + room);
  std::array<bool, 256> occurs{};
  occurs[0] = true;  // index 0 is never listed
  ColourRuns seen = colour_runs(occurs);
  for (std::size_t y = 0; y < land.height; ++y) {
    const std::uint8_t* row = land.pixels.data() + y * land.stride;
    mark_row_colours(row, land.width, occurs, seen);
    append_bytes(out, row, land.width);
  }
  const auto remap = remap_of(occurs, palette);
  const auto refused = [&](LandWriteError error) {
    out.resize(start);
    return std::unexpected(error);
  };
  if (!remap) return refused(LandWriteError::colour_not_handed_out);
  // The land's picture is read back with at most 254 colours.
  if (remap->colours.size() > kMaxLandColours) return refused(LandWriteError::too_many_colours);
  const std::size_t header = palette_img_header(remap->colours.size());
  auto* from = reinterpret_cast<std::uint8_t*>(out.data()) + start + room;
  std::uint8_t* to = from - (room - header);
  bool numbered = true;
  for (std::size_t index = 1; index < 256; ++index) {
    numbered = numbered && (!occurs[index] || remap->table[index] == index);
  }
  if (!numbered) {
    // The remap lists every index the land uses: its numbers may be taken by steps.
    const auto steps = remap_steps(*remap);
    if (steps) {
      remap_row_by_steps(to, from, pixels, *steps, remap->table.data());
    } else {
      number_by_table(to, from, pixels, remap->table.data());
    }
  } else if (to != from) {
    std::memmove(to, from, pixels);
  }
  out.resize(out.size() - (room - header));
  put_img_header(std::span<std::byte>(out.data() + start, header), land, &*remap, header + pixels);
  return {};
}

}  // namespace

void write_img(utils::Bytes& out, const ImgPicture& picture, const ColourRemap* remap) {
  write_img_of(out, picture, remap);
}

std::string_view land_write_error_text(LandWriteError error) {
  switch (error) {
    case LandWriteError::land_not_8_bit: return "the land picture isn't 8-bit";
    case LandWriteError::mask_not_1_bit: return "a mask is missing or isn't 1-bit";
    case LandWriteError::picture_too_short: return "a picture is cut short";
    case LandWriteError::colour_not_handed_out: return "the land uses a colour the palette hasn't handed out";
    case LandWriteError::too_many_spawns: return "the land has more than 301 spawn places";
    case LandWriteError::name_too_long: return "a theme or water path is longer than 255 bytes";
    case LandWriteError::too_many_colours: return "the land has more than 254 colours";
  }
  return "the land can't be written";
}

namespace {

/// Lets a picture's pixel bytes go back to the system.
void let_go(ImgPicture& picture) { std::vector<std::uint8_t>().swap(picture.pixels); }

/// The land file of the record; with taken (the record itself), each
/// picture's pixels are let go once they are in the file.
std::expected<utils::Bytes, LandWriteError> land_file_of(const LandRecord& record, const Palette& palette,
                                                         LandRecord* taken) {
  if (record.land.bits != 8) return std::unexpected(LandWriteError::land_not_8_bit);
  if (!is_mask(record.solid_mask) || !is_mask(record.land_mask)) return std::unexpected(LandWriteError::mask_not_1_bit);
  for (const ImgPicture* picture : {&record.land, &*record.solid_mask, &*record.land_mask}) {
    if (!holds_its_rows(*picture)) return std::unexpected(LandWriteError::picture_too_short);
  }
  if (record.spawns.size() > kMaxLandSpawns) return std::unexpected(LandWriteError::too_many_spawns);
  if (record.theme_path.size() > kMaxLandName || record.water_path.size() > kMaxLandName) {
    return std::unexpected(LandWriteError::name_too_long);
  }
  // The header's size is written once the land's colours are known.
  const std::size_t header_size = 32 + 8 * record.spawns.size();
  const std::size_t most_size = header_size + palette_img_header(255) +
                                std::size_t{record.land.height} * record.land.width +
                                img_size(*record.solid_mask, nullptr) + img_size(*record.land_mask, nullptr) + 2 +
                                record.theme_path.size() + record.water_path.size();
  utils::Bytes reserved;
  reserved.reserve(most_size);
  utils::ByteWriter header(std::move(reserved));
  header.u32(kLandMagic).u32(0).u32(record.land.width).u32(record.land.height);
  header.u32(record.cavern).i32(record.water_level).u32(record.carved_places);
  header.u32(static_cast<std::uint32_t>(record.spawns.size()));
  for (const auto& spawn : record.spawns) header.i32(spawn.x).i32(spawn.y);
  utils::Bytes out = header.take();
  const auto land = append_land_img(out, record.land, palette);
  if (!land) return std::unexpected(land.error());
  if (taken != nullptr) let_go(taken->land);
  write_img(out, *record.solid_mask, nullptr);
  if (taken != nullptr) let_go(*taken->solid_mask);
  write_img(out, *record.land_mask, nullptr);
  if (taken != nullptr) let_go(*taken->land_mask);
  utils::ByteWriter names(std::move(out));
  write_name(names, record.theme_path);
  write_name(names, record.water_path);
  utils::Bytes file = names.take();
  utils::store_u32(file, 4, static_cast<std::uint32_t>(file.size()));
  return file;
}

}  // namespace

std::expected<utils::Bytes, LandWriteError> write_land_file(const LandRecord& record, const Palette& palette) {
  return land_file_of(record, palette, nullptr);
}

std::expected<utils::Bytes, LandWriteError> write_land_file(LandRecord&& record, const Palette& palette) {
  return land_file_of(record, palette, &record);
}

std::expected<std::string, LandReadKind> read_land_name(utils::ByteReader& reader) {
  if (reader.at_end()) return std::string();
  const std::uint8_t length = *reader.u8();
  const auto bytes = reader.bytes(length);
  if (!bytes) return std::unexpected(LandReadKind::name_cut_short);
  return std::string(utils::text_of(*bytes));
}

namespace {

/// The stride of a 1-bit picture as read_img makes it.
std::size_t bit_stride(std::size_t width) { return ((width + 7) / 8 + 3) & ~std::size_t{3}; }

/// The land picture read as a 1-bit picture of where its pixels are not 0,
/// its rows as read_img reads them; the IMG's palette, name and size kept.
std::expected<ImgRead, ImgError> read_land_presence(utils::ByteView bytes, Palette& palette) {
  ImgPicture presence;
  presence.bits = 1;
  auto read = read_img_rows(
      bytes, palette, false, kLandImgLimit, [&](const ImgPicture& land, std::uint16_t y, std::span<const std::uint8_t> row) {
        if (y == 0) {
          presence.stride = bit_stride(land.width);
          presence.pixels.assign(std::size_t{land.height} * presence.stride + 32, 0);
        }
        std::uint8_t* bits = presence.pixels.data() + std::size_t{y} * presence.stride;
        if (land.bits == 1) {
          // A 1-bit land is its own presence.
          std::copy_n(row.begin(), std::min<std::size_t>(row.size(), presence.stride), bits);
          return;
        }
        const std::size_t width = std::min<std::size_t>(land.width, row.size());
        for (std::size_t x = 0; x < width; ++x) bits[x >> 3] |= static_cast<std::uint8_t>((row[x] != 0 ? 1u : 0u) << (x & 7));
      });
  if (!read) return read;
  ImgPicture& land = read->picture;
  presence.format = static_cast<std::uint16_t>((land.format & 0xFF00) | 1);
  presence.width = land.width;
  presence.height = land.height;
  if (presence.pixels.empty()) {
    presence.stride = bit_stride(land.width);
    presence.pixels.assign(32, 0);
  }
  presence.name = std::move(land.name);
  presence.palette = std::move(land.palette);
  land = std::move(presence);
  return read;
}

}  // namespace

std::expected<LandRecord, LandReadError> read_land(utils::ByteView bytes, Palette& palette, LandPictureRead how) {
  utils::ByteReader reader(bytes);
  LandRecord record;
  auto fail = [](LandReadKind kind, std::optional<ImgError> img = std::nullopt) {
    return std::unexpected(LandReadError{kind, img});
  };
  std::array<std::uint32_t, 7> header{};
  for (auto& value : header) {
    const auto read = reader.u32();
    if (!read) return fail(LandReadKind::cut_short);
    value = *read;
  }
  record.magic = header[0];
  record.size = header[1];
  record.width = header[2];
  record.height = header[3];
  record.cavern = header[4];
  record.water_level = static_cast<std::int32_t>(header[5]);
  record.carved_places = header[6];
  const auto count = reader.u32();
  if (!count) return fail(LandReadKind::cut_short);
  if (*count > kMaxLandSpawns) return fail(LandReadKind::too_many_spawns);
  for (std::uint32_t i = 0; i < *count; ++i) {
    const auto x = reader.i32();
    const auto y = reader.i32();
    if (!x || !y) return fail(LandReadKind::cut_short);
    record.spawns.push_back({*x, *y});
  }

  // The three pictures follow each other; each read moves on by what it used.
  auto next_picture = [&](LandReadKind kind, bool presence = false) -> std::expected<ImgPicture, LandReadError> {
    auto read = presence ? read_land_presence(reader.rest(), palette)
                         : read_img(reader.rest(), palette, false, kLandImgLimit);
    if (!read) return fail(kind, read.error());
    reader.skip(std::min(read->consumed, reader.remaining()));
    return std::move(read->picture);
  };
  auto land = next_picture(LandReadKind::bad_land, how == LandPictureRead::presence);
  if (!land) return std::unexpected(land.error());
  record.land = std::move(*land);
  auto first_mask = next_picture(LandReadKind::bad_first_mask);
  if (!first_mask) return std::unexpected(first_mask.error());
  if (first_mask->bits == 1) record.solid_mask = std::move(*first_mask);
  auto second_mask = next_picture(LandReadKind::bad_second_mask);
  if (!second_mask) return std::unexpected(second_mask.error());
  if (second_mask->bits == 1) record.land_mask = std::move(*second_mask);

  auto theme = read_land_name(reader);
  if (!theme) return fail(theme.error());
  auto water = read_land_name(reader);
  if (!water) return fail(water.error());
  record.theme_path = std::move(*theme);
  record.water_path = std::move(*water);
  return record;
}

}  // namespace pvr::assets
