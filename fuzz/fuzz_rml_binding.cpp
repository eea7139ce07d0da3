/// @file fuzz_rml_binding.cpp Any text reads as a binding expression or is
/// refused with a reason, evaluates against a small model without a fault,
/// and shows as a document's interpolated text and condition.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rml/core.h"
#include "rml/data_expression.h"
#include "rml/support/headless_toolkit.h"

namespace {

struct Rows : Rml::VariableDefinition {
  Rows() : VariableDefinition(Rml::DataVariableType::Array) {}
  int Size(void*) override { return 3; }
  Rml::DataVariable Child(void*, const Rml::DataAddressEntry& a) override {
    if (a.index < 0) return a.name == "size" ? Rml::MakeLiteralIntVariable(3) : Rml::DataVariable();
    return Rml::MakeLiteralIntVariable(a.index);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static pvr::test::HeadlessToolkit toolkit({320, 240});
  static Rows rows;
  static bool bound = [] {
    auto model = toolkit.context->CreateDataModel("f");
    model.BindFunc("text", [](Rml::Variant& v) { v = Rml::String("a<b>{{c}}"); });
    model.BindFunc("flag", [](Rml::Variant& v) { v = true; });
    model.BindCustomDataVariable("rows", Rml::DataVariable(&rows, nullptr));
    return true;
  }();
  (void)bound;
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (const auto parsed = Rml::Data::parse_expression(text)) {
    Rml::Data::evaluate(*parsed, [](const Rml::Data::Address&) { return Rml::MakeLiteralIntVariable(1); });
  } else if (parsed.error().empty()) {
    __builtin_trap();
  }
  // The text inside a document's bindings; markup characters are escaped
  // so that the bindings, not the markup reader, see it.
  std::string escaped;
  for (const char c : text) {
    if (c == '<') escaped += "&lt;";
    else if (c == '&') escaped += "&amp;";
    else if (c == '\'') escaped += "&apos;";
    else if (c != '\0') escaped += c;
  }
  Rml::ElementDocument* document = toolkit.context->LoadDocumentFromMemory(
      "<rml><body data-model='f'><p>{{ " + escaped + " }}</p><p data-if='" + escaped +
          "'>x</p><p data-for='r, i : rows' data-class-on='" + escaped + "'>{{ r + i }}</p></body></rml>",
      "fuzz.rml");
  document->Show();
  toolkit.context->Update();
  toolkit.context->Render();
  document->Close();
  toolkit.context->Update();
  toolkit.render.clear();
  return 0;
}

extern "C" void pvr_fuzz_seeds(std::vector<std::vector<std::uint8_t>>& seeds) {
  const std::string_view texts[] = {
      "text + ' ' + (flag ? rows.size : 'none')",
      "!flag || rows[1] >= 2 && text != 'x' ? rows[rows[2]] : -1.5",
      "((((a.b.c[1][2]))))",
      "'unclosed",
      "rows[",
      "1 + + 2",
  };
  for (const auto text : texts) seeds.emplace_back(text.begin(), text.end());
}
