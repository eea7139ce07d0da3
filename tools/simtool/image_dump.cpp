/// @file image_dump.cpp The state image of a fixture round, written and
/// listed block by block.
#include "image_dump.h"

#include <fmt/format.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "sim/core/image_blocks.h"
#include "sim/core/state_image.h"
#include "support/image_round_fixture.h"

namespace pvr::tools {

namespace {

// The state image is built together with a list of its blocks, and each block is then matched to
// the object it came from. The match is made by counting: the object tree is walked in the order
// the blocks stand, a counting sink tells how many blocks each body yields, and the listing uses
// those numbers up row by row. The walk and the counts must agree with the image builder, or kinds
// and ids slide onto the wrong rows.
constexpr const char* kKindNames[] = {"Manager",    "Listener",   "Team",  "Worm", "Landscape", "Decor",
                                      "Gravestone", "Projectile", "Crate", "Mine", "OilDrum",   "Fire",
                                      "Arrow",      "GasCloud",   "Strike", "DragonBall", "TimedCharge", "StrikeWorm"};

/// Counts the blocks a kind's data begins.
struct BlockCount {
  std::size_t blocks = 0;
  // A marker begins no block, so it leaves the count alone.
  void marker(std::uint8_t) {}
  void block(sim::image::Text, std::string_view, std::size_t, const std::byte*, sim::image::Runs) { ++blocks; }
  // An entity section makes two blocks, and a third when the entity's on_line is set.
  void entity_section(const sim::Entity& entity, sim::ObjectId) { blocks += entity.on_line != 0 ? 3 : 2; }
  void worm_unhashed(const sim::Worm&) { ++blocks; }
};

// The kind is the index of the body's alternative in the variant, so kKindNames must keep the
// variant's order.
struct Owner {
  sim::ObjectId id = 0;
  std::size_t kind = 0;
  std::size_t blocks = 0;
};

/// The objects in the order their blocks stand: children first.
void owners(const sim::MatchState& state, sim::ObjectId id, std::vector<Owner>& out) {
  const auto& node = state.objects.at(id);
  for (const sim::ObjectId child : node.children.ids) {
    // An id of 0 among the children is an empty place and has no node to visit.
    if (child != 0) owners(state, child, out);
  }
  BlockCount count;
  std::visit([&](const auto& body) { sim::image::kind_data(count, body, id, state.settings.logic_version()); },
             node.body);
  // Added after the recursion: a root with children A and C, where A has a child B, gives B, A, C,
  // root.
  out.push_back({id, node.body.index(), count.blocks});
}

bool write_file(const std::filesystem::path& path, const pvr::utils::Bytes& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A file that didn't open leaves the stream failed and the write does nothing, so this one test
  // covers both cases.
  return static_cast<bool>(file);
}

}  // namespace

int run_image_dump(const ImageDumpOptions& options) {
  const sim::MatchState state = test::make_image_round({.logic = options.logic, .tracking = options.tracking});
  std::vector<sim::ImageBlock> blocks;
  const sim::StateImage image = sim::build_state_image(state, &blocks);
  if (!options.out.empty()) {
    const std::filesystem::path folder(options.out);
    if (!write_file(folder / "image.hashed", image.hashed) || !write_file(folder / "image.unhashed", image.unhashed)) {
      std::fprintf(stderr, "pvr-simtool: the image files could not be written in %s\n", options.out.c_str());
      return 1;
    }
  }
  std::vector<Owner> objects;
  owners(state, state.objects.root_id(), objects);

  fmt::print("logic version {}: hashed {} bytes, unhashed {} bytes, checksum {:#010x}\n", options.logic,
             image.hashed.size(), image.unhashed.size(), sim::state_checksum(state));
  fmt::print("{:<8} {:>8} {:>6}  {:<11} {:>4}  {:<24} {}\n", "string", "offset", "length", "kind", "id", "owner",
             "name");
  // The match and world blocks come first and last; the objects' blocks
  // stand between, in the order of the walk.
  std::size_t object = 0;
  // The blocks still due to objects[object - 1]. With counts 2, 0 and 3, the first two rows go to
  // the first object, and the third row skips the empty one and goes to the last.
  std::size_t left = 0;
  for (const sim::ImageBlock& block : blocks) {
    const bool own = block.owner != "match" && block.owner != "world";
    std::string kind = "-";
    std::string id = "-";
    if (own) {
      while (left == 0 && object < objects.size()) left = objects[object++].blocks;
      // Still 0 when the objects have run out; the row then keeps its dashes.
      if (left != 0) {
        kind = kKindNames[objects[object - 1].kind];
        id = std::to_string(objects[object - 1].id);
        --left;
      }
    }
    fmt::print("{:<8} {:>8} {:>6}  {:<11} {:>4}  {:<24} {}\n", block.hashed ? "hashed" : "unhashed", block.offset,
               block.size, kind, id, block.owner, block.name);
  }
  return 0;
}

}  // namespace pvr::tools
