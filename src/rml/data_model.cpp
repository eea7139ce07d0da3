/// @file data_model.cpp Data models, their variables, and the views that
/// bind documents to them.
#include "rml/data_binding.h"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "rml/base/interfaces.h"
#include "rml/element_document.h"
#include "rml/element_form.h"
#include "rml/internal.h"

namespace Rml {

namespace {

// Connects named variables to the elements of a document and keeps the elements current. Binding
// walks an element tree, turns "{{ }}" texts and data- attributes into views, and records for a
// view which model variables it reads. An update then evaluates the views that are new or that
// read a dirty variable, and writes the results into text, classes, attributes, properties or loop
// copies. Addresses are resolved through the loop aliases first and the model's variables second.
// A loop binds its copies while an update runs, which adds views to the list being walked.
class LiteralIntDefinition final : public VariableDefinition {
 public:
  LiteralIntDefinition() : VariableDefinition(DataVariableType::Literal) {}
  bool Get(void* ptr, Variant& variant) override {
    // The pointer itself carries the number and is never dereferenced; going through intptr_t
    // keeps the sign, so -1 comes back as -1.
    variant = static_cast<int>(reinterpret_cast<std::intptr_t>(ptr));
    return true;
  }
};

class FuncDefinition final : public VariableDefinition {
 public:
  FuncDefinition(DataGetFunc get, DataSetFunc set)
      : VariableDefinition(DataVariableType::Function), get_(std::move(get)), set_(std::move(set)) {}
  bool Get(void*, Variant& variant) override {
    // Calling an empty std::function would throw, so a variable without a getter reports failure
    // instead; the setter below is guarded the same way.
    if (!get_) return false;
    get_(variant);
    return true;
  }
  bool Set(void*, const Variant& variant) override {
    if (!set_) return false;
    set_(variant);
    return true;
  }

 private:
  DataGetFunc get_;
  DataSetFunc set_;
};

// Accepts a letter or underscore followed by letters, digits or underscores: "row_1" passes,
// "1row" and "a.b" don't. The casts to unsigned char matter because the character tests are
// undefined for negative values.
bool is_variable_name(const String& name) {
  if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) != 0 || name[0] == '_')) return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; });
}

constexpr std::string_view kClassPrefix = "data-class-";
constexpr std::string_view kAttrPrefix = "data-attr-";
constexpr std::string_view kStylePrefix = "data-style-";

}  // namespace

VariableDefinition::~VariableDefinition() = default;

bool VariableDefinition::Get(void*, Variant&) {
  Log::Text(Log::LT_WARNING, "a data variable of this kind can't be read");
  return false;
}
bool VariableDefinition::Set(void*, const Variant&) {
  Log::Text(Log::LT_WARNING, "a data variable of this kind can't be set");
  return false;
}
// Zero without a warning, so a loop over a variable that has no items simply makes no copies.
int VariableDefinition::Size(void*) { return 0; }
// The invalid variable returned here ends the walk in resolve.
DataVariable VariableDefinition::Child(void*, const DataAddressEntry&) { return {}; }

DataVariable MakeLiteralIntVariable(int value) {
  // One definition serves every literal, since the value travels in the variable's pointer and not
  // in the definition.
  static LiteralIntDefinition definition;
  return DataVariable(&definition, reinterpret_cast<void*>(static_cast<std::intptr_t>(value)));
}

bool DataModelHandle::IsVariableDirty(const String& name) const { return model_ != nullptr && model_->is_dirty(name); }
void DataModelHandle::DirtyVariable(const String& name) {
  if (model_ != nullptr) model_->dirty(name);
}
void DataModelHandle::DirtyAllVariables() {
  if (model_ != nullptr) model_->dirty_all();
}

bool DataModelConstructor::BindFunc(const String& name, DataGetFunc get_func, DataSetFunc set_func) {
  return model_ != nullptr && model_->bind_func(name, std::move(get_func), std::move(set_func));
}
bool DataModelConstructor::BindCustomDataVariable(const String& name, DataVariable variable) {
  return model_ != nullptr && model_->bind(name, variable);
}

// --- Views -----------------------------------------------------------------

