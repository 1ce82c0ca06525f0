#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "measured_under_wine.h"
#include "winsim/control.h"

namespace {

struct Converted {
  int result;
  DWORD error;  // the last error when the result is 0
  std::string bytes;
  BOOL usedDefault;
};

Converted convert(UINT codePage, const std::u16string& wide, int wideLength = -2,
                  LPCCH defaultChar = nullptr) {
  if (wideLength == -2) wideLength = static_cast<int>(wide.size());
  std::string buffer(64, '#');
  BOOL used = 2;
  BOOL* usedPointer = codePage == CP_UTF8 ? nullptr : &used;
  SetLastError(0);
  int result = WideCharToMultiByte(codePage, 0, wide.c_str(), wideLength, buffer.data(), 64,
                                   defaultChar, usedPointer);
  DWORD error = GetLastError();
  buffer.resize(result > 0 ? static_cast<std::size_t>(result) : 0);
  return {result, error, buffer, used};
}

TEST(Text, Utf8CoversTheWholeOfUtf16) {
  struct Case {
    const char* name;
    std::u16string wide;
    std::string bytes;
  };
  std::vector<Case> cases = {
      {"ascii", u"abc", "abc"},
      {"two bytes", u"\u00fc\u00df", "\xC3\xBC\xC3\x9F"},
      {"three bytes", u"\u20ac\u263a", "\xE2\x82\xAC\xE2\x98\xBA"},
      {"surrogate pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
      {"last plane", u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
      {"high alone", std::u16string{u'a', 0xD83D, u'b'},
       "a\xEF\xBF\xBD"
       "b"},
      {"low alone", std::u16string{0xDE00, u'b'},
       "\xEF\xBF\xBD"
       "b"},
      {"high at the end", std::u16string{u'a', 0xD83D}, "a\xEF\xBF\xBD"},
      {"pair reversed", std::u16string{0xDE00, 0xD83D}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    Converted got = convert(CP_UTF8, c.wide);
    EXPECT_EQ(got.bytes, c.bytes) << c.name;
    EXPECT_EQ(got.result, static_cast<int>(c.bytes.size())) << c.name;
  }
}

TEST(Text, Utf8RefusesDefaultCharacterArgumentsAndCanRefuseLoneSurrogates) {
  const std::u16string lone{u'a', 0xD800};
  char buffer[16];
  BOOL used = FALSE;
  SetLastError(0);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, buffer, 16, nullptr, &used), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone.c_str(), 2, buffer, 16, nullptr,
                                nullptr),
            0);
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
  EXPECT_EQ(
      WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, u"ok", 2, buffer, 16, nullptr, nullptr),
      2);
}

TEST(Text, SizingAndTheTerminator) {
  const char16_t* text = u"\u00fcber";  // 5 bytes in UTF-8, 4 in 1252
  char buffer[8];
  for (UINT codePage : {CP_UTF8, CP_ACP, CP_OEMCP}) {
    int length = codePage == CP_UTF8 ? 5 : 4;
    SCOPED_TRACE(codePage);
    EXPECT_EQ(WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, nullptr, nullptr), length + 1);
    EXPECT_EQ(WideCharToMultiByte(codePage, 0, text, 4, nullptr, 0, nullptr, nullptr), length);
    ASSERT_EQ(WideCharToMultiByte(codePage, 0, text, -1, buffer, length + 1, nullptr, nullptr),
              length + 1);
    EXPECT_EQ(buffer[length], '\0');
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(codePage, 0, text, -1, buffer, length, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  }
}

