/// @file guest_test.cpp The lobby guest against a scripted host: its time-outs,
/// the join's steps and refusals, the scheme by the host's version, the map in
/// one message or in pieces, teams and players, ready marks and the start,
/// leaving, and what a hostile host can and can't make it do.
#include "protocol/lobby/guest.h"

#include <gtest/gtest.h>

#include "host_fixture.h"

namespace pvr::protocol::lobby {
namespace {
namespace guest_test {

using test::team_block;
using utils::Bytes;
// Shortens the tests' calls to the make functions, which take a message's number and not the
// enumerator.
constexpr auto M = [](MessageId message_id) { return id_of(message_id); };

constexpr std::uint8_t kMessageFill = 0x10;
constexpr std::uint8_t kDefaultExtended = 0x55;

/// Built-in scheme 2 only (all 7s); a block whose byte 0 is 0xFF doesn't play.
class GuestSchemes : public SchemeSource {
 public:
  // Lacking every number but 2 lets the tests show what the guest does with a built-in scheme its
  // source can't supply.
  std::optional<assets::SchemeBlock> builtin(std::int32_t number) const override {
    if (number != 2) return std::nullopt;
    assets::SchemeBlock block;
    block.fill(7);
    return block;
  }
  // One fill value for the whole part makes bytes that came from the defaults easy to tell from
  // zeros in a received block.
  std::array<std::uint8_t, assets::kExtendedSize> default_extended() const override {
    std::array<std::uint8_t, assets::kExtendedSize> block;
    block.fill(kDefaultExtended);
    return block;
  }
  bool check(const assets::SchemeBlock& block) const override { return block[0] != 0xFF; }
};

/// A tagged extension record naming a version, and a build when given.
Bytes extension_with(std::int32_t version, std::optional<std::uint16_t> build = std::nullopt) {
  // Unlike a real field the result isn't padded, so it may hold no NUL. player_record copes with
  // both.
  utils::ByteWriter record;
  record.u32(kTaggedMagic).u8(0);
  // Each entry is a length, a tag and the value: 2, 0 and the build, then 4, 3 and the version.
  if (build) record.u8(2).u8(0).u16(*build);
  record.u8(4).u8(3).i32(version);
  return stuff_extension(record.bytes());
}

LobbyPlayer player_record(std::string_view name, utils::ByteView extension = {}) {
  LobbyPlayer player{};
  // The name is copied without a length check, so it must fit the record's name field. The rest of
  // the record is zero already, which ends the name.
  std::copy(name.begin(), name.end(), player.begin());
  // Copies up to the first NUL, or everything when there is none. The zeroed record then supplies
  // the end.
  std::copy(extension.begin(), std::find(extension.begin(), extension.end(), std::byte{0}),
            player.writable().begin() + LobbyPlayer::kExtension);
  player.set_mark(1);
  player[LobbyPlayer::kPresent] = 1;
  player[LobbyPlayer::kBack] = 1;
  return player;
}

LobbyTeam team_record(std::string_view name, std::uint8_t owner, std::uint8_t colour, std::uint8_t worms) {
  // Going through an add_team message gives the record the same form as a team the host adds in
  // the lobby, so the two can be compared directly.
  return lobby_team_from_add_team(make_add_team(owner, 0, team_block(name)), colour, worms);
}

// What the scripted host tells the guest during the join. The defaults are a host of version 500
// without an extension record or teams.
struct Joining {
  /// details_asked's version; none for the 2-byte form.
  std::optional<std::int32_t> details = 500;
  // Goes into the host's player record. With details empty, this is where the guest learns the
  // host's version.
  Bytes host_extension;
  // Sent one by one after the player list, each at its index here as the place number.
  std::vector<LobbyTeam> places;
};

/// A guest and a host scripted message by message.
class Scripted {
 public:
  // The guest's clock starts at 0, which the connecting time-out counts from.
  explicit Scripted(GuestJoin join = plain_join()) : guest(std::move(join), schemes, 0) {}

  // No password is set, so a host that asks for one leaves the guest waiting for give_password.
  static GuestJoin plain_join() {
    GuestJoin join;
    join.name = "Bob";
    join.extension_source = ExtensionSource{0, true, 0, 0, 1, kStampBase};
    return join;
  }

  // The message is framed as kind 1 and handed over as bytes, so it passes through the guest's own
  // stream reading. The time given is now, which a test moves by hand before feeding.
  void feed(const Message& message) { guest.receive(session::make_frame(1, message), now); }

  // Takes the outgoing bytes away from the guest, so a second call returns only what was sent
  // since. Several tests call it just to drop earlier messages.
  std::vector<Message> sent() {
    session::FramedStream stream;
    stream.append(guest.take_outgoing());
    std::vector<Message> messages;
    while (auto frame = stream.read_frame(session::kLobbyFrameMaximum)) messages.push_back(*std::move(frame));
    return messages;
  }

  std::vector<std::uint16_t> sent_ids() {
    std::vector<std::uint16_t> ids;
    for (const Message& m : sent()) ids.push_back(test::id_of_message(m));
    return ids;
  }

  /// Up to the player list (join step 6): Bob is player 1 beside the host.
  void to_step_6(const Joining& joining = {}) {
    guest.start_join(now);
    // Without a version the message is only its 2-byte number, and the guest has to find the
    // version elsewhere.
    feed(joining.details ? make_details_asked(*joining.details) : make_bare_message(M(MessageId::details_asked)));
    std::array<LobbyPlayer, kLobbyPlayers> players{};
    players[0] = player_record("Host", joining.host_extension);
    players[1] = player_record("Bob");
    // Tells the guest that it is player 1 and how many team places are to follow. The count has to
    // match the loop below.
    feed(make_player_list(1, players, 2, static_cast<std::uint8_t>(joining.places.size())));
    for (std::size_t place = 0; place < joining.places.size(); ++place) {
      feed(make_team_place(static_cast<std::uint32_t>(place), joining.places[place]));
    }
  }

  /// Into the lobby with a built-in scheme the source lacks (the block stays zero).
  void to_lobby(const Joining& joining = {}) {
    to_step_6(joining);
    // The scheme is the message that ends the join. GuestSchemes has no number 5, yet the guest
    // still enters the lobby.
    feed(make_builtin_scheme(5));
    // A failed ASSERT returns from this helper alone, so the calling test would go on with a guest
    // that isn't in the lobby.
    ASSERT_EQ(guest.state(), GuestState::lobby);
    // Drops the join's own messages, so that a test sees only what the guest sends afterwards.
    sent();
  }

