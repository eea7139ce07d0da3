/// @file view_keys_input_test.cpp The view keys as the match input runs
/// them: each request as the interface action of its number, and the keys
/// of a frame reaching the frame's actions.
#include "controls/match_input/view_keys_input.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "support/input_round.h"

namespace pvr::controls {
namespace {

using namespace test;
using Kind = ViewRequest::Kind;

TEST(ViewKeysInput, GivesEachRequestAsTheActionOfItsNumber) {
  const std::vector<std::pair<ViewRequest, UiAction>> cases = {
      {{Kind::replay_speed, 0x8000, 0x10000}, ui::ReplaySpeed{0x8000, 0x10000}},
      {{Kind::frame_step}, ui::SingleStep{}},
      {{Kind::mark_frame, 42}, ui::MarkFrame{42}},
      {{Kind::clear_mark}, ui::ClearMark{}},
      {{Kind::replay_recording}, ui::SecondFlag{}},
      {{Kind::instant_replay}, ui::AskReplay{}},
      {{Kind::skip_recording}, ui::MatchFlag{}},
      {{Kind::skip_instant_replay, 0x20000}, ui::CutEffects{0x20000}},
      {{Kind::display_toggle, 2}, ui::ToggleView{2}},
      {{Kind::energy_bars}, ui::EnergyToggle{}},
      {{Kind::view_scroll, 3, -4}, ui::ScrollView{3, -4}},
  };
  for (const auto& [request, action] : cases) {
    EXPECT_EQ(ui_action_of(request), action) << static_cast<int>(request.kind);
    EXPECT_EQ(ui_kind(action), static_cast<std::uint8_t>(request.kind));
  }
}

/// A match input whose view keys are the real ones.
struct ViewRound : InputRound {
  ViewRound() {
    InputPieces pieces;
    pieces.view = std::make_unique<ViewKeysInput>();
    view_input = std::make_unique<MatchInput>(KeyTable{default_bindings(), default_contexts()}, std::move(pieces));
  }
  std::vector<UiAction> frame(const FrameFlags& flags) {
    view_input->take_frame(state, keys, flags);
    return view_input->take_ui_actions();
  }
  std::unique_ptr<MatchInput> view_input;
};

TEST(ViewKeysInput, AFramesKeysBecomeItsActions) {
  constexpr std::uint8_t kS = 22;
  ViewRound round;
  FrameFlags replaying;
  replaying.replaying = true;
  round.press(kS);
  EXPECT_EQ(round.frame(replaying), (std::vector<UiAction>{ui::SingleStep{}}));
  round.release(kS);

  // The replay keys are for a recording or an instant replay only.
  round.press(kS);
  EXPECT_TRUE(round.frame({}).empty());
  round.release(kS);

  // The primary button held drags the view with every motion.
  round.click(0, true);
  round.move(5, -2);
  EXPECT_EQ(round.frame({}), (std::vector<UiAction>{ui::ScrollView{5, -2}}));
  EXPECT_TRUE(round.view_input->view_marks().view_held);
  EXPECT_EQ(round.keys.motion, (Motion{0, 0})) << "the motion is used up";
}

}  // namespace
}  // namespace pvr::controls
