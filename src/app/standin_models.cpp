/// @file standin_models.cpp The empty models of the pages still to come.
#include "app/standin_models.h"

#include <vector>

namespace pvr::app {

namespace {

std::expected<void, std::string> add_empty(pvr::rmlui::UI& ui, const char* name) { return ui.add_model(name, {}); }

}  // namespace

std::expected<void, std::string> add_join_model(pvr::rmlui::UI& ui) { return add_empty(ui, "join"); }
std::expected<void, std::string> add_host_model(pvr::rmlui::UI& ui) { return add_empty(ui, "host"); }

}  // namespace pvr::app
