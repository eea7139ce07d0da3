/// @file chat_line.cpp The chat line's keys, editing, addresses and commands.
#include "controls/chat/chat_line.h"

#include <algorithm>

#include "assets/text/language.h"
#include "utils/ascii.h"
#include "utils/bytes.h"

namespace pvr::controls {

// The position is the colour's number: it is added to kChatFirstColour to make a target and picks
// the bit in colour_mask. Green is 2, so its mask bit is 4. Reordering the names changes what
// targets and masks mean.
const std::array<std::string_view, kChatColours> kChatColourNames = {"red",    "blue",    "green",
                                                                      "yellow", "magenta", "cyan"};

namespace {

/// The page the crate finder's notice points to: a placeholder, since no
/// real address is built in.
constexpr std::string_view kCrateFinderPage = "https://crate-finder.invalid/";

// From this logic version on the history keys work whatever the number of players.
constexpr std::int32_t kChatHistoryLogic = 52;
// Sends the line when typed, but ends the text when met in a paste.
constexpr std::uint32_t kEnterCode = 13;
constexpr std::uint32_t kLineFeedCode = 10;

bool chat_key(ChatContext& c, Action action, PressTag tag) { return c.table.is_active(c.keys, action, tag); }

void chat_notice(ChatContext& c, ChatNoticeCode code, std::string_view text = {}) {
  c.ui_actions.push_back(ui::ChatNotice{.code = static_cast<std::uint8_t>(code), .text = std::string(text)});
}

// The stored count is limited to the array's size, so loops over players can't run past its end.
std::size_t counted_players(const ChatLine& line) {
  return static_cast<std::size_t>(std::min<std::uint64_t>(line.player_count, kChatPlayers));
}

/// The index of the player of exactly that name, or -1.
std::int32_t chat_player_named(const ChatLine& line, std::string_view name) {
  const std::size_t n = counted_players(line);
  for (std::size_t i = 0; i < n; ++i) {
    // Letter case counts here, unlike in command and colour words. Of two players with the same
    // name the first is taken.
    if (line.players[i].name == name) return static_cast<std::int32_t>(i);
  }
  return -1;
}

// The index in kChatColourNames, or -1; letter case is ignored.
std::int32_t chat_colour_named(std::string_view word) {
  for (std::size_t c = 0; c < kChatColourNames.size(); ++c) {
    if (utils::equals_ignoring_ascii_case(word, kChatColourNames[c])) return static_cast<std::int32_t>(c);
  }
  return -1;
}

/// Words are separated by spaces only.
std::string_view skip_spaces(std::string_view text) {
  // A text of nothing but spaces becomes empty.
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

/// The first word of a text that starts with it, and the text after the
/// word and the spaces that follow it.
std::pair<std::string_view, std::string_view> split_word(std::string_view text) {
  // Without a space, find gives npos and the whole text is the word. "msg Ann hi there" splits
  // into "msg" and "Ann hi there".
  const std::size_t end = std::min(text.find(' '), text.size());
  return {text.substr(0, end), skip_spaces(text.substr(end))};
}

// Needed after the cursor moves left: the shown part must not begin after the cursor.
void clamp_first_shown(ChatLine& line) { line.first_shown = std::min(line.first_shown, line.cursor); }

// The position must not be past the end of the text, or erase throws; callers check the cursor
// first.
void remove_at(ChatLine& line, std::uint64_t at) { line.text.erase(static_cast<std::size_t>(at), 1); }

/// The length of the line's address prefix ("/msg name " or "/colour ").
std::size_t address_prefix(std::string_view text) {
  if (text.size() > 4 && text.starts_with("/msg ")) {
    // The search starts at the name: in "/msg Ann hi" the space is at 8, so the prefix is 9 long.
    // Without a space after the name there is no prefix yet and the result is 0.
    if (const std::size_t space = text.find(' ', 5); space != std::string_view::npos) return space + 1;
  }
  if (text.starts_with('/')) {
    const std::size_t space = text.find(' ', 1);
    // The word between the slash and the space must be a colour: "/red hi" has its space at 4, so
    // the prefix is 5 long.
    if (space != std::string_view::npos && chat_colour_named(text.substr(1, space - 1)) >= 0) return space + 1;
  }
  return 0;
}

// With older logic the keys are off in online matches of more than two players: logic 51, online
// with 3 players gives false, while the same match with 2 gives true.
bool history_keys_apply(const ChatFrameFlags& flags) {
  return flags.logic_version >= kChatHistoryLogic || !flags.online || flags.players <= 2;
}

void history_keys(ChatContext& c, const ChatFrameFlags& flags, ChatLine& line) {
  if (history_keys_apply(flags)) {
    if (chat_key(c, Action::chat_history_open, PressTag::pressed)) {
      line.history_open = true;
      line.pending_open = false;
    }
    if (chat_key(c, Action::chat_history_close, PressTag::pressed)) {
      line.history_open = false;
      c.ui_actions.push_back(ui::HistoryClosed{});
    }
  }
  // The line count keys have nothing to resize while both the line and the history are closed.
  if (!line.open && !line.history_open) return;
  if (chat_key(c, Action::chat_more_lines, PressTag::repeating)) {
    std::int32_t& count = line.open ? line.open_lines : line.history_lines;
    if (count < kChatMostLines) ++count;
    // Together with the matching line under chat_fewer_lines this keeps history_lines from
    // exceeding open_lines. With both at 5 and the line closed, one press makes the history 6 and
    // pulls open_lines up to 6.
    if (!line.open) line.open_lines = std::max(line.open_lines, line.history_lines);
  }
  if (chat_key(c, Action::chat_fewer_lines, PressTag::repeating)) {
    std::int32_t& count = line.open ? line.open_lines : line.history_lines;
    if (count > line.min_lines) --count;
    if (line.open) line.history_lines = std::min(line.history_lines, line.open_lines);
  }
}

bool offline_play(const ChatFrameFlags& flags) { return !flags.online && flags.recording; }

/// A command that sends the rest of the line to a target.
bool send_rest(ChatContext& c, std::int32_t speaker, std::int32_t target, std::string_view rest) {
  // False makes chat_keys leave the typed command in the line, so the player can complete it.
  if (rest.empty()) {
    chat_notice(c, ChatNoticeCode::no_text);
    return false;
  }
  send_chat(c, speaker, target, rest);
  return true;
}

/// Shows or hides the named players, or every player without a name; the
/// local player is never hidden.
bool show_players(ChatContext& c, ChatLine& line, std::string_view names, bool show) {
  // The local player is passed over when hiding, but can be shown.
  const auto allowed = [&](std::size_t i) { return show || static_cast<std::int32_t>(i) != c.viewer; };
  if (names.empty()) {
    for (std::size_t i = 0; i < line.shown.size(); ++i) {
      if (allowed(i)) line.shown[i] = show;
    }
    return true;
  }
  // Names are handled from left to right. An unknown one ends the command, but the players named
  // before it stay changed.
  while (!names.empty()) {
    const auto [name, rest] = split_word(names);
    const std::int32_t player = chat_player_named(line, name);
    if (player < 0) {
      chat_notice(c, ChatNoticeCode::no_such_player, name);
      return false;
    }
    if (allowed(static_cast<std::size_t>(player))) line.shown[static_cast<std::size_t>(player)] = show;
    names = rest;
  }
  return true;
}

bool private_message(ChatContext& c, const ChatLine& line, std::string_view rest) {
  if (rest.empty()) {
    chat_notice(c, ChatNoticeCode::no_name);
    return false;
  }
  const auto [name, message] = split_word(rest);
  const std::int32_t player = chat_player_named(line, name);
  if (player < 0) {
    chat_notice(c, ChatNoticeCode::no_such_player, name);
    return false;
  }
  return send_rest(c, c.viewer, player, message);
}

bool is_any_of(std::string_view word, std::initializer_list<std::string_view> names) {
  return std::ranges::any_of(names, [&](std::string_view n) { return utils::equals_ignoring_ascii_case(word, n); });
}

/// The editing keys of an open line; true when one was handled, with the
/// erase mark of the last.
bool editing_keys(ChatContext& c, ChatLine& line, bool& erase) {
  bool changed = false;
  // Marks a change even if the cursor can't move or there is nothing to erase, so such a press
  // still makes the key sound and ends the away state.
  const auto handled = [&](Action action) {
    if (!chat_key(c, action, PressTag::repeating)) return false;
    changed = true;
    return true;
  };
  const auto length = [&] { return static_cast<std::uint64_t>(line.text.size()); };
  // Needs a cursor above 0.
  const auto space_before = [&] { return line.text[static_cast<std::size_t>(line.cursor - 1)] == ' '; };
  if (handled(Action::text_left)) {
    if (line.cursor > 0) --line.cursor;
    clamp_first_shown(line);
    erase = false;
  }
  if (handled(Action::text_right)) {
    if (line.cursor < length()) ++line.cursor;
    keep_in_view(line, c.host);
    erase = false;
  }
  if (handled(Action::text_backspace)) {
    // The cursor steps back first, so the character before it goes and the cursor ends up in its
    // place.
    if (line.cursor > 0) remove_at(line, --line.cursor);
    clamp_first_shown(line);
    erase = true;
  }
  if (handled(Action::text_delete)) {
    if (line.cursor < length()) remove_at(line, line.cursor);
    erase = true;
  }
  if (handled(Action::text_home)) {
    line.cursor = line.first_shown = 0;
    erase = false;
  }
  if (handled(Action::text_end)) {
    line.cursor = length();
    keep_in_view(line, c.host);
    erase = false;
  }
  if (handled(Action::text_word_left)) {
    if (line.cursor > 0) {
      // This first step gets past a space just before the cursor, so repeated presses don't stick
      // at a word's start. In "ab cd" the cursor goes from 5 to 3, then to 0.
      --line.cursor;
      while (line.cursor > 0 && !space_before()) --line.cursor;
    }
    clamp_first_shown(line);
    erase = false;
  }
  if (handled(Action::text_word_right)) {
    if (line.cursor < length()) {
      // Stops just after the next space or at the end: in "ab cd" the cursor goes from 0 to 3,
      // then to 5.
      ++line.cursor;
      while (!space_before() && line.cursor < length()) ++line.cursor;
    }
    keep_in_view(line, c.host);
    erase = false;
  }
  if (handled(Action::text_backspace_word)) {
    while (line.cursor > 0) {
      // Looked up before the removal, which changes what stands before the cursor. The space
      // itself is removed too: "ab cd" with the cursor at the end becomes "ab".
      const bool space = space_before();
      remove_at(line, --line.cursor);
      if (space) break;
    }
    clamp_first_shown(line);
    erase = true;
  }
  if (handled(Action::text_delete_word)) {
    // Removes up to and including the next space, so "ab cd" with the cursor at 0 becomes "cd".
    // The cursor doesn't move.
    while (line.cursor < length()) {
      const bool space = line.text[static_cast<std::size_t>(line.cursor)] == ' ';
      remove_at(line, line.cursor);
      if (space) break;
    }
    erase = true;
  }
  // Unlike the other editing keys, a paste counts as a change only if at least one character went
  // in.
  if (c.host != nullptr && chat_key(c, Action::text_paste, PressTag::repeating)) {
    bool inserted = false;
    for (const char32_t code : c.host->clipboard_text()) {
      // A paste ends at the first line break, so it takes one line and can't send it.
      if (code == kLineFeedCode || code == kEnterCode) break;
      const std::uint8_t character = chat_char_of(static_cast<std::uint32_t>(code));
      if (line.text.size() < kChatTextLimit && c.host->can_show(character)) {
        // The insertion stands left of the ||; the other way round, nothing would be inserted
        // after the first success.
        inserted = insert_char(line, character, c.host) || inserted;
      }
    }
    if (inserted) {
      changed = true;
      erase = false;
    }
  }
  return changed;
}

}  // namespace

std::uint8_t chat_char_of(std::uint32_t code_point) {
  // Code points from 0x10000 up become 127 without asking the font mapping.
  return code_point >= 0x10000 ? std::uint8_t{127} : assets::font_char_of(code_point);
}

// Moves the start of the shown text forward until the part up to the cursor fits the line's width
// less 2. With a width of 102 and characters 10 wide, a cursor at 12 gives a start of 2. Without a
// host nothing can be measured and the start stays.
void keep_in_view(ChatLine& line, ChatHost* host) {
  if (host == nullptr) return;
  const std::string_view text = line.text;
  const std::int64_t room = static_cast<std::int64_t>(host->line_width()) - 2;
  while (line.first_shown < line.cursor) {
    const auto from = static_cast<std::size_t>(line.first_shown);
    const auto to = static_cast<std::size_t>(std::min<std::uint64_t>(line.cursor, text.size()));
    if (host->text_width(text.substr(from, to > from ? to - from : 0)) <= room) break;
    ++line.first_shown;
  }
}

void set_text(ChatLine& line, std::string_view text) {
  // The text ends at its first zero character, before the length limit is applied.
  text = text.substr(0, std::min(text.find('\0'), text.size()));
  line.text.assign(text.substr(0, std::min(text.size(), kChatTextLimit)));
  // The cursor goes to the start, so a caller that wants it elsewhere has to set it afterwards, as
  // address does.
  line.cursor = line.first_shown = 0;
}

// False, with nothing changed, when the line is full.
bool insert_char(ChatLine& line, std::uint8_t character, ChatHost* host) {
  if (line.text.size() >= kChatTextLimit) return false;
  line.text.insert(static_cast<std::size_t>(std::min<std::uint64_t>(line.cursor, line.text.size())), 1,
                   static_cast<char>(character));
  ++line.cursor;
  keep_in_view(line, host);
  return true;
}

// Swaps the line's address prefix and keeps the cursor at the same place in the message. "/msg Ann
// hi" with the cursor at 11, addressed to Bob, has an old prefix of 9, so the cursor is 2 into the
// rest and lands at 2 + 9 = 11 in "/msg Bob hi".
void address(ChatLine& line, std::int32_t target, ChatHost* host) {
  const bool colour = target >= kChatFirstColour && target < kChatFirstColour + kChatColours;
  // Other targets leave the line as it is. Whether a player's slot is in use is for the caller to
  // check.
  if (!colour && (target < 0 || static_cast<std::size_t>(target) >= kChatPlayers)) return;
  const std::string old = line.text;
  const std::size_t old_prefix = address_prefix(old);
  std::string prefix;
  if (colour) {
    prefix = "/" + std::string(kChatColourNames[static_cast<std::size_t>(target - kChatFirstColour)]) + " ";
  } else {
    prefix = "/msg " + line.players[static_cast<std::size_t>(target)].name + " ";
  }
  // Choosing the address the line already has takes it off again.
  if (old.starts_with(prefix)) prefix.clear();
  const std::uint64_t old_cursor = line.cursor;
  set_text(line, prefix + old.substr(old_prefix));
  // A cursor inside the old prefix moves to the start of the message.
  const std::uint64_t in_rest = old_cursor > old_prefix ? old_cursor - old_prefix : 0;
  const std::uint64_t place = in_rest + prefix.size();
  // The length limit may have cut the text short of this place; then the cursor stays at the
  // start, where set_text put it.
  if (place <= line.text.size()) {
    line.cursor = place;
    keep_in_view(line, host);
  }
}

// The payload holds the viewer at byte 0, the speaker at 4, the target at 8 and the text from 12.
// Text beyond kChatMessageText is cut off. A speaker of -1 is stored as 0xFFFFFFFF.
void send_chat(ChatContext& context, std::int32_t speaker, std::int32_t target, std::string_view text) {
  utils::Bytes payload(static_cast<std::size_t>(kChatPayloadBytes));
  utils::store_u32(payload, 0, static_cast<std::uint32_t>(context.viewer));
  utils::store_u32(payload, 4, static_cast<std::uint32_t>(speaker));
  utils::store_u32(payload, 8, static_cast<std::uint32_t>(target));
  const std::size_t n = std::min(text.size(), kChatMessageText);
  std::transform(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), payload.begin() + 12,
                 [](char ch) { return static_cast<std::byte>(ch); });
  sim::InputMessage message{sim::kinds::kChat, 0, {}, kChatPayloadBytes};
  // Four bytes are read per word, so kChatPayloadBytes must be a multiple of 4.
  for (std::size_t at = 0; at < payload.size(); at += 4) message.words.push_back(utils::get_u32(payload, at));
  context.messages.push_back(std::move(message));
}

// The text must begin with its slash, which is skipped unchecked. True means the command is
// finished and the line can be cleared; false keeps the text for another try.
bool run_chat_command(ChatContext& c, ChatLine& line, std::string_view text) {
  const auto [word, rest] = split_word(skip_spaces(text.substr(1)));
  if (word.empty()) return false;
  if (is_any_of(word, {"msg", "w"})) return private_message(c, line, rest);
  if (const std::int32_t colour = chat_colour_named(word); colour >= 0) {
    // The colour's index is its bit: green, 2, is tested with 1 << 2 = 4.
    if ((line.colour_mask & (1u << static_cast<unsigned>(colour))) == 0) {
      chat_notice(c, ChatNoticeCode::colour_not_allowed);
      return false;
    }
    return send_rest(c, c.viewer, kChatFirstColour + colour, rest);
  }
  if (is_any_of(word, {"me"})) return send_rest(c, c.viewer, kChatEmote, rest);
  // The message goes out with -1 as the speaker instead of the viewer.
  if (is_any_of(word, {"anon"})) return send_rest(c, -1, kChatToEverybody, rest);
  if (is_any_of(word, {"inc", "unignore"})) return show_players(c, line, rest, true);
  if (is_any_of(word, {"ex", "ignore"})) return show_players(c, line, rest, false);
  if (is_any_of(word, {"away", "afk"})) {
    c.away = true;
    return true;
  }
  if (is_any_of(word, {"time"})) {
    chat_notice(c, ChatNoticeCode::time);
    return true;
  }
  if (is_any_of(word, {"map", "mapshot", "smapshot", "snapmap", "savemap", "getmap"})) {
    c.ui_actions.push_back(ui::MapCommand{});
    return true;
  }
  if (is_any_of(word, {"h2so4", "h2o"})) return true;
  if (is_any_of(word, {"boing"})) {
    line.boing = !line.boing;
    chat_notice(c, ChatNoticeCode::switch_state, line.boing ? "ON" : "OFF");
    return true;
  }
  if (is_any_of(word, {"arrows"})) {
    line.arrows = !line.arrows;
    const std::string on = "has turned on the crate finder feature of wkRubberWorm (" + std::string(kCrateFinderPage) + ").";
    send_chat(c, c.viewer, kChatEmote, line.arrows ? std::string_view(on) : "has turned off the crate finder.");
    return true;
  }
  chat_notice(c, ChatNoticeCode::unknown_command);
  return false;
}

void chat_keys(ChatContext& c, const ChatFrameFlags& flags, ChatLine& line) {
  // The state before this frame's keys. A "/away" run below sets c.away after this is read, so the
  // same frame's closing or editing doesn't undo it.
  const bool was_away = c.away;
  bool changed = false;
  bool erase = false;
  if (line.idle && chat_key(c, Action::open_chat, PressTag::pressed)) {
    line.idle = false;
    // A replay takes no claim on the worm's keys.
    if (!flags.replaying) line.worm_claim = c.worm_claims.acquire(kChatWormPriority);
  }
  // An idle line types nothing: what was typed was meant for the worm.
  if (line.idle) {
    while (c.keys.take_typed()) {
    }
  }
  while (const auto typed = c.keys.take_typed()) {
    // Enter does nothing while the player is away or the line is empty. Characters typed after it
    // in the same frame go into the line as it stands then.
    if (*typed == kEnterCode) {
      if (was_away || line.text.empty()) continue;
      const std::string text = line.text;
      // Plain text counts as done once sent. A command that fails stays in the line to be
      // corrected.
      const bool done = text.starts_with('/') ? run_chat_command(c, line, text)
                                              : (send_chat(c, c.viewer, kChatToEverybody, text), true);
      if (done) set_text(line, {});
    } else if (c.host != nullptr) {
      // Without a host typed characters are taken and dropped, since nothing can tell whether they
      // can be shown; Enter still works.
      const std::uint8_t character = chat_char_of(*typed);
      if (c.host->can_show(character) && insert_char(line, character, c.host)) {
        changed = true;
        erase = false;
      }
    }
  }
  history_keys(c, flags, line);
  // The aim and walk keys close the line only when it is empty, as they may be meant for editing
  // otherwise. The test comes after typing, so a line just sent counts as empty.
  const bool closing =
      chat_key(c, Action::close_chat, PressTag::held) || chat_key(c, Action::next_worm, PressTag::held) ||
      c.weapon_chosen ||
      (line.text.empty() &&
       (chat_key(c, Action::aim_up, PressTag::held) || chat_key(c, Action::aim_down, PressTag::held) ||
        chat_key(c, Action::walk_left, PressTag::held) || chat_key(c, Action::walk_right, PressTag::held)));
  if (closing) {
    // The choice is used up here, so it closes the line once and not again in later frames.
    c.weapon_chosen = false;
    // The text isn't cleared, so an unfinished message is still there when the line opens again.
    line.open = false;
    line.idle = false;
    c.worm_claims.release(line.worm_claim);
    c.pointer_claims.release(line.pointer_claim);
    if (was_away) c.away = false;
    line.pending_open = false;
    c.ui_actions.push_back(ui::ChatClosed{});
    return;
  }
  // An idle line leaves the target and editing keys to the worm (F12 is
  // the last target's key and a weapon's too).
  if (line.idle) return;
  const std::size_t players = counted_players(line);
  for (std::size_t i = 0; i < kChatTargetKeys; ++i) {
    // Relies on the target actions having consecutive numbers: chat_target_1 is 88, so i = 3 gives
    // 91, chat_target_4.
    const auto key = static_cast<Action>(static_cast<std::uint8_t>(Action::chat_target_1) + i);
    if (!chat_key(c, key, PressTag::repeating)) continue;
    const std::int32_t t = line.targets[i];
    if (t >= kChatFirstColour && t < kChatFirstColour + kChatColours) {
      address(line, t, c.host);
    } else if (t >= 0 && static_cast<std::size_t>(t) < players && line.players[static_cast<std::size_t>(t)].in_use) {
      // With the modifier held the key shows or hides the player's messages instead of addressing
      // them. Colours have no such switch.
      if (chat_key(c, Action::chat_target_modifier, PressTag::held)) {
        line.shown[static_cast<std::size_t>(t)] = !line.shown[static_cast<std::size_t>(t)];
      } else {
        address(line, t, c.host);
      }
    } else {
      // A key whose target is no colour and no player in use changes nothing and makes no sound.
      continue;
    }
    changed = true;
    erase = false;
  }
  // The call stands first so that the editing keys run even when a target key has already changed
  // the line.
  changed = editing_keys(c, line, erase) || changed;
  // Holding the open key ends the away state even when nothing in the line changed, but without a
  // key sound.
  if (!changed && !chat_key(c, Action::open_chat, PressTag::held)) return;
  if (was_away) c.away = false;
  line.pending_open = false;
  if (changed) c.ui_actions.push_back(ui::KeySound{.erase = erase});
}

// Offline, an open line gets its keys from here. An open line online, outside a replay, is left to
// ChatLineInput::open_keys. Otherwise this runs the history keys and then either opens the line or
// hands over to the view's keys.
void chat_step(ChatContext& c, const ChatFrameFlags& flags, ChatLine& line) {
  const bool offline = offline_play(flags);
  if (offline) {
    if (line.open) {
      chat_keys(c, flags, line);
      return;
    }
    // A weapon chosen while the line is closed is forgotten, or it would close the line as soon as
    // it opened.
    c.weapon_chosen = false;
  }
  if (line.open && !flags.replaying) return;
  (void)c.keys.take_typed();
  // Offline a pending opening becomes an event for the interface and the line stays closed; online
  // it goes on to open the line below.
  if (!flags.online && line.pending_open) {
    line.pending_open = false;
    c.ui_actions.push_back(ui::ChatPending{});
  }
  history_keys(c, flags, line);
  const bool asked = chat_key(c, Action::open_chat, PressTag::pressed);
  if (!line.pending_open && !asked) {
    // The view's keys run just in frames where the line isn't about to open.
    if (c.closed_keys != nullptr) c.closed_keys->replay_and_display_keys();
    return;
  }
  // Offline the line can't open while a replay is requested or running; the key press gets a beep
  // instead.
  if (offline && (flags.replay_requested || flags.replay_running)) {
    c.ui_actions.push_back(ui::WarningBeep{});
    return;
  }
  c.ui_actions.push_back(ui::ChatOpened{});
  // Characters typed up to now, such as the one from the opening key, must not land in the line.
  while (c.keys.take_typed()) {
  }
  line.open = true;
  // A line opened by a pending request rather than by the key starts idle: it takes no claims and
  // leaves the keys to the worm until chat_keys sees the open key.
  line.idle = !asked;
  if (flags.replaying || line.idle) return;
  line.worm_claim = c.worm_claims.acquire(kChatWormPriority);
  // -1 stands for no claim, so one still held isn't taken twice.
  if (offline && line.pointer_claim == -1) line.pointer_claim = c.pointer_claims.acquire(kChatPointerPriority);
}

}  // namespace pvr::controls
