/// @file core.cpp Start-up, shutdown, contexts, fonts and textures.
#include "rml/core.h"

#include <algorithm>

#include "rml/core_state.h"

namespace Rml {

namespace {

// Owned here and handed out by detail::core(). It exists from Initialise to Shutdown, and the
// public functions test it first, so calling them outside that span returns false or null or does
// nothing.
std::unique_ptr<detail::CoreState> state;

// What every document starts from.
constexpr const char* default_style = R"(
body, div, p { display: block; }
img, input, textarea { display: inline-block; }
input, textarea { tab-index: auto; }
input { white-space: pre; }
textarea { white-space: pre-wrap; }
)";

// Reads the state unchecked, so it may be called only while the toolkit is started.
bool in_use(RenderInterface* render) {
  return std::any_of(state->contexts.begin(), state->contexts.end(),
                     [&](const auto& c) { return c->GetRenderInterface() == render; });
}

// Call it after the context has left the list; otherwise that context still counts as a user and
// nothing is released. Two contexts on one render interface share its textures, which go when the
// second is removed.
void release_for(RenderInterface* render) {
  if (render == nullptr || in_use(render)) return;
  state->textures.release_all(render);
  state->fonts.release_textures(*render);
}

}  // namespace

namespace detail {
CoreState* core() { return state.get(); }
}  // namespace detail

bool Initialise() {
  if (state) return false;
  state = std::make_unique<detail::CoreState>();
  state->defaults.parse(default_style, "[toolkit defaults]");
  return true;
}

void Shutdown() {
  if (!state) return;
  // Contexts go one by one, the newest first, while the state still exists, so their destruction
  // can still reach fonts and textures. The render interface is read before pop_back destroys the
  // context holding it.
  while (!state->contexts.empty()) {
    RenderInterface* render = state->contexts.back()->GetRenderInterface();
    state->contexts.pop_back();
    release_for(render);
  }
  state->textures.release_all(nullptr);
  state.reset();
}

String GetVersion() { return "0.1"; }

Context* CreateContext(const String& name, Vector2i dimensions, RenderInterface* render_interface) {
  if (!state) return nullptr;
  // The fallback comes before the null check, so the error is logged only when neither the
  // argument nor the global setting gives an interface.
  if (render_interface == nullptr) render_interface = GetRenderInterface();
  if (render_interface == nullptr) {
    Log::Text(Log::LT_ERROR, "a context needs a render interface");
    return nullptr;
  }
  if (GetContext(name) != nullptr) {
    Log::Text(Log::LT_WARNING, "a context " + name + " is there already");
    return nullptr;
  }
  state->contexts.push_back(std::make_unique<Context>(name, dimensions, render_interface));
  return state->contexts.back().get();
}

Context* GetContext(const String& name) {
  if (!state) return nullptr;
  for (const auto& context : state->contexts) {
    if (context->GetName() == name) return context.get();
  }
  return nullptr;
}

bool RemoveContext(const String& name) {
  if (!state) return false;
  const auto found = std::find_if(state->contexts.begin(), state->contexts.end(),
                                  [&](const auto& c) { return c->GetName() == name; });
  if (found == state->contexts.end()) return false;
  // Taken before the erase, which destroys the context and leaves the iterator invalid.
  RenderInterface* render = (*found)->GetRenderInterface();
  state->contexts.erase(found);
  release_for(render);
  return true;
}

bool LoadFontFace(Span<const byte> data, const String& family, Style::FontStyle style, Style::FontWeight weight,
                  bool fallback_face) {
  if (!state) return false;
  return state->fonts.load_face(data, family, style, weight, fallback_face);
}

bool ReleaseTexture(const String& source, RenderInterface* render_interface) {
  if (!state) return false;
  bool released = false;
  for (const auto& context : state->contexts) {
    RenderInterface* render = context->GetRenderInterface();
    if (render_interface != nullptr && render != render_interface) continue;
    // The call stands left of the || so that it runs for each matching context, even after one has
    // succeeded.
    released = state->textures.release(*render, source) || released;
    // Told whatever release returned: when two contexts share an interface, the first turn may
    // release the texture and the second find none, yet both contexts may be showing it.
    context->texture_released(source);
  }
  return released;
}

void ReleaseTextures(RenderInterface* render_interface) {
  if (!state) return;
  // Source textures are released in one call, while glyph textures go per context below, as
  // font_engine needs a real interface there. A null argument lets every context through the
  // filter.
  state->textures.release_all(render_interface);
  for (const auto& context : state->contexts) {
    RenderInterface* render = context->GetRenderInterface();
    if (render_interface != nullptr && render != render_interface) continue;
    state->fonts.release_textures(*render);
    context->textures_released();
  }
}

}  // namespace Rml
