/// @file log_files.cpp Setting up the log at start-up.
#include "startup/log_files.h"

#include <fmt/format.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include "filesystem/text.h"

namespace pvr::startup {

namespace fs = std::filesystem;

std::string log_file_error_text(const fs::path& path, std::error_code error) {
  return fmt::format("{}: {}", pvr::filesystem::utf8_of_path(path), error.message());
}

std::expected<void, std::string> move_log_aside(const fs::path& folder) {
  const auto log = folder / "pellivar.log";
  const auto moving = folder / "pellivar.log.moving";
  const auto first = folder / "pellivar.1.log";
  const auto second = folder / "pellivar.2.log";

  std::error_code error;
  if (!fs::exists(log, error) || error) return {};
  const auto size = fs::file_size(log, error);
  // An empty log is reused; a size that can't be read counts as not empty.
  if (!error && size == 0) return {};

  fs::rename(log, moving, error);
  if (error) return std::unexpected(log_file_error_text(log, error));
  std::error_code ignored;
  if (fs::exists(first, ignored)) {
    fs::rename(first, second, error);
    if (error) {
      fs::rename(moving, log, ignored);
      return std::unexpected(log_file_error_text(first, error));
    }
  }
  fs::rename(moving, first, error);
  if (error) {
    fs::rename(moving, log, ignored);
    return std::unexpected(log_file_error_text(moving, error));
  }
  return {};
}

std::expected<fs::path, std::string> open_log_files(const fs::path& folder) {
  if (auto moved = move_log_aside(folder); !moved) return std::unexpected(moved.error());
  const auto path = folder / "pellivar.log";
  try {
    auto file = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(path.string(), kLogFileSize, 2, false);
    auto console = std::make_shared<spdlog::sinks::stdout_color_sink_mt>(spdlog::color_mode::automatic);
    auto logger = std::make_shared<spdlog::logger>("", spdlog::sinks_init_list{console, file});
    logger->set_level(spdlog::level::trace);
    // What the log says must be on disk when the program is killed or
    // crashes: every warning and error at once, everything else within a
    // second.
    logger->flush_on(spdlog::level::warn);
    spdlog::set_default_logger(std::move(logger));
    spdlog::flush_every(kLogFlushInterval);
  } catch (const spdlog::spdlog_ex& refused) {
    return std::unexpected(std::string(refused.what()));
  }
  return path;
}

}  // namespace pvr::startup
