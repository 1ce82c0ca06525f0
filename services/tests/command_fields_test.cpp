#include "command_fields.h"

#include <gtest/gtest.h>

TEST(CommandFields, NumberRule) {
  struct Case {
    const char* field;
    std::optional<int> value;
  };
  const Case cases[] = {
      {"5ab", 5},
      {" 50", 50},
      {"+07", 7},
      {"-05", -5},
      {"100", 100},
      {"\t\n9", 9},
      {"12a3", 12},
      {"007", 7},
      {"abc", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"+ 5", std::nullopt},
      {"  ", std::nullopt},
      {"99999999999", 2147483647},
      {"-99999999999", -2147483647 - 1},
  };
  for (const Case& c : cases) EXPECT_EQ(parseNumber(std::string_view(c.field)), c.value) << c.field;
}

TEST(CommandFields, FieldsEndWithTheText) {
  EXPECT_EQ(fixedField("volAudio:0050", 10, 3), "050");
  EXPECT_EQ(fixedField("volAudio:005", 10, 3), "05");  // the text ends inside the field
  EXPECT_EQ(fixedField("volAudio:0", 10, 3), std::nullopt);
  EXPECT_EQ(restField("volAudio:0050id", 13), "id");
  EXPECT_EQ(restField("volAudio:0050", 13), "");  // ends exactly at the offset
  EXPECT_EQ(restField("volAudio:005", 13), std::nullopt);
  EXPECT_EQ(parseNumber(std::optional<std::string_view>()), std::nullopt);
}

TEST(CommandFields, AsterisksAreRemovedWhereverTheyStand) {
  EXPECT_EQ(withoutAsterisks("***100"), "100");
  EXPECT_EQ(withoutAsterisks("1*2*3*"), "123");
  EXPECT_EQ(withoutAsterisks("******"), "");
}
