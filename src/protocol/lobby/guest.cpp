/// @file guest.cpp The lobby guest: joining, the lobby's messages, the scheme
/// and the map, teams, ready marks, the round's hand-over and leaving.
#include "protocol/lobby/guest.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace pvr::protocol::lobby {

namespace {

using utils::ByteView;
using utils::Bytes;

// Runs the joining side of a lobby as a state machine fed with bytes and the current time. receive
// appends to the framed stream, read_frames hands each message to the handler of the present
// state, and answers gather in outgoing_ until the owner fetches them with take_outgoing. The host
// decides: most changes are only requested and enter the local players and places when its message
// comes back. A started round closes the Guest; the owner then moves the stream out with
// take_stream and gives it back through round_over, which reopens it.
constexpr std::size_t kSchemeHead = 9;
// Together with the 9-byte head this makes 301, the message offset of the extended options and the
// number take_scheme subtracts from a length.
constexpr std::size_t kOptionsBytes = 292;

/// The first count bytes of a text, up to its first NUL.
std::string cut_text(std::string_view text, std::size_t count) {
  const std::string_view head = text.substr(0, text.find('\0'));
  return std::string(head.substr(0, count));
}

// Keep this list in step with refusal_reason, whose default reports any id it doesn't name as
// version_refused.
bool joining_refusal(MessageId id) {
  return id == MessageId::wrong_password || id == MessageId::name_refused || id == MessageId::game_full ||
         id == MessageId::not_from_list || id == MessageId::version_refused;
}

CloseReason refusal_reason(MessageId id) {
  switch (id) {
    case MessageId::wrong_password: return CloseReason::wrong_password;
    case MessageId::name_refused: return CloseReason::name_refused;
    case MessageId::game_full: return CloseReason::full;
    case MessageId::not_from_list: return CloseReason::list_only;
    default: return CloseReason::version_refused;
  }
}

/// Copies count bytes of a received scheme's bytes (from message offset 9 on)
/// into the block, as far as both hold them.
void copy_scheme(assets::SchemeBlock& block, std::size_t to, const Bytes& from, std::size_t from_offset,
                 std::size_t count) {
  // The received bytes start at block byte 0, so both offsets are normally equal. Too long a count
  // is shortened silently, and block bytes the message doesn't reach keep what they held.
  if (to >= block.size() || from_offset >= from.size()) return;
  count = std::min({count, block.size() - to, from.size() - from_offset});
  std::memcpy(block.data() + to, from.data() + from_offset, count);
}

}  // namespace

// own_name_ is cut from join_, so join_ must be declared before it in the class. The scheme source
// is kept as a pointer and must outlive the Guest. The wait for a connection counts from now.
Guest::Guest(GuestJoin join, const SchemeSource& schemes, std::int64_t now)
    : join_(std::move(join)), own_name_(cut_text(join_.name, 16)), schemes_(&schemes), created_(now) {
  if (join_.password) join_.password = cut_text(*join_.password, 16);
}

// The first reason stays: a later close does nothing. Queued output is left alone, so a message
// sent just before closing can still be fetched.
void Guest::close(CloseReason reason) {
  if (state_ == GuestState::closed) return;
  state_ = GuestState::closed;
  reason_ = reason;
}

// Whole frames are added or none. On overflow everything still queued is dropped with the
// connection, and since close keeps the first reason, a Guest already closed keeps its own.
void Guest::queue(ByteView frame) {
  if (outgoing_.size() + frame.size() > kMaxOutgoing) {
    // The connection doesn't take what it is given: let it go.
    outgoing_.clear();
    outgoing_.shrink_to_fit();
    close(CloseReason::connection_lost);
    return;
  }
  outgoing_.insert(outgoing_.end(), frame.begin(), frame.end());
}

void Guest::send(ByteView message) {
  queue(session::make_frame(static_cast<std::uint8_t>(session::FrameKind::lobby), message));
}

// The clock never runs backwards here, which keeps the times in changes_sent_ in order for
// may_change.
void Guest::note_time(std::int64_t now) { now_ = std::max(now_, now); }

// Counts the changes of the last 1,000 ms: one sent at 5,000 still counts at 5,999 and is gone at
// 6,000. It only tests; send_change does the recording, so a caller must use both.
bool Guest::may_change() {
  while (!changes_sent_.empty() && now_ - changes_sent_.front() >= 1000) changes_sent_.pop_front();
  return changes_sent_.size() < kMaxOwnChangesPerSecond;
}

void Guest::send_change(ByteView message) {
  // The Guest's own marks and answers are counted too, never held back.
  may_change();
  changes_sent_.push_back(now_);
  // Senders that skip the may_change test could otherwise grow the list without end within one
  // second.
  if (changes_sent_.size() > kMaxChangesPerSecond) changes_sent_.pop_front();
  send(message);
}

void Guest::start_join(std::int64_t now) {
  note_time(now);
  if (state_ != GuestState::connecting) return;
  send(make_join_request(join_.name, join_.game_key, make_version_block(join_.seed)));
  state_ = GuestState::joining;
  // The join steps are 2 once the request is sent, 5 once the details are sent and 6 once the
  // player list is in. on_joining_message checks them to refuse messages that come out of order.
  join_step_ = 2;
  last_message_ = now;
  last_heard_ = now;
}

void Guest::connect_failed() {
  if (state_ == GuestState::connecting) close(CloseReason::no_answer);
}

void Guest::lose_connection() { close(CloseReason::connection_lost); }

