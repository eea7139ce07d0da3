/// @file lobby_model_test.cpp The lobby model's whole field maps of eight
/// views against their golden files (PVR_UPDATE_GOLDEN=1 writes them anew),
/// the refresh through a recording interface layer that only the changed
/// fields reach, the event readers, and texts written by hostile peers.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/lobby_page/lobby_page.h"
#include "app/lobby_page/lobby_views.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace pvr::test {
namespace {

using rmlui::ModelContents;
using rmlui::ModelRow;
using rmlui::ModelValue;

// Writes each line feed as a backslash and an n, so a field with several lines still takes one
// line of the field map and a golden differs line by line.
std::string shown_text(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

// A cell that isn't a bool is read as a string; std::get throws std::bad_variant_access on a third
// kind, so a new kind of cell needs its own branch here.
std::string field_text(const rmlui::ModelField& field) {
  if (const auto* on = std::get_if<bool>(&field)) return *on ? "true" : "false";
  return shown_text(std::get<std::string>(field));
}

/// "name = value" lines in name order, a list's rows as "name[i].field".
std::string field_map(const ModelContents& fields) {
  // A list gives a count line first, then one line per cell: two rows start with "rows = 2 rows",
  // followed by lines such as "rows[0].nick = Ada". An empty list still leaves its "= 0 rows"
  // line, so it can't be mistaken for a field that is absent.
  std::string out;
  for (const auto& [name, value] : fields) {
    if (const auto* list = std::get_if<std::vector<ModelRow>>(&value)) {
      out += fmt::format("{} = {} rows\n", name, list->size());
      for (std::size_t i = 0; i < list->size(); ++i) {
        for (const auto& [field, cell] : (*list)[i]) out += fmt::format("{}[{}].{} = {}\n", name, i, field, field_text(cell));
      }
    } else if (const auto* on = std::get_if<bool>(&value)) {
      out += fmt::format("{} = {}\n", name, *on ? "true" : "false");
    } else {
      out += fmt::format("{} = {}\n", name, shown_text(std::get<std::string>(value)));
    }
  }
  return out;
}

// Without PVR_SOURCE_DIR the path is relative to the working directory, so the test then has to
// run from the source root.
std::filesystem::path golden(std::string_view name) {
  const char* root = std::getenv("PVR_SOURCE_DIR");
  return std::filesystem::path(root != nullptr ? root : ".") / "tests/app/lobby_page/golden" / fmt::format("{}.txt", name);
}

TEST(LobbyModel, FieldMapsMatchTheirGoldens) {
  // Each key is also the stem of its golden file: a new view needs a file of that name, which an
  // update run writes.
  const std::map<std::string, LobbyScene> views{
      {"startup", startup_scene()},
      {"host-alone", host_alone_scene()},
      {"host-with-alice", host_with_alice_scene()},
      {"listed-privately", listed_scene()},
      {"round-break", round_break_scene()},
      {"match-over", match_over_scene()},
      {"joiner-password", joiner_password_scene()},
      {"joiner-closed", joiner_closed_scene()},
  };
  // Only the variable's presence counts, so an empty value or 0 also switches to writing.
  const bool update = std::getenv("PVR_UPDATE_GOLDEN") != nullptr;
  for (const auto& [name, scene] : views) {
    const std::string made = field_map(app::lobby_fields(scene.view()));
    const auto path = golden(name);
    if (update) {
      // Binary mode keeps line feeds as they are on Windows too. An update run goes on to the next
      // view without comparing anything, so its passing says nothing about the fields.
      std::ofstream(path, std::ios::binary) << made;
      continue;
    }
    // ASSERT leaves the whole test at the first golden that doesn't exist, while the EXPECT below
    // reports a difference and goes on to the next view.
    ASSERT_TRUE(std::filesystem::exists(path)) << "no golden " << path;
    const std::string kept = pvr::test::read_text(path);
    EXPECT_EQ(made, kept) << name << " differs from " << path;
  }
}

TEST(LobbyModel, TheModelStartsAsAClosedGameWithThePageState) {
  const ModelContents contents = app::lobby_model_contents();
  // The scene is a temporary that ends with this statement; the field map can be kept because it
  // holds its texts as std::string.
  ModelContents fields = app::lobby_fields(startup_scene().view());
  for (const char* name : {"about", "leave_asked", "map_window", "remove_asked", "remove_title"}) {
    EXPECT_TRUE(contents.contains(name)) << name;
    EXPECT_FALSE(fields.contains(name)) << name;
  }
  // The five names above must account for the whole difference in size, so another page-state
  // field in the model fails here until it joins the list and the count.
  EXPECT_EQ(contents.size(), fields.size() + 5);
  EXPECT_EQ(std::get<std::string>(contents.at("status")), "Closed.");
}

/// An interface layer that records every call and refuses the fields named.
class RecordingLayer final : public app::LobbyModelLayer {
 public:
  std::expected<void, std::string> set_model_value(std::string_view model, std::string_view value,
                                                   ModelValue) override {
    // The value itself is ignored: the tests judge a refresh by which names reach the layer and in
    // what order.
    EXPECT_EQ(model, "lobby");
    // The name is recorded before the refusal is looked up, so a refused field counts as a set too
    // and the tests can see that it was tried.
    sets.emplace_back(value);
    if (refused.contains(std::string(value))) return std::unexpected(std::string("the data model lobby has no value"));
    return {};
  }
  void set_class(std::string_view name, bool on) override { classes.emplace_back(std::string(name), on); }
  std::vector<std::string> sets;
  std::vector<std::pair<std::string, bool>> classes;
  std::set<std::string> refused;
};

TEST(LobbyRefresh, SetsEverythingFirstNothingWhenUnchangedAndOnlyWhatChanged) {
  LobbyScene scene = host_with_alice_scene();
  RecordingLayer layer;
  // This map is the page's memory between refreshes. It starts empty, so the first call has to set
  // every field, and the later calls must get the same map to find out what changed.
  ModelContents shown;
  app::show_lobby_page(layer, scene.view(), shown);
  std::vector<std::string> every;
  for (const auto& [name, value] : app::lobby_fields(scene.view())) every.push_back(name);
  // The refresh also sets "about", which lobby_fields doesn't give. It is added at the end here,
  // so the names are sorted again to match the expected order of the calls.
  every.push_back("about");
  std::sort(every.begin(), every.end());
  EXPECT_EQ(layer.sets, every);
  EXPECT_EQ(layer.classes, (std::vector<std::pair<std::string, bool>>{{"lobby-players", true}}));

  layer.sets.clear();
  layer.classes.clear();
  app::show_lobby_page(layer, scene.view(), shown);
  EXPECT_TRUE(layer.sets.empty());
  EXPECT_TRUE(layer.classes.empty());

  scene.chat.push_back({0, "Alice", "", "one more line"});
  app::show_lobby_page(layer, scene.view(), shown);
  EXPECT_EQ(layer.sets, (std::vector<std::string>{"chat_lines"}));
  // The recorded sets aren't cleared after the new chat line, so the list below holds both
  // refreshes: one chat_lines from the added line, then chat_lines and no_chat from emptying the
  // chat.
  scene.chat.clear();
  app::show_lobby_page(layer, scene.view(), shown);
  EXPECT_EQ(layer.sets, (std::vector<std::string>{"chat_lines", "chat_lines", "no_chat"}));
}

TEST(LobbyRefresh, TheClassFollowsTheRows) {
  LobbyScene scene = startup_scene();
  RecordingLayer layer;
  // One map serves both scenes, as on a page whose game opens and closes. The class is expected
  // from the first refresh even though it is off, and again at each change from closed to open and
  // back.
  ModelContents shown;
  app::show_lobby_page(layer, scene.view(), shown);
  LobbyScene open = host_alone_scene();
  app::show_lobby_page(layer, open.view(), shown);
  app::show_lobby_page(layer, scene.view(), shown);
  EXPECT_EQ(layer.classes, (std::vector<std::pair<std::string, bool>>{
                               {"lobby-players", false}, {"lobby-players", true}, {"lobby-players", false}}));
}

TEST(LobbyRefresh, ARefusedFieldIsLoggedAndTheRestStillSet) {
  LobbyScene scene = host_alone_scene();
  RecordingLayer layer;
  layer.refused = {"count_note"};
  ModelContents shown;
  LogCapture log;
  app::show_lobby_page(layer, scene.view(), shown);
  EXPECT_TRUE(log.has("error|the lobby page can't show count_note: the data model lobby has no value")) << log.text();
  ModelContents all = app::lobby_fields(scene.view());
  // The refresh adds an empty "about" to the scene's fields, so the expected map needs it as well.
  all.emplace("about", std::string());
  EXPECT_EQ(layer.sets.size(), all.size());
  // The refused field is kept in the shown map with its value like the others, so the map
  // describes what the page was given and not what the layer accepted.
  EXPECT_EQ(shown, all);
}

TEST(LobbyEvents, Readers) {
  EXPECT_EQ(app::read_take_back_action("lobby:take-back:12"), 12u);
  // In turn: no digits, a letter among the digits, 21 digits, which is more than 64 bits hold, a
  // leading space and a minus sign. The whole rest of the text has to be a plain number.
  for (const char* refused : {"lobby:take-back:", "lobby:take-back:1a2", "lobby:take-back:123456789012345678901",
                              "lobby:take-back: 12", "lobby:take-back:-1"}) {
    EXPECT_FALSE(app::read_take_back_action(refused)) << refused;
  }
  // Without a second colon there is no password text at all, with one there is an empty text, and
  // the two must stay apart. "lobby:joint" below shows that the word has to end at the colon or at
  // the end of the text.
  EXPECT_EQ(app::read_password_action("lobby:join"), (app::PasswordAction{std::nullopt, true}));
  EXPECT_EQ(app::read_password_action("lobby:join:"), (app::PasswordAction{std::string_view(), true}));
  EXPECT_EQ(app::read_password_action("lobby:password:se"), (app::PasswordAction{std::string_view("se"), false}));
  EXPECT_FALSE(app::read_password_action("lobby:joint"));
  EXPECT_EQ(app::read_say_action("lobby:say:hi"), "hi");
  // Sending an empty line is an accepted event with an empty text, which differs from the empty
  // optional of an event that isn't a send.
  EXPECT_EQ(app::read_send_action("lobby:send:"), "");
  EXPECT_FALSE(app::read_send_action("lobby:say:hi"));
  EXPECT_EQ(app::read_ask_remove_action("lobby:ask-remove:Alice"), "Alice");
  EXPECT_EQ(app::read_lobby_team_action("lobby:team:7:open"), (app::TeamAction{app::TeamActionKind::open, 7, false}));
  EXPECT_FALSE(app::read_lobby_team_action("team:7:open"));
  EXPECT_TRUE(app::is_team_editor_control("lobby-team-remove"));
  EXPECT_FALSE(app::is_team_editor_control("lobby-ready"));

  const struct {
    std::int64_t ms;
    std::int64_t seconds;
  } times[] = {{0, 0}, {1, 1}, {999, 1}, {1000, 1}, {1001, 2}, {std::numeric_limits<std::int64_t>::max(), 9223372036854776}};
  // Part seconds round up, so 1 ms still reads as 1 s and 1001 ms as 2 s. The largest value ends
  // in 807 ms and so gives ...776; adding 999 before the division would overflow on it.
  for (const auto& c : times) EXPECT_EQ(app::seconds_left(c.ms), c.seconds) << c.ms;
}

bool valid_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // A continuation byte, 0xC0, 0xC1 and anything above 0xF4 can't start a character and get
    // length 0, which fails below. That check also keeps the loop from staying on one byte
    // forever.
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4                 ? 4
                                                                              : 0;
    // The length test comes before the inner loop, so a character cut off at the end of the text
    // is refused and nothing past the end is read.
    if (length == 0 || at + length > text.size()) return false;
    for (std::size_t i = 1; i < length; ++i) {
      if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return false;
    }
    at += length;
  }
  return true;
}

