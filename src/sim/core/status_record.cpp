/// @file status_record.cpp The status record, its vocabulary of named
/// values, and the record written back into a state.
#include "sim/core/status_record.h"

#include <cstring>
#include <map>
#include <string_view>

namespace pvr::sim {

namespace {

/// A field of the record that a name sets: a word or a byte.
struct Field {
  // Points into the object the vocabulary was built over, so a field is usable only while that
  // record lives and its team list is not resized.
  void* at = nullptr;
  // In bytes. Only 1 is treated specially by store; the rest is written as four bytes.
  std::size_t width = 4;
  // No range check is made. A byte field keeps the low eight bits, so 256 is stored as 0 and -1 as
  // 255.
  void store(std::int32_t value) const {
    if (width == 1) {
      *static_cast<std::uint8_t*>(at) = static_cast<std::uint8_t>(value);
    } else {
      // Copying the bytes lets one routine fill a four-byte member of whatever type at points to,
      // without reading it through a pointer of the wrong type.
      std::memcpy(at, &value, 4);
    }
  }
};

Field word(void* at) {
  return {at, 4};
}
Field byte(void* at) {
  return {at, 1};
}

/// Calls visit(name, field) for every name of the vocabulary.
template <class Visit>
void vocabulary(StatusRecord& record, Visit&& visit) {
  // The names are matched as exact text by apply_named_values, so rewording one here makes values
  // given under the old wording come back as unknown.
  StatusBlock& s = record.status;
  // Builds a numbered name: base "player ", i 3 and rest " left" give "player 3 left". The result
  // is a temporary string, so a visitor taking a view of it must not keep that view after the
  // call.
  const auto n = [](std::string_view base, std::size_t i, std::string_view rest = {}) {
    return std::string(base) + std::to_string(i) + std::string(rest);
  };
  visit("lose-control timer", word(&s.lose_control_timer));
  visit("drowning worms", word(&s.drowning_worms));
  visit("replay wanted", word(&s.replay_wanted));
  visit("queued team reaction", word(&s.queued_team_reaction));
  visit("announce pending", byte(&s.announce_pending));
  visit("sudden death begun", word(&s.sudden_death_begun));
  visit("aim levelled", byte(&s.aim_levelled));
  visit("crate count", word(&s.crate_count));
  visit("weapon load", word(&s.weapon_load));
  visit("placement random", word(&s.placement_random));
  visit("collision cache shape", word(&s.collision_cache.shape));
  visit("collision cache layers", word(&s.collision_cache.layers));
  visit("collision cache x", word(&s.collision_cache.x));
  visit("collision cache y", word(&s.collision_cache.y));
  visit("cursor x", word(&s.cursor_x));
  visit("cursor y", word(&s.cursor_y));
  visit("board head", word(&s.board.head));
  visit("board tail", word(&s.board.tail));
  visit("board state", word(&s.board.state));
  visit("board hold", word(&s.board.hold));
  visit("board fade", word(&s.board.fade));
  visit("sync computer turn", word(&s.sync_computer_turn));
  visit("sync snapshot frame", word(&s.sync_snapshot_frame));
  visit("sync ready", word(&s.sync_ready));
  visit("sync snapshot taken", word(&s.sync_snapshot_taken));
  visit("sync replay requested", word(&s.sync_replay_requested));
  visit("sync replaying", word(&s.sync_replaying));
  visit("sync replay slowdown over", word(&s.sync_replay_slowdown_over));
  visit("replay log write", word(&s.replay_log_write));
  visit("replay log read", word(&s.replay_log_read));
  visit("active teams", word(&s.active_teams));
  visit("active teams with a player", word(&s.active_with_player));
  visit("active local teams", word(&s.active_local));
  visit("active remote teams", word(&s.active_remote));
  visit("active last team", word(&s.active_last_team));
  visit("active last player", word(&s.active_last_player));
  visit("host", byte(&s.host));

  // Gives each box five names behind a common prefix, such as "camera set box left" or "camera
  // reason 0 box top".
  const auto box = [&](const std::string& name, CameraBox& b) {
    visit(name + " used", word(&b.used));
    visit(name + " left", word(&b.left));
    visit(name + " top", word(&b.top));
    visit(name + " right", word(&b.right));
    visit(name + " bottom", word(&b.bottom));
  };
  box("camera set box", s.camera_set_box);
  for (std::size_t r = 0; r < s.camera_reason_boxes.size(); ++r) {
    box(n("camera reason ", r, " box"), s.camera_reason_boxes[r]);
  }
  for (std::size_t i = 0; i < s.board.long_hold.size(); ++i) {
    visit(n("board line ", i, " long hold"), word(&s.board.long_hold[i]));
  }
  for (std::size_t p = 0; p < kPlayerCount; ++p) {
    visit(n("player ", p, " left"), word(&s.player_left[p]));
    visit(n("player ", p, " in match"), byte(&s.player_in_match[p]));
    visit(n("player ", p, " connected"), byte(&s.player_connected[p]));
    visit(n("player ", p, " leave noted"), byte(&s.player_leave_noted[p]));
    visit(n("player ", p, " host mark"), word(&s.host_mark[p]));
  }
  TurnOrderPanel& panels = s.turn_order;
  for (std::size_t a = 0; a < panels.panel_alliance.size(); ++a) {
    visit(n("panel alliance ", a), word(&panels.panel_alliance[a]));
  }
  // Walks the panel as consecutive four-byte words instead of naming its members. The names must
  // therefore follow the member order of Panel, and a member added, moved or resized there shifts
  // the words behind it.
  const auto panel = [&](const std::string& name, Panel& p) {
    auto* words = reinterpret_cast<std::uint8_t*>(&p);
    std::size_t k = 0;
    const auto next = [&](const std::string& field) { visit(field, word(words + 4 * k++)); };
    // k steps once per name: the count is word 0, the entries are words 1 to 6, " swap" is word 7
    // at byte 28, and " skip bounce" is word 13 at byte 52.
    next(name + " count");
    for (std::size_t e = 0; e < 6; ++e) next(name + " entry " + std::to_string(e));
    for (const char* rest : {" swap", " swap progress", " drop", " drop index", " drop progress", " drop velocity",
                             " skip bounce"}) {
      next(name + rest);
    }
  };
  panel("panel", panels.panel);
  for (std::size_t a = 0; a < panels.alliance_panels.size(); ++a) {
    panel(n("panel alliance ", a, " teams"), panels.alliance_panels[a]);
  }

  // Only teams already in the record have names here. With two entries, a value for "team 3 aim
  // shown" finds no field and is reported as unknown.
  for (std::size_t t = 0; t < record.teams.size(); ++t) {
    std::size_t k = 0;
    for (const char* rest : {" shows fuse", " shows bounce", " aims at point", " aims with direction", " charges power",
                             " aims at target", " uses cursor", " detonates", " stopped shots", " aim weapon",
                             " aim shown"}) {
      // Team names count from 1 while the index counts from 0. The suffixes must keep the order
      // team_words fills: eight traits, then stopped shots, aim weapon and aim shown.
      visit(n("team ", t + 1, rest), word(&record.teams[t][k++]));
    }
  }
}

// Flattens a team into the layout the vocabulary names and write_status_record unpacks; the three
// must change together. Words 0 to 7 are the traits.
std::array<std::int32_t, 11> team_words(const Team& team) {
  std::array<std::int32_t, 11> words{};
  std::copy(team.traits.begin(), team.traits.end(), words.begin());
  words[8] = team.stopped_shots;
  words[9] = team.aim_weapon;
  words[10] = team.aim_shown;
  return words;
}

}  // namespace

// Object ids are replaced by positions in the entity list, so the record can be written into a
// state whose objects carry other ids.
StatusRecord make_status_record(const MatchState& state) {
  StatusRecord record;
  record.status = state.status;
  // The id would mean nothing outside this state; cache_index carries the link instead.
  record.status.collision_cache.object = 0;
  const ObjectId cached = state.status.collision_cache.object;
  for (std::size_t i = 0; i < state.entities.size(); ++i) {
    const ObjectId id = state.entities[i];
    const ObjectTree::Node* node = id == 0 ? nullptr : state.objects.find(id);
    const Worm* worm = node == nullptr ? nullptr : std::get_if<Worm>(&node->body);
    // Pushed before the missing-node test, so both per-entity lists get one element for each
    // position and stay aligned. The flag is reduced to 0 or 1, and a position that holds no worm
    // gets 0.
    record.worm_flags.push_back(worm != nullptr && worm->refocus != 0 ? 1 : 0);
    if (node == nullptr) {
      // 2 marks a position with no object, distinct from 0, which an object that is not an entity
      // also gets.
      record.entity_bytes.push_back(2);
      continue;
    }
    // An empty cache, with id 0, cannot match here, because a position with id 0 has no node and
    // has already left the loop.
    if (id == cached) record.cache_index = static_cast<std::int32_t>(i);
    const Entity* entity = entity_in(node->body);
    record.entity_bytes.push_back(entity == nullptr ? 0 : entity->overlapping);
  }
  // When the cached object is not found among the entities, the shape, layers and coordinates are
  // reset too, since they would describe an object the record cannot point to.
  if (record.cache_index == -1) record.status.collision_cache = CollisionCache{};
  if (!state.objects.empty()) {
    for (const ObjectId child : state.objects.at(state.objects.root_id()).children.ids) {
      const ObjectTree::Node* node = child == 0 ? nullptr : state.objects.find(child);
      if (node == nullptr || node->dead != 0) continue;
      if (const Team* team = std::get_if<Team>(&node->body)) record.teams.push_back(team_words(*team));
    }
  }
  return record;
}

std::vector<std::string> apply_named_values(StatusRecord& record, std::span<const NamedValue> values) {
  // The transparent comparison lets the lookup below take a string view without building a string
  // for each name.
  std::map<std::string, std::int32_t, std::less<>> given;
  // emplace keeps the first value of a repeated name: "cursor x" given as 5 and then 9 stores 5.
  for (const NamedValue& v : values) given.emplace(v.name, v.value);
  if (given.empty()) return {};
  vocabulary(record, [&](std::string_view name, const Field& field) {
    const auto it = given.find(name);
    if (it == given.end()) return;
    field.store(it->second);
    // Each name that finds its field is removed, so what is left after the walk is exactly the
    // unknown names. They are returned in the map's sorted order, not the order given.
    given.erase(it);
  });
  std::vector<std::string> unknown;
  unknown.reserve(given.size());
  for (auto& [name, value] : given) unknown.push_back(name);
  return unknown;
}

void write_status_record(MatchState& state, const StatusRecord& record) {
  // Replaces the whole status block; the cached object is then cleared and set again from
  // cache_index, as an id of this state.
  state.status = record.status;
  state.status.collision_cache.object = 0;
  // The loop stops at the shorter of the two lists, so entities beyond the record keep their own
  // values and surplus record entries are ignored.
  for (std::size_t i = 0; i < state.entities.size() && i < record.entity_bytes.size(); ++i) {
    const ObjectId id = state.entities[i];
    ObjectTree::Node* node = id == 0 ? nullptr : state.objects.find(id);
    if (node == nullptr) continue;
    // Reached only for a position that has a node. With cache_index -1, or an index whose object
    // is absent, the cached object stays 0.
    if (static_cast<std::int64_t>(i) == record.cache_index) state.status.collision_cache.object = id;
    // The worm flags need their own bound, because the loop condition checks only the length of
    // entity_bytes.
    if (Worm* worm = std::get_if<Worm>(&node->body); worm != nullptr && i < record.worm_flags.size()) {
      worm->refocus = record.worm_flags[i];
    }
    // Only 1 sets the mark. A 2, recorded where there was no object, becomes 0 if this state does
    // have an entity there.
    if (Entity* entity = entity_in(node->body)) entity->overlapping = record.entity_bytes[i] == 1 ? 1 : 0;
  }
  if (state.objects.empty()) return;
  std::size_t next = 0;
  for (const ObjectId child : state.objects.at(state.objects.root_id()).children.ids) {
    if (next == record.teams.size()) break;
    ObjectTree::Node* node = child == 0 ? nullptr : state.objects.find(child);
    Team* team = node == nullptr ? nullptr : std::get_if<Team>(&node->body);
    if (team == nullptr) continue;
    const auto& words = record.teams[next++];
    std::copy(words.begin(), words.begin() + 8, team->traits.begin());
    team->stopped_shots = words[8];
    team->aim_weapon = words[9];
    team->aim_shown = words[10];
  }
}

namespace {

// Offsets are in bytes from the start of the record. The 32 bits are taken as signed, so FF FF FF
// FF reads as -1.
std::int32_t level_word(pvr::utils::ByteView record, std::size_t at) {
  return static_cast<std::int32_t>(pvr::utils::get_u32(record, at));
}

std::uint8_t level_byte(pvr::utils::ByteView record, std::size_t at) {
  return std::to_integer<std::uint8_t>(record[at]);
}

}  // namespace

std::expected<void, std::string> apply_level_record(MatchState& state, pvr::utils::ByteView record) {
  // Tested before the first write, so a refused record leaves the state untouched. It also covers
  // the fixed offsets below, the last of which is the word at 3,240. A longer record is accepted
  // and its extra bytes ignored.
  if (record.size() < kLevelRecordSize) return std::unexpected("a level record shorter than 3,248 bytes");
  LandInfo& land = state.land;
  land.left_limit = level_word(record, 1356);
  land.right_limit = level_word(record, 1360);
  land.top_limit = level_word(record, 1364);
  land.width = level_word(record, 1392);
  land.reach = {level_word(record, 1404), level_word(record, 1408)};
  land.scheme_value = level_word(record, 288);
  // Any nonzero word becomes 1, unlike the neighbouring land values, which are copied as they are.
  land.border = level_word(record, 1324) != 0 ? 1 : 0;
  land.water_percent = level_word(record, 1328);
  land.height = level_word(record, 1396);
  land.object_collision_level = level_byte(record, 3056);
  land.camera_byte = level_byte(record, 3037);
  // The array's own size sets how many bytes are taken, one per element from byte 632 on.
  for (std::size_t k = 0; k < state.session.size(); ++k) state.session[k] = level_byte(record, 632 + k);
  // The session values in their order. The record keeps each 13-byte
  // per-player array whole (3,010 to 3,022 and 3,040 to 3,052); the copy
  // moves it as 8 bytes, a word and one byte. announce_rules and
  // second_language are left as they are.
  state.replay_rules = level_word(record, 3240) != 0 ? 1 : 0;
  state.stock_logic = level_word(record, 0);
  // Casting back to unsigned restores the same 32 bits that level_word read as signed.
  state.local_player = static_cast<std::uint32_t>(level_word(record, 4));
  state.rules_68 = level_byte(record, 3025);
  state.eightfold_standing = level_byte(record, 3026);
  state.effect_lines = level_byte(record, 3030);
  state.variant_3_rules = level_byte(record, 3031);
  state.plain_texts = level_byte(record, 3035);
  state.weapon59_super = level_byte(record, 3055);
  const auto players = [&](std::array<std::uint8_t, kPlayerCount>& to, std::size_t at) {
    for (std::size_t k = 0; k < to.size(); ++k) to[k] = level_byte(record, at + k);
  };
  // Thirteen bytes end at 3,022, and the next byte is host_teamless, so the player count must stay
  // in step with the record's layout.
  players(state.version_57_72, 3010);
  state.host_teamless = level_byte(record, 3023);
  // The byte is read as signed, so 255 becomes -1.
  state.mode_33 = static_cast<std::int8_t>(level_byte(record, 3024));
  state.rules_109 = level_byte(record, 3027);
  state.rules_104 = level_byte(record, 3028);
  state.single_super_sheep = level_byte(record, 3029);
  state.still_gas = level_byte(record, 3032);
  state.rules_369 = level_byte(record, 3033);
  state.no_control_hold = level_byte(record, 3034);
  state.language = level_byte(record, 3036);
  players(state.old_player_mark, 3040);
  state.short_round_rule = level_byte(record, 3053);
  state.result_layout = level_byte(record, 3054);
  state.mode_33_value = level_word(record, 3060);
  return {};
}

}  // namespace pvr::sim
