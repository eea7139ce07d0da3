/// @file headless_toolkit.h A started toolkit that logs nothing, with the
/// interface fonts and one context on a recording render interface, for
/// fuzz targets and benchmarks.
#pragma once

#include "rml/core.h"
#include "rml/support/recording_render.h"
#include "rml/support/test_fonts.h"

namespace pvr::test {

class QuietSystem : public Rml::SystemInterface {
 public:
  bool LogMessage(Rml::Log::Type, const Rml::String&) override { return true; }
};

class HeadlessToolkit {
 public:
  explicit HeadlessToolkit(Rml::Vector2i size) {
    Rml::SetSystemInterface(&system);
    Rml::Initialise();
    fonts.load();
    context = Rml::CreateContext("main", size, &render);
  }
  ~HeadlessToolkit() {
    Rml::Shutdown();
    Rml::SetSystemInterface(nullptr);
  }
  HeadlessToolkit(const HeadlessToolkit&) = delete;
  HeadlessToolkit& operator=(const HeadlessToolkit&) = delete;

  QuietSystem system;
  TestFonts fonts;
  RecordingRenderInterface render;
  Rml::Context* context = nullptr;
};

}  // namespace pvr::test