TEST(LobbyHostilePeers, PeerTextsStayText) {
  LobbyScene scene = host_with_alice_scene();
  scene.players[1].name = "<b>x</b>";
  // Double braces are RmlUi's data expressions and "about" is a field of this model, so a text
  // evaluated as markup would lose these characters.
  scene.chat = {{0, "<b>x</b>", "", "{{about}}"}};
  scene.teams[1].team_name = "Owls & Larks";
  const auto fields = app::lobby_fields(scene.view());
  const auto& rows = std::get<std::vector<ModelRow>>(fields.at("rows"));
  EXPECT_EQ(std::get<std::string>(rows[1].at("nick")), "<b>x</b>");
  EXPECT_EQ(std::get<std::string>(rows[1].at("action")), "lobby:ask-remove:<b>x</b>");
  const auto& chat = std::get<std::vector<ModelRow>>(fields.at("chat_lines"));
  EXPECT_EQ(std::get<std::string>(chat[0].at("text")), "{{about}}");
  const auto& left = std::get<std::vector<ModelRow>>(fields.at("left_places"));
  EXPECT_EQ(std::get<std::string>(left[1].at("name")), "Owls & Larks");

  LobbyScene failed = listed_scene();
  failed.host().state = 4;
  failed.host().reason = 7;
  const std::string words(300, 'w');
  // State 4 with reason 7 makes the server's own words the status, so 300 letters are expected
  // back cut to 200.
  failed.host().wormnet_text = words;
  EXPECT_EQ(std::get<std::string>(app::lobby_fields(failed.view()).at("status")), std::string(200, 'w'));
  std::string accented(150, 'a');
  for (int i = 0; i < 100; ++i) accented += "\xC3\xA9";
  failed.host().wormnet_text = accented;
  const std::string cut = std::get<std::string>(app::lobby_fields(failed.view()).at("status"));
  // The limit counts characters, not bytes: 150 letters and 50 of the two-byte ones make 200
  // characters in 250 bytes. A cut at 200 bytes would give another size, and one at an odd byte
  // would split a character.
  EXPECT_EQ(cut.size(), 150u + 2 * 50u);
  EXPECT_TRUE(valid_utf8(cut));
}

