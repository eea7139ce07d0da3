/// @file state_image_test.cpp The state image: its blocks and their sizes by
/// logic version, the read-back and its failures, the checksum and the
/// instant replay's restore.
#include "sim/core/state_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "support/image_round_fixture.h"

namespace pvr::sim {

// Has to stay outside the unnamed namespace: GoogleTest finds PrintTo by argument-dependent lookup
// in the namespace of ImageBlock, and that lookup does not follow into an unnamed one. The
// unhashed mark matters because an offset counts within one of the image's two strings.
void PrintTo(const ImageBlock& b, std::ostream* os) {
  *os << b.owner << ": " << b.name << " at " << b.offset << (b.hashed ? "" : " unhashed") << ", " << b.size;
}

namespace {

using pvr::test::ImageRoundSpec;
using pvr::test::make_image_round;

// Returns the first block with the name, whatever its owner if none is given, or nullptr. The
// pointer leads into the caller's vector and is good only while that vector is unchanged.
const ImageBlock* find_block(const std::vector<ImageBlock>& blocks, std::string_view name,
                             std::string_view owner = {}) {
  const auto it = std::find_if(blocks.begin(), blocks.end(), [&](const ImageBlock& b) {
    return b.name == name && (owner.empty() || b.owner == owner);
  });
  return it == blocks.end() ? nullptr : &*it;
}

StateImage image_of(const MatchState& state, std::vector<ImageBlock>* blocks = nullptr) {
  return build_state_image(state, blocks);
}

/// Whether byte n of the first body of the kind reaches the image.
template <class Kind>
bool imaged(MatchState state, std::size_t n) {
  // The state is a copy, so changing a byte doesn't reach the caller's round. If the state has no
  // body of the kind, the two images are equal and the answer is false.
  const StateImage before = image_of(state);
  for (auto& node : state.objects) {
    if (Kind* body = std::get_if<Kind>(&node.body)) {
      // XOR with a value other than 0 changes the byte whatever it held, so equal images mean that
      // it was left out. The offset n counts from the start of the body, not of its block.
      reinterpret_cast<std::uint8_t*>(body)[n] ^= 0x5A;
      break;
    }
  }
  return image_of(state) != before;
}

// The image leaves out the byte of a fire's spread in progress; a spread
// never outlasts its frame, so a fire comes back with none, as it was made.
TEST(StateImage, AFireReadBackHasNoSpreadInProgress) {
  const MatchState state = make_image_round();
  const auto back = read_state_image(image_of(state), state.settings);
  ASSERT_TRUE(back.has_value());
  int fires = 0;
  for (const ObjectTree::Node& node : back->objects) {
    if (const auto* fire = std::get_if<Fire>(&node.body)) {
      EXPECT_EQ(fire->pending, -1);
      ++fires;
    }
  }
  // Guards the loop above, which would pass without checking anything if no fire came back.
  EXPECT_EQ(fires, 1);
}

// Goes from state to image to state to image and compares the images and descriptors. The states
// themselves are not compared, since bytes that a logic version leaves out cannot come back;
// object and entity counts and the tracking flag stand in for them.
TEST(StateImage, ReadsBackToTheSameImageAtEveryLogicVersion) {
  // Several values sit on both sides of a change in layout, such as 59 and 60, 100 and 101, 300
  // and 301, or 496 and 497. A new version limit in the image needs its neighbours added here.
  for (const std::int32_t logic : {-1, 29, 40, 59, 60, 76, 79, 92, 100, 101, 300, 301, 391, 496, 497, 500}) {
    for (const bool tracking : {false, true}) {
      SCOPED_TRACE(std::to_string(logic) + (tracking ? " tracking" : ""));
      const MatchState state = make_image_round({.logic = logic, .tracking = tracking});
      std::vector<ImageBlock> blocks;
      const StateImage image = image_of(state, &blocks);
      const auto back = read_state_image(image, state.settings);
      ASSERT_TRUE(back.has_value()) << back.error().code << " at " << back.error().position;
      std::vector<ImageBlock> blocks_back;
      EXPECT_EQ(image_of(*back, &blocks_back), image);
      // An ASSERT, because the loop below indexes both lists by the size of one.
      ASSERT_EQ(blocks_back.size(), blocks.size());
      // Below 52 the teams of fires and gas clouds are not carried, nor
      // their names.
      if (logic < 52) {
        for (auto& b : blocks_back) b.owner.clear();
        for (auto& b : blocks) b.owner.clear();
      }
      for (std::size_t i = 0; i < blocks.size(); ++i) ASSERT_EQ(blocks_back[i], blocks[i]) << i;
      EXPECT_EQ(back->objects.size(), state.objects.size());
      EXPECT_EQ(back->entities.size(), state.entities.size());
      EXPECT_EQ(back->tracking, state.tracking);
    }
  }
}

TEST(StateImage, DescriptorsDoNotChangeTheStrings) {
  const MatchState state = make_image_round();
  std::vector<ImageBlock> blocks;
  const StateImage described = image_of(state, &blocks);
  // Asking for descriptors must not alter the image, otherwise a state would compare differently
  // depending on who built it.
  EXPECT_EQ(image_of(state), described);
  for (const ImageBlock& b : blocks) EXPECT_EQ(b.offset % 4, 0u) << b.name;
  // Every kind names its object as the descriptors show it.
  for (const char* owner : {"manager", "listener 0x19", "listener 0x1b", "team 2", "worm 2.1", "landscape", "decor",
                            "oil drum"}) {
    EXPECT_TRUE(std::any_of(blocks.begin(), blocks.end(), [&](const ImageBlock& b) { return b.owner == owner; }))
        << owner;
  }
  EXPECT_EQ(blocks.front().name, "frame block");
  EXPECT_EQ(blocks.front().owner, "match");
}

// Follows the blocks that come and go: the random block's last word from 101 on, the weapon drop
// flags from 301 unless rules_301 is set, and the frame-time scale at 497 but not at 496.
TEST(StateImage, MatchBlocksFollowTheLogicVersion) {
  struct Case {
    std::int32_t logic;
    std::uint8_t rules_301;
    bool cleared_word;
    bool drop_flags;
    bool frame_time_scale;
    std::size_t handles;
  };
  // The two registry sizes are 12 bytes an entry plus 8: 12296 bytes for 1024 entries, and 3080
  // for the 256 entries used at logic 59.
  constexpr std::size_t kFull = 12 * 1024 + 8;
  constexpr std::size_t kSmall = 12 * 256 + 8;
  for (const Case& c : {Case{100, 0, false, false, false, kFull}, Case{101, 0, true, false, false, kFull},
                        Case{300, 0, true, false, false, kFull}, Case{301, 0, true, true, false, kFull},
                        Case{301, 1, true, false, false, kFull}, Case{496, 0, true, true, false, kFull},
                        Case{497, 0, true, true, true, kFull}, Case{59, 0, false, false, false, kSmall}}) {
    SCOPED_TRACE(c.logic);
    MatchState state = make_image_round({.logic = c.logic, .rules_301 = c.rules_301});
    std::vector<ImageBlock> blocks;
    const StateImage image = image_of(state, &blocks);
    const ImageBlock* random = find_block(blocks, "random block");
    ASSERT_NE(random, nullptr);
    EXPECT_EQ(random->size, 4124u);
    // The descriptor gives 4124 bytes in each case, but at logic 100 the next block starts after
    // 4120. The 4 missing bytes are the random block's last word, so a block's end must not be
    // worked out from its declared size.
    EXPECT_EQ(find_block(blocks, "team region")->offset - random->offset, c.cleared_word ? 4124u : 4120u);
    // Flips a bit of the word in question: the image changes from logic 101 on and stays the same
    // at 59 and 100.
    state.random_cleared[1] ^= 1;
    EXPECT_EQ(image_of(state) != image, c.cleared_word);
    EXPECT_EQ(find_block(blocks, "handle registry")->size, c.handles);
    EXPECT_EQ(find_block(blocks, "weapon drop flags") != nullptr, c.drop_flags);
    EXPECT_EQ(find_block(blocks, "frame-time scale") != nullptr, c.frame_time_scale);
  }
}

TEST(StateImage, MarkerAndPaddingBeforeTheWorld) {
  const MatchState state = make_image_round();
  std::vector<ImageBlock> blocks;
  const StateImage image = image_of(state, &blocks);
  const ImageBlock* water = find_block(blocks, "world water");
  ASSERT_NE(water, nullptr);
  EXPECT_EQ(water->owner, "world");
  // The 33 is one past a multiple of 4; three 0xFF pad to the block.
  EXPECT_EQ(image.hashed[water->offset - 4], std::byte{33});
  for (std::size_t i = 3; i >= 1; --i) EXPECT_EQ(image.hashed[water->offset - i], std::byte{0xFF});
  EXPECT_FALSE(find_block(blocks, "world settling")->hashed);
}

TEST(StateImage, TrackingAddsOnlyAnUnhashedBlock) {
  MatchState state = make_image_round();
  const StateImage without = image_of(state);
  state.tracking = 1;
  std::vector<ImageBlock> blocks;
  const StateImage with = image_of(state, &blocks);
  // The hashed string is what the checksum takes in, so switching tracking on leaves the checksum
  // alone. Only the unhashed string grows, and the tracked objects are its last 400 bytes.
  EXPECT_EQ(with.hashed, without.hashed);
  const ImageBlock* tracked = find_block(blocks, "tracked objects");
  ASSERT_NE(tracked, nullptr);
  EXPECT_FALSE(tracked->hashed);
  EXPECT_EQ(tracked->size, 400u);
  EXPECT_EQ(with.unhashed.size(), tracked->offset + 400);
}

// A descriptor keeps the full size of its block even where the logic version writes less. Each row
// therefore probes single bytes of the body: those in the first list must change the image when
// flipped, those in the second must not.
TEST(StateImage, KindBlocksShortenedByLogicVersionKeepTheirDeclaredSize) {
  struct Case {
    std::int32_t logic;
    const char* name;
    std::size_t declared;
    // Points to the instance of the imaged template for the row's body type, so that rows of
    // different kinds fit in one table.
    bool (*imaged)(MatchState, std::size_t);
    /// Body bytes that reach the image, and those that don't.
    std::vector<std::size_t> in;
    std::vector<std::size_t> out;
  };
  // Offsets are written as block start plus byte. The worm block starts at body byte 208 and
  // declares 584 bytes: at logic 29 byte 551 is the last one written, at 30 byte 571, at 92 byte
  // 575, at 391 byte 579 and at 392 byte 583. Gaps can lie inside a block too: at logic 100 the
  // manager's bytes 72 to 75 are left out while 76 is written, and at 79 the crate's bytes 360 to
  // 935 are missing while 936 is there.
  const std::vector<Case> cases{
      {29, "worm block", 584, imaged<Worm>, {208 + 551}, {208 + 552, 208 + 583}},
      {30, "worm block", 584, imaged<Worm>, {208 + 571}, {208 + 572}},
      {92, "worm block", 584, imaged<Worm>, {208 + 575}, {208 + 576}},
      {391, "worm block", 584, imaged<Worm>, {208 + 579}, {208 + 580}},
      {392, "worm block", 584, imaged<Worm>, {208 + 583, 1139, 1148}, {1149, 1152, 1172, 1200}},
      {100, "manager frame block", 96, imaged<Manager>, {4 + 71, 4 + 76, 411}, {4 + 72, 4 + 75, 412}},
      {101, "manager frame block", 96, imaged<Manager>, {4 + 72}, {2}},
      {76, "team block", 888, imaged<Team>, {4 + 79, 892, 915}, {4 + 80, 916}},
      {40, "crate block", 940, imaged<Crate>, {8, 175, 208, 208 + 359}, {2, 7, 200, 201, 207, 208 + 360, 208 + 936}},
      {79, "crate block", 940, imaged<Crate>, {208 + 359, 208 + 936}, {208 + 360, 208 + 935}},
      {80, "crate block", 940, imaged<Crate>, {208 + 360}, {}},
      {29, "mine block", 152, imaged<Mine>, {208 + 147}, {208 + 148}},
      {40, "oil drum block", 24, imaged<OilDrum>, {208 + 19}, {208 + 20}},
      {40, "fire block", 120, imaged<Fire>, {4 + 115}, {4 + 116, 124}},
      {51, "gas cloud block", 56, imaged<GasCloud>, {4 + 51}, {4 + 52}},
      {52, "gas cloud block", 56, imaged<GasCloud>, {4 + 55}, {2}},
      {500, "listener passes", 100, imaged<Listener>, {2, 101}, {}},
      {500, "strike block", 468, imaged<Strike>, {4, 471}, {3}},
      {500, "Dragon Ball block", 84, imaged<DragonBall>, {4, 87}, {3}},
      {500, "arrow block", 76, imaged<Arrow>, {208, 283}, {}},
      {500, "timed charge block", 96, imaged<TimedCharge>, {208, 303}, {}},
      {500, "strike worm animation", 348, imaged<StrikeWorm>, {208, 639}, {}},
      {500, "landscape block", 16, imaged<Landscape>, {223}, {}},
      {500, "gravestone block", 32, imaged<Gravestone>, {239}, {}},
      {500, "decor block", 36, imaged<Decor>, {4, 39}, {3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.logic));
    const MatchState state = make_image_round({.logic = c.logic});
    std::vector<ImageBlock> blocks;
    // Called for the descriptors alone; the probes below build their own images, two for each
    // byte.
    image_of(state, &blocks);
    const ImageBlock* block = find_block(blocks, c.name);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->size, c.declared);
    for (const std::size_t n : c.in) EXPECT_TRUE(c.imaged(state, n)) << n;
    for (const std::size_t n : c.out) EXPECT_FALSE(c.imaged(state, n)) << n;
  }
}

// Leaving a byte out loses its value, and the reader has to put 0 there. Both rounds hold other
// values beforehand, so a zero afterwards comes from the read and not from the fixture.
TEST(StateImage, LeftOutBytesReadBackAsZero) {
  {
    const MatchState state = make_image_round({.logic = 60});
    const auto back = read_state_image(image_of(state), state.settings);
    ASSERT_TRUE(back.has_value());
    for (const auto& node : back->objects) {
      if (const Crate* crate = std::get_if<Crate>(&node.body)) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(crate);
        EXPECT_TRUE(std::all_of(bytes + 208 + 360, bytes + 208 + 936, [](std::uint8_t b) { return b == 0; }));
        // Shows that the crate really was read, since a crate left wholly at zero would pass the
        // check above.
        EXPECT_NE(crate->opener_team, 0);
      }
    }
  }
  const MatchState state = make_image_round({.logic = 100});
  const auto back = read_state_image(image_of(state), state.settings);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->objects.manager_at(1).rain_team, 0);  // frame block bytes 72 to 75
  EXPECT_NE(state.objects.manager_at(1).rain_team, 0);
  EXPECT_EQ(back->random_cleared[1], 0);
}

