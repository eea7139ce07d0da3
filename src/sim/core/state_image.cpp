/// @file state_image.cpp Building the state image and reading it back.
#include "sim/core/state_image.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

#include "sim/core/image_blocks.h"

namespace pvr::sim {

// The image copies the state's regions as they stand in memory.
static_assert(std::endian::native == std::endian::little);

// Hashed words that the rules name without saying where they stand, and the
// places this program gives them (block offsets in the image):
// - the standings' bars: the twelve words of the random block after
//   `outcome` hold bar_shown for teams 1 to 6 (4,076 to 4,099), then
//   bar_target (4,100 to 4,123); twelve words are all there is room for, so
//   the word before the team region that set-up sets (0, or 6 below logic
//   52) is team 6's bar target;
// - round_kills and round_damage: the team region's two leading words,
//   cleared at start (team region 0 and 4);
// - a team record's score and utility bits: the first of its nine words
//   after the worms, the one round results report (record byte 1,272), and
//   the third, cleared at start (1,280);
// - a worm record's own counters, in words no other rule names (counting
//   from 0): ropes 2, announcements 3, turn seconds 7, distance beyond the
//   sides 10, height above the top 11, time in play 13, the busy flag 14
//   (the teleport count, word 1, is named).
// The view reads three more record words that no rule places, a team's
// used-weapon mask and standings-zero word and a worm's roster flag word;
// the state keeps none of them.

namespace image {

namespace {

// Turns a MatchState into two byte strings, one hashed and one not, and reads them back. The run
// tables say which half-open byte ranges of a block a logic version carries; {0, 4056}, {4060,
// 4124} leaves out one word. build_state_image drives a Writer and read_state_image a Reader
// through the same sequence of blocks, and image::kind_data is handed either one for an object's
// own data. That sequence and the block sizes follow from the settings, so both sides must work
// from equal settings, and a change on one side needs its twin on the other.
constexpr std::array<Run, 2> kRandomOld{{{0, 4056}, {4060, 4124}}};
constexpr std::array<Run, 2> kManagerOld{{{0, 72}, {76, 96}}};
constexpr std::array<Run, 1> kTeamOld{{{0, 80}}};
constexpr std::array<Run, 1> kWorm580{{{0, 580}}};
constexpr std::array<Run, 1> kWorm576{{{0, 576}}};
constexpr std::array<Run, 1> kWorm572{{{0, 572}}};
constexpr std::array<Run, 1> kWorm552{{{0, 552}}};
constexpr std::array<Run, 1> kProjectileOld{{{0, 720}}};
// The middle form keeps the first 360 bytes and the word at 936, 364 bytes in all, and leaves out
// the 576 between them.
constexpr std::array<Run, 2> kCrateMiddle{{{0, 360}, {936, 940}}};
constexpr std::array<Run, 1> kCrateOld{{{0, 360}}};
constexpr std::array<Run, 1> kMineOld{{{0, 148}}};
constexpr std::array<Run, 1> kOilDrumOld{{{0, 20}}};
constexpr std::array<Run, 1> kFireOld{{{0, 116}}};
constexpr std::array<Run, 1> kGasCloudOld{{{0, 52}}};

}  // namespace

// Writing and reading must use the runs of the same version, or the reads after this block fall
// out of step. Logic 100 still takes the shorter form, 101 the whole block.
Runs random_block_runs(std::int32_t lv) {
  return lv <= 100 ? Runs(kRandomOld) : Runs(kWhole<4124>);
}
Runs manager_frame_runs(std::int32_t lv) {
  return lv < 101 ? Runs(kManagerOld) : Runs(kWhole<96>);
}
Runs team_block_runs(std::int32_t lv) {
  return lv < 77 ? Runs(kTeamOld) : Runs(kWhole<888>);
}
// Tested from the oldest up, so the first match wins: logic 29 has 552 bytes, 30 has 572, 52 has
// 576, 93 has 580 and 392 the whole 584.
Runs worm_block_runs(std::int32_t lv) {
  if (lv < 30) return kWorm552;
  if (lv < 52) return kWorm572;
  if (lv < 93) return kWorm576;
  if (lv < 392) return kWorm580;
  return kWhole<584>;
}
Runs projectile_block_runs(std::int32_t lv) {
  return lv < 30 ? Runs(kProjectileOld) : Runs(kWhole<728>);
}
Runs crate_block_runs(std::int32_t lv) {
  if (lv < 41) return kCrateOld;
  if (lv < 80) return kCrateMiddle;
  return kWhole<940>;
}
Runs mine_block_runs(std::int32_t lv) {
  return lv < 30 ? Runs(kMineOld) : Runs(kWhole<152>);
}
Runs oil_drum_block_runs(std::int32_t lv) {
  return lv < 41 ? Runs(kOilDrumOld) : Runs(kWhole<24>);
}
Runs fire_block_runs(std::int32_t lv) {
  return lv < 41 ? Runs(kFireOld) : Runs(kWhole<120>);
}
Runs gas_cloud_block_runs(std::int32_t lv) {
  return lv < 52 ? Runs(kGasCloudOld) : Runs(kWhole<56>);
}

}  // namespace image

namespace {

using image::Runs;
using image::Text;
using pvr::utils::Bytes;

constexpr std::size_t kEntityWords = 168;
static_assert(offsetof(Entity, layer) == 0);
// With the assert above, this pins both ends of the raw copy: layer is its first word and damage
// its last. planned_arc is not part of it and is written step by step.
static_assert(offsetof(Entity, damage) + 4 == kEntityWords);

constexpr std::size_t kRandomBlockSize = 4124;
constexpr std::size_t kWormUnhashedSize = 12;
constexpr std::size_t kTrackedSize = 400;
constexpr std::uint8_t kMatchMarker = 33;
constexpr std::uint8_t kManagerClass = image::kGameClass[0];
/// Objects nest at most this many levels below the root.
constexpr std::size_t kMaxDepth = 8;
constexpr std::int64_t kMaxListPosition = 65536;

/// The random block: the shuffle bags and the words after them, in order.
template <class State, class Visit>
void random_pieces(State& state, Visit&& visit) {
  // pack_random and unpack_random both walk this one list, so a piece added here lands at the same
  // offset in each. The sizes must add up to kRandomBlockSize, since the copies do not check it.
  visit(&state.bags, sizeof(state.bags));
  visit(&state.crate_sheep_option, 4);
  visit(&state.god_mode, 4);
  visit(&state.fall_mark, 4);
  visit(&state.random_cleared, sizeof(state.random_cleared));
  visit(&state.main_random, 4);
  visit(&state.second_random, 4);
  visit(&state.outcome, 4);
  visit(&state.random_tail, sizeof(state.random_tail));
}

std::array<std::byte, kRandomBlockSize> pack_random(const MatchState& state) {
  std::array<std::byte, kRandomBlockSize> out{};
  std::size_t at = 0;
  random_pieces(state, [&](const void* p, std::size_t n) {
    std::memcpy(out.data() + at, p, n);
    at += n;
  });
  return out;
}

void unpack_random(MatchState& state, const std::array<std::byte, kRandomBlockSize>& in) {
  std::size_t at = 0;
  random_pieces(state, [&](void* p, std::size_t n) {
    std::memcpy(p, in.data() + at, n);
    at += n;
  });
}

bool drop_flags_written(const MatchSettings& settings) {
  // Depends on the settings alone, so the reader knows whether the 24 bytes are there without a
  // flag in the image.
  return settings.logic_version() >= 301 && settings.rules_301() == 0;
}

std::uint32_t list_position(const IdList& list, ObjectId id) {
  const auto at = list.index_of(id);
  // All ones is -1 when read as signed, which Reader::place takes as no position.
  return at ? static_cast<std::uint32_t>(*at) : 0xFFFFFFFFu;
}

std::int32_t body_word(const std::byte* bytes, std::size_t at) {
  std::int32_t v = 0;
  std::memcpy(&v, bytes + at, 4);
  return v;
}

// Builds the label stored with an ImageBlock; it has no part in the image's bytes. The fixed
// offsets count from the pointer body_bytes gives, so they must follow any change in a body's
// layout.
std::string object_name(const ObjectBody& body) {
  const auto number = [](std::int32_t v) { return std::to_string(v); };
  return std::visit(
      [&](const auto& b) -> std::string {
        using B = std::remove_cvref_t<decltype(b)>;
        const std::byte* bytes = image::body_bytes(b);
        if constexpr (std::is_same_v<B, Manager>) {
          return "manager";
        } else if constexpr (std::is_same_v<B, Listener>) {
          constexpr char kHex[] = "0123456789abcdef";
          std::string out = "listener 0x";
          if (b.tag.class_id >= 16) out += kHex[b.tag.class_id >> 4];
          out += kHex[b.tag.class_id & 15];
          return out;
        } else if constexpr (std::is_same_v<B, Team>) {
          return "team " + number(b.team);
        } else if constexpr (std::is_same_v<B, Worm> || std::is_same_v<B, StrikeWorm>) {
          return std::string(std::is_same_v<B, Worm> ? "worm " : "strike worm ") + number(body_word(bytes, 208)) +
                 "." + number(body_word(bytes, 212));
        } else if constexpr (std::is_same_v<B, Landscape>) {
          return "landscape";
        } else if constexpr (std::is_same_v<B, Decor>) {
          return "decor";
        } else if constexpr (std::is_same_v<B, Gravestone>) {
          return "gravestone of team " + number(body_word(bytes, 208 + 24));
        } else if constexpr (std::is_same_v<B, Projectile>) {
          return "projectile of team " + number(body_word(bytes, 208 + 52));
        } else if constexpr (std::is_same_v<B, Crate>) {
          return "crate of kind " + number(body_word(bytes, 208 + 40));
        } else if constexpr (std::is_same_v<B, Mine>) {
          return "mine of team " + number(body_word(bytes, 208 + 72));
        } else if constexpr (std::is_same_v<B, OilDrum>) {
          return "oil drum";
        } else if constexpr (std::is_same_v<B, Fire>) {
          return "fire of team " + number(body_word(bytes, 4 + 116));
        } else if constexpr (std::is_same_v<B, Arrow>) {
          return "arrow of team " + number(body_word(bytes, 208 + 4));
        } else if constexpr (std::is_same_v<B, GasCloud>) {
          return "gas cloud of team " + number(body_word(bytes, 4 + 52));
        } else if constexpr (std::is_same_v<B, Strike>) {
          return "strike of team " + number(body_word(bytes, 4 + 424));
        } else if constexpr (std::is_same_v<B, DragonBall>) {
          return "Dragon Ball of team " + number(body_word(bytes, 4 + 40));
        } else {
          // A kind added to ObjectBody without its own branch stops the build here instead of
          // being named a timed charge.
          static_assert(std::is_same_v<B, TimedCharge>);
          return "timed charge of team " + number(body_word(bytes, 208 + 36));
        }
      },
      body);
}

// Appends to the two strings of a StateImage. Alignment counts from each string's own start, and
// the 0xFF padding is content like any other, so in the hashed string it enters the checksum. With
// blocks null nothing is listed, and the bytes come out the same.
class Writer {
 public:
  Writer(const MatchState& state, std::vector<ImageBlock>* blocks) : state_(state), blocks_(blocks) {
    // One allocation per string for a state of common size.
    image_.hashed.reserve(64 * 1024 + state.objects.size() * 1024);
    image_.unhashed.reserve(1024 + state.objects.size() * 32);
  }