void Guest::receive(ByteView bytes, std::int64_t now) {
  note_time(now);
  // Bytes handed in while connecting or closed are dropped. After a round start the connection's
  // bytes therefore belong to the stream given out by take_stream, not here.
  if (state_ == GuestState::connecting || state_ == GuestState::closed) return;
  if (!bytes.empty()) last_heard_ = now;
  if (!stream_.append(bytes)) {
    // Bytes of the stream are lost: what follows would read as garbage.
    close(CloseReason::connection_lost);
    return;
  }
  read_frames(now);
}

void Guest::check_timeouts(std::int64_t now) {
  note_time(now);
  // The wait to connect counts from construction, not from an earlier call of this method.
  if (state_ == GuestState::connecting && now - created_ >= kConnectWaitMs) close(CloseReason::no_answer);
  if (state_ == GuestState::lobby || state_ == GuestState::between_rounds || state_ == GuestState::match_over) {
    // A host gone silent after the join must not hold the player for ever.
    if (now - last_heard_ >= kJoiningWaitMs) {
      close(CloseReason::no_answer);
    } else if (now - last_heard_ >= kProbeAfterMs && now - probed_at_ >= kProbeAfterMs) {
      // Any received bytes renew last_heard_ and so end the probing. While the host stays silent,
      // at most one probe goes out per kProbeAfterMs.
      probed_at_ = now;
      queue(session::empty_frame(static_cast<std::uint8_t>(session::FrameKind::probe)));
    }
    return;
  }
  if (state_ != GuestState::joining) return;
  // A password sent waits for its answer as long as any joining message
  // does: a host that never answers must not hold the player for ever.
  if (password_step_ != 1 && now - last_message_ >= kJoiningWaitMs) close(CloseReason::no_answer);
  if (password_step_ == 1 && now - asked_at_ >= kPasswordWaitMs) close(CloseReason::no_password);
}

// Leaves an empty queue behind, so no frame is handed out twice. It works in every state, also
// after closing.
Bytes Guest::take_outgoing() { return std::exchange(outgoing_, Bytes{}); }

// Gives the real stream only after a round start. Bytes that arrived behind the round_start frame
// are still in it and go along to the round.
session::FramedStream Guest::take_stream() {
  if (state_ != GuestState::closed || reason_ != CloseReason::round_started) return {};
  return std::exchange(stream_, session::FramedStream{});
}

void Guest::read_frames(std::int64_t now) {
  // The state is tested before each frame because a handler may close the Guest; frames behind a
  // round start must stay unread in the stream.
  while (state_ != GuestState::closed) {
    auto frame = stream_.read_frame(session::kLobbyFrameMaximum);
    // The stream's own answers go out even when no lobby message came of the read.
    for (const Bytes& answer : stream_.take_answers()) queue(answer);
    if (!frame) {
      if (frame.error() == session::FrameReadError::none_yet) break;
      if (stream_.kept() > 0) break;
      continue;
    }
    const Message& message = *frame;
    if (state_ == GuestState::joining) {
      // Set before the handler runs, since password_asked copies it as the start of the player's
      // wait.
      last_message_ = now;
      on_joining_message(message);
      continue;
    }
    const auto message_id = read_message_id(message);
    // Past the join, a message too short for an id is skipped, while on_joining_message closes on
    // one.
    if (!message_id) continue;
    switch (state_) {
      case GuestState::lobby: on_lobby_message(*message_id, message); break;
      case GuestState::between_rounds: on_between_rounds(*message_id, message); break;
      case GuestState::match_over: on_match_over(*message_id, message); break;
      default: break;
    }
  }
}

// Joining.

