/// @file match_setup_picture_test.cpp Match setup with two teams, its team
/// fields, start fields and scheme fields made by the page's own model
/// over the stand-in models of the rest, drawn headless by the CPU render
/// interface at 1280 x 720, matches its picture (shrunk to 320 x 180,
/// compared exactly; PVR_UPDATE_GOLDEN=1 writes it anew, as for the other
/// pages' pictures).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/match_setup/match_page.h"
#include "pages/support/page_kit.h"
#include "rml/support/cpu_render.h"

namespace pvr::test {
namespace {

assets::WgtTeam team_named(std::string_view name) {
  assets::WgtTeam team;
  assets::clear_wgt_team(team);
  std::copy_n(name.begin(), name.size(), team.name.begin());
  return team;
}

/// Match setup with two teams, before a match or between its rounds, drawn
/// at 1280 x 720 and compared with its golden.
void expect_match_setup_picture(const std::optional<app::RoundSummary>& standings, const std::string& name) {
  PageKit kit({1280, 720}, Drawing::cpu);
  ASSERT_EQ(kit.error(), "") << "the fonts are missing (run scripts/setup.sh)";
  app::MatchRoster roster;
  roster.add(team_named("Copper Kettles"), 0);
  roster.add(team_named("Night Owls"), 1);
  roster.step_colour(1, false);
  roster.step_worms(1, false);
  roster.step_handicap(1, false);
  assets::SchemeBlock block{};
  block[assets::lobby_option_byte(assets::LobbyOption::turn_time)] = 45;
  block[assets::lobby_option_byte(assets::LobbyOption::round_time)] = 15;
  block[assets::lobby_option_byte(assets::LobbyOption::worm_energy)] = 100;
  const assets::SchemeInUse scheme(-1, false, block);
  app::show_match_teams(kit.ui(), roster, {}, standings);
  app::show_match_start(kit.ui(), standings, roster);
  app::show_match_scheme(kit.ui(), scheme);
  const auto document = page_documents()[static_cast<std::size_t>(app::MenuPage::match_setup)];
  ASSERT_TRUE(kit.load(document).has_value());
  kit.ui().set_class("teams-window", true);
  kit.headless().cpu()->clear({22, 34, 66, 255});
  kit.headless().frame();
  const RgbaPicture frame = kit.headless().cpu()->frame();
  const RgbaPicture actual = shrink_picture(frame, 320, 180);
  const auto golden = base_folder() / "tests" / "pages" / "goldens" / name;
  if (std::getenv("PVR_UPDATE_GOLDEN") != nullptr) {
    ASSERT_TRUE(write_png(golden.string(), actual));
    if (const char* folder = std::getenv("PVR_PAGE_PICTURES")) write_png((std::filesystem::path(folder) / name).string(), frame);
    return;
  }
  const auto expected = read_png(golden);
  ASSERT_TRUE(expected.has_value()) << "no picture " << golden;
  if (expected->pixels != actual.pixels) {
    write_png(name, frame);
    FAIL() << "Match setup differs from " << golden << "; the page drawn is " << std::filesystem::absolute(name);
  }
}

TEST(MatchSetupPicture, TwoTeams_1x) { expect_match_setup_picture(std::nullopt, "match-setup-two-teams-1x.png"); }

// Between rounds the banner tops the page and every window's buttons still
// show whole.
TEST(MatchSetupPicture, BetweenRounds_1x) {
  app::RoundSummary summary;
  summary.rounds = 1;
  summary.winner_colour = 0;
  summary.wins_needed = 2;
  summary.wins = {1, 0};
  expect_match_setup_picture(summary, "match-setup-between-rounds-1x.png");
}

}  // namespace
}  // namespace pvr::test