  StateImage take() { return std::move(image_); }
  void set_owner(std::string owner) {
    if (blocks_ != nullptr) owner_ = std::move(owner);
  }

  void marker(std::uint8_t b) { image_.hashed.push_back(std::byte{b}); }

  void begin(Text text, std::string_view name, std::size_t size) {
    if (blocks_ == nullptr) return;
    const std::size_t length = string(text).size();
    // The offset is where the block will begin once padded: length 5 gives 8. Nothing is padded
    // yet, so the write that starts there must follow directly. The size noted is the full
    // block's, even when an older version's runs write less.
    blocks_->push_back({(length + 3) & ~std::size_t{3}, size, text == Text::hashed, std::string(name), owner_});
  }

  void range(Text text, const void* bytes, std::size_t n) {
    Bytes& s = string(text);
    pad(s, 4);
    const auto* p = static_cast<const std::byte*>(bytes);
    s.insert(s.end(), p, p + n);
  }

  void u16(Text text, std::uint16_t v) {
    Bytes& s = string(text);
    pad(s, 2);
    s.push_back(std::byte(v & 0xFF));
    s.push_back(std::byte(v >> 8));
  }
  void u32(Text text, std::uint32_t v) { range(text, &v, 4); }

  void block(Text text, std::string_view name, std::size_t size, const std::byte* bytes, Runs runs) {
    begin(text, name, size);
    // Starts and lengths in the run tables above are multiples of 4, so their runs join with no
    // padding between them.
    for (const image::Run& run : runs) range(text, bytes + run.from, run.to - run.from);
  }

