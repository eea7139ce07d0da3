/// @file round_play.cpp The tool's online rounds and the script of the
/// machine in play.
#include "round_play.h"

#include <fmt/format.h>

#include <cstdio>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "controls/actions.h"
#include "match_engine/engine/engine.h"
#include "sim/core/bodies/manager.h"
#include "sim/core/input_message.h"
#include "sim/core/match_state.h"
#include "sim/core/message_kinds.h"

namespace pvr::online_tool {

namespace {

namespace kinds = sim::kinds;

/// The worm in play fires a bazooka each turn: it takes the weapon, aims up
/// a little and fires at part strength. Each shot makes a sync point, which
/// the machine in play sends and the others check. The engine takes only
/// this machine's own team's keys. The shot comes more than a second after
/// the first key, from which the turn's clock runs: each turn then takes a
/// second of the round's time (which a turn rounds up to whole seconds),
/// and the round's time runs out.
class ShootingScript final : public match_engine::LiveInput {
 public:
  std::vector<sim::InputMessage> take_messages(const sim::MatchState& state) override {
    std::vector<sim::InputMessage> in;
    const auto* manager = std::get_if<sim::Manager>(&state.objects.at(state.objects.root_id()).body);
    if (manager == nullptr) return in;
    const std::int32_t team = manager->current_team;
    const std::int32_t worm = manager->current_worm;
    if (team == 0 || worm == 0 || manager->turn_ended != 0) {
      in_turn_ = false;
      return in;
    }
    if (!in_turn_ || manager->turn_count != turn_) {
      in_turn_ = true;
      turn_ = manager->turn_count;
      start_ = state.frame_block.frame;
    }
    const std::int64_t t = static_cast<std::int64_t>(state.frame_block.frame) - start_;
    const auto add = [&](std::uint32_t kind, std::vector<std::uint32_t> words) {
      const auto length = static_cast<std::int32_t>(4 * words.size());
      in.push_back(sim::InputMessage{static_cast<std::int32_t>(kind), 0, std::move(words), length});
    };
    const auto u = [](std::int32_t v) { return static_cast<std::uint32_t>(v); };
    if (t == kSelect) add(kinds::kSelectWeapon, {u(team), u(worm), kWeapon, 1});
    if (t >= kAimFrom && t < kAimFrom + kAim) add(kinds::kKeyUp, {u(team)});
    if (t == kFire) add(kinds::kKeyFire, {u(team)});
    if (t == kFire + 1 + kHold) add(kinds::kKeyFireRelease, {u(team)});
    return in;
  }
  sim::StepOptions step_options(const sim::MatchState&) override { return {}; }
  std::vector<match_engine::Placement> take_placements() override { return {}; }

 private:
  static constexpr std::uint32_t kWeapon = 1;
  static constexpr std::int64_t kSelect = 20;
  /// The turn's clock runs from the first key: the aim waits 0.7 s.
  static constexpr std::int64_t kAimFrom = kSelect + 35;
  static constexpr std::int64_t kAim = 10;
  static constexpr std::int64_t kHold = 20;
  static constexpr std::int64_t kFire = kAimFrom + 3 + kAim;

  bool in_turn_ = false;
  std::int32_t turn_ = 0;
  std::int64_t start_ = 0;
};

std::size_t sync_points(const game::Match& match) {
  std::size_t points = 0;
  for (const sim::InputMessage& message : match.playing().engine.recorded()) {
    points += message.kind == kinds::kSyncPoint ? 1 : 0;
  }
  return points;
}

}  // namespace

void stage(std::string_view line) {
  fmt::print("pvr-online: {}\n", line);
  std::fflush(stdout);
}

RoundPlayer::RoundPlayer(std::filesystem::path game_folder, assets::BuiltinSchemes schemes, std::size_t quit_after)
    : game_folder_(std::move(game_folder)), schemes_(std::move(schemes)), quit_after_(quit_after) {}

bool RoundPlayer::start(const wormnet::OnlineRound& round) {
  match_engine::LobbyRound description = round.description;
  if (round.next_round != 0 && finished_) description.finished = finished_;
  auto made = game::Match::online_round(description, game_folder_, schemes_, controls::default_bindings());
  if (!made) {
    stage(fmt::format("round {} can't be played: {}", rounds_ + 1, made.error()));
    return false;
  }
  match_.emplace(std::move(*made));
  match_->set_scripted_input(std::make_unique<ShootingScript>());
  quit_ = false;
  first_point_told_ = false;
  stage(fmt::format("round {} starts as player {}", rounds_ + 1, description.local_player));
  return true;
}

std::optional<PlayedRound> RoundPlayer::step(std::uint64_t now_ms) {
  if (!match_) return std::nullopt;
  match_->step(now_ms, keys_);
  if (!first_point_told_ && sync_points(*match_) > 0) {
    first_point_told_ = true;
    stage(fmt::format("round {} took its first sync point", rounds_ + 1));
  }
  if (quit_after_ > 0 && !quit_ && sync_points(*match_) >= quit_after_) {
    auto& engine = match_->playing().engine;
    quit_ = engine.open_menu() && engine.quit_round();
    if (quit_) stage(fmt::format("round {} quit after {} sync points", rounds_ + 1, sync_points(*match_)));
  }
  if (!match_->end().ended) return std::nullopt;

  ++rounds_;
  const auto& engine = match_->playing().engine;
  stage(fmt::format("round {} ended at step {}: reason {}, {} sync points", rounds_, match_->playing().steps,
                    engine.round_end().reason(), sync_points(*match_)));
  PlayedRound played;
  if (auto counted = match_->count_online_round(static_cast<std::uint32_t>(rounds_))) {
    played.result = {counted->outcome, counted->winner_colour, counted->winner_colour >= 0};
    played.next_start_value = static_cast<std::uint32_t>(counted->next_map_seed);
    finished_ = std::move(counted->next_round);
  }
  stage(fmt::format("round {} counted: {}", rounds_, game::round_outcome_text(played.result.outcome)));
  const auto saved = match_->save_recording();
  if (!saved) {
    stage(fmt::format("round {}'s recording isn't saved: {}", rounds_, saved.error()));
  } else if (*saved) {
    played.recording = (*saved)->file_name;
    stage(fmt::format("saved \"{}\"", played.recording));
  }
  match_.reset();
  return played;
}

}  // namespace pvr::online_tool
