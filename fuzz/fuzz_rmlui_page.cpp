/// @file fuzz_rmlui_page.cpp A page document loaded through the interface
/// layer, with its data models added, then driven by a sequence of inputs:
/// the input is the document, optionally followed by a NUL byte and the
/// bytes of the inputs (without them a fixed walk of keys, clicks and text).
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <spdlog/spdlog.h>

#include "rmlui/support/headless_ui.h"

using namespace std::string_view_literals;

namespace {

using pvr::controls::PadKey;
using pvr::controls::UiInput;
using pvr::controls::UiKey;
namespace in = pvr::controls::ui_input;
using pvr::rmlui::ModelRow;

// Writes the document part of each input to a temporary file, loads it as the page "fuzz" and
// plays the remaining bytes at it as events. One interface, made on the first run, serves every
// later run in the process, so a run closes the page it loaded, restores the view size and takes
// what was queued before it returns. Reader turns bytes into event values, and drive() decides how
// many bytes each event uses. No result is compared: a run fails only by crashing or tripping a
// runtime check.
pvr::test::HeadlessUi& kit() {
  static pvr::test::HeadlessUi* made = [] {
    spdlog::set_level(spdlog::level::off);
    auto* ui = new pvr::test::HeadlessUi({640, 360});
    std::vector<ModelRow> rows;
    for (int i = 0; i < 4; ++i) rows.push_back({{"name", "row " + std::to_string(i)}, {"on", i % 2 == 0}});
    ui->ui().add_model("replays", {{"lit", std::string("lit")}, {"shown", true}, {"rows", rows},
                                   {"empty", std::vector<ModelRow>{}}});
    // drive() sets "text" and "flag" by these names, with a string and a bool as here.
    ui->ui().add_model("fuzz", {{"text", std::string("a")}, {"flag", false}, {"list", rows}});
    ui->ui().add_picture("map", {2, 2, std::vector<std::uint8_t>(16, 200)});
    return ui;
  }();
  return *made;
}

// Reads never fail: past the end next() gives 0, so an event cut short is completed with zeros. It
// holds only a view, so the bytes must outlive it.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  bool more() const { return at_ < bytes_.size(); }
  std::uint8_t next() { return more() ? static_cast<std::uint8_t>(bytes_[at_++]) : 0; }
  // Gives -64 to 701 in steps of 3, past both sides of the 640 by 360 view; 0x20 gives 32.
  float coordinate() { return static_cast<float>(next()) * 3.0f - 64.0f; }
  /// Ordinary amounts mostly, and now and then one far too large or none.
  float amount() {
    const std::uint8_t b = next();
    if (b == 255) return 1e30f;
    if (b == 254) return -1e30f;
    if (b == 253) return std::numeric_limits<float>::quiet_NaN();
    if (b == 252) return 1e9f;
    // Signed sixteenths: 0x10 gives 1 and 0xF0 gives -16 / 16 = -1.
    return static_cast<float>(static_cast<std::int8_t>(b)) / 16.0f;
  }
  // One byte gives the length, 0 to 7, and fewer bytes follow if the input ends. They need not be
  // valid UTF-8.
  std::string text() {
    std::string out;
    for (int n = next() % 8; n > 0 && more(); --n) out += static_cast<char>(next());
    return out;
  }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

// Plays at most 256 events, which bounds a run. Each takes an operation byte and a flags byte,
// then what its own case reads. In kWalk, 00 01 09 is key 9 going down and 00 00 09 the same key
// going up.
void drive(pvr::rmlui::UI& ui, Reader& reader) {
  for (int step = 0; step < 256 && reader.more(); ++step) {
    const std::uint8_t op = reader.next();
    const std::uint8_t flags = reader.next();
    const bool down = (flags & 1) != 0;
    const bool shift = (flags & 2) != 0;
    const bool ctrl = (flags & 4) != 0;
    const bool alt = (flags & 8) != 0;
    switch (op % 10) {
      case 0: ui.input(in::Key{static_cast<UiKey>(reader.next() % 26), down, (flags & 16) != 0, shift, ctrl, alt}); break;
      case 1: ui.input(in::Pad{static_cast<PadKey>(reader.next() % 17), down}); break;
      case 2: ui.input(in::Text{reader.text()}); break;
      // Braces evaluate from left to right, so the two coordinates use their bytes in a fixed
      // order. Function arguments in parentheses have no such order, and an input could then
      // replay differently.
      case 3: ui.input(in::PointerMove{reader.coordinate(), reader.coordinate(), shift, ctrl, alt}); break;
      case 4: {
        const auto button = static_cast<std::uint8_t>(reader.next() % 7);
        ui.input(in::PointerButton{button, down, reader.coordinate(), reader.coordinate(), shift, ctrl, alt});
        break;
      }
      case 5: ui.input(in::Wheel{reader.amount(), reader.amount(), shift, ctrl, alt}); break;
      case 6: ui.input(in::PointerLeft{}); break;
      case 7: ui.update(); break;
      case 8:
        switch (flags % 4) {
          case 0: ui.set_model_value("fuzz", "text", reader.text()); break;
          case 1: ui.set_model_value("fuzz", "flag", down); break;
          case 2: ui.caret_to_end(); break;
          default: ui.set_class("fuzzed", down); break;
        }
        break;
      default:
        // From 0 by 0 up to 2040 by 1020, so an empty view is tried too; 80 80 gives 1024 by 512.
        ui.resize({static_cast<std::int32_t>(reader.next()) * 8, static_cast<std::int32_t>(reader.next()) * 4});
        break;
    }
  }
}

/// Tab through the page, press and type in what has the focus, click, hover
/// and scroll across it, use the hint keys and the steps.
constexpr std::string_view kWalk =
    "\x00\x01\x09\x00\x00\x09\x00\x01\x08\x00\x00\x08\x02\x00\x03" "ab\x0a\x00\x00\x01\x01\x00\x01\x02\x00\x01\x03"
    "\x00\x01\x14\x00\x01\x15\x00\x01\x16\x00\x11\x14\x03\x00\x20\x20\x04\x01\x00\x20\x20\x04\x00\x00\x20\x20"
    "\x04\x01\x01\x30\x30\x04\x01\x02\x30\x30\x05\x00\x10\xf0\x05\x00\xff\xfd\x06\x00\x07\x00\x08\x02\x08\x03"
    "\x09\x00\x80\x80\x00\x01\x00\x00\x01\x0b\x02\x00\x02\xff\xfe\x07\x00"sv;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pvr::test::HeadlessUi& k = kit();
  pvr::rmlui::UI& ui = k.ui();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // Only the first NUL divides; later ones belong to the inputs. With none, substr() gives the
  // whole input as the document.
  const auto split = input.find('\0');
  const std::string_view document = input.substr(0, split);
  // The process number keeps fuzzers running side by side from writing each other's file.
  static const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("pvr_fuzz_rmlui_page_" + std::to_string(::getpid()) + ".rml");
  {
    // The block's end closes the stream, so the document is written out before load_page() reads
    // it.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(document.data(), static_cast<std::streamsize>(document.size()));
  }
  // The whole input's size picks the mode, 1 to 3: 100 bytes give 1 + 100 % 3 = 2.
  const auto mode = static_cast<pvr::rmlui::PageMode>(1 + size % 3);
  const bool loaded = ui.load_page("fuzz", file, mode).has_value();
  std::filesystem::remove(file);
  if (loaded) {
    ui.update();
    Reader reader(split == std::string_view::npos ? kWalk : input.substr(split + 1));
    drive(ui, reader);
    ui.update();
    k.context().Render();
    ui.focused_id("fuzz");
    ui.element_box("fuzz", "first");
    ui.close_page("fuzz");
  }
  // Needed even when no page loaded, as the interface is shared with the next run.
  ui.resize({640, 360});
  ui.take_actions();
  ui.take_sounds();
  ui.take_shown();
  return 0;
}

