/// @file host_rounds.cpp The lobby host's team places and their steps, the
/// scheme and the map sent to each guest, and the start, end and counting
/// of rounds.
#include <algorithm>

#include "assets/schemes/scheme_file.h"
#include "protocol/lobby/host.h"

namespace pvr::protocol::lobby {

namespace {

using utils::ByteView;
using utils::Bytes;

/// A version below a need; the need -4 stands for 322.
bool below(std::int32_t version, std::int32_t need) { return version < (need == -4 ? 322 : need); }

/// Whether a scheme asks for more than guests below version 121 take.
bool beyond_old_versions(const assets::SchemeBlock& b) {
  // The bytes are tested one by one except b[8], which counts only when b[24] is nonzero as well.
  // For b[17] the values are listed rather than given as a range, so 3, 4, 6 and 7 match while 5
  // doesn't.
  return b[5] >= 2 || b[6] >= 2 || (b[8] >= 3 && b[24] != 0) || b[13] >= 2 || b[10] >= 4 || b[11] >= 4 ||
         b[17] == 3 || b[17] == 4 || b[17] == 6 || b[17] == 7 || b[19] >= 2 || b[18] >= 5;
}

}  // namespace

// Filled places may have gaps between them, so each entry carries its place number. Teams in
// places 0 and 2 give two entries numbered 0 and 2, and an index into the result is not a place.
std::vector<PlaceTeam> Host::teams() const {
  std::vector<PlaceTeam> filled;
  for (std::size_t place = 0; place < places_.size(); ++place) {
    if (places_[place].present()) filled.push_back(PlaceTeam{place, places_[place]});
  }
  return filled;
}

std::optional<std::size_t> Host::first_free_place() const {
  for (std::size_t place = 0; place < places_.size(); ++place) {
    if (!places_[place].present()) return place;
  }
  return std::nullopt;
}

// Both 0 and 0xFFFFFFFF give 3. Other settings are only narrowed to a byte, so the setting has to
// hold a usable worm count already.
std::uint8_t Host::worms_of_new_team() const {
  const std::uint32_t worms = settings_.team_worms;
  return worms == 0 || worms == 0xFFFFFFFFu ? 3 : static_cast<std::uint8_t>(worms);
}

std::size_t Host::alliance_count() const {
  std::array<bool, 256> seen{};
  std::size_t count = 0;
  for (const LobbyTeam& team : places_) {
    // The exchange marks the colour and gives back whether it was marked before, so only a
    // colour's first team counts. Teams of colours 2, 2 and 5 make two alliances. With 256 marks,
    // every value of the colour byte has an entry.
    if (team.present() && !std::exchange(seen[team.colour()], true)) ++count;
  }
  return count;
}

bool Host::add_team(std::uint8_t team_number, ByteView team_block) {
  const auto place = first_free_place();
  // Byte 154 has to exist and be 0. A block of 154 bytes or fewer doesn't reach it and is refused
  // like one with the byte set.
  const bool computer = team_block.size() <= 154 || team_block[154] != std::byte{0};
  if (phase_ != HostPhase::lobby || !place || computer) return false;
  const Message message = make_add_team(0, team_number, team_block);
  // The colour is chosen while the new team isn't in places_ yet, and owner 0 is the host's own
  // player record.
  const LobbyTeam team = lobby_team_from_add_team(message, colour_for_owner(places_, 0), worms_of_new_team());
  const std::string name = team.name();
  // Names have to stay unique among the filled places, because a removal message names the team
  // and not its place. The name is taken from the finished record, so both sides of the comparison
  // were read the same way.
  if (std::any_of(places_.begin(), places_.end(), [&](const LobbyTeam& t) { return t.present() && t.name() == name; })) {
    return false;
  }
  clear_ready();
  // The place, team_count_ and the owner's kTeams byte describe the same thing and change
  // together. on_add_team does the same for a guest's team.
  places_[*place] = team;
  ++team_count_;
  ++players_[0][LobbyPlayer::kTeams];
  send_to_all(message);
  return true;
}

bool Host::remove_team(std::size_t place) {
  if (phase_ != HostPhase::lobby || place >= places_.size() || !places_[place].present()) return false;
  clear_ready();
  // The name is read out of the place's own record, so the message has to be built before
  // empty_place is called.
  send_to_all(make_team_removed(places_[place].name()));
  empty_place(place);
  return true;
}

void Host::step_colour(std::size_t place, std::int32_t step) {
  if (phase_ != HostPhase::lobby || place >= places_.size() || !places_[place].present()) return;
  places_[place][LobbyTeam::kColour] = stepped_colour(places_[place].colour(), step);
  clear_ready();
  // The message carries the step and not the resulting colour, so a receiver gets the new colour
  // only by applying the step to the one it holds.
  send_to_all(make_step(id_of(MessageId::colour_step), static_cast<std::uint32_t>(place), step));
}

void Host::step_handicap(std::size_t place, std::int32_t step) {
  if (phase_ != HostPhase::lobby || place >= places_.size() || !places_[place].present()) return;
  places_[place][LobbyTeam::kHandicap] = static_cast<std::uint8_t>(stepped_handicap(places_[place].handicap(), step));
  clear_ready();
  send_to_all(make_step(id_of(MessageId::handicap_step), static_cast<std::uint32_t>(place), step));
}

void Host::step_worms(std::size_t place, std::int32_t step) {
  if (phase_ != HostPhase::lobby || place >= places_.size() || !places_[place].present()) return;
  const std::int64_t count = std::int64_t{places_[place].worms()} + step;
  // The sum starts at the step, so it ends as the total after the change: with 47 worms placed, a
  // step of 1 gives 48 and passes. Both sums are 64-bit because a step near the 32-bit limits
  // would overflow otherwise.
  std::int64_t all = step;
  for (const LobbyTeam& team : places_) {
    if (team.present()) all += team.worms();
  }
  if (count < 1 || count > 8 || all > 48) return;
  places_[place][LobbyTeam::kWorms] = static_cast<std::uint8_t>(count);
  send_to_all(make_step(id_of(MessageId::worms_step), static_cast<std::uint32_t>(place), step));
  clear_ready();
}

void Host::on_add_team(std::size_t slot, const Message& message) {
  const auto team = read_add_team(message);
  const GuestSlot& guest = slots_[slot];
  // The owner written in the message has to be the player of the slot it came through, so a guest
  // can't add a team for somebody else. A slot without a player is ignored.
  if (!team || guest.player < 0 || team->owner != static_cast<std::uint32_t>(guest.player)) return;
  const auto place = first_free_place();
  // A full lobby is the one refusal the guest hears about. It is tested before the name, so a
  // duplicate name sent to a full lobby gets this answer, while one sent to a lobby with room is
  // dropped silently.
  if (!place) {
    send_to(slot, make_bare_message(id_of(MessageId::no_team_room)));
    return;
  }
  if (std::any_of(places_.begin(), places_.end(),
                  [&](const LobbyTeam& t) { return t.present() && t.name() == team->name; })) {
    return;
  }
  clear_ready();
  const auto owner = static_cast<std::uint8_t>(team->owner);
  places_[*place] = lobby_team_from_add_team(team->message, colour_for_owner(places_, owner), worms_of_new_team());
  ++team_count_;
  ++players_[owner][LobbyPlayer::kTeams];
  Bytes relay = team->message;
  // Bytes 2 and 3 are zero in a lobby message, so whatever the guest put there isn't passed on to
  // the others.
  relay[2] = std::byte{0};
  relay[3] = std::byte{0};
  send_to_all(relay);
}

void Host::on_team_removed(std::size_t slot, const Message& message) {
  const auto name = read_team_removed(message);
  const GuestSlot& guest = slots_[slot];
  if (!name || guest.player < 0) return;
  for (std::size_t place = 0; place < places_.size(); ++place) {
    // Names are unique among filled places, so the first match settles it: either the guest owns
    // that team and it goes, or nothing changes.
    if (!places_[place].present() || places_[place].name() != *name) continue;
    if (places_[place].owner() != static_cast<std::uint32_t>(guest.player)) return;
    empty_place(place);
    clear_ready();
    send_to_all(make_team_removed(*name));
    return;
  }
}

void Host::set_map(LobbyMap map) {
  if (phase_ != HostPhase::lobby) return;
  settings_.map = std::move(map);
  clear_ready();
  // The map is sent slot by slot because send_map picks its form by each guest's version. It reads
  // settings_.map, which therefore has to be stored before this loop.
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (in_lobby(i)) send_map(i);
  }
}

