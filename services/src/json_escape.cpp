#include "json_escape.h"

#include "text_helpers.h"

namespace {

// A raw control byte would make the payload unreadable JSON: each becomes \u00XX, after the
// other escaping, so nothing else changes.
std::string escapeControlCharacters(const std::string& text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string result;
  result.reserve(text.size());
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20) {
      result += "\\u00";
      result += hex[byte >> 4];
      result += hex[byte & 0xF];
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