void Guest::on_joining_message(const Message& message) {
  const auto message_id = read_message_id(message);
  if (!message_id) {
    close(CloseReason::unreadable);
    return;
  }
  const auto id = static_cast<MessageId>(*message_id);
  if (joining_refusal(id)) {
    close(refusal_reason(id));
    return;
  }
  switch (id) {
    case MessageId::password_asked:
      // Only the request may be followed by this question; once the details are sent it counts as
      // unreadable. A password already known is sent without asking the player.
      if (join_step_ != 2) {
        close(CloseReason::unreadable);
      } else if (join_.password) {
        send_password(*join_.password);
      } else {
        asked_at_ = last_message_;
        password_step_ = 1;
        password_asked_ = true;
      }
      return;
    case MessageId::details_asked: {
      if (join_step_ != 2) {
        close(CloseReason::unreadable);
        return;
      }
      password_sent_ = false;
      // Stays 1 when the message carries no version. The decoder accepts only 59 or more, so a
      // value below 59 later means that the host named none.
      host_version_ = 1;
      const auto version = read_details_asked(message);
      if (!version) {
        close(CloseReason::unreadable);
        return;
      }
      // Two layers: the outer one says whether the message could be read, the inner one whether it
      // held a version.
      if (*version) host_version_ = **version;
      send(make_join_details(join_.name, make_extension(join_.extension_source), join_.mark, "", 0));
      join_step_ = 5;
      return;
    }
    case MessageId::host_old_build:
      close(join_step_ == 2 && message.size() > 83 ? CloseReason::old_host : CloseReason::unreadable);
      return;
    case MessageId::player_list: {
      // A list at the wrong step is turned into a decoding error, so the one test below covers
      // both cases. The messages after it use the same form.
      const auto list = join_step_ == 5 ? read_player_list(message, host_version_)
                                        : Decoded<PlayerList>(std::unexpected(MessageError::out_of_range));
      if (!list) {
        close(CloseReason::unreadable);
        return;
      }
      own_player_ = static_cast<std::int32_t>(list->receiver);
      players_ = list->players;
      if (players_[0].present()) {
        const ExtensionValues host = read_extension(players_[0].view().subspan(LobbyPlayer::kExtension, 49));
        // The version in the host's own player record is used only when details_asked gave none.
        if (host.version != std::numeric_limits<std::int32_t>::min() && host_version_ < 59) {
          host_version_ = host.version;
        }
        // The variant changes which scheme lengths take_scheme accepts and how many extended bytes
        // it copies.
        host_variant_ = host.build >= 1026 && host.build <= 1049 ? 1 : 0;
      }
      join_step_ = 6;
      return;
    }
    case MessageId::team_place: {
      const auto place = join_step_ == 6 ? read_team_place(message)
                                         : Decoded<TeamPlace>(std::unexpected(MessageError::out_of_range));
      // The owner byte is signed: 0xFB is -5. Hosts above version 475 may use values down to -100,
      // and owner_present counts every negative one as player 0.
      const std::int32_t owner = place ? static_cast<std::int8_t>(place->team.owner()) : 0;
      const std::int32_t lowest = host_version_ > 475 ? -100 : 0;
      // The range tests must come before owner_present, which indexes the players without an upper
      // check. During the join a place may be filled once only, and never with a team of this
      // player's.
      if (!place || places_[place->place].present() || owner < lowest || owner > 12 || !owner_present(owner) ||
          owner == own_player_) {
        close(CloseReason::unreadable);
        return;
      }
      places_[place->place] = place->team;
      return;
    }
    case MessageId::scheme: {
      const auto scheme = join_step_ == 6 ? read_scheme(message)
                                          : Decoded<SchemeMessage>(std::unexpected(MessageError::out_of_range));
      if (!scheme) {
        scheme_usable_ = false;
        close(CloseReason::unreadable);
        return;
      }
      // The scheme ends the join even if it is not usable. The player enters the lobby, and
      // on_round_start closes later unless a usable scheme has come by then.
      take_scheme(*scheme, true);
      state_ = GuestState::lobby;
      scheme_known_ = true;
      return;
    }
    case MessageId::builtin_scheme: {
      const auto number = join_step_ == 6 ? read_builtin_scheme(message)
                                          : Decoded<std::uint32_t>(std::unexpected(MessageError::out_of_range));
      if (!number) {
        scheme_usable_ = false;
        close(CloseReason::unreadable);
        return;
      }
      scheme_usable_ = true;
      use_builtin_scheme(static_cast<std::int32_t>(*number));
      state_ = GuestState::lobby;
      scheme_known_ = true;
      return;
    }
    default: return;
  }
}

void Guest::send_password(std::string_view text) {
  host_version_ = 1;
  password_step_ = 2;
  password_sent_ = true;
  send(make_password(text));
}

// The same instant at which check_timeouts closes with no_password, for showing the time left.
std::optional<std::int64_t> Guest::password_deadline() const {
  if (state_ != GuestState::joining || password_step_ != 1) return std::nullopt;
  return asked_at_ + kPasswordWaitMs;
}

// Each question takes one answer. Text that is empty after cutting leaves the question open; an
// accepted password is stored, so a repeated question is answered without the player.
void Guest::give_password(std::string_view text) {
  if (!password_asked_ || state_ != GuestState::joining) return;
  const std::string password = cut_text(text, 16);
  if (password.empty()) return;
  password_asked_ = false;
  join_.password = password;
  send_password(password);
}

// The scheme.

void Guest::use_builtin_scheme(std::int32_t number) {
  // The number stays -1 when the source lacks the scheme, and the block then keeps its former
  // bytes.
  builtin_number_ = -1;
  if (const auto block = schemes_->builtin(number)) {
    scheme_block_ = *block;
    builtin_number_ = number;
  }
}

void Guest::take_scheme(const SchemeMessage& scheme, bool joining) {
  scheme_usable_ = true;
  // The built-in scheme goes in first, so that the received bytes lie over it and whatever the
  // message leaves out comes from it.
  use_builtin_scheme(scheme.number);
  const std::size_t length = scheme.length;
  const auto defaults = schemes_->default_extended();
  const auto set_default_extended = [&] {
    std::copy(defaults.begin(), defaults.end(), scheme_block_.begin() + assets::kExtendedAt);
  };
  // From 304 bytes on, the message holds all 292 option bytes (9 + 292 = 301). Shorter ones take
  // the branch at the end.
  if (length >= 304) {
    if (joining) {
      copy_scheme(scheme_block_, 0, scheme.bytes, 0, kOptionsBytes);
      set_default_extended();
      if (length > 304 && host_version_ > 482) {
        if (host_variant_ != 0) {
          if (length > 403) copy_scheme(scheme_block_, kOptionsBytes, scheme.bytes, kOptionsBytes, 101);
        } else {
          // A full 411-byte message gives 411 - 301 = 110 extended bytes, and one of 350 gives 49;
          // the rest keep the defaults set above.
          copy_scheme(scheme_block_, kOptionsBytes, scheme.bytes, kOptionsBytes, std::min<std::size_t>(length - 301, 110));
        }
      }
    } else {
      set_default_extended();
      // In the lobby, hosts below 483 and messages of exactly 304 bytes change only the options;
      // the extended part is the default.
      if (host_version_ < 483 || length == 304) {
        copy_scheme(scheme_block_, 0, scheme.bytes, 0, kOptionsBytes);
      } else if (host_variant_ != 0) {
        // Such a host must send exactly 404 bytes in the lobby; 292 + 101 = 393 of them go into
        // the block. On refusal the block has already been changed, so scheme_usable_ must be
        // consulted before using it.
        if (length != 404) {
          scheme_usable_ = false;
          return;
        }
        copy_scheme(scheme_block_, 0, scheme.bytes, 0, 393);
      } else {
        copy_scheme(scheme_block_, 0, scheme.bytes, 0, std::min<std::size_t>(length - kSchemeHead, 402));
      }
    }
  } else {
    // Newer hosts have just one short form in the lobby, 228 bytes. While joining, every short
    // length the decoder passes is taken.
    if (!joining && host_version_ > 482 && length != kSchemeMinimumBytes) {
      scheme_usable_ = false;
      return;
    }
    // The short form fills 216 bytes and zeroes 216 to 291. The extended part isn't set here and
    // stays as the built-in scheme or the former block left it.
    copy_scheme(scheme_block_, 0, scheme.bytes, 0, 216);
    std::fill(scheme_block_.begin() + 216, scheme_block_.begin() + kOptionsBytes, std::uint8_t{0});
  }
  scheme_usable_ = schemes_->check(scheme_block_);
  if (scheme_usable_ || joining) scheme_edited_ = scheme.changed;
}

