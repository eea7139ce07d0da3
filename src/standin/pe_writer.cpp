/// @file pe_writer.cpp Lays out the PE headers and the resource tree.
#include "standin/pe_writer.h"

#include <algorithm>

namespace pvr::standin {

using pvr::utils::Bytes;
using pvr::utils::ByteWriter;

namespace {

// Builds a PE file in memory whose only section is a resource tree, and a version resource that
// can go in it. write_pe works in two passes over the same groups: it first assigns each table,
// data entry, name and data block an offset in the resource area, then writes them in that same
// order, so a change to one pass needs the same change in the other. The headers are built after
// that, because they need the area's size, and the area is appended to them.
constexpr std::uint32_t kPeOffset = 0x80;
constexpr std::uint32_t kSectionRva = 0x1000;
constexpr std::uint32_t kFileAlignment = 0x200;
constexpr std::uint32_t kHighBit = 0x8000'0000U;

struct IdGroup {
  std::uint32_t id;
  std::vector<std::size_t> resources;  // indexes, one per language
};
struct TypeGroup {
  std::uint32_t number;
  std::string name;
  std::vector<IdGroup> ids;
};

// The 16-byte table header, which the table lambda in write_pe writes, and 8 bytes per entry.
std::size_t table_size(std::size_t entries) { return 16 + 8 * entries; }

}  // namespace

PeImage write_pe(std::span<const PeResource> resources, bool pe32_plus) {
  // Group by type (named ones first) and id, keeping the order of appearance.
  std::vector<TypeGroup> named;
  std::vector<TypeGroup> numbered;
  for (std::size_t i = 0; i < resources.size(); ++i) {
    const PeResource& r = resources[i];
    auto& list = r.type_name.empty() ? numbered : named;
    // A named resource is matched by its name alone, so its type number plays no part.
    auto type = std::find_if(list.begin(), list.end(), [&](const TypeGroup& t) {
      return r.type_name.empty() ? t.number == r.type : t.name == r.type_name;
    });
    if (type == list.end()) type = list.insert(list.end(), TypeGroup{r.type, r.type_name, {}});
    auto id = std::find_if(type->ids.begin(), type->ids.end(), [&](const IdGroup& g) { return g.id == r.id; });
    if (id == type->ids.end()) id = type->ids.insert(type->ids.end(), IdGroup{r.id, {}});
    id->resources.push_back(i);
  }
  // Pointers into both lists stay valid because neither list grows from here on.
  std::vector<TypeGroup*> types;
  for (auto& t : named) types.push_back(&t);
  for (auto& t : numbered) types.push_back(&t);

  // Offsets within the resource area.
  std::size_t at = table_size(types.size());
  std::vector<std::size_t> type_tables;
  std::vector<std::vector<std::size_t>> id_tables;
  for (TypeGroup* t : types) {
    type_tables.push_back(at);
    at += table_size(t->ids.size());
  }
  for (TypeGroup* t : types) {
    id_tables.emplace_back();
    for (const IdGroup& g : t->ids) {
      id_tables.back().push_back(at);
      at += table_size(g.resources.size());
    }
  }
  std::vector<std::size_t> data_entries(resources.size());
  for (std::size_t i = 0; i < resources.size(); ++i) {
    data_entries[i] = at;
    at += 16;
  }
  std::vector<std::size_t> names(types.size());
  for (std::size_t t = 0; t < types.size(); ++t) {
    if (types[t]->name.empty()) continue;
    names[t] = at;
    at += 2 + 2 * types[t]->name.size();
  }
  std::vector<std::size_t> datas(resources.size());
  for (std::size_t i = 0; i < resources.size(); ++i) {
    at = (at + 3) & ~std::size_t{3};
    datas[i] = at;
    at += resources[i].data.size();
  }

  ByteWriter area;
  const auto table = [&](std::size_t named_count, std::size_t numbered_count) {
    area.zeros(12).u16(static_cast<std::uint16_t>(named_count)).u16(static_cast<std::uint16_t>(numbered_count));
  };
  table(named.size(), numbered.size());
  for (std::size_t t = 0; t < types.size(); ++t) {
    // The high bit says that the rest is the offset of a name, not a number. In an entry's second
    // word it marks a further table; language entries leave it clear because they lead to data
    // entries.
    const auto name = types[t]->name.empty() ? types[t]->number : kHighBit | static_cast<std::uint32_t>(names[t]);
    area.u32(name).u32(kHighBit | static_cast<std::uint32_t>(type_tables[t]));
  }
  for (std::size_t t = 0; t < types.size(); ++t) {
    table(0, types[t]->ids.size());
    for (std::size_t g = 0; g < types[t]->ids.size(); ++g) {
      area.u32(types[t]->ids[g].id).u32(kHighBit | static_cast<std::uint32_t>(id_tables[t][g]));
    }
  }
  for (TypeGroup* t : types) {
    for (const IdGroup& g : t->ids) {
      table(0, g.resources.size());
      for (std::size_t i : g.resources) {
        area.u32(resources[i].language).u32(static_cast<std::uint32_t>(data_entries[i]));
      }
    }
  }
  for (std::size_t i = 0; i < resources.size(); ++i) {
    // Data entries hold an RVA, while the tables use offsets from the start of the resource area.
    area.u32(kSectionRva + static_cast<std::uint32_t>(datas[i]))
        .u32(static_cast<std::uint32_t>(resources[i].data.size()))
        .u32(0)
        .u32(0);
  }
  for (TypeGroup* t : types) {
    if (t->name.empty()) continue;
    area.u16(static_cast<std::uint16_t>(t->name.size()));
    for (char c : t->name) area.u16(static_cast<unsigned char>(c));
  }
  for (std::size_t i = 0; i < resources.size(); ++i) {
    // Fills the gap left by aligning. The area must not have grown past datas[i], since the
    // subtraction is unsigned.
    area.zeros(datas[i] - area.size());
    area.bytes(resources[i].data);
  }

  // Headers.
  const std::uint16_t optional_size = pe32_plus ? 240 : 224;
  ByteWriter file;
  file.u16(0x5A4D).zeros(0x3C - 2).u32(kPeOffset).zeros(kPeOffset - 0x40);
  PeImage image;
  image.pe_offset = file.size();
  file.u32(0x0000'4550U);
  // File header: machine, sections, time, symbols, symbol count, optional size, flags.
  file.u16(pe32_plus ? 0x8664 : 0x014C).u16(1).u32(0).u32(0).u32(0).u16(optional_size).u16(0x0102);
  const std::size_t optional_at = file.size();
  file.u16(pe32_plus ? 0x20B : 0x10B);
  // The rest of the optional header up to the data-directory count is zero
  // but for the alignments, which readers of real programs expect.
  file.zeros(pe32_plus ? 106 : 90);
  // Offsets 32 and 36 hold the alignments in both forms, so the same patches serve PE32 and PE32+.
  file.patch_u32(optional_at + 32, 0x1000);
  file.patch_u32(optional_at + 36, kFileAlignment);
  image.directory_count_offset = file.size();
  file.u32(16);
  for (std::uint32_t d = 0; d < 16; ++d) {
    if (d == 2) {
      file.u32(kSectionRva).u32(static_cast<std::uint32_t>(area.size()));
    } else {
      file.u32(0).u32(0);
    }
  }
  image.section_table_offset = file.size();
  // Rounds up to whole blocks of 0x200, so an area of 104 bytes takes 512.
  const std::uint32_t raw_size = (static_cast<std::uint32_t>(area.size()) + kFileAlignment - 1) & ~(kFileAlignment - 1);
  const std::uint32_t raw_offset = kFileAlignment * 2;
  file.text(".rsrc").zeros(3);
  file.u32(static_cast<std::uint32_t>(area.size())).u32(kSectionRva).u32(raw_size).u32(raw_offset);
  file.zeros(12).u32(0x4000'0040U);
  file.zeros(raw_offset - file.size());
  image.resource_offset = file.size();
  image.resource_rva = kSectionRva;
  image.resource_size = static_cast<std::uint32_t>(area.size());
  file.bytes(area.bytes()).zeros(raw_size - area.size());
  // Turns offsets within the area into file offsets.
  for (std::size_t offset : data_entries) image.data_entry_offsets.push_back(image.resource_offset + offset);
  image.bytes = file.take();
  return image;
}

Bytes version_resource(std::uint16_t major, std::uint16_t minor, std::uint16_t build, std::uint16_t private_part) {
  ByteWriter out;
  out.u16(92).u16(52).u16(0);
  for (char c : std::string_view("VS_VERSION_INFO")) out.u16(static_cast<unsigned char>(c));
  out.u16(0).u16(0);  // the key's terminator, then padding to a 4-byte boundary
  out.u32(0xFEEF04BDU).u32(0x0001'0000U);
  out.u32(std::uint32_t{major} << 16 | minor).u32(std::uint32_t{build} << 16 | private_part);
  out.u32(std::uint32_t{major} << 16 | minor).u32(std::uint32_t{build} << 16 | private_part);
  out.zeros(92 - out.size());
  return out.take();
}

}  // namespace pvr::standin