// A child id of 0 is an empty place in the list and adds nothing to the image, and setting dead on
// a node changes nothing either. An id that belongs to no object, like 999, throws, as does a
// state without a root.
TEST(StateImage, ChildIdZeroIsSkippedAndDeadNodesAreWritten) {
  MatchState state = make_image_round();
  const StateImage before = image_of(state);
  state.objects.at(1).children.ids.insert(state.objects.at(1).children.ids.begin(), 0);
  state.objects.at(2).dead = 1;
  EXPECT_EQ(image_of(state), before);
  state.objects.at(1).children.ids.push_back(999);
  EXPECT_THROW(image_of(state), std::out_of_range);
  EXPECT_THROW(image_of(MatchState{}), std::out_of_range);
}

TEST(StateImage, EntityListsAndPlannedArcs) {
  MatchState state = make_image_round();
  // An entity missing from its layer's list writes no position and comes
  // back at the list's end.
  const ObjectId crate_id = [&] {
    for (const auto& node : state.objects) {
      if (std::holds_alternative<Crate>(node.body)) return node.id;
    }
    return ObjectId{0};
  }();
  Entity& entity = *entity_of(state, crate_id);
  // Takes the crate out of its layer's list while its entity still names a layer, so that the
  // writer finds no position for it.
  state.layers[entity.layer].remove(crate_id);
  // Looks for a layer with an empty list. The ids 0 and 77 put there are not the crate's, so after
  // reading back the crate must be the only entry of that layer.
  std::uint32_t free_layer = 0;
  while (!state.layers[free_layer].ids.empty()) ++free_layer;
  entity.layer = free_layer;
  state.layers[free_layer].ids = {0, 77};
  // A line of 0 steps still gets its planned arc block, with size 0. A reader or writer that
  // dropped the empty block would disagree with the other about what follows.
  entity.on_line = 1;
  entity.line_steps = 0;
  entity.planned_arc.clear();
  std::vector<ImageBlock> blocks;
  const StateImage image = image_of(state, &blocks);
  const auto arc = std::find_if(blocks.begin(), blocks.end(), [&](const ImageBlock& b) {
    return b.name == "planned arc" && b.owner.starts_with("crate");
  });
  ASSERT_NE(arc, blocks.end());
  EXPECT_EQ(arc->size, 0u);
  const auto back = read_state_image(image, state.settings);
  ASSERT_TRUE(back.has_value());
  const auto& layer = back->layers[free_layer].ids;
  ASSERT_EQ(layer.size(), 1u);  // the two entries were never written
  EXPECT_TRUE(std::holds_alternative<Crate>(back->objects.at(layer.back()).body));

  // A line reads back exactly line_steps entries, whatever was written.
  entity.line_steps = 3;
  entity.planned_arc = {{1, 2}, {3, 4}, {5, 6}};
  const auto arc_back = read_state_image(image_of(state), state.settings);
  ASSERT_TRUE(arc_back.has_value());
  // Uses the crate's id from the first read-back to look into the second. This works because both
  // images hold the same objects, and the reader gives them the same ids.
  EXPECT_EQ(entity_of(*arc_back, layer.back())->planned_arc, entity.planned_arc);
}