// The lobby.

void Guest::on_lobby_message(std::uint16_t message_id, const Message& message) {
  switch (static_cast<MessageId>(message_id)) {
    case MessageId::player_list: {
      // A list is taken in the lobby only while no player is known; otherwise it would overwrite
      // records kept up to date by single messages.
      if (std::any_of(players_.begin(), players_.end(), [](const LobbyPlayer& p) { return p.present(); })) return;
      if (const auto list = read_player_list(message, host_version_)) {
        own_player_ = static_cast<std::int32_t>(list->receiver);
        players_ = list->players;
      }
      return;
    }
    case MessageId::scheme: {
      const auto scheme = read_scheme(message);
      if (!scheme) {
        // An unreadable scheme doesn't close the Guest here as it does while joining, but a round
        // can't start until a usable one replaces it.
        scheme_usable_ = false;
        return;
      }
      take_scheme(*scheme, false);
      return;
    }
    case MessageId::builtin_scheme: {
      const auto number = read_builtin_scheme(message);
      if (!number) {
        scheme_usable_ = false;
        return;
      }
      scheme_usable_ = true;
      use_builtin_scheme(static_cast<std::int32_t>(*number));
      scheme_known_ = true;
      return;
    }
    case MessageId::player_joined: on_player_joined(message); return;
    case MessageId::team_removed: {
      const auto name = read_team_removed(message);
      if (!name) return;
      // Marks go even when no place holds a team of that name.
      clear_ready();
      for (LobbyTeam& team : places_) {
        if (team.present() && team.name() == *name) {
          empty_place(team);
          return;
        }
      }
      return;
    }
    case MessageId::option_round_time:
    case MessageId::option_turn_time:
    case MessageId::option_wins:
    case MessageId::option_worm_select:
    case MessageId::option_worm_energy:
    case MessageId::option_placing_worms: {
      const auto value = read_option(message);
      if (!value) return;
      // Each id in the case labels must be one option_byte_of knows, as its result is dereferenced
      // unchecked.
      scheme_block_[*option_byte_of(message_id)] = *value;
      scheme_edited_ = 1;
      return;
    }
    case MessageId::colour_step:
    case MessageId::owner_colour_step:
    case MessageId::handicap_step:
    case MessageId::worms_step: on_step(message_id, message); return;
    case MessageId::player_left:
      // The order matters: clear_own_ready sends its message only while the own mark is set, so
      // clearing everybody first would silence it. It is needed for hosts below version 92 or of
      // unknown version.
      on_player_left(message, !host_record_version() || *host_record_version() < 92);
      // The host unmarks everybody when a player leaves its lobby.
      clear_ready();
      return;
    case MessageId::add_team: on_team_added(message); return;
    case MessageId::no_team_room:
      pending_team_ = -1;
      add_failed_ = true;
      return;
    default: on_common_message(message_id, message); return;
  }
}

void Guest::on_between_rounds(std::uint16_t message_id, const Message& message) {
  switch (static_cast<MessageId>(message_id)) {
    case MessageId::player_left: on_player_left(message, true); return;
    case MessageId::back_to_lobby:
      // Hosts up to version 66 can't bring the Guest back to the lobby from here; on_match_over
      // has no such condition.
      if (host_version_ > 66) on_back_to_lobby();
      return;
    case MessageId::answer_asked: on_answer_asked(); return;
    case MessageId::answer_list: on_answer_list(message); return;
    case MessageId::leave_confirmed: close(CloseReason::match_over); return;
    default: on_common_message(message_id, message); return;
  }
}

void Guest::on_match_over(std::uint16_t message_id, const Message& message) {
  switch (static_cast<MessageId>(message_id)) {
    case MessageId::chat:
      if (auto line = read_chat(message)) keep_chat(*std::move(line));
      return;
    case MessageId::player_left: on_player_left(message, false); return;
    case MessageId::back_to_lobby: on_back_to_lobby(); return;
    case MessageId::answer_asked: on_answer_asked(); return;
    case MessageId::answer_list: on_answer_list(message); return;
    default: return;
  }
}

