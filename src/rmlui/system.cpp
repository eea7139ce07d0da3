/// @file system.cpp The toolkit's log, cursors, clipboard, text input and
/// files.
#include "rmlui/system.h"

#include <cstdio>
#include <filesystem>

#include <spdlog/spdlog.h>

namespace pvr::rmlui {

// Serves the toolkit in two ways: System turns its log, cursor, clipboard and keyboard calls into
// spdlog lines and Platform calls, and Files reads files through numbered streams. System
// remembers in made_ which cursors exist, so a cursor is made once and shown many times. Files
// keeps its open streams in a map; Open adds one, Read, Seek and Tell look it up by handle, and
// Close drops it.
sdl::CursorKind cursor_kind_of(std::string_view name) {
  using Kind = sdl::CursorKind;
  if (name == "pointer") return Kind::pointer;
  if (name == "text") return Kind::text;
  if (name == "move" || name.starts_with("rmlui-scroll")) return Kind::move;
  if (name == "resize") return Kind::resize;
  if (name == "cross") return Kind::cross;
  if (name == "unavailable") return Kind::unavailable;
  if (name == "wait") return Kind::wait;
  return Kind::standard;
}

System::~System() = default;

// The result true tells the toolkit to carry on after the message, also after a failed assert,
// where false would ask for a debugger break.
bool System::LogMessage(Rml::Log::Type type, const Rml::String& message) {
  spdlog::level::level_enum level = spdlog::level::info;
  switch (type) {
    case Rml::Log::LT_ERROR: level = spdlog::level::err; break;
    case Rml::Log::LT_ASSERT: level = spdlog::level::critical; break;
    case Rml::Log::LT_WARNING: level = spdlog::level::warn; break;
    case Rml::Log::LT_DEBUG: level = spdlog::level::debug; break;
    default: break;
  }
  spdlog::log(level, "RmlUi: {}", message);
  return true;
}

void System::SetMouseCursor(const Rml::String& cursor_name) {
  const sdl::CursorKind kind = cursor_kind_of(cursor_name);
  bool& made = made_.at(static_cast<std::size_t>(kind));
  if (!made) {
    // A failure leaves the kind's flag false, so the next request for it tries to make the cursor
    // again.
    if (auto result = platform_->make_cursor(kind); !result) {
      spdlog::debug("no {} cursor: {}", cursor_name, result.error());
      return;
    }
    made = true;
  }
  if (auto shown = platform_->show_cursor(kind); !shown) {
    spdlog::debug("the {} cursor doesn't show: {}", cursor_name, shown.error());
  }
}

void System::SetClipboardText(const Rml::String& text) {
  if (auto copied = platform_->set_clipboard_text(text); !copied) spdlog::warn("nothing copied: {}", copied.error());
}

void System::GetClipboardText(Rml::String& text) { text = platform_->clipboard_text(); }

void System::ActivateKeyboard(Rml::Vector2f caret_position, float line_height) {
  if (auto moved = platform_->set_text_input_area(caret_position.x, caret_position.y, line_height); !moved) {
    spdlog::debug("the input method's window stays where it was: {}", moved.error());
  }
  // Text input that already runs isn't started twice; such a call just moves the input area.
  if (platform_->text_input_active()) return;
  if (auto started = platform_->start_text_input(); !started) spdlog::warn("no text input: {}", started.error());
}

void System::DeactivateKeyboard() {
  if (auto stopped = platform_->stop_text_input(); !stopped) spdlog::warn("text input goes on: {}", stopped.error());
}

Files::~Files() = default;

Rml::FileHandle Files::Open(const Rml::String& path) {
  // The char8_t copy makes the path read as UTF-8 on every platform; plain chars would be taken in
  // the native encoding, which on Windows may differ.
  const std::u8string utf8(path.begin(), path.end());
  // Only a regular file is read: a folder opens as a stream too, and its
  // end lies far past any size a page could have.
  std::error_code error;
  // With the error code, a missing file gives false here instead of an exception.
  if (!std::filesystem::is_regular_file(std::filesystem::path(utf8), error)) return 0;
  std::ifstream stream(std::filesystem::path(utf8), std::ios::binary);
  if (!stream.is_open()) return 0;
  // Numbers aren't reused after Close, so an old handle finds no stream rather than a newer
  // file's.
  const std::uint64_t handle = next_++;
  streams_.emplace(handle, std::move(stream));
  return static_cast<Rml::FileHandle>(handle);
}

void Files::Close(Rml::FileHandle file) { streams_.erase(file); }

std::ifstream* Files::stream(Rml::FileHandle file) {
  const auto found = streams_.find(file);
  return found == streams_.end() ? nullptr : &found->second;
}

std::size_t Files::Read(void* buffer, std::size_t size, Rml::FileHandle file) {
  std::ifstream* in = stream(file);
  if (in == nullptr || size == 0) return 0;
  in->read(static_cast<char*>(buffer), static_cast<std::streamsize>(size));
  // A short read at the end counts what came: with 10 bytes left and a size of 16 it returns 10.
  return static_cast<std::size_t>(in->gcount());
}

bool Files::Seek(Rml::FileHandle file, long offset, int origin) {
  std::ifstream* in = stream(file);
  if (in == nullptr) return false;
  // A read that reached the end leaves the fail bit set, and seekg would then do nothing.
  in->clear();
  const std::ios::seekdir from = origin == SEEK_CUR ? std::ios::cur : origin == SEEK_END ? std::ios::end : std::ios::beg;
  in->seekg(offset, from);
  return !in->fail();
}

std::size_t Files::Tell(Rml::FileHandle file) {
  std::ifstream* in = stream(file);
  if (in == nullptr) return 0;
  // Without this, tellg gives -1 after a read past the end.
  in->clear();
  const auto at = in->tellg();
  return at < 0 ? 0 : static_cast<std::size_t>(at);
}

}  // namespace pvr::rmlui
