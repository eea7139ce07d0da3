/// @file version_model.cpp The data model "version" at start-up.
#include "app/overlays/version_model.h"

namespace pvr::app {

// Fixes the names and value types of the model's four fields at start-up. The two WA fields start
// as false and empty, and MatchMark::update overwrites them later through set_model_value, so the
// model must exist by then.
std::expected<void, std::string> add_version_model(rmlui::UI& ui, std::string version_text,
                                                   std::string version_number) {
  return ui.add_model(kVersionModel, {{std::string(kVersionText), std::move(version_text)},
                                      {std::string(kVersionNumber), std::move(version_number)},
                                      {std::string(kWaKnown), false},
                                      {std::string(kWaVersion), std::string()}});
}

}  // namespace pvr::app