  void entity_section(const Entity& entity, ObjectId id) {
    // With 12 bytes written, the markers take 12 and 13, 0xFF fills 14 and 15, and the entity
    // words begin at 16.
    marker(2);
    marker(3);
    block(Text::hashed, "entity block", kEntityWords, reinterpret_cast<const std::byte*>(&entity),
          image::kWhole<kEntityWords>);
    begin(Text::hashed, "world list indices", 8);
    // A layer past the table must not index it. Such an entity gets the no-position value here,
    // and the reader refuses its layer with code 5.
    const std::uint32_t layer_at =
        entity.layer < MatchState::kLayerCount ? list_position(state_.layers[entity.layer], id) : 0xFFFFFFFFu;
    u32(Text::hashed, layer_at);
    u32(Text::hashed, list_position(state_.entities, id));
    if (entity.on_line != 0) {
      begin(Text::hashed, "planned arc", 8 * entity.planned_arc.size());
      pad(image_.hashed, 4);
      // The reader takes the number of steps from entity.line_steps, so planned_arc must hold just
      // that many for the image to read back.
      for (const LineStep& step : entity.planned_arc) {
        u32(Text::hashed, static_cast<std::uint32_t>(step.bend));
        u32(Text::hashed, static_cast<std::uint32_t>(step.turn));
      }
    }
  }