void Guest::on_common_message(std::uint16_t message_id, const Message& message) {
  switch (static_cast<MessageId>(message_id)) {
    case MessageId::chat:
      if (auto line = read_chat(message)) keep_chat(*std::move(line));
      return;
    case MessageId::ready: on_ready(message); return;
    case MessageId::sent_away: close(CloseReason::sent_away); return;
    case MessageId::round_start: on_round_start(message); return;
    case MessageId::named_map: on_named_map(message); return;
    case MessageId::map_data: on_map_data(message); return;
    case MessageId::map_piece: on_map_piece(message); return;
    default: return;
  }
}

void Guest::on_step(std::uint16_t message_id, const Message& message) {
  const auto step = read_step(message);
  if (!step) return;
  // The host unmarks everybody whenever a place changes.
  clear_ready();
  if (!places_[step->place].present()) return;
  LobbyTeam& team = places_[step->place];
  switch (static_cast<MessageId>(message_id)) {
    case MessageId::colour_step: team[LobbyTeam::kColour] = stepped_colour(team.colour(), step->step); return;
    case MessageId::owner_colour_step: {
      // Owner and colour are taken before the loop, which also writes to this team. All the
      // owner's teams get the one colour stepped from the named place, whatever they had before.
      const std::uint8_t colour = stepped_colour(team.colour(), step->step);
      const std::uint8_t owner = team.owner();
      for (LobbyTeam& other : places_) {
        if (other.present() && other.owner() == owner) other[LobbyTeam::kColour] = colour;
      }
      return;
    }
    case MessageId::handicap_step:
      team[LobbyTeam::kHandicap] = static_cast<std::uint8_t>(stepped_handicap(team.handicap(), step->step));
      return;
    default: {
      // 64-bit sums keep a huge step from overflowing. A team must end with 1 to 8 worms and all
      // teams together with at most 18, or 48 from host version 59 on: with 8, 5 and 5 placed, a
      // version 58 host's step of +1 is ignored.
      const std::int64_t count = std::int64_t{team.worms()} + step->step;
      std::int64_t all = step->step;
      for (const LobbyTeam& t : places_) {
        if (t.present()) all += t.worms();
      }
      if (count < 1 || count > 8 || all > (host_version_ < 59 ? 18 : 48)) return;
      team[LobbyTeam::kWorms] = static_cast<std::uint8_t>(count);
      return;
    }
  }
}

void Guest::on_player_joined(const Message& message) {
  // Marks are cleared before the message is read, so even a join that is refused below clears
  // them.
  clear_ready();
  const auto joined = read_player_joined(message);
  if (!joined || joined->mark < 1 || joined->mark > 50) return;
  if (host_version_ >= 121 && !is_lobby_name(joined->name)) return;
  if (std::any_of(players_.begin(), players_.end(),
                  [&](const LobbyPlayer& p) { return p.present() && p.name() == joined->name; })) {
    return;
  }
  for (std::size_t index = 0; index < kLobbyPlayers; ++index) {
    if (players_[index].present()) continue;
    // The record is free already; this removes teams still naming the index as owner, which the
    // new player would otherwise inherit.
    remove_player(index);
    LobbyPlayer& player = players_[index];
    Message fields(kLobbyPlayerBytes);
    write_text(fields, LobbyPlayer::kName, joined->name, kPlayerNameField);
    write_text(fields, LobbyPlayer::kRemark, joined->remark, TextField{41, 40, 41});
    // Replaces the whole record, so it has to precede the extension, slot, mark and flags written
    // below.
    std::copy(fields.begin(), fields.end(), player.writable().begin());
    std::memcpy(player.data() + LobbyPlayer::kExtension, joined->extension.data(), joined->extension.size());
    // The slot byte is widened with its sign: 0xFF becomes 0xFFFF.
    player.set_slot(static_cast<std::uint16_t>(static_cast<std::int16_t>(static_cast<std::int8_t>(joined->slot))));
    player.set_mark(joined->mark);
    player[LobbyPlayer::kPresent] = 1;
    player[LobbyPlayer::kBack] = 1;
    player[LobbyPlayer::kTrailer] = joined->trailer;
    return;
  }
}

void Guest::remove_player(std::size_t index) {
  for (LobbyTeam& team : places_) {
    if (team.present() && team.owner() == index) team = LobbyTeam{};
  }
  players_[index] = LobbyPlayer{};
}

void Guest::on_player_left(const Message& message, bool clear_ready_after) {
  const auto index = read_player_left(message);
  if (!index) return;
  remove_player(*index);
  if (clear_ready_after) clear_own_ready();
}

// Callers must have checked that the owner is at most 12, the last of the 13 records.
bool Guest::owner_present(std::int32_t owner) const {
  return players_[static_cast<std::size_t>(std::max(owner, 0))].present();
}

bool Guest::name_placed(std::string_view name) const {
  return std::any_of(places_.begin(), places_.end(), [name](const LobbyTeam& t) { return t.present() && t.name() == name; });
}

std::optional<std::size_t> Guest::first_free_place() const {
  for (std::size_t place = 0; place < places_.size(); ++place) {
    if (!places_[place].present()) return place;
  }
  return std::nullopt;
}

