/// @file log_files.h The program's log: a rotating file in the preference
/// folder beside a coloured console, through spdlog's default logger.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>
#include <system_error>

namespace pvr::startup {

/// The log file of the running program rotates at this size, keeping two
/// older files ("pellivar.1.log" and "pellivar.2.log").
inline constexpr std::size_t kLogFileSize = 5'242'880;

/// Moves the previous run's non-empty "pellivar.log" aside to
/// "pellivar.1.log" (and that one to "pellivar.2.log") through the
/// intermediate "pellivar.log.moving", so the old log is never lost.
std::expected<void, std::string> move_log_aside(const std::filesystem::path& folder);
/// How long a line below warning level may wait before it is written out;
/// warnings and errors are written out at once.
inline constexpr std::chrono::seconds kLogFlushInterval{1};

/// Moves the previous log aside, then makes the default logger (console, then
/// the rotating file; level trace), flushed at every warning and error and
/// once every kLogFlushInterval. Gives the log file's path; on failure the
/// logger is left as it was.
std::expected<std::filesystem::path, std::string> open_log_files(const std::filesystem::path& folder);
/// "{path}: {system message}".
std::string log_file_error_text(const std::filesystem::path& path, std::error_code error);

}  // namespace pvr::startup