TEST(StateImage, ReadFailuresGiveTheirCodes) {
  const MatchState state = make_image_round();
  std::vector<ImageBlock> blocks;
  const StateImage image = image_of(state, &blocks);
  // Turns a successful read into code -1, since 0 is itself one of the error codes.
  const auto code_of = [&](const StateImage& changed, const MatchSettings& settings) {
    const auto back = read_state_image(changed, settings);
    return back ? ImageReadError{-1, 0, 0} : back.error();
  };
  {
    StateImage longer = image;
    // One byte too many in either string gives code 2. For the hashed string the position is the
    // old size, which is where reading ended and the extra byte begins.
    longer.hashed.push_back(std::byte{0});
    EXPECT_EQ(code_of(longer, state.settings).code, 2);
    EXPECT_EQ(code_of(longer, state.settings).position, image.hashed.size());
    longer = image;
    longer.unhashed.push_back(std::byte{0});
    EXPECT_EQ(code_of(longer, state.settings).code, 2);
  }
  {
    StateImage shorter = image;
    // One byte too few in either string gives code 1, the reader having run out before its last
    // block was complete.
    shorter.hashed.pop_back();
    EXPECT_EQ(code_of(shorter, state.settings).code, 1);
    shorter = image;
    shorter.unhashed.pop_back();
    EXPECT_EQ(code_of(shorter, state.settings).code, 1);
  }
  {
    MatchSettings old = state.settings;
    // Logic -2 is refused with code 0 at position 0, before a byte of the image is used. The
    // read-back test above shows that -1 is still accepted.
    old.set_i32(0, -2);
    EXPECT_EQ(code_of(image, old), (ImageReadError{0, 0, 0}));
  }
  {
    StateImage marker = image;
    const std::size_t at = find_block(blocks, "world water")->offset - 4;
    marker.hashed[at] = std::byte{34};
    // The position is at + 1 because the marker byte has been read by the time it is compared. The
    // class byte below is reported in the same way, with its value 13 as the error's third field.
    EXPECT_EQ(code_of(marker, state.settings), (ImageReadError{3, at + 1, 0}));
  }
  {
    // The first child of the root starts with a byte that is no class.
    StateImage stranger = image;
    const std::size_t at = find_block(blocks, "world water")->offset + 12 + 5;
    stranger.hashed[at] = std::byte{13};
    EXPECT_EQ(code_of(stranger, state.settings), (ImageReadError{4, at + 1, 13}));
  }
}

