/// @file context.cpp Loading documents, updating and rendering them.
#include "rml/context.h"

#include <algorithm>

#include <fmt/format.h>

#include "rml/base/interfaces.h"
#include "rml/data_binding.h"
#include "rml/element_state.h"
#include "rml/internal.h"

namespace Rml {

namespace {

// Keeps a context's documents and data models, and carries changes through to drawing. Setters and
// texture releases only mark documents dirty; update_document later restyles, lays out and clears
// the marks, called from both Update and Render. Data models are bound once, while a document
// loads, so a model has to exist before the documents that name it. The helper here walks a whole
// element tree, since several elements can show the same picture.
void mark_images(Element& element, const String& source) {
  if (element.state().image_source == source) {
    detail::mark_geometry_dirty(element);
    if (element.GetOwnerDocument() != nullptr) element.GetOwnerDocument()->mark_layout_dirty();
  }
  for (int i = 0; i < element.GetNumChildren(); ++i) mark_images(*element.GetChild(i), source);
}

}  // namespace

Context::Context(String name, Vector2i dimensions, RenderInterface* render_interface)
    : name_(std::move(name)), dimensions_(dimensions), render_(render_interface) {}

Context::~Context() = default;

void Context::SetDimensions(Vector2i dimensions) {
  if (dimensions == dimensions_) return;
  dimensions_ = dimensions;
  for (auto& document : documents_) document->mark_layout_dirty();
}

void Context::SetDensityIndependentPixelRatio(float ratio) {
  // Written as a negated comparison so that NaN is refused along with zero and negative ratios.
  if (ratio == dp_ratio_ || !(ratio > 0.0f)) return;
  dp_ratio_ = ratio;
  for (auto& document : documents_) {
    // The ratio is an input of the restyling, so a new layout alone would keep sizes computed with
    // the old one.
    document->mark_all_dirty();
    document->mark_layout_dirty();
  }
}

ElementDocument* Context::LoadDocument(const String& path) {
  String text;
  if (!GetFileInterface()->LoadFile(path, text)) {
    Log::Text(Log::LT_ERROR, fmt::format("the document {} doesn't open", path));
    return nullptr;
  }
  return LoadDocumentFromMemory(text, path);
}

ElementDocument* Context::LoadDocumentFromMemory(const String& rml, const String& source_url) {
  // The context owns the document. The pointer returned below stays good when the vector grows,
  // because only the unique_ptr moves.
  documents_.push_back(detail::build_document(this, rml, source_url));
  bind_data(*documents_.back());
  return documents_.back().get();
}

ElementDocument* Context::GetDocument(int index) const {
  if (index < 0 || index >= static_cast<int>(documents_.size())) return nullptr;
  return documents_[static_cast<std::size_t>(index)].get();
}

// Destroys the documents right away, so pointers obtained from LoadDocument or GetDocument dangle
// afterwards.
void Context::UnloadAllDocuments() { documents_.clear(); }

void Context::update_document(ElementDocument& document) {
  // Style comes before layout, which works from the computed values, and the marks are cleared
  // only after both have run.
  if (document.needs_style()) detail::restyle(document, dp_ratio_);
  if (document.needs_layout()) detail::layout_document(document, dimensions_);
  document.clear_dirty();
}

void Context::bind_data(Element& element) {
  if (const Variant* name = element.GetAttribute("data-model")) {
    const String model = name->Get<String>();
    if (DataModel* found = data_model(model)) {
      found->bind_element(element);
    } else {
      // An unknown model is only a warning: the element stays unbound and the walk goes on to its
      // children.
      Log::Text(Log::LT_WARNING, fmt::format("{}: there is no data model {}", element.GetOwnerDocument()->GetSourceURL(), model));
    }
  }
  for (int i = 0; i < element.GetNumChildren(); ++i) bind_data(*element.GetChild(i));
}

DataModelConstructor Context::CreateDataModel(const String& name) {
  // An empty or taken name gives an unattached constructor and leaves an existing model untouched.
  if (name.empty() || data_models_.contains(name)) return DataModelConstructor();
  auto& model = data_models_[name];
  model = std::make_unique<DataModel>(name);
  return DataModelConstructor(model.get());
}

DataModelConstructor Context::GetDataModel(const String& name) { return DataModelConstructor(data_model(name)); }

bool Context::RemoveDataModel(const String& name) {
  const auto found = data_models_.find(name);
  if (found == data_models_.end()) return false;
  data_models_.erase(found);
  return true;
}

DataModel* Context::data_model(const String& name) const {
  const auto found = data_models_.find(name);
  return found == data_models_.end() ? nullptr : found->second.get();
}

bool Context::Update() {
  // Closed documents are destroyed here and not at the moment of closing, so a pointer to one is
  // good only until the next update.
  std::erase_if(documents_, [](const auto& d) { return d->IsClosed(); });
  // Models run before the documents, so that what they change in bound elements is styled and laid
  // out in the same pass.
  for (auto& [name, model] : data_models_) model->update();
  for (auto& document : documents_) update_document(*document);
  return true;
}

bool Context::Render() {
  if (render_ == nullptr) return false;
  // Documents by z-index, in load order where equal.
  std::vector<ElementDocument*> order;
  for (auto& document : documents_) {
    // A closed document stays in the list until the next Update, so it has to be skipped here.
    if (document->IsShown() && !document->IsClosed()) order.push_back(document.get());
  }
  std::stable_sort(order.begin(), order.end(), [](const ElementDocument* a, const ElementDocument* b) {
    const auto za = a->GetComputedValues().z_index;
    const auto zb = b->GetComputedValues().z_index;
    // An automatic z-index sorts as 0: documents with 5, auto and -1 are drawn as -1, auto, 5,
    // which puts the highest on top.
    return (za.is_auto ? 0 : za.value) < (zb.is_auto ? 0 : zb.value);
  });
  for (ElementDocument* document : order) {
    // A document changed since the last update is brought up to date first,
    // so that nothing stale is drawn.
    update_document(*document);
    detail::render_document(*document, *render_, dimensions_);
  }
  return true;
}

void Context::texture_released(const String& source) {
  // Documents that don't show the picture keep their geometry and layout.
  for (auto& document : documents_) mark_images(*document, source);
}

void Context::textures_released() {
  for (auto& document : documents_) {
    detail::mark_geometry_dirty(*document);
    document->mark_layout_dirty();
  }
}


}  // namespace Rml
