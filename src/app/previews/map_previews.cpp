/// @file map_previews.cpp Starting the previews' background builds, taking
/// their results and keeping the caches.
#include "app/previews/map_previews.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <exception>
#include <system_error>
#include <utility>

#include "filesystem/text.h"
#include "game/maps/recording/recording_map_picture.h"

namespace pvr::app {

namespace {

/// The text an exception of a build carries.
std::string thrown_text(const std::exception_ptr& thrown) {
  // Rethrowing is the way to reach the object behind an exception_ptr. The catch-all below turns a
  // thrown value that isn't a std::exception into a fixed text, so nothing escapes from here to
  // the worker's caller.
  try {
    std::rethrow_exception(thrown);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "an exception without a text";
  }
}

/// The recording's file name, for the log.
std::string recording_name(const std::filesystem::path& recording) {
  return filesystem::utf8_of_path(recording.filename());
}

}  // namespace

// --- Match setup's map ---------------------------------------------------

MatchMaps::MatchMaps() : MatchMaps(game::build_match_map) {}

MatchMaps::MatchMaps(Build build) : build_(std::move(build)) {}

// A running build isn't interrupted by a new choice: start_wanted then returns at once, and update
// starts whatever is wanted last when that build ends. Choices made in between are never built. A
// changed fallback only names the entry to keep; the cache itself is trimmed at the next store.
void MatchMaps::want(const game::MapChoice& choice, std::string_view game_folder,
                     const std::optional<game::MapChoice>& fallback) {
  const std::filesystem::path folder = filesystem::path_from_utf8(game_folder);
  wanted_ = MapKey{choice, folder};
  fallback_.reset();
  if (fallback) fallback_ = MapKey{*fallback, folder};
  start_wanted();
}

void MatchMaps::start_wanted() {
  // A cached failure counts as cached, so it also stops a rebuild here.
  if (running_ || !wanted_ || cached(wanted_)) return;
  try {
    // The function and the key are captured by copy, since want may replace wanted_ while the
    // worker still reads them.
    running_.emplace(*wanted_, utils::Background<MatchMapResult>([build = build_, key = *wanted_]() -> MatchMapResult {
                       try {
                         return build(key.choice, key.game_folder);
                       } catch (...) {
                         // An exception becomes the error of the result, so a throwing build is
                         // cached and logged by update like one that returned an error.
                         return std::unexpected(thrown_text(std::current_exception()));
                       }
                     }));
  } catch (const std::system_error& e) {
    // No thread: the wanted choice gets its failure cached and isn't tried
    // again on its own.
    running_.reset();
    store(*wanted_, std::unexpected(std::string(e.what())));
  }
}

bool MatchMaps::update() {
  if (!running_ || !running_->task.finished()) return false;
  // Key and result are moved out before the reset destroys the task. The reset must come before
  // start_wanted, which does nothing while running_ holds a value.
  MapKey key = std::move(running_->key);
  MatchMapResult result = std::move(*running_->task.take());
  running_.reset();
  if (!result) spdlog::warn("the match's map isn't built: {}", result.error());
  store(std::move(key), std::move(result));
  // Comes after the store, so that a wanted choice just finished is found in the cache and not
  // built a second time.
  start_wanted();
  return cached(wanted_) != nullptr;
}

// With fallback A and a cache of A and B, storing C leaves A and C; without a fallback only C
// stays. An older entry with the same key goes too, so a key is held once. Pointers given out by
// wanted and fallback don't outlive this call.
void MatchMaps::store(MapKey key, MatchMapResult result) {
  // Only the fallback's entry stays beside the newest.
  std::erase_if(cache_, [&](const Entry& entry) { return !fallback_ || entry.key != *fallback_ || entry.key == key; });
  cache_.push_back({std::move(key), std::move(result)});
}

const MatchMapResult* MatchMaps::cached(const std::optional<MapKey>& key) const {
  if (!key) return nullptr;
  const auto found = std::ranges::find_if(cache_, [&](const Entry& entry) { return entry.key == *key; });
  return found == cache_.end() ? nullptr : &found->result;
}

const MatchMapResult* MatchMaps::wanted() const { return cached(wanted_); }

const MatchMapResult* MatchMaps::fallback() const { return cached(fallback_); }

// --- The Replays page's pictures ---------------------------------------------

ReplayMaps::ReplayMaps() : ReplayMaps(game::recording_map_picture) {}

ReplayMaps::ReplayMaps(Build build) : build_(std::move(build)) {}

bool ReplayMaps::want(const std::filesystem::path& recording, const std::filesystem::path& game_folder,
                      const assets::BuiltinSchemes& schemes) {
  // The cache is keyed by the recording's path alone, so pictures built from another game folder
  // would be taken for this one's. The running build can't be stopped; drop_ makes update discard
  // its result.
  if (game_folder != game_folder_) {
    cache_.clear();
    order_.clear();
    wanted_.reset();
    if (running_) drop_ = true;
  }
  wanted_ = recording;
  game_folder_ = game_folder;
  schemes_ = schemes;
  return start_wanted();
}

void ReplayMaps::clear_wanted() { wanted_.reset(); }

const ReplayPicture* ReplayMaps::picture_of(const std::filesystem::path& recording) const {
  const auto found = cache_.find(recording);
  return found == cache_.end() ? nullptr : &found->second;
}

bool ReplayMaps::start_wanted() {
  if (running_ || !wanted_ || cache_.contains(*wanted_) || !schemes_) return false;
  try {
    running_.emplace(*wanted_, utils::Background<ReplayPicture>([build = build_, recording = *wanted_,
                                                                  folder = game_folder_,
                                                                  schemes = *schemes_]() -> ReplayPicture {
                       try {
                         return build(recording, folder, schemes);
                       } catch (...) {
                         spdlog::warn("the map of {} isn't read: {}", recording_name(recording),
                                      thrown_text(std::current_exception()));
                         return std::nullopt;
                       }
                     }));
  } catch (const std::system_error& e) {
    running_.reset();
    spdlog::warn("the map of {} isn't read: {}", recording_name(*wanted_), e.what());
    // The empty picture keeps this recording from being tried again until it is evicted or the
    // folder changes.
    keep(*wanted_, std::nullopt);
    return true;
  }
  return false;
}

// The recording must not be cached yet: try_emplace would keep the old picture while order_ gained
// a second entry for the path. Eviction goes by the time of storing, not of last use, so the 17th
// picture pushes out the first one stored.
void ReplayMaps::keep(const std::filesystem::path& recording, ReplayPicture picture) {
  if (order_.size() >= kCachedPaths) {
    cache_.erase(order_.front());
    order_.pop_front();
  }
  cache_.try_emplace(recording, std::move(picture));
  order_.push_back(recording);
}

const ReplayPicture* ReplayMaps::update() {
  if (!running_ || !running_->task.finished()) return nullptr;
  const std::filesystem::path finished = std::move(running_->recording);
  std::optional<ReplayPicture> picture = running_->task.take();
  running_.reset();
  const bool dropped = std::exchange(drop_, false);
  if (!dropped) {
    if (!cache_.contains(finished)) keep(finished, std::move(*picture));
    // The wanted picture is ready, so there is nothing further to start. The pointer stays good
    // until the entry is evicted or the cache cleared, as a std::map doesn't move its elements.
    if (wanted_ && *wanted_ == finished) return &cache_.at(finished);
  }
  // True here means that no thread started and an empty picture was cached, which the page has to
  // show too. A build that did start gives null until a later turn.
  if (start_wanted() && wanted_) return &cache_.at(*wanted_);
  return nullptr;
}

}  // namespace pvr::app
