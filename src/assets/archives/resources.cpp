/// @file resources.cpp The PE resource walker: headers, section mapping and
/// the three levels (type, number, language) of the resource tree.
#include "assets/archives/resources.h"

#include <vector>

#include "utils/ascii.h"

namespace pvr::assets {

using pvr::utils::ByteView;
using pvr::utils::load_u16;
using pvr::utils::load_u32;

namespace {

// Finds one resource in the bytes of a PE file and returns a view of its data, copying nothing.
// exe_resource checks the headers, collects the sections, and uses map_rva to turn the resource
// directory's address into a file range. It then calls find_resource_entry once per tree level,
// each result giving the next table's offset within that range. The leaf holds an address again,
// so map_rva runs a second time. The returned view is valid only while the caller's file bytes
// live.
constexpr std::uint32_t kHighBit = 0x8000'0000U;

struct Section {
  std::uint32_t virtual_address;
  std::uint32_t raw_size;
  std::uint32_t raw_offset;
};

// The file offset of [rva, rva + size): the first section in table order
// whose raw data holds all of it and lies inside the file. Virtual sizes are
// not used, so a virtual tail beyond the raw data maps to nothing.
std::optional<std::uint64_t> map_rva(const std::vector<Section>& sections, std::uint64_t file_size,
                                     std::uint32_t rva, std::uint32_t size) {
  for (const Section& section : sections) {
    if (section.virtual_address > rva) continue;
    // The end is relative to the section and computed in 64 bits. With a section at 0x1000 whose
    // raw data is 0x200 bytes at 0x400, address 0x1010 and size 0x20 give end 0x30 and file offset
    // 0x410.
    const std::uint64_t end = std::uint64_t{rva} - section.virtual_address + size;
    if (end > section.raw_size) continue;
    if (std::uint64_t{section.raw_offset} + end > file_size) continue;
    return std::uint64_t{section.raw_offset} + (rva - section.virtual_address);
  }
  return std::nullopt;
}

// The entry name at `offset` of the area equals `name`, ASCII letters folded;
// a unit above 0x7F never matches. Fails when the name isn't inside the area.
std::expected<bool, ResourceError> name_matches(ByteView area, std::uint32_t offset, std::string_view name) {
  const auto length = load_u16(area, offset);
  if (!length) return std::unexpected(ResourceError::bad_directory);
  // The length counts 16-bit units, so the text takes twice as many bytes. This comes before the
  // length comparison, so a name running out of the area is an error even when it couldn't have
  // matched.
  if (!pvr::utils::sub_view(area, std::size_t{offset} + 2, std::size_t{*length} * 2)) {
    return std::unexpected(ResourceError::bad_directory);
  }
  if (*length != name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const unsigned unit = pvr::utils::get_u16(area, offset + 2 + 2 * i);
    if (unit > 0x7F) return false;
    if (pvr::utils::fold_ascii(static_cast<char>(unit)) != pvr::utils::fold_ascii(name[i])) return false;
  }
  return true;
}

}  // namespace

// Scans one directory table and returns the matching entry's target with its high bit intact, so
// the caller can tell a subtable from a leaf. A key that isn't given takes the first numbered
// entry, passing over named ones. A given key with an empty name is searched by number.
std::expected<std::uint32_t, ResourceError> find_resource_entry(ByteView area, std::uint32_t table, ResourceKey key,
                                                                ResourceError not_found_error) {
  const auto named = load_u16(area, std::size_t{table} + 12);
  const auto numbered = load_u16(area, std::size_t{table} + 14);
  if (!named || !numbered) return std::unexpected(ResourceError::bad_directory);
  const bool by_name = key.given && !key.name.empty();
  // Named entries come before numbered ones. With 2 named and 3 numbered, a number search covers
  // entries 2 to 4, starting at table + 32.
  const std::size_t first = by_name ? 0 : *named;
  const std::size_t count = by_name ? *named : *numbered;
  for (std::size_t i = first; i < first + count; ++i) {
    const std::size_t entry = std::size_t{table} + 16 + 8 * i;
    const auto name_field = load_u32(area, entry);
    const auto target = load_u32(area, entry + 4);
    if (!name_field || !target) return std::unexpected(ResourceError::bad_directory);
    if (!key.given) return *target;
    if (!by_name) {
      if (*name_field == key.number) return *target;
      continue;
    }
    // In the named part the high bit marks the field as an offset to a string; without it the
    // table is malformed.
    if ((*name_field & kHighBit) == 0) return std::unexpected(ResourceError::bad_directory);
    const auto matches = name_matches(area, *name_field & ~kHighBit, key.name);
    if (!matches) return std::unexpected(matches.error());
    if (*matches) return *target;
  }
  return std::unexpected(not_found_error);
}

std::expected<ByteView, ResourceError> exe_resource(ByteView file, ResourceKey type, std::uint32_t number) {
  // A file too short for these two bytes also ends here, because an empty optional differs from
  // any value.
  if (load_u16(file, 0) != 0x5A4D) return std::unexpected(ResourceError::not_pe);
  const auto pe = load_u32(file, 0x3C);
  if (!pe) return std::unexpected(ResourceError::cut_short);
  const std::uint64_t p = *pe;
  // The signature is read first, so a PE offset past the end is cut short
  // only when even the signature's place is outside the file.
  if (p >= file.size()) return std::unexpected(ResourceError::cut_short);
  if (load_u32(file, p) != 0x0000'4550U) return std::unexpected(ResourceError::not_pe);
  const auto section_count = load_u16(file, p + 6);
  const auto optional_size = load_u16(file, p + 20);
  const auto magic = load_u16(file, p + 24);
  if (!section_count || !optional_size || !magic) return std::unexpected(ResourceError::cut_short);
  std::uint64_t count_at = 0;
  // The 64-bit header's wider fields put the directory count 16 bytes later than in the 32-bit
  // one.
  if (*magic == 0x10B) {
    count_at = p + 24 + 92;
  } else if (*magic == 0x20B) {
    count_at = p + 24 + 108;
  } else {
    return std::unexpected(ResourceError::unknown_optional_header);
  }
  const auto directory_count = load_u32(file, count_at);
  if (!directory_count) return std::unexpected(ResourceError::cut_short);
  // The resource directory has index 2, so at least three must be present. Its address lies at
  // count_at + 4 + 2 * 8 = count_at + 20, and its size follows.
  if (*directory_count <= 2) return std::unexpected(ResourceError::no_resources);
  const auto table_rva = load_u32(file, count_at + 20);
  const auto table_size = load_u32(file, count_at + 24);
  if (!table_rva || !table_size) return std::unexpected(ResourceError::cut_short);

  std::vector<Section> sections;
  sections.reserve(*section_count);
  // The section table follows the optional header, whose length is taken from the file rather than
  // assumed from its kind.
  const std::uint64_t table_at = p + 24 + *optional_size;
  for (std::uint64_t i = 0; i < *section_count; ++i) {
    const std::uint64_t header = table_at + 40 * i;
    if (!pvr::utils::sub_view(file, header, 40)) return std::unexpected(ResourceError::cut_short);
    sections.push_back({pvr::utils::get_u32(file, header + 12), pvr::utils::get_u32(file, header + 16),
                        pvr::utils::get_u32(file, header + 20)});
  }
  if (*table_size == 0) return std::unexpected(ResourceError::no_resources);
  const auto area_at = map_rva(sections, file.size(), *table_rva, *table_size);
  if (!area_at) return std::unexpected(ResourceError::no_resources);
  // Offsets inside the tree count from the start of this area, so the root table is at 0.
  const ByteView area = file.subspan(*area_at, *table_size);

  // An unset flag would make the search take the first numbered type instead of the one asked for.
  type.given = true;
  const auto type_target = find_resource_entry(area, 0, type, ResourceError::not_found);
  if (!type_target) return std::unexpected(type_target.error());
  // The type and number levels must lead to subtables, marked by the high bit; the language level
  // must lead to a leaf without it.
  if ((*type_target & kHighBit) == 0) return std::unexpected(ResourceError::bad_directory);
  const auto number_target =
      find_resource_entry(area, *type_target & ~kHighBit, {number, {}, true}, ResourceError::not_found);
  if (!number_target) return std::unexpected(number_target.error());
  if ((*number_target & kHighBit) == 0) return std::unexpected(ResourceError::bad_directory);
  // The empty key accepts whichever numbered language comes first. A table without one counts as
  // malformed, not as a resource that wasn't found.
  const auto language_target =
      find_resource_entry(area, *number_target & ~kHighBit, {}, ResourceError::bad_directory);
  if (!language_target) return std::unexpected(language_target.error());
  if ((*language_target & kHighBit) != 0) return std::unexpected(ResourceError::bad_directory);

  // The leaf gives an address in the loaded image, not an offset in the area, so the data may lie
  // in a different section from the tree.
  const auto data_rva = load_u32(area, *language_target);
  const auto data_size = load_u32(area, std::size_t{*language_target} + 4);
  if (!data_rva || !data_size) return std::unexpected(ResourceError::bad_directory);
  const auto data_at = map_rva(sections, file.size(), *data_rva, *data_size);
  if (!data_at) return std::unexpected(ResourceError::data_outside_sections);
  return file.subspan(*data_at, *data_size);
}

std::expected<ByteView, ResourceError> exe_resource(ByteView file, std::uint32_t type, std::uint32_t number) {
  return exe_resource(file, ResourceKey{type, {}, true}, number);
}

// An empty type name isn't matched as a name: the search falls back to type number 0.
std::expected<ByteView, ResourceError> exe_resource(ByteView file, std::string_view type, std::uint32_t number) {
  return exe_resource(file, ResourceKey{0, type, true}, number);
}

}  // namespace pvr::assets