// A guest gets a named map's name, a small map in one message, or a large map in pieces that
// send_map_piece sends later. A map_position of -1 means no pieces are due; setting it on the
// other paths stops a transfer of an earlier map.
void Host::send_map(std::size_t slot) {
  GuestSlot& guest = slots_[slot];
  const LobbyMap& map = settings_.map;
  if (map.kind != 0) {
    guest.map_position = -1;
    send_to(slot, make_named_map(map.name));
    return;
  }
  const bool behind = below(guest.version, map.need);
  if (map.data.size() > kMapPieceBytes && !behind) {
    guest.map_position = 0;
    // One copy of the data serves all slots, each with its own position. The comparison saves
    // copying it again for every further guest.
    if (map_pieces_ != map.data) map_pieces_ = map.data;
    if (guest.version <= 120) {
      if (const auto filled = std::find_if(places_.begin(), places_.end(), [](const LobbyTeam& t) { return t.present(); });
          filled != places_.end()) {
        // The step is 0, so the message changes no worm count. With no filled place there is
        // nothing to name and it is left out.
        send_to(slot, make_step(id_of(MessageId::worms_step), static_cast<std::uint32_t>(filled - places_.begin()), 0));
      }
    }
    return;
  }
  guest.map_position = -1;
  if (behind) {
    // Without a fallback a guest below the map's need is sent nothing. round_check lists such a
    // player as behind, and start_match then refuses.
    if (!map.fallback.empty()) send_to(slot, make_map_data(map.fallback));
  } else {
    send_to(slot, make_map_data(map.data));
  }
}

