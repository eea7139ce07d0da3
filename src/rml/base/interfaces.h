/// @file interfaces.h What the host program implements for the toolkit:
/// system services, files and rendering, and where they are registered.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rml/base/log.h"
#include "rml/base/types.h"

namespace Rml {

/// Time, logging, cursors, the clipboard and text input. Every operation has
/// a default that does nothing useful beyond logging to the standard error.
class SystemInterface {
 public:
  virtual ~SystemInterface();
  /// Seconds since the toolkit started.
  virtual double GetElapsedTime();
  /// Translates a text shown on a page; the default keeps it. Gives the
  /// number of translations made.
  virtual int TranslateString(String& translated, const String& input);
  /// The path of a file a document names, relative to the document's own path
  /// unless it is absolute.
  virtual void JoinPath(String& translated_path, const String& document_path, const String& path);
  /// Takes one log message; true to go on.
  virtual bool LogMessage(Log::Type type, const String& message);
  virtual void SetMouseCursor(const String& cursor_name);
  virtual void SetClipboardText(const String& text);
  virtual void GetClipboardText(String& text);
  virtual void ActivateKeyboard(Vector2f caret_position, float line_height);
  virtual void DeactivateKeyboard();
};

using FileHandle = std::uintptr_t;

/// Reads the files documents, style sheets and pictures come from. Handle 0
/// means the file didn't open.
class FileInterface {
 public:
  virtual ~FileInterface();
  virtual FileHandle Open(const String& path) = 0;
  virtual void Close(FileHandle file) = 0;
  virtual std::size_t Read(void* buffer, std::size_t size, FileHandle file) = 0;
  /// origin is SEEK_SET, SEEK_CUR or SEEK_END.
  virtual bool Seek(FileHandle file, long offset, int origin) = 0;
  virtual std::size_t Tell(FileHandle file) = 0;
  /// The file's length, through Seek and Tell.
  virtual std::size_t Length(FileHandle file);
  /// The whole file, through Open, Length, Read and Close; false when it
  /// doesn't open.
  virtual bool LoadFile(const String& path, String& out_data);
};

/// Draws what the toolkit hands over. Geometry is compiled once and drawn
/// every frame with a translation; textures are loaded from sources or
/// generated from premultiplied RGBA bytes.
class RenderInterface {
 public:
  virtual ~RenderInterface();
  virtual CompiledGeometryHandle CompileGeometry(Span<const Vertex> vertices, Span<const int> indices) = 0;
  virtual void RenderGeometry(CompiledGeometryHandle geometry, Vector2f translation, TextureHandle texture) = 0;
  virtual void ReleaseGeometry(CompiledGeometryHandle geometry) = 0;
  /// Loads a picture named by a page (its "src"); sets its size in pixels.
  virtual TextureHandle LoadTexture(Vector2i& texture_dimensions, const String& source) = 0;
  /// A texture of width x height premultiplied RGBA pixels, rows top down.
  virtual TextureHandle GenerateTexture(Span<const byte> source, Vector2i source_dimensions) = 0;
  virtual void ReleaseTexture(TextureHandle texture) = 0;
  virtual void EnableScissorRegion(bool enable) = 0;
  /// The region in window pixels that later draws are clipped to.
  virtual void SetScissorRegion(Rectanglei region) = 0;
  /// The transform of later draws; null for none.
  virtual void SetTransform(const Matrix4f* transform);
};

/// Registration; the system and file interfaces have built-in defaults when
/// none is set. The interfaces stay the caller's.
void SetSystemInterface(SystemInterface* system_interface);
SystemInterface* GetSystemInterface();
void SetFileInterface(FileInterface* file_interface);
FileInterface* GetFileInterface();
void SetRenderInterface(RenderInterface* render_interface);
RenderInterface* GetRenderInterface();

}  // namespace Rml