struct DataModel::View {
  enum class Kind : std::uint8_t { Text, If, Class, Attribute, Style, For };
  Kind kind = Kind::Text;
  // For a loop this is the hidden anchor, not the template. Once the element is gone, update drops
  // the view.
  ObserverPtr<Element> element;
  String target;  ///< the class, attribute or property set
  std::vector<Data::TextPart> parts;
  Data::Expression expression;
  // Names after alias substitution, because update compares them with the dirty names of the
  // model: in a loop over "rows", a view reading "row.name" lists "rows".
  std::vector<String> roots;  ///< the model's variables the view reads
  // The loop names in force where the view was bound; null outside loops.
  Aliases aliases;
  // Makes the next update evaluate the view once even when no variable is dirty.
  bool fresh = true;
  // A loop: the template, what its copies are named, and the copies.
  ElementPtr template_element;
  Alias item;
  String index_name;
  // Kept in list order: the copy at position 2 shows item 2.
  std::vector<ObserverPtr<Element>> copies;
};

DataModel::DataModel(String name) : name_(std::move(name)) {}
DataModel::~DataModel() = default;

bool DataModel::bind(const String& name, DataVariable variable) {
  if (!variable || !is_variable_name(name) || variables_.contains(name)) {
    Log::Text(Log::LT_WARNING, fmt::format("the data model {} can't name a variable {}", name_, name));
    return false;
  }
  variables_.emplace(name, variable);
  return true;
}

// The variable holds only a raw pointer to the definition, so functions_ must own it as long as
// the variable is bound. If the name is refused, the definition is destroyed here and nothing
// refers to it.
bool DataModel::bind_func(const String& name, DataGetFunc get, DataSetFunc set) {
  auto definition = std::make_unique<FuncDefinition>(std::move(get), std::move(set));
  if (!bind(name, DataVariable(definition.get(), nullptr))) return false;
  functions_.push_back(std::move(definition));
  return true;
}

// Replaces a leading loop name by what it stands for, then walks the remaining parts from the
// model's variable. With "row" standing for rows[2], "row.name" is walked as rows, 2, name. An
// invalid variable comes back when a step names nothing.
DataVariable DataModel::resolve(const Data::Address& address, const Aliases& aliases) const {
  if (address.empty()) return {};
  Data::Address full;
  const Data::Address* path = &address;
  if (aliases) {
    // Searched from the back so that the innermost loop wins; a loop name also hides a model
    // variable of the same name.
    for (auto it = aliases->rbegin(); it != aliases->rend(); ++it) {
      if (it->name != address.front().name) continue;
      // An empty address marks the index name of a loop. It is a plain number, so "i" resolves but
      // "i.name" doesn't.
      if (it->address.empty()) return address.size() == 1 ? MakeLiteralIntVariable(it->index) : DataVariable();
      full = it->address;
      full.insert(full.end(), address.begin() + 1, address.end());
      path = &full;
      break;
    }
  }
  const auto found = variables_.find(path->front().name);
  if (found == variables_.end()) {
    Log::Text(Log::LT_WARNING, fmt::format("the data model {} has no variable {}", name_, path->front().name));
    return {};
  }
  DataVariable variable = found->second;
  for (std::size_t i = 1; i < path->size() && variable; ++i) {
    const auto& part = (*path)[i];
    if (part.index) {
      // The index is evaluated with the same aliases, so "rows[i]" can use a loop's index; a value
      // that doesn't read as an integer becomes -1.
      const Variant index = Data::evaluate(*part.index, [&](const Data::Address& a) { return resolve(a, aliases); });
      variable = variable.Child(DataAddressEntry(index.Get<int>(-1)));
    } else {
      variable = variable.Child(DataAddressEntry(part.name));
    }
  }
  return variable;
}

// Parses the binding, collects the variables it depends on and stores the view; nothing is
// evaluated until the next update. A text that doesn't parse is logged, but its view is still
// stored, with no parts or with an empty literal.
void DataModel::add_view(std::unique_ptr<View> view, Element& element, const Aliases& aliases, const String& text,
                         bool interpolated) {
  view->element = element.GetObserverPtr();
  view->aliases = aliases;
  const auto fail = [&](const String& error) {
    Log::Text(Log::LT_WARNING, fmt::format("the binding '{}' doesn't read: {}", text, error));
  };
  if (interpolated) {
    auto parts = Data::parse_interpolation(text);
    if (parts) {
      view->parts = std::move(*parts);
    } else {
      fail(parts.error());
    }
  } else if (view->kind != View::Kind::For) {
    auto expression = Data::parse_expression(text);
    if (expression) {
      view->expression = std::move(*expression);
    } else {
      fail(expression.error());
      view->expression.literal = String();
    }
  }
  const auto take_root = [&](const String& root) {
    String name = root;
    if (aliases) {
      for (auto it = aliases->rbegin(); it != aliases->rend(); ++it) {
        if (it->name != root) continue;
        // A loop index is fixed for its copy, so it adds no dependency.
        if (it->address.empty()) return;
        name = it->address.front().name;
        break;
      }
    }
    if (std::find(view->roots.begin(), view->roots.end(), name) == view->roots.end()) view->roots.push_back(name);
  };
  for (const auto& part : view->parts) {
    if (part.expression) Data::for_each_root(*part.expression, take_root);
  }
  Data::for_each_root(view->expression, take_root);
  // A loop has no expression of its own; it depends on the variable that holds its list.
  if (view->kind == View::Kind::For) take_root(view->item.address.front().name);
  views_.push_back(std::move(view));
}