  // Kept out of the hashed string, so a worm's remembered place cannot change the checksum. Bytes
  // 9 to 11 stay 0.
  void worm_unhashed(const Worm& worm) {
    std::array<std::byte, kWormUnhashedSize> bytes{};
    std::memcpy(bytes.data(), &worm.remembered_x, 4);
    std::memcpy(bytes.data() + 4, &worm.remembered_y, 4);
    bytes[8] = std::byte{worm.place_restored};
    block(Text::unhashed, "worm unhashed", kWormUnhashedSize, bytes.data(), image::kWhole<kWormUnhashedSize>);
  }

  // Writes depth first: the class, 1, the class again, the tag's two bytes, the children, a 0 that
  // ends them, and last the object's own data. Reader::object depends on this order.
  void object(ObjectId id) {
    const ObjectTree::Node& node = state_.objects.at(id);
    const std::uint8_t game_class = image::kGameClass[node.body.index()];
    const BodyTag tag = tag_of(node.body);
    marker(game_class);
    marker(1);
    marker(game_class);
    marker(tag.class_id);
    marker(tag.slot);
    for (const ObjectId child : node.children.ids) {
      if (child != 0) object(child);
    }
    marker(0);
    // Set after the children, as each of them puts its own name here.
    if (blocks_ != nullptr) owner_ = object_name(node.body);
    const std::int32_t lv = state_.settings.logic_version();
    std::visit([&](const auto& body) { image::kind_data(*this, body, id, lv); }, node.body);
  }

 private:
  Bytes& string(Text text) { return text == Text::hashed ? image_.hashed : image_.unhashed; }
  static void pad(Bytes& s, std::size_t a) {
    // Size 13 to 4 gives 3; the outer remainder makes an already aligned size give 0, not 4.
    const std::size_t n = (a - s.size() % a) % a;
    s.insert(s.end(), n, std::byte{0xFF});
  }

  const MatchState& state_;
  std::vector<ImageBlock>* blocks_;
  std::string owner_;
  StateImage image_;
};

/// One string being read: a position and a failed flag.
struct Cursor {
  pvr::utils::ByteView bytes;
  std::size_t position = 0;
  bool failed = false;

