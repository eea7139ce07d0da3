/// @file model_fields.h Reading a text or a flag out of a page model's fields.
#pragma once

#include <string>
#include <variant>

#include "rmlui/models.h"

namespace pvr::app::test {

inline std::string text(const rmlui::ModelContents& fields, const char* name) {
  return std::get<std::string>(fields.at(name));
}
inline bool flag(const rmlui::ModelContents& fields, const char* name) { return std::get<bool>(fields.at(name)); }

}  // namespace pvr::app::test
