/// @file host_page_test.cpp The Host a game page's model, its class and the
/// readers of its form events.
#include <gtest/gtest.h>

#include "app/online_pages/host_page.h"
#include "recording_surface.h"
#include "support/log_capture.h"

namespace pvr::test {
namespace {

// Both views go to the same surface, so the second show has to overwrite what the first one set. A
// view without a room reads as the local network and turns the class host-local on; the room view
// must turn it off again, not just leave it out.
TEST(HostPage, ALocalGameAndThenARoom) {
  RecordingSurface surface;
  app::show_host_page(surface, {std::nullopt, "Bob's game", "", true, 17011});
  EXPECT_EQ(surface.text("room"), "Local network");
  EXPECT_TRUE(surface.flag("local"));
  EXPECT_EQ(surface.text("port"), "17011");
  EXPECT_TRUE(surface.classes.at("host-local"));
  app::show_host_page(surface, {std::string("#AnythingGoes"), "Bob's game", "pw", false, 17011});
  EXPECT_EQ(surface.text("room"), "#AnythingGoes");
  EXPECT_FALSE(surface.flag("local"));
  EXPECT_FALSE(surface.flag("wormnat2"));
  EXPECT_FALSE(surface.classes.at("host-local"));
}

// Nothing is remembered between shows: an unchanged view makes the same seven calls again. The
// refused name is still among the calls, and the values after it follow.
TEST(HostPage, EveryValueIsSetEachTimeAndARefusedOneIsLogged) {
  LogCapture log;
  RecordingSurface surface;
  surface.refused = {"name"};
  const app::HostPageView view;
  app::show_host_page(surface, view);
  app::show_host_page(surface, view);
  // The values go in the alphabetical order of their names, with the class last.
  const std::vector<std::string> once{"host.local", "host.name", "host.password", "host.port",
                                      "host.room",  "host.wormnat2", "class host-local on"};
  std::vector<std::string> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(surface.calls, twice);
  EXPECT_TRUE(log.has("error|Host a game can't show name: refused"));
  EXPECT_EQ(surface.text("port"), "0") << "the start-up port";
  const auto model = app::host_model(view);
  EXPECT_FALSE(model.contains("about"));
}

TEST(HostPage, FormEvents) {
  // An empty name is still an answer, distinct from no match, and the text after the prefix is
  // kept as it stands, spaces included.
  EXPECT_EQ(app::parse_host_name("host:name:"), std::string_view());
  EXPECT_EQ(app::parse_host_name("host:name:  two  "), std::string_view("  two  "));
  EXPECT_FALSE(app::parse_host_name("host:nam"));
  EXPECT_EQ(app::parse_host_password("host:password:a b"), std::string_view("a b"));
  EXPECT_EQ(app::parse_wormnat2("host:wormnat2:on"), true);
  EXPECT_EQ(app::parse_wormnat2("host:wormnat2:off"), false);
  for (const char* bad : {"host:wormnat2:On", "host:wormnat2:OFF", "host:wormnat2:", "host:wormnat2:on "}) {
    EXPECT_FALSE(app::parse_wormnat2(bad)) << bad;
  }
  EXPECT_EQ(app::number_text(-5), "-5");
  EXPECT_EQ(app::number_text(0), "0");
  // Written as a subtraction because 2147483648 alone doesn't fit a 32-bit int.
  EXPECT_EQ(app::number_text(-2147483647 - 1), "-2147483648");
}

}  // namespace
}  // namespace pvr::test