// Each call sends one piece at most. Data of two and a half pieces goes out in three calls, and
// the third, shorter piece sets the position to -1, so further calls do nothing.
void Host::send_map_piece(std::size_t slot) {
  GuestSlot& guest = slots_[slot];
  if (guest.map_position < 0) return;
  const auto size = static_cast<std::int64_t>(map_pieces_.size());
  // The position can lie past the end when map_pieces_ has since been replaced by shorter data.
  if (guest.map_position >= size) {
    guest.map_position = -1;
    return;
  }
  const auto at = static_cast<std::size_t>(guest.map_position);
  const std::size_t n = std::min(map_pieces_.size() - at, kMapPieceBytes);
  send_to(slot, make_map_piece(static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(at),
                               ByteView(map_pieces_).subspan(at, n)));
  guest.map_position = static_cast<std::int64_t>(at + n) >= size ? -1 : static_cast<std::int64_t>(at + n);
}

void Host::send_scheme(std::size_t slot) {
  const GuestSlot& guest = slots_[slot];
  std::size_t length = 304;
  if (guest.version >= 483) {
    const auto build = guest.player >= 0
                           ? read_extension(players_[static_cast<std::size_t>(guest.player)].view().subspan(
                                                LobbyPlayer::kExtension, kExtensionFieldBytes))
                                 .build
                           : -1;
    if (build >= 1026 && build <= 1049) {
      length = 404;
    } else {
      const auto defaults = schemes_->default_extended();
      // The search runs back from the last extended byte to the last one that differs from its
      // default, and the defaults after it are cut off. A last difference at i = 3 gives 305 bytes
      // and one at i = 10 gives 312; with none from 3 on, the length stays 304.
      for (std::size_t i = assets::kExtendedSize - 1; i >= 3; --i) {
        if (settings_.scheme_block[assets::kExtendedAt + i] != defaults[i]) {
          length = 302 + i;
          break;
        }
      }
    }
  }
  Message message = make_scheme(settings_.scheme_number, settings_.scheme_edited != 0, settings_.scheme_block);
  message.resize(length);
  send_to(slot, message);
}

