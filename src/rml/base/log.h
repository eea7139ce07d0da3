/// @file log.h The toolkit's log: every message goes to the system
/// interface's LogMessage.
#pragma once

#include <string_view>

namespace Rml {

class Log {
 public:
  enum Type { LT_ALWAYS = 0, LT_ERROR, LT_ASSERT, LT_WARNING, LT_INFO, LT_DEBUG, LT_MAX };

  /// A printf-style message.
  static void Message(Type type, const char* format, ...) __attribute__((format(printf, 2, 3)));
  /// A message as it stands.
  static void Text(Type type, std::string_view message);
};

}  // namespace Rml
