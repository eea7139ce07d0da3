/// @file director.cpp The match's audio director: the queue of a step, the
/// object sounds, the ambience loops and the per-frame levelling.
#include "audio/director.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "audio/music.h"

namespace pvr::audio {

// The reference's extra byte is not carried over; hear reads it separately where an event uses it
// as a loop flag.
SoundRef sound_ref_of(const pvr::sim::SoundRef& ref) {
  if (ref.kind == pvr::sim::SoundRef::kSpeech) return SpeechLine{ref.team(), ref.line()};
  return ref.id;
}

namespace classic {

namespace {

constexpr std::int32_t kFull = 0x10000;
// The level around which the crowd's target hovers in update_loops, about 0.45 of full.
constexpr std::int32_t kCrowdHold = 0x7333;
// Sound numbers below this are effects; it has to agree with ClassicBank::kFirstSpeechSound.
constexpr std::uint16_t kFirstSpeech = 127;
/// The channel whose object sounds outlive an instant replay's restore.
constexpr std::uint8_t kKeptChannel = 5;
/// Loop slots by name, and the order stop_sounds ends them in.
constexpr std::size_t kWaterLoop = 0;
// These indexes must keep the order of kLoopSounds and of the levels array in update_loops.
constexpr std::size_t kCrowdLoop1 = 1;
constexpr std::size_t kCrowdLoop2 = 2;
constexpr std::size_t kMorseLoop = 3;

classic::Point point_of(const pvr::sim::EventPlace& place) { return {place.x, place.y}; }

// A step of a fade: a tenth of the distance, at least `least`.
std::int32_t fade_step(std::int32_t difference, std::int32_t least) {
  // 0x1999 / 0x10000 is just under a tenth: a difference of 16384 gives 1638. The 64-bit type
  // keeps the product from overflowing.
  const std::int64_t tenth = (std::llabs(std::int64_t{difference}) * 0x1999) >> 16;
  return static_cast<std::int32_t>(std::max<std::int64_t>(tenth, least));
}

// Moves a level one fade step and lands exactly on the target once the rest is no more than a
// step. From 0 to 16384 the first calls give 1638 and 3112; from 100 to 0 with a least step of 131
// it gives 0 at once. Without the exact landing a loop's level might never be 0, which is what
// ends the loop.
std::int32_t towards(std::int32_t level, std::int32_t target, std::int32_t least) {
  const std::int32_t difference = target - level;
  const std::int32_t step = fade_step(difference, least);
  if (std::abs(difference) <= step) return target;
  return difference > 0 ? level + step : level - step;
}

}  // namespace

// positional_ is built over pool_, so pool_ has to stay declared before it in the class.
ClassicDirector::ClassicDirector(const SoundBank& bank, VoiceSink& sink, MusicPlayer* music,
                                 const AudioOptions& options)
    : bank_(bank), music_(music), pool_(bank, sink), positional_(pool_), options_(options) {}

bool ClassicDirector::quiet_at(std::uint32_t step) const {
  return options_.quiet != 0 || step < options_.quiet_until;
}

// Object sounds weigh the step before the current one.
bool ClassicDirector::object_quiet() const {
  // With quiet_until at 100, object sounds are therefore still quiet in step 100, while one-shots,
  // which weigh the current step, are quiet only through step 99.
  const std::uint32_t step = view_ != nullptr ? view_->step() : 0;
  return quiet_at(step - 1u);
}

// A reference the bank can't resolve becomes number 0, the same value its speech tables use for no
// sound.
std::uint16_t ClassicDirector::resolved(const SoundRef& ref) const { return bank_.resolve(ref).value_or(0); }

// The object a sound at a place follows: an object place's object while it lives.
std::uint32_t ClassicDirector::attached(const pvr::sim::EventPlace& place) const {
  if (place.kind != pvr::sim::EventPlace::kObject || view_ == nullptr) return 0;
  return view_->object_alive(place.object) ? place.object : 0;
}

// Only translates events into queue entries, in the order heard. Nothing is resolved or started
// here, since no view is at hand until play_step.
void ClassicDirector::hear(const pvr::sim::Event& event) {
  namespace ev = pvr::sim::events;
  std::visit(
      [this](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, ev::SoundPlay>) {
          // The event's channel lands in the priority field and its rate in the pitch field of
          // OneShot.
          queue_.emplace_back(OneShot{sound_ref_of(e.sound), e.channel, e.rate, e.volume, e.place});
        } else if constexpr (std::is_same_v<E, ev::ObjectSound>) {
          const pvr::sim::ObjectSoundRecord& r = e.record;
          // The record's spare fields carry the unless key: the first is the object, the low byte
          // of the second the channel.
          queue_.emplace_back(SoundStart{
              .sound = sound_ref_of(r.sound),
              .loop = r.flags[0] != 0,
              .fixed = r.flags[1] != 0,
              .resume = r.flags[2] != 0,
              .optional = r.flags[3] != 0,
              .priority = r.word,
              .volume = r.volume,
              .place = r.place,
              .key = {r.object, r.sound_kind},
              .keep = r.spare_byte != 0,
              .unless = {static_cast<std::uint32_t>(r.spare[0]), static_cast<std::uint8_t>(r.spare[1])},
          });
        } else if constexpr (std::is_same_v<E, ev::CueSound>) {
          // The byte after the reference's kind is the loop flag; the level
          // is the volume, and 0 stops the sound.
          SoundStart start;
          // The fields not set here stay false, so a cue that starts during quiet becomes a silent
          // entry and is not resumed.
          start.sound = sound_ref_of(e.sound);
          start.loop = e.sound.extra != 0;
          start.priority = e.word;
          start.volume = e.level;
          start.place = e.place;
          start.key = {e.channel.object, e.channel.channel};
          queue_.emplace_back(Level{start});
        } else if constexpr (std::is_same_v<E, ev::ActionHitSound>) {
          // The record names its key by the four bytes of a sound handle, on channel 0.
          const std::uint32_t handle = std::uint32_t{e.sound.id} | std::uint32_t{e.sound.kind} << 16 |
                                       std::uint32_t{e.sound.extra} << 24;
          // Id 0x0012 with kind 1 and extra 2 gives the key object 0x02010012.
          queue_.emplace_back(VolumeChange{{handle, 0}, e.volume});
        } else if constexpr (std::is_same_v<E, ev::LoopStop>) {
          queue_.emplace_back(Stop{{e.object, e.loop_kind}, e.flag != 0});
        } else if constexpr (std::is_same_v<E, ev::LoopFrameStop>) {
          queue_.emplace_back(Forget{{e.channel.object, e.channel.channel}});
        } else if constexpr (std::is_same_v<E, ev::SoundsReset>) {
          // This event moves only the music on; it ends no sound.
          queue_.emplace_back(NextTrack{});
        } else if constexpr (std::is_same_v<E, ev::SuddenDeathSound>) {
          queue_.emplace_back(MusicTrack{e.value});
        }
      },
      event);
}

// Gives the voice back by its token; silent and pending sounds have none, so nothing happens for
// them. The caller still has to erase the map entry or clear the slot.
void ClassicDirector::end_sound(const ObjectSound& sound) {
  if (const auto* pool = std::get_if<PoolSound>(&sound)) pool_.release(pool->token);
  if (const auto* placed = std::get_if<PlacedSound>(&sound)) positional_.stop(placed->token);
}

// Has no effect on silent and pending sounds; a pending one later starts with the volume stored in
// its start.
void ClassicDirector::change_volume(const ObjectSound& sound, std::int32_t volume) {
  if (const auto* pool = std::get_if<PoolSound>(&sound)) pool_.set_token_volume(pool->token, volume);
  if (const auto* placed = std::get_if<PlacedSound>(&sound)) positional_.set_volume(placed->token, volume);
}

// Picks the form of an entry: pending or silent while the match is quiet or muting, else a pool
// voice without a place or a positional one with it. play_step calls it again for pending sounds,
// which come back pending as long as the quiet lasts.
ObjectSound ClassicDirector::make_entry(const SoundStart& start) {
  const bool muting = view_ != nullptr && view_->muting();
  if (object_quiet() || muting) {
    if (start.resume) return PendingSound{start};
    return SilentSound{};
  }
  const SoundRequest request{resolved(start.sound), start.loop, start.fixed, start.priority, 0x10000,
                             start.volume, 0};
  if (start.place.kind == pvr::sim::EventPlace::kNone) return PoolSound{pool_.play_token(request)};
  return PlacedSound{positional_.play(request, point_of(start.place), attached(start.place), earshot())};
}

namespace {
// A pool or positional token of 0: nothing started, nothing to keep.
bool nothing_started(const ObjectSound& sound) {
  // Silent and pending sounds don't count as failed starts; they keep their key occupied.
  if (const auto* pool = std::get_if<PoolSound>(&sound)) return pool->token == 0;
  if (const auto* placed = std::get_if<PlacedSound>(&sound)) return placed->token == 0;
  return false;
}
}  // namespace

void ClassicDirector::start_object_sound(const SoundStart& start) {
  if (start.optional && options_.optional_sounds == 0) return;
  // Silent and pending entries block the start as well, since only the key's presence is tested.
  if (start.unless.object != 0 && object_sounds_.contains(start.unless)) return;
  if (start.key.object == 0) {
    // Without a key there is no entry to wait in, so during quiet the start is dropped even when
    // resume is set.
    if (object_quiet()) return;
    const SoundRequest request{resolved(start.sound), start.loop, start.fixed, start.priority, 0x10000,
                               start.volume, 0};
    if (start.place.kind == pvr::sim::EventPlace::kNone) {
      pool_.play_once(request);
    } else {
      positional_.play(request, point_of(start.place), attached(start.place), earshot());
    }
    return;
  }
  if (const auto it = object_sounds_.find(start.key); it != object_sounds_.end()) {
    if (start.keep) return;
    // The old voice must end before its entry goes, because the entry holds the only token kept
    // here for it.
    end_sound(it->second);
    object_sounds_.erase(it);
  }
  ObjectSound entry = make_entry(start);
  // A failed start leaves no entry, so a later Level for this key tries to start it again instead
  // of changing a volume.
  if (!nothing_started(entry)) object_sounds_.emplace(start.key, std::move(entry));
}

// Applies one queue entry to the object sounds or the music. One-shots are only collected here;
// play_one_shots plays them once the whole queue is done. A return inside the visitor ends this
// entry only.
void ClassicDirector::carry_out(const Queued& queued) {
  std::visit(
      [this](const auto& q) {
        using Q = std::decay_t<decltype(q)>;
        if constexpr (std::is_same_v<Q, OneShot>) {
          // From the 17th on, the one-shots of a step are dropped.
          if (shot_count_ < kOneShotsPerStep) {
            shots_[shot_count_++] = {resolved(q.sound), q.priority, q.pitch, q.volume, q.place};
          }
        } else if constexpr (std::is_same_v<Q, SoundStart>) {
          start_object_sound(q);
        } else if constexpr (std::is_same_v<Q, Level>) {
          // One entry serves as start, volume change and stop: an unknown key with a volume
          // starts, a known key with volume 0 ends, and any other volume is passed to the running
          // sound.
          const auto it = object_sounds_.find(q.start.key);
          if (it == object_sounds_.end()) {
            if (q.start.volume != 0) start_object_sound(q.start);
          } else if (q.start.volume == 0) {
            end_sound(it->second);
            object_sounds_.erase(it);
          } else {
            change_volume(it->second, q.start.volume);
          }
        } else if constexpr (std::is_same_v<Q, VolumeChange>) {
          if (const auto it = object_sounds_.find(q.key); it != object_sounds_.end()) {
            change_volume(it->second, q.volume);
          }
        } else if constexpr (std::is_same_v<Q, Stop>) {
          const auto it = object_sounds_.find(q.key);
          if (it == object_sounds_.end()) return;
          // Spares a loop still waiting for the quiet to end if it is an effect: a pending loop of
          // number 45 stays and can start later, while a speech line, a one-time sound or one
          // already started is removed.
          if (q.spare_pending_loops) {
            if (const auto* pending = std::get_if<PendingSound>(&it->second)) {
              const auto* number = std::get_if<std::uint16_t>(&pending->start.sound);
              if (pending->start.loop && number != nullptr && *number < kFirstSpeech) return;
            }
          }
          end_sound(it->second);
          object_sounds_.erase(it);
        } else if constexpr (std::is_same_v<Q, Forget>) {
          const auto it = object_sounds_.find(q.key);
          if (it == object_sounds_.end()) return;
          const ObjectSound& sound = it->second;
          // Removes the entry only if its sound is over. A playing sound keeps its key, and so
          // does a pending one, which has yet to start.
          bool ended = std::holds_alternative<SilentSound>(sound);
          if (const auto* pool = std::get_if<PoolSound>(&sound)) ended = pool_.finished(pool->token);
          if (const auto* placed = std::get_if<PlacedSound>(&sound)) ended = positional_.finished(placed->token);
          if (!ended) return;
          end_sound(sound);
          object_sounds_.erase(it);
        } else if constexpr (std::is_same_v<Q, NextTrack>) {
          if (music_ != nullptr) music_->next_track();
        } else if constexpr (std::is_same_v<Q, MusicTrack>) {
          if (music_ != nullptr) music_->play_looped(q.track);
        }
      },
      queued);
}

void ClassicDirector::play_one_shots() {
  // view_ is used without a null test, so this may run only inside play_step. Silenced shots are
  // discarded, not postponed, as the count is reset either way.
  const bool silent = view_->muting() || quiet_at(view_->step());
  for (std::size_t i = 0; i < shot_count_ && !silent; ++i) {
    const StepShot& shot = shots_[i];
    const SoundRequest request{shot.number, 0, 0, shot.priority, shot.pitch, shot.volume, 0};
    if (shot.place.kind == pvr::sim::EventPlace::kNone) {
      pool_.play_once(request);
      continue;
    }
    classic::Point position = point_of(shot.place);
    if (shot.place.kind == pvr::sim::EventPlace::kObject) {
      // Uses the object's position after the step; the place in the event serves only when the
      // object has none any more.
      if (const auto now = view_->object_position(shot.place.object)) position = *now;
    }
    positional_.play(request, position, attached(shot.place), earshot());
  }
  shot_count_ = 0;
}

// Carries out a step in a fixed order: the queue, then the removal of sounds whose object is gone,
// then the retry of pending sounds, then the one-shots. view_ is set only for this call, since the
// view isn't valid beyond it.
void ClassicDirector::play_step(const MatchView& view) {
  view_ = &view;
  const bool muting = view.muting();
  // Cuts the pool only on the step where muting begins, which is why the previous state is
  // remembered.
  if (muting && !was_muting_) pool_.cut();
  was_muting_ = muting;

  // Taking the queue out first means that an entry added meanwhile would wait for the next step
  // and not disturb this loop.
  std::vector<Queued> queue = std::exchange(queue_, {});
  for (const Queued& queued : queue) carry_out(queued);
  // Keep the queue's storage for the next step.
  queue.clear();
  if (queue_.empty()) queue_ = std::move(queue);

  // An object that is gone takes its sound with it: a looping voice would
  // otherwise run to the match's end and keep its token from the pool.
  for (auto it = object_sounds_.begin(); it != object_sounds_.end();) {
    // Runs before the retry below, so a pending sound whose object has died is never started.
    if (view.object_alive(it->first.object)) {
      ++it;
      continue;
    }
    end_sound(it->second);
    it = object_sounds_.erase(it);
  }

  for (auto it = object_sounds_.begin(); it != object_sounds_.end();) {
    auto* pending = std::get_if<PendingSound>(&it->second);
    if (pending == nullptr) {
      ++it;
      continue;
    }
    // A copy is needed, because the assignment to it->second below destroys the pending sound this
    // start comes from.
    SoundStart start = pending->start;
    if (start.place.kind == pvr::sim::EventPlace::kObject) {
      if (const auto now = view.object_position(start.place.object)) {
        // Stored in the new pending entry if the match is still quiet, so the sound begins where
        // the object is and not where it was.
        start.place.x = now->x;
        start.place.y = now->y;
      }
    }
    ObjectSound again = make_entry(start);
    // A resumed sound that fails to start is given up, not tried again.
    if (nothing_started(again)) {
      it = object_sounds_.erase(it);
    } else {
      it->second = std::move(again);
      ++it;
    }
  }

  play_one_shots();
  view_ = nullptr;
}

void ClassicDirector::music_gain(std::int32_t master) {
  if (music_ != nullptr) {
    // The product needs 64 bits: 0x10000 * 75 is still small, but a larger gain could overflow 32.
    // Full gain at 75 percent gives 49152.
    music_->set_volume(static_cast<std::int32_t>(std::int64_t{master} * options_.music_percent / 100));
  }
}

void ClassicDirector::frame(const MatchView& view, const Listener& listener, const AudioOptions& options) {
  listener_ = listener;
  // The stored options also decide the quiet tests and the zoom of the steps that follow, until
  // the next frame.
  options_ = options;
  pool_.set_master(options.master);
  music_gain(options.master);
  if (options.speed_denominator != 0) pool_.set_speed(options.speed_denominator, options.speed_numerator);
  pool_.reap();
  // The lambda refers to the view, which is valid only during this call, so it must not be kept.
  positional_.update(earshot(), [&view](std::uint32_t object) { return view.object_position(object); });
}

// Leaves options_.master as it is; the next frame sets the gain again from its own options.
void ClassicDirector::set_volume(std::int32_t gain) {
  pool_.set_master(gain);
  music_gain(gain);
}

// Works out the levels of water, crowd and morse first, then starts, levels or ends the four loops
// to match. The fades advance per call, so their speed depends on how often this is called.
void ClassicDirector::update_loops(const MatchView& view) {
  const Ambience ambience = view.ambience();
  // Each drowning worm adds a quarter of full level to the target: one gives 0x4000, four give
  // 0x10000.
  water_ = towards(water_, ambience.drowning_worms * 0x4000, 131);
  if ((ambience.replaying && !ambience.replay_slowdown_over) || ambience.crowd) {
    if (crowd_target_ < kCrowdHold) {
      // The target climbs by 1638 a call: 29484 after 18 calls, 31122 after 19. That is above the
      // hold level of 29491, so it then sinks by 196 a call until it is below and climbs again.
      crowd_target_ += 0x666;
    } else if (crowd_target_ > kCrowdHold) {
      crowd_target_ -= 196;
    }
    crowd_target_ = std::clamp(crowd_target_, 0, kFull);
  } else {
    // The target drops at once, but the crowd's level below follows by only 196 a call, so the
    // loops fade out.
    crowd_target_ = 0;
  }
  if (crowd_ < crowd_target_) {
    crowd_ += 655;
  } else if (crowd_ > crowd_target_) {
    crowd_ -= 196;
  }
  // Makes the fade end on exactly 0: from 100 a step of 196 would give -96.
  crowd_ = std::clamp(crowd_, 0, kFull);
  // Morse starts at full level without a fade and fades only on its way out.
  morse_ = ambience.morse ? kFull : towards(morse_, 0, 458);

  const std::array<std::int32_t, 4> levels = {water_, crowd_, crowd_, morse_};
  const bool silent = quiet_at(view.step()) || view.muting();
  for (std::size_t i = 0; i < loops_.size(); ++i) {
    std::optional<ObjectSound>& slot = loops_[i];
    if (levels[i] == 0) {
      if (slot) end_sound(*slot);
      slot.reset();
    } else if (slot) {
      // A slot filled with a silent sound is left alone, so that loop stays silent after the quiet
      // ends, until its level has gone back to 0.
      if (const auto* pool = std::get_if<PoolSound>(&*slot)) pool_.set_token_volume(pool->token, levels[i]);
    } else if (silent) {
      slot = SilentSound{};
    } else {
      const std::uint32_t token =
          pool_.play_token({resolved(kLoopSounds[i]), 1, 0, 9, 0x10000, levels[i], 0});
      // Without a token the slot stays empty, and the next call tries again.
      if (token != 0) slot = PoolSound{token};
    }
  }
}

void ClassicDirector::stop_sounds() {
  for (const std::size_t i : {kMorseLoop, kWaterLoop, kCrowdLoop1, kCrowdLoop2}) {
    if (loops_[i]) end_sound(*loops_[i]);
    loops_[i].reset();
  }
  // Only the crowd starts over from silence. The water and morse levels are kept, so those loops
  // come back near their former level at the next update_loops.
  crowd_target_ = 0;
  crowd_ = 0;
  for (auto it = object_sounds_.begin(); it != object_sounds_.end();) {
    if (it->first.channel == kKeptChannel) {
      ++it;
      continue;
    }
    end_sound(it->second);
    it = object_sounds_.erase(it);
  }
  positional_.detach_all();
}

void ClassicDirector::play_ui_sound(const UiSound& sound) {
  // Makes no quiet or muting test of its own, unlike the object sounds and one-shots.
  pool_.play_once({resolved(sound.sound), 0, sound.fixed, sound.priority, 0x10000, sound.volume, 0});
}

void ClassicDirector::play_loading_tick(std::int32_t percent, std::int32_t volume) {
  const std::int32_t clamped = std::clamp(percent, 0, 100);
  // Percent 0 gives pitch 0x10000, 50 gives 98304 (1.5 times) and 100 gives 131072 (twice, an
  // octave up); the clamp keeps other values within that range.
  pool_.play_once({resolved(kLoadingTick), 0, 0, 8, 0x10000 + (clamped * 65536) / 100, volume, 0});
}

}  // namespace classic

}  // namespace pvr::audio