void DataModel::bind_element(Element& element) { bind_tree(element, nullptr); }

void DataModel::bind_tree(Element& element, const Aliases& aliases) {
  if (auto* text = dynamic_cast<ElementText*>(&element)) {
    // Text without an interpolation gets no view and stays as written.
    if (text->GetText().find("{{") != String::npos) {
      auto view = std::make_unique<View>();
      const String source = text->GetText();
      add_view(std::move(view), element, aliases, source, true);
    }
    return;
  }
  if (const Variant* loop = element.GetAttribute("data-for")) {
    // "item : list" or "item, index : list".
    const String text = loop->Get<String>();
    // "row, i : rows" gives the item "row", the index "i" and the list "rows"; a plain "rows"
    // keeps the default names. An empty name, as in ": rows", is refused by the name check below.
    const auto colon = text.find(':');
    auto view = std::make_unique<View>();
    view->kind = View::Kind::For;
    const auto trim = [](std::string_view s) {
      while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())) != 0) s.remove_prefix(1);
      while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())) != 0) s.remove_suffix(1);
      return String(s);
    };
    String item = "it";
    String index = "it_index";
    String list = trim(text);
    if (colon != String::npos) {
      const String names = text.substr(0, colon);
      const auto comma = names.find(',');
      item = trim(names.substr(0, comma));
      if (comma != String::npos) index = trim(names.substr(comma + 1));
      list = trim(std::string_view(text).substr(colon + 1));
    }
    auto address = Data::parse_expression(list);
    Element* parent = element.GetParentNode();
    if (!address || address->kind != Data::Expression::Kind::Address || !is_variable_name(item) ||
        !is_variable_name(index) || parent == nullptr) {
      Log::Text(Log::LT_WARNING, fmt::format("the binding '{}' doesn't read: {}", text,
                                             address ? "no list and names of an item and an index" : address.error()));
      // The element would otherwise show its raw template; its children are left unbound.
      element.SetProperty("display", "none");
      return;
    }
    // The element is the template of its copies; an empty anchor keeps its place.
    ElementPtr anchor = std::make_unique<Element>("data-for");
    anchor->SetProperty("display", "none");
    Element* anchor_at = parent->InsertBefore(std::move(anchor), &element);
    view->template_element = parent->RemoveChild(&element);
    // Copies are cloned from the template and bound in turn, so leaving the attribute would make
    // each copy a loop again.
    view->template_element->RemoveAttribute("data-for");
    view->item = {item, address->address, 0};
    view->index_name = index;
    add_view(std::move(view), *anchor_at, aliases, String(), false);
    return;
  }
  // add_view changes no attributes; they are written later by evaluate, so this iteration isn't
  // disturbed.
  for (const auto& [name, value] : element.GetAttributes()) {
    const String* text = value.GetString();
    if (text == nullptr) continue;
    auto view = std::make_unique<View>();
    if (name == "data-if") {
      view->kind = View::Kind::If;
    } else if (name == "data-value") {
      view->kind = View::Kind::Attribute;
      view->target = "value";
    } else if (name.starts_with(kClassPrefix)) {
      view->kind = View::Kind::Class;
      view->target = name.substr(kClassPrefix.size());
    } else if (name.starts_with(kAttrPrefix)) {
      view->kind = View::Kind::Attribute;
      view->target = name.substr(kAttrPrefix.size());
    } else if (name.starts_with(kStylePrefix)) {
      view->kind = View::Kind::Style;
      view->target = name.substr(kStylePrefix.size());
    } else {
      continue;
    }
    add_view(std::move(view), element, aliases, *text, false);
  }
  // A form control's children show its value.
  if (dynamic_cast<ElementFormControl*>(&element) != nullptr) return;
  // A child that is a loop is swapped for its anchor at the same position, so the index and the
  // child count stay right.
  for (int i = 0; i < element.GetNumChildren(); ++i) {
    Element* child = element.GetChild(i);
    // A nested model binds its own part.
    if (child->HasAttribute("data-model")) continue;
    bind_tree(*child, aliases);
  }
}