RoundCheck Host::round_check() const {
  RoundCheck check;
  if (team_count_ > 0) {
    const bool all_ready =
        std::all_of(players_.begin(), players_.end(), [](const LobbyPlayer& p) { return !p.present() || p.ready(); });
    // The callers refuse only 0. The value -1 lets a host who is alone start without being ready,
    // while one unready player among several gives 0.
    check.readiness = all_ready ? 1 : (player_count_ == 1 ? -1 : 0);
  }
  std::int32_t lowest = kOwnVersion;
  bool has_80 = false;
  bool below_80 = false;
  for (std::size_t index = 1; index < kLobbyPlayers; ++index) {
    if (!players_[index].present()) continue;
    const std::int32_t v = version_of(index);
    lowest = std::min(lowest, v);
    const bool map_behind = below(v, settings_.map.need);
    const bool scheme_behind = below(v, settings_.scheme_need);
    if (map_behind || scheme_behind) check.behind.push_back(BehindPlayer{index, map_behind, scheme_behind});
    has_80 = has_80 || v == 80;
    below_80 = below_80 || v < 80;
  }
  std::int32_t version = lowest;
  // Versions 301 to 307 are moved down to 294 to 300, so 305 becomes 298.
  if (version >= 301 && version <= 307) version -= 7;
  // This keeps the version from before the walk below, which steps down to one whose era entry is
  // 0. The walk's bounds keep the table index within 0 to 500. The test for 80 to 83 further down
  // needs the unwalked number.
  const std::int32_t first = version;
  while (version >= 0 && version <= 500 && assets::game_version_era[static_cast<std::size_t>(version)] != 0) --version;
  check.mixed = has_80 && below_80;
  const auto& block = settings_.scheme_block;
  // Block byte 16 is compared as signed, so values from 128 up are negative and don't count. A
  // match overrides the result of the walk.
  if (!check.mixed && first >= 80 && first <= 83 && (block[200] != 0 || static_cast<std::int8_t>(block[16]) >= 1)) {
    version = 79;
  }
  check.version = version;
  return check;
}

bool Host::start_match(std::int32_t seed) {
  const RoundCheck check = round_check();
  if (phase_ != HostPhase::lobby || check.readiness == 0 || !check.behind.empty() || check.mixed) return false;
  // Guests below 121 get the scheme again, and the ready state of their own player, before the
  // round start goes out.
  if (check.version < 121 && beyond_old_versions(settings_.scheme_block)) {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      if (!in_lobby(i) || slots_[i].version >= 121 || slots_[i].player < 0) continue;
      send_scheme(i);
      send_to(i, make_ready(1, static_cast<std::uint32_t>(slots_[i].player)));
    }
  }
  send_to_all(make_round_start(static_cast<std::uint32_t>(seed), true, check.version));
  // Slots still on their way into the lobby have no part in the round, so they are given up once
  // it starts.
  for (GuestSlot& guest : slots_) {
    if (guest.state == SlotState::connected || guest.state == SlotState::password_asked ||
        guest.state == SlotState::accepted) {
      guest.state = SlotState::gone;
    }
  }
  phase_ = HostPhase::playing;
  // The version is settled once per match: start_next_round sends this stored number again instead
  // of the one a new check would give.
  round_version_ = check.version;
  colours_at_start_ = alliance_count();
  return true;
}

bool Host::enough_sides() const {
  // A match begun with a single colour may go on with one. One begun with three needs at least two
  // of them left.
  return phase_ == HostPhase::between_rounds && alliance_count() >= (colours_at_start_ == 1 ? 1u : 2u);
}

