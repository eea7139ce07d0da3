/// @file board.cpp Board lines and their ring, and the posting operations
/// of board lines and sounds.
#include "sim/core/board.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>

#include "sim/core/fixed_math.h"
#include "sim/core/text_variants.h"

namespace pvr::sim {

namespace {

// Turns posts from game objects into lines of a ring and plays them one after another. A post
// packs text, random byte, value and name into a message for the root; there queue_board_line
// reserves a slot at the head and emits the line, while step_board, run once a frame, works on the
// line at the tail. Both sides share the head, tail and fade state in the status block. The
// remaining methods turn sounds into events and find the nearest rival worm.
constexpr std::size_t kDescriptionFirst = 5;
constexpr std::size_t kNameFirst = 14;

// Head and tail both lie in 0 to kSlots - 1, so adding kSlots once undoes a wrap: head 2 and tail
// kSlots - 1 give 3 - kSlots, hence 3 lines.
std::int32_t queued_lines(const BoardState& board) {
  std::int32_t n = board.head - board.tail;
  return n < 0 ? n + BoardState::kSlots : n;
}

// The count includes the line on show and is taken anew every frame, so a line posted meanwhile
// shortens the current hold. Two lines and a long hold give 875 * 3 = 2625 ms.
std::int32_t hold_time(const BoardState& board) {
  const std::int32_t n = queued_lines(board);
  std::int32_t c = n == 1 ? 1000 : n == 2 ? 875 : 750;
  if (board.state != 0 && board.long_hold.at(static_cast<std::size_t>(board.tail)) != 0) {
    c *= 3;
  }
  return c;
}

BoardLineRecord text_line(std::uint32_t text, std::uint32_t random, std::uint32_t value) {
  BoardLineRecord line;
  line.words[5] = BoardLineRecord::kText;
  line.words[6] = text;
  line.words[7] = random & 0xFF;
  line.words[8] = value;
  return line;
}

}  // namespace

// Shifts instead of copying memory, so the byte order is the same on every host: byte 5 comes from
// bits 8 to 15 of word 15.
std::array<std::uint8_t, BoardLineRecord::kNameBytes> BoardLineRecord::name() const {
  std::array<std::uint8_t, kNameBytes> bytes{};
  for (std::size_t k = 0; k < kNameBytes; ++k) {
    bytes[k] = static_cast<std::uint8_t>(words[kNameFirst + k / 4] >> (8 * (k % 4)));
  }
  return bytes;
}

void BoardLineRecord::set_name(const std::array<std::uint8_t, kNameBytes>& bytes) {
  for (std::size_t w = 0; w < kNameBytes / 4; ++w) {
    std::uint32_t word = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      word |= static_cast<std::uint32_t>(bytes[4 * w + k]) << (8 * k);
    }
    words[kNameFirst + w] = word;
  }
}

BoardLineRecord counted_line(std::int32_t n, bool flag) {
  BoardLineRecord line;
  line.words[5] = BoardLineRecord::kCountedText;
  if (n == 0) {
    line.words[6] = 1715;
  } else if (n == 1) {
    line.words[6] = 1716;
  } else {
    line.words[6] = 1717;
    line.words[8] = static_cast<std::uint32_t>(n);
    line.words[9] = flag ? 3 : 0;
  }
  return line;
}

std::array<std::uint8_t, 24> copy_name20(std::string_view text) {
  std::array<std::uint8_t, 24> bytes{};
  const std::size_t n = std::min<std::size_t>(text.size(), 20);
  std::copy_n(text.begin(), n, bytes.begin());
  return bytes;
}

BoardSlot MatchState::reserve_board_line(std::int32_t colour, bool drop) {
  BoardState& board = status.board;
  if (drop) {
    // Emptying the ring also ends the line on show: state 0 makes the next step start the new line
    // from its fade-in.
    board.head = board.tail;
    board.state = 0;
  }
  const std::int32_t next = (board.head + 1) % BoardState::kSlots;
  // One slot stays free, since head equal to tail already means empty; the ring thus holds kSlots
  // - 1 lines.
  if (next == board.tail) {
    return BoardSlot{};
  }
  const std::int32_t slot = board.head;
  board.long_hold.at(static_cast<std::size_t>(slot)) = colour < 0 ? 1 : 0;
  board.head = next;
  return BoardSlot{slot, true};
}