extern "C" void pvr_fuzz_seeds(std::vector<std::vector<std::uint8_t>>& seeds) {
  const std::string_view texts[] = {
      "<rml><head><style>button { display: block; tab-index: auto; nav-down: auto; height: 20px; }</style></head>"
      "<body open-focus='a' data-model='fuzz'><button id='a' action='x:a' focus-shows='fuzz.text=1'>{{text}}</button>"
      "<input id='t' type='text' action='x:t' send-action='x:s'/><input type='range' action='x:r'/>"
      "<p data-for='r : list'>{{r.name}}</p><button menu='' in-field='' action='x:m'>m</button></body></rml>",
      "<rml><body data-model='replays'><div focus-lights=''><button id='b' style='tab-index: auto' "
      "step-left='' step-right='x:r' sound='yes' alternate-action='x:alt'>{{rows[9].name}}{{rows.size}}</button>"
      "</div><textarea id='n'>x</textarea><img src='picture:map'/></body></rml>",
  };
  for (const auto text : texts) seeds.emplace_back(text.begin(), text.end());
  // The first again, with a sequence of inputs.
  std::vector<std::uint8_t> with_inputs(texts[0].begin(), texts[0].end());
  // This NUL is the divider. kWalk starts with a zero byte of its own, which stays part of its
  // first event.
  with_inputs.push_back(0);
  with_inputs.insert(with_inputs.end(), kWalk.begin(), kWalk.end());
  seeds.push_back(std::move(with_inputs));
}
