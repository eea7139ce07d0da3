/// @file match_fonts.cpp Loading the match's fonts and their extra glyphs.
#include "game/resources/match_fonts.h"

#include <algorithm>
#include <string_view>

#include "game/art/gfx_tables.h"

namespace pvr::game {
namespace {

/// The extension files serve font ids 1 to 23.
constexpr std::uint64_t kLastExtendedFont = 23;
/// The clock font, whose '.' and ';' are made from its other glyphs.
constexpr std::uint64_t kClockFont = 28;
/// The colour record's black, the clock font's background.
constexpr std::size_t kClockBackgroundEntry = 8;

FontLoadError font_error(std::uint64_t id, assets::FontError code) {
  return {static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(code), 1};
}

/// The Gfx bank's colour of a colour record entry, black when the bank
/// hasn't handed that index out.
assets::Rgb entry_colour(const assets::Palette& gfx, const ColourRecord& colours, std::int32_t entry) {
  const std::int32_t index = colours.at(static_cast<std::size_t>(entry));
  if (index < gfx.first || index > gfx.last || !gfx.used[static_cast<std::size_t>(index)]) return {};
  return gfx.colours[static_cast<std::size_t>(index)];
}

const FontFileView* file_named(std::span<const FontFileView> files, std::string_view path) {
  const auto it = std::ranges::find(files, path, &FontFileView::path);
  return it == files.end() ? nullptr : &*it;
}

}  // namespace

std::expected<void, FontLoadError> load_match_fonts(FontSlots& slots, const assets::DirArchive& archive,
                                                    assets::Palette& gfx, const ColourRecord& colours,
                                                    std::span<const FontFileView> files) {
  for (const FontFile& row : fnt_font_table()) {
    auto& slot = slots.at(row.id - 1);
    if (slot) continue;
    const auto entry = assets::find_in_dir(archive, row.file);
    if (!entry) continue;
    const auto bytes = archive.bytes_of(*entry);
    if (!bytes) return std::unexpected(FontLoadError{static_cast<std::uint8_t>(row.id), 0, 0});
    auto font = assets::read_fnt(*bytes, gfx);
    if (!font) return std::unexpected(font_error(row.id, font.error()));
    slot = std::move(*font);
  }

  for (std::uint64_t id = 1; id <= kLastExtendedFont; ++id) {
    auto& slot = slots[id - 1];
    if (!slot) continue;
    const auto path = fex_file_of(id);
    const FontFileView* file = path ? file_named(files, *path) : nullptr;
    if (!file) continue;
    const auto fex = assets::read_fex(file->bytes, slot->height, assets::fex_characters);
    if (!fex) return std::unexpected(font_error(id, fex.error()));
    const auto shades = assets::fex_colours(gfx, entry_colour(gfx, colours, fex_colour_of(id).value_or(0)));
    if (auto merged = slot->add_fex_glyphs(*fex, shades); !merged)
      return std::unexpected(font_error(id, merged.error()));
  }

  if (auto& clock = slots[kClockFont - 1]) {
    const auto background = static_cast<std::uint8_t>(colours[kClockBackgroundEntry] & 0xFF);
    if (auto made = clock->add_clock_glyphs(background); !made)
      return std::unexpected(font_error(kClockFont, made.error()));
  }
  return {};
}

}  // namespace pvr::game