void Guest::on_team_added(const Message& message) {
  const auto team = read_add_team(message);
  if (!team) return;
  clear_ready();
  const auto owner = static_cast<std::int32_t>(team->owner);
  if (owner < (host_version_ > 475 ? -100 : 0) || owner > 12 || !owner_present(owner)) return;
  const bool own = owner == own_player_;
  const auto number = std::to_integer<std::uint8_t>(team->message[294]);
  // The player's own team is taken only as the answer to the add still pending. With none pending
  // the number is -1, which no byte equals.
  if (own && number != pending_team_) return;
  // Another player's team of the same name got in first, so the pending add has failed.
  const bool clash = !own && pending_team_ >= 0 && pending_name_ == team->name;
  // The pending add ends here even when no place takes the team, so that a
  // host that places nothing can't leave the player waiting on it.
  if (own || clash) {
    pending_team_ = -1;
    add_failed_ = clash;
  }
  const auto place = first_free_place();
  if (!place || name_placed(team->name)) return;
  const auto owner_byte = static_cast<std::uint8_t>(team->owner & 0xFF);
  // The colour is worked out from the places before this one is filled; the team starts with 3
  // worms.
  places_[*place] = lobby_team_from_add_team(team->message, colour_for_owner(places_, owner_byte), 3);
  // The owner's count of places, as the host keeps it in the player record.
  ++players_[static_cast<std::size_t>(std::max(owner, 0))][LobbyPlayer::kTeams];
}

void Guest::empty_place(LobbyTeam& team) {
  // The owner is read before the place is wiped. The count is lowered only above 0, since a byte
  // would wrap to 255.
  const std::uint8_t owner = team.owner();
  if (owner < kLobbyPlayers && players_[owner][LobbyPlayer::kTeams] > 0) --players_[owner][LobbyPlayer::kTeams];
  team = LobbyTeam{};
}

bool Guest::add_team(std::uint8_t team_number, ByteView team_block) {
  if (state_ != GuestState::lobby || pending_team_ >= 0) return false;
  const std::string name = team_block_name(team_block);
  std::uint32_t worms = 0;
  for (const LobbyTeam& team : places_) {
    if (team.present()) worms += team.worms();
  }
  // Nothing is placed here: on_team_added fills the place when the host sends the team back. Until
  // then, or until no_team_room, pending_team_ blocks a second add.
  if (!first_free_place() || name_placed(name) || (host_version_ <= 58 && worms >= 18) || !may_change()) return false;
  send_change(make_add_team(static_cast<std::uint32_t>(own_player_), team_number, team_block));
  pending_team_ = team_number;
  pending_name_ = name;
  add_failed_ = false;
  return true;
}

bool Guest::take_back_team(std::size_t place) {
  if (state_ != GuestState::lobby || place >= places_.size() || !places_[place].present() ||
      places_[place].owner() != own_player_ || !may_change()) {
    return false;
  }
  // The team keeps its place until the host's own team_removed arrives.
  send_change(make_team_removed(places_[place].name()));
  return true;
}

std::vector<PlaceTeam> Guest::teams() const {
  std::vector<PlaceTeam> filled;
  for (std::size_t place = 0; place < places_.size(); ++place) {
    if (places_[place].present()) filled.push_back(PlaceTeam{place, places_[place]});
  }
  return filled;
}

// Read afresh from player 0's record, so it can differ from host_version_, and it gives none when
// that record is free or carries no version.
std::optional<std::int32_t> Guest::host_record_version() const {
  if (!players_[0].present()) return std::nullopt;
  const std::int32_t version = read_extension(players_[0].view().subspan(LobbyPlayer::kExtension, 49)).version;
  if (version == std::numeric_limits<std::int32_t>::min()) return std::nullopt;
  return version;
}

// Ready marks and the start.

bool Guest::own_ready() const {
  return own_player_ >= 0 && own_player_ < static_cast<std::int32_t>(kLobbyPlayers) &&
         players_[static_cast<std::size_t>(own_player_)].ready();
}

void Guest::clear_ready() {
  clear_flag(LobbyPlayer::kReady);
}

void Guest::clear_flag(std::size_t offset) {
  for (std::size_t i = 0; i < kLobbyPlayers; ++i) players_[i].writable()[offset] = std::byte{0};
}

// Does nothing unless the own mark is still set, so it must run before clear_ready wherever the
// host is to be told.
void Guest::clear_own_ready() {
  if (!own_ready()) return;
  players_[static_cast<std::size_t>(own_player_)][LobbyPlayer::kReady] = 0;
  send_change(make_ready(0, static_cast<std::uint32_t>(own_player_)));
}

// Marks the record at once and tells the host, unlike send_ready, which asks and leaves the mark
// to the host's answer.
void Guest::set_own_ready() {
  if (own_ready() || own_player_ < 0 || own_player_ >= static_cast<std::int32_t>(kLobbyPlayers)) return;
  players_[static_cast<std::size_t>(own_player_)][LobbyPlayer::kReady] = 1;
  send_change(make_ready(1, static_cast<std::uint32_t>(own_player_)));
}

void Guest::on_ready(const Message& message) {
  const auto ready = read_ready(message);
  if (!ready || ready->player >= kLobbyPlayers) return;
  LobbyPlayer& player = players_[ready->player];
  const bool was_ready = player.ready();
  // Kept as 0 or 1, as a record's ready byte must be.
  player[LobbyPlayer::kReady] = ready->ready != 0 ? 1 : 0;
  if (static_cast<std::int32_t>(ready->player) == own_player_) ready_request_ = false;
  // An away player follows the host, but only when its mark goes from off to on; a repeated mark
  // triggers nothing.
  if (away_ && ready->player == 0 && !was_ready && player.ready() && map_usable_) set_own_ready();
}

