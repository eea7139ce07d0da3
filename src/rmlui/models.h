/// @file models.h The data models pages read: named bools, texts and lists
/// of rows of bools and texts, bound read-only to the toolkit and marked
/// changed only when a value really changed.
#pragma once

#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "rml/data_model.h"

namespace Rml {
class Context;
}

namespace pvr::rmlui {

/// A field of a row: a bool (0) or a text (1).
using ModelField = std::variant<bool, std::string>;
/// A row of a list: fields by name.
using ModelRow = std::map<std::string, ModelField, std::less<>>;
/// A value of a model: a bool (0), a text (1) or a list of rows (2).
using ModelValue = std::variant<bool, std::string, std::vector<ModelRow>>;
/// A model's values by name.
using ModelContents = std::map<std::string, ModelValue, std::less<>>;

/// The variable definitions through which the toolkit reads the values.
/// A row past a list's end reads empty texts; "size" under a list is its
/// row count.
class FieldDefinition final : public Rml::VariableDefinition {
 public:
  FieldDefinition() : VariableDefinition(Rml::DataVariableType::Scalar) {}
  bool Get(void* ptr, Rml::Variant& variant) override;
};

class RowDefinition final : public Rml::VariableDefinition {
 public:
  explicit RowDefinition(FieldDefinition& field) : VariableDefinition(Rml::DataVariableType::Struct), field_(field) {}
  /// An unknown field logs "a page reads a row's field {}, which the row
  /// doesn't have" and gives an invalid variable.
  Rml::DataVariable Child(void* ptr, const Rml::DataAddressEntry& address) override;

 private:
  FieldDefinition& field_;
};

class AbsentFieldDefinition final : public Rml::VariableDefinition {
 public:
  AbsentFieldDefinition() : VariableDefinition(Rml::DataVariableType::Scalar) {}
  bool Get(void* ptr, Rml::Variant& variant) override;
};

class AbsentRowDefinition final : public Rml::VariableDefinition {
 public:
  explicit AbsentRowDefinition(AbsentFieldDefinition& field)
      : VariableDefinition(Rml::DataVariableType::Struct), field_(field) {}
  Rml::DataVariable Child(void* ptr, const Rml::DataAddressEntry& address) override;

 private:
  AbsentFieldDefinition& field_;
};

class RowsDefinition final : public Rml::VariableDefinition {
 public:
  RowsDefinition(RowDefinition& row, AbsentRowDefinition& absent)
      : VariableDefinition(Rml::DataVariableType::Array), row_(row), absent_(absent) {}
  int Size(void* ptr) override;
  /// Other names than "size" log "a page reads {} of a list, which has rows
  /// and a size" and give an invalid variable.
  Rml::DataVariable Child(void* ptr, const Rml::DataAddressEntry& address) override;

 private:
  RowDefinition& row_;
  AbsentRowDefinition& absent_;
};

/// Whether a row field name is an ASCII letter and then ASCII letters,
/// digits or '_'.
bool is_field_name(std::string_view name);

/// The models of one context, each kept in one place the toolkit's bindings
/// point into. Main thread only.
class Models {
 public:
  Models() = default;
  Models(const Models&) = delete;
  Models& operator=(const Models&) = delete;

  /// Registers a model with every value it will ever have. Errors: "a data
  /// model {} is there already", "RmlUi can't name a field {} in the rows of
  /// {} in the data model {}", "RmlUi made no data model {}", "RmlUi can't
  /// name a value {} in the data model {}"; a failure leaves no model.
  std::expected<void, std::string> add(Rml::Context& context, std::string_view name, ModelContents contents);
  /// Replaces a value, marking it changed only when it differs. Errors: "no
  /// data model {}", "the data model {} has no value {}", "the data model
  /// {}'s value {} is of another type", and the field name error of add; a
  /// failure keeps the old value.
  std::expected<void, std::string> set(std::string_view model, std::string_view value, ModelValue new_value);
  /// The value as last set; null when the model or value is unknown.
  const ModelValue* get(std::string_view model, std::string_view value) const;

 private:
  struct Record {
    Rml::DataModelHandle handle;
    ModelContents contents;
  };

  FieldDefinition field_;
  RowDefinition row_{field_};
  AbsentFieldDefinition absent_field_;
  AbsentRowDefinition absent_row_{absent_field_};
  RowsDefinition rows_{row_, absent_row_};
  std::map<std::string, Record, std::less<>> records_;
};

}  // namespace pvr::rmlui
