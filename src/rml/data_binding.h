/// @file data_binding.h A data model's variables and the views of
/// documents that read them.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "rml/data_expression.h"
#include "rml/data_model.h"
#include "rml/element.h"

namespace Rml {

class DataModel {
 public:
  explicit DataModel(String name);
  ~DataModel();
  DataModel(const DataModel&) = delete;
  DataModel& operator=(const DataModel&) = delete;

  const String& name() const { return name_; }
  bool bind(const String& name, DataVariable variable);
  bool bind_func(const String& name, DataGetFunc get, DataSetFunc set);
  void dirty(const String& name) { dirty_.insert(name); }
  bool is_dirty(const String& name) const { return dirty_all_ || dirty_.contains(name); }
  void dirty_all() { dirty_all_ = true; }

  /// Makes views for the bindings of an element and its descendants.
  void bind_element(Element& element);
  /// Evaluates the views that read a changed variable, and new views.
  void update();
  /// How many views were evaluated since the model was made.
  int evaluations() const { return evaluations_; }

 private:
  struct Alias {
    String name;
    Data::Address address;  ///< what the name stands for; empty for an index
    int index = 0;
  };
  using Aliases = std::shared_ptr<const std::vector<Alias>>;
  struct View;

  void bind_tree(Element& element, const Aliases& aliases);
  void add_view(std::unique_ptr<View> view, Element& element, const Aliases& aliases, const String& text,
                bool interpolated);
  void evaluate(View& view);
  DataVariable resolve(const Data::Address& address, const Aliases& aliases) const;

  String name_;
  std::map<String, DataVariable, std::less<>> variables_;
  std::vector<std::unique_ptr<VariableDefinition>> functions_;
  std::set<String, std::less<>> dirty_;
  bool dirty_all_ = false;
  std::vector<std::unique_ptr<View>> views_;
  int evaluations_ = 0;
};

}  // namespace Rml