  // Declared before guest because guest's constructor takes it, and members are built in the order
  // of their declaration.
  GuestSchemes schemes;
  Guest guest;
  std::int64_t now = 0;
};

TEST(LobbyGuestTimeouts, ConnectingJoiningAndThePassword) {
  Scripted connecting;
  // Connecting may take 40,000 ms from the clock's start at 0. The limit itself already counts as
  // too late.
  connecting.guest.check_timeouts(39'999);
  EXPECT_EQ(connecting.guest.state(), GuestState::connecting);
  connecting.guest.check_timeouts(40'000);
  EXPECT_EQ(connecting.guest.reason(), CloseReason::no_answer);

  Scripted joining;
  joining.guest.start_join(0);
  // The wait while joining is 44,000 ms from the last message. The chat line heard at 30,000 moves
  // its end to 74,000, although the join makes no other use of it.
  joining.now = 30'000;
  joining.feed(make_chat("GLB:Host:ALL:an id the join ignores"));
  joining.guest.check_timeouts(73'999);
  EXPECT_EQ(joining.guest.state(), GuestState::joining) << "every message restarts the wait";
  joining.guest.check_timeouts(74'000);
  EXPECT_EQ(joining.guest.reason(), CloseReason::no_answer);

  Scripted asked;
  asked.guest.start_join(0);
  asked.sent();
  asked.now = 1'000;
  asked.feed(make_bare_message(M(MessageId::password_asked)));
  // The player gets 30,000 ms to type a password, counted from the question at 1,000.
  EXPECT_EQ(asked.guest.password_deadline(), 31'000);
  // The view is four bytes long but starts with a NUL, and a password ends at its first NUL, so
  // this one is empty. The question stays open and its deadline isn't moved.
  asked.guest.give_password(std::string_view("\0abc", 4));
  EXPECT_TRUE(asked.sent().empty()) << "an empty password changes nothing";
  EXPECT_TRUE(asked.guest.password_asked());
  asked.guest.check_timeouts(30'999);
  EXPECT_EQ(asked.guest.state(), GuestState::joining);
  asked.guest.check_timeouts(31'000);
  // The reason differs from that of a silent host: here the player was the one who didn't answer.
  EXPECT_EQ(asked.guest.reason(), CloseReason::no_password);
}

TEST(LobbyGuestTimeouts, APasswordSentWaitsNoLongerThanAnyJoiningMessage) {
  GuestJoin join = Scripted::plain_join();
  // A password known before the join is sent as soon as the host asks, without a question to the
  // player.
  join.password = "secret";
  Scripted guest(join);
  guest.guest.start_join(0);
  guest.sent();
  guest.now = 5'000;
  guest.feed(make_bare_message(M(MessageId::password_asked)));
  const auto sent = guest.sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(read_password(sent[0]).value(), "secret") << "sent at once";
  EXPECT_EQ(guest.guest.password_step(), 2);
  // Being asked for a password already sets the host's version to 1. A later details_asked with a
  // version can raise it.
  EXPECT_EQ(guest.guest.host_version(), 1);
  // With nothing left for the player to type, the ordinary wait of 44,000 ms holds again: 5,000 +
  // 44,000 = 49,000.
  EXPECT_FALSE(guest.guest.password_deadline());
  guest.guest.check_timeouts(48'999);
  EXPECT_EQ(guest.guest.state(), GuestState::joining);
  guest.guest.check_timeouts(49'000);
  EXPECT_EQ(guest.guest.reason(), CloseReason::no_answer);
}

TEST(LobbyGuestTimeouts, AHostSilentAfterTheJoinIsAskedToAnswerThenLeft) {
  Scripted guest;
  // All the join's messages are fed at 1,000, so the wait in the lobby is counted from there.
  guest.now = 1'000;
  guest.to_lobby();
  guest.guest.check_timeouts(1'000 + kProbeAfterMs - 1);
  EXPECT_TRUE(guest.guest.take_outgoing().empty());
  guest.guest.check_timeouts(1'000 + kProbeAfterMs);
  // The probe is an empty frame of its own kind and not a message, so the raw bytes are compared.
  const Bytes probe = session::empty_frame(static_cast<std::uint8_t>(session::FrameKind::probe));
  EXPECT_EQ(guest.guest.take_outgoing(), probe);
  guest.guest.check_timeouts(1'000 + kProbeAfterMs + 1);
  EXPECT_TRUE(guest.guest.take_outgoing().empty()) << "asked once a wait, not once a turn";
  // The host's answer, an empty frame of kind 4, is heard: the wait starts again.
  guest.guest.receive(session::empty_frame(static_cast<std::uint8_t>(session::FrameKind::probe_answer)), 20'000);
  guest.guest.check_timeouts(20'000 + kJoiningWaitMs - 1);
  EXPECT_EQ(guest.guest.state(), GuestState::lobby);
  // Drops the probe of the new wait. What counts from here is the end of the wait, measured from
  // the answer at 20,000.
  guest.guest.take_outgoing();
  guest.guest.check_timeouts(20'000 + kJoiningWaitMs);
  EXPECT_EQ(guest.guest.state(), GuestState::closed);
  EXPECT_EQ(guest.guest.reason(), CloseReason::no_answer);
}

TEST(LobbyGuestJoin, TypedPasswordThenDetailsSetTheHostVersion) {
  Scripted guest;
  guest.guest.start_join(0);
  // The password question must find the guest at its first step, where the join request is all it
  // has sent.
  EXPECT_EQ(guest.sent_ids(), std::vector<std::uint16_t>{M(MessageId::join_request)});
  guest.feed(make_bare_message(M(MessageId::password_asked)));
  guest.guest.give_password("a much too long password");
  const auto sent = guest.sent();
  ASSERT_EQ(sent.size(), 1u);
  // The password is cut to 16 bytes, so the space after "long" is its last character.
  EXPECT_EQ(read_password(sent[0]).value(), "a much too long ");
  EXPECT_EQ(guest.guest.host_version(), 1);
  guest.feed(make_bare_message(M(MessageId::details_asked)));
  // Without a version in the message the 1 set by the password question stays, while the join
  // still moves on to step 5.
  EXPECT_EQ(guest.guest.host_version(), 1) << "2 bytes: no version";
  EXPECT_EQ(guest.guest.join_step(), 5);
  const auto details = guest.sent();
  ASSERT_EQ(details.size(), 1u);
  EXPECT_EQ(read_join_details(details[0]).value().name, "Bob");

  // A version of 58 in details_asked closes the guest, while 120 and 500 are taken as they are.
  // The third value of the 58 case isn't compared, since a closed guest takes the other branch.
  for (const auto& [version, state, expected] :
       {std::tuple{58, GuestState::closed, 500}, std::tuple{500, GuestState::joining, 500},
        std::tuple{120, GuestState::joining, 120}}) {
    Scripted other;
    other.guest.start_join(0);
    other.feed(make_details_asked(version));
    EXPECT_EQ(other.guest.state(), state) << version;
    if (state == GuestState::closed) {
      EXPECT_EQ(other.guest.reason(), CloseReason::unreadable);
    } else {
      EXPECT_EQ(other.guest.host_version(), expected);
    }
  }
}

TEST(LobbyGuestJoin, RefusalsOldBuildsAndMisplacedMessagesCloseWithTheirReason) {
  struct Case {
    Message message;
    CloseReason reason;
  };
  // The first five messages each map to a reason of their own. An old build's message counts at 84
  // bytes but not at 10, and the single byte is too short for a message number. The scheme and the
  // player list are sound in themselves but come before details_asked, so they are out of step.
  const std::vector<Case> cases = {
      {make_bare_message(M(MessageId::wrong_password)), CloseReason::wrong_password},
      {make_bare_message(M(MessageId::name_refused)), CloseReason::name_refused},
      {make_bare_message(M(MessageId::game_full)), CloseReason::full},
      {make_bare_message(M(MessageId::not_from_list)), CloseReason::list_only},
      {make_bare_message(M(MessageId::version_refused)), CloseReason::version_refused},
      {make_sized_message(M(MessageId::host_old_build), 84), CloseReason::old_host},
      {make_sized_message(M(MessageId::host_old_build), 10), CloseReason::unreadable},
      {utils::make_bytes({7}), CloseReason::unreadable},
      {make_builtin_scheme(2), CloseReason::unreadable},
      {make_player_list(1, {}, 1, 0), CloseReason::unreadable},
  };
  for (const Case& c : cases) {
    Scripted guest;
    guest.guest.start_join(0);
    guest.feed(c.message);
    EXPECT_EQ(guest.guest.state(), GuestState::closed) << test::id_of_message(c.message);
    EXPECT_EQ(guest.guest.reason(), c.reason) << test::id_of_message(c.message);
    // Losing the connection after the close must not replace the reason that the player is shown.
    guest.guest.lose_connection();
    EXPECT_EQ(guest.guest.reason(), c.reason) << "the first reason stays";
  }
  // After the details a second details_asked or a late password_asked is out of step.
  Scripted late;
  late.guest.start_join(0);
  late.feed(make_details_asked(500));
  late.feed(make_bare_message(M(MessageId::password_asked)));
  EXPECT_EQ(late.guest.reason(), CloseReason::unreadable);
  Scripted old;
  // At step 6 the same kind of message that gave old_host above is merely out of step, even at a
  // length of 100.
  old.to_step_6();
  old.feed(make_sized_message(M(MessageId::host_old_build), 100));
  EXPECT_EQ(old.guest.reason(), CloseReason::unreadable) << "only right after the join request";
}

TEST(LobbyGuestJoin, TeamPlacesMustNameAnotherPresentOwner) {
  // Player 1 is the guest itself, which can't have teams before it is in the lobby, and nobody is
  // at 5.
  for (const std::uint8_t owner : {std::uint8_t{1}, std::uint8_t{5}}) {
    Scripted guest;
    guest.to_step_6();
    guest.feed(make_team_place(0, team_record("Reds", owner, 0, 3)));
    EXPECT_EQ(guest.guest.reason(), CloseReason::unreadable) << int{owner};
  }
  Scripted guest;
  guest.to_step_6({500, {}, {team_record("Reds", 0, 2, 4)}});
  // The team is accepted but the join isn't over: the scheme is still to come.
  EXPECT_EQ(guest.guest.state(), GuestState::joining);
  ASSERT_EQ(guest.guest.teams().size(), 1u);
  EXPECT_EQ(guest.guest.teams()[0].team, team_record("Reds", 0, 2, 4));
  // The second team has another name and colour, so it is the place number alone that clashes.
  guest.feed(make_team_place(0, team_record("Blues", 0, 1, 4)));
  EXPECT_EQ(guest.guest.reason(), CloseReason::unreadable) << "the place is filled";
}

/// Where a block byte of a received scheme comes from.
enum class From : std::uint8_t { message, defaults, zero };
// A run of block bytes with one origin. It begins where the span before it ended, and end itself
// is not part of it.
struct Span {
  std::size_t end;
  From from;
};
struct SchemeCase {
  bool joining;
  std::int32_t version;
  bool variant;
  // The length of the whole message, its head included, and not of the block it carries.
  std::size_t length;
  bool usable;
  std::vector<Span> spans;  // up to 402, in order
};

TEST(LobbyGuestScheme, TakenByTheHostsVersionLengthAndVariant) {
  using enum From;
  // The block starts 9 bytes into the message: 411 - 9 gives all 402 bytes and 352 - 9 gives 343,
  // which is 292 + 51. Other lengths carry a few bytes more than are taken. A host of 400 gets no
  // more than 292 bytes taken even from 411. The lobby is stricter than the join: 250 bytes from a
  // host of 500 pass while joining but are unusable later.
  const std::vector<SchemeCase> cases = {
      // While joining: 292 bytes, the default extended part, then more of it.
      {true, 500, false, 304, true, {{292, message}, {402, defaults}}},
      {true, 500, false, 352, true, {{292 + 51, message}, {402, defaults}}},
      {true, 400, false, 411, true, {{292, message}, {402, defaults}}},
      {true, 500, true, 404, true, {{292 + 101, message}, {402, defaults}}},
      {true, 500, true, 403, true, {{292, message}, {402, defaults}}},
      {true, 500, false, 228, true, {{216, message}, {402, zero}}},
      {true, 500, false, 250, true, {{216, message}, {402, zero}}},
      // In the lobby: the default extended part, then the message over it.
      {false, 500, false, 304, true, {{292, message}, {402, defaults}}},
      {false, 400, false, 411, true, {{292, message}, {402, defaults}}},
      {false, 500, false, 352, true, {{343, message}, {402, defaults}}},
      {false, 500, false, 411, true, {{402, message}}},
      {false, 500, true, 404, true, {{393, message}, {402, defaults}}},
      {false, 500, true, 411, false, {}},
      {false, 500, false, 228, true, {{216, message}, {402, zero}}},
      {false, 500, false, 250, false, {}},
      {false, 400, false, 250, true, {{216, message}, {402, zero}}},
  };
  assets::SchemeBlock sent;
  // The bytes run from 0x10 to 0xD7, so none is zero and byte 0 isn't the 0xFF that GuestSchemes
  // refuses.
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<std::uint8_t>(kMessageFill + i % 200);
  for (const SchemeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.joining ? "joining" : "lobby") << " v" << c.version
                                    << (c.variant ? " variant " : " ") << c.length);
    Scripted guest;
    // The version is given both in details_asked and in the host's extension. The build of 1030 in
    // that extension is what makes the host a variant here.
    const Joining joining{c.version, extension_with(c.version, c.variant ? std::optional<std::uint16_t>(1030) : std::nullopt), {}};
    Message scheme = make_scheme(-1, true, sent);
    // Changes the length alone. The head stays the same, so what is taken depends on length,
    // version and variant.
    scheme.resize(c.length);
    if (c.joining) {
      // The guest stands right before the scheme here, so this message is the one that completes
      // the join.
      guest.to_step_6(joining);
      guest.feed(scheme);
      EXPECT_EQ(guest.guest.state(), GuestState::lobby);
    } else {
      // The helper has already fed one scheme, so the guest takes this one as a change made in the
      // lobby.
      guest.to_lobby(joining);
      guest.feed(scheme);
    }
    EXPECT_EQ(guest.guest.host_variant(), c.variant);
    EXPECT_EQ(guest.guest.scheme_usable(), c.usable);
    // For a message that isn't taken, the block's contents are left unchecked.
    if (!c.usable) continue;
    EXPECT_TRUE(guest.guest.scheme_edited());
    // Runs on through the spans without a reset, so each of the 402 bytes is compared once.
    std::size_t at = 0;
    for (const Span& span : c.spans) {
      for (; at < span.end; ++at) {
        const std::uint8_t want = span.from == message ? sent[at] : span.from == defaults ? kDefaultExtended : 0;
        ASSERT_EQ(guest.guest.scheme_block()[at], want) << "byte " << at;
      }
    }
  }
}

TEST(LobbyGuestScheme, BuiltInSchemesAndUnplayableBlocks) {
  Scripted lacking;
  lacking.to_lobby();
  EXPECT_TRUE(lacking.guest.scheme_usable()) << "usable though the source lacks it";
  EXPECT_TRUE(lacking.guest.scheme_known());
  // The number stays -1 because the source had no block for 5, even though the scheme counts as
  // known.
  EXPECT_EQ(lacking.guest.builtin_number(), -1);
  lacking.feed(make_builtin_scheme(2));
  EXPECT_EQ(lacking.guest.builtin_number(), 2);
  EXPECT_EQ(lacking.guest.scheme_block()[100], 7);
  // The source lacks 18 just as it lacks 5, but 18 leaves the scheme unusable. The number is
  // judged apart from what the source holds.
  lacking.feed(make_builtin_scheme(18));
  EXPECT_FALSE(lacking.guest.scheme_usable());
  assets::SchemeBlock unplayable{};
  // The check refuses a block that starts with 0xFF. The message says edited, but that mark isn't
  // taken from a refused block.
  unplayable[0] = 0xFF;
  lacking.feed(make_scheme(-1, true, unplayable));
  EXPECT_FALSE(lacking.guest.scheme_usable());
  EXPECT_FALSE(lacking.guest.scheme_edited()) << "taken only with a playable block";
  // A change to a single option marks the scheme as edited by itself, whatever became of the block
  // before it.
  lacking.feed(make_sized_message(M(MessageId::option_wins), 5));
  EXPECT_TRUE(lacking.guest.scheme_edited());
}

TEST(LobbyGuestMap, OldHostsMapDataIsLoweredOnlyInItsOwnForm) {
  struct Case {
    std::int32_t version;
    std::size_t size;
    std::uint32_t form;
    std::uint32_t at_36;
    std::uint32_t want;
  };
  // The value at 36 is lowered only for versions of -2 and below, forms 1 and 2, and at least 40
  // bytes. The amount can depend on the value: at -4, 0x30000 goes down by 65,536 to 0x20000, but
  // 26 goes down by 131,072 and wraps round as unsigned. Form 3, version -1 and version 500 leave
  // it alone.
  const std::vector<Case> cases = {
      {-2, 40, 1, 0x30000, 0x20000}, {-3, 64, 2, 0x30000, 0x20000},  {-4, 40, 1, 26, 26u - 131'072u},
      {-4, 40, 1, 0x30000, 0x20000}, {-2, 40, 2, 26, 26u - 65'536u}, {-2, 39, 1, 0x30000, 0x30000},
      {-2, 40, 3, 0x30000, 0x30000}, {-1, 40, 1, 0x30000, 0x30000},  {500, 40, 1, 0x30000, 0x30000},
  };
  for (const Case& c : cases) {
    Scripted guest;
    // details_asked names no version here, so the negative one reaches the guest through the
    // host's extension record.
    guest.to_lobby({std::nullopt, extension_with(c.version), {}});
    ASSERT_EQ(guest.guest.host_version(), c.version);
    Bytes map(c.size);
    utils::store_u32(map, 0, c.form);
    // The value takes bytes 36 to 39, so a map of 39 bytes has no room for it. For that case the
    // size is all that is compared.
    if (c.size >= 40) utils::store_u32(map, 36, c.at_36);
    guest.feed(make_map_data(map));
    ASSERT_TRUE(guest.guest.map_usable());
    EXPECT_EQ(guest.guest.map_data().size(), c.size);
    if (c.size >= 40) {
      EXPECT_EQ(utils::get_u32(guest.guest.map_data(), 36), c.want) << c.version << " " << c.form;
    }
  }
}

TEST(LobbyGuestMap, PiecesMakeTheMapOnlyWhenAllHaveCome) {
  // Two full pieces of 5,120 bytes and a last one of a single byte, so the end of the map isn't a
  // whole piece.
  Bytes map(10'241);
  for (std::size_t i = 0; i < map.size(); ++i) map[i] = std::byte{static_cast<std::uint8_t>(i * 7)};
  const auto piece = [&](std::uint32_t at, std::size_t n) {
    return make_map_piece(10'241, at, utils::ByteView(map).subspan(at, n));
  };
  // One run starts the round while the last byte is missing, the other lets the map be completed.
  for (const bool start_early : {true, false}) {
    Scripted guest;
    guest.to_lobby();
    // Gives the guest a named map first, to show that the finished pieces replace it and clear its
    // name.
    guest.feed(make_named_map(name_field("Somewhere", true)));
    EXPECT_EQ(guest.guest.map_name(), "Somewhere");
    EXPECT_TRUE(guest.guest.map_cavern());
    guest.feed(piece(0, 5'120));
    guest.feed(piece(5'120, 5'120));
    // The offset the guest expects next, which is 2 * 5,120. It becomes -1 once no piece is
    // awaited.
    EXPECT_EQ(guest.guest.next_piece(), 10'240);
    if (start_early) {
      // The guest asks to be marked before the start arrives. The start still closes it, since a
      // map with a byte missing can't be played.
      guest.guest.send_ready();
      guest.feed(make_round_start(9, true, 500));
      EXPECT_EQ(guest.guest.reason(), CloseReason::unusable_round);
      continue;
    }
    guest.feed(piece(10'240, 1));
    EXPECT_EQ(guest.guest.next_piece(), -1);
    EXPECT_TRUE(guest.guest.map_usable());
    EXPECT_EQ(guest.guest.map_data(), map);
    EXPECT_TRUE(guest.guest.map_name().empty());
    // The finished bytes are in map_data now, and the buffer doesn't keep a second copy.
    EXPECT_TRUE(guest.guest.piece_buffer().empty());
  }
}

TEST(LobbyGuestMap, AMarkAskedForBeforeTheMapsPiecesCanBeAskedForAgainAfterThem) {
  Bytes map(5'121, std::byte{3});
  Scripted guest;
  guest.to_lobby({500, {}, {team_record("A", 0, 0, 3)}});
  // The host drops a mark that reaches it once it has begun the map.
  ASSERT_TRUE(guest.guest.send_ready());
  // Reading the ids also empties the outgoing bytes, so the single message found at the end is the
  // second mark.
  EXPECT_EQ(guest.sent_ids(), std::vector<std::uint16_t>{M(MessageId::ready)});
  guest.feed(make_map_piece(5'121, 0, utils::ByteView(map).first(5'120)));
  // The first piece withdraws the open request. If it stayed, the guest would wait for an answer
  // the host won't send and could not ask again.
  EXPECT_FALSE(guest.guest.ready_request());
  EXPECT_FALSE(guest.guest.can_toggle_ready()) << "while pieces are still to come";
  guest.feed(make_map_piece(5'121, 5'120, utils::ByteView(map).subspan(5'120)));
  ASSERT_TRUE(guest.guest.can_toggle_ready());
  ASSERT_TRUE(guest.guest.send_ready());
  const auto sent = guest.sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(read_ready(sent[0]).value().ready, 1u);
}

TEST(LobbyGuestMap, PiecesPastSixteenMebibytesAreNotKept) {
  Scripted guest;
  guest.to_lobby();
  // 26 bytes more than the guest will hold. The offsets below jump ahead instead of sending all
  // the pieces between.
  constexpr std::uint32_t kTotal = kMaxMapBytes + 26;
  const Bytes piece(20, std::byte{1});
  guest.feed(make_map_piece(kTotal, 0, utils::ByteView(piece).first(10)));
  EXPECT_EQ(guest.guest.piece_buffer().size(), 10u);
  // Starts 10 bytes below the limit and is 20 long, so it would end 10 past it. At that point the
  // guest gives up everything it had gathered.
  guest.feed(make_map_piece(kTotal, kMaxMapBytes - 10, piece));
  EXPECT_TRUE(guest.guest.piece_buffer().empty());
  guest.feed(make_map_piece(kTotal, 100, utils::ByteView(piece).first(10)));
  EXPECT_TRUE(guest.guest.piece_buffer().empty()) << "later pieces are not kept";
  // The total named in the message mustn't make the guest reserve more than the limit, so the
  // capacity is checked and not just the size.
  EXPECT_LE(guest.guest.piece_buffer().capacity(), kMaxMapBytes);
  // Ends at the limit + 10 + 16, which is the total. The guest goes on counting pieces it doesn't
  // keep, so it knows when the host has finished.
  guest.feed(make_map_piece(kTotal, kMaxMapBytes + 10, utils::ByteView(piece).first(16)));
  EXPECT_EQ(guest.guest.next_piece(), -1);
  EXPECT_FALSE(guest.guest.map_usable()) << "the map that wasn't kept is no map";
  EXPECT_TRUE(guest.guest.map_data().empty());
  // Too short to decode. It leaves the map unusable but doesn't close the guest.
  guest.feed(make_sized_message(M(MessageId::map_piece), 15));
  EXPECT_FALSE(guest.guest.map_usable()) << "an undecodable piece";
  EXPECT_EQ(guest.guest.state(), GuestState::lobby);
}

TEST(LobbyGuestMap, ARoundOnAMapThatWasntKeptIsNotStarted) {
  Scripted guest;
  guest.to_lobby();
  constexpr std::uint32_t kTotal = kMaxMapBytes + 16;
  const Bytes piece(32, std::byte{1});
  guest.feed(make_map_piece(kTotal, 0, utils::ByteView(piece).first(16)));
  // Ends at the limit + 16, exactly the total, so the map counts as fully sent though its bytes
  // were dropped.
  guest.feed(make_map_piece(kTotal, kMaxMapBytes - 16, piece));
  ASSERT_EQ(guest.guest.next_piece(), -1);
  // The guest hasn't marked itself ready, but it closes at once instead of holding the start until
  // the mark.
  guest.feed(make_round_start(9, true, 500));
  EXPECT_EQ(guest.guest.reason(), CloseReason::unusable_round);
}

TEST(LobbyGuestTeams, WormStepsKeepToTheHostsLimit) {
  // The versions lie on either side of the change in the limit. Three teams of 6 make 18 worms,
  // and the 19th is refused at 58 but taken at 59.
  for (const auto& [version, taken] : {std::pair{58, false}, std::pair{59, true}}) {
    Scripted guest;
    guest.to_lobby({std::nullopt, extension_with(version),
                    {team_record("A", 0, 0, 6), team_record("B", 0, 1, 6), team_record("C", 0, 2, 6)}});
    ASSERT_EQ(guest.guest.host_version(), version);
    guest.feed(make_step(M(MessageId::worms_step), 0, 1));
    EXPECT_EQ(guest.guest.places()[0].worms(), taken ? 7 : 6) << version;
    // 6 + 3 is too many for one team, so both versions refuse it whatever the total.
    guest.feed(make_step(M(MessageId::worms_step), 1, 3));
    EXPECT_EQ(guest.guest.places()[1].worms(), 6) << "9 worms in a place";
    // Colours go round: 2 + 4 = 6 comes back to 0.
    guest.feed(make_step(M(MessageId::colour_step), 2, 4));
    EXPECT_EQ(guest.guest.places()[2].colour(), 0);
    // Handicaps go round as well, so a step of -2 ends at 1 and not below zero.
    guest.feed(make_step(M(MessageId::handicap_step), 2, -2));
    EXPECT_EQ(guest.guest.places()[2].handicap(), 1);
    // Names place 2, whose colour goes from 0 to 3. The owner's other places take that same colour
    // instead of stepping by themselves, which would have brought place 1 from 1 to 4.
    guest.feed(make_step(M(MessageId::owner_colour_step), 2, 3));
    for (const LobbyTeam& team : guest.guest.places()) {
      if (team.present()) {
        EXPECT_EQ(team.colour(), 3) << "every place of the owner";
      }
    }
  }
}

TEST(LobbyGuestTeams, HostsAddTeamTakesNegativeOwnersOnlyAbove475) {
  // Both sides of the limit: 475 still refuses a negative owner, 476 places the team.
  for (const auto& [version, placed] : {std::pair{475, false}, std::pair{476, true}}) {
    Scripted guest;
    guest.to_lobby({version, {}, {}});
    // The message holds the owner as an unsigned number, so -5 has to be cast to be sent.
    guest.feed(make_add_team(static_cast<std::uint32_t>(-5), 0, team_block("Host team")));
    EXPECT_EQ(guest.guest.teams().size(), placed ? 1u : 0u) << version;
    // Neither 13 nor 3 is a player here, so the count stays as it was under both versions.
    guest.feed(make_add_team(13, 0, team_block("Nobody")));
    guest.feed(make_add_team(3, 0, team_block("Not here")));
    EXPECT_EQ(guest.guest.teams().size(), placed ? 1u : 0u) << "no such owner";
  }
}

TEST(LobbyGuestTeams, AddTeamIsRefusedWhenItCantBePlaced) {
  Scripted full;
  // Six teams fill the places. With one worm each, it isn't the number of worms that stops the
  // seventh.
  full.to_lobby({500, {}, {team_record("A", 0, 0, 1), team_record("B", 0, 0, 1), team_record("C", 0, 0, 1),
                           team_record("D", 0, 0, 1), team_record("E", 0, 0, 1), team_record("F", 0, 0, 1)}});
  EXPECT_FALSE(full.guest.add_team(0, team_block("G")));
  Scripted named;
  named.to_lobby({500, {}, {team_record("A", 0, 0, 1)}});
  EXPECT_FALSE(named.guest.add_team(0, team_block("A")));
  Scripted old;
  // Places are free, but the three teams already have the 18 worms that a host of 58 allows.
  old.to_lobby({std::nullopt, extension_with(58), {team_record("A", 0, 0, 6), team_record("B", 0, 1, 6),
                                                  team_record("C", 0, 2, 6)}});
  EXPECT_FALSE(old.guest.add_team(0, team_block("D")));
  // The guest refuses these by itself, without troubling the host.
  EXPECT_TRUE(named.sent().empty() && full.sent().empty() && old.sent().empty());

  // Accepted: sent, pending until the host's add_team comes back.
  ASSERT_TRUE(named.guest.add_team(4, team_block("Mine")));
  EXPECT_FALSE(named.guest.add_team(5, team_block("Other"))) << "one add at a time";
  const auto sent = named.sent();
  ASSERT_EQ(sent.size(), 1u);
  // The guest names itself, player 1, as the owner. The 4 it was called with is the team's number
  // in the guest's own list, which pending_team gives back.
  EXPECT_EQ(read_add_team(sent[0]).value().owner, 1u);
  EXPECT_EQ(named.guest.pending_team(), 4);
  // The host sends an accepted team back to its owner too. Only then does it join the list and
  // stop being pending.
  named.feed(make_add_team(1, 4, team_block("Mine")));
  EXPECT_EQ(named.guest.pending_team(), -1);
  EXPECT_FALSE(named.guest.add_failed());
  ASSERT_EQ(named.guest.teams().size(), 2u);
  // The host's team has colour 0, so the next free one is 1.
  EXPECT_EQ(named.guest.teams()[1].team.colour(), 1) << "the lowest free colour";
  EXPECT_EQ(named.guest.teams()[1].team.worms(), 3);
  EXPECT_FALSE(named.guest.take_back_team(0)) << "the host's team";
  EXPECT_TRUE(named.sent().empty());
  // Asks the host to take the team off. The shorter list is checked after the host's own
  // team_removed has come.
  EXPECT_TRUE(named.guest.take_back_team(1));
  EXPECT_EQ(named.sent_ids(), std::vector<std::uint16_t>{M(MessageId::team_removed)});
  named.feed(make_team_removed("Mine"));
  EXPECT_EQ(named.guest.teams().size(), 1u);
  // A clash: another player's team of the pending name.
  ASSERT_TRUE(named.guest.add_team(6, team_block("Twin")));
  // The name matches the pending one but the owner is the host, so the guest's own add can't
  // succeed any more.
  named.feed(make_add_team(0, 0, team_block("Twin")));
  EXPECT_TRUE(named.guest.add_failed());
  EXPECT_EQ(named.guest.pending_team(), -1);
  ASSERT_TRUE(named.guest.add_team(7, team_block("Third")));
  // The host's plain refusal ends a pending add in the same way as the clash does.
  named.feed(make_bare_message(M(MessageId::no_team_room)));
  EXPECT_TRUE(named.guest.add_failed());
}

TEST(LobbyGuestPlayers, JoinedPlayersAreCheckedAndLeftPlayersTakeTheirPlaces) {
  Scripted guest;
  guest.to_lobby({500, {}, {team_record("A", 0, 0, 3)}});
  // The first Ann takes place 2. Of the three that follow for place 3, one repeats her name, one
  // has a colon in its name, which separates the parts of a chat line, and one carries 0 where the
  // others carry 1. None is taken, which leaves Host, Bob and Ann.
  guest.feed(make_player_joined("Ann", {}, 1, 2, "", 0));
  guest.feed(make_player_joined("Ann", {}, 1, 3, "", 0));
  guest.feed(make_player_joined("Bad:name", {}, 1, 3, "", 0));
  guest.feed(make_player_joined("Zero", {}, 0, 3, "", 0));
  const auto present = std::count_if(guest.guest.players().begin(), guest.guest.players().end(),
                                     [](const LobbyPlayer& p) { return p.present(); });
  EXPECT_EQ(present, 3);
  EXPECT_EQ(guest.guest.players()[2].name(), "Ann");
  EXPECT_EQ(guest.guest.players()[2].slot(), 2);
  guest.feed(make_add_team(2, 0, team_block("Ann's")));
  ASSERT_EQ(guest.guest.teams().size(), 2u);
  // Ann's team goes with her, so the list falls from two teams to the host's one.
  guest.feed(make_player_left(2));
  EXPECT_FALSE(guest.guest.players()[2].present());
  EXPECT_EQ(guest.guest.teams().size(), 1u);
}

TEST(LobbyGuestReady, ARoundStartWhileNotReadyWaitsForTheReadyMark) {
  Scripted guest;
  guest.to_lobby({500, {}, {team_record("A", 0, 0, 3)}});
  // The guest isn't marked, so the start is kept and the lobby goes on. Its seed and version can
  // be read already.
  guest.feed(make_round_start(77, true, 320));
  EXPECT_TRUE(guest.guest.start_pending());
  EXPECT_EQ(guest.guest.state(), GuestState::lobby);
  EXPECT_EQ(guest.guest.round_start().seed, 77u);
  EXPECT_EQ(guest.guest.round_start().version, 320);
  // The start names 320, less than the 500 from the join, so the host's version isn't lowered.
  EXPECT_EQ(guest.guest.host_version(), 500) << "the larger of the two";
  ASSERT_TRUE(guest.guest.can_toggle_ready());
  // With a start pending, the mark begins the round at once and closes the lobby side with
  // round_started, which here means success.
  ASSERT_TRUE(guest.guest.send_ready());
  EXPECT_EQ(guest.guest.reason(), CloseReason::round_started);
  EXPECT_TRUE(guest.guest.players()[1].ready());
  EXPECT_TRUE(guest.sent().empty()) << "no ready is sent";
  // The connection's stream is handed over to the round, which goes on with the same connection.
  EXPECT_EQ(guest.guest.take_stream().kind(), 1);

  Scripted broken;
  broken.to_lobby();
  // Other undecodable lobby messages are ignored, but a start that can't be read closes the guest:
  // the host has begun a round it can't join.
  broken.feed(make_sized_message(M(MessageId::round_start), 14));
  EXPECT_EQ(broken.guest.reason(), CloseReason::unusable_round);
}

TEST(LobbyGuestReady, MarksAreClearedAtEveryRoundsEndAsTheHostClearsThem) {
  Scripted guest;
  guest.to_lobby({500, {}, {team_record("A", 0, 0, 3)}});
  ASSERT_TRUE(guest.guest.send_ready());
  EXPECT_TRUE(guest.guest.ready_request());
  EXPECT_FALSE(guest.guest.can_toggle_ready()) << "until the host's answer";
  // The arguments are the mark, then the player. Here the host confirms Bob's mark, then sets its
  // own.
  guest.feed(make_ready(1, 1));
  guest.feed(make_ready(1, 0));
  guest.feed(make_round_start(1, true, 500));
  ASSERT_EQ(guest.guest.reason(), CloseReason::round_started);
  guest.sent();
  // The stream taken for the round is given back, so the guest can talk to the host again. The 0
  // names the winner, whose team gets the win checked below.
  guest.guest.round_over(guest.guest.take_stream(), game::RoundOutcome::goes_on, 0, guest.now);
  EXPECT_EQ(guest.guest.state(), GuestState::between_rounds);
  EXPECT_EQ(guest.guest.places()[0].wins(), 1);
  EXPECT_FALSE(guest.guest.players()[1].ready() || guest.guest.players()[0].ready()) << "after the first round too";
  const auto over = guest.sent();
  ASSERT_EQ(over.size(), 1u);
  EXPECT_EQ(read_player_index(over[0]).value(), 0u) << "round_over_more with the winner";
  EXPECT_EQ(test::id_of_message(over[0]), M(MessageId::round_over_more));
  // After reporting the result the guest must also reply when the host asks for its answer.
  guest.feed(make_number_message(M(MessageId::answer_asked), 0));
  EXPECT_EQ(guest.sent_ids(), std::vector<std::uint16_t>{M(MessageId::answer)});
  guest.feed(make_round_start(2, true, 500));
  // The mark from the first round is gone, so this start has to wait as if the player had never
  // been ready.
  EXPECT_TRUE(guest.guest.start_pending()) << "the player marks ready again";
  ASSERT_TRUE(guest.guest.send_ready());
  ASSERT_EQ(guest.guest.reason(), CloseReason::round_started);
  EXPECT_TRUE(guest.guest.later_round());
  // This round has no winner, and the marks are cleared all the same.
  guest.guest.round_over(guest.guest.take_stream(), game::RoundOutcome::goes_on, std::nullopt, guest.now);
  EXPECT_FALSE(guest.guest.players()[1].ready() || guest.guest.players()[0].ready()) << "after a later round";
  guest.feed(make_round_start(3, true, 500));
  EXPECT_TRUE(guest.guest.start_pending());
  // Going back to the lobby drops the start that was still pending and sets the wins of the match
  // back to 0.
  guest.feed(make_bare_message(M(MessageId::back_to_lobby)));
  EXPECT_EQ(guest.guest.state(), GuestState::lobby);
  EXPECT_FALSE(guest.guest.start_pending());
  EXPECT_EQ(guest.guest.places()[0].wins(), 0);
}

TEST(LobbyGuestReady, EveryChangeTheHostUnmarksForClearsTheShownMarks) {
  // Each change gets a fresh guest below, so the marks can have been cleared by that one message
  // alone.
  const std::pair<const char*, Message> changes[] = {
      {"a team added", make_add_team(0, 0, team_block("B"))},
      {"a team taken off", make_team_removed("A")},
      {"a colour step", make_step(M(MessageId::colour_step), 0, 1)},
      {"an owner's colour step", make_step(M(MessageId::owner_colour_step), 0, 1)},
      {"a handicap step", make_step(M(MessageId::handicap_step), 0, 1)},
      {"a worms step", make_step(M(MessageId::worms_step), 0, 1)},
      {"a player gone", make_player_left(2)},
  };
  for (const auto& [change, message] : changes) {
    Scripted guest;
    guest.to_lobby({500, extension_with(500), {team_record("A", 0, 0, 3)}});
    // Ann is there so that the last change, player 2 leaving, has somebody to remove.
    guest.feed(make_player_joined("Ann", {}, 1, 2, "", 0));
    // All three are marked, the host too, so the loop below would notice a change that clears only
    // the guest's own mark.
    for (std::uint32_t player : {0u, 1u, 2u}) guest.feed(make_ready(1, player));
    guest.feed(message);
    for (const LobbyPlayer& player : guest.guest.players()) EXPECT_FALSE(player.ready()) << change;
    // The host clears its marks by the same rule, so the guest changes what it shows and sends
    // nothing.
    EXPECT_TRUE(guest.sent().empty()) << change << ": the host knows";
  }
}

TEST(LobbyGuestLeave, InTheLobbyAndBetweenRounds) {
  Scripted lobby;
  lobby.to_lobby();
  lobby.guest.leave();
  EXPECT_EQ(lobby.guest.reason(), CloseReason::left);
  // In the lobby the guest closes without a message of its own, unlike between rounds.
  EXPECT_TRUE(lobby.sent().empty());

  for (const bool confirmed : {false, true}) {
    Scripted between;
    between.to_lobby({500, {}, {team_record("A", 0, 0, 3)}});
    // With its mark set beforehand the guest starts the round at once, so the stream can be taken
    // on the next line.
    between.feed(make_ready(1, 1));
    between.feed(make_round_start(1, true, 500));
    between.guest.round_over(between.guest.take_stream(), game::RoundOutcome::goes_on, std::nullopt, 0);
    between.sent();
    if (confirmed) {
      // When the host confirms the end first, the guest closes as match_over without having called
      // leave.
      between.feed(make_number_message(M(MessageId::leave_confirmed), 0));
      EXPECT_EQ(between.guest.reason(), CloseReason::match_over);
      continue;
    }
    between.guest.leave();
    EXPECT_EQ(between.guest.reason(), CloseReason::left);
    const auto sent = between.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(test::id_of_message(sent[0]), M(MessageId::leave_between_rounds));
    // The message names the player who leaves, here the guest's own index.
    EXPECT_EQ(read_player_index(sent[0]).value(), 1u);
  }
}

TEST(LobbyGuestHostile, LobbyNoiseIsIgnoredAndStrayPrivateLinesAreNotKept) {
  Scripted guest;
  guest.to_lobby();
  // Four messages that can't be used: one too short for its number, two of unfitting sizes, and a
  // mark for a player 40 who doesn't exist. While joining, a message out of place closes the
  // guest, but in the lobby these are passed over.
  guest.feed(utils::make_bytes({1}));
  guest.feed(make_sized_message(M(MessageId::team_place), 3460));
  guest.feed(make_sized_message(M(MessageId::player_left), 4));
  guest.feed(make_ready(1, 40));
  EXPECT_EQ(guest.guest.state(), GuestState::lobby);
  // Private lines are kept only when the guest, Bob, is the sender or the receiver. Of the four
  // lines here this one is dropped, which leaves three.
  guest.feed(make_chat("PRV:Ann:Cid:between two others"));
  guest.feed(make_chat("PRV:Ann:Bob:to me"));
  // The guest's own line is kept when it is said, without waiting for the host to send it back.
  guest.guest.say("PRV:Bob:Ann:from me");
  guest.feed(make_chat("GLB:Ann:ALL:to all"));
  ASSERT_EQ(guest.guest.chat().size(), 3u);
  EXPECT_EQ(guest.guest.chat()[0].text, "to me");
  EXPECT_EQ(guest.guest.chat()[1].text, "from me");
  // More lines than are kept. The oldest make room, so the list stays at its limit and ends with
  // the newest.
  for (int i = 0; i < 150; ++i) guest.feed(make_chat("GLB:Ann:ALL:line " + std::to_string(i)));
  EXPECT_EQ(guest.guest.chat().size(), kMaxChatLines);
  EXPECT_EQ(guest.guest.chat().back().text, "line 149");
}

TEST(LobbyGuestHostile, ALongChatLineIsKeptCutToTheLobbysOwnLength) {
  Scripted guest;
  guest.to_lobby();
  guest.feed(make_chat("GLB:Ann:ALL:" + std::string(60'000, 'x')));
  // Kind, sender and receiver are 40 characters each and are cut one by one to kMaxChatName, so
  // together they come to three times that.
  guest.feed(make_chat(std::string(40, 'K') + ":" + std::string(40, 'F') + ":" + std::string(40, 'T') + ":" + "text"));
  guest.feed(make_chat(std::string(10'000, 'u')));  // no parts at all
  ASSERT_EQ(guest.guest.chat().size(), 3u);
  EXPECT_EQ(guest.guest.chat()[0].text, std::string(kMaxChatText, 'x'));
  EXPECT_EQ(guest.guest.chat()[1].kind.size() + guest.guest.chat()[1].from.size() + guest.guest.chat()[1].to.size(),
            3 * kMaxChatName);
  // A line that can't be split is kept as text alone. It may use the room of the names as well, so
  // its limit is the prefix and the text together.
  EXPECT_EQ(guest.guest.chat()[2].text.size(), kMaxChatPrefix + kMaxChatText);
}

TEST(LobbyGuestHostile, AnOverfilledStreamClosesWithConnectionLost) {
  Scripted guest;
  guest.to_lobby();
  // One byte more than the stream will buffer. The guest closes the connection instead of letting
  // the host make it hold more and more.
  guest.guest.receive(Bytes(session::FramedStream::kMaxBuffered + 1, std::byte{1}), 0);
  EXPECT_EQ(guest.guest.reason(), CloseReason::connection_lost);
}

}  // namespace guest_test
}  // namespace
}  // namespace pvr::protocol::lobby