bool Host::can_start_next() const { return enough_sides() && all_back() && round_check().readiness != 0; }

bool Host::start_next_round(std::int32_t seed) {
  if (!can_start_next()) return false;
  send_to_all(make_round_start(static_cast<std::uint32_t>(seed), true, round_version_));
  phase_ = HostPhase::playing;
  answers_pending_ = false;
  colours_at_start_ = alliance_count();
  return true;
}

session::FramedStream Host::take_stream(std::size_t slot) {
  if (slot >= slots_.size()) return {};
  // The slot is left with an empty stream, so the caller is the only holder until
  // give_back_stream.
  return std::exchange(slots_[slot].stream, session::FramedStream{});
}

void Host::give_back_stream(std::size_t slot, session::FramedStream stream) {
  // Streams are accepted only while playing, so they have to come back before round_over changes
  // the phase. A stream given back later is dropped.
  if (slot >= slots_.size() || phase_ != HostPhase::playing) return;
  stream.set_kind(static_cast<std::int32_t>(session::FrameKind::lobby));
  slots_[slot].stream = std::move(stream);
}

void Host::round_over(game::RoundOutcome outcome, std::optional<std::uint8_t> winner_colour, std::int64_t now) {
  if (phase_ != HostPhase::playing) return;
  if (outcome == game::RoundOutcome::back_to_setup) {
    end_match();
    return;
  }
  if (winner_colour) {
    // Every team of the winning colour gets the win, since teams of one colour are allies. Without
    // a winner no count changes.
    for (LobbyTeam& team : places_) {
      if (team.present() && team.colour() == *winner_colour) ++team[LobbyTeam::kWins];
    }
  }
  for (LobbyPlayer& player : players_) {
    if (player.present()) player[LobbyPlayer::kBack] = 0;
  }
  players_[0][LobbyPlayer::kBack] = 1;
  if (outcome == game::RoundOutcome::goes_on) {
    phase_ = HostPhase::between_rounds;
    clear_ready();
  } else {
    phase_ = HostPhase::match_over;
  }
  answers_pending_ = true;
  // Reading comes last, so frames already waiting in the returned streams are handled under the
  // new phase and after the back flags were cleared.
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (in_lobby(i)) read_frames(i, now);
  }
}

void Host::end_match() {
  for (GuestSlot& guest : slots_) {
    if (guest.state != SlotState::free) guest.state = SlotState::gone;
    guest.player = -1;
    // Messages still queued for the guests are discarded, not sent.
    guest.outgoing.clear();
  }
  phase_ = HostPhase::ended;
  answers_pending_ = false;
}

std::vector<std::size_t> Host::slow_players() const {
  std::vector<std::size_t> slow;
  for (std::size_t index = 1; index < kLobbyPlayers; ++index) {
    if (players_[index].present() && version_of(index) < 67) slow.push_back(index);
  }
  return slow;
}

bool Host::can_go_back() const {
  if (phase_ == HostPhase::match_over) return all_back();
  // Players below version 67 block the way back only between rounds; after the match is over they
  // don't matter.
  return phase_ == HostPhase::between_rounds && all_back() && slow_players().empty();
}

bool Host::back_to_lobby() {
  if (!can_go_back()) return false;
  send_to_all(make_bare_message(id_of(MessageId::back_to_lobby)));
  phase_ = HostPhase::lobby;
  answers_pending_ = false;
  for (LobbyPlayer& player : players_) {
    player[LobbyPlayer::kBack] = 0;
    player[LobbyPlayer::kReady] = 0;
  }
  players_[0][LobbyPlayer::kBack] = 1;
  for (LobbyTeam& team : places_) team[LobbyTeam::kWins] = 0;
  if (settings_.map.kind != 0) {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      // Only guests below version 134 are sent the map's name again, and only for a map that goes
      // by name.
      if (in_lobby(i) && slots_[i].version < 134) send_to(i, make_named_map(settings_.map.name));
    }
  }
  return true;
}

}  // namespace pvr::protocol::lobby
