/// @file decor.cpp The clouds: their items, their motion and their
/// messages.
#include "sim/core/decor.h"

#include <cstdlib>

#include "sim/core/listeners.h"
#include "sim/core/message.h"
#include "sim/core/message_kinds.h"

namespace pvr::sim {

namespace {

constexpr std::uint32_t kSkySeed = 0x12345678;
/// 128 pixels: how far past a limit a cloud drifts before it comes back.
constexpr std::int32_t kWrapMargin = 0x800000;
/// The most the wind a cloud feels changes in one frame.
constexpr std::int32_t kWindEase = 327;

std::uint32_t next(std::uint32_t v) {
  return v * MatchState::kRandomMultiplier + MatchState::kRandomIncrement;
}

std::int32_t shifted(std::int32_t v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) << 16);
}

std::int32_t wrapping_add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

}  // namespace

std::vector<DecorItem> make_decor_items(std::int32_t left, std::int32_t right, std::int32_t height,
                                        std::uint8_t border) {
  const std::int32_t n = border != 0 ? 10 : 32;
  const std::int32_t base = (border != 0 ? 0 : -256) + height / 16;
  const std::int32_t step = height / 10;
  const std::int32_t range = wrapping_add(right, -left) >> 16;
  const std::int32_t left_px = static_cast<std::int16_t>(left >> 16);
  // The size of the item's third of the list: large, medium, small.
  constexpr std::int32_t kRates[] = {512, 358, 204};
  constexpr std::int32_t kSprites[] = {616, 617, 618};

  std::vector<DecorItem> items;
  items.reserve(static_cast<std::size_t>(n));
  std::uint32_t s = kSkySeed;
  for (std::int32_t i = 0; i < n; ++i) {
    // Limits less than a pixel apart leave every cloud at the left one.
    const auto low = static_cast<std::int32_t>(s & 0xFFFF);
    const std::int32_t x_px = (range != 0 ? low % range : 0) + left_px;
    const std::uint32_t s1 = next(s);
    const std::int32_t y_px = step * i / n + base;
    std::int32_t drift = static_cast<std::int32_t>(s1 & 0xFFFF) + 0x8000;
    const std::uint32_t s2 = next(s1);
    if (((s2 >> 16) & 1) != 0) {
      drift = -drift;
    }
    s = next(s2);
    const auto k = static_cast<std::size_t>(2 - (3 * i) / n);
    items.push_back(DecorItem{.depth = 0x190000 - i,
                              .phase = 0,
                              .rate = kRates[k],
                              .sprite = kSprites[k],
                              .x = shifted(x_px),
                              .y = shifted(y_px),
                              .drift = drift,
                              .wind = 0,
                              .target_wind = 0});
  }
  return items;
}

void DecorItem::advance(DecorItem& item, std::int32_t low, std::int32_t high) {
  item.phase = wrapping_add(item.phase, item.rate);
  const auto wind_step = static_cast<std::int32_t>(10u * static_cast<std::uint32_t>(item.wind));
  item.x = wrapping_add(wrapping_add(item.x, item.drift), wind_step);
  const std::int32_t wrap_low = wrapping_add(low, -kWrapMargin);
  const std::int32_t wrap_high = wrapping_add(high, kWrapMargin);
  if (item.x < wrap_low) {
    item.x = wrap_high;
  } else if (item.x > wrap_high) {
    item.x = wrap_low;
  }
  // The 32-bit difference and its magnitude as the outside game takes
  // them (the magnitude of the most negative value stays negative).
  const std::int32_t d = wrapping_add(item.target_wind, -item.wind);
  const std::int32_t magnitude = d < 0 ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(d)) : d;
  if (magnitude < kWindEase) {
    item.wind = item.target_wind;
  } else {
    item.wind = wrapping_add(item.wind, item.wind < item.target_wind ? kWindEase : -kWindEase);
  }
}

void Decor::receive(Decor& body, const Message& message, ObjectRef self) {
  if (message.type == kinds::kFrameTick) {
    const LandInfo& land = self.state().land;
    DecorItem::advance(body.item, land.left_limit, land.right_limit);
  } else if (message.type == kinds::kWind) {
    body.item.target_wind = static_cast<std::int32_t>(message.first_word());
  }
  self.broadcast_to_children(message);
}

}  // namespace pvr::sim

namespace pvr::sim::setup {

ObjectId add_decor(MatchState& state, ObjectId parent) {
  const ObjectId listener = create_listener(state, parent, kClassDecorListener,
                                            {kinds::kBeforeFrame, kinds::kFrameTick, kinds::kPassedOn, kinds::kWind});
  const LandInfo& land = state.land;
  for (const DecorItem& item : make_decor_items(land.left_limit, land.right_limit, land.height, land.border)) {
    state.objects.add_child(listener, Decor{.tag = {}, .tag_padding = 0, .item = item});
  }
  return listener;
}

}  // namespace pvr::sim::setup
