/// @file main.cpp Prints what SDL reports of this machine's platform stack:
/// SDL's version, the video driver, the GPU drivers and the one a device gets,
/// the audio driver, and the screens.
#include <fmt/format.h>

#include <cstdio>

#include "sdl/audio.h"
#include "sdl/basics.h"
#include "sdl/gpu.h"
#include "sdl/window.h"

int main() {
  using namespace pvr::sdl;
  int failures = 0;
  fmt::print("SDL {}\n", sdl_version_text());

  VideoSubsystem video;
  if (video.started()) {
    fmt::print("video driver: {}\n", video_driver());
    const Screens screens = list_screens();
    for (std::size_t i = 0; i < screens.names.size(); ++i) {
      fmt::print("screen {}: {} (display {})\n", i + 1, screens.names[i], screens.displays[i]);
    }
  } else {
    fmt::print("video: {}\n", error_text());
    ++failures;
  }

  std::string drivers;
  for (const std::string& name : gpu_drivers()) drivers += (drivers.empty() ? "" : ", ") + name;
  fmt::print("GPU drivers: {}\n", drivers.empty() ? "none" : drivers);
  if (auto device = create_gpu_device("")) {
    fmt::print("GPU driver: {}\n", gpu_driver_name(device->get()));
  } else {
    fmt::print("GPU: {}\n", device.error());
    ++failures;
  }

  if (auto sound = open_audio(44100, nullptr)) {
    fmt::print("audio driver: {}, {} Hz\n", audio_driver(), sound->rate());
  } else {
    fmt::print("audio: {}\n", sound.error());
    ++failures;
  }
  return failures == 0 ? 0 : 1;
}