bool Guest::can_toggle_ready() const {
  if (state_ == GuestState::between_rounds) {
    const bool all_back =
        std::all_of(players_.begin(), players_.end(), [](const LobbyPlayer& p) { return !p.present() || p.back(); });
    // A pending start lifts the other conditions, since the round then waits only for this player.
    return start_pending_ || (all_back && !ready_request_ && next_piece_ == -1);
  }
  if (state_ == GuestState::lobby) {
    const bool filled = std::any_of(places_.begin(), places_.end(), [](const LobbyTeam& t) { return t.present(); });
    // A mark sent while map pieces are still coming would be dropped.
    return map_usable_ && (start_pending_ || (filled && !ready_request_ && next_piece_ == -1));
  }
  return false;
}

bool Guest::send_ready() {
  if (!can_toggle_ready()) return false;
  // The host has already started the round, so no message goes out: the player's word just closes
  // the Guest for the hand-over.
  if (start_pending_) {
    if (own_player_ >= 0 && own_player_ < static_cast<std::int32_t>(kLobbyPlayers)) {
      players_[static_cast<std::size_t>(own_player_)][LobbyPlayer::kReady] = 1;
    }
    start_pending_ = false;
    // Must be read before close replaces the state.
    later_round_ = state_ == GuestState::between_rounds;
    close(CloseReason::round_started);
    return true;
  }
  if (!may_change()) return false;
  send_change(make_ready(own_ready() ? 0 : 1, static_cast<std::uint32_t>(own_player_)));
  ready_request_ = true;
  return true;
}

void Guest::away() {
  if (state_ != GuestState::lobby && state_ != GuestState::between_rounds && state_ != GuestState::match_over) return;
  away_ = true;
  if (host_ready() && map_usable_) set_own_ready();
}

void Guest::on_round_start(const Message& message) {
  const auto start = read_round_start(message, host_version_);
  if (!start) {
    close(CloseReason::unusable_round);
    return;
  }
  round_start_.seed = start->seed;
  round_start_.has_version = start->version.has_value();
  // A start without a version takes the one known so far; one with a version can only raise
  // host_version_.
  round_start_.version = start->version.value_or(host_version_);
  if (start->version) host_version_ = std::max(host_version_, *start->version);
  round_start_.received = true;
  // A next_piece_ other than -1 means that the map is still incomplete.
  if (!scheme_usable_ || !map_usable_ || next_piece_ != -1) {
    close(CloseReason::unusable_round);
    return;
  }
  if (own_ready()) {
    later_round_ = state_ == GuestState::between_rounds;
    close(CloseReason::round_started);
  } else {
    // The player isn't ready yet: the Guest stays open, and send_ready finishes the start.
    start_pending_ = true;
  }
}

// The map.

void Guest::on_named_map(const Message& message) {
  const auto map = read_named_map(message);
  map_usable_ = map.has_value();
  if (!map) return;
  clear_ready();
  map_name_ = map->name;
  map_cavern_ = map->field[kNameFieldBytes - 1] != std::byte{0};
}

void Guest::on_map_data(const Message& message) {
  auto data = read_map_data(message);
  map_usable_ = data.has_value();
  if (!data) return;
  // The number at 36 ends at byte 40, hence the least size.
  if (host_version_ <= -2 && data->size() >= 40) {
    const std::uint32_t form = utils::get_u32(*data, 0);
    const std::uint32_t value = utils::get_u32(*data, 36);
    if (form == 1 || form == 2) {
      // Older hosts write this number in a form 65,536 (or 131,072) above ours.
      const std::uint32_t lower = host_version_ == -4 && value == 26 ? 131'072 : 65'536;
      utils::store_u32(*data, 36, value - lower);
    }
  }
  clear_ready();
  // An empty name goes with a map held as bytes, a filled one with a map known by name.
  map_name_.clear();
  map_data_ = *std::move(data);
}

void Guest::on_map_piece(const Message& message) {
  const auto piece = view_map_piece(message);
  if (!piece) {
    map_usable_ = false;
    return;
  }
  if (piece->offset == 0) {
    // Runs before clear_ready because it sends only while the own mark is set.
    if (!host_record_version() || *host_record_version() < 121) clear_own_ready();
    clear_ready();
    // The host takes no ready mark while it sends a map: one asked for
    // before the map came was dropped and is never answered.
    ready_request_ = false;
    pieces_.clear();
    piece_too_large_ = false;
    // The whole map's room at once, as far as a map may reach.
    pieces_.reserve(std::min<std::size_t>(piece->total, kMaxMapBytes));
  }
  // Added in 64 bits, as two 32-bit numbers near their maximum would wrap and pass the limit test.
  const std::uint64_t end = std::uint64_t{piece->offset} + piece->bytes.size();
  if (end > kMaxMapBytes) {
    // Stays set until the map ends or a new one starts at offset 0: later pieces are counted but
    // not stored.
    piece_too_large_ = true;
    pieces_.clear();
    pieces_.shrink_to_fit();
  }
  if (!piece_too_large_) {
    if (piece->offset == pieces_.size()) {
      // The next piece in order: appended, never zero-filled first.
      pieces_.insert(pieces_.end(), piece->bytes.begin(), piece->bytes.end());
    } else {
      // Pieces may come out of order or twice. If one of 5,120 bytes at 10,240 follows the first,
      // the buffer grows to 15,360 and bytes 5,120 to 10,239 are zero until their piece arrives.
      if (pieces_.size() < end) pieces_.resize(static_cast<std::size_t>(end));
      std::copy(piece->bytes.begin(), piece->bytes.end(), pieces_.begin() + piece->offset);
    }
  }
  piece_total_ = piece->total;
  next_piece_ = static_cast<std::int32_t>(end);
  if (own_player_ >= 0 && own_player_ < static_cast<std::int32_t>(kLobbyPlayers)) {
    players_[static_cast<std::size_t>(own_player_)][LobbyPlayer::kReady] = 0;
  }
  // The map counts as finished once a piece reaches the total. Gaps are not looked for.
  if (end >= piece_total_) {
    next_piece_ = -1;
    // A map that reached past the limit was not kept: its empty data is no map.
    map_usable_ = !piece_too_large_;
    map_name_.clear();
    map_data_ = std::exchange(pieces_, Bytes{});
    piece_too_large_ = false;
    if (away_ && host_ready()) set_own_ready();
  }
}