TEST(LobbyHostilePeers, RandomEightBitNamesGiveValidUtf8) {
  // The fixed seed makes every run draw the same bytes, so a failure comes back. Zero is left out
  // of the range; bytes from 0x80 up are what makes most of these texts invalid as UTF-8 before
  // the page converts them.
  std::mt19937 random(88);
  std::uniform_int_distribution<int> byte(1, 255);
  const auto bytes = [&](std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += static_cast<char>(byte(random));
    return text;
  };
  for (int trial = 0; trial < 40; ++trial) {
    // Even trials use the open lobby and odd ones the round break, so the fields of both kinds of
    // view get the random texts.
    LobbyScene scene = trial % 2 == 0 ? host_with_alice_scene() : round_break_scene();
    scene.name = bytes(20);
    scene.host_name = bytes(17);
    for (auto& p : scene.players) p.name = bytes(17);
    for (auto& t : scene.teams) {
      t.team_name = bytes(17);
      t.owner_name = bytes(17);
    }
    scene.chat = {{0, bytes(17), "", bytes(500)}, {2, bytes(17), bytes(17), bytes(500)}};
    scene.room = bytes(30);
    scene.map_name = bytes(40);
    scene.too_old = {bytes(17)};
    // One string serves both host fields and lives to the end of the trial, past the call that
    // reads the scene.
    const std::string words = bytes(300);
    scene.host().listed_address = words;
    scene.host().typed = words;
    // Both plain texts and the texts inside list rows are checked, and bools are passed over.
    for (const auto& [name, value] : app::lobby_fields(scene.view())) {
      if (const auto* text = std::get_if<std::string>(&value)) {
        EXPECT_TRUE(valid_utf8(*text)) << name;
      } else if (const auto* list = std::get_if<std::vector<ModelRow>>(&value)) {
        for (const ModelRow& row : *list) {
          for (const auto& [field, cell] : row) {
            if (const auto* text = std::get_if<std::string>(&cell)) {
              EXPECT_TRUE(valid_utf8(*text)) << name << "." << field;
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace pvr::test
