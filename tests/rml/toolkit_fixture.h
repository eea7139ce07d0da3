/// @file toolkit_fixture.h A started toolkit with the interface fonts, a
/// system interface that keeps the log, and one context on a recording
/// render interface.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rml/core.h"
#include "rml/support/recording_render.h"
#include "rml/support/test_fonts.h"

namespace pvr::test {

class LogSystem : public Rml::SystemInterface {
 public:
  bool LogMessage(Rml::Log::Type type, const Rml::String& message) override {
    lines.push_back(message);
    if (type <= Rml::Log::LT_WARNING) problems.push_back(message);
    return true;
  }
  bool logged(std::string_view part) const {
    for (const auto& line : lines) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }
  std::vector<std::string> lines;
  std::vector<std::string> problems;
};

class ToolkitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Rml::SetSystemInterface(&system);
    ASSERT_TRUE(Rml::Initialise());
    ASSERT_TRUE(fonts.load()) << "the fonts are missing from " << TestFonts::folder() << " (run scripts/setup.sh)";
    context = Rml::CreateContext("main", {800, 600}, &render);
    ASSERT_NE(context, nullptr);
  }
  void TearDown() override {
    Rml::Shutdown();
    Rml::SetSystemInterface(nullptr);
    EXPECT_TRUE(render.faults.empty()) << render.faults.front();
    EXPECT_TRUE(render.live_geometry.empty()) << render.live_geometry.size() << " geometries left";
    EXPECT_TRUE(render.live_textures.empty()) << render.live_textures.size() << " textures left";
  }

  /// Loads, shows and updates a document from markup.
  Rml::ElementDocument* show(const std::string& rml, const std::string& name = "[test]") {
    Rml::ElementDocument* document = context->LoadDocumentFromMemory(rml, name);
    document->Show();
    context->Update();
    return document;
  }
  /// A document whose body holds the given markup under the given style.
  Rml::ElementDocument* show_body(const std::string& style, const std::string& body) {
    return show("<rml><head><style>" + style + "</style></head><body>" + body + "</body></rml>");
  }
  void frame() {
    context->Update();
    context->Render();
  }

  LogSystem system;
  TestFonts fonts;
  RecordingRenderInterface render;
  Rml::Context* context = nullptr;
};

}  // namespace pvr::test