TEST(Text, BadArgumentsAreRefused) {
  char buffer[8];
  struct Case {
    UINT codePage;
    const char16_t* wide;
    int wideLength;
    int size;
  };
  for (const Case& c : std::vector<Case>{{CP_UTF8, u"a", 0, 8},
                                         {CP_UTF8, nullptr, 1, 8},
                                         {CP_UTF8, u"a", -3, 8},
                                         {CP_UTF8, u"a", 1, -1},
                                         {12345, u"a", 1, 8}}) {
    SetLastError(0);
    EXPECT_EQ(
        WideCharToMultiByte(c.codePage, 0, c.wide, c.wideLength, buffer, c.size, nullptr, nullptr),
        0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
}

// CP_ACP is Windows-1252 and CP_OEMCP code page 437 on the simulated machine.
TEST(Text, SingleByteCodePagesMapTheirTables) {
  struct Case {
    UINT codePage;
    char16_t unit;
    unsigned char byte;
  };
  std::vector<Case> cases = {
      {CP_ACP, u'A', 'A'},
      {CP_ACP, 0x20AC, 0x80},
      {CP_ACP, 0x0081, 0x81},
      {CP_ACP, 0x201A, 0x82},
      {CP_ACP, 0x2122, 0x99},
      {CP_ACP, 0x0178, 0x9F},
      {CP_ACP, 0x00A0, 0xA0},
      {CP_ACP, 0x00FC, 0xFC},
      {CP_ACP, 0x00FF, 0xFF},
      {CP_OEMCP, u'z', 'z'},
      {CP_OEMCP, 0x00C7, 0x80},
      {CP_OEMCP, 0x00FC, 0x81},
      {CP_OEMCP, 0x20A7, 0x9E},
      {CP_OEMCP, 0x2310, 0xA9},
      {CP_OEMCP, 0x2591, 0xB0},
      {CP_OEMCP, 0x256C, 0xCE},
      {CP_OEMCP, 0x2580, 0xDF},
      {CP_OEMCP, 0x03B1, 0xE0},
      {CP_OEMCP, 0x00DF, 0xE1},
      {CP_OEMCP, 0x221A, 0xFB},
      {CP_OEMCP, 0x00A0, 0xFF},
      // Best fit, as under Wine: a curly quote, a fullwidth backslash, the section sign.
      {CP_OEMCP, 0x201C, '"'},
      {CP_OEMCP, 0xFF3C, '\\'},
      {CP_OEMCP, 0x00A7, 0x15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "code page " << c.codePage << ", U+" << std::hex << static_cast<int>(c.unit));
    Converted got = convert(c.codePage, std::u16string(1, c.unit));
    ASSERT_EQ(got.result, 1);
    EXPECT_EQ(static_cast<unsigned char>(got.bytes[0]), c.byte);
    EXPECT_FALSE(got.usedDefault);
  }
}

TEST(Text, UnmappableCharactersBecomeTheDefaultCharacter) {
  struct Case {
    UINT codePage;
    std::u16string wide;
    const char* defaultChar;
    std::string bytes;
  };
  std::vector<Case> cases = {
      {CP_ACP, u"a\u0100b", nullptr, "a?b"},  {CP_ACP, u"\u263a", "*", "*"},
      {CP_ACP, u"\U0001F600", nullptr, "??"},  // one per unit of the pair
      {CP_ACP, u"\u0080", nullptr, "?"},      {CP_OEMCP, u"\u20ac", nullptr, "?"},
      {CP_OEMCP, u"\u00fe", "_", "_"},
  };
  for (const Case& c : cases) {
    Converted got = convert(c.codePage, c.wide, -2, c.defaultChar);
    EXPECT_EQ(got.bytes, c.bytes);
    EXPECT_TRUE(got.usedDefault) << c.bytes;
  }
  EXPECT_FALSE(convert(CP_OEMCP, u"plain").usedDefault);
}

// The other tests of text conversions find code page 437 as the OEM code page.
class OemCodePage : public ::testing::Test {
 protected:
  void SetUp() override { winsim::reset(); }
  void TearDown() override { winsim::reset(); }
};

// Twin: services/e2e/platform_test.cpp, CodePage932.ConvertsAsWinsimModelsIt.
TEST_F(OemCodePage, CodePage932AsMeasuredUnderWine) {
  ASSERT_TRUE(winsim::setOemCodePage(932));
  for (const measured::Cp932Conversion& c : measured::cp932Conversions()) {
    for (UINT codePage : {CP_OEMCP, 932u}) {
      SCOPED_TRACE(::testing::Message() << c.name << ", code page " << codePage);
      Converted got = convert(codePage, c.text);
      EXPECT_EQ(got.bytes, c.bytes);
      EXPECT_EQ(got.result, static_cast<int>(c.bytes.size()));
      EXPECT_EQ(got.usedDefault != FALSE, c.usedDefault);
    }
  }
  char buffer[8];
  EXPECT_EQ(WideCharToMultiByte(932, 0, measured::cp932SizedText, -1, nullptr, 0, nullptr, nullptr),
            measured::cp932SizedBytes);
  SetLastError(0);
  EXPECT_EQ(WideCharToMultiByte(932, 0, measured::cp932SizedText, -1, buffer,
                                measured::cp932SizedBytes - 1, nullptr, nullptr),
            0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST_F(OemCodePage, Is437Or932UntilReset) {
  const std::u16string text = u"\u30bd\u00e4";  // katakana so, a-umlaut (0x84 in 437)
  EXPECT_EQ(convert(CP_OEMCP, text).bytes, "?\x84");
  EXPECT_FALSE(winsim::setOemCodePage(1252));
  ASSERT_TRUE(winsim::setOemCodePage(932));
  EXPECT_EQ(convert(CP_OEMCP, text).bytes, "\x83\x5c?");
  EXPECT_EQ(convert(437, text).bytes, "?\x84");
  EXPECT_EQ(convert(CP_ACP, text).bytes, "?\xe4");
  winsim::reset();
  EXPECT_EQ(convert(CP_OEMCP, text).bytes, "?\x84");
}

}  // namespace
