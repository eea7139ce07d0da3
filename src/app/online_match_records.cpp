/// @file online_match_records.cpp The online match's records told.
#include "app/online_match_records.h"

#include <spdlog/spdlog.h>

#include "app/offline_match.h"

namespace pvr::app {

// The round-one name may be empty even for a saved recording; keep_first_recording then passes it
// over.
std::optional<FirstRecording> first_recording_of(const std::optional<match_engine::SavedRecording>& saved) {
  if (!saved) return std::nullopt;
  return FirstRecording{saved->file_name, saved->first_round_name};
}

// The reverse of first_recording_of: both names go back in the same order.
match_engine::SavedRecording saved_recording_of(const FirstRecording& first) {
  return {first.name, first.round_one_name};
}

game::RoundSetup tallied_setup(const game::FinishedRound& round) { return round_setup_of(round); }

// The same error goes to the log and into the toast, whose middle line stays empty.
ToastText statistics_failure(std::string_view error) {
  spdlog::warn("the teams' statistics aren't saved: {}", error);
  return {"The teams' statistics aren't saved", "", toast_reason(error)};
}

void tell_rename_failure(std::string_view error) {
  spdlog::warn("the first round's recording keeps its name: {}", error);
}

}  // namespace pvr::app
