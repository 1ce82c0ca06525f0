#include "text_helpers.h"

#include "services_fixture.h"

TEST(ReplaceAll, OccurrencesLeftToRightNeverRescanned) {
  struct Case {
    std::string text, search, replacement, result;
  };
  const Case cases[] = {
      {"", "\\", "\\\\", ""},   {"plain", "\\", "\\\\", "plain"},
      {"aaa", "aa", "b", "ba"}, {"a\\b\\c", "\\", "\\\\", "a\\\\b\\\\c"},
      {"a", "a", "aa", "aa"},   {"\"q\"", "\"", "\\\"", "\\\"q\\\""},
  };
  for (Case c : cases) {
    replaceAll(c.text, c.search, c.replacement);
    EXPECT_EQ(c.text, c.result) << c.search << " -> " << c.replacement;
  }
}

TEST(ContainsIgnoreCase, FoldsOnlyAsciiLetters) {
  struct Case {
    std::string text, needle;
    bool found;
  };
  const Case cases[] = {
      {"\\Device\\Tools\\Player.exe", "pLAYER.EXE", true},
      {"\\Device\\Tools\\Player.exe", "Playerx.exe", false},
      {"caf\xC9", "caf\xE9", false},  // accented letters match only themselves
      {"caf\xE9", "CAF\xE9", true},
      {"any", "", true},
      {"", "", false},  // an empty text contains nothing
      {"ab", "abc", false},
      {"[x]", "{X}", false},  // only a..z are folded
  };
  for (const Case& c : cases) EXPECT_EQ(containsIgnoreCase(c.text, c.needle), c.found) << c.needle;
}

TEST(ToOemString, ConvertsWithoutTheTerminator) {
  std::string output = "old";
  toOemString(output, u"");
  EXPECT_EQ(output, "");
  toOemString(output, u"{0.0.0.00000000}.{abc}");
  EXPECT_EQ(output, "{0.0.0.00000000}.{abc}");
  toOemString(output, u"Lautsprecher \u00e4");  // code page 437 has the a-umlaut at 0x84
  EXPECT_EQ(output, "Lautsprecher \x84");
}

class WindowTitle : public ::testing::Test {
 protected:
  void SetUp() override { winsim::reset(); }
};

TEST_F(WindowTitle, IsUtf8WithExactlyItsBytes) {
  HWND window = addTestWindow(u"Gr\u00fc\u00dfe \u263a", 1);
  std::string title = getWindowTitleUtf8(window);
  EXPECT_EQ(title,
            "Gr\xC3\xBC\xC3\x9F"
            "e \xE2\x98\xBA");
  EXPECT_EQ(title.size(), 11u);
}

TEST_F(WindowTitle, NoTitleAndNoWindowGiveTheEmptyText) {
  EXPECT_EQ(getWindowTitleUtf8(addTestWindow(u"", 1)), "");
  HWND gone = addTestWindow(u"gone", 1);
  winsim::destroyWindow(gone);
  EXPECT_EQ(getWindowTitleUtf8(gone), "");
}

TEST_F(WindowTitle, ATitleThatGrewIsCutToTheLengthFirstReported) {
  winsim::Window grown;
  grown.title = u"abcdefgh";
  grown.reportedTitleLength = 3;
  HWND window = winsim::addWindow(grown);
  EXPECT_EQ(getWindowTitleUtf8(window), "abc");
}
