/// @file standin_models.h The page models whose pages come later, each added
/// empty under its own name so that every model the start-up adds exists;
/// each is replaced by the page's own add function when its page is built.
#pragma once

#include <expected>
#include <string>

#include "rmlui/ui.h"
#include "startup/settings/settings.h"

namespace pvr::app {

/// Each adds its model with no fields; the error is the interface's.
std::expected<void, std::string> add_editor_model(pvr::rmlui::UI& ui);
std::expected<void, std::string> add_mapedit_model(pvr::rmlui::UI& ui);
std::expected<void, std::string> add_library_model(pvr::rmlui::UI& ui);

}  // namespace pvr::app
