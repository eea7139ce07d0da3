/// @file message_kinds.h The named message kinds of a round: the numbers
/// input messages (`InputMessage::kind`) and object messages
/// (`Message::type`) share, since an input of kind N reaches the root as a
/// message of type N.
///
/// Every kind is a `MessageKind`, one byte: recordings and session packets
/// store a kind in one byte and every kind fits in it, and a byte widens
/// without a cast or a sign warning to each field that holds a kind
/// (`InputMessage::kind` is signed 32-bit, `Message::type` unsigned 32-bit,
/// a recorded message's kind a byte), so `input.kind == kinds::kFrameTick`,
/// `message.type == kinds::kBoardLine` and `case kinds::kChat:` read as they
/// stand.
///
/// Payloads are given in words; "{a, b}" lists them in order. The codec of
/// recordings keeps its own tables of the stored layouts by number.
#pragma once

#include <cstdint>

namespace pvr::sim {

using MessageKind = std::uint8_t;

namespace kinds {

/// A frame's mark in a recording with players: the message after it carries
/// the frame it belongs to. Never delivered.
inline constexpr MessageKind kFrameMark = 0;
/// Before the frame's other messages, once a frame, from the step to the root.
inline constexpr MessageKind kBeforeFrame = 1;
/// The frame tick: an input of this kind, or the step's own when the batch
/// brings none. Ends a step's batch; every object's frame update.
inline constexpr MessageKind kFrameTick = 2;
/// Passed down by the listeners and the teams and ignored by every object:
/// no rule gives it a meaning.
inline constexpr MessageKind kPassedOn = 3;
/// A display tick, sent to the root as many times as the step's options say.
inline constexpr MessageKind kDisplayTick = 5;
/// {player}: a player left the round.
inline constexpr MessageKind kPlayerLeft = 6;
/// {team, worm, kind}: kind 2 cures the worms the settings' cure scope names.
inline constexpr MessageKind kCure = 7;
/// {frame, checksum} at a sync point.
inline constexpr MessageKind kSyncPoint = 8;
/// {checksum} of the state the round started from.
inline constexpr MessageKind kStartChecksum = 9;
/// {value}: a command of the match through the session.
inline constexpr MessageKind kSessionCommand = 10;
/// A worm fell below the deep limit, to the object of tag class 20.
inline constexpr MessageKind kWormGone = 11;
/// {value, tag}: a value a player's machine sends, its tag saying what it
/// is: 30 the clock of its live steps; 32 from the host, a player who quits
/// (read as kQuitRequest).
inline constexpr MessageKind kPlayerValue = 12;
/// {player, reason}: a player quits.
inline constexpr MessageKind kPlayerQuit = 13;
/// {sender, a value, recipient} and a NUL-ended text from byte 12: a chat
/// line.
inline constexpr MessageKind kChat = 15;
/// Swallowed by the root for every logic version.
inline constexpr MessageKind kSilenced = 14;
/// {0}: a worm began the Nuclear Test, to the object of tag class 20.
inline constexpr MessageKind kNuclearTest = 16;
/// {team, x, y}: a team's cursor is placed at a point (whole pixels).
inline constexpr MessageKind kPlaceCursor = 17;
/// {team, image}: the target image the girder weapons place.
inline constexpr MessageKind kChooseTargetImage = 18;
/// {team, +1 or -1}: the team's toggle.
inline constexpr MessageKind kToggle = 19;
/// The worm stands in its locked rest pose from now on.
inline constexpr MessageKind kRestPoseLocked = 20;
/// The round is over: the root tells its children.
inline constexpr MessageKind kRoundOver = 21;
/// {reason, flag}: the round ends (a quit, a draw, or a reason a recording
/// carries).
inline constexpr MessageKind kRoundEnd = 22;
/// The root's announce, when it is due.
inline constexpr MessageKind kAnnounce = 23;
/// Between turns, once per turn end, to each child of the root.
inline constexpr MessageKind kTurnsChanged = 24;
/// HOME_RUN.
inline constexpr MessageKind kHomeRun = 25;
/// The worm's marker is asked for.
inline constexpr MessageKind kMarkerAsked = 26;
/// The worm's marker shows where it stands.
inline constexpr MessageKind kMarkerShown = 27;
/// The seven words of an explosion: the Entity's common message.
inline constexpr MessageKind kExplosion = 28;
/// A hit's report: the Entity's common message.
inline constexpr MessageKind kHitReport = 29;
/// The left key, held this frame.
inline constexpr MessageKind kKeyLeft = 30;
/// The right key, held this frame.
inline constexpr MessageKind kKeyRight = 31;
/// The up key, held this frame.
inline constexpr MessageKind kKeyUp = 32;
/// The down key, held this frame.
inline constexpr MessageKind kKeyDown = 33;
/// The worm turns left.
inline constexpr MessageKind kFaceLeft = 34;
/// The worm turns right.
inline constexpr MessageKind kFaceRight = 35;
/// The action key: a jump, or the action of the state the worm is in.
inline constexpr MessageKind kKeyAction = 36;
/// The high-jump key; twice during the wind-up, a backflip.
inline constexpr MessageKind kKeyHighJump = 37;
/// The fire key.
inline constexpr MessageKind kKeyFire = 38;
/// The fire key let go.
inline constexpr MessageKind kKeyFireRelease = 39;
/// {team}: the worm in play is frozen, to the root, which ends the turn.
inline constexpr MessageKind kFrozenInPlay = 40;
/// The worm freezes.
inline constexpr MessageKind kFreeze = 41;
/// A frozen worm thaws.
inline constexpr MessageKind kThaw = 42;
/// {team}: the team is out.
inline constexpr MessageKind kTeamOut = 43;
/// {team}: the side's detonate command, to the shots.
inline constexpr MessageKind kDetonate = 44;
/// {team}: a flying shot of the side turns left.
inline constexpr MessageKind kSteerLeft = 45;
/// {team}: a flying shot of the side turns right.
inline constexpr MessageKind kSteerRight = 46;
/// A weapon key of the worm in play.
inline constexpr MessageKind kWeaponKey47 = 47;
/// A weapon key of the worm in play.
inline constexpr MessageKind kWeaponKey48 = 48;
/// A weapon key of the worm in play.
inline constexpr MessageKind kWeaponKey49 = 49;
/// {team, worm, point, two values}: a team takes a target or placement point.
inline constexpr MessageKind kTakeTarget = 50;
/// SELECT_WEAPON: {team, worm, weapon, value}.
inline constexpr MessageKind kSelectWeapon = 51;
/// The turn of the worm begins.
inline constexpr MessageKind kTurnStart = 52;
/// {team} in a 258-word buffer that is also the reply: a team's reaction.
inline constexpr MessageKind kTeamReaction = 53;
/// The turn's weapon phase goes on.
inline constexpr MessageKind kWeaponPhaseAgain = 54;
/// The turn of the worm ends.
inline constexpr MessageKind kTurnEnd = 55;
/// A new turn clears the worms' hit, bat and poison marks.
inline constexpr MessageKind kTurnCleared = 56;
/// Clears the worms' poison marks at logic versions 78 to 82.
inline constexpr MessageKind kPoisonMarksCleared = 57;
/// The round's time is over (the in-match menu's first entry asks for it).
inline constexpr MessageKind kRoundTimeOver = 58;
/// {amount}: the worms lose health down to 1 at the least; a negative amount
/// leaves them 1.
inline constexpr MessageKind kHealthDrop = 59;
/// The worms fidget without a sound.
inline constexpr MessageKind kFidgetOff = 60;
/// The worms fidget with their sound again.
inline constexpr MessageKind kFidgetOn = 61;
/// A turn change: the poisoned worms lose health.
inline constexpr MessageKind kPoisonTick = 62;
/// {team, worm}: the team puts that worm in play.
inline constexpr MessageKind kSelectWorm = 63;
/// The worm will die.
inline constexpr MessageKind kDoom = 64;
/// The worm will die the second way.
inline constexpr MessageKind kDoomSecond = 65;
/// The worm loses all its health.
inline constexpr MessageKind kWormKilled = 66;
/// {team}: the team picks the worm of its turn.
inline constexpr MessageKind kNextWorm = 67;
/// The worms show the damage of the turn.
inline constexpr MessageKind kShowDamage = 68;
/// The worm takes the keys.
inline constexpr MessageKind kControlOn = 69;
/// The worm no longer takes the keys.
inline constexpr MessageKind kControlOff = 70;
/// {team, worm}: the worm in play announced itself, to the root.
inline constexpr MessageKind kWormAnnounced = 71;
/// HEALTH_LOST: {team, worm, damage, counted}.
inline constexpr MessageKind kHealthLost = 72;
/// WEAPON_USED: eight words, the last the weapon.
inline constexpr MessageKind kWeaponUsed = 73;
/// WEAPON_PUT_AWAY: three words, the last the weapon.
inline constexpr MessageKind kWeaponPutAway = 74;
/// A push: the Entity's common message.
inline constexpr MessageKind kPush = 75;
/// {team}: a shot of the team was made, to the root.
inline constexpr MessageKind kShotMade = 76;
/// {team}: a shot of the team is gone, to the root.
inline constexpr MessageKind kShotGone = 78;
/// POISONED.
inline constexpr MessageKind kPoisoned = 81;
/// {team}: a shot that takes the detonate command was made, to the root.
inline constexpr MessageKind kCommandShotMade = 82;
/// {team}: a shot that takes the detonate command is gone, to the root.
inline constexpr MessageKind kCommandShotGone = 83;
/// {team}: a shot of the team is steered.
inline constexpr MessageKind kShotSteered = 77;
/// {team}: a walking shot of the team flies steered, and lands.
inline constexpr MessageKind kFlightBegun = 79;
inline constexpr MessageKind kFlightOver = 80;
/// {wind}: the new wind.
inline constexpr MessageKind kWind = 84;
/// A board line, to the root, which queues it.
inline constexpr MessageKind kBoardLine = 85;
/// {pixels, seconds}: the water rises.
inline constexpr MessageKind kWaterRise = 89;
/// {seconds}: the screen flashes.
inline constexpr MessageKind kFlash = 90;
/// {shots, interval, weapon, team}: a rain of weapons.
inline constexpr MessageKind kWeaponRain = 91;
/// {seconds, team}: an earthquake.
inline constexpr MessageKind kEarthquake = 93;
/// A crate opens (and goes off in its next frame).
inline constexpr MessageKind kOpenCrate = 92;
/// The worm is drawn in front of the others.
inline constexpr MessageKind kBringForward = 88;
/// The Scales of Justice: the root shares the health out, then the worms'
/// labels show their health.
inline constexpr MessageKind kHealthShownAgain = 94;
/// {score, seconds}: the shown team scores and the turn gains time.
inline constexpr MessageKind kTurnBonus = 95;
/// The clocks stand.
inline constexpr MessageKind kPauseClocks = 96;
/// The clocks run again.
inline constexpr MessageKind kResumeClocks = 97;
/// The worm keeps its facing through the next walk.
inline constexpr MessageKind kKeepFacing = 98;
/// {a, b}: two words only recordings of file versions 12 to 16 keep. Never
/// delivered.
inline constexpr MessageKind kRecordedPair = 99;
/// {a, b}: two words only recordings of file version 11 keep. Never
/// delivered.
inline constexpr MessageKind kRecordedPairV11 = 102;
/// {slot, length, bytes}: the unread rest of a session packet whose messages
/// didn't decode; recordings keep it. Never stepped.
inline constexpr MessageKind kUndecodableBody = 103;
/// {a, b}: a byte and a word only recordings of class -2 keep (file version
/// 13 on). Never delivered.
inline constexpr MessageKind kRecordedNote = 104;
/// {checksum, slot}: a peer's start checksum differs from this machine's.
inline constexpr MessageKind kChecksumDiffers = 107;
/// The frame tick the step made itself, as it records it; a tick wherever a
/// recording or the replay log is read. Never delivered.
inline constexpr MessageKind kRecordedTick = 108;
/// {player, state}: a session player's state changes (leaving or gone).
inline constexpr MessageKind kPlayerState = 109;
/// {slot, length, bytes}: a session packet whose payload didn't expand, raw.
inline constexpr MessageKind kRawPacket = 110;
/// {slot, length, bytes}: the rest of a session packet from a message kind
/// not known.
inline constexpr MessageKind kUnknownKind = 111;
/// {player, length, bytes}: a report blob.
inline constexpr MessageKind kReport = 112;
/// {slot, count}: count session packets of the slot were missed (negative:
/// one came again or out of order).
inline constexpr MessageKind kSequenceGap = 116;
/// The tick of late logic versions (77 on), to the root.
inline constexpr MessageKind kLateVersionTick = 117;
/// The seven words of an explosion, which a line's planned arc may pass.
inline constexpr MessageKind kArcExplosion = 118;
/// {player, value}: a player asks to quit.
inline constexpr MessageKind kQuitRequest = 119;
/// The worm puts an unused weapon away.
inline constexpr MessageKind kDropIdleWeapon = 121;
/// {team}: a walking shot of the team stops its flight, to the root.
inline constexpr MessageKind kShotStopped = 123;
/// {team}: a walking shot's flight is over as the shot ends, to the root.
inline constexpr MessageKind kWalkingShotLanded = 124;
/// A sync replay is over.
inline constexpr MessageKind kSyncReplayOver = 122;
/// UTILITY_EFFECT: {team, a word, weapon}.
inline constexpr MessageKind kUtilityEffect = 125;
/// TURN_TIME_EXTENDED: {team, 1, extensions}.
inline constexpr MessageKind kTurnTimeExtended = 126;
/// The frame starts: first of its messages when the input that opens it is
/// not the tick.
inline constexpr MessageKind kFrameStart = 127;
/// A kSelectWeapon's payload, delivered ahead of the batch's tick.
inline constexpr MessageKind kSelectWeaponAhead = 128;
/// A kTakeTarget's payload, delivered ahead of the batch's tick.
inline constexpr MessageKind kTakeTargetAhead = 129;
/// Swallowed by the teams.
inline constexpr MessageKind kTeamQuiet131 = 131;
inline constexpr MessageKind kTeamQuiet132 = 132;
/// {team}: the fragments of a shot set off by command are out, to the
/// manager.
inline constexpr MessageKind kCommandFragmentsOut = 134;

}  // namespace kinds

}  // namespace pvr::sim