// Writes the current value of the view into its element. For a loop it adjusts the number of
// copies and binds the new ones; existing copies are kept, and their own views refresh them.
void DataModel::evaluate(View& view) {
  Element* element = view.element.get();
  if (element == nullptr) return;
  ++evaluations_;
  const auto resolver = [&](const Data::Address& a) { return resolve(a, view.aliases); };
  const auto value = [&] { return Data::evaluate(view.expression, resolver); };
  switch (view.kind) {
    case View::Kind::Text: {
      String text;
      for (const auto& part : view.parts) {
        text += part.text;
        if (part.expression) text += Data::evaluate(*part.expression, resolver).Get<String>(String());
      }
      if (auto* node = dynamic_cast<ElementText*>(element)) node->SetText(text);
      break;
    }
    case View::Kind::If:
      if (value().Get<bool>(false)) {
        // Removing the property, rather than setting a value, lets the element's other styles
        // decide how it is displayed.
        element->RemoveProperty("display");
      } else {
        element->SetProperty("display", "none");
      }
      break;
    case View::Kind::Class: element->SetClass(view.target, value().Get<bool>(false)); break;
    case View::Kind::Attribute: element->SetAttribute(view.target, value().Get<String>(String())); break;
    case View::Kind::Style: {
      const String text = value().Get<String>(String());
      if (text.empty()) {
        element->RemoveProperty(view.target);
      } else {
        element->SetProperty(view.target, text);
      }
      break;
    }
    case View::Kind::For: {
      Element* parent = element->GetParentNode();
      if (parent == nullptr) return;
      std::erase_if(view.copies, [](const ObserverPtr<Element>& e) { return !e; });
      // A list that can't be resolved has size 0, which removes all copies.
      const int count = std::max(0, resolve(view.item.address, view.aliases).Size());
      while (static_cast<int>(view.copies.size()) > count) {
        parent->RemoveChild(view.copies.back().get());
        view.copies.pop_back();
      }
      while (static_cast<int>(view.copies.size()) < count) {
        const int index = static_cast<int>(view.copies.size());
        // The first copy goes right after the anchor, later ones after the previous copy; next
        // stays null when nothing follows.
        Element* after = view.copies.empty() ? element : view.copies.back().get();
        Element* next = nullptr;
        for (int i = 0; i + 1 < parent->GetNumChildren(); ++i) {
          if (parent->GetChild(i) == after) next = parent->GetChild(i + 1);
        }
        Element* copy = parent->InsertBefore(detail::clone_element(*view.template_element), next);
        view.copies.push_back(copy->GetObserverPtr());
        // Each copy needs its own list, as the outer one is shared with other views.
        auto aliases = std::make_shared<std::vector<Alias>>(view.aliases ? *view.aliases : std::vector<Alias>());
        Alias item = view.item;
        Data::Expression literal;
        literal.literal = index;
        // Address indices are expressions, so the copy's number is wrapped in a literal: copy 2 of
        // "rows" gets rows[2].
        item.address.push_back({String(), std::make_shared<const Data::Expression>(std::move(literal))});
        aliases->push_back(std::move(item));
        aliases->push_back({view.index_name, {}, index});
        // This appends to views_, but the views are held by pointer, so the reference to this view
        // stays valid.
        bind_tree(*copy, aliases);
      }
      break;
    }
  }
}

void DataModel::update() {
  const bool any_dirty = dirty_all_ || !dirty_.empty();
  // New views (those of new loop copies too) are evaluated as they come.
  for (std::size_t i = 0; i < views_.size(); ++i) {
    View& view = *views_[i];
    bool due = view.fresh;
    if (!due && any_dirty) {
      due = dirty_all_ || std::any_of(view.roots.begin(), view.roots.end(),
                                      [&](const String& r) { return dirty_.contains(r); });
    }
    view.fresh = false;
    if (due) evaluate(*views_[i]);
  }
  dirty_.clear();
  dirty_all_ = false;
  // Removing loop copies leaves views without an element; they are erased only now, since erasing
  // during the pass would shift the indices.
  std::erase_if(views_, [](const std::unique_ptr<View>& v) { return !v->element; });
}

}  // namespace Rml
