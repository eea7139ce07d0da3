/// @file model_fields.h Reading a page model's fields in the settings pages'
/// tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "rmlui/models.h"

namespace pvr::test {

// Looks up named fields in a page model's contents or in one of its rows and unwraps the variant
// to the type the test expects. For an absent name, text and flag record a failure and go on with
// an empty or false value, while rows, cell and cell_flag need a name that is there.
inline std::string text(const rmlui::ModelContents& fields, std::string_view name) {
  const auto found = fields.find(name);
  EXPECT_NE(found, fields.end()) << name;
  return found == fields.end() ? std::string() : std::get<std::string>(found->second);
}
inline bool flag(const rmlui::ModelContents& fields, std::string_view name) {
  const auto found = fields.find(name);
  EXPECT_NE(found, fields.end()) << name;
  return found != fields.end() && std::get<bool>(found->second);
}
// The reference points into fields, so fields must outlive it.
inline const std::vector<rmlui::ModelRow>& rows(const rmlui::ModelContents& fields, std::string_view name) {
  return std::get<std::vector<rmlui::ModelRow>>(fields.find(name)->second);
}
inline std::string cell(const rmlui::ModelRow& row, std::string_view name) {
  return std::get<std::string>(row.find(name)->second);
}
inline bool cell_flag(const rmlui::ModelRow& row, std::string_view name) { return std::get<bool>(row.find(name)->second); }

}  // namespace pvr::test