void queue_board_line(const Message& message, ObjectRef root) {
  events::BoardLine told;
  std::copy_n(message.payload.begin(), std::min(message.payload.size(), BoardLineRecord::kWords),
              told.line.words.begin());
  const BoardSlot slot = root.state().reserve_board_line(told.line.colour(), told.line.drop() != 0);
  if (!slot.ok) {
    return;
  }
  told.slot = slot.slot;
  root.context().emit(told);
}

// A lone line with the 1000 ms hold takes 60 frames: 1 to start, 4 to fade in (19660 * 4 = 78640
// passes 65536), 51 to hold, as the hold must exceed 1000, and 4 to fade out.
void step_board(Manager& manager, MatchState& state) {
  BoardState& board = state.status.board;
  if (board.head != board.tail) {
    const std::int32_t c = hold_time(board);
    switch (board.state) {
      case 0:
        board.state = 1;
        board.fade = 0;
        break;
      case 1:
        board.fade += kBoardFadeStep;
        if (board.fade >= kOne) {
          board.state = 2;
          board.hold = 0;
          board.fade = kOne;
        }
        break;
      case 2:
        board.hold += 20;
        if (static_cast<std::uint32_t>(board.hold) <= static_cast<std::uint32_t>(c)) {
          // Returning here skips the write below: the long-hold word was set when the hold began,
          // and the tail hasn't moved since.
          return;
        }
        board.state = 3;
        break;
      case 3:
        board.fade -= kBoardFadeStep;
        if (board.fade <= 0) {
          board.state = 0;
          board.tail = (board.tail + 1) % BoardState::kSlots;
        }
        break;
      default:
        break;
    }
  }
  manager.board_long_hold = board.state != 0 ? board.long_hold.at(static_cast<std::size_t>(board.tail)) : 0;
}

// Only the description's words from 5 on are taken; words 2 and 4 come from drop and colour, and
// words 0, 1 and 3 stay 0.
void ObjectRef::post_board_line(std::int32_t colour, std::uint32_t drop, const BoardLineRecord& description) const {
  std::array<std::uint32_t, kRootPayloadWords> buffer{};
  buffer[2] = drop;
  buffer[4] = static_cast<std::uint32_t>(colour);
  std::copy(description.words.begin() + kDescriptionFirst, description.words.end(),
            buffer.begin() + kDescriptionFirst);
  Message message;
  message.type = kinds::kBoardLine;
  message.sender = id();
  message.payload = buffer;
  message.length = 20;
  context().deliver_message(tree().root_id(), message);
}

void ObjectRef::post_board_random(std::int32_t colour, std::uint32_t text) const {
  // Drawn even when text is 0, so the main random sequence advances the same way whatever the
  // text.
  const std::uint32_t r = state().draw_main_random();
  post_board_line(colour, 0, text != 0 ? text_line(text, r, 0) : BoardLineRecord{});
}

void ObjectRef::post_board_text(std::int32_t key, std::int32_t colour, std::string_view name, std::uint32_t text,
                                std::uint32_t value) const {
  MatchState& match = state();
  const std::uint32_t r = match.draw_main_random();
  std::uint32_t drop = key >= 0 ? static_cast<std::uint32_t>(key) : 0;
  if (key < 0 && match.plain_texts == 0 && !name.empty() && name.front() == '!') {
    // The complement turns key -1 into 0 and key -5 into 4.
    const TextVariantList list = text_variants(match.language, match.settings.logic_version(), match.second_language,
                                               static_cast<std::uint64_t>(~key));
    // The entry after the count byte; the table never gives an empty list.
    const std::size_t entry = list.count == 0 ? list.values.size() : 1 + (r & 0xFF) % list.count;
    // An empty list sets entry to the size and so throws. With a low random byte of 200 and 7
    // variants, 200 % 7 = 4 makes entry 5, read at index 4.
    if (entry >= list.values.size()) {
      throw std::out_of_range("pvr::sim::post_board_text: a variant past the list");
    }
    drop = list.values[entry - 1];
  }
  BoardLineRecord line = text_line(text, r, value);
  const std::array<std::uint8_t, 24> copied = copy_name20(name);
  std::array<std::uint8_t, BoardLineRecord::kNameBytes> bytes{};
  std::copy_n(copied.begin(), bytes.size(), bytes.begin());
  line.set_name(bytes);
  post_board_line(colour, drop, line);
}

