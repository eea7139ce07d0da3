/// @file app_models_test.cpp The models the application adds hold the very
/// fields, of the same kinds, that the stand-in models the documents are
/// linted and drawn with hold, so that every binding the lint checks finds
/// its field in the running program too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/match_setup/match_page.h"
#include "app/match_setup/saved_page.h"
#include "pages/support/page_models.h"

namespace pvr::test {
namespace {

const rmlui::ModelContents& stand_in(std::string_view name) {
  for (const auto& model : stand_in_models()) {
    if (model.name == name) return model.contents;
  }
  throw std::runtime_error("no stand-in model");
}

void expect_same_fields(const rmlui::ModelContents& app, const rmlui::ModelContents& page, std::string_view model) {
  for (const auto& [name, value] : page) {
    const auto found = app.find(name);
    ASSERT_NE(found, app.end()) << model << " has no field " << name;
    EXPECT_EQ(found->second.index(), value.index()) << model << "'s " << name;
  }
  for (const auto& [name, value] : app) EXPECT_TRUE(page.contains(name)) << model << " adds " << name;
}

TEST(AppModels, MatchSetupAndSavedTeamsHoldTheDocumentsFields) {
  const assets::SchemeInUse scheme(2, false, assets::SchemeBlock{});
  expect_same_fields(app::match_model_fields(scheme), stand_in("match"), "match");
  rmlui::ModelContents saved = app::saved_fields({}, app::MatchRoster(), "", true, {});
  saved.emplace("lit", std::string());
  saved.merge(app::team_file_fix_fields(app::TeamFileFix::none, false, ""));
  expect_same_fields(saved, stand_in("saved"), "saved");
}

}  // namespace
}  // namespace pvr::test