  /// Pads to the alignment and copies n bytes out; false (the string failed,
  /// nothing consumed, out left as it was) when they are not there.
  bool take(std::size_t align, std::size_t n, void* out) {
    if (failed) return false;
    const std::size_t at = (position + align - 1) / align * align;
    // Padding alone can put at past the end, so that is tested before the unsigned subtraction.
    // Comparing what is left with n also avoids an overflow in at + n.
    if (at > bytes.size() || bytes.size() - at < n) {
      failed = true;
      return false;
    }
    if (n != 0) std::memcpy(out, bytes.data() + at, n);
    position = at + n;
    return true;
  }
};

// Mirrors Writer and fills the state. Plain reads report nothing: on a short string they leave the
// target as it was or give 0, and finish turns the cursor's flag into code 1. Codes set on the way
// are 3 for a wrong marker, 4 for a class that cannot stand there, 5 for a layer, 6 for a list
// position, 7 for a step count and 8 for depth.
class Reader {
 public:
  // lv_ is taken from state.settings here, so the settings must be in place before the Reader is
  // made. The image and the state must both outlive it.
  Reader(const StateImage& image, MatchState& state)
      : hashed_{image.hashed}, unhashed_{image.unhashed}, state_(state), lv_(state.settings.logic_version()) {}

  const std::optional<ImageReadError>& error() const { return error_; }

  void fail(std::int32_t code, std::uint8_t byte = 0) {
    // The first error stays, since later ones may be only its consequences. The position is the
    // hashed string's even when the unhashed one ran short.
    if (!error_) error_ = ImageReadError{code, hashed_.position, byte};
  }

  void marker(std::uint8_t expected) {
    std::uint8_t b = 0;
    if (!hashed_.take(1, 1, &b)) {
      fail(1);
    } else if (b != expected) {
      fail(3);
    }
  }
  std::uint8_t byte() {
    std::uint8_t b = 0;
    hashed_.take(1, 1, &b);
    return b;
  }
  void range(Text text, void* out, std::size_t n) { cursor(text).take(4, n, out); }
  std::uint16_t u16(Text text) {
    std::uint16_t v = 0;
    cursor(text).take(2, 2, &v);
    return v;
  }
  std::uint32_t u32(Text text) {
    std::uint32_t v = 0;
    cursor(text).take(4, 4, &v);
    return v;
  }

  void block(Text text, std::string_view, std::size_t, std::byte* bytes, Runs runs) {
    // Bytes outside the runs are not touched, so the caller must have given them their values
    // beforehand.
    for (const image::Run& run : runs) range(text, bytes + run.from, run.to - run.from);
  }

  void entity_section(Entity& entity, ObjectId id) {
    marker(2);
    marker(3);
    range(Text::hashed, &entity, kEntityWords);
    const std::uint32_t layer_at = u32(Text::hashed);
    const std::uint32_t entity_at = u32(Text::hashed);
    if (entity.on_line != 0) {
      // Checked before the arc is sized, so a bad word cannot ask for a huge vector; 0 to 64 steps
      // are accepted.
      if (entity.line_steps < 0 || entity.line_steps > 64) {
        fail(7);
        return;
      }
      entity.planned_arc.assign(static_cast<std::size_t>(entity.line_steps), LineStep{});
      for (LineStep& step : entity.planned_arc) {
        step.bend = static_cast<std::int32_t>(u32(Text::hashed));
        step.turn = static_cast<std::int32_t>(u32(Text::hashed));
      }
    }
    // Must come before the layers are indexed below. Both lists are still untouched when it fails.
    if (entity.layer >= MatchState::kLayerCount) {
      fail(5);
      return;
    }
    place(state_.entities, entity_at, id);
    place(state_.layers[entity.layer], layer_at, id);
  }

  void worm_unhashed(Worm& worm) {
    std::array<std::byte, kWormUnhashedSize> bytes{};
    range(Text::unhashed, bytes.data(), bytes.size());
    std::memcpy(&worm.remembered_x, bytes.data(), 4);
    std::memcpy(&worm.remembered_y, bytes.data() + 4, 4);
    worm.place_restored = std::to_integer<std::uint8_t>(bytes[8]);
  }

  /// The object whose game class byte has been read (the root's expected).
  void object(std::uint8_t game_class, ObjectId parent, std::size_t depth) {
    marker(1);
    marker(game_class);
    BodyTag tag;
    tag.class_id = byte();
    tag.slot = byte();
    const std::size_t kind = kind_of_class(game_class);
    ObjectTree& tree = state_.objects;
    const ObjectId id = parent == 0 ? tree.add_root(zero_body(kind)) : tree.add_child(parent, zero_body(kind));
    // The children stand before this object's data in the string. The node is looked up only after
    // them, since adding objects may move what an earlier reference named.
    children(id, depth + 1);
    ObjectTree::Node& node = tree.at(id);
    std::visit(
        [&](auto& body) {
          body.tag = tag;
          image::kind_data(*this, body, id, lv_);
        },
        node.body);
  }

