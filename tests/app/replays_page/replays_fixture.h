/// @file replays_fixture.h What the Replays page's tests share: recordings
/// lists made in memory, a headless interface with the model "replays" and
/// the fixture page that shows its fields as texts.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "app/replays_page/replays_page.h"
#include "rmlui/support/headless_ui.h"

namespace pvr::test {

/// Entries "Match n" dated by their row, tagged "Offline", none of them old.
inline std::vector<app::RecordingEntry> entries(std::size_t count) {
  std::vector<app::RecordingEntry> rows;
  for (std::size_t n = 0; n < count; ++n) {
    rows.push_back({fmt::format("/game/User/Games/{:04}.WAgame", n), fmt::format("2026-01-01 10:{:02}", n % 60),
                    "Offline", fmt::format("Match {}", n), 0});
  }
  return rows;
}

inline app::RecordingsList listed(std::size_t count) { return {true, entries(count)}; }

inline const std::string& text_of(const rmlui::ModelContents& fields, std::string_view name) {
  return std::get<std::string>(fields.find(name)->second);
}
inline bool flag_of(const rmlui::ModelContents& fields, std::string_view name) {
  return std::get<bool>(fields.find(name)->second);
}
inline const std::vector<rmlui::ModelRow>& rows_of(const rmlui::ModelContents& fields, std::string_view name) {
  return std::get<std::vector<rmlui::ModelRow>>(fields.find(name)->second);
}
inline std::string row_text(const rmlui::ModelRow& row, std::string_view name) {
  return std::get<std::string>(row.find(name)->second);
}

/// A headless interface with the model "replays" and its fixture page open.
class ReplaysUiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kit.started()) << kit.start_error();
    ASSERT_TRUE(app::add_replays_model(kit.ui()));
    const char* root = std::getenv("PVR_SOURCE_DIR");
    const std::filesystem::path source = root != nullptr && *root != '\0' ? root : PVR_SOURCE_TREE;
    ASSERT_TRUE(kit.ui().load_page("menu", source / "tests/app/replays_page/pages/replays.rml",
                                   rmlui::PageMode::page));
    kit.frame();
  }
  /// The text an element shows after an update.
  std::string shown(std::string_view id) {
    kit.frame();
    Rml::Element* element = kit.element(id);
    if (element == nullptr) return "(none)";
    if (!element->IsVisible()) return "(hidden)";
    return element->GetInnerText();
  }
  bool listed_class() {
    kit.frame();
    return kit.element("count")->GetOwnerDocument()->IsClassSet(std::string(app::kReplaysListedClass));
  }
  HeadlessUi kit;
};

}  // namespace pvr::test
