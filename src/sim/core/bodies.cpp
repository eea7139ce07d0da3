/// @file bodies.cpp The message handlers of the object kinds.
#include "sim/core/board.h"
#include "sim/core/match_state.h"
#include "sim/core/message.h"

namespace pvr::sim {

// The turn flow's own messages come with its rules; until then every
// message takes the second table.
void Manager::receive(Manager& body, const Message& message, ObjectRef self) {
  receive_other(body, message, self);
}

void Manager::receive_other(Manager& /*body*/, const Message& message, ObjectRef self) {
  if (message.type == kinds::kBoardLine) {
    queue_board_line(message, self);
    return;
  }
  self.broadcast_to_children(message);
}

// Crates come with their own rules; until then the drop makes none.
void Manager::periodic_crate_drop(Manager& /*body*/, ObjectRef /*self*/) {}

void Listener::receive(Listener& body, const Message& message, ObjectRef self) {
  if (message.type > 97 || body.passes[message.type] != 0) {
    self.broadcast_to_children(message);
  }
}

// The kinds below handle no message yet.
void Team::receive(Team&, const Message&, ObjectRef) {}
void Worm::receive(Worm&, const Message&, ObjectRef) {}
void Landscape::receive(Landscape&, const Message&, ObjectRef) {}
void Gravestone::receive(Gravestone&, const Message&, ObjectRef) {}
void Projectile::receive(Projectile&, const Message&, ObjectRef) {}
void Crate::receive(Crate&, const Message&, ObjectRef) {}
void Mine::receive(Mine&, const Message&, ObjectRef) {}
void OilDrum::receive(OilDrum&, const Message&, ObjectRef) {}
void Fire::receive(Fire&, const Message&, ObjectRef) {}
void Arrow::receive(Arrow&, const Message&, ObjectRef) {}
void GasCloud::receive(GasCloud&, const Message&, ObjectRef) {}
void Strike::receive(Strike&, const Message&, ObjectRef) {}
void DragonBall::receive(DragonBall&, const Message&, ObjectRef) {}
void TimedCharge::receive(TimedCharge&, const Message&, ObjectRef) {}
void StrikeWorm::receive(StrikeWorm&, const Message&, ObjectRef) {}

}  // namespace pvr::sim