  void root() {
    marker(kManagerClass);
    object(kManagerClass, 0, 0);
  }

  /// The end: a failed string, then bytes left.
  void finish() {
    if (error_) return;
    // A string that ran short is reported ahead of bytes left over in the other.
    if (hashed_.failed || unhashed_.failed) {
      fail(1);
    } else if (hashed_.position != hashed_.bytes.size() || unhashed_.position != unhashed_.bytes.size()) {
      fail(2);
    }
  }

 private:
  Cursor& cursor(Text text) { return text == Text::hashed ? hashed_ : unhashed_; }

  static std::size_t kind_of_class(std::uint8_t game_class) {
    for (std::size_t k = 0; k < image::kGameClass.size(); ++k) {
      if (image::kGameClass[k] == game_class) return k;
    }
    return image::kGameClass.size();
  }

  template <std::size_t... I>
  static ObjectBody make_body(std::size_t kind, std::index_sequence<I...>) {
    // Turns the run-time kind into emplace<I>: the fold goes through the indices and only the
    // equal one acts.
    ObjectBody body;
    ((kind == I ? (void)body.emplace<I>() : (void)0), ...);
    return body;
  }

  /// A new body of the kind with every byte 0 (a worm's last two display
  /// cues at 1.0, as every new worm has them; a fire with no spread in
  /// progress, since a spread ends within the frame it began in and the
  /// image leaves its byte out).
  static ObjectBody zero_body(std::size_t kind) {
    ObjectBody body = make_body(kind, std::make_index_sequence<std::variant_size_v<ObjectBody>>{});
    std::visit([](auto& b) { b.tag = BodyTag{}; }, body);
    if (Entity* entity = entity_in(body)) std::memset(static_cast<void*>(entity), 0, kEntityWords);
    if (Fire* fire = std::get_if<Fire>(&body)) fire->pending = -1;
    return body;
  }

  void children(ObjectId parent, std::size_t depth) {
    // Reads class bytes until the 0 that ends the list. After an error deeper down the cursor may
    // stand inside an object, where the next byte would be mistaken for a class, so the loop
    // stops.
    while (!error_) {
      std::uint8_t b = 0;
      if (!hashed_.take(1, 1, &b)) {
        fail(1);
        return;
      }
      if (b == 0) return;
      const std::size_t kind = kind_of_class(b);
      // Kind 0 is the root's class, which cannot stand below another object.
      if (kind == 0 || kind >= image::kGameClass.size()) {
        fail(4, b);
        return;
      }
      // The root's children are at depth 1, so 8 passes and 9 fails; this bounds the recursion
      // between object and children.
      if (depth > kMaxDepth) {
        fail(8, b);
        return;
      }
      object(b, parent, depth);
    }
  }

  void place(IdList& list, std::uint32_t position, ObjectId id) {
    // Values from 0x80000000 up are negative here, -1 among them, and push the id; 0 to 65,535 set
    // that position; the rest fail with code 6.
    if (static_cast<std::int32_t>(position) < 0) {
      list.push(id);
    } else if (position < kMaxListPosition) {
      list.set_at(position, id);
    } else {
      fail(6);
    }
  }

