#include "json_escape.h"

#include <type_traits>

#include "text_helpers.h"

namespace {

// A raw control character would make the payload unreadable JSON: each becomes \u00XX, after
// the other escaping, so nothing else changes.
template <class Char>
std::basic_string<Char> escapeControlCharacters(const std::basic_string<Char>& text) {
  static const char hex[] = "0123456789ABCDEF";
  std::basic_string<Char> result;
  result.reserve(text.size());
  for (Char c : text) {
    auto unit = static_cast<std::make_unsigned_t<Char>>(c);
    if (unit < 0x20) {
      for (char escape : {'\\', 'u', '0', '0', hex[unit >> 4], hex[unit & 0xF]}) {
        result += static_cast<Char>(escape);
      }
    } else {
      result += c;
    }
  }
  return result;
}

}  // namespace

std::string escapeImagePath(std::string path) {
  replaceAll(path, "\\", "\\\\");
  return escapeControlCharacters(path);
}

std::string escapeWindowTitle(std::string title) {
  replaceAll(title, "\\", "\\\\");
  replaceAll(title, "\"", "\\\"");
  return escapeControlCharacters(title);
}

std::basic_string<WCHAR> escapeSourceName(std::basic_string<WCHAR> name) {
  // One pass gives what the title's two replacements give: neither rescans what it inserted.
  std::basic_string<WCHAR> escaped;
  escaped.reserve(name.size());
  for (WCHAR unit : name) {
    if (unit == '\\' || unit == '"') escaped += static_cast<WCHAR>('\\');
    escaped += unit;
  }
  return escapeControlCharacters(escaped);
}
