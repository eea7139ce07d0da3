/// @file match_mark.cpp The match mark's version fields and its page.
#include "app/overlays/match_mark.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>

#include "app/overlays/version_model.h"
#include "assets/schemes/builtin_schemes.h"
#include "filesystem/game_folder.h"
#include "filesystem/text.h"

namespace pvr::app {

namespace {

constexpr std::string_view kWaExe = "WA.exe";

std::filesystem::path with_slashes(const std::filesystem::path& path) {
  std::string text = path.string();
  std::ranges::replace(text, '\\', '/');
  return std::filesystem::path(std::move(text));
}

}  // namespace

std::optional<std::string> wa_version_text(const std::filesystem::path& folder) {
  const filesystem::GameFolder game(folder);
  const std::optional<utils::Bytes> exe = game.read_whole(kWaExe);
  if (!exe) {
    spdlog::info("the match's mark names no WA version: {} has no {}", filesystem::utf8_of_path(folder), kWaExe);
    return std::nullopt;
  }
  const auto version = assets::exe_version(*exe);
  if (!version) {
    spdlog::info("the match's mark names no WA version: {}'s version doesn't read ({})", kWaExe,
                 static_cast<int>(version.error()));
    return std::nullopt;
  }
  std::string text = fmt::format("{}.{}.{}", version->major, version->minor, version->build);
  if (version->private_part != 0) text += fmt::format(".{}", version->private_part);
  return text;
}

bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b) {
  // path's own comparison goes element by element, so doubled separators
  // count once; only the backslash needs making a separator here.
  return with_slashes(a) == with_slashes(b);
}

void MatchMark::update(rmlui::UI& ui, bool wanted, const std::filesystem::path& folder) {
  if (wanted && (!folder_ || !same_folder(*folder_, folder))) {
    folder_ = folder;
    failed_document_.reset();
    const std::optional<std::string> version = wa_version_text(folder);
    // Both fields are always tried; the first failure is the one told.
    auto known = ui.set_model_value(kVersionModel, kWaKnown, version.has_value());
    auto text = ui.set_model_value(kVersionModel, kWaVersion, version.value_or(std::string()));
    if (!known) {
      spdlog::error("the match's mark can't name the WA version: {}", known.error());
    } else if (!text) {
      spdlog::error("the match's mark can't name the WA version: {}", text.error());
    }
  }
  if (wanted == shown_) return;
  if (!wanted) {
    ui.close_page(kMatchMarkPage);
    shown_ = false;
    return;
  }
  // A part of the screen that can't be drawn is told once, not every turn:
  // after a failure the document is read again only once its file changed.
  const DocumentState document = document_state(path_);
  if (failed_document_ && *failed_document_ == document) return;
  if (auto loaded = ui.load_page(kMatchMarkPage, path_, rmlui::PageMode::overlay); !loaded) {
    if (!failed_document_) spdlog::error("the match's mark doesn't show: {}", loaded.error());
    failed_document_ = document;
    return;
  }
  shown_ = true;
  failed_document_.reset();
}

MatchMark::DocumentState MatchMark::document_state(const std::filesystem::path& path) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (error || !std::filesystem::exists(status)) return {};
  DocumentState state{true, 0, {}};
  state.size = std::filesystem::file_size(path, error);
  if (error) state.size = 0;
  state.written = std::filesystem::last_write_time(path, error);
  if (error) state.written = {};
  return state;
}

}  // namespace pvr::app