  Cursor hashed_;
  Cursor unhashed_;
  MatchState& state_;
  std::int32_t lv_;
  std::optional<ImageReadError> error_;
};

}  // namespace

// The order of calls is the format, and read_state_image repeats it. Passing blocks adds a list of
// what the stretches of bytes hold and which owner they belong to.
StateImage build_state_image(const MatchState& state, std::vector<ImageBlock>* blocks) {
  Writer w(state, blocks);
  const std::int32_t lv = state.settings.logic_version();
  w.set_owner("match");
  w.block(Text::hashed, "frame block", sizeof(FrameBlock), reinterpret_cast<const std::byte*>(&state.frame_block),
          image::kWhole<sizeof(FrameBlock)>);

  const HandleRegistry& handles = state.handles;
  // Three arrays of capacity words and two counts make the 12 * capacity + 8 bytes. The reader
  // derives its capacity from the logic version, so the registry must hold that same value.
  const std::size_t capacity = std::min<std::size_t>(handles.capacity, HandleRegistry::kMaxHandles);
  w.begin(Text::hashed, "handle registry", 12 * capacity + 8);
  w.range(Text::hashed, handles.free_handles.data(), 4 * capacity);
  w.u32(Text::hashed, handles.free_count);
  w.range(Text::hashed, handles.live.data(), 4 * capacity);
  w.u32(Text::hashed, handles.live_count);
  w.range(Text::hashed, handles.depth.data(), 4 * capacity);

  const auto random = pack_random(state);
  w.block(Text::hashed, "random block", kRandomBlockSize, random.data(), image::random_block_runs(lv));
  w.block(Text::hashed, "team region", sizeof(TeamRegion), reinterpret_cast<const std::byte*>(&state.teams),
          image::kWhole<sizeof(TeamRegion)>);
  if (drop_flags_written(state.settings)) {
    w.block(Text::hashed, "weapon drop flags", 24, reinterpret_cast<const std::byte*>(state.weapon_drop_flags.data()),
            image::kWhole<24>);
  }
  w.marker(kMatchMarker);

  w.set_owner("world");
  w.block(Text::hashed, "world water", sizeof(WorldWater), reinterpret_cast<const std::byte*>(&state.world_water),
          image::kWhole<sizeof(WorldWater)>);
  // First in the unhashed string, so the settling words do not affect the checksum.
  w.block(Text::unhashed, "world settling", 12, reinterpret_cast<const std::byte*>(state.world_settling.data()),
          image::kWhole<12>);

  w.object(state.objects.root_id());

  w.set_owner("match");
  if (lv > 496) {
    w.begin(Text::hashed, "frame-time scale", 4);
    w.u32(Text::hashed, state.frame_time_scale);
  }
  // The state decides here, settings.tracking() in the reader; the two must agree, or the unhashed
  // string runs short or has bytes left over. A pair takes 8 bytes.
  if (state.tracking != 0) {
    w.begin(Text::unhashed, "tracked objects", kTrackedSize);
    for (const TrackedPair& pair : state.tracked) {
      w.u16(Text::unhashed, pair.first);
      w.u16(Text::unhashed, pair.second);
      w.u32(Text::unhashed, pair.hit_frame);
    }
  }
  return w.take();
}

std::expected<MatchState, ImageReadError> read_state_image(const StateImage& image, const MatchSettings& settings) {
  // Logic -1 is still accepted; anything lower is refused before a byte is read.
  if (settings.logic_version() < -1) return std::unexpected(ImageReadError{0, 0, 0});
  MatchState state;
  state.settings = settings;
  Reader r(image, state);
  const std::int32_t lv = settings.logic_version();

  r.range(Text::hashed, &state.frame_block, sizeof(FrameBlock));
  HandleRegistry& handles = state.handles;
  handles.capacity = HandleRegistry::capacity_for(lv);
  r.range(Text::hashed, handles.free_handles.data(), 4 * handles.capacity);
  handles.free_count = r.u32(Text::hashed);
  r.range(Text::hashed, handles.live.data(), 4 * handles.capacity);
  handles.live_count = r.u32(Text::hashed);
  r.range(Text::hashed, handles.depth.data(), 4 * handles.capacity);

  // Packs the new state's own values first, so the word left out up to logic 100, bytes 4056 to
  // 4059, keeps its value through the unpacking.
  auto random = pack_random(state);
  r.block(Text::hashed, "", 0, random.data(), image::random_block_runs(lv));
  unpack_random(state, random);
  r.range(Text::hashed, &state.teams, sizeof(TeamRegion));
  if (drop_flags_written(settings)) r.range(Text::hashed, state.weapon_drop_flags.data(), 24);
  r.marker(kMatchMarker);

  r.range(Text::hashed, &state.world_water, sizeof(WorldWater));
  r.range(Text::unhashed, state.world_settling.data(), 12);

  r.root();

  if (lv > 496) state.frame_time_scale = r.u32(Text::hashed);
  if (settings.tracking() != 0) {
    for (TrackedPair& pair : state.tracked) {
      pair.first = r.u16(Text::unhashed);
      pair.second = r.u16(Text::unhashed);
      pair.hit_frame = r.u32(Text::unhashed);
    }
    state.tracking = 1;
  }
  // Must run before error() is asked, since plain reads past the end show up only here. On failure
  // the partly filled state is dropped.
  r.finish();
  if (r.error()) return std::unexpected(*r.error());
  return state;
}

}  // namespace pvr::sim
