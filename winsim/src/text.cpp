#include <cstring>
#include <string>

#include "state.h"

namespace {

// Windows-1252 at 0x80-0x9F; 0xA0-0xFF equal Latin-1. The five unassigned bytes map to the
// C1 controls of the same value, as Windows maps them both ways.
constexpr char16_t cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

// Code page 437 at 0x80-0xFF.
constexpr char16_t cp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 0x80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 0x88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 0x90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 0x98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 0xA0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // 0xA8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 0xB0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // 0xB8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 0xC0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // 0xC8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 0xD0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // 0xD8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 0xE0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // 0xE8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 0xF0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // 0xF8
};

// Code page 437's best-fit substitutes (no WC_NO_BEST_FIT_CHARS) that are a quote, a
// backslash or a control byte, as Wine's tables give them; other characters without a byte of
// their own become the default character here.
constexpr struct {
  char16_t unit;
  char byte;
} cp437BestFit[] = {
    {0x00A4, 0x0F}, {0x00A7, 0x15}, {0x00A8, 0x22}, {0x00B6, 0x14}, {0x02BA, 0x22}, {0x0308, 0x22},
    {0x030E, 0x22}, {0x201C, 0x22}, {0x201D, 0x22}, {0x2022, 0x07}, {0x203C, 0x13}, {0x20DD, 0x09},
    {0x2190, 0x1B}, {0x2191, 0x18}, {0x2192, 0x1A}, {0x2193, 0x19}, {0x2194, 0x1D}, {0x2195, 0x12},
    {0x21A8, 0x17}, {0x2216, 0x5C}, {0x221F, 0x1C}, {0x25AC, 0x16}, {0x25B2, 0x1E}, {0x25BA, 0x10},
    {0x25BC, 0x1F}, {0x25C4, 0x11}, {0x25CB, 0x09}, {0x25D8, 0x08}, {0x25D9, 0x0A}, {0x263A, 0x01},
    {0x263B, 0x02}, {0x263C, 0x0F}, {0x2640, 0x0C}, {0x2642, 0x0B}, {0x2660, 0x06}, {0x2663, 0x05},
    {0x2665, 0x03}, {0x2666, 0x04}, {0x266A, 0x0D}, {0x266B, 0x0E}, {0x3007, 0x09}, {0xFF02, 0x22},
    {0xFF3C, 0x5C},
};

// Code page 932 (double-byte, Japanese) in part: ASCII, the half-width katakana, and only the
// characters below, which the tests use; every other character counts as unmapped. As measured
// under Wine, where the yen sign's best fit is the byte of the backslash, and several double-byte
// characters end in that byte.
constexpr struct {
  char16_t unit;
  unsigned char lead;
  unsigned char trail;  // 0: a single byte
} cp932Part[] = {
    {0x00A5, 0x5C, 0},     // yen sign, best fit
    {0x00A7, 0x81, 0x98},  // section sign
    {0x201C, 0x81, 0x67},  // left double quotation mark
    {0x201D, 0x81, 0x68},  // right double quotation mark
    {0x3042, 0x82, 0xA0},  // hiragana a
    {0x30A2, 0x83, 0x41},  // katakana a
    {0x30BD, 0x83, 0x5C},  // katakana so
    {0x80FD, 0x94, 0x5C},  // a kanji
    {0x8868, 0x95, 0x5C},  // another
    {0xFF3C, 0x81, 0x5F},  // fullwidth reverse solidus
};

