/// @file overlay_fixtures.h What the overlay tests share: the program's own
/// page documents, a headless interface with the overlays' models, and
/// game folders whose WA.exe carries a chosen version.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/overlays/toast.h"
#include "app/overlays/version_model.h"
#include "rmlui/support/headless_ui.h"
#include "support/pe_writer.h"
#include "support/temp_dir.h"

namespace pvr::test {

/// The folder that holds the program's page documents as the program's own
/// folder does (its documents under "pages/"): $PVR_SOURCE_DIR, else the
/// source tree.
inline std::filesystem::path program_folder() {
  if (const char* root = std::getenv("PVR_SOURCE_DIR"); root != nullptr && *root != '\0') return root;
  return PVR_SOURCE_TREE;
}
/// One of the program's page documents.
inline std::filesystem::path program_page(std::string_view document) { return program_folder() / document; }
/// A copy of one of the program's page documents at `to`, with the pages'
/// style sheet beside it.
inline void copy_program_page(std::string_view document, const std::filesystem::path& to) {
  std::filesystem::copy_file(program_page(document), to);
  const auto sheet = to.parent_path() / "menu.rcss";
  if (!std::filesystem::exists(sheet)) std::filesystem::copy_file(program_folder() / "pages" / "menu.rcss", sheet);
}

/// The visible text of an element on an open page; "(none)" when there is
/// no such element, "(hidden)" when it doesn't show.
inline std::string shown_text(HeadlessUi& kit, std::string_view id) {
  Rml::Element* element = kit.element(id);
  if (element == nullptr) return "(none)";
  if (!element->IsVisible()) return "(hidden)";
  return element->GetInnerText();
}

/// A headless interface with the models "toast" and "version" added.
class OverlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kit.started()) << kit.start_error();
    ASSERT_TRUE(app::add_toast_model(kit.ui()));
    ASSERT_TRUE(app::add_version_model(kit.ui(), "1.2.0 (abc123)", "1.2.0"));
  }
  HeadlessUi kit;
  TempDir dir;
};

}  // namespace pvr::test
