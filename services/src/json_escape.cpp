#include "json_escape.h"

#include "text_helpers.h"

namespace {

template <class Char>
void appendUnicodeEscape(std::basic_string<Char>& text, unsigned code) {
  static const char hex[] = "0123456789ABCDEF";
  for (char c : {'\\', 'u', '0', '0', hex[(code >> 4) & 0xF], hex[code & 0xF]}) {
    text += static_cast<Char>(c);
  }
}

// A raw control byte would make the payload unreadable JSON: each becomes \u00XX, after the
// other escaping, so nothing else changes.
std::string escapeControlCharacters(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  for (char c : text) {
    auto unit = static_cast<unsigned char>(c);
    if (unit < 0x20) {
      appendUnicodeEscape(result, unit);
    } else {
      result += c;
    }
  }
  return result;
}

// The one byte below 0x80 that the OEM conversion makes of a unit, or -1 when it makes another:
// a character of its own, a multi-byte one, or a substitute that needs no escaping.
int oemAsciiByte(WCHAR unit) {
  if (unit < 0x80) return unit;
  char bytes[4] = {};
  if (WideCharToMultiByte(CP_OEMCP, 0, &unit, 1, bytes, sizeof bytes, nullptr, nullptr) != 1) {
    return -1;
  }
  auto converted = static_cast<unsigned char>(bytes[0]);
  return converted < 0x80 ? converted : -1;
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
  std::basic_string<WCHAR> escaped;
  escaped.reserve(name.size());
  for (WCHAR unit : name) {
    // By what the conversion makes of the unit: its best-fit substitute of a curly quote is a
    // quote, and of a symbol such as U+00A7 a control byte of the code page.
    int converted = oemAsciiByte(unit);
    if (converted == '\\' || converted == '"') {
      escaped += static_cast<WCHAR>('\\');
      escaped += unit;
    } else if (converted >= 0 && converted < 0x20) {
      appendUnicodeEscape(escaped, static_cast<unsigned>(converted));
    } else {
      escaped += unit;
    }
  }
  return escaped;
}
