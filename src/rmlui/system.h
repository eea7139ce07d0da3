/// @file system.h The toolkit's system and file services: its log into the
/// program's, cursors, the clipboard and text input through a platform, and
/// files read from the working directory.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <string_view>

#include "rml/base/interfaces.h"
#include "rmlui/platform.h"

namespace pvr::rmlui {

/// The cursor a page's style names: "pointer", "text", "move" (and every
/// name that begins with "rmlui-scroll"), "resize", "cross", "unavailable",
/// "wait"; any other name is the default.
sdl::CursorKind cursor_kind_of(std::string_view name);

/// The toolkit's system interface. Its log lines reach the program's log as
/// "RmlUi: {}" (error, critical for asserts, warn, debug, and info for the
/// rest); platform failures are logged and otherwise change nothing.
class System final : public Rml::SystemInterface {
 public:
  explicit System(std::unique_ptr<Platform> platform) : platform_(std::move(platform)) {}
  ~System() override;

  bool LogMessage(Rml::Log::Type type, const Rml::String& message) override;
  /// Makes the cursor on first use, then shows it.
  void SetMouseCursor(const Rml::String& cursor_name) override;
  void SetClipboardText(const Rml::String& text) override;
  void GetClipboardText(Rml::String& text) override;
  void ActivateKeyboard(Rml::Vector2f caret_position, float line_height) override;
  void DeactivateKeyboard() override;

 private:
  std::unique_ptr<Platform> platform_;
  std::array<bool, 8> made_{};  ///< the cursors the platform made, by kind
};

/// Files by path (UTF-8, relative to the working directory unless
/// absolute), opened for reading in binary; handles count from 1 and 0
/// means the file didn't open.
class Files final : public Rml::FileInterface {
 public:
  ~Files() override;

  Rml::FileHandle Open(const Rml::String& path) override;
  void Close(Rml::FileHandle file) override;
  std::size_t Read(void* buffer, std::size_t size, Rml::FileHandle file) override;
  bool Seek(Rml::FileHandle file, long offset, int origin) override;
  std::size_t Tell(Rml::FileHandle file) override;

  /// How many files are open.
  std::size_t open_count() const { return streams_.size(); }

 private:
  std::ifstream* stream(Rml::FileHandle file);

  std::map<std::uint64_t, std::ifstream> streams_;
  std::uint64_t next_ = 1;
};

}  // namespace pvr::rmlui
