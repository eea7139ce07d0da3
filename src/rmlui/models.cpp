/// @file models.cpp Data models and the definitions the toolkit reads them
/// through.
#include "rmlui/models.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <type_traits>
#include <variant>

#include "rml/context.h"

namespace pvr::rmlui {

namespace {

// Explicit ranges keep the test to ASCII whatever the locale, and a negative char simply fails it,
// where std::isalpha would be undefined.
bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool ascii_digit(char c) { return c >= '0' && c <= '9'; }

/// The first row field name of a list that isn't a name.
const std::string* bad_field_name(const std::vector<ModelRow>& rows) {
  // The returned pointer leads into the given rows, so it holds only while they are unchanged.
  // Both callers put the name into an error message at once.
  for (const ModelRow& row : rows) {
    for (const auto& [name, field] : row) {
      if (!is_field_name(name)) return &name;
    }
  }
  return nullptr;
}

std::string bad_field_error(const std::string& field, std::string_view value, std::string_view model) {
  return fmt::format("RmlUi can't name a field {} in the rows of {} in the data model {}", field, value, model);
}

}  // namespace

// A letter first, then letters, digits or underscores: "item_2" passes, while "2nd", "_x", "a-b"
// and the empty name fail. The empty check comes first because front() on an empty view is
// undefined.
bool is_field_name(std::string_view name) {
  if (name.empty() || !ascii_letter(name.front())) return false;
  for (const char c : name) {
    if (!ascii_letter(c) && !ascii_digit(c) && c != '_') return false;
  }
  return true;
}

// The pointer is the field that RowDefinition::Child handed out. What isn't a bool is taken as a
// string, so a further kind of field would make std::get throw here.
bool FieldDefinition::Get(void* ptr, Rml::Variant& variant) {
  const auto& field = *static_cast<const ModelField*>(ptr);
  if (const bool* on = std::get_if<bool>(&field)) {
    variant = *on;
  } else {
    variant = std::get<std::string>(field);
  }
  return true;
}

Rml::DataVariable RowDefinition::Child(void* ptr, const Rml::DataAddressEntry& address) {
  auto& row = *static_cast<ModelRow*>(ptr);
  const auto found = row.find(address.name);
  // A row is read by name only, so a subscript such as row[2] is refused too, and the warning then
  // shows the number 2. The iterator is dereferenced only past this check.
  if (address.index >= 0 || found == row.end()) {
    spdlog::warn("a page reads a row's field {}, which the row doesn't have",
                 address.index >= 0 ? std::to_string(address.index) : address.name);
    return {};
  }
  return Rml::DataVariable(&field_, &found->second);
}

bool AbsentFieldDefinition::Get(void*, Rml::Variant& variant) {
  variant = std::string();
  return true;
}

// Every address gives an empty text without a warning, unlike an unknown field of a row that
// exists. The null pointer is fine because the field's Get ignores it.
Rml::DataVariable AbsentRowDefinition::Child(void*, const Rml::DataAddressEntry&) {
  return Rml::DataVariable(&field_, nullptr);
}

int RowsDefinition::Size(void* ptr) { return static_cast<int>(static_cast<std::vector<ModelRow>*>(ptr)->size()); }

Rml::DataVariable RowsDefinition::Child(void* ptr, const Rml::DataAddressEntry& address) {
  auto& rows = *static_cast<std::vector<ModelRow>*>(ptr);
  // With 3 rows, index 2 gives the last row and index 3 the absent one, whose fields read as empty
  // text.
  if (address.index >= 0) {
    const auto at = static_cast<std::size_t>(address.index);
    if (at < rows.size()) return Rml::DataVariable(&row_, &rows[at]);
    return Rml::DataVariable(&absent_, nullptr);
  }
  // A negative index (the toolkit gives a name an index of -1) reads as a
  // row past the end.
  if (address.name.empty()) return Rml::DataVariable(&absent_, nullptr);
  if (address.name == "size") return Rml::MakeLiteralIntVariable(Size(ptr));
  spdlog::warn("a page reads {} of a list, which has rows and a size", address.name);
  return {};
}

std::expected<void, std::string> Models::add(Rml::Context& context, std::string_view name, ModelContents contents) {
  const std::string model_name(name);
  if (records_.contains(name)) return std::unexpected(fmt::format("a data model {} is there already", name));
  // Field names are checked before anything is created, so a bad one leaves neither a toolkit
  // model nor a record behind.
  for (const auto& [value_name, value] : contents) {
    if (const auto* rows = std::get_if<std::vector<ModelRow>>(&value)) {
      if (const std::string* bad = bad_field_name(*rows)) return std::unexpected(bad_field_error(*bad, value_name, name));
    }
  }
  Rml::DataModelConstructor constructor = context.CreateDataModel(model_name);
  if (!constructor) return std::unexpected(fmt::format("RmlUi made no data model {}", name));
  // The contents move into the record before binding, because the bindings keep addresses of the
  // stored values. Bound to the parameter, they would dangle once this call returns.
  Record& record = records_.try_emplace(model_name, Record{{}, std::move(contents)}).first->second;
  for (auto& [value_name, value] : record.contents) {
    bool bound = false;
    if (auto* rows = std::get_if<std::vector<ModelRow>>(&value)) {
      bound = constructor.BindCustomDataVariable(value_name, Rml::DataVariable(&rows_, rows));
    } else {
      const ModelValue* stored = &value;
      // The pointer is captured rather than the value, so each read gives what set stored last.
      bound = constructor.BindFunc(value_name, [stored](Rml::Variant& out) {
        if (const bool* on = std::get_if<bool>(stored)) {
          out = *on;
        } else {
          out = std::get<std::string>(*stored);
        }
      });
    }
    if (!bound) {
      // The message is built first, since value_name is a key inside the record that erase
      // destroys. The toolkit's model goes before the record its bindings point into.
      std::string error = fmt::format("RmlUi can't name a value {} in the data model {}", value_name, name);
      context.RemoveDataModel(model_name);
      records_.erase(model_name);
      return std::unexpected(std::move(error));
    }
  }
  record.handle = constructor.GetModelHandle();
  return {};
}

std::expected<void, std::string> Models::set(std::string_view model, std::string_view value, ModelValue new_value) {
  const auto record = records_.find(model);
  if (record == records_.end()) return std::unexpected(fmt::format("no data model {}", model));
  const auto stored = record->second.contents.find(value);
  if (stored == record->second.contents.end()) {
    return std::unexpected(fmt::format("the data model {} has no value {}", model, value));
  }
  // Compares the kinds, not the values: a bool can't be replaced by a string. The binding was
  // chosen by kind in add, and a list's binding points at the vector itself, which a change of
  // kind would destroy.
  const bool same_kind = std::visit(
      [](const auto& held, const auto& given) {
        return std::is_same_v<std::decay_t<decltype(held)>, std::decay_t<decltype(given)>>;
      },
      stored->second, new_value);
  if (!same_kind) {
    return std::unexpected(fmt::format("the data model {}'s value {} is of another type", model, value));
  }
  if (const auto* rows = std::get_if<std::vector<ModelRow>>(&new_value)) {
    if (const std::string* bad = bad_field_name(*rows)) return std::unexpected(bad_field_error(*bad, value, model));
  }
  // An equal value returns before the variable is marked dirty, so pages aren't refreshed for
  // nothing.
  if (stored->second == new_value) return {};
  // In place: the toolkit's bindings point at the stored list.
  std::visit(
      [&](auto& held) {
        using Held = std::decay_t<decltype(held)>;
        // std::get can't throw here, as the kinds were found equal above.
        held = std::move(std::get<Held>(new_value));
      },
      stored->second);
  // Marked after the store, under the same name that add bound.
  record->second.handle.DirtyVariable(stored->first);
  return {};
}

// Null means an unknown model or value. Otherwise the pointer leads to the stored value itself, so
// a later set shows through it.
const ModelValue* Models::get(std::string_view model, std::string_view value) const {
  const auto record = records_.find(model);
  if (record == records_.end()) return nullptr;
  const auto stored = record->second.contents.find(value);
  return stored == record->second.contents.end() ? nullptr : &stored->second;
}

}  // namespace pvr::rmlui
