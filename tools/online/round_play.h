/// @file round_play.h One machine's online rounds in pvr-online: the match
/// made from the lobby's round, stepped on the real clock with a script for
/// the machine in play, its end counted and its "[Online]" recording saved.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "assets/schemes/builtin_schemes.h"
#include "game/match.h"
#include "match_engine/recordings/online_setup.h"
#include "wormnet/hosted_lobby.h"
#include "wormnet/round_links.h"

namespace pvr::online_tool {

/// Prints one line of the tool's progress, "pvr-online: " first, at once.
void stage(std::string_view line);

/// A round that ended, counted and saved.
struct PlayedRound {
  wormnet::RoundResult result;
  std::uint32_t next_start_value = 0;
  /// The recording's file name; empty when it wasn't saved.
  std::string recording;
};

class RoundPlayer {
 public:
  /// `quit_after`: sync points this machine takes before it quits the
  /// round from the in-match menu; 0 plays to the round's end.
  RoundPlayer(std::filesystem::path game_folder, assets::BuiltinSchemes schemes, std::size_t quit_after);

  /// Makes the round's match; false (the reason printed) when it can't be.
  bool start(const wormnet::OnlineRound& round);
  bool playing() const { return match_.has_value(); }
  /// One turn of the match; once the round has ended it is counted, saved
  /// and given.
  std::optional<PlayedRound> step(std::uint64_t now_ms);
  /// Ends a round still played, uncounted and unsaved.
  void abandon() { match_.reset(); }
  /// The rounds played in this match.
  std::uint32_t rounds() const { return rounds_; }

 private:
  std::filesystem::path game_folder_;
  assets::BuiltinSchemes schemes_;
  std::size_t quit_after_ = 0;
  std::optional<game::Match> match_;
  controls::KeyState keys_;
  bool quit_ = false;
  bool first_point_told_ = false;
  std::uint32_t rounds_ = 0;
  /// The counted round the next round of the match is made from.
  std::optional<match_engine::FinishedRound> finished_;
};

}  // namespace pvr::online_tool
