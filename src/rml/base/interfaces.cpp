/// @file interfaces.cpp The default system and file interfaces, the
/// registration and the log.
#include "rml/base/interfaces.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>


namespace Rml {

namespace {

// Holds the fallbacks used when the host registers nothing, the three registered interface
// pointers, and the formatting of log messages. The getters for the system and file interfaces
// return a built-in object while the registered pointer is null; the render interface has no such
// fallback, so its getter can give null. Log calls look up the system interface each time, so a
// newly registered one receives the next message.
const auto start_time = std::chrono::steady_clock::now();

class DefaultFiles final : public FileInterface {
 public:
  FileHandle Open(const String& path) override {
    // The FILE pointer itself serves as the handle, so a failed fopen turns into the 0 that
    // LoadFile tests for.
    return reinterpret_cast<FileHandle>(std::fopen(path.c_str(), "rb"));
  }
  void Close(FileHandle file) override { std::fclose(reinterpret_cast<std::FILE*>(file)); }
  std::size_t Read(void* buffer, std::size_t size, FileHandle file) override {
    return std::fread(buffer, 1, size, reinterpret_cast<std::FILE*>(file));
  }
  bool Seek(FileHandle file, long offset, int origin) override {
    return std::fseek(reinterpret_cast<std::FILE*>(file), offset, origin) == 0;
  }
  std::size_t Tell(FileHandle file) override {
    const long at = std::ftell(reinterpret_cast<std::FILE*>(file));
    // ftell reports failure as -1, which would become a huge size if it were cast unchecked.
    return at < 0 ? 0 : static_cast<std::size_t>(at);
  }
};

SystemInterface default_system;
DefaultFiles default_files;
SystemInterface* system_interface = nullptr;
FileInterface* file_interface = nullptr;
RenderInterface* render_interface = nullptr;

}  // namespace

SystemInterface::~SystemInterface() = default;

double SystemInterface::GetElapsedTime() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_time).count();
}

int SystemInterface::TranslateString(String& translated, const String& input) {
  translated = input;
  return 0;
}

void SystemInterface::JoinPath(String& translated_path, const String& document_path, const String& path) {
  // A colon anywhere makes the path count as absolute, which covers drive letters and URL schemes
  // as well as a leading slash.
  if (!path.empty() && (path.front() == '/' || path.find(':') != String::npos)) {
    translated_path = path;
    return;
  }
  // The cut keeps the separator: ui/menu/main.rml with a.png gives ui/menu/a.png. A document path
  // without a separator leaves the path as it is.
  const auto slash = document_path.find_last_of("/\\");
  translated_path = slash == String::npos ? path : document_path.substr(0, slash + 1) + path;
}

bool SystemInterface::LogMessage(Log::Type type, const String& message) {
  // Relies on the order of the enum: values 0 to 3 are printed, LT_INFO and LT_DEBUG are dropped.
  if (type <= Log::LT_WARNING) std::fprintf(stderr, "%s\n", message.c_str());
  return true;
}

void SystemInterface::SetMouseCursor(const String&) {}
void SystemInterface::SetClipboardText(const String&) {}
void SystemInterface::GetClipboardText(String& text) { text.clear(); }
void SystemInterface::ActivateKeyboard(Vector2f, float) {}
void SystemInterface::DeactivateKeyboard() {}

FileInterface::~FileInterface() = default;

std::size_t FileInterface::Length(FileHandle file) {
  // The position is remembered and restored, so a caller can ask for the length in the middle of
  // reading.
  const std::size_t at = Tell(file);
  Seek(file, 0, SEEK_END);
  const std::size_t length = Tell(file);
  Seek(file, static_cast<long>(at), SEEK_SET);
  return length;
}

bool FileInterface::LoadFile(const String& path, String& out_data) {
  const FileHandle file = Open(path);
  if (file == 0) return false;
  out_data.resize(Length(file));
  // Trims the text to the bytes really read, in case Read delivers fewer than Length promised.
  out_data.resize(Read(out_data.data(), out_data.size(), file));
  Close(file);
  return true;
}

RenderInterface::~RenderInterface() = default;
void RenderInterface::SetTransform(const Matrix4f*) {}

void SetSystemInterface(SystemInterface* value) { system_interface = value; }
SystemInterface* GetSystemInterface() { return system_interface ? system_interface : &default_system; }
void SetFileInterface(FileInterface* value) { file_interface = value; }
FileInterface* GetFileInterface() { return file_interface ? file_interface : &default_files; }
void SetRenderInterface(RenderInterface* value) { render_interface = value; }
RenderInterface* GetRenderInterface() { return render_interface; }

void Log::Message(Type type, const char* format, ...) {
  va_list args;
  va_start(args, format);
  // vsnprintf uses up the argument list it is given, so the measuring pass runs on a copy and the
  // writing pass on the original.
  va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  String text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  // The extra byte is the terminator, which lands on the string's own. A format that fails or is
  // empty still logs an empty text.
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
  va_end(args);
  GetSystemInterface()->LogMessage(type, text);
}

void Log::Text(Type type, std::string_view message) { GetSystemInterface()->LogMessage(type, String(message)); }

}  // namespace Rml