// Answers, the round's end and leaving.

void Guest::on_answer_asked() {
  players_[0][LobbyPlayer::kBack] = 1;
  if (own_player_ < 0 || own_player_ >= static_cast<std::int32_t>(kLobbyPlayers)) return;
  // The back flag isn't set here but by the host's answer_list, so a repeated question gets
  // another answer until then.
  if (!players_[static_cast<std::size_t>(own_player_)].back()) {
    send_change(make_number_message(id_of(MessageId::answer), static_cast<std::uint32_t>(own_player_)));
  }
}

void Guest::on_answer_list(const Message& message) {
  const auto back = read_answer_list(message);
  if (!back) return;
  // A free record stays all zero.
  for (std::size_t i = 0; i < kLobbyPlayers; ++i) {
    if (players_[i].present()) players_[i][LobbyPlayer::kBack] = (*back)[i] != 0 ? 1 : 0;
  }
}

void Guest::on_back_to_lobby() {
  for (LobbyTeam& team : places_) team[LobbyTeam::kWins] = 0;
  state_ = GuestState::lobby;
  start_pending_ = false;
  ready_request_ = false;
  clear_ready();
  // As the host marks them: nobody is back from a round but the host.
  for (LobbyPlayer& player : players_) {
    if (player.present()) player[LobbyPlayer::kBack] = 0;
  }
  players_[0][LobbyPlayer::kBack] = players_[0].present() ? 1 : 0;
  pending_team_ = -1;
  add_failed_ = false;
}

void Guest::round_over(session::FramedStream stream, game::RoundOutcome outcome,
                       std::optional<std::uint8_t> winner_colour, std::int64_t now) {
  note_time(now);
  // Only a Guest closed by a round start can be reopened; any other call is ignored and the given
  // stream dropped.
  if (state_ != GuestState::closed || reason_ != CloseReason::round_started) return;
  stream.set_kind(static_cast<std::int32_t>(session::FrameKind::lobby));
  stream_ = std::move(stream);
  // The silence during the round must not count against the host at the next check_timeouts.
  last_heard_ = now;
  pending_team_ = -1;
  if (outcome == game::RoundOutcome::back_to_setup) {
    // Written directly, because close ignores a Guest that is closed already.
    reason_ = CloseReason::match_ended;
    return;
  }
  if (winner_colour) {
    for (LobbyTeam& team : places_) {
      // Every team of the winning colour gets the win, whichever player owns it.
      if (team.present() && team.colour() == *winner_colour) ++team[LobbyTeam::kWins];
    }
  }
  clear_flag(LobbyPlayer::kBack);
  reason_ = CloseReason::none;
  start_pending_ = false;
  ready_request_ = false;
  // 0xFFFFFFFF tells the host that nobody won.
  const std::uint32_t winner = winner_colour ? *winner_colour : 0xFFFFFFFFu;
  if (outcome == game::RoundOutcome::goes_on) {
    state_ = GuestState::between_rounds;
    // The host unmarks everybody for the next round, the first one's end
    // included: a mark kept here would show ready while the host waits.
    clear_ready();
    send(make_number_message(id_of(MessageId::round_over_more), winner));
  } else {
    state_ = GuestState::match_over;
    send(make_number_message(id_of(MessageId::round_over_last), winner));
  }
  // Comes last: messages already waiting in the stream go to the handler of the state set above,
  // and with the state still closed none would be read.
  read_frames(now);
}

void Guest::leave() {
  if (state_ == GuestState::between_rounds) {
    // Queued before close, so the owner should still fetch the output after leaving. In other
    // states no message is sent.
    send(make_number_message(id_of(MessageId::leave_between_rounds), static_cast<std::uint32_t>(own_player_)));
  }
  close(CloseReason::left);
}

// Chat.

void Guest::say(std::string_view line) {
  if (state_ != GuestState::lobby && state_ != GuestState::between_rounds && state_ != GuestState::match_over) return;
  const Message message = make_chat(line);
  send(message);
  // Hosts need not send a line back: the player's own is read from the message just built and kept
  // in the same form as a received one.
  if (auto decoded = read_chat(message)) keep_chat(*std::move(decoded));
}

void Guest::keep_chat(ChatLine line) {
  // A host may relay private lines to everybody: only this player's own are kept.
  if (line.parsed && line.kind == "PRV" && line.from != own_name_ && line.to != own_name_) return;
  // Cutting before storing bounds the memory of each kept line, as the loop below bounds their
  // number.
  cut_chat(line);
  chat_.push_back(std::move(line));
  while (chat_.size() > kMaxChatLines) chat_.pop_front();
}

}  // namespace pvr::protocol::lobby
