/// @file fuzz_settings_file.cpp Any "settings.toml" reads into a record that
/// is written back and read again unchanged.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <spdlog/spdlog.h>

#include "startup/settings/settings_file.h"
#include "support/temp_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const pvr::test::TempDir dir;
  spdlog::set_level(spdlog::level::off);
  const auto input = dir.write("input.toml", std::as_bytes(std::span(data, size)));
  const auto settings = pvr::startup::read_settings(input);
  // An input that doesn't read is moved aside; the next one finds the name free.
  std::filesystem::remove(dir.path() / "input.toml.bad");
  // The defaults' round trip is a unit test; most inputs don't parse and
  // give them, and skipping their durable write keeps the replay fast.
  if (settings == pvr::startup::Settings{}) return 0;
  const auto output = dir.path() / "settings.toml";
  if (!settings.write(output)) std::abort();
  if (pvr::startup::read_settings(output) != settings) std::abort();
  return 0;
}

extern "C" void pvr_fuzz_seeds(std::vector<std::vector<std::uint8_t>>& seeds) {
  const std::string_view texts[] = {
      "[window]\nwidth = 800\nheight = 600\nbackend = \"cpu\"\nscreen = \"A\\u0001B\"\n"
      "[sound]\nui_audio = 53\ngame_music = -5\n[ui]\nscale = \"2.5x\"\n",
      "[player]\nname = \"\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4"
      "\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\"\n[game]\nfolder = \"/games/W A\"\n",
      "[controls]\nfire = \"Shift+F, Gamepad.North\"\njump = \"\"\nnope = \"A\"\naim_up = 3\n",
      "window = 5\n[match]\ndetail = 6\ndrop_shadow = false\n",
  };
  for (const auto text : texts) seeds.emplace_back(text.begin(), text.end());
}
