/// @file data_model.h Data models: named variables a program binds, which
/// the data bindings of documents read (text interpolation, conditions,
/// loops, classes, attributes, properties and form values).
#pragma once

#include <cstdint>
#include <functional>

#include "rml/base/variant.h"

namespace Rml {

class DataModel;

enum class DataVariableType : std::uint8_t { Scalar, Array, Struct, Function, Literal };

/// One step of an address: a member name, or an index (name empty).
struct DataAddressEntry {
  DataAddressEntry(String name) : name(std::move(name)) {}
  DataAddressEntry(const char* name) : name(name) {}
  DataAddressEntry(int index) : index(index) {}
  String name;
  int index = -1;
};

class DataVariable;

/// How a kind of variable is read: what a program overrides to expose its
/// own data. Every operation has a default that logs and fails.
class VariableDefinition {
 public:
  explicit VariableDefinition(DataVariableType type) : type_(type) {}
  virtual ~VariableDefinition();
  VariableDefinition(const VariableDefinition&) = delete;
  VariableDefinition& operator=(const VariableDefinition&) = delete;

  DataVariableType Type() const { return type_; }
  virtual bool Get(void* ptr, Variant& variant);
  virtual bool Set(void* ptr, const Variant& variant);
  virtual int Size(void* ptr);
  virtual DataVariable Child(void* ptr, const DataAddressEntry& address);

 private:
  DataVariableType type_;
};

/// A definition and the data it reads; invalid without a definition.
class DataVariable {
 public:
  DataVariable() = default;
  DataVariable(VariableDefinition* definition, void* ptr) : definition_(definition), ptr_(ptr) {}

  explicit operator bool() const { return definition_ != nullptr; }
  VariableDefinition* GetDefinition() const { return definition_; }
  void* GetPtr() const { return ptr_; }
  bool Get(Variant& variant) const { return definition_ != nullptr && definition_->Get(ptr_, variant); }
  bool Set(const Variant& variant) const { return definition_ != nullptr && definition_->Set(ptr_, variant); }
  int Size() const { return definition_ != nullptr ? definition_->Size(ptr_) : 0; }
  DataVariable Child(const DataAddressEntry& address) const {
    return definition_ != nullptr ? definition_->Child(ptr_, address) : DataVariable();
  }
  DataVariableType Type() const { return definition_ != nullptr ? definition_->Type() : DataVariableType::Scalar; }

 private:
  VariableDefinition* definition_ = nullptr;
  void* ptr_ = nullptr;
};

/// A variable that reads as a fixed integer.
DataVariable MakeLiteralIntVariable(int value);

using DataGetFunc = std::function<void(Variant&)>;
using DataSetFunc = std::function<void(const Variant&)>;

/// What a program keeps of a model to tell it which variables changed.
class DataModelHandle {
 public:
  DataModelHandle() = default;
  explicit DataModelHandle(DataModel* model) : model_(model) {}
  explicit operator bool() const { return model_ != nullptr; }
  bool IsVariableDirty(const String& name) const;
  /// The bindings that read the variable are evaluated again at the next
  /// update; no others are.
  void DirtyVariable(const String& name);
  void DirtyAllVariables();

 private:
  DataModel* model_ = nullptr;
};

/// Binds variables to a new model; invalid when the model wasn't made.
class DataModelConstructor {
 public:
  DataModelConstructor() = default;
  explicit DataModelConstructor(DataModel* model) : model_(model) {}
  explicit operator bool() const { return model_ != nullptr; }
  DataModelHandle GetModelHandle() const { return DataModelHandle(model_); }
  /// A variable read (and, with a setter, written) through functions. False
  /// when the name is taken or isn't a name.
  bool BindFunc(const String& name, DataGetFunc get_func, DataSetFunc set_func = {});
  /// A variable of a program's own definition. False when the name is taken,
  /// isn't a name, or the variable is invalid.
  bool BindCustomDataVariable(const String& name, DataVariable variable);

 private:
  DataModel* model_ = nullptr;
};

}  // namespace Rml
