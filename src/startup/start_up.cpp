/// @file start_up.cpp Fatal errors and the servers' log line.
#include "startup/start_up.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "sdl/basics.h"
#include "startup/app_start.h"

namespace pvr::startup {

int report_fatal(const std::string& text) {
  spdlog::error("{}", text);
  pvr::sdl::show_error_box(kProductName, text);
  return 1;
}

std::string server_text(const ServerAddress& address, std::uint16_t default_port) {
  return fmt::format("{}:{}", address.host, address.port.value_or(default_port));
}

void log_servers(const ServerAddress& wormnet, const ServerAddress& wormnat) {
  spdlog::info("WormNET {}, WormNAT2 {}", server_text(wormnet, kDefaultWormnetPort),
               server_text(wormnat, kDefaultWormnatPort));
}

}  // namespace pvr::startup