void ObjectRef::play_sound(std::uint32_t key, std::int32_t channel, std::int32_t rate, std::int32_t volume) const {
  if (observer() == nullptr) {
    return;
  }
  context().emit(events::SoundPlay{SoundRef::from_key(key), channel, rate, volume, EventPlace{}});
}

std::int32_t nearest_rival(const MatchState& state, std::int32_t team, std::int32_t x, std::int32_t y) {
  std::int32_t found = 0;
  std::optional<std::int64_t> best;
  for (const ObjectId id : state.entities.ids) {
    const ObjectTree::Node* node = state.objects.find(id);
    const Worm* worm = node == nullptr || node->dead != 0 ? nullptr : std::get_if<Worm>(&node->body);
    if (worm == nullptr || worm->entity.layer != 2 || static_cast<std::int32_t>(worm->team) == team) continue;
    // In 64 bits, since the difference of two 32-bit coordinates can need 33 bits and the sum 34.
    const std::int64_t distance =
        std::abs(std::int64_t{x} - worm->entity.x) + std::abs(std::int64_t{y} - worm->entity.y);
    if (!best || distance < *best) {
      best = distance;
      found = static_cast<std::int32_t>(worm->team);
    }
  }
  return found;
}

std::int32_t rival_or_self(const MatchState& state, std::int32_t team, std::int32_t x, std::int32_t y) {
  const std::int32_t rival = nearest_rival(state, team, x, y);
  return rival != 0 ? rival : team;
}

void ObjectRef::speak(std::int32_t team, std::int32_t line) const {
  if (observer() == nullptr) {
    return;
  }
  const SoundRef sound = SoundRef::speech(static_cast<std::uint8_t>(team), static_cast<std::uint8_t>(line));
  context().emit(events::SoundPlay{sound, 8, kOne, kOne, EventPlace{}});
}

void ObjectRef::refuse_at(const EventPlace& place) const {
  ObjectSoundRecord record;
  record.sound = SoundRef::effect(120);
  record.word = 8;
  record.volume = kOne;
  record.place = place;
  context().emit(events::ObjectSound{record});
}

// A larger s lowers the rate: s = 5 gives 327680 / 20 = 16384 and a rate of 65536 - 16384 = 49152,
// three quarters; s = 20 reaches 0.
void ObjectRef::play_countdown_tick(std::int32_t s) const {
  if (observer() == nullptr) {
    return;
  }
  // 32-bit arithmetic as the outside game's, the division toward zero.
  const auto scaled = static_cast<std::int32_t>(static_cast<std::uint32_t>(s) * 65536u);
  context().emit(events::SoundPlay{SoundRef::effect(93), 8, kOne - scaled / 20, kOne, EventPlace{}});
}

void ObjectRef::tell_effect_level(std::int32_t level, std::int32_t channel_a, std::int32_t channel_b) const {
  if (observer() == nullptr) {
    return;
  }
  const ObjectId root = tree().root_id();
  // Sends the same level twice, kind 4 on channel_a and kind 5 on channel_b, both channels
  // belonging to the root and not to the calling object.
  for (const auto& [kind, channel] : {std::pair{4, channel_a}, std::pair{5, channel_b}}) {
    events::CueSound cue;
    cue.sound = SoundRef{static_cast<std::uint16_t>(kind), SoundRef::kEffect, 1};
    cue.word = 10;
    cue.level = level;
    cue.channel = ChannelRef{root, static_cast<std::uint8_t>(channel), {}};
    context().emit(cue);
  }
}

}  // namespace pvr::sim