TEST(StateImage, EntityAndNestingFailures) {
  // Breaks the state and not the bytes: the writer puts out the bad value without complaint, and
  // it is the reader that refuses it. A result of -1 means that the image read back.
  const auto failure = [](MatchState& state) {
    const auto back = read_state_image(image_of(state), state.settings);
    return back ? -1 : back.error().code;
  };
  MatchState state = make_image_round();
  {
    MatchState s = state;
    // Each block below works on its own copy, so only one fault is present at a time. Layer 32
    // gives code 5, and a line of 65 steps gives code 7.
    entity_of(s, s.entities[0])->layer = 32;
    EXPECT_EQ(failure(s), 5);
  }
  {
    MatchState s = state;
    Entity& e = *entity_of(s, s.entities[0]);
    e.on_line = 1;
    e.line_steps = 65;
    EXPECT_EQ(failure(s), 7);
  }
  {
    MatchState s = state;
    // Puts 65536 ids of 0 in front of the real entities. The list's length is refused with code 6,
    // so the reader doesn't go on to work through it.
    s.entities.ids.insert(s.entities.ids.begin(), 65536, ObjectId{0});
    EXPECT_EQ(failure(s), 6);
  }
  // Nine levels of listeners below the root fail; eight read back.
  for (const int levels : {8, 9}) {
    MatchState s = make_image_round();
    ObjectId parent = s.objects.root_id();
    // Hangs each listener below the one before, which makes a chain as deep as levels. The limit
    // is on depth and not on the number of children.
    for (int i = 0; i < levels; ++i) parent = s.objects.add_child(parent, Listener{BodyTag{0, 30}});
    EXPECT_EQ(failure(s), levels == 8 ? -1 : 8) << levels;
  }
}