// The bytes of one UTF-16 unit in code page 1252, 437 or 932; empty when it has none.
std::string encodeUnit(UINT codePage, char16_t unit) {
  if (unit < 0x80) return std::string(1, static_cast<char>(unit));
  if (codePage == 932) {
    if (unit >= 0xFF61 && unit <= 0xFF9F) return std::string(1, static_cast<char>(unit - 0xFEC0));
    for (const auto& entry : cp932Part) {
      if (entry.unit != unit) continue;
      std::string bytes(1, static_cast<char>(entry.lead));
      if (entry.trail != 0) bytes += static_cast<char>(entry.trail);
      return bytes;
    }
    return {};
  }
  if (codePage == 1252 && unit >= 0xA0 && unit <= 0xFF) {
    return std::string(1, static_cast<char>(unit));
  }
  const char16_t* table = codePage == 1252 ? cp1252High : cp437High;
  int size = codePage == 1252 ? 32 : 128;
  for (int i = 0; i < size; ++i) {
    if (table[i] == unit) return std::string(1, static_cast<char>(0x80 + i));
  }
  if (codePage == 437) {
    for (const auto& substitute : cp437BestFit) {
      if (substitute.unit == unit) return std::string(1, substitute.byte);
    }
  }
  return {};
}

// The code page a call converts into: CP_ACP and CP_OEMCP stand for the machine's.
UINT actualCodePage(UINT codePage) {
  if (codePage == CP_ACP) return 1252;
  if (codePage != CP_OEMCP) return codePage;
  winsim::detail::Machine& m = winsim::detail::machine();
  std::lock_guard guard(m.mutex);
  return m.oemCodePage;
}

bool isHigh(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLow(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void appendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// False when an unpaired surrogate is refused.
bool toUtf8(const WCHAR* wide, std::size_t length, bool strict, std::string& out) {
  for (std::size_t i = 0; i < length; ++i) {
    char16_t unit = wide[i];
    if (isHigh(unit) && i + 1 < length && isLow(wide[i + 1])) {
      char32_t code = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                      (static_cast<char32_t>(wide[i + 1]) - 0xDC00);
      appendUtf8(out, code);
      ++i;
    } else if (isHigh(unit) || isLow(unit)) {
      if (strict) return false;
      appendUtf8(out, 0xFFFD);
    } else {
      appendUtf8(out, unit);
    }
  }
  return true;
}

}  // namespace

int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWCH wide, int wideLength,
                               LPSTR multiByte, int multiByteSize, LPCCH defaultChar,
                               LPBOOL usedDefaultChar) {
  if (wide == nullptr || wideLength == 0 || wideLength < -1 || multiByteSize < 0 ||
      (multiByte == nullptr && multiByteSize > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::size_t length = 0;
  if (wideLength == -1) {
    while (wide[length] != 0) ++length;
    ++length;  // the terminator is converted and counted too
  } else {
    length = static_cast<std::size_t>(wideLength);
  }

  std::string out;
  if (codePage == CP_UTF8) {
    // UTF-8 has no default character: Windows refuses both arguments.
    if (defaultChar != nullptr || usedDefaultChar != nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    if ((flags & ~WC_ERR_INVALID_CHARS) != 0) {
      SetLastError(ERROR_INVALID_FLAGS);
      return 0;
    }
    if (!toUtf8(wide, length, (flags & WC_ERR_INVALID_CHARS) != 0, out)) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    }
  } else if (UINT page = actualCodePage(codePage); page == 1252 || page == 437 || page == 932) {
    // One default character for each unit without bytes of its own, a surrogate pair's two
    // units included.
    char fallback = defaultChar != nullptr ? *defaultChar : '?';
    bool used = false;
    for (std::size_t i = 0; i < length; ++i) {
      std::string bytes = encodeUnit(page, wide[i]);
      if (bytes.empty()) {
        used = true;
        out.push_back(fallback);
      } else {
        out += bytes;
      }
    }
    if (usedDefaultChar != nullptr) *usedDefaultChar = used ? TRUE : FALSE;
  } else {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }

  int needed = static_cast<int>(out.size());
  if (multiByteSize == 0) return needed;
  if (needed > multiByteSize) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(multiByte, out.data(), out.size());
  return needed;
}

namespace winsim {

bool setOemCodePage(UINT codePage) {
  if (codePage != 437 && codePage != 932) return false;
  detail::Machine& m = detail::machine();
  std::lock_guard guard(m.mutex);
  m.oemCodePage = codePage;
  return true;
}

}  // namespace winsim