TEST(Checksum, HashesBytesAndRows) {
  // The hash multiplies by 8 and adds the next byte: 97 * 8 + 98 is 874, and 874 * 8 + 99 is 7091.
  EXPECT_EQ(hash_bytes(pvr::utils::bytes_of("abc")), 7091u);
  EXPECT_EQ(hash_bytes({}), 0u);
  const std::vector<std::byte> pixels(4 * 3, std::byte{1});
  // 7 pixels hash no byte of a row, 9 pixels one.
  EXPECT_EQ(hash_rows({pixels, 7, 3, 4, 1}), 0u);
  EXPECT_EQ(hash_rows({pixels, 9, 3, 4, 1}), 3u);
  // Sixteen pixels are two bytes a row, both 1, so a row hashes to 1 * 8 + 1 = 9. Rows start again
  // from 0 and are added up, which gives 27 for three rows; running the hash on from row to row
  // would give another number.
  EXPECT_EQ(hash_rows({pixels, 16, 3, 4, 1}), 3 * ((1u << 3) + 1));
  EXPECT_EQ(hash_rows({pixels, -5, 3, 4, 1}), 0u);
  // Rows past the pixels read 0.
  EXPECT_EQ(hash_rows({pixels, 16, 5, 4, 1}), 3 * ((1u << 3) + 1));

  const MatchState state = make_image_round({.land_width = 13, .land_height = 5});
  const LandBitmap& land = state.land_bitmap;
  // At a width of 13 only one whole byte of a row is hashed, and the last 5 pixels don't count.
  // The checksum is the sum of this and the hash of the image's hashed string; the unhashed string
  // has no part in it.
  const std::uint32_t rows = hash_rows({std::as_bytes(std::span(land.bits)), 13, 5, land.row_bytes, 1});
  EXPECT_EQ(state_checksum(state), rows + hash_bytes(image_of(state).hashed));
}

// Needs both the taken mark and the exact frame. Frame 41 is not due, so a caller that misses
// frame 40 doesn't get a late snapshot.
TEST(Snapshot, DueAtItsFrame) {
  MatchState state;
  state.frame_block.frame = 40;
  state.status.sync_snapshot_frame = 40;
  EXPECT_FALSE(sync_snapshot_due(state));
  state.status.sync_snapshot_taken = 1;
  EXPECT_TRUE(sync_snapshot_due(state));
  state.frame_block.frame = 41;
  EXPECT_FALSE(sync_snapshot_due(state));
}

// Separates what a restore brings back from what it keeps. The object tree and frame block return
// to the snapshot; the land, session block and notes stay as they are now; the mine ids and
// collision cache are emptied; and the team counts are worked out afresh.
TEST(Snapshot, RestoreBringsTheImageBackAndKeepsTheRest) {
  MatchState state = make_image_round();
  state.session[3] = 9;
  // Records 0 and 1 are teams 1 and 2. With local player 0 they give 1 local and 1 remote active
  // team, and the last active team is 2 with player 3, as checked at the end.
  state.teams.records[0].active = 1;
  state.teams.records[0].player = 0;
  state.teams.records[1].active = 1;
  state.teams.records[1].player = 3;
  state.local_player = 0;
  std::int32_t drowning = 0;
  for (auto& node : state.objects) {
    if (Worm* worm = std::get_if<Worm>(&node.body)) {
      // Starts with no worm counted as drowning, so that exactly one differs between the snapshot
      // and the later state.
      worm->drowning_counted = 0;
    }
  }
  const StateImage snapshot = image_of(state);
  const MatchState at_snapshot = *read_state_image(snapshot, state.settings);

  // Afterwards: a worm starts drowning, the frame moves on, the land and
  // the status block change.
  for (auto& node : state.objects) {
    if (Worm* worm = std::get_if<Worm>(&node.body)) {
      worm->drowning_counted = 1;
      ++drowning;
      break;
    }
  }
  state.status.drowning_worms = 5;
  state.frame_block.frame += 100;
  // An object the snapshot doesn't know. Comparing the trees after the restore shows that it is
  // gone again.
  state.objects.add_child(2, Fire{});
  state.land_bitmap.bits[0] ^= 0xFF;
  state.status.mine_ids = {4, 5};
  state.status.collision_cache.object = 7;
  state.fidelity_notes.push_back("a note");
  // Copied after the flip, so the later comparison proves that the restore leaves the changed land
  // in place.
  const LandBitmap land = state.land_bitmap;

  ASSERT_TRUE(restore_for_instant_replay(state, snapshot).has_value());
  EXPECT_EQ(image_of(state), snapshot);
  EXPECT_EQ(state.objects, at_snapshot.objects);
  EXPECT_EQ(state.frame_block, at_snapshot.frame_block);
  // The counter isn't part of the image, so it is corrected: one worm is counted now but was not
  // in the snapshot, and 5 becomes 4.
  EXPECT_EQ(state.status.drowning_worms, 5 - drowning);
  EXPECT_EQ(state.land_bitmap, land);
  EXPECT_EQ(state.session[3], 9);
  EXPECT_TRUE(state.status.mine_ids.empty());
  EXPECT_EQ(state.status.collision_cache, CollisionCache{});
  EXPECT_EQ(state.fidelity_notes.size(), 1u);
  EXPECT_EQ(state.status.camera_focus, 14);
  EXPECT_EQ(state.status.active_teams, 2);
  EXPECT_EQ(state.status.active_with_player, 2);
  EXPECT_EQ(state.status.active_local, 1);
  EXPECT_EQ(state.status.active_remote, 1);
  EXPECT_EQ(state.status.active_last_team, 2);
  EXPECT_EQ(state.status.active_last_player, 3);
}

// The snapshot has to be read in full before the state is touched. If it were restored piece by
// piece, the missing last byte would be noticed only after much had been overwritten.
TEST(Snapshot, ASnapshotThatDoesNotReadBackLeavesTheState) {
  MatchState state = make_image_round();
  StateImage snapshot = image_of(state);
  snapshot.hashed.pop_back();
  state.frame_block.frame = 12345;
  // Taken after the frame is set to 12345, a value that a partial restore would replace, so the
  // comparison below would show it.
  const MatchState before = state;
  const auto restored = restore_for_instant_replay(state, snapshot);
  ASSERT_FALSE(restored.has_value());
  EXPECT_EQ(restored.error().code, 1);
  EXPECT_EQ(state, before);
}

}  // namespace
}  // namespace pvr::sim
